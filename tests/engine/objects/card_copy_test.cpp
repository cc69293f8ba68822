// Cards copied within their stack and into another, deleted, and the object pointers of shared
// groups and deleted controls.
#include <gtest/gtest.h>

#include "engine/objects/visitor.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Each test starts from the card first, which shows a shared background group with a field inside
// it, and a button. The field is in the group only, not in the stack's control ring, so the ring
// starts with 2 entries.
class CardCopyTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this line
        // the test would go on with a null stack.
        if (HasFatalFailure()) return;
        first = AddCard(stack, "first");
        shared = Background(Place(first, new QVGroup, "shared"));
        shared->SetFlags(true, kQVGroupFlagShared);
        inside = PlaceIn(shared, new QVField, "inside", stack);
        button = Place(first, new QVButton, "button");
    }

    // Walks the stack's ring of top-level controls; children of groups are not counted. The list
    // is circular, so the walk ends when next comes back to the head. A ring of one counts 1, and
    // a null head counts 0.
    static uint32_t CountControls(QVStack* of) {
        uint32_t count = 0;
        QVControl* head = of->GetControls();
        for (QVControl* control = head; control != nullptr;) {
            count += 1;
            control = static_cast<QVControl*>(control->next);
            if (control == head) break;
        }
        return count;
    }

    static uint32_t CountCards(QVStack* of) {
        uint32_t count = 0;
        QVCard* head = of->GetCards();
        for (QVCard* card = head; card != nullptr;) {
            count += 1;
            card = static_cast<QVCard*>(card->next);
            if (card == head) break;
        }
        return count;
    }

    QVCard* first = nullptr;
    QVGroup* shared = nullptr;
    QVControl* inside = nullptr;
    QVControl* button = nullptr;
};

TEST_F(CardCopyTest, ACopyWithinTheStackKeepsSharedGroupsShared) {
    // Read before the copy, because cloning hands out ids. The test relies on the stack's own id
    // being the last one given, so the next object gets the number after it.
    uint32_t next_id = stack->GetId() + 1;
    QVCard* copy = first->Clone(true, true, stack);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwner(), stack);
    EXPECT_EQ(CountCards(stack), 2u);
    EXPECT_EQ(stack->GetCurrentCard(), copy);
    // The shared group is shown by both; the button is copied with a new id.
    EXPECT_EQ(copy->GetChildByName(Text("shared"), kQVObjectKindGroup, 0), shared);
    QVControl* copied = copy->GetChildByName(Text("button"), kQVObjectKindButton, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, button);
    // The button's copy takes the first new id and the card the second, so the controls are copied
    // before the card gets its id. The shared group uses up none.
    EXPECT_EQ(copied->GetId(), next_id);
    EXPECT_EQ(copy->GetId(), next_id + 1);
    EXPECT_EQ(CountControls(stack), 3u);
    EXPECT_EQ(Name(copy), "first");
}

TEST_F(CardCopyTest, ACopyIntoAnotherStackCopiesSharedGroups) {
    QVStack* other = NewMainStack("Other");
    // The group stands in the ring of its own stack, so a card of another stack needs its own copy
    // of it.
    QVCard* copy = first->Clone(true, true, other);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwner(), other);
    QVControl* group = copy->GetChildByName(Text("shared"), kQVObjectKindGroup, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group, shared);
    EXPECT_EQ(group->GetOwner(), copy);
    EXPECT_EQ(other->FindControlById(kQVObjectKindGroup, group->GetId(), false), group);
    // The controls inside take ids of the new stack too.
    QVControl* field = copy->GetChildByName(Text("inside"), kQVObjectKindField, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field, inside);
    EXPECT_EQ(other->FindControlById(kQVObjectKindField, field->GetId(), true), field);
    EXPECT_EQ(CountControls(other), 2u);
    EXPECT_EQ(CountControls(stack), 2u);
    EXPECT_EQ(CountCards(other), 1u);
}

TEST_F(CardCopyTest, ANewCardShowsTheBackgroundsOfTheCurrentCard) {
    // With the second argument false the card's own controls are left out. The new card only
    // points to the shared group, so the ring stays at 2.
    QVCard* fresh = first->Clone(true, false, stack);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetChildByName(Text("shared"), kQVObjectKindGroup, 0), shared);
    EXPECT_EQ(fresh->GetChildByName(Text("button"), kQVObjectKindButton, 0), nullptr);
    EXPECT_EQ(CountControls(stack), 2u);
}

TEST_F(CardCopyTest, DeletingCardsThatShareAGroup) {
    QVCard* second = AddCard(stack, "second");
    // Place already put the group into the stack's ring, so here it only joins the second card.
    // With first set as its owner, the deletion below removes the owning card while another still
    // shows the group.
    second->AppendControl(shared);
    shared->SetOwner(first);
    // Delete takes the card out of the stack but leaves the object allocated, so the test frees it
    // itself further down.
    EXPECT_TRUE(first->Delete());
    EXPECT_EQ(CountCards(stack), 1u);
    EXPECT_EQ(stack->GetCurrentCard(), second);
    // The button went with its card; the group stays, shown on the other card.
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, button->GetId(), false), nullptr);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindGroup, shared->GetId(), false), shared);
    EXPECT_EQ(second->GetChildByName(Text("shared"), kQVObjectKindGroup, 0), shared);
    delete first;

    // The last card that shows the group gives it to the stack; the stack gets a new card.
    EXPECT_TRUE(second->Delete());
    EXPECT_EQ(CountCards(stack), 1u);
    EXPECT_NE(stack->GetCurrentCard(), second);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindGroup, shared->GetId(), false), shared);
    EXPECT_EQ(shared->GetOwner(), stack);
    delete second;
}

TEST_F(CardCopyTest, DeletionMessagesAndRefusal) {
    auto card = AddCard<RecordingCard>(stack, "recorded");
    EXPECT_EQ(card->messages, (std::vector<std::string>{"newCard"}));
    card->messages.clear();
    card->SetFlags(true, kQVCardFlagCantDelete);
    gQVExecErrors->Clear();
    EXPECT_FALSE(card->Delete());
    EXPECT_EQ(gQVExecErrors->GetCount(), 1u);
    // The flag is checked before anything is sent, so a refused card hears neither closeCard nor
    // deleteCard.
    EXPECT_TRUE(card->messages.empty());
    // Asked with false, the check passes over the flag, which is still set here.
    EXPECT_TRUE(card->IsDeletableHonouring(false));
    card->SetFlags(false, kQVCardFlagCantDelete);
    EXPECT_TRUE(card->Delete());
    EXPECT_EQ(card->messages, (std::vector<std::string>{"closeCard", "deleteCard"}));
    delete card;
}

TEST_F(CardCopyTest, PointersOfADeletedControl) {
    QVCard* second = AddCard(stack, "second");
    second->AppendControl(shared);
    shared->SetOwner(first);
    // Both pointers carry the group's id and show the same group.
    EXPECT_EQ(first->FindObjectPointer(shared)->GetId(),
              second->FindObjectPointer(shared)->GetId());
    EXPECT_EQ(first->GetControlByLayer(1), second->GetControlByLayer(1));

    uint32_t shared_id = shared->GetId();
    // Resolving returns the head of each card's pointer list. Here that is the pointer to the
    // group, which was placed before the button on first and is the only control on second.
    QVObjectPointer* on_first = first->ResolveObjectPointers();
    QVObjectPointer* on_second = second->ResolveObjectPointers();
    // The order matters. The pointers let go of the group and the ring drops it while it still
    // exists, so after the delete they hold no dangling address and a search by id finds nothing.
    shared->ClearReferences();
    stack->RemoveControl(shared);
    delete shared;
    EXPECT_EQ(on_first->Get(), nullptr);
    EXPECT_EQ(on_second->Get(), nullptr);
    first->PurgeObjectPointers();
    second->PurgeObjectPointers();
    EXPECT_FALSE(first->HasControlId(shared_id));
    EXPECT_EQ(second->GetObjectPointers(), nullptr);
    EXPECT_EQ(Layers(first), "button");
}

TEST_F(CardCopyTest, APointerWithoutOwnerResolvesNothing) {
    QVObjectPointer pointer;
    pointer.SetId(button->GetId());
    EXPECT_EQ(pointer.Get(), nullptr);
    EXPECT_EQ(pointer.GetHandle(), nullptr);
    // OnObject answers false, so Visit returning true with a count of 0 shows that the callback
    // did not run.
    struct Counting : QVObjectVisitor {
        bool OnObject(QVObject*) override {
            visits += 1;
            return false;
        }
        int visits = 0;
    } counting;
    EXPECT_TRUE(pointer.Visit(kQVVisitRecurse, 0, counting));
    EXPECT_EQ(counting.visits, 0);
    // Owned by a card, it finds the control through the card's stack; a new id unbinds it.
    pointer.SetOwner(first);
    EXPECT_EQ(pointer.Get(), button);
    // This id belongs to the field inside the group, not to a control in the ring. Get answers
    // null instead of the button it was bound to before.
    pointer.SetId(inside->GetId());
    EXPECT_FALSE(pointer.IsBound());
    EXPECT_EQ(pointer.Get(), nullptr);
}

TEST_F(CardCopyTest, OpeningBindsAndOwnsClosingUnbinds) {
    first->Open();
    EXPECT_EQ(button->GetOpenCount(), 1u);
    EXPECT_EQ(inside->GetOpenCount(), 1u);
    EXPECT_EQ(button->GetOwner(), first);
    EXPECT_TRUE(first->GetObjectPointers()->IsBound());
    first->SetDefaultButton(button);
    first->Close();
    EXPECT_EQ(button->GetOpenCount(), 0u);
    EXPECT_FALSE(first->GetObjectPointers()->IsBound());
    EXPECT_EQ(first->GetDefaultButton(), nullptr);
    // Set while the card is closed, the button is the remembered default after opening. Forgetting
    // it must clear both values.
    first->SetDefaultButton(button);
    first->Open();
    EXPECT_EQ(first->GetRememberedDefaultButton(), button);
    first->ForgetDefaultButton(button);
    EXPECT_EQ(first->GetDefaultButton(), nullptr);
    EXPECT_EQ(first->GetRememberedDefaultButton(), nullptr);
    first->Close();
}

class CardBackgroundMessageTest : public CardTest {
protected:
    // The script matters only for the handlers it declares: the card passes over a group without
    // them. When a message is sent, HandleMessage answers in place of the script and writes to the
    // common log.
    RecordingGroup* Group(QVCard* on, const char* name, bool background) {
        auto group = Place(on, new RecordingGroup, name);
        if (background) Background(group);
        group->log = &log;
        group->HandleGroupMessages();
        return group;
    }

    std::vector<std::string> log;
};

TEST_F(CardBackgroundMessageTest, BackgroundsNotOnTheOtherCard) {
    auto card = AddCard<RecordingCard>(stack);
    card->messages.clear();
    RecordingGroup* kept = Group(card, "kept", true);
    RecordingGroup* left = Group(card, "left", true);
    RecordingGroup* plain = Group(card, "plain", false);
    // A group inside a group shows the order: the outer one is told first when opening and last
    // when closing.
    auto nested = PlaceIn(plain, new RecordingGroup, "nested", stack);
    nested->log = &log;
    nested->HandleGroupMessages();
    QVCard* other = AddCard(stack);
    other->AppendControl(kept);
    std::string left_id = std::to_string(left->GetId());

    // Of the three top-level groups, plain is no background and kept is on the other card too.
    // Only left is announced, once to the card and once to the group itself.
    EXPECT_TRUE(card->OpenBackgrounds(true, other));
    EXPECT_EQ(card->messages, (std::vector<std::string>{"preOpenBackground"}));
    EXPECT_EQ(log, (std::vector<std::string>{"preOpenControl " + left_id}));
    log.clear();
    card->messages.clear();
    EXPECT_TRUE(card->OpenBackgrounds(false, nullptr));
    EXPECT_EQ(card->messages, (std::vector<std::string>{"openBackground", "openBackground"}));
    log.clear();
    EXPECT_TRUE(card->OpenControlGroups(true));
    std::string plain_id = std::to_string(plain->GetId());
    std::string nested_id = std::to_string(nested->GetId());
    EXPECT_EQ(log, (std::vector<std::string>{"preOpenControl " + plain_id,
                                             "preOpenControl " + nested_id}));
    log.clear();
    EXPECT_TRUE(card->CloseControlGroups());
    EXPECT_EQ(log,
              (std::vector<std::string>{"closeControl " + nested_id, "closeControl " + plain_id}));
    card->messages.clear();
    EXPECT_TRUE(card->CloseBackgrounds(other));
    EXPECT_EQ(card->messages, (std::vector<std::string>{"closeBackground"}));
}

TEST_F(CardBackgroundMessageTest, TheFirstFailingMessageStops) {
    auto card = AddCard<RecordingCard>(stack);
    card->messages.clear();
    Group(card, "one", true);
    Group(card, "two", true);
    // The card records the message and then answers with an error, so a single entry shows that
    // the second background was not tried. The log stays empty because the card is told before the
    // group.
    card->failing = "openBackground";
    EXPECT_FALSE(card->OpenBackgrounds(false, nullptr));
    EXPECT_EQ(card->messages, (std::vector<std::string>{"openBackground"}));
    EXPECT_TRUE(log.empty());
    RecordingGroup* plain = Group(card, "plain", false);
    plain->failing = "openControl";
    EXPECT_FALSE(card->OpenControlGroups(false));
    // A group that does not handle the message is not sent it.
    auto quiet = Place(card, new QVGroup, "quiet");
    (void)quiet;
    plain->failing.clear();
    EXPECT_TRUE(card->OpenControlGroups(false));
}

}  // namespace
