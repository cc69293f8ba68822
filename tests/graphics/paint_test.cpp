/*
 * Checks paint creation by reading the fields of the objects that come back: packed colours,
 * gradient stops, the class chosen for a kind and filter, and the image behind a pattern. The
 * gradient tests feed one red-to-blue ramp through the creation call and downcast the returned
 * reference to see what was built. A created paint comes back through the last argument and is
 * released by the test, before the variable is reused where one serves several calls.
 */
#include "graphics/paint.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/backend.h"
#include "graphics_fixture.h"

namespace {

// Packed with alpha in the top byte, then red, green and blue.
constexpr QVGColor kRed = 0xFFFF0000;
constexpr QVGColor kBlue = 0xFF0000FF;

class PaintTest : public GraphicsTest {};

TEST_F(PaintTest, SolidComponentsAreScaledLimitedAndTruncated) {
    QVGPaintRef paint = nullptr;
    // 1.2 is limited to 1 and gives FF, -0.5 is limited to 0, and 0.5 * 255 = 127.5 is cut to 7F;
    // rounding would give 80.
    ASSERT_TRUE(QVGSolidPaintCreateWithRGBA(1.2f, -0.5f, 0.5f, 1, paint));
    EXPECT_EQ(static_cast<QVGSolidPaint*>(paint)->color, 0xFFFF007Fu);
    QVGPaintRelease(paint);
    ASSERT_NE(QVGGetDefaultPaint(), nullptr);
    EXPECT_EQ(static_cast<QVGSolidPaint*>(QVGGetDefaultPaint())->color, 0xFF000000u);
}

TEST_F(PaintTest, FloatColorRampsPackTheirStops) {
    const float offsets[2] = {0, 1};
    // Components run red, green, blue, alpha, while the packed colour puts alpha first. The second
    // stop becomes 7F7FFF00: its red stays 7F beside an alpha of 7F, so the ramp is not
    // premultiplied.
    const float colors[8] = {1, 0, 0, 1, 0.5f, 2, -1, 0.5f};
    QVGGradientRampRef ramp = nullptr;
    ASSERT_TRUE(QVGGradientRampCreateWithFloatColors(offsets, colors, 2, ramp));
    EXPECT_EQ(ramp->colors[0], kRed);
    EXPECT_EQ(ramp->colors[1], 0x7F7FFF00u);
    ramp->Release();
}

// One row of creation arguments (kind to repeats) with the stops, axis length and spread they must
// produce. The axis is a linear gradient's end x or a radial one's radius.
struct Expansion {
    const char* name;
    QVGGradientKind kind;
    bool mirror;
    bool wrap;
    int32_t repeats;
    std::vector<float> offsets;
    std::vector<QVGColor> colors;
    float axis;
    QVGGradientSpread spread;
};

TEST_F(PaintTest, StopsAreExpandedForRepeatsAndMirrors) {
    const float third = 1.0f / 3, two_thirds = 2.0f / 3;
    // Copy i of n places a stop at (i + offset) / n, so with three copies the blue end of the
    // first and the start of the second both sit at 1/3, a hard edge. Mirroring reverses the odd
    // copies. With wrapping, a mirrored ramp stores just one forward and backward pair and leaves
    // the rest to the repeat spread: for 4 repeats the axis shrinks to 2/4 = 0.5.
    const Expansion cases[] = {
        {"repeat 3",
         0,
         false,
         false,
         3,
         {0, third, third, two_thirds, two_thirds, 1},
         {kRed, kBlue, kRed, kBlue, kRed, kBlue},
         1,
         kQVGGradientSpreadPad},
        {"mirrored repeat 3",
         0,
         true,
         false,
         3,
         {0, third, third, two_thirds, two_thirds, 1},
         {kRed, kBlue, kBlue, kRed, kRed, kBlue},
         1,
         kQVGGradientSpreadPad},
        {"wrapped mirror 2",
         0,
         true,
         true,
         2,
         {0, 0.5f, 0.5f, 1},
         {kRed, kBlue, kBlue, kRed},
         1,
         kQVGGradientSpreadRepeat},
        {"wrapped mirror 4",
         1,
         true,
         true,
         4,
         {0, 0.5f, 0.5f, 1},
         {kRed, kBlue, kBlue, kRed},
         0.5f,
         kQVGGradientSpreadRepeat},
        {"mirror alone", 0, true, false, 0, {0, 1}, {kRed, kBlue}, 1, kQVGGradientSpreadPad},
        {"plain wrap", 0, false, true, 1, {0, 1}, {kRed, kBlue}, 1, kQVGGradientSpreadRepeat},
    };
    const float offsets[2] = {0, 1};
    const QVGColor colors[2] = {kRed, kBlue};
    for (const Expansion& c : cases) {
        SCOPED_TRACE(c.name);
        QVGPaintRef paint = nullptr;
        ASSERT_TRUE(QVGGradientPaintCreate(c.kind, offsets, colors, 2, c.mirror, c.wrap, c.repeats,
                                           QVGAffineTransformMakeIdentity(), 0, paint));
        auto* gradient = dynamic_cast<QVGGradientPaint*>(paint);
        ASSERT_NE(gradient, nullptr);
        EXPECT_EQ(gradient->spread, c.spread);
        // Must stop the test on a mismatch, since the loop below indexes the ramp by the expected
        // size.
        ASSERT_EQ(gradient->ramp->count, c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_FLOAT_EQ(gradient->ramp->offsets[i], c.offsets[i]) << i;
            EXPECT_EQ(gradient->ramp->colors[i], c.colors[i]) << i;
        }
        if (auto* linear = dynamic_cast<QVGLinearGradientPaint*>(paint)) {
            EXPECT_FLOAT_EQ(linear->end.x, c.axis);
        } else {
            auto* radial = dynamic_cast<QVGRadialGradientPaint*>(paint);
            ASSERT_NE(radial, nullptr);
            EXPECT_FLOAT_EQ(radial->radius, c.axis);
        }
        QVGPaintRelease(paint);
    }
}

TEST_F(PaintTest, KindsFiltersAndCountsChooseThePaint) {
    const float offsets[2] = {0, 1};
    const QVGColor colors[2] = {kRed, kBlue};
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    QVGPaintRef paint = nullptr;

    ASSERT_TRUE(QVGGradientPaintCreate(3, offsets, colors, 2, false, false, 1, identity, 0, paint));
    EXPECT_NE(dynamic_cast<QVGGeneralizedGradientPaint*>(paint), nullptr);
    QVGPaintRelease(paint);
    // Kind 0 gave a linear paint with filter 0; a filter of 1 moves it to the generalized class,
    // which keeps the original kind.
    ASSERT_TRUE(QVGGradientPaintCreate(0, offsets, colors, 2, false, false, 1, identity, 1, paint));
    auto* generalized = dynamic_cast<QVGGeneralizedGradientPaint*>(paint);
    ASSERT_NE(generalized, nullptr);
    EXPECT_EQ(generalized->kind, 0);
    EXPECT_EQ(generalized->filter, 1);
    QVGPaintRelease(paint);
    ASSERT_TRUE(QVGGradientPaintCreate(2, offsets, colors, 2, false, false, 1, identity, 0, paint));
    EXPECT_NE(dynamic_cast<QVGSweepGradientPaint*>(paint), nullptr);
    QVGPaintRelease(paint);

    // Starts from a non-null paint, so the null check proves that the call itself cleared it. An
    // unknown kind counts as success without a paint.
    paint = QVGGetDefaultPaint();
    EXPECT_TRUE(
        QVGGradientPaintCreate(-1, offsets, colors, 2, false, false, 1, identity, 0, paint));
    EXPECT_EQ(paint, nullptr);
    // A negative count, or one whose ramp would not fit 32 bits of stops, fails.
    EXPECT_FALSE(
        QVGGradientPaintCreate(0, offsets, colors, 2, false, false, -1, identity, 0, paint));
    // Four stops are needed to overflow: 4 * INT32_MAX is 8589934588, past the 32-bit limit of
    // 4294967295, whereas two stops would give 4294967294 and still fit.
    const float four[4] = {0, 0.25f, 0.5f, 1};
    const QVGColor four_colors[4] = {kRed, kBlue, kRed, kBlue};
    EXPECT_FALSE(QVGGradientPaintCreate(0, four, four_colors, 4, false, false, INT32_MAX, identity,
                                        0, paint));
}

TEST_F(PaintTest, PatternsRetainTheirImage) {
    uint32_t pixels[4] = {kRed, kBlue, kBlue, kRed};
    QVGRaster raster{kQVGRasterFormatPremultiplied, 2, 2, 8, pixels};
    QVGImageRef image = nullptr;
    ASSERT_TRUE(QVGImageCreateWithRaster(raster, image));
    QVGPaintRef paint = nullptr;
    ASSERT_TRUE(QVGPatternPaintCreate(image, QVGAffineTransformMakeIdentity(), 0, paint));
    // Dropped before the paint is applied, so the pattern below can be made only if the paint
    // holds its own reference to the image.
    QVGImageRelease(image);
    QVGRasterPaint applied{QVGAffineTransformMakeIdentity(), {0, 0, 4, 4}, nullptr};
    ASSERT_TRUE(paint->Apply(applied));
    ASSERT_NE(applied.pattern, nullptr);
    EXPECT_EQ(cairo_pattern_get_extend(applied.pattern), CAIRO_EXTEND_REPEAT);
    // The pattern that Apply hands over belongs to the caller, separately from the paint.
    cairo_pattern_destroy(applied.pattern);
    QVGPaintRelease(paint);
}

}  // namespace
