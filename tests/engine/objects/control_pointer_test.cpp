// Editing controls with the pointer tool: the handles, selecting, resizing, drawing out and the
// handles' drawing.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/input_state.h"
#include "engine/objects/selection.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

// A control that counts its flips.
class FlippingButton : public Recorded<QVButton> {
public:
    // The overrides only count and do not call the base, so a flip has no other effect on the
    // control under test.
    void FlipHorizontally() override { horizontal += 1; }
    void FlipVertically() override { vertical += 1; }
    int horizontal = 0;
    int vertical = 0;
};

// These edge bits are what HitTestHandles returns and what the control's state carries during a
// resize. A corner sets two of them, such as 0x400 | 0x100 for the top left. Together they make
// 0xF00, the part for the edges in the masks 0xF80 and 0xF84 used below.
constexpr uint32_t kLeft = 0x100, kRight = 0x200, kTop = 0x400, kBottom = 0x800;

class PointerTest : public ControlTest {
protected:
    // gtest runs this even when a failed ASSERT has left the test early, so a held button, a
    // modifier or the grid does not leak into the next test. The selection and the undo list are
    // emptied before the base fixture is torn down.
    void TearDown() override {
        gQVButtonsDown = 0;
        gQVModifierState = 0;
        gQVGrid = false;
        gQVCentered = false;
        gQVSelection.Clear(false);
        QVUndoListClear();
        ControlTest::TearDown();
    }
    // The control pressed at the point with the button held, as the card's press does.
    void PressAt(QVControl* control, int16_t x, int16_t y) {
        gQVButtonsDown = 1;
        // EditMouseDown takes no point, so the position has to be set first.
        control->SetMousePosition(x, y);
        control->EditMouseDown(true);
    }
};

TEST_F(PointerTest, HandlesAndTheirHitTest) {
    QVRectangle handles[8];
    QVControl::GetSelectionHandles({100, 100, 40, 20}, handles);
    // A handle is 8 by 8 and centred on its corner or edge middle: the left column is at 100 - 4 =
    // 96, the middle one at 100 + 20 - 4 = 116 and the right one at 140 - 4 = 136. The order runs
    // row by row from the top left, without the centre.
    const QVRectangle expected[8] = {{96, 96, 8, 8},   {116, 96, 8, 8},  {136, 96, 8, 8},
                                     {96, 106, 8, 8},  {136, 106, 8, 8}, {96, 116, 8, 8},
                                     {116, 116, 8, 8}, {136, 116, 8, 8}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(handles[i].x, expected[i].x) << i;
        EXPECT_EQ(handles[i].y, expected[i].y) << i;
    }
    auto control = Add("c", {100, 100, 40, 20});
    // The offset is counted inward from the edge that was hit. At x 95 the left edge 100 gives 95
    // - 100 = -5, and at x 138 the right edge 140 gives 140 - 138 = 2. The last two rows miss: one
    // is in the middle, the other one pixel outside the grown handle that starts at 95.
    struct Case {
        int16_t x, y;
        uint32_t edges;
        int16_t offset_x, offset_y;
    } cases[] = {
        {100, 100, kTop | kLeft, 0, 0},
        // The handles grow by 1 on every side.
        {95, 95, kTop | kLeft, -5, -5},
        {120, 97, kTop, 0, -3},
        {143, 110, kRight, -3, 0},
        {138, 121, kBottom | kRight, 2, -1},
        {120, 110, 0, 0, 0},
        {94, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Reset so that an offset left by the row before cannot satisfy this one.
        gQVResizeOffset = {0, 0};
        EXPECT_EQ(control->HitTestHandles(c.x, c.y), c.edges) << c.x << "," << c.y;
        if (c.edges == 0) continue;
        // A hit on the top edge alone says nothing about x, so x is compared only when a left or
        // right edge was hit.
        if ((c.edges & (kLeft | kRight)) != 0) {
            EXPECT_EQ(gQVResizeOffset.x, c.offset_x) << c.x;
        }
        EXPECT_EQ(gQVResizeOffset.y, c.offset_y) << c.y;
    }
    // Where grown handles overlap, the higher one wins.
    auto small = Add("s", {100, 100, 4, 4});
    // On a 4 by 4 control the grown handles start at 95, 97 and 99 in both directions and are 10
    // wide, so all eight contain 101,101. The last in the order, the bottom right, is the answer.
    EXPECT_EQ(small->HitTestHandles(101, 101), kBottom | kRight);
    control->SetFlags(true, kQVObjectFlagLockLocation);
    EXPECT_EQ(control->HitTestHandles(100, 100), 0u) << "lockLocation";
}

TEST_F(PointerTest, ResizeSteps) {
    // The drag moves the pressed edge and holds the opposite one, unless centred: then 10 pixels
    // to the right also take the left edge 10 out, from 100 and 40 to 90 and 60. On the grid of 8
    // the edge dragged to 153 lands on 152, so the width is 152 - 96 = 56. With Shift the 2:1
    // start turns a width of 60 into a height of 30. In the clamped row the press lies in both the
    // top-right and the right handle, and the later one, the right, wins.
    struct Case {
        const char* what;
        QVRectangle start;
        QVPoint press;
        std::vector<QVPoint> moves;
        uint32_t modifiers;
        bool grid;
        bool centered;
        QVRectangle expected;
        uint32_t edges;
        int flips;
    } cases[] = {
        {"right edge",
         {100, 100, 40, 20},
         {140, 110},
         {{150, 110}},
         0,
         false,
         false,
         {100, 100, 50, 20},
         kRight,
         0},
        // Onto the left edge the width stops at 0; across it the drag turns and flips.
        {"crossing over",
         {100, 100, 40, 20},
         {140, 110},
         {{100, 110}, {90, 110}, {80, 110}},
         0,
         false,
         false,
         {80, 100, 20, 20},
         kLeft,
         1},
        {"centered",
         {100, 100, 40, 20},
         {140, 110},
         {{150, 110}},
         0,
         false,
         true,
         {90, 100, 60, 20},
         kRight,
         0},
        {"grid",
         {96, 96, 40, 24},
         {136, 108},
         {{153, 108}},
         0,
         true,
         false,
         {96, 96, 56, 24},
         kRight,
         0},
        {"top edge",
         {100, 100, 40, 20},
         {120, 100},
         {{120, 90}},
         0,
         false,
         false,
         {100, 90, 40, 30},
         kTop,
         0},
        {"shift keeps the aspect",
         {100, 100, 40, 20},
         {140, 120},
         {{160, 140}},
         0x1,
         false,
         false,
         {100, 100, 60, 30},
         kRight | kBottom,
         0},
        {"alt makes it square",
         {100, 100, 40, 20},
         {140, 120},
         {{160, 130}},
         0x4,
         false,
         false,
         {100, 100, 30, 30},
         kRight | kBottom,
         0},
        // No width when the resize began: the ratio counts the width as 1.
        {"shift from width 0",
         {100, 100, 0, 20},
         {100, 120},
         {{100, 140}},
         0x1,
         false,
         false,
         {100, 100, 0, 0},
         kRight | kBottom,
         0},
        // Every coordinate stays in the 16-bit ranges.
        {"clamped",
         {-32760, 0, 10, 10},
         {-32750, 3},
         {{32000, 3}},
         0,
         false,
         true,
         {-32768, 0, 65535, 10},
         kRight,
         0},
    };
    UseTool(kQVToolPointer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new control for each row starts its flip counts at 0.
        auto control = Place(card, new FlippingButton, "r");
        control->ApplyRect(c.start);
        gQVGrid = c.grid;
        gQVGridSize = 8;
        gQVCentered = c.centered;
        PressAt(control, c.press.x, c.press.y);
        // The modifiers are set only after the press, because Shift during a press also changes
        // how the control is selected. DragResize then sees them.
        gQVModifierState = c.modifiers;
        for (QVPoint at : c.moves)
            control->DragResize(at.x, at.y);
        QVRectangle rect = control->GetRect();
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
        EXPECT_EQ(rect.width, c.expected.width);
        EXPECT_EQ(rect.height, c.expected.height);
        // The state names the edge held now, not the one pressed: after crossing over it is the
        // left edge although the press was on the right.
        EXPECT_EQ(control->GetState() & kQVControlStateResizing, c.edges);
        EXPECT_EQ(control->horizontal + control->vertical, c.flips);
        gQVModifierState = 0;
        control->EditMouseUp(false, false);
        // The release has to clear the four edge bits and the two others in the mask, or the
        // control would still count as being resized.
        EXPECT_EQ(control->GetState() & 0xF84, 0u);
        // The selection, the card and the stack let go of the control in turn before the test
        // deletes it, so none of them is left with a dangling pointer.
        gQVSelection.Clear(false);
        card->RemoveControl(control, true);
        stack->RemoveControl(control);
        delete control;
    }
}

TEST_F(PointerTest, PressSelectsAndReleaseReports) {
    auto control = Add("c", {100, 100, 40, 20});
    auto other = Add("o", {200, 100, 40, 20});
    UseTool(kQVToolPointer);
    // A press away from the handles moves the selection.
    PressAt(control, 120, 110);
    EXPECT_EQ(gQVSelection.GetCount(), 1u);
    EXPECT_NE(control->GetState() & kQVControlStateMovingSelection, 0u);
    control->EditMouseUp(true, false);
    // mouseDown comes before the selection changes, which is what lets a handler prevent the
    // selection at the end of this test. Without a drag no message about moving or resizing is
    // logged.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"c:mouseDown 1", "c:selectedObjectChanged", "c:mouseUp 1"}))
        << "nothing moved";
    // With Shift another joins; with Shift away from the handles a selected one leaves.
    gQVModifierState = 0x1;
    PressAt(other, 220, 110);
    EXPECT_EQ(gQVSelection.GetCount(), 2u);
    other->EditMouseUp(false, false);
    // The control is still selected from the first press, so this one takes it out and leaves only
    // the other.
    PressAt(control, 120, 110);
    EXPECT_EQ(gQVSelection.GetCount(), 1u);
    EXPECT_EQ(control->GetState() & 0xF80, 0u) << "nothing starts";
    gQVModifierState = 0;
    // Drops the messages of the two Shift presses, so that the next check sees the resize alone.
    Take();
    // A resize pushes one undo step with the old rectangle; undo puts it back.
    PressAt(control, 140, 110);
    control->DragResize(160, 110);
    control->EditMouseUp(true, false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c:mouseDown 1", "c:selectedObjectChanged",
                                                "c:resizeControl", "c:mouseUp 1"}));
    QVUndoRecord* record = QVUndoListGetFirstRecord(gQVUndoList);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, uint32_t(kQVUndoResize));
    // The record holds the width before the drag, 40, and not the 60 that the drag to 160 made.
    EXPECT_EQ(record->rectangle.width, 40);
    EXPECT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(control->GetRect().width, 40);
    // A mouseDown handler that does not pass keeps the control from being selected.
    gQVSelection.Clear(false);
    // The handler ends the message without passing it. The selection was emptied just above, since
    // the resize had left the control selected.
    control->SetScriptString(QVSTR("on mouseDown\nend mouseDown\n"));
    PressAt(control, 120, 110);
    EXPECT_EQ(gQVSelection.GetCount(), 0u);
    EXPECT_EQ(control->GetState() & 0xF80, 0u);
}

TEST_F(PointerTest, DrawingOutAButton) {
    UseTool(kQVToolButton);
    gQVGrid = false;
    // The card's MouseDown gets only the button number, so the point of the press comes from the
    // display.
    gQVDisplay->SetMousePosition({50, 60});
    gQVButtonsDown = 1;
    ASSERT_TRUE(card->MouseDown(1));
    // The new control goes to the end of the card's list, which Prev reaches from its head.
    QVObjectPointer* top = card->GetObjectPointers()->Prev();
    QVControl* drawn = top->Get();
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->GetType(), uint32_t(kQVObjectKindButton));
    EXPECT_EQ(drawn->GetRect().x, 50);
    EXPECT_EQ(drawn->GetState() & (kQVControlStateResizing | kQVControlStateJustDrawn),
              kRight | kBottom | kQVControlStateJustDrawn);
    // The drag holds the bottom-right pixel, one inside the corner.
    card->MouseMove(90, 80);
    // Both the first pixel and the one under the mouse count: 90 - 50 + 1 = 41 and 80 - 60 + 1 =
    // 21.
    EXPECT_EQ(drawn->GetRect().width, 41);
    EXPECT_EQ(drawn->GetRect().height, 21);
    // Each handler gives the button its own name, so the name read after the release tells which
    // one ran last.
    drawn->SetScriptString(
        QVSTR("on newButton\nset the name of me to \"new\"\n"
              "end newButton\non resizeControl\nset the name of me to \"resized\"\n"
              "end resizeControl\n"));
    gQVButtonsDown = 0;
    card->MouseUp(1, false);
    EXPECT_EQ(drawn->GetState() & 0xF84, 0u);
    EXPECT_EQ(ObjectName(drawn), "new") << "the new-object message and no resizeControl";
}

TEST_F(PointerTest, DrawSelectionDrawsTheMarqueeAndHandles) {
    auto control = Add("c", {10, 10, 20, 20});
    std::vector<std::string> calls;
    // The context reports its drawing calls as lines of text. The lambda captures nothing and gets
    // the list through the data pointer.
    QVContext context(
        [](void* data, const char* line) {
            static_cast<std::vector<std::string>*>(data)->push_back(line);
        },
        &calls);
    control->DrawSelection(context);
    EXPECT_TRUE(calls.empty()) << "not selected";
    // Set directly in the state, without gQVSelection, since the state bit is enough for
    // DrawSelection to draw.
    control->SetStateFlags(true, kQVObjectStateSelected);
    struct Case {
        bool locked;
        bool hidden;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        calls.clear();
        control->SetFlags(c.locked, kQVObjectFlagLockLocation);
        gQVHideSelectionHandles = c.hidden;
        control->DrawSelection(context);
        // Put back before the checks, so that a failed ASSERT below cannot leave the handles
        // hidden for later tests.
        gQVHideSelectionHandles = false;
        if (c.hidden) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_GE(calls.size(), 12u);
        EXPECT_EQ(calls[0], "SetOpacity 255");
        EXPECT_EQ(calls[1], "SetAntialias 1");
        EXPECT_EQ(calls[2], "SetFunction 3");
        // Black dashes from 0, white from 4, over the rectangle.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SetDashes 0 4,4"), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SetDashes 4 4,4"), calls.end());
        // The same rectangle is drawn once per colour. With 4 on and 4 off, the start shifted by 4
        // puts the white dashes into the gaps of the black ones.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawRect 10,10,20,20"), 2);
        EXPECT_EQ(
            std::count_if(calls.begin(), calls.end(),
                          [](const std::string& line) { return line.rfind("FillArc", 0) == 0; }),
            8);
        // Handles are full circles in 8 by 8 boxes around the corners: 10 - 4 = 6 for the top left
        // and 10 + 20 - 4 = 26 for the bottom right.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "FillArc 6,6,8,8 0,360"), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "FillArc 26,26,8,8 0,360"), calls.end());
        bool stippled = std::find(calls.begin(), calls.end(), "SetFillStyle 2") != calls.end();
        // Only a locked control has its handles filled with the stipple, which shows that they
        // cannot be dragged.
        EXPECT_EQ(stippled, c.locked);
        EXPECT_EQ(calls.back(), "SetAntialias 0");
    }
}

}  // namespace
