// The combiner tables against their formulas written once more in plain integer code, every ink
// at the opacities that matter over chosen pixels, and the frame: strides, rows and opacity 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/images/surface_combiners.h"

namespace {

// Rounds to the nearest integer for x of 0 or more: 127 gives 0 and 128 gives 1. Division
// truncates towards zero, so a negative x would round differently; Blend therefore limits its sum
// to 0 before calling this.
int Round255(int x) {
    return (x + 127) / 255;
}

int Ch(uint32_t pixel, int index) {
    // 0 blue, 1 green, 2 red, 3 alpha.
    return int((pixel >> (8 * index)) & 0xFF);
}

// Inverse of Ch. Each channel is limited to a byte first, so a sum above 255 saturates instead of
// spilling into the next channel.
uint32_t Pack(const int (&c)[4]) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |= uint32_t(std::clamp(c[i], 0, 255)) << (8 * i);
    return out;
}

// Brings the source back to valid premultiplied form, where no colour exceeds alpha: 0x60FF8010
// becomes 0x60606010. Without it Straight would compute 255 * 255 / 96 = 677 for that red and keep
// only the low byte, 165, instead of 255.
uint32_t ClampSource(uint32_t s) {
    int c[4] = {Ch(s, 0), Ch(s, 1), Ch(s, 2), Ch(s, 3)};
    for (int i = 0; i < 3; ++i)
        c[i] = std::min(c[i], c[3]);
    return Pack(c);
}

// The straight word: the pixel itself when opaque, else floor(c·255 / a) per colour and alpha 0.
uint32_t Straight(uint32_t p) {
    int a = Ch(p, 3);
    if (a == 255) return p;
    int c[4] = {0, 0, 0, 0};
    // Alpha 0 is tested before the division. The result's alpha stays 0, so 0x80402000 gives
    // 0x007F3F00, and a partly transparent black gives the word 0, which ink 22 in Target depends
    // on.
    for (int i = 0; i < 3; ++i)
        c[i] = a == 0 ? 0 : (Ch(p, i) * 255 / a) & 0xFF;
    return Pack(c);
}

// The target colour of a raster-op or arithmetic ink, channel by channel.
int Target(int ink, uint32_t s_word, uint32_t d_word, int i) {
    int s = Ch(s_word, i), d = Ch(d_word, i);
    switch (ink) {
        case 0:
            return 0;
        case 1:
        case 17:
            return s & d;
        case 2:
        case 16:
            // A complement of an int sets the bits above the byte too, so every case that uses one
            // masks its result with 255.
            return s & ~d & 255;
        case 4:
            return ~s & d & 255;
        case 5:
            return d;
        case 6:
            return s ^ d;
        case 7:
            return s | d;
        case 8:
            return ~(s | d) & 255;
        case 9:
            return ~(s ^ d) & 255;
        case 10:
            return ~d & 255;
        case 11:
            return (s | ~d) & 255;
        case 12:
            return ~s & 255;
        case 13:
            return (~s | d) & 255;
        case 14:
            return ~(s & d) & 255;
        case 15:
            return 255;
        case 18:
            return (s + d) >> 1;
        case 19:
            // Saturates, where ink 20 below wraps: 200 + 100 gives 255 here and 44 there.
            return std::min(255, s + d);
        case 20:
            return (s + d) & 255;
        case 21:
            return std::max(0, s - d);
        case 22:
            // Tests the whole source word, not this channel. Opaque black is 0xFF000000 and draws,
            // while half transparent black has the straight word 0 and keeps the destination.
            return s_word == 0 ? d : s;
        case 23:
            return std::max(s, d);
        case 24:
            return (s - d) & 255;
        case 25:
            return std::min(s, d);
    }
    // Marks an ink without a case. Formula handles ink 3 before it gets here, and the other inks
    // up to 25 all have one.
    return -1;
}

// One premultiplied channel of a blend mode. The base holds the source outside the destination and
// the destination outside the source; the term is what the mode makes of their overlap. Both are
// on a scale of 255 * 255, so they are added first and rounded once at the end. Inks 39, 40 and 48
// return early because they round their parts separately.
int Blend(int ink, int s, int d, int sa, int da) {
    int base = s * (255 - da) + d * (255 - sa);
    long long term = 0;
    switch (ink) {
        case 39:
            return std::min(255, Round255(base) + Round255(s * d));
        case 40:
            // With s and d both 128, Round255(128 * 127) is 64 and the result is 192.
            return std::min(255, Round255(s * (255 - d)) + d);
        case 48:
            return std::clamp(s + d - 2 * Round255(std::min(s * da, d * sa)), 0, 255);
        case 41:
            // The half-way test is on the destination here; ink 46 uses the same two formulas but
            // tests the source.
            term = 2 * d < da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
            break;
        case 42:
            term = std::min(s * da, d * sa);
            break;
        case 43:
            term = std::max(s * da, d * sa);
            break;
        case 44:
            // Multiplies before dividing, so that truncation costs little. With both alphas 255, s
            // = 128 and d = 64 the term is 255 * (64 * 255) / 127 = 32768, which rounds to 129.
            term = s * da + d * sa >= sa * da ? sa * da : s == sa ? 0 : sa * (d * sa) / (sa - s);
            break;
        case 45:
            term = s * da + d * sa <= sa * da ? 0
                   : s == 0                   ? 0
                                              : sa * (s * da + d * sa - sa * da) / s;
            break;
        case 46:
            term = 2 * s < sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
            break;
        case 47:
            // The later branches divide by da, so 0 is taken out first. The arithmetic is 64-bit
            // because d * sa * da * da can reach 255 to the fourth power, about 4.2 billion, which
            // does not fit an int.
            if (da == 0)
                term = 0;
            else if (2 * s < sa)
                term = (long long)d * (sa * da - (da - d) * (2 * s - sa)) / da;
            else if (8 * d < da)
                term = (long long)d *
                       ((long long)sa * da * da -
                        (long long)(3 * da - 8 * d) * (da - d) * (2 * s - sa)) /
                       ((long long)da * da);
            else
                term =
                    d * sa + ((long long)std::floor(std::sqrt(double(d * da))) - d) * (2 * s - sa);
            break;
        case 49:
            term = s * da + d * sa - 2 * s * d;
            break;
    }
    return std::clamp(Round255(int(std::max<long long>(base + term, 0))), 0, 255);
}

// H before the opacity step; *r_on_source when the opacity was already applied.
uint32_t Formula(bool opaque, int ink, uint32_t s, uint32_t d, int o, bool* r_on_source) {
    *r_on_source = false;
    int sa = Ch(s, 3), da = Ch(d, 3);
    int h[4];
    // Runs f on all four channels, so alpha follows the same rule as the colours in every ink that
    // uses it.
    auto each = [&](auto f) {
        for (int i = 0; i < 4; ++i)
            h[i] = f(Ch(s, i), Ch(d, i));
        return Pack(h);
    };
    // Scales the source, alpha included, by the opacity before compositing. The flag tells
    // Expected not to apply the opacity a second time.
    auto source_over_on_source = [&] {
        *r_on_source = true;
        if (s == 0) return d;
        return each([&](int sc, int dc) {
            int scaled = o == 255 ? sc : Round255(sc * o);
            int scaled_alpha = o == 255 ? sa : Round255(sa * o);
            return scaled + Round255(dc * (255 - scaled_alpha));
        });
    };
    if (ink == 3 || ink == 29) return source_over_on_source();
    if (ink <= 25) {
        // A transparent source leaves the destination alone whatever the ink, even for inks 0 and
        // 15, whose targets are constants.
        if (sa == 0) return d;
        uint32_t ss = Straight(s);
        if (opaque) {
            for (int i = 0; i < 4; ++i) {
                // The target colour is mixed in by source alpha. Ink 1 with 0x80402000 over
                // 0xFF0000FF has target blue 0, so blue becomes Round255(255 * 127) = 127. Alpha
                // always aims at 255.
                int t = i == 3 ? 255 : Target(ink, ss, d, i);
                h[i] = Round255(Ch(d, i) * (255 - sa) + t * sa);
            }
            return Pack(h);
        }
        // A transparent destination has no straight colour to combine with, so the source is taken
        // unchanged.
        if (da == 0) return s;
        uint32_t ds = Straight(d);
        // The overlap of the two alphas, rounded on its own before use. The order of rounding
        // shows in the result: with both alphas 128, k is 64 and the final alpha is 127 + 64 =
        // 191, where a single rounding would give 192.
        int k = Round255(sa * da);
        for (int i = 0; i < 4; ++i) {
            int t = i == 3 ? 255 : Target(ink, ss, ds, i);
            h[i] = std::min(
                255, Round255(Ch(s, i) * (255 - da) + Ch(d, i) * (255 - sa)) + Round255(t * k));
        }
        return Pack(h);
    }
    // The opaque table folds several operators into others.
    static const int kOpaqueAs[] = {26, 27, 28, 29, 28, 27, 32, 26, 34, 50, 32, 34, 38};
    int op = ink;
    // The list is indexed from ink 26 and holds what each operator becomes when destination alpha
    // is 255: ink 33 multiplies the source by 255 - 255 and so clears like 26. Operator 50 is a
    // label local to this function, for ink 35 in that situation. Inks from 39 on match no case
    // below and fall through to the blend modes.
    if (opaque && ink <= 38) op = kOpaqueAs[ink - 26];
    switch (op) {
        case 26:
            return 0;
        case 27:
            return s;
        case 28:
            return d;
        case 30:
            return each([&](int sc, int dc) { return Round255(sc * (255 - da)) + dc; });
        case 31:
            return each([&](int sc, int) { return Round255(sc * da); });
        case 32:
            return each([&](int, int dc) { return Round255(dc * sa); });
        case 33:
            return each([&](int sc, int) { return Round255(sc * (255 - da)); });
        case 34:
            return each([&](int, int dc) { return Round255(dc * (255 - sa)); });
        case 35:
            return each([&](int sc, int dc) { return Round255(sc * da + dc * (255 - sa)); });
        case 36:
            return each([&](int sc, int dc) { return Round255(dc * sa + sc * (255 - da)); });
        case 37:
            return each(
                [&](int sc, int dc) { return Round255(sc * (255 - da) + dc * (255 - sa)); });
        case 38:
            return each([](int sc, int dc) { return std::min(255, sc + dc); });
        case 50:
            return each([&](int sc, int dc) { return sc + Round255(dc * (255 - sa)); });
    }
    // Blend modes: colour channels by the mode, alpha by its rule.
    int used_da = opaque ? 255 : da;
    for (int i = 0; i < 3; ++i)
        h[i] = Blend(ink, Ch(s, i), Ch(d, i), sa, used_da);
    // These two pass the alphas through their own blend formula. The others use the union of both
    // alphas, 128 + 128 - 64 = 192 for two halves, or plain 255 in the opaque table.
    if (ink == 39 || ink == 40)
        h[3] = Blend(ink, sa, da, sa, used_da);
    else
        h[3] = opaque ? 255 : sa + da - Round255(sa * da);
    return Pack(h);
}

uint32_t Expected(bool opaque, int ink, uint32_t s, uint32_t d, int o) {
    // Comes before everything else, so even a clearing ink changes nothing at opacity 0.
    if (o == 0) return d;
    s = ClampSource(s);
    bool on_source = false;
    uint32_t h = Formula(opaque, ink, s, d, o, &on_source);
    // At full opacity the mix below would return h anyway; after scaling on the source it would
    // apply the opacity twice.
    if (o == 255 || on_source) return h;
    int c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = Round255(Ch(h, i) * o + Ch(d, i) * (255 - o));
    return Pack(c);
}

// Pixels are compared as text so that a failure prints them in hexadecimal. Eight digits and the
// terminator fit the buffer.
std::string Hex(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

// Sources premultiplied, partly transparent, transparent, damaged (a colour above its alpha).
constexpr uint32_t kSources[] = {0xFF0000FF, 0xFF20A0C0, 0x80402000, 0x40102030,
                                 0x00000000, 0x80000000, 0x60FF8010, 0x01010000};
constexpr uint32_t kOpaqueDestinations[] = {0xFF00FF00, 0xFF808080, 0xFFFFFFFF, 0xFF000000,
                                            0xFF0000FF};
// Includes alpha 0, which reaches the branches for an empty destination, and partial alphas, which
// need the straight conversion.
constexpr uint32_t kAlphaDestinations[] = {0xFF00FF00, 0x80404040, 0x00000000, 0x20100804,
                                           0xFFFFFFFF};
// 0 and 255 take the early returns in Expected; 1 and 254 lie right beside them, where a rounding
// slip would show.
constexpr int kOpacities[] = {0, 1, 128, 254, 255};

TEST(SurfaceCombinersTest, EveryInkFollowsItsFormula) {
    struct Table {
        const QVSurfaceCombiner* combiners;
        bool opaque;
        const uint32_t* destinations;
        size_t count;
    } tables[] = {
        {kQVSurfaceCombinersOpaque, true, kOpaqueDestinations, std::size(kOpaqueDestinations)},
        {kQVSurfaceCombiners, false, kAlphaDestinations, std::size(kAlphaDestinations)},
    };
    for (const Table& table : tables)
        for (int ink = 0; ink < int(kQVSurfaceCombinerCount); ++ink)
            for (uint32_t source : kSources)
                for (size_t at = 0; at < table.count; ++at)
                    for (int opacity : kOpacities) {
                        uint32_t destination = table.destinations[at];
                        // The combiner writes in place, so the original is kept apart for the
                        // expected value and the failure message.
                        uint32_t drawn = destination;
                        table.combiners[ink](&drawn, 4, &source, 4, 1, 1, uint8_t(opacity));
                        EXPECT_EQ(Hex(drawn),
                                  Hex(Expected(table.opaque, ink, source, destination, opacity)))
                            << (table.opaque ? "opaque" : "alpha") << " ink " << ink << " source "
                            << Hex(source) << " destination " << Hex(destination) << " opacity "
                            << opacity;
                    }
}

// The results are written out as literals and do not go through Expected, so a mistake shared by
// the formulas and the tables would still be caught here.
TEST(SurfaceCombinersTest, WorkedCases) {
    struct Case {
        const char* what;
        const QVSurfaceCombiner* table;
        uint32_t ink;
        uint32_t source;
        uint32_t destination;
        uint8_t opacity;
        uint32_t result;
    } cases[] = {
        {"srcAnd of a half source", kQVSurfaceCombinersOpaque, 1, 0x80402000, 0xFF0000FF, 255,
         0xFF00007F},
        {"source over at 128 scales the source first", kQVSurfaceCombinersOpaque, 3, 0xFF0000FF,
         0xFF00FF00, 128, 0xFF007F80},
        {"a zero source is skipped", kQVSurfaceCombinersOpaque, 29, 0, 0x12345678, 255, 0x12345678},
        {"blendSrc copies a transparent source", kQVSurfaceCombinersOpaque, 27, 0, 0xFF123456, 255,
         0},
        {"blendDstIn with a transparent source clears", kQVSurfaceCombinersOpaque, 32, 0,
         0xFF123456, 255, 0},
        {"transparent keeps the destination under half black", kQVSurfaceCombinersOpaque, 22,
         0x80000000, 0xFF123456, 255, 0xFF123456},
        {"transparent draws opaque black", kQVSurfaceCombinersOpaque, 22, 0xFF000000, 0xFF123456,
         255, 0xFF000000},
        {"clear at opacity 0 keeps the destination", kQVSurfaceCombinersOpaque, 26, 0xFFFFFFFF,
         0xFF123456, 0, 0xFF123456},
        {"blendDstOver keeps an opaque destination", kQVSurfaceCombinersOpaque, 30, 0xFFFFFFFF,
         0xFF123456, 128, 0xFF123456},
        {"blendSrcIn copies into an opaque destination", kQVSurfaceCombinersOpaque, 31, 0x80402010,
         0xFF123456, 255, 0x80402010},
        // Damaged data: red 0xFF above alpha 0x60 is taken as 0x60, not wrapped.
        {"a channel above its alpha is clamped", kQVSurfaceCombinersOpaque, 7, 0x60FF0000,
         0xFF000000, 255, 0xFF600000},
    };
    for (const Case& c : cases) {
        uint32_t pixel = c.destination;
        c.table[c.ink](&pixel, 4, &c.source, 4, 1, 1, c.opacity);
        EXPECT_EQ(Hex(pixel), Hex(c.result)) << c.what;
    }
}

TEST(SurfaceCombinersTest, ShareAnInkAndCollapseInTheOpaqueTable) {
    uint32_t sources[] = {0xFF20A0C0, 0x80402000, 0x40102030};
    uint32_t destination[] = {0xFF808080, 0xFF00FF00, 0xFF0000FF};
    // The first two pairs share a case in Target; the others are the folds listed in kOpaqueAs.
    // Every destination pixel above has alpha 255, the condition under which those operators
    // agree.
    struct Pair {
        uint32_t ink, same_as;
    } pairs[] = {{17, 1}, {16, 2}, {30, 28}, {31, 27}, {33, 26}, {36, 32}, {37, 34}};
    for (const Pair& pair : pairs)
        for (uint8_t opacity : {uint8_t(255), uint8_t(100)}) {
            // Each combiner gets its own fresh copy, since both overwrite their destination.
            uint32_t a[3], b[3];
            std::copy(std::begin(destination), std::end(destination), a);
            std::copy(std::begin(destination), std::end(destination), b);
            kQVSurfaceCombinersOpaque[pair.ink](a, 12, sources, 12, 3, 1, opacity);
            kQVSurfaceCombinersOpaque[pair.same_as](b, 12, sources, 12, 3, 1, opacity);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Hex(a[i]), Hex(b[i])) << pair.ink << " against " << pair.same_as;
        }
}

TEST(SurfaceCombinersTest, InksPastTheTableDrawAsSourceCopy) {
    // The fallback is checked by pointer: the returned function must be entry 3 itself. 50 is the
    // lowest value tried and 0xFFFFFFFF the largest a uint32_t holds.
    for (uint32_t ink : {50u, 53u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(QVSurfaceCombinerOpaqueForInk(ink), kQVSurfaceCombinersOpaque[3]) << ink;
    EXPECT_EQ(QVSurfaceCombinerOpaqueForInk(39), kQVSurfaceCombinersOpaque[39]);
}

TEST(SurfaceCombinersTest, RowsFollowTheirStrides) {
    // Two rows of two pixels, the destination walked upwards, the source with a spare pixel.
    uint32_t destination[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
    const uint32_t source[6] = {0xFF111111, 0xFF222222, 0xDEADBEEF,
                                0xFF333333, 0xFF444444, 0xDEADBEEF};
    // Strides are in bytes. The destination starts at its second row and steps back 8 bytes, so
    // the first source row lands in elements 2 and 3. The source steps 12 bytes, past the third
    // pixel of each row, which must never appear in the output.
    kQVSurfaceCombinersOpaque[27](destination + 2, -8, source, 12, 2, 2, 255);
    EXPECT_EQ(Hex(destination[2]), "FF111111");
    EXPECT_EQ(Hex(destination[3]), "FF222222");
    EXPECT_EQ(Hex(destination[0]), "FF333333");
    EXPECT_EQ(Hex(destination[1]), "FF444444");
    // Width or height 0 writes nothing.
    kQVSurfaceCombinersOpaque[26](destination, 8, source, 12, 0, 2, 255);
    // Ink 26 at full opacity writes 0, so a stray write to the first pixel would replace FF333333
    // with 00000000.
    kQVSurfaceCombinersOpaque[26](destination, 8, source, 12, 2, 0, 255);
    EXPECT_EQ(Hex(destination[0]), "FF333333");
}

}  // namespace
