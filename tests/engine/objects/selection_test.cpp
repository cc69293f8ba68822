// The selected objects of the pointer tool and the undo list behind them.
#include <gtest/gtest.h>

#include "engine/exec/engine_settings.h"
#include "engine/objects/selection.h"
#include "engine/script/error_list.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

// Drives the global gQVSelection over buttons on a card and checks what it does to the objects:
// their selected flag, messages, layers, rectangles and undo steps. A test fills the selection
// with Add, runs an operation and reads the outcome through helpers such as Selected, Take and
// Layers. Deleting and dragging put steps on gQVUndoList, and undoing a step turns it into its own
// opposite, so a second QVUndoListUndoAll does the change again. The selection, the undo list and
// the grid switch are globals, which the teardown resets.
class SelectionTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        // The coordinates of both buttons are multiples of 4, so they start on the grid the drag
        // tests snap to.
        a = Add("a", {12, 12, 100, 20});
        b = Add("b", {12, 40, 100, 20});
        QVObjectHandleAssign(gQVDefaultStack, stack);
    }
    void TearDown() override {
        // Unlocked first, because a locked selection ignores Clear and would carry its objects
        // into the next test.
        gQVSelection.SetLocked(false);
        gQVSelection.Clear(false);
        QVUndoListClear();
        gQVGrid = true;
        ControlTest::TearDown();
    }

    // The names of the selected objects in order.
    static std::string Selected() {
        std::string names;
        for (uint32_t i = 0; i < gQVSelection.GetCount(); ++i)
            names += (names.empty() ? "" : " ") + Name(gQVSelection.Get(i));
        return names;
    }

    // Narrows each character to one byte, which fits the ASCII names and ids compared here.
    static std::string Utf8(QVStringRef string) {
        std::string text;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += char(QVStringGetCharAtIndex(string, i));
        return text;
    }

    // Reads the flag kept in the object itself, so a test can check that it agrees with the
    // selection's own list.
    static bool IsSelected(QVObject* object) {
        return (object->GetState() & kQVObjectStateSelected) != 0;
    }

    Recorded<QVButton>* a = nullptr;
    Recorded<QVButton>* b = nullptr;
};

TEST_F(SelectionTest, AddRemoveAndClearTellWhomTheyShould) {
    QVStack* other = NewMainStack("Other");
    QVCard* far_card = AddCard(other, "far");
    auto c = Place(far_card, new Recorded<QVButton>, "c");
    // Sharing the fixture's log puts the messages of c in one sequence with those of the other
    // buttons.
    c->log = &log;
    struct Step {
        char operation;  // + add, - remove, 0 clear
        QVObject* object;
        bool notify;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> messages;
        const char* selected;
    };
    // The first object decides what may join. A control added after a card or a stack pushes it
    // out, while a card added after a control stays. An object from another stack empties the
    // selection first, and those dropped hear nothing even when the Add notifies: with a selected,
    // adding c logs only c.
    const Case cases[] = {
        {"two of one stack",
         {{'+', a, true}, {'+', b, true}},
         {"a:selectedObjectChanged", "b:selectedObjectChanged"},
         "a b"},
        {"another stack clears silently",
         {{'+', a, false}, {'+', c, true}},
         {"c:selectedObjectChanged"},
         "c"},
        {"a card first is cleared", {{'+', card, false}, {'+', a, false}}, {}, "a"},
        {"a stack first is cleared", {{'+', stack, false}, {'+', b, false}}, {}, "b"},
        {"a card joins controls", {{'+', a, false}, {'+', card, false}}, {}, "a one"},
        {"clear tells the last",
         {{'+', a, false}, {'+', b, false}, {'0', nullptr, true}},
         {"b:selectedObjectChanged"},
         ""},
        {"remove tells the object",
         {{'+', a, false}, {'+', b, false}, {'-', a, true}},
         {"a:selectedObjectChanged"},
         "b"},
        {"removing the unselected", {{'+', a, false}, {'-', b, true}}, {}, "a"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const Step& step : test.steps) {
            if (step.operation == '+')
                gQVSelection.Add(step.object, step.notify);
            else if (step.operation == '-')
                gQVSelection.Remove(step.object, step.notify);
            else
                gQVSelection.Clear(step.notify);
        }
        EXPECT_EQ(Take(), test.messages);
        EXPECT_EQ(Selected(), test.selected);
        // A substring search is enough, since the only other name that appears, "one", contains
        // none of the letters a, b and c.
        for (QVObject* object :
             {static_cast<QVObject*>(a), static_cast<QVObject*>(b), static_cast<QVObject*>(c)})
            EXPECT_EQ(IsSelected(object), Selected().find(Name(object)) != std::string::npos)
                << Name(object);
        // Done without messages, so the next case starts with an empty selection and nothing extra
        // in the log.
        gQVSelection.Clear(false);
    }
}

TEST_F(SelectionTest, ClearEdges) {
    // A locked selection stays whole.
    gQVSelection.Add(a, false);
    gQVSelection.SetLocked(true);
    gQVSelection.Clear(true);
    EXPECT_EQ(Selected(), "a");
    gQVSelection.SetLocked(false);

    // The last object is gone: nobody is told.
    gQVSelection.Add(b, false);
    // The object added last is the one Clear would tell, so deleting b leaves a selected but
    // nobody to notify.
    ASSERT_TRUE(b->Delete());
    delete b;
    // Drops whatever the deletion logged, so the check after Clear speaks for Clear alone.
    Take();
    gQVSelection.Clear(true);
    EXPECT_TRUE(Take().empty());
    // The message is not passed on to a, yet a is still deselected.
    EXPECT_FALSE(IsSelected(a));
    EXPECT_TRUE(gQVSelection.IsEmpty());

    // Replace takes no notify argument and tells the new object by itself.
    gQVSelection.Replace(a);
    EXPECT_EQ(Take(), std::vector<std::string>{"a:selectedObjectChanged"});
}

TEST_F(SelectionTest, LayerOrderIdsAndFront) {
    auto c = Add("c", {12, 70, 100, 20});
    gQVSelection.Add(c, false);
    gQVSelection.Add(a, false);
    gQVSelection.Add(b, false);
    // Added as c, a, b, the objects are put back into the order of their layers on the card.
    gQVSelection.SortByLayer();
    EXPECT_EQ(Selected(), "a b c");
    EXPECT_TRUE(gQVSelection.MoveToFront(c));
    // The card is not selected, so the call fails and leaves the order as it was.
    EXPECT_FALSE(gQVSelection.MoveToFront(card));
    EXPECT_EQ(Selected(), "c a b");
    // Adopt takes over the handle that GetFirst returns, so nothing here has to release it.
    QVHeldObjectHandle first = QVHeldObjectHandle::Adopt(gQVSelection.GetFirst());
    EXPECT_EQ(first.Get(), c);

    QVAutoStringRef ids;
    // The list holds long ids in selection order, with a line break between them and none at the
    // end.
    ASSERT_TRUE(gQVSelection.GetIdList(ids.Out()));
    std::string expected;
    for (QVObject* object :
         {static_cast<QVObject*>(c), static_cast<QVObject*>(a), static_cast<QVObject*>(b)}) {
        QVAutoStringRef id;
        ASSERT_TRUE(object->FormatNameOrId(kQVNameFormLongId, id.Out()));
        expected += (expected.empty() ? "" : "\n") + Utf8(id);
    }
    EXPECT_EQ(Utf8(ids), expected);
    EXPECT_TRUE(gQVSelection.AllDeletable());
    gQVSelection.Clear(false);
    // Nothing selected counts as not deletable, so the answer also tells a caller whether there is
    // anything to delete.
    EXPECT_FALSE(gQVSelection.AllDeletable()) << "empty";
}

TEST_F(SelectionTest, GroupingRefusals) {
    auto group = Place(card, new QVGroup, "g");
    auto inside = PlaceIn(group, new QVButton, "inside", stack);
    struct Case {
        const char* name;
        std::vector<QVObject*> selected;
        uint32_t shared;
        const char* error;
    };
    // In the first case the card owns a while g owns inside, and a new group could not take both
    // from one owner. In the second the selected group itself carries the shared flag.
    const Case cases[] = {
        {"two owners", {a, inside}, 0, "782"},
        {"a shared group", {a, group}, kQVGroupFlagShared, "723"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Sets or clears the flag for each case, so it does not linger from one to the next.
        group->SetFlags(test.shared != 0, kQVGroupFlagShared);
        for (QVObject* object : test.selected)
            gQVSelection.Add(object, false);
        // Starts as a real object, so a null afterwards proves that the refusal wrote the result.
        QVObject* made = a;
        EXPECT_FALSE(gQVSelection.Group(3, 4, made));
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(FirstErrorCode(), test.error);
        // Layers lists a group's controls right after the group, so inside follows g.
        EXPECT_EQ(Layers(card), "a b g inside") << "nothing changed";
        gQVSelection.Clear(false);
    }
    group->SetFlags(false, kQVGroupFlagShared);

    // Nothing, or a card, to group: success without a group.
    QVObject* made = a;
    EXPECT_TRUE(gQVSelection.Group(1, 1, made));
    EXPECT_EQ(made, nullptr);
    gQVSelection.Add(card, false);
    // Success does not promise a group: a caller has to check the returned object as well as the
    // result.
    EXPECT_TRUE(gQVSelection.Group(1, 1, made));
    EXPECT_EQ(made, nullptr);
}

TEST_F(SelectionTest, GroupingMovesTheControlsInLayerOrder) {
    auto top = Add("top", {200, 200, 10, 10});
    // Selected as b, a on purpose: inside the group they must come out as a, b, the order of their
    // layers.
    gQVSelection.Add(b, false);
    gQVSelection.Add(a, false);
    QVObject* made = nullptr;
    ASSERT_TRUE(gQVSelection.Group(1, 1, made));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetType(), kQVObjectKindGroup);
    auto group = static_cast<QVGroup*>(made);
    // The new group goes on top of the card, above a control that was in front of both its
    // members.
    EXPECT_EQ(Layers(card), "top " + Name(group) + " a b");
    EXPECT_EQ(a->GetOwner(), group);
    EXPECT_EQ(group->GetOwner(), card);
    EXPECT_NE(group->GetId(), 0u);
    // The stack's lookup by id must find the new group, not just the card that shows it.
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, group->GetId(), false), group);
    EXPECT_EQ(gQVSelection.GetCount(), 1u);
    EXPECT_EQ(gQVSelection.Get(0), group);
    EXPECT_FALSE(IsSelected(a));
    // The leftmost control is at 12 and the group at 8, which leaves a margin of 4.
    EXPECT_EQ(group->GetRect().x, 8) << "fits its controls and the margins";
    (void)top;
}

TEST_F(SelectionTest, DeletingIsUndoneAndRedone) {
    auto recording = AddCard<RecordingCard>(stack, "recording");
    EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
    card->Open();
    gQVSelection.Add(card, false);
    // Adding a pushes the card out, as in the case table above, so the delete works on a alone.
    gQVSelection.Add(a, false);
    ASSERT_TRUE(gQVSelection.Delete());
    EXPECT_EQ(Layers(card), "b") << "the card is only deselected";
    EXPECT_TRUE(gQVSelection.IsEmpty());
    EXPECT_EQ(QVUndoListGetFirstObject(gQVUndoList), a);
    ASSERT_NE(QVUndoListGetFirstRecord(gQVUndoList), nullptr);
    EXPECT_EQ(QVUndoListGetFirstRecord(gQVUndoList)->kind, kQVUndoDeleted);
    // Layers count from 1, so this records a as the lowest control and lets the undo put it back
    // below b.
    EXPECT_EQ(QVUndoListGetFirstRecord(gQVUndoList)->layer, 1u);

    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(Layers(card), "a b") << "back at its layer";
    // The undo also selects the control it brings back.
    EXPECT_EQ(Selected(), "a");
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(Layers(card), "b") << "and gone again";
    // The step owns the control now: freeing the list frees it.
    QVUndoListClear();
    EXPECT_FALSE(QVUndoListUndoAll(gQVUndoList));
    (void)recording;

    gQVSelection.Add(b, false);
    EXPECT_TRUE(gQVSelection.DeleteSilently());
    EXPECT_EQ(Layers(card), "");
    EXPECT_FALSE(gQVSelection.Delete()) << "empty";
}

TEST_F(SelectionTest, DraggingRecordsMovesThatUndoTwice) {
    auto recording = AddCard<RecordingCard>(stack, "recording");
    // The recording card is made current so that the undoChanged messages sent during the drag can
    // be read from it.
    EXPECT_TRUE(stack->SetCurrentCard(recording, false, false));
    gQVSelection.Add(a, false);
    gQVSelection.Add(b, false);
    gQVSelection.BeginDrag(100, 100, false);
    // The pointer moved by 3 and 5, which puts a at 15, 17 and snaps it to 16, 16. The others move
    // by that snapped distance of 4, 4, so b goes from 12, 40 to 16, 44.
    gQVSelection.DragTo(103, 105);
    // The first object snaps to the grid of 4 and the others follow it.
    EXPECT_EQ(a->GetRect().x, 16);
    EXPECT_EQ(a->GetRect().y, 16);
    EXPECT_EQ(b->GetRect().x, 16);
    EXPECT_EQ(b->GetRect().y, 44);
    // Now 8 from the start on both axes: 12 + 8 = 20 is already on the grid.
    gQVSelection.DragTo(108, 108);
    EXPECT_EQ(a->GetRect().x, 20);
    // Emptied so that only the messages of EndDrag are compared.
    recording->messages.clear();
    ASSERT_TRUE(gQVSelection.EndDrag());
    EXPECT_EQ(recording->messages, (std::vector<std::string>{"undoChanged", "undoChanged"}));

    // Both moves are taken back at once, and the second call applies the same 8 again: a returns
    // to 20 and b to 48.
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(a->GetRect().x, 12);
    EXPECT_EQ(b->GetRect().y, 40);
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(a->GetRect().x, 20);
    EXPECT_EQ(b->GetRect().y, 48);

    // A resize swaps the rectangles each time.
    QVUndoListClear();
    auto resize = new QVUndoRecord{kQVUndoResize, 0, 0, {1, 2, 30, 40}, 0};
    // The list keeps the record, so nothing here deletes it.
    ASSERT_TRUE(QVUndoListPush(gQVUndoList, a, resize));
    // The record's rectangle and the object's change places: the width goes from 100 to 30, and
    // the record now holds the 100 for the next call.
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(a->GetRect().width, 30);
    ASSERT_TRUE(QVUndoListUndoAll(gQVUndoList));
    EXPECT_EQ(a->GetRect().width, 100);

    // An object that goes takes its step along.
    QVUndoListClear();
    ASSERT_TRUE(QVUndoListPush(gQVUndoList, b, new QVUndoRecord{kQVUndoMove, 1, 1, {}, 0}));
    gQVSelection.Clear(false);
    ASSERT_TRUE(b->Delete());
    delete b;
    EXPECT_EQ(QVUndoListGetFirstObject(gQVUndoList), nullptr);
    EXPECT_FALSE(QVUndoListUndoAll(gQVUndoList));

    // No move, no step.
    gQVSelection.Add(a, false);
    // No DragTo lies between the begin and the end, so EndDrag reports that nothing was recorded.
    gQVSelection.BeginDrag(5, 5, false);
    EXPECT_FALSE(gQVSelection.EndDrag());
}

TEST_F(SelectionTest, DuplicatingOnDragHandsTheDragToTheCopies) {
    gQVSelection.Add(a, false);
    gQVSelection.Add(b, false);
    // Set to show later that the pressed state moves over to the copy.
    a->SetStateFlags(true, kQVControlStatePressed);
    gQVSelection.BeginDrag(0, 0, true);
    // Within the grid nothing moves, so nothing is copied.
    gQVSelection.DragTo(1, 1);
    EXPECT_EQ(Layers(card), "a b");
    // A step of 4 reaches the next grid position, and only now are the copies made, above their
    // sources and with the same names but new ids.
    gQVSelection.DragTo(4, 0);
    ASSERT_EQ(Layers(card), "a b a b");
    // The selection now holds the copies in the order of their sources, so the first one is the
    // copy of a.
    QVObject* copy = gQVSelection.Get(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_NE(copy->GetId(), a->GetId());
    EXPECT_EQ(gQVSelection.GetCount(), 2u);
    EXPECT_EQ(copy->GetRect().x, 16);
    EXPECT_EQ(a->GetRect().x, 12) << "the source stays";
    EXPECT_FALSE(IsSelected(a));
    EXPECT_NE(copy->GetState() & kQVControlStatePressed, 0u);
    EXPECT_EQ(a->GetState() & kQVControlStatePressed, 0u);
}

}  // namespace
