/*
 * Makes images from caller pixels, adopted buffers and cairo surfaces, then checks who holds the
 * pixels, which format the image reports and what single pixels read as. Comparing the raster's
 * pixel address with the source shows whether an image copied or shares its memory. Later tests
 * cover transparency queries, null images and references released from several threads. All of
 * them run on the fixture that starts and stops the library around each test.
 */
#include "graphics/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "graphics/backend.h"
#include "graphics_fixture.h"

namespace {

using GraphicsImageTest = GraphicsTest;

// Holds one reference and releases it at the end of the scope, so an ASSERT that leaves the test
// early does not leak the image. Locals of a test body are destroyed before TearDown, so the
// release still happens while the library is running.
struct OwnedImage {
    QVGImageRef image = nullptr;
    ~OwnedImage() { QVGImageRelease(image); }
};

TEST_F(GraphicsImageTest, FourWaysToMakeAnImage) {
    std::vector<uint32_t> pixels = {0x80FF0000, 0xFF00FF00, 0xFFFFFFFF, 0x00000000};
    // The fourth value is the bytes per row: 2 pixels of 4 bytes make 8.
    QVGRaster raster{kQVGRasterFormatUnpremultiplied, 2, 2, 8, pixels.data()};

    OwnedImage copied;
    ASSERT_TRUE(QVGImageCreateWithRaster(raster, copied.image));
    QVGRaster read;
    ASSERT_TRUE(QVGImageGetRaster(copied.image, read));
    EXPECT_EQ(read.format, kQVGRasterFormatPremultiplied) << "never 2";
    EXPECT_EQ(read.width, 2u);
    EXPECT_EQ(read.height, 2u);
    EXPECT_NE(read.pixels, pixels.data());
    uint32_t pixel = 0;
    ASSERT_TRUE(QVGImageGetPixel(copied.image, 0, 0, pixel));
    // Red 255 at alpha 128 becomes 128 once premultiplied, so 0x80FF0000 reads back as 0x80800000.
    EXPECT_EQ(pixel, 0x80800000u);

    // In place: the image reads the caller's pixels, which it leaves alone.
    QVGRaster premultiplied{kQVGRasterFormatPremultiplied, 2, 2, 8, pixels.data()};
    // Declared after the pixel vector and therefore destroyed before it, so the image never
    // outlives the memory it reads.
    OwnedImage in_place;
    ASSERT_TRUE(QVGImageCreateWithRasterNoCopy(premultiplied, in_place.image));
    ASSERT_TRUE(QVGImageGetRaster(in_place.image, read));
    EXPECT_EQ(read.pixels, pixels.data());
    // ... unless they must be premultiplied first.
    OwnedImage premultiplied_copy;
    ASSERT_TRUE(QVGImageCreateWithRasterNoCopy(raster, premultiplied_copy.image));
    ASSERT_TRUE(QVGImageGetRaster(premultiplied_copy.image, read));
    EXPECT_NE(read.pixels, pixels.data());
    // The caller's first pixel keeps its straight red, which shows that the conversion went into
    // the image's own copy.
    EXPECT_EQ(pixels[0], 0x80FF0000u);

    // Taken over: the buffer is premultiplied in place and freed with the image.
    void* buffer = nullptr;
    // The image will free this buffer, so it has to be an allocation of its own and not the
    // vector's memory. Its 16 bytes are 2 x 2 pixels of 4 bytes, and the test does not free them
    // after handing them over.
    ASSERT_TRUE(QVMemoryAllocateCopy(pixels.data(), 16, buffer));
    QVGRaster taken{kQVGRasterFormatUnpremultiplied, 2, 2, 8, buffer};
    OwnedImage adopted;
    ASSERT_TRUE(QVGImageCreateWithRasterAndRelease(taken, adopted.image));
    ASSERT_TRUE(QVGImageGetRaster(adopted.image, read));
    EXPECT_EQ(read.pixels, buffer);
    EXPECT_EQ(static_cast<uint32_t*>(buffer)[0], 0x80800000u);

    // Over a surface: the pixels are shared.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 1);
    OwnedImage shared;
    ASSERT_TRUE(QVGImageCreateWithBitmap(surface, shared.image));
    ASSERT_TRUE(QVGImageGetRaster(shared.image, read));
    EXPECT_EQ(read.pixels, cairo_image_surface_get_data(surface));
    // The test gives up its own reference while the image is still in use, and the image must go
    // on answering without it.
    cairo_surface_destroy(surface);
    EXPECT_EQ(QVGImageGetWidth(shared.image), 3u);

    // A refused raster makes no image.
    OwnedImage none;
    // A row needs 2 * 4 = 8 bytes, but the stride is only 4, so the second row would begin inside
    // the first.
    QVGRaster overlapping{kQVGRasterFormatPremultiplied, 2, 2, 4, pixels.data()};
    EXPECT_FALSE(QVGImageCreateWithRaster(overlapping, none.image));
    EXPECT_EQ(none.image, nullptr);
}

TEST_F(GraphicsImageTest, FormatsPixelsAndTransparency) {
    uint32_t red = 0xFFFF0000;
    OwnedImage opaque;
    ASSERT_TRUE(QVGImageCreateWithRaster({kQVGRasterFormatOpaque, 1, 1, 4, &red}, opaque.image));
    QVGRaster read;
    ASSERT_TRUE(QVGImageGetRaster(opaque.image, read));
    EXPECT_EQ(read.format, kQVGRasterFormatOpaque);
    EXPECT_TRUE(QVGImageIsOpaque(opaque.image));
    EXPECT_FALSE(QVGImageHasPartialTransparency(opaque.image));
    uint32_t pixel = 0;
    ASSERT_TRUE(QVGImageGetPixel(opaque.image, 0, 0, pixel));
    EXPECT_EQ(pixel, red);
    // Coordinates run from 0 to width - 1 and height - 1, so in a 1 x 1 image both 1s are already
    // outside.
    EXPECT_FALSE(QVGImageGetPixel(opaque.image, 1, 0, pixel)) << "x = width";
    EXPECT_FALSE(QVGImageGetPixel(opaque.image, 0, 1, pixel));

    uint8_t mask[6] = {0, 9, 255, 7, 8, 200};
    // Two different format codes are accepted for masks, and both read back as the one alpha mask
    // format.
    for (QVGRasterFormat format : {3, 42}) {
        OwnedImage alpha;
        ASSERT_TRUE(QVGImageCreateWithRaster({format, 3, 2, 3, mask}, alpha.image));
        ASSERT_TRUE(QVGImageGetRaster(alpha.image, read));
        EXPECT_EQ(read.format, kQVGRasterFormatAlphaMask);
        ASSERT_TRUE(QVGImageGetPixel(alpha.image, 2, 1, pixel));
        // Masks use one byte per pixel, so (2, 1) is byte 1 * 3 + 2 = 5, which holds 200. The
        // value comes back in the low byte and is not moved up into the alpha position.
        EXPECT_EQ(pixel, 200u);
        EXPECT_TRUE(QVGImageHasPartialTransparency(alpha.image));
        EXPECT_FALSE(QVGImageIsOpaque(alpha.image));
    }

    // Every alpha here is either 0 or 255, and fully clear pixels do not count as partial
    // transparency.
    std::vector<uint32_t> all_or_nothing = {0xFF102030, 0x00000000, 0xFFFFFFFF, 0x00000000};
    OwnedImage sharp;
    ASSERT_TRUE(QVGImageCreateWithRaster({1, 2, 2, 8, all_or_nothing.data()}, sharp.image));
    EXPECT_FALSE(QVGImageHasPartialTransparency(sharp.image));
    // Only the last pixel becomes half transparent, so a scan that stopped early would miss it.
    all_or_nothing[3] = 0x80000000;
    OwnedImage soft;
    ASSERT_TRUE(QVGImageCreateWithRaster({1, 2, 2, 8, all_or_nothing.data()}, soft.image));
    EXPECT_TRUE(QVGImageHasPartialTransparency(soft.image));

    // Missing images answer false, 0 or nothing.
    EXPECT_FALSE(QVGImageIsValid(nullptr));
    EXPECT_FALSE(QVGImageIsOpaque(nullptr));
    EXPECT_FALSE(QVGImageHasPartialTransparency(nullptr));
    EXPECT_FALSE(QVGImageGetRaster(nullptr, read));
    EXPECT_FALSE(QVGImageGetPixel(nullptr, 0, 0, pixel));
    EXPECT_EQ(QVGImageRetain(nullptr), nullptr);
    // Releasing null must do nothing: OwnedImage does exactly that when a creation was refused and
    // its image stayed null.
    QVGImageRelease(nullptr);
}

TEST_F(GraphicsImageTest, ReleasedOnAnyThread) {
    uint32_t pixel = 0xFF000000;
    QVGImageRef image = nullptr;
    ASSERT_TRUE(QVGImageCreateWithRaster({0, 1, 1, 4, &pixel}, image));
    constexpr int kThreads = 4, kEach = 1000;
    // Adds 4000 references to the one from creation, exactly as many as the threads give back,
    // 1000 each.
    for (int i = 0; i < kThreads * kEach; ++i)
        EXPECT_EQ(QVGImageRetain(image), image);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([image] {
            for (int i = 0; i < kEach; ++i)
                QVGImageRelease(image);
        });
    // All threads must have finished before the image is examined; until then releases may still
    // be running.
    for (std::thread& thread : threads)
        thread.join();
    // Of 4001 references one is left, so the image must still be alive. The release below gives up
    // that last one, and the image is not touched again.
    EXPECT_TRUE(QVGImageIsValid(image));
    QVGImageRelease(image);
}

}  // namespace
