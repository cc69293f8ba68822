// Colour reduction against a plain reading of its rules: the nearest entry by brute force, the
// dither over a whole-image error array, median cut on colour sets worked out by hand; and the
// flips, opaque bounds and drag-image encoding.
#include "engine/images/paint/palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/images/paint/bitmap_flip.h"
#include "engine/images/paint/resample.h"
#include "foundation/data.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// The stride counts bytes, so the row step is made on a byte pointer before the cast back to
// 32-bit pixels; adding it to a uint32_t pointer would step four times too far. Neither x nor y is
// checked against the bitmap's size.
uint32_t& At(QVImageBitmap* bitmap, uint32_t x, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride)[x];
}

// Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 0x80 becomes 0x8080
// and 0xFF becomes 0xFFFF. The >> 8 used by the plain models below therefore gets the exact byte
// back.
QVColor Entry(uint32_t rgb) {
    return {uint16_t((rgb >> 16 & 0xFF) * 257), uint16_t((rgb >> 8 & 0xFF) * 257),
            uint16_t((rgb & 0xFF) * 257)};
}

// The lowest index of least squared distance, every entry looked at in full.
uint32_t PlainNearest(int32_t r, int32_t g, int32_t b, const std::vector<QVColor>& palette) {
    // Starting at the largest value lets entry 0 win its comparison whatever its distance. With an
    // empty palette the loop does not run and the result is 0, which is also what the tests expect
    // of QVImageFindNearestColor.
    uint64_t best = UINT64_MAX;
    uint32_t found = 0;
    for (uint32_t i = 0; i < palette.size(); ++i) {
        int32_t dr = r - (palette[i].red >> 8), dg = g - (palette[i].green >> 8),
                db = b - (palette[i].blue >> 8);
        // The largest possible sum is 3 * 255 * 255 = 195075, so the int32_t arithmetic cannot
        // overflow before the widening.
        uint64_t d = uint64_t(dr * dr + dg * dg + db * db);
        // The strict comparison keeps the earlier of two equally distant entries. With <= the
        // duplicate grey at 6 would replace the one at 5.
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

// Serpentine Floyd-Steinberg with an error cell for every pixel of the image.
std::vector<uint8_t> PlainDither(QVImageBitmap* bitmap, const std::vector<QVColor>& palette) {
    int32_t w = int32_t(bitmap->width), h = int32_t(bitmap->height);
    // Three cells per pixel, row by row, in red, green, blue order: channel c of pixel (x, y) is
    // at (y * w + x) * 3 + c. The cells are signed because an error can go either way.
    std::vector<int32_t> error(size_t(w * h * 3), 0);
    std::vector<uint8_t> out(size_t(w * h));
    for (int32_t y = 0; y < h; ++y) {
        // Even rows run left to right and odd rows right to left. Below, s counts the steps taken
        // along the row, x is the real column and d the direction of travel; in a row 7 wide, step
        // 0 of row 1 is column 6.
        bool forward = y % 2 == 0;
        int32_t d = forward ? 1 : -1;
        for (int32_t s = 0; s < w; ++s) {
            int32_t x = forward ? s : w - 1 - s;
            uint32_t p = At(bitmap, uint32_t(x), uint32_t(y));
            int32_t want[3];
            for (int32_t c = 0; c < 3; ++c) {
                int32_t v = int32_t(p >> (16 - 8 * c) & 0xFF) + error[size_t((y * w + x) * 3 + c)];
                // The clamp comes before the search, and the error passed on is measured from the
                // clamped value. A channel of 250 with 20 carried in counts as 255, so a match on
                // white passes on 0 and the excess 15 is dropped.
                want[c] = v < 0 ? 0 : v > 255 ? 255 : v;
            }
            uint32_t index = PlainNearest(want[0], want[1], want[2], palette);
            out[size_t(y * w + x)] = uint8_t(index);
            int32_t got[3] = {palette[index].red >> 8, palette[index].green >> 8,
                              palette[index].blue >> 8};
            // Shares that would land beside or below the image are discarded, not given to another
            // neighbour. On the last row only the share for the next pixel in the same row
            // survives.
            auto add = [&](int32_t ax, int32_t ay, int32_t weight, int32_t c, int32_t e) {
                if (ax < 0 || ax >= w || ay >= h) return;
                // Each share is rounded on its own, and the division truncates towards zero, so
                // signs are not symmetric: weight 7 gives 78 / 16 = 4 for an error of 10 but -62 /
                // 16 = -3 for -10. An error of 1 gives 0 for all four weights and disappears. The
                // test compares indices exactly, so a change to this rounding can break the match.
                error[size_t((ay * w + ax) * 3 + c)] += (weight * e + 8) / 16;
            };
            for (int32_t c = 0; c < 3; ++c) {
                int32_t e = want[c] - got[c];
                // The offsets use d, so the pattern mirrors with the direction of travel: 7 goes
                // to the next pixel, 3 to the one below and behind, 5 straight below and 1 below
                // and ahead. Here s tells whether a pixel lies ahead or behind, whichever way the
                // row runs.
                if (s + 1 < w) add(x + d, y, 7, c, e);
                if (s > 0) add(x - d, y + 1, 3, c, e);
                add(x, y + 1, 5, c, e);
                if (s + 1 < w) add(x + d, y + 1, 1, c, e);
            }
        }
    }
    return out;
}

// Owns the bitmaps and indexed bitmaps the tests create. A test hands each one over through Make,
// Keep or a push onto made_, and must not destroy it itself.
class PaletteTest : public GraphicsTest {
protected:
    // GoogleTest runs this even when a failed ASSERT has left the test body early, so whatever was
    // registered by then is still freed. The images go before the base fixture is torn down.
    void TearDown() override {
        for (QVImageBitmap* bitmap : made_)
            QVImageBitmapDestroy(bitmap);
        for (QVImageIndexedBitmap* indexed : indexed_)
            QVImageIndexedBitmapDestroy(indexed);
        GraphicsTest::TearDown();
    }
    // Takes a plain function pointer, so only named functions and lambdas without captures can be
    // passed. The returned bitmap stays owned by the fixture.
    QVImageBitmap* Make(uint32_t width, uint32_t height, uint32_t (*colour)(uint32_t, uint32_t)) {
        QVImageBitmap* bitmap = nullptr;
        // ASSERT macros return void and cannot be used in a function that returns a value, so a
        // failed creation ends the whole test program.
        if (!QVImageBitmapCreate(width, height, bitmap)) std::abort();
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                At(bitmap, x, y) = colour(x, y);
        // Has to follow the pixel writes, since they bypass the bitmap's own functions and settle
        // the alpha that is examined here.
        QVImageBitmapCheckTransparency(bitmap);
        made_.push_back(bitmap);
        return bitmap;
    }
    // Registering the pointer at once lets a test reuse the same variable for its next result
    // without losing the earlier one.
    QVImageIndexedBitmap* Keep(QVImageIndexedBitmap* indexed) {
        indexed_.push_back(indexed);
        return indexed;
    }
    std::vector<QVImageBitmap*> made_;
    std::vector<QVImageIndexedBitmap*> indexed_;
};

// The remainder binds tighter than the shift, so each channel wraps within its own byte and cannot
// spill into the next. Pixel (1, 1) has red 48, green 60 and blue 18, giving 0xFF303C12. Alpha is
// 0xFF everywhere.
uint32_t Gradient(uint32_t x, uint32_t y) {
    return 0xFF000000 | (x * 37 + y * 11) % 256 << 16 | (x * 7 + y * 53) % 256 << 8 |
           (x * y * 13 + 5) % 256;
}

// Entries 5 and 6 are equal on purpose: every colour nearest to that grey is a tie, which exposes
// a search that does not keep the lowest index.
std::vector<QVColor> SmallPalette() {
    return {Entry(0x000000), Entry(0xFFFFFF), Entry(0xFF0000), Entry(0x00FF00),
            Entry(0x0000FF), Entry(0x808080), Entry(0x808080), Entry(0xC08040)};
}

TEST_F(PaletteTest, NearestColourIsTheLowestIndexOfLeastDistance) {
    ASSERT_TRUE(QVImageEnsureDistanceTable());
    std::vector<QVColor> palette = SmallPalette();
    // The steps 15, 17 and 51 all divide 255, so each channel is tried at both 0 and 255. That
    // makes 18 * 16 * 6 = 1728 colours.
    for (uint32_t r = 0; r < 256; r += 15)
        for (uint32_t g = 0; g < 256; g += 17)
            for (uint32_t b = 0; b < 256; b += 51)
                ASSERT_EQ(QVImageFindNearestColor(0xFF000000 | r << 16 | g << 8 | b, palette.data(),
                                                  uint32_t(palette.size())),
                          PlainNearest(int32_t(r), int32_t(g), int32_t(b), palette))
                    << r << "," << g << "," << b;
    // The duplicate grey at 6 never wins over the one at 5; an empty palette gives 0.
    EXPECT_EQ(QVImageFindNearestColor(0xFF808080, palette.data(), 8), 5u);
    EXPECT_EQ(QVImageFindNearestColor(0xFF808080, palette.data(), 0), 0u);
}

TEST_F(PaletteTest, QuantiseMatchesThePlainMappingAndDither) {
    std::vector<QVColor> palette = SmallPalette();
    // The thin sizes leave the dither without neighbours on some sides: 1x1 has none at all, 1x5
    // passes error only downwards and 7x1 only along the row. The larger two cover rows in both
    // directions, with odd and even widths.
    struct Case {
        uint32_t width, height;
    } cases[] = {{1, 1}, {1, 5}, {7, 1}, {13, 9}, {32, 17}};
    for (const Case& c : cases) {
        QVImageBitmap* bitmap = Make(c.width, c.height, Gradient);
        for (bool dither : {false, true}) {
            QVImageIndexedBitmap* indexed = nullptr;
            ASSERT_TRUE(QVImageBitmapQuantize(bitmap, palette.data(), uint32_t(palette.size()),
                                              dither, false, indexed));
            Keep(indexed);
            EXPECT_EQ(indexed->palette_count, palette.size());
            EXPECT_FALSE(QVImageIndexedBitmapHasTransparentIndex(indexed));
            std::vector<uint8_t> want;
            if (dither) {
                want = PlainDither(bitmap, palette);
            } else {
                for (uint32_t y = 0; y < c.height; ++y)
                    for (uint32_t x = 0; x < c.width; ++x) {
                        uint32_t p = At(bitmap, x, y);
                        want.push_back(
                            uint8_t(PlainNearest(int32_t(p >> 16 & 0xFF), int32_t(p >> 8 & 0xFF),
                                                 int32_t(p & 0xFF), palette)));
                    }
            }
            // Reads the indices as one run of width * height bytes, so it also requires rows to
            // follow each other without padding.
            EXPECT_EQ(std::vector<uint8_t>(indexed->data, indexed->data + want.size()), want)
                << c.width << "x" << c.height << (dither ? " dithered" : "");
        }
    }
}

TEST_F(PaletteTest, TransparentPixelsTakeAnIndexAppendedOnNeed) {
    QVImageBitmap* bitmap = Make(
        3, 1, [](uint32_t x, uint32_t) -> uint32_t { return x == 1 ? 0x00123456 : 0xFF000000; });
    // With every entry black, the opaque black pixels tie across the whole palette and must take
    // index 0. An index of 255 can then only come from transparency.
    std::vector<QVColor> full(256, Entry(0));
    QVImageIndexedBitmap* indexed = nullptr;
    // Full: no room for the transparent index.
    EXPECT_FALSE(QVImageBitmapQuantize(bitmap, full.data(), 256, false, true, indexed));
    // Passing 255 of the 256 entries leaves one slot free. The transparent entry goes right after
    // the given ones, at index 255, and raises the count to 256. Dithering is on here, and the
    // opaque pixels must still get index 0.
    ASSERT_TRUE(QVImageBitmapQuantize(bitmap, full.data(), 255, true, true, indexed));
    Keep(indexed);
    EXPECT_EQ(indexed->palette_count, 256u);
    EXPECT_EQ(indexed->transparent_index, 255u);
    EXPECT_EQ(indexed->palette[255].red, 0xFFFF);
    EXPECT_EQ(indexed->data[1], 255);
    EXPECT_EQ(indexed->data[0], 0);
    EXPECT_EQ(indexed->data[2], 0);
    // Without keep the pixel maps by its colour, the full palette is enough.
    ASSERT_TRUE(QVImageBitmapQuantize(bitmap, full.data(), 256, false, false, indexed));
    Keep(indexed);
    EXPECT_FALSE(QVImageIndexedBitmapHasTransparentIndex(indexed));
}

TEST_F(PaletteTest, WebPaletteRunsFromWhiteToBlack) {
    QVColor* palette = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageMakeWebPalette(count, palette));
    ASSERT_EQ(count, 216u);
    // The samples fix the order: blue changes fastest, then green, then red, each falling from
    // 0xFF in steps of 0x33. Index 6 is one green step, 36 one red step, and 215 = 5 * 36 + 5 * 6
    // + 5 is the last step of all three.
    struct {
        uint32_t index, rgb;
    } entries[] = {{0, 0xFFFFFF}, {1, 0xFFFFCC}, {6, 0xFFCCFF}, {36, 0xCCFFFF}, {215, 0x000000}};
    for (const auto& e : entries) {
        QVColor want = Entry(e.rgb);
        EXPECT_EQ(palette[e.index].red, want.red) << e.index;
        EXPECT_EQ(palette[e.index].green, want.green) << e.index;
        EXPECT_EQ(palette[e.index].blue, want.blue) << e.index;
    }
    // The palette is allocated by the call and belongs to the caller.
    QVMemoryDeallocate(palette);
}

// One run of the median cut; colours is both the number of boxes asked for and the length of the
// output array.
struct CutCase {
    const char* name;
    std::vector<QVImageColorEntry> entries;
    uint32_t colours;
    std::vector<uint32_t> want;  // 0xRRGGBB in the order returned
};

TEST(MedianCutTest, BoxesSplitByThePartRules) {
    auto red = [](uint8_t r, uint32_t count) { return QVImageColorEntry{r, 0, 0, 0, count}; };
    // Each expected colour is the mean of its box, weighted by count and rounded to nearest. In
    // the counted case the lower box holds five pixels of 0 and one of 100, so 100 / 6 = 16.67
    // becomes 17, or 0x11. In the first case 0, 10 and 20 average to 10, or 0x0A.
    std::vector<CutCase> cases = {
        // Median 10 lies nearer the minimum: cut between it and the maximum, at 55.
        {"median near minimum",
         {red(0, 1), red(10, 1), red(20, 1), red(100, 1)},
         2,
         {0x0A0000, 0x640000}},
        // Median 90 lies nearer the maximum: cut at 45, the lone 0 done first.
        {"median near maximum", {red(0, 1), red(90, 1), red(100, 1)}, 2, {0x5F0000, 0x000000}},
        // Counts weigh the median: rank 3 of 0,0,0,0,0,100,200 is 0; cut at 100.
        {"counted median", {red(0, 5), red(100, 1), red(200, 1)}, 2, {0x110000, 0xC80000}},
        // Two boxes of equal weight: the newer (upper) one is split first.
        {"tie to the newer box",
         {red(0, 1), red(10, 1), red(200, 1), red(210, 1)},
         3,
         {0x050000, 0xD20000, 0xC80000}},
        // Red and green ranges tie: red is the widest.
        {"widest tie to red",
         {QVImageColorEntry{0, 0, 0, 0, 1}, QVImageColorEntry{0, 50, 0, 0, 1},
          QVImageColorEntry{50, 0, 0, 0, 1}},
         2,
         {0x001900, 0x320000}},
    };
    for (CutCase& c : cases) {
        std::vector<QVImageCutColor> out(c.colours);
        ASSERT_TRUE(
            QVImageMedianCut(c.entries.data(), uint32_t(c.entries.size()), c.colours, out.data()))
            << c.name;
        std::vector<uint32_t> got;
        for (const QVImageCutColor& colour : out)
            got.push_back(uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST_F(PaletteTest, OptimalPaletteOfFewColoursIsSortedAndFilledWithBlack) {
    // Opaque red, green and blue, a transparent white left out.
    QVImageBitmap* bitmap = Make(4, 2, [](uint32_t x, uint32_t y) -> uint32_t {
        // The pattern (x + y) % 4 over 4x2 pixels uses each of the four colours exactly twice, so
        // no colour outweighs another.
        static const uint32_t kColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF};
        return kColours[(x + y) % 4];
    });
    QVColor* palette = nullptr;
    ASSERT_TRUE(QVImageBitmapMakeOptimalPalette(bitmap, 5, palette));
    // The three opaque colours come in descending 0xRRGGBB order, and the two entries left of the
    // five asked for are black. The white pixels have alpha 0 and must not take a slot.
    uint32_t want[5] = {0xFF0000, 0x00FF00, 0x0000FF, 0, 0};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(palette[i].red, Entry(want[i]).red) << i;
        EXPECT_EQ(palette[i].green, Entry(want[i]).green) << i;
        EXPECT_EQ(palette[i].blue, Entry(want[i]).blue) << i;
    }
    QVMemoryDeallocate(palette);
    palette = nullptr;
    // Without a single opaque pixel there is no colour to collect; the call still succeeds and
    // every entry asked for is black.
    QVImageBitmap* clear = Make(3, 3, [](uint32_t, uint32_t) -> uint32_t { return 0x00FFFFFF; });
    ASSERT_TRUE(QVImageBitmapMakeOptimalPalette(clear, 4, palette));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(palette[i].red | palette[i].green | palette[i].blue, 0) << i;
    QVMemoryDeallocate(palette);
    // Many colours through the median cut: as many entries as asked, each used by a pixel box.
    palette = nullptr;
    QVImageBitmap* many = Make(64, 64, Gradient);
    ASSERT_TRUE(QVImageBitmapMakeOptimalPalette(many, 16, palette));
    QVMemoryDeallocate(palette);
}

TEST_F(PaletteTest, PaletteColoursParseOneALine) {
    // Parsing is all or nothing: the last text fails although its first line is a valid colour.
    // Colour names are accepted beside number triples.
    struct {
        const char* text;
        bool parses;
        uint32_t count;
    } cases[] = {{"", false, 0},
                 {"255,0,0", true, 1},
                 {"255,0,0\n0,0,255\nwhite", true, 3},
                 {"1,2,3\nno such colour", false, 0}};
    for (const auto& c : cases) {
        QVStringRef text = nullptr;
        ASSERT_TRUE(QVStringCreateWithCString(c.text, text));
        uint32_t count = 0;
        QVColor* colours = nullptr;
        EXPECT_EQ(QVImageParsePaletteColors(text, count, colours), c.parses) << c.text;
        // The output array is read and freed only after a successful parse. Every text that parses
        // starts with 255,0,0, so the one check on the first red channel, 255 * 257 = 0xFFFF, fits
        // them all.
        if (c.parses) {
            EXPECT_EQ(count, c.count) << c.text;
            EXPECT_EQ(colours[0].red, 0xFFFF);
            QVMemoryDeallocate(colours);
        }
        QVValueRelease(text);
    }
}

TEST_F(PaletteTest, ExportFormsKeepExactColoursOrReduceToTheDefaultPalette) {
    QVImageBitmap* few = Make(
        2, 2, [](uint32_t x, uint32_t) -> uint32_t { return x == 0 ? 0xFF102030 : 0x00000000; });
    QVImageIndexedBitmap* indexed = nullptr;
    ASSERT_TRUE(QVImageBitmapToIndexedForExport(few, true, indexed));
    Keep(indexed);
    // One opaque colour plus the transparent index make the two entries.
    EXPECT_EQ(indexed->palette_count, 2u);
    EXPECT_TRUE(QVImageIndexedBitmapHasTransparentIndex(indexed));
    QVImageBitmap* many = Make(32, 32, Gradient);
    ASSERT_TRUE(QVImageBitmapToIndexedForExport(many, false, indexed));
    Keep(indexed);
    // The default palette yields 255 entries, and as the image is opaque no transparent entry is
    // added to them.
    EXPECT_EQ(indexed->palette_count, 255u);
    // Settings: none fails; the web palette keeps its 216 colours; an optimal count of 4 keeps
    // 2 bits, one of them the transparent index.
    EXPECT_FALSE(QVImageBitmapToIndexedWithSettings(many, kQVImagePaletteNone, nullptr, 0, false,
                                                    false, indexed));
    ASSERT_TRUE(QVImageBitmapToIndexedWithSettings(many, kQVImagePaletteWeb, nullptr, 256, false,
                                                   true, indexed));
    Keep(indexed);
    // The gradient is opaque, so nothing is appended to the web palette's own entries.
    EXPECT_EQ(indexed->palette_count, 216u);
    // The diagonal is transparent, 8 of the 64 pixels, so the result needs a transparent index.
    QVImageBitmap* holes =
        Make(8, 8, [](uint32_t x, uint32_t y) -> uint32_t { return x == y ? 0 : Gradient(x, y); });
    ASSERT_TRUE(QVImageBitmapToIndexedWithSettings(holes, kQVImagePaletteOptimal, nullptr, 4, true,
                                                   true, indexed));
    Keep(indexed);
    // The count asked for includes the transparent entry: three colours take 0 to 2 and
    // transparency takes the last index, 3.
    EXPECT_EQ(indexed->palette_count, 4u);
    EXPECT_EQ(indexed->transparent_index, 3u);
}

// Pixel (x, y) of a w × h bitmap holds its own position, so a flip shows where each went.
uint32_t Position(uint32_t x, uint32_t y) {
    return 0xFF000000 | y << 8 | x;
}

TEST_F(PaletteTest, FlipsMoveEveryPixelWhereTheModelSays) {
    struct {
        bool horizontal, vertical;
    } flips[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (uint32_t size : {1u, 2u, 3u, 4u}) {
        for (const auto& f : flips) {
            // The height is one more than the width, so a flip that confuses the two gives wrong
            // pixels. Sizes 1 to 4 give odd and even lengths on both axes; an odd length has a
            // middle line that must stay in place.
            QVImageBitmap* bitmap = Make(size, size + 1, Position);
            QVImageBitmapFlip(bitmap, f.horizontal, f.vertical);
            for (uint32_t y = 0; y <= size; ++y)
                for (uint32_t x = 0; x < size; ++x) {
                    uint32_t fx = f.horizontal ? size - 1 - x : x;
                    // The height is size + 1, so the last row is numbered size and the mirror of y
                    // is size - y. For size 3, row 0 must hold what was in row 3.
                    uint32_t fy = f.vertical ? size - y : y;
                    ASSERT_EQ(At(bitmap, x, y), Position(fx, fy))
                        << size << " " << f.horizontal << f.vertical << " at " << x << "," << y;
                }
        }
    }
    // A null bitmap must be accepted and do nothing.
    QVImageBitmapFlip(nullptr, true, true);
    QVImageBitmap* source = Make(3, 2, Position);
    // Set by hand because every Position pixel is opaque; it shows that the mirrored copy takes
    // the flag from its source.
    source->has_transparency = true;
    QVImageBitmap* mirrored = nullptr;
    QVImageBitmap* upside_down = nullptr;
    ASSERT_TRUE(QVImageBitmapCopyMirrored(source, mirrored));
    made_.push_back(mirrored);
    ASSERT_TRUE(QVImageBitmapCopyUpsideDown(source, upside_down));
    made_.push_back(upside_down);
    EXPECT_TRUE(mirrored->has_transparency);
    // In a row of 3, column 0 receives column 2 while the row stays the same. Upside down, row 0
    // receives row 1 and the column stays. The source must come out unchanged.
    EXPECT_EQ(At(mirrored, 0, 1), Position(2, 1));
    EXPECT_EQ(At(upside_down, 2, 0), Position(2, 1));
    EXPECT_EQ(At(source, 0, 0), Position(0, 0));
}

TEST_F(PaletteTest, OpaqueBoundsHoldEveryPixelAboveTheThreshold) {
    QVImageBitmap* one = Make(10, 10, [](uint32_t x, uint32_t y) -> uint32_t {
        return x == 5 && y == 7 ? 0xFF000000 : 0x10FFFFFF;
    });
    // A pixel counts only if its alpha is strictly above the threshold. At 0 the faint background
    // of alpha 0x10 counts and the whole image is returned; at 0x10 only the pixel at (5, 7) is
    // left; at 0xFF not even alpha 255 passes and the rectangle is empty.
    struct {
        uint8_t threshold;
        QVRectangle want;
    } cases[] = {{0, {0, 0, 10, 10}}, {0x10, {5, 7, 1, 1}}, {0xFF, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        QVRectangle got = QVImageBitmapGetOpaqueBounds(one, c.threshold);
        EXPECT_EQ(got.x, c.want.x) << int(c.threshold);
        EXPECT_EQ(got.y, c.want.y) << int(c.threshold);
        EXPECT_EQ(got.width, c.want.width) << int(c.threshold);
        EXPECT_EQ(got.height, c.want.height) << int(c.threshold);
    }
    QVImageBitmap* opaque = Make(4, 3, Gradient);
    // A fully opaque bitmap reports its whole area even at 255, where comparing alpha pixel by
    // pixel would find nothing, as in the last case above.
    QVRectangle whole = QVImageBitmapGetOpaqueBounds(opaque, 255);
    EXPECT_EQ(whole.width, 4);
    EXPECT_EQ(whole.height, 3);
}

// Assembles the value byte by byte, so it depends on neither the host's byte order nor the
// alignment of the pointer. The bytes 01 02 03 04 give 0x04030201. Widening before the shift keeps
// a high top byte from overflowing int.
uint32_t Little32(const uint8_t* at) {
    return at[0] | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

TEST_F(PaletteTest, DragImagesCarryTheirHeaderAndKeyColour) {
    // Transparent, opaque (1, 1, 1), premultiplied half-white, opaque red.
    QVImageBitmap* bitmap = Make(4, 1, [](uint32_t x, uint32_t) -> uint32_t {
        static const uint32_t kPixels[4] = {0x00000000, 0xFF010101, 0x80808080, 0xFFFF0000};
        return kPixels[x];
    });
    QVDataRef data = nullptr;
    ASSERT_TRUE(QVImageBitmapEncodeAsDIB(bitmap, false, data));
    const uint8_t* bytes = QVDataGetBytePtr(data);
    // A header of 108 bytes followed by four pixels of 4 bytes each.
    ASSERT_EQ(QVDataGetLength(data), 108u + 16);
    EXPECT_EQ(Little32(bytes), 108u);
    EXPECT_EQ(Little32(bytes + 4), 4u);
    // A negative height marks a DIB whose rows are stored from the top down.
    EXPECT_EQ(int32_t(Little32(bytes + 8)), -1);
    // Two 16-bit fields read as one: the plane count 1 in the low half and 32 bits per pixel in
    // the high half.
    EXPECT_EQ(Little32(bytes + 12), 1u | 32u << 16);
    // The alpha mask of the longer header. With it the third pixel, 8 bytes into the pixel data,
    // keeps its premultiplied value unchanged.
    EXPECT_EQ(Little32(bytes + 52), 0xFF000000u);
    EXPECT_EQ(Little32(bytes + 56), 0x57696E20u);
    EXPECT_EQ(Little32(bytes + 108 + 8), 0x80808080u);
    // Released before the variable receives the second encoding; bytes points into the old data
    // and must be fetched again as well.
    QVValueRelease(data);
    ASSERT_TRUE(QVImageBitmapEncodeAsDIB(bitmap, true, data));
    bytes = QVDataGetBytePtr(data);
    ASSERT_EQ(QVDataGetLength(data), 40u + 16);
    EXPECT_EQ(Little32(bytes), 40u);
    // This form has no alpha, so 0x010101 stands for transparent. An opaque pixel of that very
    // colour moves to 0x020202 so that it does not vanish with the key. Half-transparent white is
    // divided by its alpha, 0x80 * 255 / 0x80 = 255, and becomes plain white; the top byte is 0
    // throughout.
    uint32_t want[4] = {0x010101, 0x020202, 0xFFFFFF, 0xFF0000};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Little32(bytes + 40 + 4 * i), want[i]) << i;
    QVValueRelease(data);
}

TEST_F(PaletteTest, NearestScalingStepsWideSourcesIn64Bits) {
    QVImageBitmap* wide = nullptr;
    // Each pixel stores its own column, and 69999 = 0x1116F fits in the 24 bits below alpha. A
    // width of 70000 is too large for 16.16 fixed point in 32 bits: 70000 * 65536 is 4587520000,
    // past 2^32.
    ASSERT_TRUE(QVImageBitmapCreate(70000, 1, wide));
    made_.push_back(wide);
    for (uint32_t x = 0; x < 70000; ++x)
        At(wide, x, 0) = 0xFF000000 | x;
    QVImageBitmap* scaled = nullptr;
    ASSERT_TRUE(QVImageBitmapScale(wide, 4, 1, 0, scaled));
    made_.push_back(scaled);
    // The step is 70000 / 4 = 17500, so the samples must come from columns 0, 17500, 35000 and
    // 52500. A position that wrapped around would show up as another column.
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(At(scaled, k, 0), 0xFF000000 | (k * 17500)) << k;
}

}  // namespace
