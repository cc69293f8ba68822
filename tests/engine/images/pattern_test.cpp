// Fill patterns locked for drawing: raster patterns as they stand, representation patterns at the
// density the device needs, rotated ones rendered once per frame scale; and their sizes.
#include "engine/images/pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "engine/images/image_rep.h"
#include "foundation/foundation.h"
#include "foundation/value.h"
#include "graphics/library.h"

namespace {

// A representation whose frames are made at the scale asked for, so a test sees the densities.
class ScaledRep : public QVImageRep {
public:
    uint32_t GetType() override { return kQVImageRepPixels; }
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        r_width = r_height = 8;
        return true;
    }
    bool LockImageFrame(uint32_t, float scale, QVGImageFrame& r_frame) override {
        densities.push_back(scale);
        auto side = uint32_t(std::ceil(8 * scale));
        pixels.assign(size_t(side) * side, 0xFF0000FFu);
        QVGRaster raster{kQVGRasterFormatOpaque, side, side, side * 4, pixels.data()};
        QVGImageRef image = nullptr;
        if (!QVGImageCreateWithRaster(raster, image)) return false;
        r_frame = {image, scale, scale};
        return true;
    }
    std::vector<float> densities;
    std::vector<uint32_t> pixels;
};

class PatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }

    // A pattern over a new scaled representation (the pattern holds the only reference).
    QVPatternRef Over(const QVGAffineTransform& transform, ScaledRep*& r_rep) {
        // Representations come from the engine's allocator, which their release frees into.
        void* block = nullptr;
        EXPECT_TRUE(QVMemoryNew(sizeof(ScaledRep), block));
        r_rep = new (block) ScaledRep;
        QVPatternRef pattern = nullptr;
        EXPECT_TRUE(QVPatternCreateWithImageRep(r_rep, transform, 2, pattern));
        r_rep->Release();
        return pattern;
    }
};

TEST_F(PatternTest, RasterPatternsLockAsTheyStand) {
    std::vector<uint32_t> pixels(16, 0xFF00FF00u);
    QVGRaster raster{kQVGRasterFormatOpaque, 4, 4, 16, pixels.data()};
    QVPatternRef pattern = nullptr;
    ASSERT_TRUE(QVPatternCreateWithRaster(raster, 2, 0, pattern));
    EXPECT_TRUE(QVPatternIsOpaque(pattern));
    EXPECT_FALSE(QVPatternIsOpaque(nullptr));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(QVPatternGetSize(pattern, width, height));
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(height, 8u);
    QVGImageRef image = nullptr;
    QVGAffineTransform transform;
    ASSERT_TRUE(QVPatternLockImage(pattern, QVGAffineTransformMakeScale(3, 3), image, transform));
    EXPECT_EQ(image, pattern->image);
    EXPECT_EQ(transform.a, 2);
    EXPECT_EQ(transform.d, 2);
    QVPatternUnlockImage(pattern, image);
    QVPatternRelease(pattern);

    EXPECT_FALSE(QVPatternLockImage(nullptr, QVGAffineTransformMakeIdentity(), image, transform));
    EXPECT_FALSE(QVPatternGetSize(nullptr, width, height));
}

// A 10 by 10 pattern scaled by 1.5 is 15 by 15; by 1.05, 10.5 rounds up to 11.
TEST_F(PatternTest, SizesRoundUp) {
    for (auto [factor, side] : {std::pair{1.5f, 15u}, std::pair{1.05f, 11u}}) {
        std::vector<uint8_t> bytes(400, 0xFF);
        QVDataRef data = nullptr;
        ASSERT_TRUE(QVDataCreateWithBytes(bytes.data(), 400, data));
        QVImageRepRef rep = nullptr;
        ASSERT_TRUE(QVImageRepCreateWithPixels(data, 10, 10, 0, true, rep));
        QVValueRelease(data);
        QVPatternRef pattern = nullptr;
        ASSERT_TRUE(QVPatternCreateWithImageRep(rep, QVGAffineTransformMakeScale(factor, factor), 0,
                                                pattern));
        QVImageRepRelease(rep);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(QVPatternGetSize(pattern, width, height));
        EXPECT_EQ(width, side) << factor;
        EXPECT_EQ(height, side) << factor;
        QVPatternRelease(pattern);
    }
}

// Unrotated, each lock takes the frame at the device's density and nothing is cached.
TEST_F(PatternTest, UnrotatedPatternsTakeTheFrameAtEachScale) {
    ScaledRep* rep = nullptr;
    QVPatternRef pattern = Over(QVGAffineTransformMakeScale(0.5f, 0.5f), rep);
    for (float device : {2.0f, 4.0f}) {
        QVGImageRef image = nullptr;
        QVGAffineTransform transform;
        ASSERT_TRUE(QVPatternLockImage(pattern, QVGAffineTransformMakeScale(device, device), image,
                                       transform));
        EXPECT_EQ(QVGImageGetWidth(image), uint32_t(std::ceil(8 * device * 0.5f)));
        // The pattern's scale after the frame's: device pixels map back to pattern space.
        EXPECT_FLOAT_EQ(transform.a, 0.5f / (device * 0.5f));
        QVPatternUnlockImage(pattern, image);
    }
    EXPECT_EQ(rep->densities, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(pattern->cached_image, nullptr);
    QVPatternRelease(pattern);
}

// Rotated, the frame is rendered through the rotation once per frame scale.
TEST_F(PatternTest, RotatedPatternsRenderOncePerScale) {
    ScaledRep* rep = nullptr;
    QVPatternRef pattern = Over(QVGAffineTransformMakeRotation(30), rep);
    QVGImageRef first = nullptr, second = nullptr, third = nullptr;
    QVGAffineTransform transform;
    ASSERT_TRUE(QVPatternLockImage(pattern, QVGAffineTransformMakeIdentity(), first, transform));
    QVGImageRef cached = pattern->cached_image;
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(first, cached);
    // The device needs density cos 30 + sin 30 (about 1.37): the frame is 11 pixels a side, and
    // turned it needs 11 (cos 30 + sin 30), about 15.03, so 16. It is drawn back at 1 / 1.37.
    const float density = std::cos(std::numbers::pi_v<float> / 6) + 0.5f;
    EXPECT_FLOAT_EQ(rep->densities.back(), density);
    EXPECT_EQ(QVGImageGetWidth(first), 16u);
    EXPECT_FLOAT_EQ(transform.a, 1 / density);
    EXPECT_FLOAT_EQ(transform.b, 0);
    ASSERT_TRUE(QVPatternLockImage(pattern, QVGAffineTransformMakeIdentity(), second, transform));
    EXPECT_EQ(second, cached);
    ASSERT_TRUE(QVPatternLockImage(pattern, QVGAffineTransformMakeScale(2, 2), third, transform));
    EXPECT_NE(pattern->cached_image, cached);
    EXPECT_EQ(third, pattern->cached_image);
    EXPECT_FLOAT_EQ(transform.a, 1 / (2 * density));
    for (QVGImageRef image : {first, second, third})
        QVPatternUnlockImage(pattern, image);
    QVPatternRelease(pattern);
}

}  // namespace
