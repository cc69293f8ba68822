// Number values: a signed 32-bit integer or a double, never mutable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

extern "C" {

// Constants alive from start-up to shut-down.
extern QVNumberRef kQVZero;
extern QVNumberRef kQVOne;
extern QVNumberRef kQVMinusOne;

[[nodiscard]] bool QVNumberCreateWithInteger(int32_t value, QVNumberRef& r_number);
// Values of 2^31 and above become reals, so every integer number fits 32 signed bits.
[[nodiscard]] bool QVNumberCreateWithUnsignedInteger(uint32_t value, QVNumberRef& r_number);
[[nodiscard]] bool QVNumberCreateWithReal(double value, QVNumberRef& r_number);

// Gives the number the real in place, rather than making a new number, when its holder has the
// only reference and it is no interned value (nobody else can see it change); false otherwise.
[[nodiscard]] bool QVNumberTryOverwriteWithReal(QVNumberRef number, double value);

[[nodiscard]] bool QVNumberIsInteger(QVNumberRef number);
[[nodiscard]] bool QVNumberIsReal(QVNumberRef number);

// Reals round half away from zero; out-of-range reals saturate and a NaN gives 0.
int32_t QVNumberFetchAsInteger(QVNumberRef number);
// Negative values and NaN give 0; reals round half up and saturate at 2^32 - 1.
uint32_t QVNumberFetchAsUnsignedInteger(QVNumberRef number);
double QVNumberFetchAsReal(QVNumberRef number);
// Both values as reals when both are numbers; null or another kind answers false and stores
// nothing. One call where code tests two values' kinds and then reads their numbers.
[[nodiscard]] bool QVNumberTryFetchBothAsReals(QVValueRef first, QVValueRef second, double& r_first,
                                               double& r_second);
// An integer (a negative one keeps its bit pattern), or a real with an exact signed 32-bit
// value; anything else answers false and stores nothing.
[[nodiscard]] bool QVNumberStrictFetchAsIndex(QVNumberRef number, uint32_t& r_index);

// Negative, zero or positive. A NaN sorts after every other number and equals another NaN,
// so the order is total and agrees with value equality.
int32_t QVNumberCompareTo(QVNumberRef left, QVNumberRef right);

// Parsing of number text, always in the C locale: an integer first (decimal, or hexadecimal
// after "0x"), then a real. The whole text must be consumed, except by the partial form.
// Parsing fails without an error; only exhausted memory leaves one pending.
[[nodiscard]] bool QVNumberParse(QVStringRef string, QVNumberRef& r_number);
[[nodiscard]] bool QVNumberParseInteger(QVStringRef string, QVNumberRef& r_number);
// The clamped range alone is read, never a character past it.
[[nodiscard]] bool QVNumberParseOffset(QVStringRef string, uint32_t offset, uint32_t length,
                                       QVNumberRef& r_number);
// The longest number at the offset; r_count receives the characters it covers.
[[nodiscard]] bool QVNumberParseOffsetPartial(QVStringRef string, uint32_t offset,
                                              uint32_t& r_count, QVNumberRef& r_number);
[[nodiscard]] bool QVNumberParseUnicodeChars(const char16_t* chars, size_t count,
                                             QVNumberRef& r_number);

}  // extern "C"
