// The theme's button widgets: the neutral platform draws none; on Windows, stand-in visual
// styles are handed each part with its class, part and state ids, and the classes the parts
// opened close with the styles.
#include "engine/platform/theme_buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context.h"
#include "tests/graphics/graphics_fixture.h"

#ifdef _WIN32
#include "tests/engine/platform/theme_stand_in.h"
#endif

namespace {

#ifndef _WIN32

// Both the question and the drawing answer false, also for the types that the Windows styles do
// support. Nothing is drawn, so a null context will do.
TEST(ThemeButtonsTest, TheNeutralPlatformDrawsNoButtons) {
    for (uint32_t type : {2u, 3u, 5u, 6u, 9u, 14u, 15u})
        EXPECT_FALSE(QVThemeSupportsButtonWidget(type)) << type;
    EXPECT_FALSE(QVThemeDrawButtonWidget(nullptr, 2, 0, 0, {}, {0, 0, 13, 13}));
    EXPECT_FALSE(QVThemeDrawMenuBarItem(nullptr, {}, {0, 0, 40, 20}, false, false, false));
    QVThemeMenuItem item = {1, false, false, 0, false};
    EXPECT_FALSE(QVThemeDrawMenuItem(nullptr, {}, {0, 0, 40, 20}, item));
}

#else

using namespace theme_stand_in;

class WindowsThemeButtonsTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        sStandIn = &stand_in_;
        QVWindowsThemeUseLibrary(&kStandInLibrary);
        // A white canvas of 100 by 40 pixels at four bytes each, hence 400 bytes a row. The
        // context gets a pointer into this vector, so it mustn't be resized while the context
        // lives.
        pixels_.assign(100 * 40, 0xFFFFFFFF);
        ASSERT_TRUE(QVGContextCreateWithPixels(100, 40, 400, pixels_.data(), true, context_));
    }
    void TearDown() override {
        QVWindowsThemeUseLibrary(nullptr);
        sStandIn = nullptr;
        // TearDown runs even when SetUp stopped at a failed assertion, and then there may be no
        // context.
        if (context_ != nullptr) QVGContextRelease(context_);
        GraphicsTest::TearDown();
    }
    StandIn stand_in_;
    QVGContextRef context_ = nullptr;
    std::vector<uint32_t> pixels_;
};

TEST_F(WindowsThemeButtonsTest, WidgetsReachTheStylesWithTheirPartsAndStates) {
    EXPECT_FALSE(QVThemeSupportsButtonWidget(2));
    ASSERT_TRUE(QVThemeLoad());
    for (uint32_t type : {2u, 3u, 5u, 9u, 14u, 15u})
        EXPECT_TRUE(QVThemeSupportsButtonWidget(type)) << type;
    EXPECT_FALSE(QVThemeSupportsButtonWidget(4));
    EXPECT_FALSE(QVThemeSupportsButtonWidget(13));
    // The rectangle goes in as origin and size but is recorded as edges: {2, 3, 13, 13} becomes
    // 2,3,15,16. The two numbers before it are the part and the state.
    struct Case {
        uint32_t type;
        uint32_t state;
        std::vector<std::string> drawn;
    } cases[] = {
        {2, kQVThemeButtonStateHilited, {"? 3 5 2,3,15,16 clip 2,3,15,16"}},
        {5, kQVThemeButtonStatePressed, {"? 2 3 2,3,15,16 clip 2,3,15,16"}},
        {3, kQVThemeButtonStateDefault, {"? 1 5 2,3,15,16 clip 2,3,15,16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        stand_in_.drawn.clear();
        ASSERT_TRUE(
            QVThemeDrawButtonWidget(context_, c.type, c.state, 0, {0, 0, 100, 40}, {2, 3, 13, 13}));
        EXPECT_EQ(stand_in_.drawn, c.drawn);
    }
    // A combo box is its arrow, then the frame of its text.
    stand_in_.drawn.clear();
    ASSERT_TRUE(QVThemeDrawButtonWidget(context_, 9, 0, 0, {0, 0, 100, 40}, {0, 0, 60, 20}));
    ASSERT_EQ(stand_in_.drawn.size(), 2u);
    // The arrow is a square of 18 set one pixel in from the right, top and bottom edges: 60 - 1 is
    // 59, and 59 - 18 is 41.
    EXPECT_EQ(stand_in_.drawn[0], "? 1 1 41,1,59,19 clip 41,1,59,19");
    // Just the first 21 characters are compared, up to and including "clip ", which leaves the
    // frame's clip open.
    EXPECT_EQ(stand_in_.drawn[1].substr(0, 21), "? 1 1 0,0,60,20 clip ");
    // The classes the buttons opened close with the styles.
    QVThemeUnload();
    // The count goes up with each class opened and down with each closed, so zero means none was
    // left open.
    EXPECT_EQ(stand_in_.open_handles, 0);
    EXPECT_FALSE(QVThemeSupportsButtonWidget(2));
}

TEST_F(WindowsThemeButtonsTest, MenuItemsNeedTheMenuClass) {
    // Opening the "Menu" class now gives null. Loading still succeeds, and only the menu drawing
    // is refused.
    stand_in_.menus = false;
    ASSERT_TRUE(QVThemeLoad());
    EXPECT_FALSE(
        QVThemeDrawMenuBarItem(context_, {0, 0, 100, 40}, {0, 0, 40, 20}, true, false, false));
    QVThemeUnload();
    // The record is reset between unloading and loading, while no class is open, so the handle
    // count starts again from zero.
    stand_in_ = StandIn();
    ASSERT_TRUE(QVThemeLoad());
    ASSERT_TRUE(
        QVThemeDrawMenuBarItem(context_, {0, 0, 100, 40}, {0, 0, 40, 20}, true, false, false));
    ASSERT_EQ(stand_in_.drawn.size(), 1u);
    EXPECT_EQ(stand_in_.drawn[0], "Menu 8 3 0,0,40,20 clip 0,0,40,20");
    QVThemeUnload();
    EXPECT_EQ(stand_in_.open_handles, 0);
}

#endif

}  // namespace
