// Small array and colour helpers of the script core.
#pragma once

#include "engine/script/geometry.h"
#include "foundation/value.h"

extern "C" {

// True when the array's keys are exactly the integers 1 to its count.
[[nodiscard]] bool QVArrayIsSequence(QVArrayRef array);
// "%d,%d,%d" of the high byte of each channel.
[[nodiscard]] bool QVColorFormat(const QVColor& color, QVStringRef& r_string);

}  // extern "C"
