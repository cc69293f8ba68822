// Engine bitmaps of images: 32-bit host-order 0xAARRGGBB pixels, straight unless the code that
// hands one over says otherwise, with flags telling whether any pixel is transparent or partly
// so; 8-bit indexed bitmaps; masks and rows; and decoding a stream into its frames.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "engine/platform/image_data.h"
#include "engine/platform/pixel_bitmap.h"
#include "graphics/image.h"
#include "graphics/raster.h"

class QVIOHandle;

struct QVImageFrame {
    QVImageBitmap* bitmap;  // none once a graphics image took its pixels
    uint32_t duration;      // milliseconds
    float x_scale;
    float y_scale;
};

// One palette index a pixel; 8-bit channels are kept scaled by 257 in the palette.
struct QVImageIndexedBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint8_t* data;
    uint32_t palette_count;
    uint32_t transparent_index;  // none when not below the palette count
    QVColor* palette;
};

constexpr uint32_t kQVImageNoTransparentIndex = 256;

extern "C" {

// Width × height pixels, stride width × 4, cleared, flags clear; a size of 0 is a valid empty
// bitmap. Fails when the bytes do not fit the decode limit.
[[nodiscard]] bool QVImageBitmapCreate(uint32_t width, uint32_t height, QVImageBitmap*& r_bitmap);
void QVImageBitmapDestroy(QVImageBitmap* bitmap);
[[nodiscard]] bool QVImageBitmapCopy(const QVImageBitmap* bitmap, QVImageBitmap*& r_copy);
// A new bitmap of the rectangle's size; what lies outside the source is transparent black.
[[nodiscard]] bool QVImageBitmapCopyRect(const QVImageBitmap* bitmap, const QVRectangle& rect,
                                         QVImageBitmap*& r_copy);
void QVImageBitmapCopyRegion(const QVImageBitmap* source, QVImageBitmap* target, int32_t source_x,
                             int32_t source_y, int32_t target_x, int32_t target_y, int32_t width,
                             int32_t height);
// The rectangle of the source, clipped to it, at a point of the target, clipped to that.
void QVImageBitmapCopyRectAt(const QVImageBitmap* source, const QVRectangle& rect,
                             QVImageBitmap* target, int32_t x, int32_t y);
void QVImageBitmapClear(QVImageBitmap* bitmap);
// Clipped to the bitmap.
void QVImageBitmapClearRect(QVImageBitmap* bitmap, const QVRectangle& rect);
// The flags stay as they were: the caller knows what the value is.
void QVImageBitmapFill(QVImageBitmap* bitmap, uint32_t pixel);
// 0 outside the bitmap (negative coordinates arrive as large unsigned ones).
uint32_t QVImageBitmapGetPixel(const QVImageBitmap* bitmap, uint32_t x, uint32_t y);
// Nothing outside the bitmap.
void QVImageBitmapSetPixel(QVImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t pixel);
// Copies between the bitmap and a buffer of its own stride, without clipping; a write
// recomputes the flags.
void QVImageBitmapReadRect(const QVImageBitmap* bitmap, const QVRectangle& rect, void* buffer,
                           uint32_t stride);
void QVImageBitmapWriteRect(QVImageBitmap* bitmap, const QVRectangle& rect, const void* buffer,
                            uint32_t stride);
void QVImageRowsCopy(void* target, uint32_t target_stride, const void* source,
                     uint32_t source_stride, uint32_t width, uint32_t rows);

// Scans alpha bytes until the first partial one.
void QVImageBitmapCheckTransparency(QVImageBitmap* bitmap);
[[nodiscard]] bool QVImageBitmapHasTransparency(const QVImageBitmap* bitmap);
[[nodiscard]] bool QVImageBitmapGetTransparency(const QVImageBitmap* bitmap, bool& r_has_alpha);
// Whether a one-bit mask is needed; none gives false.
[[nodiscard]] bool QVImageBitmapHasMask(const QVImageBitmap* bitmap, bool& r_has_alpha);

// In place; a bitmap without transparency is left alone.
void QVImageBitmapPremultiply(QVImageBitmap* bitmap);
void QVImageBitmapUnpremultiply(QVImageBitmap* bitmap);
// A channel above its alpha (damaged premultiplied data) gives 255.
void QVImageBitmapUnpremultiplyClamped(QVImageBitmap* bitmap);
void QVImageBitmapClampToAlpha(QVImageBitmap* bitmap);
// The rectangle's premultiplied pixels into the buffer, whose first pixel is the rectangle's
// corner; the rectangle is clipped to the bitmap.
void QVImageBitmapPremultiplyRectInto(const QVImageBitmap* bitmap, int32_t x, int32_t y,
                                      uint32_t width, uint32_t height, uint32_t* buffer,
                                      uint32_t stride);
// Every alpha byte, flags to match.
void QVImageBitmapSetAlpha(QVImageBitmap* bitmap, uint8_t alpha);
// Composites partial alpha over black; fully transparent pixels stay 0 with keep, else
// become opaque black.
void QVImageBitmapFlattenAlpha(QVImageBitmap* bitmap, bool keep);

// Indices 0, no palette entries, no transparent index.
[[nodiscard]] bool QVImageIndexedBitmapCreate(uint32_t width, uint32_t height,
                                              QVImageIndexedBitmap*& r_indexed);
void QVImageIndexedBitmapDestroy(QVImageIndexedBitmap* indexed);
[[nodiscard]] bool QVImageIndexedBitmapHasTransparentIndex(const QVImageIndexedBitmap* indexed);
// Appends a white entry as the transparent index when there is none; false with a full palette.
[[nodiscard]] bool QVImageIndexedBitmapAddTransparentIndex(QVImageIndexedBitmap* indexed);
// Indices beyond the palette give transparent black.
[[nodiscard]] bool QVImageIndexedBitmapToBitmap(const QVImageIndexedBitmap* indexed,
                                                QVImageBitmap*& r_bitmap);
// The exact conversion: palette in order of first appearance; false on a partial alpha, a 257th
// colour, or a transparent pixel with the palette full.
[[nodiscard]] bool QVImageBitmapToIndexed(const QVImageBitmap* bitmap,
                                          QVImageIndexedBitmap*& r_indexed);

// The bitmap's own pixels: opaque without transparency, else premultiplied or straight as the
// caller says they are.
void QVImageBitmapGetRaster(const QVImageBitmap* bitmap, bool premultiplied, QVGRaster& r_raster);
// A view of the raster's 32-bit pixels, which stay the caller's.
[[nodiscard]] bool QVImageBitmapFromRaster(const QVGRaster& raster, QVImageBitmap*& r_bitmap);
[[nodiscard]] bool QVImageBitmapCopyToImage(const QVImageBitmap* bitmap, bool premultiplied,
                                            QVGImageRef& r_image);
// A graphics image of the frame's bitmap, which goes (the frame then has none); on failure the
// frame is as it was.
[[nodiscard]] bool QVImageFrameConvertToImage(QVImageFrame& x_frame, bool premultiplied,
                                              QVGImageRef& r_image);

// One bit a pixel, most significant first, set where the alpha is above the threshold.
void QVImageMaskPackRows(const void* rows, uint32_t stride, uint8_t* bits, uint32_t bit_stride,
                         uint32_t width, uint32_t height, uint8_t threshold);
void QVImageBitmapToMask(const QVImageBitmap* bitmap, uint8_t* bits, uint32_t bit_stride,
                         uint8_t threshold);
// A set bit makes the pixel opaque, a clear one transparent black.
void QVImageMaskExpandRows(const uint8_t* bits, uint32_t bit_stride, uint32_t first_bit, void* rows,
                           uint32_t stride, uint32_t width, uint32_t height);
// An 8-bit mask becomes the alpha, the colours scaled by it.
void QVImageMaskApplyRows(const uint8_t* mask, uint32_t mask_stride, void* rows, uint32_t stride,
                          uint32_t width, uint32_t height);
void QVImageAlphaExtractRows(const void* rows, uint32_t stride, uint8_t* alpha,
                             uint32_t alpha_stride, uint32_t width, uint32_t height);
// A one-bit mask over the whole bitmap: a set bit opaque, a clear one alpha 0, colours kept.
void QVImageBitmapApplyMask(QVImageBitmap* bitmap, const uint8_t* bits, uint32_t bit_stride);

// Every frame of the stream's image, straight, by the loader of its format
// (codecs/image_loader.h); streams of fewer than 8 bytes are none.
[[nodiscard]] bool QVImageDecodeFrames(QVIOHandle* stream, QVImageFrame*& r_frames,
                                       uint32_t& r_count);
void QVImageFramesFree(QVImageFrame* frames, uint32_t count);

}  // extern "C"
