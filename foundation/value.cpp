// The value core: allocation and recycling of records, reference counting, the generic
// operations that dispatch to a value's kind, and the uniquing table.
#include <cstdio>
#include <cstring>

#include "foundation/assert.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
QVValueRef kQVNull = nullptr;
QVBooleanRef kQVTrue = nullptr;
QVBooleanRef kQVFalse = nullptr;
}

namespace {

// ---- Free lists ---------------------------------------------------------------------------

constexpr uint32_t kFreeListKinds = 8;
constexpr uint32_t kFreeListLimit = 32;

struct FreeRecord {
    QVValueHeader header;
    FreeRecord* next;  // the first pointer-sized field after the header
};

struct FreeList {
    FreeRecord* head;
    uint32_t count;
};

FreeList s_free_lists[kFreeListKinds];
// Foreign values of the small record size.
FreeList s_small_foreign;

constexpr size_t kMinimumRecordSize = sizeof(FreeRecord);

// ---- Record pools -------------------------------------------------------------------------
//
// The records scripts make by the million (numbers, names, strings, arrays) come from chunks of
// equal slots rather than from one heap block each, which takes and gives back a record in a
// few steps. A chunk is made of segments aligned to their size, each starting with a pointer
// to its chunk, so a record finds its chunk from its own address and its slot holds nothing
// else: no word per record, less memory to clear and walk. A chunk goes back to the heap when
// its last record does, unless it is the only one of its pool with room. Each record taken
// counts for the allocation failure hook as a heap block did. Under AddressSanitizer every
// record stays a heap block of its own, so that the sanitizer sees each one.

#include "foundation/sanitizer.h"
#if defined(ZQ_ADDRESS_SANITIZER)
#define ZQ_POOL_RECORDS 0
#endif
#ifndef ZQ_POOL_RECORDS
#define ZQ_POOL_RECORDS 1
#endif

struct Pool;

struct PoolSlot {
    PoolSlot* next;  // while free
};

struct PoolChunk {
    PoolChunk* self;  // first, as in every segment: the chunk the segment belongs to
    void* block;      // the pool block the chunk lies in
    size_t block_size;
    Pool* pool;
    PoolChunk* previous;  // in the pool's list of chunks with room
    PoolChunk* next;
    PoolSlot* free;
    char* cursor;  // the next fresh slot, or the end of a segment when it is full
    uint32_t live;
    uint32_t fresh;  // slots never used yet, from the cursor on
    uint32_t slots;
    bool listed;
};

struct Pool {
    PoolChunk* room;  // chunks with a free or fresh slot
    size_t slot_size;
    uint32_t chunks;  // held, of either size
};

constexpr size_t kSegmentBytes = 64 * 1024;
// Segments after a chunk's first begin with the chunk pointer alone.
constexpr size_t kSegmentHeader = 16;
constexpr size_t kChunkBytes = kSegmentBytes;
// Once a pool holds this many chunks it takes large ones, so that a script that makes records by
// the million maps a block per 8 MiB. They take no huge-page advice (see the array's slots): on
// a system that gives huge pages to all memory, a large chunk starts at a huge-page boundary
// inside a block one huge page longer, and a small one at a segment boundary inside a block one
// segment longer; the untouched head costs no memory.
constexpr uint32_t kChunksBeforeLarge = 64;
constexpr size_t kLargeChunkBytes = size_t(8) << 20;
constexpr uintptr_t kHugePageBytes = uintptr_t(2) << 20;
constexpr size_t kChunkHeader = (sizeof(PoolChunk) + 15) & ~size_t(15);
static_assert(kHugePageBytes % kSegmentBytes == 0, "a large chunk starts on a segment");
static_assert(kChunkHeader >= kSegmentHeader, "a chunk's first segment holds its header");

// The pooled kinds: every record of one of them has one size (its record type's), but type
// descriptions, whose records differ by kind, take a slot of the least of three sizes.
bool IsPooledKind(uint32_t type_code) {
    return ZQ_POOL_RECORDS &&
           (type_code == kQVValueTypeCodeNumber || type_code == kQVValueTypeCodeName ||
            type_code == kQVValueTypeCodeString || type_code == kQVValueTypeCodeArray ||
            type_code == kQVValueTypeCodeTypeInfo);
}

// Named types, aliases, optionals, errors and records take the first; handlers the second;
// custom and foreign types the last.
constexpr size_t kTypeInfoSlots[] = {24, 48, kQVValueTypeInfoRecordMaximum};
constexpr uint32_t kTypeInfoPools = sizeof kTypeInfoSlots / sizeof kTypeInfoSlots[0];
constexpr uint32_t kFirstTypeInfoPool = kQVValueTypeCodeArray + 1;
static_assert(kQVValueTypeInfoRecordMaximum % 8 == 0 && kQVValueTypeInfoRecordMaximum > 48,
              "the last slot holds whole words and more than the others");

Pool s_pools[kFirstTypeInfoPool + kTypeInfoPools];

// The pool of a pooled kind's record of the size, and the slot size it has.
uint32_t PoolIndexOf(uint32_t type_code, size_t record_size) {
    if (type_code != kQVValueTypeCodeTypeInfo) return type_code;
    QV_ASSERT(record_size <= kQVValueTypeInfoRecordMaximum);
    static_assert(kTypeInfoPools == 3);
    return kFirstTypeInfoPool + (record_size > kTypeInfoSlots[0]) +
           (record_size > kTypeInfoSlots[1]);
}
size_t SlotSizeOf(uint32_t pool_index, size_t record_size) {
    if (pool_index >= kFirstTypeInfoPool) return kTypeInfoSlots[pool_index - kFirstTypeInfoPool];
    return (record_size + 7) & ~size_t(7);
}

void ListChunk(Pool& pool, PoolChunk* chunk) {
    chunk->previous = nullptr;
    chunk->next = pool.room;
    if (pool.room != nullptr) pool.room->previous = chunk;
    pool.room = chunk;
    chunk->listed = true;
}

void UnlistChunk(Pool& pool, PoolChunk* chunk) {
    if (chunk->previous != nullptr)
        chunk->previous->next = chunk->next;
    else
        pool.room = chunk->next;
    if (chunk->next != nullptr) chunk->next->previous = chunk->previous;
    chunk->previous = chunk->next = nullptr;
    chunk->listed = false;
}

PoolChunk* ChunkOf(void* record) {
    return *reinterpret_cast<PoolChunk**>(reinterpret_cast<uintptr_t>(record) &
                                          ~uintptr_t(kSegmentBytes - 1));
}

// Clears a record of a few words with plain stores (a loop would become a call of memset).
[[gnu::always_inline]] inline void ClearWords(uint64_t* words, size_t count) {
    switch (count) {
        case 8:
            words[7] = 0;
            [[fallthrough]];
        case 7:
            words[6] = 0;
            [[fallthrough]];
        case 6:
            words[5] = 0;
            [[fallthrough]];
        case 5:
            words[4] = 0;
            [[fallthrough]];
        case 4:
            words[3] = 0;
            [[fallthrough]];
        case 3:
            words[2] = 0;
            [[fallthrough]];
        case 2:
            words[1] = 0;
            [[fallthrough]];
        case 1:
            words[0] = 0;
            break;
        default:
            std::memset(words, 0, count * 8);
    }
}

// A new chunk of the size in a block of its own, listed with all its slots fresh. Out of line,
// so that taking a record from a chunk with room stays a few steps.
[[gnu::noinline]] PoolChunk* NewChunk(Pool& pool, bool large) {
    size_t bytes = large ? kLargeChunkBytes : kChunkBytes;
    uintptr_t alignment = large ? kHugePageBytes : kSegmentBytes;
    void* block;
    if (!QVMemoryAllocatePoolBlock(bytes + alignment, block)) return nullptr;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + alignment - 1) & ~(alignment - 1);
    void* start = reinterpret_cast<void*>(aligned);
    auto* chunk = static_cast<PoolChunk*>(start);
    size_t segments = bytes / kSegmentBytes;
    uint32_t slots = uint32_t((kSegmentBytes - kChunkHeader) / pool.slot_size +
                              (segments - 1) * ((kSegmentBytes - kSegmentHeader) / pool.slot_size));
    *chunk = PoolChunk{chunk,
                       block,
                       bytes + alignment,
                       &pool,
                       nullptr,
                       nullptr,
                       nullptr,
                       static_cast<char*>(start) + kChunkHeader,
                       0,
                       slots,
                       slots,
                       false};
    pool.chunks += 1;
    ListChunk(pool, chunk);
    return chunk;
}

// The next fresh slot of a chunk that has one: a slot that would cross into the next segment
// starts that segment instead, behind its chunk pointer.
char* TakeFresh(PoolChunk* chunk, size_t slot_size) {
    char* slot = chunk->cursor;
    uintptr_t offset = reinterpret_cast<uintptr_t>(slot) & (kSegmentBytes - 1);
    if (offset == 0 || offset + slot_size > kSegmentBytes) {
        slot = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(slot) + kSegmentBytes - 1) &
                                       ~uintptr_t(kSegmentBytes - 1));
        *reinterpret_cast<PoolChunk**>(slot) = chunk;
        slot += kSegmentHeader;
    }
    chunk->cursor = slot + slot_size;
    chunk->fresh -= 1;
    return slot;
}

bool PoolTake(uint32_t type_code, size_t record_size, void*& r_record) {
    uint32_t index = PoolIndexOf(type_code, record_size);
    Pool& pool = s_pools[index];
    if (!gQVMemoryHookInert && !QVMemoryCountAllocation()) [[unlikely]]
        return QVErrorThrowOutOfMemory();
    PoolChunk* chunk = pool.room;
    if (chunk == nullptr) [[unlikely]] {
        // A pool with a chunk has its slot size.
        if (pool.slot_size == 0) pool.slot_size = SlotSizeOf(index, record_size);
        chunk = NewChunk(pool, pool.chunks >= kChunksBeforeLarge);
        if (chunk == nullptr) return QVErrorThrowOutOfMemory();
    }
    QV_ASSERT(record_size <= pool.slot_size);
    void* record;
    if (chunk->free != nullptr) {
        record = chunk->free;
        chunk->free = chunk->free->next;
    } else {
        record = TakeFresh(chunk, pool.slot_size);
    }
    chunk->live += 1;
    if (chunk->free == nullptr && chunk->fresh == 0) [[unlikely]]
        UnlistChunk(pool, chunk);
    ClearWords(static_cast<uint64_t*>(record), pool.slot_size / 8);
    r_record = record;
    return true;
}

// PoolTake for the case that needs no step out of line: the chunk at the head of the pool's
// list keeps room after this record, which comes from its free slots or from the current
// segment. Null, with nothing changed, in any other case.
void* PoolTakeWithRoom(uint32_t type_code, size_t record_size) {
    Pool& pool = s_pools[PoolIndexOf(type_code, record_size)];
    PoolChunk* chunk = pool.room;
    if (chunk == nullptr) return nullptr;
    QV_ASSERT(record_size <= pool.slot_size);
    void* record;
    if (PoolSlot* slot = chunk->free; slot != nullptr) {
        if (slot->next == nullptr && chunk->fresh == 0) return nullptr;
        chunk->free = slot->next;
        record = slot;
    } else {
        char* fresh = chunk->cursor;
        uintptr_t offset = reinterpret_cast<uintptr_t>(fresh) & (kSegmentBytes - 1);
        if (chunk->fresh < 2 || offset == 0 || offset + pool.slot_size > kSegmentBytes)
            return nullptr;
        chunk->cursor = fresh + pool.slot_size;
        chunk->fresh -= 1;
        record = fresh;
    }
    chunk->live += 1;
    ClearWords(static_cast<uint64_t*>(record), pool.slot_size / 8);
    return record;
}

void PoolGive(void* record) {
    PoolChunk* chunk = ChunkOf(record);
    Pool& pool = *chunk->pool;
    auto slot = static_cast<PoolSlot*>(record);
    slot->next = chunk->free;
    chunk->free = slot;
    chunk->live -= 1;
    if (!chunk->listed) ListChunk(pool, chunk);
    if (chunk->live == 0 && (chunk->previous != nullptr || chunk->next != nullptr)) {
        UnlistChunk(pool, chunk);
        pool.chunks -= 1;
        QVMemoryFreePoolBlock(chunk->block, chunk->block_size);
    }
}

// Gives the heap back the chunks that hold no record.
void PoolTrim(void) {
    for (Pool& pool : s_pools) {
        PoolChunk* chunk = pool.room;
        while (chunk != nullptr) {
            PoolChunk* next = chunk->next;
            if (chunk->live == 0) {
                UnlistChunk(pool, chunk);
                pool.chunks -= 1;
                QVMemoryFreePoolBlock(chunk->block, chunk->block_size);
            }
            chunk = next;
        }
    }
}

void FreeRecordBlock(uint32_t type_code, void* record) {
    if (IsPooledKind(type_code))
        PoolGive(record);
    else
        QVMemoryDelete(record);
}

// ---- Uniquing table -----------------------------------------------------------------------

struct UniqueSlot {
    uint32_t hash;
    QVValueRef value;
};

QVValueRef const kRemovedSlot = reinterpret_cast<QVValueRef>(~uintptr_t(0));

// Removed slots count toward the capacity's limit until a rebuild drops them, so a probe
// always ends at an empty slot.
struct UniqueTable {
    UniqueSlot* slots;
    uint8_t capacity_index;
    uint32_t count;
    uint32_t removed;
};

UniqueTable s_unique;

uint32_t Capacity(uint8_t index) {
    return kQVValueCapacityTable[index][0];
}
uint32_t Limit(uint8_t index) {
    return kQVValueCapacityTable[index][1];
}

constexpr uint32_t kNoSlot = UINT32_MAX;

// Finds the slot holding a value equal to `value`, or the one where it would go.
uint32_t FindSlot(QVValueRef value, uint32_t hash) {
    uint32_t capacity = Capacity(s_unique.capacity_index);
    if (capacity == 0) return kNoSlot;
    uint32_t removed = kNoSlot;
    uint32_t i = hash % capacity;
    for (uint32_t probes = 0; probes < capacity; ++probes) {
        UniqueSlot& slot = s_unique.slots[i];
        if (slot.value == nullptr) return removed != kNoSlot ? removed : i;
        if (slot.value == kRemovedSlot) {
            if (removed == kNoSlot) removed = i;
        } else if (slot.value == value ||
                   (slot.hash == hash && QVValueIsEqualTo(slot.value, value))) {
            return i;
        }
        i = (i + 1) % capacity;
    }
    return removed;
}

uint32_t FirstEmptySlot(UniqueSlot* slots, uint32_t capacity, uint32_t hash) {
    uint32_t i = hash % capacity;
    for (uint32_t probes = 0; probes < capacity; ++probes) {
        if (slots[i].value == nullptr) return i;
        i = (i + 1) % capacity;
    }
    return kNoSlot;
}

// Rebuilds the table at the capacity index; removed slots are dropped. On failure the table
// stays as it was.
bool RebuildUniqueTable(uint8_t index) {
    uint32_t capacity = Capacity(index);
    void* block;
    if (!QVMemoryNewArrayNoCount(capacity, sizeof(UniqueSlot), block)) return false;
    UniqueSlot* slots = static_cast<UniqueSlot*>(block);
    uint32_t old_capacity = Capacity(s_unique.capacity_index);
    for (uint32_t i = 0; i < old_capacity; ++i) {
        const UniqueSlot& old = s_unique.slots[i];
        if (old.value == nullptr || old.value == kRemovedSlot) continue;
        slots[FirstEmptySlot(slots, capacity, old.hash)] = old;
    }
    QVMemoryDeleteArray(s_unique.slots);
    s_unique.slots = slots;
    s_unique.capacity_index = index;
    s_unique.removed = 0;
    return true;
}

// Rebuilds the table for one more value, at the capacity the rebuild rule gives.
bool GrowUniqueTable(void) {
    return RebuildUniqueTable(
        uint8_t(QVValueGrownCapacityIndex(s_unique.capacity_index, s_unique.count)));
}

void RemoveFromUniqueTable(QVValueRef value) {
    uint32_t capacity = Capacity(s_unique.capacity_index);
    if (capacity == 0) return;
    uint32_t i = QVValueHash(value) % capacity;
    for (uint32_t probes = 0; probes < capacity; ++probes) {
        UniqueSlot& slot = s_unique.slots[i];
        if (slot.value == nullptr) return;
        if (slot.value == value) {
            slot.hash = 0;
            slot.value = kRemovedSlot;
            QVValueGetHeader(value)->flags &= ~kQVValueFlagInterned;
            s_unique.count -= 1;
            s_unique.removed += 1;
            return;
        }
        i = (i + 1) % capacity;
    }
}

bool IsInterned(QVValueRef value) {
    return QVValueTypeCodeOf(value) != kQVValueTypeCodeName &&
           (QVValueGetHeader(value)->flags & kQVValueFlagInterned) != 0;
}

// The slot for a value not yet in the table. A removed slot is taken back; an empty one is
// taken while the live and removed slots stay within the limit, else the table is rebuilt.
bool PrepareInsertSlot(uint32_t hash, uint32_t& x_slot) {
    if (x_slot != kNoSlot &&
        (s_unique.slots[x_slot].value == kRemovedSlot ||
         uint64_t(s_unique.count) + s_unique.removed < Limit(s_unique.capacity_index)))
        return true;
    if (!GrowUniqueTable()) return false;
    x_slot = FirstEmptySlot(s_unique.slots, Capacity(s_unique.capacity_index), hash);
    return x_slot != kNoSlot;
}

bool InterWithHash(QVValueRef value, uint32_t hash, bool release, QVValueRef& r_unique) {
    if (QVValueIsUnique(value)) {
        r_unique = release ? value : QVValueRetain(value);
        return true;
    }
    QV_ASSERT(hash == QVValueHash(value));
    uint32_t slot = FindSlot(value, hash);
    if (slot != kNoSlot) {
        QVValueRef held = s_unique.slots[slot].value;
        if (held != nullptr && held != kRemovedSlot) {
            r_unique = QVValueRetain(held);
            if (release) QVValueRelease(value);
            return true;
        }
    }
    if (!PrepareInsertSlot(hash, slot)) return false;
    QVValueRef copy;
    if (!QVValueImmutableCopy(value, release, copy)) return false;
    QVValueGetHeader(copy)->flags |= kQVValueFlagInterned;
    if (s_unique.slots[slot].value == kRemovedSlot) s_unique.removed -= 1;
    s_unique.slots[slot].hash = hash;
    s_unique.slots[slot].value = copy;
    s_unique.count += 1;
    r_unique = copy;
    return true;
}

bool Inter(QVValueRef value, bool release, QVValueRef& r_unique) {
    return InterWithHash(value, QVValueIsUnique(value) ? 0 : QVValueHash(value), release, r_unique);
}

// ---- Custom values ------------------------------------------------------------------------

struct CustomRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    // The payload follows.
};

const QVValueCustomCallbacks* CustomCallbacks(QVValueRef value) {
    return QVCustomTypeInfoGetCallbacks(QVCustomValueGetTypeInfo(value));
}

bool CustomIsMutable(QVValueRef value) {
    auto callbacks = CustomCallbacks(value);
    return callbacks->is_mutable != nullptr && callbacks->is_mutable(value);
}

bool CustomCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    auto callbacks = CustomCallbacks(value);
    if (callbacks->copy != nullptr) return callbacks->copy(value, release, r_copy);
    if (CustomIsMutable(value)) return false;
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

bool DescribeWithFormat(const char* format, const void* pointer, QVStringRef& r_description) {
    char text[64];
    int length = std::snprintf(text, sizeof text, format, pointer);
    return QVStringCreateWithNativeChars(text, size_t(length), r_description);
}

const QVValueKindOperations* OperationsOf(QVValueRef value) {
    return kQVValueKindOperationsTable[QVValueTypeCodeOf(value)];
}

// Every way of making a record, the common ones included.
[[gnu::noinline]] bool AllocateOtherwise(uint32_t type_code, size_t record_size,
                                         QVValueRef& r_value) {
    void* record;
    if (type_code < kFreeListKinds && s_free_lists[type_code].head != nullptr) {
        FreeList& list = s_free_lists[type_code];
        FreeRecord* head = list.head;
        list.head = head->next;
        list.count -= 1;
        record = head;
        std::memset(record, 0, record_size);
    } else if (type_code == kQVValueTypeCodeForeignValue &&
               record_size == kQVValueSmallForeignRecordSize && s_small_foreign.head != nullptr) {
        record = s_small_foreign.head;
        s_small_foreign.head = s_small_foreign.head->next;
        s_small_foreign.count -= 1;
        std::memset(record, 0, record_size);
    } else if (IsPooledKind(type_code)) {
        if (!PoolTake(type_code,
                      record_size < kMinimumRecordSize ? kMinimumRecordSize : record_size, record))
            return false;
    } else if (!QVMemoryNew(record_size < kMinimumRecordSize ? kMinimumRecordSize : record_size,
                            record)) {
        return false;
    }
    QVValueHeader* header = static_cast<QVValueHeader*>(record);
    header->references = 1;
    header->flags = type_code << kQVValueTypeCodeShift;
    r_value = static_cast<QVValueRef>(record);
    return true;
}

}  // namespace

// ---- Introspection --------------------------------------------------------------------------

uint32_t QVValueUniqueTableCapacity(void) {
    return Capacity(s_unique.capacity_index);
}
bool QVValueReserveUniqueTable(uint32_t count) {
    uint32_t index = QVValueCapacityIndexFor(count);
    return index <= s_unique.capacity_index || RebuildUniqueTable(uint8_t(index));
}
uint32_t QVValueUniqueTableCount(void) {
    return s_unique.count;
}
uint32_t QVValueUniqueTableRemovedCount(void) {
    return s_unique.removed;
}
uint32_t QVValueFreeListCount(uint32_t type_code) {
    return type_code < kFreeListKinds ? s_free_lists[type_code].count : 0;
}

extern "C" {

// ---- Start-up and shut-down ---------------------------------------------------------------

bool QVValueInitialize(void) {
    for (FreeList& list : s_free_lists)
        list = FreeList{nullptr, 0};
    s_small_foreign = FreeList{nullptr, 0};
    // Each constant is kept as soon as it exists, so that shut-down after a failed start-up
    // releases it.
    QVValueRef null_value, true_value, false_value;
    if (!QVValueAllocate(kQVValueTypeCodeNull, sizeof(QVValueHeader), null_value)) return false;
    kQVNull = null_value;
    if (!QVValueAllocate(kQVValueTypeCodeBoolean, sizeof(QVValueHeader), true_value)) return false;
    kQVTrue = static_cast<QVBooleanRef>(true_value);
    if (!QVValueAllocate(kQVValueTypeCodeBoolean, sizeof(QVValueHeader), false_value)) return false;
    kQVFalse = static_cast<QVBooleanRef>(false_value);
    return GrowUniqueTable();
}

void QVValueFinalize(void) {
    QVValueRelease(kQVFalse);
    QVValueRelease(kQVTrue);
    QVValueRelease(kQVNull);
    kQVFalse = kQVTrue = nullptr;
    kQVNull = nullptr;
    QVMemoryDeleteArray(s_unique.slots);
    s_unique = UniqueTable{nullptr, 0, 0, 0};
    for (uint32_t code = 0; code < kFreeListKinds; ++code) {
        FreeList& list = s_free_lists[code];
        while (list.head != nullptr) {
            FreeRecord* next = list.head->next;
            FreeRecordBlock(code, list.head);
            list.head = next;
        }
        list.count = 0;
    }
    while (s_small_foreign.head != nullptr) {
        FreeRecord* next = s_small_foreign.head->next;
        QVMemoryDelete(s_small_foreign.head);
        s_small_foreign.head = next;
    }
    s_small_foreign.count = 0;
    PoolTrim();
}

// ---- Allocation and destruction -----------------------------------------------------------

bool QVValueAllocate(uint32_t type_code, size_t record_size, QVValueRef& r_value) {
    // The common cases first, with no call but the last: a kept record of a pooled kind, or a
    // slot of a pool's chunk that keeps room after it, outside the failure hook's count.
    void* record = nullptr;
    if (IsPooledKind(type_code)) {
        if (type_code < kFreeListKinds && s_free_lists[type_code].head != nullptr) {
            FreeList& list = s_free_lists[type_code];
            FreeRecord* head = list.head;
            list.head = head->next;
            list.count -= 1;
            record = head;
            // A pooled record lies in a slot of whole words.
            ClearWords(static_cast<uint64_t*>(record), (record_size + 7) / 8);
        } else if (gQVMemoryHookInert) {
            size_t size = record_size < kMinimumRecordSize ? kMinimumRecordSize : record_size;
            record = PoolTakeWithRoom(type_code, size);
        }
    }
    if (record == nullptr) [[unlikely]]
        return AllocateOtherwise(type_code, record_size, r_value);
    QVValueHeader* header = static_cast<QVValueHeader*>(record);
    header->references = 1;
    header->flags = type_code << kQVValueTypeCodeShift;
    r_value = static_cast<QVValueRef>(record);
    return true;
}

void QVValueDestroy(QVValueRef value) {
    if (IsInterned(value)) RemoveFromUniqueTable(value);
    uint32_t code = QVValueTypeCodeOf(value);
    // Read before the value lets go of its type.
    bool small_foreign = code == kQVValueTypeCodeForeignValue &&
                         QVForeignValueGetRecordSize(value) == kQVValueSmallForeignRecordSize;
    if (code == kQVValueTypeCodeCustom) {
        auto record = QVValueRecord<CustomRecord>(value);
        auto callbacks = CustomCallbacks(value);
        if (callbacks->destroy != nullptr) callbacks->destroy(value);
        QVValueRelease(record->type);
    } else if (auto operations = OperationsOf(value);
               operations != nullptr && operations->destroy != nullptr) {
        operations->destroy(value);
    }
    if (code < kFreeListKinds && s_free_lists[code].count < kFreeListLimit) {
        FreeRecord* record = reinterpret_cast<FreeRecord*>(value);
        record->next = s_free_lists[code].head;
        s_free_lists[code].head = record;
        s_free_lists[code].count += 1;
    } else if (small_foreign && s_small_foreign.count < kFreeListLimit) {
        FreeRecord* record = reinterpret_cast<FreeRecord*>(value);
        record->next = s_small_foreign.head;
        s_small_foreign.head = record;
        s_small_foreign.count += 1;
    } else {
        FreeRecordBlock(code, value);
    }
}

// ---- Reference counting -------------------------------------------------------------------

QVValueRef QVValueRetain(QVValueRef value) {
    QVValueGetHeader(value)->references += 1;
    return value;
}

void QVValueRelease(QVValueRef value) {
    if (value == nullptr) return;
    QVValueHeader* header = QVValueGetHeader(value);
    if (header->references == 1)
        QVValueDestroy(value);
    else
        header->references -= 1;
}

uint32_t QVValueGetRetainCount(QVValueRef value) {
    return QVValueGetHeader(value)->references;
}

uint32_t QVValueGetTypeCode(QVValueRef value) {
    return QVValueTypeCodeOf(value);
}

QVTypeInfoRef QVValueGetTypeInfo(QVValueRef value) {
    switch (QVValueTypeCodeOf(value)) {
        case kQVValueTypeCodeNull:
            return kQVNullTypeInfo;
        case kQVValueTypeCodeBoolean:
            return kQVBooleanTypeInfo;
        case kQVValueTypeCodeNumber:
            return kQVNumberTypeInfo;
        case kQVValueTypeCodeName:
            return kQVNameTypeInfo;
        case kQVValueTypeCodeString:
            return kQVStringTypeInfo;
        case kQVValueTypeCodeData:
            return kQVDataTypeInfo;
        case kQVValueTypeCodeArray:
            return kQVArrayTypeInfo;
        case kQVValueTypeCodeList:
            return kQVListTypeInfo;
        case kQVValueTypeCodeSet:
            return kQVSetTypeInfo;
        case kQVValueTypeCodeProperList:
            return kQVProperListTypeInfo;
        case kQVValueTypeCodeTypeInfo:
            return kQVNullTypeInfo;
        default:
            // Custom values, records, handlers, errors and foreign values start with their type.
            return QVValueRecord<CustomRecord>(value)->type;
    }
}

QVTypeInfoRef QVCustomValueGetTypeInfo(QVValueRef value) {
    return QVTypeInfoSkipNamed(QVValueRecord<CustomRecord>(value)->type);
}

bool QVValueIsMutable(QVValueRef value) {
    return QVValueTypeCodeOf(value) == kQVValueTypeCodeCustom && CustomIsMutable(value);
}

// ---- Copies -------------------------------------------------------------------------------

bool QVValueImmutableCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    uint32_t code = QVValueTypeCodeOf(value);
    if (code == kQVValueTypeCodeCustom) return CustomCopy(value, release, r_copy);
    auto operations = OperationsOf(value);
    if (operations != nullptr && operations->copy != nullptr)
        return operations->copy(value, release, r_copy);
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

bool QVValueCopy(QVValueRef value, QVValueRef& r_copy) {
    return QVValueImmutableCopy(value, false, r_copy);
}

bool QVValueCopyAndRelease(QVValueRef value, QVValueRef& r_copy) {
    return QVValueImmutableCopy(value, true, r_copy);
}

bool QVValueMutableCopy(QVValueRef value, QVValueRef& r_copy) {
    if (QVValueTypeCodeOf(value) != kQVValueTypeCodeCustom) return false;
    auto callbacks = CustomCallbacks(value);
    return callbacks->mutable_copy != nullptr && callbacks->mutable_copy(value, false, r_copy);
}

bool QVValueMutableCopyAndRelease(QVValueRef value, QVValueRef& r_copy) {
    if (QVValueTypeCodeOf(value) != kQVValueTypeCodeCustom) return false;
    auto callbacks = CustomCallbacks(value);
    return callbacks->mutable_copy != nullptr && callbacks->mutable_copy(value, true, r_copy);
}

// ---- Equality, hash, description ----------------------------------------------------------

bool QVValueIsUnique(QVValueRef value) {
    switch (QVValueTypeCodeOf(value)) {
        case kQVValueTypeCodeNull:
        case kQVValueTypeCodeBoolean:
        case kQVValueTypeCodeName:
            return true;
        case kQVValueTypeCodeCustom:
            if ((CustomCallbacks(value)->flags & kQVCustomValueFlagUnique) != 0) return true;
            break;
        default:
            break;
    }
    return (QVValueGetHeader(value)->flags & kQVValueFlagInterned) != 0;
}

bool QVValueIsEqualTo(QVValueRef left, QVValueRef right) {
    if (left == right) return true;
    uint32_t code = QVValueTypeCodeOf(left);
    if (code != QVValueTypeCodeOf(right)) return false;
    if (QVValueIsUnique(left) && QVValueIsUnique(right)) return false;
    switch (code) {
        case kQVValueTypeCodeNull:
        case kQVValueTypeCodeBoolean:
        case kQVValueTypeCodeName:
            return false;
        case kQVValueTypeCodeCustom: {
            if (QVCustomValueGetTypeInfo(left) != QVCustomValueGetTypeInfo(right)) return false;
            auto callbacks = CustomCallbacks(left);
            return callbacks->equal != nullptr && callbacks->equal(left, right);
        }
        default: {
            auto operations = QVValueKindOperationsFor(code);
            return operations != nullptr && operations->equal != nullptr &&
                   operations->equal(left, right);
        }
    }
}

uint32_t QVValueHash(QVValueRef value) {
    switch (QVValueTypeCodeOf(value)) {
        case kQVValueTypeCodeNull:
            return 0xDEADBEEF;
        case kQVValueTypeCodeBoolean:
            return value == kQVTrue ? 0xFEEDBEEF : 0xDEADFEED;
        case kQVValueTypeCodeCustom: {
            auto callbacks = CustomCallbacks(value);
            return callbacks->hash != nullptr ? callbacks->hash(value) : QVHashPointer(value);
        }
        default: {
            auto operations = OperationsOf(value);
            if (operations != nullptr && operations->hash != nullptr)
                return operations->hash(value);
            return QVHashPointer(value);
        }
    }
}

bool QVValueCopyDescription(QVValueRef value, QVStringRef& r_description) {
    switch (QVValueTypeCodeOf(value)) {
        case kQVValueTypeCodeNull:
            return DescribeWithFormat("<null>", nullptr, r_description);
        case kQVValueTypeCodeBoolean:
            r_description = QVValueRetain(value == kQVTrue ? kQVTrueString : kQVFalseString);
            return true;
        case kQVValueTypeCodeCustom: {
            auto callbacks = CustomCallbacks(value);
            if (callbacks->describe != nullptr) return callbacks->describe(value, r_description);
            return DescribeWithFormat("<custom: %p>", value, r_description);
        }
        default: {
            auto operations = OperationsOf(value);
            if (operations != nullptr && operations->describe != nullptr)
                return operations->describe(value, r_description);
            return DescribeWithFormat("<value: %p>", value, r_description);
        }
    }
}

void QVValueLog(QVValueRef value) {
    QVStringRef description;
    if (QVValueCopyDescription(value, description)) QVValueRelease(description);
}

// ---- Uniquing -----------------------------------------------------------------------------

bool QVValueInter(QVValueRef value, QVValueRef& r_unique) {
    return Inter(value, false, r_unique);
}

bool QVValueInterAndRelease(QVValueRef value, QVValueRef& r_unique) {
    return Inter(value, true, r_unique);
}

bool QVValueInterWithHash(QVValueRef value, uint32_t hash, QVValueRef& r_unique) {
    return InterWithHash(value, hash, false, r_unique);
}

// ---- Custom values and booleans -----------------------------------------------------------

bool QVValueCreateCustom(QVTypeInfoRef type, size_t payload_size, QVValueRef& r_value) {
    if (payload_size > SIZE_MAX - sizeof(CustomRecord)) return QVErrorThrowOutOfMemory();
    void* record;
    if (!QVMemoryNew(sizeof(CustomRecord) + payload_size, record)) return false;
    auto custom = static_cast<CustomRecord*>(record);
    custom->header.references = 1;
    custom->header.flags = kQVValueTypeCodeCustom << kQVValueTypeCodeShift;
    custom->type = QVValueRetain(type);
    r_value = reinterpret_cast<QVValueRef>(custom);
    return true;
}

void* QVValueGetCustomPayload(QVValueRef value) {
    return reinterpret_cast<CustomRecord*>(value) + 1;
}

bool QVBooleanCreateWithBool(bool value, QVBooleanRef& r_boolean) {
    r_boolean = QVValueRetain(value ? kQVTrue : kQVFalse);
    return true;
}

}  // extern "C"
