#include "graphics/library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/paint.h"
#include "graphics/region.h"
#include "graphics_fixture.h"

namespace {

using GraphicsLibraryTest = GraphicsTest;

// A measurer that counts its calls and answers a width per font serial.
int s_calls = 0;
float CountingMeasure(const char16_t*, uint32_t length, const QVGFont& font) {
    ++s_calls;
    return static_cast<float>(length) * static_cast<float>(font.serial);
}
float ZeroMeasure(const char16_t*, uint32_t, const QVGFont&) {
    ++s_calls;
    return 0;
}

QVGFont Font(uint64_t serial, void* handle = reinterpret_cast<void*>(0x1000)) {
    return QVGFont{handle, serial, 12, 0, 10, 3, 1, false};
}

TEST_F(GraphicsLibraryTest, StartAndStop) {
    EXPECT_NE(QVGGetMeasureCache(), nullptr);
    EXPECT_EQ(QVGCacheTableGetBytesUsed(QVGGetMeasureCache()), 32u + 24u * 65535u);
    // A second start keeps what the first made.
    QVGCacheTableRef cache = QVGGetMeasureCache();
    EXPECT_TRUE(QVGInitialize());
    EXPECT_EQ(QVGGetMeasureCache(), cache);
    QVGFinalize();
    EXPECT_EQ(QVGGetMeasureCache(), nullptr);
    EXPECT_TRUE(QVGInitialize());

    uint64_t first = QVGFontMakeSerial();
    EXPECT_GT(QVGFontMakeSerial(), first);
}

// Starting the library brings no raster back end into the process (where it is loaded on
// first use, a program that never draws never maps it); the first context does, and it draws.
TEST_F(GraphicsLibraryTest, TheRasterBackEndComesWithTheFirstContext) {
    bool before = QVGRasterBackEndIsLoaded();
    QVGFinalize();
    ASSERT_TRUE(QVGInitialize());
    EXPECT_EQ(QVGRasterBackEndIsLoaded(), before);

    uint32_t pixel = 0;
    QVGContextRef context;
    ASSERT_TRUE(QVGContextCreateWithPixels(1, 1, 4, &pixel, true, context));
    EXPECT_TRUE(QVGRasterBackEndIsLoaded());
    QVGPaintRef white;
    ASSERT_TRUE(QVGSolidPaintCreateWithRGBA(1, 1, 1, 1, white));
    QVGContextSetFillPaint(context, white);
    QVGContextAddRectangle(context, QVGRectangle{0, 0, 1, 1});
    QVGContextFill(context);
    QVGPaintRelease(white);
    QVGContextRelease(context);
    EXPECT_EQ(pixel, 0xFFFFFFFFu);
}

// Run by ctest with a library of cairo's file name that holds none of its entries first on the
// loader's path (tests/CMakeLists.txt): nothing is drawn, every maker fails cleanly, and the
// first drawing says once why.
TEST_F(GraphicsLibraryTest, WithoutTheRasterBackEndEveryDrawingFails) {
    if (std::getenv("ZQ_EXPECT_NO_RASTER_LIBRARY") == nullptr)
        GTEST_SKIP() << "runs with a library that lacks cairo's entries";
    testing::internal::CaptureStderr();
    QVGContextRef context;
    EXPECT_FALSE(QVGContextCreate(4, 4, true, context));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "graphics: cannot load libcairo.so.2 (an entry point is missing): nothing can be "
              "drawn\n");
    EXPECT_FALSE(QVGRasterBackEndIsLoaded());

    testing::internal::CaptureStderr();
    uint32_t pixels[4] = {0x11223344, 0x11223344, 0x11223344, 0x11223344};
    EXPECT_FALSE(QVGContextCreateWithPixels(2, 2, 8, pixels, true, context));
    QVGRaster raster{kQVGRasterFormatUnpremultiplied, 2, 2, 8, pixels};
    QVGImageRef image;
    EXPECT_FALSE(QVGImageCreateWithRaster(raster, image));
    QVGRegionRef region;
    EXPECT_FALSE(QVGRegionCreate(region));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pixels[0], 0x11223344u);
}

TEST_F(GraphicsLibraryTest, MeasureText) {
    QVGCacheTableRef cache = QVGGetMeasureCache();
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    std::u16string text = u"Hello";
    uint32_t bytes = static_cast<uint32_t>(text.size() * 2);
    s_calls = 0;

    // Empty text measures 0 without measuring.
    EXPECT_EQ(QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), 0, Font(3), identity),
              0);
    EXPECT_EQ(QVGMeasureTextThroughCache(cache, CountingMeasure, nullptr, 4, Font(3), identity), 0);
    EXPECT_EQ(s_calls, 0);

    // The second measurement of the same text, font and transform comes from the cache.
    EXPECT_EQ(
        QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, Font(3), identity),
        30);
    EXPECT_EQ(
        QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, Font(3), identity),
        30);
    EXPECT_EQ(s_calls, 1);

    // A translation does not tell entries apart; the linear part, the size, a fixed advance and
    // the flag do.
    QVGAffineTransform moved = QVGAffineTransformMakeTranslation(5, 7);
    QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, Font(3), moved);
    EXPECT_EQ(s_calls, 1);
    QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, Font(3),
                               QVGAffineTransformMakeScale(2, 2));
    EXPECT_EQ(s_calls, 2);
    QVGFont other = Font(3);
    other.size = 13;
    QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, other, identity);
    other = Font(3);
    other.fixed_advance = 7;
    QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, other, identity);
    other = Font(3);
    other.flag = true;
    QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, other, identity);
    EXPECT_EQ(s_calls, 5);

    // A font made where a freed one was (the same handle) never gets the old font's widths.
    EXPECT_EQ(
        QVGMeasureTextThroughCache(cache, CountingMeasure, text.data(), bytes, Font(4), identity),
        40);
    EXPECT_EQ(s_calls, 6);

    // Long texts are measured every time; widths of 0 are never answered from the cache.
    std::u16string longest(32768, u'x');
    std::u16string cached(32767, u'x');
    s_calls = 0;
    for (int i = 0; i < 2; ++i) {
        QVGMeasureTextThroughCache(cache, CountingMeasure, longest.data(), 65536, Font(1),
                                   identity);
        QVGMeasureTextThroughCache(cache, CountingMeasure, cached.data(), 65534, Font(1), identity);
        QVGMeasureTextThroughCache(cache, ZeroMeasure, text.data(), bytes, Font(9), identity);
    }
    EXPECT_EQ(s_calls, 2 + 1 + 2);

    // Without a cache short texts measure 0; long ones are still measured.
    EXPECT_EQ(
        QVGMeasureTextThroughCache(nullptr, CountingMeasure, text.data(), bytes, Font(3), identity),
        0);
    EXPECT_EQ(QVGMeasureTextThroughCache(nullptr, CountingMeasure, longest.data(), 65536, Font(1),
                                         identity),
              65536);

    // A font without a platform font measures 0.
    EXPECT_EQ(QVGMeasureText(nullptr, text.data(), bytes, Font(77, nullptr), identity), 0);
}

}  // namespace
