// The stack-file font table: one process-wide list of {font name, text style, text size} that a
// stack record carries and common object records index by 16 bits. Bit 15 of a size marks a
// font used for Unicode text.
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

extern "C" {

bool QVFontTableInitialize(void);
void QVFontTableFinalize(void);
void QVFontTableClear(void);
// The index of an identical entry; otherwise, with create, a new entry's (false when memory runs
// out), else the last index.
bool QVFontTableAdd(QVNameRef name, uint16_t style, uint16_t size, bool unicode, bool create,
                    uint16_t& r_index);
// The index of an identical entry, else the last (65535 for an empty table).
uint16_t QVFontTableLookup(QVNameRef name, uint16_t style, uint16_t size, bool unicode);
// The entry's name (lent), style, size without bit 15, and its Unicode mark; an index outside
// the table gives the default font name, style 85 and size 14.
void QVFontTableGetEntry(uint16_t index, QVNameRef& r_name, uint16_t& r_style, uint16_t& r_size,
                         bool& r_unicode);
uint32_t QVFontTableGetCount(void);
// The table in a stack body: a 16-bit count, then size, style and name for each entry (",unicode"
// after the name for bit 15).
QVIOStatus QVFontTableWrite(QVIOHandle* handle, uint32_t version);
// Replaces the table; the entries read before a failure stay.
QVIOStatus QVFontTableRead(QVIOHandle* handle, uint32_t version);
// Refills the table from the object's tree.
bool QVFontTableBuild(QVObject* object);

// The font an object uses when nothing up its chain names one.
QVNameRef QVFontTableDefaultName(void);

}  // extern "C"
