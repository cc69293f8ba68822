// What an image's bitmap goes through before a cursor is made from it: scaled down to the
// display's cursor size limit, its partial alpha made whole where colour cursors are not
// allowed, and reduced to black and white where the full-colour conversion is not chosen.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "engine/platform/cursors.h"

extern "C" {

// A new bitmap of the size: quality 0 and 3 take the nearest pixels; none for a size of 0.
bool QVImageBitmapScale(const QVImageBitmap* bitmap, uint32_t width, uint32_t height,
                        uint32_t quality, QVImageBitmap*& r_bitmap);
// Every alpha of the straight pixels to 0 or 255 by error diffusion; the colours stay.
bool QVImageBitmapDitherAlpha(QVImageBitmap* bitmap);
// The straight pixels to opaque black or white by error diffusion; transparent ones (alpha 0)
// stay transparent.
bool QVImageBitmapReduceToBlackAndWhite(QVImageBitmap* bitmap);
// The premultiplied bitmap and hot spot a cursor is made from under the settings: a new bitmap
// and the hot spot scaled with it, kept inside it.
bool QVImageBitmapPrepareCursor(const QVImageBitmap* bitmap, int32_t hot_x, int32_t hot_y,
                                const QVCursorSettings& settings, QVImageBitmap*& r_bitmap,
                                int32_t& r_hot_x, int32_t& r_hot_y);

}  // extern "C"
