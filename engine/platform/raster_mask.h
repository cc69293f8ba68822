// A window's shape applied to what was drawn for it: rectangles of a raster cleared, and an
// alpha mask made the raster's alpha with the colours premultiplied by it.
#pragma once

#include <cstdint>

#include "graphics/geometry.h"
#include "graphics/raster.h"

// One alpha byte a pixel.
struct QVMaskRaster {
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    const uint8_t* bytes;
};

extern "C" {

// Zeroes the rectangle's pixels, cut to the raster.
void QVRasterClearRect(const QVGRaster& raster, QVGIntegerRectangle rectangle);
// The mask placed at the origin becomes the raster's alpha, each colour channel multiplied by it
// (rounded); everything outside the mask is cleared. The raster is premultiplied afterwards.
void QVRasterApplyMask(QVGRaster& x_raster, const QVMaskRaster& mask, int32_t x, int32_t y);
// One row of pixels under one row of the mask, a pixel at a time and eight at a time (rows of
// fewer than eight pixels finish a pixel at a time). Both give the same bytes.
void QVMaskRowApply(uint32_t* pixels, const uint8_t* mask, uint32_t count);
void QVMaskRowApplyWide(uint32_t* pixels, const uint8_t* mask, uint32_t count);

}  // extern "C"
