// What a button draws, read from the context's call log: background, borders, default rings,
// label lines, focus marks and glyphs by style, menu mode, look and state; the part drawers'
// point lists; tabs; the shape of icon-only buttons and the redraw after a state change; the
// theme's part and state ids of button widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/image.h"
#include "engine/controls/menu_text.h"
#include "engine/images/bitmap_effects.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/platform/theme_buttons.h"
#include "engine/script/property_ids.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

// Draws buttons into a QVContext that hands each call as a line of text to RecordCall, then
// searches the log for the expected lines. Draw makes the context and returns the log;
// MissingInOrder looks for lines in sequence, with others allowed between, and Has for one line
// anywhere. The look is a global, gQVLookAndFeel, so a test sets it before drawing and TearDown
// puts the old one back. Prepare resets style, flags and state between cases that share one
// button. The theme part tests at the end need no button and compare computed part, state and
// rectangle numbers.
constexpr uint32_t kMotif = 2, kMacintosh = 4, kWindows = 5;

// The user data must be the vector given to the context. Each line is copied into a string of its
// own, so the log does not depend on the caller's buffer.
void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string all;
    for (const std::string& call : calls)
        all += call + "\n";
    return all;
}

// With a trailing star the first size - 1 characters are compared: "FillRect *" takes a call
// starting with "FillRect ", the blank included, so "FillRectangle" would not match. A call
// shorter than the prefix fails, and a lone "*" matches whatever it meets. A star elsewhere has no
// special meaning.
bool Matches(const std::string& call, const std::string& want) {
    if (!want.empty() && want.back() == '*')
        return call.compare(0, want.size() - 1, want, 0, want.size() - 1) == 0;
    return call == want;
}

// The first expected line not found in order ("" when all are); a trailing '*' matches any
// call that starts with the rest.
std::string MissingInOrder(const std::vector<std::string>& calls,
                           const std::vector<std::string>& expected) {
    // Moves forward only, so one call can satisfy one expected line: four times "FillPolygon *"
    // needs four polygon calls. Taking the earliest match is enough, as it leaves the most calls
    // for the lines that follow.
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < calls.size() && !Matches(calls[at], want))
            ++at;
        if (at == calls.size()) return want;
        ++at;
    }
    return "";
}

bool Has(const std::vector<std::string>& calls, const std::string& want) {
    for (const std::string& call : calls)
        if (Matches(call, want)) return true;
    return false;
}

// A context whose effects layer cannot be made.
class RefusingContext : public QVContext {
public:
    using QVContext::QVContext;
    // Calls the base first so that the attempt still reaches the log, then reports failure
    // whatever the base returned.
    bool BeginWithEffects(const QVBitmapEffects& effects, const QVRectangle& shape) override {
        (void)QVContext::BeginWithEffects(effects, shape);
        return false;
    }
};

// A button b at 10,10 100 by 20 (border 2, margins 4) on the open current card: content
// centre 60,20.
class ButtonDrawTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function; without this check the
        // lines below would go on with a stack or card that may not exist.
        if (HasFatalFailure()) return;
        saved_look = gQVLookAndFeel;
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        card->Open();
        // The rectangle underlies the numbers in the tests: right edge 110, bottom edge 30, last
        // pixels 109 and 29.
        button = Add<QVButton>("b", {10, 10, 100, 20});
        ASSERT_EQ(Set(button, 275, "2"), "");
    }
    void TearDown() override {
        // Runs after a failed SetUp as well, and restores the look before the base takes its
        // objects down.
        gQVLookAndFeel = saved_look;
        ControlTest::TearDown();
    }

    // A new context for each drawing starts an empty log. The vector is declared before the
    // context, so it is still there for the recorder until the context is gone.
    std::vector<std::string> Draw(QVButton* b) {
        std::vector<std::string> calls;
        QVContext context(RecordCall, &calls);
        b->Draw(context, {0, 0, 400, 300}, false, false);
        return calls;
    }

    // The button in a plain state: the style's flags, then only the bits given.
    void Prepare(uint32_t style, uint32_t flags, uint32_t state) {
        // Setting the style later would bring its own flags back over the ones chosen here.
        button->SetStyle(style);
        // Text alignment is not in this mask. Tests that depend on it clear kQVObjectFlagTextAlign
        // themselves after calling this.
        uint32_t looks = kQVObjectFlagShowBorder | kQVObjectFlagOpaque | kQVObjectFlagShadow |
                         kQVObjectFlagThreeD | kQVObjectFlagDisabled | kQVButtonFlagAutoArm |
                         kQVButtonFlagShowIcon | kQVButtonFlagShowHilite | kQVButtonFlagArmFill |
                         kQVButtonFlagArmBorder | kQVButtonFlagHiliteFill |
                         kQVButtonFlagHiliteBorder;
        button->SetFlags(false, looks);
        // The name is shown in each prepared state, so tests of icon-only buttons have to clear
        // that flag afterwards.
        button->SetFlags(true, flags | kQVButtonFlagShowName);
        uint32_t states = kQVButtonStateHilited | kQVButtonStateArmed | kQVObjectStateFocused |
                          kQVButtonStateDefault;
        button->SetStateFlags(false, states);
        button->SetStateFlags(true, state);
    }

    // Given a value because TearDown writes it back even when SetUp left before reading the
    // global.
    uint32_t saved_look = 5;
    Recorded<QVButton>* button = nullptr;
};

constexpr uint32_t kBorder = kQVObjectFlagShowBorder;
constexpr uint32_t kOpaque = kQVObjectFlagOpaque;
constexpr uint32_t k3D = kQVObjectFlagThreeD;
constexpr uint32_t kHiliteBorderFill =
    uint32_t(kQVButtonFlagHiliteBorder) | kQVButtonFlagHiliteFill;

// The rectangles follow from the button's 10,10,100,20. A border of 2 leaves a fill of
// 12,12,96,16, the rounded one insets by 1 to 11,11,98,18, and the Windows default ring lies 1
// outside at 9,9,102,22. The Macintosh ring is 3 out: 10 - 3 = 7 and 109 + 3 = 112 across, 29 + 3
// = 32 at the bottom. The label's centre is 10 + 50, 10 + 10, and pressing adds 1 to both.
TEST_F(ButtonDrawTest, DrawLogByStyleLookAndState) {
    struct Case {
        const char* what;
        uint32_t look;
        uint32_t style;
        uint32_t flags;
        uint32_t state;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        {"Windows 95 standard: fill inside the border, raised border, centred label",
         kWindows,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D | kHiliteBorderFill,
         0,
         {"SetOpacity 255", "SetFunction 3", "Begin 0", "FillRect 12,12,96,16", "FillPolygon *",
          "FillPolygon *", "FillPolygon *", "FillPolygon *", "Save", "ClipToRect 10,10,100,20",
          "DrawText 60,20 b", "Restore", "End"},
         {"DrawText 61,21 b"}},
        {"Windows 95 pressed: the label and icon shift by one, the fill is not reversed",
         kWindows,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D | kHiliteBorderFill,
         kQVButtonStateHilited,
         {"FillRect 12,12,96,16", "FillPolygon *", "DrawText 61,21 b"},
         {"DrawText 60,20 b"}},
        {"Windows 95 disabled: the label embossed, down and right first",
         kWindows,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D | kQVObjectFlagDisabled,
         0,
         {"DrawText 61,21 b", "SetForeground *", "DrawText 60,20 b"},
         {}},
        {"Motif disabled: the label in a faint layer",
         kMotif,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D | kQVObjectFlagDisabled,
         0,
         {"SetOpacity 127", "Begin 0", "DrawText 60,20 b", "End", "End"},
         {"DrawText 61,21 b"}},
        {"transparent without border: neither fill nor border",
         kWindows,
         kQVButtonStyleStandard,
         0,
         0,
         {"DrawText 60,20 b"},
         {"FillRect *", "FillPolygon *"}},
        {"2-D border: a plain frame of the border width",
         kWindows,
         kQVButtonStyleRectangle,
         kBorder | kOpaque,
         0,
         {"FillRect 12,12,96,16", "SetLineAttributes 2,0,1,1", "DrawRect 10,10,100,20 inset"},
         {}},
        {"Windows 95 check box: text after the box, one pixel left and lower, then the box",
         kWindows,
         kQVButtonStyleCheckBox,
         0,
         0,
         {"DrawText 30,21 b", "FillPolygon *", "FillRect 14,16,9,9"},
         {"FillPolygon 15,19 17,21 22,16 22,19 17,24 15,22"}},
        {"Windows 95 check box hilited: the check mark",
         kWindows,
         kQVButtonStyleCheckBox,
         0,
         kQVButtonStateHilited,
         {"FillRect 14,16,9,9", "SetForeground 0,0,0",
          "FillPolygon 15,19 17,21 22,16 22,19 17,24 15,22"},
         {}},
        {"Windows 95 disabled check box: frame without fill",
         kWindows,
         kQVButtonStyleCheckBox,
         kQVObjectFlagDisabled,
         0,
         {"FillPolygon *"},
         {"FillRect 14,16,9,9"}},
        {"autoArm check box: no frame, the mark only",
         kWindows,
         kQVButtonStyleCheckBox,
         kQVButtonFlagAutoArm,
         kQVButtonStateHilited,
         {"FillPolygon 15,19 17,21 22,16 22,19 17,24 15,22"},
         {"FillRect 14,16,9,9"}},
        {"Motif check box hilited: sunken frame, filled in the hilite colour",
         kMotif,
         kQVButtonStyleCheckBox,
         k3D,
         kQVButtonStateHilited,
         {"DrawText 31,20 b", "FillPolygon *", "FillPolygon *", "FillRect 16,15,9,9"},
         {}},
        {"Macintosh check box: 10 by 10 box, black outline around it",
         kMacintosh,
         kQVButtonStyleCheckBox,
         0,
         kQVButtonStateHilited,
         {"FillRect 13,15,10,10", "DrawLines 13,15 14,19 17,22 24,15 23,15 17,21 15,19",
          "DrawLines 15,21 17,23 18,23 25,16", "SetForeground 28784,28784,28784",
          "DrawLine 17,23 24,16", "SetForeground 0,0,0", "DrawRect 12,14,12,12 inset"},
         {}},
        {"Windows 95 radio button hilited: the arcs, the inside and the dot",
         kWindows,
         kQVButtonStyleRadioButton,
         0,
         kQVButtonStateHilited,
         {"DrawLines 14,23 14,22 13,21 13,18 14,17 14,16 15,15 16,15 17,14 20,14 21,15 22,15",
          "DrawLines 15,24 16,24 17,25 20,25 21,24 22,24 23,23 23,22 24,21 24,18 23,17 23,16",
          "SetForeground 0,0,0",
          "DrawLines 15,22 14,21 14,18 15,17 15,16 16,16 17,15 20,15 21,16 22,16",
          "FillPolygon 15,21 15,18 17,16 20,16 22,18 22,21 20,23 17,23 15,21",
          "DrawLines 15,21 15,18 17,16 20,16 22,18 22,21 20,23 17,23 15,21", "SetForeground 0,0,0",
          "FillRect 17,19,4,2", "FillRect 18,18,2,4"},
         {}},
        {"Motif radio button: diamond and its two bevels",
         kMotif,
         kQVButtonStyleRadioButton,
         k3D,
         0,
         {"FillPolygon 14,19 20,14 26,19 20,25", "FillPolygon 14,19 20,14 26,19 23,19 20,17 17,19",
          "FillPolygon 26,19 20,25 14,19 17,19 20,22 23,19"},
         {"FillRect 17,19,4,2"}},
        {"roundrect: rounded fill and outline of the border width less one",
         kWindows,
         kQVButtonStyleRoundRect,
         kBorder | kOpaque,
         0,
         {"FillRoundRect 11,11,98,18 15", "SetLineAttributes 1,0,1,2",
          "DrawRoundRect 10,10,100,20 15 inside", "SetLineAttributes 0,0,1,2"},
         {}},
        {"oval: filled and outlined ellipse",
         kWindows,
         kQVButtonStyleOval,
         kBorder | kOpaque,
         0,
         {"FillArc 12,12,96,16 0,360", "DrawArc 10,10,100,20 0,360 inside"},
         {}},
        {"Windows 95 default button: a one-pixel ring outside",
         kWindows,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D,
         kQVButtonStateDefault,
         {"SetLineAttributes 1,0,1,1", "DrawRect 9,9,102,22 inset"},
         {}},
        {"Macintosh default button: the rounded ring three pixels out",
         kMacintosh,
         kQVButtonStyleRectangle,
         kBorder | kOpaque,
         kQVButtonStateDefault,
         {"DrawLines 10,7 109,7 112,10 112,29 109,32 10,32 7,29 7,10 10,7", "DrawLines 11,9 *",
          "DrawLines 10,31 109,31 111,29 111,10"},
         {}},
        {"Macintosh standard 3-D button: drawn as the native push button",
         kMacintosh,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D,
         0,
         {"FillRect 11,11,98,18",
          "DrawLines 12,10 107,10 109,12 109,27 107,29 12,29 10,27 10,12 12,10",
          "DrawLines 11,27 106,27 106,26 107,26 107,11"},
         {"FillPolygon *"}},
        {"Windows 95 focus: the dotted reversed rectangle inside",
         kWindows,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D,
         kQVObjectStateFocused,
         {"SetForeground 0,0,0", "SetLineAttributes 1,1,1,2", "SetDashes 0 1,1", "SetFunction 10",
          "DrawRect 13,13,93,13", "SetFunction 3", "SetLineAttributes 0,0,1,2"},
         {}},
        {"Motif focus is no dotted mark",
         kMotif,
         kQVButtonStyleStandard,
         kBorder | kOpaque | k3D,
         kQVObjectStateFocused,
         {"DrawText 60,20 b"},
         {"SetFunction 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQVLookAndFeel = c.look;
        Prepare(c.style, c.flags, c.state);
        std::vector<std::string> calls = Draw(button);
        EXPECT_EQ(MissingInOrder(calls, c.expected), "") << Joined(calls);
        for (const std::string& never : c.absent)
            EXPECT_FALSE(Has(calls, never)) << never << "\n" << Joined(calls);
    }
}

TEST_F(ButtonDrawTest, LabelLinesAlignmentAndStyles) {
    gQVLookAndFeel = kWindows;
    // No border is shown in these cases, so only the margin of 4 counts: 10 + 4 = 14 on the left,
    // 110 - 4 = 106 on the right.
    struct Case {
        const char* what;
        const char* label;
        // 0 is left, 0x200 centre and 0x400 right. 0x600 has both bits set and is drawn like left,
        // at x 14.
        uint32_t align;
        std::vector<std::string> expected;
    } cases[] = {
        {"left: from the left margin and the border", "L", 0, {"DrawText 14,20 L"}},
        {"right: to the right margin less the border", "R", 0x400, {"DrawText 106,20 R"}},
        {"0x600 counts as left", "X", 0x600, {"DrawText 14,20 X"}},
        {"every line of a label, one baseline further each (no line height here)",
         "a\nb\nc",
         0x200,
         {"DrawText 60,20 a", "DrawText 60,20 b", "DrawText 60,20 c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(kQVButtonStyleStandard, 0, 0);
        // Prepare leaves the alignment alone, and SetFlags with true only adds bits. Without
        // clearing, 0x200 in the last case would join the 0x600 before it and the lines would be
        // drawn at 14 instead of 60.
        button->SetFlags(false, kQVObjectFlagTextAlign);
        button->SetFlags(true, c.align);
        QVAutoStringRef label;
        ASSERT_TRUE(QVStringCreateWithCString(c.label, label.Out()));
        button->SetLabel(label);
        std::vector<std::string> calls = Draw(button);
        EXPECT_EQ(MissingInOrder(calls, c.expected), "") << Joined(calls);
    }
    // Underline and strikeout lines at the label.
    Prepare(kQVButtonStyleStandard, 0, 0);
    button->SetFlags(false, kQVObjectFlagTextAlign);
    QVAutoStringRef label;
    ASSERT_TRUE(QVStringCreateWithCString("X", label.Out()));
    button->SetLabel(label);
    ASSERT_EQ(Set(button, kQVPropertyTextStyle, "underline,strikeout"), "");
    std::vector<std::string> calls = Draw(button);
    ASSERT_EQ(calls.size() > 9, true) << Joined(calls);
    // Finds the label's own call; the style lines are then read by their distance from it,
    // underline at 1 and strikeout at 2.
    auto text = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.compare(0, 9, "DrawText ") == 0;
    });
    ASSERT_NE(text, calls.end()) << Joined(calls);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(text->c_str(), "DrawText %d,%d", &x, &y), 2);
    // The underline one pixel below the baseline, the strikeout above it, as wide as the text.
    ASSERT_LT(text + 2, calls.end());
    int x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(text[1].c_str(), "DrawLine %d,%d %d,%d", &x1, &y1, &x2, &y2), 4);
    EXPECT_EQ(x1, x);
    EXPECT_EQ(y1, y + 1);
    EXPECT_EQ(y2, y + 1);
    // With a text width of 0 both ends fall together and a comparison of lengths proves nothing.
    // The position of the underline has been checked by then; only the strikeout goes unchecked.
    if (x2 == x1) GTEST_SKIP() << "text measures 0 without a platform font system";
    EXPECT_GT(x2, x1);
    ASSERT_EQ(std::sscanf(text[2].c_str(), "DrawLine %d,%d %d,%d", &x1, &y1, &x2, &y2), 4);
    EXPECT_LT(y1, y);
    EXPECT_EQ(y1, y2);
}

TEST_F(ButtonDrawTest, MenusByMode) {
    gQVLookAndFeel = kWindows;
    // The fill shows whether a frame is drawn: 12,12,96,16 inside a border of 2, the full
    // 10,10,100,20 without one. The Windows cascade triangle has its tip at 101 and its base 4
    // further left, 4 up and 4 down from the middle 20. Motif draws one triangle for each of the 2
    // border pixels, the second 1 larger: tips at 104 and 105, half heights 3 and 4.
    struct Case {
        const char* what;
        uint32_t look;
        uint8_t mode;
        uint32_t flags;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        {"Windows 95 option menu: the combo arrow box and a sunken border",
         kWindows,
         kQVMenuModeOption,
         kOpaque | kBorder,
         {"FillRect *", "FillPolygon *"},
         {}},
        {"pulldown with a border: a raised frame",
         kWindows,
         kQVMenuModePulldown,
         kOpaque | kBorder,
         {"FillRect 12,12,96,16", "FillPolygon *"},
         {}},
        {"pulldown without a border: no frame",
         kWindows,
         kQVMenuModePulldown,
         kOpaque,
         {"FillRect 10,10,100,20"},
         {"FillPolygon *"}},
        {"cascade: the filled triangle at the right in the other looks",
         kWindows,
         kQVMenuModeCascade,
         kQVButtonFlagAutoArm,
         {"FillPolygon 101,20 97,24 97,16"},
         {}},
        {"Motif cascade: a bevelled triangle per border pixel",
         kMotif,
         kQVMenuModeCascade,
         kQVButtonFlagAutoArm,
         {"DrawLines 104,20 97,17 97,23", "DrawLine 104,20 97,23", "DrawLines 105,20 96,16 96,24",
          "DrawLine 105,20 96,24"},
         {}},
        {"Macintosh option menu: the rounded frame and popup arrows",
         kMacintosh,
         kQVMenuModeOption,
         kOpaque | kBorder,
         {"DrawLines 12,10 107,10 109,12 109,27 107,29 12,29 10,27 10,12 12,10"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQVLookAndFeel = c.look;
        // The flags here carry no 3-D bit, yet the Windows option and pulldown frames are still
        // expected as polygons.
        Prepare(kQVButtonStyleMenu, c.flags, 0);
        button->SetMenuMode(c.mode);
        std::vector<std::string> calls = Draw(button);
        EXPECT_EQ(MissingInOrder(calls, c.expected), "") << Joined(calls);
        for (const std::string& never : c.absent)
            EXPECT_FALSE(Has(calls, never)) << never << "\n" << Joined(calls);
    }
}

TEST_F(ButtonDrawTest, TabsInEachLookKeepTheirPlaces) {
    auto tabs = Add<QVButton>("t", {0, 0, 200, 100});
    tabs->SetStyle(kQVButtonStyleMenu);
    tabs->SetMenuMode(kQVMenuModeTabbed);
    tabs->SetFlags(false, kQVObjectFlagShowBorder);
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("One\n(Two\nThree", text.Out()));
    tabs->SetMenuText(text);
    // Text is not measured here, so every tab is as wide as its padding; tab height 4. The
    // second tab is disabled: embossed, and placed and drawn without its parenthesis.
    gQVLookAndFeel = kWindows;
    std::vector<std::string> calls = Draw(tabs);
    // Tabs follow each other at 12 pixels: their texts start at x 10, 22 and 34. The first tab
    // stands in front, with its text 2 pixels higher and its fill reaching over the pane's top
    // line at y 4; that line stops at 2 and goes on at 17, leaving the gap under the tab open. The
    // middle text is drawn from index 1 with length 3, which skips the parenthesis, and twice, at
    // y 5 and then 4, for the embossing.
    EXPECT_EQ(
        MissingInOrder(
            calls,
            {"FillRect 3,1,16,6", "DrawLines 2,4 2,2 4,0 14,0", "DrawLine 15,2 15,4",
             "DrawLines 15,1 16,2 16,4", "DrawTextSubstring 10,2 0,3", "FillRect 17,2,7,1",
             "DrawLines 17,3 18,2 25,2", "DrawLine 26,4 26,3", "DrawTextSubstring 22,5 1,3",
             "DrawTextSubstring 22,4 1,3", "FillRect 29,2,7,1", "DrawLines 28,3 28,4 30,2 37,2",
             "DrawTextSubstring 34,4 0,5", "DrawLines 2,98 2,4 2,4", "DrawLine 17,4 198,4",
             "DrawLines 2,98 198,98 198,5", "DrawLines 1,99 199,99 199,5"}),
        "")
        << Joined(calls);

    gQVLookAndFeel = kMacintosh;
    // The same button is drawn again with nothing changed but the look, so the tab shapes have to
    // be worked out from the look at drawing time.
    calls = Draw(tabs);
    // K = T + 4 with T two smaller: 2; a = 0.
    EXPECT_EQ(MissingInOrder(calls, {"FillPolygon 2,4 2,3 4,1 6,0 8,0 10,1 12,3 12,4",
                                     "DrawLines 2,2 2,3 4,1 6,0 8,0 10,1 12,3 12,2",
                                     "DrawLines 4,2 3,5 5,3 6,2 8,2",
                                     "DrawLines 2,2 0,2 0,99 199,99 199,2 12,2"}),
              "")
        << Joined(calls);
}

TEST_F(ButtonDrawTest, TheAcceleratorTextEndsAtTheRightMargin) {
    gQVLookAndFeel = kWindows;
    Prepare(kQVButtonStyleStandard, 0, 0);
    button->SetFlags(false, kQVObjectFlagTextAlign);
    ASSERT_EQ(Set(button, 486, "Ctrl+S"), "");
    // With the default right margin the text ends there (nothing is measured here).
    std::vector<std::string> calls = Draw(button);
    // The accelerator's x is the end less a text width of 0: 110 - 4 = 106. The label keeps its
    // left place at 10 + 4.
    EXPECT_EQ(MissingInOrder(calls, {"DrawText 14,20 b", "DrawText 106,20 Ctrl+S"}), "")
        << Joined(calls);
    // Another right margin: the text starts there.
    QVExecContext context;
    button->SetRightMargin(context, 10);
    calls = Draw(button);
    // 110 - 10 = 100. The label has not moved, so a left-aligned label does not depend on the
    // right margin.
    EXPECT_EQ(MissingInOrder(calls, {"DrawText 14,20 b", "DrawText 100,20 Ctrl+S"}), "")
        << Joined(calls);
}

TEST_F(ButtonDrawTest, TheMnemonicIsUnderlinedInItsLineWhileAltIsHeld) {
    ASSERT_NE(gQVDisplay, nullptr);
    Prepare(kQVButtonStyleStandard, 0, 0);
    button->SetFlags(false, kQVObjectFlagTextAlign);
    QVAutoStringRef label;
    ASSERT_TRUE(QVStringCreateWithCString("Open\nSave", label.Out()));
    button->SetLabel(label);
    // Counted without the line feed: the "a" of the second line.
    button->SetMnemonic(6);
    // The count goes O1 p2 e3 n4, then S5 a6 on the second line.
    struct Case {
        const char* what;
        uint32_t look;
        uint16_t modifiers;
        bool underlined;
    } cases[] = {
        {"Alt held", kWindows, 4, true},
        {"Alt not held", kWindows, 0, false},
        {"never in the Macintosh look", kMacintosh, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQVLookAndFeel = c.look;
        gQVDisplay->SetSimulatedInput(true, c.modifiers);
        std::vector<std::string> calls = Draw(button);
        // Switched off right after drawing and before the checks: an ASSERT that leaves the test
        // early must not leave simulated keys to later tests.
        gQVDisplay->SetSimulatedInput(false, 0);
        auto open = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.compare(0, 9, "DrawText ") == 0;
        });
        ASSERT_NE(open, calls.end()) << Joined(calls);
        // Both open[1] and open[2] are read below, also in the cases without an underline, where
        // some other call must follow the text.
        ASSERT_LT(open + 2, calls.end()) << Joined(calls);
        // Nothing under the first line; the second line's text, then its underline.
        EXPECT_EQ(open[1].compare(0, 9, "DrawText "), 0) << Joined(calls);
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(open[1].c_str(), "DrawText %d,%d", &x, &y), 2);
        bool line = open[2].compare(0, 9, "DrawLine ") == 0;
        EXPECT_EQ(line, c.underlined) << Joined(calls);
        if (!line) continue;
        int x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(open[2].c_str(), "DrawLine %d,%d %d,%d", &x1, &y1, &x2, &y2), 4);
        EXPECT_EQ(y1, y + 1);
        EXPECT_EQ(y2, y + 1);
        // Under the second character: past the first's width, less one.
        EXPECT_GE(x1, x - 1);
        EXPECT_GE(x2, x1 - 1);
    }
}

// An offset of 4 takes 4 off each side's length: 100 by 20 becomes 96 by 16, and the centre moves
// to 10 + 48, 10 + 8. In the log the content's fill comes first, then the shadow as two strips,
// one along the bottom at y 10 + 16 = 26 and one down the right at x 10 + 96 = 106, the first
// starting 4 in from the left and the second 4 down from the top; the border and the label follow.
TEST_F(ButtonDrawTest, AShadowShrinksTheContentAndDrawsFirst) {
    gQVLookAndFeel = kWindows;
    Prepare(kQVButtonStyleStandard, kBorder | kOpaque | kQVObjectFlagShadow, 0);
    ASSERT_EQ(Set(button, kQVPropertyShadowOffset, "4"), "");
    std::vector<std::string> calls = Draw(button);
    // The content is 96 by 16; the shadow lies below and right of it; the centre moves with it.
    EXPECT_EQ(MissingInOrder(calls,
                             {"FillRect 12,12,92,12", "FillRect 14,26,96,4", "FillRect 106,14,4,16",
                              "DrawRect 10,10,96,16 inset", "DrawText 58,18 b"}),
              "")
        << Joined(calls);
    // A negative offset puts the shadow above and left, the content below and right of it.
    ASSERT_EQ(Set(button, kQVPropertyShadowOffset, "-4"), "");
    calls = Draw(button);
    // For -4 the content starts at 10 + 4 = 14 and keeps its size. The top strip is 96 wide and
    // takes the corner, so the left one starts at y 14 and is only 16 - 4 = 12 high.
    EXPECT_EQ(MissingInOrder(calls, {"FillRect 16,16,92,12", "FillRect 10,10,96,4",
                                     "FillRect 10,14,4,12", "DrawRect 14,14,96,16 inset"}),
              "")
        << Joined(calls);
}

TEST_F(ButtonDrawTest, EffectsRefusedLeaveTheButtonUndrawn) {
    gQVLookAndFeel = kWindows;
    Prepare(kQVButtonStyleStandard, kBorder | kOpaque | k3D, 0);
    auto* effects = new QVBitmapEffects;
    effects->presence = 1;
    button->AdoptEffects(effects);
    std::vector<std::string> calls;
    RefusingContext context(RecordCall, &calls);
    button->Draw(context, {0, 0, 400, 300}, false, false);
    ASSERT_FALSE(calls.empty());
    // The refused call must be the very last line: no fill, no label and no End either, as no
    // layer was opened that would have to be closed.
    EXPECT_EQ(calls.back(), "BeginWithEffects 1 10,10,100,20") << Joined(calls);
}

TEST_F(ButtonDrawTest, ShapeIsTheRectangleUnlessOnlyAnIconShows) {
    Prepare(kQVButtonStyleStandard, kBorder, 0);
    QVObjectShape shape = {};
    // GetShape returns true also when the answer is that nothing is hit; the kind tells that apart
    // from a shape. Each successful call is paired with ReleaseShape, because a shape may hold a
    // mask.
    ASSERT_TRUE(button->GetShape(shape));
    EXPECT_EQ(shape.rectangle.x, 10);
    EXPECT_NE(shape.kind, kQVObjectShapeNone);
    button->ReleaseShape(shape);
    // An icon-only button without an icon image shown is hit nowhere.
    Prepare(kQVButtonStyleStandard, kQVButtonFlagShowIcon, 0);
    // Prepare has just switched the name on, and with it the button would not count as icon-only.
    button->SetFlags(false, kQVButtonFlagShowName);
    ASSERT_TRUE(button->GetShape(shape));
    EXPECT_EQ(shape.kind, kQVObjectShapeNone);
    button->ReleaseShape(shape);
    // Focus with the focus border shown takes the rectangle again.
    button->SetStateFlags(true, kQVObjectStateFocused);
    ASSERT_TRUE(button->GetShape(shape));
    EXPECT_NE(shape.kind, kQVObjectShapeNone);
    button->ReleaseShape(shape);
}

TEST_F(ButtonDrawTest, ThemeInfoOfTheButtonState) {
    Prepare(kQVButtonStyleStandard, kBorder,
            uint32_t(kQVButtonStateHilited) | kQVObjectStateFocused);
    QVThemeDrawInfo info = {};
    info.type = kQVThemeButtonPush;
    button->FillThemeInfo(info);
    // No armed state is set here, yet the answer has pressed next to hilited and focused: a
    // hilited push button looks pressed.
    EXPECT_EQ(info.state, uint32_t(kQVThemeButtonStateHilited | kQVThemeButtonStateFocused |
                                   kQVThemeButtonStatePressed));
    Prepare(kQVButtonStyleStandard, kQVObjectFlagDisabled, 0);
    // Cleared so that state bits of the push button cannot remain in the second answer.
    info = {};
    info.type = kQVThemeButtonCheckBox;
    button->FillThemeInfo(info);
    EXPECT_EQ(info.state, uint32_t(kQVThemeButtonStateDisabled));
}

// An icon of 5 by 4 pixels with transparency on the button.
class ButtonIconDrawTest : public ButtonDrawTest {
protected:
    void SetUp() override {
        ButtonDrawTest::SetUp();
        if (HasFatalFailure()) return;
        std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/images/rgba8.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as no bytes; stop here, before the image gets an
        // empty buffer.
        ASSERT_FALSE(bytes.empty());
        image = Place(card, new QVImage, "I");
        ASSERT_TRUE(image->SetEncodedData(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          uint32_t(bytes.size())));
        ASSERT_EQ(Set(button, 474, std::to_string(image->GetId()).c_str()), "");
        // The property takes the id as text. This makes sure the button found the image, as the
        // drawing tests would otherwise compare against an icon that is not shown.
        ASSERT_EQ(button->GetShownIcon(), image->GetId());
    }
    // What the image draws by itself, centred at the point or placed in the rectangle.
    std::vector<std::string> Alone(std::function<void(QVContext&)> draw) {
        std::vector<std::string> calls;
        QVContext context(RecordCall, &calls);
        draw(context);
        return calls;
    }
    // Keeps only the image calls, so the button's fills, label and attribute calls do not disturb
    // the comparison with an image drawn alone.
    static std::vector<std::string> Images(const std::vector<std::string>& calls) {
        std::vector<std::string> images;
        for (const std::string& call : calls)
            if (call.compare(0, 10, "DrawImage ") == 0) images.push_back(call);
        return images;
    }
    QVImage* image = nullptr;
};

TEST_F(ButtonIconDrawTest, GravityPlacesTheIconInsideTheMarginsAndTheBorder) {
    gQVLookAndFeel = kWindows;
    Prepare(kQVButtonStyleStandard, kQVButtonFlagShowIcon, 0);
    button->SetFlags(false, kQVButtonFlagShowName);
    // The area inside the margins (4) and the border (2).
    const QVRectangle area = {16, 16, 88, 8};
    // The area above is 10 + 4 + 2 = 16 for x and y, 100 - 12 = 88 wide and 20 - 12 = 8 high; the
    // border's 2 count although the border is not shown here.
    const char* names[] = {"left",    "top",      "right",        "bottom",
                           "topLeft", "topRight", "bottomLeft",   "bottomRight",
                           "center",  "resize",   "resizeAspect", "resizeAspectFill"};
    // The numbers 1 to 12 and the names must stay in the same order: the button gets the name, the
    // image drawn alone gets the number, and equal drawings show that both mean the same gravity.
    for (uint32_t gravity = 1; gravity <= 12; ++gravity) {
        SCOPED_TRACE(names[gravity - 1]);
        ASSERT_EQ(Set(button, 647, names[gravity - 1]), "");
        std::vector<std::string> drawn = Images(Draw(button));
        std::vector<std::string> wanted =
            Images(Alone([&](QVContext& c) { image->DrawAligned(c, area, gravity); }));
        // Two empty lists would be equal too and prove nothing.
        ASSERT_FALSE(wanted.empty());
        EXPECT_EQ(drawn, wanted);
    }
}

TEST_F(ButtonIconDrawTest, WithoutGravityTheIconSitsByAlignmentAndPress) {
    gQVLookAndFeel = kWindows;
    // Takes the gravity away, so that alignment and state decide the place.
    ASSERT_EQ(Set(button, 647, ""), "");
    // The icon is as wide as the image's rectangle.
    int32_t half = image->GetRect().width / 2;
    // The label's side decides: beside a left-aligned label the icon's centre lies half a width
    // and the margin of 4 in from the right edge 110; beside a right-aligned one it is 10 + 4 +
    // half. Above a centred label it is only 1 higher than the middle, 19 instead of 20.
    struct Case {
        const char* what;
        bool name;
        uint32_t align;
        uint32_t state;
        int32_t x, y;  // the icon's centre
    } cases[] = {
        {"no label: at the centre", false, 0x200, 0, 60, 20},
        {"no label, pressed 3-D: one pixel down and right", false, 0x200, kQVButtonStateHilited, 61,
         21},
        {"left-aligned label: at the right", true, 0, 0, 110 - half - 4, 20},
        {"right-aligned label: at the left", true, 0x400, 0, 14 + half, 20},
        {"centred label: above it", true, 0x200, 0, 60, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(kQVButtonStyleStandard, kQVButtonFlagShowIcon | k3D, c.state);
        if (!c.name) button->SetFlags(false, kQVButtonFlagShowName);
        button->SetFlags(false, kQVObjectFlagTextAlign);
        button->SetFlags(true, c.align);
        std::vector<std::string> drawn = Images(Draw(button));
        bool hilited = (c.state & kQVButtonStateHilited) != 0;
        // The image is told of the hilite as well, since the button must pass it on when drawing
        // its icon. Inside the lambda x is the context, while c.x is the expected centre.
        std::vector<std::string> wanted =
            Images(Alone([&](QVContext& x) { image->DrawCentered(x, c.x, c.y, hilited); }));
        EXPECT_EQ(drawn, wanted);
    }
}

TEST_F(ButtonIconDrawTest, AnIconOnlyButtonIsHitOnItsPixels) {
    Prepare(kQVButtonStyleStandard, kQVButtonFlagShowIcon, 0);
    button->SetFlags(false, kQVButtonFlagShowName);
    QVObjectShape shape = {};
    ASSERT_TRUE(button->GetShape(shape));
    // An icon with transparency gives a mask; this is an ASSERT, as the mask fields checked next
    // mean nothing for other kinds.
    ASSERT_EQ(shape.kind, uint32_t(kQVObjectShapeMask));
    // Centred on the centre of the area inside the margins.
    QVRectangle at = image->GetRect();
    // Whole-number halves: an image 5 wide starts at 60 - 2 = 58, one 4 high at 20 - 2 = 18.
    EXPECT_EQ(shape.mask_x, 60 - at.width / 2);
    EXPECT_EQ(shape.mask_y, 20 - at.height / 2);
    button->ReleaseShape(shape);
    EXPECT_EQ(shape.mask, nullptr);
    // A border makes the whole rectangle count again.
    button->SetFlags(true, kQVObjectFlagShowBorder);
    ASSERT_TRUE(button->GetShape(shape));
    EXPECT_NE(shape.kind, uint32_t(kQVObjectShapeMask));
    button->ReleaseShape(shape);
}

// Each row gives a widget type, its state and tab attributes and the parts expected for the
// rectangle 0,0,40,20. Focus outranks hot on a push button: with both set the state is 5, the same
// as for a default button, while hot alone gives 2. The option menu has a second part 15 wide at x
// 23, ending 2 before the right edge; the combo box button is 18 by 18 at 21,1, a margin of 1 on
// three sides.
TEST(ThemeButtonParts, WidgetTypesMapToClassesPartsAndStates) {
    struct Case {
        uint32_t type;
        uint32_t state;
        uint32_t attributes;
        bool newer;
        // Tabs may reach outside the given rectangle: a first selected tab grows 2 to the left and
        // 1 downward, the tab right of the selected one only 2 to the left.
        std::vector<std::vector<int32_t>> parts;  // class, part, state, x, y, w, h
    } cases[] = {
        {kQVThemeButtonCheckBox, 0, 0, true, {{0, 3, 1, 0, 0, 40, 20}}},
        {kQVThemeButtonCheckBox,
         kQVThemeButtonStateHilited | kQVThemeButtonStateHot,
         0,
         true,
         {{0, 3, 6, 0, 0, 40, 20}}},
        {kQVThemeButtonCheckBox,
         kQVThemeButtonStateDisabled | kQVThemeButtonStateHilited,
         0,
         true,
         {{0, 3, 8, 0, 0, 40, 20}}},
        {kQVThemeButtonRadio, kQVThemeButtonStatePressed, 0, true, {{0, 2, 3, 0, 0, 40, 20}}},
        {kQVThemeButtonPush, kQVThemeButtonStateDefault, 0, true, {{0, 1, 5, 0, 0, 40, 20}}},
        {kQVThemeButtonPush,
         kQVThemeButtonStateFocused | kQVThemeButtonStateHot,
         0,
         true,
         {{0, 1, 5, 0, 0, 40, 20}}},
        {kQVThemeButtonPush, kQVThemeButtonStateHot, 0, true, {{0, 1, 2, 0, 0, 40, 20}}},
        {kQVThemeButtonOptionMenu, 0, 0, true, {{1, 5, 1, 0, 0, 40, 20}, {1, 6, 1, 23, 0, 15, 20}}},
        {kQVThemeButtonOptionMenu, 0, 0, false, {}},
        {kQVThemeButtonComboBox, 0, 0, true, {{1, 1, 1, 21, 1, 18, 18}, {2, 1, 1, 0, 0, 40, 20}}},
        {kQVThemeButtonTabPane, 0, 0, true, {{3, 9, 1, 0, 0, 40, 20}}},
        {kQVThemeButtonTab,
         kQVThemeButtonStateHilited,
         kQVThemeTabFirst,
         true,
         {{3, 5, 3, -2, 0, 42, 21}}},
        {kQVThemeButtonTab, 0, kQVThemeTabRightOfSelected, true, {{3, 4, 1, -2, 0, 42, 20}}},
        {kQVThemeButtonPulldownFrame, 0, 0, true, {}},
        {kQVThemeButtonRectangle, 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The function is not told the size of this array, so it must have room for the largest
        // answer; four is the most these tests ask for.
        QVThemeButtonPart parts[4];
        uint32_t count = QVThemeButtonWidgetParts(c.type, c.state, c.attributes, {}, {0, 0, 40, 20},
                                                  c.newer, parts);
        ASSERT_EQ(count, c.parts.size());
        for (uint32_t i = 0; i < count; ++i) {
            const QVThemeButtonPart& p = parts[i];
            std::vector<int32_t> got = {int32_t(p.theme_class), p.part.part,   p.part.state,
                                        p.part.rect.x,          p.part.rect.y, p.part.rect.width,
                                        p.part.rect.height};
            EXPECT_EQ(got, c.parts[i]) << "part " << i;
        }
    }
    // An unselected tab loses its clip's bottom row.
    QVThemeButtonPart parts[4];
    ASSERT_EQ(QVThemeButtonWidgetParts(kQVThemeButtonTab, 0, 0, {}, {0, 0, 40, 20}, true, parts),
              1u);
    EXPECT_EQ(parts[0].part.clip.height, 19);
    // Metrics of the tabs and the option arrow.
    EXPECT_EQ(QVThemeButtonMetric(0), -1);
    EXPECT_EQ(QVThemeButtonMetric(1), 12);
    EXPECT_EQ(QVThemeButtonMetric(2), 11);
    EXPECT_EQ(QVThemeButtonMetric(12), 20);
    EXPECT_EQ(QVThemeButtonMetric(17), 0);
}

TEST(ThemeButtonParts, MenuItems) {
    QVThemeButtonPart parts[4];
    ASSERT_EQ(QVThemeMenuBarItemParts({}, {0, 0, 50, 20}, true, false, true, parts), 1u);
    EXPECT_EQ(parts[0].part.part, 8);
    EXPECT_EQ(parts[0].part.state, 6);
    QVThemeMenuItem item = {1, false, false, 1, true};
    // This item needs four parts, filling the array. The checks by index rely on their order; in
    // the 100 wide row the second part takes 22 and the last begins at 83, 17 before the right
    // edge.
    ASSERT_EQ(QVThemeMenuItemParts({}, {0, 0, 100, 20}, item, parts), 4u);
    EXPECT_EQ(parts[0].part.part, 14);
    EXPECT_EQ(parts[1].part.part, 12);
    EXPECT_EQ(parts[1].part.rect.width, 22);
    EXPECT_EQ(parts[2].part.part, 11);
    EXPECT_EQ(parts[2].part.state, 1);
    EXPECT_EQ(parts[3].part.part, 16);
    EXPECT_EQ(parts[3].part.rect.x, 83);
    QVThemeMenuItem separator = {2, false, false, 0, false};
    // With 2 in the first field the same rectangle gives one part only, and the earlier contents
    // of the other array elements are left unread.
    ASSERT_EQ(QVThemeMenuItemParts({}, {0, 0, 100, 20}, separator, parts), 1u);
    EXPECT_EQ(parts[0].part.part, 15);
}

}  // namespace
