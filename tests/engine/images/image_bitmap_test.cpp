/*
 * Checks the image engine's bitmap functions: premultiplication, transparency flags, clipping,
 * copies, indexed colour, rasters, masks and buffers, and finally the PNG and JPEG signatures. A
 * typical test builds a bitmap with Make, which fills and scans it, runs one function, and
 * compares the pixels read back with values worked out by hand or by the plain arithmetic below.
 * The flags matter as much as the pixels, because several functions act on them instead of looking
 * at the data. Bitmaps recorded in the fixture's list are destroyed in TearDown, so a test
 * destroys only those it has not recorded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/images/image_bitmap.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

// The arithmetic written once more, a channel at a time.
uint32_t PlainPremultiply(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    if (a == 0) return 0;
    if (a == 255) return pixel;
    uint32_t out = a << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Adding 128 and then folding in t >> 8 divides by 255 with rounding, without a division.
        // For channel 0x40 under alpha 0x80, t is 64 * 128 + 128 = 8320, and (8320 + 32) >> 8
        // gives 32, or 0x20.
        uint32_t t = ((pixel >> shift) & 0xFF) * a + 128;
        out |= ((t + (t >> 8)) >> 8) << shift;
    }
    return out;
}

uint32_t PlainUnpremultiply(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    if (a == 0) return 0;
    if (a == 255) return pixel;
    uint32_t out = a << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = (pixel >> shift) & 0xFF;
        // The division truncates: 0x40 under alpha 0x80 gives 64 * 255 / 128 = 127, not 128. A
        // channel above its alpha cannot come from premultiplying and would exceed 255, spilling
        // into the next channel, so it is held at 255.
        out |= (c > a ? 255 : c * 255 / a) << shift;
    }
    return out;
}

// Brings both libraries up for each test and owns the bitmaps the test records. Each pointer may
// be recorded only once, since TearDown destroys every entry in the list.
class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        // The bitmaps go first, while the libraries they were made under are still up; the
        // libraries then close in the reverse of their opening order.
        for (QVImageBitmap* bitmap : made_)
            QVImageBitmapDestroy(bitmap);
        QVGFinalize();
        QVFinalize();
    }
    // A bitmap of the pixels, row by row, its flags from a scan.
    QVImageBitmap* Make(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
        QVImageBitmap* bitmap = nullptr;
        // An ASSERT macro returns void and cannot be used in a function that returns a pointer, so
        // a failed creation is recorded here and handed to the caller as null.
        EXPECT_TRUE(QVImageBitmapCreate(width, height, bitmap));
        if (bitmap == nullptr) return nullptr;
        // Both bounds are needed: a longer list must not run past the bitmap, and a shorter one
        // leaves the remaining pixels as creation made them. Tests that pass an empty or short
        // list count on those being zero. The flat index assumes rows without padding.
        for (uint32_t i = 0; i < pixels.size() && i < width * height; ++i)
            bitmap->data[i] = pixels[i];
        QVImageBitmapCheckTransparency(bitmap);
        made_.push_back(bitmap);
        return bitmap;
    }
    // Hands a bitmap made by the function under test to the fixture. Once it is recorded, the
    // caller's variable can be reused for the next result without leaking this one.
    QVImageBitmap* Keep(QVImageBitmap* bitmap) {
        made_.push_back(bitmap);
        return bitmap;
    }
    // Reads through QVImageBitmapGetPixel, so the result is packed row by row whatever the stride,
    // and can be compared with a literal list.
    static std::vector<uint32_t> Pixels(const QVImageBitmap* bitmap) {
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < bitmap->height; ++y)
            for (uint32_t x = 0; x < bitmap->width; ++x)
                pixels.push_back(QVImageBitmapGetPixel(bitmap, x, y));
        return pixels;
    }
    std::vector<QVImageBitmap*> made_;
};

TEST_F(BitmapTest, EmptyBitmapsAreValidAndScanClear) {
    // Either side may be zero, or both. With w = 5 and h = 0 the stride is still 20 bytes although
    // there is no row to use it.
    for (auto [w, h] : {std::pair{0u, 0u}, {0u, 5u}, {5u, 0u}}) {
        QVImageBitmap* bitmap = Make(w, h, {});
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->stride, w * 4);
        EXPECT_FALSE(bitmap->has_transparency);
        EXPECT_FALSE(bitmap->has_alpha);
        // Nothing can be compared on a bitmap without pixels; the calls have to come back without
        // touching data that is not there.
        QVImageBitmapPremultiply(bitmap);
        QVImageBitmapFlattenAlpha(bitmap, false);
        QVImageBitmap* copy = nullptr;
        ASSERT_TRUE(QVImageBitmapCopy(bitmap, copy));
        Keep(copy);
        EXPECT_EQ(copy->width, w);
    }
    // 70000 * 70000 is 4,900,000,000, which does not fit in 32 bits and would wrap to 605,032,704,
    // so the size has to be judged in wider arithmetic. Creation fails and there is nothing to
    // record.
    QVImageBitmap* huge = nullptr;
    EXPECT_FALSE(QVImageBitmapCreate(70000, 70000, huge));  // past the decode limit
}

// Every alpha against every channel value the rounding can get wrong.
TEST_F(BitmapTest, PremultiplyAndBackMatchThePlainArithmetic) {
    // Eight alphas by eight channel values make 64 pixels. The three channels c, 255 - c and c ^
    // 0x5A differ from one another in every pixel, so channels that were swapped would show.
    std::vector<uint32_t> pixels;
    for (uint32_t a : {0u, 1u, 2u, 127u, 128u, 129u, 254u, 255u})
        for (uint32_t c : {0u, 1u, 64u, 127u, 128u, 200u, 254u, 255u})
            pixels.push_back((a << 24) | (c << 16) | ((255 - c) << 8) | (c ^ 0x5A));
    QVImageBitmap* bitmap = Make(uint32_t(pixels.size()), 1, pixels);
    QVImageBitmapPremultiply(bitmap);
    std::vector<uint32_t> premultiplied;
    for (uint32_t p : pixels)
        premultiplied.push_back(PlainPremultiply(p));
    EXPECT_EQ(Pixels(bitmap), premultiplied);
    QVImageBitmapUnpremultiply(bitmap);
    // Only the ends survive the round trip: opaque pixels come back exactly and clear ones become
    // 0. Between them precision is lost, as alpha 1 turns channel 200 into 1 and back into 255, so
    // those pixels are held against the plain arithmetic and not the originals.
    for (size_t i = 0; i < pixels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bitmap->data[i], PlainUnpremultiply(premultiplied[i]));
        if ((pixels[i] >> 24) == 255) {
            EXPECT_EQ(bitmap->data[i], pixels[i]);
        } else if ((pixels[i] >> 24) == 0) {
            EXPECT_EQ(bitmap->data[i], 0u);
        }
    }
}

TEST_F(BitmapTest, ConversionsLeaveOpaqueBitmapsAlone) {
    // The flags are trusted: a bitmap that says it is opaque is not touched.
    QVImageBitmap* bitmap = Make(1, 1, {0xFF102030});
    // Written behind the flags' back, after the scan in Make found the bitmap opaque. Had
    // premultiplying looked at the pixel itself, it would have become 0x80800080.
    bitmap->data[0] = 0x80FF00FF;
    QVImageBitmapPremultiply(bitmap);
    QVImageBitmapUnpremultiply(bitmap);
    QVImageBitmapClampToAlpha(bitmap);
    EXPECT_EQ(bitmap->data[0], 0x80FF00FFu);
}

TEST_F(BitmapTest, ClampedUnpremultiplyAndClampToAlpha) {
    QVImageBitmap* damaged = Make(3, 1, {0x80FF4020, 0x00123456, 0xFF808080});
    QVImageBitmap* clamped = nullptr;
    // The copy has to be taken before the next call changes the pixels in place, so that both
    // repairs start from the same damaged data.
    ASSERT_TRUE(QVImageBitmapCopy(damaged, clamped));
    Keep(clamped);
    QVImageBitmapUnpremultiplyClamped(damaged);
    EXPECT_EQ(Pixels(damaged),
              (std::vector<uint32_t>{0x80FF7F3F, 0, 0xFF808080}));  // 0xFF > 0x80 gives 255
    // Each channel is lowered to its pixel's alpha: 0xFF under 0x80 becomes 0x80, while 0x40 and
    // 0x20 already fit. Under alpha 0 every channel falls to 0, so 0x00123456 ends as 0.
    QVImageBitmapClampToAlpha(clamped);
    EXPECT_EQ(Pixels(clamped), (std::vector<uint32_t>{0x80804020, 0, 0xFF808080}));
}

TEST_F(BitmapTest, TransparencyScanStopsAtTheFirstPartialAlpha) {
    // The flags answer two questions: transparency is set by any alpha below 255, alpha only by
    // one strictly between 0 and 255. A bitmap whose pixels are all either opaque or fully clear
    // therefore has the first without the second.
    struct Case {
        std::vector<uint32_t> pixels;
        bool transparency;
        bool alpha;
    } cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0xFF000000, 0x00000000}, true, false},
        {{0x00000000, 0x80000000, 0x00000000}, true, true},
        {{0xFE000000}, true, true},
        {{0x01000000}, true, true},
    };
    for (const Case& c : cases) {
        QVImageBitmap* bitmap = Make(uint32_t(c.pixels.size()), 1, c.pixels);
        EXPECT_EQ(bitmap->has_transparency, c.transparency);
        EXPECT_EQ(bitmap->has_alpha, c.alpha);
        // Starts as the opposite of the expected answer, so a call that never wrote its result
        // would fail the check.
        bool has_alpha = !c.alpha;
        EXPECT_EQ(QVImageBitmapGetTransparency(bitmap, has_alpha), c.transparency);
        EXPECT_EQ(has_alpha, c.alpha);
    }
    // With a null bitmap the answer is false and the output argument keeps the value it had, here
    // true.
    bool untouched = true;
    EXPECT_FALSE(QVImageBitmapGetTransparency(nullptr, untouched));
    EXPECT_TRUE(untouched);
    EXPECT_FALSE(QVImageBitmapHasTransparency(nullptr));
}

TEST_F(BitmapTest, PixelsOutsideReadZeroAndWriteNothing) {
    QVImageBitmap* bitmap = Make(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(QVImageBitmapGetPixel(bitmap, 1, 1), 4u);
    // Each coordinate is checked on its own. The flat index of (2, 0) in a bitmap two wide is 2,
    // which lies inside the data and holds 3, yet the read must give 0.
    EXPECT_EQ(QVImageBitmapGetPixel(bitmap, 2, 0), 0u);
    EXPECT_EQ(QVImageBitmapGetPixel(bitmap, uint32_t(-1), 0), 0u);
    EXPECT_EQ(QVImageBitmapGetPixel(nullptr, 0, 0), 0u);
    QVImageBitmapSetPixel(bitmap, 2, 0, 9);
    QVImageBitmapSetPixel(bitmap, 0, uint32_t(-1), 9);
    // The one write inside the bitmap: column 0 of row 1 is the third pixel, so 3 becomes 7.
    QVImageBitmapSetPixel(bitmap, 0, 1, 7);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{1, 2, 7, 4}));
}

TEST_F(BitmapTest, ClearRectClipsAndMarksTransparency) {
    // The rectangles are x, y, width and height. The second starts left of the bitmap and runs far
    // past it, which leaves exactly row 1; the third starts at the corner (2, 2), just outside a 2
    // by 2 bitmap, and clears nothing.
    struct Case {
        QVRectangle rect;
        std::vector<uint32_t> expected;
    } cases[] = {
        {{1, 0, 1, 1}, {0xFF000001, 0, 0xFF000003, 0xFF000004}},
        {{-5, 1, 100, 100}, {0xFF000001, 0xFF000002, 0, 0}},
        {{2, 2, 4, 4}, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}},
    };
    for (const Case& c : cases) {
        QVImageBitmap* bitmap = Make(2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
        QVImageBitmapClearRect(bitmap, c.rect);
        EXPECT_EQ(Pixels(bitmap), c.expected);
    }
    QVImageBitmap* bitmap = Make(1, 1, {0xFF000001});
    QVImageBitmapClear(bitmap);
    EXPECT_EQ(bitmap->data[0], 0u);
    // The scan in Make had found this bitmap opaque, so the flag can only have been set by the
    // clearing.
    EXPECT_TRUE(bitmap->has_transparency);
}

TEST_F(BitmapTest, CopyRectKeepsOrRecomputesFlags) {
    QVImageBitmap* opaque = Make(3, 2, {1, 2, 3, 4, 5, 6});  // alpha 0 but flagged opaque below
    // Makes the flag contradict the pixels on purpose. A copy that stays flagged opaque then shows
    // that the flag was carried over and no scan took place.
    opaque->has_transparency = false;
    QVImageBitmap* copy = nullptr;
    ASSERT_TRUE(QVImageBitmapCopyRect(opaque, {0, 0, 3, 2}, copy));
    Keep(copy);
    EXPECT_FALSE(copy->has_transparency);
    EXPECT_EQ(Pixels(copy), Pixels(opaque));
    // Columns 1 and 2 of both rows: 2, 3 from the first and 5, 6 from the second.
    ASSERT_TRUE(QVImageBitmapCopyRect(opaque, {1, 0, 2, 2}, copy));
    Keep(copy);
    EXPECT_FALSE(copy->has_transparency);  // an opaque source: no scan
    EXPECT_EQ(Pixels(copy), (std::vector<uint32_t>{2, 3, 5, 6}));

    // Both flags are set here because of the second pixel. Copying only the first has to drop
    // them, so a partial copy of a bitmap with transparency cannot simply inherit its flags.
    QVImageBitmap* mixed = Make(2, 1, {0xFF0000FF, 0x800000FF});
    ASSERT_TRUE(QVImageBitmapCopyRect(mixed, {0, 0, 1, 1}, copy));
    Keep(copy);
    EXPECT_FALSE(copy->has_transparency);  // rescanned: only the opaque pixel came
    // What lies outside the source is cleared.
    ASSERT_TRUE(QVImageBitmapCopyRect(mixed, {1, 0, 3, 2}, copy));
    Keep(copy);
    // The 3 by 2 rectangle starts at column 1 and meets the source in a single pixel; the other
    // five lie outside it and read as 0.
    EXPECT_EQ(Pixels(copy), (std::vector<uint32_t>{0x800000FF, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(copy->has_alpha);
}

TEST_F(BitmapTest, CopyRegionMovesNegativeCoordinatesAndClips) {
    const std::vector<uint32_t> source_pixels = {0xFF000001, 0xFF000002, 0xFF000003,
                                                 0xFF000004, 0xFF000005, 0xFF000006};
    // A negative source x moves to 0 without shifting the target or shrinking the size: -4 with
    // width 1 still copies the first pixel to (0, 0). Sizes are then cut to what both bitmaps
    // hold, so 5 by 5 from (1, 1) to (2, 0) comes down to one pixel. A source x of 3, equal to the
    // width, copies nothing.
    struct Case {
        int32_t sx, sy, tx, ty, w, h;
        std::vector<uint32_t> expected;
    } cases[] = {
        {0, 0, 0, 0, 3, 2, source_pixels},
        {-4, 0, 0, 0, 1, 1, {0xFF000001, 0, 0, 0, 0, 0}},
        {1, 1, 2, 0, 5, 5, {0, 0, 0xFF000005, 0, 0, 0}},
        {0, 0, 1, 1, 3, 3, {0, 0, 0, 0, 0xFF000001, 0xFF000002}},
        {3, 0, 0, 0, 3, 2, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        QVImageBitmap* source = Make(3, 2, source_pixels);
        QVImageBitmap* target = Make(3, 2, {});
        QVImageBitmapCopyRegion(source, target, c.sx, c.sy, c.tx, c.ty, c.w, c.h);
        EXPECT_EQ(Pixels(target), c.expected) << c.sx << "," << c.sy << " " << c.tx << "," << c.ty;
    }
    QVImageBitmap* source = Make(2, 1, {0xFF000001, 0xFF000002});
    QVImageBitmap* target = Make(2, 1, {0x11000000, 0x11000000});
    // Unlike the region copy above, a negative rectangle origin shifts the target. Column -1 has
    // no source pixel, so target column 0 keeps 0x11000000 and source column 0 lands in column 1;
    // the third column falls off the target.
    QVImageBitmapCopyRectAt(source, {-1, 0, 3, 1}, target, 0, 0);
    EXPECT_EQ(Pixels(target), (std::vector<uint32_t>{0x11000000, 0xFF000001}));
    EXPECT_TRUE(target->has_alpha);
    QVImageBitmapCopyRectAt(source, {0, 0, 2, 1}, target, 0, 0);
    // Both target pixels are now opaque, so the copy has to lower flags that were set before, not
    // just raise them.
    EXPECT_FALSE(target->has_transparency);
}

TEST_F(BitmapTest, SetAlphaAndFlatten) {
    QVImageBitmap* bitmap = Make(2, 1, {0xFF123456, 0x00ABCDEF});
    // Only the alpha byte is replaced. The colours are not scaled by it, and even the hidden
    // colour of a fully clear pixel comes through: 0x00ABCDEF becomes 0x80ABCDEF.
    QVImageBitmapSetAlpha(bitmap, 128);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{0x80123456, 0x80ABCDEF}));
    EXPECT_TRUE(bitmap->has_transparency && bitmap->has_alpha);
    QVImageBitmapSetAlpha(bitmap, 0);
    EXPECT_TRUE(bitmap->has_transparency);
    EXPECT_FALSE(bitmap->has_alpha);

    // Flattening blends partial pixels onto black: 0x80FF8040 scales to 80, 40, 20 and gets alpha
    // 0xFF. Clear pixels become opaque black, or with keep stay clear as 0. In the third case
    // there is no partial alpha and keep is set, so even the hidden colour 0x00FFFFFF is left as
    // it was.
    struct Case {
        std::vector<uint32_t> pixels;
        bool keep;
        std::vector<uint32_t> expected;
        bool transparency;
    } cases[] = {
        {{0x80FF8040, 0x00FFFFFF, 0xFF010203}, false, {0xFF804020, 0xFF000000, 0xFF010203}, false},
        {{0x80FF8040, 0x00FFFFFF, 0xFF010203}, true, {0xFF804020, 0, 0xFF010203}, true},
        // Only whole transparency and keep: nothing happens.
        {{0x00FFFFFF, 0xFF010203}, true, {0x00FFFFFF, 0xFF010203}, true},
        {{0x00FFFFFF, 0xFF010203}, false, {0xFF000000, 0xFF010203}, false},
    };
    for (const Case& c : cases) {
        QVImageBitmap* b = Make(uint32_t(c.pixels.size()), 1, c.pixels);
        QVImageBitmapFlattenAlpha(b, c.keep);
        EXPECT_EQ(Pixels(b), c.expected);
        EXPECT_EQ(b->has_transparency, c.transparency);
        EXPECT_FALSE(b->has_alpha);
    }
}

TEST_F(BitmapTest, PremultiplyRectIntoClipsToTheBitmap) {
    QVImageBitmap* bitmap = Make(2, 2, {0x80FF0000, 0xFF00FF00, 0x00FFFFFF, 0x400000FF});
    // The filler value marks what the call must not write. The 3 by 3 rectangle starts at (-1,
    // -1), so bitmap pixel (0, 0) belongs at buffer index 4, and the first row and first column of
    // the buffer keep the filler.
    std::vector<uint32_t> buffer(9, 0xDEADBEEF);
    QVImageBitmapPremultiplyRectInto(bitmap, -1, -1, 3, 3, buffer.data(), 3 * 4);
    EXPECT_EQ(buffer, (std::vector<uint32_t>{0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF,
                                             0x80800000, 0xFF00FF00, 0xDEADBEEF, 0, 0x40000040}));
    // The result goes only to the buffer; the bitmap stays unpremultiplied.
    EXPECT_EQ(bitmap->data[0], 0x80FF0000u);
}

TEST_F(BitmapTest, IndexedConversionIsExact) {
    // 256 opaque colours convert, in order of first appearance.
    std::vector<uint32_t> pixels;
    // 719 * 31 is 22289, and 255 times that is 5,683,695, below 2^24. The 256 colours are
    // therefore all different and none reaches into the alpha byte.
    for (uint32_t i = 0; i < 256; ++i)
        pixels.push_back(0xFF000000 | (i * 719 * 31));  // same chains for many of them
    pixels.push_back(pixels[5]);
    QVImageBitmap* bitmap = Make(257, 1, pixels);
    QVImageIndexedBitmap* indexed = nullptr;
    ASSERT_TRUE(QVImageBitmapToIndexed(bitmap, indexed));
    EXPECT_EQ(indexed->palette_count, 256u);
    EXPECT_FALSE(QVImageIndexedBitmapHasTransparentIndex(indexed));
    // The last pixel repeats colour 5 and must find the existing entry, as the palette is already
    // full.
    EXPECT_EQ(indexed->data[256], 5);
    // Palette channels have 16 bits: multiplying by 257 repeats the byte, so 0x11 becomes 0x1111
    // and 0xFF would become 0xFFFF.
    EXPECT_EQ(indexed->palette[1].blue, ((719 * 31) & 0xFF) * 257);
    QVImageBitmap* back = nullptr;
    ASSERT_TRUE(QVImageIndexedBitmapToBitmap(indexed, back));
    Keep(back);
    EXPECT_EQ(Pixels(back), pixels);
    EXPECT_FALSE(back->has_transparency);
    QVImageIndexedBitmapDestroy(indexed);

    // One transparent pixel more needs a 257th entry.
    pixels.push_back(0);
    EXPECT_FALSE(QVImageBitmapToIndexed(Make(258, 1, pixels), indexed));
    pixels.pop_back();
    // 0x123457 is not a multiple of 22289, so this colour is not among the 256 already there.
    pixels.push_back(0xFF123457);  // a 257th colour
    EXPECT_FALSE(QVImageBitmapToIndexed(Make(258, 1, pixels), indexed));
    // Two colours would fit easily; it is the partial alpha 0x7F that a palette entry cannot
    // express.
    EXPECT_FALSE(QVImageBitmapToIndexed(Make(2, 1, {0xFF000000, 0x7F000000}), indexed));

    // The transparent entry is white, appended where it is first needed.
    ASSERT_TRUE(QVImageBitmapToIndexed(Make(3, 1, {0xFF102030, 0x00FFFFFF, 0x00000000}), indexed));
    EXPECT_EQ(indexed->palette_count, 2u);
    EXPECT_EQ(indexed->transparent_index, 1u);
    EXPECT_EQ(indexed->palette[1].red, 0xFFFF);
    // Both clear pixels share entry 1 although their hidden colours differ. Those colours are
    // lost, and converting back gives 0 for each.
    EXPECT_EQ(indexed->data[2], 1);
    ASSERT_TRUE(QVImageIndexedBitmapToBitmap(indexed, back));
    Keep(back);
    EXPECT_EQ(Pixels(back), (std::vector<uint32_t>{0xFF102030, 0, 0}));
    EXPECT_TRUE(back->has_transparency);
    EXPECT_FALSE(back->has_alpha);
    QVImageIndexedBitmapDestroy(indexed);
}

TEST_F(BitmapTest, IndexedBitmapsPaletteLimits) {
    QVImageIndexedBitmap* indexed = nullptr;
    ASSERT_TRUE(QVImageIndexedBitmapCreate(2, 1, indexed));
    // 256 stands for no transparent entry: a palette has at most 256 entries, so no pixel can hold
    // that index.
    EXPECT_EQ(indexed->transparent_index, 256u);
    EXPECT_EQ(indexed->stride, 2u);
    indexed->palette_count = 255;
    EXPECT_TRUE(QVImageIndexedBitmapAddTransparentIndex(indexed));
    EXPECT_EQ(indexed->transparent_index, 255u);
    EXPECT_TRUE(QVImageIndexedBitmapAddTransparentIndex(indexed));  // already there
    EXPECT_EQ(indexed->palette_count, 256u);
    // With the index reset but palette_count still 256, there is no slot left to add one.
    indexed->transparent_index = 256;
    EXPECT_FALSE(QVImageIndexedBitmapAddTransparentIndex(indexed));
    // An index past the palette reads as transparent black.
    indexed->palette_count = 1;
    indexed->palette[0] = {0xFFFF, 0, 0};
    indexed->data[1] = 7;
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageIndexedBitmapToBitmap(indexed, bitmap));
    Keep(bitmap);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{0xFFFF0000, 0}));
    QVImageIndexedBitmapDestroy(indexed);
}

TEST_F(BitmapTest, RasterFormatsFollowTheCallersWord) {
    QVImageBitmap* opaque = Make(1, 1, {0xFF000000});
    QVImageBitmap* clear = Make(1, 1, {0});
    QVGRaster raster;
    // An opaque bitmap reports the opaque format whatever the caller says. The argument decides
    // between premultiplied and unpremultiplied only when the bitmap has transparency.
    QVImageBitmapGetRaster(opaque, true, raster);
    EXPECT_EQ(raster.format, kQVGRasterFormatOpaque);
    QVImageBitmapGetRaster(clear, true, raster);
    EXPECT_EQ(raster.format, kQVGRasterFormatPremultiplied);
    QVImageBitmapGetRaster(clear, false, raster);
    EXPECT_EQ(raster.format, kQVGRasterFormatUnpremultiplied);
    EXPECT_EQ(raster.pixels, clear->data);

    QVImageBitmap* view = nullptr;
    ASSERT_TRUE(QVImageBitmapFromRaster(raster, view));
    // The only pixel is 0, which a scan would not report as partial alpha. Both flags are set all
    // the same, so they come from the raster's format and not from its pixels.
    EXPECT_TRUE(view->has_transparency && view->has_alpha);
    EXPECT_FALSE(view->owns_data);
    // The view is destroyed here and not recorded. It borrows the pixels of the other bitmap,
    // which must stay readable afterwards and is still destroyed by the fixture.
    QVImageBitmapDestroy(view);  // leaves the pixels
    EXPECT_EQ(clear->data[0], 0u);
}

TEST_F(BitmapTest, FrameConversionTakesTheBitmap) {
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(100, 50, bitmap));
    QVImageBitmapFill(bitmap, 0x80FF0000);
    QVImageBitmapCheckTransparency(bitmap);
    QVImageFrame frame = {bitmap, 0, 1, 1};
    QVGImageRef image = nullptr;
    ASSERT_TRUE(QVImageFrameConvertToImage(frame, false, image));
    // The conversion has taken the bitmap out of the frame, which is why the test neither records
    // nor destroys it. Only the image is released at the end.
    EXPECT_EQ(frame.bitmap, nullptr);
    uint32_t pixel = 0;
    ASSERT_TRUE(QVGImageGetPixel(image, 3, 3, pixel));
    EXPECT_EQ(pixel, 0x80800000u);  // straight in, premultiplied inside
    QVGRaster raster;
    ASSERT_TRUE(QVGImageGetRaster(image, raster));
    EXPECT_EQ(uint64_t{raster.stride} * raster.height, 100u * 4 * 50);
    QVGImageRelease(image);
}

TEST_F(BitmapTest, MaskRows) {
    QVImageBitmap* bitmap =
        Make(9, 2,
             {0xFF000000, 0x80000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
              0xFF000000, 0x00000000, 0x91000000, 0x90000000});
    uint8_t bits[4] = {};
    // A bit is set when the alpha is strictly above the threshold: 0x91 passes and 0x90 does not.
    // The leftmost pixel is the highest bit, so the first eight of row 0 give 10111111, or 0xBF.
    // Nine pixels need two bytes a row.
    QVImageBitmapToMask(bitmap, bits, 2, 0x90);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 4), (std::vector<uint8_t>{0xBF, 0x00, 0x80, 0x00}));

    // Expanding from bit 1 of each row.
    const uint8_t expand[2] = {0x40, 0x80};
    uint32_t rows[4] = {0x11223344, 0x11223344, 0x55667788, 0x55667788};
    QVImageMaskExpandRows(expand, 1, 1, rows, 2 * 4 + 3, 2, 2);  // stride rounds down to 8
    EXPECT_EQ(std::vector<uint32_t>(rows, rows + 4), (std::vector<uint32_t>{0xFF223344, 0, 0, 0}));

    const uint8_t mask8[3] = {0, 255, 128};
    uint32_t applied[3] = {0x00FFFFFF, 0x10203040, 0x00FF8040};
    // The mask replaces the old alpha, so 0x10 plays no part in the second pixel, and the result
    // is premultiplied: 0x00FF8040 under 128 becomes 0x80804020.
    QVImageMaskApplyRows(mask8, 3, applied, 12, 3, 1);
    EXPECT_EQ(std::vector<uint32_t>(applied, applied + 3),
              (std::vector<uint32_t>{0, 0xFF203040, PlainPremultiply(0x80FF8040)}));
    uint8_t alpha[3] = {};
    QVImageAlphaExtractRows(applied, 12, alpha, 3, 3, 1);
    EXPECT_EQ(std::vector<uint8_t>(alpha, alpha + 3), (std::vector<uint8_t>{0, 255, 128}));

    QVImageBitmap* target = Make(3, 1, {0x10000001, 0x20000002, 0x30000003});
    // 0xA0 is 101 in its top three bits: opaque, clear, opaque. The clear pixel keeps its colour
    // as 0x00000002, where expanding a mask gave 0.
    const uint8_t one_bit[1] = {0xA0};
    QVImageBitmapApplyMask(target, one_bit, 1);
    EXPECT_EQ(Pixels(target), (std::vector<uint32_t>{0xFF000001, 0x00000002, 0xFF000003}));
    EXPECT_TRUE(target->has_transparency);
    EXPECT_FALSE(target->has_alpha);
}

TEST_F(BitmapTest, ReadAndWriteRectsThroughBuffers) {
    QVImageBitmap* bitmap =
        Make(3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    uint32_t buffer[4] = {};
    QVImageBitmapReadRect(bitmap, {1, 0, 2, 2}, buffer, 8);
    EXPECT_EQ(std::vector<uint32_t>(buffer, buffer + 4),
              (std::vector<uint32_t>{0xFF000002, 0xFF000003, 0xFF000005, 0xFF000006}));
    // Entry 3 is row 1, column 1 of the 2 by 2 buffer. Written back at the origin it lands on
    // pixel (1, 1), and its alpha 0x40 has to raise the flag on a bitmap that was opaque.
    buffer[3] = 0x40000000;
    QVImageBitmapWriteRect(bitmap, {0, 0, 2, 2}, buffer, 8);
    EXPECT_EQ(QVImageBitmapGetPixel(bitmap, 1, 1), 0x40000000u);
    EXPECT_TRUE(bitmap->has_alpha);
}

// A plain TEST without the fixture, since the checks only look at bytes. The JPEG cases vary the
// fourth byte, the kind of marker after the start of image, and every one is refused at 8 bytes,
// while a PNG needs just its 8 signature bytes.
TEST(ImageSignatures, EightBytesDecide) {
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(QVImageDataIsPNG(png, 8));
    EXPECT_FALSE(QVImageDataIsPNG(png, 7));
    struct Case {
        uint8_t fourth;
        bool jpeg;
    } cases[] = {{0xE0, true}, {0xE1, true},  {0xEF, true},  {0xDB, true}, {0xC4, true},
                 {0xFE, true}, {0xD9, false}, {0xC0, false}, {0xF0, false}};
    for (const Case& c : cases) {
        const uint8_t jpeg[9] = {0xFF, 0xD8, 0xFF, c.fourth, 0, 0, 0, 0, 0};
        EXPECT_EQ(QVImageDataIsJPEG(jpeg, 9), c.jpeg) << int(c.fourth);
        EXPECT_FALSE(QVImageDataIsJPEG(jpeg, 8));
    }
}

}  // namespace
