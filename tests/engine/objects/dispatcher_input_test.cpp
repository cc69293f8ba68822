// The dispatcher's drops and paste, with text targets that record what a field is asked, and
// the tool choice.
#include <gtest/gtest.h>

#include "engine/exec/engine_settings.h"
#include "engine/objects/field_base.h"
#include "engine/objects/input_state.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/selection.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "foundation/data.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

// What the drop asked of the text targets, one line a call.
std::vector<std::string>* sFieldCalls = nullptr;
// Every TextTarget answers from these, whichever field is asked, so in a drop between two fields
// source and target report the same range. They are not reset between tests; a test that depends
// on them sets them first.
int32_t sSelectionStart = 0;
int32_t sSelectionEnd = 0;
int32_t sIndexAtMouse = 0;

// Adds an entry such as "f.move to 8". The pointer is null outside the span from SetUp to
// TearDown, and calls that arrive then are ignored.
void Note(QVObject* field, const std::string& call) {
    if (sFieldCalls != nullptr) sFieldCalls->push_back(ObjectName(field) + "." + call);
}

// Move and copy are separate bits, so the 3 that the engine drag test allows is the two together.
constexpr uint32_t kNone = 0, kMove = 1, kCopy = 2;

// A text target: a field that notes what the drop asks of it, with the selection and the
// index under the mouse of the test's choice.
class TextTarget : public QVFieldBase {
public:
    uint32_t GetType() const override { return kQVObjectKindField; }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnControl(this); }
    // This and the other overrides that return nothing, zero or false are here to complete the
    // interface. They leave no note, so a drop that calls them does not change the recorded list.
    bool Find(QVExecContext&, uint32_t, uint32_t, QVStringRef, uint32_t) override { return false; }
    void ClearFound() override {}
    void ShowFound() override {}
    void Unselect() override {}
    bool CopySelectedText(QVStringRef&) const override { return false; }
    uint32_t GetFirstHilitedLine() const override { return 0; }
    void UnselectIfActive() override {}
    // Answers without a note, as GetIndexAtMouse does: the tests fix the edits a drop makes and
    // not how often it asks for positions.
    void GetSelectedRange(int32_t& r_start, int32_t& r_end) const override {
        r_start = sSelectionStart;
        r_end = sSelectionEnd;
    }
    void SelectRange(int32_t start, int32_t end) override {
        Note(this, "select " + std::to_string(start) + "," + std::to_string(end));
    }
    // The data is not recorded, so the tests show that an insertion happened and in which order,
    // but not which text went in.
    void ReplaceSelection(QVDataRef) override { Note(this, "insert"); }
    void MoveSelection(int32_t index) override { Note(this, "move to " + std::to_string(index)); }
    void DeleteRange(int32_t start, int32_t end) override {
        Note(this, "delete " + std::to_string(start) + "," + std::to_string(end));
    }
    int32_t GetIndexAtMouse() override { return sIndexAtMouse; }
    void EndTextDrag() override { Note(this, "end drag"); }
    // No expected list below contains these notes, so a drop position shown or hidden during a
    // recorded drop would fail the comparison.
    void ShowDropPosition(bool show) override { Note(this, show ? "show drop" : "hide drop"); }
    void ShowSelection() override {}
    void ComposeText(bool, int32_t, QVStringRef) override {}
};

// A button read through its own record class, as pickles carry it.
class PickledButton : public QVButton {
public:
    // Uses the non-throwing new, so running out of memory gives a null pointer instead of an
    // exception.
    static QVControl* Create() { return new (std::nothrow) PickledButton; }
    // A static function, as the record class table takes plain function pointers; it passes the
    // work to the control's own Load.
    static QVIOStatus Load(QVControl* control, QVIOHandle* stream, uint32_t version,
                           QVStackReadState& x_state) {
        return control->Load(stream, version, x_state);
    }
};

class DropTest : public ControlTest {
protected:
    // Points the global recorder at this fixture's vector and registers the button's record class,
    // which the paste test needs to read back what it copied.
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        sFieldCalls = &field_calls;
        QVObjectRecordRegisterClass(
            {kQVRecordTagButton, PickledButton::Create, PickledButton::Load, kQVFileVersionOldest});
    }
    // All of this is global and would outlast the test. The recorder is detached first, because
    // the vector it points to goes with the fixture; the handles, the selection and the record
    // class follow before the base fixture takes down its own state.
    void TearDown() override {
        sFieldCalls = nullptr;
        QVObjectHandleClear(gQVDragSource);
        QVObjectHandleClear(gQVDropTarget);
        QVObjectHandleClear(gQVDropField);
        gQVDragAction = 0;
        gQVSelection.Clear(false);
        QVObjectRecordUnregisterClass(kQVRecordTagButton);
        ControlTest::TearDown();
    }
    // A text target: a field that takes dropped text and whose selection may be dragged.
    Recorded<TextTarget>* AddField(const char* name) {
        // The name matters to the tests: it is the prefix of both the logged messages
        // ("f:dragDrop") and the recorded calls ("f.insert").
        auto field = Place(card, new Recorded<TextTarget>, name);
        field->log = &log;
        field->SetStateFlags(true, kQVControlStateTextDrop | kQVControlStateTextDrag);
        return field;
    }
    // A drag from outside the engine over a window no stack owns, whose source and target
    // the card and the controls named.
    void Drop(QVObject* source, QVObject* target, uint32_t action) {
        // Runs a whole drop by hand. Source, target and action are stored after DragEnter, so
        // nothing that entering does can replace them, and before DragDrop, which acts on them.
        // The null window means no stack is found under the drag.
        QVDispatcher* dispatcher = QVDispatcherGet();
        dispatcher->DragEnter(nullptr);
        // What the drag carries, once the drop target pulled it.
        QVAutoDataRef text;
        // A failed ASSERT here leaves Drop but not the calling test, whose comparisons then fail
        // as well.
        ASSERT_TRUE(QVDataCreateWithBytes("abc", 3, text.Out()));
        ASSERT_TRUE(gQVDragboard->AddStyledText(text.Get()));
        QVObjectHandleAssign(gQVDragSource, source);
        QVObjectHandleAssign(gQVDropTarget, target);
        gQVDragAction = action;
        dispatcher->DragDrop(nullptr);
        EXPECT_FALSE(dispatcher->IsDropTargetActive());
    }

    std::vector<std::string> field_calls;
};

// The source and target are one field, so a move can be a single step. In the last case the
// field's own dragDrop handler takes over, and the field must then be asked for nothing.
TEST_F(DropTest, WithinOneField) {
    auto field = AddField("f");
    card->Open();
    struct Case {
        const char* what;
        int32_t index;
        uint32_t action;
        const char* script;
        std::vector<std::string> messages;
        std::vector<std::string> calls;
    } cases[] = {
        {"inside the selection changes nothing",
         3,
         kMove,
         "",
         {"f:dragDrop", "f:dragEnd"},
         {"f.end drag"}},
        {"moved", 8, kMove, "", {"f:dragDrop"}, {"f.move to 8"}},
        {"copied", 8, kCopy, "", {"f:dragDrop"}, {"f.select 8,8", "f.insert"}},
        {"a dragDrop handler takes it",
         8,
         kMove,
         "on dragDrop\nend dragDrop\n",
         {"f:dragDrop"},
         {}},
    };
    // The selection runs from 2 to 5. Index 3 lies inside it, so the drag just ends; index 8 lies
    // outside, so a move becomes "move to 8", while a copy sets the empty range 8,8 and inserts
    // there, leaving the old text alone.
    sSelectionStart = 2;
    sSelectionEnd = 5;
    for (const Case& c : cases) {
        // Set for every case, also when empty, so a handler from one case cannot answer in the
        // next.
        field->SetScriptString(QVSTR(c.script));
        // Given again each time, so that no case depends on the flags as the drop before left
        // them.
        field->SetStateFlags(true, kQVControlStateTextDrop | kQVControlStateTextDrag);
        sIndexAtMouse = c.index;
        Drop(field, field, c.action);
        EXPECT_EQ(Take(), c.messages) << c.what;
        EXPECT_EQ(field_calls, c.calls) << c.what;
        // The lists are compared whole, so each case must start from an empty one.
        field_calls.clear();
    }
}

// With two fields a move takes two edits: the target gets an empty selection at index 4 and the
// text, and then the source loses its range 2,5. A copy leaves out the deletion, and so does a
// move whose source handles dragEnd. The messages are the same in all three cases.
TEST_F(DropTest, BetweenTwoFields) {
    auto source = AddField("s");
    auto target = AddField("t");
    card->Open();
    struct Case {
        const char* what;
        uint32_t action;
        const char* source_script;
        std::vector<std::string> calls;
    } cases[] = {
        {"moved", kMove, "", {"t.select 4,4", "t.insert", "s.delete 2,5"}},
        {"copied", kCopy, "", {"t.select 4,4", "t.insert"}},
        // The source's dragEnd handler keeps its text.
        {"moved, the source keeps it",
         kMove,
         "on dragEnd\nend dragEnd\n",
         {"t.select 4,4", "t.insert"}},
    };
    sSelectionStart = 2;
    sSelectionEnd = 5;
    sIndexAtMouse = 4;
    for (const Case& c : cases) {
        source->SetScriptString(QVSTR(c.source_script));
        // Both pointers are cast to QVObject* because a braced list in a range for needs one
        // common element type.
        for (QVObject* field : {static_cast<QVObject*>(source), static_cast<QVObject*>(target)})
            field->SetStateFlags(true, kQVControlStateTextDrop | kQVControlStateTextDrag);
        Drop(source, target, c.action);
        EXPECT_EQ(Take(), (std::vector<std::string>{"t:dragDrop", "s:dragEnd"})) << c.what;
        EXPECT_EQ(field_calls, c.calls) << c.what;
        field_calls.clear();
    }
    // No action is a cancelled drop: only the source hears of it, as its side finishes.
    QVDispatcherGet()->DragEnter(nullptr);
    QVObjectHandleAssign(gQVDragSource, source);
    QVObjectHandleAssign(gQVDropTarget, target);
    gQVDragAction = kNone;
    // Calls the finishing step directly instead of going through DragDrop, and the expected log
    // accordingly has no dragDrop for the target.
    QVDispatcherGet()->FinishDrop(true);
    EXPECT_EQ(Take(), std::vector<std::string>{"s:dragEnd"});
    EXPECT_EQ(field_calls, std::vector<std::string>{"s.end drag"});
}

// A display whose system drag answers an action of the test's choice and keeps what it was
// handed.
class DragDisplay : public QVDisplay {
public:
    // Returns at once with the prepared answer and delivers no moves or drops on the way, so what
    // the dispatcher does afterwards rests on that answer alone.
    uint32_t RunDragDrop(QVWindow* window, uint32_t allowed, QVObject* image,
                         QVPoint offset) override {
        runs += 1;
        got_window = window;
        got_allowed = allowed;
        got_image = image;
        got_offset = offset;
        // Must be sampled during the call, since the board is empty again by the time DoDragDrop
        // returns.
        board_empty = gQVDragboard->IsEmpty();
        return answer;
    }
    int runs = 0;
    QVWindow* got_window = nullptr;
    uint32_t got_allowed = 0;
    QVObject* got_image = nullptr;
    QVPoint got_offset = {0, 0};
    // Starts as true, so a display that was never run cannot pass for one that saw a filled board.
    bool board_empty = true;
    uint32_t answer = 0;
};

TEST_F(DropTest, AnEngineDragRunsThroughTheDisplay) {
    auto source = AddField("s");
    card->Open();
    struct Case {
        const char* what;
        bool with_data;
        bool with_source;
        uint32_t answer;
        int runs;
        uint32_t action;
    } cases[] = {
        {"dropped as a copy", true, true, kCopy, 1, kCopy},
        {"refused everywhere", true, true, kNone, 1, kNone},
        {"nothing to drag", false, true, kCopy, 0, kNone},
        {"no source", true, false, kCopy, 0, kNone},
    };
    QVDisplay* neutral = gQVDisplay;
    QVWindow window;
    const uint32_t saved_actions = gQVAllowableDragActions;
    const QVPoint saved_offset = gQVDragImageOffset;
    DragDisplay* display = nullptr;
    // However a case ends, the engine gets its own display back.
    QVScopeExit restore([&] {
        gQVDisplay = neutral;
        // The engine's display is put back before this one is freed, so gQVDisplay does not point
        // at a deleted object. A null pointer is fine here, as deleting it does nothing.
        delete display;
        gQVAllowableDragActions = saved_actions;
        gQVDragImageOffset = saved_offset;
    });
    for (const Case& c : cases) {
        // Frees the display of the case before; gQVDisplay was already set back at the end of that
        // round. A new one for each case starts with runs at 0 and the other fields at their
        // defaults.
        delete display;
        display = new DragDisplay;
        gQVDisplay = display;
        display->answer = c.answer;
        gQVDragAction = kNone;
        gQVAllowableDragActions = 3;
        gQVDragImage = 0;
        gQVDragImageOffset = {4, 5};
        if (c.with_data) {
            ASSERT_TRUE(gQVDragboard->AddText(QVSTR("abc")));
        }
        // Left out in the "no source" case, which relies on the candidate being null; the check at
        // the end of each round confirms that the case before left it so.
        if (c.with_source) QVObjectHandleAssign(gQVDragSourceCandidate, source);
        QVDispatcherGet()->DoDragDrop(&window, 1);
        EXPECT_EQ(display->runs, c.runs) << c.what;
        // The display's answer becomes the drag action, but only if it ran. In the last two cases
        // the answer is prepared as a copy, and the action must still be none.
        EXPECT_EQ(gQVDragAction, c.action) << c.what;
        if (c.runs != 0) {
            EXPECT_EQ(display->got_window, &window) << c.what;
            EXPECT_EQ(display->got_allowed, 3u) << c.what;
            EXPECT_EQ(display->got_image, nullptr) << "no drag image: " << c.what;
            EXPECT_FALSE(display->board_empty) << c.what;
        }
        // The drag board is emptied after every drag, and the candidate forgotten.
        EXPECT_TRUE(gQVDragboard->IsEmpty()) << c.what;
        EXPECT_EQ(gQVDragSourceCandidate, nullptr) << c.what;
        gQVDisplay = neutral;
    }
    // Only the source's own side finished each drag that ran.
    EXPECT_EQ(Take(), (std::vector<std::string>{"s:dragEnd", "s:dragEnd"}));
}

// A repeated move to the same point answers again but sends no second dragMove. The second round
// enters at the very point where the first left and must still log dragEnter and dragMove, so the
// remembered point may not carry over from one drag to the next.
TEST_F(DropTest, EveryDragFromElsewhereIsAskedAtItsFirstMove) {
    auto target = Add("target", {10, 10, 100, 20});
    target->SetScriptString(QVSTR("on dragEnter\n  set the acceptDrop to true\nend dragEnter\n"));
    ASSERT_EQ(stack->OpenInMode({0, 0, 0, 0}, 1, nullptr, 0, 0), 1u);
    auto* window = static_cast<QVWindow*>(stack->GetWindowRecord());
    ASSERT_NE(window, nullptr);
    QVDispatcher* dispatcher = QVDispatcherGet();
    // Discards what opening the stack logged, so the first comparison sees the drag's messages
    // alone.
    Take();
    // The second drag comes to the point where the first one left.
    for (int drag = 0; drag < 2; ++drag) {
        dispatcher->DragEnter(window);
        EXPECT_TRUE(dispatcher->IsDropTargetActive());
        EXPECT_EQ(dispatcher->DragMove(window, 20, 15), kCopy) << drag;
        EXPECT_EQ(dispatcher->DragMove(window, 20, 15), kCopy) << "the same point again";
        dispatcher->DragLeave(window);
        EXPECT_FALSE(dispatcher->IsDropTargetActive());
        EXPECT_EQ(Take(), (std::vector<std::string>{"target:dragEnter", "target:dragMove 20,15",
                                                    "target:dragLeave"}))
            << drag;
    }
    stack->Close();
}

// Copies a button by way of the clipboard and pastes it back, which writes and reads it as a
// record.
TEST_F(DropTest, PasteOfObjectsSelectsTheLastPasted) {
    auto control = Place(card, new PickledButton, "copied");
    UseTool(kQVToolPointer);
    gQVSelection.Replace(control);
    ASSERT_TRUE(gQVSelection.Copy());
    gQVSelection.Clear(false);
    // Tells the paste which stack to use; the new button is then expected on that stack's card.
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVObject* pasted = nullptr;
    ASSERT_TRUE(QVDispatcherGet()->Paste(pasted, false));
    ASSERT_NE(pasted, nullptr);
    // The paste must be a new object that carries the same name, not the original selected again.
    EXPECT_NE(pasted, control);
    EXPECT_EQ(ObjectName(pasted), "copied");
    EXPECT_EQ(pasted->GetOwner(), card);
    EXPECT_FALSE(gQVSelection.IsLocked());
    // In the browse tool only a forced paste pastes objects.
    UseTool(kQVToolBrowse);
    EXPECT_FALSE(QVDispatcherGet()->Paste(pasted, false));
    // The pointer still held the first pasted button, so null here shows that a refused paste
    // clears its result.
    EXPECT_EQ(pasted, nullptr);
    EXPECT_TRUE(QVDispatcherGet()->Paste(pasted, true));
    EXPECT_NE(pasted, nullptr);
}

// The rows depend on their order, as each starts with the tool that the one before left. "poi" is
// enough to choose pointer, and the full name then chooses the same tool, which is no change and
// sends no newTool. The last three names are refused, "Bro" with its capital among them, and must
// leave tool 21 in place.
TEST_F(DropTest, ChoosingTheTool) {
    auto control = Add("b");
    card->Open();
    QVExecContext context(control, nullptr, nullptr);
    struct Case {
        const char* name;
        uint32_t tool;
        bool announced;
    } cases[] = {
        {"poi", 16, true},
        {"pointer", 16, false},
        // browse comes before browser in the table.
        {"browser", 1, true},
        {"scr", 21, true},
        {"po", 21, false},
        {"xyz", 21, false},
        {"Bro", 21, false},
    };
    for (const Case& c : cases) {
        gQVExecErrors->Clear();
        Take();
        // A refused name leaves its error in the context, which would carry over into the next
        // row.
        context.SetStatus(kQVExecStatusNormal);
        context.ChooseTool(Made(QVSTR(c.name)), 0);
        EXPECT_EQ(gQVCurrentTool, c.tool) << c.name;
        std::vector<std::string> taken = Take();
        // Looks at the last message alone and compares just its beginning, so whatever follows
        // newTool in the entry is left open. The test for empty comes first, as back() needs an
        // element.
        EXPECT_EQ(!taken.empty() && taken.back().rfind("b:newTool", 0) == 0, c.announced) << c.name;
        // Works because the refused rows all come after "scr": they stay at 21 without an
        // announcement. The silent "pointer" row is at 16 and so does not count as failed. A
        // refused name added before "scr" would need another condition.
        bool failed = c.tool == 21 && !c.announced;
        EXPECT_EQ(FirstErrorCode(), failed ? "61" : "") << c.name;
    }
    // With a null name the number given as the second argument decides the tool.
    context.ChooseTool(nullptr, kQVToolBrowse);
    EXPECT_EQ(gQVCurrentTool, 1u);
}

}  // namespace
