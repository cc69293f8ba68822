// The name record, for the foundation files whose inner loops read a name's hash and group
// without a call.
#pragma once

#include <cstdint>

#include "foundation/value_private.h"

struct QVNameRecord {
    QVValueHeader header;
    uintptr_t next;  // QVNameRecord*, hash bits 28-29 below it
    uintptr_t key;   // QVNameRecord*, hash bits 30-31 below it
    QVStringRef text;
};

constexpr uintptr_t kQVNameLowBits = 3;
constexpr uintptr_t kQVNameHasMembers = 4;  // in the key field
constexpr uint32_t kQVNameFlagHashMask = 0x0FFFFFFF;

inline const QVNameRecord* QVNameGetRecord(QVNameRef name) {
    return reinterpret_cast<const QVNameRecord*>(name);
}

// The stored caseless hash.
inline uint32_t QVNameRecordHash(const QVNameRecord* record) {
    return uint32_t((record->key & kQVNameLowBits) << 30) |
           uint32_t((record->next & kQVNameLowBits) << 28) |
           (record->header.flags & kQVNameFlagHashMask);
}

// The caseless group's key.
inline QVNameRef QVNameRecordGroupKey(const QVNameRecord* record) {
    return reinterpret_cast<QVNameRef>(record->key & ~(kQVNameLowBits | kQVNameHasMembers));
}

// True when no other name shares the record's caseless group.
[[nodiscard]] inline bool QVNameRecordIsAlone(const QVNameRecord* record) {
    return (record->key & ~kQVNameLowBits) == reinterpret_cast<uintptr_t>(record);
}
