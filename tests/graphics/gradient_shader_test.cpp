/*
 * Shades short horizontal spans of gradients and checks the resulting pixels. Each test builds a
 * colour ramp and a paint through the fixture, which then makes a shader context with an identity
 * device transform, so the paint's own transform alone decides where the gradient falls. The tests
 * cover padding, repeating, mirroring, hard edges, the gradient kinds, and transforms that are
 * singular or strongly scaled. Where the exact mix is not the point, only the dominant channel is
 * checked.
 */
#include "graphics/gradient_shader.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics_fixture.h"

namespace {

// Pixels hold alpha, red, green and blue from the top byte down. Both colours are opaque, so
// premultiplying leaves them unchanged and they can be compared directly with shaded pixels.
constexpr QVGColor kRed = 0xFFFF0000;
constexpr QVGColor kBlue = 0xFF0000FF;

uint32_t Red(uint32_t pixel) {
    return (pixel >> 16) & 0xFF;
}
uint32_t Blue(uint32_t pixel) {
    return pixel & 0xFF;
}

// Holds one paint at a time: Make replaces the paint of the call before, and Shade reads the
// current one, so Make has to come first. A pointer returned by Make is dead after the next Make.
class GradientShaderTest : public GraphicsTest {
protected:
    // A gradient of the stops over `transform` (gradient space to device pixels).
    QVGGeneralizedGradientPaint* Make(QVGGradientKind kind, std::vector<float> offsets,
                                      std::vector<QVGColor> colors, QVGAffineTransform transform,
                                      int32_t repeats = 1, bool mirror = false, bool wrap = false,
                                      int32_t filter = 0) {
        QVGGradientRampRef ramp = nullptr;
        // The check is an EXPECT because a fatal ASSERT returns without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(QVGGradientRampCreate(offsets.data(), colors.data(),
                                          static_cast<uint32_t>(offsets.size()), ramp));
        m_paint = std::make_unique<QVGGeneralizedGradientPaint>(ramp, 0, transform);
        m_paint->kind = kind;
        m_paint->repeat_count = repeats;
        m_paint->mirror = mirror;
        m_paint->wrap = wrap;
        m_paint->filter = filter;
        return m_paint.get();
    }
    std::vector<uint32_t> Shade(int32_t x, int32_t y, uint32_t count) {
        QVGGeneralizedGradientShaderContext context(*m_paint, QVGAffineTransformMakeIdentity());
        // The fill value marks pixels the shader did not write, which is how the test of an
        // unknown kind recognises that nothing was drawn.
        std::vector<uint32_t> span(count, 0x12345678);
        context.ShadeSpan(x, y, span.data(), count);
        return span;
    }
    // The paint goes before the base class stops the library. Left to the member's destructor it
    // would outlive that stop, since the fixture object is destroyed only after TearDown.
    void TearDown() override {
        m_paint.reset();
        GraphicsTest::TearDown();
    }
    std::unique_ptr<QVGGeneralizedGradientPaint> m_paint;
};

TEST_F(GradientShaderTest, LinearRampRunsRedToBlueAndPads) {
    Make(0, {0, 1}, {kRed, kBlue}, QVGAffineTransformMakeScale(256, 1));
    std::vector<uint32_t> span = Shade(0, 0, 256);
    EXPECT_EQ(span[0], kRed);
    // Red 0x80 and blue 0x7F add up to 255, as do 0x02 and 0xFD in the last pixel, which is not
    // yet pure blue.
    EXPECT_EQ(span[128], 0xFF80007Fu);  // the even mix
    EXPECT_EQ(span[255], 0xFF0200FDu);
    // Pixels outside 0 to 255 take the nearest end colour: x = -20 gives red, and the fourth pixel
    // from 300, x = 303, gives blue.
    EXPECT_EQ(Shade(-20, 3, 4)[0], kRed);
    EXPECT_EQ(Shade(300, 3, 4)[3], kBlue);
}

TEST_F(GradientShaderTest, WrapRepeatAndMirrorAdjustTheParameter) {
    // Two repeats share the 256 pixels, about 128 each. Pixel 128 still belongs to the end of the
    // first run, so the restart shows at 129.
    Make(0, {0, 1}, {kRed, kBlue}, QVGAffineTransformMakeScale(256, 1), 2, false, true);
    std::vector<uint32_t> twice = Shade(0, 0, 256);
    EXPECT_GT(Blue(twice[128]), 250u);
    EXPECT_EQ(twice[129], 0xFFFE0001u);  // the second run starts again at red
    EXPECT_GT(Blue(twice[255]), 250u);

    // Mirrored, the second run goes backwards: red at 0, blue near 128 and red again near 255.
    Make(0, {0, 1}, {kRed, kBlue}, QVGAffineTransformMakeScale(256, 1), 2, true, false);
    std::vector<uint32_t> mirrored = Shade(0, 0, 256);
    EXPECT_EQ(mirrored[0], kRed);
    EXPECT_GT(Blue(mirrored[128]), 250u);
    EXPECT_GT(Red(mirrored[255]), 250u);
    // Beyond the axis an even count pads with the first colour.
    EXPECT_EQ(Shade(400, 0, 1)[0], kRed);
}

TEST_F(GradientShaderTest, EqualOffsetsMakeAHardEdgeThatSupersamplingAverages) {
    Make(0, {0, 0.5f, 0.5f, 1}, {kRed, kRed, kBlue, kBlue}, QVGAffineTransformMakeScale(256, 1));
    std::vector<uint32_t> span = Shade(0, 0, 256);
    // The pixel at the shared offset still takes the colour before the edge; the next one takes
    // the colour after it.
    EXPECT_EQ(span[128], kRed);
    EXPECT_EQ(span[129], kBlue);

    // Sub-samples 32832 and 32960 of pixel 128 fall either side of the stop at 32898.
    Make(0, {0, 0.502f, 0.502f, 1}, {kRed, kRed, kBlue, kBlue}, QVGAffineTransformMakeScale(255, 1),
         1, false, false, 1);
    span = Shade(0, 0, 256);
    EXPECT_EQ(span[127], kRed);
    // One red and one blue sample average to 255 / 2 = 127 (0x7F) in each channel, rounded down,
    // while alpha stays 255.
    EXPECT_EQ(span[128], 0xFF7F007Fu);
    EXPECT_EQ(span[129], kBlue);
}

TEST_F(GradientShaderTest, RadialPadsBeyondItsRadiusUnlessItWraps) {
    QVGAffineTransform small = QVGAffineTransformMakeIdentity();
    // Under the identity the radius is one pixel, so x = 3 lies well outside it and pads with the
    // last colour. With wrapping, the parameter is brought back into the ramp instead, and the
    // pixel is no longer pure blue.
    Make(1, {0, 1}, {kRed, kBlue}, small);
    EXPECT_EQ(Shade(3, 0, 1)[0], kBlue);
    Make(1, {0, 1}, {kRed, kBlue}, small, 1, false, true);
    EXPECT_NE(Shade(3, 0, 1)[0], kBlue);
    Make(1, {0, 1}, {kRed, kBlue}, QVGAffineTransformMakeScale(100, 100));
    EXPECT_GT(Red(Shade(0, 0, 1)[0]), 250u);
}

TEST_F(GradientShaderTest, ConicalParameterStartsOnThePositiveAxis) {
    // The scale applies first, so the gradient's origin lands on device point (50, 50). The
    // samples lie about 40 pixels out, beyond the scaled radius of 10, yet do not pad, because the
    // parameter depends on the angle alone.
    QVGAffineTransform centred = QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(50, 50),
                                                          QVGAffineTransformMakeScale(10, 10));
    Make(2, {0, 1}, {kRed, kBlue}, centred);
    EXPECT_GT(Red(Shade(90, 50, 1)[0]), 250u);           // just below the axis: a small angle
    EXPECT_GT(Blue(Shade(90, 49, 1)[0]), 250u);          // just above it: almost a full turn
    // Device y grows downwards, so straight below the centre is a quarter turn, and 255 / 4 is
    // about 64.
    EXPECT_NEAR(int(Blue(Shade(50, 90, 1)[0])), 64, 2);  // a quarter turn
}

TEST_F(GradientShaderTest, OtherKindsShadeTheirParameters) {
    struct Case {
        QVGGradientKind kind;
        int32_t x, y;
        bool blue;
    };
    // Gradient coordinates are roughly (x - 10) / 40, so (60, 10) is near (1.25, 0) and (90, 90)
    // near (2, 2). That first point is blue for kind 3 but red for kind 6, which needs distance on
    // both axes to turn blue.
    const Case cases[] = {
        {3, 60, 10, true}, {3, 12, 11, false}, {5, 60, 11, false},
        {5, 90, 90, true}, {6, 60, 60, true},  {6, 60, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Make(c.kind, {0, 1}, {kRed, kBlue},
             QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(10, 10),
                                      QVGAffineTransformMakeScale(40, 40)));
        uint32_t pixel = Shade(c.x, c.y, 1)[0];
        EXPECT_EQ(Blue(pixel) > Red(pixel), c.blue) << std::hex << pixel;
    }
}

TEST_F(GradientShaderTest, SingularTransformsShadeTheFirstColourAndUnknownKindsNothing) {
    // A zero x scale has no inverse, so no pixel can be mapped back to a gradient position.
    Make(0, {0, 1}, {kRed, kBlue}, QVGAffineTransformMakeScale(0, 1));
    for (uint32_t pixel : Shade(5, 5, 8))
        EXPECT_EQ(pixel, kRed);
    Make(7, {0, 1}, {kRed, kBlue}, QVGAffineTransformMakeScale(256, 1));
    for (uint32_t pixel : Shade(5, 5, 8))
        EXPECT_EQ(pixel, 0x12345678u);
}

TEST_F(GradientShaderTest, TransparentStopsArePremultiplied) {
    // Red 255 at alpha 128 premultiplies to 128 (0x80). Both stops are equal, so the position on
    // the ramp does not matter.
    Make(0, {0, 1}, {0x80FF0000, 0x80FF0000}, QVGAffineTransformMakeScale(256, 1));
    EXPECT_EQ(Shade(0, 0, 1)[0], 0x80800000u);
}

// The 32-bit products of the inverse mapping overflow here.
TEST_F(GradientShaderTest, StronglyScaledTransformsMapWithoutOverflow) {
    Make(0, {0, 1}, {kRed, kBlue},
         QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(30000, 0),
                                  QVGAffineTransformMakeScale(40000, 40000)));
    // The context is built directly, not through Shade, so that its mapping steps can be read.
    QVGGeneralizedGradientShaderContext context(*m_paint, QVGAffineTransformMakeIdentity());
    // With 65536 for one gradient unit, a pixel step is 65536 / 40000 = 1.6384, kept as 1. The
    // centre of pixel 0 lies at (0.5 - 30000) / 40000 of a unit, about -49151.2, kept as -49151.
    EXPECT_EQ(context.du_dx, 1);
    EXPECT_EQ(context.dv_dy, 1);
    EXPECT_EQ(context.u_row, -49151);
}

}  // namespace
