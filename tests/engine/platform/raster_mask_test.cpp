// A window's shape mask applied to drawn pixels, and rectangles cleared.
#include "engine/platform/raster_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Checks how a mask of one byte a pixel is laid over 32-bit pixels and how rectangles are zeroed,
// against words worked out by hand or by the narrow row routine. Each test fills a Pixels, takes a
// QVGRaster that points into its words, runs the platform call on that raster and reads the words
// back. The pixels change in place, so a Pixels must outlive the rasters made from it.
struct Pixels {
    Pixels(uint32_t w, uint32_t h, uint32_t fill) : width(w), height(h), words(w * h, fill) {}
    // The row stride is in bytes, four to a pixel, and a raster taken here starts out in the
    // opaque format.
    QVGRaster Raster() { return {kQVGRasterFormatOpaque, width, height, width * 4, words.data()}; }
    uint32_t At(uint32_t x, uint32_t y) const { return words[y * width + x]; }
    uint32_t width;
    uint32_t height;
    std::vector<uint32_t> words;
};

TEST(RasterMaskTest, TheMaskBecomesAlphaAndPremultipliesTheColours) {
    struct Case {
        uint32_t pixel;
        uint8_t mask;
        uint32_t result;
    };
    // The mask replaces the pixel's own alpha, so 0x00C86400 under 255 comes out opaque. Colours
    // are scaled by mask / 255: 200 * 128 / 255 gives 100 (0x64), and 100 * 128 / 255 gives 50
    // (0x32).
    for (const Case& c : {Case{0xFFC86400, 128, 0x80643200}, Case{0xFFC86400, 255, 0xFFC86400},
                          Case{0x00C86400, 255, 0xFFC86400}, Case{0xFFFFFFFF, 0, 0},
                          Case{0x10FFFFFF, 1, 0x01010101}}) {
        Pixels pixels(1, 1, c.pixel);
        QVGRaster raster = pixels.Raster();
        const uint8_t mask[] = {c.mask};
        QVRasterApplyMask(raster, {1, 1, 1, mask}, 0, 0);
        EXPECT_EQ(pixels.At(0, 0), c.result) << std::hex << c.pixel << " " << int(c.mask);
        EXPECT_EQ(raster.format, kQVGRasterFormatPremultiplied);
    }
}

TEST(RasterMaskTest, EverythingOutsideTheMaskIsCleared) {
    const uint8_t full[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    struct Case {
        int32_t x;
        int32_t y;
        // Rows of the 4 by 4 raster, one bit a pixel kept (bit 0 the left column).
        uint8_t kept[4];
    };
    // At (-1, -2) the 3 by 3 mask covers columns -1 to 1 and rows -2 to 0, so just columns 0 and 1
    // of row 0 stay: bits 0x3. The last three origins miss the raster, which is then cleared
    // whole.
    const Case cases[] = {
        {1, 1, {0x0, 0xE, 0xE, 0xE}}, {-1, -2, {0x3, 0x0, 0x0, 0x0}}, {3, 3, {0x0, 0x0, 0x0, 0x8}},
        {4, 0, {0, 0, 0, 0}},         {-3, 0, {0, 0, 0, 0}},          {0, 100, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Pixels pixels(4, 4, 0xFF336699);
        QVGRaster raster = pixels.Raster();
        QVRasterApplyMask(raster, {3, 3, 3, full}, c.x, c.y);
        EXPECT_EQ(raster.format, kQVGRasterFormatPremultiplied);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                EXPECT_EQ(pixels.At(x, y), (c.kept[y] >> x) & 1 ? 0xFF336699u : 0u) << x << y;
    }
}

TEST(RasterMaskTest, ANegativeOriginStartsInsideTheMask) {
    Pixels pixels(2, 2, 0xFFFFFFFF);
    QVGRaster raster = pixels.Raster();
    // Rows of 4 bytes; the raster meets the mask from row 1, column 2.
    const uint8_t mask[12] = {9, 9, 9, 9, 9, 9, 10, 20, 9, 9, 30, 40};
    QVRasterApplyMask(raster, {3, 3, 4, mask}, -2, -1);
    // Pixel (0, 0) takes mask byte 1 * 4 + 2 = 6, which holds 10, or 0x0A.
    EXPECT_EQ(pixels.At(0, 0), 0x0A0A0A0Au);
    // This pixel would meet column 3, the padding byte 20; the mask is 3 wide, so it counts as
    // outside.
    EXPECT_EQ(pixels.At(1, 0), 0u);
    EXPECT_EQ(pixels.At(0, 1), 0x1E1E1E1Eu);
    EXPECT_EQ(pixels.At(1, 1), 0u);
}

TEST(RasterMaskTest, TheWidePathGivesTheSameBytes) {
    std::mt19937 random(7);
    // Lengths below, at and past multiples of 8 compare a row's leftover pixels too.
    for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 16u, 23u, 64u, 101u}) {
        std::vector<uint32_t> pixels(count);
        std::vector<uint8_t> mask(count);
        for (uint32_t i = 0; i < count; ++i) {
            pixels[i] = random();
            mask[i] = uint8_t(random());
        }
        std::vector<uint32_t> narrow = pixels;
        std::vector<uint32_t> wide = pixels;
        QVMaskRowApply(narrow.data(), mask.data(), count);
        QVMaskRowApplyWide(wide.data(), mask.data(), count);
        EXPECT_EQ(narrow, wide) << count;
    }
    // Long rows of a whole raster go through the wide path.
    Pixels pixels(37, 3, 0);
    std::vector<uint8_t> mask(37 * 3);
    for (uint32_t i = 0; i < pixels.words.size(); ++i) {
        pixels.words[i] = random();
        mask[i] = uint8_t(random());
    }
    std::vector<uint32_t> expected = pixels.words;
    for (uint32_t i = 0; i < expected.size(); ++i)
        QVMaskRowApply(&expected[i], &mask[i], 1);
    QVGRaster raster = pixels.Raster();
    QVRasterApplyMask(raster, {37, 3, 37, mask.data()}, 0, 0);
    EXPECT_EQ(pixels.words, expected);
}

TEST(RasterMaskTest, ClearingIsCutToTheRaster) {
    Pixels pixels(3, 3, 0xFFFFFFFF);
    // Columns -1 to 1 and rows 1 to 10 are cut to columns 0 to 1 and rows 1 to 2: words 3, 4, 6
    // and 7.
    QVRasterClearRect(pixels.Raster(), {-1, 1, 3, 10});
    const uint32_t expected[9] = {~0u, ~0u, ~0u, 0, 0, ~0u, 0, 0, ~0u};
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(pixels.words[i], expected[i]) << i;
    QVRasterClearRect(pixels.Raster(), {5, 5, 2, 2});
    EXPECT_EQ(pixels.words[0], ~0u);
}

}  // namespace
