/*
 * Tests image representations that load headers and frames on demand and share one cache, and what
 * the pixel, encoded, drawing and resampled kinds give when asked or locked. CountingRep supplies
 * fixed frames and counts its loads, which shows whether a lock decoded again or used the cache.
 * The reps form one list with the most recently used at the head; a purge works from a cursor and
 * spares frames that are lent out. Tests check the cache's exact totals and ends, so they release
 * their reps before finishing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/image_rep.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

std::vector<uint8_t> ReadTestImage(const std::string& name) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A representation whose header fails a number of times first, and whose frames are one
// bitmap of a given size; it counts its loads.
class CountingRep : public QVFramedImageRep {
public:
    CountingRep(uint32_t width, uint32_t height, uint32_t failures)
        : width_(width), height_(height), failures_(failures) {}
    uint32_t GetType() override { return kQVImageRepBytes; }
    uint32_t headers = 0;
    uint32_t loads = 0;

protected:
    // Failed calls are counted too. With failures at 2, the first two calls return false and the
    // third fills in the size.
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, uint32_t& r_count) override {
        ++headers;
        if (failures_ > 0) {
            --failures_;
            return false;
        }
        r_width = width_;
        r_height = height_;
        r_count = 1;
        return true;
    }
    // Passes the frame array and its bitmap to the caller through r_frames. Nothing is passed on
    // until both allocations have succeeded, so the bitmap is destroyed here if the array can't be
    // had.
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count, bool& r_premultiplied) override {
        ++loads;
        QVImageBitmap* bitmap = nullptr;
        void* block = nullptr;
        if (!QVImageBitmapCreate(width_, height_, bitmap)) return false;
        if (!QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) {
            QVImageBitmapDestroy(bitmap);
            return false;
        }
        QVImageBitmapFill(bitmap, 0xFF112233);
        r_frames = static_cast<QVImageFrame*>(block);
        r_frames[0] = {bitmap, 0, 1, 1};
        r_count = 1;
        r_premultiplied = false;
        return true;
    }

private:
    uint32_t width_;
    uint32_t height_;
    uint32_t failures_;
};

class ImageRepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
        ASSERT_TRUE(QVImageRepListsInit());
        // The cache is shared between tests and two of them set its limit to 0, which would carry
        // over without the restore in TearDown.
        saved_limit_ = QVImageRepCacheGet().limit;
    }
    void TearDown() override {
        QVImageRepCacheGet().limit = saved_limit_;
        QVGFinalize();
        QVFinalize();
    }
    // Constructed in place in a QVMemoryNew block, not by plain new, and ended through Release.
    static CountingRep* Make(uint32_t width, uint32_t height, uint32_t failures = 0) {
        void* block = nullptr;
        EXPECT_TRUE(QVMemoryNew(sizeof(CountingRep), block));
        return new (block) CountingRep(width, height, failures);
    }
    // Locks and unlocks frame 0 as an image, so that its frames are cached.
    static bool Cache(QVImageRep* rep) {
        QVGImageFrame frame{};
        if (!rep->LockImageFrame(0, 1, frame)) return false;
        rep->UnlockImageFrame(0, frame);
        return true;
    }
    uint32_t saved_limit_ = 0;
};

TEST_F(ImageRepTest, AFailedHeaderIsTriedAgain) {
    // The two failures are used up by GetFrameCount, which reports 0, and by the first
    // GetGeometry. The third try succeeds, and the count after it comes from the remembered
    // header.
    CountingRep* rep = Make(3, 2, 2);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(rep->GetFrameCount(), 0u);
    EXPECT_FALSE(rep->GetGeometry(width, height));
    ASSERT_TRUE(rep->GetGeometry(width, height));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(rep->GetFrameCount(), 1u);
    EXPECT_EQ(rep->headers, 3u);  // remembered once it succeeded
    QVImageBitmap* bitmap = nullptr;
    EXPECT_FALSE(rep->LockBitmap(1, 1, bitmap));
    rep->Release();
}

TEST_F(ImageRepTest, FramesCountAtTheFirstImagesSize) {
    QVImageRepCache& cache = QVImageRepCacheGet();
    CountingRep* rep = Make(100, 50);
    ASSERT_TRUE(Cache(rep));
    // 100 pixels of 4 bytes make a 400-byte row; 50 rows plus 40 give 20040. The total must hold
    // this rep's bytes alone, so it relies on earlier tests having released theirs.
    EXPECT_EQ(rep->GetFrameByteCount(), 400u * 50 + 40);
    EXPECT_EQ(cache.total, 20040u);
    // Cached: a second lock decodes nothing.
    ASSERT_TRUE(Cache(rep));
    EXPECT_EQ(rep->loads, 1u);
    rep->Release();
    EXPECT_EQ(cache.total, 0u);
    EXPECT_EQ(cache.head, nullptr);
}

TEST_F(ImageRepTest, AZeroLimitPurgesFromTheCursorSparingTheConverter) {
    QVImageRepCache& cache = QVImageRepCacheGet();
    CountingRep* a = Make(10, 10);
    CountingRep* b = Make(10, 10);
    CountingRep* c = Make(10, 10);
    ASSERT_TRUE(Cache(a));
    ASSERT_TRUE(Cache(b));
    EXPECT_EQ(cache.total, 2 * (40u * 10 + 40));
    // c was made last and stood at the head until the locks moved first a and then b there: a lock
    // counts as a use.
    EXPECT_EQ(cache.head, b);

    cache.limit = 0;  // taken at the next conversion, nothing purged now
    EXPECT_EQ(cache.total, 2 * (40u * 10 + 40));
    // The purge leaves out the rep being converted, so a and b go while c's 440 bytes stay, over
    // the limit. Locking a below then pushes c out and has to load a a second time.
    ASSERT_TRUE(Cache(c));
    // a and b went; c's own frames stay until the next conversion.
    EXPECT_EQ(a->GetFrameByteCount(), 0u);
    EXPECT_EQ(b->GetFrameByteCount(), 0u);
    EXPECT_EQ(cache.total, 440u);
    EXPECT_EQ(cache.head, c);
    EXPECT_EQ(cache.cursor, c);
    ASSERT_TRUE(Cache(a));
    EXPECT_EQ(a->loads, 2u);
    EXPECT_EQ(c->GetFrameByteCount(), 0u);
    EXPECT_EQ(cache.total, 440u);
    for (CountingRep* rep : {a, b, c})
        rep->Release();
    EXPECT_EQ(cache.head, nullptr);
    EXPECT_EQ(cache.cursor, nullptr);
}

TEST_F(ImageRepTest, TouchAndFindWalkTheList) {
    QVImageRepCache& cache = QVImageRepCacheGet();
    CountingRep* a = Make(1, 1);
    CountingRep* b = Make(1, 1);
    // A new rep enters at the head, so b is in front, while the cursor, where a purge begins,
    // stands on the older a.
    EXPECT_EQ(cache.head, b);
    EXPECT_EQ(cache.cursor, a);
    a->Touch();
    EXPECT_EQ(cache.head, a);
    EXPECT_EQ(cache.cursor, b);  // the cursor moved to the newer neighbour
    EXPECT_EQ(a->GetOlder(), b);
    // b is under the cursor here; releasing it moves the cursor to a instead of leaving it on a
    // rep that is gone.
    b->Release();
    EXPECT_EQ(cache.cursor, a);
    EXPECT_EQ(cache.head, a);
    a->Release();

    QVStringRef path = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString("/no/such/picture.png", path));
    QVImageRepRef first = nullptr, second = nullptr;
    // Creation succeeds for a path with no file, since the failure shows when the geometry is
    // wanted. Asking twice for the same path gives two separate reps.
    ASSERT_TRUE(QVImageRepCreateWithStackPath(path, nullptr, first));
    ASSERT_TRUE(QVImageRepCreateWithStackPath(path, nullptr, second));
    // The result is borrowed: Find adds no reference, so the single Release below is enough to
    // take second out of the list.
    EXPECT_EQ(QVImageRepFind(path), second);  // the newest first
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(QVImageRepGetGeometry(first, width, height));
    QVImageRepRelease(second);
    EXPECT_EQ(QVImageRepFind(path), first);
    QVImageRepRelease(first);
    EXPECT_EQ(QVImageRepFind(path), nullptr);
    QVValueRelease(path);
}

// A purge started by another representation must not free a bitmap that is lent out.
TEST_F(ImageRepTest, ALockedBitmapSurvivesAPurgeOfAnother) {
    QVImageRepCache& cache = QVImageRepCacheGet();
    CountingRep* held = Make(8, 8);
    CountingRep* other = Make(8, 8);
    ASSERT_TRUE(Cache(held));
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(held->LockBitmap(0, 1, bitmap));
    // With a limit of 0, converting other purges what it can. held is cached but has a bitmap out,
    // so its frames stay and the last pixel, index 63 of 8 by 8, can still be read.
    cache.limit = 0;
    ASSERT_TRUE(Cache(other));
    EXPECT_NE(held->GetFrameByteCount(), 0u);  // spared
    EXPECT_EQ(bitmap->data[63], 0xFF112233u);
    held->UnlockBitmap(0, bitmap);
    // With the bitmap handed back, the same frames can go: the lock alone had protected them.
    cache.Purge(false);
    EXPECT_EQ(held->GetFrameByteCount(), 0u);
    other->Release();
    held->Release();
    EXPECT_EQ(cache.total, 0u);
}

TEST_F(ImageRepTest, PixelLayoutsAndShortData) {
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0xFF};
    // The bytes above read as the little-endian word 0xFF332211. Layout 0 keeps it, 1 swaps red
    // and blue, 2 rotates it right by one byte, 3 reverses its bytes, and 4 is no known layout and
    // yields 0.
    const uint32_t expected[5] = {0xFF332211, 0xFF112233, 0x11FF3322, 0x112233FF, 0};
    for (int32_t layout = 0; layout < 5; ++layout) {
        SCOPED_TRACE(layout);
        EXPECT_EQ(QVPixelLayoutToNative(uint32_t(layout), 0xFF332211u), expected[layout]);
        QVDataRef data = nullptr;
        ASSERT_TRUE(QVDataCreateWithBytes(bytes, 4, data));
        QVImageRepRef rep = nullptr;
        // The data covers one pixel of three. Creating and locking still succeed, and the two
        // pixels without data read 0x01000000 in all five layouts, the unknown one included.
        ASSERT_TRUE(QVImageRepCreateWithPixels(data, 3, 1, layout, false, rep));
        QVValueRelease(data);
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageRepLockBitmap(rep, 0, 1, bitmap));
        EXPECT_EQ(bitmap->data[0], expected[layout]);
        EXPECT_EQ(bitmap->data[1], 0x01000000u);
        EXPECT_EQ(bitmap->data[2], 0x01000000u);
        QVImageRepUnlockBitmap(rep, 0, bitmap);
        QVImageRepRelease(rep);
    }
    EXPECT_EQ(QVPixelLayoutToNative(uint32_t(-1), 0xFF332211u), 0u);
    // Premultiplied data comes out straight.
    const uint8_t half[4] = {0x40, 0x20, 0x10, 0x80};
    // As a word the bytes are 0x80102040. Each colour is scaled by 255 / 128 to undo the alpha and
    // cut to a whole number: 0x10 gives 31 (1F), 0x20 gives 63 (3F) and 0x40 gives 127 (7F).
    QVDataRef data = nullptr;
    ASSERT_TRUE(QVDataCreateWithBytes(half, 4, data));
    QVImageRepRef rep = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithPixels(data, 1, 1, 0, true, rep));
    QVValueRelease(data);
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageRepLockBitmap(rep, 0, 1, bitmap));
    EXPECT_EQ(bitmap->data[0], 0x801F3F7Fu);
    QVImageRepUnlockBitmap(rep, 0, bitmap);
    QVImageRepRelease(rep);
}

TEST_F(ImageRepTest, EncodedBytesAndDrawings) {
    std::vector<uint8_t> png = ReadTestImage("rgba8.png");
    QVImageRepRef rep = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithBytes(png.data(), uint32_t(png.size()), rep));
    EXPECT_EQ(rep->GetType(), kQVImageRepBytes);
    EXPECT_EQ(rep->GetCompression(), kQVImageCompressionPNG);
    float density = 0;
    ASSERT_TRUE(QVImageRepGetDensity(rep, density));
    EXPECT_EQ(density, 72.0f);  // none in the file
    // Starts at 1, so the 0 of a still picture must have been written by the call.
    uint32_t duration = 1;
    ASSERT_TRUE(QVImageRepGetFrameDuration(rep, 0, duration));
    EXPECT_EQ(duration, 0u);
    EXPECT_FALSE(QVImageRepGetFrameDuration(rep, 1, duration));
    QVImageRepRelease(rep);

    std::vector<uint8_t> gif = ReadTestImage("overlay-3x1.gif");
    ASSERT_TRUE(QVImageRepCreateWithBytes(gif.data(), uint32_t(gif.size()), rep));
    EXPECT_EQ(rep->GetCompression(), kQVImageCompressionGIF);
    EXPECT_GT(rep->GetFrameCount(), 1u);
    QVImageRepRelease(rep);

    // 10.5 × 4.25 rounds up; a drawing locks no frame, and Render does not rasterise it.
    const uint8_t drawing[12] = {'X', 'J', 'D', 0, 0, 0, 0x28, 0x41, 0, 0, 0x88, 0x40};
    ASSERT_TRUE(QVImageRepCreateWithDrawing(drawing, 12, rep));
    EXPECT_EQ(rep->GetCompression(), kQVImageCompressionDrawing);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(QVImageRepGetGeometry(rep, width, height));
    EXPECT_EQ(width, 11u);
    EXPECT_EQ(height, 5u);
    QVGImageFrame frame{};
    EXPECT_FALSE(QVImageRepLockImageFrame(rep, 0, 1, frame));
    QVImageRepRelease(rep);
}

TEST_F(ImageRepTest, ResampledFramesTakeTheTargetSizeAndFlip) {
    QVDataRef data = nullptr;
    const uint32_t pixels[2] = {0xFFFF0000, 0xFF0000FF};  // red, blue (layout 0, host order)
    ASSERT_TRUE(QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>(pixels), 8, data));
    QVImageRepRef source = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithPixels(data, 2, 1, 0, false, source));
    QVValueRelease(data);
    QVImageRepRef resampled = nullptr;
    ASSERT_TRUE(QVImageRepCreateResampled(4, 2, true, false, source, resampled));
    // A match takes in the flip flags as well as size and source; otherwise a flipped rep could be
    // taken for an unflipped one.
    EXPECT_TRUE(QVResampledImageRepMatches(resampled, 4, 2, true, false, source));
    EXPECT_FALSE(QVResampledImageRepMatches(resampled, 4, 2, false, false, source));
    QVImageRepRelease(source);  // the resampled one keeps it
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageRepLockBitmap(resampled, 0, 1, bitmap));
    EXPECT_EQ(bitmap->width, 4u);
    EXPECT_EQ(bitmap->height, 2u);
    // Flipped: blue on the left, red on the right.
    EXPECT_GT(bitmap->data[0] & 0xFF, (bitmap->data[0] >> 16) & 0xFF);
    // Compares the channels with each other instead of exact values, since scaling two pixels up
    // to four may blend red and blue.
    EXPECT_GT((bitmap->data[3] >> 16) & 0xFF, bitmap->data[3] & 0xFF);
    QVImageRepUnlockBitmap(resampled, 0, bitmap);
    QVImageRepRelease(resampled);
}

}  // namespace
