// Images: immutable, reference-counted pictures made from rasters and read back as rasters or
// pixel by pixel. Counts are atomic, so an image may be released on any thread.
#pragma once

#include <cstdint>

#include "graphics/raster.h"

struct QVGImage;
typedef QVGImage* QVGImageRef;

extern "C" {

// Copies the pixels.
[[nodiscard]] bool QVGImageCreateWithRaster(const QVGRaster& raster, QVGImageRef& r_image);
// Draws from the caller's pixels, which stay alive and unchanged while the image lives; an
// unpremultiplied raster is premultiplied into a copy instead.
[[nodiscard]] bool QVGImageCreateWithRasterNoCopy(const QVGRaster& raster, QVGImageRef& r_image);
// Takes the raster's buffer (QVMemoryAllocate family) in every case, premultiplying it in place
// when it is unpremultiplied, and frees it when the image goes (or at once on failure).
[[nodiscard]] bool QVGImageCreateWithRasterAndRelease(const QVGRaster& raster,
                                                      QVGImageRef& r_image);

QVGImageRef QVGImageRetain(QVGImageRef image);
void QVGImageRelease(QVGImageRef image);
[[nodiscard]] bool QVGImageIsValid(QVGImageRef image);
uint32_t QVGImageGetWidth(QVGImageRef image);
uint32_t QVGImageGetHeight(QVGImageRef image);
[[nodiscard]] bool QVGImageIsOpaque(QVGImageRef image);
// True for masks and for 32-bit images with an alpha other than 0 and 255.
[[nodiscard]] bool QVGImageHasPartialTransparency(QVGImageRef image);
// The image's own pixels, read only and valid while it lives: format 3 for masks, 0 opaque, 1
// premultiplied (never 2).
[[nodiscard]] bool QVGImageGetRaster(QVGImageRef image, QVGRaster& r_raster);
// The mask byte, or the premultiplied 32-bit value; false outside the image.
[[nodiscard]] bool QVGImageGetPixel(QVGImageRef image, uint32_t x, uint32_t y, uint32_t& r_pixel);

}  // extern "C"
