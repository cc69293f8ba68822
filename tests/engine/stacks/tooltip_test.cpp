// The tool-tip stack: made with the engine as its one internal stack, and its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/layer_calls.h"
#include "engine/stacks/tooltip.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

using TooltipTest = CardTest;

TEST_F(TooltipTest, TheEngineKeepsOneToolTipOutsideTheMessagePath) {
    QVTooltip* tooltip = QVTooltipGet();
    ASSERT_NE(tooltip, nullptr);
    QVDispatcher* dispatcher = QVDispatcherGet();
    EXPECT_EQ(dispatcher->GetInternalStacks(), tooltip);
    // The internal stacks form a ring, so a stack whose next is itself is the only one in it. The
    // same check on the card below proves that the tip has exactly one card.
    EXPECT_EQ(tooltip->next, tooltip);
    EXPECT_FALSE(dispatcher->IsMainStack(tooltip));
    EXPECT_EQ(Name(tooltip), "Tool Tip");
    EXPECT_NE(tooltip->GetState() & kQVObjectStateNoMessages, 0u);
    ASSERT_NE(tooltip->GetCards(), nullptr);
    EXPECT_EQ(tooltip->GetCards()->next, tooltip->GetCards());
    EXPECT_NE(tooltip->GetCards()->GetState() & kQVObjectStateNoMessages, 0u);
    EXPECT_TRUE(QVStringIsEmpty(tooltip->GetText()));
}

TEST_F(TooltipTest, TheObjectModelHandsItsText) {
    // The text goes in through the layer call and is read back from the engine's tip, which proves
    // that both reach the same object.
    QVStackSetTooltipText(Text("Click here"));
    EXPECT_TRUE(
        QVStringIsEqualTo(QVTooltipGet()->GetText(), Text("Click here"), kQVStringCompareExact));
    // A null text is accepted and reads back as empty, so callers can clear the tip this way.
    QVTooltipGet()->SetText(nullptr);
    EXPECT_TRUE(QVStringIsEmpty(QVTooltipGet()->GetText()));
}

TEST_F(TooltipTest, EngineCloseDeletesIt) {
    QVEngineClose();
    EXPECT_EQ(QVTooltipGet(), nullptr);
    // Without a tool tip the text goes nowhere.
    QVStackSetTooltipText(Text("nobody"));
    // Opened again because the test began with a running engine. A new tip must come with it.
    ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
    EXPECT_NE(QVTooltipGet(), nullptr);
}

// A font whose lines are 10 above and 3 below the baseline, and 6 points a character.
bool TenAndThree(QVNameRef, uint16_t, float& r_ascent, float& r_descent) {
    // Each line takes 10 + 3 + 3 = 16 points of height in the tests below, so two lines give 32.
    r_ascent = 10;
    r_descent = 3;
    return true;
}

// The width depends on the character count alone: "wxyz" measures 4 * 6 = 24 whatever font the tip
// names.
float SixEach(QVStringRef line, QVNameRef, uint16_t) {
    return 6.0f * float(QVStringGetLength(line));
}

// Puts one button on an open stack and gives the engine's tip a measurer with fixed numbers, so
// that the expected sizes don't depend on the fonts of the machine.
class TooltipShowTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so the failure has
        // to be looked for before its results are used.
        if (HasFatalFailure()) return;
        doc = NewMainStack("Doc");
        QVCard* card = AddCard(doc, "one");
        button = Place(card, new QVButton, "b");
        button->SetRect({10, 10, 100, 40});
        // Mode 4 is the one the cases below treat as a palette. In it the tip shows without the
        // stack having the key focus.
        ASSERT_EQ(doc->OpenInMode({100, 100, 400, 300}, 4, nullptr, 0, 0), 1u);
        tip = QVTooltipGet();
        ASSERT_NE(tip, nullptr);
        // The former measurer comes back from the call and is kept, since the tip outlives this
        // fixture.
        replaced = tip->SetMeasurer(&measurer);
    }
    void TearDown() override {
        // The measurer is a member of the fixture, so the tip must stop pointing at it before the
        // fixture is destroyed. The tip is null when the set-up stopped early.
        if (tip != nullptr) tip->SetMeasurer(replaced);
        CardTest::TearDown();
    }
    // Counts the display's pending messages whose object resolves to the tip. This shows whether
    // the tip is waiting, for its delay or for its display time, without any real time passing.
    uint32_t TipMessages() {
        uint32_t count = 0;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i)
            if (gQVDisplay->GetPending(i).object != nullptr &&
                gQVDisplay->GetPending(i).object->Get() == tip)
                count += 1;
        return count;
    }

    // Measures with the font above, not the engine's fonts.
    class FixedMeasurer final : public QVTooltipMeasurer {
    public:
        bool Metrics(QVNameRef font, uint16_t size, float& r_ascent, float& r_descent) override {
            return TenAndThree(font, size, r_ascent, r_descent);
        }
        float Measure(QVStringRef line, QVNameRef font, uint16_t size) override {
            return SixEach(line, font, size);
        }
    };

    FixedMeasurer measurer;
    QVTooltipMeasurer* replaced = nullptr;
    QVStack* doc = nullptr;
    QVButton* button = nullptr;
    QVTooltip* tip = nullptr;
};

TEST_F(TooltipShowTest, TwoLinesSizeTheTip) {
    tip->SetText(Text("ab\nwxyz"));
    tip->SetPosition(20, 20, button);
    EXPECT_EQ(TipMessages(), 1u);
    // Called directly in place of waiting for the queued message to fall due.
    tip->Show();
    ASSERT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->GetMode(), 14u);
    // Twice 13 + 3; the wider line plus 8.
    EXPECT_EQ(tip->GetRect().height, 32);
    EXPECT_EQ(tip->GetRect().width, 32);
    // The second baseline lies one line height below the first: 13 + 16 = 29.
    EXPECT_EQ(tip->GetLineBaseline(0), 13);
    EXPECT_EQ(tip->GetLineBaseline(1), 29);
    // Below the 16-point anchor at the mouse, in screen coordinates.
    QVRectangle anchor = doc->StackToScreenRect({20, 20, 16, 16});
    EXPECT_EQ(tip->GetRect().y, anchor.y + 16);
    EXPECT_EQ(tip->GetRect().x, anchor.x);
    // While it is up a new position closes it after the display time.
    tip->SetPosition(30, 20, button);
    // One message, not two: the wait from the first position doesn't pile up beside the one for
    // closing.
    EXPECT_EQ(TipMessages(), 1u);
    // A different text shows again at once; the same text changes nothing.
    tip->SetText(Text("a much longer tip"));
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->GetRect().height, 16);
    tip->SetText(Text("a much longer tip"));
    EXPECT_TRUE(tip->IsShown());
    tip->Hide();
    EXPECT_FALSE(tip->IsShown());
    // Hiding drops the text and the pending message as well as the window, so a later showing has
    // to begin with SetText again.
    EXPECT_TRUE(QVStringIsEmpty(tip->GetText()));
    EXPECT_EQ(TipMessages(), 0u);
}

TEST_F(TooltipShowTest, TheLinesAreDrawnOnTheirBaselinesInsideTheBorder) {
    tip->SetText(Text("ab\nwxyz"));
    tip->SetPosition(20, 20, button);
    tip->Show();
    ASSERT_TRUE(tip->IsShown());
    std::vector<std::string> lines;
    // The context reports each drawing call as a line of text to the callback, and the user
    // pointer carries the vector that collects them.
    QVContext context(
        [](void* user, const char* line) {
            static_cast<std::vector<std::string>*>(user)->push_back(line);
        },
        &lines);
    // The rectangle starts at 0,0 because the tip draws in its own coordinates, not in those of
    // the screen.
    tip->Render(&context, {0, 0, tip->GetRect().width, tip->GetRect().height});
    // Returns the index of an exact match, or -1. Comparing indexes checks the painting order: a
    // fill that came after the text would cover it.
    auto at = [&](const std::string& line) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line) return int(i);
        return -1;
    };
    int fill = at("FillRect 0,0,32,32");
    // The text starts 4 points in, half of the 8 added to the widest line, so "wxyz" with its 24
    // points has 4 left on either side.
    int first = at("DrawText 4,13 ab");
    int second = at("DrawText 4,29 wxyz");
    ASSERT_GE(fill, 0);
    ASSERT_GT(first, fill);
    EXPECT_GT(second, first);
    // A right-to-left line is drawn as such.
    const char16_t hebrew[] = {0x05D0, 0x05D1};
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithChars(hebrew, 2, text.Out()));
    tip->SetText(text);
    // Emptied so that the search can't find a line of the first rendering. The lambda refers to
    // the vector itself, so it sees the new content.
    lines.clear();
    tip->Render(&context, {0, 0, tip->GetRect().width, tip->GetRect().height});
    EXPECT_GE(at("DrawText 4,13 rtl ??"), 0);
    tip->Hide();
}

TEST_F(TooltipShowTest, WhenNoTipShows) {
    struct Case {
        const char* what;
        QVPoint position;
        bool palette;
        bool focused;
    } cases[] = {
        {"outside the target", {200, 200}, true, false},
        {"neither palette nor focused", {20, 20}, false, false},
    };
    // Each case breaks one condition only. 200,200 is off the button, which spans 10 to 110 across
    // and 10 to 50 down, but the stack is a palette. At 20,20 the position is good, but mode 1
    // without focus is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->SetMode(c.palette ? 4 : 1);
        doc->SetStateFlags(c.focused, kQVStackStateKeyFocus);
        tip->SetText(Text("tip"));
        tip->SetPosition(c.position.x, c.position.y, button);
        tip->Show();
        EXPECT_FALSE(tip->IsShown());
        // Needed although nothing is up: it clears the text and any waiting message before the
        // next case.
        tip->Hide();
    }
    // A focused stack in any mode shows it.
    doc->SetStateFlags(true, kQVStackStateKeyFocus);
    // The stack is still in mode 1 from the last case, so here the focus alone lets the tip show.
    tip->SetText(Text("tip"));
    tip->SetPosition(20, 20, button);
    tip->Show();
    EXPECT_TRUE(tip->IsShown());
    tip->Hide();
    doc->SetStateFlags(false, kQVStackStateKeyFocus);

    // No delay: nothing is ever queued.
    gQVToolTipDelay = 0;
    tip->SetText(Text("tip"));
    tip->SetPosition(20, 20, button);
    EXPECT_EQ(TipMessages(), 0u);
    EXPECT_FALSE(tip->IsShown());
    tip->Hide();
}

TEST_F(TooltipShowTest, IconifyingAStackHidesTheTip) {
    QVStack* other = NewMainStack("Other");
    AddCard(other, "card");
    ASSERT_EQ(other->OpenInMode({500, 100, 200, 200}, 1, nullptr, 0, 0), 1u);
    const struct {
        const char* what;
        bool shown;
    } cases[] = {{"waiting for its delay", false}, {"up", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tip->SetText(Text("tip"));
        tip->SetPosition(20, 20, button);
        if (c.shown) tip->Show();
        // In the waiting case nothing is up yet, so the checks that count there are the emptied
        // text and the dropped message.
        ASSERT_EQ(tip->IsShown(), c.shown);
        // The stack iconified is not the one that holds the button: the tip goes even when its own
        // stack stays open.
        other->Iconify();
        EXPECT_FALSE(tip->IsShown());
        EXPECT_TRUE(QVStringIsEmpty(tip->GetText()));
        EXPECT_EQ(TipMessages(), 0u);
        // Restored so that the second case can iconify it again.
        other->Uniconify();
    }
}

TEST_F(TooltipShowTest, ATargetThatGoesHidesTheTip) {
    tip->SetText(Text("tip"));
    tip->SetPosition(20, 20, button);
    // The control goes while the tip waits for its delay.
    QVCard* card = doc->GetCurrentCard();
    // The control is taken off the card first and then out of the stack, which hands it back for
    // the caller to delete.
    card->RemoveControl(button, true);
    delete doc->RemoveControl(button);
    button = nullptr;
    EXPECT_EQ(tip->GetTarget(), nullptr);
    // Stands in for the delay running out. With no target left the tip clears its text instead of
    // showing.
    tip->Timer(QVNAME("internal"), nullptr);
    EXPECT_FALSE(tip->IsShown());
    EXPECT_TRUE(QVStringIsEmpty(tip->GetText()));

    // Forgetting another control keeps the target.
    QVButton* other = Place(card, new QVButton, "other");
    other->SetRect({10, 10, 100, 40});
    tip->SetText(Text("tip"));
    tip->SetPosition(20, 20, other);
    // The stack that holds the target is not the target, so this call must leave it alone.
    tip->ForgetTarget(doc);
    EXPECT_EQ(tip->GetTarget(), other);
    tip->ForgetTarget(other);
    EXPECT_EQ(tip->GetTarget(), nullptr);
    tip->Reset();
}

// A theme that draws tips, recording what the tip asks of it.
class RecordingTipTheme final : public QVTheme {
public:
    uint16_t GetTooltipExtraHeight() const override { return 3; }
    // The result tells the tip whether the background is done. On false the tip fills and frames
    // itself.
    bool DrawTooltipBackground(QVContext&, const QVRectangle& rect) override {
        backgrounds.push_back(rect);
        return draws;
    }
    bool SetTooltipTextColor(QVContext& context) override {
        context.SetForeground({0x0040, 0x0040, 0x0040});
        return true;
    }
    bool SetTooltipShape(void* window, const QVRectangle& rect) override {
        shaped_window = window;
        shapes.push_back(rect);
        return true;
    }

    bool draws = true;
    std::vector<QVRectangle> backgrounds;
    std::vector<QVRectangle> shapes;
    void* shaped_window = nullptr;
};

TEST_F(TooltipShowTest, AThemeSizesShapesAndDrawsTheTip) {
    RecordingTipTheme theme;
    tip->SetTheme(&theme);
    tip->SetText(Text("ab\nwxyz"));
    tip->SetPosition(20, 20, button);
    tip->Show();
    ASSERT_TRUE(tip->IsShown());
    // The theme's 3 over the two lines of 13 + 3.
    EXPECT_EQ(tip->GetRect().height, 35);
    EXPECT_EQ(tip->GetRect().width, 32);
    // Shaped once it is open, over its own window and rectangle.
    ASSERT_EQ(theme.shapes.size(), tip->GetWindow() != nullptr ? 1u : 0u);
    if (!theme.shapes.empty()) {
        EXPECT_EQ(theme.shaped_window, tip->GetWindow());
        EXPECT_EQ(theme.shapes[0].height, 35);
    }

    std::vector<std::string> lines;
    QVContext context(
        [](void* user, const char* line) {
            static_cast<std::vector<std::string>*>(user)->push_back(line);
        },
        &lines);
    // A match at position 0 only, so whatever a logged line holds after the rectangle or text
    // doesn't matter.
    auto has_prefix = [&](const std::string& prefix) {
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    };
    const struct {
        const char* what;
        bool draws;
        bool filled_and_framed;
    } cases[] = {{"the theme draws the background", true, false},
                 {"the theme draws none", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        theme.draws = c.draws;
        theme.backgrounds.clear();
        lines.clear();
        tip->Render(&context, {0, 0, tip->GetRect().width, tip->GetRect().height});
        // The theme is asked once in both cases, with the full 32 by 35 including its own extra
        // height.
        ASSERT_EQ(theme.backgrounds.size(), 1u);
        EXPECT_EQ(theme.backgrounds[0].width, 32);
        EXPECT_EQ(theme.backgrounds[0].height, 35);
        EXPECT_EQ(has_prefix("FillRect 0,0,32,35"), c.filled_and_framed);
        EXPECT_EQ(has_prefix("DrawRect 0,0,32,35"), c.filled_and_framed);
        // The lines are drawn either way, on the same baselines.
        EXPECT_TRUE(has_prefix("DrawText 4,13 ab"));
        EXPECT_TRUE(has_prefix("DrawText 4,29 wxyz"));
    }
    tip->Hide();
    // The theme is a local of this test, so the tip has to let go of it before the test returns.
    tip->SetTheme(nullptr);
}

}  // namespace
