// The image's stack-file record written and read back: its stored pixels in each form, the
// legacy colour table in the common record with the image's own colours moved aside, and the
// blend ink of old files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/platform/clipboard.h"
#include "engine/script/exec_context.h"
#include "engine/stacks/object_pickle.h"
#include "foundation/string.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

class ImageRecordTest : public CardTest {
protected:
    // Opaque pixels of that many colours in one row, or with a half-transparent first pixel.
    static std::vector<uint32_t> Colours(uint32_t count, bool partial) {
        std::vector<uint32_t> pixels;
        for (uint32_t i = 0; i < count; ++i)
            pixels.push_back(0xFF000000 | (i * 0x010307 & 0xFFFFFF));
        if (partial) pixels[0] = 0x80102030;
        return pixels;
    }
    static void SetPixels(QVImage& image, const std::vector<uint32_t>& pixels) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(uint32_t(pixels.size()), 1, bitmap));
        std::memcpy(bitmap->data, pixels.data(), pixels.size() * 4);
        QVImageBitmapCheckTransparency(bitmap);
        EXPECT_TRUE(image.SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
    }
    static std::vector<uint32_t> Pixels(QVImage& image) {
        std::vector<uint32_t> pixels;
        QVImageBitmap* bitmap = nullptr;
        if (!image.CopyBitmap(false, bitmap)) return pixels;
        pixels.assign(bitmap->data, bitmap->data + bitmap->width * bitmap->height);
        QVImageBitmapDestroy(bitmap);
        return pixels;
    }
    // The record written at the version and read back; none when either failed.
    QVImage* RoundTrip(QVImage& image, uint32_t version, std::string* r_bytes = nullptr) {
        MemoryWriter out;
        QVStackWriteState writing;
        EXPECT_EQ(image.Save(out.Get(), 0, false, version, writing), kQVIOStatusOk);
        std::string bytes = out.Bytes();
        if (r_bytes != nullptr) *r_bytes = bytes;
        EXPECT_EQ(uint8_t(bytes[0]), kQVRecordTagImage);
        // The next record's tag ends the property sets.
        MemoryReader in(bytes.substr(1) + std::string(1, '\0'));
        QVStackReadState reading;
        QVControl* control = nullptr;
        if (QVObjectRecordLoadControl(kQVRecordTagImage, in.Get(), version, reading, control) !=
            kQVIOStatusOk)
            return nullptr;
        EXPECT_EQ(QVIOTell(in.Get()), uint64_t(bytes.size() - 1));
        return static_cast<QVImage*>(control);
    }
};

// Every stored form comes back pixel for pixel with its kind: PNG for partial alpha, legacy
// planes up to 8 colours, one blob with a colour table above, and without one past 256.
TEST_F(ImageRecordTest, StoredPixelsComeBackInTheirForm) {
    struct Case {
        const char* what;
        uint32_t colours;
        bool partial;
        uint32_t compression;
        uint32_t storage_flags;
    } cases[] = {
        {"partial alpha", 3, true, kQVImageCompressionPNG, kQVImageCompressionPNG},
        {"one colour", 1, false, 0, 0},
        {"8 colours in planes", 8, false, 0, 0},
        {"9 colours in one blob", 9, false, 0, 0},
        {"256 colours", 256, false, 0, 0},
        {"257 colours without a table", 257, false, 0, kQVImageFlagNoColorTable},
    };
    for (uint32_t version : {2400u, 5500u, 8100u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(version));
            QVImage image;
            image.ApplyRect({5, 6, 1, 1});
            std::vector<uint32_t> pixels = Colours(c.colours, c.partial);
            SetPixels(image, pixels);
            image.SetHotSpot(3, 1);
            QVImage* read = RoundTrip(image, version);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetCompression(), c.compression);
            EXPECT_EQ(read->GetFlags() & kQVImageFlagsStorage, c.storage_flags);
            EXPECT_EQ(Pixels(*read), pixels);
            EXPECT_EQ(read->GetRect().width, c.colours);
            EXPECT_EQ(read->GetHotSpotX(), 3);
            EXPECT_EQ(read->GetStoredSize(), image.GetStoredSize());
            delete read;
        }
    }
}

// An image without pixels writes its tag, the common record, the hot spot and the property
// sets only, and reads back without pixels; edited pixels are stored by the save.
TEST_F(ImageRecordTest, EmptyAndEditedImages) {
    QVImage empty;
    empty.ApplyRect({0, 0, 4, 4});
    QVImage* read = RoundTrip(empty, 8100);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->HasContent());
    EXPECT_EQ(read->GetRect().width, 4);
    delete read;

    QVImage edited;
    SetPixels(edited, Colours(2, false));
    ASSERT_TRUE(edited.MakeEditable());
    ASSERT_TRUE(edited.ClearSelection());
    read = RoundTrip(edited, 8100);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(edited.IsEditable());
    EXPECT_EQ(Pixels(*read), (std::vector<uint32_t>{0, 0}));
    delete read;
}

// With legacy data the common record carries its colour table; the image's own colours go
// into its extended data from 2700 on and come back as its colours.
TEST_F(ImageRecordTest, OwnColoursMoveAsideForTheLegacyTable) {
    const QVColor red = {0xFFFF, 0, 0};
    for (uint32_t version : {5500u, 8100u}) {
        SCOPED_TRACE(version);
        QVImage image;
        SetPixels(image, Colours(4, false));
        ASSERT_TRUE(image.SetColor(1, red, nullptr));
        image.SetResizeQuality(2);
        QVImage* read = RoundTrip(image, version);
        ASSERT_NE(read, nullptr);
        QVColor color = {0, 0, 0};
        ASSERT_TRUE(read->GetColor(1, color));
        EXPECT_EQ(color.red, 0xFFFF);
        EXPECT_EQ(color.green, 0);
        EXPECT_FALSE(read->GetColor(0, color));
        EXPECT_EQ(read->GetResizeQuality(), 2u);
        EXPECT_EQ(Pixels(*read), Colours(4, false));
        // The writer's colours are its own again.
        ASSERT_TRUE(image.GetColor(1, color));
        EXPECT_EQ(color.red, 0xFFFF);
        delete read;
    }
}

// Below 2700 a blend ink is written as an ink byte: 18 for an opacity of 50, else 228 less the
// opacity with the top bit set, which reads back as the blend ink.
// A colour table from an old file lacks black unless one entry is exactly 0, 0, 0.
TEST_F(ImageRecordTest, ColourTablesWithoutBlack) {
    struct Case {
        const char* name;
        std::vector<QVColor> colors;
        bool lacks;
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"white and red", {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}}, true},
        {"nearly black", {{0, 0, 1}}, true},
        {"black last", {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}}, false},
    };
    QVImage image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVColor* table = c.colors.empty() ? nullptr : new QVColor[c.colors.size()];
        std::copy(c.colors.begin(), c.colors.end(), table);
        image.TakeRecordColorTable(table, uint32_t(c.colors.size()));
        EXPECT_EQ(image.ColorTableLacksBlack(), c.lacks);
    }
}

TEST_F(ImageRecordTest, OldFilesKeepTheBlendInkInItsByte) {
    struct Case {
        uint16_t blend_level;
        uint8_t ink;
        uint8_t blend_level_read;
    } cases[] = {{70, 29, 70}, {50, 18, 0}, {0, 29, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blend_level);
        QVImage image;
        QVExecContext context;
        image.SetInk(context, 29);
        image.SetBlendLevel(context, c.blend_level);
        QVImage* read = RoundTrip(image, 2400);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetInk(), c.ink);
        EXPECT_EQ(read->GetBlendLevel(), c.blend_level_read);
        EXPECT_EQ(image.GetInk(), 29);
        delete read;
    }
}

// Encoded data of a format no stored kind names is stored by the paint compression when saved.
TEST_F(ImageRecordTest, ABMPIsStoredByThePaintCompression) {
    // Two pixels, 24 bits, bottom-up: blue then red.
    std::string bmp = std::string("BM") + std::string("\x3E\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                      std::string("\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0", 16) +
                      std::string(24, '\0') + std::string("\xFF\0\0\0\0\xFF\0\0", 8);
    QVImage image;
    image.ApplyRect({0, 0, 2, 1});
    ASSERT_TRUE(
        image.SetEncodedData(reinterpret_cast<const uint8_t*>(bmp.data()), uint32_t(bmp.size())));
    ASSERT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}));
    QVImage* read = RoundTrip(image, 8100);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Pixels(*read), (std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}));
    delete read;
}

// A short stream fails without a control.
TEST_F(ImageRecordTest, ATruncatedRecordFails) {
    QVImage image;
    SetPixels(image, Colours(9, false));
    MemoryWriter out;
    QVStackWriteState writing;
    ASSERT_EQ(image.Save(out.Get(), 0, false, 8100, writing), kQVIOStatusOk);
    std::string bytes = out.Bytes().substr(1);
    for (size_t cut : {bytes.size() / 2, bytes.size() - 6}) {
        SCOPED_TRACE(cut);
        MemoryReader in(bytes.substr(0, cut));
        QVStackReadState reading;
        QVControl* control = nullptr;
        EXPECT_NE(QVObjectRecordLoadControl(kQVRecordTagImage, in.Get(), 8100, reading, control),
                  kQVIOStatusOk);
        delete control;
    }
    // A blob that claims more than the record holds is refused before anything is made of it.
    const QVImageCompressedBitmap* stored = image.GetRep()->GetRecord();
    ASSERT_NE(stored, nullptr);
    std::string size(4, '\0');
    for (int i = 0; i < 4; ++i)
        size[i] = char(stored->size >> (24 - 8 * i));
    size_t at = bytes.find(size + std::string(reinterpret_cast<const char*>(stored->data), 4));
    ASSERT_NE(at, std::string::npos);
    bytes[at] = char(0x01);
    MemoryReader in(bytes + std::string(1, '\0'));
    QVStackReadState reading;
    QVControl* control = nullptr;
    EXPECT_EQ(QVObjectRecordLoadControl(kQVRecordTagImage, in.Get(), 8100, reading, control),
              kQVIOStatusError);
    EXPECT_EQ(control, nullptr);
}

// What each version keeps of an image: the file it shows (named again, no stored kind), its
// angle and hot spot at every version, its centre rectangle and resize quality only where the
// extended data is written (from 2700).
TEST_F(ImageRecordTest, EveryVersionKeepsTheFileAngleAndExtendedData) {
    const std::string file = std::string(ZQ_TEST_DATA_DIR) + "/images/rgba8.png";
    QVStringRef name = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString(file.c_str(), name));
    for (uint32_t version : {2400u, 2700u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        QVImage image;
        image.ApplyRect({20, 30, 5, 4});
        ASSERT_TRUE(image.SetFileName(name));
        ASSERT_TRUE(image.SetAngle(90));
        image.SetHotSpot(2, 3);
        image.SetResizeQuality(1);
        QVRectangle centre = {1, 1, 2, 2};
        image.SetCenterRect(centre);
        QVRectangle turned = image.GetRect();
        QVImage* read = RoundTrip(image, version);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(QVStringIsEqualTo(read->GetFileName(), name, kQVStringCompareExact));
        EXPECT_EQ(read->GetFlags() & kQVImageFlagsStorage, kQVImageFlagFileName);
        EXPECT_EQ(read->GetAngle(), 90u);
        EXPECT_EQ(read->GetHotSpotX(), 2);
        EXPECT_EQ(read->GetHotSpotY(), 3);
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(read->GetRepGeometry(width, height));
        EXPECT_EQ(width, 5u);
        bool extended = version >= 2700;
        EXPECT_EQ(read->GetResizeQuality(), extended ? 1u : 0u);
        EXPECT_EQ(read->GetCenterRect().x, extended ? 1 : -32768);
        // Opened, it stays where it was saved.
        ASSERT_TRUE(read->OpenRep());
        EXPECT_EQ(read->GetRect().x, turned.x);
        EXPECT_EQ(read->GetRect().y, turned.y);
        EXPECT_EQ(read->GetRect().width, turned.width);
        read->CloseRep();
        delete read;
    }
    QVValueRelease(name);
}

// A centre rectangle alone makes extended data whose parts header has kind 8 and length 8.
TEST_F(ImageRecordTest, ACentreRectangleAloneIsPartEight) {
    QVImage image;
    SetPixels(image, Colours(3, true));
    image.SetCenterRect({2, 1, 4, 3});
    std::string bytes;
    QVImage* read = RoundTrip(image, 8100, &bytes);
    ASSERT_NE(read, nullptr);
    // Quality 0, the tag word 8 << 8 | 8, then left, top, width and height.
    const std::string part("\0\0\0\x08\x08\0\x02\0\x01\0\x04\0\x03", 13);
    EXPECT_NE(bytes.find(part), std::string::npos);
    EXPECT_EQ(read->GetCenterRect().width, 4);
    delete read;
}

// A plane or blob claiming more bytes than the record holds fails with status 2 before anything
// is allocated or kept: the legacy planes of 8 colours and the one blob of 9.
TEST_F(ImageRecordTest, OversizedBlocksFail) {
    for (uint32_t colours : {8u, 9u}) {
        SCOPED_TRACE(colours);
        QVImage image;
        SetPixels(image, Colours(colours, false));
        MemoryWriter out;
        QVStackWriteState writing;
        ASSERT_EQ(image.Save(out.Get(), 0, false, 8100, writing), kQVIOStatusOk);
        std::string bytes = out.Bytes().substr(1);
        const QVImageCompressedBitmap* stored = image.GetRep()->GetRecord();
        ASSERT_NE(stored, nullptr);
        bool planes = colours <= 8;
        ASSERT_EQ(stored->planes != nullptr, planes);
        uint32_t size = planes ? stored->plane_sizes[0] : stored->size;
        const uint8_t* data = planes ? stored->planes[0] : stored->data;
        ASSERT_GE(size, 1u);
        std::string field(4, '\0');
        for (int i = 0; i < 4; ++i)
            field[i] = char(size >> (24 - 8 * i));
        size_t at = bytes.find(field + std::string(reinterpret_cast<const char*>(data), 1));
        ASSERT_NE(at, std::string::npos);
        for (uint8_t high : {uint8_t(0x01), uint8_t(0xFF)}) {
            std::string damaged = bytes;
            damaged[at] = char(high);
            MemoryReader in(damaged + std::string(1, '\0'));
            QVStackReadState reading;
            QVControl* control = nullptr;
            EXPECT_EQ(
                QVObjectRecordLoadControl(kQVRecordTagImage, in.Get(), 8100, reading, control),
                kQVIOStatusError);
            EXPECT_EQ(control, nullptr);
        }
    }
}

// An image copied to the clipboard as an object comes back with its pixels, angle and hot spot,
// and one that shows a file with its name.
TEST_F(ImageRecordTest, ImagesGoThroughTheClipboardAsObjects) {
    ASSERT_NE(gQVClipboard, nullptr);
    QVCard* card = AddCard(stack, "one");
    QVImage* pixels = Place(card, new QVImage, "pixels");
    SetPixels(*pixels, Colours(3, true));
    ASSERT_TRUE(pixels->SetAngle(90));
    pixels->SetHotSpot(2, 1);
    QVImage* file = Place(card, new QVImage, "file");
    const std::string path = std::string(ZQ_TEST_DATA_DIR) + "/images/rgba8.png";
    QVStringRef name = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString(path.c_str(), name));
    ASSERT_TRUE(file->SetFileName(name));
    QVObjectPickle* pickle = QVObjectPickleCreate(false);
    ASSERT_NE(pickle, nullptr);
    QVObjectPickleAddObject(pickle, pixels, 0);
    QVObjectPickleAddObject(pickle, file, 0);
    QVDataRef data = nullptr;
    QVObjectPickleFinish(pickle, data);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(gQVClipboard->Lock());
    (void)gQVClipboard->Clear();
    EXPECT_TRUE(gQVClipboard->AddObjects(data));
    EXPECT_TRUE(gQVClipboard->Unlock());
    QVValueRelease(data);
    QVDataRef copied = nullptr;
    ASSERT_TRUE(gQVClipboard->CopyAsObjects(copied));
    QVObject* ring = QVObjectUnpickle(copied, stack);
    QVValueRelease(copied);
    ASSERT_NE(ring, nullptr);
    std::vector<QVImage*> read;
    QVRingListEach(ring, [&](QVObject* object) {
        if (object->GetType() == kQVObjectKindImage) read.push_back(static_cast<QVImage*>(object));
        return true;
    });
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(Pixels(*read[0]).size(), 2u * 3);  // 3 x 1 turned: 2 x 3 (rounded up)
    EXPECT_EQ(read[0]->GetAngle(), 90u);
    EXPECT_EQ(read[0]->GetHotSpotX(), 2);
    EXPECT_TRUE(QVStringIsEqualTo(read[1]->GetFileName(), name, kQVStringCompareExact));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(read[1]->GetRepGeometry(width, height));
    EXPECT_EQ(width, 5u);
    QVObjectPickleDeleteObjects(ring);
    QVValueRelease(name);
}

}  // namespace
