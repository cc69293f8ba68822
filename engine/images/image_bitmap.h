// Engine bitmaps of images: 32-bit host-order 0xAARRGGBB pixels (premultiplied where they have
// transparency) with flags telling whether any pixel is transparent or partly so; the signature
// tests of encoded image data; and decoding a stream into its frames.
#pragma once

#include <cstdint>

#include "engine/platform/image_data.h"
#include "graphics/raster.h"

class QVIOHandle;

struct QVImageBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride;  // bytes per row
    uint32_t* data;
    bool has_transparency;  // some alpha below 255
    bool has_alpha;         // some alpha between 1 and 254
    bool owns_data;
};

struct QVImageFrame {
    QVImageBitmap* image;
    uint32_t duration;  // milliseconds
    float x_scale;
    float y_scale;
};

extern "C" {

// Width × height pixels, stride width × 4, cleared, flags clear. Fails for a size of 0 or one
// whose bytes overflow 32 bits.
[[nodiscard]] bool QVImageBitmapCreate(uint32_t width, uint32_t height, QVImageBitmap*& r_bitmap);
void QVImageBitmapDestroy(QVImageBitmap* bitmap);
// A view of the raster's 32-bit pixels, which stay the caller's.
[[nodiscard]] bool QVImageBitmapFromRaster(const QVGRaster& raster, QVImageBitmap*& r_bitmap);
// Opaque without transparency, else premultiplied.
void QVImageBitmapGetRaster(const QVImageBitmap* bitmap, QVGRaster& r_raster);
// Whether a one-bit mask is needed; none gives false.
[[nodiscard]] bool QVImageBitmapHasMask(const QVImageBitmap* bitmap, bool& r_has_alpha);
void QVImageBitmapSetAlpha(QVImageBitmap* bitmap, uint8_t alpha);
void QVImageBitmapCheckTransparency(QVImageBitmap* bitmap);
// One bit per pixel, most significant first, set where the alpha is above the threshold.
void QVImageBitmapBuildMask(const QVImageBitmap* bitmap, uint8_t* mask, uint32_t mask_stride,
                            uint8_t threshold);

// Every frame of the stream's image (PNG, GIF or JPEG), by the decoder for its format; streams
// of fewer than 8 bytes are none.
[[nodiscard]] bool QVImageDecodeFrames(QVIOHandle* stream, QVImageFrame*& r_frames,
                                       uint32_t& r_count);
void QVImageFramesFree(QVImageFrame* frames, uint32_t count);

}  // extern "C"
