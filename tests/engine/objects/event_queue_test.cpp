// The engine event queue over a recording stack: coalescing, click counting, scrolls, keys,
// removal, taking clicks, quitting and finalisation; and its delivery to a stack with a card and
// controls: the window's pixel scale, the mouse entering the window and the wheel's target.
#include "engine/objects/event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// Units below 128 are copied as they are and others are written as decimal numbers in angle
// brackets, one for each UTF-16 unit. U+1F600 becomes <55357><56832>, so the log shows both halves
// of the pair.
std::string TextOf(QVStringRef text) {
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        out += unit < 128 ? std::string(1, char(unit)) : "<" + std::to_string(unit) + ">";
    }
    return out;
}

// A stack whose input operations log what they receive.
class RecordingStack : public KindObject {
public:
    // The log is borrowed and must outlive the stack. Two stacks can write to the same log, which
    // keeps the order of events between them visible.
    RecordingStack(std::vector<std::string>* log, const char* name)
        : KindObject(kQVObjectKindStack, name), log_(log) {}
    bool MouseDown(uint16_t button) override { return Note("MouseDown", button); }
    // The flag is not logged. What the tests check is whether messages were locked during the
    // call, and Note adds that.
    bool MouseUp(uint16_t button, bool) override { return Note("MouseUp", button); }
    bool DoubleDown(uint16_t button) override { return Note("DoubleDown", button); }
    bool DoubleUp(uint16_t button) override { return Note("DoubleUp", button); }
    bool MouseMove(int16_t x, int16_t y) override {
        log_->push_back("MouseMove " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    bool KeyDown(QVStringRef text, uint32_t key) override { return Key("KeyDown", text, key); }
    bool KeyUp(QVStringRef text, uint32_t key) override { return Key("KeyUp", text, key); }
    void KeyFocusIn() override { log_->push_back("KeyFocusIn"); }
    void LoseMouseFocus() override { log_->push_back("LoseMouseFocus"); }
    // Logs the message name, the first parameter if it is a string, and whether messages were
    // locked when it arrived. Parameters of other types are left out of the entry.
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter* parameters, QVObject*) override {
        std::string entry = "message " + TextOf(QVNameGetString(name));
        if (parameters != nullptr) {
            QVValueRef value = parameters->GetValueRefDefault();
            if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeString)
                entry += " " + TextOf(static_cast<QVStringRef>(value));
        }
        entry += gQVLockMessages ? " (locked)" : "";
        log_->push_back(entry);
        return answer;
    }
    // The result given to whoever sent the message. A test changes it to play a handler that takes
    // the message or passes it on.
    uint32_t answer = kQVExecStatusNotHandled;

private:
    bool Note(const char* what, uint16_t button) {
        log_->push_back(std::string(what) + " " + std::to_string(button) +
                        (gQVLockMessages ? " (locked)" : ""));
        return true;
    }
    // The key code is logged in hexadecimal and the text in quotes, so a key without text shows as
    // '' followed by its code.
    bool Key(const char* what, QVStringRef text, uint32_t key) {
        char code[16];
        std::snprintf(code, sizeof code, "%X", unsigned(key));
        log_->push_back(std::string(what) + " '" + TextOf(text) + "' " + code);
        return true;
    }
    std::vector<std::string>* log_;
};

class EventQueueTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // checked before building on it.
        if (HasFatalFailure()) return;
        stack = new RecordingStack(&log, "s");
        other = new RecordingStack(&log, "o");
        // The recording stacks have no cards: the wheel goes to the stack.
        gQVDisplay->SetMouseStackAndLocation(stack, QVPoint{0, 0});
    }
    void TearDown() override {
        // Queued events still point at the stacks, so the queue is emptied before they are
        // deleted.
        QVEventQueueFinalize();
        delete stack;
        delete other;
        // These are globals that the tests change. They are reset so that the next test does not
        // start out quitting or after a double click.
        gQVQuitting = 0;
        gQVWasDoubleClick = false;
        ObjectModelTest::TearDown();
    }
    // Lists the kinds from the head without taking events out. In these tests 0 is a callback, 1 a
    // quit, 6 a reshape, 8 a button press or release, 10 a mouse position and 11 a key focus
    // change.
    std::vector<uint32_t> Kinds() {
        std::vector<uint32_t> kinds;
        for (QVEvent* event = QVEventQueueGetHead(); event != nullptr; event = event->next)
            kinds.push_back(event->kind);
        return kinds;
    }
    void DispatchAll() {
        while (QVEventQueueDispatchNext()) {
        }
    }
    std::vector<std::string> log;
    RecordingStack* stack = nullptr;
    RecordingStack* other = nullptr;
};

TEST_F(EventQueueTest, ReshapeAndPositionCoalesce) {
    ASSERT_TRUE(QVEventQueuePostWindowReshape(stack, 1.0f));
    ASSERT_TRUE(QVEventQueuePostKeyFocus(stack, true));
    ASSERT_TRUE(QVEventQueuePostWindowReshape(other, 1.0f));
    ASSERT_TRUE(QVEventQueuePostWindowReshape(stack, 2.0f));
    // The second reshape for the same stack removes the first and joins the end of the queue, so
    // the focus event now leads. The reshape of the other stack stays, as merging goes by stack.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{11, 6, 6}));
    EXPECT_EQ(QVEventQueueGetHead()->next->next->reshape.scale, 2.0f);
    // Empties the queue so that the second half starts from nothing.
    QVEventQueueFinalize();

    ASSERT_TRUE(QVEventQueuePostMousePosition(stack, 1, 0, 1, 1));
    ASSERT_TRUE(QVEventQueuePostMousePress(stack, 2, 0, 1, 0));
    ASSERT_TRUE(QVEventQueuePostMousePosition(stack, 3, 0, 2, 2));
    ASSERT_TRUE(QVEventQueuePostMousePosition(other, 3, 0, 9, 9));
    ASSERT_TRUE(QVEventQueuePostMousePosition(stack, 4, 0, 3, 3));
    // The position at 2,2 gives way to the one at 3,3 even though an event for another stack lies
    // between. The one at 1,1 stays, because the press after it has to happen there.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{10, 8, 10, 10}));
    EXPECT_EQ(QVEventQueueGetHead()->next->next->next->mouse.first, 3);
}

TEST_F(EventQueueTest, ClickCounting) {
    // Both limits are set here so that the times and places below decide the outcome.
    gQVDoubleClickInterval = 250;
    gQVDoubleClickDelta = 4;
    // Three quick clicks at the same place.
    uint32_t times[] = {1000, 1050, 1100, 1150, 1200, 1250};
    // Even turns press and odd turns release. The last argument counts buttons from zero, while
    // the log counts from one.
    for (uint32_t i = 0; i < 6; ++i)
        ASSERT_TRUE(QVEventQueuePostMousePress(stack, times[i], 0, i % 2 == 0 ? 1 : 0, 0));
    DispatchAll();
    // The second press comes 100 after the first, within 250, and makes a double click. The third
    // is just as close to the second but starts again as a single click, so a triple click does
    // not count as two doubles.
    EXPECT_EQ(log, (std::vector<std::string>{"MouseDown 1", "MouseUp 1", "DoubleDown 1",
                                             "DoubleUp 1", "MouseDown 1", "MouseUp 1"}));
    EXPECT_TRUE(gQVWasDoubleClick);
    // Too late for a double click.
    log.clear();
    // This comes 3750 after the last release, far beyond the interval, and uses the button at
    // index 2, which is reported as 3.
    ASSERT_TRUE(QVEventQueuePostMousePress(stack, 5000, 0, 1, 2));
    ASSERT_TRUE(QVEventQueuePostMousePress(stack, 5010, 2, 0, 2));
    DispatchAll();
    EXPECT_EQ(log, (std::vector<std::string>{"MouseDown 3", "MouseUp 3"}));
    // The state follows the most recent event: the press carried 0 and the release 2.
    EXPECT_EQ(gQVModifierState, 2);
    // A press elsewhere goes to no stack: another stack is not under the mouse.
    log.clear();
    ASSERT_TRUE(QVEventQueuePostMousePress(other, 6000, 0, 1, 0));
    DispatchAll();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventQueueTest, ReleasedElsewhere) {
    ASSERT_TRUE(QVEventQueuePostMousePress(stack, 1000, 0, 1, 0));
    // The state 3 ends the press without an ordinary release. The stack gets its MouseUp with
    // messages locked, so no script hears of it, and a mouseRelease message with the button number
    // follows.
    ASSERT_TRUE(QVEventQueuePostMousePress(stack, 1010, 0, 3, 0));
    DispatchAll();
    EXPECT_EQ(log, (std::vector<std::string>{"MouseDown 1", "MouseUp 1 (locked)",
                                             "message mouseRelease 1"}));
    // The lock must be lifted again and the button forgotten, or later messages would be silenced
    // and the button would seem held.
    EXPECT_FALSE(gQVLockMessages);
    EXPECT_EQ(gQVButtonsDown, 0);
}

TEST_F(EventQueueTest, ScrollAndKeys) {
    // A wheel step becomes a key press and its size does not matter: 5 gives one FF1F and -5 one
    // FF1E. The vertical part, -1, comes first as FF1C.
    ASSERT_TRUE(QVEventQueuePostMouseScroll(stack, 1, 0, 5, -1));
    ASSERT_TRUE(QVEventQueuePostMouseScroll(stack, 2, 0, -5, 0));
    // The last argument chooses the action: 2 sends a press and a release, 0 just the press and 1
    // just the release. A character of zero gives an empty text, as for FF0D.
    ASSERT_TRUE(QVEventQueuePostKeyPress(stack, 1, 'a', 'a', 2));
    ASSERT_TRUE(QVEventQueuePostKeyPress(stack, 0, 0x1F600, 0x1F600, 0));
    ASSERT_TRUE(QVEventQueuePostKeyPress(stack, 0, 0, 0xFF0D, 1));
    DispatchAll();
    EXPECT_EQ(log, (std::vector<std::string>{"KeyDown '' FF1C", "KeyDown '' FF1F",
                                             "KeyDown '' FF1E", "KeyDown 'a' 61", "KeyUp 'a' 61",
                                             "KeyDown '<55357><56832>' 1F600", "KeyUp '' FF0D"}));
}

TEST_F(EventQueueTest, PositionAndFocus) {
    ASSERT_TRUE(QVEventQueuePostMousePosition(stack, 1, 4, 10, 20));
    ASSERT_TRUE(QVEventQueuePostMouseFocus(stack, 2, false));
    // Focus events carry no position. The other stack gets a MouseMove to 10,20, the place last
    // known from the first event.
    ASSERT_TRUE(QVEventQueuePostMouseFocus(other, 3, true));
    ASSERT_TRUE(QVEventQueuePostKeyFocus(other, true));
    DispatchAll();
    EXPECT_EQ(log, (std::vector<std::string>{"MouseMove 10,20", "LoseMouseFocus", "MouseMove 10,20",
                                             "KeyFocusIn"}));
    QVPoint at;
    // The other stack is now the one under the mouse, although it never received a position event
    // of its own.
    EXPECT_EQ(gQVDisplay->GetMouseStackAndLocation(at), other);
    EXPECT_EQ(gQVModifierState, 4);
}

TEST_F(EventQueueTest, RemoveForStackAndTakeClick) {
    // The variable is static because the fixture's TearDown empties the queue after this function
    // has returned, and the callback still queued then writes to it. It is reset in case the test
    // is run again in the same process.
    static int called = 0;
    called = 0;
    // A callback that runs adds 1 and one that is told it will not run adds 100, so the total
    // tells the two apart.
    auto callback = [](void*, bool run) { called += run ? 1 : 100; };
    auto* gone = new RecordingStack(&log, "gone");
    ASSERT_TRUE(QVEventQueuePostMousePosition(gone, 1, 0, 1, 1));
    ASSERT_TRUE(QVEventQueuePostCallback(callback, nullptr));
    ASSERT_TRUE(QVEventQueuePostKeyPress(stack, 0, 'x', 'x', 0));
    ASSERT_TRUE(QVEventQueuePostKeyFocus(other, true));
    ASSERT_TRUE(QVEventQueuePostQuit());
    // Deleting a stack takes its events out of the queue, so the position posted for it is gone
    // from the list below.
    delete gone;
    QVEventQueueRemoveForStack(stack);
    // The key press went with its stack. The callback, the quit and the other stack's focus event
    // stay, in their old order.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{0, 11, 1}));
    // Events for which the function returns true stay in the queue. Here the quit, kind 1, is the
    // one that goes.
    QVEventQueueRemoveMatching([](void*, const QVEvent* event) { return event->kind != 1; },
                               nullptr);
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{0, 11}));
    QVEventQueueFinalize();
    // Finalisation tells the callback it will not run.
    EXPECT_EQ(called, 100);

    // Only a press queued: nothing is taken.
    ASSERT_TRUE(QVEventQueuePostMousePosition(stack, 1, 0, 7, 8));
    ASSERT_TRUE(QVEventQueuePostMousePress(stack, 2, 0, 1, 0));
    // A click needs both its press and its release. Without the release the answer is false and
    // the queue is left as it was.
    EXPECT_FALSE(QVEventQueueTakeClick(1));
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{10, 8}));
    ASSERT_TRUE(QVEventQueuePostCallback(callback, nullptr));
    ASSERT_TRUE(QVEventQueuePostMousePress(stack, 3, 1, 0, 0));
    ASSERT_TRUE(QVEventQueuePostMousePosition(stack, 4, 0, 9, 9));
    // Here the button is counted from one, so 2 does not match the click posted with index 0.
    EXPECT_FALSE(QVEventQueueTakeClick(2));
    EXPECT_TRUE(QVEventQueueTakeClick(1));
    // Taking the click removes the press, the release and the position before them. The callback
    // between them and the later position stay queued.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{0, 10}));
    // The click happened at the position that came before the press, 7,8, not at the later 9,9.
    // The modifier state is the one carried by the release.
    EXPECT_EQ(gQVDisplay->GetClickPosition().x, 7);
    EXPECT_EQ(gQVModifierState, 1);
}

TEST_F(EventQueueTest, QuitAsksTheCurrentCardFirst) {
    // The recording stack is the default stack and its own current card.
    stack->current_card = stack;
    QVObjectHandle* default_stack = gQVDefaultStack;
    // Restores the default stack on leaving the test, even when an assertion returns early.
    QVScopeExit restored([&] { gQVDefaultStack = default_stack; });
    gQVDefaultStack = stack->GetHandle();
    stack->answer = kQVExecStatusNormal;
    ASSERT_TRUE(QVEventQueuePostQuit());
    DispatchAll();
    // A handler that takes shutDownRequest keeps the program running: shutDown is not sent and the
    // quitting flag stays clear.
    EXPECT_EQ(log, std::vector<std::string>{"message shutDownRequest"});
    EXPECT_EQ(gQVQuitting, 0u);
    // With the answer changed to pass, the request no longer holds the quit back, so shutDown
    // follows and both flags are set.
    stack->answer = kQVExecStatusPass;
    ASSERT_TRUE(QVEventQueuePostQuit());
    DispatchAll();
    EXPECT_EQ(log.back(), "message shutDown");
    EXPECT_EQ(gQVQuitting, 1u);
    EXPECT_TRUE(gQVExitAll);
    // This flag is global too, and left set it would carry over into later tests.
    gQVExitAll = false;
}

TEST_F(EventQueueTest, CompositionTextIsCopiedAndTooLongRefused) {
    // The active field notes what it is given.
    class ComposingField final : public QVFieldBase {
    public:
        uint32_t GetType() const override { return kQVObjectKindField; }
        bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnControl(this); }
        // This and most of the other overrides are empty answers that make the class complete.
        // ComposeText is the one the test looks at.
        bool Find(QVExecContext&, uint32_t, uint32_t, QVStringRef, uint32_t) override {
            return false;
        }
        void ClearFound() override {}
        void ShowFound() override {}
        void Unselect() override {}
        bool CopySelectedText(QVStringRef&) const override { return false; }
        uint32_t GetFirstHilitedLine() const override { return 0; }
        void UnselectIfActive() override {}
        void GetSelectedRange(int32_t& r_start, int32_t& r_end) const override {
            r_start = r_end = 0;
        }
        void SelectRange(int32_t, int32_t) override {}
        void ReplaceSelection(QVDataRef) override {}
        void MoveSelection(int32_t) override {}
        void DeleteRange(int32_t, int32_t) override {}
        int32_t GetIndexAtMouse() override { return 0; }
        void EndTextDrag() override {}
        void ShowDropPosition(bool) override {}
        void ShowSelection() override {}
        // Puts all three arguments into one string: the text, a plus while composing or a minus
        // when done, then the cursor. The text hi, still being composed with the cursor at 1,
        // gives hi+1.
        void ComposeText(bool ongoing, int32_t cursor, QVStringRef text) override {
            composed = TextOf(text) + (ongoing ? "+" : "-") + std::to_string(cursor);
        }
        std::string composed;
    };
    auto* field = new ComposingField;
    QVObjectHandleAssign(gQVActiveField, field);
    // The global handle is cleared before the field is deleted, so it does not refer to a dead
    // field. This also happens if an assertion leaves the test early.
    QVScopeExit cleared([field] {
        QVObjectHandleClear(gQVActiveField);
        delete field;
    });
    // The array has no terminator, so the length passed with it is what bounds the text.
    char16_t text[] = {u'h', u'i'};
    ASSERT_TRUE(QVEventQueuePostImeCompose(stack, true, 1, text, 2));
    // Changing the buffer after posting shows that the event holds its own copy, as the field must
    // still receive hi.
    text[0] = u'x';
    // At two bytes a unit this length comes to 2^32 bytes, which wraps to zero in 32 bits. The
    // array holds two units, so the refusal must come before the text is read.
    EXPECT_FALSE(QVEventQueuePostImeCompose(stack, true, 1, text, 0x80000000u));
    DispatchAll();
    EXPECT_EQ(field->composed, "hi+1");
}

// An open stack whose card and button record their messages, with the mouse outside its window.
class StackEventsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        RecordTheCard();
        // The button covers 10 to 110 across and 10 to 30 down, so 20,15 falls on it and 300,200
        // on the bare card.
        Add("b", {10, 10, 100, 20});
        ASSERT_EQ(stack->OpenInMode({100, 100, 400, 300}, 1, nullptr, 0, 0), 1u);
        stack->SetRect({100, 100, 400, 300});
        stack->ApplyPendingViewUpdates();
        // No stack is under the mouse at first, so that entering the window is a real change.
        gQVDisplay->SetMouseStackAndLocation(nullptr, {0, 0});
        // Throws away the messages sent while opening, so that each test sees just its own.
        Take();
    }
    void TearDown() override {
        // The queue is emptied while the stack its events refer to still exists.
        QVEventQueueFinalize();
        ControlTest::TearDown();
    }
    void DispatchAll() {
        while (QVEventQueueDispatchNext()) {
        }
    }
    QVWindow* Window() { return static_cast<QVWindow*>(stack->GetWindowRecord()); }
};

TEST_F(StackEventsTest, MouseAndWheelReachWhatIsUnderTheMouse) {
    // The steps run in order on one stack, and each starts with the mouse where the one before
    // left it. The wheel events carry no position, so their target comes from the last move. Going
    // between card and button sends enter and leave to the button alone, while the card hears
    // mouseEnter and mouseLeave for the window.
    struct Step {
        const char* what;
        std::function<void(QVStack*)> post;
        std::vector<std::string> expected;
    } steps[] = {
        {"the mouse enters the window",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMouseFocus(to, 1, true)); },
         {"c:mouseEnter", "c:mouseMove 0,0"}},
        {"the mouse moves onto the button",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMousePosition(to, 2, 0, 20, 15)); },
         {"b:mouseEnter", "b:mouseMove 20,15"}},
        {"a wheel step over the button goes to the button",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMouseScroll(to, 3, 0, 0, 1)); },
         {"b:rawKeyDown 65309"}},
        {"both wheels: the vertical first",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMouseScroll(to, 4, 0, -1, -1)); },
         {"b:rawKeyDown 65308", "b:rawKeyDown 65310"}},
        {"the mouse moves off the button",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMousePosition(to, 5, 0, 300, 200)); },
         {"b:mouseLeave", "c:mouseMove 300,200"}},
        {"a wheel step off the controls goes to the card",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMouseScroll(to, 6, 0, 1, 0)); },
         {"c:rawKeyDown 65311"}},
        {"the mouse leaves the window",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMouseFocus(to, 7, false)); },
         {"c:mouseLeave"}},
        {"a wheel step outside the window goes nowhere",
         [](QVStack* to) { ASSERT_TRUE(QVEventQueuePostMouseScroll(to, 8, 0, 0, 1)); },
         {}},
    };
    for (const Step& step : steps) {
        step.post(stack);
        // The queue is drained after each step, since later positions could otherwise replace
        // earlier ones and the messages would run together.
        DispatchAll();
        EXPECT_EQ(Take(), step.expected) << step.what;
    }
}

TEST_F(StackEventsTest, AReshapeTakesThePixelScaleAndTheWindowsRectangle) {
    // The next statement writes through this pointer, so the test has to stop if the stack has no
    // window.
    ASSERT_NE(Window(), nullptr);
    // The window was moved while it changed screens.
    Window()->rect = {150, 120, 400, 300};
    ASSERT_TRUE(QVEventQueuePostWindowReshape(stack, 1.5f));
    // This replaces the reshape posted just before, so the scale 1.5 is not applied.
    ASSERT_TRUE(QVEventQueuePostWindowReshape(stack, 2.0f));
    DispatchAll();
    EXPECT_EQ(stack->GetPixelScale(), 2.0f);
    // The event carries a scale but no rectangle. The new place is read from the window itself,
    // which is why 150,120 replaces the 100,100 set when the stack was opened.
    QVRectangle rect = stack->GetRect();
    EXPECT_EQ(rect.x, 150);
    EXPECT_EQ(rect.y, 120);
    // One message is expected for the two posts. The size is still 400 by 300, so the move is all
    // there is to report.
    EXPECT_EQ(Take(), std::vector<std::string>{"c:moveStack 150,120"});
    // The device pixels follow the scale.
    QVGAffineTransform device = stack->GetStackToDeviceTransform();
    EXPECT_EQ(device.a, 2.0f);
    EXPECT_EQ(device.d, 2.0f);
}

}  // namespace
