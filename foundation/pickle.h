// Pickles: the compact byte form of plain in-memory records described by static descriptor
// tables. Unsigned varints, UTF-8 texts and tagged values, with no header and no field names:
// the descriptor alone says what comes next. Stored module files depend on this format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/stream.h"
#include "foundation/value.h"

enum QVPickleFieldKind : uint32_t {
    kQVPickleFieldKindEnd = 0,
    kQVPickleFieldKindBoolean = 1,         // one byte
    kQVPickleFieldKindUIndex = 2,          // uint32_t
    kQVPickleFieldKindEnum = 3,            // uint32_t
    kQVPickleFieldKindValue = 4,           // QVValueRef
    kQVPickleFieldKindString = 5,          // QVStringRef
    kQVPickleFieldKindName = 6,            // QVNameRef
    kQVPickleFieldKindTypeInfo = 7,        // QVTypeInfoRef
    kQVPickleFieldKindBytes = 8,           // uint8_t*, count = byte length
    kQVPickleFieldKindUIndexArray = 9,     // uint32_t*
    kQVPickleFieldKindValueArray = 10,     // QVValueRef*
    kQVPickleFieldKindNameArray = 11,      // QVNameRef*
    kQVPickleFieldKindTypeInfoArray = 12,  // QVTypeInfoRef*
    kQVPickleFieldKindRecordArray = 13,    // records of the element size, back to back
    kQVPickleFieldKindVariantArray = 14,   // pointers to separately allocated records
};

struct QVPickleRecordInfo;

// One field: its kind, a name for people only, where its value lies in the record, where an
// array's uint32_t element count lies, and the element record descriptor (kind 13) or the
// variant descriptor (kind 14).
struct QVPickleFieldInfo {
    uint32_t kind;
    const char* name;
    uintptr_t value_offset;
    uintptr_t count_offset;
    const void* extra;
};

// The record size is the stride of arrays of such records; the fields end with kind 0.
struct QVPickleRecordInfo {
    uintptr_t size;
    const QVPickleFieldInfo* fields;
};

struct QVPickleVariantCase {
    int32_t tag;
    const QVPickleRecordInfo* record;
};

// Every variant record keeps its uint32_t tag at the tag offset; the cases end with tag -1.
struct QVPickleVariantInfo {
    uintptr_t tag_offset;
    const QVPickleVariantCase* cases;
};

extern "C" {

// The record must be zero-filled. On failure every field has been released and emptied.
[[nodiscard]] bool QVPickleRead(QVStreamRef stream, const QVPickleRecordInfo* info, void* record);
// The bytes written before a failure stay in the stream.
[[nodiscard]] bool QVPickleWrite(QVStreamRef stream, const QVPickleRecordInfo* info, void* record);
// Frees every owned field and leaves the fields empty.
void QVPickleRelease(const QVPickleRecordInfo* info, void* record);

}  // extern "C"
