/*
 * Checks that bitmaps written as #define lines plus a byte array, and XPM pixmaps, decode to the
 * right pixels, hot spot, name and transparency. Tests build a file as text, or have outside tools
 * write one, and pass it to Decode. That helper drives an image loader over the memory and
 * flattens the first frame into a row-by-row vector, so expectations are plain lists of 32-bit
 * pixels. The library must be up before a loader is created, which the fixture arranges around
 * each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/x_codecs.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

// Pixels hold alpha in the top byte, then red, green and blue, so a leading 0xFF means opaque.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// The defaults double as the result of a failed decode: pixels is then empty, so a test has to
// check ok before it indexes into it.
struct Decoded {
    bool ok = false;
    std::vector<uint32_t> pixels;
    int32_t hot_x = 0, hot_y = 0;
    std::string name;
    bool transparent = false;
};

class XCodecsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, while TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }

    // Uses EXPECT rather than ASSERT, since fatal assertions only compile in functions that return
    // void. A file the loader refuses is not a test failure here: it comes back as ok == false for
    // the caller to judge.
    static Decoded Decode(const std::string& text) {
        Decoded d;
        QVMemoryIOHandle stream(text.data(), text.size());
        QVImageLoader* loader = nullptr;
        EXPECT_TRUE(QVImageLoaderCreateForStream(&stream, loader));
        if (loader == nullptr) return d;
        QVStringRef name = nullptr;
        const QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        // The calls stop at the first that fails, so later outputs keep their initial values.
        d.ok = loader->GetHotSpot(d.hot_x, d.hot_y) && loader->GetName(name) &&
               loader->GetFrames(frames, count);
        if (d.ok) {
            const QVImageBitmap* b = frames[0].bitmap;
            // stride counts bytes and data is indexed by 32-bit pixels, hence the division by 4.
            // Going through stride rather than width skips any padding at the end of a row.
            for (uint32_t y = 0; y < b->height; ++y)
                for (uint32_t x = 0; x < b->width; ++x)
                    d.pixels.push_back(b->data[y * b->stride / 4 + x]);
            d.transparent = b->has_transparency;
            uint32_t length = QVStringGetLength(name);
            d.name.resize(length);
            QVStringGetNativeChars(name, QVRange{0, length}, d.name.data());
        }
        // Reached on failure too, when name may still be null. Pixels and name have been copied
        // into d by now, so nothing returned depends on the loader.
        QVValueRelease(name);
        QVImageLoaderDestroy(loader);
        return d;
    }
};

// Four bytes for a picture 10 wide and 2 high: 10 pixels need two bytes, and each row starts on a
// new byte. Spacing and line breaks vary on purpose, so the parser cannot rely on one layout.
const char kBits[] = "static unsigned char box_bits[] = {\n   0x01, 0x02,\n0xff,0x80 };\n";

TEST_F(XCodecsTest, BitmapsReadLeastSignificantBitFirstWithOneBlack) {
    Decoded d = Decode(std::string("#define box_width 10\n#define box_height 2\n") + kBits);
    ASSERT_TRUE(d.ok);
    std::vector<uint32_t> expected(20, kWhite);
    expected[0] = kBlack;  // 0x01
    // The second byte starts at pixel 8, so its bit 1 is pixel 8 + 1 = 9.
    expected[9] = kBlack;  // bit 1 of 0x02
    for (int i = 10; i < 18; ++i)
        expected[size_t(i)] = kBlack;  // 0xff
    // 0x80 lies past the width: its bit 7 is pixel 17 of a 10-wide row, never drawn.
    EXPECT_EQ(d.pixels, expected);
    EXPECT_EQ(d.name, "box");
    EXPECT_FALSE(d.transparent);
}

TEST_F(XCodecsTest, BitmapHotSpotsAndNames) {
    // Each set of defines is put in front of kBits, whose array is called box_bits. Without a
    // usable hot spot the centre is expected, by integer division: 10 / 2 = 5 and 2 / 2 = 1. The
    // size define resets the hot spot, which is why the order of the lines matters.
    struct Case {
        const char* what;
        std::string defines;
        bool ok;
        int32_t hot_x, hot_y;
    } cases[] = {
        {"the centre without hot-spot defines", "#define box_width 10\n#define box_height 2\n",
         true, 5, 1},
        {"hot-spot defines after the size",
         "#define box_width 10\n#define box_height 2\n#define box_x_hot 3\n#define box_y_hot 0\n",
         true, 3, 0},
        {"hot-spot defines before the size are overridden",
         "#define box_x_hot 3\n#define box_y_hot 0\n#define box_width 10\n#define box_height 2\n",
         true, 5, 1},
        {"hexadecimal values and unknown defines",
         "#define other 7\n#define box_width 0xA\n#define box_height 2\n", true, 5, 1},
        {"defines of another name are ignored",
         "#define box_width 10\n#define box_height 2\n#define pen_x_hot 1\n", true, 5, 1},
        {"no height", "#define box_width 10\n", false, 0, 0},
        {"a define without a value", "#define box_width\n#define box_height 2\n", false, 0, 0},
        {"a define with two values", "#define box_width 1 0\n#define box_height 2\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d = Decode(c.defines + kBits);
        EXPECT_EQ(d.ok, c.ok);
        // Refused files have no hot spot worth comparing; their 0, 0 in the table is filler.
        if (!d.ok) continue;
        EXPECT_EQ(d.hot_x, c.hot_x);
        EXPECT_EQ(d.hot_y, c.hot_y);
    }
    EXPECT_FALSE(Decode("#define box_width 10\n#define box_height 2\n"
                        "static char pen_bits[] = {\n0x01,0x02,0xff,0x80};\n")
                     .ok)
        << "a bits line of another name";
    // Only two of the 2 × 2 = 4 bytes the size calls for are present.
    EXPECT_FALSE(Decode("#define box_width 10\n#define box_height 2\n"
                        "static char box_bits[] = {\n0x01,0x02,\n")
                     .ok)
        << "bits cut short";
}

// Wraps the parts in the XPM frame. values holds width, height, number of colours and characters
// per pixel, so the default describes one row of two pixels with two one-character keys. colours
// and rows must bring their own quotes, commas and line ends.
std::string Pixmap(const std::string& colours, const std::string& rows,
                   const std::string& values = "\"2 1 2 1\",") {
    return "/* XPM */\nstatic char *p[] = {\n" + values + "\n" + colours + rows + "};\n";
}

TEST_F(XCodecsTest, PixmapColourContexts) {
    struct Case {
        const char* what;
        std::string line;  // the colour of key "a"
        // Expected value of the first pixel. In the last case the 0 is a marker, as the exact
        // shade is not pinned.
        uint32_t pixel;
    } cases[] = {
        {"c beats an earlier m", "\"a m white c red\",", 0xFFFF0000},
        {"c beats a later m", "\"a c red m white\",", 0xFFFF0000},
        {"g beats g4 and m", "\"a m white g4 #000000 g #808080\",", 0xFF808080},
        {"s alone is used", "\"a s red\",", 0xFFFF0000},
        {"None is transparent", "\"a c None\",", 0},
        {"none in any case", "\"a c nOnE\",", 0},
        {"six digits", "\"a c #00ff80\",", 0xFF00FF80},
        {"twelve digits take the high bytes", "\"a c #12345678ABCD\",", 0xFF1256AB},
        {"three digits", "\"a c #F00\",", 0xFFFF0000},
        {"a name with a space", "\"a c light blue\",", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second key is always plain blue, so a colour line that is read too far or not far
        // enough also shows up in pixels[1].
        Decoded d = Decode(Pixmap(c.line + "\n\"b c #0000FF\",\n", "\"ab\"\n"));
        // Has to be fatal, because the lines below index into pixels.
        ASSERT_TRUE(d.ok);
        if (std::string(c.what) == "a name with a space")
            EXPECT_EQ(d.pixels[0] >> 24, 0xFFu) << "a colour the display names";
        else
            EXPECT_EQ(d.pixels[0], c.pixel);
        EXPECT_EQ(d.pixels[1], 0xFF0000FFu);
        // The second half of the condition keeps the "light blue" case out: its table value is 0,
        // but its pixel is opaque, so no transparency is expected.
        EXPECT_EQ(d.transparent, c.pixel == 0 && d.pixels[0] == 0);
    }
}

TEST_F(XCodecsTest, PixmapKeysAndLayout) {
    // Five characters a pixel, keys that share their last four; a key not in the table.
    std::string five = Pixmap("\"1abcd c #FF0000\",\n\"2abcd c #00FF00\",\n",
                              "/* the row */\n\"2abcd1abcdzzzzz\",\n", "\"3 1 2 5\",");
    // The row is cut into 2abcd, 1abcd and zzzzz. A lookup that kept four characters of a key
    // would confuse the first two; the unlisted third becomes opaque black instead of failing the
    // file.
    Decoded d = Decode(five);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0xFF00FF00, 0xFFFF0000, kBlack}));
    // What most writers put on the second line; comments before the values.
    std::string text =
        "/* XPM */\nstatic const char *p[] = {\n/* a\nlong comment */\n"
        "\"1 2 1 1 0 0\",\n\". c #010203\",\n\".\",\n\".\"\n};\n";
    // Here the values line carries two extra numbers, the hot spot, and the last row ends without
    // a comma.
    d = Decode(text);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0xFF010203, 0xFF010203}));
    EXPECT_EQ(d.hot_x, 0);
    // Each text breaks one rule of the format. "reddish" shows that a colour name must match as a
    // whole, not just by its start, and the counts of 2000 and 99999 go far beyond what the text
    // supplies.
    struct Case {
        const char* what;
        std::string text;
    } refused[] = {
        {"no comment end on the first line", "/* XPM\nstatic char *p[] = {\n\"1 1 1 1\",\n"},
        {"not char", "/* XPM */\nstatic int *p[] = {\n\"1 1 1 1\",\n\". c red\",\n\".\"\n"},
        {"three values", Pixmap("\"a c red\",\n\"b c red\",\n", "\"ab\"\n", "\"2 1 2\",")},
        {"a row wider than a line", Pixmap("\"a c red\",\n", "\"a\"\n", "\"2000 1 1 1\",")},
        {"more colours than lines", Pixmap("\"a c red\",\n", "\"a\"\n", "\"1 1 99999 1\",")},
        {"an unknown colour", Pixmap("\"a c reddish\",\n\"b c red\",\n", "\"ab\"\n")},
        {"no context", Pixmap("\"a red\",\n\"b c red\",\n", "\"ab\"\n")},
        {"a short row", Pixmap("\"a c red\",\n\"b c red\",\n", "\"a\"\n")},
        {"rows missing", Pixmap("\"a c red\",\n\"b c red\",\n", "", "\"2 3 2 1\",")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Decode(c.text).ok);
    }
}

// Files netpbm and ImageMagick write from a picture the test writes.
TEST_F(XCodecsTest, FilesFromToolsDecodeAsTheirSource) {
    if (std::system("command -v pbmtoxbm >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") !=
        0)
        GTEST_SKIP() << "no netpbm or ImageMagick";
    std::string in = ::testing::TempDir() + "x_codecs_test_source.ppm";
    std::string out = ::testing::TempDir() + "x_codecs_test_out";
    // Feeds the source picture through a shell pipeline and decodes what it wrote. The file is
    // read in binary mode so that the bytes reach the decoder unchanged.
    auto run = [&](const std::string& command) {
        std::string line = "cat " + in + " | " + command + " > " + out + " 2>/dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        std::ifstream file(out, std::ios::binary);
        return Decode(std::string(std::istreambuf_iterator<char>(file), {}));
    };
    // 11 × 3, black and white, for the bitmap.
    std::string source = "P6\n11 3\n255\n";
    std::vector<uint32_t> bits, colours;
    // Black falls on columns 0, 3, 6 and 9: i = 14 is row 1, column 3, and 14 * 7 + 1 = 99 divides
    // by 3. A width of 11 makes each bitmap row end inside its second byte.
    for (uint32_t i = 0; i < 33; ++i) {
        uint32_t c = (i * 7 + i / 11) % 3 == 0 ? 0 : 0xFFFFFF;
        bits.push_back(0xFF000000u | c);
        source.append(3, char(c & 0xFF));
    }
    // The temporary stream closes at the end of this statement, so the picture is on disk before
    // the tools read it.
    std::ofstream(in, std::ios::binary) << source;
    Decoded d = run("ppmtopgm | pgmtopbm -threshold | pbmtoxbm");
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, bits);
    // Colours for the pixmaps.
    source = "P6\n11 3\n255\n";
    // The multiplier is odd, so the 33 values stay distinct after the cut to 24 bits: i = 0 gives
    // 0x050A0F and i = 1 gives 0x305926.
    for (uint32_t i = 0; i < 33; ++i) {
        uint32_t c = (i * 0x2B4F17u + 0x050A0F) & 0xFFFFFF;
        colours.push_back(0xFF000000u | c);
        source += char(c >> 16);
        source += char(c >> 8);
        source += char(c);
    }
    std::ofstream(in, std::ios::binary) << source;
    d = run("ppmtoxpm -hexonly");
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, colours);
    d = run("convert ppm:- xpm:-");
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, colours);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace
