// Lists (indexed cells) and dictionaries (cells under keys compared without regard to case)
// that carry structured values across the browser library. A cell owns its string and holds
// one reference to its list or dictionary; getters copy strings and lend containers. The cell
// and key arrays come from the library's allocator hooks. A container is never stored inside
// itself, at any depth (nor nested deeper than 256): such a store fails.
#pragma once

#include <cstdint>

#include "browser/browser.h"

// A tagged union: type says which member is live, so it is read before the union and written
// together with it. The struct has no copy logic of its own; a plain assignment duplicates a
// string or container pointer without a new string or reference, leaving two cells that would each
// give up the same one.
struct QVBrowserValue {
    QVBrowserValueType type;
    union {
        bool boolean;
        int32_t integer;
        double real;
        char* string;
        QVBrowserList* list;
        QVBrowserDictionary* dictionary;
    };
};

// The destructor overrides a virtual one in the base, so a list deleted through a base pointer
// still runs its own cleanup of the cells.
class QVBrowserList : public QVBrowserRefCounted {
public:
    ~QVBrowserList() override;
    // Grows (or keeps) the list to `count` cells, the new ones of type none.
    [[nodiscard]] bool Resize(uint32_t count);
    // With 3 cells, index 2 gives the last one and index 3 gives null. The pointer leads into the
    // list's own array, so it should be fetched again after a Resize, which may replace that
    // array.
    QVBrowserValue* GetCell(uint32_t index) { return index < m_count ? &m_cells[index] : nullptr; }
    uint32_t GetCount() const { return m_count; }

private:
    // Null in a fresh list. The count of 0 beside it makes GetCell answer null before this pointer
    // is used, so the two must change together.
    QVBrowserValue* m_cells = nullptr;
    uint32_t m_count = 0;
};

// Two arrays run side by side: the key at an index names the cell at the same index. Code that
// adds or moves an entry must treat both alike.
class QVBrowserDictionary : public QVBrowserRefCounted {
public:
    ~QVBrowserDictionary() override;
    [[nodiscard]] bool Reserve(uint32_t capacity);
    // Looks a key up without adding it. Since case is ignored, a cell stored under "Width" is also
    // found by "WIDTH".
    QVBrowserValue* Find(const char* key);
    // The cell of the key, added (of type none) when absent; null when that fails.
    QVBrowserValue* FindOrAdd(const char* key);
    uint32_t GetCount() const { return m_count; }
    // Lends the array itself, with no bound of its own: only the first GetCount() entries are
    // keys, and the pointer may be null in a dictionary that has had no room made yet.
    char** GetKeys() { return m_keys; }
    // Goes by position, not by key, for walking the entries next to GetKeys. The bound is the
    // count, so room reserved but not yet filled answers null.
    QVBrowserValue* CellAt(uint32_t index) { return index < m_count ? &m_cells[index] : nullptr; }

private:
    QVBrowserValue* m_cells = nullptr;
    char** m_keys = nullptr;
    // Room in the two arrays, as opposed to the entries in use: m_count stays at or below it, and
    // entries from m_count on are not part of the dictionary.
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

extern "C" {

// The result comes through the reference and success through the answer, as in the getters below;
// the reference is to be read only after true.
bool QVBrowserListCreate(QVBrowserListRef& r_list, uint32_t size);
QVBrowserListRef QVBrowserListRetain(QVBrowserListRef list);
void QVBrowserListRelease(QVBrowserListRef list);
bool QVBrowserListGetSize(QVBrowserListRef list, uint32_t& r_count);
bool QVBrowserListGetType(QVBrowserListRef list, uint32_t index, QVBrowserValueType& r_type);
bool QVBrowserListSetBoolean(QVBrowserListRef list, uint32_t index, bool value);
bool QVBrowserListSetInteger(QVBrowserListRef list, uint32_t index, int32_t value);
bool QVBrowserListSetDouble(QVBrowserListRef list, uint32_t index, double value);
bool QVBrowserListSetUTF8String(QVBrowserListRef list, uint32_t index, const char* value);
// The cell holds a reference of its own, so the caller still releases the one it had. Once B is
// stored in A, storing A in B fails, because A would then contain itself.
bool QVBrowserListSetList(QVBrowserListRef list, uint32_t index, QVBrowserListRef value);
bool QVBrowserListSetDictionary(QVBrowserListRef list, uint32_t index,
                                QVBrowserDictionaryRef value);
// The appending calls take no index: the value lands at the old count, so a list of 2 cells gets
// it at index 2.
bool QVBrowserListAppendBoolean(QVBrowserListRef list, bool value);
bool QVBrowserListAppendInteger(QVBrowserListRef list, int32_t value);
bool QVBrowserListAppendDouble(QVBrowserListRef list, double value);
bool QVBrowserListAppendUTF8String(QVBrowserListRef list, const char* value);
bool QVBrowserListAppendList(QVBrowserListRef list, QVBrowserListRef value);
bool QVBrowserListAppendDictionary(QVBrowserListRef list, QVBrowserDictionaryRef value);
bool QVBrowserListGetBoolean(QVBrowserListRef list, uint32_t index, bool& r_value);
bool QVBrowserListGetInteger(QVBrowserListRef list, uint32_t index, int32_t& r_value);
bool QVBrowserListGetDouble(QVBrowserListRef list, uint32_t index, double& r_value);
// The caller gets a copy of its own to free, which stays valid when the cell is later overwritten
// or the list goes away.
bool QVBrowserListGetUTF8String(QVBrowserListRef list, uint32_t index, char*& r_value);
// The container is lent: no reference is added for the caller. To keep it beyond the life of the
// cell's own reference, the caller retains it.
bool QVBrowserListGetList(QVBrowserListRef list, uint32_t index, QVBrowserListRef& r_value);
bool QVBrowserListGetDictionary(QVBrowserListRef list, uint32_t index,
                                QVBrowserDictionaryRef& r_value);

bool QVBrowserDictionaryCreate(QVBrowserDictionaryRef& r_dictionary, uint32_t capacity);
QVBrowserDictionaryRef QVBrowserDictionaryRetain(QVBrowserDictionaryRef dictionary);
void QVBrowserDictionaryRelease(QVBrowserDictionaryRef dictionary);
// The dictionary's own keys, valid until it changes.
bool QVBrowserDictionaryGetKeys(QVBrowserDictionaryRef dictionary, char**& r_keys,
                                uint32_t& r_count);
bool QVBrowserDictionaryGetKeyCount(QVBrowserDictionaryRef dictionary, uint32_t& r_count);
bool QVBrowserDictionaryGetKey(QVBrowserDictionaryRef dictionary, uint32_t index, char*& r_key);
bool QVBrowserDictionaryGetType(QVBrowserDictionaryRef dictionary, const char* key,
                                QVBrowserValueType& r_type);
// A key that differs only in case is the same key: with "Name" present, setting "name" writes to
// that cell and the count stays as it was.
bool QVBrowserDictionarySetBoolean(QVBrowserDictionaryRef dictionary, const char* key, bool value);
bool QVBrowserDictionarySetInteger(QVBrowserDictionaryRef dictionary, const char* key,
                                   int32_t value);
bool QVBrowserDictionarySetDouble(QVBrowserDictionaryRef dictionary, const char* key, double value);
bool QVBrowserDictionarySetUTF8String(QVBrowserDictionaryRef dictionary, const char* key,
                                      const char* value);
bool QVBrowserDictionarySetList(QVBrowserDictionaryRef dictionary, const char* key,
                                QVBrowserListRef value);
bool QVBrowserDictionarySetDictionary(QVBrowserDictionaryRef dictionary, const char* key,
                                      QVBrowserDictionaryRef value);
bool QVBrowserDictionaryGetBoolean(QVBrowserDictionaryRef dictionary, const char* key,
                                   bool& r_value);
bool QVBrowserDictionaryGetInteger(QVBrowserDictionaryRef dictionary, const char* key,
                                   int32_t& r_value);
bool QVBrowserDictionaryGetDouble(QVBrowserDictionaryRef dictionary, const char* key,
                                  double& r_value);
bool QVBrowserDictionaryGetUTF8String(QVBrowserDictionaryRef dictionary, const char* key,
                                      char*& r_value);
// Lent like a list's containers: retain it before the entry is overwritten or the dictionary
// released if it is still needed afterwards.
bool QVBrowserDictionaryGetList(QVBrowserDictionaryRef dictionary, const char* key,
                                QVBrowserListRef& r_value);
bool QVBrowserDictionaryGetDictionary(QVBrowserDictionaryRef dictionary, const char* key,
                                      QVBrowserDictionaryRef& r_value);

}  // extern "C"
