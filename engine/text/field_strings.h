// Conversions between foundation strings and the paragraph model's text.
#pragma once

#include <string>

#include "foundation/value.h"

// The UTF-16 units of a string (none gives no units).
bool QVFieldUnitsOf(QVStringRef string, std::u16string& r_units);
// The native (Windows-1252) bytes of a string, "?" for what has no native form.
[[nodiscard]] bool QVFieldNativeOf(QVStringRef string, std::string& r_native);
