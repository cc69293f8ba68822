/*
 * Drives an image object through its bitmap, encoded data, clipboard, editing, drawing, window
 * shape and cursor paths, and checks pixel values or recorded drawing calls. The base fixture
 * starts the two libraries and loads one 3 by 2 picture whose pixels cover opaque, clear and
 * half-transparent colours; a derived fixture adds a private clipboard for the editing tests.
 * Drawing is observed in three ways: reading back a graphics context, collecting the text lines a
 * recorder receives, or overriding the context's image call. Stub displays stand in for the
 * platform where regions and cursors are made. Global settings that a test replaces are saved
 * first and put back at its end.
 */
#include "engine/controls/image.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/clipboard_dib.h"
#include "engine/images/context.h"
#include "engine/images/cursor_bitmap.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/script/script_host.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

// Base of the tests here. Many of them index pixels by position in the row order given in SetUp: 0
// red, 1 clear, 2 half red, 3 near black, 4 green, 5 blue. Changing the picture therefore changes
// the expected values throughout.
class ImageObjectTest : public ::testing::Test {
protected:
    // Foundation comes up before graphics, and TearDown takes them down in the opposite order. A
    // fatal assertion here makes the test framework skip the test body, though TearDown still
    // runs.
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, bitmap));
        // Straight pixels; the half red one is 0x80400000 premultiplied.
        const uint32_t pixels[6] = {0xFFFF0000, 0x00000000, 0x80800000,
                                    0xFF010101, 0xFF00FF00, 0xFF0000FF};
        std::memcpy(bitmap->data, pixels, sizeof pixels);
        // Runs after the pixels are copied in, because the transparency it works out has to
        // describe the final contents. The same sequence of create, fill, check, set and destroy
        // recurs wherever a bitmap is built by hand.
        QVImageBitmapCheckTransparency(bitmap);
        ASSERT_TRUE(m_image.SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    QVImage m_image;
};

// The first number bounds the cursor size: a 200 by 100 image becomes 128 by 64 with this setting,
// and 32 wide with the next one.
constexpr QVCursorSettings kColour = {128, true, true};
constexpr QVCursorSettings kBlackAndWhite = {32, false, false};

// Reads four bytes in the host's order. Going through memcpy avoids a misaligned or wrongly typed
// load, since the pointer is an arbitrary byte offset into a header or pixel block.
uint32_t U32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The system version passed in picks the format. From the XP constant the result carries an alpha
// channel; for 0x50000 it is an opaque bitmap in which one reserved colour marks the transparent
// pixels.
TEST_F(ImageObjectTest, DragImagesAreVersionFourDIBsOrKeyedOpaqueOnes) {
    QVDataRef data = nullptr;
    ASSERT_TRUE(m_image.CopyDragImageDIB(kQVWindowsVersionXP, data));
    const uint8_t* dib = QVDataGetBytePtr(data);
    // A version 4 header takes 108 bytes, and 3 x 2 pixels of 4 bytes add 24, so 132 in total.
    ASSERT_EQ(QVDataGetLength(data), 108u + 24);
    EXPECT_EQ(U32(dib), 108u);
    // A negative height in a DIB header means the rows run from top to bottom, so pixel n of the
    // picture is found at header size plus 4n.
    EXPECT_EQ(int32_t(U32(dib + 8)), -2);
    EXPECT_EQ(dib[14], 32);
    // Offsets 40 and 52 of this header hold the red and alpha masks. They tell the receiver that
    // alpha sits in the top byte.
    EXPECT_EQ(U32(dib + 40), 0xFF0000u);
    EXPECT_EQ(U32(dib + 52), 0xFF000000u);
    // The third pixel, 8 bytes in, must arrive premultiplied: straight red 0x80 at alpha 0x80
    // gives 128 x 128 / 255, about 64, which is 0x40.
    EXPECT_EQ(U32(dib + 108 + 8), 0x80400000u);
    QVValueRelease(data);

    // The same variable takes a second reference, so the first one had to be released beforehand.
    ASSERT_TRUE(m_image.CopyDragImageDIB(0x50000, data));
    dib = QVDataGetBytePtr(data);
    ASSERT_EQ(QVDataGetLength(data), 40u + 24);
    EXPECT_EQ(U32(dib), 40u);
    // Pixel 3 of the fixture is 0xFF010101 exactly so that it collides with the key. Left as it
    // is, an opaque pixel would turn transparent, so it is moved to the neighbouring 0x020202.
    EXPECT_EQ(U32(dib + 40 + 4), 0x010101u);   // transparent: the key colour
    EXPECT_EQ(U32(dib + 40 + 12), 0x020202u);  // what would equal the key
    // Onto white: each premultiplied channel plus 255 less the alpha.
    EXPECT_EQ(U32(dib + 40 + 8), 0xBF7F7Fu);
    QVValueRelease(data);
}

// Encoding has to undo the premultiplication, because PNG stores straight colour. The half red
// pixel therefore comes back as 0x80800000, the value the fixture started from, and not as the
// 0x80400000 the image works with.
TEST_F(ImageObjectTest, ImageDataIsTheBitmapAsPNG) {
    QVDataRef data = nullptr;
    ASSERT_TRUE(m_image.GetImageData(data));
    ASSERT_TRUE(QVImageDataIsPNG(QVDataGetBytePtr(data), QVDataGetLength(data)));
    QVMemoryIOHandle stream(QVDataGetBytePtr(data), QVDataGetLength(data));
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageDecodeFrames(&stream, frames, count));
    EXPECT_EQ(frames[0].bitmap->data[0], 0xFFFF0000u);
    EXPECT_EQ(frames[0].bitmap->data[2], 0x80800000u);  // decoded straight
    EXPECT_EQ(frames[0].bitmap->data[5], 0xFF0000FFu);
    QVImageFramesFree(frames, count);

    // An image made from data hands the same bytes back.
    QVImage other;
    ASSERT_TRUE(other.SetEncodedData(QVDataGetBytePtr(data), QVDataGetLength(data)));
    QVDataRef again = nullptr;
    ASSERT_TRUE(other.GetImageData(again));
    // Compares whole contents, so a decode followed by a fresh encode would pass only if it
    // happened to reproduce each byte.
    EXPECT_TRUE(QVDataIsEqualTo(again, data));
    QVValueRelease(again);
    QVValueRelease(data);
}

// With no part selected the whole image goes to the clipboard as PNG, replacing what it held;
// a cut then leaves transparent pixels, and without a clipboard nothing is copied or cut.
TEST_F(ImageObjectTest, CopyAndCutPutTheImageOnTheClipboard) {
    // The clipboard and the converter are process-wide, so both are saved before being replaced
    // and restored at the end of the test.
    QVClipboard* saved = gQVClipboard;
    gQVClipboard = nullptr;
    EXPECT_FALSE(m_image.CutSelection());
    // Images go on with the DIB of their first frame, which the object model hands over.
    QVClipboardImageConverter* saved_converter = gQVClipboardConverters.images;
    // Installed before the copy, which needs the converter to turn the image into the DIB that
    // accompanies it.
    gQVClipboardConverters.images = QVImageClipboardConverter();
    gQVClipboard = QVClipboard::CreateSelectionClipboard();
    ASSERT_NE(gQVClipboard, nullptr);
    // Adding to the clipboard and querying it happen between Lock and Unlock. The lock is given up
    // again before CopySelection and CutSelection are called, as those work on the same clipboard
    // themselves.
    ASSERT_TRUE(gQVClipboard->Lock());
    QVDataRef pickles = nullptr;
    // One byte of object data is placed first so that HasObjects can show, after the copy, that
    // the image replaced the old contents instead of joining them.
    ASSERT_TRUE(QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>("x"), 1, pickles));
    ASSERT_TRUE(gQVClipboard->AddObjects(pickles));
    QVValueRelease(pickles);
    EXPECT_TRUE(gQVClipboard->Unlock());

    ASSERT_TRUE(m_image.CopySelection());
    QVDataRef data = nullptr;
    ASSERT_TRUE(gQVClipboard->Lock());
    EXPECT_TRUE(gQVClipboard->HasPNG());
    EXPECT_FALSE(gQVClipboard->HasObjects());
    EXPECT_TRUE(gQVClipboard->Unlock());

    ASSERT_TRUE(m_image.CutSelection());
    ASSERT_TRUE(gQVClipboard->Lock());
    // The result is kept in a variable and asserted after Unlock, so that a failed fetch does not
    // leave the test with the clipboard still locked.
    bool fetched = gQVClipboard->CopyAsPNG(data);
    EXPECT_TRUE(gQVClipboard->Unlock());
    ASSERT_TRUE(fetched);
    QVMemoryIOHandle stream(QVDataGetBytePtr(data), QVDataGetLength(data));
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageDecodeFrames(&stream, frames, count));
    EXPECT_EQ(frames[0].bitmap->data[0], 0xFFFF0000u);  // the pixels before the cut
    QVImageFramesFree(frames, count);
    QVValueRelease(data);
    QVImageBitmap* bitmap = nullptr;
    // The cut had no selection, so it applies to the whole picture: all six pixels must read 0
    // while the PNG fetched above still shows the red one.
    ASSERT_TRUE(m_image.LockBitmap(true, true, bitmap));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(bitmap->data[i], 0u) << i;
    m_image.UnlockBitmap(bitmap);
    gQVClipboard->Release();
    gQVClipboard = saved;
    gQVClipboardConverters.images = saved_converter;
}

// A display whose regions are records of the raster they were made from.
class RegionDisplay : public QVDisplay {
public:
    // Owned by whoever holds the pointer returned from CreateRegionFromImage until it goes back
    // through DestroyRegion, which deletes it.
    struct Region {
        uint32_t width;
        uint32_t height;
        std::vector<uint32_t> pixels;
    };
    // Copies the raster row by row. The stride is in bytes and may exceed the width, so the row
    // address is computed on a byte pointer and just the visible pixels are appended, leaving the
    // record free of padding. A refusal returns null before the counter moves, so made counts
    // regions that really exist.
    void* CreateRegionFromImage(const QVGRaster& image) override {
        if (refuse) return nullptr;
        auto* region = new Region{image.width, image.height, {}};
        for (uint32_t y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(image.pixels) + size_t{y} * image.stride);
            region->pixels.insert(region->pixels.end(), row, row + image.width);
        }
        made += 1;
        return region;
    }
    void DestroyRegion(void* region) override {
        delete static_cast<Region*>(region);
        destroyed += 1;
    }
    bool refuse = false;
    int made = 0;
    int destroyed = 0;
};

// Gives the caller a bitmap to destroy, or null if it cannot be created. The single memcpy expects
// width x height values in the vector and rows without gaps. Transparency is not worked out here,
// so callers run the check themselves.
QVImageBitmap* BitmapOf(uint32_t width, uint32_t height, std::vector<uint32_t> pixels) {
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(width, height, bitmap)) return nullptr;
    std::memcpy(bitmap->data, pixels.data(), pixels.size() * 4);
    return bitmap;
}

// Prints each row to its full stride rather than its width, with "/" between rows. The padding
// bytes are thereby compared too: a 3 wide mask shows a fourth value, which must be 0.
std::string MaskRows(const QVWindowShape& shape) {
    std::string rows;
    for (uint32_t y = 0; y < shape.height; ++y) {
        if (y != 0) rows += "/";
        for (uint32_t x = 0; x < shape.stride; ++x) {
            if (x != 0) rows += " ";
            rows += std::to_string(shape.mask[size_t{y} * shape.stride + x]);
        }
    }
    return rows;
}

// Partial alpha makes a mask of the alpha bytes in rows padded to 4; whole transparency a
// region of the display; an opaque image, a size of 0 or a region the display cannot make, none.
TEST_F(ImageObjectTest, WindowShapesAreMasksOrRegionsOfTheScaledBitmap) {
    const uint32_t half = 0x80400000, clear = 0, red = 0xFFFF0000;
    struct Case {
        const char* what;
        uint32_t width, height;
        std::vector<uint32_t> pixels;
        uint32_t shape_width, shape_height;
        bool refuse;
        const char* expected;  // mask rows, "region", or "none"
    } cases[] = {
        {"partial alpha",
         3,
         2,
         {red, clear, half, red, red, red},
         3,
         2,
         false,
         "255 0 128 0/255 255 255 0"},
        {"partial alpha scaled up",
         2,
         1,
         {half, red},
         5,
         2,
         false,
         "128 128 128 255 255 0 0 0/128 128 128 255 255 0 0 0"},
        {"a width of 4 needs no padding",
         4,
         1,
         {half, half, half, half},
         4,
         1,
         false,
         "128 128 128 128"},
        {"whole transparency", 2, 2, {red, clear, clear, red}, 2, 2, false, "region"},
        {"a region the display cannot make", 2, 2, {red, clear, clear, red}, 2, 2, true, "none"},
        {"opaque", 2, 1, {red, red}, 2, 1, false, "none"},
        {"no width", 2, 1, {half, red}, 0, 1, false, "none"},
        {"no height", 2, 1, {half, red}, 2, 0, false, "none"},
    };
    // Image and display are fresh on each pass, so the counters start at zero. In the case scaled
    // from 2 to 5 columns, target column x shows source column x * 2 / 5 rounded down: 0, 0, 0, 1,
    // 1, hence three times 128 and twice 255, then three zeros to reach a stride of 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegionDisplay display;
        display.refuse = c.refuse;
        QVImage image;
        QVImageBitmap* bitmap = BitmapOf(c.width, c.height, c.pixels);
        QVImageBitmapCheckTransparency(bitmap);
        ASSERT_TRUE(image.SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        QVWindowShape* shape = image.CreateWindowShape(display, c.shape_width, c.shape_height);
        std::string expected = c.expected;
        // No shape may also leave no region behind. The difference of the counters covers both a
        // region that was never made and one that was made and given back.
        if (expected == "none") {
            EXPECT_EQ(shape, nullptr);
            EXPECT_EQ(display.made - display.destroyed, 0);
            continue;
        }
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->width, c.shape_width);
        EXPECT_EQ(shape->height, c.shape_height);
        if (expected == "region") {
            EXPECT_EQ(shape->flags, kQVWindowShapeIsRegion);
            EXPECT_EQ(shape->mask, nullptr);
            ASSERT_NE(shape->region, nullptr);
            auto* region = static_cast<RegionDisplay::Region*>(shape->region);
            EXPECT_EQ(region->width, c.shape_width);
            // The region cases ask for the bitmap's own size, so the raster handed to the display
            // can be compared with the source pixels directly. Values of 0 and fully opaque red
            // are the same straight or premultiplied.
            EXPECT_EQ(region->pixels, c.pixels);
        } else {
            EXPECT_EQ(shape->flags, 0u);
            EXPECT_EQ(shape->region, nullptr);
            EXPECT_EQ(shape->stride % 4, 0u);
            EXPECT_EQ(MaskRows(*shape), expected);
        }
        // Destroying the shape has to return its region to the display that made it, as the
        // counters then show. It must happen while that display is still alive, and the display
        // ends with this pass of the loop.
        QVWindowShapeDestroy(shape);
        EXPECT_EQ(display.made, display.destroyed);
    }
    // Null is accepted, so a caller may destroy the result of CreateWindowShape without testing
    // it.
    QVWindowShapeDestroy(nullptr);
    // The neutral display has no regions.
    QVDisplay neutral;
    QVImage image;
    QVImageBitmap* bitmap = BitmapOf(2, 1, {red, clear});
    QVImageBitmapCheckTransparency(bitmap);
    ASSERT_TRUE(image.SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    EXPECT_EQ(image.CreateWindowShape(neutral, 2, 1), nullptr);
}

// The clipboard of a test, images going on with the DIB of their first frame.
class EditedImageTest : public ImageObjectTest {
protected:
    void SetUp() override {
        ImageObjectTest::SetUp();
        // No engine runs here: editing names no image the scripts could see.
        QVScriptHostDeclareAbsent();
        saved_ = gQVClipboard;
        saved_converter_ = gQVClipboardConverters.images;
        gQVClipboardConverters.images = QVImageClipboardConverter();
        gQVClipboard = QVClipboard::CreateSelectionClipboard();
        ASSERT_NE(gQVClipboard, nullptr);
    }
    void TearDown() override {
        // A test may already have released the clipboard and set the pointer to null, as the one
        // about a failing cut does. The release comes before the base teardown, while the
        // libraries are still running.
        if (gQVClipboard != nullptr) gQVClipboard->Release();
        gQVClipboard = saved_;
        gQVClipboardConverters.images = saved_converter_;
        QVScriptHostReset();
        ImageObjectTest::TearDown();
    }
    // The pixels of the PNG on the clipboard, empty for none.
    static std::vector<uint32_t> Clipped(uint32_t& r_width) {
        std::vector<uint32_t> pixels;
        r_width = 0;
        QVDataRef data = nullptr;
        if (!gQVClipboard->Lock()) return pixels;
        bool fetched = gQVClipboard->CopyAsPNG(data);
        EXPECT_TRUE(gQVClipboard->Unlock());
        if (!fetched) return pixels;
        QVMemoryIOHandle stream(QVDataGetBytePtr(data), QVDataGetLength(data));
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (QVImageDecodeFrames(&stream, frames, count) && count != 0) {
            // Decoded straight; the image keeps its pixels premultiplied.
            QVImageBitmapPremultiply(frames[0].bitmap);
            r_width = frames[0].bitmap->width;
            pixels.assign(
                frames[0].bitmap->data,
                frames[0].bitmap->data + frames[0].bitmap->width * frames[0].bitmap->height);
            QVImageFramesFree(frames, count);
        }
        QVValueRelease(data);
        return pixels;
    }
    // Reads the image's own bitmap without its row padding. A failed lock gives an empty vector,
    // which a comparison with six expected values then reports. The bitmap belongs to the image
    // and is handed back through UnlockBitmap instead of being destroyed.
    std::vector<uint32_t> Pixels() {
        QVImageBitmap* bitmap = nullptr;
        std::vector<uint32_t> pixels;
        if (!m_image.LockBitmap(true, true, bitmap)) return pixels;
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const uint8_t*>(bitmap->data) + size_t{y} * bitmap->stride);
            pixels.insert(pixels.end(), row, row + bitmap->width);
        }
        m_image.UnlockBitmap(bitmap);
        return pixels;
    }

private:
    QVClipboard* saved_ = nullptr;
    QVClipboardImageConverter* saved_converter_ = nullptr;
};

// The fixture's 3 by 2 image: red, clear, half red / near black, green, blue.
TEST_F(EditedImageTest, CopyAndCutTakeTheSelectedArea) {
    const uint32_t red = 0xFFFF0000, half = 0x80400000, key = 0xFF010101, green = 0xFF00FF00,
                   blue = 0xFF0000FF;
    struct Case {
        const char* what;
        bool select;
        QVRectangle area;
        uint32_t command;  // 0 copy, 1 cut, 2 clear
        bool done;
        uint32_t clipped_width;
        std::vector<uint32_t> clipped;
        std::vector<uint32_t> left;
    } cases[] = {
        {"copy of the whole image",
         false,
         {},
         0,
         true,
         3,
         {red, 0, half, key, green, blue},
         {red, 0, half, key, green, blue}},
        {"copy of the right column",
         true,
         {2, 0, 1, 2},
         0,
         true,
         1,
         {half, blue},
         {red, 0, half, key, green, blue}},
        {"copy of an area reaching past the image",
         true,
         {1, 1, 10, 10},
         0,
         true,
         2,
         {green, blue},
         {red, 0, half, key, green, blue}},
        {"cut of the bottom row",
         true,
         {0, 1, 3, 1},
         1,
         true,
         3,
         {key, green, blue},
         {red, 0, half, 0, 0, 0}},
        {"cut of the whole image",
         false,
         {},
         1,
         true,
         3,
         {red, 0, half, key, green, blue},
         {0, 0, 0, 0, 0, 0}},
        {"clear of the first pixel",
         true,
         {0, 0, 1, 1},
         2,
         true,
         0,
         {},
         {0, 0, half, key, green, blue}},
        {"an area outside the image copies nothing",
         true,
         {5, 5, 2, 2},
         1,
         false,
         0,
         {},
         {red, 0, half, key, green, blue}},
    };
    // The fixture's image is shared between cases and the commands alter it, so the picture is set
    // again on each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, bitmap));
        // Given straight, kept premultiplied while edited.
        const uint32_t pixels[6] = {red, 0, 0x80800000, key, green, blue};
        std::memcpy(bitmap->data, pixels, sizeof pixels);
        QVImageBitmapCheckTransparency(bitmap);
        ASSERT_TRUE(m_image.SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        // Editing has to be on for a selected area to count; an image that is not edited copies
        // its stored data whole.
        ASSERT_TRUE(m_image.MakeEditable());
        // Drops a selection left by the previous case, so that the cases without an area really
        // work on the whole image.
        m_image.EndSelection();
        if (c.select) m_image.SetSelection(c.area);
        // Emptied before the command, otherwise a picture from an earlier case could pass for the
        // result. The clear command relies on this, since it must leave the clipboard empty.
        ASSERT_TRUE(gQVClipboard->Lock());
        EXPECT_TRUE(gQVClipboard->Clear());
        EXPECT_TRUE(gQVClipboard->Unlock());
        bool done = c.command == 0   ? m_image.CopySelection()
                    : c.command == 1 ? m_image.CutSelection()
                                     : m_image.ClearSelection();
        EXPECT_EQ(done, c.done);
        uint32_t width = 0;
        EXPECT_EQ(Clipped(width), c.clipped);
        EXPECT_EQ(width, c.clipped_width);
        EXPECT_EQ(Pixels(), c.left);
    }
}

// An image that is not edited copies its stored data as it is; editing takes a bitmap of its
// own, and new data ends the editing.
TEST_F(EditedImageTest, OnlyAnEditedImageCopiesItsBitmap) {
    QVDataRef png = nullptr;
    ASSERT_TRUE(m_image.GetImageData(png));
    QVImage image;
    ASSERT_TRUE(image.SetEncodedData(QVDataGetBytePtr(png), QVDataGetLength(png)));
    EXPECT_FALSE(image.IsEditable());
    // The selection is set while the image is not yet edited. It has no effect on the first copy,
    // whose length equals the full PNG, but it is still there after MakeEditable, where the bitmap
    // copied is 1 wide.
    image.SetSelection({0, 0, 1, 1});
    ASSERT_TRUE(image.CopySelection());
    ASSERT_TRUE(gQVClipboard->Lock());
    QVDataRef copied = nullptr;
    EXPECT_TRUE(gQVClipboard->CopyAsPNG(copied));
    EXPECT_TRUE(gQVClipboard->Unlock());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(QVDataGetLength(copied), QVDataGetLength(png));
    QVValueRelease(copied);
    QVImageBitmap* bitmap = nullptr;
    // Fails as long as there is no editing bitmap. On success the caller gets a bitmap of its own
    // to destroy, holding just the selected area.
    EXPECT_FALSE(image.CopyCurrentBitmap(bitmap));
    ASSERT_TRUE(image.MakeEditable());
    EXPECT_TRUE(image.IsEditable());
    ASSERT_TRUE(image.CopyCurrentBitmap(bitmap));
    EXPECT_EQ(bitmap->width, 1u);
    EXPECT_EQ(bitmap->data[0], 0xFFFF0000u);
    QVImageBitmapDestroy(bitmap);
    // Giving the same bytes again still counts as new data: both the editing and the selection
    // end.
    ASSERT_TRUE(image.SetEncodedData(QVDataGetBytePtr(png), QVDataGetLength(png)));
    QVValueRelease(png);
    EXPECT_FALSE(image.IsEditable());
    EXPECT_FALSE(image.HasSelection());
    // An image showing nothing is edited over cleared pixels of its rectangle, unless it has
    // no size.
    QVImage empty;
    empty.ApplyRect({0, 0, 2, 3});
    ASSERT_TRUE(empty.MakeEditable());
    ASSERT_TRUE(empty.CopyCurrentBitmap(bitmap));
    EXPECT_EQ(bitmap->width, 2u);
    EXPECT_EQ(bitmap->height, 3u);
    EXPECT_EQ(bitmap->data[0], 0u);
    QVImageBitmapDestroy(bitmap);
    QVImage none;
    none.ApplyRect({0, 0, 0, 0});
    // A rectangle of 0 by 0 offers no pixels to edit, so MakeEditable refuses. ClearSelection
    // fails likewise, having no bitmap to clear.
    EXPECT_FALSE(none.MakeEditable());
    EXPECT_FALSE(none.ClearSelection());
}

// A cut whose copy does not reach the clipboard keeps its pixels.
TEST_F(EditedImageTest, ACutThatCannotCopyKeepsThePixels) {
    ASSERT_TRUE(m_image.MakeEditable());
    std::vector<uint32_t> before = Pixels();
    gQVClipboard->Release();
    // Set to null after the release, because TearDown would otherwise release the same clipboard
    // again.
    gQVClipboard = nullptr;
    EXPECT_FALSE(m_image.CopySelection());
    EXPECT_FALSE(m_image.CutSelection());
    EXPECT_EQ(Pixels(), before);
}

// Pasted data floats centred in the edited bitmap until the selection ends; data that is no
// picture pastes nothing.
TEST_F(EditedImageTest, PastedDataFloatsUntilTheSelectionEnds) {
    QVImage source;
    source.ApplyRect({0, 0, 1, 1});
    QVImageBitmap* one = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(1, 1, one));
    one->data[0] = 0xFF00FF00;
    QVImageBitmapCheckTransparency(one);
    ASSERT_TRUE(source.SetBitmap(one, true));
    QVImageBitmapDestroy(one);
    QVDataRef png = nullptr;
    ASSERT_TRUE(source.GetImageData(png));
    std::vector<uint32_t> before = Pixels();
    ASSERT_EQ(before.size(), 6u);
    ASSERT_TRUE(m_image.StartEditing());
    ASSERT_TRUE(m_image.Paste(png));
    QVValueRelease(png);
    EXPECT_TRUE(m_image.HasSelection());
    // Floating: the bitmap itself is as it was.
    EXPECT_EQ(Pixels(), before);
    // Ending the selection is what writes the floating pixels into the bitmap, so just index 1 may
    // differ from the earlier copy.
    m_image.EndSelection();
    EXPECT_FALSE(m_image.HasSelection());
    std::vector<uint32_t> after = before;
    after[1] = 0xFF00FF00;
    EXPECT_EQ(Pixels(), after);
    QVDataRef text = nullptr;
    ASSERT_TRUE(QVDataCreateWithBytes("no picture here", 15, text));
    // Bytes that do not decode are turned down before anything is altered, so the pixels set down
    // a moment ago stay as they are.
    EXPECT_FALSE(m_image.Paste(text));
    QVValueRelease(text);
    EXPECT_EQ(Pixels(), after);
}

// The picture goes to 1,1 in a context 4 pixels wide. Its first pixel is then at index 4 + 1 and
// its last, at column 2 of row 1, at 2 x 4 + 3.
TEST_F(ImageObjectTest, DrawAtDrawsThroughTheControlContext) {
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(4, 4, true, graphics));
    {
        // The inner scope ends the control context before the pixels are read and before the
        // graphics context is released.
        QVContext context(graphics);
        context.SetOpacity(255);
        m_image.DrawAt(context, 0, 0, 3, 2, 1, 1, 3, 2);
    }
    const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    EXPECT_EQ(pixels[4 + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[8 + 3], 0xFF0000FFu);
    QVGContextRelease(graphics);
}

TEST_F(ImageObjectTest, DrawShowsThePixelsWithTheInkAndBlendLevel) {
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(5, 4, true, graphics));
    m_image.ApplyRect({1, 1, 3, 2});
    {
        // Declared before the context so that it outlives it: the recorder keeps a bare pointer to
        // the vector. The callback is a plain function with a data pointer, which is why the
        // lambda captures nothing.
        std::vector<std::string> lines;
        QVContext context(graphics);
        context.SetRecorder(
            [](void* data, const char* line) {
                static_cast<std::vector<std::string>*>(data)->push_back(line);
            },
            &lines);
        m_image.Draw(context, {0, 0, 5, 4}, false, false);
        // Fatal on purpose, since the lines after it index the first three entries.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "SetFunction 3");
        EXPECT_EQ(lines[1], "SetOpacity 255");
        EXPECT_EQ(lines[2], "DrawImage 0,0,3,2 1,1");
    }
    const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    EXPECT_EQ(pixels[5 + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[10 + 3], 0xFF0000FFu);
    // The corner lies outside the image's rectangle at {1, 1, 3, 2} and must stay untouched.
    EXPECT_EQ(pixels[0], 0u);
    QVGContextRelease(graphics);
}

// A border or the focus ring joins the pixels in one layer, unless the image is drawn alone.
TEST_F(ImageObjectTest, BordersAndFocusDrawInALayerUnlessIsolated) {
    struct Case {
        uint32_t flags;
        uint32_t state;
        bool isolated;
        const char* calls;
    } cases[] = {
        {0, 0, false, "SetFunction SetOpacity DrawImage"},
        // A new image's border is three-D: two shaded polygons.
        {kQVObjectFlagShowBorder, 0, false,
         "SetFunction SetOpacity Begin DrawImage SetForeground SetFillStyle FillPolygon "
         "SetForeground SetFillStyle FillPolygon End"},
        {kQVObjectFlagShowBorder, 0, true,
         "DrawImage SetForeground SetFillStyle FillPolygon SetForeground SetFillStyle "
         "FillPolygon"},
        {0, kQVObjectStateFocused, false,
         "SetFunction SetOpacity Begin DrawImage SetForeground SetFillStyle SetLineAttributes "
         "DrawRect End"},
    };
    m_image.ApplyRect({1, 1, 3, 2});
    for (const Case& test : cases) {
        m_image.SetFlags(true, test.flags);
        m_image.SetStateFlags(true, test.state);
        std::string calls;
        QVContext context(
            [](void* data, const char* line) {
                std::string& text = *static_cast<std::string*>(data);
                std::string word = line;
                // Keeps the first word of each line. For a call without arguments, such as Begin,
                // find returns npos and substr yields the whole line.
                text += (text.empty() ? "" : " ") + word.substr(0, word.find(' '));
            },
            &calls);
        m_image.Draw(context, {0, 0, 5, 4}, test.isolated, false);
        EXPECT_EQ(calls, test.calls) << test.flags << " " << test.state << " " << test.isolated;
        // Flags and state sit on the shared image, so each case takes back what it set; otherwise
        // the border would carry over into the focus case.
        m_image.SetFlags(false, test.flags);
        m_image.SetStateFlags(false, test.state);
    }
}

// Where DrawAligned puts a 3 x 2 picture in {10, 10, 20, 10}; 10 to 12 stretch it.
TEST_F(ImageObjectTest, DrawAlignedPlacesThePictureByAlignment) {
    m_image.ApplyRect({0, 0, 3, 2});
    const char* expected[] = {
        "",
        "DrawImage 10,14,3,2 0",
        "DrawImage 19,10,3,2 0",
        "DrawImage 27,14,3,2 0",
        "DrawImage 19,18,3,2 0",
        "DrawImage 10,10,3,2 0",
        "DrawImage 27,10,3,2 0",
        "DrawImage 10,18,3,2 0",
        "DrawImage 27,18,3,2 0",
        "DrawImage 19,14,3,2 0",
        "TranslateCTM 10,10; ConcatCTM 6.66667,0,0,5,0,0; TranslateCTM -10,-10; "
        "DrawImage 10,10,3,2 0",
        "TranslateCTM 10,10; ConcatCTM 6.66667,0,0,5,0,0; TranslateCTM -10,-10; "
        "DrawImage 10,10,3,2 0",
        "TranslateCTM 10,10; ConcatCTM 6.66667,0,0,5,0,0; TranslateCTM -10,-10; "
        "DrawImage 10,10,3,2 0",
        "",
    };
    for (uint32_t alignment = 0; alignment < std::size(expected); ++alignment) {
        std::vector<std::string> lines;
        QVContext context(nullptr);
        context.SetGraphicsRecorder(
            [](void* data, const char* line) {
                std::string text = line;
                // Only the placing of the image.
                if (text.rfind("Draw", 0) == 0 || text.rfind("TranslateCTM", 0) == 0 ||
                    text.rfind("ConcatCTM", 0) == 0)
                    static_cast<std::vector<std::string>*>(data)->push_back(text);
            },
            &lines);
        // An ink that differs from the one the image draws with, so the check after the call can
        // tell a restored context from one left changed.
        context.SetFunction(7);
        m_image.DrawAligned(context, {10, 10, 20, 10}, alignment);
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "; ") + line;
        EXPECT_EQ(joined, expected[alignment]) << alignment;
        // The context's own ink comes back.
        EXPECT_EQ(context.GetFunction(), 7u);
    }
}

// An icon is drawn whole at the point less its truncated halves, without its border, with its
// own ink; the image and the context get theirs back.
TEST_F(ImageObjectTest, DrawCenteredDrawsAnIconWithoutItsBorder) {
    m_image.ApplyRect({40, 40, 3, 2});
    m_image.SetFlags(true, kQVObjectFlagShowBorder);
    std::string calls;
    QVContext context(
        [](void* data, const char* line) {
            std::string& text = *static_cast<std::string*>(data);
            text += (text.empty() ? "" : "; ") + std::string(line);
        },
        &calls);
    context.SetFunction(7);
    context.SetOpacity(10);
    // Setting the ink and opacity was recorded as well, so the log is emptied to hold just what
    // DrawCentered does.
    calls.clear();
    m_image.DrawCentered(context, 10, 10, true);
    EXPECT_EQ(calls,
              "SetFunction 3; SetOpacity 255; DrawImage 0,0,3,2 9,9; SetFunction 7; "
              "SetOpacity 10");
    EXPECT_NE(m_image.GetFlags() & kQVObjectFlagShowBorder, 0u);
}

// While drawn as an icon the image is marked so and shows none of its selection, magnify frame
// or paint selection; afterwards its state is as before.
TEST_F(ImageObjectTest, IconsAreDrawnWithoutTheImagesOverlays) {
    m_image.ApplyRect({0, 0, 3, 2});
    const uint32_t overlays =
        uint32_t(kQVObjectStateSelected) | kQVImageStateMagnify | kQVImageStatePaintSelection;
    struct Seen {
        QVImage* image;
        uint32_t state;
    };
    for (bool icon : {true, false}) {
        m_image.SetStateFlags(true, overlays);
        Seen seen{&m_image, 0};
        QVContext context(
            [](void* data, const char* line) {
                auto* seen = static_cast<Seen*>(data);
                if (std::string(line).rfind("DrawImage", 0) == 0)
                    seen->state = seen->image->GetState();
            },
            &seen);
        m_image.DrawCentered(context, 10, 10, icon);
        EXPECT_EQ(seen.state & overlays, 0u) << icon;
        EXPECT_EQ((seen.state & kQVImageStateIcon) != 0, icon);
        EXPECT_EQ(m_image.GetState() & (overlays | kQVImageStateIcon), overlays) << icon;
        // Preset to a value the next check rejects, so the check also fails if DrawAligned never
        // reaches DrawImage.
        seen.state = kQVImageStateIcon;
        m_image.DrawAligned(context, {0, 0, 20, 20}, 9);
        EXPECT_EQ(seen.state & (overlays | kQVImageStateIcon), 0u) << icon;
        m_image.SetStateFlags(false, overlays);
    }
}

// A compiled drawing of 4 x 4 units: the left half in the default paint, the right half blue.
std::vector<uint8_t> HalvesDrawing() {
    std::vector<uint8_t> out = {'X', 'J', 'D', 0};
    // Appends a 32-bit value with its lowest byte first, whatever the byte order of the host.
    // Floats pass through bit_cast and keep their exact pattern.
    auto word = [&out](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    };
    const float scalars[] = {0, 0, 2, 4, 0, 0, 1, 1, 2, 0, 2, 4};
    word(std::bit_cast<uint32_t>(4.0f));
    word(std::bit_cast<uint32_t>(4.0f));
    word(uint32_t(std::size(scalars)));
    for (float scalar : scalars)
        word(std::bit_cast<uint32_t>(scalar));
    // Fill default, no stroke, rectangle; fill solid, rectangle; end.
    const uint8_t opcodes[] = {2, 5, 5, 0, 13, 2, 1, 13, 0};
    word(uint32_t(std::size(opcodes)));
    out.insert(out.end(), std::begin(opcodes), std::end(opcodes));
    return out;
}

// A drawing plays into the locked graphics context at the image's place, scaled to its
// rectangle and flipped with it, the back colour its default paint; a dirty area off both
// edges clips it.
TEST_F(ImageObjectTest, VectorDrawingsPlayThroughTheLockedGraphicsContext) {
    constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
    struct Case {
        const char* what;
        QVRectangle rect;
        bool flip;
        QVRectangle dirty;
        // Rows 1 of an 8 x 8 context, left to right; 0 transparent.
        uint32_t row[8];
    } cases[] = {
        {"actual size", {1, 1, 4, 4}, false, {0, 0, 8, 8}, {0, kRed, kRed, kBlue, kBlue, 0, 0, 0}},
        {"scaled",
         {0, 0, 8, 8},
         false,
         {0, 0, 8, 8},
         {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue}},
        {"flipped", {1, 1, 4, 4}, true, {0, 0, 8, 8}, {0, kBlue, kBlue, kRed, kRed, 0, 0, 0}},
        {"clipped", {0, 0, 8, 8}, false, {3, 1, 3, 3}, {0, 0, 0, kRed, kBlue, kBlue, 0, 0}},
    };
    const std::vector<uint8_t> bytes = HalvesDrawing();
    for (const Case& test : cases) {
        // A new image per case, because flipping changes the image and would otherwise carry over.
        QVImage image;
        ASSERT_TRUE(image.SetEncodedData(bytes.data(), uint32_t(bytes.size())));
        ASSERT_EQ(image.GetRep()->GetType(), kQVImageRepDrawing);
        ASSERT_TRUE(image.SetOwnColor(1, {0xFFFF, 0, 0}, nullptr));
        image.ApplyRect(test.rect);
        if (test.flip) image.Flip(true);
        QVGContextRef graphics = nullptr;
        ASSERT_TRUE(QVGContextCreate(8, 8, true, graphics));
        std::string calls;
        {
            QVContext context(graphics);
            context.SetRecorder(
                [](void* data, const char* line) {
                    std::string& text = *static_cast<std::string*>(data);
                    std::string word = line;
                    text += (text.empty() ? "" : " ") + word.substr(0, word.find(' '));
                },
                &calls);
            image.Draw(context, test.dirty, false, false);
        }
        // The drawing's shapes blend with the card as one layer.
        EXPECT_EQ(calls.rfind("SetFunction SetOpacity Begin", 0), 0u) << test.what;
        // The two calls must be neighbours in the log: while the graphics context is locked, the
        // drawing goes straight to it and records nothing through the control context.
        EXPECT_NE(calls.find("LockGContext UnlockGContext"), std::string::npos)
            << test.what << ": " << calls;
        const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[8 + x], test.row[x]) << test.what << " at " << x;
        QVGContextRelease(graphics);
    }
}

// Keeps what the image hands DrawImage.
struct Seen : QVContext {
    Seen() : QVContext(nullptr) {}
    void DrawImage(const QVImageDescriptor& image, int16_t, int16_t, uint16_t, uint16_t, int16_t,
                   int16_t) override {
        flags = image.flags;
        kind = image.data_kind;
        filter = image.filter;
        centre = image.centre;
        if (image.data != nullptr) bytes.assign(image.data, image.data + image.data_length);
    }
    uint8_t flags = 0xFF;
    int32_t kind = -1;
    int32_t filter = -1;
    QVGRectangle centre = {0, 0, 0, 0};
    std::vector<uint8_t> bytes;
};

// The resize quality picks the filter; a centre rectangle makes the image nine-part and keeps
// the best quality from drawing resampled pixels.
TEST_F(ImageObjectTest, ResizeQualitiesAndCentresReachTheDescriptor) {
    struct Case {
        uint32_t quality;
        bool centre;
        uint8_t flags;
        int32_t filter;
    } cases[] = {
        {0, false, kQVImageDescriptorTransform, kQVGImageFilterNone},
        {1, false, kQVImageDescriptorTransform, kQVGImageFilterMedium},
        {2, false, 0, kQVGImageFilterHigh},
        {2, true, kQVImageDescriptorTransform | kQVImageDescriptorCentre, kQVGImageFilterHigh},
        {0, true, kQVImageDescriptorTransform | kQVImageDescriptorCentre, kQVGImageFilterNone},
    };
    m_image.ApplyRect({0, 0, 6, 4});
    for (const Case& test : cases) {
        m_image.SetResizeQuality(test.quality);
        // The alternative rectangle, with its extreme corner and size, stands for having no
        // centre: the cases using it expect no centre flag in the descriptor.
        m_image.SetCenterRect(test.centre ? QVRectangle{1, 0, 1, 2}
                                          : QVRectangle{-32768, -32768, 65535, 65535});
        Seen context;
        m_image.Draw(context, {0, 0, 6, 4}, false, false);
        EXPECT_EQ(context.flags, test.flags) << test.quality << " " << test.centre;
        EXPECT_EQ(context.filter, test.filter) << test.quality << " " << test.centre;
        if (test.centre) {
            // The centre arrives in the picture's own pixels, not scaled to the 6 by 4 rectangle.
            EXPECT_EQ(context.centre.x, 1);
            EXPECT_EQ(context.centre.y, 0);
            EXPECT_EQ(context.centre.width, 1);
            EXPECT_EQ(context.centre.height, 2);
        }
    }
}

// A printing context gets the image's stored file bytes with the pixels as they are stored and
// their display transform, where the screen draws a resampled copy at the best quality.
TEST_F(ImageObjectTest, PrintingContextsGetTheStoredBytes) {
    QVDataRef data = nullptr;
    ASSERT_TRUE(m_image.GetImageData(data));
    const uint8_t* png = QVDataGetBytePtr(data);
    // Copied into a vector so that the bytes survive the release that follows and can be compared
    // on each pass.
    const std::vector<uint8_t> stored(png, png + QVDataGetLength(data));
    QVValueRelease(data);
    QVImage image;
    ASSERT_TRUE(image.SetEncodedData(stored.data(), uint32_t(stored.size())));
    image.ApplyRect({0, 0, 6, 4});
    // The best quality is chosen because it is the setting at which screen and printer differ: the
    // ordinary and snapshot kinds get resampled pixels with no flags and no file data, the
    // printing kind gets the transform and the PNG.
    image.SetResizeQuality(2);
    for (uint32_t kind : {kQVContextKindOrdinary, kQVContextKindSnapshot, kQVContextKindPrinting}) {
        Seen context;
        context.SetKind(kind);
        image.Draw(context, {0, 0, 6, 4}, false, false);
        bool printing = kind == kQVContextKindPrinting;
        EXPECT_EQ(context.flags, printing ? kQVImageDescriptorTransform : 0) << kind;
        EXPECT_EQ(context.kind, printing ? kQVImageDescriptorDataPNG : kQVImageDescriptorDataNone)
            << kind;
        EXPECT_EQ(context.bytes, printing ? stored : std::vector<uint8_t>()) << kind;
    }
}

// An image shown from a file draws the file's pixels.
TEST_F(ImageObjectTest, AnImageShownFromAFileDrawsItsPixels) {
    QVDataRef data = nullptr;
    ASSERT_TRUE(m_image.GetImageData(data));
    const std::string path = ::testing::TempDir() + "image_object_shown.png";
    {
        // Binary mode keeps newline bytes of the PNG from being translated on some platforms. The
        // scope closes the stream, and so flushes it, before the image opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(QVDataGetBytePtr(data)), QVDataGetLength(data));
    }
    QVValueRelease(data);
    QVImage shown;
    QVStringRef name = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString(path.c_str(), name));
    ASSERT_TRUE(shown.SetFileName(name));
    QVValueRelease(name);
    // Confirms that the image is backed by the file before drawing; otherwise the pixel checks
    // below could not say which path failed.
    ASSERT_TRUE(shown.HasFileRep());
    shown.ApplyRect({1, 1, 3, 2});
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(5, 4, true, graphics));
    {
        QVContext context(graphics);
        shown.Draw(context, {0, 0, 5, 4}, false, false);
    }
    const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    EXPECT_EQ(pixels[5 + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[10 + 3], 0xFF0000FFu);
    QVGContextRelease(graphics);
    // Removed after the drawing, since the image is shown from this file.
    std::remove(path.c_str());
}

// A file name that cannot be opened must still leave something visible. The result of SetFileName
// is ignored because the outcome is judged by what gets drawn.
TEST_F(ImageObjectTest, AnImageWhoseFileCannotBeShownDrawsThePlaceholder) {
    QVImage missing;
    missing.ApplyRect({2, 2, 4, 3});
    QVStringRef name = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString("/no/such/picture.png", name));
    (void)missing.SetFileName(name);
    QVValueRelease(name);
    std::vector<std::string> lines;
    QVContext context(
        [](void* data, const char* line) {
            static_cast<std::vector<std::string>*>(data)->push_back(line);
        },
        &lines);
    missing.DrawIntoContext(context, 0, 0, 4, 3, 2, 2, 4, 3);
    std::string joined;
    // Filters the log to fill style, background and rectangle calls, so other calls in between do
    // not matter. The expected text ends with background and fill style being set again after the
    // rectangle.
    for (const std::string& line : lines)
        if (line.rfind("SetFillStyle", 0) == 0 || line.rfind("FillRect", 0) == 0 ||
            line.rfind("SetBackground", 0) == 0)
            joined += (joined.empty() ? "" : "; ") + line;
    // The back colour (a solid one here), stippled opaquely over white.
    EXPECT_EQ(joined,
              "SetFillStyle 0; SetBackground 65535,65535,65535; SetFillStyle 3; FillRect 2,2,4,3; "
              "SetBackground 0,0,0; SetFillStyle 0");
}

// The destroy call frees both the row and the context block, so nothing is freed here after it.
// The later calls cover a context without a row and a null context, both of which it must accept.
TEST_F(ImageObjectTest, TheCompositorDestroyFreesItsRow) {
    void* block = nullptr;
    ASSERT_TRUE(QVMemoryNew(sizeof(QVTileCacheSoftwareCompositorContext), block));
    auto* compositor = static_cast<QVTileCacheSoftwareCompositorContext*>(block);
    void* row = nullptr;
    ASSERT_TRUE(QVMemoryAllocate(64, row));
    compositor->solid_row = static_cast<uint32_t*>(row);
    QVTileCacheSoftwareCompositorDestroy(compositor);
    ASSERT_TRUE(QVMemoryNew(sizeof(QVTileCacheSoftwareCompositorContext), block));
    static_cast<QVTileCacheSoftwareCompositorContext*>(block)->solid_row = nullptr;
    QVTileCacheSoftwareCompositorDestroy(block);
    QVTileCacheSoftwareCompositorDestroy(nullptr);
}

// A display that keeps what it was asked to make a cursor of.
class CursorDisplay : public QVDisplay {
public:
    QVCursor* MakeCursor(const QVGRaster* image, int16_t hot_x, int16_t hot_y) override {
        made_width = image->width;
        made_height = image->height;
        made_hot_x = hot_x;
        made_hot_y = hot_y;
        // Reads the first pixel during the call and keeps no pointer to the raster, whose lifetime
        // belongs to the caller.
        corner = static_cast<const uint32_t*>(image->pixels)[0];
        return &cursor;
    }
    QVCursor cursor = {kQVStandardCursorCount, false, kQVCursorKindMade, 1};
    uint32_t made_width = 0, made_height = 0;
    int16_t made_hot_x = -1, made_hot_y = -1;
    uint32_t corner = 0;
};

TEST_F(ImageObjectTest, TheImageObjectMakesItsCursor) {
    CursorDisplay display;
    QVImage empty;
    // An image with no content yields null without asking the display, as the untouched width
    // confirms.
    EXPECT_EQ(empty.CreateCursor(display), nullptr);
    EXPECT_EQ(display.made_width, 0u);

    QVImage image;
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(200, 100, bitmap));
    for (uint32_t i = 0; i < 200 * 100; ++i)
        bitmap->data[i] = 0xFF102030;
    QVImageBitmapCheckTransparency(bitmap);
    ASSERT_TRUE(image.SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    // Hot spots scale with the image and are truncated. Fitting 200 into 128 is a factor of 0.64:
    // the height becomes 64, 150 becomes 96, and 80 becomes 51.2, kept as 51. Fitting into 32 is
    // 0.16, and 150 becomes 24.
    image.SetHotSpot(150, 80);
    QVCursorSettings saved = gQVCursorSettings;
    gQVCursorSettings = kColour;
    EXPECT_EQ(image.CreateCursor(display), &display.cursor);
    EXPECT_EQ(display.made_width, 128u);
    EXPECT_EQ(display.made_height, 64u);
    EXPECT_EQ(display.made_hot_x, 96);
    EXPECT_EQ(display.made_hot_y, 51);
    EXPECT_EQ(display.corner, 0xFF102030u);
    gQVCursorSettings = kBlackAndWhite;
    EXPECT_EQ(image.CreateCursor(display), &display.cursor);
    EXPECT_EQ(display.made_width, 32u);
    EXPECT_EQ(display.made_hot_x, 24);
    // Without colour the dark 0x102030 turns into opaque black.
    EXPECT_EQ(display.corner, 0xFF000000u);
    gQVCursorSettings = saved;
}

}  // namespace
