// The combiners: one frame over the rows, a pixel formula per ink, two channels to a 32-bit
// multiply where the formula allows it.
#include "engine/images/surface_combiners.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/legacy_inks.h"

namespace {

inline uint32_t Div255(uint32_t x) {
    uint32_t y = x + 128;
    return (y + (y >> 8)) >> 8;
}

// div255 of both 16-bit lanes of a word (blue and red, or green and alpha).
inline uint32_t Lanes(uint32_t x) {
    x += 0x00800080;
    return ((x + ((x >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// div255(a·wa + b·wb) for every channel, alpha included; wa + wb must not pass 255.
inline uint32_t Mix(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) {
    uint32_t rb = Lanes((a & 0x00FF00FF) * wa + (b & 0x00FF00FF) * wb);
    uint32_t ag = Lanes(((a >> 8) & 0x00FF00FF) * wa + ((b >> 8) & 0x00FF00FF) * wb);
    return rb | (ag << 8);
}

// div255(a·w) for every channel.
inline uint32_t Scale(uint32_t a, uint32_t w) {
    return Lanes((a & 0x00FF00FF) * w) | (Lanes(((a >> 8) & 0x00FF00FF) * w) << 8);
}

inline uint32_t Channel(uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

// Damaged premultiplied data (a colour above its alpha) is clamped rather than left to wrap
// when it is unpremultiplied.
inline uint32_t ClampToAlpha(uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    uint32_t r = std::min(Channel(s, 16), a), g = std::min(Channel(s, 8), a),
             b = std::min(Channel(s, 0), a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The frame shared by the members: H from the formula, then blended with the destination by
// the opacity below 255.
template <typename Formula>
void Frame(uint32_t* destination, int32_t destination_stride, const uint32_t* source,
           uint32_t source_stride, uint32_t width, uint32_t height, uint8_t opacity) {
    if (opacity == 0) return;
    int32_t out_step = destination_stride >> 2;
    uint32_t in_step = source_stride >> 2;
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t* out = destination + int64_t(row) * out_step;
        const uint32_t* in = source + size_t(row) * in_step;
        if (opacity == 255) {
            for (uint32_t x = 0; x < width; ++x)
                out[x] = Formula::Pixel(ClampToAlpha(in[x]), out[x]);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t d = out[x];
                out[x] = Mix(Formula::Pixel(ClampToAlpha(in[x]), d), opacity, d, 255u - opacity);
            }
        }
    }
}

template <typename Formula>
constexpr QVSurfaceCombiner kFrame = Frame<Formula>;

// ---- Raster-op and arithmetic inks --------------------------------------------------------

constexpr uint32_t TargetInk(uint32_t ink) {
    return ink == 16 ? 2 : ink == 17 ? 1 : ink;
}

// R1: the target from the straight source and the destination as it is, over an opaque
// destination.
template <uint32_t kInk>
struct RasterOpaque {
    static uint32_t Pixel(uint32_t s, uint32_t d) {
        uint32_t sa = s >> 24;
        if (sa == 0) return d;
        uint32_t target =
            QVGLegacyInkTarget(TargetInk(kInk), QVGLegacyInkStraight(s), d) | 0xFF000000;
        return Mix(d, 255 - sa, target, sa);
    }
};

// R2: the graphics library's legacy ink of the same number, which keeps each pixel's own colour
// outside the overlap.
template <uint32_t kInk>
struct RasterAlpha {
    static uint32_t Pixel(uint32_t s, uint32_t d) {
        constexpr uint32_t ink = TargetInk(kInk);
        constexpr QVGBlendMode mode = QVGBlendMode(ink <= 15 ? ink + 28 : ink + 26);
        return QVGLegacyInkCombine(mode, s, d);
    }
};

// ---- Porter-Duff operators ----------------------------------------------------------------

// Source over with the opacity applied to the source first; no second opacity step.
void SourceOverOnSource(uint32_t* destination, int32_t destination_stride, const uint32_t* source,
                        uint32_t source_stride, uint32_t width, uint32_t height, uint8_t opacity) {
    if (opacity == 0) return;
    int32_t out_step = destination_stride >> 2;
    uint32_t in_step = source_stride >> 2;
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t* out = destination + int64_t(row) * out_step;
        const uint32_t* in = source + size_t(row) * in_step;
        if (opacity == 255) {
            // A row of opaque pixels (a cached tile, mostly) is a copy.
            uint32_t all = 0xFFFFFFFF;
            for (uint32_t x = 0; x < width; ++x)
                all &= in[x];
            if ((all >> 24) == 0xFF) {
                std::memcpy(out, in, size_t(width) * 4);
                continue;
            }
        }
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t s = in[x];
            if (s == 0) continue;
            if (opacity == 255 && (s >> 24) == 255) {
                out[x] = s;
                continue;
            }
            s = ClampToAlpha(s);
            if (opacity != 255) s = Scale(s, opacity);
            out[x] = s + Scale(out[x], 255 - (s >> 24));
        }
    }
}

struct SourceOverBlend {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return s + Scale(d, 255 - (s >> 24)); }
};
struct Source {
    static uint32_t Pixel(uint32_t s, uint32_t) { return s; }
};
struct Clear {
    static uint32_t Pixel(uint32_t, uint32_t) { return 0; }
};
struct DestinationOver {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return Scale(s, 255 - (d >> 24)) + d; }
};
struct SourceIn {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return Scale(s, d >> 24); }
};
struct DestinationIn {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return Scale(d, s >> 24); }
};
struct SourceOut {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return Scale(s, 255 - (d >> 24)); }
};
struct DestinationOut {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return Scale(d, 255 - (s >> 24)); }
};
struct SourceAtop {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return Mix(s, d >> 24, d, 255 - (s >> 24)); }
};
struct DestinationAtop {
    static uint32_t Pixel(uint32_t s, uint32_t d) { return Mix(d, s >> 24, s, 255 - (d >> 24)); }
};
struct Xor {
    static uint32_t Pixel(uint32_t s, uint32_t d) {
        return Mix(s, 255 - (d >> 24), d, 255 - (s >> 24));
    }
};
struct Plus {
    static uint32_t Pixel(uint32_t s, uint32_t d) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= std::min<uint32_t>(Channel(s, shift) + Channel(d, shift), 255) << shift;
        return out;
    }
};

// The destination at any opacity.
void Destination(uint32_t*, int32_t, const uint32_t*, uint32_t, uint32_t, uint32_t, uint8_t) {}

// ---- Separable blend modes ----------------------------------------------------------------

enum Mode {
    kMultiply,
    kScreen,
    kOverlay,
    kDarken,
    kLighten,
    kDodge,
    kBurn,
    kHardLight,
    kSoftLight,
    kDifference,
    kExclusion
};

int64_t SquareRoot(int64_t x) {
    int64_t root = int64_t(std::sqrt(double(x)));
    while (root * root > x)
        --root;
    while ((root + 1) * (root + 1) <= x)
        ++root;
    return root;
}

// One colour channel of a blend mode, premultiplied.
template <Mode kMode>
uint32_t Blend(int64_t s, int64_t d, int64_t sa, int64_t da) {
    int64_t base = s * (255 - da) + d * (255 - sa);
    int64_t term = 0;
    switch (kMode) {
        case kMultiply:
            return std::min<uint32_t>(Div255(uint32_t(base)) + Div255(uint32_t(s * d)), 255);
        case kScreen:
            return std::min<uint32_t>(Div255(uint32_t(s * (255 - d))) + uint32_t(d), 255);
        case kDifference: {
            int64_t value = s + d - 2 * Div255(uint32_t(std::min(s * da, d * sa)));
            return uint32_t(std::clamp<int64_t>(value, 0, 255));
        }
        case kOverlay:
            term = 2 * d < da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
            break;
        case kDarken:
            term = std::min(s * da, d * sa);
            break;
        case kLighten:
            term = std::max(s * da, d * sa);
            break;
        case kDodge:
            if (s * da + d * sa >= sa * da)
                term = sa * da;
            else
                term = s == sa ? 0 : sa * (d * sa) / (sa - s);
            break;
        case kBurn:
            if (s * da + d * sa <= sa * da)
                term = 0;
            else
                term = s == 0 ? 0 : sa * (s * da + d * sa - sa * da) / s;
            break;
        case kHardLight:
            term = 2 * s < sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
            break;
        case kSoftLight:
            if (da == 0)
                term = 0;
            else if (2 * s < sa)
                term = d * (sa * da - (da - d) * (2 * s - sa)) / da;
            else if (8 * d < da)
                term = d * (sa * da * da - (3 * da - 8 * d) * (da - d) * (2 * s - sa)) / (da * da);
            else
                term = d * sa + (SquareRoot(d * da) - d) * (2 * s - sa);
            break;
        case kExclusion:
            term = s * da + d * sa - 2 * s * d;
            break;
    }
    int64_t sum = std::max<int64_t>(base + term, 0);
    return std::min<uint32_t>(Div255(uint32_t(std::min<int64_t>(sum, 0xFFFFFF))), 255);
}

// Multiply and screen carry alpha as a fourth channel of their formula.
constexpr bool AlphaByFormula(Mode mode) {
    return mode == kMultiply || mode == kScreen;
}

template <Mode kMode>
struct BlendAlpha {
    static uint32_t Pixel(uint32_t s, uint32_t d) {
        uint32_t sa = s >> 24, da = d >> 24;
        uint32_t alpha =
            AlphaByFormula(kMode) ? Blend<kMode>(sa, da, sa, da) : sa + da - Div255(sa * da);
        uint32_t out = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8)
            out |= Blend<kMode>(Channel(s, shift), Channel(d, shift), sa, da) << shift;
        return out;
    }
};

// The destination counts as opaque; its alpha byte means nothing and is written full, but for
// multiply and screen, whose formula carries it.
template <Mode kMode>
struct BlendOpaque {
    static uint32_t Pixel(uint32_t s, uint32_t d) {
        uint32_t sa = s >> 24;
        uint32_t alpha = AlphaByFormula(kMode) ? Blend<kMode>(sa, d >> 24, sa, 255) : 255;
        uint32_t out = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8)
            out |= Blend<kMode>(Channel(s, shift), Channel(d, shift), sa, 255) << shift;
        return out;
    }
};

}  // namespace

const QVSurfaceCombiner kQVSurfaceCombinersOpaque[kQVSurfaceCombinerCount] = {
    kFrame<RasterOpaque<0>>,
    kFrame<RasterOpaque<1>>,
    kFrame<RasterOpaque<2>>,
    SourceOverOnSource,
    kFrame<RasterOpaque<4>>,
    kFrame<RasterOpaque<5>>,
    kFrame<RasterOpaque<6>>,
    kFrame<RasterOpaque<7>>,
    kFrame<RasterOpaque<8>>,
    kFrame<RasterOpaque<9>>,
    kFrame<RasterOpaque<10>>,
    kFrame<RasterOpaque<11>>,
    kFrame<RasterOpaque<12>>,
    kFrame<RasterOpaque<13>>,
    kFrame<RasterOpaque<14>>,
    kFrame<RasterOpaque<15>>,
    kFrame<RasterOpaque<16>>,
    kFrame<RasterOpaque<17>>,
    kFrame<RasterOpaque<18>>,
    kFrame<RasterOpaque<19>>,
    kFrame<RasterOpaque<20>>,
    kFrame<RasterOpaque<21>>,
    kFrame<RasterOpaque<22>>,
    kFrame<RasterOpaque<23>>,
    kFrame<RasterOpaque<24>>,
    kFrame<RasterOpaque<25>>,
    // 26 to 38: in an opaque destination several operators collapse.
    kFrame<Clear>,
    kFrame<Source>,
    Destination,
    SourceOverOnSource,
    Destination,
    kFrame<Source>,
    kFrame<DestinationIn>,
    kFrame<Clear>,
    kFrame<DestinationOut>,
    kFrame<SourceOverBlend>,
    kFrame<DestinationIn>,
    kFrame<DestinationOut>,
    kFrame<Plus>,
    // 39 to 49.
    kFrame<BlendOpaque<kMultiply>>,
    kFrame<BlendOpaque<kScreen>>,
    kFrame<BlendOpaque<kOverlay>>,
    kFrame<BlendOpaque<kDarken>>,
    kFrame<BlendOpaque<kLighten>>,
    kFrame<BlendOpaque<kDodge>>,
    kFrame<BlendOpaque<kBurn>>,
    kFrame<BlendOpaque<kHardLight>>,
    kFrame<BlendOpaque<kSoftLight>>,
    kFrame<BlendOpaque<kDifference>>,
    kFrame<BlendOpaque<kExclusion>>,
};

const QVSurfaceCombiner kQVSurfaceCombiners[kQVSurfaceCombinerCount] = {
    kFrame<RasterAlpha<0>>,
    kFrame<RasterAlpha<1>>,
    kFrame<RasterAlpha<2>>,
    SourceOverOnSource,
    kFrame<RasterAlpha<4>>,
    kFrame<RasterAlpha<5>>,
    kFrame<RasterAlpha<6>>,
    kFrame<RasterAlpha<7>>,
    kFrame<RasterAlpha<8>>,
    kFrame<RasterAlpha<9>>,
    kFrame<RasterAlpha<10>>,
    kFrame<RasterAlpha<11>>,
    kFrame<RasterAlpha<12>>,
    kFrame<RasterAlpha<13>>,
    kFrame<RasterAlpha<14>>,
    kFrame<RasterAlpha<15>>,
    kFrame<RasterAlpha<16>>,
    kFrame<RasterAlpha<17>>,
    kFrame<RasterAlpha<18>>,
    kFrame<RasterAlpha<19>>,
    kFrame<RasterAlpha<20>>,
    kFrame<RasterAlpha<21>>,
    kFrame<RasterAlpha<22>>,
    kFrame<RasterAlpha<23>>,
    kFrame<RasterAlpha<24>>,
    kFrame<RasterAlpha<25>>,
    kFrame<Clear>,
    kFrame<Source>,
    Destination,
    SourceOverOnSource,
    kFrame<DestinationOver>,
    kFrame<SourceIn>,
    kFrame<DestinationIn>,
    kFrame<SourceOut>,
    kFrame<DestinationOut>,
    kFrame<SourceAtop>,
    kFrame<DestinationAtop>,
    kFrame<Xor>,
    kFrame<Plus>,
    kFrame<BlendAlpha<kMultiply>>,
    kFrame<BlendAlpha<kScreen>>,
    kFrame<BlendAlpha<kOverlay>>,
    kFrame<BlendAlpha<kDarken>>,
    kFrame<BlendAlpha<kLighten>>,
    kFrame<BlendAlpha<kDodge>>,
    kFrame<BlendAlpha<kBurn>>,
    kFrame<BlendAlpha<kHardLight>>,
    kFrame<BlendAlpha<kSoftLight>>,
    kFrame<BlendAlpha<kDifference>>,
    kFrame<BlendAlpha<kExclusion>>,
};

QVSurfaceCombiner QVSurfaceCombinerOpaqueForInk(uint32_t ink) {
    return kQVSurfaceCombinersOpaque[ink < kQVSurfaceCombinerCount ? ink : 3];
}

void QVSurfaceCombineStraightOver(uint32_t* destination, int32_t destination_stride,
                                  const uint32_t* source, uint32_t source_stride, uint32_t width,
                                  uint32_t height, uint8_t opacity) {
    int32_t out_step = destination_stride >> 2;
    uint32_t in_step = source_stride >> 2;
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t* out = destination + int64_t(row) * out_step;
        const uint32_t* in = source + size_t(row) * in_step;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t s = in[x];
            uint32_t sa = s >> 24;
            if (sa == 0) continue;
            uint32_t a = opacity == 255 ? sa : Div255(sa * opacity);
            // The source's alpha lane weighs 255: the result's alpha is a + Da·(255 − a) / 255.
            out[x] = Mix(out[x], 255 - a, (s & 0x00FFFFFF) | 0xFF000000, a);
        }
    }
}
