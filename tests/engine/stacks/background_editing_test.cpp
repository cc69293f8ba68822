// Editing a background: the group's controls alone on a card with the current card's id, the
// layer order they come back in, the lookups and refusals while it lasts, and what ends it.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/deletion_pool.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

constexpr uint32_t kEditBackground = 25;
constexpr uint32_t kPointerTool = 16;
constexpr uint32_t kBrowseTool = 1;

// Main: card One with the backgrounds BG1 (A1), BG2 (B1, B2, B3) and BG3 (C1) and the card
// button Own; card Two shows BG1. Main is open on One and is the default stack.
class BackgroundEditingTest : public TwoCardTest {
protected:
    void SetUp() override {
        TwoCardTest::SetUp();
        if (HasFatalFailure()) return;
        bg1 = AddSharedBackground("BG1");
        PlaceIn(bg1, new QVButton, "A1", stack);
        bg2 = Background(Place(one, new QVGroup, "BG2"));
        b1 = PlaceIn(bg2, new QVButton, "B1", stack);
        b1->ApplyRect(QVRectangle{10, 10, 20, 20});
        PlaceIn(bg2, new QVButton, "B2", stack)->ApplyRect(QVRectangle{40, 10, 20, 20});
        PlaceIn(bg2, new QVButton, "B3", stack)->ApplyRect(QVRectangle{70, 10, 20, 20});
        bg3 = Background(Place(one, new QVGroup, "BG3"));
        PlaceIn(bg3, new QVButton, "C1", stack);
        own = Place(one, new QVButton, "Own");
        StartOnOne();
        ASSERT_EQ(stack->OpenInMode({100, 100, 300, 200}, 1, nullptr, 0, 0), 1u);
        gQVExecErrors->Clear();
    }
    void TearDown() override {
        gQVCurrentTool = kBrowseTool;
        TwoCardTest::TearDown();
    }

    // Runs the statements on the stack's current card: "" or the execution error codes, each
    // followed by a space, without the 241 a failing run of text adds; "failed" for a failure
    // without a code. The value of gOut is kept in out.
    std::string Run(const std::string& statements) {
        std::string codes = RunForErrorCodes(stack->GetCurrentCard(),
                                             "global gOut\nput empty into gOut\n" + statements);
        out = GlobalText("gOut");
        return codes;
    }

    // The names of the controls the current card shows, in layer order.
    std::string Shown() {
        std::string names;
        QVObjectPointer* head = stack->GetCurrentCard()->GetObjectPointers();
        QVObjectPointer* pointer = head;
        while (pointer != nullptr) {
            names += (names.empty() ? "" : " ") + Name(pointer->Get());
            pointer = pointer->Next();
            if (pointer == head) break;
        }
        return names;
    }

    static std::string Children(QVGroup* group) {
        std::string names;
        QVRingListEach(group->GetControls(), [&](QVControl* child) {
            names += (names.empty() ? "" : " ") + Name(child);
            return true;
        });
        return names;
    }

    std::string Title() {
        stack->ApplyUpdates();
        return PlainText(stack->GetShownTitle());
    }

    QVGroup* bg1 = nullptr;
    QVGroup* bg2 = nullptr;
    QVGroup* bg3 = nullptr;
    QVButton* b1 = nullptr;
    QVButton* own = nullptr;
    std::string out;
};

TEST_F(BackgroundEditingTest, ShowsOnlyTheGroupsControlsOnACardWithTheCurrentCardsId) {
    ASSERT_EQ(Run("start editing group \"BG2\""), "");
    ASSERT_TRUE(stack->IsEditingBackground());
    EXPECT_EQ(stack->GetEditedBackground(), bg2);
    QVCard* editing = stack->GetCurrentCard();
    EXPECT_NE(editing, one);
    EXPECT_EQ(editing->GetId(), one->GetId());
    EXPECT_EQ(stack->GetCards(), editing);
    EXPECT_EQ(editing->next, editing);
    EXPECT_EQ(Shown(), "B1 B2 B3");
    EXPECT_EQ(Children(bg2), "");
    EXPECT_EQ(b1->GetOwner(), editing);
    EXPECT_NE(editing->GetOpenCount(), 0u);
    EXPECT_EQ(one->GetOpenCount(), 0u);
    EXPECT_EQ(PlainText(editing->GetScript()),
              "This is not the card script, and all changes to this script\n"
              "will be discarded when you stop editing this background.");
    EXPECT_EQ(Title(), "Main (background \"BG2\")");
    EXPECT_EQ(Get(stack, kEditBackground), "true");

    // A control brought to the front is the group's topmost afterwards.
    ASSERT_EQ(Run("set the layer of button \"B1\" to 3"), "");
    EXPECT_EQ(Shown(), "B2 B3 B1");
    ASSERT_EQ(Run("stop editing"), "");
    EXPECT_FALSE(stack->IsEditingBackground());
    EXPECT_EQ(stack->GetCurrentCard(), one);
    EXPECT_NE(one->GetOpenCount(), 0u);
    EXPECT_EQ(Children(bg2), "B2 B3 B1");
    EXPECT_EQ(b1->GetOwner(), bg2);
    EXPECT_EQ(Shown(), "BG1 BG2 BG3 Own");
    // Its controls and the margins of 4.
    EXPECT_EQ(bg2->GetRect().x, 6);
    EXPECT_EQ(bg2->GetRect().width, 88);
    EXPECT_EQ(Title(), "Main (1) *");
    EXPECT_EQ(Get(stack, kEditBackground), "false");
    EXPECT_EQ(Run("put the number of cards into gOut"), "");
    EXPECT_EQ(out, "2");
}

TEST_F(BackgroundEditingTest, LookupsReachTheCardsAndControlsSetAside) {
    ASSERT_EQ(Run("start editing group \"BG2\""), "");
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"the number of cards", "2"},
        {"the short name of card 2", "Two"},
        {"the short name of last card", "Two"},
        {"the short name of next card", "Two"},
        {"the short name of card \"Two\"", "Two"},
        {"the short name of this background", "BG2"},
        {"the short name of background 3", "BG3"},
        {"the short name of background \"BG1\"", "BG1"},
        {"the number of backgrounds", "3"},
        {"there is a button \"B2\"", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Run(std::string("put ") + c.expression + " into gOut"), "");
        EXPECT_EQ(out, c.value);
    }
    // The card ids name the cards set aside; the controls of those cards are found by id.
    EXPECT_EQ(stack->FindCardByIdFiltered(one->GetId()), one);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, own->GetId(), false), own);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, b1->GetId(), false), b1);
    EXPECT_TRUE(stack->IsEditingBackground());
}

TEST_F(BackgroundEditingTest, RefusesWhatWouldLoseTheCardsOrTheGroup) {
    ASSERT_EQ(Run("start editing group \"BG2\""), "");
    struct Case {
        const char* statement;
        const char* codes;
    } cases[] = {
        {"delete this card", "347 76 "},
        {"delete card \"Two\"", "347 76 "},
        {"delete background \"BG2\"", "347 76 "},
        {"delete this stack", "347 76 "},
        {"clone background \"BG2\"", "104 "},
        {"set the id of button \"B1\" to 5000", "710 449 535 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Run(c.statement), c.codes);
        EXPECT_TRUE(stack->IsEditingBackground());
    }
    EXPECT_EQ(Shown(), "B1 B2 B3");
}

// Each of these ends the editing first and then does what it does on the stack's own cards.
TEST_F(BackgroundEditingTest, EndsBeforeWhatWorksOnTheStacksOwnCards) {
    struct Case {
        const char* statement;
        const char* card;
    } cases[] = {
        {"go to card \"Two\"", "Two"},
        {"go to card \"One\"", "One"},
        {"clone this card", "One"},
        {"create card \"New\"", "New"},
        {"sort cards by the short name of this card", ""},
        {"set the cantModify of this stack to true", "One"},
        {"set the editBackground of this stack to false", "One"},
        {"ungroup background \"BG3\"", "One"},
        {"compact this stack", "One"},
        {"mark all cards", "One"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(Run("set the cantModify of this stack to false\nstart editing group \"BG2\""),
                  "");
        ASSERT_TRUE(stack->IsEditingBackground());
        EXPECT_EQ(Run(c.statement), "");
        EXPECT_FALSE(stack->IsEditingBackground());
        EXPECT_EQ(Children(bg2), "B1 B2 B3");
        if (*c.card != 0) {
            EXPECT_EQ(Name(stack->GetCurrentCard()), c.card);
        }
        EXPECT_TRUE(stack->SetCurrentCard(one, false, false));
    }
    EXPECT_EQ(Run("set the cantModify of this stack to false"), "");
}

TEST_F(BackgroundEditingTest, EditBackgroundTakesTheCurrentCardsFirstGroup) {
    EXPECT_EQ(Set(stack, kEditBackground, "true"), "");
    EXPECT_EQ(stack->GetEditedBackground(), bg1);
    EXPECT_EQ(Shown(), "A1");
    // Already on: stays on the same group.
    EXPECT_EQ(Set(stack, kEditBackground, "true"), "");
    EXPECT_EQ(stack->GetEditedBackground(), bg1);
    // A second start moves to the other group.
    EXPECT_EQ(Run("start editing background \"BG3\""), "");
    EXPECT_EQ(stack->GetEditedBackground(), bg3);
    EXPECT_EQ(Shown(), "C1");
    EXPECT_EQ(Children(bg1), "A1");
    EXPECT_EQ(Set(stack, kEditBackground, "false"), "");
    EXPECT_FALSE(stack->IsEditingBackground());
    EXPECT_EQ(Children(bg3), "C1");

    // A closed stack refuses the property and the commands change nothing.
    stack->Close();
    EXPECT_EQ(Set(stack, kEditBackground, "true"), "error ");
    stack->StartEditingBackground(bg2);
    EXPECT_FALSE(stack->IsEditingBackground());
}

TEST_F(BackgroundEditingTest, StartErrorsAndStoppingInAnotherStack) {
    EXPECT_EQ(Run("start editing button \"Own\""), "570 ");
    EXPECT_EQ(Run("set the cantModify of this stack to true\nstart editing group \"BG1\""), "569 ");
    EXPECT_FALSE(stack->IsEditingBackground());
    EXPECT_EQ(Run("set the cantModify of this stack to false"), "");
    QVStack* other = NewMainStack("Other");
    AddCard(other, "O1");
    ASSERT_EQ(other->OpenInMode({0, 0, 100, 100}, 1, nullptr, 0, 0), 1u);
    ASSERT_EQ(Run("start editing group \"BG2\"\nstop editing stack \"Other\""), "576 ");
    EXPECT_TRUE(stack->IsEditingBackground());
    // Stopping with an object of the stack ends it there.
    EXPECT_EQ(Run("stop editing background \"BG2\""), "");
    EXPECT_FALSE(stack->IsEditingBackground());
}

TEST_F(BackgroundEditingTest, ControlsMadeWhileEditingJoinTheGroup) {
    ASSERT_EQ(Run("start editing group \"BG2\"\ncreate button \"B4\""), "");
    EXPECT_EQ(Shown(), "B1 B2 B3 B4");
    // A copy onto a card set aside stays that card's.
    ASSERT_EQ(Run("copy button \"B1\" to card \"Two\""), "");
    ASSERT_EQ(Run("stop editing"), "");
    EXPECT_EQ(Children(bg2), "B1 B2 B3 B4");
    EXPECT_TRUE(stack->SetCurrentCard(two, false, false));
    EXPECT_EQ(Shown(), "BG1 B1");
    EXPECT_EQ(stack->GetCurrentCard()->GetObjectPointers()->Next()->Get()->GetOwner(), two);
}

TEST_F(BackgroundEditingTest, ThePointerToolSelectsTheGroupAfterwards) {
    gQVCurrentTool = kPointerTool;
    ASSERT_EQ(Run("start editing group \"BG2\""), "");
    gQVSelection.Add(b1, false);
    ASSERT_EQ(Run("stop editing"), "");
    EXPECT_EQ(gQVSelection.Get(0), bg2);
    EXPECT_EQ(gQVSelection.Get(1), nullptr);
}

// Closing ends the editing; a stack deleted while it edits gives everything back.
TEST_F(BackgroundEditingTest, ClosingAndDeletingEndIt) {
    ASSERT_EQ(Run("start editing group \"BG2\""), "");
    stack->Close();
    EXPECT_FALSE(stack->IsEditingBackground());
    EXPECT_EQ(stack->GetCurrentCard(), one);
    EXPECT_EQ(Children(bg2), "B1 B2 B3");
    ASSERT_EQ(stack->OpenInMode({100, 100, 300, 200}, 1, nullptr, 0, 0), 1u);
    QVStack* other = NewMainStack("Other");
    QVCard* card = AddCard(other, "O1");
    auto group = Background(Place(card, new QVGroup, "G"));
    PlaceIn(group, new QVButton, "X", other);
    ASSERT_EQ(other->OpenInMode({0, 0, 100, 100}, 1, nullptr, 0, 0), 1u);
    other->StartEditingBackground(group);
    ASSERT_TRUE(other->IsEditingBackground());
    QVDispatcherGet()->RemoveStack(other);
    delete other;
}

}  // namespace
