// What an image's bitmap goes through before a cursor is made from it: scaled down to the
// display's cursor size limit, its partial alpha made whole where colour cursors are not
// allowed, and reduced to black and white where the full-colour conversion is not chosen.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "engine/platform/cursors.h"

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
// The premultiplied bitmap and hot spot a cursor is made from under the settings: a new bitmap
// and the hot spot scaled with it, kept inside it.
[[nodiscard]] bool QVImageBitmapPrepareCursor(const QVImageBitmap* bitmap, int32_t hot_x,
                                              int32_t hot_y, const QVCursorSettings& settings,
                                              QVImageBitmap*& r_bitmap, int32_t& r_hot_x,
                                              int32_t& r_hot_y);

}  // extern "C"
