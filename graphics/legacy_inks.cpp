/*
 * Computes the pixel a legacy ink leaves, from one premultiplied source pixel and one destination
 * pixel. QVGLegacyInkCombine turns the mode into an ink number, has Straight undo the alpha of
 * both pixels, takes the overlap's colour from Target, and adds the share of each pixel that lies
 * outside the other. No state is kept between calls, and the other two public functions expose the
 * inner steps as they are.
 */
#include "graphics/legacy_inks.h"

namespace {

uint32_t Channel(uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

// The colour undone from its alpha, each channel kept to its low 8 bits; alpha 0 unless opaque.
uint32_t Straight(uint32_t pixel) {
    // For 0x80402010 the alpha is 128, so 0x40 becomes 64 * 255 / 128 = 127 and the whole pixel
    // 0x007F3F1F.
    uint32_t alpha = pixel >> 24;
    if (alpha == 255) return pixel;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((Channel(pixel, shift) * 255 / alpha) & 0xFF) << shift;
    return out;
}

// Channels are passed as signed values so an operation may leave 0..255; the mask then wraps the
// result. Inks 20 and 24 show it: 200 + 100 leaves 44, and 10 - 20 leaves 246, where inks 19 and
// 21 stop at 255 and 0.
template <typename Operation>
uint32_t EachChannel(uint32_t s, uint32_t d, Operation operation) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (uint32_t(operation(int32_t(Channel(s, shift)), int32_t(Channel(d, shift)))) & 0xFF)
               << shift;
    return out;
}

// The colour of the overlap for the raster or arithmetic ink, from straight colours.
uint32_t Target(uint32_t ink, uint32_t s, uint32_t d) {
    constexpr uint32_t kColour = 0x00FFFFFF;
    switch (ink) {
        // Inks 0 to 15 are a truth table: bit 0 of the number stands for s & d, bit 1 for s & ~d,
        // bit 2 for ~s & d and bit 3 for neither. Ink 6 is bits 1 and 2, hence the exclusive or.
        case 0:
            return 0;
        case 1:
            return s & d;
        case 2:
            return s & ~d;
        case 3:
            return s;
        case 4:
            return ~s & d;
        case 5:
            return d;
        case 6:
            return s ^ d;
        case 7:
            return s | d;
        case 8:
            return ~(s | d);
        case 9:
            return ~(s ^ d);
        case 10:
            return ~d;
        case 11:
            return s | ~d;
        case 12:
            return ~s;
        case 13:
            return ~s | d;
        case 14:
            return ~(s & d);
        case 15:
            return kColour;
        case 18:
            return EachChannel(s, d, [](int32_t a, int32_t b) { return (a + b) >> 1; });
        case 19:
            return EachChannel(s, d,
                               [](int32_t a, int32_t b) { return a + b > 255 ? 255 : a + b; });
        case 20:
            return EachChannel(s, d, [](int32_t a, int32_t b) { return a + b; });
        case 21:
            return EachChannel(s, d, [](int32_t a, int32_t b) { return a > b ? a - b : 0; });
        case 22:
            // The key is the straight word 0: a partly transparent black, never an opaque one.
            return s == 0 ? d : s;
        case 23:
            return EachChannel(s, d, [](int32_t a, int32_t b) { return a > b ? a : b; });
        case 24:
            return EachChannel(s, d, [](int32_t a, int32_t b) { return a - b; });
        case 25:
            return EachChannel(s, d, [](int32_t a, int32_t b) { return a < b ? a : b; });
        default:
            return s;
    }
}

}  // namespace

uint32_t QVGLegacyInkStraight(uint32_t pixel) {
    return Straight(pixel);
}

uint32_t QVGLegacyInkTarget(uint32_t ink, uint32_t straight_source, uint32_t straight_destination) {
    return Target(ink, straight_source, straight_destination);
}

uint32_t QVGLegacyInkCombine(QVGBlendMode mode, uint32_t source, uint32_t destination) {
    if (mode == 52) return source;
    if (mode == 53 || !QVGBlendModeIsLegacy(mode)) return destination;
    // Modes 28 to 43 become inks 0 to 15, and 44 to 51 become 18 to 25, so inks 16 and 17 never
    // arise here.
    uint32_t ink = mode <= 43 ? uint32_t(mode - 28) : uint32_t(mode - 26);
    uint32_t sa = source >> 24, da = destination >> 24;
    // These two returns also keep an alpha of 0 away from the division in Straight.
    if (sa == 0) return destination;
    if (da == 0) return source;
    uint32_t k = QVGDivide255(sa * da);
    // Complements in Target set the top byte too, so it is replaced by 255; the alpha channel then
    // goes through the loop below like a colour.
    uint32_t target =
        (Target(ink, Straight(source), Straight(destination)) & 0x00FFFFFF) | 0xFF000000;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = Channel(source, shift), d = Channel(destination, shift);
        // First the parts outside the overlap, then the target weighted by the overlap k. With
        // both alphas at 128, k is 64 and the new alpha is 127 + 64 = 191.
        uint32_t h = QVGDivide255(s * (255 - da) + d * (255 - sa)) +
                     QVGDivide255(Channel(target, shift) * k);
        // The cap keeps a channel from spilling into the next one, which a colour above its own
        // alpha could otherwise cause.
        out |= (h > 255 ? 255 : h) << shift;
    }
    return out;
}
