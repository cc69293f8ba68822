// The legacy ink codes 28 to 53: raster operations and arithmetic of the engine's old inks,
// which no operator of the raster library draws. Each is a formula on one premultiplied
// source pixel and one premultiplied destination pixel (0xAARRGGBB).
#pragma once

#include <cstdint>

#include "graphics/codes.h"

enum : QVGBlendMode {
    kQVGBlendModeFirstLegacy = 28,
    kQVGBlendModeLastLegacy = 53,
};

inline bool QVGBlendModeIsLegacy(QVGBlendMode mode) {
    return mode >= kQVGBlendModeFirstLegacy && mode <= kQVGBlendModeLastLegacy;
}

// x / 255 rounded, exact for 0..65025.
inline uint32_t QVGDivide255(uint32_t x) {
    uint32_t y = x + 128;
    return (y + (y >> 8)) >> 8;
}

// The pixel the code leaves where the source lands on the destination. Codes 28 to 43 are the
// raster inks 0 to 15, 44 to 51 the arithmetic inks 18 to 25, 52 copies the source and 53
// keeps the destination. Outside the source's overlap with the destination each keeps its own
// colour; in it the ink's target colour shows.
uint32_t QVGLegacyInkCombine(QVGBlendMode mode, uint32_t source, uint32_t destination);

// The straight colour of a premultiplied pixel: each colour channel times 255 over the alpha,
// kept to its low 8 bits, and alpha 0 unless the pixel is opaque (then the pixel itself).
uint32_t QVGLegacyInkStraight(uint32_t pixel);

// The colour an ink (0 to 25 but 3, 16 and 17) gives where the straight source meets the
// straight destination; only the low 24 bits count.
uint32_t QVGLegacyInkTarget(uint32_t ink, uint32_t straight_source, uint32_t straight_destination);

// The combined pixel at a coverage or opacity (0..255) over the destination.
inline uint32_t QVGLegacyInkCombineAt(QVGBlendMode mode, uint32_t source, uint32_t destination,
                                      uint32_t coverage) {
    uint32_t combined = QVGLegacyInkCombine(mode, source, destination);
    if (coverage >= 255) return combined;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t h = (combined >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        out |= QVGDivide255(h * coverage + d * (255 - coverage)) << shift;
    }
    return out;
}
