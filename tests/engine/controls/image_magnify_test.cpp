// Magnify mode over a card with an image and a "Magnify" substack made here: the magnifier's
// size, the area it shows, the marching frame and the enlarged pixels; and the image's mouse in
// each tool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/controls/magnifier.h"
#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/platform/display.h"
#include "engine/script/static_names.h"
#include "graphics/context.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// Opaque pixels, distinct in every channel.
constexpr uint32_t kPixels[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                 0xFF101010, 0xFF808080, 0xFFFFFF00};

class ImageMagnifyTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        stack->SetRect({0, 0, 200, 100});
        card = AddCard<RecordingCard>(stack, "one");
        card->SetRect({0, 0, 200, 100});
        QVStack* made = nullptr;
        ASSERT_TRUE(QVStackCreate(made));
        ASSERT_TRUE(made->SetNameCString("Magnify"));
        made->SetOwner(stack);
        stack->AppendSubstack(made);
        magnify = made;
        image = Place(card, new QVImage, "I");
    }
    void TearDown() override {
        QVImageResetMagnify();
        CardTest::TearDown();
    }
    // The image shows the six pixels at {10, 10, 3, 2}.
    void ShowPixels() {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, bitmap));
        std::memcpy(bitmap->data, kPixels, sizeof kPixels);
        QVImageBitmapCheckTransparency(bitmap);
        ASSERT_TRUE(image->SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        image->ApplyRect({10, 10, 3, 2});
        (void)image->Open();
    }

    // The tool chosen counts only in a stack open for editing.
    void OpenForEditing() {
        stack->SetMode(1);
        (void)stack->Open();
    }
    void Choose(uint32_t tool, uint32_t modifiers) {
        gQVCurrentTool = tool;
        gQVModifierState = modifiers;
        card->messages.clear();
    }
    std::string Messages() const {
        std::string joined;
        for (const std::string& message : card->messages)
            joined += (joined.empty() ? "" : " ") + message;
        return joined;
    }

    RecordingCard* card = nullptr;
    QVStack* magnify = nullptr;
    QVImage* image = nullptr;
};

std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// The window shows at most 32 x 32 pixels eight times larger, may grow to the whole image, and
// the area around the point is kept on the visible part of the image.
TEST_F(ImageMagnifyTest, TheMagnifierFitsTheImageAndTheAreaStaysOnIt) {
    struct Case {
        QVRectangle rect;
        int32_t x, y;
        const char* window;
        const char* largest;
        const char* area;
    } cases[] = {
        {{0, 0, 100, 50}, 50, 25, "256,256", "800,400", "34,9,32,32"},
        {{0, 0, 10, 10}, 5, 5, "80,80", "80,80", "0,0,10,10"},
        // Near the bottom right corner the area moves back onto the image.
        {{0, 0, 100, 50}, 95, 48, "256,256", "800,400", "68,18,32,32"},
        // Only the part on the 200 x 100 card counts.
        {{150, 60, 100, 50}, 90, 45, "256,256", "800,400", "18,8,32,32"},
    };
    for (const Case& test : cases) {
        image->ApplyRect(test.rect);
        image->StartMagnify(test.x, test.y);
        ASSERT_TRUE(image->IsMagnified());
        EXPECT_EQ(QVImageGetMagnified(), image);
        QVRectangle window = magnify->GetRect();
        EXPECT_EQ(std::to_string(window.width) + "," + std::to_string(window.height), test.window);
        EXPECT_EQ(
            std::to_string(magnify->GetMaxWidth()) + "," + std::to_string(magnify->GetMaxHeight()),
            test.largest);
        EXPECT_EQ(RectText(QVImageGetMagnifySettings().area), test.area) << test.window;
        image->EndMagnify(true);
        EXPECT_FALSE(image->IsMagnified());
        EXPECT_EQ(QVImageGetMagnified(), nullptr);
    }
}

TEST_F(ImageMagnifyTest, AnotherImageTakesMagnifyModeOver) {
    image->ApplyRect({0, 0, 40, 40});
    auto* other = Place(card, new QVImage, "J");
    other->ApplyRect({50, 0, 20, 20});
    image->StartMagnify(20, 20);
    other->StartMagnify(10, 10);
    EXPECT_FALSE(image->IsMagnified());
    EXPECT_TRUE(other->IsMagnified());
    EXPECT_EQ(QVImageGetMagnified(), other);
    EXPECT_EQ(RectText(QVImageGetMagnifySettings().area), "0,0,20,20");
}

// Eight one-pixel rectangles outwards from the area grown by 1, coloured by bit 1 of the phase
// plus their place: a step of the phase moves every colour one rectangle.
TEST_F(ImageMagnifyTest, TheFrameMarchesWithThePhase) {
    image->ApplyRect({20, 20, 100, 50});
    image->StartMagnify(50, 25);
    struct Case {
        uint32_t phase;
        // From the outermost (rectangle 8) in: b black, w white.
        const char* colours;
    } cases[] = {{0, "bbwwbbww"}, {1, "wbbwwbbw"}, {2, "wwbbwwbb"}, {7, "bwwbbwwb"}};
    for (const Case& test : cases) {
        QVImageGetMagnifySettings().dash_phase = test.phase;
        std::vector<std::string> lines;
        QVContext context(
            [](void* data, const char* line) {
                static_cast<std::vector<std::string>*>(data)->push_back(line);
            },
            &lines);
        image->DrawMagnifyFrame(context);
        std::string colours;
        std::vector<std::string> rects;
        for (const std::string& line : lines) {
            if (line.rfind("SetForeground", 0) == 0)
                colours += line == "SetForeground 0,0,0" ? "b" : "w";
            if (line.rfind("DrawRect", 0) == 0) rects.push_back(line);
        }
        EXPECT_EQ(colours, test.colours) << test.phase;
        ASSERT_EQ(rects.size(), 8u);
        // The area {54, 29, 32, 32} on the card, grown by 1 and then by 7 more.
        EXPECT_EQ(rects.front(), "DrawRect 46,21,48,48");
        EXPECT_EQ(rects.back(), "DrawRect 53,28,34,34");
    }
}

// Each pixel of the card under the area becomes an 8 x 8 square, band by band of the dirty
// rectangle.
TEST_F(ImageMagnifyTest, TheMagnifierRepeatsEachPixelEightTimes) {
    ShowPixels();
    auto* magnifier = Place(card, new QVImage, "M");
    magnifier->ApplyRect({150, 0, 24, 16});
    QVImageSetMagnifier(magnifier);
    image->StartMagnify(1, 1);
    ASSERT_EQ(RectText(QVImageGetMagnifySettings().area), "0,0,3,2");

    struct Case {
        QVRectangle dirty;
        // The magnifier rows drawn.
        uint32_t first_row, end_row;
    } cases[] = {{{0, 0, 24, 16}, 0, 16}, {{0, 9, 24, 1}, 8, 16}, {{5, 3, 2, 2}, 0, 8}};
    for (const Case& test : cases) {
        QVGContextRef graphics = nullptr;
        ASSERT_TRUE(QVGContextCreate(24, 16, true, graphics));
        {
            QVContext context(graphics);
            image->DrawMagnified(context, test.dirty);
        }
        const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 24; ++x) {
                bool drawn = y >= test.first_row && y < test.end_row;
                EXPECT_EQ(pixels[y * 24 + x], drawn ? kPixels[(y / 8) * 3 + x / 8] : 0u)
                    << x << "," << y << " dirty " << RectText(test.dirty);
            }
        QVGContextRelease(graphics);
    }
}

TEST_F(ImageMagnifyTest, MagnifyModeEndsWhenTheMagnifierIsGone) {
    ShowPixels();
    image->StartMagnify(1, 1);
    QVContext context(nullptr);
    image->DrawMagnified(context, {0, 0, 24, 16});
    EXPECT_FALSE(image->IsMagnified());
    EXPECT_EQ(QVImageGetMagnified(), nullptr);
}

// "internal2" moves the ants while a painting tool is chosen, and ends magnify mode with a tool
// that does not paint.
TEST_F(ImageMagnifyTest, TheRefreshEndsMagnifyModeForToolsThatDoNotPaint) {
    image->ApplyRect({0, 0, 40, 40});
    struct Case {
        uint32_t tool;
        bool stays;
    } cases[] = {{15, true}, {2, true},   {16, true},  {1, true},   {4, false},  {8, false},
                 {9, false}, {10, false}, {21, false}, {22, false}, {23, false}, {27, false}};
    OpenForEditing();
    for (const Case& test : cases) {
        image->StartMagnify(20, 20);
        ASSERT_TRUE(image->IsMagnified());
        gQVCurrentTool = test.tool;
        QVImageGetMagnifySettings().dash_phase = 7;
        image->Timer(gQVNameInternal2, nullptr);
        EXPECT_EQ(image->IsMagnified(), test.stays) << test.tool;
        if (test.stays) {
            EXPECT_EQ(QVImageGetMagnifySettings().dash_phase, 0u) << test.tool;
        }
        image->EndMagnify(true);
    }
    // Outside magnify mode the message does nothing.
    gQVCurrentTool = 15;
    image->Timer(gQVNameInternal2, nullptr);
    EXPECT_FALSE(image->IsMagnified());
    gQVCurrentTool = 1;
    stack->Close();
}

// A press and a release over the image in each tool: the messages the card hears and what the
// image becomes.
TEST_F(ImageMagnifyTest, PressesAndReleasesByTool) {
    ShowPixels();
    OpenForEditing();
    struct Case {
        uint32_t tool;
        uint16_t button;
        bool released_elsewhere;
        const char* messages;
        bool editable;
    } cases[] = {
        {1, 1, false, "mouseDown mouseUp", false},
        {1, 3, true, "mouseDown mouseRelease", false},
        {1, 2, false, "mouseDown mouseUp", false},
        // Help sends nothing on the press and asks for help on the release.
        {10, 1, false, "help", false},
        {16, 3, false, "mouseDown mouseUp", false},
        {16, 3, true, "mouseDown mouseRelease", false},
        // The paint tools take the pixels over, editable; the script hears only of the undo
        // step their action pushed.
        {15, 1, false, "undoChanged", true},
        {2, 1, false, "undoChanged", true},
    };
    for (const Case& test : cases) {
        image->SetMousePosition(11, 11);
        Choose(test.tool, 0);
        EXPECT_TRUE(image->MouseDown(test.button)) << test.tool;
        // A second press while pressed is not the image's.
        EXPECT_FALSE(image->MouseDown(test.button));
        EXPECT_TRUE(image->MouseUp(test.button, test.released_elsewhere));
        EXPECT_FALSE(image->MouseUp(test.button, false)) << "released twice";
        EXPECT_EQ(Messages(), test.messages) << test.tool << " button " << test.button;
        EXPECT_EQ(image->IsEditable(), test.editable) << test.tool;
        if (image->IsEditable()) image->EndEditing();
        ShowPixels();
    }
    gQVCurrentTool = 1;
}

// A paint tool's press on an image that shows a file cannot make it editable.
TEST_F(ImageMagnifyTest, APaintToolDoesNotEditAShownFile) {
    OpenForEditing();
    image->ApplyRect({10, 10, 4, 4});
    QVStringRef name = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString("/no/such/picture.png", name));
    (void)image->SetFileName(name);
    QVValueRelease(name);
    image->SetMousePosition(11, 11);
    Choose(25, 0);
    EXPECT_TRUE(image->MouseDown(1));
    EXPECT_FALSE(image->IsEditable());
    // Nor does a move over it tell the script.
    EXPECT_FALSE(image->MouseMove(12, 12));
    EXPECT_EQ(Messages(), "");
    gQVCurrentTool = 1;
}

TEST_F(ImageMagnifyTest, MovesByTool) {
    ShowPixels();
    OpenForEditing();
    struct Case {
        uint32_t tool;
        int16_t x, y;
        bool handled;
        const char* messages;
    } cases[] = {
        {15, 11, 11, true, "mouseMove"},
        {15, 30, 30, false, ""},
        {4, 11, 11, false, ""},
        {6, 11, 11, false, ""},
    };
    for (const Case& test : cases) {
        Choose(test.tool, 0);
        EXPECT_EQ(image->MouseMove(test.x, test.y), test.handled) << test.tool;
        EXPECT_EQ(Messages(), test.messages) << test.tool;
        EXPECT_EQ(image->GetMouseX(), test.x);
    }
    gQVCurrentTool = 1;
}

// Control-clicks with the brush, eraser, pencil or spray start magnify mode at the press and end
// it again; with other tools they paint.
TEST_F(ImageMagnifyTest, ControlClicksToggleMagnifyMode) {
    OpenForEditing();
    image->ApplyRect({0, 0, 100, 50});
    for (uint32_t tool : {2u, 7u, 15u, 25u}) {
        image->SetMousePosition(90, 40);
        Choose(tool, 2);
        EXPECT_TRUE(image->MouseDown(1));
        EXPECT_TRUE(image->MouseUp(1, false));
        EXPECT_TRUE(image->IsMagnified()) << tool;
        EXPECT_EQ(RectText(QVImageGetMagnifySettings().area), "68,18,32,32");
        image->SetMousePosition(10, 10);
        EXPECT_TRUE(image->MouseDown(1));
        EXPECT_TRUE(image->MouseUp(1, false));
        EXPECT_FALSE(image->IsMagnified()) << tool;
    }
    Choose(3, 2);
    EXPECT_TRUE(image->MouseDown(1));
    EXPECT_TRUE(image->MouseUp(1, false));
    EXPECT_FALSE(image->IsMagnified());
    // A press with the pointer ends magnify mode.
    image->StartMagnify(50, 25);
    Choose(16, 0);
    image->SetMousePosition(10, 10);
    EXPECT_TRUE(image->MouseDown(1));
    EXPECT_FALSE(image->IsMagnified());
    EXPECT_TRUE(image->MouseUp(1, false));
    gQVModifierState = 0;
    gQVCurrentTool = 1;
}

// A press just outside the area drags it; it stops at the image's edge and the drag origin
// follows only the distance it really moved.
TEST_F(ImageMagnifyTest, DraggingTheMagnifiedArea) {
    OpenForEditing();
    image->ApplyRect({0, 0, 100, 50});
    image->StartMagnify(50, 25);
    ASSERT_EQ(RectText(QVImageGetMagnifySettings().area), "34,9,32,32");
    Choose(15, 0);
    // Four pixels left of the area grips it.
    image->SetMousePosition(30, 20);
    EXPECT_TRUE(image->MouseDown(1));
    ASSERT_TRUE(image->MouseMove(20, 20));
    EXPECT_EQ(RectText(QVImageGetMagnifySettings().area), "24,9,32,32");
    ASSERT_TRUE(image->MouseMove(20, 30));
    // Down by 10 would leave the image: 9 is as far as it goes.
    EXPECT_EQ(RectText(QVImageGetMagnifySettings().area), "24,18,32,32");
    EXPECT_EQ(QVImageGetMagnifySettings().drag_y, 29);
    EXPECT_TRUE(image->MouseUp(1, false));
    EXPECT_TRUE(image->IsMagnified());
    // No longer dragging: a move leaves the area alone.
    EXPECT_TRUE(image->MouseMove(40, 40));
    EXPECT_EQ(RectText(QVImageGetMagnifySettings().area), "24,18,32,32");
    gQVCurrentTool = 1;
}

// Points of the magnifier are the image's pixels under them; Control ends magnify mode.
TEST_F(ImageMagnifyTest, TheMagnifiersMouse) {
    OpenForEditing();
    image->ApplyRect({5, 5, 100, 50});
    image->StartMagnify(50, 25);
    EXPECT_TRUE(image->MagnifyMouseMove(17, 255));
    EXPECT_EQ(image->GetMouseX(), 5 + 34 + 2);
    EXPECT_EQ(image->GetMouseY(), 5 + 9 + 31);
    Choose(16, 0);
    EXPECT_TRUE(image->MagnifyMouseDown(1));
    EXPECT_FALSE(image->MagnifyMouseDown(1));
    EXPECT_FALSE(image->MagnifyMouseUp(1));
    EXPECT_FALSE(image->MagnifyMouseDown(2));
    EXPECT_FALSE(image->MagnifyMouseUp(2));
    Choose(16, 2);
    EXPECT_FALSE(image->MagnifyMouseDown(1));
    EXPECT_FALSE(image->IsMagnified());
    gQVModifierState = 0;
    gQVCurrentTool = 1;
}

// The dropper in the magnifier picks a colour and tells the image's card, without pressing.
TEST_F(ImageMagnifyTest, TheDropperInTheMagnifierTellsTheCard) {
    OpenForEditing();
    image->ApplyRect({5, 5, 100, 50});
    image->StartMagnify(50, 25);
    Choose(6, 0);
    EXPECT_TRUE(image->MagnifyMouseDown(1));
    EXPECT_EQ(Messages(), "colorChanged");
    EXPECT_EQ(image->GetState() & kQVControlStatePressed, 0u);
    EXPECT_TRUE(image->IsMagnified());
    gQVCurrentTool = 1;
}

// A crop resize shows the pixels unscaled, anchored at the edges not dragged, and the release
// crops them to the new rectangle: columns of a 10 x 2 image at x 10, each its own colour.
TEST_F(ImageMagnifyTest, ACropResizeShowsAndKeepsPartOfThePixels) {
    struct Case {
        bool left_edge;
        QVRectangle resized;
        // Card column 0 to 29 of row 0: the image column shown, -1 for nothing.
        int first_column_at, first_column, last_column;
    } cases[] = {
        // The left handle 4 in: the right 6 columns where they were.
        {true, {14, 0, 6, 2}, 14, 4, 9},
        // The left handle 4 out: all 10 at the right end, 4 transparent columns before them.
        {true, {6, 0, 14, 2}, 10, 0, 9},
        // The right handle 4 in: the left 6 columns.
        {false, {10, 0, 6, 2}, 10, 0, 5},
        {false, {10, 0, 10, 2}, 10, 0, 9},
    };
    for (const Case& test : cases) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(10, 2, bitmap));
        for (uint32_t x = 0; x < 10; ++x)
            bitmap->data[x] = bitmap->data[bitmap->stride / 4 + x] = 0xFF000000u | (x + 1) * 20;
        QVImageBitmapCheckTransparency(bitmap);
        ASSERT_TRUE(image->SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        image->ApplyRect({10, 0, 10, 2});
        image->BeginCropResize(test.left_edge, false);
        image->SetRect(test.resized);
        uint32_t width = 0, height = 0;
        image->GetSourceGeometry(width, height);
        EXPECT_EQ(width, 10u);

        auto expected = [&](int x) -> uint32_t {
            int column = x - test.first_column_at + test.first_column;
            bool shown = x >= test.resized.x && x < test.resized.x + test.resized.width &&
                         x >= test.first_column_at && column <= test.last_column;
            return shown ? 0xFF000000u | uint32_t(column + 1) * 20 : 0u;
        };
        QVGContextRef graphics = nullptr;
        ASSERT_TRUE(QVGContextCreate(30, 2, true, graphics));
        {
            QVContext context(graphics);
            image->Draw(context, {0, 0, 30, 2}, true, false);
        }
        const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(pixels[x], expected(x)) << "drawn at " << x << " " << RectText(test.resized);
        QVGContextRelease(graphics);

        image->EndCropResize();
        EXPECT_FALSE(image->IsCropResizing());
        EXPECT_EQ(RectText(image->GetRect()), RectText(test.resized));
        QVImageBitmap* kept = nullptr;
        ASSERT_TRUE(image->CopyBitmap(true, kept));
        ASSERT_EQ(kept->width, test.resized.width);
        for (int x = 0; x < test.resized.width; ++x)
            EXPECT_EQ(kept->data[x], expected(test.resized.x + x))
                << "kept at " << x << " " << RectText(test.resized);
        QVImageBitmapDestroy(kept);
    }
}

// ---- The magnifier control ----

// Without an image in magnify mode the magnifier takes no mouse and draws nothing.
TEST_F(ImageMagnifyTest, AMagnifierWithoutAnImageIgnoresTheMouse) {
    auto* magnifier = Place(card, new QVMagnifier, "M");
    magnifier->ApplyRect({150, 0, 24, 16});
    (void)magnifier->Open();
    EXPECT_EQ(QVImageGetMagnifySettings().magnifier->Get(), magnifier);
    EXPECT_FALSE(magnifier->MouseMove(3, 3));
    EXPECT_FALSE(magnifier->MouseDown(1));
    EXPECT_FALSE(magnifier->MouseUp(1, false));
    EXPECT_FALSE(magnifier->DoubleDown(1));
    EXPECT_FALSE(magnifier->DoubleUp(1));
    EXPECT_FALSE(magnifier->FocusNext(true));
    EXPECT_FALSE(magnifier->FocusPrevious(true));
    std::vector<std::string> lines;
    QVContext context(
        [](void* data, const char* line) {
            static_cast<std::vector<std::string>*>(data)->push_back(line);
        },
        &lines);
    magnifier->Draw(context, {0, 0, 24, 16}, false, false);
    EXPECT_TRUE(lines.empty());
    magnifier->Close();
}

// The magnifier's points are the image's pixels, its presses the image's, and it draws the
// enlarged pixels; closing it ends magnify mode and leaves the "Magnify" stack to its owner.
TEST_F(ImageMagnifyTest, TheMagnifierHandsItsMouseToTheImage) {
    OpenForEditing();
    ShowPixels();
    auto* magnifier = Place(card, new QVMagnifier, "M");
    magnifier->ApplyRect({150, 0, 24, 16});
    (void)magnifier->Open();
    image->StartMagnify(1, 1);
    ASSERT_TRUE(image->IsMagnified());
    ASSERT_EQ(RectText(QVImageGetMagnifySettings().area), "0,0,3,2");

    EXPECT_TRUE(magnifier->MouseMove(17, 9));
    EXPECT_EQ(image->GetMouseX(), 10 + 2);
    EXPECT_EQ(image->GetMouseY(), 10 + 1);
    Choose(16, 0);
    EXPECT_TRUE(magnifier->MouseDown(1));
    EXPECT_NE(image->GetState() & kQVControlStatePressed, 0u);
    EXPECT_FALSE(magnifier->MouseDown(1));
    EXPECT_FALSE(magnifier->MouseUp(1, false));
    EXPECT_EQ(image->GetState() & kQVControlStatePressed, 0u);
    EXPECT_FALSE(magnifier->DoubleDown(1));

    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(24, 16, true, graphics));
    {
        QVContext context(graphics);
        magnifier->Draw(context, {0, 0, 24, 16}, false, false);
    }
    const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 24; ++x)
            EXPECT_EQ(pixels[y * 24 + x], kPixels[(y / 8) * 3 + x / 8]) << x << "," << y;
    QVGContextRelease(graphics);

    uint32_t magnify_open = magnify->GetOpenCount();
    magnifier->Close();
    EXPECT_FALSE(image->IsMagnified());
    EXPECT_EQ(QVImageGetMagnified(), nullptr);
    EXPECT_EQ(QVImageGetMagnifySettings().magnifier, nullptr);
    EXPECT_EQ(magnify->GetOpenCount(), magnify_open);
    // Gone, it hands nothing on.
    EXPECT_FALSE(magnifier->MouseMove(17, 9));
    gQVCurrentTool = 1;
}

// A pencil press through the magnifier paints the image's pixel under it.
TEST_F(ImageMagnifyTest, APencilPressInTheMagnifierPaintsTheImage) {
    OpenForEditing();
    ShowPixels();
    auto* magnifier = Place(card, new QVMagnifier, "M");
    magnifier->ApplyRect({150, 0, 24, 16});
    (void)magnifier->Open();
    image->StartMagnify(1, 1);
    QVColor pen = gQVPenColor;
    bool grid = gQVGrid;
    gQVPenColor = {0, 0xFFFF, 0};
    gQVGrid = false;
    Choose(15, 0);
    // Magnifier point (17, 9) is pixel (2, 1) of the image.
    EXPECT_TRUE(magnifier->MouseMove(17, 9));
    (void)magnifier->MouseDown(1);
    (void)magnifier->MouseUp(1, false);
    ASSERT_TRUE(image->IsEditable());
    const QVImageBitmap* bitmap = static_cast<QVImageRepMutable*>(image->GetRep())->GetBitmap();
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(QVImageBitmapGetPixel(bitmap, x, y),
                      x == 2 && y == 1 ? 0xFF00FF00u : kPixels[y * 3 + x])
                << x << "," << y;
    gQVPenColor = pen;
    gQVGrid = grid;
    magnifier->Close();
    gQVCurrentTool = 1;
}

// The dropper in the magnifier takes the colour under the magnifier's mouse from its window,
// here the picture the neutral display keeps of it.
TEST_F(ImageMagnifyTest, TheDropperInTheMagnifierPicksFromItsWindow) {
    OpenForEditing();
    ASSERT_EQ(stack->OpenInMode({0, 0, 200, 100}, 1, nullptr, 0, 0), 1u);
    ShowPixels();
    auto* magnifier = Place(card, new QVMagnifier, "M");
    magnifier->ApplyRect({150, 0, 24, 16});
    (void)magnifier->Open();
    image->StartMagnify(1, 1);
    QVWindow* window = stack->GetInputWindow();
    ASSERT_NE(window, nullptr);
    std::vector<uint32_t> pixels(200 * 100, 0xFFFFFFFF);
    pixels[9 * 200 + 17] = 0xFF123456;
    QVImageBitmap picture = {200, 100, 800, pixels.data(), false, false, false};
    window->surface = &picture;
    QVColor brush = gQVBrushColor;
    Choose(6, 0);
    // The card keeps the point of the control under the mouse.
    magnifier->SetMousePosition(17, 9);
    EXPECT_TRUE(magnifier->MouseMove(17, 9));
    EXPECT_TRUE(magnifier->MouseDown(1));
    EXPECT_EQ(Messages(), "colorChanged");
    EXPECT_EQ(gQVBrushColor.red, 0x1212);
    EXPECT_EQ(gQVBrushColor.green, 0x3434);
    EXPECT_EQ(gQVBrushColor.blue, 0x5656);
    window->surface = nullptr;
    gQVBrushColor = brush;
    magnifier->Close();
    gQVCurrentTool = 1;
}

// Tag 16 with the common record alone, read back through the registry; a short one refused.
TEST_F(ImageMagnifyTest, TheMagnifierRecordIsReadBackAndATruncatedOneRefused) {
    QVMagnifier magnifier;
    magnifier.SetId(7);
    magnifier.ApplyRect({0, 0, 256, 128});
    MemoryWriter out;
    QVStackWriteState writing;
    ASSERT_EQ(magnifier.Save(out.Get(), 0, false, 8100, writing), kQVIOStatusOk);
    std::string bytes = out.Bytes();
    ASSERT_EQ(uint8_t(bytes[0]), kQVRecordTagMagnifier);
    bytes = bytes.substr(1);
    {
        MemoryReader in(bytes + std::string(1, '\0'));
        QVStackReadState reading;
        QVControl* control = nullptr;
        ASSERT_EQ(
            QVObjectRecordLoadControl(kQVRecordTagMagnifier, in.Get(), 8100, reading, control),
            kQVIOStatusOk);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetType(), uint32_t(kQVObjectKindMagnifier));
        EXPECT_EQ(control->GetId(), 7u);
        EXPECT_EQ(RectText(control->GetRect()), "0,0,256,128");
        delete control;
    }
    for (size_t cut : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        MemoryReader in(bytes.substr(0, cut));
        QVStackReadState reading;
        QVControl* control = nullptr;
        EXPECT_NE(
            QVObjectRecordLoadControl(kQVRecordTagMagnifier, in.Get(), 8100, reading, control),
            kQVIOStatusOk);
        delete control;
    }
}

}  // namespace
