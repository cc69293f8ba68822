// Tests and conversions of foundation values shared by the object model: emptiness, text of any
// value, whole-text number parsing, list appends and the shape of arrays' keys.
#pragma once

#include <cstdint>

#include "engine/script/services.h"
#include "foundation/value.h"

extern "C" {

// The null value, the empty name, and empty arrays, strings, names, data and lists.
bool QVValueIsEmpty(QVValueRef value);
bool QVValueIsArray(QVValueRef value);
// Null and arrays give the empty string, booleans "true" or "false", numbers their text with the
// default number format, names their string, strings a copy, data its bytes as native text.
// Other kinds give nothing (r_string untouched) and still succeed.
[[nodiscard]] bool QVValueCopyAsString(QVValueRef value, QVStringRef& r_string);

// The whole 8-bit text as a base-10 integer (blanks before the optional sign allowed).
[[nodiscard]] bool QVStringToInteger(QVStringRef string, int32_t& r_value);
// The whole native text as a floating-point number ("." as the point, exponent allowed).
[[nodiscard]] bool QVStringToDouble(QVStringRef string, double& r_value);

// A null text appends an empty element.
[[nodiscard]] bool QVListAppendCString(QVListRef& x_list, const char* text);
[[nodiscard]] bool QVListAppendInteger(QVListRef& x_list, int32_t value);
[[nodiscard]] bool QVListAppendUnsigned(QVListRef& x_list, uint32_t value);

// The name as a decimal integer; fails for a leading "0" of a longer name. The number is
// cached on the name's string.
[[nodiscard]] bool QVNameToIndex(QVNameRef name, int32_t& r_index);
// Every key an integer and the keys the run lowest to highest without gaps; r_lowest the first.
bool QVArrayIsRange(QVArrayRef array, int32_t& r_lowest);
bool QVArrayHasNestedArrays(QVArrayRef array);
// The values in array order joined by the delimiter.
[[nodiscard]] bool QVArrayCombineValues(QVArrayRef array, char delimiter, QVStringRef& r_string);

}  // extern "C"
