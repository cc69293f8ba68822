#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/controls/image.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

class ImageTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // An opaque picture of the size at (100, 100).
    static void Show(QVImage& image, uint32_t width, uint32_t height) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(width, height, bitmap));
        QVImageBitmapFill(bitmap, 0xFF336699);
        image.SetRect({100, 100, uint16_t(width), uint16_t(height)});
        ASSERT_TRUE(image.SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
    }
};

struct Expected {
    double width, height;
    double a, b, c, d, tx, ty;
};

// The turn, flips and squeeze by the formulas of the display transform, in float64.
Expected Compute(uint32_t angle, uint32_t flips, bool locked, uint32_t w, uint32_t h) {
    double theta = angle * 3.141592653589793 / 180;
    double W = std::ceil(h * std::fabs(std::sin(theta)) + w * std::fabs(std::cos(theta)));
    double H = std::ceil(w * std::fabs(std::sin(theta)) + h * std::fabs(std::cos(theta)));
    double fx = (flips & 1) != 0 ? -1 : 1, fy = (flips & 2) != 0 ? -1 : 1;
    double cs = std::cos(theta), sn = std::sin(theta);
    // Translate by minus half the size, turn by minus the angle, flip, translate by half the
    // turned size.
    Expected e = {W,
                  H,
                  fx * cs,
                  -fy * sn,
                  fx * sn,
                  fy * cs,
                  fx * (-cs * w / 2 - sn * h / 2) + W / 2,
                  fy * (sn * w / 2 - cs * h / 2) + H / 2};
    if (locked) {
        double sx = w / W, sy = h / H;
        e = {double(w), double(h), e.a * sx, e.b * sy, e.c * sx, e.d * sy, e.tx * sx, e.ty * sy};
    }
    return e;
}

// How far a centre moves when a size changes: the arithmetic shift of the difference, plus one
// from odd to even.
int32_t Move(int32_t old_size, int32_t new_size) {
    return ((old_size - new_size) >> 1) + ((old_size & 1) != 0 && (new_size & 1) == 0 ? 1 : 0);
}

TEST_F(ImageTransformTest, TurnsFlipsAndSqueezesByTheFloat64Formulas) {
    const uint32_t kAngles[] = {0, 1, 45, 46, 90, 135, 180, 270, 315, 359};
    const uint32_t kSizes[][2] = {{100, 50}, {10, 10}, {101, 3}};
    for (const auto& size : kSizes)
        for (uint32_t angle : kAngles)
            for (uint32_t flips = 0; flips < 4; ++flips)
                for (bool locked : {false, true}) {
                    std::string where = std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                        " at " + std::to_string(angle) + " flips " +
                                        std::to_string(flips) + (locked ? " locked" : "");
                    SCOPED_TRACE(where);
                    QVImage image;
                    Show(image, size[0], size[1]);
                    image.SetFlags(locked, kQVObjectFlagLockLocation);
                    if ((flips & 1) != 0) image.Flip(true);
                    if ((flips & 2) != 0) image.Flip(false);
                    ASSERT_TRUE(image.SetAngle(int32_t(angle)));
                    image.UpdateTransform();
                    QVRectangle rect = image.GetRect();
                    if (angle == 0 && flips == 0) {
                        EXPECT_FALSE(image.HasTransform());
                        EXPECT_EQ(rect.x, 100);
                        EXPECT_EQ(rect.width, size[0]);
                        continue;
                    }
                    Expected e = Compute(angle, flips, locked, size[0], size[1]);
                    EXPECT_EQ(rect.width, e.width);
                    EXPECT_EQ(rect.height, e.height);
                    EXPECT_EQ(rect.x, 100 + Move(int32_t(size[0]), int32_t(e.width)));
                    EXPECT_EQ(rect.y, 100 + Move(int32_t(size[1]), int32_t(e.height)));
                    ASSERT_TRUE(image.HasTransform());
                    const QVGAffineTransform& t = image.GetTransform();
                    EXPECT_NEAR(t.a, e.a, 1e-5);
                    EXPECT_NEAR(t.b, e.b, 1e-5);
                    EXPECT_NEAR(t.c, e.c, 1e-5);
                    EXPECT_NEAR(t.d, e.d, 1e-5);
                    EXPECT_NEAR(t.tx, e.tx, 1e-3);
                    EXPECT_NEAR(t.ty, e.ty, 1e-3);
                }
}

// The figures a user sees: 100 x 50 at 90 is 51 x 100 (cos 90 is not exactly 0), 10 x 10 at 45
// is 15 x 15; odd to even widths move by one more.
TEST_F(ImageTransformTest, TurnedSizesAndCentres) {
    struct Case {
        uint32_t w, h, angle;
        int32_t x, y;
        uint32_t width, height;
    };
    const Case kCases[] = {
        {100, 50, 90, 124, 75, 51, 100},
        {10, 10, 45, 97, 97, 15, 15},
        {101, 3, 180, 100, 100, 101, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.angle);
        QVImage image;
        Show(image, c.w, c.h);
        ASSERT_TRUE(image.SetAngle(int32_t(c.angle)));
        QVRectangle rect = image.GetRect();
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.y, c.y);
        EXPECT_EQ(rect.width, c.width);
        EXPECT_EQ(rect.height, c.height);
    }
}

// The angle counts back from 360 and wraps; turning back to 0 puts the rectangle where it was.
TEST_F(ImageTransformTest, AnglesNormaliseAndATurnBackRestoresTheRectangle) {
    QVImage image;
    Show(image, 100, 50);
    ASSERT_TRUE(image.SetAngle(-90));
    EXPECT_EQ(image.GetAngle(), 270u);
    EXPECT_NE(image.GetFlags() & kQVImageFlagAngle, 0u);
    ASSERT_TRUE(image.SetAngle(720));
    EXPECT_EQ(image.GetAngle(), 0u);
    EXPECT_EQ(image.GetFlags() & kQVImageFlagAngle, 0u);
    QVRectangle rect = image.GetRect();
    EXPECT_EQ(rect.x, 100);
    EXPECT_EQ(rect.y, 100);
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 50);
}

// Opening a turned image leaves it where it was saved, however often it is opened.
TEST_F(ImageTransformTest, OpeningATurnedImageDoesNotMoveIt) {
    for (uint32_t angle : {90u, 45u, 1u}) {
        SCOPED_TRACE(angle);
        QVImage image;
        Show(image, 100, 50);
        ASSERT_TRUE(image.SetAngle(int32_t(angle)));
        QVRectangle before = image.GetRect();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(image.OpenRep());
            image.CloseRep();
        }
        QVRectangle after = image.GetRect();
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    }
}

// A turned picture larger than 65535 either way is refused and the angle stays.
TEST_F(ImageTransformTest, TooLargeATurnIsRefused) {
    uint8_t drawing[12] = {'X', 'J', 'D', 0};
    const float size[2] = {50000, 50000};
    std::memcpy(drawing + 4, size, sizeof size);
    QVImageCompressedBitmap* record = nullptr;
    ASSERT_TRUE(QVImageCompressedBitmapCreate(kQVImageCompressionDrawing, record));
    void* block = nullptr;
    ASSERT_TRUE(QVMemoryAllocateCopy(drawing, sizeof drawing, block));
    record->data = static_cast<uint8_t*>(block);
    record->size = sizeof drawing;
    QVImage image;
    image.SetRect({0, 0, 50000, 50000});
    ASSERT_TRUE(image.SetCompressedBitmap(record));
    QVImageCompressedBitmapDestroy(record);
    EXPECT_FALSE(image.SetAngle(45));
    EXPECT_EQ(image.GetAngle(), 0u);
    EXPECT_EQ(image.GetRect().width, 50000);
    EXPECT_TRUE(image.SetAngle(90));
    EXPECT_EQ(image.GetAngle(), 90u);
}

// A pure scale at best quality without a centre rectangle draws from the pixels resampled to
// the rectangle, kept while it matches; a turn draws from the pixels themselves.
TEST_F(ImageTransformTest, BestQualityScalesDrawFromResampledPixels) {
    QVImage image;
    Show(image, 4, 2);
    image.SetFlags(true, kQVObjectFlagLockLocation);
    image.SetRect({100, 100, 8, 4});
    image.UpdateTransform();
    QVImageRepRef rep = nullptr;
    bool has = true;
    QVGAffineTransform t;
    image.GetRepAndTransform(rep, has, t);
    EXPECT_EQ(rep, image.GetRep());
    EXPECT_TRUE(has);
    EXPECT_FLOAT_EQ(t.a, 2);

    image.SetResizeQuality(2);
    image.GetRepAndTransform(rep, has, t);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->GetType(), kQVImageRepResampled);
    EXPECT_FALSE(has);
    QVImageRepRef cached = rep;
    image.UpdateTransform();
    image.GetRepAndTransform(rep, has, t);
    EXPECT_EQ(rep, cached);

    image.Flip(true);
    image.GetRepAndTransform(rep, has, t);
    EXPECT_TRUE(QVResampledImageRepMatches(rep, 8, 4, true, false, image.GetRep()));

    ASSERT_TRUE(image.SetAngle(90));
    image.GetRepAndTransform(rep, has, t);
    EXPECT_EQ(rep, image.GetRep());
    EXPECT_TRUE(has);
}

// A turned picture's bitmap is the turned pixels: a 2 x 1 picture, red then blue, at 90 (one
// more column from the rounding up) has red at the bottom.
TEST_F(ImageTransformTest, TurnedBitmapsHoldTheTurnedPixels) {
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(2, 1, bitmap));
    bitmap->data[0] = 0xFFFF0000;
    bitmap->data[1] = 0xFF0000FF;
    QVImageBitmapCheckTransparency(bitmap);
    QVImage image;
    image.SetRect({0, 0, 2, 1});
    ASSERT_TRUE(image.SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    ASSERT_TRUE(image.SetAngle(90));
    ASSERT_EQ(image.GetRect().height, 2);
    QVImageBitmap* turned = nullptr;
    ASSERT_TRUE(image.LockBitmap(false, true, turned));
    ASSERT_EQ(turned->height, 2u);
    auto pixel = [turned](uint32_t x, uint32_t y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(turned->data) +
                                                 y * turned->stride)[x];
    };
    // Turned anticlockwise on screen: the first pixel goes to the bottom.
    auto redder = [](uint32_t p) { return (p >> 24) != 0 && ((p >> 16) & 0xFF) > (p & 0xFF); };
    auto bluer = [](uint32_t p) { return (p >> 24) != 0 && (p & 0xFF) > ((p >> 16) & 0xFF); };
    bool red_below = false, blue_above = false;
    for (uint32_t x = 0; x < turned->width; ++x) {
        red_below = red_below || redder(pixel(x, 1));
        blue_above = blue_above || bluer(pixel(x, 0));
        EXPECT_FALSE(redder(pixel(x, 0)));
    }
    EXPECT_TRUE(red_below);
    EXPECT_TRUE(blue_above);
    image.UnlockBitmap(turned);
}

TEST_F(ImageTransformTest, CropDrawRectanglesFollowTheDraggedEdge) {
    QVImage image;
    Show(image, 60, 40);
    struct Case {
        uint32_t saved_w, saved_h;
        bool left, top;
        int32_t x, y, sx, sy;
        uint32_t width, height;
    };
    // The image is 60 x 40 at (100, 100) now.
    const Case kCases[] = {
        {100, 40, true, false, 100, 100, 40, 0, 60, 40},  // narrower by the left: right part
        {100, 40, false, false, 100, 100, 0, 0, 60, 40},  // by the right: left part
        {30, 40, true, false, 130, 100, 0, 0, 30, 40},    // wider by the left: pixels at right
        {60, 50, false, true, 100, 100, 0, 10, 60, 40},   // shorter by the top
        {60, 40, true, true, 100, 100, 0, 0, 60, 40},     // unchanged
    };
    for (const Case& c : kCases) {
        QVRectangle rect;
        int32_t sx = -1, sy = -1;
        image.GetCropDrawRect(c.saved_w, c.saved_h, c.left, c.top, rect, sx, sy);
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.y, c.y);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
        EXPECT_EQ(rect.width, c.width);
        EXPECT_EQ(rect.height, c.height);
    }
}

}  // namespace
