// The rules a windowing display follows for stack windows: styles from the mode and the
// decorations, size limits, bounding to the work area, the ink table and the title text.
#include "engine/platform/stack_window.h"

#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

using StackWindowTest = FoundationTest;

constexpr uint16_t kTitled = kQVDecorationTitle;
constexpr uint16_t kMenu = kQVDecorationTitle | kQVDecorationMenu;

struct StyleCase {
    const char* name;
    uint32_t mode;
    // False means that no decorations are given and the mode's defaults apply. In mode 1, unset
    // decorations give 0xCA0000, while kMenu set explicitly gives 0xC80000.
    bool decorations_set;
    uint16_t decorations;
    bool resizable;
    uint32_t style;
    uint32_t ex_style;
    // The defaults from here on change nothing, so rows leave these fields out unless they test a
    // mask, the opacity or the mouse.
    bool has_mask = false;
    uint8_t opacity = 100;
    bool ignore_mouse = false;
};

TEST_F(StackWindowTest, StylesFollowTheModeAndDecorations) {
    // The rows show which input wins. A mask takes the frame off even a resizable window: mode 1
    // goes from 0xCF0000 to 0x80000000. Opacity below 100 adds 0x80000 to the extended style and
    // ignoring the mouse adds 0x80020, both without touching the style. Modes 0 and 14 come out
    // like a popup.
    const StyleCase cases[] = {
        {"toplevel loses the maximize box", 1, false, 0, false, 0xCA0000, 0},
        {"resizable toplevel", 1, false, 0, true, 0xCF0000, 0},
        {"locked toplevel", 2, false, 0, false, 0xCA0000, 0},
        {"menu alone still has a caption", 1, true, kMenu, false, 0xC80000, 0},
        {"modeless", 3, false, 0, false, 0x80CA0800, 0x80},
        {"modeless forcetaskbar and system", 3, true,
         kMenu | kQVDecorationForceTaskbar | kQVDecorationSystem, false, 0x80C80800, 0x88},
        {"resizable palette", 4, false, 0, true, 0xCE0000, 0x80},
        {"untitled palette", 4, true, kQVDecorationMenu, false, 0x80000, 0},
        {"drawer", 13, false, 0, false, 0xCA0000, 0x80},
        {"modal", 5, false, 0, false, 0x80C00880, 0x81},
        {"resizable sheet", 6, false, 0, true, 0x80C40880, 0x81},
        {"untitled sheet", 6, true, kQVDecorationMinimize, false, 0x880, 0x1},
        {"noshadow alone toplevel", 1, true, kQVDecorationNoShadow, false, 0x80000000, 0x80},
        {"noshadow alone modal", 5, true, kQVDecorationNoShadow, true, 0x80000000, 0x80},
        {"system alone, resizable", 8, true, kQVDecorationSystem, true, 0x80040000, 0x88},
        {"pulldown", 7, false, 0, false, 0x80000000, 0x88},
        {"popup", 8, false, 0, true, 0x80000000, 0x88},
        {"mode 0", 0, false, 0, false, 0x80000000, 0x88},
        {"mode 14", 14, false, 0, false, 0x80000000, 0x88},
        {"masked toplevel", 1, false, 0, true, 0x80000000, 0x80000, true},
        {"masked modal", 5, false, 0, false, 0x80000880, 0x80080, true},
        {"half opaque", 1, false, 0, false, 0xCA0000, 0x80000, false, 50},
        {"masked and half opaque", 4, false, 0, false, 0x80000000, 0x80080, true, 50},
        {"ignores the mouse", 1, false, 0, false, 0xCA0000, 0x80020, false, 100, true},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new request for each row keeps fields of the row before from carrying over.
        QVStackWindowRequest request;
        request.mode = c.mode;
        request.decorations_set = c.decorations_set;
        request.decorations = c.decorations;
        request.resizable = c.resizable;
        request.has_mask = c.has_mask;
        request.opacity = c.opacity;
        request.ignore_mouse_events = c.ignore_mouse;
        QVWindowStyles styles = QVStackWindowComputeStyles(request);
        EXPECT_EQ(styles.style, c.style) << std::hex << styles.style;
        EXPECT_EQ(styles.ex_style, c.ex_style) << std::hex << styles.ex_style;
    }
}

TEST_F(StackWindowTest, TheCloseCommandIsGreyedOnlyForDecorationsWithoutClose) {
    struct Case {
        bool set;
        uint16_t decorations;
        bool greyed;
    };
    // With no decorations given the command stays enabled. A title alone greys it, and adding
    // either the close or the keep-close decoration enables it again.
    for (const Case& c : {Case{false, 0, false}, Case{true, kTitled, true},
                          Case{true, kTitled | kQVDecorationClose, false},
                          Case{true, kTitled | kQVDecorationKeepClose, false}}) {
        QVStackWindowRequest request;
        request.decorations_set = c.set;
        request.decorations = c.decorations;
        EXPECT_EQ(QVStackWindowClosesGreyed(request), c.greyed) << c.decorations;
    }
}

TEST_F(StackWindowTest, OpacityBecomesAlphaRoundedDown) {
    // Alpha is opacity * 255 / 100 without the fraction: 50 gives 127.5 and so 127, 1 gives 2.55
    // and so 2. Values above 100 stop at 255, where 250 would otherwise come to 637.
    EXPECT_EQ(QVOpacityToAlpha(50), 127);
    EXPECT_EQ(QVOpacityToAlpha(100), 255);
    EXPECT_EQ(QVOpacityToAlpha(0), 0);
    EXPECT_EQ(QVOpacityToAlpha(1), 2);
    EXPECT_EQ(QVOpacityToAlpha(250), 255);
}

TEST_F(StackWindowTest, SizeLimits) {
    struct Case {
        const char* name;
        uint32_t mode;
        QVRectangle work;
        QVRectangle viewport;
        QVRectangle primary;
        float scale;
        QVWindowSizeLimits expected;
    };
    const QVRectangle screen = {0, 0, 1024, 768};
    const QVRectangle work = {0, 0, 1024, 728};
    // Non-zero values in the two maximised fields reveal whether the call wrote to them. The modal
    // rows expect 1, 2, 3 and 4 to be there still, so the function must leave these fields alone,
    // not clear them.
    const QVWindowSizeLimits untouched = {{1, 2}, {3, 4}, {0, 0}, {0, 0}};
    // Expected values are maximised size, maximised position, smallest and largest tracking size.
    // The maximised size is held to the work area: 516 by 439 fits 1024 by 728 but becomes 400 by
    // 300 on the small monitor, where the tracking size stays 516 by 439. Positions count from the
    // monitor's own corner, so one starting at x 1024 still gives 0. In the grown row, half of 16
    // is taken from 0 and from 30, giving -8 and 22.
    const Case cases[] = {
        {"the primary work area",
         1,
         work,
         screen,
         work,
         1,
         {{516, 439}, {0, 0}, {116, 89}, {516, 439}}},
        {"a second monitor",
         4,
         {1024, 0, 800, 600},
         {1024, 0, 800, 600},
         work,
         1,
         {{516, 439}, {0, 0}, {116, 89}, {516, 439}}},
        {"a small second monitor",
         3,
         {1024, 0, 400, 300},
         {1024, 0, 400, 300},
         work,
         1,
         {{400, 300}, {0, 0}, {116, 89}, {516, 439}}},
        {"the primary's overlap grown by half the frame",
         1,
         screen,
         screen,
         {0, 30, 1024, 738},
         1,
         {{516, 439}, {-8, 22}, {116, 89}, {516, 439}}},
        {"modal keeps the maximised record",
         5,
         work,
         screen,
         work,
         1,
         {{1, 2}, {3, 4}, {116, 89}, {516, 439}}},
        {"scaled tracking sizes",
         5,
         work,
         screen,
         work,
         1.5f,
         {{1, 2}, {3, 4}, {166, 114}, {766, 639}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is 16 by 39 and the content runs from 100 by 50 to 500 by 400. Scale
        // multiplies the content but not the frame: at 1.5 the smallest width is 100 * 1.5 + 16 =
        // 166 and the largest height 400 * 1.5 + 39 = 639.
        QVWindowSizeInput input = {c.mode,  16, 39,  c.work, c.viewport, c.primary,
                                   c.scale, 1,  100, 50,     500,        400};
        QVWindowSizeLimits limits = untouched;
        QVStackWindowComputeSizeLimits(input, limits);
        EXPECT_EQ(limits.max_size.x, c.expected.max_size.x);
        EXPECT_EQ(limits.max_size.y, c.expected.max_size.y);
        EXPECT_EQ(limits.max_position.x, c.expected.max_position.x);
        EXPECT_EQ(limits.max_position.y, c.expected.max_position.y);
        EXPECT_EQ(limits.min_track.x, c.expected.min_track.x);
        EXPECT_EQ(limits.min_track.y, c.expected.min_track.y);
        EXPECT_EQ(limits.max_track.x, c.expected.max_track.x);
        EXPECT_EQ(limits.max_track.y, c.expected.max_track.y);
    }
}

TEST_F(StackWindowTest, BoundingKeepsTheRectangleOnTheArea) {
    struct Case {
        QVRectangle in;
        bool title;
        int16_t x;
        int16_t y;
    };
    const QVRectangle bounds = {0, 0, 1024, 728};
    // A rectangle at x 900 and 200 wide passes the right edge and moves to 1024 - 200 = 824. One
    // too large for the area keeps its left or top edge inside, so a width of 2000 lands at 0. A
    // title holds the top at least 16 below the area's top: y 5 becomes 16, and a height of 800
    // ends at 16 instead of 0.
    const Case cases[] = {
        {{-50, 100, 200, 100}, false, 0, 100},  {{900, 100, 200, 100}, false, 824, 100},
        {{10, 10, 2000, 100}, false, 0, 10},    {{100, 5, 200, 100}, true, 100, 16},
        {{100, 5, 200, 100}, false, 100, 5},    {{100, 700, 200, 100}, true, 100, 628},
        {{100, 50, 200, 800}, true, 100, 16},   {{100, 50, 200, 800}, false, 100, 0},
        {{300, 200, 100, 100}, true, 300, 200},
    };
    for (const Case& c : cases) {
        QVRectangle rectangle = c.in;
        QVBoundRectToArea(rectangle, bounds, c.title);
        EXPECT_EQ(rectangle.x, c.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(rectangle.y, c.y) << c.in.x << "," << c.in.y;
        EXPECT_EQ(rectangle.width, c.in.width);
        EXPECT_EQ(rectangle.height, c.in.height);
    }
    // An area away from the origin shows that its corner counts: x becomes 1024 and y becomes 40 +
    // 16 = 56.
    QVRectangle offset = {10, 10, 100, 100};
    QVBoundRectToArea(offset, {1024, 40, 800, 560}, true);
    EXPECT_EQ(offset.x, 1024);
    EXPECT_EQ(offset.y, 56);
}

TEST_F(StackWindowTest, InkRasterOperations) {
    // The position in the array is the ink number, so the order matters. Ink 3 has the code that
    // 16 and 40 must also give.
    const uint32_t codes[] = {0x42,     0x8800C6, 0x440328, 0xCC0020, 0x220326, 0xAA0029,
                              0x660046, 0xEE0086, 0x1100A6, 0x660046, 0x550009, 0xDD0228,
                              0x330008, 0xBB0226, 0x7700E6, 0xFF0062};
    for (uint32_t ink = 0; ink < 16; ++ink)
        EXPECT_EQ(QVInkRasterOperation(ink), codes[ink]) << ink;
    // The blending inks copy.
    EXPECT_EQ(QVInkRasterOperation(16), 0xCC0020u);
    EXPECT_EQ(QVInkRasterOperation(40), 0xCC0020u);
}

TEST_F(StackWindowTest, RightToLeftTitlesGetAnEmbeddingInFront) {
    struct Case {
        std::u16string title;
        bool embedded;
    };
    for (const Case& c :
         {Case{u"Stack", false}, Case{u"\u05D0\u05D1", true}, Case{u"12 \u05D0", true},
          Case{u"\u0627", true}, Case{u"12", false}, Case{u"", false}, Case{u"a \u05D0", false}}) {
        QVAutoStringRef title, text;
        ASSERT_TRUE(QVStringCreateWithChars(c.title.data(), c.title.size(), title.Out()));
        ASSERT_TRUE(QVWindowTitleText(title, text.Out()));
        std::u16string expected = c.embedded ? u"\u202B" + c.title : c.title;
        // An embedded title is one character longer, for the U+202B in front. A wrong length stops
        // the test here, before the loop could index past the end of the text.
        ASSERT_EQ(QVStringGetLength(text), expected.size());
        for (uint32_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(QVStringGetCharAtIndex(text, i), expected[i]);
    }
}

}  // namespace
