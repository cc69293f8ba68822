// The sRGB primaries, white point and a gamma of 2.2 as a decoder would describe them.
#pragma once

#include "engine/platform/color_space.h"

inline QVColorSpaceInfo SrgbSpace() {
    QVColorSpaceInfo info = {};
    info.kind = kQVColorSpaceCalibratedRGB;
    info.white_x = 0.3127;
    info.white_y = 0.3290;
    info.red_x = 0.64;
    info.red_y = 0.33;
    info.green_x = 0.30;
    info.green_y = 0.60;
    info.blue_x = 0.15;
    info.blue_y = 0.06;
    info.gamma = 2.2;
    return info;
}
