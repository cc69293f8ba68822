// The byte and binary routines: the code-unit plan over bytes, and data as wholes.
#include "vm/modules/bytes.h"

#include "foundation/chunk.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/system/system.h"
#include "vm/modules/routine_support.h"

namespace {

// Reads a handler argument or inout target through QVRoutineData, so that one holding nothing
// behaves as empty data. The routines below pass their data through here before measuring,
// searching or editing it; applying it again to data already read this way, as the searches do, is
// expected.
QVDataRef Bytes(QVDataRef data) {
    return QVRoutineData(data);
}

// Callers return this result directly as their own failure, so they rely on the throw yielding
// false.
bool ThrowOutOfRange() {
    return QVErrorThrowGeneric(QVSTR("chunk index out of range"));
}

// Turns script positions into a zero-based offset and a count: start 2 and finish 4 on ten bytes
// give the range {1, 3}. A range that doesn't resolve throws and leaves r_range unset, so callers
// must test the result first.
bool ResolveRange(QVDataRef data, int32_t start, int32_t finish, QVRange& r_range) {
    uint32_t first, count;
    if (!QVChunkGetExtentsOfByteChunkByRange(data, nullptr, start, finish, true, false, false,
                                             first, count))
        return ThrowOutOfRange();
    r_range = QVRange{first, count};
    return true;
}

// Takes over the caller's reference to made and gives up the one the target held. The local slot
// is there because a QVDataRef* can't be passed where a QVValueRef* is wanted; the new value is
// then cast back into the target.
void Assign(QVDataRef* x_target, QVDataRef made) {
    QVValueRef slot = *x_target;
    QVRoutineReplaceAndRelease(&slot, made);
    *x_target = static_cast<QVDataRef>(slot);
}

// Writes r_value only when both the range resolves and the copy succeeds; after a failure the
// caller's variable is as it was.
void Fetch(QVDataRef target, int32_t start, int32_t finish, QVDataRef* r_value) {
    QVDataRef data = Bytes(target);
    QVRange range;
    QVDataRef part;
    if (ResolveRange(data, start, finish, range) && QVDataCopyRange(data, range, part))
        *r_value = part;
}

// Edits a mutable copy and assigns the target last, so a failure at any step leaves the target
// unchanged. The value needn't be as long as the range: the delete routines pass empty data, which
// removes the range and closes the gap.
void Store(QVDataRef value, int32_t start, int32_t finish, QVDataRef* x_target) {
    QVDataRef data = Bytes(*x_target);
    QVRange range;
    if (!ResolveRange(data, start, finish, range)) return;
    QVDataRef edited;
    if (!QVDataMutableCopy(data, edited)) return;
    QVDataRef finished;
    // Until QVDataCopyAndRelease succeeds, edited is still owned here and has to be released by
    // hand. After success its reference has been consumed, and releasing it again would be one
    // release too many.
    if (!QVDataReplace(edited, range, Bytes(value)) || !QVDataCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

// Resolves one index to a zero-based start and count, throwing when it doesn't resolve. The two
// flags let a caller accept index 0 or an index past the end as a position beside the data instead
// of an error.
bool ResolveIndex(QVDataRef data, int32_t index, bool allow_zero, bool allow_past_end,
                  uint32_t& r_start, uint32_t& r_count) {
    return QVChunkGetExtentsOfByteChunkByIndex(data, nullptr, index, true, allow_zero,
                                               allow_past_end, r_start, r_count) ||
           ThrowOutOfRange();
}

// Makes new data from first followed by second, leaving both operands alone. The caller owns
// r_data only when r_made is true, and argument order alone decides whether bytes are put before
// or after.
void Joined(QVDataRef first, QVDataRef second, QVDataRef& r_data, bool& r_made) {
    r_made = QVDataCreateWithData(r_data, Bytes(first), Bytes(second));
}

}  // namespace

extern "C" {

// ---- com.tessaly.byte ----

void QVByteEvalNumberOfBytesIn(QVDataRef target, uint32_t* r_count) {
    *r_count = QVDataGetLength(Bytes(target));
}

void QVByteEvalOffsetOfBytesInRange(QVDataRef needle, QVDataRef target, bool is_last, QVRange range,
                                    uint32_t* r_offset) {
    QVDataRef data = Bytes(target);
    QVDataRef part = Bytes(needle);
    // An empty needle is reported as not found, whatever the range, before any search runs.
    if (QVDataIsEmpty(part)) {
        *r_offset = 0;
        return;
    }
    uint32_t length = QVDataGetLength(data);
    // The start is clamped to the length, so an offset past the end can't shift the result. For a
    // range starting at offset 3, a match at relative index 2 gives 3 + 2 + 1 = 6, a 1-based
    // position in the whole data; 0 is left free to mean not found.
    uint32_t start = range.offset < length ? range.offset : length;
    uint32_t index;
    bool found = is_last ? QVDataLastIndexOf(data, part, range, index)
                         : QVDataFirstIndexOf(data, part, range, index);
    // The index is relative to the range.
    *r_offset = found ? start + index + 1 : 0;
}

void QVByteEvalOffsetOfBytes(bool is_last, QVDataRef needle, QVDataRef target, uint32_t* r_offset) {
    // The count of UINT32_MAX stands for everything up to the end and is left to the search to
    // clip.
    QVByteEvalOffsetOfBytesInRange(needle, target, is_last, QVRange{0, UINT32_MAX}, r_offset);
}

void QVByteEvalOffsetOfBytesAfter(bool is_last, QVDataRef needle, int32_t before, QVDataRef target,
                                  uint32_t* r_offset) {
    QVDataRef data = Bytes(target);
    uint32_t start, count;
    if (!ResolveIndex(data, before, true, false, start, count)) return;
    // The search begins just past the indexed byte. With before 4, start is 3 and count 1, so from
    // is 4, and a needle found right there is reported as 5.
    uint32_t from = start + count;
    QVByteEvalOffsetOfBytesInRange(needle, data, is_last,
                                   QVRange{from, QVDataGetLength(data) - from}, r_offset);
}

// The direction is inverted: the occurrence nearest the index comes first.
void QVByteEvalOffsetOfBytesBefore(bool is_last, QVDataRef needle, int32_t before, QVDataRef target,
                                   uint32_t* r_offset) {
    QVDataRef data = Bytes(target);
    uint32_t end = QVDataGetLength(data);
    // Index 0 skips resolution and keeps the whole length as the end. Otherwise end becomes the
    // zero-based start of the indexed byte, which leaves that byte out: before 4 searches the
    // range {0, 3}. An index past the end is accepted here.
    if (before != 0) {
        uint32_t count;
        if (!ResolveIndex(data, before, false, true, end, count)) return;
    }
    QVByteEvalOffsetOfBytesInRange(needle, data, !is_last, QVRange{0, end}, r_offset);
}

void QVByteEvalContainsBytes(QVDataRef target, QVDataRef needle, bool* r_value) {
    *r_value = QVDataContains(Bytes(target), Bytes(needle));
}

void QVByteEvalBeginsWithBytes(QVDataRef target, QVDataRef needle, bool* r_value) {
    *r_value = QVDataBeginsWith(Bytes(target), Bytes(needle));
}

void QVByteEvalEndsWithBytes(QVDataRef target, QVDataRef needle, bool* r_value) {
    *r_value = QVDataEndsWith(Bytes(target), Bytes(needle));
}

// Negate flips the answer through the inequality: a byte that is present gives true != true, so
// false. An empty needle is rejected like a long one, and r_value isn't written then.
void QVByteEvalIsAmongTheBytesOf(QVDataRef needle, QVDataRef target, bool negate, bool* r_value) {
    if (QVDataGetLength(Bytes(needle)) != 1) {
        QVErrorThrowGeneric(QVSTR("needle must be a single byte"));
        return;
    }
    *r_value = QVDataContains(Bytes(target), Bytes(needle)) != negate;
}

void QVByteFetchByteOf(int32_t index, QVDataRef target, QVDataRef* r_value) {
    Fetch(target, index, index, r_value);
}

void QVByteFetchByteRangeOf(int32_t start, int32_t finish, QVDataRef target, QVDataRef* r_value) {
    Fetch(target, start, finish, r_value);
}

void QVByteFetchFirstByteOf(QVDataRef target, QVDataRef* r_value) {
    Fetch(target, 1, 1, r_value);
}

// Index -1 counts from the end, so empty data has no such byte and throws, as it does for the
// first byte.
void QVByteFetchLastByteOf(QVDataRef target, QVDataRef* r_value) {
    Fetch(target, -1, -1, r_value);
}

void QVByteStoreByteOf(QVDataRef value, int32_t index, QVDataRef* x_target) {
    Store(value, index, index, x_target);
}

void QVByteStoreByteRangeOf(QVDataRef value, int32_t start, int32_t finish, QVDataRef* x_target) {
    Store(value, start, finish, x_target);
}

void QVByteStoreFirstByteOf(QVDataRef value, QVDataRef* x_target) {
    Store(value, 1, 1, x_target);
}

void QVByteStoreLastByteOf(QVDataRef value, QVDataRef* x_target) {
    Store(value, -1, -1, x_target);
}

void QVByteExecDeleteByteOf(int32_t index, QVDataRef* x_target) {
    Store(kQVEmptyData, index, index, x_target);
}

// Deleting is a store of empty data, so it shares the range checks and the rule that a failed edit
// keeps the target.
void QVByteExecDeleteByteRangeOf(int32_t start, int32_t finish, QVDataRef* x_target) {
    Store(kQVEmptyData, start, finish, x_target);
}

void QVByteExecDeleteFirstByteOf(QVDataRef* x_target) {
    Store(kQVEmptyData, 1, 1, x_target);
}

void QVByteExecDeleteLastByteOf(QVDataRef* x_target) {
    Store(kQVEmptyData, -1, -1, x_target);
}

// The iterator pointer carries a plain integer and owns no memory, so leaving the loop early needs
// no cleanup. Over three bytes it goes from null (0) to 1, 2 and 3, and the next call returns
// false because 3 reaches the length. The length is read again on each step.
bool QVByteRepeatForEachByte(void** x_iterator, QVDataRef* r_iterand, QVDataRef container) {
    QVDataRef data = Bytes(container);
    auto position = uint32_t(reinterpret_cast<uintptr_t>(*x_iterator));
    if (position >= QVDataGetLength(data)) return false;
    QVDataRef byte;
    // A failed copy also ends the loop, with the iterator and r_iterand unchanged.
    if (!QVDataCopyRange(data, QVRange{position, 1}, byte)) return false;
    *r_iterand = byte;
    *x_iterator = reinterpret_cast<void*>(uintptr_t(position + 1));
    return true;
}

void QVDataExecRandomBytes(uint32_t count, QVDataRef* r_value) {
    QVDataRef data;
    if (QVSRandomData(count, data)) *r_value = data;
}

// Follows the same course as Store: edit a mutable copy, freeze it, then assign, so the target
// changes only after everything has succeeded.
void QVDataExecReverseBytesOf(QVDataRef* x_target) {
    QVDataRef edited;
    if (!QVDataMutableCopy(Bytes(*x_target), edited)) return;
    QVDataRef finished;
    if (!QVDataReverse(edited) || !QVDataCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

void QVByteEvalByteWithCode(uint32_t code, QVDataRef* r_value) {
    // The check must come before the narrowing cast, which would turn 256 into 0 and yield the
    // wrong byte.
    if (code > 255) {
        QVErrorThrowGeneric(QVSTR("overflow in byte operation"));
        return;
    }
    uint8_t byte = uint8_t(code);
    QVDataRef data;
    if (QVDataCreateWithBytes(&byte, 1, data)) *r_value = data;
}

void QVByteEvalCodeOfByte(QVDataRef target, uint32_t* r_code) {
    QVDataRef data = Bytes(target);
    if (QVDataGetLength(data) != 1) {
        QVErrorThrowGeneric(QVSTR("not a single byte"));
        return;
    }
    *r_code = QVDataGetByteAtIndex(data, 0);
}

// ---- com.tessaly.binary ----

void QVBinaryExecPutBytesBefore(QVDataRef source, QVDataRef* x_target) {
    QVDataRef joined;
    bool made;
    Joined(source, *x_target, joined, made);
    if (made) Assign(x_target, joined);
}

// The joined data is complete before Assign drops the old target, whose bytes are read to build
// it.
void QVBinaryExecPutBytesAfter(QVDataRef source, QVDataRef* x_target) {
    QVDataRef joined;
    bool made;
    Joined(*x_target, source, joined, made);
    if (made) Assign(x_target, joined);
}

void QVBinaryEvalConcatenateBytes(QVDataRef left, QVDataRef right, QVDataRef* r_result) {
    QVDataRef joined;
    bool made;
    Joined(left, right, joined, made);
    if (made) *r_result = joined;
}

void QVBinaryEvalIsEqualTo(QVDataRef left, QVDataRef right, bool* r_value) {
    *r_value = QVDataIsEqualTo(Bytes(left), Bytes(right));
}

void QVBinaryEvalIsNotEqualTo(QVDataRef left, QVDataRef right, bool* r_value) {
    *r_value = !QVDataIsEqualTo(Bytes(left), Bytes(right));
}

void QVBinaryEvalIsLessThan(QVDataRef left, QVDataRef right, bool* r_value) {
    *r_value = QVDataCompareTo(Bytes(left), Bytes(right)) < 0;
}

// Bytes compare unsigned, so a single 0x80 is greater than a single 0x7F.
void QVBinaryEvalIsGreaterThan(QVDataRef left, QVDataRef right, bool* r_value) {
    *r_value = QVDataCompareTo(Bytes(left), Bytes(right)) > 0;
}

// Retains the shared empty value, since the caller receives a reference of its own to release.
void QVDataEvalEmpty(QVDataRef* r_value) {
    *r_value = static_cast<QVDataRef>(QVValueRetain(kQVEmptyData));
}

}  // extern "C"
