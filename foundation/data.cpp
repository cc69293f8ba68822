// Data values. A mutable value is either direct (its own buffer, with room to grow) or indirect
// (one reference to an immutable value whose bytes it shares); a copy of a direct mutable value
// hands its buffer to a new immutable value, and the next change takes it back or copies it.
#include "foundation/data.h"

#include <algorithm>
#include <cstring>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/value_private.h"

extern "C" {
// Null until QVDataInitialize and again after QVDataFinalize, so code that hands out the shared
// empty value tests it first and makes a fresh empty record when it is null.
QVDataRef kQVEmptyData = nullptr;
}

namespace {

// These bits sit in the header's flags word beside the value core's own, such as the interned
// flag, so they are set and cleared by mask and the word is never overwritten. Indirect occurs
// only together with mutable.
enum : uint32_t {
    kFlagMutable = 0x1,
    kFlagIndirect = 0x2,
};

// The indirect flag decides which union member is live. Code that switches form must read the old
// member before writing the other, because both occupy the same storage.
struct DataRecord {
    QVValueHeader header;
    uint32_t length;
    uint32_t capacity;  // mutable direct values only; 0 means exactly the length
    union {
        uint8_t* bytes;
        // Always an immutable direct value, so following the reference once is enough to reach the
        // bytes.
        QVDataRef contents;  // indirect: the immutable value holding the bytes
    };
};

// The shared one-byte values that one-byte copies hand out, each made when first asked for
// (making all 256 at start-up was a tenth of a short run's own work). Only between start and
// stop.
QVDataRef s_single_bytes[256] = {};
// While false, one-byte ranges get a value of their own, so nothing enters the table that
// QVDataFinalize would not release.
bool s_sharing_single_bytes = false;

// Stands in for a null buffer, so that memcmp, hashing and callers of QVDataGetBytePtr get a valid
// pointer even when the length is 0.
const uint8_t kNoBytes[1] = {0};

DataRecord* Rec(QVDataRef data) {
    return QVValueRecord<DataRecord>(data);
}

bool IsMutable(const DataRecord* record) {
    return (record->header.flags & kFlagMutable) != 0;
}

bool IsIndirect(const DataRecord* record) {
    return (record->header.flags & kFlagIndirect) != 0;
}

// The record holding the bytes: the value itself or its contents.
const DataRecord* Direct(QVDataRef data) {
    // Length and bytes must both come from the record returned here: an indirect record's own
    // length is 0, and its union holds a reference and not a buffer.
    const DataRecord* record = Rec(data);
    return IsIndirect(record) ? Rec(record->contents) : record;
}

const uint8_t* BytesOf(const DataRecord* record) {
    return record->bytes != nullptr ? record->bytes : kNoBytes;
}

// Only the caller holds the value, so it may change in place. An interned value is never
// changed: the uniquing table finds it by the hash of its bytes.
bool IsSoleOwner(QVValueRef value) {
    // A count of 1 is the caller's own reference. With 2 or more, a change in place would show
    // through someone else's reference.
    const QVValueHeader* header = QVValueGetHeader(value);
    return header->references == 1 && (header->flags & kQVValueFlagInterned) == 0;
}

// Takes over `bytes` only on success; on failure the caller still owns the buffer and must free
// it. The buffer is not copied, and it has to come from the QVMemory functions because Destroy
// frees it with QVMemoryDeallocate.
bool NewRecord(uint8_t* bytes, uint32_t length, uint32_t capacity, uint32_t flags,
               QVDataRef& r_data) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeData, sizeof(DataRecord), value)) return false;
    DataRecord* record = QVValueRecord<DataRecord>(value);
    // Added to the flags rather than assigned, which keeps whatever the allocation put in the
    // header.
    record->header.flags |= flags;
    record->length = length;
    record->capacity = capacity;
    record->bytes = bytes;
    r_data = static_cast<QVDataRef>(value);
    return true;
}

// No bytes are copied here: the new value takes one more reference to `contents`, and Resolve
// separates the two at the first change.
bool NewIndirect(QVDataRef contents, QVDataRef& r_data) {
    QVDataRef data;
    if (!NewRecord(nullptr, 0, 0, kFlagMutable | kFlagIndirect, data)) return false;
    Rec(data)->contents = QVValueRetain(contents);
    r_data = data;
    return true;
}

// The caller receives its own reference and releases it like that of any other value.
QVDataRef EmptyData() {
    return QVValueRetain(kQVEmptyData);
}

// The growth rule's capacity for a needed length: powers of two below 8 MiB, then an eighth
// more in whole mebibytes.
uint32_t CapacityFor(uint64_t needed) {
    // Rounds up to a multiple of 64 first. For 100 bytes n is 128, and the loop goes on while
    // capacity is not above n, giving 256; for 10 bytes n is 64 and the result 128. There is
    // always spare room after a growth in this branch.
    uint64_t n = (needed + 63) & ~uint64_t(63);
    uint64_t capacity;
    if (n < 0x800000) {
        capacity = 2;
        while (capacity <= n)
            capacity <<= 1;
    } else {
        // Exactly 8 MiB gives 9 MiB: an eighth is added, and the sum is already a whole number of
        // mebibytes.
        capacity = std::max(n, n + n / 8);
        capacity = (capacity + 0xFFFFF) & ~uint64_t(0xFFFFF);
    }
    // Near the 32-bit limit the rounding can pass 0xFFFFFFFF; without the cap the cast would wrap
    // to a tiny capacity.
    return uint32_t(std::min<uint64_t>(capacity, 0xFFFFFFFF));
}

// Opens a gap of `extra` bytes at `at` in a direct mutable value.
bool MakeRoom(DataRecord* record, uint32_t at, uint32_t extra) {
    // Summed in 64 bits, so a total beyond the 32-bit length is seen and reported as out of memory
    // instead of wrapping.
    uint64_t needed = uint64_t(record->length) + extra;
    if (needed > 0xFFFFFFFF) return QVErrorThrowOutOfMemory();
    // Capacity 0 marks a buffer with no recorded spare room, so it is reallocated even when
    // `extra` is 0.
    if (record->capacity == 0 || needed > record->capacity) {
        uint32_t capacity = CapacityFor(needed);
        void* block;
        if (!QVMemoryReallocate(record->bytes, capacity, block)) return false;
        record->bytes = static_cast<uint8_t*>(block);
        record->capacity = capacity;
    }
    // Moves the tail, which may overlap its new place, hence memmove. The gap keeps its old
    // contents until the caller fills it. `at` must not exceed the length.
    std::memmove(record->bytes + at + extra, record->bytes + at, record->length - at);
    record->length = uint32_t(needed);
    return true;
}

// Closes `count` bytes at `at` in a direct mutable value; never fails.
void Shrink(DataRecord* record, uint32_t at, uint32_t count) {
    if (count == 0) return;
    std::memmove(record->bytes + at, record->bytes + at + count, record->length - at - count);
    record->length -= count;
    // Memory is given back only once less than half is used. With capacity 1024, a length of 600
    // keeps the buffer, while 300 reallocates it to 512. The gap between the two limits keeps
    // small alternating changes from reallocating each time.
    if (record->length >= record->capacity >> 1) return;
    uint32_t capacity = CapacityFor(record->length);
    void* block;
    // If the reallocation fails, the larger buffer and its capacity simply stay in use; the bytes
    // are already in place.
    if (QVMemoryReallocate(record->bytes, capacity, block)) {
        record->bytes = static_cast<uint8_t*>(block);
        record->capacity = capacity;
    }
}

// Gives an indirect value its own bytes again: the contents' buffer when no one else holds
// it, otherwise a copy.
bool Resolve(QVDataRef data) {
    DataRecord* record = Rec(data);
    if (!IsIndirect(record)) return true;
    // Read before anything is written to `bytes`, which shares its storage.
    QVDataRef contents = record->contents;
    DataRecord* source = Rec(contents);
    uint8_t* bytes = nullptr;
    uint32_t length = source->length;
    // The only reference is this value's own, so the contents are about to be destroyed and their
    // buffer can be taken over without copying.
    if (IsSoleOwner(contents)) {
        bytes = source->bytes;
        // Cleared so that the release below destroys the record but does not free the buffer just
        // taken.
        source->bytes = nullptr;
        source->length = 0;
    } else if (length != 0) {
        void* block;
        // A failure here leaves the value indirect and unchanged, still holding its contents.
        if (!QVMemoryAllocateCopy(source->bytes, length, block)) return false;
        bytes = static_cast<uint8_t*>(block);
    }
    QVValueRelease(contents);
    record->header.flags &= ~kFlagIndirect;
    record->bytes = bytes;
    record->length = length;
    // The buffer has no spare room, so the next insertion reallocates it by the growth rule.
    record->capacity = length;
    return true;
}

// Hands a direct mutable value's bytes to a new immutable value that it then refers to.
bool Freeze(QVDataRef data) {
    DataRecord* record = Rec(data);
    QVDataRef frozen;
    // An empty value refers to the shared empty value and needs no new record. Before start-up
    // there is none, and the other branch makes one.
    if (record->length == 0 && kQVEmptyData != nullptr) {
        QVMemoryDeallocate(record->bytes);
        frozen = EmptyData();
    } else {
        // Allocated before the record is touched, so a failure leaves the value direct with its
        // bytes intact.
        if (!NewRecord(nullptr, 0, 0, 0, frozen)) return false;
        // Trims the spare room, since the immutable value will not grow. The trim is optional: if
        // it fails, the larger buffer is handed over as it is. It may move the bytes, so pointers
        // taken earlier from QVDataGetBytePtr do not survive a first copy.
        if (record->length != 0 && record->length != record->capacity) {
            void* block;
            if (QVMemoryReallocate(record->bytes, record->length, block))
                record->bytes = static_cast<uint8_t*>(block);
        }
        Rec(frozen)->bytes = record->bytes;
        Rec(frozen)->length = record->length;
    }
    // From here the buffer belongs to the frozen value. Writing `contents` overwrites the `bytes`
    // pointer, which is why it was passed on first.
    record->header.flags |= kFlagIndirect;
    record->contents = frozen;
    record->length = 0;
    record->capacity = 0;
    return true;
}

// A mutable value ready to change in place; false for an immutable one.
DataRecord* BeginChange(QVDataRef data) {
    // Null also means that Resolve ran out of memory, so callers treat both cases as failure.
    // After success the record is direct and its bytes are shared with no other value.
    DataRecord* record = Rec(data);
    if (!IsMutable(record)) return nullptr;
    if (!Resolve(data)) return nullptr;
    return record;
}

bool Overlaps(const DataRecord* record, const void* bytes) {
    if (record->bytes == nullptr || bytes == nullptr) return false;
    auto address = reinterpret_cast<uintptr_t>(bytes);
    auto start = reinterpret_cast<uintptr_t>(record->bytes);
    // Capacity is 0 for a buffer of exactly the length, so the larger of the two gives the real
    // extent.
    uint64_t size = std::max(record->length, record->capacity);
    return address >= start && address < start + size;
}

// Cuts a range to the value without overflow. For length 10, offset 4 with length 0xFFFFFFFF gives
// start 4 and count 6; offset 12 gives start 10 and count 0, an empty range at the end.
void Clamp(QVRange range, uint32_t length, uint32_t& r_start, uint32_t& r_count) {
    uint32_t start = std::min(range.offset, length);
    uint64_t end = uint64_t(range.offset) + std::min(range.length, 0xFFFFFFFF - range.offset);
    uint32_t clamped_end = uint32_t(std::min<uint64_t>(end, length));
    r_start = start;
    r_count = clamped_end > start ? clamped_end - start : 0;
}

// Replaces the clamped range by the bytes; the primitive of every insertion and replacement.
// Bytes that lie in the value's own buffer are copied aside first, since growth moves them.
bool ReplaceBytes(QVDataRef data, uint32_t start, uint32_t removed, const void* bytes,
                  uint32_t count) {
    if (!IsMutable(Rec(data))) return false;
    void* aside = nullptr;
    // Tested against the record that holds the bytes now, before BeginChange: for an indirect
    // value, resolving may take over or release the contents the caller's pointer leads into.
    if (count != 0 && Overlaps(Direct(data), bytes)) {
        if (!QVMemoryAllocateCopy(bytes, count, aside)) return false;
        bytes = aside;
    }
    DataRecord* record = BeginChange(data);
    bool ok = record != nullptr;
    if (ok) {
        // Only the difference in size is opened or closed. Replacing 3 bytes at 2 by 5 opens 2 at
        // offset 5; replacing them by 1 closes 2 at offset 3. The copy then overwrites what
        // remains of the old range.
        uint32_t end = start + removed;
        if (count > removed)
            ok = MakeRoom(record, end, count - removed);
        else
            Shrink(record, start + count, removed - count);
        if (ok && count != 0) std::memcpy(record->bytes + start, bytes, count);
    }
    QVMemoryDeallocate(aside);
    return ok;
}

// Unlike the range forms, an index past the end is refused and not clamped; an index equal to the
// length appends.
bool InsertBytes(QVDataRef data, uint32_t index, const void* bytes, uint32_t count) {
    if (!IsMutable(Rec(data)) || index > Direct(data)->length) return false;
    return ReplaceBytes(data, index, 0, bytes, count);
}

// The value-taking forms: a value given to itself is read through a copy taken first.
template <typename Operation>
bool WithOther(QVDataRef data, QVDataRef other, Operation operation) {
    if (!IsMutable(Rec(data))) return false;
    // A different value may still share its bytes with `data` through common contents;
    // ReplaceBytes detects that and copies them aside.
    if (other != data) return operation(Direct(other));
    QVDataRef copy;
    // The copy turns `data` indirect and holds a second reference to its contents, so the source
    // record and its length stay fixed while `data` changes.
    if (!QVDataCopy(data, copy)) return false;
    bool ok = operation(Rec(copy));
    QVValueRelease(copy);
    return ok;
}

// The caller guarantees that at least `part->length` bytes can be read at `at`. An empty part
// matches everywhere.
bool Matches(const uint8_t* at, const DataRecord* part) {
    return std::memcmp(at, BytesOf(part), part->length) == 0;
}

// ---- Answers to the value core ------------------------------------------------------------

void Destroy(QVValueRef value) {
    DataRecord* record = QVValueRecord<DataRecord>(value);
    // The flag must be tested first: freeing a reference as a buffer, or releasing a buffer as a
    // value, would corrupt memory.
    if (IsIndirect(record))
        QVValueRelease(record->contents);
    else
        QVMemoryDeallocate(record->bytes);
}

bool Equal(QVValueRef left, QVValueRef right) {
    return QVDataIsEqualTo(static_cast<QVDataRef>(left), static_cast<QVDataRef>(right));
}

// Hashes the bytes alone, so a mutable and an immutable value with equal bytes hash alike, in step
// with Equal.
uint32_t Hash(QVValueRef value) {
    const DataRecord* record = Direct(static_cast<QVDataRef>(value));
    return QVHashBytes(BytesOf(record), record->length);
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    return QVStringFormat(r_description, "<data: %u B>",
                          QVDataGetLength(static_cast<QVDataRef>(value)));
}

}  // namespace

const QVValueKindOperations kQVDataKindOperations = {
    Destroy, QVValueKindCopy<QVDataRef, QVDataCopy, QVDataCopyAndRelease>, Equal, Hash, Describe};

extern "C" {

// ---- Start-up and shut-down -----------------------------------------------------------------

bool QVDataInitialize(void) {
    if (kQVEmptyData != nullptr) {
        QVValueRetain(kQVEmptyData);
    } else if (!NewRecord(nullptr, 0, 0, 0, kQVEmptyData)) {
        return false;
    }
    s_sharing_single_bytes = true;
    return true;
}

void QVDataFinalize(void) {
    // Turned off before the table is emptied, so that later one-byte copies do not fill it again.
    s_sharing_single_bytes = false;
    for (QVDataRef& shared : s_single_bytes) {
        if (shared != nullptr) QVValueRelease(shared);
        shared = nullptr;
    }
    QVValueRelease(kQVEmptyData);
    kQVEmptyData = nullptr;
}

// ---- Creation -------------------------------------------------------------------------------

bool QVDataCreateWithBytes(const void* bytes, uint32_t count, QVDataRef& r_data) {
    // A null pointer yields the empty value even with a nonzero count, whereas
    // QVDataCreateWithBytesAndRelease refuses that combination.
    if (count == 0 || bytes == nullptr) {
        if (kQVEmptyData != nullptr) {
            r_data = EmptyData();
            return true;
        }
        return NewRecord(nullptr, 0, 0, 0, r_data);
    }
    void* block;
    if (!QVMemoryAllocateCopy(bytes, count, block)) return false;
    if (!NewRecord(static_cast<uint8_t*>(block), count, 0, 0, r_data)) {
        QVMemoryDeallocate(block);
        return false;
    }
    return true;
}

// On success the value owns the buffer without copying it; on failure the caller keeps it. A zero
// count still makes a new record, not the shared empty value.
bool QVDataCreateWithBytesAndRelease(void* bytes, uint32_t count, QVDataRef& r_data) {
    if (bytes == nullptr && count != 0) return false;
    return NewRecord(static_cast<uint8_t*>(bytes), count, 0, 0, r_data);
}

bool QVDataCreateWithData(QVDataRef& r_data, QVDataRef first, QVDataRef second) {
    const DataRecord* a = Direct(first);
    const DataRecord* b = Direct(second);
    uint64_t total = uint64_t(a->length) + b->length;
    if (total > 0xFFFFFFFF) return QVErrorThrowOutOfMemory();
    if (total == 0) return QVDataCreateWithBytes(nullptr, 0, r_data);
    void* block;
    if (!QVMemoryAllocate(size_t(total), block)) return false;
    auto bytes = static_cast<uint8_t*>(block);
    if (a->length != 0) std::memcpy(bytes, a->bytes, a->length);
    if (b->length != 0) std::memcpy(bytes + a->length, b->bytes, b->length);
    if (!NewRecord(bytes, uint32_t(total), 0, 0, r_data)) {
        QVMemoryDeallocate(block);
        return false;
    }
    return true;
}

bool QVDataConvertStringToData(QVStringRef string, QVDataRef& r_data) {
    // A native copy never changes the caller's string (a lossy conversion in place would).
    QVStringRef native;
    if (!QVStringNativeCopy(string, native)) return false;
    uint32_t length = QVStringGetLength(native);
    const char* chars = QVStringGetNativeCharPtr(native);
    // The characters belong to `native`, so they are copied into the data before it is released.
    bool ok = chars != nullptr && QVDataCreateWithBytes(chars, length, r_data);
    QVValueRelease(native);
    return ok;
}

// The value has a length of `count` from the start, not just room for it, so a later append goes
// after those bytes.
bool QVDataCreateMutable(uint32_t count, QVDataRef& r_data) {
    QVDataRef data;
    if (!NewRecord(nullptr, 0, 0, kFlagMutable, data)) return false;
    if (!MakeRoom(Rec(data), 0, count)) {
        QVValueRelease(data);
        return false;
    }
    r_data = data;
    return true;
}

// ---- Queries --------------------------------------------------------------------------------

bool QVDataIsEmpty(QVDataRef data) {
    return Direct(data)->length == 0;
}

uint32_t QVDataGetLength(QVDataRef data) {
    return Direct(data)->length;
}

// Never null, even for an empty value. The bytes may be shared with other values, and a change to
// the value or a copy of it can move them, so the pointer is for reading and short use.
uint8_t* QVDataGetBytePtr(QVDataRef data) {
    return const_cast<uint8_t*>(BytesOf(Direct(data)));
}

uint8_t QVDataGetByteAtIndex(QVDataRef data, uint32_t index) {
    const DataRecord* record = Direct(data);
    // An index past the end reads as 0, which a caller can tell from a stored zero only by
    // checking the length.
    return index < record->length ? record->bytes[index] : 0;
}

bool QVDataIsEqualTo(QVDataRef left, QVDataRef right) {
    const DataRecord* a = Direct(left);
    const DataRecord* b = Direct(right);
    // Values that share contents are equal without comparing a byte.
    if (a == b) return true;
    return a->length == b->length && std::memcmp(BytesOf(a), BytesOf(b), a->length) == 0;
}

int32_t QVDataCompareTo(QVDataRef left, QVDataRef right) {
    const DataRecord* a = Direct(left);
    const DataRecord* b = Direct(right);
    // Bytes compare as unsigned numbers over the common length; if they agree there, the shorter
    // value comes first, so 01 02 sorts before 01 02 00.
    int result = std::memcmp(BytesOf(a), BytesOf(b), std::min(a->length, b->length));
    if (result != 0) return result < 0 ? -1 : 1;
    if (a->length == b->length) return 0;
    return a->length < b->length ? -1 : 1;
}

bool QVDataIsMutable(QVDataRef data) {
    return IsMutable(Rec(data));
}

// ---- Copies ---------------------------------------------------------------------------------

bool QVDataCopy(QVDataRef data, QVDataRef& r_copy) {
    DataRecord* record = Rec(data);
    if (!IsMutable(record)) {
        r_copy = QVValueRetain(data);
        return true;
    }
    // The first copy of a direct mutable value freezes it; further copies before the next change
    // only add a reference to the same contents.
    if (!IsIndirect(record) && !Freeze(data)) return false;
    r_copy = QVValueRetain(record->contents);
    return true;
}

// The caller's reference is used up only on success; after a failure it must still release `data`.
bool QVDataCopyAndRelease(QVDataRef data, QVDataRef& r_copy) {
    DataRecord* record = Rec(data);
    if (!IsMutable(record)) {
        r_copy = data;
        return true;
    }
    // With no other holder, the value itself becomes the immutable copy, with no new record. Had
    // someone else held it, their mutable value would suddenly refuse changes.
    if (!IsIndirect(record) && IsSoleOwner(data)) {
        if (record->length == 0) {
            QVMemoryDeallocate(record->bytes);
            record->bytes = nullptr;
        } else if (record->length != record->capacity) {
            void* block;
            if (QVMemoryReallocate(record->bytes, record->length, block))
                record->bytes = static_cast<uint8_t*>(block);
        }
        // Immutable values keep no capacity; 0 stands for exactly the length.
        record->capacity = 0;
        record->header.flags &= ~kFlagMutable;
        r_copy = data;
        return true;
    }
    if (!IsIndirect(record) && !Freeze(data)) return false;
    // The contents are retained before `data` is released, since that release may drop the
    // reference that keeps them alive.
    r_copy = QVValueRetain(record->contents);
    QVValueRelease(data);
    return true;
}

bool QVDataMutableCopy(QVDataRef data, QVDataRef& r_copy) {
    DataRecord* record = Rec(data);
    if (!IsMutable(record)) return NewIndirect(data, r_copy);
    if (!IsIndirect(record) && !Freeze(data)) return false;
    // Both mutable values now refer to the same contents. Whichever changes first copies the
    // bytes; the other can later take over the buffer if it is then the sole holder.
    return NewIndirect(record->contents, r_copy);
}

bool QVDataMutableCopyAndRelease(QVDataRef data, QVDataRef& r_copy) {
    DataRecord* record = Rec(data);
    if (IsSoleOwner(data)) {
        // An immutable record has capacity 0, which MakeRoom reads as no spare room, so setting
        // the flag is enough to make it growable.
        record->header.flags |= kFlagMutable;
        r_copy = data;
        return true;
    }
    if (!QVDataMutableCopy(data, r_copy)) return false;
    QVValueRelease(data);
    return true;
}

bool QVDataCopyRange(QVDataRef data, QVRange range, QVDataRef& r_copy) {
    const DataRecord* record = Direct(data);
    uint32_t start, count;
    Clamp(range, record->length, start, count);
    if (count == 1 && s_sharing_single_bytes) {
        // A count of 1 guarantees that `start` is inside the value. The table keeps one reference
        // and the caller gets another; a failed creation leaves the slot null, to be tried again
        // next time.
        QVDataRef& shared = s_single_bytes[BytesOf(record)[start]];
        if (shared == nullptr && !QVDataCreateWithBytes(BytesOf(record) + start, 1, shared))
            return false;
        r_copy = QVValueRetain(shared);
        return true;
    }
    return QVDataCreateWithBytes(BytesOf(record) + start, count, r_copy);
}

bool QVDataCopyRangeAndRelease(QVDataRef data, QVRange range, QVDataRef& r_copy) {
    // The range is copied before the release, which may destroy the source bytes.
    if (!QVDataCopyRange(data, range, r_copy)) return false;
    QVValueRelease(data);
    return true;
}

// ---- Mutation -------------------------------------------------------------------------------

bool QVDataAppendBytes(QVDataRef data, const void* bytes, uint32_t count) {
    return InsertBytes(data, Direct(data)->length, bytes, count);
}

bool QVDataAppendByte(QVDataRef data, uint8_t byte) {
    return InsertBytes(data, Direct(data)->length, &byte, 1);
}

bool QVDataPrependBytes(QVDataRef data, const void* bytes, uint32_t count) {
    return InsertBytes(data, 0, bytes, count);
}

bool QVDataPrependByte(QVDataRef data, uint8_t byte) {
    return InsertBytes(data, 0, &byte, 1);
}

bool QVDataInsertBytes(QVDataRef data, uint32_t index, const void* bytes, uint32_t count) {
    return InsertBytes(data, index, bytes, count);
}

bool QVDataAppend(QVDataRef data, QVDataRef other) {
    return WithOther(data, other, [data](const DataRecord* source) {
        return InsertBytes(data, Direct(data)->length, source->bytes, source->length);
    });
}

bool QVDataPrepend(QVDataRef data, QVDataRef other) {
    return WithOther(data, other, [data](const DataRecord* source) {
        return InsertBytes(data, 0, source->bytes, source->length);
    });
}

bool QVDataInsert(QVDataRef data, uint32_t index, QVDataRef other) {
    return WithOther(data, other, [data, index](const DataRecord* source) {
        return InsertBytes(data, index, source->bytes, source->length);
    });
}

bool QVDataReplaceBytes(QVDataRef data, QVRange range, const void* bytes, uint32_t count) {
    uint32_t start, removed;
    // A range beginning past the end clamps to an empty one there, so replacing it appends the
    // bytes rather than failing.
    Clamp(range, Direct(data)->length, start, removed);
    return ReplaceBytes(data, start, removed, bytes, count);
}

bool QVDataReplace(QVDataRef data, QVRange range, QVDataRef other) {
    return WithOther(data, other, [data, range](const DataRecord* source) {
        return QVDataReplaceBytes(data, range, source->bytes, source->length);
    });
}

// A range wholly outside the value removes nothing and still succeeds, provided the value is
// mutable.
bool QVDataRemove(QVDataRef data, QVRange range) {
    return QVDataReplaceBytes(data, range, nullptr, 0);
}

bool QVDataReverse(QVDataRef data) {
    // Resolving first gives the value its own bytes, so copies made earlier keep their order.
    DataRecord* record = BeginChange(data);
    if (record == nullptr) return false;
    if (record->length != 0) std::reverse(record->bytes, record->bytes + record->length);
    return true;
}

bool QVDataPad(QVDataRef data, uint8_t byte, uint32_t count) {
    DataRecord* record = BeginChange(data);
    if (record == nullptr) return false;
    // Saved because MakeRoom raises the record's length; the padding starts at the old end.
    uint32_t length = record->length;
    // Comes after BeginChange, so padding an immutable value fails even for a count of 0.
    if (count == 0) return true;
    if (!MakeRoom(record, length, count)) return false;
    std::memset(record->bytes + length, byte, count);
    return true;
}

// ---- Searches -------------------------------------------------------------------------------

bool QVDataContains(QVDataRef data, QVDataRef part) {
    const DataRecord* haystack = Direct(data);
    const DataRecord* needle = Direct(part);
    // Keeps the unsigned subtraction in the loop bound from wrapping. An empty part is found at
    // once, even in empty data.
    if (needle->length > haystack->length) return false;
    const uint8_t* bytes = BytesOf(haystack);
    for (uint32_t at = 0; at <= haystack->length - needle->length; ++at)
        if (Matches(bytes + at, needle)) return true;
    return false;
}

bool QVDataBeginsWith(QVDataRef data, QVDataRef part) {
    const DataRecord* haystack = Direct(data);
    const DataRecord* needle = Direct(part);
    return needle->length <= haystack->length && Matches(BytesOf(haystack), needle);
}

bool QVDataEndsWith(QVDataRef data, QVDataRef part) {
    const DataRecord* haystack = Direct(data);
    const DataRecord* needle = Direct(part);
    return needle->length <= haystack->length &&
           Matches(BytesOf(haystack) + haystack->length - needle->length, needle);
}

bool QVDataFirstIndexOf(QVDataRef data, QVDataRef part, QVRange range, uint32_t& r_offset) {
    const DataRecord* haystack = Direct(data);
    const DataRecord* needle = Direct(part);
    uint32_t start, count;
    Clamp(range, haystack->length, start, count);
    // In contrast to QVDataContains, an empty part is never found. This exit leaves r_offset
    // untouched, while an unsuccessful search sets it to 0.
    if (count == 0 || needle->length == 0 || needle->length > count) return false;
    const uint8_t* bytes = BytesOf(haystack);
    // A match must lie wholly inside the range: with start 2, count 5 and a part of 3 bytes, the
    // last position tried is 4.
    for (uint32_t at = start; at <= start + count - needle->length; ++at) {
        if (Matches(bytes + at, needle)) {
            // Relative to the start of the clamped range, so a match at byte 6 in a range starting
            // at 4 reports 2.
            r_offset = at - start;
            return true;
        }
    }
    r_offset = 0;
    return false;
}

bool QVDataLastIndexOf(QVDataRef data, QVDataRef part, QVRange range, uint32_t& r_offset) {
    const DataRecord* haystack = Direct(data);
    const DataRecord* needle = Direct(part);
    if (needle->length == 0) return false;
    uint32_t start, count;
    Clamp(range, haystack->length, start, count);
    if (count < needle->length) return false;
    const uint8_t* bytes = BytesOf(haystack);
    // Runs downward with no loop condition, because `at` is unsigned and a test for `at >= start`
    // would always hold when start is 0. The exit is checked before the decrement instead.
    for (uint32_t at = start + count - needle->length;; --at) {
        if (Matches(bytes + at, needle)) {
            r_offset = at - start;
            return true;
        }
        if (at == start) return false;
    }
}

}  // extern "C"

// Gives 0 for immutable values and for indirect ones, whose room to grow went away when their
// buffer was handed over.
uint32_t QVDataGetCapacity(QVDataRef data) {
    const DataRecord* record = Rec(data);
    return IsMutable(record) && !IsIndirect(record) ? record->capacity : 0;
}
