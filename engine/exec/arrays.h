// The array functions: arrayEncode and arrayDecode.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVExecContext;

enum : uint32_t {
    kQVExecErrorArrayEncodeVersion = 632,
};

extern "C" {

// The current tagged format, or the legacy one for a version below 7.0.0; 632 for a version
// outside 2.4.0 to 8.0.9.8 (8098) and 8.1.0. Values without a form fail with the status only.
bool QVArraysEvalArrayEncode(QVExecContext& context, QVArrayRef array, QVStringRef version,
                             QVDataRef& r_result);
// Either format, chosen by the first byte; data that runs short, a count the bytes left cannot
// hold, an unknown tag or nesting past 1000 levels fail with the status only.
bool QVArraysEvalArrayDecode(QVExecContext& context, QVDataRef data, QVArrayRef& r_result);

}  // extern "C"
