/*
 * Implements lists and dictionaries of typed cells, shared by reference count, and the replaceable
 * memory hooks that supply their arrays. A set or append first wraps the new value in a Staged,
 * which owns a copied string or a retained container. A store helper then checks the target and
 * looks for a cycle, and either moves the value into a cell or discards it. Typed reads go through
 * ListCell or DictionaryCell, where a cell of another type counts as absent. Strings and keys come
 * from the QVMemory functions but cell and key arrays from the hooks, so each must go back the way
 * it came.
 */
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "browser/browser_list.h"
#include "browser/library_private.h"
#include "foundation/value.h"

// ---- Allocator hooks ------------------------------------------------------------------------

namespace {

bool HeapAllocate(size_t size, void*& r_block) {
    // malloc(0) may return null, which the next line would take for a failure, so a request for
    // nothing asks for one byte.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) return false;
    r_block = block;
    return true;
}

void HeapDeallocate(void* block) {
    std::free(block);
}

bool HeapReallocate(void* block, size_t new_size, void*& r_block) {
    // A size of 0 is raised to 1 because realloc with 0 may free the block and return null. When
    // realloc fails, the old block is still valid and r_block is not written, so the caller goes
    // on owning what it had. A null block makes realloc act as malloc, which serves the first
    // growth of an array.
    void* resized = std::realloc(block, new_size != 0 ? new_size : 1);
    if (resized == nullptr) return false;
    r_block = resized;
    return true;
}

// The defaults are the three heap functions above, which belong together. A block is freed by
// whichever deallocator is set at that moment, so a host that replaces one hook must replace the
// matching ones too, before the first block is handed out.
struct AllocatorHooks {
    QVBrowserAllocator allocate = HeapAllocate;
    QVBrowserDeallocator deallocate = HeapDeallocate;
    QVBrowserReallocator reallocate = HeapReallocate;
};

// A static inside the function is built on first use, so the hooks work even when called from the
// initialiser of a global in another source file.
AllocatorHooks& Hooks() {
    static AllocatorHooks hooks;
    return hooks;
}

}  // namespace

// Null brings back the heap default, so the stored hook is not null and the callers below need no
// check. The other two setters keep the same rule.
void QVBrowserLibrarySetAllocator(QVBrowserAllocator allocator) {
    Hooks().allocate = allocator != nullptr ? allocator : HeapAllocate;
}

void QVBrowserLibrarySetDeallocator(QVBrowserDeallocator deallocator) {
    Hooks().deallocate = deallocator != nullptr ? deallocator : HeapDeallocate;
}

void QVBrowserLibrarySetReallocator(QVBrowserReallocator reallocator) {
    Hooks().reallocate = reallocator != nullptr ? reallocator : HeapReallocate;
}

bool QVBrowserLibraryAllocate(size_t size, void*& r_block) {
    return Hooks().allocate(size, r_block);
}

void QVBrowserLibraryDeallocate(void* block) {
    // Null is stopped here, so a host's deallocator does not have to accept it.
    if (block != nullptr) Hooks().deallocate(block);
}

bool QVBrowserLibraryReallocate(void* block, size_t new_size, void*& r_block) {
    return Hooks().reallocate(block, new_size, r_block);
}

// ---- Cells ----------------------------------------------------------------------------------

namespace {

// Gives up what the cell owns and leaves it as type None. A second clear then falls into the
// default branch and frees nothing. The cell must hold a valid type beforehand, which is why
// Resize, Reserve and FindOrAdd set type and string in new cells.
void CellClear(QVBrowserValue& cell) {
    switch (cell.type) {
        case kQVBrowserValueTypeUTF8String:
            // Cell strings are made by QVBrowserCStringClone through the QVMemory functions, so
            // they must not go to the allocator hooks, which hold just the arrays.
            QVMemoryDeallocate(cell.string);
            break;
        case kQVBrowserValueTypeList:
            cell.list->Release();
            break;
        case kQVBrowserValueTypeDictionary:
            cell.dictionary->Release();
            break;
        default:
            break;
    }
    cell.type = kQVBrowserValueTypeNone;
    cell.string = nullptr;
}

// A value ready to go into a cell: its string copied or its container retained, so that
// nothing of the cell changes until it is certain to succeed.
struct Staged {
    // There is no destructor, so a ready value must end in exactly one StoreInto or Discard.
    // Passing a Staged by value copies the pointer and not the string or the reference, so the
    // helper that receives it takes over that duty.
    QVBrowserValue value{};
    // True while value owns something that can be stored. A failed string copy or a null container
    // leaves it false, and the store helpers then refuse the value.
    bool ready = false;

    static Staged Boolean(bool value) {
        Staged staged;
        staged.value.type = kQVBrowserValueTypeBoolean;
        staged.value.boolean = value;
        staged.ready = true;
        return staged;
    }
    static Staged Integer(int32_t value) {
        Staged staged;
        staged.value.type = kQVBrowserValueTypeInteger;
        staged.value.integer = value;
        staged.ready = true;
        return staged;
    }
    static Staged Double(double value) {
        Staged staged;
        staged.value.type = kQVBrowserValueTypeDouble;
        staged.value.real = value;
        staged.ready = true;
        return staged;
    }
    static Staged String(const char* value) {
        Staged staged;
        staged.value.type = kQVBrowserValueTypeUTF8String;
        // QVBrowserCStringClone refuses null, so a null value is replaced by a literal first.
        // Passing null text is therefore not an error, unlike passing a null list or dictionary.
        staged.ready = QVBrowserCStringClone(value != nullptr ? value : "", staged.value.string);
        return staged;
    }
    static Staged List(QVBrowserList* value) {
        Staged staged;
        if (value == nullptr) return staged;
        // The reference is taken before the cell lets go of its old content. Storing a list into
        // the cell that already holds it then raises the count before lowering it, and the list
        // survives even if the cell had the last reference.
        value->Retain();
        staged.value.type = kQVBrowserValueTypeList;
        staged.value.list = value;
        staged.ready = true;
        return staged;
    }
    static Staged Dictionary(QVBrowserDictionary* value) {
        Staged staged;
        if (value == nullptr) return staged;
        value->Retain();
        staged.value.type = kQVBrowserValueTypeDictionary;
        staged.value.dictionary = value;
        staged.ready = true;
        return staged;
    }

    // Into the cell: the old content goes only now.
    void StoreInto(QVBrowserValue& cell) {
        // Clearing must come before the assignment, which would otherwise overwrite the old
        // pointer and leak its string or reference. The assignment moves ownership into the cell,
        // and ready drops to false so that a later Discard does not free what the cell now owns.
        CellClear(cell);
        cell = value;
        ready = false;
    }
    void Discard() {
        // A value that is not ready owns nothing: its type may already say string while the copy
        // failed, so clearing it would free a pointer that was not filled in.
        if (ready) CellClear(value);
        ready = false;
    }
};

// Whether the container is the target or holds it at any depth: storing it there would make a
// cycle that no release ever frees and that every walk of the values follows for ever.
bool Reaches(const QVBrowserValue& cell, const void* target, uint32_t depth);

// Walks down through nested containers with one level less at each step. Running out of levels
// answers true, so a nest too deep to search is treated as if the target had been found. The first
// test catches a list stored into itself.
bool ListReaches(QVBrowserList* list, const void* target, uint32_t depth) {
    if (list == target) return true;
    if (depth == 0) return true;
    for (uint32_t index = 0; index < list->GetCount(); ++index)
        if (Reaches(*list->GetCell(index), target, depth - 1)) return true;
    return false;
}

bool DictionaryReaches(QVBrowserDictionary* dictionary, const void* target, uint32_t depth) {
    if (dictionary == target) return true;
    if (depth == 0) return true;
    for (uint32_t index = 0; index < dictionary->GetCount(); ++index)
        if (Reaches(*dictionary->CellAt(index), target, depth - 1)) return true;
    return false;
}

// Cells of other types cannot hold a container, so they end the walk. This function and the two
// above call each other, which is why it is declared ahead of them.
bool Reaches(const QVBrowserValue& cell, const void* target, uint32_t depth) {
    if (cell.type == kQVBrowserValueTypeList) return ListReaches(cell.list, target, depth);
    if (cell.type == kQVBrowserValueTypeDictionary)
        return DictionaryReaches(cell.dictionary, target, depth);
    return false;
}

// Nesting deeper than this is refused as if it made a cycle: the walks stay bounded.
constexpr uint32_t kMaximumNesting = 256;

// A value that is not ready is not walked, since its container pointer may be null.
bool MakesCycle(const Staged& staged, const void* container) {
    return staged.ready && Reaches(staged.value, container, kMaximumNesting);
}

// Takes over the staged value on both paths, so the callers have nothing to clean up. On refusal
// the old cell content stays as it was.
bool StoreInList(QVBrowserList* list, uint32_t index, Staged staged) {
    QVBrowserValue* cell = list != nullptr ? list->GetCell(index) : nullptr;
    if (cell == nullptr || !staged.ready || MakesCycle(staged, list)) {
        staged.Discard();
        return false;
    }
    staged.StoreInto(*cell);
    return true;
}

bool AppendToList(QVBrowserList* list, Staged staged) {
    // The order of the tests matters: the list grows last, so a refused value leaves no empty cell
    // behind. The test for UINT32_MAX stops the count plus one from wrapping to 0, a size Resize
    // would accept without growing, after which the value would overwrite the last cell.
    if (list == nullptr || !staged.ready || MakesCycle(staged, list) ||
        list->GetCount() == UINT32_MAX || !list->Resize(list->GetCount() + 1)) {
        staged.Discard();
        return false;
    }
    // Resize has just added the cell at the end. A list of 3 grows to 4 and the value goes to
    // index 3.
    staged.StoreInto(*list->GetCell(list->GetCount() - 1));
    return true;
}

bool StoreInDictionary(QVBrowserDictionary* dictionary, const char* key, Staged staged) {
    QVBrowserValue* cell = nullptr;
    // FindOrAdd may create the key, so it comes after the other tests. A failed string copy or a
    // cycle then leaves no new key in the dictionary.
    if (dictionary != nullptr && key != nullptr && staged.ready && !MakesCycle(staged, dictionary))
        cell = dictionary->FindOrAdd(key);
    if (cell == nullptr) {
        staged.Discard();
        return false;
    }
    staged.StoreInto(*cell);
    return true;
}

// The type must match exactly, with no conversion between numbers: a cell holding the integer 3
// read as a double counts as missing. The caller cannot tell a wrong type from a bad index by the
// result and can ask QVBrowserListGetType.
const QVBrowserValue* ListCell(QVBrowserList* list, uint32_t index, QVBrowserValueType type) {
    const QVBrowserValue* cell = list != nullptr ? list->GetCell(index) : nullptr;
    return cell != nullptr && cell->type == type ? cell : nullptr;
}

const QVBrowserValue* DictionaryCell(QVBrowserDictionary* dictionary, const char* key,
                                     QVBrowserValueType type) {
    const QVBrowserValue* cell =
        dictionary != nullptr && key != nullptr ? dictionary->Find(key) : nullptr;
    return cell != nullptr && cell->type == type ? cell : nullptr;
}

}  // namespace

// ---- Lists ----------------------------------------------------------------------------------

QVBrowserList::~QVBrowserList() {
    // Strings are freed and child containers released while the array still exists. Releasing a
    // child may destroy it and run the same steps one level down.
    for (uint32_t index = 0; index < m_count; ++index)
        CellClear(m_cells[index]);
    QVBrowserLibraryDeallocate(m_cells);
}

bool QVBrowserList::Resize(uint32_t count) {
    // A list grows but does not shrink here: asking a list of 5 for 3 succeeds and leaves 5 cells.
    if (count <= m_count) return true;
    // Matters where size_t is 32 bits wide. There the product below could wrap, and a small block
    // would be taken for a large one.
    if (size_t(count) > std::numeric_limits<size_t>::max() / sizeof(QVBrowserValue)) return false;
    void* block;
    if (!QVBrowserLibraryReallocate(m_cells, count * sizeof(QVBrowserValue), block)) return false;
    m_cells = static_cast<QVBrowserValue*>(block);
    // Reallocated memory holds arbitrary bytes, so the new cells are made None before m_count
    // admits them. Without this, CellClear could free a garbage pointer.
    for (uint32_t index = m_count; index < count; ++index) {
        m_cells[index].type = kQVBrowserValueTypeNone;
        m_cells[index].string = nullptr;
    }
    m_count = count;
    return true;
}

// The new list already has size cells of type None, so the set calls work by index at once and an
// append goes behind them. On failure r_list is not written.
bool QVBrowserListCreate(QVBrowserListRef& r_list, uint32_t size) {
    QVBrowserList* list = new (std::nothrow) QVBrowserList();
    if (list == nullptr) return false;
    if (!list->Resize(size)) {
        list->Release();
        return false;
    }
    r_list = list;
    return true;
}

QVBrowserListRef QVBrowserListRetain(QVBrowserListRef list) {
    if (list != nullptr) list->Retain();
    return list;
}

void QVBrowserListRelease(QVBrowserListRef list) {
    if (list != nullptr) list->Release();
}

bool QVBrowserListGetSize(QVBrowserListRef list, uint32_t& r_count) {
    if (list == nullptr) return false;
    r_count = list->GetCount();
    return true;
}

bool QVBrowserListGetType(QVBrowserListRef list, uint32_t index, QVBrowserValueType& r_type) {
    const QVBrowserValue* cell = list != nullptr ? list->GetCell(index) : nullptr;
    if (cell == nullptr) return false;
    r_type = cell->type;
    return true;
}

bool QVBrowserListSetBoolean(QVBrowserListRef list, uint32_t index, bool value) {
    return StoreInList(list, index, Staged::Boolean(value));
}

bool QVBrowserListSetInteger(QVBrowserListRef list, uint32_t index, int32_t value) {
    return StoreInList(list, index, Staged::Integer(value));
}

bool QVBrowserListSetDouble(QVBrowserListRef list, uint32_t index, double value) {
    return StoreInList(list, index, Staged::Double(value));
}

bool QVBrowserListSetUTF8String(QVBrowserListRef list, uint32_t index, const char* value) {
    // Tests the target before Staged::String copies the text, so a bad index costs no allocation.
    // The setters for lists and dictionaries do the same before taking a reference.
    if (list == nullptr || list->GetCell(index) == nullptr) return false;
    return StoreInList(list, index, Staged::String(value));
}

bool QVBrowserListSetList(QVBrowserListRef list, uint32_t index, QVBrowserListRef value) {
    if (list == nullptr || list->GetCell(index) == nullptr) return false;
    return StoreInList(list, index, Staged::List(value));
}

bool QVBrowserListSetDictionary(QVBrowserListRef list, uint32_t index,
                                QVBrowserDictionaryRef value) {
    if (list == nullptr || list->GetCell(index) == nullptr) return false;
    return StoreInList(list, index, Staged::Dictionary(value));
}

bool QVBrowserListAppendBoolean(QVBrowserListRef list, bool value) {
    return AppendToList(list, Staged::Boolean(value));
}

bool QVBrowserListAppendInteger(QVBrowserListRef list, int32_t value) {
    return AppendToList(list, Staged::Integer(value));
}

bool QVBrowserListAppendDouble(QVBrowserListRef list, double value) {
    return AppendToList(list, Staged::Double(value));
}

bool QVBrowserListAppendUTF8String(QVBrowserListRef list, const char* value) {
    if (list == nullptr) return false;
    return AppendToList(list, Staged::String(value));
}

bool QVBrowserListAppendList(QVBrowserListRef list, QVBrowserListRef value) {
    if (list == nullptr) return false;
    return AppendToList(list, Staged::List(value));
}

bool QVBrowserListAppendDictionary(QVBrowserListRef list, QVBrowserDictionaryRef value) {
    if (list == nullptr) return false;
    return AppendToList(list, Staged::Dictionary(value));
}

bool QVBrowserListGetBoolean(QVBrowserListRef list, uint32_t index, bool& r_value) {
    const QVBrowserValue* cell = ListCell(list, index, kQVBrowserValueTypeBoolean);
    if (cell == nullptr) return false;
    r_value = cell->boolean;
    return true;
}

bool QVBrowserListGetInteger(QVBrowserListRef list, uint32_t index, int32_t& r_value) {
    const QVBrowserValue* cell = ListCell(list, index, kQVBrowserValueTypeInteger);
    if (cell == nullptr) return false;
    r_value = cell->integer;
    return true;
}

bool QVBrowserListGetDouble(QVBrowserListRef list, uint32_t index, double& r_value) {
    const QVBrowserValue* cell = ListCell(list, index, kQVBrowserValueTypeDouble);
    if (cell == nullptr) return false;
    r_value = cell->real;
    return true;
}

bool QVBrowserListGetUTF8String(QVBrowserListRef list, uint32_t index, char*& r_value) {
    const QVBrowserValue* cell = ListCell(list, index, kQVBrowserValueTypeUTF8String);
    // The caller gets its own copy, from the QVMemory functions, which stays valid after the cell
    // changes. The copy can fail, so false may also mean lack of memory.
    return cell != nullptr && QVBrowserCStringClone(cell->string, r_value);
}

bool QVBrowserListGetList(QVBrowserListRef list, uint32_t index, QVBrowserListRef& r_value) {
    const QVBrowserValue* cell = ListCell(list, index, kQVBrowserValueTypeList);
    if (cell == nullptr) return false;
    // The reference count is not raised: the pointer is borrowed from the cell. A caller that
    // keeps it beyond the next change of that cell must call QVBrowserListRetain. The other
    // getters that return containers work the same way.
    r_value = cell->list;
    return true;
}

bool QVBrowserListGetDictionary(QVBrowserListRef list, uint32_t index,
                                QVBrowserDictionaryRef& r_value) {
    const QVBrowserValue* cell = ListCell(list, index, kQVBrowserValueTypeDictionary);
    if (cell == nullptr) return false;
    r_value = cell->dictionary;
    return true;
}

// ---- Dictionaries ---------------------------------------------------------------------------

QVBrowserDictionary::~QVBrowserDictionary() {
    // Runs to m_count and not to m_capacity, since slots beyond the count own neither key nor
    // value.
    for (uint32_t index = 0; index < m_count; ++index) {
        CellClear(m_cells[index]);
        QVMemoryDeallocate(m_keys[index]);
    }
    QVBrowserLibraryDeallocate(m_cells);
    QVBrowserLibraryDeallocate(m_keys);
}

bool QVBrowserDictionary::Reserve(uint32_t capacity) {
    if (capacity <= m_capacity) return true;
    // One test covers both arrays, as a QVBrowserValue holds a pointer beside its type and so is
    // larger than the char* of a key.
    if (size_t(capacity) > std::numeric_limits<size_t>::max() / sizeof(QVBrowserValue))
        return false;
    // Each array is kept as soon as it has grown, so that a failure of the second leaves both
    // valid; the capacity rises only when both have.
    void* keys;
    if (!QVBrowserLibraryReallocate(m_keys, capacity * sizeof(char*), keys)) return false;
    m_keys = static_cast<char**>(keys);
    void* cells;
    if (!QVBrowserLibraryReallocate(m_cells, capacity * sizeof(QVBrowserValue), cells))
        return false;
    m_cells = static_cast<QVBrowserValue*>(cells);
    // Starts at the old capacity, so slots already in use keep their contents.
    for (uint32_t index = m_capacity; index < capacity; ++index) {
        m_keys[index] = nullptr;
        m_cells[index].type = kQVBrowserValueTypeNone;
        m_cells[index].string = nullptr;
    }
    m_capacity = capacity;
    return true;
}

// A linear search that ignores the case of ASCII letters: "Title" and "TITLE" name the same entry.
// The returned pointer goes stale when Reserve moves the cells, so it must be used before another
// key is added.
QVBrowserValue* QVBrowserDictionary::Find(const char* key) {
    for (uint32_t index = 0; index < m_count; ++index)
        if (QVBrowserCStringEqualCaseless(m_keys[index], key)) return &m_cells[index];
    return nullptr;
}

QVBrowserValue* QVBrowserDictionary::FindOrAdd(const char* key) {
    QVBrowserValue* found = Find(key);
    // An existing entry keeps the spelling of the key it was first added with; just its value is
    // replaced.
    if (found != nullptr) return found;
    // At UINT32_MAX the sum m_count + 1 would wrap to 0, the capacity test would pass and the
    // writes below would land outside the arrays.
    if (m_count == UINT32_MAX) return nullptr;
    // Grows by exactly one slot, so once the reserved capacity is used up, each new key
    // reallocates both arrays. Creating the dictionary with a fitting capacity avoids this.
    if (m_capacity < m_count + 1 && !Reserve(m_count + 1)) return nullptr;
    char* copy;
    if (!QVBrowserCStringClone(key, copy)) return nullptr;
    // From here nothing can fail. The count rises last, so a failed key copy above leaves at most
    // spare capacity and no half-made entry.
    m_keys[m_count] = copy;
    QVBrowserValue* cell = &m_cells[m_count];
    cell->type = kQVBrowserValueTypeNone;
    cell->string = nullptr;
    m_count += 1;
    return cell;
}

// The capacity reserves room but adds no entries, unlike the size given to QVBrowserListCreate,
// which makes that many cells.
bool QVBrowserDictionaryCreate(QVBrowserDictionaryRef& r_dictionary, uint32_t capacity) {
    QVBrowserDictionary* dictionary = new (std::nothrow) QVBrowserDictionary();
    if (dictionary == nullptr) return false;
    if (!dictionary->Reserve(capacity)) {
        dictionary->Release();
        return false;
    }
    r_dictionary = dictionary;
    return true;
}

QVBrowserDictionaryRef QVBrowserDictionaryRetain(QVBrowserDictionaryRef dictionary) {
    if (dictionary != nullptr) dictionary->Retain();
    return dictionary;
}

void QVBrowserDictionaryRelease(QVBrowserDictionaryRef dictionary) {
    if (dictionary != nullptr) dictionary->Release();
}

bool QVBrowserDictionaryGetKeys(QVBrowserDictionaryRef dictionary, char**& r_keys,
                                uint32_t& r_count) {
    if (dictionary == nullptr) return false;
    // Passes on the result of GetKeys without copying, so the caller must not free it, and adding
    // a key may make Reserve move the key array. QVBrowserDictionaryGetKey gives a copy instead.
    r_keys = dictionary->GetKeys();
    r_count = dictionary->GetCount();
    return true;
}

bool QVBrowserDictionaryGetKeyCount(QVBrowserDictionaryRef dictionary, uint32_t& r_count) {
    if (dictionary == nullptr) return false;
    r_count = dictionary->GetCount();
    return true;
}

bool QVBrowserDictionaryGetKey(QVBrowserDictionaryRef dictionary, uint32_t index, char*& r_key) {
    if (dictionary == nullptr || index >= dictionary->GetCount()) return false;
    return QVBrowserCStringClone(dictionary->GetKeys()[index], r_key);
}

bool QVBrowserDictionaryGetType(QVBrowserDictionaryRef dictionary, const char* key,
                                QVBrowserValueType& r_type) {
    const QVBrowserValue* cell =
        dictionary != nullptr && key != nullptr ? dictionary->Find(key) : nullptr;
    if (cell == nullptr) return false;
    r_type = cell->type;
    return true;
}

bool QVBrowserDictionarySetBoolean(QVBrowserDictionaryRef dictionary, const char* key, bool value) {
    return StoreInDictionary(dictionary, key, Staged::Boolean(value));
}

bool QVBrowserDictionarySetInteger(QVBrowserDictionaryRef dictionary, const char* key,
                                   int32_t value) {
    return StoreInDictionary(dictionary, key, Staged::Integer(value));
}

bool QVBrowserDictionarySetDouble(QVBrowserDictionaryRef dictionary, const char* key,
                                  double value) {
    return StoreInDictionary(dictionary, key, Staged::Double(value));
}

bool QVBrowserDictionarySetUTF8String(QVBrowserDictionaryRef dictionary, const char* key,
                                      const char* value) {
    if (dictionary == nullptr) return false;
    return StoreInDictionary(dictionary, key, Staged::String(value));
}

bool QVBrowserDictionarySetList(QVBrowserDictionaryRef dictionary, const char* key,
                                QVBrowserListRef value) {
    if (dictionary == nullptr) return false;
    return StoreInDictionary(dictionary, key, Staged::List(value));
}

bool QVBrowserDictionarySetDictionary(QVBrowserDictionaryRef dictionary, const char* key,
                                      QVBrowserDictionaryRef value) {
    if (dictionary == nullptr) return false;
    return StoreInDictionary(dictionary, key, Staged::Dictionary(value));
}

bool QVBrowserDictionaryGetBoolean(QVBrowserDictionaryRef dictionary, const char* key,
                                   bool& r_value) {
    const QVBrowserValue* cell = DictionaryCell(dictionary, key, kQVBrowserValueTypeBoolean);
    if (cell == nullptr) return false;
    r_value = cell->boolean;
    return true;
}

bool QVBrowserDictionaryGetInteger(QVBrowserDictionaryRef dictionary, const char* key,
                                   int32_t& r_value) {
    const QVBrowserValue* cell = DictionaryCell(dictionary, key, kQVBrowserValueTypeInteger);
    if (cell == nullptr) return false;
    r_value = cell->integer;
    return true;
}

bool QVBrowserDictionaryGetDouble(QVBrowserDictionaryRef dictionary, const char* key,
                                  double& r_value) {
    const QVBrowserValue* cell = DictionaryCell(dictionary, key, kQVBrowserValueTypeDouble);
    if (cell == nullptr) return false;
    r_value = cell->real;
    return true;
}

bool QVBrowserDictionaryGetUTF8String(QVBrowserDictionaryRef dictionary, const char* key,
                                      char*& r_value) {
    const QVBrowserValue* cell = DictionaryCell(dictionary, key, kQVBrowserValueTypeUTF8String);
    return cell != nullptr && QVBrowserCStringClone(cell->string, r_value);
}

bool QVBrowserDictionaryGetList(QVBrowserDictionaryRef dictionary, const char* key,
                                QVBrowserListRef& r_value) {
    const QVBrowserValue* cell = DictionaryCell(dictionary, key, kQVBrowserValueTypeList);
    if (cell == nullptr) return false;
    // Borrowed from the cell, as in the list getters: retain it to keep it past a change of this
    // entry.
    r_value = cell->list;
    return true;
}

bool QVBrowserDictionaryGetDictionary(QVBrowserDictionaryRef dictionary, const char* key,
                                      QVBrowserDictionaryRef& r_value) {
    const QVBrowserValue* cell = DictionaryCell(dictionary, key, kQVBrowserValueTypeDictionary);
    if (cell == nullptr) return false;
    r_value = cell->dictionary;
    return true;
}
