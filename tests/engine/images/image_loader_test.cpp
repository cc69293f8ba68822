/*
 * Feeds the image loaders with literal bytes and with pictures from the test data folder, and
 * checks format detection, the loader objects and the one-call decoders. Detection judges the
 * first bytes where the stream stands and puts the position back. A loader made for the format
 * reads its header when first asked and keeps its frames until they are taken. QVImageDecodeStream
 * returns a PNG or a drawing still encoded, as a record. Names, records and taken frames belong to
 * the caller, so the tests release them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/legacy_storage.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

// A file that can't be opened gives an empty vector and no error, so a wrong name shows up later,
// in an emptiness check or a failed decode.
std::vector<uint8_t> ReadTestImage(const std::string& name) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The literal's bytes, zero bytes inside it included.
template <size_t kSize>
std::vector<uint8_t> Bytes(const char (&text)[kSize]) {
    // kSize counts the zero that ends a string literal; it is left off here.
    return std::vector<uint8_t>(text, text + kSize - 1);
}

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
};

TEST_F(ImageLoaderTest, FormatsAreNamedByTheirFirstBytes) {
    // identified is false when there are too few bytes to judge; enough bytes of no known kind are
    // identified as unknown. Seven bytes of a GIF header fail, while eight bytes of GIF88a succeed
    // with kQVImageFormatUnknown. A drawing needs its whole 12-byte header, a four-byte tag and
    // two little-endian floats (here 1.0 and 1.0), so the same bytes cut to 11 are unknown.
    struct Case {
        std::vector<uint8_t> bytes;
        bool identified;
        QVImageLoaderFormat format;
    } cases[] = {
        {Bytes("GIF89a\1\2"), true, kQVImageFormatGIF},
        {Bytes("GIF87a\1\2"), true, kQVImageFormatGIF},
        {Bytes("GIF88a\1\2"), true, kQVImageFormatUnknown},
        {Bytes("GIF89a\1"), false, 0},  // 7 bytes
        {{0x89, 'P', 'N', 'G', 0, 0, 0, 0}, true, kQVImageFormatPNG},
        {{0xFF, 0xD8, 'x', 'y', 'z', 0, 0, 0}, true, kQVImageFormatJPEG},
        {{'X', 'J', 'D', 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}, true, kQVImageFormatDrawing},
        {{'X', 'J', 'D', 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80}, true, kQVImageFormatUnknown},
        {Bytes("BM......"), true, kQVImageFormatBMP},
        {Bytes("#define x_width"), true, kQVImageFormatXBM},
        {Bytes("/* XPM */"), true, kQVImageFormatXPM},
        {Bytes("P3\n1 1\n1"), true, kQVImageFormatNetPBM},
        {Bytes("P6\n1 1\n1"), true, kQVImageFormatNetPBM},
        {Bytes("P7\n1 1\n1"), true, kQVImageFormatUnknown},
        {Bytes("P0\n1 1\n1"), true, kQVImageFormatUnknown},
        {std::vector<uint8_t>(8, 0), true, kQVImageFormatUnknown},
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
        // Two bytes before the image: identification works where the stream stands.
        std::vector<uint8_t> bytes = {'a', 'b'};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        QVMemoryIOHandle stream(bytes.data(), bytes.size());
        ASSERT_EQ(QVIOSeekSet(2, &stream), kQVIOStatusOk);
        // No case expects 99, so a matching format must have been written by the call.
        QVImageLoaderFormat format = 99;
        ASSERT_EQ(QVImageIdentifyFormat(&stream, format), c.identified);
        if (c.identified) {
            EXPECT_EQ(format, c.format);
            EXPECT_EQ(QVIOTell(&stream), 2u);
        }
    }
}

TEST_F(ImageLoaderTest, TheFactoryKnowsEveryFormatButDrawings) {
    // The stream is empty, so making a loader can't depend on the bytes behind it; they matter
    // later, when the header is read.
    QVMemoryIOHandle stream("", 0);
    // Format 0 falls back to an XWD loader, and 10 is refused just as a drawing is.
    for (QVImageLoaderFormat format = 0; format <= 10; ++format) {
        SCOPED_TRACE(format);
        QVImageLoader* loader = nullptr;
        bool made = QVImageLoaderCreateForFormat(&stream, format, loader);
        EXPECT_EQ(made, format != kQVImageFormatDrawing && format != 10);
        if (!made) continue;
        EXPECT_EQ(loader->GetFormat(), format == 0 ? kQVImageFormatXWD : format);
        QVImageLoaderDestroy(loader);
    }
    uint32_t compression = 0;
    EXPECT_TRUE(QVImageFormatToCompression(kQVImageFormatPNG, compression));
    EXPECT_EQ(compression, kQVImageCompressionPNG);
    EXPECT_TRUE(QVImageFormatToCompression(kQVImageFormatDrawing, compression));
    EXPECT_EQ(compression, kQVImageCompressionDrawing);
    EXPECT_FALSE(QVImageFormatToCompression(kQVImageFormatBMP, compression));
}

TEST_F(ImageLoaderTest, HeaderThenFramesThenNothingLeftToTake) {
    for (const char* name : {"rgba8.png", "overlay-3x1.gif", "blocks-24x16.jpg"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadTestImage(name);
        ASSERT_FALSE(bytes.empty());
        QVMemoryIOHandle stream(bytes.data(), bytes.size());
        QVImageLoader* loader = nullptr;
        ASSERT_TRUE(QVImageLoaderCreateForStream(&stream, loader));
        uint32_t width = 0, height = 0, count = 0;
        ASSERT_TRUE(loader->GetGeometry(width, height));
        EXPECT_NE(width, 0u);
        ASSERT_TRUE(loader->GetFrameCount(count));
        QVStringRef name_value = nullptr;
        ASSERT_TRUE(loader->GetName(name_value));
        EXPECT_TRUE(QVStringIsEmpty(name_value));
        QVValueRelease(name_value);
        // The flags start as 7, so the loader has to write them for the density bit to be checked.
        QVImageMetadata metadata = {7, 0};
        ASSERT_TRUE(loader->GetMetadata(metadata));
        EXPECT_EQ(metadata.flags & kQVImageMetadataHasDensity, 0u);

        // GetFrames lends the loader's own array and TakeFrames hands that same array over, as the
        // equal pointers show. After that the frames no longer depend on the loader, so it can be
        // destroyed before they are freed.
        const QVImageFrame* kept = nullptr;
        uint32_t kept_count = 0;
        ASSERT_TRUE(loader->GetFrames(kept, kept_count));
        EXPECT_EQ(kept_count, count);
        QVImageFrame* frames = nullptr;
        uint32_t taken = 0;
        ASSERT_TRUE(loader->TakeFrames(frames, taken));
        EXPECT_EQ(frames, kept);
        EXPECT_EQ(taken, count);
        EXPECT_EQ(frames[0].bitmap->width, width);
        EXPECT_EQ(frames[0].bitmap->height, height);
        // Starts non-null, so the null must come from the call. A second take succeeds but yields
        // nothing, which keeps the frames from having two owners.
        QVImageFrame* again = frames;
        ASSERT_TRUE(loader->TakeFrames(again, taken));
        EXPECT_EQ(again, nullptr);
        EXPECT_EQ(taken, 0u);
        QVImageLoaderDestroy(loader);
        QVImageFramesFree(frames, count);
    }
}

TEST_F(ImageLoaderTest, FramesComeOutStraight) {
    std::vector<uint8_t> png = ReadTestImage("grey-alpha.png");
    // The reference is the same picture as raw R, G, B, A bytes. Bytes 10 20 30 80 there must
    // match the word 0x80102030, the colour not multiplied by the alpha.
    std::vector<uint8_t> rgba = ReadTestImage("grey-alpha.rgba");
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageDecodeFramesFromData(png.data(), uint32_t(png.size()), frames, count));
    ASSERT_EQ(count, 1u);
    bool partial = false;
    for (uint32_t i = 0; i < 20; ++i) {
        const uint8_t* e = &rgba[4 * i];
        // Notes whether some pixel is neither fully clear nor fully opaque; has_alpha must say the
        // same.
        partial |= e[3] != 0 && e[3] != 255;
        EXPECT_EQ(frames[0].bitmap->data[i],
                  (uint32_t{e[3]} << 24) | (uint32_t{e[0]} << 16) | (uint32_t{e[1]} << 8) | e[2]);
    }
    EXPECT_EQ(frames[0].bitmap->has_alpha, partial);
    QVImageFramesFree(frames, count);
}

TEST_F(ImageLoaderTest, BadOrUnbuiltFormatsFailCleanly) {
    // The cases fail at different depths. "P1\n" is shorter than the eight bytes detection needs,
    // the lone signatures are recognised but have no complete header behind them, and the NetPBM
    // has a good header but one pixel of two.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a PNG signature alone", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0}},
        {"a GIF header alone", Bytes("GIF89a\1\0\1\0")},
        {"a JPEG start alone", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}},
        {"a BMP", Bytes("BM\0\0\0\0\0\0\0\0\0\0\0\0")},
        {"a NetPBM without its pixels", Bytes("P1\n2 1\n1\n")},
        {"unnamed bytes", Bytes("not a picture")},
        {"too short", Bytes("P1\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        EXPECT_FALSE(
            QVImageDecodeFramesFromData(c.bytes.data(), uint32_t(c.bytes.size()), frames, count));
    }
    // A failed header is final for the loader.
    std::vector<uint8_t> bad = Bytes("GIF89a\1\0\1\0");
    QVMemoryIOHandle stream(bad.data(), bad.size());
    QVImageLoader* loader = nullptr;
    // Succeeds because the GIF signature is enough to choose a loader; the broken header comes to
    // light at the first GetGeometry.
    ASSERT_TRUE(QVImageLoaderCreateForStream(&stream, loader));
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(loader->GetGeometry(width, height));
    EXPECT_FALSE(loader->EnsureFrames());
    EXPECT_FALSE(loader->GetGeometry(width, height));
    QVImageLoaderDestroy(loader);
}

TEST_F(ImageLoaderTest, PNGDensityFromItsPhysicalSize) {
    std::vector<uint8_t> png = ReadTestImage("rgba8.png");
    // A pHYs chunk of 2835 pixels a metre (72 dots an inch) after the header.
    const uint8_t phys[21] = {0,    0, 0, 9,    'p',  'H', 'Y', 's', 0, 0, 0x0B,
                              0x13, 0, 0, 0x0B, 0x13, 1,   0,   0,   0, 0};
    std::vector<uint8_t> with = png;
    // 33 is the 8-byte signature plus the 25-byte IHDR chunk (length 4, type 4, data 13, CRC 4).
    // The new chunk lands right behind it and ahead of the image data, where PNG requires pHYs to
    // be.
    with.insert(with.begin() + 33, phys, phys + 21);
    double density = 0;
    EXPECT_FALSE(QVImagePNGDensity(png.data(), uint32_t(png.size()), density));
    ASSERT_TRUE(QVImagePNGDensity(with.data(), uint32_t(with.size()), density));
    // 2835 pixels a metre times 0.0254 metres an inch is 72.009.
    EXPECT_NEAR(density, 72.009, 0.001);
}

// Encoded pictures stay encoded, byte for byte from where the stream stands; others decode.
TEST_F(ImageLoaderTest, DecodingAStreamKeepsEncodedPicturesAsTheyCame) {
    std::vector<uint8_t> png = ReadTestImage("rgba8.png");
    // Two extra bytes in front of the picture: a record that began at the start of the stream, not
    // at its position, would differ from png.
    std::vector<uint8_t> bytes = Bytes("ab");
    bytes.insert(bytes.end(), png.begin(), png.end());
    QVMemoryIOHandle stream(bytes.data(), bytes.size());
    ASSERT_EQ(QVIOSeekSet(2, &stream), kQVIOStatusOk);
    int32_t hot_x = 1, hot_y = 1;
    QVStringRef name = nullptr;
    QVImageCompressedBitmap* record = nullptr;
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageDecodeStream(&stream, nullptr, hot_x, hot_y, name, record, bitmap));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(record->kind, kQVImageCompressionPNG);
    EXPECT_EQ(std::vector<uint8_t>(record->data, record->data + record->size), png);
    EXPECT_EQ(hot_x, 1);  // left as the caller had it
    EXPECT_TRUE(QVStringIsEmpty(name));
    QVValueRelease(name);
    QVImageCompressedBitmapDestroy(record);

    // The header's floats are 10.5 and 4.25, which round up to 11 by 5. The record's size of 16
    // takes in the four bytes after the 12-byte header, so the data behind a drawing's header is
    // kept with it.
    const uint8_t drawing[16] = {'X', 'J', 'D', 0, 0, 0, 0x28, 0x41, 0, 0, 0x88, 0x40, 1, 2, 3, 4};
    QVMemoryIOHandle drawn(drawing, sizeof drawing);
    ASSERT_TRUE(QVImageDecodeStream(&drawn, nullptr, hot_x, hot_y, name, record, bitmap));
    EXPECT_EQ(record->kind, kQVImageCompressionDrawing);
    EXPECT_EQ(record->width, 11u);
    EXPECT_EQ(record->height, 5u);
    EXPECT_EQ(record->size, 16u);
    QVValueRelease(name);
    QVImageCompressedBitmapDestroy(record);

    std::vector<uint8_t> bmp = Bytes("BM\0\0\0\0\0\0\0\0");
    QVMemoryIOHandle unbuilt(bmp.data(), bmp.size());
    // The old name was released above. Starting from null shows that a failed decode hands out no
    // name, so nothing is left to release.
    name = nullptr;
    EXPECT_FALSE(QVImageDecodeStream(&unbuilt, nullptr, hot_x, hot_y, name, record, bitmap));
    EXPECT_EQ(name, nullptr);
}

}  // namespace
