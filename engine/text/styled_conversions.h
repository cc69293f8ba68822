// The clipboard's conversions of packed styled text to and from plain text and styled arrays,
// made with a scratch field.
#pragma once

#include "foundation/value.h"

[[nodiscard]] bool QVFieldStyledDataToText(QVDataRef styled, QVStringRef& r_text);
[[nodiscard]] bool QVFieldStyledDataToArray(QVDataRef styled, QVArrayRef& r_array);
[[nodiscard]] bool QVFieldStyledDataFromText(QVStringRef text, QVDataRef& r_styled);
[[nodiscard]] bool QVFieldStyledDataFromArray(QVArrayRef array, QVDataRef& r_styled);
