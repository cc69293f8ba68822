// The stack-file font table: a list of {font name, text style, text size} that a stack record
// carries and common object records index by 16 bits. Bit 15 of a size marks a font used for
// Unicode text. Each read or write keeps its own table.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/name.h"

class QVObject;

struct QVFontTableEntry {
    QVNameRef name;
    uint16_t style;
    uint16_t size;
};

constexpr uint16_t kQVFontTableUnicodeBit = 0x8000;
// What an index outside the table stands for.
constexpr uint16_t kQVFontTableDefaultStyle = 85;
constexpr uint16_t kQVFontTableDefaultSize = 14;

class QVFontTable {
public:
    QVFontTable() = default;
    ~QVFontTable();
    QVFontTable(const QVFontTable&) = delete;
    QVFontTable& operator=(const QVFontTable&) = delete;

    void Clear();
    // The index of an identical entry; otherwise, with create, a new entry's (false when memory
    // runs out), else the last index.
    [[nodiscard]] bool Add(QVNameRef name, uint16_t style, uint16_t size, bool unicode, bool create,
                           uint16_t& r_index);
    // The index of an identical entry, else the last (65535 for an empty table).
    uint16_t Lookup(QVNameRef name, uint16_t style, uint16_t size, bool unicode) const;
    // The entry's name (lent), style, size without bit 15, and its Unicode mark; an index
    // outside the table gives the default font name, style 85 and size 14.
    void GetEntry(uint16_t index, QVNameRef& r_name, uint16_t& r_style, uint16_t& r_size,
                  bool& r_unicode) const;
    uint32_t GetCount() const { return count_; }
    // The table in a stack body: a 16-bit count, then size, style and name for each entry
    // (",unicode" after the name for bit 15).
    [[nodiscard]] QVIOStatus Write(QVIOHandle* handle, uint32_t version) const;
    // Replaces the table, native names mapped from the Mac set when asked; the entries read
    // before a failure stay.
    [[nodiscard]] QVIOStatus Read(QVIOHandle* handle, uint32_t version, bool from_mac);
    // Refills the table from the object's tree.
    [[nodiscard]] bool Build(QVObject* object);
    // The same, and in that walk the stack-file version the tree needs, as the object's
    // ComputeMinimumFileVersion answers it: a save walks its objects once for both.
    [[nodiscard]] bool BuildWithFileVersion(QVObject* object, uint32_t& r_version);

private:
    [[nodiscard]] bool Reserve(uint32_t count);

    QVFontTableEntry* entries_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

extern "C" {

// The font an object uses when nothing up its chain names one.
QVNameRef QVFontTableDefaultName(void);

}  // extern "C"
