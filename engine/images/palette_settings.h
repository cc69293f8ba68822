// The palette an image export reduces to, as scripts give it.
#pragma once

#include <cstdint>

// Kind 0 none, 1 the web-safe colours, 2 an optimised palette of `count` colours, 3 the given
// colours (only that kind owns its block).
struct QVPaletteColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
struct QVImagePaletteSettings {
    int32_t kind;
    union {
        uint32_t optimised_count;
        QVPaletteColor* colors;
    };
    uint32_t color_count;
};

enum : int32_t {
    kQVImagePaletteNone = 0,
    kQVImagePaletteWeb = 1,
    kQVImagePaletteOptimal = 2,
    kQVImagePaletteCustom = 3,
};
