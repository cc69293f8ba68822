// The clipboard's conversions of packed styled text to and from plain text and styled arrays,
// made with a scratch field.
#pragma once

#include "foundation/value.h"

bool QVFieldStyledDataToText(QVDataRef styled, QVStringRef& r_text);
bool QVFieldStyledDataToArray(QVDataRef styled, QVArrayRef& r_array);
bool QVFieldStyledDataFromText(QVStringRef text, QVDataRef& r_styled);
bool QVFieldStyledDataFromArray(QVArrayRef array, QVDataRef& r_styled);
