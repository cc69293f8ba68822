// The JPEG codec against libjpeg's own tools: cjpeg's files decoded as djpeg decodes them,
// ImageMagick's Adobe CMYK against the library's CMYK samples converted by the codec's rule, a
// stream that ends early, and the encoder's quantisation tables, density and pixels.
#include "engine/images/codecs/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "engine/exec/engine_settings.h"
#include "engine/platform/io_handle.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// An empty result stands for failure: no pipe, or a command that ended with an error, in which
// case what it had already printed is thrown away. Callers can test for that before decoding.
Bytes RunAndRead(const std::string& command) {
    Bytes out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    if (pclose(pipe) != 0) out.clear();
    return out;
}

std::string TempFile(const Bytes& bytes, const char* suffix) {
    // Unique across the test processes that run side by side (rand() is the same in each).
    static std::random_device device;
    std::string name = std::string("/tmp/zq-jpeg-") + std::to_string(device()) + suffix;
    FILE* out = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return name;
}

// A binary PPM of a smooth pattern with some edges.
Bytes PPM(uint32_t width, uint32_t height) {
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    // Red rises to the right and green downwards, while blue jumps between 30 and 200 in cells of
    // 5 × 3 pixels: (0, 0) has 30, (5, 0) has 200 and (5, 3) has 30 again.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            out.insert(out.end(), {uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                   uint8_t((x / 5 + y / 3) % 2 ? 200 : 30)});
    return out;
}

// The pixel bytes after a PPM header of three lines.
Bytes PPMPixels(const Bytes& ppm) {
    // The step after the third line feed still runs, so the position ends on the first pixel byte.
    // A line feed among the pixels does no harm, as counting has stopped by then. An empty input
    // gives an empty result.
    size_t at = 0;
    for (int lines = 0; lines < 3 && at < ppm.size(); ++at)
        if (ppm[at] == '\n') ++lines;
    return Bytes(ppm.begin() + long(at), ppm.end());
}

class JPEGCodecTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The quality is a global that a test may change, so it is put back before each test.
        gQVJpegQuality = 100;
    }
    // Decodes a file held in memory and hands its first frame to the caller, who destroys it. Null
    // stands for a loader that could not be made as well as for frames that could not be decoded;
    // the metadata is then left as it was.
    QVImageBitmap* Load(const Bytes& file, QVImageMetadata* r_metadata = nullptr) {
        QVMemoryIOHandle stream(file.data(), file.size());
        QVImageLoader* loader = nullptr;
        if (!QVImageLoaderCreateForStream(&stream, loader)) return nullptr;
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        QVImageBitmap* bitmap = nullptr;
        if (loader->TakeFrames(frames, count)) {
            bitmap = frames[0].bitmap;
            // Taken out of the frame before the frames are freed, so that the bitmap returned
            // outlives them.
            frames[0].bitmap = nullptr;
            QVImageFramesFree(frames, count);
            if (r_metadata != nullptr) {
                EXPECT_TRUE(loader->GetMetadata(*r_metadata));
            }
        }
        QVImageLoaderDestroy(loader);
        return bitmap;
    }
    Bytes Export(const QVImageBitmap* bitmap, const QVImageMetadata* metadata) {
        QVMemoryIOHandle stream;
        uint32_t count = 0;
        if (!QVImageBitmapExportJPEG(bitmap, metadata, &stream, count)) return {};
        void* bytes = nullptr;
        uint64_t length = 0;
        if (!stream.TakeBuffer(bytes, length)) return {};
        Bytes out(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
        // TakeBuffer hands the buffer over, so it is freed here once copied.
        QVMemoryDeallocate(bytes);
        EXPECT_EQ(count, out.size());
        return out;
    }
};

Bytes AsRGB(const QVImageBitmap* bitmap) {
    Bytes out;
    for (uint32_t i = 0; i < bitmap->width * bitmap->height; ++i)
        out.insert(out.end(), {uint8_t(bitmap->data[i] >> 16), uint8_t(bitmap->data[i] >> 8),
                               uint8_t(bitmap->data[i])});
    return out;
}

TEST_F(JPEGCodecTest, FilesDecodeAsDjpegDecodesThem) {
    if (!HaveTool("cjpeg") || !HaveTool("djpeg")) GTEST_SKIP() << "no libjpeg tools";
    // 37 × 21 is a multiple of 8 in neither direction, so the blocks at the right and lower edges
    // are cut.
    std::string ppm = TempFile(PPM(37, 21), ".ppm");
    struct Case {
        const char* options;
    } cases[] = {{"-quality 90"}, {"-quality 40 -sample 2x2"}, {"-progressive"}, {"-grayscale"},
                 {"-arithmetic"}, {"-restart 1 -optimize"}};
    for (const Case& c : cases) {
        Bytes jpeg = RunAndRead(std::string("cjpeg ") + c.options + " " + ppm);
        ASSERT_FALSE(jpeg.empty()) << c.options;
        std::string name = TempFile(jpeg, ".jpg");
        Bytes reference = RunAndRead("djpeg -ppm " + name);
        // For a grey file djpeg writes PGM, one byte a pixel, while AsRGB gives three equal ones.
        // So it is asked for RGB, and where that option is not known ppmtoppm widens the output.
        if (std::string(c.options) == "-grayscale")
            reference = RunAndRead("djpeg -ppm -rgb " + name + " 2>/dev/null || djpeg -pnm " +
                                   name + " | ppmtoppm");
        std::remove(name.c_str());
        QVImageBitmap* bitmap = Load(jpeg);
        ASSERT_NE(bitmap, nullptr) << c.options;
        EXPECT_FALSE(bitmap->has_transparency);
        EXPECT_EQ(AsRGB(bitmap), PPMPixels(reference)) << c.options;
        QVImageBitmapDestroy(bitmap);
    }
    std::remove(ppm.c_str());
}

TEST_F(JPEGCodecTest, DamagedOrShortStreamsFail) {
    QVImageBitmap* source = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(64, 64, source));
    // The shift binds tighter than the |: the wrapped 32-bit product loses its low 8 bits and so
    // cannot touch the alpha. The noise compresses badly, which makes the file long enough for the
    // cuts below.
    for (uint32_t i = 0; i < 64 * 64; ++i)
        source->data[i] = 0xFF000000 | i * 2654435761u >> 8;
    Bytes good = Export(source, nullptr);
    QVImageBitmapDestroy(source);
    ASSERT_GT(good.size(), 1000u);
    QVImageBitmap* whole = Load(good);
    ASSERT_NE(whole, nullptr);
    QVImageBitmapDestroy(whole);
    // Cut in the scan: the source finds nothing more to give and the decode fails.
    for (size_t keep : {good.size() - 2, good.size() / 2, size_t{200}, size_t{4}})
        EXPECT_EQ(Load(Bytes(good.begin(), good.begin() + long(keep))), nullptr) << keep;
    // The header is read without the scan: a file cut in its scan still has a size.
    Bytes half(good.begin(), good.begin() + long(good.size() / 2));
    QVMemoryIOHandle stream(half.data(), half.size());
    QVImageLoader* loader = nullptr;
    ASSERT_TRUE(QVImageLoaderCreateForStream(&stream, loader));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(loader->GetGeometry(width, height));
    EXPECT_EQ(width, 64u);
    const QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(loader->GetFrames(frames, count));
    QVImageLoaderDestroy(loader);
}

// libjpeg's CMYK samples, with the Adobe inversion undone and the codec's plain conversion.
Bytes LibraryCMYKAsRGB(const Bytes& file) {
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    // The standard error manager ends the process on a fatal error, so the file given must be one
    // that decodes.
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&decoder, TRUE);
    // Set between the two calls: reading the header fills in the default output space, and
    // starting the decoder fixes the choice and works out output_width.
    decoder.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&decoder);
    Bytes out;
    std::vector<uint8_t> row(decoder.output_width * 4);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&decoder, rows, 1);
        for (uint32_t x = 0; x < decoder.output_width; ++x) {
            uint32_t c = row[x * 4], m = row[x * 4 + 1], y = row[x * 4 + 2], k = row[x * 4 + 3];
            // Files with the Adobe marker store ink inverted, 255 for none; after this step 255 is
            // full ink.
            if (decoder.saw_Adobe_marker) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            // Black scales what each ink leaves: c = 55 and k = 55 give 200 * 200 / 255 = 156, the
            // fraction dropped.
            uint32_t kk = 255 - k;
            out.insert(out.end(), {uint8_t((255 - c) * kk / 255), uint8_t((255 - m) * kk / 255),
                                   uint8_t((255 - y) * kk / 255)});
        }
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return out;
}

TEST_F(JPEGCodecTest, AdobeCMYKConvertsByThePlainRule) {
    if (!HaveTool("convert-im6.q16")) GTEST_SKIP() << "no ImageMagick";
    std::string ppm = TempFile(PPM(16, 12), ".ppm");
    Bytes jpeg = RunAndRead("convert-im6.q16 " + ppm + " -colorspace CMYK -quality 95 jpeg:-");
    std::remove(ppm.c_str());
    ASSERT_FALSE(jpeg.empty());
    QVImageBitmap* bitmap = Load(jpeg);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 16u);
    EXPECT_EQ(AsRGB(bitmap), LibraryCMYKAsRGB(jpeg));
    for (uint32_t i = 0; i < 16 * 12; ++i)
        ASSERT_EQ(bitmap->data[i] >> 24, 255u) << i;
    QVImageBitmapDestroy(bitmap);
}

// The 64 values of each DQT table, in file order.
std::vector<Bytes> QuantisationTables(const Bytes& file) {
    std::vector<Bytes> tables;
    // Starts behind the two bytes of SOI and hops from marker to marker. A segment's length counts
    // its own two bytes but not the marker, hence the step of 2 + length.
    for (size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF;) {
        uint8_t marker = file[at + 1];
        size_t length = size_t(file[at + 2] << 8 | file[at + 3]);
        // A DQT segment can hold several tables, here taken as an id byte and 64 values of one
        // byte: a length of 67 is one table, 132 is two.
        if (marker == 0xDB)
            for (size_t t = at + 4; t + 65 <= at + 2 + length; t += 65)
                tables.emplace_back(file.begin() + long(t + 1), file.begin() + long(t + 65));
        // Behind SOS comes the compressed scan, which has no segment lengths to follow.
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    return tables;
}

TEST_F(JPEGCodecTest, QualityAndDensityReachTheFile) {
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(24, 16, bitmap));
    for (uint32_t i = 0; i < 24 * 16; ++i)
        bitmap->data[i] = (i % 24 < 12 ? 0x80FF0000 : 0xFF2040C0);  // alpha is dropped
    // In libjpeg's scaling quality 50 leaves the standard tables alone, which begin with 16 and
    // 17; 100 brings all values down to 1; 0 counts as 1, where 16 * 50 = 800 is clamped to 255.
    struct Case {
        uint16_t quality;
        uint8_t first_luminance, first_chrominance;
    } cases[] = {{100, 1, 1}, {50, 16, 17}, {0, 255, 255}};
    for (const Case& c : cases) {
        gQVJpegQuality = c.quality;
        Bytes file = Export(bitmap, nullptr);
        std::vector<Bytes> tables = QuantisationTables(file);
        ASSERT_EQ(tables.size(), 2u) << c.quality;
        EXPECT_EQ(tables[0][0], c.first_luminance) << c.quality;
        EXPECT_EQ(tables[1][0], c.first_chrominance) << c.quality;
        if (c.quality == 100) {
            EXPECT_EQ(tables[0], Bytes(64, 1));
        }
    }
    // The loop ended on quality 0, too coarse for the pixel comparison further down.
    gQVJpegQuality = 100;
    QVImageMetadata metadata = {kQVImageMetadataHasDensity, 72.9};
    Bytes file = Export(bitmap, &metadata);
    // APP0 JFIF after SOI: unit at 13, densities at 14 and 16.
    ASSERT_EQ(std::string(file.begin() + 6, file.begin() + 10), "JFIF");
    EXPECT_EQ(file[13], 1);
    EXPECT_EQ(file[14] << 8 | file[15], 72);
    EXPECT_EQ(file[16] << 8 | file[17], 72);
    // The density is truncated to 16 bits: 65608 is written as 72, 65536 as none.
    QVImageMetadata wide = {kQVImageMetadataHasDensity, 65608};
    Bytes wrapped = Export(bitmap, &wide);
    EXPECT_EQ(wrapped[14] << 8 | wrapped[15], 72);
    QVImageMetadata zero = {kQVImageMetadataHasDensity, 65536};
    EXPECT_EQ(Export(bitmap, &zero)[13], 0);
    QVImageMetadata read = {0, 0};
    QVImageBitmap* back = Load(file, &read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(read.density, 72);
    // Quality 100 keeps flat colours within a step or two.
    for (uint32_t i : {0u, 30u, 200u})
        for (uint32_t shift : {0u, 8u, 16u}) {
            int32_t want = int32_t(bitmap->data[i] >> shift & 0xFF);
            int32_t got = int32_t(back->data[i] >> shift & 0xFF);
            EXPECT_NEAR(got, want, 3) << i;
        }
    EXPECT_EQ(back->data[0] >> 24, 255u);
    QVImageBitmapDestroy(back);
    // Dots per centimetre: 28 gives 71.
    file[13] = 2;
    file[14] = 0;
    file[15] = 28;
    back = Load(file, &read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(read.density, 71);
    QVImageBitmapDestroy(back);
    // A stream that refuses its bytes fails the encoder.
    struct Refusing : QVMemoryIOHandle {
        bool Write(const void*, uint32_t) override { return false; }
    } refusing;
    // A mark that the encoder must leave alone when it fails.
    uint32_t count = 7;
    EXPECT_FALSE(QVImageBitmapExportJPEG(bitmap, nullptr, &refusing, count));
    EXPECT_EQ(count, 7u);
    QVImageBitmapDestroy(bitmap);
}

// An APP1 marker holding an EXIF directory of one orientation entry, in either byte order.
Bytes ExifMarker(uint16_t orientation, bool big) {
    Bytes data = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](uint16_t v) {
        if (big)
            data.insert(data.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            data.insert(data.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    // Puts the half that the byte order wants first, and put16 orders the bytes within it: 8 is 00
    // 00 00 08 in big order and 08 00 00 00 in little.
    auto put32 = [&](uint32_t v) {
        put16(uint16_t(big ? v >> 16 : v));
        put16(uint16_t(big ? v : v >> 16));
    };
    data.insert(data.end(), {uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')});
    // 42 marks a TIFF header, and the directory starts 8 bytes from the byte-order letters, right
    // behind this header.
    put16(42);
    put32(8);
    put16(1);
    // The entry: tag 274 for orientation, type 3 for a 16-bit number, a count of one. The value
    // sits at the front of a 4-byte field, so two zero bytes fill it up; the last zero says that
    // no directory follows.
    put16(274);
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    put32(0);
    // The marker's own length is high byte first whatever the order inside, and counts itself: 32
    // bytes of data give 00 22.
    Bytes marker = {0xFF, 0xE1, uint8_t((data.size() + 2) >> 8), uint8_t(data.size() + 2)};
    marker.insert(marker.end(), data.begin(), data.end());
    return marker;
}

Bytes WithMarkers(const Bytes& jpeg, const Bytes& markers) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), markers.begin(), markers.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST_F(JPEGCodecTest, ExifOrientationsTurnThePixels) {
    QVImageBitmap* source = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(40, 24, source));
    // No channel spills into the next: the largest values are 234, 230 and 220.
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            source->data[y * 40 + x] = 0xFF000000 | (x * 6) << 16 | (y * 10) << 8 | (x ^ y) * 4;
    Bytes plain = Export(source, nullptr);
    QVImageBitmapDestroy(source);
    // JPEG is lossy, so the turned pictures are compared with the untagged file as decoded, not
    // with the source. The scans are identical, which allows an exact match.
    QVImageBitmap* base = Load(plain);
    ASSERT_NE(base, nullptr);
    const uint32_t w = base->width, h = base->height;
    auto at = [&](uint32_t x, uint32_t y) { return base->data[y * w + x]; };
    for (uint16_t orientation = 1; orientation <= 8; ++orientation)
        for (bool big : {false, true}) {
            QVImageBitmap* turned = Load(WithMarkers(plain, ExifMarker(orientation, big)));
            ASSERT_NE(turned, nullptr) << orientation;
            // From 5 on the rows of the file become columns, so width and height change places.
            bool swapped = orientation >= 5;
            ASSERT_EQ(turned->width, swapped ? h : w) << orientation;
            ASSERT_EQ(turned->height, swapped ? w : h) << orientation;
            for (uint32_t y = 0; y < turned->height; ++y)
                for (uint32_t x = 0; x < turned->width; ++x) {
                    uint32_t want = 0;
                    // Says which stored pixel shows at (x, y). With w = 40 and h = 24, orientation
                    // 6 puts at(0, 23), the lower left corner, at the top left: a quarter turn
                    // clockwise. Orientation 8, the default case, puts at(39, 0) there and turns
                    // the other way.
                    switch (orientation) {
                        case 1:
                            want = at(x, y);
                            break;
                        case 2:
                            want = at(w - 1 - x, y);
                            break;
                        case 3:
                            want = at(w - 1 - x, h - 1 - y);
                            break;
                        case 4:
                            want = at(x, h - 1 - y);
                            break;
                        case 5:
                            want = at(y, x);
                            break;
                        case 6:
                            want = at(y, h - 1 - x);
                            break;
                        case 7:
                            want = at(w - 1 - y, h - 1 - x);
                            break;
                        default:
                            want = at(w - 1 - y, x);
                            break;
                    }
                    ASSERT_EQ(turned->data[y * turned->width + x], want)
                        << orientation << (big ? " MM" : " II") << " at " << x << "," << y;
                }
            QVImageBitmapDestroy(turned);
        }
    // An XMP packet in the first APP1 hides the orientation of the second.
    std::string xmp = "http://ns.adobe.com/xap/1.0/";
    // The length covers its own 2 bytes, the text and the closing zero, and fits in the low byte.
    Bytes packet = {0xFF, 0xE1, 0, uint8_t(xmp.size() + 3)};
    packet.insert(packet.end(), xmp.begin(), xmp.end());
    packet.push_back(0);
    Bytes exif = ExifMarker(6, false);
    packet.insert(packet.end(), exif.begin(), exif.end());
    QVImageBitmap* hidden = Load(WithMarkers(plain, packet));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->width, w);
    EXPECT_EQ(std::memcmp(hidden->data, base->data, size_t{w} * h * 4), 0);
    QVImageBitmapDestroy(hidden);
    QVImageBitmapDestroy(base);
}

}  // namespace
