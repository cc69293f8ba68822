/*
 * Checks how the graphics library's numeric codes and raster descriptions turn into cairo's
 * operators, styles and image surfaces. Blending is tested by result: one pixel is painted through
 * cairo and each channel is compared with a formula worked out separately. The style codes and
 * premultiplication are checked against tables that include values out of range. The raster tests
 * look at the surface's format, its pixels and whether it uses the caller's buffer, which tells
 * who must keep or free that memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/backend.h"
#include "graphics_fixture.h"

namespace {

using GraphicsRasterTest = GraphicsTest;

// Premultiplied ARGB of one pixel after painting `source` onto `destination` with a blend code.
uint32_t Composite(QVGBlendMode mode, uint32_t destination, uint32_t source) {
    // The surface draws straight into this local array, so it is flushed and destroyed before the
    // result is read. The destination is stored premultiplied, as ARGB32 wants it, while the
    // source goes in with straight alpha, as cairo_set_source_rgba wants it.
    uint32_t pixels[1] = {destination};
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, 1, 1, 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, ((source >> 16) & 0xFF) / 255.0, ((source >> 8) & 0xFF) / 255.0,
                          (source & 0xFF) / 255.0, (source >> 24) / 255.0);
    cairo_set_operator(cr, QVGBlendModeToRasterMode(mode));
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return pixels[0];
}

// The Porter-Duff (and plus) results on premultiplied channels in 0..1.
double Expected(QVGBlendMode mode, double s, double as, double d, double ad) {
    // Works on one channel at a time and serves alpha too, when s is as and d is ad. For red in
    // the test below, source over gives 64 + 96 * (1 - 128/255), about 111.8.
    switch (mode) {
        case kQVGBlendModeClear:
            return 0;
        case kQVGBlendModeSourceIn:
            return s * ad;
        case kQVGBlendModeSourceOut:
            return s * (1 - ad);
        case kQVGBlendModeSourceAtop:
            return s * ad + d * (1 - as);
        case kQVGBlendModeDestinationOver:
            return d + s * (1 - ad);
        case kQVGBlendModeDestinationIn:
            return d * as;
        case kQVGBlendModeDestinationOut:
            return d * (1 - as);
        case kQVGBlendModeDestinationAtop:
            return d * as + s * (1 - ad);
        case kQVGBlendModeXor:
            return s * (1 - ad) + d * (1 - as);
        case kQVGBlendModePlusDarker:
        case kQVGBlendModePlusLighter:
            // Both plus modes are expected to add and stop at full. The test's alphas, 0.5 and
            // 0.6, reach 1.1 and are cut to 1.
            return std::min(1.0, s + d);
        case kQVGBlendModeMultiply:
            return s * d + s * (1 - ad) + d * (1 - as);
        case kQVGBlendModeScreen:
            return s + d - s * d;
        default:  // source over
            return s + d * (1 - as);
    }
}

TEST_F(GraphicsRasterTest, BlendCodesComposite) {
    // Premultiplied: destination alpha 0.6, source alpha 0.5.
    const uint32_t destination = 0x99604020, source = 0x80402010;
    // The run of ordinary codes is followed by some that should fall back to source over. The HSL
    // codes 24 and 27 are not in the list because they mix the channels, which Expected cannot do;
    // their operators are compared by name at the end.
    for (QVGBlendMode mode :
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 28, 99, -1, INT32_MIN}) {
        SCOPED_TRACE(mode);
        // cairo's source colour is unpremultiplied.
        uint32_t source_straight = 0x80000000;
        for (int shift : {16, 8, 0}) {
            // Divides by the source's alpha of 128, with 64 added to round. Red 0x40 gives (64 *
            // 255 + 64) / 128 = 128, and the whole colour becomes 0x80804020. A new alpha in
            // source means changing these numbers and the starting 0x80000000.
            uint32_t c = (source >> shift) & 0xFF;
            source_straight |= std::min<uint32_t>(255, (c * 255 + 64) / 128) << shift;
        }
        uint32_t got = Composite(mode, destination, source_straight);
        double as = (source >> 24) / 255.0, ad = (destination >> 24) / 255.0;
        for (int shift : {24, 16, 8, 0}) {
            double s = ((source >> shift) & 0xFF) / 255.0,
                   d = ((destination >> shift) & 0xFF) / 255.0;
            double want = Expected(mode, s, as, d, ad) * 255;
            // The 1.6 levels leave room for rounding to 8 bits, once in the straight source and
            // once in the result.
            EXPECT_NEAR(static_cast<double>((got >> shift) & 0xFF), want, 1.6) << "shift " << shift;
        }
    }
    // Codes that share a compositing, and the HSL modes that exist in their own right.
    EXPECT_EQ(QVGBlendModeToRasterMode(1), QVGBlendModeToRasterMode(2));
    EXPECT_EQ(QVGBlendModeToRasterMode(11), QVGBlendModeToRasterMode(12));
    EXPECT_EQ(QVGBlendModeToRasterMode(99), CAIRO_OPERATOR_OVER);
    EXPECT_EQ(QVGBlendModeToRasterMode(27), CAIRO_OPERATOR_HSL_LUMINOSITY);
    EXPECT_EQ(QVGBlendModeToRasterMode(24), CAIRO_OPERATOR_HSL_HUE);
}

TEST_F(GraphicsRasterTest, CodesAndTheirFallbacks) {
    // One code is fed to five unrelated conversions, so a row has no meaning as a whole. Code 3
    // still names a filter but is past the end for joins and caps, which fall back to miter and
    // butt. The row for -7 shows the fallback in each column.
    struct Case {
        int32_t code;
        cairo_fill_rule_t fill;
        cairo_line_join_t join;
        cairo_line_cap_t cap;
        cairo_filter_t filter;
        bool stippled;
    } cases[] = {
        {0, CAIRO_FILL_RULE_WINDING, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_CAP_BUTT,
         CAIRO_FILTER_NEAREST, false},
        {1, CAIRO_FILL_RULE_EVEN_ODD, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND,
         CAIRO_FILTER_BILINEAR, true},
        {2, CAIRO_FILL_RULE_EVEN_ODD, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_SQUARE,
         CAIRO_FILTER_GOOD, false},
        {3, CAIRO_FILL_RULE_EVEN_ODD, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_BUTT, CAIRO_FILTER_BEST,
         false},
        {-7, CAIRO_FILL_RULE_EVEN_ODD, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_BUTT,
         CAIRO_FILTER_NEAREST, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(QVGFillRuleToRaster(c.code), c.fill);
        EXPECT_EQ(QVGJoinStyleToRaster(c.code), c.join);
        EXPECT_EQ(QVGCapStyleToRaster(c.code), c.cap);
        EXPECT_EQ(QVGImageFilterToRaster(c.code), c.filter);
        EXPECT_EQ(QVGPaintStyleIsStippled(c.code), c.stippled);
    }
}

TEST_F(GraphicsRasterTest, Premultiplication) {
    // The products are rounded, not cut off: 100 * 127 / 255 is 49.8 and gives 50, and 200 * 10 /
    // 255 is 7.8 and gives 8.
    struct Case {
        uint32_t alpha, channel, want;
    } cases[] = {
        {128, 255, 128}, {255, 200, 200}, {0, 255, 0}, {1, 255, 1}, {127, 100, 50}, {10, 200, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " " << c.channel);
        EXPECT_EQ(QVGPremultiplyChannel(c.channel, c.alpha), c.want);
    }
    // Alpha stays as it is and red becomes 255 * 128 / 255 = 0x80.
    EXPECT_EQ(QVGPremultiplyPixel(0x80FF0000), 0x80800000u);
}

uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    // Flushing brings any pending drawing into memory first. The offset uses the surface's own
    // stride and 4 bytes a pixel, so this is not for A8 masks.
    cairo_surface_flush(surface);
    uint32_t pixel;
    std::memcpy(
        &pixel,
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x,
        4);
    return pixel;
}

void* CopyToBlock(const std::vector<uint32_t>& pixels) {
    // An adopted buffer is freed along with its surface, so it has to come from the library's
    // allocator and cannot be a vector's storage.
    void* block = nullptr;
    EXPECT_TRUE(QVMemoryAllocateCopy(pixels.data(), pixels.size() * 4, block));
    return block;
}

TEST_F(GraphicsRasterTest, RasterToBitmapFormatsAndHoldingModes) {
    // A 2 by 2 picture. The half transparent first pixel tells premultiplied from straight alpha,
    // while the opaque last one must come out the same in each format.
    std::vector<uint32_t> pixels = {0x80FF0000, 0xFF00FF00, 0x00123456, 0xFF0000FF};
    // Format 2 has straight alpha and must be converted. In place that forces a copy, since the
    // caller's pixels may not change, but an adopted buffer can be converted where it is and is
    // still shared.
    struct Case {
        QVGRasterFormat format;
        QVGPixelMode mode;
        cairo_format_t want_format;
        bool shares;     // the surface draws from the raster's own buffer
        uint32_t first;  // the first pixel as the surface holds it
    } cases[] = {
        {0, kQVGPixelModeInPlace, CAIRO_FORMAT_RGB24, true, 0x80FF0000},
        {1, kQVGPixelModeInPlace, CAIRO_FORMAT_ARGB32, true, 0x80FF0000},
        {2, kQVGPixelModeInPlace, CAIRO_FORMAT_ARGB32, false, 0x80800000},
        {1, kQVGPixelModeCopy, CAIRO_FORMAT_ARGB32, false, 0x80FF0000},
        {2, kQVGPixelModeCopy, CAIRO_FORMAT_ARGB32, false, 0x80800000},
        {1, kQVGPixelModeAdopt, CAIRO_FORMAT_ARGB32, true, 0x80FF0000},
        {2, kQVGPixelModeAdopt, CAIRO_FORMAT_ARGB32, true, 0x80800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " mode " << c.mode);
        // A new copy for each case, so that a write to the caller's pixels shows up in the
        // comparison below and cannot affect the next case.
        std::vector<uint32_t> mine = pixels;
        void* buffer = c.mode == kQVGPixelModeAdopt ? CopyToBlock(pixels) : mine.data();
        QVGRaster raster{c.format, 2, 2, 8, buffer};
        cairo_surface_t* surface = nullptr;
        ASSERT_TRUE(QVGRasterToBitmap(raster, c.mode, surface));
        EXPECT_EQ(cairo_image_surface_get_format(surface), c.want_format);
        EXPECT_EQ(cairo_image_surface_get_width(surface), 2);
        EXPECT_EQ(cairo_image_surface_get_height(surface), 2);
        EXPECT_EQ(cairo_image_surface_get_data(surface) == buffer, c.shares);
        EXPECT_EQ(PixelAt(surface, 0, 0), c.first);
        EXPECT_EQ(PixelAt(surface, 1, 1), 0xFF0000FFu);
        // A transparent unpremultiplied pixel loses its colour.
        EXPECT_EQ(PixelAt(surface, 0, 1), c.format == 2 ? 0u : 0x00123456u);
        if (c.mode != kQVGPixelModeAdopt) {
            EXPECT_EQ(mine, pixels) << "the raster is left alone";
        }
        cairo_surface_destroy(surface);  // frees an adopted buffer (the leak checker sees it)
    }
}

TEST_F(GraphicsRasterTest, MasksAndRefusedRasters) {
    // Row bytes 3 are not a multiple of 4: copied, even in place.
    uint8_t mask[6] = {1, 2, 3, 4, 5, 6};
    // Codes 7 and -1 give the same surface as 3, so an unknown format is read as a mask.
    for (QVGRasterFormat format : {3, 7, -1}) {
        QVGRaster raster{format, 3, 2, 3, mask};
        cairo_surface_t* surface = nullptr;
        ASSERT_TRUE(QVGRasterToBitmap(raster, kQVGPixelModeInPlace, surface));
        EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_A8);
        EXPECT_NE(cairo_image_surface_get_data(surface), mask);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        EXPECT_EQ(data[2], 3);
        // The second row starts at the surface's stride, although its bytes begin at index 3 in
        // the mask. A copy made in one block would put the 4 in the wrong place.
        EXPECT_EQ(data[stride], 4);
        cairo_surface_destroy(surface);
    }
    uint8_t aligned[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    QVGRaster in_place{3, 3, 2, 4, aligned};
    cairo_surface_t* surface = nullptr;
    ASSERT_TRUE(QVGRasterToBitmap(in_place, kQVGPixelModeInPlace, surface));
    // With 4 bytes a row the stride suits cairo, so the buffer is used directly and the fourth
    // byte of each row is padding.
    EXPECT_EQ(cairo_image_surface_get_data(surface), aligned);
    cairo_surface_destroy(surface);

    uint32_t pixel = 0;
    // Two pixels of 4 bytes need 8 bytes a row, so 4 is too few. The last entry has the right row
    // bytes, 40000 * 4, and fails for its width alone. A single pixel is enough behind them, as a
    // refused raster is not to be read.
    QVGRaster refused[] = {
        {1, 2, 2, 4, &pixel},           // rows overlap
        {1, 2, 2, 8, nullptr},          // no pixels
        {1, 40000, 1, 160000, &pixel},  // wider than cairo's surfaces
    };
    for (const QVGRaster& raster : refused)
        for (QVGPixelMode mode : {kQVGPixelModeInPlace, kQVGPixelModeCopy})
            EXPECT_FALSE(QVGRasterToBitmap(raster, mode, surface));
    // An empty raster is a surface of no pixels.
    QVGRaster empty{1, 0, 0, 0, nullptr};
    // Null pixels are accepted here because there are none to read, unlike in the refused 2 by 2
    // raster. The result is still a real surface that has to be destroyed.
    ASSERT_TRUE(QVGRasterToBitmap(empty, kQVGPixelModeCopy, surface));
    EXPECT_EQ(cairo_image_surface_get_width(surface), 0);
    cairo_surface_destroy(surface);
}

}  // namespace
