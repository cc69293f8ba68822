// Bitmaps turned by any angle: quarter turns by moving pixels exactly, the rest resampled with
// 8-bit fixed-point steps, nearest or bilinear.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"

extern "C" {

// Angles in degrees, counter-clockwise on screen. Quarter turns (45 < a ≤ 135, 135 < a ≤ 225,
// 225 < a ≤ 315) are exact; what remains is resampled around the centre onto the background
// pixel. A new bitmap the caller frees.
[[nodiscard]] bool QVImageBitmapRotate(const QVImageBitmap* bitmap, double angle, bool bilinear,
                                       uint32_t background, QVImageBitmap*& r_bitmap);
// Resampled without quarter turns; both transparency flags of the result are set. Angle 0 gives
// a copy.
[[nodiscard]] bool QVImageBitmapRotateNearest(const QVImageBitmap* bitmap, double angle,
                                              uint32_t background, QVImageBitmap*& r_bitmap);
// The four channels blended apart: pass premultiplied pixels for correct edges.
[[nodiscard]] bool QVImageBitmapRotateBilinear(const QVImageBitmap* bitmap, double angle,
                                               uint32_t background, QVImageBitmap*& r_bitmap);
// The bounding box of a W × H picture turned by whole degrees.
void QVImageRotatedSize(uint32_t width, uint32_t height, int32_t angle, uint32_t& r_width,
                        uint32_t& r_height);

}  // extern "C"
