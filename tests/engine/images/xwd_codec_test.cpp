/*
 * Checks the decoding of XWD window dumps against files assembled byte by byte and against dumps
 * written by outside tools. A test describes a dump in a Dump, Write turns it into bytes, and
 * Decode returns the pixels of the first frame, or an empty vector when the data is refused. Write
 * does not check that the fields agree with each other or with the data, which is what lets the
 * same path produce both good and broken files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/xwd_codec.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

// Appends the most significant byte first, whatever the host's byte order: 100 becomes 00 00 00
// 64. The header and colour indexes use this order even when byte_order describes the pixels
// differently.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// The defaults describe a 2 × 1 picture with one byte a pixel, so a case names only what it
// changes. Designated initialisers must follow the order of declaration, so moving a field can
// stop the tables below from compiling.
struct Dump {
    uint32_t header_size = 100;
    uint32_t version = 7;
    uint32_t depth = 8;
    uint32_t width = 2;
    uint32_t height = 1;
    uint32_t byte_order = 1;
    uint32_t bits = 8;
    uint32_t bytes_per_line = 2;
    // Red, green and blue, in that order.
    uint32_t masks[3] = {0, 0, 0};
    std::vector<uint32_t> colours = {};  // 0xRRGGBB, as 16-bit channels in the file
    // Written as it stands; its length is not derived from height and bytes_per_line, so a case
    // can cut it short.
    std::vector<uint8_t> data = {};
    std::string name = "";
};

std::vector<uint8_t> Write(const Dump& d) {
    std::vector<uint8_t> out;
    // 25 fields of four bytes make 100 bytes, the smallest header size the tests expect to be
    // accepted. The order is that of the file and must not change.
    uint32_t fields[25] = {d.header_size,
                           d.version,
                           2,
                           d.depth,
                           d.width,
                           d.height,
                           0,
                           d.byte_order,
                           32,
                           1,
                           32,
                           d.bits,
                           d.bytes_per_line,
                           4,
                           d.masks[0],
                           d.masks[1],
                           d.masks[2],
                           8,
                           uint32_t(d.colours.size()),
                           uint32_t(d.colours.size()),
                           d.width,
                           d.height,
                           0,
                           0,
                           0};
    for (uint32_t f : fields)
        Put32(out, f);
    std::string name = d.name;
    // The name fills whatever the header size claims beyond 100 bytes, padded with zeros or cut to
    // fit. A claim of 99 leaves no name, yet the full 100 bytes are still written.
    name.resize(d.header_size > 100 ? d.header_size - 100 : 0, '\0');
    out.insert(out.end(), name.begin(), name.end());
    // Each entry takes 12 bytes: a four-byte index, three two-byte channels, a flag byte and a pad
    // byte. 0xA0 is written as A0 55, so a decoder that took the wrong half of a channel would
    // give 0x55.
    for (size_t i = 0; i < d.colours.size(); ++i) {
        Put32(out, uint32_t(i));
        for (int shift = 16; shift >= 0; shift -= 8) {
            out.push_back(uint8_t(d.colours[i] >> shift));
            out.push_back(0x55);  // the low byte is dropped
        }
        out.push_back(7);
        out.push_back(0);
    }
    out.insert(out.end(), d.data.begin(), d.data.end());
    return out;
}

class XWDCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // Empty means refused, which is unambiguous because the pictures expected to decode have at
    // least one pixel. Unlike a loader's frames in the test further down, these belong to the
    // caller and are freed once the pixels are copied.
    static std::vector<uint32_t> Decode(const std::vector<uint8_t>& bytes) {
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (!QVImageDecodeFramesFromData(bytes.data(), uint32_t(bytes.size()), frames, count))
            return {};
        const QVImageBitmap* b = frames[0].bitmap;
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < b->height; ++y)
            for (uint32_t x = 0; x < b->width; ++x)
                pixels.push_back(b->data[y * b->stride / 4 + x]);
        QVImageFramesFree(frames, count);
        return pixels;
    }
};

// In the 5-6-5 case 0xFFFF becomes F8 FC F8: channel bits move to the top of the byte and the low
// bits stay zero. byte_order is left at 1 there, yet the bytes 1F 00 are expected to read as
// 0x001F. The wide mask keeps the top eight bits, 0xAB00 giving AB, and a zero mask gives 0. In
// the one-bit case 0xA0 is 1010 0000, so three pixels come out white, black, white, and the 0xFF
// of the second plane has no effect.
TEST_F(XWDCodecTest, PixelSizes) {
    struct Case {
        const char* what;
        Dump dump;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"8 bits through the colour table; an index past it is black",
         {.colours = {0x102030, 0xA0B0C0}, .data = {1, 9}},
         {0xFFA0B0C0, 0xFF000000}},
        {"4 bits: the even pixel takes the low nibble",
         {.depth = 4,
          .bits = 4,
          .bytes_per_line = 1,
          .colours = {0, 0x111111, 0x222222},
          .data = {0x21}},
         {0xFF111111, 0xFF222222}},
        {"1 bit: the first plane, most significant bit first",
         {.depth = 2, .width = 3, .bits = 1, .bytes_per_line = 1, .data = {0xA0, 0xFF}},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"16 bits little-endian through 5-6-5 masks",
         {.depth = 16,
          .bits = 16,
          .bytes_per_line = 4,
          .masks = {0xF800, 0x7E0, 0x1F},
          .data = {0xFF, 0xFF, 0x1F, 0x00}},
         {0xFFF8FCF8, 0xFF0000F8}},
        {"24 bits, most significant byte first",
         {.depth = 24,
          .bits = 24,
          .bytes_per_line = 6,
          .masks = {0xFF0000, 0xFF00, 0xFF},
          .data = {1, 2, 3, 4, 5, 6}},
         {0xFF010203, 0xFF040506}},
        {"32 bits, least significant byte first",
         {.depth = 24,
          .byte_order = 0,
          .bits = 32,
          .bytes_per_line = 8,
          .masks = {0xFF0000, 0xFF00, 0xFF},
          .data = {1, 2, 3, 0, 4, 5, 6, 0}},
         {0xFF030201, 0xFF060504}},
        {"wide and zero masks",
         {.depth = 16,
          .bits = 16,
          .bytes_per_line = 4,
          .masks = {0xFFFF, 0, 0},
          .data = {0x00, 0xAB, 0, 0}},
         {0xFFAB0000, 0xFF000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused dump gives an empty vector, so this one comparison covers both failure and
        // wrong pixels.
        EXPECT_EQ(Decode(Write(c.dump)), c.pixels);
    }
}

TEST_F(XWDCodecTest, NamesAndRefusedHeaders) {
    // The header has 108 - 100 = 8 bytes for the name: "win" and five zeros. The name is expected
    // to end at the first zero.
    std::vector<uint8_t> named = Write({.header_size = 108, .data = {0, 0}, .name = "win"});
    QVMemoryIOHandle stream(named.data(), named.size());
    QVImageLoader* loader = nullptr;
    // Goes through a loader because the helper returns only pixels, not the format or name.
    ASSERT_TRUE(QVImageLoaderCreateForStream(&stream, loader));
    EXPECT_EQ(loader->GetFormat(), kQVImageFormatXWD);  // no signature: the fallback
    QVStringRef name = nullptr;
    ASSERT_TRUE(loader->GetName(name));
    EXPECT_TRUE(QVStringIsEqualToCString(name, "win", kQVStringCompareExact));
    QVValueRelease(name);
    QVImageLoaderDestroy(loader);
    // With a header of exactly 100 bytes there is no room for a name, and the picture must still
    // decode.
    EXPECT_EQ(Decode(Write({.header_size = 100, .data = {0, 0}})).size(), 2u);
    // Several cases sit just past a limit. For 357 and 257 Write supplies all the bytes claimed,
    // so the number itself has to be the reason for refusal, not missing data. Two planes of one
    // byte each need two bytes, but "planes cut short" has one. The last case asks for 100000 ×
    // 100000 = 10,000,000,000 pixels, more than 32 bits can count, so a product kept in 32 bits
    // would wrap to a smaller size.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"100 zero bytes", std::vector<uint8_t>(100, 0)},
        {"a header size of 99", Write({.header_size = 99, .data = {0, 0}})},
        {"a header size of 357", Write({.header_size = 357, .data = {0, 0}})},
        {"version 6", Write({.version = 6, .data = {0, 0}})},
        {"257 colours", Write({.colours = std::vector<uint32_t>(257), .data = {0, 0}})},
        {"12 bits a pixel", Write({.bits = 12, .bytes_per_line = 4, .data = {0, 0, 0, 0}})},
        {"rows shorter than the width", Write({.bytes_per_line = 1, .data = {0, 0}})},
        {"data cut short", Write({.data = {0}})},
        {"planes cut short",
         Write({.depth = 2, .width = 3, .bits = 1, .bytes_per_line = 1, .data = {0xA0}})},
        {"planes past any size",
         Write({.depth = 4000000000u, .width = 1, .bits = 1, .bytes_per_line = 1, .data = {0x80}})},
        {"past the decode limit",
         Write({.width = 100000, .height = 100000, .bytes_per_line = 100000})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Decode(c.bytes).empty());
    }
}

// Dumps netpbm and ImageMagick write from a picture the test writes.
TEST_F(XWDCodecTest, FilesFromToolsDecodeAsTheirSource) {
    if (std::system("command -v pnmtoxwd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") !=
        0)
        GTEST_SKIP() << "no netpbm or ImageMagick";
    std::string in = ::testing::TempDir() + "xwd_codec_test_source.ppm";
    std::string out = ::testing::TempDir() + "xwd_codec_test_out.xwd";
    std::string source = "P6\n7 3\n255\n";
    std::vector<uint32_t> expected;
    // Each channel gets its own value, so swapped channels or a wrong byte order would show: i = 0
    // gives 0x102030 and i = 1 gives 0x4A3F37. With 21 pixels there are at most 21 colours, few
    // enough for an eight-bit colour table.
    for (uint32_t i = 0; i < 21; ++i) {
        uint32_t c = (i * 0x3A1F07u + 0x102030) & 0xFFFFFF;
        expected.push_back(0xFF000000u | c);
        source += char(c >> 16);
        source += char(c >> 8);
        source += char(c);
    }
    // The stream is a temporary, closed and flushed here before the first command opens the file.
    std::ofstream(in, std::ios::binary) << source;
    // Each command writes over the same output file, and all of them must give the same pixels,
    // however they choose to store the picture.
    for (const char* command : {"pnmtoxwd", "pnmtoxwd -pseudodepth 8", "convert ppm:- xwd:-"}) {
        SCOPED_TRACE(command);
        std::string line = std::string("cat ") + in + " | " + command + " > " + out;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        std::ifstream file(out, std::ios::binary);
        EXPECT_EQ(Decode(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})), expected);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace
