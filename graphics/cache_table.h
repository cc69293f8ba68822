// A bounded hash table from byte-string keys to values of at most 8 bytes: the text-measurement
// cache. Open addressing with linear probing over one flat slot array; when its entry or byte
// limit is reached it evicts entries from a pseudo-random slot onward.
#pragma once

#include <cstdint>

struct QVGCacheTableSlot {
    uint32_t hash;
    uint32_t key_length;
    void* key;         // owned (QVMemoryAllocate family); none for a free slot
    uint8_t value[8];  // all zero means no value
};

struct QVGCacheTable;
typedef QVGCacheTable* QVGCacheTableRef;

extern "C" {

// Fails when memory runs out or when the table's own size (32 + 24 × slots) is not below the
// byte limit. Its eviction generator is seeded from the clock.
[[nodiscard]] bool QVGCacheTableCreate(uint32_t slot_count, uint32_t max_entries,
                                       uint32_t max_bytes, QVGCacheTableRef& r_table);
void QVGCacheTableDestroy(QVGCacheTableRef table);
// Takes the key buffer in every case (keeps it or frees it); copies at most 8 value bytes.
void QVGCacheTableInsert(QVGCacheTableRef table, void* key, uint32_t key_length, const void* value,
                         uint32_t value_length);
// The stored value, or none; a value of all zero bytes is a miss. The key stays the caller's.
void* QVGCacheTableLookup(QVGCacheTableRef table, const void* key, uint32_t key_length);

}  // extern "C"

uint32_t QVGCacheTableGetEntryCount(QVGCacheTableRef table);
// The table's own size plus the lengths of its keys.
uint64_t QVGCacheTableGetBytesUsed(QVGCacheTableRef table);
// 32-bit FNV-1a.
uint32_t QVGCacheTableHash(const void* key, uint32_t key_length);
