// The image on a card: its animation driven by the timed messages it posts itself, hit testing
// through its pixels and the objects that show it.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "graphics/image.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Frames of 1 x 1 pixel whose durations are 10, 20, 30 ... milliseconds.
class FramesRep : public QVImageRep {
public:
    explicit FramesRep(uint32_t count) : m_count(count) {}
    uint32_t GetType() override { return kQVImageRepBytes; }
    uint32_t GetFrameCount() override { return m_count; }
    bool GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds) override {
        if (frame >= m_count) return false;
        r_milliseconds = 10 * (frame + 1);
        return true;
    }
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        r_width = r_height = 1;
        return true;
    }

private:
    uint32_t m_count;
};

class ImageAnimationTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        image = Place(card, new QVImage, "movie");
    }
    void Show(uint32_t frames) {
        // Representations go back to the engine's allocator when released.
        void* block = nullptr;
        ASSERT_TRUE(QVMemoryNew(sizeof(FramesRep), block));
        QVImageRep* rep = new (block) FramesRep(frames);
        image->SetRep(rep);
        rep->Release();
    }
    // The image's pending "internal" messages.
    uint32_t Pending() {
        uint32_t count = 0;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage message = gQVDisplay->GetPending(i);
            count += message.object != nullptr && message.object->Get() == image &&
                     QVNameIsEqualToCaseless(message.message, gQVNameInternal);
        }
        return count;
    }
    // The frames shown by delivering the timed message until none is pending (at most 12).
    std::string Play() {
        std::string shown = std::to_string(image->GetCurrentFrame());
        for (int i = 0; i < 12 && Pending() != 0; ++i) {
            gQVDisplay->CancelPendingMessages(image, gQVNameInternal);
            image->Timer(gQVNameInternal, nullptr);
            shown += " " + std::to_string(image->GetCurrentFrame());
        }
        return shown;
    }
    QVCard* card = nullptr;
    QVImage* image = nullptr;
};

TEST_F(ImageAnimationTest, RepeatCountsAndPalindromes) {
    struct Case {
        int32_t repeat_count;
        bool palindrome;
        const char* frames;
    };
    const Case kCases[] = {
        {0, false, "0"},
        {1, false, "0 1 2 3 3"},
        {2, false, "0 1 2 3 0 1 2 3 3"},
        {-1, false, "0 1 2 3 0 1 2 3 0 1 2 3 0"},
        {-1, true, "0 1 2 3 2 1 0 1 2 3 2 1 0"},
        {2, true, "0 1 2 3 2 1 0 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.frames);
        Show(4);
        image->SetCurrentFrame(0);
        image->SetFlags(c.palindrome, kQVImageFlagPalindrome);
        image->SetRepeatCount(c.repeat_count);
        image->StartPendingAnimation();
        // Arming: an open image restarts at the next frame and posts its message; a closed one
        // is started here the way its first draw starts it.
        ASSERT_TRUE(image->OpenRep());
        image->StartPendingAnimation();
        if (c.repeat_count == 0) {
            image->Timer(gQVNameInternal, nullptr);
            EXPECT_EQ(image->GetCurrentFrame(), 0u);
        } else {
            EXPECT_EQ(Pending(), 1u);
            EXPECT_EQ(Play(), c.frames);
        }
        image->CloseRep();
        EXPECT_EQ(Pending(), 0u);
        Show(1);
    }
}

// Repeats left start at 0: a message arriving before the animation was armed does nothing, and
// neither does one for a single frame.
TEST_F(ImageAnimationTest, MessagesBeforeArmingDoNothing) {
    Show(4);
    image->Timer(gQVNameInternal, nullptr);
    EXPECT_EQ(image->GetCurrentFrame(), 0u);
    EXPECT_EQ(Pending(), 0u);
    Show(1);
    image->SetRepeatCount(-1);
    image->Timer(gQVNameInternal, nullptr);
    EXPECT_EQ(image->GetCurrentFrame(), 0u);
    EXPECT_EQ(Pending(), 0u);
}

// Frames are clamped to the picture's count, and a stack that holds its images' frames keeps
// them where they are.
TEST_F(ImageAnimationTest, FramesClampAndAStackCanHoldThem) {
    Show(4);
    image->SetCurrentFrame(9);
    EXPECT_EQ(image->GetCurrentFrame(), 3u);
    stack->SetStateFlags(true, kQVStackStateNoFrameChanges);
    image->SetCurrentFrame(1);
    EXPECT_EQ(image->GetCurrentFrame(), 3u);
    stack->SetStateFlags(false, kQVStackStateNoFrameChanges);
    image->SetCurrentFrame(1);
    EXPECT_EQ(image->GetCurrentFrame(), 1u);
}

// Opening arms the animation for the next draw; the repeat count restarts it when open.
TEST_F(ImageAnimationTest, OpeningArmsAndRepeatCountRestarts) {
    Show(3);
    image->ApplyRepGeometry();
    EXPECT_EQ(image->GetRepeatCount(), -1);
    ASSERT_TRUE(image->OpenRep());
    EXPECT_EQ(Pending(), 0u);
    image->StartPendingAnimation();
    EXPECT_EQ(Pending(), 1u);
    image->StartPendingAnimation();  // once only
    EXPECT_EQ(Pending(), 1u);
    image->CloseRep();
    EXPECT_EQ(Pending(), 0u);

    ASSERT_EQ(image->Open(), 1u);
    image->SetRepeatCount(2);
    EXPECT_EQ(image->GetCurrentFrame(), 1u);
    EXPECT_EQ(Pending(), 1u);
    EXPECT_EQ(image->GetRepeatsLeft(), 2);
    image->Close();
}

// A point over a fully transparent pixel misses unless the image is selected; a larger query
// hits on any overlap; a turned picture is looked up through its transform.
TEST_F(ImageAnimationTest, HitsFollowThePixels) {
    QVImageBitmap* bitmap = nullptr;
    Made(QVImageBitmapCreate(2, 2, bitmap));
    QVImageBitmapFill(bitmap, 0xFF00FF00);
    bitmap->data[0] = 0x00000000;
    QVImageBitmapCheckTransparency(bitmap);
    image->SetRect({10, 10, 2, 2});
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    struct Case {
        int16_t x, y;
        uint16_t w, h;
        bool hit;
    };
    const Case kCases[] = {
        {10, 10, 1, 1, false}, {11, 10, 1, 1, true}, {10, 11, 1, 1, true}, {12, 10, 1, 1, false},
        {9, 10, 1, 1, false},  {10, 10, 2, 2, true}, {0, 0, 5, 5, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(image->HitTest({c.x, c.y, c.w, c.h}), c.hit) << c.x << "," << c.y;
    image->SetStateFlags(true, kQVObjectStateSelected);
    EXPECT_TRUE(image->HitTest({10, 10, 1, 1}));
    image->SetStateFlags(false, kQVObjectStateSelected);

    // Turned by 180 and held in its rectangle (turned, it would round up to 3 x 3): the
    // transparent pixel is now the bottom right one.
    image->SetFlags(true, kQVObjectFlagLockLocation);
    ASSERT_TRUE(image->SetAngle(180));
    ASSERT_EQ(image->GetRect().width, 2);
    EXPECT_TRUE(image->HitTest({10, 10, 1, 1}));
    EXPECT_FALSE(image->HitTest({11, 11, 1, 1}));
}

// An object that shows the image and answers whether it still does.
class Viewer : public QVCard {
public:
    bool ImageSourceChanged(QVObject* image, bool going_away) override {
        told.push_back(going_away ? "gone" : "changed");
        seen = image;
        return keeps;
    }
    std::vector<std::string> told;
    QVObject* seen = nullptr;
    bool keeps = true;
};

TEST_F(ImageAnimationTest, ReferrersHearOfChangesUntilTheyLetGo) {
    Viewer keeping, leaving;
    leaving.keeps = false;
    image->AddReferrer(&keeping);
    image->AddReferrer(&leaving);
    image->AddReferrer(&keeping);  // once, moved to the front
    Show(2);
    EXPECT_EQ(keeping.told, std::vector<std::string>{"changed"});
    EXPECT_EQ(leaving.told, std::vector<std::string>{"changed"});
    EXPECT_EQ(keeping.seen, image);
    image->SetCurrentFrame(1);
    EXPECT_EQ(keeping.told.size(), 2u);
    EXPECT_EQ(leaving.told.size(), 1u);  // it let go
    // A referrer that is gone is dropped without being asked.
    {
        Viewer brief;
        image->AddReferrer(&brief);
        brief.ClearReferences();
    }
    // A turn that changes the size tells them of both.
    ASSERT_TRUE(image->SetAngle(90));
    size_t told = keeping.told.size();
    EXPECT_EQ(told, 4u);
    // A new size is news to them; a move is not.
    QVRectangle rect = image->GetRect();
    image->SetRect({int16_t(rect.x + 5), rect.y, rect.width, rect.height});
    EXPECT_EQ(keeping.told.size(), told);
    image->SetRect({rect.x, rect.y, uint16_t(rect.width + 1), rect.height});
    EXPECT_EQ(keeping.told.size(), told + 1);
    (void)card->RemoveControl(image, true);
    (void)stack->RemoveControl(image);
    delete image;
    image = nullptr;
    EXPECT_EQ(keeping.told.back(), "gone");
    EXPECT_EQ(keeping.told.size(), told + 2);
}

// The paint tools' images come from images 108, 102 and 134 of the open stacks at start-up:
// frame 0 with the hot spot; a tool whose image is missing or has no pixels draws with none.
TEST_F(ImageAnimationTest, PaintImagesComeFromTheStacksImages) {
    QVImageBitmap* bitmap = nullptr;
    Made(QVImageBitmapCreate(3, 2, bitmap));
    QVImageBitmapFill(bitmap, 0xFF112233);
    QVImageBitmapCheckTransparency(bitmap);
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    image->SetId(108);
    image->SetHotSpot(2, 1);
    QVImageLoadPaintImages();
    const QVImagePaintImage* brush = QVImageGetPaintImage(2);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(brush->image, nullptr);
    EXPECT_EQ(QVGImageGetWidth(brush->image), 3u);
    EXPECT_EQ(brush->hot_x, 2);
    EXPECT_EQ(brush->hot_y, 1);
    ASSERT_NE(QVImageGetPaintImage(7), nullptr);
    EXPECT_EQ(QVImageGetPaintImage(7)->image, nullptr);
    EXPECT_EQ(QVImageGetPaintImage(5), nullptr);
    // An image set as the spray later takes that slot.
    image->SetAsPaintCursor(295);
    EXPECT_EQ(QVGImageGetHeight(QVImageGetPaintImage(25)->image), 2u);
    QVImageReleasePaintImages();
    EXPECT_EQ(QVImageGetPaintImage(2)->image, nullptr);
    EXPECT_EQ(QVImageGetPaintImage(25)->image, nullptr);
}

// A display that hands out numbered cursors and notes the handles it destroys.
class CursorCountingDisplay : public QVDisplay {
public:
    QVCursor* MakeCursor(const QVGRaster* image, int16_t hot_x, int16_t hot_y) override {
        asked.push_back({int32_t(image->width), int32_t(image->height), hot_x, hot_y});
        return new (std::nothrow)
            QVCursor{kQVStandardCursorCount, false, kQVCursorKindMade, ++made};
    }
    void FreeCursor(QVCursor* cursor) override {
        if (cursor == nullptr) return;
        if (cursor->kind == kQVCursorKindMade && cursor->value != 0) freed.push_back(cursor->value);
        cursor->value = 0;
        QVDisplay::FreeCursor(cursor);
    }
    std::vector<std::vector<int32_t>> asked;
    uintptr_t made = 0;
    std::vector<uintptr_t> freed;
};

// Each paint tool's cursor table entry (brush 2, spray 3, eraser 4) is made from its image; an
// image without pixels leaves the entry as it was, and a replaced cursor is destroyed.
TEST_F(ImageAnimationTest, PaintImagesMakeTheToolsCursors) {
    QVImageBitmap* bitmap = nullptr;
    Made(QVImageBitmapCreate(3, 2, bitmap));
    QVImageBitmapFill(bitmap, 0xFF112233);
    QVImageBitmapCheckTransparency(bitmap);
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    image->SetId(108);
    image->SetHotSpot(2, 1);
    auto* empty = Place(card, new QVImage, "empty");

    QVDisplay* neutral = gQVDisplay;
    QVCursorSettings saved = gQVCursorSettings;
    {
        CursorCountingDisplay display;
        gQVDisplay = &display;
        gQVCursorSettings = {128, true, true};
        auto entry = [&](uint32_t index) { return display.GetStandardCursor(index)->value; };
        uintptr_t eraser = entry(4);
        QVImageLoadPaintImages();
        EXPECT_EQ(display.asked, (std::vector<std::vector<int32_t>>{{3, 2, 2, 1}}));
        EXPECT_EQ(entry(2), 1u);
        EXPECT_EQ(display.GetStandardCursor(2)->kind, uint32_t(kQVCursorKindMade));
        EXPECT_EQ(entry(4), eraser);
        image->SetAsPaintCursor(295);
        EXPECT_EQ(entry(3), 2u);
        image->SetAsPaintCursor(277);
        EXPECT_EQ(entry(2), 3u);
        EXPECT_EQ(display.freed, std::vector<uintptr_t>{1});
        empty->SetAsPaintCursor(282);
        EXPECT_EQ(entry(4), eraser);
        EXPECT_EQ(display.made, 3u);
        QVImageReleasePaintImages();
        gQVDisplay = neutral;
    }
    gQVCursorSettings = saved;
}

// The shape of an image is its pixels: a mask with transparency, its rectangle when opaque, and
// the drawn rectangle with a border or without pixels.
TEST_F(ImageAnimationTest, ShapesAreThePixels) {
    QVObjectShape shape{};
    ASSERT_TRUE(image->GetShape(shape));
    EXPECT_EQ(shape.kind, uint32_t(kQVObjectShapeDrawnRect));
    image->ReleaseShape(shape);
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        QVImageBitmap* bitmap = nullptr;
        Made(QVImageBitmapCreate(2, 2, bitmap));
        QVImageBitmapFill(bitmap, 0xFF00FF00);
        if (transparent) bitmap->data[0] = 0;
        QVImageBitmapCheckTransparency(bitmap);
        image->SetRect({10, 20, 2, 2});
        ASSERT_TRUE(image->SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        ASSERT_TRUE(image->GetShape(shape));
        if (transparent) {
            EXPECT_EQ(shape.kind, uint32_t(kQVObjectShapeMask));
            ASSERT_NE(shape.mask, nullptr);
            EXPECT_EQ(shape.mask->data[0] >> 24, 0u);
            EXPECT_EQ(shape.mask_x, 10);
            EXPECT_EQ(shape.mask_y, 20);
        } else {
            EXPECT_EQ(shape.kind, uint32_t(kQVObjectShapeOpaqueRect));
            EXPECT_EQ(shape.opaque_rectangle.width, 2);
        }
        image->ReleaseShape(shape);
        // Released, the bitmap can be lent again.
        QVImageBitmap* again = nullptr;
        ASSERT_TRUE(image->LockBitmap(true, true, again));
        image->UnlockBitmap(again);
    }
    image->SetFlags(true, kQVObjectFlagShowBorder);
    ASSERT_TRUE(image->GetShape(shape));
    EXPECT_EQ(shape.kind, uint32_t(kQVObjectShapeDrawnRect));
    image->ReleaseShape(shape);
}

// Reopened, an open image is open as often as before with its pixels opened, and keeps its
// flags and selection.
TEST_F(ImageAnimationTest, ReopeningKeepsFlagsAndSelection) {
    QVImageBitmap* bitmap = nullptr;
    Made(QVImageBitmapCreate(2, 2, bitmap));
    QVImageBitmapFill(bitmap, 0xFF00FF00);
    QVImageBitmapCheckTransparency(bitmap);
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    image->Reopen(false, false);  // closed: nothing
    EXPECT_EQ(image->GetOpenCount(), 0u);
    ASSERT_EQ(image->Open(), 1u);
    ASSERT_EQ(image->Open(), 2u);
    EXPECT_FALSE(image->IsRepOpen());
    image->SetStateFlags(true, kQVObjectStateSelected);
    image->Reopen(false, true);
    EXPECT_EQ(image->GetOpenCount(), 2u);
    EXPECT_TRUE(image->IsRepOpen());
    EXPECT_EQ(image->GetFlags() & (uint32_t{kQVImageFlagAlwaysBuffer} | kQVObjectFlagLockLocation),
              0u);
    EXPECT_NE(image->GetState() & kQVObjectStateSelected, 0u);
    image->SetStateFlags(false, kQVObjectStateSelected);
    image->Close();
    image->Close();
}

}  // namespace
