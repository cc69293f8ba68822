// Coverage masks and the kernels of the layer effects: the blur of shadows and glows, the
// elliptical spread, one box-filter pass, and the one-pixel checkerboard of stippled paints.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t QVGMaskFormat;
enum : QVGMaskFormat {
    kQVGMaskFormatOneBit = 0,
    kQVGMaskFormatAlpha8 = 1,
    kQVGMaskFormatARGB32 = 2,
};

struct QVGMaskBounds {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Pixels come from QVGMaskAllocatePixels and go back through QVGMaskFreePixels.
struct QVGMask {
    uint8_t* pixels;
    QVGMaskBounds bounds;
    uint32_t row_bytes;
    QVGMaskFormat format;
};

uint8_t* QVGMaskAllocatePixels(size_t size);
void QVGMaskFreePixels(void* pixels);

extern "C" {

// The blurred, optionally spread, 8-bit mask of a shadow or glow: size per axis in device
// pixels, spread a fraction 0 to 1. A source without pixels gives only the grown bounds.
[[nodiscard]] bool QVGBlurMask(const QVGMask& source, float size_x, float size_y, float spread,
                               QVGMask& r_mask);
// One box-filter pass over `height` rows of `width` values; the output rows are width +
// 2 × max(left, right) wide, written as columns when transposed. Returns the output width.
uint32_t QVGBoxBlurPass(const uint8_t* input, uint32_t input_row_length, uint8_t* output,
                        uint32_t left_radius, uint32_t right_radius, uint32_t width,
                        uint32_t height, bool transpose);
// Elliptical dilation by (sx, sy) into (width + 2·sx) × (height + 2·sy) bytes of 0 or 255.
[[nodiscard]] bool QVGSpreadMask(const uint8_t* input, uint8_t* output, uint32_t sx, uint32_t sy,
                                 uint32_t width, uint32_t height, uint32_t row_bytes);

}  // extern "C"

// The checkerboard of stippled paints: pixel (j, i) from the mask's own corner is 255 where the
// source is not 0 and i + j is odd. Only 8-bit sources; a source without pixels gives bounds.
[[nodiscard]] bool QVGStippleMask(const QVGMask& source, QVGMask& r_mask);
