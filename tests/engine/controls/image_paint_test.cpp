// The paint tools through an image on a card: presses, moves and releases reach the edited
// bitmap, paint steps undo through the engine's undo list, select all hands the tool back at a
// press outside, and one image of the engine holds a selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

constexpr uint32_t kGrey = 0xFF808080;

class ImagePaintTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        stack->SetRect({0, 0, 200, 100});
        card = AddCard<RecordingCard>(stack, "one");
        card->SetRect({0, 0, 200, 100});
        stack->SetMode(1);
        (void)stack->Open();
        first = Grey("I", {10, 10, 8, 4});
        second = Grey("J", {40, 10, 8, 4});
        pen_ = gQVPenColor;
        grid_ = gQVGrid;
        gQVPenColor = {0, 0xFFFF, 0};
        // Points land where they are pressed.
        gQVGrid = false;
        gQVModifierState = 0;
    }
    void TearDown() override {
        gQVPenColor = pen_;
        gQVGrid = grid_;
        gQVCurrentTool = 1;
        CardTest::TearDown();
    }
    QVImage* Grey(const char* name, const QVRectangle& rect) {
        QVImage* image = Place(card, new QVImage, name);
        QVImageBitmap* bitmap = nullptr;
        EXPECT_TRUE(QVImageBitmapCreate(rect.width, rect.height, bitmap));
        QVImageBitmapFill(bitmap, kGrey);
        EXPECT_TRUE(image->SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        image->ApplyRect(rect);
        (void)image->Open();
        return image;
    }
    // Press, moves and release at card points.
    void Drag(QVImage* image, std::initializer_list<QVPoint> points) {
        const QVPoint* at = points.begin();
        image->SetMousePosition(at->x, at->y);
        (void)image->MouseMove(at->x, at->y);
        (void)image->MouseDown(1);
        for (++at; at != points.end(); ++at)
            (void)image->MouseMove(at->x, at->y);
        (void)image->MouseUp(1, false);
    }
    static QVImageRepMutable* Edited(QVImage* image) {
        return image->IsEditable() ? static_cast<QVImageRepMutable*>(image->GetRep()) : nullptr;
    }
    static uint32_t Pixel(QVImage* image, uint32_t x, uint32_t y) {
        QVImageRepMutable* edited = Edited(image);
        return edited != nullptr ? QVImageBitmapGetPixel(edited->GetBitmap(), x, y) : 0;
    }

    RecordingCard* card = nullptr;
    QVImage* first = nullptr;
    QVImage* second = nullptr;

private:
    QVColor pen_;
    bool grid_ = false;
};

TEST_F(ImagePaintTest, APencilLineUndoesAndRedoes) {
    gQVCurrentTool = 15;
    Drag(first, {{11, 11}, {14, 11}});
    ASSERT_TRUE(first->IsEditable());
    EXPECT_EQ(Pixel(first, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(first, 4, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(first, 5, 1), kGrey);
    // The paint step is the image's.
    EXPECT_EQ(QVUndoListGetFirstObject(gQVUndoList), first);
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(Pixel(first, 1, 1), kGrey);
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(Pixel(first, 1, 1), 0xFF00FF00u);
}

TEST_F(ImagePaintTest, SelectAllThenAPressOutsideRestoresTheTool) {
    gQVCurrentTool = 15;
    ASSERT_TRUE(first->SelectAll());
    EXPECT_EQ(gQVCurrentTool, 24u);
    EXPECT_TRUE(first->HasSelection());
    // A press on the image outside the selection cannot be: the selection is the whole image.
    // The press comes from a point beside it that the image still takes.
    first->SetMousePosition(9, 9);
    (void)first->MouseDown(1);
    (void)first->MouseUp(1, false);
    EXPECT_EQ(gQVCurrentTool, 15u);
    EXPECT_FALSE(first->HasSelection());
}

TEST_F(ImagePaintTest, OneImageHoldsTheSelection) {
    gQVCurrentTool = 24;
    Drag(first, {{11, 10}, {15, 13}});
    ASSERT_TRUE(first->HasSelection());
    Drag(second, {{41, 10}, {45, 13}});
    EXPECT_TRUE(second->HasSelection());
    EXPECT_FALSE(first->HasSelection());
}

// The polygon's clicks go to the image even off it: the neutral display holds the pointer for
// the stack's window from the first press to the double click that ends it.
TEST_F(ImagePaintTest, APolygonHoldsThePointerForItsWindow) {
    ASSERT_EQ(stack->OpenInMode({0, 0, 200, 100}, 1, nullptr, 0, 0), 1u);
    gQVCurrentTool = 17;
    QVWindow* window = stack->GetInputWindow();
    ASSERT_NE(window, nullptr);
    first->SetMousePosition(11, 11);
    (void)first->MouseMove(11, 11);
    (void)first->MouseDown(1);
    (void)first->MouseUp(1, false);
    EXPECT_EQ(gQVDisplay->GetPointerGrab(), window);
    EXPECT_EQ(window->grabs, 1u);
    (void)first->MouseMove(15, 11);
    (void)first->DoubleDown(1);
    (void)first->DoubleUp(1);
    EXPECT_EQ(gQVDisplay->GetPointerGrab(), nullptr);
    EXPECT_EQ(Pixel(first, 4, 1), 0xFF00FF00u);
}

// The selection's frame around its pixels, left out while the drag command moves the mouse.
TEST_F(ImagePaintTest, TheFrameIsNotDrawnDuringAScriptedDrag) {
    gQVCurrentTool = 24;
    Drag(first, {{11, 10}, {15, 13}});
    ASSERT_TRUE(first->HasSelection());
    for (bool dragging : {false, true}) {
        gQVHideSelectionHandles = dragging;
        std::vector<std::string> lines;
        QVContext context(
            [](void* data, const char* line) {
                static_cast<std::vector<std::string>*>(data)->push_back(line);
            },
            &lines);
        first->Draw(context, {0, 0, 200, 100}, false, false);
        gQVHideSelectionHandles = false;
        bool framed = false;
        for (const std::string& line : lines)
            framed = framed || line == "DrawRect 11,10,5,4";
        EXPECT_EQ(framed, !dragging) << dragging;
    }
}

// Pasted pixels float in this image's marching frame, and only this image holds a selection.
TEST_F(ImagePaintTest, APasteFloatsInAMarchingFrame) {
    gQVCurrentTool = 24;
    Drag(second, {{41, 10}, {45, 13}});
    ASSERT_TRUE(second->HasSelection());
    gQVCurrentTool = 15;
    ASSERT_TRUE(first->PasteImage(*second));
    EXPECT_EQ(gQVCurrentTool, 24u);
    EXPECT_TRUE(first->HasSelection());
    EXPECT_FALSE(second->HasSelection());
    EXPECT_NE(first->GetState() & kQVImageStatePaintSelection, 0u);
}

// Select all is a step of its own: what is done to the selection undoes to the picture before.
TEST_F(ImagePaintTest, UndoAfterSelectAllBringsThePictureBack) {
    gQVCurrentTool = 15;
    Drag(first, {{11, 11}, {14, 11}});
    ASSERT_EQ(Pixel(first, 1, 1), 0xFF00FF00u);
    ASSERT_TRUE(first->SelectAll());
    EXPECT_EQ(QVUndoListGetFirstObject(gQVUndoList), first);
    ASSERT_TRUE(first->ClearSelection());
    EXPECT_EQ(Pixel(first, 1, 1), 0u);
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(Pixel(first, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(first, 5, 1), kGrey);
}

}  // namespace
