// The GIF codec's canvas operations, and its encoders over giflib: a bitmap through its export
// palette, and a palette-index bitmap as a one-image file with a global colour map.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"

class QVIOHandle;

extern "C" {

// The logical screen of GIF data, as giflib reads it when it opens the data (the screen
// descriptor and the global colour map); false when it cannot open it.
[[nodiscard]] bool QVImageGIFReadScreen(const uint8_t* bytes, uint32_t length, uint32_t& r_width,
                                        uint32_t& r_height);
// The region's pixels at a point of the canvas; nothing unless the region lies wholly inside.
void QVImageBitmapCopyIn(QVImageBitmap* canvas, const QVImageBitmap* region, int32_t left,
                         int32_t top);
// One image's indexes (rows of its width) drawn on the canvas, nothing unless its rectangle lies
// wholly inside; colours are red, green, blue bytes. The transparent index, and any index beyond
// the colours, give 0, except that with the overlay flag the transparent index leaves the canvas
// as it was.
void QVImageBitmapDrawGIFFrame(QVImageBitmap* canvas, const uint8_t* raster, int32_t left,
                               int32_t top, uint32_t width, uint32_t height, const uint8_t* colours,
                               uint32_t colour_count, int32_t transparent, bool overlay);

// The exact palette when the bitmap has one, else the first 255 default colours, dithered by
// the flag. r_count is the bytes written, set only on success.
[[nodiscard]] bool QVImageBitmapExportGIF(const QVImageBitmap* bitmap, bool dither,
                                          QVIOHandle* stream, uint32_t& r_count);
// 2^n map entries with black after the palette and white at a transparent index, which a
// graphic control extension names.
[[nodiscard]] bool QVImageIndexedBitmapExportGIF(const QVImageIndexedBitmap* indexed,
                                                 QVIOHandle* stream, uint32_t& r_count);

}  // extern "C"
