/*
 * Exercises an image object holding a 3 by 2 bitmap: its drag-image DIBs, its PNG data, copy and
 * cut through the clipboard, and drawing into a graphics context; the last test destroys
 * compositor contexts. The fixture sets the same bitmap before each test. The clipboard test swaps
 * two globals for its own, locks the clipboard around direct access to it, and puts the saved
 * globals back at the end.
 */
#include "engine/images/image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/images/clipboard_dib.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/io_handle.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

class ImageObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, bitmap));
        // Index 1 is clear, index 2 is partly transparent, and index 3 is the very colour that the
        // keyed DIB uses to mark clear pixels.
        const uint32_t pixels[6] = {0xFFFF0000, 0x00000000, 0x80400000,
                                    0xFF010101, 0xFF00FF00, 0xFF0000FF};
        std::memcpy(bitmap->data, pixels, sizeof pixels);
        QVImageBitmapCheckTransparency(bitmap);
        m_image.SetBitmap(bitmap);
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // Constructed with the fixture and destroyed with it, so its constructor runs before SetUp and
    // its destructor after TearDown, outside the span in which the libraries are initialised.
    QVImage m_image{7};
};

// memcpy reads the field whatever its alignment. The value is in host byte order, which agrees
// with a DIB's fields on a little-endian machine.
uint32_t U32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

TEST_F(ImageObjectTest, DragImagesAreVersionFourDIBsOrKeyedOpaqueOnes) {
    QVDataRef data = nullptr;
    ASSERT_TRUE(m_image.CopyDragImageDIB(kQVWindowsVersionXP, data));
    const uint8_t* dib = QVDataGetBytePtr(data);
    // 108 bytes of version 4 header and six 32-bit pixels. The negative height at offset 8 marks
    // rows stored top to bottom. Offset 40 holds the red mask and 52 the alpha mask, so partial
    // opacity survives: 0x80400000 is stored unchanged.
    ASSERT_EQ(QVDataGetLength(data), 108u + 24);
    EXPECT_EQ(U32(dib), 108u);
    EXPECT_EQ(int32_t(U32(dib + 8)), -2);
    EXPECT_EQ(dib[14], 32);
    EXPECT_EQ(U32(dib + 40), 0xFF0000u);
    EXPECT_EQ(U32(dib + 52), 0xFF000000u);
    EXPECT_EQ(U32(dib + 108 + 8), 0x80400000u);
    QVValueRelease(data);

    // For this version the DIB has the plain 40-byte header with no alpha mask, so a key colour
    // stands for clear pixels. A real pixel of that colour is moved to 0xFF020202 to stay visible,
    // and the partly transparent one becomes opaque with its colour as it was.
    ASSERT_TRUE(m_image.CopyDragImageDIB(0x50000, data));
    dib = QVDataGetBytePtr(data);
    ASSERT_EQ(QVDataGetLength(data), 40u + 24);
    EXPECT_EQ(U32(dib), 40u);
    EXPECT_EQ(U32(dib + 40 + 4), 0xFF010101u);   // transparent: the key colour
    EXPECT_EQ(U32(dib + 40 + 12), 0xFF020202u);  // what would equal the key
    EXPECT_EQ(U32(dib + 40 + 8), 0xFF400000u);
    QVValueRelease(data);
}

TEST_F(ImageObjectTest, ImageDataIsTheBitmapAsPNG) {
    QVDataRef data = nullptr;
    ASSERT_TRUE(m_image.GetImageData(data));
    ASSERT_TRUE(QVImageDataIsPNG(QVDataGetBytePtr(data), QVDataGetLength(data)));
    QVMemoryIOHandle stream(QVDataGetBytePtr(data), QVDataGetLength(data));
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageDecodeFrames(&stream, frames, count));
    EXPECT_EQ(frames[0].image->data[0], 0xFFFF0000u);
    EXPECT_EQ(frames[0].image->data[2], 0x80400000u);
    EXPECT_EQ(frames[0].image->data[5], 0xFF0000FFu);
    QVImageFramesFree(frames, count);

    // An image made from data hands the same bytes back.
    QVImage other(8);
    ASSERT_TRUE(other.SetData(data));
    QVDataRef again = nullptr;
    ASSERT_TRUE(other.GetImageData(again));
    // Compares the references, not the contents: the very object given to SetData comes back, with
    // no second encoding.
    EXPECT_EQ(again, data);
    QVValueRelease(again);
}

// With no part selected the whole image goes to the clipboard as PNG, replacing what it held;
// a cut then leaves transparent pixels, and without a clipboard nothing is copied or cut.
TEST_F(ImageObjectTest, CopyAndCutPutTheImageOnTheClipboard) {
    QVClipboard* saved = gQVClipboard;
    gQVClipboard = nullptr;
    EXPECT_FALSE(m_image.CutSelection());
    // Images go on with the DIB of their first frame, which the object model hands over.
    QVClipboardImageCalls saved_calls = gQVClipboardImageCalls;
    gQVClipboardImageCalls = {QVImageDataCopyDIB};
    gQVClipboard = QVClipboard::CreateSelectionClipboard();
    ASSERT_NE(gQVClipboard, nullptr);
    ASSERT_TRUE(gQVClipboard->Lock());
    QVDataRef pickles = nullptr;
    ASSERT_TRUE(QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>("x"), 1, pickles));
    ASSERT_TRUE(gQVClipboard->AddObjects(pickles));
    QVValueRelease(pickles);
    gQVClipboard->Unlock();

    ASSERT_TRUE(m_image.CopySelection());
    QVDataRef data = nullptr;
    ASSERT_TRUE(gQVClipboard->Lock());
    EXPECT_TRUE(gQVClipboard->HasPNG());
    EXPECT_FALSE(gQVClipboard->HasObjects());
    gQVClipboard->Unlock();

    ASSERT_TRUE(m_image.CutSelection());
    ASSERT_TRUE(gQVClipboard->Lock());
    // The result is kept and asserted after Unlock, because a failing ASSERT returns at once and
    // would leave the clipboard locked.
    bool fetched = gQVClipboard->CopyAsPNG(data);
    gQVClipboard->Unlock();
    ASSERT_TRUE(fetched);
    QVMemoryIOHandle stream(QVDataGetBytePtr(data), QVDataGetLength(data));
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageDecodeFrames(&stream, frames, count));
    EXPECT_EQ(frames[0].image->data[0], 0xFFFF0000u);  // the pixels before the cut
    QVImageFramesFree(frames, count);
    QVValueRelease(data);
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(m_image.LockBitmap(false, bitmap));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(bitmap->data[i], 0u) << i;
    m_image.UnlockBitmap(bitmap);
    gQVClipboard->Release();
    gQVClipboard = saved;
    gQVClipboardImageCalls = saved_calls;
}

TEST_F(ImageObjectTest, DrawAtDrawsThroughTheControlContext) {
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(4, 4, true, graphics));
    {
        // The inner block ends the control context before the pixels are read and the graphics
        // context beneath it is released.
        QVContext context(graphics);
        context.SetOpacity(255);
        m_image.DrawAt(context, 0, 0, 3, 2, 1, 1, 3, 2);
    }
    const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    // The picture lands at (1, 1) of the 4 by 4 target: its first pixel at row 1, column 1, index
    // 5, and its last at row 2, column 3, index 11.
    EXPECT_EQ(pixels[4 + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[8 + 3], 0xFF0000FFu);
    QVGContextRelease(graphics);
}

// The destroy calls return nothing to check; they cover a context with a row, one whose row is
// null, and a null context. The block goes with the context, so a new one is allocated for the
// second call.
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

}  // namespace
