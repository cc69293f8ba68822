// The control base's mouse protocol: the hover, moves, losing the mouse, double clicks, idle
// polling and grabbing.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/objects/control_fixture.h"

namespace {

// Sends hover, move, press and double-click events to two buttons on an open card and checks which
// messages result and whether the control takes the event. Button a covers 10 to 110 across and 10
// to 30 down, and b lies 40 lower. Time is simulated: RunFor advances the fixed clock and lets the
// display deliver timed messages, so idle polling can be counted without real waiting. Count reads
// the log without emptying it, while Take empties it.
class ControlInputTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below could use a card that was never made.
        if (HasFatalFailure()) return;
        gQVSystemFixedTime = now;
        a = Add("a", {10, 10, 100, 20});
        b = Add("b", {10, 50, 100, 20});
        card->Open();
        Take();
    }

    // Runs the display's timed messages over the seconds, one turn every 10 milliseconds.
    void RunFor(double seconds) {
        // Each step advances the clock before giving the display four turns, so several messages
        // falling due together can run within one step.
        for (double at = 0; at < seconds; at += 0.01) {
            now += 0.01;
            gQVSystemFixedTime = now;
            for (int turn = 0; turn < 4; ++turn)
                EXPECT_FALSE(gQVDisplay->Wait(0, true, false));
        }
    }

    // How many entries of the log are the text.
    size_t Count(const std::string& text) const {
        return size_t(std::count(log.begin(), log.end(), text));
    }

    Recorded<QVButton>* a = nullptr;
    Recorded<QVButton>* b = nullptr;
    double now = 5000;
};

TEST_F(ControlInputTest, TheHoverProtocol) {
    struct Step {
        const char* what;
        Recorded<QVButton>* control;
        int16_t x, y;
        bool takes;
        std::vector<std::string> messages;
    } steps[] = {
        {"enter", a, 0, 0, false, {"a:mouseEnter"}},
        {"move", a, 20, 15, true, {"a:mouseMove 20,15"}},
        {"move", a, 200, 15, false, {}},
        {"enter", b, 0, 0, false, {"a:mouseLeave", "b:mouseEnter"}},
        {"move", b, 30, 55, true, {"b:mouseMove 30,55"}},
        // A move over a control that is not hovered takes it without a message.
        {"move", a, 20, 15, true, {}},
        {"leave", b, 0, 0, false, {"b:mouseLeave"}},
        {"leave", b, 0, 0, false, {}},
    };
    // The steps share the hover state, so their order matters. The silent move over a leaves b
    // hovered, which is why the first leave of b still sends mouseLeave and the second sends
    // nothing.
    for (const Step& step : steps) {
        bool takes = false;
        if (std::string(step.what) == "enter")
            step.control->Enter();
        else if (std::string(step.what) == "leave")
            step.control->Leave();
        else
            takes = step.control->MouseMove(step.x, step.y);
        EXPECT_EQ(takes, step.takes) << step.what << " " << ObjectName(step.control);
        EXPECT_EQ(Take(), step.messages) << step.what << " " << ObjectName(step.control);
    }
    EXPECT_EQ(gQVHoverControl, nullptr);
}

TEST_F(ControlInputTest, AHandlerThatDeletesTheControlIsHarmless) {
    a->SetScriptString(QVSTR("on mouseWithin\nend mouseWithin\n"));
    // on_message runs before the base class handles the message, so the control is deleted while
    // its own Enter is still in progress.
    a->on_message = [&](const std::string& message) {
        // Delete sends deleteButton through this same callback; without the filter it would call
        // Delete again from inside itself.
        if (message != "mouseEnter") return;
        EXPECT_TRUE(a->Delete());
        // Delete only detaches the control. Freeing is scheduled because its methods are still on
        // the call stack.
        a->ScheduleDelete(false);
    };
    // Read now, since the control may no longer exist once Enter returns.
    uint32_t id = a->GetId();
    a->Enter();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:mouseEnter", "a:deleteButton"}));
    EXPECT_TRUE(gQVHoverControl == nullptr || gQVHoverControl->Get() == nullptr);
    EXPECT_EQ(gQVDisplay->GetPendingCount(), 0u) << "no idle for a deleted control";
    EXPECT_EQ(card->GetChildById(id, kQVObjectKindAnyControl, 0), nullptr);
    b->Enter();
    // No mouseLeave for a comes first: the deleted control no longer counts as hovered.
    EXPECT_EQ(Take(), std::vector<std::string>{"b:mouseEnter"});
}

TEST_F(ControlInputTest, DisabledInTheBrowseToolTheControlTakesNoMouse) {
    a->SetFlags(true, kQVObjectFlagDisabled);
    EXPECT_FALSE(a->MouseMove(20, 15));
    // The search passes over the disabled button and answers with the card beneath it.
    EXPECT_EQ(card->FindControlAt(20, 15), card);
    UseTool(kQVToolPointer);
    EXPECT_TRUE(a->MouseMove(20, 15));
    EXPECT_EQ(Take(), std::vector<std::string>{"a:mouseMove 20,15"});
}

TEST_F(ControlInputTest, WhatEachToolTakes) {
    struct Case {
        uint32_t tool;
        bool selected;
        bool takes;
    } cases[] = {{kQVToolBrowse, false, true},
                 {kQVToolHelp, false, true},
                 {kQVToolPointer, false, true},
                 {kQVToolButton, false, false},
                 {kQVToolButton, true, true},
                 {kQVToolField, true, true},
                 {2, true, false}};
    for (const Case& c : cases) {
        UseTool(c.tool);
        // The flag is cleared as well as set, so no case inherits the selection of the one before.
        // The button tool takes the mouse only over a selected control, and tool 2 not even then.
        a->SetStateFlags(c.selected, kQVObjectStateSelected);
        EXPECT_EQ(a->MouseMove(20, 15), c.takes) << c.tool;
        EXPECT_FALSE(a->MouseMove(300, 15)) << c.tool;
    }
}

TEST_F(ControlInputTest, APressReleasedOutsideEndsWithMouseRelease) {
    a->Enter();
    a->SetStateFlags(true, kQVControlStatePressed);
    // While pressed, the control takes moves beyond its rectangle, here at 200, 200.
    EXPECT_TRUE(a->MouseMove(200, 200));
    Take();
    a->LoseMouseFocus();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:mouseMove 200,200", "a:mouseRelease"}));
    EXPECT_EQ(a->GetState() & kQVControlStatePressed, 0u);
    // The remembered position becomes one pixel left of and above the corner at 10, 10, so the
    // mouse counts as outside.
    EXPECT_EQ(a->GetMouseX(), 9);
    EXPECT_EQ(a->GetMouseY(), 9);
    // Without a press the hover ends.
    b->Enter();
    Take();
    b->LoseMouseFocus();
    EXPECT_EQ(Take(), std::vector<std::string>{"b:mouseLeave"});
    EXPECT_EQ(gQVHoverControl, nullptr);
}

TEST_F(ControlInputTest, DoubleClicksByToolAndButton) {
    struct Case {
        uint32_t tool;
        uint16_t button;
        bool down_answer;
        bool up_answer;
        std::vector<std::string> messages;
    } cases[] = {
        {kQVToolBrowse, 1, true, true, {"a:mouseDoubleDown 1", "a:mouseDoubleUp 1"}},
        {kQVToolPointer, 1, true, true, {"a:mouseDoubleDown 1", "a:mouseDoubleUp 1"}},
        {kQVToolField, 1, true, true, {"a:mouseDoubleDown 1", "a:mouseDoubleUp 1"}},
        {2, 1, false, false, {}},
        {kQVToolHelp, 1, false, false, {}},
        {kQVToolBrowse, 2, true, true, {"a:mouseDoubleDown 2", "a:mouseDoubleUp 2"}},
        {2, 3, true, true, {"a:mouseDoubleDown 3", "a:mouseDoubleUp 3"}},
        {kQVToolBrowse, 4, true, true, {}},
    };
    for (const Case& c : cases) {
        UseTool(c.tool);
        // The answer and the message are separate results: button 4 is answered true without any
        // message, and button 1 under tool 2 is refused. Button 3 sends its messages even under
        // tool 2.
        EXPECT_EQ(a->DoubleDown(c.button), c.down_answer) << c.tool << " " << c.button;
        EXPECT_EQ(a->DoubleUp(c.button), c.up_answer) << c.tool << " " << c.button;
        EXPECT_EQ(Take(), c.messages) << c.tool << " " << c.button;
    }
}

TEST_F(ControlInputTest, IdlePollingWhileInsideOrPressed) {
    gQVIdleRate = 200;
    a->SetScriptString(
        QVSTR("on mouseWithin\nend mouseWithin\n"
              "on mouseStillDown\nend mouseStillDown\n"));
    a->Enter();
    a->MouseMove(20, 15);
    Take();
    RunFor(1.0);
    // A rate of 200 milliseconds gives 1000 / 200 = 5 messages in the second.
    EXPECT_EQ(Count("a:mouseWithin"), 5u);
    EXPECT_EQ(Count("a:mouseStillDown"), 0u);
    // Pressed and outside: only mouseStillDown.
    Take();
    a->SetStateFlags(true, kQVControlStatePressed);
    a->MouseMove(300, 300);
    RunFor(1.0);
    EXPECT_EQ(Count("a:mouseStillDown"), 5u);
    EXPECT_EQ(Count("a:mouseWithin"), 0u);
    // Released and left: the polling stops by itself.
    a->SetStateFlags(false, kQVControlStatePressed);
    a->LoseMouseFocus();
    // Gives a message still queued time to fire and not be armed again; the full second that
    // follows must then be silent.
    RunFor(0.5);
    Take();
    RunFor(1.0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(gQVDisplay->GetPendingCount(), 0u);
}

TEST_F(ControlInputTest, AnIdleHandlerOfTheOwnScript) {
    gQVIdleRate = 200;
    a->SetScriptString(QVSTR("on idle\nend idle\non mouseWithin\nend mouseWithin\n"));
    // The compiled script arms the idle message itself once the control is open.
    EXPECT_TRUE(a->ParseScript(false, false));
    // Outside the rectangle and never entered, so mouseWithin stays silent while idle, which does
    // not depend on the mouse, keeps its five a second.
    a->MouseMove(300, 300);
    Take();
    RunFor(1.0);
    EXPECT_EQ(Count("a:idle"), 5u);
    EXPECT_EQ(Count("a:mouseWithin"), 0u);
}

TEST_F(ControlInputTest, AFailingMouseWithinPostsTheErrorDialog) {
    gQVIdleRate = 200;
    a->SetScriptString(QVSTR("on mouseWithin\nend mouseWithin\n"));
    // Recorded logs a message equal to this text and then returns an error instead of passing it
    // to the base class.
    a->failing = "mouseWithin";
    a->Enter();
    a->MouseMove(20, 15);
    // Long enough for the message due at 0.2 seconds, but too short for a second one at 0.4.
    RunFor(0.25);
    EXPECT_EQ(Count("a:mouseWithin"), 1u);
    // One failure, one dialog.
    EXPECT_EQ(Count("a:errorDialog ,"), 1u);
    // Not re-armed after the failure.
    Take();
    RunFor(1.0);
    EXPECT_EQ(Count("a:mouseWithin"), 0u);
}

TEST_F(ControlInputTest, NoPollingOutsideTheBrowseTool) {
    gQVIdleRate = 200;
    a->SetScriptString(QVSTR("on mouseWithin\nend mouseWithin\n"));
    a->Enter();
    a->MouseMove(20, 15);
    // The tool changes after the hover has begun, so a control already entered must also stop
    // getting mouseWithin.
    UseTool(kQVToolPointer);
    Take();
    RunFor(1.0);
    EXPECT_EQ(Count("a:mouseWithin"), 0u);
}

TEST_F(ControlInputTest, AGrabbedControlFollowsTheMouse) {
    a->Enter();
    a->MouseMove(20, 15);
    a->StartGrab();
    EXPECT_EQ(a->GetState() & kQVControlStateGrabbed, 0u) << "only while pressed";
    a->SetStateFlags(true, kQVControlStatePressed);
    // Grabbed at 20, 15, which is 10 across and 5 down from the corner. The move to 120, 215 keeps
    // that offset, giving 120 - 10 = 110 and 215 - 5 = 210.
    a->StartGrab();
    Take();
    EXPECT_TRUE(a->MouseMove(120, 215));
    EXPECT_EQ(a->GetRect().x, 110);
    EXPECT_EQ(a->GetRect().y, 210);
    EXPECT_EQ(a->GetRect().width, 100);
    a->EndGrab(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:mouseMove 120,215", "a:mouseUp 1"}));
    a->SetStateFlags(false, kQVControlStatePressed);
    // The button now starts at 110, 210, so this point misses it, and with the grab over the move
    // no longer drags it.
    EXPECT_FALSE(a->MouseMove(20, 15));
    EXPECT_EQ(a->GetRect().x, 110);
}

}  // namespace
