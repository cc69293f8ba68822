// The bitmap a cursor is made from: scaled to the size limit with its hot spot, partial alpha
// made whole without colour cursors, black and white without the full-colour conversion; and
// the image object handing the result to the display.
#include "engine/images/cursor_bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/platform/display.h"
#include "foundation/foundation.h"
#include "graphics/library.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

class CursorBitmapTest : public GraphicsTest {
protected:
    void TearDown() override {
        for (QVImageBitmap* bitmap : made_)
            QVImageBitmapDestroy(bitmap);
        GraphicsTest::TearDown();
    }
    // A bitmap whose pixels `colour` gives, its flags checked.
    QVImageBitmap* Make(uint32_t width, uint32_t height,
                        uint32_t (*colour)(uint32_t x, uint32_t y)) {
        QVImageBitmap* bitmap = nullptr;
        if (!QVImageBitmapCreate(width, height, bitmap)) return nullptr;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                Pixel(bitmap, x, y) = colour(x, y);
        QVImageBitmapCheckTransparency(bitmap);
        made_.push_back(bitmap);
        return bitmap;
    }
    QVImageBitmap* Keep(QVImageBitmap* bitmap) {
        made_.push_back(bitmap);
        return bitmap;
    }
    static uint32_t& Pixel(QVImageBitmap* bitmap, uint32_t x, uint32_t y) {
        return bitmap->data[size_t(y) * (bitmap->stride / 4) + x];
    }
    std::vector<QVImageBitmap*> made_;
};

constexpr QVCursorSettings kColour = {128, true, true};
constexpr QVCursorSettings kNoColour = {32, false, true};
constexpr QVCursorSettings kBlackAndWhite = {32, false, false};

TEST_F(CursorBitmapTest, ScaledToTheLimitWithTheHotSpot) {
    struct Case {
        uint32_t width, height;
        int32_t limit;
        int32_t hot_x, hot_y;
        uint32_t made_width, made_height;
        int32_t made_hot_x, made_hot_y;
    };
    const Case cases[] = {
        {32, 32, 128, 5, 7, 32, 32, 5, 7},
        {128, 128, 128, 127, 0, 128, 128, 127, 0},
        {256, 128, 128, 200, 100, 128, 64, 100, 50},
        {200, 100, 128, 150, 80, 128, 64, 96, 51},
        {100, 300, 32, 99, 299, 10, 32, 9, 31},
        // A line keeps a pixel of height.
        {300, 1, 128, 0, 0, 128, 1, 0, 0},
        // A hot spot outside the image is kept inside it.
        {16, 16, 128, 40, -3, 16, 16, 15, 0},
        {64, 64, 32, 1000, 1000, 32, 32, 31, 31},
        // A limit of 0 or below is one pixel.
        {20, 10, 0, 5, 5, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        QVImageBitmap* source = Make(
            c.width, c.height, [](uint32_t x, uint32_t y) { return 0xFF000000 | x << 12 | y; });
        ASSERT_NE(source, nullptr);
        QVCursorSettings settings = kColour;
        settings.size_limit = c.limit;
        QVImageBitmap* made = nullptr;
        int32_t hot_x = -1, hot_y = -1;
        ASSERT_TRUE(
            QVImageBitmapPrepareCursor(source, c.hot_x, c.hot_y, settings, made, hot_x, hot_y))
            << c.width << "x" << c.height;
        Keep(made);
        EXPECT_EQ(made->width, c.made_width) << c.width << "x" << c.height;
        EXPECT_EQ(made->height, c.made_height) << c.width << "x" << c.height;
        EXPECT_EQ(hot_x, c.made_hot_x) << c.width << "x" << c.height;
        EXPECT_EQ(hot_y, c.made_hot_y) << c.width << "x" << c.height;
        // The nearest pixels: column k takes source column k × width / made width.
        uint32_t last_x = made->width - 1, last_y = made->height - 1;
        uint32_t expected = 0xFF000000 | uint32_t(uint64_t{last_x} * c.width / made->width) << 12 |
                            uint32_t(uint64_t{last_y} * c.height / made->height);
        EXPECT_EQ(Pixel(made, last_x, last_y), expected) << c.width << "x" << c.height;
        EXPECT_EQ(Pixel(made, 0, 0), 0xFF000000u);
    }
}

TEST_F(CursorBitmapTest, ScalingQualities) {
    QVImageBitmap* source =
        Make(4, 2, [](uint32_t x, uint32_t y) { return 0xFF000000 | x << 4 | y; });
    QVImageBitmap* made = nullptr;
    for (uint32_t quality : {0u, 3u}) {
        ASSERT_TRUE(QVImageBitmapScale(source, 2, 1, quality, made)) << quality;
        EXPECT_EQ(Pixel(made, 0, 0), 0xFF000000u);
        EXPECT_EQ(Pixel(made, 1, 0), 0xFF000020u);
        QVImageBitmapDestroy(made);
        // Enlarged, every pixel repeats.
        ASSERT_TRUE(QVImageBitmapScale(source, 8, 4, quality, made)) << quality;
        EXPECT_EQ(Pixel(made, 7, 3), 0xFF000031u);
        EXPECT_EQ(Pixel(made, 2, 1), 0xFF000010u);
        QVImageBitmapDestroy(made);
    }
    EXPECT_FALSE(QVImageBitmapScale(source, 2, 1, 4, made));
    ASSERT_TRUE(QVImageBitmapScale(source, 0, 1, 0, made));
    EXPECT_EQ(made->width, 0u);
    EXPECT_EQ(made->height, 1u);
    QVImageBitmapDestroy(made);
    EXPECT_FALSE(QVImageBitmapScale(nullptr, 1, 1, 0, made));
}

// The weights of the four neighbours, worked by hand: a 2 × 2 source whose only blue is at its
// bottom right, to 3 × 3 (positions 0, 170/256 and 341/256; the last column and row are their
// own neighbours), and a black and white pair to 4 × 1.
TEST_F(CursorBitmapTest, BilinearBlendsTheFourNeighbours) {
    QVImageBitmap* corner = Make(
        2, 2, [](uint32_t x, uint32_t y) { return x == 1 && y == 1 ? 0xFF0000FFu : 0xFF000000u; });
    QVImageBitmap* made = nullptr;
    ASSERT_TRUE(QVImageBitmapScale(corner, 3, 3, 1, made));
    Keep(made);
    const uint32_t blues[3][3] = {{0, 0, 0}, {0, 0x71, 0xAA}, {0, 0xAA, 0xFF}};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel(made, x, y), 0xFF000000u | blues[y][x]) << x << "," << y;

    QVImageBitmap* pair =
        Make(2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
    ASSERT_TRUE(QVImageBitmapScale(pair, 4, 1, 1, made));
    Keep(made);
    const uint32_t row[] = {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF};
    for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(made, x, 0), row[x]) << x;
    // Reduced: 3 to 2 steps by 384/256, so the second pixel lies half way between the last two.
    QVImageBitmap* three = Make(3, 1, [](uint32_t x, uint32_t) { return 0xFF000000u | x * 100; });
    ASSERT_TRUE(QVImageBitmapScale(three, 2, 1, 1, made));
    Keep(made);
    EXPECT_EQ(Pixel(made, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(made, 1, 0), 0xFF000096u);
}

// Blending makes partial alpha where there was transparency; nearest pixels keep the flag.
TEST_F(CursorBitmapTest, ScalingFlagsPartialAlpha) {
    QVImageBitmap* cut = Make(2, 2, [](uint32_t x, uint32_t) { return x == 0 ? 0u : 0xFF102030u; });
    ASSERT_TRUE(cut->has_transparency);
    ASSERT_FALSE(cut->has_alpha);
    for (uint32_t quality : {0u, 1u, 2u, 3u}) {
        QVImageBitmap* made = nullptr;
        ASSERT_TRUE(QVImageBitmapScale(cut, 5, 3, quality, made)) << quality;
        Keep(made);
        EXPECT_TRUE(made->has_transparency) << quality;
        EXPECT_EQ(made->has_alpha, quality == 1 || quality == 2) << quality;
    }
}

// One channel of a line, worked by hand. The spline through 0, 1, 0 has the slopes 1.5, 0 and
// -1.5: its first segment is 1.5s - 0.5s³ and its second 1 - 1.5s² + 0.5s³. Through 0, 1, 1, 0
// the slopes are 1.2, 0.6, -0.6, -1.2, and each half of the reduced line averages 1.1 / 1.5.
TEST_F(CursorBitmapTest, ResampledLines) {
    struct Case {
        const char* name;
        std::vector<uint8_t> from;
        std::vector<uint8_t> to;
    };
    const Case cases[] = {
        {"the same length", {3, 200, 7}, {3, 200, 7}},
        {"one sample", {90}, {90, 90, 90, 90}},
        {"to one: the mean", {0, 255, 255}, {170}},
        {"two samples: evenly spaced blends", {0, 255}, {0, 64, 128, 191, 255}},
        {"enlarged along the spline", {0, 255, 0}, {0, 123, 217, 255, 217, 123}},
        {"reduced: the spline's mean over each span", {0, 255, 0}, {159, 159}},
        {"reduced across segments", {0, 255, 255, 0}, {187, 187}},
        {"a straight line stays straight", {0, 51, 102, 153, 204}, {51, 153}},
    };
    for (const Case& c : cases) {
        // Every other byte, into every third, as the channels of pixels lie.
        std::vector<uint8_t> from(c.from.size() * 2, 0xEE), to(c.to.size() * 3, 0xEE);
        for (size_t i = 0; i < c.from.size(); ++i)
            from[i * 2] = c.from[i];
        std::vector<double> scratch(c.from.size() * 3);
        QVImageResampleLine(from.data(), uint32_t(c.from.size()), 2, to.data(),
                            uint32_t(c.to.size()), 3, scratch.data());
        std::vector<uint8_t> got;
        for (size_t k = 0; k < c.to.size(); ++k) {
            got.push_back(to[k * 3]);
            EXPECT_EQ(to[k * 3 + 1], 0xEE) << c.name;
        }
        EXPECT_EQ(got, c.to) << c.name;
    }
}

// Spline scaling resamples the rows, then the columns, each channel alone: red 0, 1, 0 as in
// the lines above; blue 0, 0, 1 has the slopes -0.25, 0.5, 1.25, so its first segment dips
// below 0 (clamped) and its second is 0.5s + 0.75s² - 0.25s³; green stays.
TEST_F(CursorBitmapTest, SplineScalesRowsThenColumns) {
    auto Sample = [](uint32_t i) {
        const uint32_t reds[] = {0, 255, 0};
        return 0xFF008000u | reds[i] << 16 | (i == 2 ? 0xFFu : 0u);
    };
    const uint32_t reds[] = {0, 123, 217, 255, 217, 123};
    const uint32_t blues[] = {0, 0, 0, 0, 61, 151};
    for (bool across : {true, false}) {
        const char* name = across ? "a row" : "a column";
        QVImageBitmap* line = across ? Make(3, 1, [](uint32_t, uint32_t) { return 0u; })
                                     : Make(1, 3, [](uint32_t, uint32_t) { return 0u; });
        for (uint32_t i = 0; i < 3; ++i)
            Pixel(line, across ? i : 0, across ? 0 : i) = Sample(i);
        QVImageBitmapCheckTransparency(line);
        QVImageBitmap* made = nullptr;
        ASSERT_TRUE(QVImageBitmapScale(line, across ? 6 : 1, across ? 1 : 6, 2, made)) << name;
        Keep(made);
        for (uint32_t k = 0; k < 6; ++k) {
            uint32_t pixel = Pixel(made, across ? k : 0, across ? 0 : k);
            EXPECT_EQ(pixel, 0xFF008000u | reds[k] << 16 | blues[k]) << name << " " << k;
        }
    }
}

TEST_F(CursorBitmapTest, WithoutColourPartialAlphaBecomesWhole) {
    struct Case {
        const char* name;
        uint32_t alpha;
        uint32_t width, height;
        int32_t opaque;  // -1: about what the alpha asks
    };
    const Case cases[] = {
        {"one pixel at half", 128, 1, 1, 1}, {"one pixel below half", 127, 1, 1, 0},
        {"a quarter", 64, 16, 16, -1},       {"half", 128, 16, 16, -1},
        {"three quarters", 192, 15, 9, -1},  {"almost clear", 3, 20, 20, -1},
        {"almost opaque", 250, 20, 20, -1},
    };
    for (const Case& c : cases) {
        // Premultiplied white of the alpha; opaque pixels come back white.
        static uint32_t alpha;
        alpha = c.alpha;
        QVImageBitmap* source = Make(c.width, c.height, [](uint32_t, uint32_t) {
            return QVGPremultiplyPixel(alpha << 24 | 0xFFFFFF);
        });
        QVImageBitmap* made = nullptr;
        int32_t hot_x = 0, hot_y = 0;
        ASSERT_TRUE(QVImageBitmapPrepareCursor(source, 0, 0, kNoColour, made, hot_x, hot_y))
            << c.name;
        Keep(made);
        uint32_t opaque = 0, wrong = 0;
        for (uint32_t y = 0; y < made->height; ++y)
            for (uint32_t x = 0; x < made->width; ++x) {
                uint32_t pixel = Pixel(made, x, y);
                if (pixel == 0xFFFFFFFF)
                    opaque += 1;
                else if (pixel != 0)
                    wrong += 1;
            }
        EXPECT_EQ(wrong, 0u) << c.name;
        EXPECT_FALSE(made->has_alpha) << c.name;
        if (c.opaque >= 0) {
            EXPECT_EQ(opaque, uint32_t(c.opaque)) << c.name;
            continue;
        }
        // The diffusion keeps the coverage near what the alpha asked; the edges lose a little.
        double pixels = double(c.width) * c.height;
        double asked = double(c.alpha) * pixels / 255.0;
        EXPECT_LE(std::abs(double(opaque) - asked), 2 + pixels / 20) << c.name << ": " << opaque;
    }
    // With colour cursors the alpha stays as it was.
    QVImageBitmap* source =
        Make(2, 2, [](uint32_t, uint32_t) { return QVGPremultiplyPixel(0x80FF0000u); });
    QVImageBitmap* made = nullptr;
    int32_t hot_x = 0, hot_y = 0;
    ASSERT_TRUE(QVImageBitmapPrepareCursor(source, 0, 0, kColour, made, hot_x, hot_y));
    Keep(made);
    EXPECT_EQ(Pixel(made, 1, 1), QVGPremultiplyPixel(0x80FF0000u));
}

TEST_F(CursorBitmapTest, WithoutFullColourOnlyBlackAndWhite) {
    struct Case {
        const char* name;
        uint32_t colour;
        uint32_t whites;  // of 64 pixels
    };
    const Case cases[] = {
        {"white", 0xFFFFFFFF, 64},
        {"black", 0xFF000000, 0},
        {"light grey", 0xFFC0C0C0, 48},
        {"mid grey", 0xFF808080, 32},
        // Its red is already whole, so no error builds up towards white.
        {"red is nearer black", 0xFFFF0000, 0},
        {"transparent stays so", 0x00000000, 0},
    };
    for (const Case& c : cases) {
        static uint32_t colour;
        colour = c.colour;
        QVImageBitmap* source = Make(8, 8, [](uint32_t, uint32_t) { return colour; });
        QVImageBitmap* made = nullptr;
        int32_t hot_x = 0, hot_y = 0;
        ASSERT_TRUE(QVImageBitmapPrepareCursor(source, 0, 0, kBlackAndWhite, made, hot_x, hot_y))
            << c.name;
        Keep(made);
        uint32_t whites = 0, others = 0;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                uint32_t pixel = Pixel(made, x, y);
                if (pixel == 0xFFFFFFFF)
                    whites += 1;
                else if (pixel != 0xFF000000 && pixel != 0)
                    others += 1;
            }
        EXPECT_EQ(others, 0u) << c.name;
        // The edges lose some error and the shares round towards zero.
        EXPECT_NEAR(double(whites), double(c.whites), 5.0) << c.name;
        EXPECT_EQ(made->has_transparency, c.colour == 0) << c.name;
    }
    // A grey of 128 is nearer white, one of 127 nearer black.
    QVImageBitmap* bitmap =
        Make(2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0xFF808080u : 0xFF7F7F7Fu; });
    ASSERT_TRUE(QVImageBitmapReduceToBlackAndWhite(bitmap));
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(bitmap, 1, 0), 0xFF000000u);
    // Three greys of 128 in a row: white leaves -127, of which -55 goes on (7/16, towards 0),
    // so the next is 73 and black; its 73 gives the third 32 more, and it is white.
    bitmap = Make(3, 1, [](uint32_t, uint32_t) { return 0xFF808080u; });
    ASSERT_TRUE(QVImageBitmapReduceToBlackAndWhite(bitmap));
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(bitmap, 1, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(bitmap, 2, 0), 0xFFFFFFFFu);
}

}  // namespace
