/*
 * Draws small scenes into a 64 by 64 context and checks single pixels, the current state or the
 * whole surface. Expected values come from arithmetic on edges and opacities, or from cairo
 * drawing the same scene directly. The fixtures build on each other: the base one owns the
 * context, and two more add a test image and layer effects. A drawing error shows as a context
 * that is no longer valid, and it stays so, which is why tests that provoke one do so near their
 * end or take a new context.
 */
#include "graphics/context.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "graphics_fixture.h"

namespace {

constexpr uint32_t kSide = 64;

class ContextTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(QVGContextCreate(kSide, kSide, true, m_context));
    }
    void TearDown() override {
        QVGContextRelease(m_context);
        GraphicsTest::TearDown();
    }
    // The index assumes rows of 64 pixels without padding, and both coordinates must lie in 0 to
    // 63. Values are premultiplied ARGB, so half-opaque red reads 0x7F7F0000.
    uint32_t Pixel(int32_t x, int32_t y) const {
        const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(m_context));
        return pixels[y * kSide + x];
    }
    // Filling also clears the current path, so successive calls do not add up their rectangles.
    void FillRect(QVGRectangle r) {
        QVGContextAddRectangle(m_context, r);
        QVGContextFill(m_context);
    }
    // Raw cairo's drawing of the same scene over a cleared surface of the same size.
    template <typename Draw>
    std::vector<uint32_t> Cairo(Draw draw) {
        // A new image surface starts out fully transparent, like the context it is compared with.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        draw(cr);
        cairo_destroy(cr);
        // Cairo may hold back drawing; the flush is needed before the bytes are read directly.
        cairo_surface_flush(surface);
        std::vector<uint32_t> pixels(kSide * kSide);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        // Cairo chooses the stride, so rows are copied one at a time and not as a single block.
        int stride = cairo_image_surface_get_stride(surface);
        for (uint32_t y = 0; y < kSide; ++y)
            std::memcpy(&pixels[y * kSide], data + y * stride, kSide * 4);
        cairo_surface_destroy(surface);
        return pixels;
    }
    // Returns a copy, which lets a test keep one drawing to compare with a later one.
    std::vector<uint32_t> Ours() const {
        const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(m_context));
        return std::vector<uint32_t>(pixels, pixels + kSide * kSide);
    }
    QVGContextRef m_context = nullptr;
};

// The largest gap in any of the four 8-bit channels: 0xFF000000 against 0xFE000002 gives 2. Both
// images must have the same size, since the loop runs over the first.
int MaxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
            worst = std::max(worst, d < 0 ? -d : d);
        }
    return worst;
}

TEST_F(ContextTest, FreshStateHasItsDefaults) {
    const QVGContextState* state = QVGContextGetState(m_context);
    EXPECT_EQ(state->fill_paint, QVGGetDefaultPaint());
    EXPECT_EQ(state->stroke_paint, nullptr);
    EXPECT_EQ(state->stroke_width, 0);
    EXPECT_EQ(state->join_style, kQVGJoinStyleBevel);
    EXPECT_EQ(state->cap_style, kQVGCapStyleButt);
    EXPECT_EQ(state->miter_limit, 0);
    EXPECT_FALSE(state->antialias);
    EXPECT_EQ(state->opacity, 1);
    EXPECT_EQ(state->blend_mode, kQVGBlendModeSourceOver);
    EXPECT_FALSE(QVGContextIsOpaque(m_context));
    EXPECT_EQ(QVGContextGetWidth(m_context), kSide);

    // Strokes nothing, fills opaque black.
    QVGContextAddRectangle(m_context, {4, 4, 8, 8});
    QVGContextStroke(m_context);
    EXPECT_EQ(Pixel(4, 4), 0u);
    FillRect({4, 4, 8, 8});
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    // Rectangles leave out their far edge: 4 + 8 = 12 is the first pixel not painted.
    EXPECT_EQ(Pixel(12, 12), 0u);
    EXPECT_TRUE(QVGContextIsValid(m_context));
}

TEST_F(ContextTest, SettersClampOpacities) {
    // NaN fails every ordinary range comparison, so it needs its own outcome: opacity 1, while -3
    // goes to 0 and 7 to 1.
    QVGContextSetOpacity(m_context, std::nanf(""));
    EXPECT_EQ(QVGContextGetState(m_context)->opacity, 1);
    QVGContextSetOpacity(m_context, -3);
    EXPECT_EQ(QVGContextGetState(m_context)->opacity, 0);
    QVGContextSetFillOpacity(m_context, 7);
    EXPECT_EQ(QVGContextGetState(m_context)->fill_opacity, 1);
    const float offsets[2] = {0, 1};
    const QVGColor colors[2] = {0xFFFF0000, 0xFF0000FF};
    // A first argument of -1 leaves the fill paint null.
    QVGContextSetFillGradient(m_context, -1, offsets, colors, 2, false, false, 1,
                              QVGAffineTransformMakeIdentity(), 0);
    EXPECT_EQ(QVGContextGetState(m_context)->fill_paint, nullptr);
    QVGContextSetFillGradient(m_context, 0, offsets, colors, 2, false, false, -2,
                              QVGAffineTransformMakeIdentity(), 0);
    EXPECT_FALSE(QVGContextIsValid(m_context));
}

TEST_F(ContextTest, SaveAndRestoreKeepStatesAndLayerBases) {
    QVGContextSave(m_context);
    QVGContextSetFillRGBAColor(m_context, 1, 0, 0, 1);
    QVGContextTranslateCTM(m_context, 10, 0);
    QVGContextScaleCTM(m_context, 2, 2);
    // The transform set last acts on the point first: (1, 1) is scaled to (2, 2), then moved to
    // (12, 2). The other order would give x = 22.
    QVGPoint p = QVGPointApplyAffineTransform({1, 1}, QVGContextGetDeviceTransform(m_context));
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 2);
    QVGContextRestore(m_context);
    EXPECT_EQ(QVGContextGetState(m_context)->fill_paint, QVGGetDefaultPaint());

    QVGContextSetOpacity(m_context, 0.5f);
    QVGContextBegin(m_context, false);
    const QVGContextState* inside = QVGContextGetState(m_context);
    // Inside the layer, opacity starts again at 1, because the 0.5 is applied when the layer is
    // composited; keeping it would fade the drawing twice.
    EXPECT_EQ(inside->opacity, 1);
    QVGContextRestore(m_context);  // never pops the layer's first state
    // Compares pointers: the very same state must still be on top, not an equal one.
    EXPECT_EQ(QVGContextGetState(m_context), inside);
    QVGContextEnd(m_context);
    EXPECT_TRUE(QVGContextIsValid(m_context));

    // Outside a layer, with no save left to undo, a restore invalidates the context, and the fill
    // that follows draws nothing.
    QVGContextRestore(m_context);
    EXPECT_FALSE(QVGContextIsValid(m_context));
    FillRect({0, 0, 10, 10});
    EXPECT_EQ(Pixel(1, 1), 0u);
}

TEST_F(ContextTest, LayersCompositeAtTheirOpacity) {
    // Without force at opacity 1 only a count: the drawing lands at once.
    QVGContextBegin(m_context, false);
    FillRect({0, 0, 4, 4});
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    QVGContextEnd(m_context);

    QVGContextSetOpacity(m_context, 0.5f);
    QVGContextBegin(m_context, false);
    QVGContextSetFillRGBAColor(m_context, 1, 0, 0, 1);
    FillRect({10, 10, 10, 10});
    // The pixels read here are the base surface's, which the layer does not touch until it ends.
    EXPECT_EQ(Pixel(12, 12), 0u);
    QVGContextEnd(m_context);
    // 255 × 0.5 is cut to 127, or 0x7F, in alpha and, through premultiplication, in red.
    EXPECT_EQ(Pixel(12, 12), 0x7F7F0000u);
    EXPECT_EQ(Pixel(25, 25), 0u);
    // The red set inside the layer goes away with the layer's state.
    EXPECT_EQ(QVGContextGetState(m_context)->fill_paint, QVGGetDefaultPaint());
}

TEST_F(ContextTest, ClipsBoundsAndLayersAgree) {
    QVGContextRef big = nullptr;
    ASSERT_TRUE(QVGContextCreate(200, 200, true, big));
    QVGContextScaleCTM(big, 2, 2);
    // Clip bounds are reported in user space: 200 device pixels at scale 2 are 100 units.
    QVGRectangle bounds = QVGContextGetClipBounds(big);
    EXPECT_FLOAT_EQ(bounds.width, 100);
    EXPECT_FLOAT_EQ(bounds.height, 100);
    QVGContextRelease(big);

    // A translation inside a layer whose clip starts at (20, 10) draws where it would outside.
    QVGContextClipToRect(m_context, {20, 10, 30, 30});
    QVGContextSetOpacity(m_context, 0.5f);
    QVGContextBegin(m_context, true);
    QVGContextTranslateCTM(m_context, 5, 5);
    FillRect({20, 10, 2, 2});
    QVGContextEnd(m_context);
    // The square at (20, 10) moves by (5, 5), so it covers 25 to 26 across and 15 to 16 down.
    // Forgetting the layer's own origin would shift it by (20, 10).
    EXPECT_EQ(Pixel(25, 15), 0x7F000000u);
    EXPECT_EQ(Pixel(24, 14), 0u);
    EXPECT_EQ(Pixel(27, 17), 0u);
    // The replayed clip holds inside the layer too.
    QVGContextSetOpacity(m_context, 1);
    // The `true` forces a real layer even at opacity 1, where otherwise just a count would be
    // kept.
    QVGContextBegin(m_context, true);
    FillRect({0, 0, 64, 64});
    QVGContextEnd(m_context);
    // The clip spans 20 to 49 across, so x = 19 is the last column outside it.
    EXPECT_EQ(Pixel(19, 20), 0u);
    EXPECT_EQ(Pixel(20, 20), 0xFF000000u);
}

TEST_F(ContextTest, RegionClipsFollowTheTransform) {
    QVGRegionRef region = nullptr;
    ASSERT_TRUE(QVGRegionCreate(region));
    ASSERT_TRUE(QVGRegionSetRect(region, {2, 2, 4, 4}));
    QVGContextScaleCTM(m_context, 2, 2);
    // The region is transformed when the clip is set: 2 to 6 becomes 4 to 12 at scale 2.
    // Destroying the region and resetting the transform afterwards must not alter the clip.
    QVGContextClipToRegion(m_context, region);
    QVGRegionDestroy(region);
    QVGContextResetCTM(m_context);
    // Fills the whole surface, so that the edges checked below can come from the clip alone.
    FillRect({0, 0, 64, 64});
    EXPECT_EQ(Pixel(3, 3), 0u);
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(11, 11), 0xFF000000u);
    EXPECT_EQ(Pixel(12, 12), 0u);
}

TEST_F(ContextTest, CurrentPathRules) {
    QVGContextFill(m_context);  // no path: nothing
    EXPECT_TRUE(QVGContextIsValid(m_context));
    QVGContextSetFillNone(m_context);
    // With no fill paint nothing is drawn, yet the path is still used up.
    FillRect({0, 0, 8, 8});
    EXPECT_EQ(Pixel(1, 1), 0u);
    QVGContextBeginPath(m_context);  // the fill cleared the path
    EXPECT_TRUE(QVGContextIsValid(m_context));
    QVGContextAddDot(m_context, {1, 1});
    QVGPathRef copy = nullptr;
    QVGContextCopyPath(m_context, copy);
    QVGRectangle bounds;
    ASSERT_TRUE(QVGPathGetBounds(copy, bounds));
    // A dot is a shape 0.25 units wide.
    EXPECT_FLOAT_EQ(bounds.width, 0.25f);
    QVGPathRelease(copy);
    // Copying left the dot in the current path, and beginning a new path over an unfinished one
    // invalidates the context.
    QVGContextBeginPath(m_context);
    EXPECT_FALSE(QVGContextIsValid(m_context));

    QVGContextRef other = nullptr;
    ASSERT_TRUE(QVGContextCreate(4, 4, false, other));
    EXPECT_TRUE(QVGContextIsOpaque(other));
    // Copying when there is no path is an error as well. It needs a context of its own, since the
    // first is already invalid.
    QVGContextCopyPath(other, copy);
    EXPECT_FALSE(QVGContextIsValid(other));
    QVGContextRelease(other);
}

TEST_F(ContextTest, FillsAndStrokesMatchCairo) {
    QVGContextSetFillRGBAColor(m_context, 0, 0.5f, 1, 1);
    FillRect({3, 5, 20, 11});
    QVGContextSetStrokeRGBAColor(m_context, 1, 0, 0, 1);
    QVGContextSetStrokeWidth(m_context, 4);
    QVGContextAddRectangle(m_context, {30, 30, 20, 20});
    QVGContextStroke(m_context);
    // The comparison is exact, so cairo has to be set up like a fresh context: no antialiasing,
    // bevel joins in place of its default miter, and 127/255 where the context was given 0.5.
    std::vector<uint32_t> expected = Cairo([](cairo_t* cr) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgba(cr, 0, 127 / 255.0, 1, 1);
        cairo_rectangle(cr, 3, 5, 20, 11);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_set_line_width(cr, 4);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        cairo_rectangle(cr, 30, 30, 20, 20);
        cairo_stroke(cr);
    });
    EXPECT_EQ(Ours(), expected);
}

TEST_F(ContextTest, AntialiasedCurvesAreWithinOneLevelOfCairo) {
    QVGContextSetShouldAntialias(m_context, true);
    QVGContextAddEllipse(m_context, {32, 32}, {20, 13}, 0);
    QVGContextFill(m_context);
    std::vector<uint32_t> expected = Cairo([](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, 32, 32);
        cairo_scale(cr, 20, 13);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        // Restoring before the fill drops the scale but keeps the path, whose points were already
        // transformed as they were added.
        cairo_restore(cr);
        cairo_fill(cr);
    });
    // The two curves need not be built from the same segments, so edge coverage may differ by one
    // level.
    EXPECT_LE(MaxChannelDifference(Ours(), expected), 1);
}

TEST_F(ContextTest, OddDashListsAreDoubled) {
    const float dashes[3] = {3, 2, 5};
    QVGContextSetStrokeRGBAColor(m_context, 0, 0, 0, 1);
    QVGContextSetStrokeWidth(m_context, 2);
    QVGContextSetStrokeDashes(m_context, 1, dashes, 3);
    QVGContextAddLine(m_context, {2, 10}, {62, 10});
    QVGContextStroke(m_context);
    std::vector<uint32_t> expected = Cairo([](cairo_t* cr) {
        // With three lengths, dashes and gaps swap roles on the second pass: 3 on, 2 off, 5 on,
        // then 3 off, 2 on, 5 off. Phase 1 starts one unit into the first dash, so it covers x = 2
        // to 4.
        const double doubled[6] = {3, 2, 5, 3, 2, 5};
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 2);
        cairo_set_dash(cr, doubled, 6, 1);
        cairo_move_to(cr, 2, 10);
        cairo_line_to(cr, 62, 10);
        cairo_stroke(cr);
    });
    EXPECT_EQ(Ours(), expected);

    // Lengths that make no dash fail the stroke.
    const float zeros[2] = {0, 0};
    QVGContextSetStrokeDashes(m_context, 0, zeros, 2);
    QVGContextAddLine(m_context, {2, 20}, {62, 20});
    QVGContextStroke(m_context);
    EXPECT_FALSE(QVGContextIsValid(m_context));
}

TEST_F(ContextTest, HairlinesAreOneDevicePixelWide) {
    QVGContextSetStrokeRGBAColor(m_context, 0, 0, 0, 1);
    QVGContextScaleCTM(m_context, 10, 10);
    // At scale 10, y = 2.05 lands on 20.5, the middle of pixel row 20, so the line does not
    // straddle two rows. The stroke width is still its default of 0; one that grew with the scale
    // would cover more rows.
    QVGContextAddLine(m_context, {0.5f, 2.05f}, {5.5f, 2.05f});
    QVGContextStroke(m_context);
    int covered = 0;
    // Counts down one column, so that a stray second row would be noticed.
    for (int32_t y = 0; y < int32_t(kSide); ++y)
        covered += Pixel(20, y) != 0;
    EXPECT_EQ(covered, 1);
    EXPECT_EQ(Pixel(20, 20), 0xFF000000u);
}

TEST_F(ContextTest, UnboundedModesChangeOnlyTheCoveredPixels) {
    FillRect({0, 0, 64, 64});
    QVGContextSetBlendMode(m_context, kQVGBlendModeSourceIn);
    QVGContextSetFillRGBAColor(m_context, 1, 0, 0, 1);
    FillRect({10, 10, 10, 10});
    // Source-in multiplies the source by the destination's alpha, which is full here, so the red
    // arrives unchanged.
    EXPECT_EQ(Pixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0xFF000000u);  // cairo's IN would have cleared it
}

TEST_F(ContextTest, StippledFillsDrawTheCheckerboard) {
    QVGContextSetFillPaintStyle(m_context, kQVGPaintStyleStippled);
    FillRect({10, 10, 4, 4});
    // Pixels whose x + y is odd are painted: 11 + 10 is, 10 + 10 and 11 + 11 are not.
    EXPECT_EQ(Pixel(10, 10), 0u);
    EXPECT_EQ(Pixel(11, 10), 0xFF000000u);
    EXPECT_EQ(Pixel(10, 11), 0xFF000000u);
    EXPECT_EQ(Pixel(11, 11), 0u);
}

TEST_F(ContextTest, GeneralizedGradientsFillThroughTheirSpans) {
    const float offsets[2] = {0, 1};
    const QVGColor colors[2] = {0xFFFF0000, 0xFF0000FF};
    // The transform puts gradient point (0, 0) at (32, 32) and (1, 0) at (62, 32), so the first
    // should be close to red and the second close to blue. The bounds are loose because pixel
    // centres lie half a pixel away from those points.
    QVGContextSetFillGradient(m_context, 3, offsets, colors, 2, false, false, 1,
                              QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(32, 32),
                                                       QVGAffineTransformMakeScale(30, 30)),
                              0);
    FillRect({0, 0, 64, 64});
    EXPECT_GT((Pixel(32, 32) >> 16) & 0xFF, 240u);
    EXPECT_GT(Pixel(62, 32) & 0xFF, 200u);
    EXPECT_EQ(Pixel(62, 32) >> 24, 0xFFu);
}

class ImageDrawTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // Gives neighbours different colours, so a sample from the wrong place shows. Pixel 11,
        // for example, has red 22, green 244 and blue 407 - 256 = 151: 0xFF16F497. Red reaches 198
        // at most and cannot spill into alpha.
        for (uint32_t i = 0; i < 100; ++i)
            m_pixels[i] = 0xFF000000 | (i * 2) << 16 | (255 - i) << 8 | ((i * 37) & 0xFF);
        // Rows are 10 pixels of 4 bytes, hence 40. The raster points into the fixture, which
        // outlives the image.
        QVGRaster raster{kQVGRasterFormatPremultiplied, 10, 10, 40, m_pixels};
        ASSERT_TRUE(QVGImageCreateWithRaster(raster, m_image));
    }
    void TearDown() override {
        QVGImageRelease(m_image);
        ContextTest::TearDown();
    }
    uint32_t m_pixels[100];
    QVGImageRef m_image = nullptr;
};

TEST_F(ImageDrawTest, TranslatedImagesAreCopiedPixelForPixel) {
    QVGContextTranslateCTM(m_context, 7, 3);
    // Even the high filter must not blur here: a move by whole pixels puts each source pixel
    // exactly on a target pixel.
    QVGContextDrawImage(m_context, m_image, {0, 0, 10, 10}, kQVGImageFilterHigh);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(Pixel(x + 7, y + 3), m_pixels[y * 10 + x]);
    EXPECT_EQ(Pixel(6, 3), 0u);
}

TEST_F(ImageDrawTest, FiltersResampleScaledImages) {
    QVGContextDrawImage(m_context, m_image, {0, 0, 20, 20}, kQVGImageFilterNone);
    std::vector<uint32_t> nearest = Ours();
    // The image is doubled, so the centre 3.5 maps back to 1.75, which lies in source column 1 and
    // row 1: index 11.
    EXPECT_EQ(Pixel(3, 3), m_pixels[11]);
    for (QVGImageFilter filter : {kQVGImageFilterMedium, kQVGImageFilterHigh}) {
        QVGContextRef other = nullptr;
        // A new context for each filter, so the result does not depend on what was drawn before.
        ASSERT_TRUE(QVGContextCreate(kSide, kSide, true, other));
        QVGContextDrawImage(other, m_image, {0, 0, 20, 20}, filter);
        const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(other));
        EXPECT_NE(std::vector<uint32_t>(pixels, pixels + kSide * kSide), nearest) << filter;
        QVGContextRelease(other);
    }
}

TEST_F(ImageDrawTest, MasksDrawInTheFillPaintAndOpacityScalesImages) {
    uint8_t mask[16];
    // Full coverage everywhere, so the fill colour must arrive unchanged.
    std::memset(mask, 255, sizeof mask);
    QVGRaster raster{kQVGRasterFormatAlphaMask, 4, 4, 4, mask};
    QVGContextSetFillRGBAColor(m_context, 0, 1, 0, 1);
    QVGContextDrawPixels(m_context, raster, {40, 40, 4, 4}, 0);
    EXPECT_EQ(Pixel(41, 41), 0xFF00FF00u);
    QVGContextSetOpacity(m_context, 0.5f);
    QVGContextDrawImage(m_context, m_image, {0, 0, 10, 10}, 0);
    // An opaque image at opacity 0.5 on a clear area leaves alpha 127.
    EXPECT_EQ(Pixel(0, 0) >> 24, 127u);
}

class EffectsTest : public ContextTest {
protected:
    QVGLayerEffects DropShadow(float size, float dx, float dy, bool knockout) {
        // Zeroing the struct switches every other effect off; tests then turn on what they need.
        QVGLayerEffects effects{};
        effects.has_drop_shadow = true;
        effects.drop_shadow = {0xFF0000FF, kQVGBlendModeSourceOver, size, 0, dx, dy, knockout};
        return effects;
    }
    // The painted red square stays at 10 to 20; `shape` changes just the area announced to the
    // layer.
    void Square(QVGLayerEffects effects, QVGRectangle shape = {10, 10, 10, 10}) {
        QVGContextBeginWithEffects(m_context, shape, effects);
        QVGContextSetFillRGBAColor(m_context, 1, 0, 0, 1);
        FillRect({10, 10, 10, 10});
        QVGContextEnd(m_context);
    }
};

TEST_F(EffectsTest, DropShadowsMoveTheShapeInTheirColour) {
    // The shadow is the square moved by 5, so it spans 15 to 25: pixel 24 is its last and 25 lies
    // outside. Where the two overlap, the source is on top.
    Square(DropShadow(0, 5, 5, false));
    EXPECT_EQ(Pixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(Pixel(22, 22), 0xFF0000FFu);
    EXPECT_EQ(Pixel(24, 24), 0xFF0000FFu);
    EXPECT_EQ(Pixel(25, 25), 0u);
    EXPECT_EQ(Pixel(22, 12), 0u);  // outside the layer's shape
}

TEST_F(EffectsTest, KnockoutRemovesTheShadowUnderTheShape) {
    QVGLayerEffects effects = DropShadow(0, 5, 5, true);
    // With the source drawn, red would cover the gap. Hiding it shows that (16, 16), inside both
    // square and shadow, was really cut out.
    effects.source_hidden = true;
    Square(effects);
    EXPECT_EQ(Pixel(16, 16), 0u);
    EXPECT_EQ(Pixel(22, 22), 0xFF0000FFu);
}

TEST_F(EffectsTest, HiddenSourcesDrawTheirEffectsAlone) {
    QVGLayerEffects effects = DropShadow(0, 5, 5, false);
    effects.source_hidden = true;
    Square(effects);
    // (12, 12) is in the square but not in the shadow, so it stays empty; (16, 16) is in both and
    // shows the shadow, as there is no knockout.
    EXPECT_EQ(Pixel(12, 12), 0u);
    EXPECT_EQ(Pixel(16, 16), 0xFF0000FFu);
}

TEST_F(EffectsTest, ColourOverlaysPaintEveryOpaquePixel) {
    QVGLayerEffects effects{};
    effects.has_color_overlay = true;
    effects.color_overlay_color = 0xFF00FF00;
    effects.color_overlay_blend_mode = kQVGBlendModeSourceOver;
    // The shape is larger than the square, so (30, 30) lies inside the layer but was not painted;
    // the overlay must leave it clear.
    Square(effects, {0, 0, 40, 40});
    EXPECT_EQ(Pixel(12, 12), 0xFF00FF00u);
    EXPECT_EQ(Pixel(30, 30), 0u);
}

TEST_F(EffectsTest, InnerShadowsAndGlowsDarkenTheEdges) {
    QVGLayerEffects effects{};
    effects.has_inner_shadow = true;
    effects.inner_shadow = {0xFF0000FF, kQVGBlendModeSourceOver, 0, 0, 2, 2, false};
    // The mask moved by 2 covers 12 to 22, so columns and rows 10 and 11 of the square take the
    // shadow and the rest stays red.
    Square(effects);
    // Kind 2 with size 0: the source where the moved mask does not cover it.
    EXPECT_EQ(Pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(Pixel(11, 11), 0xFF0000FFu);
    EXPECT_EQ(Pixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(Pixel(19, 19), 0xFFFF0000u);

    // The glow needs a clean surface. The new context takes the member's place, so TearDown
    // releases it.
    QVGContextRelease(m_context);
    ASSERT_TRUE(QVGContextCreate(kSide, kSide, true, m_context));
    effects = {};
    effects.has_inner_glow = true;
    effects.inner_glow = {0x80FFFFFF, kQVGBlendModeSourceOver, 0, 0, false};
    Square(effects);
    // Kind 1, size 0: q = 255 and m = 255, so the glow is (129 × 255) >> 8 = 128 over red.
    uint32_t centre = Pixel(15, 15);
    EXPECT_EQ(centre >> 24, 0xFFu);
    // Red has no blue of its own, so this channel shows the glow's share alone.
    EXPECT_EQ(centre & 0xFF, 128u);
}

TEST_F(EffectsTest, ShapesOutsideTheClipStillCastVisibleShadows) {
    QVGContextClipToRect(m_context, {30, 30, 34, 34});
    // The square at 10 to 20 misses the clip, but its shadow spans 25 to 35 and shows from 30 on.
    // Cropping the source to the clip before casting would lose it.
    Square(DropShadow(0, 15, 15, false));
    EXPECT_EQ(Pixel(31, 31), 0xFF0000FFu);
    EXPECT_EQ(Pixel(34, 34), 0xFF0000FFu);
    EXPECT_EQ(Pixel(35, 35), 0u);

    // An overlay alone outside the clip only counts a nesting.
    QVGLayerEffects effects{};
    effects.has_color_overlay = true;
    effects.color_overlay_color = 0xFF00FF00;
    QVGContextBeginWithEffects(m_context, {0, 0, 10, 10}, effects);
    // Taken inside the nesting and compared after its end: an equal pointer shows that no state
    // was pushed or popped.
    const QVGContextState* state = QVGContextGetState(m_context);
    QVGContextEnd(m_context);
    EXPECT_EQ(QVGContextGetState(m_context), state);
    EXPECT_TRUE(QVGContextIsValid(m_context));
}

}  // namespace
