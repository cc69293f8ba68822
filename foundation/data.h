// Data values: reference-counted byte strings, immutable unless created mutable. A mutable
// value shares its bytes with its immutable copies until its next change (copy on write).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// The empty immutable data value, alive from start-up to shut-down.
extern QVDataRef kQVEmptyData;

// ---- Creation -------------------------------------------------------------------------------
// An "AndRelease" function takes over what it is given only when it succeeds.

[[nodiscard]] bool QVDataCreateWithBytes(const void* bytes, uint32_t count, QVDataRef& r_data);
// Takes over a block of the QVMemoryAllocate family holding `count` bytes.
[[nodiscard]] bool QVDataCreateWithBytesAndRelease(void* bytes, uint32_t count, QVDataRef& r_data);
[[nodiscard]] bool QVDataCreateWithData(QVDataRef& r_data, QVDataRef first, QVDataRef second);
// The bytes of the string's native (Windows-1252) form.
[[nodiscard]] bool QVDataConvertStringToData(QVStringRef string, QVDataRef& r_data);
// A mutable value of `count` bytes whose contents are unspecified until written.
[[nodiscard]] bool QVDataCreateMutable(uint32_t count, QVDataRef& r_data);

// ---- Queries --------------------------------------------------------------------------------

[[nodiscard]] bool QVDataIsEmpty(QVDataRef data);
uint32_t QVDataGetLength(QVDataRef data);
// Valid until the value changes or dies. Write through it only into a mutable value that has
// not been copied since it was created or last changed.
uint8_t* QVDataGetBytePtr(QVDataRef data);
// 0 for an index at or past the end.
uint8_t QVDataGetByteAtIndex(QVDataRef data, uint32_t index);
[[nodiscard]] bool QVDataIsEqualTo(QVDataRef left, QVDataRef right);
// Byte-wise over the shorter length, then by length: negative, zero or positive.
int32_t QVDataCompareTo(QVDataRef left, QVDataRef right);
[[nodiscard]] bool QVDataIsMutable(QVDataRef data);

// ---- Copies ---------------------------------------------------------------------------------

[[nodiscard]] bool QVDataCopy(QVDataRef data, QVDataRef& r_copy);
[[nodiscard]] bool QVDataCopyAndRelease(QVDataRef data, QVDataRef& r_copy);
[[nodiscard]] bool QVDataMutableCopy(QVDataRef data, QVDataRef& r_copy);
[[nodiscard]] bool QVDataMutableCopyAndRelease(QVDataRef data, QVDataRef& r_copy);
// A one-byte range gives the shared value of that byte.
[[nodiscard]] bool QVDataCopyRange(QVDataRef data, QVRange range, QVDataRef& r_copy);
[[nodiscard]] bool QVDataCopyRangeAndRelease(QVDataRef data, QVRange range, QVDataRef& r_copy);

// ---- Mutation -------------------------------------------------------------------------------
// Each takes a mutable value and answers false, changing nothing, for an immutable one or an
// index past the end; otherwise it fails only when memory runs out (the out-of-memory error
// pending), the value keeping its bytes. Ranges are clamped to the value.

[[nodiscard]] bool QVDataAppend(QVDataRef data, QVDataRef other);
[[nodiscard]] bool QVDataAppendBytes(QVDataRef data, const void* bytes, uint32_t count);
[[nodiscard]] bool QVDataAppendByte(QVDataRef data, uint8_t byte);
[[nodiscard]] bool QVDataPrepend(QVDataRef data, QVDataRef other);
[[nodiscard]] bool QVDataPrependBytes(QVDataRef data, const void* bytes, uint32_t count);
[[nodiscard]] bool QVDataPrependByte(QVDataRef data, uint8_t byte);
[[nodiscard]] bool QVDataInsert(QVDataRef data, uint32_t index, QVDataRef other);
[[nodiscard]] bool QVDataInsertBytes(QVDataRef data, uint32_t index, const void* bytes,
                                     uint32_t count);
[[nodiscard]] bool QVDataRemove(QVDataRef data, QVRange range);
[[nodiscard]] bool QVDataReplace(QVDataRef data, QVRange range, QVDataRef other);
[[nodiscard]] bool QVDataReplaceBytes(QVDataRef data, QVRange range, const void* bytes,
                                      uint32_t count);
[[nodiscard]] bool QVDataReverse(QVDataRef data);
// Appends `count` copies of the byte.
[[nodiscard]] bool QVDataPad(QVDataRef data, uint8_t byte, uint32_t count);

// ---- Searches -------------------------------------------------------------------------------
// Offsets found are relative to the start of the clamped range.

[[nodiscard]] bool QVDataContains(QVDataRef data, QVDataRef part);
[[nodiscard]] bool QVDataBeginsWith(QVDataRef data, QVDataRef part);
[[nodiscard]] bool QVDataEndsWith(QVDataRef data, QVDataRef part);
[[nodiscard]] bool QVDataFirstIndexOf(QVDataRef data, QVDataRef part, QVRange range,
                                      uint32_t& r_offset);
[[nodiscard]] bool QVDataLastIndexOf(QVDataRef data, QVDataRef part, QVRange range,
                                     uint32_t& r_offset);

}  // extern "C"

// Introspection for tests: the bytes allocated for a mutable value's own buffer (0 for an
// immutable or an indirect value).
uint32_t QVDataGetCapacity(QVDataRef data);
