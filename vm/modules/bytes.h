// The routines of the data modules "com.tessaly.byte" and "com.tessaly.binary", which their
// foreign handlers reach through the built-in shims; the program exports them. They follow the
// code-unit routines with bytes for code units: 1-based indices, negative from the end, strict
// resolution ("chunk index out of range" leaves the target as it was), offsets as positions in
// the whole data. An inout target is replaced by new immutable data; one holding nothing reads
// as empty.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// ---- com.tessaly.byte -----------------------------------------------------------------------

void QVByteEvalNumberOfBytesIn(QVDataRef target, uint32_t* r_count);
void QVByteEvalOffsetOfBytes(bool is_last, QVDataRef needle, QVDataRef target, uint32_t* r_offset);
// Searches after the indexed byte (0 stands before the first).
void QVByteEvalOffsetOfBytesAfter(bool is_last, QVDataRef needle, int32_t before, QVDataRef target,
                                  uint32_t* r_offset);
// Searches before the indexed byte (0: all of it), nearest the index first unless is_last.
void QVByteEvalOffsetOfBytesBefore(bool is_last, QVDataRef needle, int32_t before, QVDataRef target,
                                   uint32_t* r_offset);
// The common search over a byte range; note the order, which the char form does not share.
void QVByteEvalOffsetOfBytesInRange(QVDataRef needle, QVDataRef target, bool is_last, QVRange range,
                                    uint32_t* r_offset);
void QVByteEvalContainsBytes(QVDataRef target, QVDataRef needle, bool* r_value);
void QVByteEvalBeginsWithBytes(QVDataRef target, QVDataRef needle, bool* r_value);
void QVByteEvalEndsWithBytes(QVDataRef target, QVDataRef needle, bool* r_value);
// "needle must be a single byte" unless the needle is one byte.
void QVByteEvalIsAmongTheBytesOf(QVDataRef needle, QVDataRef target, bool negate, bool* r_value);
void QVByteFetchByteOf(int32_t index, QVDataRef target, QVDataRef* r_value);
void QVByteFetchByteRangeOf(int32_t start, int32_t finish, QVDataRef target, QVDataRef* r_value);
void QVByteFetchFirstByteOf(QVDataRef target, QVDataRef* r_value);
void QVByteFetchLastByteOf(QVDataRef target, QVDataRef* r_value);
void QVByteStoreByteOf(QVDataRef value, int32_t index, QVDataRef* x_target);
void QVByteStoreByteRangeOf(QVDataRef value, int32_t start, int32_t finish, QVDataRef* x_target);
void QVByteStoreFirstByteOf(QVDataRef value, QVDataRef* x_target);
void QVByteStoreLastByteOf(QVDataRef value, QVDataRef* x_target);
void QVByteExecDeleteByteOf(int32_t index, QVDataRef* x_target);
void QVByteExecDeleteByteRangeOf(int32_t start, int32_t finish, QVDataRef* x_target);
void QVByteExecDeleteFirstByteOf(QVDataRef* x_target);
void QVByteExecDeleteLastByteOf(QVDataRef* x_target);
// The iterator is the index of the next byte (null before the first step); false at the end.
bool QVByteRepeatForEachByte(void** x_iterator, QVDataRef* r_iterand, QVDataRef container);
// From the system's cryptographic source.
void QVDataExecRandomBytes(uint32_t count, QVDataRef* r_value);
void QVDataExecReverseBytesOf(QVDataRef* x_target);
// "overflow in byte operation" from 256 on.
void QVByteEvalByteWithCode(uint32_t code, QVDataRef* r_value);
// "not a single byte" unless the data is one byte long.
void QVByteEvalCodeOfByte(QVDataRef target, uint32_t* r_code);

// ---- com.tessaly.binary ---------------------------------------------------------------------

void QVBinaryExecPutBytesBefore(QVDataRef source, QVDataRef* x_target);
void QVBinaryExecPutBytesAfter(QVDataRef source, QVDataRef* x_target);
void QVBinaryEvalConcatenateBytes(QVDataRef left, QVDataRef right, QVDataRef* r_result);
void QVBinaryEvalIsEqualTo(QVDataRef left, QVDataRef right, bool* r_value);
void QVBinaryEvalIsNotEqualTo(QVDataRef left, QVDataRef right, bool* r_value);
// The common prefix as unsigned bytes, then the shorter first.
void QVBinaryEvalIsLessThan(QVDataRef left, QVDataRef right, bool* r_value);
void QVBinaryEvalIsGreaterThan(QVDataRef left, QVDataRef right, bool* r_value);
void QVDataEvalEmpty(QVDataRef* r_value);

}  // extern "C"
