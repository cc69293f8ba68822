// Magnify mode over a card with an image and a "Magnify" substack made here: the magnifier's
// size, the area it shows, the marching frame and the enlarged pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/script/static_names.h"
#include "graphics/context.h"
#include "tests/engine/objects/card_fixture.h"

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
        card = AddCard(stack, "one");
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

    QVCard* card = nullptr;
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
    // The tool chosen counts only in a stack open for editing.
    stack->SetMode(1);
    (void)stack->Open();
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

}  // namespace
