// Comma-separated integers in text: points, rectangles and other pairs and quads.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// Two comma-separated integers; false unless both are present, each fits, and nothing
// follows. Blanks around each integer are allowed.
bool QVStringToInt16Pair(QVStringRef string, int16_t& r_x, int16_t& r_y);
bool QVStringToInt16Quad(QVStringRef string, int16_t& r_a, int16_t& r_b, int16_t& r_c,
                         int16_t& r_d);
bool QVStringToInt32Quad(QVStringRef string, int32_t& r_a, int32_t& r_b, int32_t& r_c,
                         int32_t& r_d);
// The whole string as one integer; false when anything but blanks follows.
bool QVStringToInt32(QVStringRef string, int32_t& r_integer);

}  // extern "C"
