// Comma-separated integers in text: points, rectangles and other pairs and quads.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "engine/script/number_scan.h"
#include "foundation/value.h"

extern "C" {

// Comma-separated integers read by the script scanner with their fractions rounded: false
// unless each is present, fits, and nothing follows. Blanks around each are allowed. 16-bit
// values out of range fail rather than keep their low bits.
[[nodiscard]] bool QVStringToInt16Pair(QVStringRef string, int16_t& r_x, int16_t& r_y);
[[nodiscard]] bool QVStringToInt32Pair(QVStringRef string, int32_t& r_x, int32_t& r_y);
// The outputs are written only when all four are read.
[[nodiscard]] bool QVStringToInt16Quad(QVStringRef string, int16_t& r_a, int16_t& r_b, int16_t& r_c,
                                       int16_t& r_d);
[[nodiscard]] bool QVStringToInt32Quad(QVStringRef string, int32_t& r_a, int32_t& r_b, int32_t& r_c,
                                       int32_t& r_d);
// One point of two comma-separated 16-bit integers a line, into a heap array (QVMemoryAllocate;
// none for an empty text) handed to the caller. An empty line or a bad one gives the break point
// {-32768, -32768} and makes the answer false; the lines after it are still read, so the caller
// gets every point either way. A final line feed ends the last line. When memory runs out the
// answer is false with no points.
[[nodiscard]] bool QVStringToPointList(QVStringRef string, uint32_t& r_count, QVPoint*& r_points);

}  // extern "C"
