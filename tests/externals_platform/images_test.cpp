// The platform's images: PNG and JPEG files read, anything else refused, and the PNG
// representation read back to the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "externals/sdk/platform/images.h"

namespace {

const std::string kImages = std::string(ZQ_TEST_DATA_DIR) + "/images/";

TEST(ImagesTest, FilesOfBothFormatsAreRead) {
    struct Case {
        const char* leaf;
        uint32_t width, height;
    } cases[] = {{"opaque-2x3.png", 2, 3}, {"blocks-exif1.jpg", 24, 16}};
    for (const Case& c : cases) {
        ZPImage* image = ZPImage::MakeWithFile(kImages + c.leaf);
        ASSERT_NE(image, nullptr) << c.leaf;
        EXPECT_EQ(image->Width(), c.width) << c.leaf;
        EXPECT_EQ(image->Height(), c.height) << c.leaf;
        // The image remembers the full path it was read from, folder included, so the expected
        // source is built exactly as the argument was.
        EXPECT_EQ(image->Source(), kImages + c.leaf);
        image->Release();
    }
    EXPECT_EQ(ZPImage::MakeWithFile(kImages + "no-such-file.png"), nullptr);
    // The second and third strings are bare PNG and JPEG signatures with no image after them, so
    // matching the first bytes is not enough to be read. The explicit lengths fix how many bytes
    // are passed, and the last case passes zero bytes.
    for (std::string bytes : {std::string("not an image"), std::string("\x89PNG\r\n\x1a\n", 8),
                              std::string("\xFF\xD8\xFF\xE0", 4), std::string()})
        EXPECT_EQ(ZPImage::MakeWithData(bytes.data(), bytes.size()), nullptr);
}

TEST(ImagesTest, PngRepresentationReadsBack) {
    // Six pixels of four bytes make the 24 that 3 by 2 needs. Several have colours above their
    // alpha, such as 0, 0, 255 with alpha 0, which would not survive being multiplied by alpha on
    // the way through the PNG.
    std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,
                                   1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12};
    ZPImage* image = ZPImage::MakeRgba(3, 2, pixels);
    ASSERT_NE(image, nullptr);
    std::string png = image->PngRepresentation();
    ZPImage* back = ZPImage::MakeWithData(png.data(), png.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 3u);
    EXPECT_EQ(back->Height(), 2u);
    EXPECT_EQ(back->Pixels(), pixels);
    back->Release();
    image->Release();
    // Pixels that do not match the size make no image.
    EXPECT_EQ(ZPImage::MakeRgba(2, 2, pixels), nullptr);
}

}  // namespace
