// Card input: the tab order, the control under the mouse, presses by tool and the rubber band.
#include <gtest/gtest.h>

#include "engine/exec/engine_settings.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/input_state.h"
#include "engine/objects/selection.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

// Controls that record their messages on a card that records its own.
class CardInputTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        RecordTheCard();
    }
    // These globals would carry over into the next test. The selection is emptied before the base
    // class tears down the objects it may hold.
    void TearDown() override {
        gQVButtonsDown = 0;
        gQVModifierState = 0;
        gQVSelectionMode = 1;
        gQVSelectGroupedControls = false;
        gQVSelection.Clear(false);
        ControlTest::TearDown();
    }

    // The flag puts the control into the tab order; controls made with plain Add lack it and are
    // passed over.
    Recorded<QVButton>* AddFocusable(const char* name, QVRectangle rectangle = {10, 10, 100, 20}) {
        auto control = Add(name, rectangle);
        control->SetFlags(true, kQVObjectFlagTraversalOn);
        return control;
    }

    void MoveTo(int16_t x, int16_t y) {
        gQVDisplay->SetMousePosition({x, y});
        card->MouseMove(x, y);
    }
    // Sets the button's bit before the card is told: button 1 gives 1, button 3 gives 4. The card
    // looks at this mask, and a press without the bit counts as already released.
    void Press(uint16_t button) {
        gQVButtonsDown = uint16_t(gQVButtonsDown | (1u << (button - 1)));
        card->MouseDown(button);
    }
    void Release(uint16_t button) {
        gQVButtonsDown = uint16_t(gQVButtonsDown & ~(1u << (button - 1)));
        card->MouseUp(button, false);
    }
};

TEST_F(CardInputTest, TabOrderWrapsAndSkipsWhatTakesNoFocus) {
    auto a = AddFocusable("a");
    Add("off");
    auto b = AddFocusable("b");
    card->Open();
    Take();
    struct Step {
        bool forward;
        std::vector<std::string> expected;
    } steps[] = {
        {true, {"a:focusIn"}},
        {true, {"a:focusOut", "b:focusIn"}},
        // Past the last one it wraps to the first.
        {true, {"b:focusOut", "a:focusIn"}},
        {false, {"a:focusOut", "b:focusIn"}},
        {false, {"b:focusOut", "a:focusIn"}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(step.forward ? card->FocusNext(false) : card->FocusPrevious(false));
        EXPECT_EQ(Take(), step.expected) << step.forward;
    }
    EXPECT_EQ(card->GetFocusedControl(), a);
    card->SetFocus(b);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:focusOut", "b:focusIn"}));
    card->KeyFocusOut();
    // The card remembers b while it has lost the key focus itself, so the focus comes back to the
    // same control.
    card->KeyFocusIn();
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:focusOut", "b:focusIn"}));
}

// A group stand-in whose children are used up after one step; asked to restart it takes the
// focus again at its first child.
class CyclingGroup : public Recorded<ChildlessGroup> {
public:
    // The question is recorded first, so the size is 1 during the first call. The answers are true
    // for the first false, false for the second, and true for the restart.
    bool FocusNext(bool restart) override {
        asked.push_back(restart);
        return restart || asked.size() == 1;
    }
    std::vector<bool> asked;
};

TEST_F(CardInputTest, AFocusedGroupStartsAgainAtItsFirstChild) {
    auto group = Place(card, new CyclingGroup, "g");
    card->Open();
    EXPECT_TRUE(card->FocusNext(false));
    // The only control has no further child: it is asked once more to restart.
    EXPECT_TRUE(card->FocusNext(false));
    EXPECT_EQ(group->asked, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(card->GetFocusedPointer(), card->FindObjectPointer(group));
    // The group leaves both the card and the stack's ring before it is freed, so neither is left
    // pointing at it.
    card->RemoveControl(group, true);
    stack->RemoveControl(group);
    delete group;
}

TEST_F(CardInputTest, NothingTakingTheFocus) {
    Add("off");
    card->Open();
    Take();
    // Forward the card is told it has the focus itself; backward nothing is sent.
    EXPECT_TRUE(card->FocusNext(false));
    EXPECT_EQ(Take(), std::vector<std::string>{"c:focusIn"});
    EXPECT_TRUE(card->FocusPrevious(false));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(card->GetFocusedControl(), nullptr);
}

TEST_F(CardInputTest, AControlThatDeletesItselfInFocusOut) {
    auto a = AddFocusable("a");
    AddFocusable("b");
    card->Open();
    ASSERT_TRUE(card->FocusNext(false));
    // The control only leaves the card here. It is still being sent its message, so it is freed at
    // the end of the test, after the walk has returned.
    a->on_message = [&](const std::string& message) {
        if (message == "focusOut") {
            card->RemoveControl(a, true);
        }
    };
    Take();
    EXPECT_FALSE(card->FocusNext(false)) << "the walk stops";
    EXPECT_EQ(Take(), std::vector<std::string>{"a:focusOut"});
    EXPECT_EQ(card->GetFocusedControl(), nullptr);
    stack->RemoveControl(a);
    delete a;
}

TEST_F(CardInputTest, EnterAndLeaveFollowTheMouse) {
    Add("a", {10, 10, 50, 50});
    Add("b", {100, 10, 50, 50});
    UseTool(kQVToolBrowse);
    Take();
    struct Step {
        int16_t x, y;
        std::vector<std::string> expected;
    } steps[] = {
        {20, 20, {"a:mouseEnter", "a:mouseMove 20,20"}},
        {30, 30, {"a:mouseMove 30,30"}},
        {120, 20, {"a:mouseLeave", "b:mouseEnter", "b:mouseMove 120,20"}},
        {300, 200, {"b:mouseLeave", "c:mouseMove 300,200"}},
    };
    // The record is emptied after each move, so crossing from one control to another shows the
    // full order: leave, enter, move. Over its bare area the card gets the move but no enter.
    for (const Step& step : steps) {
        MoveTo(step.x, step.y);
        EXPECT_EQ(Take(), step.expected) << step.x;
    }
}

TEST_F(CardInputTest, AControlMovedOntoOrOffThePointerHearsIt) {
    auto a = Add("a", {10, 10, 50, 50});
    // Open in a window, with the pointer over it.
    ASSERT_EQ(stack->OpenInMode({100, 100, 400, 300}, 1, nullptr, 0, 0), 1u);
    UseTool(kQVToolBrowse);
    // The display must report the pointer over this stack, because moving a control raises no
    // mouse event that would bring the position along.
    gQVDisplay->SetMouseStackAndLocation(stack, {20, 20});
    MoveTo(20, 20);
    Take();
    QVExecContext context;
    struct Step {
        const char* what;
        int32_t left;
        std::vector<std::string> expected;
    } steps[] = {
        {"moved, still under the pointer", 5, {}},
        {"moved off the pointer", 200, {"a:mouseLeave", "c:mouseMove 20,20"}},
        {"moved, still away from it", 300, {}},
        {"moved back under it", 10, {"a:mouseEnter", "a:mouseMove 20,20"}},
    };
    for (const Step& step : steps) {
        // The control is 50 wide and the pointer stays at x 20. Left 5 covers 5 to 55 and holds
        // it, 200 and 300 do not, and 10 does again. Messages come only when the control under the
        // pointer changes.
        a->SetRectFromProperty(context, false, step.left, 10, 50, 50);
        EXPECT_EQ(Take(), step.expected) << step.what;
    }
    EXPECT_EQ(card->GetMouseControl(), a);
    gQVDisplay->SetMouseStackAndLocation(nullptr, {0, 0});
}

TEST_F(CardInputTest, PressesInTheBrowseTool) {
    auto field = AddFocusable("f", {200, 200, 50, 20});
    Add("b", {10, 10, 50, 50});
    UseTool(kQVToolBrowse);
    card->SetFocus(field);
    MoveTo(20, 20);
    Take();
    Press(1);
    Release(1);
    // The button takes no focus, so the field keeps it and no focusOut appears.
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:mouseDown 1", "b:mouseUp 1"}));
    // The empty card takes the focus from the field; a right click goes to the card.
    MoveTo(300, 100);
    Take();
    Press(1);
    Release(1);
    Press(3);
    Release(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"f:focusOut", "c:mouseDown 1", "c:mouseUp 1",
                                                "c:mouseDown 3", "c:mouseUp 3"}));
    // Released while the press's handlers ran: the release follows at once, silently.
    card->MouseDown(1);
    // MouseDown was called directly, without Press, so the button mask is 0 and the card sees the
    // button as up. It drops its pressed state without sending mouseUp.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c:focusOut", "c:mouseDown 1"}));
    EXPECT_FALSE(card->IsPressed());
}

TEST_F(CardInputTest, RubberBandSelects) {
    struct Case {
        uint32_t mode;
        std::vector<std::string> selected;
    } cases[] = {
        // Wholly inside, or touched.
        {0, {"a"}},
        {1, {"a", "b"}},
    };
    // The band runs from 10,10 to 100,70. It holds a, which spans 20 to 50 both ways, while b
    // spans 80 to 180 across and is only touched.
    auto a = Add("a", {20, 20, 30, 30});
    Add("b", {80, 20, 100, 30});
    // A line: no width, counted as 1.
    auto line = Add("line", {300, 20, 0, 50});
    UseTool(kQVToolPointer);
    for (const Case& c : cases) {
        gQVSelectionMode = c.mode;
        gQVSelection.Clear(false);
        MoveTo(10, 10);
        Take();
        Press(1);
        MoveTo(60, 60);
        // A second move changes the band again, yet the start message must still come only once.
        MoveTo(100, 70);
        Release(1);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < gQVSelection.GetCount(); ++i)
            names.push_back(ObjectName(gQVSelection.Get(i)));
        EXPECT_EQ(names, c.selected) << c.mode;
        std::vector<std::string> taken = Take();
        EXPECT_EQ(std::count(taken.begin(), taken.end(), "c:objectSelectionStarted"), 1);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), "c:objectSelectionEnded"), 1);
        EXPECT_EQ(taken.back(), "c:mouseUp 1") << c.mode;
    }
    gQVSelectionMode = 1;
    gQVSelection.Clear(false);
    MoveTo(290, 10);
    Press(1);
    // The band covers 290 to 310 across and 10 to 30 down. The line at x 300 begins at y 20, so
    // counted as 1 wide it is touched; with a width of 0 there would be no area to overlap.
    MoveTo(310, 30);
    Release(1);
    EXPECT_EQ(gQVSelection.GetCount(), 1u);
    EXPECT_EQ(gQVSelection.Get(0), line);
    (void)a;
}

TEST_F(CardInputTest, APointerToolMouseDownHandlerStopsTheBand) {
    UseTool(kQVToolPointer);
    // A handler that does not pass the message on keeps it from the card's own handling, so no
    // band begins and the state bit stays clear.
    card->SetScriptString(QVSTR("on mouseDown\nend mouseDown\n"));
    MoveTo(10, 10);
    Press(1);
    EXPECT_EQ(card->GetState() & kQVControlStateResizing, 0u);
    Release(1);
    // Here pass hands the message on after the handler has run, so the band begins in spite of the
    // script.
    card->SetScriptString(QVSTR("on mouseDown\npass mouseDown\nend mouseDown\n"));
    Press(1);
    EXPECT_NE(card->GetState() & kQVControlStateResizing, 0u);
    Release(1);
}

}  // namespace
