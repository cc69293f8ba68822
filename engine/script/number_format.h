// Numbers as text under a number format: a field width, digits after the point and the digits
// after the point kept even when they are trailing zeros.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// Printed with "%0*.*f" (width, decimals), then trailing zeros (and a bare point) dropped down
// to the forced decimals. Tiny negative numbers and a "-" before an all-zero result print as
// zero; numbers that are not finite print with "%f". The number is cached on the new string.
[[nodiscard]] bool QVNumberFormatAsString(double number, int16_t width, int16_t decimals,
                                          int16_t forced_decimals, QVStringRef& r_string);

}  // extern "C"

// The same text always through the C library's general conversion, which whole numbers skip.
[[nodiscard]] bool QVNumberFormatAsStringInGeneral(double number, int16_t width, int16_t decimals,
                                                   int16_t forced_decimals, QVStringRef& r_string);

// The text QVNumberFormatAsString gives a whole number below 2^63 in magnitude, written into
// `text` with its terminator; -1 for any other number or when the text does not fit in `room`.
int QVNumberFormatWholeIntoChars(double number, int16_t width, int16_t decimals,
                                 int16_t forced_decimals, char* text, size_t room);
