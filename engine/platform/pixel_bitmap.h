// The engine's 32-bit bitmap, kept here so that the platform layer can lend frames in it (a
// movie's picture) without reaching up to the images layer that works on it.
#pragma once

#include <cstdint>

// Host-order 0xAARRGGBB pixels, straight unless the code that hands one over says otherwise.
struct QVImageBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride;  // bytes per row
    uint32_t* data;
    bool has_transparency;  // some alpha below 255
    bool has_alpha;         // some alpha between 1 and 254
    bool owns_data;
};
