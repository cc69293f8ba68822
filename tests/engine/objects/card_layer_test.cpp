// The layer order of a card: setting a control's layer, inserting, removing and relayering.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/engine/objects/card_fixture.h"

namespace {

// The tests build a card from a layout string and compare Structure() afterwards, which writes the
// layer order in the same notation.
class CardLayerTest : public CardTest {
protected:
    // One test case turns the global on, so it is put back here; otherwise later tests would
    // relayer grouped controls too.
    void TearDown() override {
        gQVRelayerGroupedControls = false;
        CardTest::TearDown();
    }

    // Builds the card from "A G(g1 g2) C": buttons, and groups with their children.
    QVCard* Build(const std::string& layout) {
        QVCard* card = AddCard(stack);
        std::string spaced;
        // Parentheses get blanks around them so that the stream yields them as words of their own:
        // "G(g1 g2)" gives G, (, g1, g2 and ).
        for (char c : layout)
            spaced += c == '(' || c == ')' ? std::string(" ") + c + " " : std::string(1, c);
        std::istringstream words(spaced);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        // The groups still open, innermost last. Its back receives the next control; while it is
        // empty, controls go straight onto the card.
        std::vector<QVGroup*> groups;
        for (size_t i = 0; i < tokens.size(); ++i) {
            // The layout must be balanced: a ")" without an open group would pop an empty vector.
            if (tokens[i] == ")") {
                groups.pop_back();
                continue;
            }
            bool group = i + 1 < tokens.size() && tokens[i + 1] == "(";
            // One arm is cast because QVGroup* and QVButton* have no common type for the
            // conditional to take.
            QVControl* control = group ? static_cast<QVControl*>(new QVGroup) : new QVButton;
            if (groups.empty())
                Place(card, control, tokens[i].c_str());
            else
                PlaceIn(groups.back(), control, tokens[i].c_str(), stack);
            // A name used twice keeps the later control. A test that builds two cards finds the
            // controls of both here.
            controls[tokens[i]] = control;
            if (group) {
                groups.push_back(static_cast<QVGroup*>(control));
                // Steps over the "(" that was looked at ahead, so that it does not become a
                // button.
                i += 1;
            }
        }
        // The card is opened last, with its controls in place, since SetControlLayer refuses a
        // closed card. A test that needs one closes it again.
        card->Open();
        return card;
    }

    // Writes a control as its name and a group as its name with the children in parentheses,
    // recursing into nested groups. A group without children gives "G()".
    static std::string Structure(QVControl* control) {
        std::string text = Name(control);
        if (control->GetType() != kQVObjectKindGroup) return text;
        text += "(";
        QVControl* head = static_cast<QVGroup*>(control)->GetControls();
        for (QVControl* child = head; child != nullptr;) {
            if (child != head) text += " ";
            text += Structure(child);
            child = static_cast<QVControl*>(child->next);
            // The children form a ring, so the walk ends on coming back to the head rather than on
            // null; null only means an empty group.
            if (child == head) break;
        }
        return text + ")";
    }

    static std::string Structure(QVCard* card) {
        std::string text;
        QVObjectPointer* head = card->GetObjectPointers();
        for (QVObjectPointer* pointer = head; pointer != nullptr;) {
            if (!text.empty()) text += " ";
            text += Structure(pointer->Get());
            pointer = pointer->Next();
            if (pointer == head) break;
        }
        return text;
    }

    // Controls by their layout name, filled by Build().
    std::map<std::string, QVControl*> controls;
};

// Layers count groups and their children one by one, and the target is counted without the moved
// control. Taking X out of "X A G(g1 g2) C" leaves A 1, G 2, g1 3, g2 4 and C 5. So layer 3 falls
// inside the group and X goes below G, while layer 5 is C's place and X goes between G and C.
TEST_F(CardLayerTest, SetControlLayer) {
    struct Case {
        bool relayer_grouped;
        const char* start;
        const char* control;
        uint32_t layer;
        // The answer expected from SetControlLayer.
        bool moved;
        const char* expected;
    } cases[] = {
        {false, "X A G(g1 g2) C", "X", 1, true, "X A G(g1 g2) C"},
        {false, "A G(g1 g2) C X", "X", 1, true, "X A G(g1 g2) C"},
        {false, "X A G(g1 g2) C", "X", 2, true, "A X G(g1 g2) C"},
        // A layer inside the group puts the control just below it.
        {false, "X A G(g1 g2) C", "X", 3, true, "A X G(g1 g2) C"},
        {false, "X A G(g1 g2) C", "X", 4, true, "A X G(g1 g2) C"},
        // One past the group's last child puts it just above.
        {false, "X A G(g1 g2) C", "X", 5, true, "A G(g1 g2) X C"},
        {false, "X A G(g1 g2) C", "X", 6, true, "A G(g1 g2) C X"},
        {false, "X A G(g1 g2) C", "X", 99, true, "A G(g1 g2) C X"},
        // The same when the group is the topmost control.
        {false, "X A G(g1 g2)", "X", 4, true, "A X G(g1 g2)"},
        {false, "X A G(g1 g2)", "X", 5, true, "A G(g1 g2) X"},
        // A grouped control cannot be relayered unless relayerGroupedControls is set.
        {false, "A G(g1 g2) C", "g1", 1, false, "A G(g1 g2) C"},
        // With it, a layer at or inside a group moves the control into the group.
        {true, "X A G(g1 g2) C", "X", 3, true, "A G(X g1 g2) C"},
        {true, "X A G(g1 g2) C", "X", 4, true, "A G(g1 X g2) C"},
        {true, "X A G(g1 g2) C", "X", 5, true, "A G(g1 g2 X) C"},
        {true, "X A G(g1 g2) C", "X", 6, true, "A G(g1 g2) C X"},
        {true, "A G(g1 g2) C", "g2", 1, true, "g2 A G(g1) C"},
        {true, "A G(g1 g2) C", "g1", 5, true, "A G(g2) C g1"},
        {true, "A G(g1 g2) C", "C", 3, true, "A G(C g1 g2)"},
    };
    for (const Case& c : cases) {
        // The cases share names, so the map is emptied: a name absent from the new layout then
        // gives null and not a control of an earlier card.
        controls.clear();
        gQVRelayerGroupedControls = c.relayer_grouped;
        QVCard* card = Build(c.start);
        QVControl* control = controls[c.control];
        EXPECT_EQ(card->SetControlLayer(control, c.layer), c.moved)
            << c.start << " " << c.control << " to " << c.layer;
        EXPECT_EQ(Structure(card), c.expected) << c.start << " " << c.control << " to " << c.layer;
        // The control stays open, on the card or in its group, and in the stack's controls only
        // while it is on the card.
        EXPECT_EQ(control->GetOpenCount(), 1u) << c.control;
        // Computed from the owner rather than listed in the table, so the check covers moves into
        // a group, out of one, and the refused move alike.
        bool on_card = control->GetOwner() == card;
        EXPECT_EQ(
            stack->FindControlById(kQVObjectKindAnyControl, control->GetId(), false) == control,
            on_card)
            << c.start << " " << c.control << " to " << c.layer;
    }
}

TEST_F(CardLayerTest, AClosedCardOrAnotherCardsControlIsNotRelayered) {
    QVCard* card = Build("A B");
    QVCard* other = Build("C");
    // Both cards are open here, so the refusal can only come from A belonging to the first card.
    EXPECT_FALSE(other->SetControlLayer(controls["A"], 1));
    card->Close();
    EXPECT_FALSE(card->SetControlLayer(controls["B"], 1));
    EXPECT_EQ(Structure(card), "A B");
}

TEST_F(CardLayerTest, FocusReferencesFollowTheRelayeredControl) {
    QVCard* card = Build("A B C");
    QVObjectPointer* a = card->FindObjectPointer(controls["A"]);
    QVObjectPointer* c = card->FindObjectPointer(controls["C"]);
    // The second argument is the previously focused pointer, as the checks below show; the focused
    // and the mouse pointer are both A's.
    card->SetFocusPointers(a, c, a);
    card->SetPressed(true);
    ASSERT_TRUE(card->SetControlLayer(controls["A"], 3));
    EXPECT_EQ(Structure(card), "B C A");
    // Looked up anew, so that the test holds whether relayering keeps A's pointer object or makes
    // another.
    QVObjectPointer* moved = card->FindObjectPointer(controls["A"]);
    EXPECT_EQ(card->GetFocusedPointer(), moved);
    EXPECT_EQ(card->GetMousePointer(), moved);
    EXPECT_EQ(card->GetPreviousFocusedPointer(), c);
    EXPECT_TRUE(card->IsPressed());
}

TEST_F(CardLayerTest, InsertRemoveAndRelayerChildren) {
    QVCard* card = Build("A B C");
    auto d = new QVButton;
    EXPECT_TRUE(d->SetNameCString("D"));
    // The card's pointers name controls by id, so d needs an id of its own in the stack before it
    // is inserted.
    d->SetId(stack->AllocateObjectId());
    card->InsertChild(d, controls["B"]);
    EXPECT_EQ(Structure(card), "A D B C");
    EXPECT_EQ(d->GetOwner(), card);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, d->GetId(), false), d);
    // The second argument is the control that d goes directly below; null puts it on top.
    card->RelayerChild(d, nullptr);
    EXPECT_EQ(Structure(card), "A B C D");
    card->RelayerChild(d, controls["A"]);
    EXPECT_EQ(Structure(card), "D A B C");
    // B is already directly below C, so the order must stay as it is.
    card->RelayerChild(controls["B"], controls["C"]);
    EXPECT_EQ(Structure(card), "D A B C");
    // d is made focused, under the mouse and pressed, so that its removal has all three to clear.
    card->SetFocusPointers(card->FindObjectPointer(d), nullptr, card->FindObjectPointer(d));
    card->SetPressed(true);
    card->RemoveChild(d);
    EXPECT_EQ(Structure(card), "A B C");
    EXPECT_EQ(card->GetFocusedPointer(), nullptr);
    EXPECT_EQ(card->GetMousePointer(), nullptr);
    EXPECT_FALSE(card->IsPressed());
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, d->GetId(), false), nullptr);
    // The removed child belongs to neither the card nor the stack now, so the test deletes it.
    delete d;
}

// Unlike RemoveChild above, this leaves the control owned by the stack, so the test has nothing to
// delete.
TEST_F(CardLayerTest, RemoveControlClosesItAndGivesItToTheStack) {
    QVCard* card = Build("A B");
    QVControl* a = controls["A"];
    card->SetFocusPointers(card->FindObjectPointer(a), nullptr, nullptr);
    EXPECT_TRUE(card->RemoveControl(a, true));
    EXPECT_EQ(card->GetFocusedPointer(), nullptr);
    EXPECT_EQ(a->GetOpenCount(), 0u);
    EXPECT_EQ(a->GetOwner(), stack);
    // A second removal finds no pointer for the control on the card and answers false.
    EXPECT_FALSE(card->RemoveControl(a, true));
    EXPECT_EQ(Structure(card), "B");
    EXPECT_FALSE(card->HasControlId(a->GetId()));
    // This changes the id in the card's pointer only; B itself keeps its old id.
    card->RenumberControl(controls["B"]->GetId(), 5000);
    EXPECT_TRUE(card->HasControlId(5000));
    // The pointer names an id the stack does not know: the next purge drops it.
    card->PurgeObjectPointers();
    // B's pointer was the last one, so the ring is now empty, which is a null head.
    EXPECT_EQ(card->GetObjectPointers(), nullptr);
}

}  // namespace
