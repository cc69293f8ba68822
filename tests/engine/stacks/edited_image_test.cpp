// The edited image's selection reached by the copy, cut and delete statements and by the
// stack's editing keys; without an edited image they act on the selected objects, and the paste
// keys paste the clipboard through the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/image.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "foundation/data.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Both colours are fully opaque, so premultiplying leaves them unchanged and they compare equal on
// the clipboard and in the image.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
constexpr uint32_t kKeyBackSpace = 0xFF08, kKeyCopy = 0x1004FF02, kKeyCut = 0x1004FF03,
                   kKeyPaste = 0x1004FF04, kKeyInsert = 0xFF63;
constexpr uint32_t kShift = 1;

class EditedImageTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        doc = NewMainStack("Doc");
        QVCard* card = AddCard(doc, "one");
        image = Place(card, new QVImage, "picture");
        // Two units by one, the size of the bitmap that Reset makes, so the picture is shown
        // unscaled.
        image->ApplyRect({10, 10, 2, 1});
        ASSERT_EQ(doc->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
        ASSERT_NE(gQVClipboard, nullptr);
    }
    void TearDown() override {
        // The handle is global, so it is cleared before the base class takes down the stacks that
        // hold the image.
        QVObjectHandleClear(gQVEditedImage);
        CardTest::TearDown();
    }

    // Red then blue, edited from the start, its right pixel selected.
    void Reset() {
        QVImageBitmap* bitmap = nullptr;
        Made(QVImageBitmapCreate(2, 1, bitmap));
        bitmap->data[0] = kRed;
        bitmap->data[1] = kBlue;
        // Runs after the pixels are written, since the answer depends on their alpha values.
        QVImageBitmapCheckTransparency(bitmap);
        EXPECT_TRUE(image->SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        ASSERT_TRUE(image->StartEditing());
        // The selection starts at x 1 and is one pixel wide, so it covers the blue pixel and
        // leaves the red one out.
        image->SetSelection({1, 0, 1, 1});
        ASSERT_TRUE(gQVClipboard->Lock());
        // An empty clipboard lets the delete cases show that they copied nothing. The ASSERTs here
        // return from Reset alone, so callers check HasFatalFailure.
        EXPECT_TRUE(gQVClipboard->Clear());
        EXPECT_TRUE(gQVClipboard->Unlock());
    }

    // The pixels of the PNG on the clipboard.
    static std::vector<uint32_t> Clipped() {
        std::vector<uint32_t> pixels;
        QVAutoDataRef data;
        if (!gQVClipboard->Lock()) return pixels;
        bool fetched = gQVClipboard->CopyAsPNG(data.Out());
        EXPECT_TRUE(gQVClipboard->Unlock());
        if (!fetched) return pixels;
        QVMemoryIOHandle stream(QVDataGetBytePtr(data), QVDataGetLength(data));
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (QVImageDecodeFrames(&stream, frames, count) && count != 0) {
            // Decoded straight; the image keeps its pixels premultiplied.
            QVImageBitmapPremultiply(frames[0].bitmap);
            const QVImageBitmap* frame = frames[0].bitmap;
            // The pixels are copied out before the frames are freed, as the bitmap belongs to
            // them.
            pixels.assign(frame->data, frame->data + frame->width * frame->height);
            QVImageFramesFree(frames, count);
        }
        return pixels;
    }

    // A failed lock gives an empty list, which matches no expected value, as those have two pixels
    // each.
    std::vector<uint32_t> Pixels() {
        QVImageBitmap* bitmap = nullptr;
        std::vector<uint32_t> pixels;
        if (!image->LockBitmap(true, true, bitmap)) return pixels;
        pixels.assign(bitmap->data, bitmap->data + bitmap->width * bitmap->height);
        image->UnlockBitmap(bitmap);
        return pixels;
    }

    QVStack* doc = nullptr;
    QVImage* image = nullptr;
};

TEST_F(EditedImageTest, StatementsAndKeysReachTheSelection) {
    struct Case {
        const char* what;
        const char* script;  // else the key
        uint32_t key;
        std::vector<uint32_t> clipped;
        // A removed pixel is left as 0, fully transparent, so a cut turns {red, blue} into {red,
        // 0}.
        std::vector<uint32_t> left;
    } cases[] = {
        {"copy", "copy", 0, {kBlue}, {kRed, kBlue}},
        {"cut", "cut", 0, {kBlue}, {kRed, 0}},
        {"delete", "delete", 0, {}, {kRed, 0}},
        {"the copy key", nullptr, kKeyCopy, {kBlue}, {kRed, kBlue}},
        {"the cut key", nullptr, kKeyCut, {kBlue}, {kRed, 0}},
        {"the backspace key", nullptr, kKeyBackSpace, {}, {kRed, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        if (HasFatalFailure()) return;
        if (doc->GetUpdateRegion() != nullptr) {
            // Reset has just changed the image and may have left an area waiting for redraw.
            // Emptying the region, and noting the counter below, ties the redraw check to the
            // command alone.
            EXPECT_TRUE(QVGRegionSetEmpty(doc->GetUpdateRegion()));
        }
        auto* window = static_cast<QVWindow*>(doc->GetWindowRecord());
        ASSERT_NE(window, nullptr);
        uint32_t invalidations = window->invalidations;
        if (c.script != nullptr) {
            EXPECT_EQ(RunForErrorCodes(doc, c.script), "");
        } else {
            EXPECT_TRUE(doc->KeyDown(kQVEmptyString, c.key));
        }
        EXPECT_EQ(Clipped(), c.clipped);
        EXPECT_EQ(Pixels(), c.left);
        // A change of pixels redraws the image: waiting in the update region after a key,
        // pushed to the window after a statement.
        bool changed = c.left[1] != kBlue;
        bool redrawn =
            !QVGRegionIsEmpty(doc->GetUpdateRegion()) || window->invalidations != invalidations;
        EXPECT_EQ(redrawn, changed);
    }
}

// The selection ends when the tool changes; a deleted image is edited no more, and the
// statements act on the selected objects again.
TEST_F(EditedImageTest, WithoutAnEditedImageTheObjectsAreCopied) {
    Reset();
    if (HasFatalFailure()) return;
    QVGetEditedImage()->EndSelection();
    EXPECT_FALSE(image->HasSelection());
    EXPECT_EQ(RunForErrorCodes(doc, "copy"), "");
    // Without a selection, copy takes the whole edited image, so both pixels arrive instead of
    // just the blue one.
    EXPECT_EQ(Clipped(), (std::vector<uint32_t>{kRed, kBlue}));
    EXPECT_EQ(QVGetEditedImage(), image);

    ASSERT_TRUE(gQVClipboard->Lock());
    EXPECT_TRUE(gQVClipboard->Clear());
    EXPECT_TRUE(gQVClipboard->Unlock());
    // The image is now also a selected object. Once the edited-image handle is cleared, the same
    // statement puts an object on the clipboard rather than pixels.
    gQVSelection.Add(image, false);
    QVObjectHandleClear(gQVEditedImage);
    EXPECT_EQ(QVGetEditedImage(), nullptr);
    EXPECT_EQ(RunForErrorCodes(doc, "copy"), "");
    ASSERT_TRUE(gQVClipboard->Lock());
    EXPECT_TRUE(gQVClipboard->HasObjects());
    EXPECT_TRUE(gQVClipboard->Unlock());
    EXPECT_EQ(Pixels(), (std::vector<uint32_t>{kRed, kBlue}));
    // The selection is global and would otherwise reach into the next test.
    gQVSelection.Clear(false);
}

// A copied button comes back as a new button on the top stack's card, in the pointer tool only.
TEST_F(EditedImageTest, ThePasteKeysPasteTheClipboardsObjects) {
    QVObjectHandleClear(gQVEditedImage);
    QVButton* button = Place(doc->GetCurrentCard(), new QVButton, "copied");
    gQVSelection.Add(button, false);
    ASSERT_TRUE(gQVSelection.Copy());
    // The copy is on the clipboard by now; the original is deselected so that it plays no part in
    // the pastes.
    gQVSelection.Clear(false);
    QVCard* card = doc->GetCurrentCard();
    ASSERT_NE(card, nullptr);
    // The count comes back through the reference argument, so the return value is dropped on
    // purpose.
    auto buttons = [card] {
        uint32_t count = 0;
        (void)card->CountObjects(kQVObjectKindButton, 0, nullptr, count, false);
        return count;
    };
    struct Case {
        const char* what;
        uint32_t key;
        uint32_t modifiers;
        uint32_t tool;
        bool pasted;
    } cases[] = {
        {"the paste key", kKeyPaste, 0, kQVToolPointer, true},
        {"shift and insert", kKeyInsert, kShift, kQVToolPointer, true},
        {"the paste key in the browse tool", kKeyPaste, 0, kQVToolBrowse, false},
    };
    const uint32_t saved_tool = gQVCurrentTool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t before = buttons();
        gQVCurrentTool = c.tool;
        gQVModifierState = c.modifiers;
        // In these cases KeyDown's answer says whether the paste happened: in the browse tool the
        // key is not taken and the button count stays the same.
        EXPECT_EQ(doc->KeyDown(kQVEmptyString, c.key), c.pasted);
        gQVModifierState = 0;
        EXPECT_EQ(buttons(), before + (c.pasted ? 1 : 0));
        // Each case starts with nothing selected, whatever the paste before it left.
        gQVSelection.Clear(false);
    }
    gQVCurrentTool = saved_tool;
}

}  // namespace
