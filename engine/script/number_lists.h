// Comma-separated integers in text: points, rectangles and other pairs and quads.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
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
// One point of two comma-separated 16-bit integers a line, into a heap array (QVMemoryAllocate;
// none for an empty text) handed to the caller. An empty line gives the break point
// {-32768, -32768}, and so does a bad line, which also makes the answer false; the lines after
// it are still read, so the caller gets every point either way. A final line feed ends the last
// line. When memory runs out the answer is false with no points.
bool QVStringToPointList(QVStringRef string, uint32_t& r_count, QVPoint*& r_points);

}  // extern "C"
