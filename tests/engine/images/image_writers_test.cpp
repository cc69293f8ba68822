/*
 * Checks the bytes that the BMP, PPM, PBM mask, raw pixel and palette index writers put out. Make
 * builds a bitmap that the fixture keeps until TearDown; Written runs a writer over a memory
 * stream and gives back its bytes, which a test compares with bytes built by hand. A writer that
 * fails shows up as the single byte '!'. ShortStream refuses writes beyond its room, to see that
 * the writers pass the failure on. The tests of the derived fixture send the output through netpbm
 * tools instead and skip themselves where those are not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/codecs/bmp_codec.h"
#include "engine/images/codecs/netpbm_codec.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Numbers go low byte first, as BMP stores them: 0x0102 becomes 02 01.
void Put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The file and info headers of a written BMP, field by field.
Bytes BMPHeaders(uint32_t width, uint32_t height, uint32_t bits, uint32_t colours,
                 uint32_t row_bytes) {
    Bytes out = {'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte info header. A 10 × 2 picture of two colours
    // with rows of 4 bytes is 54 + 8 + 8 = 70 bytes long, its pixels starting at 62.
    Put32(out, 54 + 4 * colours + row_bytes * height);
    Put32(out, 0);
    Put32(out, 54 + 4 * colours);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);
    Put32(out, row_bytes * height);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, colours);
    Put32(out, 0);
    return out;
}

// A memory stream that takes only so many bytes.
class ShortStream : public QVMemoryIOHandle {
public:
    explicit ShortStream(uint32_t room) : m_room(room) {}
    bool Write(const void* bytes, uint32_t count) override {
        // The room is checked before anything is stored, so a refused write changes neither the
        // buffer nor the room left.
        if (count > m_room) return false;
        m_room -= count;
        return QVMemoryIOHandle::Write(bytes, count);
    }

private:
    uint32_t m_room;
};

class ImageWritersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QVInitialize()); }
    void TearDown() override {
        for (QVImageBitmap* b : m_bitmaps)
            QVImageBitmapDestroy(b);
        QVFinalize();
    }

    // Rows top to bottom; the flags follow the pixels.
    QVImageBitmap* Make(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
        QVImageBitmap* bitmap = nullptr;
        // The pixels are read without a check, so there must be at least width * height of them.
        EXPECT_TRUE(QVImageBitmapCreate(width, height, bitmap));
        for (uint32_t i = 0; i < width * height; ++i)
            bitmap->data[i] = pixels[i];
        QVImageBitmapCheckTransparency(bitmap);
        m_bitmaps.push_back(bitmap);
        return bitmap;
    }

    // The bytes are copied out because the stream ends with this call. The size a writer reports
    // must match what reached the stream.
    template <typename Writer>
    Bytes Written(Writer writer) {
        QVMemoryIOHandle stream;
        uint64_t size = 0;
        if (!writer(&stream, size)) return {'!'};
        const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
        Bytes out(bytes, bytes + stream.GetLength());
        EXPECT_EQ(size, out.size());
        return out;
    }
    Bytes BMP(const QVImageBitmap* b) {
        return Written([&](QVIOHandle* s, uint64_t& n) { return QVImageBitmapExportBMP(b, s, n); });
    }

    std::vector<QVImageBitmap*> m_bitmaps;
};

TEST_F(ImageWritersTest, BMPPicksItsDepthFromTheColours) {
    // 24 bits: 257 colours, or a partial alpha.
    std::vector<uint32_t> many;
    // The blue byte is 3 * i modulo 256, which differs for i up to 255. At 256 it is 0 again, but
    // the carry gives 0xFF020300, so all 257 colours differ.
    for (uint32_t i = 0; i < 257; ++i)
        many.push_back(0xFF000000u | i * 0x010203u);
    // Three pixels wide: 9 bytes of pixels and 3 of padding a row, the last row first.
    QVImageBitmap* partial = Make(3, 2,
                                  {0x80102030, 0xFF405060, 0xFF708090,  //
                                   0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203});
    Bytes expected = BMPHeaders(3, 2, 24, 0, 12);
    // A pixel is stored blue, green, red: 0xFFA0B0C0, the first of the lower row, gives C0 B0 A0.
    // The 0x80 alpha asks for 24 bits but is not stored itself.
    for (uint8_t b : {0xC0, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0x03, 0x02, 0x01, 0, 0, 0,  //
                      0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0, 0, 0})
        expected.push_back(b);
    EXPECT_EQ(BMP(partial), expected);
    Bytes wide = BMP(Make(257, 1, many));
    ASSERT_GE(wide.size(), 54u);
    EXPECT_EQ(wide[28], 24);
    EXPECT_EQ(wide.size(), 54u + 772);

    // Two colours: 1 bit; the table in order of first appearance.
    Bytes two = BMPHeaders(10, 2, 1, 2, 4);
    // The dark colour is entry 0 because pixel 0 has it, although white covers more pixels.
    for (uint8_t b : {0x30, 0x20, 0x10, 0, 0xFF, 0xFF, 0xFF, 0})
        two.push_back(b);
    // Rows of 10 bits fill 2 bytes and are padded to 4. The lower row comes first: its one dark
    // pixel is the second, bits 1011 1111 11, hence BF C0. The upper row reads 0100 0000 10, hence
    // 40 80.
    for (uint8_t b : {0xBF, 0xC0, 0, 0, 0x40, 0x80, 0, 0})
        two.push_back(b);
    std::vector<uint32_t> pixels(20, 0xFFFFFFFF);
    for (uint32_t x : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 11u})
        pixels[x] = 0xFF102030;
    EXPECT_EQ(BMP(Make(10, 2, pixels)), two);

    // Three colours: 4 bits and a table of three; a transparent pixel shares one white entry.
    Bytes three = BMPHeaders(3, 1, 4, 3, 4);
    for (uint8_t b : {0x03, 0x02, 0x01, 0, 0xFF, 0xFF, 0xFF, 0, 0x06, 0x05, 0x04, 0})
        three.push_back(b);
    // Indexes 0, 1 and 2 go two to a byte, the first in the high half, then come two bytes of
    // padding.
    for (uint8_t b : {0x01, 0x20, 0, 0})
        three.push_back(b);
    EXPECT_EQ(BMP(Make(3, 1, {0xFF010203, 0x00000000, 0xFF040506})), three);

    // Seventeen colours: 8 bits.
    std::vector<uint32_t> seventeen;
    for (uint32_t i = 0; i < 17; ++i)
        seventeen.push_back(0xFF000000u | i);
    Bytes eight = BMP(Make(17, 1, seventeen));
    ASSERT_EQ(eight.size(), 54u + 17 * 4 + 20);
    EXPECT_EQ(eight[28], 8);
    EXPECT_EQ(Bytes(eight.begin() + 54 + 68, eight.end()),
              Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0}));
}

TEST_F(ImageWritersTest, NetPBMAndRawLayouts) {
    QVImageBitmap* b = Make(2, 2, {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0});
    Bytes ppm;
    PutText(ppm, "P6\n2 2\n255\n");
    // PPM has no alpha, and the colour under alpha 0 is written as it stands, 70 80 90, not as
    // white.
    for (uint8_t v : {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0})
        ppm.push_back(v);
    EXPECT_EQ(Written([&](QVIOHandle* s, uint64_t& n) { return QVImageBitmapExportPPM(b, s, n); }),
              ppm);

    struct Order {
        // The code names the bytes of a pixel from first to last, so 0x80405060 as RGBA is 40 50
        // 60 80.
        uint32_t code;
        Bytes first_two;
    } orders[] = {
        {kQVImageRawARGB, {0xFF, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60}},
        {kQVImageRawABGR, {0xFF, 0x30, 0x20, 0x10, 0x80, 0x60, 0x50, 0x40}},
        {kQVImageRawRGBA, {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80}},
        {kQVImageRawBGRA, {0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0x80}},
    };
    for (const Order& o : orders) {
        Bytes raw = Written([&](QVIOHandle* s, uint64_t& n) {
            return QVImageBitmapExportRawPixels(b, o.code, s, n);
        });
        ASSERT_EQ(raw.size(), 16u) << o.code;
        EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 8), o.first_two) << o.code;
    }
    EXPECT_EQ(Written([&](QVIOHandle* s, uint64_t& n) {
                  return QVImageBitmapExportRawPixels(b, 17, s, n);
              }),
              Bytes{'!'});

    // A 10 × 2 mask: an 8-byte header and 2 bytes a row, 1 where alpha is above 0.
    std::vector<uint32_t> pixels(20, 0xFF000000);
    // In the first row pixels 1 and 8 are transparent, 1011 1111 01, giving BF 40. In the second
    // they are columns 0 and 9, 0111 1111 10, giving 7F 80.
    for (uint32_t x : {1u, 8u, 10u, 19u})
        pixels[x] = 0x00FFFFFF;
    // Alpha 1 is the smallest that counts as set; a threshold in the middle would clear this bit.
    pixels[12] = 0x01000000;
    Bytes mask;
    PutText(mask, "P4\n10 2\n");
    for (uint8_t v : {0xBF, 0x40, 0x7F, 0x80})
        mask.push_back(v);
    QVImageBitmap* m = Make(10, 2, pixels);
    EXPECT_EQ(
        Written([&](QVIOHandle* s, uint64_t& n) { return QVImageBitmapExportPBMMask(m, s, n); }),
        mask);
}

TEST_F(ImageWritersTest, PackedIndexesTakeTheFewestBits) {
    // The height comes from the number of pixels, which must be a multiple of the width. The
    // expected bytes are the packed indexes alone, with no header or palette.
    auto indexes = [&](uint32_t width, const std::vector<uint32_t>& pixels) {
        QVImageBitmap* b = Make(width, uint32_t(pixels.size()) / width, pixels);
        return Written(
            [&](QVIOHandle* s, uint64_t& n) { return QVImageBitmapExportPaletteIndexes(b, s, n); });
    };
    // Opaque black; a small number or-ed in makes another colour. Indexes are packed from the high
    // bits down: 0, 1, 2, 3, 2 at 2 bits each is 00 01 10 11 10, which is 1B 80. Rows are filled
    // up to a whole byte, not to four as in BMP.
    uint32_t k = 0xFF000000;
    struct Case {
        const char* what;
        uint32_t width;
        std::vector<uint32_t> pixels;
        Bytes expected;
    } cases[] = {
        {"two colours, 1 bit", 9, {k, k | 1, k, k, k | 1, k, k, k, k | 1}, {0x48, 0x80}},
        {"four colours, 2 bits", 5, {k, k | 1, k | 2, k | 3, k | 2}, {0x1B, 0x80}},
        {"a transparent pixel is a colour", 3, {k, 0, k | 2}, {0x18}},
        {"five colours, 4 bits", 5, {k, k | 1, k | 2, k | 3, k | 4}, {0x01, 0x23, 0x40}},
        {"seventeen colours, 8 bits",
         17,
         {k, k | 1, k | 2, k | 3, k | 4, k | 5, k | 6, k | 7, k | 8, k | 9, k | 10, k | 11, k | 12,
          k | 13, k | 14, k | 15, k | 16},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"a second row starts on a byte", 3, {k, k | 1, k, k | 1, k, k | 1}, {0x40, 0xA0}},
        {"a partial alpha has no palette form", 2, {k, 0x80000000}, {'!'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexes(c.width, c.pixels), c.expected) << c.what;
}

TEST_F(ImageWritersTest, AFailedWriteStopsEveryWriter) {
    QVImageBitmap* b = Make(3, 3, std::vector<uint32_t>(9, 0xFF102030));
    using Writer = bool (*)(const QVImageBitmap*, QVIOHandle*, uint64_t&);
    // The raw writer also takes an order code, so a lambda without captures, which converts to a
    // plain function pointer, fixes it.
    Writer writers[] = {QVImageBitmapExportBMP, QVImageBitmapExportPPM, QVImageBitmapExportPBMMask,
                        QVImageBitmapExportPaletteIndexes,
                        [](const QVImageBitmap* bitmap, QVIOHandle* s, uint64_t& n) {
                            return QVImageBitmapExportRawPixels(bitmap, kQVImageRawRGBA, s, n);
                        }};
    for (Writer writer : writers) {
        QVMemoryIOHandle whole;
        uint64_t size = 0;
        // A first run with unlimited room gives the size from which the short rooms are derived.
        ASSERT_TRUE(writer(b, &whole, size));
        // Short by one byte at the end, and by all of it.
        for (uint64_t room : {size - 1, uint64_t{0}}) {
            ShortStream stream{uint32_t(room)};
            // A mark to show that a failing writer leaves the caller's size alone.
            uint64_t untouched = 12345;
            EXPECT_FALSE(writer(b, &stream, untouched)) << room;
            EXPECT_EQ(untouched, 12345u);
        }
    }
}

class ImageWritersToolsTest : public ImageWritersTest {
protected:
    static bool Have(const char* tool) {
        return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Named after the test too: CTest runs the tests of this suite side by side.
    static std::string Path(const std::string& name) {
        return ::testing::TempDir() + "image_writers_test_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    }
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The output of a command line, {in} standing for a file of the bytes.
    static Bytes Through(std::string command, const Bytes& input) {
        std::string in = Path("in"), out = Path("out");
        WriteFile(in, input);
        // Replaces the first {in}; the command must hold one, since replace throws when find has
        // found nothing.
        command.replace(command.find("{in}"), 4, in);
        // The brackets make both redirections cover the whole pipeline. The shell reports the
        // status of the last command in it, so a failure further left shows in the output and not
        // in the status.
        std::string line = "(" + command + ") > " + out + " 2>/dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        Bytes result = ReadFile(out);
        std::remove(in.c_str());
        std::remove(out.c_str());
        return result;
    }
};

TEST_F(ImageWritersToolsTest, BMPReadsBackThroughNetpbm) {
    if (!Have("bmptopnm") || !Have("ppmtoppm")) GTEST_SKIP() << "no netpbm";
    std::vector<uint32_t> many, two, few;
    // 21 pixels make pictures 7 wide and 3 high. The patterns of 3 and 5 pixels are out of step
    // with the rows, so swapped rows would show.
    for (uint32_t i = 0; i < 7 * 3; ++i) {
        many.push_back(0xFF000000u | (i * 0x0B1D29u & 0xFFFFFF));
        two.push_back(i % 3 == 0 ? 0xFF000000u : 0xFFFFFFFFu);
        few.push_back(0xFF000000u | (i % 5) * 0x302010u);
    }
    std::vector<uint32_t> lots;
    for (uint32_t i = 0; i < 300; ++i)
        lots.push_back(0xFF000000u | i * 0x010101u);
    struct Case {
        const char* what;
        uint32_t width;
        const std::vector<uint32_t>& pixels;
    } cases[] = {
        {"24 bits", 7, many},
        {"1 bit", 7, two},
        {"4 bits", 7, few},
        {"8 bits", 15, lots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t height = uint32_t(c.pixels.size()) / c.width;
        QVImageBitmap* b = Make(c.width, height, c.pixels);
        Bytes expected;
        PutText(expected,
                "P6\n" + std::to_string(c.width) + " " + std::to_string(height) + "\n255\n");
        for (uint32_t p : c.pixels)
            for (uint32_t shift : {16, 8, 0})
                expected.push_back(uint8_t(p >> shift));
        // Black and white or grey pictures come out as PBM or PGM: all made PPM.
        EXPECT_EQ(Through("bmptopnm {in} | ppmtoppm", BMP(b)), expected);
    }
}

TEST_F(ImageWritersToolsTest, MaskReadsBackThroughNetpbm) {
    if (!Have("pbmtopgm")) GTEST_SKIP() << "no netpbm";
    std::vector<uint32_t> pixels;
    // Alpha 0x7F must count as set, and the white under alpha 0 must not. Eleven pixels leave 5
    // unused bits at the end of a row.
    for (uint32_t i = 0; i < 11 * 3; ++i)
        pixels.push_back(i % 4 == 0 ? 0x00FFFFFFu : (i % 4 == 1 ? 0x7F000000u : 0xFF123456u));
    QVImageBitmap* b = Make(11, 3, pixels);
    Bytes mask =
        Written([&](QVIOHandle* s, uint64_t& n) { return QVImageBitmapExportPBMMask(b, s, n); });
    // A window of one pixel: white (0 bits, transparent) gives the maximum 1, black 0.
    Bytes expected;
    PutText(expected, "P5\n11 3\n1\n");
    for (uint32_t p : pixels)
        expected.push_back(p >> 24 == 0 ? 1 : 0);
    EXPECT_EQ(Through("pbmtopgm 1 1 {in}", mask), expected);
}

}  // namespace
