// An image importing a picture file: the stored form, the hot spot, the size and the name.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/platform/io_handle.h"
#include "foundation/string.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A text literal becomes a std::string only up to its first zero byte, so picture data written as
// a literal must hold no zero samples.
Bytes AsBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A 24-bit BMP of 2 × 1 pixels whose reserved fields are the hot spot.
Bytes BMP(uint8_t hot_x, uint8_t hot_y) {
    // These 30 bytes run from the file header, with total size 62 and pixel offset 54, into the
    // 40-byte info header as far as the bit depth, 24.
    Bytes b = {'B', 'M', 62, 0, 0, 0, hot_x, 0, hot_y, 0, 54, 0, 0, 0,  40,
               0,   0,   0,  2, 0, 0, 0,     1, 0,     0, 0,  1, 0, 24, 0};
    // The rest of the info header is zero, which among other things means uncompressed pixels.
    b.resize(54, 0);
    // Samples are stored blue, green, red, so 0x30 0x20 0x10 reads back as 0xFF102030. The two
    // zeros pad the 6-byte row to a multiple of four: 54 + 8 = 62.
    for (uint8_t v : {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0})
        b.push_back(v);
    return b;
}

class ImageImportTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base only returns from its own SetUp, so stop here before the
        // stack is used.
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
    }
    QVImage* NewImage(const char* name) {
        QVImage* image = Place(card, new QVImage, name);
        // The 5 x 5 size differs from every picture imported below, so a kept rectangle can be
        // told from a resized one.
        image->ApplyRect({20, 30, 5, 5});
        return image;
    }
    // The picture is read from the bytes given; the path goes along as text and need not name a
    // real file. Without a mask the image gets a null stream, not an empty one.
    QVIOStatus Import(QVImage* image, const char* path, const Bytes& bytes,
                      const Bytes* mask = nullptr) {
        QVMemoryIOHandle stream(bytes.data(), bytes.size());
        QVMemoryIOHandle mask_stream(mask != nullptr ? mask->data() : nullptr,
                                     mask != nullptr ? mask->size() : 0);
        QVAutoStringRef text;
        // ASSERT_TRUE would not compile here, since it returns without a value.
        EXPECT_TRUE(QVStringCreateWithNativeChars(path, std::strlen(path), text.Out()));
        return image->Import(text, &stream, mask != nullptr ? &mask_stream : nullptr);
    }
    // Returns an empty vector when the pixels can't be opened or copied, so a comparison fails
    // instead of crashing.
    static std::vector<uint32_t> Pixels(QVImage* image) {
        QVImageBitmap* bitmap = nullptr;
        std::vector<uint32_t> pixels;
        if (!image->OpenRep()) return pixels;
        if (image->CopyBitmap(false, bitmap)) {
            // The stride is not consulted: the pictures compared here are one row high, so their
            // pixels form a single run.
            pixels.assign(bitmap->data, bitmap->data + bitmap->width * bitmap->height);
            QVImageBitmapDestroy(bitmap);
        }
        image->CloseRep();
        return pixels;
    }

    QVCard* card = nullptr;
};

TEST_F(ImageImportTest, TakesThePictureItsHotSpotAndSize) {
    QVImage* image = NewImage("pic");
    ASSERT_EQ(Import(image, "/tmp/a.bmp", BMP(1, 2)), kQVIOStatusOk);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>({0xFF102030, 0xFF405060}));
    EXPECT_EQ(image->GetHotSpotX(), 1);
    EXPECT_EQ(image->GetHotSpotY(), 2);
    // The corner stays where it was.
    QVRectangle rect = image->GetRect();
    EXPECT_EQ(rect.x, 20);
    EXPECT_EQ(rect.y, 30);
    EXPECT_EQ(rect.width, 2);
    EXPECT_EQ(rect.height, 1);
    EXPECT_EQ(Name(image), "pic");

    // A locked location keeps the rectangle.
    QVImage* locked = NewImage("locked");
    locked->SetFlags(true, kQVObjectFlagLockLocation);
    ASSERT_EQ(Import(locked, "a.bmp", BMP(0, 0)), kQVIOStatusOk);
    EXPECT_EQ(locked->GetRect().width, 5);
    EXPECT_EQ(locked->GetRect().height, 5);
}

TEST_F(ImageImportTest, BytesThatAreNoPictureChangeNothing) {
    QVImage* image = NewImage("pic");
    // A good import first gives the failed one pixels and a hot spot that it could spoil.
    ASSERT_EQ(Import(image, "a.bmp", BMP(3, 4)), kQVIOStatusOk);
    EXPECT_EQ(Import(image, "b.txt", AsBytes("not a picture at all")), kQVIOStatusError);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>({0xFF102030, 0xFF405060}));
    EXPECT_EQ(image->GetHotSpotX(), 3);
}

TEST_F(ImageImportTest, AnImageWithoutANameTakesOne) {
    Bytes xbm = AsBytes(
        "#define arrow_width 2\n#define arrow_height 1\nstatic char arrow_bits[] = {\n0x01 };\n");
    Bytes ppm = AsBytes("P6\n1 1\n255\n\x01\x02\x03");
    struct Case {
        const char* what;
        const char* path;
        // A reference, so the byte vectors must outlive the table.
        const Bytes& bytes;
        std::string name;
    } cases[] = {
        {"an XBM's own name", "/x/y/cursor.xbm", xbm, "arrow"},
        {"the path's last part", "/x/y/pic.ppm", ppm, "pic.ppm"},
        {"a path without a folder", "pic.ppm", ppm, "pic.ppm"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh unnamed image, because an import keeps a name that is already
        // there.
        QVImage* image = NewImage("");
        ASSERT_EQ(Import(image, c.path, c.bytes), kQVIOStatusOk) << c.what;
        EXPECT_EQ(Name(image), c.name) << c.what;
    }
    QVImage* named = NewImage("kept");
    ASSERT_EQ(Import(named, "/x/y/cursor.xbm", xbm), kQVIOStatusOk);
    EXPECT_EQ(Name(named), "kept");
    // An XBM's hot spot is its centre.
    EXPECT_EQ(named->GetHotSpotX(), 1);
    // Halves are whole numbers: width 2 gives 1, height 1 gives 0.
    EXPECT_EQ(named->GetHotSpotY(), 0);
}

TEST_F(ImageImportTest, ANetPBMPictureTakesItsMask) {
    QVImage* image = NewImage("pic");
    Bytes ppm = AsBytes("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06");
    // The size is 2 x 1 and the bits are 1 0: the 1 makes the first pixel transparent, the 0 keeps
    // the second opaque.
    Bytes mask = AsBytes("P1 2 1 1 0");
    ASSERT_EQ(Import(image, "pic.ppm", ppm, &mask), kQVIOStatusOk);
    // Stored by the paint compression, a transparent pixel keeps no colour.
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>({0x00000000, 0xFF040506}));
    // A 1 x 1 mask does not fit the 2 x 1 picture, so the import fails.
    Bytes wrong = AsBytes("P1 1 1 0");
    EXPECT_EQ(Import(image, "pic.ppm", ppm, &wrong), kQVIOStatusError);
}

// An imported picture of several frames repeats for ever unless its count was made finite, and
// its animation waits for the first draw.
TEST_F(ImageImportTest, AnimatedPicturesArmTheirAnimation) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/images/overlay-3x1.gif", std::ios::binary);
    Bytes gif((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened also ends up here as no bytes.
    ASSERT_FALSE(gif.empty());
    // -1 leaves the count untouched and is also the endless count expected afterwards; 2 is set
    // before the import and must survive it.
    for (int32_t finite : {-1, 2}) {
        SCOPED_TRACE(finite);
        QVImage* image = NewImage("movie");
        if (finite >= 0) image->SetRepeatCount(finite);
        ASSERT_EQ(Import(image, "/pictures/movie.gif", gif), kQVIOStatusOk);
        ASSERT_GT(image->GetFrameCount(), 1u);
        EXPECT_EQ(image->GetRepeatCount(), finite);
        // Nothing has been drawn or played yet, so the whole count is still left.
        EXPECT_EQ(image->GetRepeatsLeft(), finite);
    }
}

}  // namespace
