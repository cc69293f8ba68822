// The bitmap a cursor is made from: scaled to the size limit with its hot spot, partial alpha
// made whole without colour cursors, black and white without the full-colour conversion; and
// the image object handing the result to the display.
#include "engine/images/cursor_bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/images/image.h"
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
    for (uint32_t quality : {1u, 2u, 4u})
        EXPECT_FALSE(QVImageBitmapScale(source, 2, 1, quality, made)) << quality;
    EXPECT_FALSE(QVImageBitmapScale(source, 0, 1, 0, made));
    EXPECT_FALSE(QVImageBitmapScale(nullptr, 1, 1, 0, made));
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

// A display that keeps what it was asked to make a cursor of.
class CursorDisplay : public QVDisplay {
public:
    QVCursor* MakeCursor(const QVGRaster* image, int16_t hot_x, int16_t hot_y) override {
        made_width = image->width;
        made_height = image->height;
        made_hot_x = hot_x;
        made_hot_y = hot_y;
        corner = static_cast<const uint32_t*>(image->pixels)[0];
        return &cursor;
    }
    QVCursor cursor = {kQVStandardCursorCount, false, kQVCursorKindMade, 1};
    uint32_t made_width = 0, made_height = 0;
    int16_t made_hot_x = -1, made_hot_y = -1;
    uint32_t corner = 0;
};

TEST_F(CursorBitmapTest, TheImageObjectMakesItsCursor) {
    CursorDisplay display;
    QVImage empty(3);
    EXPECT_EQ(empty.CreateCursor(display), nullptr);
    EXPECT_EQ(display.made_width, 0u);

    QVImage image(15);
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(200, 100, bitmap));
    for (uint32_t i = 0; i < 200 * 100; ++i)
        bitmap->data[i] = 0xFF102030;
    image.SetBitmap(bitmap);
    image.SetHotSpot(150, 80);
    QVCursorSettings saved = gQVCursorSettings;
    gQVCursorSettings = kColour;
    EXPECT_EQ(image.CreateCursor(display), &display.cursor);
    EXPECT_EQ(display.made_width, 128u);
    EXPECT_EQ(display.made_height, 64u);
    EXPECT_EQ(display.made_hot_x, 96);
    EXPECT_EQ(display.made_hot_y, 51);
    EXPECT_EQ(display.corner, 0xFF102030u);
    gQVCursorSettings = kBlackAndWhite;
    EXPECT_EQ(image.CreateCursor(display), &display.cursor);
    EXPECT_EQ(display.made_width, 32u);
    EXPECT_EQ(display.made_hot_x, 24);
    EXPECT_EQ(display.corner, 0xFF000000u);
    gQVCursorSettings = saved;
}

}  // namespace
