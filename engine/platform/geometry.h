// The engine's geometry and colour records, shared by every layer from the platform up.
#pragma once

#include <cstdint>

struct QVPoint {
    int16_t x;
    int16_t y;
};

struct QVRectangle {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

// 16 bits a channel; text forms use the high byte of each.
struct QVColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
