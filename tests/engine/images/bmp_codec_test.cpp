/*
 * Lays out BMP files in memory from a description of their fields, decodes them and compares the
 * pixels, top row first, as 0xAARRGGBB values. Write turns a Layout into bytes, and Decode in the
 * fixture passes these to the image loader and keeps the frames so that a test can also look at
 * the bitmap's flags. An empty result means that the file was refused. The last test decodes files
 * made by netpbm and ImageMagick instead, and is skipped where these are not installed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/codecs/image_loader.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

// Low byte first, as BMP stores its numbers: 300 becomes 0x2C, 0x01. Higher bits are dropped,
// which lets Put32 pass a shifted value as it is.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A BMP laid out field by field; the pixel offset is where the rows start unless given.
struct Layout {
    // 12 selects the old core header with 16-bit sizes and 3-byte table entries. Any other value
    // gets the 40-byte fields, padded with zeros up to this size.
    uint32_t header_size = 40;
    int32_t width = 2;
    // Positive heights store the bottom row first, negative ones the top row first.
    int32_t height = 2;
    uint32_t planes = 1;
    uint32_t bits = 24;
    // 0 is plain rows, 1 is RLE8, 2 is RLE4 and 3 is bit fields described by the masks.
    uint32_t compression = 0;
    // 0 stands for the full table of the bit depth, for example 2 entries at 1 bit.
    uint32_t colors_used = 0;
    std::vector<uint32_t> masks = {};  // after the header (or inside it from 52 bytes)
    std::vector<uint32_t> table = {};  // 0x00RRGGBB entries
    std::vector<uint8_t> gap = {};     // between the table and the rows
    std::vector<uint8_t> rows = {};
    // Wider than the 32-bit field it fills, so that -1 can mean "work it out" while any real
    // offset, even 0, can still be asked for.
    int64_t pixel_offset = -1;
    // Goes into the two reserved 16-bit fields of the file header.
    uint16_t hot_x = 0;
    uint16_t hot_y = 0;
};

// The info header, masks, table and gap are put together first, because the file header in front
// of them needs their total size.
std::vector<uint8_t> Write(const Layout& l) {
    std::vector<uint8_t> info;
    Put32(info, l.header_size);
    if (l.header_size == 12) {
        Put16(info, uint32_t(l.width));
        Put16(info, uint32_t(l.height));
        Put16(info, l.planes);
        Put16(info, l.bits);
    } else {
        // The casts keep the bit pattern, so a height of -2 is written as 0xFFFFFFFE and read back
        // as -2.
        Put32(info, uint32_t(l.width));
        Put32(info, uint32_t(l.height));
        Put16(info, l.planes);
        Put16(info, l.bits);
        Put32(info, l.compression);
        Put32(info, uint32_t(l.rows.size()));
        // The two resolution fields, which these tests leave at zero, as they do the count of
        // important colours written last.
        Put32(info, 0);
        Put32(info, 0);
        Put32(info, l.colors_used);
        Put32(info, 0);
    }
    size_t mask = 0;
    // A 40-byte header is already full here, so its masks all follow it in the loop below. A
    // 56-byte one has room for exactly four, 40 + 4 * 4, and takes them inside.
    while (info.size() < l.header_size && mask < l.masks.size())
        Put32(info, l.masks[mask++]);
    // Must come between the two mask loops: it pads the header to its stated size, so that masks
    // left over start right after it.
    info.resize(l.header_size, 0);
    for (; mask < l.masks.size(); ++mask)
        Put32(info, l.masks[mask]);
    // Entries are stored blue, green, red, followed by a zero byte except with the core header.
    for (uint32_t entry : l.table) {
        info.push_back(uint8_t(entry));
        info.push_back(uint8_t(entry >> 8));
        info.push_back(uint8_t(entry >> 16));
        if (l.header_size != 12) info.push_back(0);
    }
    info.insert(info.end(), l.gap.begin(), l.gap.end());
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, uint32_t(14 + info.size() + l.rows.size()));
    Put16(out, l.hot_x);
    Put16(out, l.hot_y);
    // By default the rows start after everything collected so far: 14 + 40 = 54 for a plain file
    // without a table. A given offset changes only this field and not where the rows really are.
    Put32(out, l.pixel_offset >= 0 ? uint32_t(l.pixel_offset) : uint32_t(14 + info.size()));
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), l.rows.begin(), l.rows.end());
    return out;
}

// Holds the frames of the latest decode, so a test can check the bitmap after comparing its
// pixels, and TearDown frees them even when an assertion ended the test early.
class BMPCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        // The frames go before the two libraries are closed, and those close in the reverse of the
        // order in which they were opened. A test that never called Decode passes null and 0 here.
        QVImageFramesFree(m_frames, m_count);
        QVGFinalize();
        QVFinalize();
    }

    // The decoded pixels row by row, or nothing when the file is refused.
    std::vector<uint32_t> Decode(const std::vector<uint8_t>& bytes) {
        // Frees the previous picture and clears both members before decoding. Without that, after
        // a refused file, the callers' null check would pass on freed frames and TearDown would
        // free them twice.
        QVImageFramesFree(m_frames, m_count);
        m_frames = nullptr;
        m_count = 0;
        if (!QVImageDecodeFramesFromData(bytes.data(), uint32_t(bytes.size()), m_frames, m_count))
            return {};
        EXPECT_EQ(m_count, 1u);
        const QVImageBitmap* b = m_frames[0].bitmap;
        std::vector<uint32_t> pixels;
        // The stride is in bytes but data is indexed in 32-bit pixels, hence the division by 4.
        // Going through the stride keeps any padding at the end of a row out of the result.
        for (uint32_t y = 0; y < b->height; ++y)
            for (uint32_t x = 0; x < b->width; ++x)
                pixels.push_back(b->data[y * b->stride / 4 + x]);
        return pixels;
    }
    // Only valid after a Decode that succeeded, since m_frames is null otherwise.
    const QVImageBitmap* Bitmap() const { return m_frames[0].bitmap; }

    QVImageFrame* m_frames = nullptr;
    uint32_t m_count = 0;
};

TEST_F(BMPCodecTest, PlainRowsOfEachDepth) {
    // In the first case each 6-byte row is padded to 8, and the bytes 1, 2, 3 are blue, green and
    // red of the bottom left pixel, 0xFF030201, which is therefore expected third. At 1 bit, 0xA0
    // starts 1, 0, 1 and gives white, black, white. At 16 bits, 0xFC00 is pure red once the top
    // bit is ignored. With a green mask of 0, the value 0x40302010 keeps red 0x30 and blue 0x10
    // only.
    struct Case {
        const char* what;
        Layout layout;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"24 bits, bottom-up, rows padded to 4",
         {.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"24 bits, top-down",
         {.height = -2, .rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}},
        {"32 bits are opaque whatever the fourth byte",
         {.width = 1, .height = 1, .bits = 32, .rows = {1, 2, 3, 0x40}},
         {0xFF030201}},
        {"1 bit, most significant first",
         {.width = 3,
          .height = 1,
          .bits = 1,
          .table = {0x000000, 0xFFFFFF},
          .rows = {0xA0, 0, 0, 0}},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"4 bits, high nibble first",
         {.width = 3,
          .height = 1,
          .bits = 4,
          .colors_used = 3,
          .table = {0x112233, 0x445566, 0x778899},
          .rows = {0x21, 0x00, 0, 0}},
         {0xFF778899, 0xFF445566, 0xFF112233}},
        {"8 bits: an index past the colours used is opaque black",
         {.width = 2,
          .height = 1,
          .bits = 8,
          .colors_used = 2,
          .table = {0x010203, 0x040506},
          .rows = {1, 200, 0, 0}},
         {0xFF040506, 0xFF000000}},
        {"core header with 3-byte entries",
         {.header_size = 12,
          .width = 2,
          .height = 1,
          .bits = 1,
          .table = {0x0000FF, 0x00FF00},
          .rows = {0x40, 0, 0, 0}},
         {0xFF0000FF, 0xFF00FF00}},
        {"16 bits without compression are 5-5-5, the top bit ignored",
         {.width = 2, .height = 1, .bits = 16, .rows = {0x00, 0xFC, 0x1F, 0x80}},
         {0xFFFF0000, 0xFF0000FF}},
        {"bit fields 5-6-5 after a 40-byte header",
         {.width = 2,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x7E0, 0x1F},
          .rows = {0xE0, 0x07, 0x1F, 0x00}},
         {0xFF00FF00, 0xFF0000FF}},
        {"a zero mask gives a zero channel",
         {.width = 1,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFF0000, 0, 0xFF},
          .rows = {0x10, 0x20, 0x30, 0x40}},
         {0xFF300010}},
        {"the optional table of a 24-bit file is skipped by the pixel offset",
         {.width = 1,
          .height = 1,
          .colors_used = 2,
          .table = {0xABCDEF, 0x123456},
          .rows = {1, 2, 3, 0}},
         {0xFF030201}},
        {"a gap before the rows",
         {.width = 1, .height = 1, .gap = {9, 9, 9, 9, 9, 9}, .rows = {1, 2, 3, 0}},
         {0xFF030201}},
        {"a pixel offset inside the header means right after the table",
         {.width = 1, .height = 1, .rows = {1, 2, 3, 0}, .pixel_offset = 20},
         {0xFF030201}},
        {"a pixel offset past the end means right after the table",
         {.width = 1, .height = 1, .rows = {1, 2, 3, 0}, .pixel_offset = 5000},
         {0xFF030201}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(Write(c.layout)), c.pixels);
        // A refused file has already failed the comparison above and left no bitmap to look at.
        // For the others, a file without an alpha mask must not be marked as transparent.
        if (m_frames != nullptr) {
            EXPECT_FALSE(Bitmap()->has_transparency);
        }
    }
}

TEST_F(BMPCodecTest, AlphaMaskKeepsAlphaAndSetsTheFlags) {
    // 56 bytes is the 40-byte header with all four masks inside it, the alpha mask last.
    Layout l{.header_size = 56, .width = 2, .height = 1, .bits = 32, .compression = 3};
    l.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // The first pixel is 0x80030201 when read low byte first, so its alpha is 0x80 and sets both
    // flags below. The second is fully opaque.
    l.rows = {1, 2, 3, 0x80, 4, 5, 6, 0xFF};
    EXPECT_EQ(Decode(Write(l)), (std::vector<uint32_t>{0x80030201, 0xFF060504}));
    EXPECT_TRUE(Bitmap()->has_transparency);
    EXPECT_TRUE(Bitmap()->has_alpha);
}

TEST_F(BMPCodecTest, RunLengthStreams) {
    // A pair is a count and a value. A count of 0 introduces a command: 0 ends the line, 1 ends
    // the bitmap, 2 is a delta, and 3 or more is that many literal pixels, padded to an even
    // number of bytes. Pixels that nothing is written to stay 0, fully transparent. In the RLE4
    // case, 0x05 gives index 0 and then index 5, and the latter is past the table and also stays
    // 0, whereas plain 8-bit rows make it opaque black.
    struct Case {
        const char* what;
        Layout layout;
        std::vector<uint32_t> pixels;
    } cases[] = {
        // Row 0 (the bottom): a run of 2, then end of line; row 1: an absolute run of 3.
        {"RLE8 runs and absolute runs",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .colors_used = 2,
          .table = {0x0000FF, 0x00FF00},
          .rows = {2, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}},
         {0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0}},
        // A delta over one pixel, an index past the colours used, end of bitmap early.
        {"RLE4 with a delta and an index past the colours used",
         {.width = 4,
          .height = 1,
          .bits = 4,
          .compression = 2,
          .colors_used = 2,
          .table = {0x0000FF, 0x00FF00},
          .rows = {1, 0x10, 0, 2, 1, 0, 2, 0x05, 0, 1}},
         {0xFF00FF00, 0, 0xFF0000FF, 0}},
        {"runs and deltas past the edges store nothing",
         {.width = 2,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .colors_used = 1,
          .table = {0xFFFFFF},
          .rows = {255, 0, 255, 0, 0, 2, 255, 255, 9, 0, 0, 1}},
         {0, 0, 0xFFFFFFFF, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(Write(c.layout)), c.pixels);
        if (m_frames != nullptr) {
            // Each of these streams leaves at least one pixel unwritten, so the flag has to be set
            // although there is no alpha mask.
            EXPECT_TRUE(Bitmap()->has_transparency);
        }
    }
    // The run fills both pixels, but the 0, 1 pair that ends the bitmap is absent, and that alone
    // is enough for refusal.
    Layout cut{.width = 2,
               .height = 1,
               .bits = 8,
               .compression = 1,
               .colors_used = 1,
               .table = {0xFFFFFF},
               .rows = {2, 0}};
    EXPECT_TRUE(Decode(Write(cut)).empty()) << "no end of bitmap";
}

TEST_F(BMPCodecTest, RefusedHeaders) {
    // Where 16 row bytes are given, they are what a plain 2 by 2 picture at 24 bits needs, so the
    // refusal comes from the named field and not from a lack of data. INT_MIN is listed because
    // its sign can't be turned round in 32 bits. The large picture has 65536 * 16384 pixels, about
    // a billion, and has no rows at all. The last case claims 200 colours, 800 bytes, but holds
    // only two.
    struct Case {
        const char* what;
        Layout layout;
    } cases[] = {
        {"an unknown header size", {.header_size = 64, .rows = std::vector<uint8_t>(16)}},
        {"two planes", {.planes = 2, .rows = std::vector<uint8_t>(16)}},
        {"embedded compressed data", {.compression = 4, .rows = std::vector<uint8_t>(16)}},
        {"a zero width", {.width = 0, .rows = std::vector<uint8_t>(16)}},
        {"a negative width", {.width = -2, .rows = std::vector<uint8_t>(16)}},
        {"the most negative height", {.height = INT_MIN, .rows = std::vector<uint8_t>(16)}},
        {"past the decode limit", {.width = 1 << 16, .height = 1 << 14}},
        {"more colours than any table",
         {.width = 1, .height = 1, .bits = 8, .colors_used = 65537, .rows = {0, 0, 0, 0}}},
        {"RLE8 at 16 bits", {.bits = 16, .compression = 1, .rows = {0, 1}}},
        {"a bit count of 7", {.width = 1, .height = 1, .bits = 7, .rows = {0, 0, 0, 0}}},
        {"rows cut short", {.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7}}},
        {"a colour table cut short",
         {.width = 1, .height = 1, .bits = 8, .colors_used = 200, .table = {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Decode(Write(c.layout)).empty());
    }
}

TEST_F(BMPCodecTest, ReservedFieldsAreTheHotSpot) {
    // 300 doesn't fit in one byte, so both bytes of the field have to be read.
    std::vector<uint8_t> bytes =
        Write({.width = 1, .height = 1, .rows = {1, 2, 3, 0}, .hot_x = 7, .hot_y = 300});
    QVMemoryIOHandle stream(bytes.data(), bytes.size());
    QVImageLoader* loader = nullptr;
    // Goes through a loader directly, because Decode returns only frames and the hot spot is asked
    // of the loader. The test never requests a frame, and it must destroy the loader itself.
    ASSERT_TRUE(QVImageLoaderCreateForStream(&stream, loader));
    int32_t x = 0, y = 0;
    EXPECT_TRUE(loader->GetHotSpot(x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(loader->GetFormat(), kQVImageFormatBMP);
    QVImageLoaderDestroy(loader);
}

// Files other programs write, from a picture the test writes as a PPM.
class BMPFromToolsTest : public BMPCodecTest {
protected:
    // Asks the shell, whose "command -v" ends with status 0 when the tool can be found.
    static bool Have(const char* tool) {
        return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    }
    // The prefix keeps these files apart from those of other tests in the same temporary
    // directory.
    std::string Path(const std::string& name) const {
        return ::testing::TempDir() + "bmp_codec_test_" + name;
    }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        // A file that can't be opened gives an empty vector, which then shows up as a failed
        // comparison.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // A 7 × 3 picture of the given colours, in turn.
    std::string WritePPM(const std::vector<uint32_t>& colours) {
        std::string path = Path("source.ppm");
        std::ofstream out(path, std::ios::binary);
        // Seven pixels to a row fill neither a whole byte at 1 bit nor a multiple of 4 bytes at 24
        // bits, 21 being padded to 24, so the tools have to pad the rows they write.
        out << "P6\n7 3\n255\n";
        for (uint32_t i = 0; i < 21; ++i) {
            // Stepping by 5 mixes the order: with three colours a row starts with entries 0, 2, 1.
            uint32_t c = colours[(i * 5 + i / 7) % colours.size()];
            out.put(char(c >> 16)).put(char(c >> 8)).put(char(c));
            // Collects the expected pixels as they are written, opaque and top row first, the
            // order in which Decode returns them. It only appends, so the caller has to clear the
            // list before each picture.
            m_expected.push_back(0xFF000000u | c);
        }
        return path;
    }
    std::vector<uint32_t> m_expected;
};

TEST_F(BMPFromToolsTest, DecodesEqualToTheirSource) {
    // One missing tool skips the whole test, as the cases below use both.
    if (!Have("ppmtobmp") || !Have("convert")) GTEST_SKIP() << "no netpbm or ImageMagick";
    std::vector<uint32_t> many;
    // The factor is odd, so its multiples stay different within 24 bits and the 21 pixels get 21
    // different colours.
    for (uint32_t i = 0; i < 21; ++i)
        many.push_back(i * 0x0B1D29u & 0xFFFFFF);
    std::vector<uint32_t> few = {0x102030, 0xF0E0D0, 0x00FF00};
    std::vector<uint32_t> two = {0x000000, 0xFFFFFF};
    // Channels of 0 and 255 only survive 5 and 6 bits as they were.
    std::vector<uint32_t> full = {0xFF00FF, 0x00FF00, 0x0000FF, 0x000000};
    struct Case {
        const char* what;
        // Refers to the vectors above instead of copying them, so they have to live as long as the
        // table.
        const std::vector<uint32_t>& colours;
        std::string command;  // from {in} to {out}
    } cases[] = {
        {"24 bits", many, "ppmtobmp -bpp=24 {in} > {out}"},
        {"8 bits", few, "ppmtobmp -bpp=8 {in} > {out}"},
        {"4 bits", few, "ppmtobmp -bpp=4 {in} > {out}"},
        {"1 bit", two, "ppmtobmp -bpp=1 {in} > {out}"},
        {"a core header", few, "ppmtobmp -os2 {in} > {out}"},
        {"RLE8", few, "convert {in} -type Palette -compress RLE BMP3:{out}"},
        {"5-6-5 bit fields", full, "convert {in} -define bmp:subtype=RGB565 {out}"},
        {"5-5-5 bit fields", full, "convert {in} -define bmp:subtype=RGB555 {out}"},
        {"32-bit alpha bit fields", many, "convert {in} -define bmp:subtype=ARGB8888 {out}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_expected.clear();
        std::string in = WritePPM(c.colours), out = Path("out.bmp");
        std::string command = c.command;
        // Replaces the first "{in}" and the first "{out}" only, 4 and 5 characters long, so a
        // command may name each of them once.
        command.replace(command.find("{in}"), 4, in);
        command.replace(command.find("{out}"), 5, out);
        // Stops at the first command that fails. Its error output is thrown away, so the message
        // shows the command to run by hand.
        ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
        EXPECT_EQ(Decode(ReadFile(out)), m_expected);
        // Without this, a later command that ended well but wrote nothing would be judged by the
        // previous case's file.
        std::remove(out.c_str());
    }
}

}  // namespace
