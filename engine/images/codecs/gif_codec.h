// The GIF encoders over giflib: a bitmap through its export palette, and a palette-index bitmap
// as a one-image file with a global colour map.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"

class QVIOHandle;

extern "C" {

// The exact palette when the bitmap has one, else the first 255 default colours, dithered by
// the flag. r_count is the bytes written, set only on success.
[[nodiscard]] bool QVImageBitmapExportGIF(const QVImageBitmap* bitmap, bool dither,
                                          QVIOHandle* stream, uint32_t& r_count);
// 2^n map entries with black after the palette and white at a transparent index, which a
// graphic control extension names.
[[nodiscard]] bool QVImageIndexedBitmapExportGIF(const QVImageIndexedBitmap* indexed,
                                                 QVIOHandle* stream, uint32_t& r_count);

}  // extern "C"
