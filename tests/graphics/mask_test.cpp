#include "graphics/mask.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics_fixture.h"

namespace {

using GraphicsMaskTest = GraphicsTest;

struct OwnedMask {
    QVGMask mask{};
    ~OwnedMask() { QVGMaskFreePixels(mask.pixels); }
    uint32_t Width() const { return static_cast<uint32_t>(mask.bounds.right - mask.bounds.left); }
    uint32_t Height() const { return static_cast<uint32_t>(mask.bounds.bottom - mask.bounds.top); }
    uint8_t At(uint32_t x, uint32_t y) const { return mask.pixels[y * mask.row_bytes + x]; }
};

QVGMask Source(std::vector<uint8_t>& pixels, int32_t left, int32_t top, uint32_t width,
               uint32_t height, uint32_t row_bytes) {
    return {pixels.data(),
            {left, top, left + static_cast<int32_t>(width), top + static_cast<int32_t>(height)},
            row_bytes,
            kQVGMaskFormatAlpha8};
}

// One box pass summed directly over each window, truncated as the kernel does.
std::vector<uint32_t> NaiveBox(const std::vector<uint32_t>& in, uint32_t radius) {
    std::vector<uint32_t> out(in.size() + 2 * radius);
    uint32_t scale = (1u << 24) / (2 * radius + 1);
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t sum = 0;
        for (size_t k = 0; k <= 2 * radius; ++k) {
            int64_t at = static_cast<int64_t>(i) - static_cast<int64_t>(2 * radius) +
                         static_cast<int64_t>(k);
            if (at >= 0 && at < static_cast<int64_t>(in.size())) sum += in[at];
        }
        out[i] = (sum * scale) >> 24;
    }
    return out;
}

TEST_F(GraphicsMaskTest, BlurOfSizeZeroIsTheSource) {
    std::vector<uint8_t> pixels(8 * 4);
    std::mt19937 random(7);
    for (uint8_t& p : pixels)
        p = static_cast<uint8_t>(random());
    QVGMask source = Source(pixels, 3, -2, 5, 4, 8);  // row bytes wider than the mask
    OwnedMask out;
    ASSERT_TRUE(QVGBlurMask(source, 0, 0, 0, out.mask));
    EXPECT_EQ(out.mask.bounds.left, 3);
    EXPECT_EQ(out.mask.bounds.top, -2);
    ASSERT_EQ(out.Width(), 5u);
    ASSERT_EQ(out.Height(), 4u);
    EXPECT_EQ(out.mask.row_bytes, 5u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(out.At(x, y), pixels[y * 8 + x]);
}

TEST_F(GraphicsMaskTest, BlurRadiusSplitsIntoThreeBoxes) {
    // Size 5 without spread: radius 5, boxes of radius 2, 2 and 1 along each axis.
    std::vector<uint8_t> pixels = {255};
    OwnedMask out;
    ASSERT_TRUE(QVGBlurMask(Source(pixels, 0, 0, 1, 1, 1), 5, 5, 0, out.mask));
    ASSERT_EQ(out.Width(), 11u);
    ASSERT_EQ(out.Height(), 11u);
    std::vector<uint32_t> row = NaiveBox(NaiveBox(NaiveBox({255}, 2), 2), 1);
    for (uint32_t y = 0; y < 11; ++y) {
        std::vector<uint32_t> column = NaiveBox(NaiveBox(NaiveBox({row[y]}, 2), 2), 1);
        for (uint32_t x = 0; x < 11; ++x)
            EXPECT_EQ(out.At(y, x), column[x]) << x << "," << y;
    }

    // Size 10 with spread 0.5: spread 5 and blur 5, so 20 pixels wider and taller.
    std::vector<uint8_t> square(3 * 2, 200);
    OwnedMask grown;
    ASSERT_TRUE(QVGBlurMask(Source(square, 10, 20, 3, 2, 3), 10, 10, 0.5f, grown.mask));
    EXPECT_EQ(grown.mask.bounds.left, 0);
    EXPECT_EQ(grown.mask.bounds.top, 10);
    EXPECT_EQ(grown.Width(), 23u);
    EXPECT_EQ(grown.Height(), 22u);
    // The spread part is solid: near the centre the mask is full but for the passes' truncation.
    EXPECT_GE(grown.At(11, 11), 240);
    EXPECT_EQ(grown.At(0, 0), 0);
}

TEST_F(GraphicsMaskTest, SpreadIsLimitedTo254) {
    std::vector<uint8_t> pixels = {255};
    OwnedMask out;
    ASSERT_TRUE(QVGBlurMask(Source(pixels, 0, 0, 1, 1, 1), 300, 300, 1, out.mask));
    ASSERT_EQ(out.Width(), 601u);
    EXPECT_EQ(out.mask.bounds.left, -300);
    // Spread 254 is solid; the last 46 pixels are the blur's fall-off.
    EXPECT_GE(out.At(300, 300), 240);
    EXPECT_GE(out.At(300 + 200, 300), 240);
    uint8_t falling = out.At(300 + 254 + 10, 300);
    EXPECT_GT(falling, 0);
    EXPECT_LT(falling, 240);

    // Without pixels only the bounds are made.
    QVGMask empty{nullptr, {0, 0, 4, 4}, 4, kQVGMaskFormatAlpha8};
    OwnedMask bounds;
    ASSERT_TRUE(QVGBlurMask(empty, 2, 3, 0.5f, bounds.mask));
    EXPECT_EQ(bounds.mask.pixels, nullptr);
    EXPECT_EQ(bounds.mask.bounds.left, -2);
    EXPECT_EQ(bounds.mask.bounds.bottom, 7);
    EXPECT_EQ(bounds.mask.row_bytes, 8u);

    // Sizes that are not numbers or negative blur nothing; absurd ones are refused.
    OwnedMask odd;
    ASSERT_TRUE(QVGBlurMask(Source(pixels, 0, 0, 1, 1, 1), NAN, -4, 0.5f, odd.mask));
    EXPECT_EQ(odd.Width(), 1u);
    OwnedMask huge;
    EXPECT_FALSE(QVGBlurMask(Source(pixels, 0, 0, 1, 1, 1), 1e9f, 1e9f, 0, huge.mask));
}

TEST_F(GraphicsMaskTest, SpreadIsAnEllipseOfTwoLevels) {
    // One pixel of alpha 10 spread by (3, 3): a disc of radius just under 3.
    std::vector<uint8_t> pixels = {10};
    OwnedMask out;
    ASSERT_TRUE(QVGBlurMask(Source(pixels, 5, 5, 1, 1, 1), 3, 3, 1, out.mask));
    ASSERT_EQ(out.Width(), 7u);
    ASSERT_EQ(out.Height(), 7u);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            int dx = x - 3, dy = y - 3;
            EXPECT_EQ(out.At(x, y), dx * dx + dy * dy < 9 ? 255 : 0) << x << "," << y;
        }
    }

    // An axis without spread leaves a segment along the other axis, not nothing.
    std::vector<uint8_t> spread(1 * 7);
    ASSERT_TRUE(QVGSpreadMask(pixels.data(), spread.data(), 0, 3, 1, 1, 1));
    EXPECT_EQ(spread, (std::vector<uint8_t>{0, 255, 255, 255, 255, 255, 0}));
    std::vector<uint8_t> wide(5 * 1);
    ASSERT_TRUE(QVGSpreadMask(pixels.data(), wide.data(), 2, 0, 1, 1, 1));
    EXPECT_EQ(wide, (std::vector<uint8_t>{0, 255, 255, 255, 0}));

    // An ellipse (4, 2) around two pixels.
    std::vector<uint8_t> pair = {0, 255, 0, 0, 0, 9};
    std::vector<uint8_t> ellipse((6 + 8) * (1 + 4));
    ASSERT_TRUE(QVGSpreadMask(pair.data(), ellipse.data(), 4, 2, 6, 1, 6));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 14; ++x) {
            bool set = false;
            for (int source : {1 + 4, 5 + 4}) {
                int dx = x - source, dy = y - 2;
                set = set || dy * dy * 16 + dx * dx * 4 < 64;
            }
            EXPECT_EQ(ellipse[y * 14 + x], set ? 255 : 0) << x << "," << y;
        }
    }
}

TEST_F(GraphicsMaskTest, BoxPassRadiiAndTransposition) {
    const uint8_t row[3] = {30, 60, 90};
    uint8_t out[16] = {};
    // A right radius larger than the left starts the row with the difference in zeros.
    EXPECT_EQ(QVGBoxBlurPass(row, 3, out, 0, 2, 3, 1, false), 7u);
    uint32_t scale = (1u << 24) / 3;
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], (30 * scale) >> 24);
    EXPECT_EQ(out[4], ((30 + 60 + 90) * scale) >> 24);
    EXPECT_EQ(out[6], (90 * scale) >> 24);

    // Transposed: row i becomes column i.
    const uint8_t two_rows[4] = {1, 2, 3, 4};
    uint8_t transposed[4] = {};
    EXPECT_EQ(QVGBoxBlurPass(two_rows, 2, transposed, 0, 0, 2, 2, true), 2u);
    EXPECT_EQ(transposed[0], 1);
    EXPECT_EQ(transposed[1], 3);
    EXPECT_EQ(transposed[2], 2);
    EXPECT_EQ(transposed[3], 4);
}

TEST_F(GraphicsMaskTest, Stipple) {
    std::vector<uint8_t> full(4 * 2, 255);
    OwnedMask out;
    ASSERT_TRUE(QVGStippleMask(Source(full, 0, 0, 4, 2, 4), out.mask));
    EXPECT_EQ(std::vector<uint8_t>(out.mask.pixels, out.mask.pixels + 8),
              (std::vector<uint8_t>{0, 255, 0, 255, 255, 0, 255, 0}));

    // The phase follows the mask's own corner: at screen column 3, a mask from column 0 and
    // one from column 1 differ.
    OwnedMask shifted;
    std::vector<uint8_t> partial = {0, 0, 7, 7, 255, 0, 1, 1};
    ASSERT_TRUE(QVGStippleMask(Source(partial, 1, 0, 4, 2, 4), shifted.mask));
    EXPECT_EQ(shifted.mask.bounds.left, 1);
    EXPECT_EQ(out.At(3, 0), 255);
    EXPECT_EQ(shifted.At(2, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(shifted.mask.pixels, shifted.mask.pixels + 8),
              (std::vector<uint8_t>{0, 0, 0, 255, 255, 0, 255, 0}));

    QVGMask wide = Source(full, 0, 0, 1, 2, 4);
    wide.format = kQVGMaskFormatARGB32;
    OwnedMask refused;
    EXPECT_FALSE(QVGStippleMask(wide, refused.mask));
    QVGMask bounds_only{nullptr, {2, 3, 6, 5}, 0, kQVGMaskFormatAlpha8};
    OwnedMask bounds;
    ASSERT_TRUE(QVGStippleMask(bounds_only, bounds.mask));
    EXPECT_EQ(bounds.mask.pixels, nullptr);
    EXPECT_EQ(bounds.mask.row_bytes, 4u);
}

}  // namespace
