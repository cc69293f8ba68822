// What an image's bitmap goes through before a cursor is made from it: scaled down to the
// display's cursor size limit, its partial alpha made whole where colour cursors are not
// allowed, and reduced to black and white where the full-colour conversion is not chosen.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "engine/images/paint/resample.h"
#include "engine/platform/cursors.h"

extern "C" {

// The premultiplied bitmap and hot spot a cursor is made from under the settings: a new bitmap
// and the hot spot scaled with it, kept inside it.
[[nodiscard]] bool QVImageBitmapPrepareCursor(const QVImageBitmap* bitmap, int32_t hot_x,
                                              int32_t hot_y, const QVCursorSettings& settings,
                                              QVImageBitmap*& r_bitmap, int32_t& r_hot_x,
                                              int32_t& r_hot_y);

}  // extern "C"
