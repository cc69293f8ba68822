/*
 * Feeds small NetPBM files, spelled out as byte strings, to the image loader and compares the
 * 32-bit pixels that come back. Three of the four tests use one fixture helper that decodes,
 * copies the pixels out and frees the frames, so a refusal shows as an empty vector. The remaining
 * one calls the codec directly on a memory stream, without the loader's choice by first bytes. The
 * test with real netpbm tools writes a picture to the temporary directory and is skipped when
 * those tools are not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/netpbm_codec.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

// The literal's bytes, zero bytes inside it included.
template <size_t kSize>
std::string Bytes(const char (&text)[kSize]) {
    // The explicit length keeps zero samples such as the \x00 in a P5 row, where the one-argument
    // string constructor would stop. The 1 taken off is the literal's own terminator, which would
    // otherwise count as an extra sample.
    return std::string(text, kSize - 1);
}

class NetPBMCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two libraries come up in this order and go down in the reverse one; a failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }

    // The pixels row by row through the loader its first bytes choose; nothing when refused.
    static std::vector<uint32_t> Decode(const std::string& bytes) {
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (!QVImageDecodeFramesFromData(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         uint32_t(bytes.size()), frames, count))
            return {};
        // The pixels are copied out before the frames that hold them are freed. Just the first
        // frame is read.
        std::vector<uint32_t> pixels = Pixels(frames[0].bitmap);
        EXPECT_FALSE(frames[0].bitmap->has_transparency);
        QVImageFramesFree(frames, count);
        return pixels;
    }
    static std::vector<uint32_t> Pixels(const QVImageBitmap* b) {
        std::vector<uint32_t> pixels;
        // The stride counts bytes and the data is indexed in 32-bit pixels, hence the division by
        // 4. Stepping by stride instead of width leaves out any padding at the end of a row.
        for (uint32_t y = 0; y < b->height; ++y)
            for (uint32_t x = 0; x < b->width; ++x)
                pixels.push_back(b->data[y * b->stride / 4 + x]);
        return pixels;
    }
};

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// Samples scale to 0..255 rounding down: 8 of 15 gives 8 * 255 / 15 = 136 = 0x88, and of 65535 the
// sample 257 gives 1 while 256 gives 0. A comment vanishes together with its newline, so "1# note"
// followed by "0" reads as the width 10.
TEST_F(NetPBMCodecTest, EachFormatAndItsScaling) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"plain bitmap: 1 is black, a comment line before the width",
         "P1\n# made\n2 1\n1 0\n",
         {kBlack, kWhite}},
        {"a comment inside the width token",
         "P1\n1# note\n0 1\n1 0 0 0 0 0 0 0 0 1\n",
         {kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack}},
        {"plain grey map, maximum 15", "P2 2 1 15 15 8\n", {kWhite, 0xFF888888}},
        {"plain pixel map", "P3\n1 1\n255\n1 2 3\n", {0xFF010203}},
        {"plain pixel map of 16-bit samples", "P3 1 1 65535 65535 257 256", {0xFFFF0100}},
        {"binary bitmap of width 10: two bytes a row, the low bits ignored",
         Bytes("P4\n10 1\n\x80\x7F"),
         {kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack}},
        {"binary grey map", Bytes("P5 2 1 255\n\x00\x80"), {kBlack, 0xFF808080}},
        {"binary grey map, high byte first at maximum 65535",
         Bytes("P5 3 1 65535\n\xFF\xFF\x01\x01\x01\x00"),
         {kWhite, 0xFF010101, kBlack}},
        {"binary pixel map, maximum 15", Bytes("P6 1 1 15\n\x0F\x08\x00"), {0xFFFF8800}},
        // Binary samples are not checked against the maximum: those above it are at full
        // brightness and never spill into the other channels.
        {"binary samples above the maximum", Bytes("P6 1 1 15\n\xC8\x10\x0F"), {0xFFFFFFFF}},
        {"wide binary samples above the maximum", Bytes("P5 1 1 300\n\xFF\xFF"), {kWhite}},
        {"binary pixel map, two rows",
         Bytes("P6 1 2 255\r\x01\x02\x03\x04\x05\x06"),
         {0xFF010203, 0xFF040506}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bytes), c.pixels);
    }
}

// Several cases sit right at a limit: 65536 is one above the largest maximum, 4294967296 is 2 to
// the 32nd, and the cut-short P6 has four of the six bytes its two pixels need.
TEST_F(NetPBMCodecTest, RefusedFiles) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a plain row without separators", "P1\n4 1\n0110\n"},
        {"a zero maximum", "P2 1 1 0 0\n"},
        {"a maximum of 65536", "P2 1 1 65536 0\n"},
        {"a zero width", "P3 0 1 255\n"},
        {"a zero height", "P4 8 0\n"},
        {"a sample above the maximum", "P2 1 1 15 16\n"},
        {"a width that is not a number", "P2 1x 1 255 0\n"},
        {"a width past 32 bits", "P2 4294967296 1 255 0\n"},
        {"past the decode limit", "P5 100000 100000 255\n"},
        {"a token longer than the buffer", "P2 " + std::string(300, '1') + " 1 255 0\n"},
        {"a magic of three bytes", "P61 1 1 255\n\x01\x02\x03"},
        {"binary rows cut short", Bytes("P6 2 1 255\n\x01\x02\x03\x04")},
        {"plain samples missing", "P3 1 1 255 1 2"},
        {"nothing after the header", "P5 1 1 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Decode(c.bytes).empty());
    }
}

// An import's mask is NetPBM whatever its first bytes: leading blanks, or a comment inside
// the magic, do not name a format.
TEST_F(NetPBMCodecTest, DecodeReadsMasksWithoutIdentification) {
    for (std::string bytes : {"\n  P1 2 1 0 1\n", "P# note\n1\n2 1\n0 1"}) {
        SCOPED_TRACE(bytes);
        QVMemoryIOHandle stream(bytes.data(), bytes.size());
        QVImageBitmap* bitmap = nullptr;
        // The stream reads from the string, so both live in the same pass of the loop. On success
        // the caller owns the bitmap and destroys it below.
        ASSERT_TRUE(QVNetPBMDecode(&stream, bitmap));
        EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{kWhite, kBlack}));
        QVImageBitmapDestroy(bitmap);
    }
    QVImageBitmap* bitmap = nullptr;
    std::string bad = "P2 1 1 0 0";
    QVMemoryIOHandle refused(bad.data(), bad.size());
    EXPECT_FALSE(QVNetPBMDecode(&refused, bitmap));
}

// Files netpbm writes from a picture the test writes; each decodes as the picture.
TEST_F(NetPBMCodecTest, FilesFromNetpbmDecodeAsTheirSource) {
    if (std::system("command -v pamdepth >/dev/null 2>&1") != 0) GTEST_SKIP() << "no netpbm";
    std::string in = ::testing::TempDir() + "netpbm_codec_test_source.ppm";
    std::string out = ::testing::TempDir() + "netpbm_codec_test_out.pnm";
    std::string source = "P6\n5 3\n255\n";
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 15; ++i) {
        // Spreads the 15 pixels over the colour range without a table: pixel 0 is 0x0A0B0C and
        // pixel 1 is 0x294867, stored as the bytes 29 48 67.
        uint32_t c = (i * 0x1F3D5Bu + 0x0A0B0C) & 0xFFFFFF;
        source += char(c >> 16);
        source += char(c >> 8);
        source += char(c);
        expected.push_back(0xFF000000u | c);
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell reads it.
    std::ofstream(in, std::ios::binary) << source;
    auto run = [&](const std::string& pipe) {
        std::string command = "cat " + in + " | " + pipe + " > " + out + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(out, std::ios::binary);
        return Decode(std::string(std::istreambuf_iterator<char>(file), {}));
    };
    EXPECT_EQ(run("pnmtopnm -plain"), expected);
    // Going to 16 bits multiplies each sample by 257, which scales back without loss, so the
    // comparison can be exact.
    EXPECT_EQ(run("pamdepth 65535"), expected);
    EXPECT_EQ(run("pamdepth 65535 | pnmtopnm -plain"), expected);
    // Grey and bitmap forms: the binary and plain files of one picture agree.
    EXPECT_EQ(run("ppmtopgm"), run("ppmtopgm | pnmtopnm -plain"));
    std::vector<uint32_t> bits = run("ppmtopgm | pgmtopbm -threshold");
    EXPECT_EQ(bits.size(), 15u);
    EXPECT_EQ(bits, run("ppmtopgm | pgmtopbm -threshold | ppmtoppm"));
    // netpbm's plain bitmap rows run their digits together, one token a row: refused.
    EXPECT_TRUE(run("ppmtopgm | pgmtopbm -threshold | pnmtopnm -plain").empty());
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace
