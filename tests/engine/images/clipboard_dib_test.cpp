// The version-5 DIB made from an encoded image for the clipboard, and the BMP file a DIB
// becomes again, read back by ImageMagick as the same image.
#include "engine/images/clipboard_dib.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/clipboard_formats.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

std::string ReadTestImage(const std::string& name) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Bytes(QVDataRef data) {
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

// Least significant byte first, the order a DIB stores both its pixels and its header numbers in,
// so the tests use it for either: 0xFF0A141E becomes 1E 14 0A FF.
std::string Pixel(uint32_t argb) {
    return std::string{char(argb), char(argb >> 8), char(argb >> 16), char(argb >> 24)};
}

class ClipboardDIBTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // The caller owns the returned reference; the tests hand it straight to a QVAutoDataRef. The
    // check is an EXPECT because an ASSERT cannot return from a function that yields a value.
    static QVDataRef Data(const std::string& bytes) {
        QVDataRef data = nullptr;
        EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
        return data;
    }
};

// Rows from the top: red, green; blue, white; black, (10, 20, 30) (clipboard_dib_vectors.py).
TEST_F(ClipboardDIBTest, TheFirstFrameGoesBottomRowFirst) {
    std::string png = ReadTestImage("opaque-2x3.png");
    ASSERT_FALSE(png.empty());
    QVAutoDataRef encoded(Data(png)), dib;
    ASSERT_TRUE(QVImageDataCopyDIB(encoded, dib.Out()));
    std::string bytes = Bytes(dib);
    // A version-5 header is 124 bytes, and 2 x 3 pixels of 4 bytes make 24.
    ASSERT_EQ(bytes.size(), 124u + 24u);
    // Width and height follow the 4-byte header size. A positive height is what tells a reader
    // that the bottom row comes first.
    EXPECT_EQ(bytes.substr(4, 8), Pixel(2) + Pixel(3)) << "width and a positive height";
    EXPECT_EQ(bytes.substr(124), Pixel(0xFF000000) + Pixel(0xFF0A141E) + Pixel(0xFF0000FF) +
                                     Pixel(0xFFFFFFFF) + Pixel(0xFFFF0000) + Pixel(0xFF00FF00));

    // Data that does not decode gives no DIB.
    QVAutoDataRef broken(Data(png.substr(0, 40)));
    // The PNG signature and IHDR chunk take 33 bytes, so 40 bytes still hold the image's size but
    // none of its pixels.
    EXPECT_FALSE(QVImageDataCopyDIB(broken, dib.Out()));
    QVAutoDataRef text(Data("not an image"));
    EXPECT_FALSE(QVImageDataCopyDIB(text, dib.Out()));
}

TEST_F(ClipboardDIBTest, TheBMPFileOfTheDIBReadsAsTheSameImage) {
#if defined(_WIN32)
    GTEST_SKIP() << "ImageMagick runs on the build machine";
#else
    QVAutoDataRef encoded(Data(ReadTestImage("opaque-2x3.png"))), dib, file;
    ASSERT_TRUE(QVImageDataCopyDIB(encoded, dib.Out()));
    ASSERT_TRUE(QVClipboardUnpackBMP(dib, file.Out()));
    std::string bmp = Bytes(file);
    // Offset 10 of a BMP file holds where the pixels start: 14 bytes of file header plus 124 make
    // 138.
    EXPECT_EQ(bmp.substr(10, 4), Pixel(138)) << "pixels after the file and version-5 headers";
    auto path = std::filesystem::temp_directory_path() /
                ("zq-clipboard-" + std::to_string(getpid()) + ".bmp");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command below opens it.
    std::ofstream(path, std::ios::binary) << bmp;
    std::string command = "convert '" + path.string() + "' rgb:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string pixels;
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        pixels.append(buffer, n);
    int status = pclose(pipe);
    // Removed before the status is asserted, so a failed conversion leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(status, 0) << "ImageMagick reads the file";
    // The raw output is three bytes a pixel, top row first. The length 18 must be given, since the
    // literal holds zero bytes that would otherwise end it.
    EXPECT_EQ(pixels, std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF\0\0\0\x0A\x14\x1E", 18));
#endif
}

}  // namespace
