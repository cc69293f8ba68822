// The lookups of chunk expressions on a stack: cards under the marked and background filters,
// backgrounds, clips, counts, moving cards, and objects and stacks by id and name across the
// family and the open stacks.
#include <gtest/gtest.h>

#include "engine/objects/parent_script.h"
#include "engine/script/property_ids.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Lookup types handed to FindCard, FindBackground and FindClip. kById and kByName come with a text
// that holds the id, name or number; the other types go in with a null text.
enum : uint32_t {
    kThis = 10,
    kFirst = 11,
    kSecond = 12,
    kLast = 21,
    kNext = 22,
    kPrevious = 23,
    kMiddle = 24,
    kAny = 25,
    kRecent = 26,
    kById = 27,
    kByName = 28,
};

// Five cards c1 to c5, c2 and c4 marked; backgrounds B1 (on c1 to c3) and B2 (on c1 and c4),
// a plain group P on c5 and a button on c3, which is current.
class StackLookupTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check keeps
        // the lines below from building on a half-made fixture.
        if (HasFatalFailure()) return;
        const char* names[] = {"c1", "c2", "c3", "c4", "c5"};
        for (int i = 0; i < 5; ++i)
            cards[i] = AddCard(stack, names[i]);
        cards[1]->SetFlags(true, kQVCardFlagMarked);
        cards[3]->SetFlags(true, kQVCardFlagMarked);
        // Placing order matters: the groups are placed as B1, B2 and P, and the Backgrounds test
        // finds them by the numbers 1, 2 and 3.
        b1 = Background(Place(cards[0], new QVGroup, "B1"));
        b2 = Background(Place(cards[0], new QVGroup, "B2"));
        // The same group object goes on further cards, so b1 is one background shared by three
        // cards and not three copies.
        cards[1]->AppendControl(b1);
        cards[2]->AppendControl(b1);
        cards[3]->AppendControl(b2);
        plain = Place(cards[4], new QVGroup, "P");
        button = Place(cards[2], new QVButton, "Go");
        // Next and previous start from the current card, and CountObjects takes controls from it,
        // so the expected values below depend on c3 being current.
        EXPECT_TRUE(stack->SetCurrentCard(cards[2], false, false));
    }

    // Turns the card found into its name, so that tables can compare plain strings; "(none)"
    // stands for no card. A missing text stays null and is not turned into an empty string.
    std::string Card(uint32_t type, const char* text = nullptr) {
        return Name(
            stack->FindCard(type, text != nullptr ? Text(text) : nullptr, kQVObjectKindCard));
    }

    // The substack joins the family of the fixture's stack and has no cards until a test adds
    // them. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QVStack* NewSubstack(const char* name) {
        QVStack* made = nullptr;
        EXPECT_TRUE(QVStackCreate(made));
        EXPECT_TRUE(made->SetNameCString(name));
        stack->AppendSubstack(made);
        return made;
    }

    std::string Id(const QVObject* object) { return std::to_string(object->GetId()); }

    // Walks the card ring once and joins the names with spaces. The end is known by coming back to
    // the first card, so the test stands after the step: a check before it would stop at once. The
    // stack must have at least one card.
    std::string Order() {
        std::string order;
        QVCard* card = stack->GetCards();
        do {
            order += (order.empty() ? "" : " ") + Name(card);
            card = static_cast<QVCard*>(card->next);
        } while (card != stack->GetCards());
        return order;
    }

    // Sets the id through the property as text, while FindStackById later takes it as a number. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void SetAltId(QVObject* object, const char* id) {
        QVExecContext context;
        QVExecValue value = QVExecValueEmpty();
        value.valueref_value = QVValueRetain(QVSTR(id));
        value.kind = kQVExecValueKindValueRef;
        ASSERT_TRUE(object->SetProperty(context, 0, kQVPropertyAltId, nullptr, false, value));
    }

    // The index is one less than the number in the name: cards[1] is c2.
    QVCard* cards[5] = {};
    QVGroup *b1 = nullptr, *b2 = nullptr, *plain = nullptr;
    QVButton* button = nullptr;
};

// Numbers count only the cards that pass the filter: with c2 and c4 marked, "2" is c4, and the
// middle of the two is the second. Next and previous skip cards that fail: under B2, which is on
// c1 and c4, they lead from c3 to c4 and c1. Names match in either case but must pass too, so the
// unmarked c5 is not found.
TEST_F(StackLookupTest, CardsByTypeUnderTheFilters) {
    struct Case {
        const char* filter;  // "", "marked" or "B2"
        uint32_t type;
        const char* text;
        const char* expected;
    } cases[] = {
        {"", kThis, nullptr, "c3"},       {"", kByName, "window", "c3"},
        {"", kByName, "WINDOW", "c3"},    {"", kFirst, nullptr, "c1"},
        {"", kSecond, nullptr, "c2"},     {"", kLast, nullptr, "c5"},
        {"", kMiddle, nullptr, "c3"},     {"", kNext, nullptr, "c4"},
        {"", kPrevious, nullptr, "c2"},   {"", kByName, "0", "(none)"},
        {"", kByName, "1", "c1"},         {"", kByName, "6", "(none)"},
        {"", kByName, "C4", "c4"},        {"", kByName, "card \"c5\"", "c5"},
        {"", kByName, "c9", "(none)"},    {"", kById, "abc", "(none)"},
        {"", kRecent, nullptr, "(none)"}, {"marked", kFirst, nullptr, "c2"},
        {"marked", kLast, nullptr, "c4"}, {"marked", kMiddle, nullptr, "c4"},
        {"marked", kNext, nullptr, "c4"}, {"marked", kPrevious, nullptr, "c2"},
        {"marked", kByName, "2", "c4"},   {"marked", kByName, "c5", "(none)"},
        {"marked", kByName, "c2", "c2"},  {"B2", kFirst, nullptr, "c1"},
        {"B2", kLast, nullptr, "c4"},     {"B2", kNext, nullptr, "c4"},
        {"B2", kPrevious, nullptr, "c1"},
    };
    for (const Case& c : cases) {
        std::string filter = c.filter;
        if (filter == "marked") stack->SetMarkedCardsOnly();
        if (filter == "B2") stack->SetBackgroundFilter(b2);
        EXPECT_EQ(Card(c.type, c.text), c.expected)
            << c.filter << " " << c.type << " " << (c.text != nullptr ? c.text : "");
        // Both filters are cleared after each case, set or not, so none reaches the next one. A
        // failed EXPECT_EQ does not leave the loop, so this is still reached.
        stack->ClearMarkedCardsOnly();
        stack->ClearBackgroundFilter();
    }
    // Only cards are answered.
    EXPECT_EQ(stack->FindCard(kFirst, nullptr, kQVObjectKindGroup), nullptr);
    // Any picks one of the passing cards.
    stack->SetMarkedCardsOnly();
    // The pick may differ from call to call, so it is repeated to give a card outside the filter
    // more chances to show. The test does not ask that both cards turn up.
    for (int i = 0; i < 20; ++i) {
        std::string any = Card(kAny);
        EXPECT_TRUE(any == "c2" || any == "c4") << any;
    }
}

TEST_F(StackLookupTest, CardsById) {
    std::string c2 = Id(cards[1]), c3 = Id(cards[2]), c5 = Id(cards[4]);
    EXPECT_EQ(Card(kById, c5.c_str()), "c5");
    EXPECT_EQ(stack->FindCardByIdFiltered(cards[0]->GetId()), cards[0]);
    // The current card answers its id whether it is marked or not; another card must pass.
    stack->SetMarkedCardsOnly();
    EXPECT_EQ(Card(kById, c3.c_str()), "c3");
    EXPECT_EQ(Card(kById, c5.c_str()), "(none)");
    EXPECT_EQ(Card(kById, c2.c_str()), "c2");
    // A control's id names no card.
    std::string group = Id(b1);
    EXPECT_EQ(Card(kById, group.c_str()), "(none)");
}

// With both marks taken off, the filter passes no card at all. kThis still answers c3, because the
// current card is not held to the filter.
TEST_F(StackLookupTest, NoMarkedCardLeavesNextAndLastEmpty) {
    cards[1]->SetFlags(false, kQVCardFlagMarked);
    cards[3]->SetFlags(false, kQVCardFlagMarked);
    stack->SetMarkedCardsOnly();
    EXPECT_EQ(Card(kNext), "(none)");
    EXPECT_EQ(Card(kLast), "(none)");
    EXPECT_EQ(Card(kAny), "(none)");
    EXPECT_EQ(Card(kThis), "c3");
}

TEST_F(StackLookupTest, AStackWithoutCardsIsGivenOne) {
    QVStack* empty = NewMainStack("Empty");
    // Without this check the test could pass on a card that was there before the lookup.
    ASSERT_EQ(empty->GetCards(), nullptr);
    // This lookup changes the stack: it makes the card, which becomes both the first and the
    // current one.
    QVCard* first = empty->FindCard(kByName, Text("1"), kQVObjectKindCard);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(empty->GetCards(), first);
    EXPECT_EQ(empty->GetCurrentCard(), first);
    EXPECT_EQ(first->GetOwner(), empty);
}

// Positions count from 1 in the finished order: c1 moved to 3 gives c2 c3 c1 c4 c5. Position 0
// acts like 1, and one past the end, such as 99, puts the card last.
TEST_F(StackLookupTest, MovingCards) {
    struct Case {
        int card;
        uint32_t position;
        const char* order;
    } cases[] = {
        {0, 99, "c2 c3 c4 c5 c1"}, {4, 0, "c5 c1 c2 c3 c4"}, {4, 1, "c5 c1 c2 c3 c4"},
        {0, 3, "c2 c3 c1 c4 c5"},  {2, 5, "c1 c2 c4 c5 c3"}, {2, 3, "c1 c2 c3 c4 c5"},
    };
    // Each case starts from the full order, so the inner loop puts the cards back from the front.
    // From c5 c1 c2 c3 c4, moving c1 to 1 gives c1 c5 c2 c3 c4, then c2 to 2 gives c1 c2 c5 c3 c4,
    // and so on.
    for (const Case& c : cases) {
        stack->MoveCard(cards[c.card], c.position);
        EXPECT_EQ(Order(), c.order) << c.card << " to " << c.position;
        // Back to c1 to c5.
        for (uint32_t i = 0; i < 5; ++i)
            stack->MoveCard(cards[i], i + 1);
        // An ASSERT, since a wrong starting order would make the results of the later cases
        // meaningless.
        ASSERT_EQ(Order(), "c1 c2 c3 c4 c5");
    }
}

TEST_F(StackLookupTest, Backgrounds) {
    // c1 carries both B1 and B2, so this background is B1 and the next is B2.
    EXPECT_TRUE(stack->SetCurrentCard(cards[0], false, false));
    // The table keeps pointers into these strings, so they must be named variables that live as
    // long as it does.
    std::string b1_id = Id(b1), card_id = Id(cards[0]);
    struct Case {
        uint32_t type;
        const char* text;
        const QVObject* expected;
    } cases[] = {
        {kThis, nullptr, b1},
        {kFirst, nullptr, b1},
        {kLast, nullptr, b2},
        {kNext, nullptr, b2},
        // From the first background back round the ring to the last group.
        {kPrevious, nullptr, plain},
        {kByName, "2", b2},
        {kByName, "3", plain},
        {kByName, "0", nullptr},
        {kByName, "b2", b2},
        {kByName, "Go", nullptr},
        {kById, b1_id.c_str(), b1},
        {kById, card_id.c_str(), nullptr},
        {kRecent, nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stack->FindBackground(c.type, c.text != nullptr ? Text(c.text) : nullptr,
                                        kQVObjectKindGroup),
                  c.expected)
            << c.type << " " << (c.text != nullptr ? c.text : "");
    EXPECT_EQ(stack->FindBackground(kFirst, nullptr, kQVObjectKindCard), nullptr);
    // kById is no ordinal, so it gets null.
    EXPECT_EQ(stack->FindBackgroundByOrdinal(kById), nullptr);
}

// By position, number, name or id, a clip that is not there is answered with null.
TEST_F(StackLookupTest, ClipsOfAStackWithoutClips) {
    for (uint32_t kind : {uint32_t(kQVObjectKindAudioClip), uint32_t(kQVObjectKindVideoClip)}) {
        EXPECT_EQ(stack->FindClip(kFirst, nullptr, kind), nullptr);
        EXPECT_EQ(stack->FindClip(kByName, Text("0"), kind), nullptr);
        EXPECT_EQ(stack->FindClip(kByName, Text("Beep"), kind), nullptr);
        EXPECT_EQ(stack->FindClip(kById, Text("1002"), kind), nullptr);
    }
    EXPECT_EQ(stack->FindClip(kFirst, nullptr, kQVObjectKindCard), nullptr);
}

// The stop object is itself counted: up to c3 there are 3 cards, but only 1 marked one, c2. The
// current card c3 holds B1 and the button, which makes 2 controls.
TEST_F(StackLookupTest, Counts) {
    NewSubstack("Sub");
    struct Case {
        uint32_t kind;
        uint32_t options;
        QVObject* stop;
        bool marked;
        uint32_t expected;
    } cases[] = {
        {kQVObjectKindCard, 0, nullptr, false, 5},
        {kQVObjectKindCard, 0, cards[2], false, 3},
        {kQVObjectKindCard, 0, nullptr, true, 2},
        {kQVObjectKindCard, 0, cards[2], true, 1},
        {45, 0, nullptr, false, 3},
        {45, 0, b2, false, 2},
        {kQVObjectKindStack, 0, nullptr, false, 1},
        {kQVObjectKindAudioClip, 0, nullptr, false, 0},
        // The current card's controls.
        {kQVObjectKindButton, 0, nullptr, false, 1},
        {kQVObjectKindGroup, 0, nullptr, false, 1},
        {kQVObjectKindAnyControl, 0, nullptr, false, 2},
        {kQVObjectKindAnyControl, 46, nullptr, false, 1},
        {kQVObjectKindField, 0, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        if (c.marked) stack->SetMarkedCardsOnly();
        // No case expects 99, so a count that was never written shows up as a failure.
        uint32_t count = 99;
        EXPECT_TRUE(stack->CountObjects(c.kind, c.options, c.stop, count));
        EXPECT_EQ(count, c.expected) << c.kind << " " << c.options << " " << c.marked;
        stack->ClearMarkedCardsOnly();
    }
}

// Both arguments are ids. b1 exists but is not on c4, and 4242 is no card's id; both give false.
TEST_F(StackLookupTest, CardHasObject) {
    EXPECT_TRUE(stack->CardHasObject(cards[2]->GetId(), button->GetId()));
    EXPECT_TRUE(stack->CardHasObject(cards[3]->GetId(), b2->GetId()));
    EXPECT_FALSE(stack->CardHasObject(cards[3]->GetId(), b1->GetId()));
    EXPECT_FALSE(stack->CardHasObject(4242, b1->GetId()));
}

TEST_F(StackLookupTest, ObjectsAndStacksAcrossFamiliesAndOpenStacks) {
    QVStack* sub = NewSubstack("Sub");
    QVButton* in_sub = Place(AddCard(sub, "s1"), new QVButton, "Deep");
    QVStack* other = NewMainStack("Other");
    // Ids apart from those of Main's family.
    other->SetId(5000);
    QVButton* elsewhere = Place(AddCard(other, "o1"), new QVButton, "Far");
    QVControl* grouped = PlaceIn(b1, new QVButton, "Inner", stack);

    // From the substack: its own stack, then the family, then every open stack.
    EXPECT_EQ(sub->FindObjectById(kQVObjectKindButton, button->GetId()), button);
    EXPECT_EQ(sub->FindObjectById(kQVObjectKindButton, in_sub->GetId()), in_sub);
    // The family is searched from the main stack down as well as from the substack up.
    EXPECT_EQ(stack->FindObjectById(kQVObjectKindButton, in_sub->GetId()), in_sub);
    EXPECT_EQ(stack->FindObjectById(kQVObjectKindAnyControl, elsewhere->GetId()), elsewhere);
    EXPECT_EQ(stack->FindObjectById(kQVObjectKindButton, 0), nullptr);
    // The id is right but the kind is not, so nothing is found.
    EXPECT_EQ(stack->FindObjectById(kQVObjectKindField, button->GetId()), nullptr);
    // Without searching inside groups.
    EXPECT_EQ(stack->FindObjectById(kQVObjectKindButton, grouped->GetId()), nullptr);
    // "deep" finds "Deep": case is ignored, and the button lies in a substack of another main
    // stack.
    EXPECT_EQ(other->FindObjectByName(kQVObjectKindButton, Text("deep")), in_sub);
    EXPECT_EQ(sub->FindObjectByName(kQVObjectKindButton, Text("Far")), elsewhere);
    EXPECT_EQ(sub->FindObjectByName(kQVObjectKindButton, Text("Nowhere")), nullptr);
    // A whole number is an id first.
    std::string id = Id(elsewhere);
    EXPECT_EQ(stack->FindObjectByName(kQVObjectKindButton, Text(id.c_str())), elsewhere);

    // The ids 7 and 9 are set here for the stack lookups below; no stack is given 8, which must
    // find nothing.
    SetAltId(sub, "7");
    SetAltId(other, "9");
    EXPECT_EQ(stack->FindStackById(7), sub);
    EXPECT_EQ(sub->FindStackById(9), other);
    EXPECT_EQ(other->FindStackById(7), sub);
    EXPECT_EQ(stack->FindStackById(0), nullptr);
    EXPECT_EQ(stack->FindStackById(8), nullptr);
    // The dispatcher can be asked directly, with no stack to start from, and still reaches a
    // button in a substack.
    EXPECT_EQ(QVDispatcherGet()->FindStackById(9), other);
    EXPECT_EQ(QVDispatcherGet()->FindObjectById(kQVObjectKindButton, in_sub->GetId()), in_sub);
}

TEST_F(StackLookupTest, AResolvedBehaviourMarksItsStackAndMainStack) {
    QVStack* sub = NewSubstack("Sub");
    QVButton* behavior = Place(AddCard(sub, "s1"), new QVButton, "Behaviour");
    QVStack* other = NewMainStack("Other");
    // The use names the behaviour by its id and stack name; Resolve then ties it to the button
    // itself. That marks Sub and its main stack, but not the unrelated Other.
    QVParentScriptUse* use = QVParentScriptAcquire(button, behavior->GetId(), QVNAME("Sub"));
    ASSERT_NE(use, nullptr);
    use->GetParentScript()->Resolve(behavior);
    EXPECT_NE(sub->GetFlags2() & kQVStackFlags2RegistersBehavior, 0u);
    EXPECT_NE(stack->GetFlags2() & kQVStackFlags2RegistersBehavior, 0u);
    EXPECT_EQ(other->GetFlags2() & kQVStackFlags2RegistersBehavior, 0u);
    // A stack that goes leaves the behaviours it held to be resolved again.
    sub->ClearReferences();
    EXPECT_EQ(use->GetParentScript()->GetObject(), nullptr);
    EXPECT_EQ(sub->GetFlags2() & kQVStackFlags2RegistersBehavior, 0u);
    // The use outlives the stack, so ClearReferences has to come before the delete, or the use
    // would still point at a button of a deleted stack.
    delete sub;
    use->Release();
}

}  // namespace
