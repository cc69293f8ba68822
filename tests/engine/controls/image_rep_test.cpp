// The image control over its representation: the bitmaps it lends, opening and buffering, the
// stored kinds it takes, and the pixels in use that refuse every change.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/controls/image.h"
#include "engine/exec/engine_settings.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

constexpr uint32_t kAlphaData = 511;
constexpr uint32_t kImageData = 512;
constexpr uint32_t kMaskData = 513;

// Half-transparent red then opaque green, straight.
constexpr uint32_t kHalfRed = 0x80FF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
// kHalfRed premultiplied: 255 × 128 + 128 = 32768, (32768 + 128) >> 8 = 128.
constexpr uint32_t kHalfRedPremultiplied = 0x80800000;

class ImageRepTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        image = Place(card, new QVImage, "picture");
        image->ApplyRect({10, 10, 2, 1});
        SetPixels(image, {kHalfRed, kGreen}, 2, 1);
    }
    void TearDown() override {
        gQVBufferHiddenImages = false;
        CardTest::TearDown();
    }

    static void SetPixels(QVImage* to, const std::vector<uint32_t>& pixels, uint32_t width,
                          uint32_t height) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(width, height, bitmap));
        std::memcpy(bitmap->data, pixels.data(), pixels.size() * 4);
        QVImageBitmapCheckTransparency(bitmap);
        EXPECT_TRUE(to->SetBitmap(bitmap, false));
        QVImageBitmapDestroy(bitmap);
    }
    static std::vector<uint32_t> Rows(const QVImageBitmap* bitmap) {
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const uint8_t*>(bitmap->data) + size_t{y} * bitmap->stride);
            pixels.insert(pixels.end(), row, row + bitmap->width);
        }
        return pixels;
    }
    std::vector<uint32_t> Shown(bool premultiplied) {
        QVImageBitmap* bitmap = nullptr;
        std::vector<uint32_t> pixels;
        if (!image->LockBitmap(premultiplied, true, bitmap)) return pixels;
        pixels = Rows(bitmap);
        image->UnlockBitmap(bitmap);
        return pixels;
    }

    QVCard* card = nullptr;
    QVImage* image = nullptr;
};

// At its own size the frame is lent as it is, straight or premultiplied; at another size it is
// scaled for the call by the resize quality (nearest here).
TEST_F(ImageRepTest, BitmapsAreLentStraightOrPremultipliedAtTheSize) {
    const uint32_t half = kHalfRed, pre = kHalfRedPremultiplied;
    struct Case {
        const char* what;
        bool premultiplied;
        uint32_t width, height;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"straight, its own size", false, 0, 0, {half, kGreen}},
        {"premultiplied, its own size", true, 0, 0, {pre, kGreen}},
        {"straight, twice as wide", false, 4, 1, {half, half, kGreen, kGreen}},
        {"premultiplied, twice as tall", true, 2, 2, {pre, kGreen, pre, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(image->LockBitmapAtSize(c.premultiplied, true, c.width, c.height, bitmap));
        EXPECT_EQ(Rows(bitmap), c.expected);
        // One bitmap is lent at a time.
        QVImageBitmap* second = nullptr;
        EXPECT_FALSE(image->LockBitmap(false, true, second));
        image->UnlockBitmap(bitmap);
    }
    // A copy is the caller's, and leaves nothing lent.
    QVImageBitmap* copy = nullptr;
    ASSERT_TRUE(image->CopyBitmap(true, copy));
    EXPECT_EQ(Rows(copy), (std::vector<uint32_t>{kHalfRedPremultiplied, kGreen}));
    QVImageBitmapDestroy(copy);
    EXPECT_EQ(Shown(false), (std::vector<uint32_t>{kHalfRed, kGreen}));
    // Without a representation nothing is lent.
    image->Clear();
    QVImageBitmap* none = nullptr;
    EXPECT_FALSE(image->LockBitmap(false, true, none));
}

// The edited bitmap is premultiplied and lends its pixels either way; stored again it gives
// back the straight pixels it was made from.
TEST_F(ImageRepTest, EditingKeepsThePixelsThroughTheEditableRepresentation) {
    ASSERT_TRUE(image->MakeEditable());
    ASSERT_TRUE(image->IsEditable());
    auto* editable = static_cast<QVImageRepMutable*>(image->GetRep());
    EXPECT_EQ(editable->GetOwner(), image);
    EXPECT_EQ(Rows(editable->GetBitmap()), (std::vector<uint32_t>{kHalfRedPremultiplied, kGreen}));
    EXPECT_EQ(Shown(false), (std::vector<uint32_t>{kHalfRed, kGreen}));
    EXPECT_EQ(Shown(true), (std::vector<uint32_t>{kHalfRedPremultiplied, kGreen}));
    EXPECT_EQ(image->GetCompression(), 0u);
    ASSERT_TRUE(image->StoreEditedBitmap());
    EXPECT_FALSE(image->IsEditable());
    EXPECT_EQ(Shown(false), (std::vector<uint32_t>{kHalfRed, kGreen}));
}

// While the edited pixels push an undo record they are in use: every pixel setter throws 895
// and changes nothing; the data getters of the edited bitmap still read, and "text" stores a
// copy.
TEST_F(ImageRepTest, PixelsInUseRefuseEverySetter) {
    ASSERT_TRUE(image->MakeEditable());
    auto* editable = static_cast<QVImageRepMutable*>(image->GetRep());
    editable->SetRecordingUndo(true);
    QVExecContext context;
    const uint8_t bytes[8] = {255, 1, 2, 3, 255, 4, 5, 6};
    for (uint32_t property : {uint32_t(kQVPropertyText), kImageData, kAlphaData, kMaskData}) {
        SCOPED_TRACE(property);
        gQVExecErrors->Clear();
        context.IgnoreErrors();
        QVAutoDataRef data;
        ASSERT_TRUE(QVDataCreateWithBytes(bytes, sizeof bytes, data.Out()));
        EXPECT_FALSE(image->SetPropertyToData(context, 0, property, false, data.Take()));
        EXPECT_EQ(gQVExecErrors->GetLastCode(), 895);
        EXPECT_EQ(image->GetRep(), editable);
        EXPECT_EQ(Shown(false), (std::vector<uint32_t>{kHalfRed, kGreen}));
    }
    gQVExecErrors->Clear();
    context.IgnoreErrors();
    QVAutoValueRef read;
    ASSERT_TRUE(image->GetPropertyValue(context, 0, kImageData, false, read.Out()));
    EXPECT_EQ(QVDataGetLength(static_cast<QVDataRef>(read.Get())), 8u);
    ASSERT_TRUE(image->GetPropertyValue(context, 0, kQVPropertyText, false, read.Out()));
    auto text = static_cast<QVDataRef>(read.Get());
    EXPECT_TRUE(QVImageDataIsPNG(QVDataGetBytePtr(text), QVDataGetLength(text)));
    EXPECT_EQ(image->GetRep(), editable);

    editable->SetRecordingUndo(false);
    QVAutoDataRef data;
    ASSERT_TRUE(QVDataCreateWithBytes(bytes, sizeof bytes, data.Out()));
    EXPECT_TRUE(image->SetPropertyToData(context, 0, kImageData, false, data.Take()));
    EXPECT_EQ(Shown(false), (std::vector<uint32_t>{0x80010203, 0xFF040506}));
}

// The first open fits the rectangle to the picture about its centre, unless the location is
// locked; with buffered images (everywhere or this one) it decodes frame 0 into the cache.
TEST_F(ImageRepTest, TheFirstOpenFitsTheRectangleAndBuffersWhenAsked) {
    struct Case {
        const char* what;
        bool buffer_hidden, always_buffer, lock_location;
        QVRectangle rect;
        bool cached;
    } cases[] = {
        {"neither", false, false, false, {19, 19, 2, 1}, false},
        {"bufferhiddenimages", true, false, false, {19, 19, 2, 1}, true},
        {"alwaysbuffer", false, true, false, {19, 19, 2, 1}, true},
        {"a locked location", false, false, true, {10, 10, 20, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQVBufferHiddenImages = c.buffer_hidden;
        image->SetFlags(c.always_buffer, kQVImageFlagAlwaysBuffer);
        image->SetFlags(c.lock_location, kQVObjectFlagLockLocation);
        image->ApplyRect({10, 10, 20, 20});
        SetPixels(image, {kHalfRed, kGreen}, 2, 1);
        uint64_t before = QVImageRepCacheGet().total;
        ASSERT_TRUE(image->OpenRep());
        // Nested opens change nothing more.
        ASSERT_TRUE(image->OpenRep());
        image->CloseRep();
        EXPECT_TRUE(image->IsRepOpen());
        const QVRectangle& rect = image->GetRect();
        EXPECT_EQ(rect.x, c.rect.x);
        EXPECT_EQ(rect.y, c.rect.y);
        EXPECT_EQ(rect.width, c.rect.width);
        EXPECT_EQ(rect.height, c.rect.height);
        EXPECT_EQ(QVImageRepCacheGet().total > before, c.cached);
        image->CloseRep();
        EXPECT_FALSE(image->IsRepOpen());
    }
}

// An image on an opened card opens its representation only when images are buffered, and a
// hidden one gives it up unless they are.
TEST_F(ImageRepTest, HiddenImagesKeepTheirPixelsOnlyWhenBuffered) {
    struct Case {
        const char* what;
        bool buffer_hidden;
        bool open_when_shown, open_when_hidden;
    } cases[] = {
        {"buffered", true, true, true},
        {"not buffered", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQVBufferHiddenImages = c.buffer_hidden;
        ASSERT_EQ(stack->OpenInMode({0, 0, 200, 100}, 1, nullptr, 0, 0), 1u);
        EXPECT_EQ(image->IsRepOpen(), c.open_when_shown);
        QVExecContext context;
        image->SetVisible(context, false);
        EXPECT_EQ(image->IsRepOpen(), c.open_when_hidden);
        image->SetVisible(context, true);
        stack->Close();
        EXPECT_FALSE(image->IsRepOpen());
    }
    // Opened for a use, a hidden image that is not buffered closes it.
    ASSERT_EQ(stack->OpenInMode({0, 0, 200, 100}, 1, nullptr, 0, 0), 1u);
    ASSERT_TRUE(image->OpenRep());
    QVExecContext context;
    image->SetVisible(context, false);
    EXPECT_FALSE(image->IsRepOpen());
    stack->Close();
}

// Encoded kinds stay encoded with their kind in the flags, legacy data is copied, and an
// unknown kind leaves the image as it was.
TEST_F(ImageRepTest, StoredRecordsOfKnownKindsOnly) {
    QVImageRepRef before = image->GetRep();
    ASSERT_NE(before, nullptr);
    QVImageCompressedBitmap* record = nullptr;
    ASSERT_TRUE(QVImageCompressedBitmapCreate(0x12345, record));
    EXPECT_FALSE(image->SetCompressedBitmap(record));
    EXPECT_EQ(image->GetRep(), before);
    QVImageCompressedBitmapDestroy(record);

    // The stored form of the fixture's partial alpha is PNG.
    EXPECT_EQ(image->GetFlags() & kQVImageFlagsStorage, kQVImageCompressionPNG);
    QVAutoDataRef png;
    ASSERT_TRUE(image->GetEncodedData(png.Out()));
    ASSERT_TRUE(QVImageDataIsPNG(QVDataGetBytePtr(png), QVDataGetLength(png)));
    EXPECT_EQ(image->GetStoredSize(), QVDataGetLength(png));

    // Opaque pixels by the paint compression: legacy data without a colour table above 256
    // colours, with one below.
    image->SetFlags(true, kQVImageFlagsStorage);
    SetPixels(image, {0xFF000000, 0xFFFFFFFF}, 2, 1);
    EXPECT_EQ(image->GetRep()->GetType(), uint32_t(kQVImageRepLegacy));
    EXPECT_EQ(image->GetCompression(), 0u);
    const QVImageCompressedBitmap* stored = image->GetRep()->GetRecord();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(image->GetFlags() & kQVImageFlagsStorage,
              stored->color_count == 0 ? uint32_t(kQVImageFlagNoColorTable) : 0u);
    QVAutoDataRef empty;
    ASSERT_TRUE(image->GetEncodedData(empty.Out()));
    EXPECT_EQ(QVDataGetLength(empty), 0u);
    EXPECT_EQ(Shown(false), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
}

// A compiled drawing of 2 by 1 whose left half is red: lent at its own size and at twice it, the
// drawing is played at the size asked (it has no default paint, so its kind-5 fill shows nothing).
TEST_F(ImageRepTest, ADrawingIsPlayedAtTheSizeLent) {
    std::vector<uint8_t> bytes = {'X', 'J', 'D', 0};
    auto word = [&](uint32_t w) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    };
    auto real = [&](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        word(w);
    };
    real(2), real(1);
    const float scalars[] = {1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    word(sizeof scalars / 4);
    for (float f : scalars)
        real(f);
    // Red fill, no stroke, the left square; the default paint over the right one; the end.
    const uint8_t opcodes[] = {2, 1, 5, 0, 13, 2, 5, 13, 0};
    word(sizeof opcodes);
    bytes.insert(bytes.end(), opcodes, opcodes + sizeof opcodes);
    ASSERT_TRUE(image->SetEncodedData(bytes.data(), uint32_t(bytes.size())));
    ASSERT_EQ(image->GetRep()->GetType(), uint32_t(kQVImageRepDrawing));
    struct Case {
        uint32_t width, height;
        std::vector<uint32_t> expected;
    } cases[] = {
        {2, 1, {0xFFFF0000, 0}},
        {4, 2, {0xFFFF0000, 0xFFFF0000, 0, 0, 0xFFFF0000, 0xFFFF0000, 0, 0}},
    };
    for (const Case& c : cases) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(image->LockBitmapAtSize(false, true, c.width, c.height, bitmap)) << c.width;
        EXPECT_EQ(Rows(bitmap), c.expected) << c.width;
        image->UnlockBitmap(bitmap);
    }
}

}  // namespace
