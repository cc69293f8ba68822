#include "graphics/legacy_inks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Pixels worked by hand from the formulas: the straight colours make the target, which fills
// the overlap of source and destination alphas.
TEST(LegacyInksTest, PixelsOfTheFormulas) {
    struct Case {
        const char* what;
        QVGBlendMode code;
        uint32_t source;
        uint32_t destination;
        uint32_t expected;
    } cases[] = {
        // Straight source red 127, green 63 (floored), blue 0 AND the opaque blue.
        {"srcAnd of a half source", 29, 0x80402000, 0xFF0000FF, 0xFF00007F},
        {"transparent keeps the destination under half black", 48, 0x80000000, 0xFF204080,
         0xFF204080},
        {"transparent draws opaque black", 48, 0xFF000000, 0xFF204080, 0xFF000000},
        {"a transparent source changes nothing", 29, 0x00000000, 0xFF204080, 0xFF204080},
        {"a transparent destination takes the source", 39, 0x80402000, 0x00000000, 0x80402000},
        {"blendSrc copies even a transparent source", 52, 0x00000000, 0xFF204080, 0x00000000},
        {"blendDst keeps the destination", 53, 0xFF112233, 0x80402010, 0x80402010},
        // Red 255 over alpha 64 is 1016 straight, 0xF8 in its low byte.
        {"a channel above its alpha wraps", 31, 0x40FF0000, 0xFF000000, 0xFF3E0000},
        {"addOver wraps", 46, 0xFFFF8020, 0xFF204080, 0xFF1FC0A0},
        {"addpin pins", 45, 0xFFFF8020, 0xFF204080, 0xFFFFC0A0},
        {"subOver wraps", 50, 0xFFFF8020, 0xFF204080, 0xFFDF40A0},
        {"subPin pins", 47, 0xFFFF8020, 0xFF204080, 0xFFDF4000},
        {"blend halves", 44, 0xFFFF8020, 0xFF204080, 0xFF8F6050},
        {"reverse inverts the destination", 38, 0xFF000000, 0xFF204080, 0xFFDFBF7F},
        {"set is white", 43, 0xFF000000, 0xFF204080, 0xFFFFFFFF},
        {"clear is black", 28, 0xFFFFFFFF, 0xFF204080, 0xFF000000},
        {"notSrcXor", 37, 0xFFFF8020, 0xFF204080, 0xFF203F5F},
        // Half red and half green: each keeps 64 outside the overlap, which takes yellow's 64.
        {"srcXor of half pixels", 34, 0x80800000, 0x80008000, 0xBF808000},
    };
    for (const Case& test : cases)
        EXPECT_EQ(QVGLegacyInkCombine(test.code, test.source, test.destination), test.expected)
            << test.what;
}

TEST(LegacyInksTest, CoverageBlendsTheResultWithTheDestination) {
    EXPECT_EQ(QVGLegacyInkCombineAt(43, 0xFF000000, 0xFF204080, 0), 0xFF204080u);
    EXPECT_EQ(QVGLegacyInkCombineAt(43, 0xFF000000, 0xFF204080, 255), 0xFFFFFFFFu);
    EXPECT_EQ(QVGLegacyInkCombineAt(43, 0xFF000000, 0xFF000000, 128), 0xFF808080u);
    // Codes outside the legacy range are not these formulas: the destination stays.
    EXPECT_FALSE(QVGBlendModeIsLegacy(27));
    EXPECT_FALSE(QVGBlendModeIsLegacy(54));
    EXPECT_EQ(QVGLegacyInkCombine(2, 0xFFFFFFFF, 0xFF204080), 0xFF204080u);
}

}  // namespace
