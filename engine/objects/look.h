// What drawing tells apart in every kind that draws: the values of the look and feel
// (gQVLookAndFeel) and the drawing indexes of the object colours (SetForeground).
#pragma once

#include <cstdint>

namespace QVLook {

// The values of the look and feel.
constexpr uint32_t kLookMotif = 2;
constexpr uint32_t kLookMacintosh = 4;
constexpr uint32_t kLookWindows = 5;

// The object colours, by their drawing index.
enum : uint32_t {
    kFore = 0,
    kBack = 1,
    kHilite = 2,
    kBorder = 3,
    kTop = 4,
    kBottom = 5,
    kShadow = 6,
    kMenuText = 13,
    kHiliteText = 14,
};

}  // namespace QVLook
