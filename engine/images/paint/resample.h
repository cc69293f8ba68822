// Resampling and two-level reduction of bitmaps: scaling with three qualities, one channel of a
// line resampled by a spline, alpha dithered to two levels and colours to black and white.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"

extern "C" {

// A new bitmap of the size: quality 0 and 3 take the nearest pixels, 1 blends the four
// neighbours (bilinear), 2 fits cubic splines along the rows, then the columns; a size of 0 is
// an empty bitmap, another quality none.
[[nodiscard]] bool QVImageBitmapScale(const QVImageBitmap* bitmap, uint32_t width, uint32_t height,
                                      uint32_t quality, QVImageBitmap*& r_bitmap);
// One channel of a line, the bytes `from_step` apart, to `to_count` bytes `to_step` apart:
// two samples blend linearly, more follow a natural cubic spline (taken at points when
// enlarging, averaged over spans when reducing). The scratch holds 3 × from_count doubles.
void QVImageResampleLine(const uint8_t* from, uint32_t from_count, uint32_t from_step, uint8_t* to,
                         uint32_t to_count, uint32_t to_step, double* scratch);
// Every alpha of the straight pixels to 0 or 255 by error diffusion; the colours stay.
[[nodiscard]] bool QVImageBitmapDitherAlpha(QVImageBitmap* bitmap);
// The straight pixels to opaque black or white by error diffusion; transparent ones (alpha 0)
// stay transparent.
[[nodiscard]] bool QVImageBitmapReduceToBlackAndWhite(QVImageBitmap* bitmap);

}  // extern "C"
