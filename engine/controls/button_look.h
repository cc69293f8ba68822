// What a button's drawing, its tabs and its parts share: the looks it tells apart and the indexes
// of the object colours it paints with (those of every kind that draws), and the small shape
// helpers of its code.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/objects/look.h"
#include "engine/platform/geometry.h"

namespace QVButtonLook {

// The looks and the object colours' indexes.
using namespace QVLook;

// The dark gray of shaded frames.
constexpr QVColor kDarkGray = {0x7070, 0x7070, 0x7070};

inline bool On(uint32_t word, uint32_t bits) {
    return (word & bits) != 0;
}

inline QVPoint P(int32_t x, int32_t y) {
    return QVPoint{int16_t(x), int16_t(y)};
}

// The size clamped to what a rectangle holds (a negative one is empty).
inline QVRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {int16_t(x), int16_t(y), uint16_t(std::clamp<int32_t>(w, 0, 65535)),
            uint16_t(std::clamp<int32_t>(h, 0, 65535))};
}

inline QVRectangle Inset(const QVRectangle& r, int32_t by) {
    return Rect(r.x + by, r.y + by, int32_t(r.width) - 2 * by, int32_t(r.height) - 2 * by);
}

}  // namespace QVButtonLook
