// The control base's editing: selecting, deleting with the kind's message, placing new
// controls, pasting and undoing.
#include <gtest/gtest.h>

#include "engine/objects/selection.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

using ControlEditingTest = ControlTest;

// Takes controls on a 400 by 300 card through Delete, Select, PlaceNew, Paste and Undo, checking
// the messages sent, the owner and the geometry after each. Recorded controls write into the
// fixture's log once their log pointer is set, and Take empties it, so an expectation covers what
// was sent since the previous Take. Delete takes a control out of its owner without freeing it,
// which is why tests free the object themselves or hand it to Undo to be put back.
TEST_F(ControlEditingTest, DeleteMessagesByKind) {
    struct Case {
        uint32_t kind;
        std::vector<std::string> messages;
    } cases[] = {
        {kQVObjectKindGroup, {"x:deleteGroup", "x:deleteBackground"}},
        {kQVObjectKindButton, {"x:deleteButton"}},
        {kQVObjectKindScrollbar, {"x:deleteScrollbar"}},
        {kQVObjectKindPlayer, {"x:deletePlayer"}},
        {kQVObjectKindImage, {"x:deleteImage"}},
        {kQVObjectKindGraphic, {"x:deleteGraphic"}},
        {kQVObjectKindEPS, {"x:deleteEPS"}},
        {kQVObjectKindWidget, {"x:deleteWidget"}},
        {kQVObjectKindField, {"x:deleteField"}},
        {kQVObjectKindMagnifier, {}},
        {kQVObjectKindColorPalette, {}},
    };
    for (const Case& c : cases) {
        auto control = Place(card, new Recorded<KindControl>(c.kind), "x");
        control->log = &log;
        uint32_t id = control->GetId();
        // Gives Delete a live global reference to clear; without it the null check on
        // gQVDragSource below would prove nothing.
        QVObjectHandleAssign(gQVDragSource, control);
        ASSERT_TRUE(control->Delete()) << c.kind;
        EXPECT_EQ(Take(), c.messages) << c.kind;
        EXPECT_EQ(card->GetChildById(id, kQVObjectKindAnyControl, 0), nullptr) << c.kind;
        EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, id, false), nullptr) << c.kind;
        EXPECT_EQ(gQVDragSource, nullptr) << c.kind;
        EXPECT_EQ(control->GetHandle(), nullptr) << "references cleared";
        // The object outlives Delete, so its handle could still be read above; freeing it is left
        // to the caller.
        delete control;
    }
}

TEST_F(ControlEditingTest, DeletingFromAGroupAndFromTheStack) {
    auto group = Place(card, new QVGroup, "g");
    auto inside = PlaceIn(group, new Recorded<QVButton>, "inside", stack);
    inside->log = &log;
    ASSERT_TRUE(inside->Delete());
    // The button was the group's sole child, so the list goes back to null.
    EXPECT_EQ(group->GetControls(), nullptr);
    EXPECT_EQ(Take(), std::vector<std::string>{"inside:deleteButton"});
    delete inside;

    // A control on no card belongs to its stack.
    auto loose = new Recorded<QVButton>;
    loose->log = &log;
    // Id, owner and stack list are set by hand because no Place helper is used. No name is given
    // either, so the log entry starts with the bare colon.
    loose->SetId(stack->AllocateObjectId());
    loose->SetOwner(stack);
    stack->AppendControl(loose);
    ASSERT_TRUE(loose->Delete());
    EXPECT_EQ(Take(), std::vector<std::string>{":deleteButton"});
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, loose->GetId(), false), nullptr);
    delete loose;

    // A script that is running keeps its object.
    auto busy = Add("busy");
    // Between BeginScriptUse and EndScriptUse Delete answers false, and it does so before sending
    // any message. The control then stays on the card.
    busy->BeginScriptUse();
    EXPECT_FALSE(busy->Delete());
    EXPECT_TRUE(Take().empty());
    busy->EndScriptUse();
    gQVExecErrors->Clear();
}

TEST_F(ControlEditingTest, SelectingTakesTheFocusAndDeselectingClearsTheEditingState) {
    auto control = Add("b");
    card->Open();
    // Add switches traversal off, so it has to be turned on again before the control can take the
    // focus that Select is to remove.
    control->SetFlags(true, kQVObjectFlagTraversalOn);
    control->KeyFocusIn();
    // Drops what opening and focusing logged, leaving focusOut as the one message Select accounts
    // for.
    Take();
    control->Select();
    EXPECT_EQ(Take(), std::vector<std::string>{"b:focusOut"});
    EXPECT_NE(control->GetState() & kQVObjectStateSelected, 0u);
    control->SetStateFlags(true, kQVControlStateMovingSelection | 0x300 | kQVControlStateJustDrawn);
    control->Deselect();
    // One mask checks several bits at once: 0xF8C contains the 0x300 set above, so both of those
    // bits must be gone after Deselect.
    EXPECT_EQ(control->GetState() & 0xF8C, 0u);
}

TEST_F(ControlEditingTest, PlaceNewByModeWithIdsAndMessages) {
    struct Case {
        uint32_t mode;
        QVRectangle start;
        bool invisible;
        QVRectangle placed;
    } cases[] = {
        // Centred on the 400 by 300 card when unplaced.
        {3, {-1, -1, 100, 20}, false, {150, 140, 100, 20}},
        {3, {5, 5, 100, 20}, false, {5, 5, 100, 20}},
        {11, {5, 6, 100, 20}, true, {37, 38, 100, 20}},
        {0, {-1, -1, 100, 20}, false, {-1, -1, 100, 20}},
    };
    for (const Case& c : cases) {
        auto control = new Recorded<QVButton>;
        control->log = &log;
        EXPECT_TRUE(control->SetNameCString("n"));
        control->SetScriptString(QVSTR("on newButton\nend newButton\n"));
        control->ApplyRect(c.start);
        // Read before PlaceNew, which takes this id. It is worked out afresh for each case because
        // every placement uses one up.
        uint32_t next = stack->GetId() + 1;
        // Mode 3 centres only a control still at -1, -1: (400 - 100) / 2 = 150 and (300 - 20) / 2
        // = 140. Mode 11 shifts by 32 both ways, from 5, 6 to 37, 38. Mode 0 leaves even -1, -1
        // alone.
        control->PlaceNew(c.mode, c.invisible);
        EXPECT_EQ(control->GetId(), next) << c.mode;
        EXPECT_EQ(control->GetRect().x, c.placed.x) << c.mode;
        EXPECT_EQ(control->GetRect().y, c.placed.y) << c.mode;
        EXPECT_EQ((control->GetFlags() & kQVObjectFlagVisible) == 0, c.invisible) << c.mode;
        EXPECT_EQ(control->GetOwner(), card) << "on the current card";
        EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, next, false), control);
        // The log holds the name exactly as sent, so the comparison depends on the lowercase b.
        EXPECT_EQ(Take(), std::vector<std::string>{"n:newbutton"}) << c.mode;
    }
}

TEST_F(ControlEditingTest, PlaceNewGivesAGroupsChildrenIdsAndJoinsAGroup) {
    auto group = new Recorded<QVGroup>;
    group->log = &log;
    EXPECT_TRUE(group->SetNameCString("g"));
    auto kept = new QVButton;
    // An id set beforehand must survive the placing; the other child has none and is due to
    // receive one.
    kept->SetId(900);
    auto fresh = new QVButton;
    group->AppendControl(kept);
    group->AppendControl(fresh);
    uint32_t next = stack->GetId() + 1;
    group->PlaceNew(0, false);
    EXPECT_EQ(group->GetId(), next);
    EXPECT_EQ(kept->GetId(), 900u);
    // The group takes the first free id and the child without one takes the following id. The
    // child that kept 900 uses up none.
    EXPECT_EQ(fresh->GetId(), next + 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"g:newgroup", "g:newBackground"}));

    // A control owned by a group joins it on top.
    auto joining = new Recorded<QVButton>;
    joining->log = &log;
    EXPECT_TRUE(joining->SetNameCString("j"));
    // The owner set before PlaceNew decides the destination: the group here, where an unowned
    // control goes to the current card.
    joining->SetOwner(group);
    joining->PlaceNew(0, false);
    EXPECT_EQ(joining->GetOwner(), group);
    // The list is circular, so the head's prev is the last control, which is the topmost.
    EXPECT_EQ(group->GetControls()->prev, joining);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, joining->GetId(), false), nullptr);
    // The message travels the path: through the control, then its group.
    EXPECT_EQ(Take(), (std::vector<std::string>{"j:newbutton", "g:newbutton"}));
}

TEST_F(ControlEditingTest, PasteOnlyIntoAnEditableDefaultStack) {
    auto control = new Recorded<QVButton>;
    control->log = &log;
    EXPECT_TRUE(control->SetNameCString("p"));
    // A recognisable id: it must be unchanged after the refused paste and replaced after the
    // accepted one.
    control->SetId(77);
    control->ApplyRect({1000, 1000, 100, 20});
    QVObjectHandleAssign(gQVDefaultStack, stack);
    control->Paste();
    EXPECT_EQ(control->GetOwner(), nullptr) << "not open in mode 1";
    EXPECT_EQ(control->GetId(), 77u);

    // Opens the stack and sets mode 1, the condition the first Paste lacked. The refused control
    // was left unowned, so the same object can be pasted again.
    UseTool(kQVToolPointer);
    card->Open();
    control->Paste();
    EXPECT_EQ(control->GetOwner(), card);
    EXPECT_NE(control->GetId(), 77u);
    // Its centre lay outside the card: centred on it.
    EXPECT_EQ(control->GetRect().x, 150);
    EXPECT_EQ(control->GetRect().y, 140);
    EXPECT_NE(control->GetState() & kQVObjectStateSelected, 0u);
    EXPECT_EQ(gQVSelection.GetCount(), 1u);
    // The log was not emptied after the first Paste, so this also shows that the refused one sent
    // nothing.
    EXPECT_EQ(Take(), (std::vector<std::string>{"p:newbutton", "p:selectedObjectChanged"}));
    gQVSelection.Clear(false);

    // A control whose centre is on the card keeps its place.
    auto inside = new QVButton;
    // The centre is at -40 + 50 = 10 across and 10 + 10 = 20 down, which is on the card although
    // the left edge is not.
    inside->ApplyRect({-40, 10, 100, 20});
    inside->Paste();
    EXPECT_EQ(inside->GetRect().x, -40);
    gQVSelection.Clear(false);
}

TEST_F(ControlEditingTest, UndoMovesResizesAndDeletions) {
    auto below = Add("below");
    auto control = Add("c", {20, 30, 100, 20});
    Add("above");
    card->Open();

    // Moved by 10, 5 from 10, 25: each undo goes back and forth.
    QVUndoRecord move = {kQVUndoMove, 10, 5, {}, 0};
    // Undo subtracts the distance, 20 - 10 = 10 and 30 - 5 = 25. Undoing the same record again
    // adds it back, so one record serves both directions.
    control->Undo(&move);
    EXPECT_EQ(control->GetRect().x, 10);
    EXPECT_EQ(control->GetRect().y, 25);
    control->Undo(&move);
    EXPECT_EQ(control->GetRect().x, 20);
    EXPECT_EQ(control->GetRect().y, 30);
    control->SetFlags(true, kQVObjectFlagLockLocation);
    control->Undo(&move);
    EXPECT_EQ(control->GetRect().x, 20) << "lockLocation";
    control->SetFlags(false, kQVObjectFlagLockLocation);

    QVUndoRecord resize = {kQVUndoResize, 0, 0, {0, 0, 50, 60}, 0};
    // Undo swaps rectangles: the control takes 50 by 60 and the record receives the old one at 20,
    // 30, ready for the next call.
    control->Undo(&resize);
    EXPECT_EQ(control->GetRect().width, 50);
    EXPECT_EQ(resize.rectangle.x, 20);
    EXPECT_EQ(resize.rectangle.width, 100);
    control->Undo(&resize);
    EXPECT_EQ(control->GetRect().width, 100);

    // Deleted from layer 2, then put back there, then deleted again.
    ASSERT_TRUE(control->Delete());
    EXPECT_EQ(Layers(card), "below above");
    // Clears the delete message, so the empty log checked after the undo speaks for the undo
    // alone.
    Take();
    // The last value is the layer to return to: 2 puts the control between the other two.
    QVUndoRecord deleted = {kQVUndoDeleted, 0, 0, {}, 2};
    control->Undo(&deleted);
    EXPECT_EQ(deleted.kind, kQVUndoRecreated);
    EXPECT_EQ(Layers(card), "below c above");
    EXPECT_EQ(card->GetChildById(control->GetId(), kQVObjectKindAnyControl, 0), control);
    EXPECT_NE(control->GetState() & kQVObjectStateSelected, 0u);
    EXPECT_TRUE(Take().empty()) << "selected with messages locked";
    // The selection message was only queued, so the display has to run a turn before it reaches
    // the log.
    EXPECT_FALSE(gQVDisplay->Wait(0, true, false));
    // Nothing handles it, so the timed message runs once more as a command.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"c:selectedObjectChanged", "c:selectedObjectChanged"}));
    // In use, it cannot go: the record keeps it recreated, on the card, for the next undo.
    control->BeginScriptUse();
    // Deleting again fails while a script uses the control, so the kind must not flip; otherwise
    // the next undo would try to recreate a control that is still on the card.
    control->Undo(&deleted);
    control->EndScriptUse();
    EXPECT_EQ(deleted.kind, kQVUndoRecreated);
    EXPECT_EQ(Layers(card), "below c above");
    control->Undo(&deleted);
    EXPECT_EQ(deleted.kind, kQVUndoDeleted);
    EXPECT_EQ(Layers(card), "below above");
    EXPECT_EQ(below->GetOwner(), card);
    // The selection is emptied before the control is freed. The last undo took it off the card, so
    // the test has to free it.
    gQVSelection.Clear(false);
    delete control;
}

}  // namespace
