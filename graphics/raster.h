// The raster record: pixels owned elsewhere, described for the graphics library. 32-bit formats
// hold one host-order word 0xAARRGGBB per pixel (blue, green, red, alpha in memory); the alpha
// mask one byte per pixel.
#pragma once

#include <cstdint>

#include "graphics/codes.h"

struct QVGRaster {
    QVGRasterFormat format;
    uint32_t width;
    uint32_t height;
    uint32_t stride;  // bytes from one row to the next
    void* pixels;
};

// Premultiplies one colour channel by alpha, rounding: (t + (t >> 8)) >> 8 with t = x·alpha + 128.
inline uint8_t QVGPremultiplyChannel(uint32_t x, uint32_t alpha) {
    uint32_t t = x * alpha + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// One 0xAARRGGBB pixel premultiplied, alpha kept.
inline uint32_t QVGPremultiplyPixel(uint32_t pixel) {
    uint32_t alpha = pixel >> 24;
    return (alpha << 24) | (uint32_t{QVGPremultiplyChannel((pixel >> 16) & 0xFF, alpha)} << 16) |
           (uint32_t{QVGPremultiplyChannel((pixel >> 8) & 0xFF, alpha)} << 8) |
           QVGPremultiplyChannel(pixel & 0xFF, alpha);
}
