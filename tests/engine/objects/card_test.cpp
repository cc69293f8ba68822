// Cards: lookups through the layer filter, counts, the ring of object pointers.
#include <gtest/gtest.h>

#include <functional>

#include "engine/script/layer_calls.h"
#include "engine/script/property.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// The fields a search asks, in order, while a test collects them; each then finds nothing.
std::vector<std::string>* gAskedFields = nullptr;

// Notes the order in which a search reaches the fields, in place of searching their text.
class AskedField : public QVField {
public:
    bool Find(QVExecContext& context, uint32_t card_id, uint32_t mode, QVStringRef text,
              uint32_t options) override {
        // With no list set the field searches as usual.
        if (gAskedFields == nullptr) return QVField::Find(context, card_id, mode, text, options);
        gAskedFields->push_back(ObjectName(this));
        // Answering "not found" keeps the search going, so the list shows the whole path it takes.
        return false;
    }
};

// A card showing, in layer order: b1, background bg1 {f1, b2}, f2, plain group pg {b3, f3},
// background bg2 {f4}, b4.
class CardLookupTest : public CardTest {
protected:
    // The order of these calls is the layer order, with children counted behind their group: b1 1,
    // bg1 2, f1 3, b2 4, f2 5, pg 6, b3 7, f3 8, bg2 9, f4 10, b4 11. Many expected values below
    // come from this numbering. The card is not opened.
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        b1 = Place(card, new QVButton, "b1");
        bg1 = Background(Place(card, new QVGroup, "bg1"));
        f1 = PlaceIn(bg1, new AskedField, "f1", stack);
        b2 = PlaceIn(bg1, new QVButton, "b2", stack);
        f2 = Place(card, new AskedField, "f2");
        pg = Place(card, new QVGroup, "pg");
        b3 = PlaceIn(pg, new QVButton, "b3", stack);
        f3 = PlaceIn(pg, new AskedField, "f3", stack);
        bg2 = Background(Place(card, new QVGroup, "bg2"));
        f4 = PlaceIn(bg2, new AskedField, "f4", stack);
        b4 = Place(card, new QVButton, "b4");
    }

    QVCard* card = nullptr;
    QVControl *b1, *b2, *b3, *b4, *f1, *f2, *f3, *f4;
    // bg1 and bg2 are marked as backgrounds; pg is not, so its children count in the card layer.
    QVGroup *bg1, *pg, *bg2;
};

TEST_F(CardLookupTest, LayerOrderCountsThroughGroups) {
    EXPECT_EQ(Layers(card), "b1 bg1 f1 b2 f2 pg b3 f3 bg2 f4 b4");
    // Layers run from 1 to 11 here, so 0 and 12 lie just outside at both ends.
    EXPECT_EQ(card->GetControlByLayer(0), nullptr);
    EXPECT_EQ(card->GetControlByLayer(12), nullptr);
}

// Layer 0 asks for both layers. The card layer holds the controls outside background groups, so
// its buttons are b1, b3 and b4, and number 2 is b3. Counting any control there skips bg1 with its
// children: b1, f2, pg, so number 3 is pg.
TEST_F(CardLookupTest, ByNumberThroughTheLayerFilter) {
    struct Case {
        uint32_t kind;
        uint32_t layer;
        bool hc;
        uint32_t number;
        const char* expected;
    } cases[] = {
        {kQVObjectKindButton, 0, false, 1, "b1"},
        {kQVObjectKindButton, 0, false, 2, "b2"},
        {kQVObjectKindButton, 0, false, 4, "b4"},
        {kQVObjectKindButton, 0, false, 5, "(none)"},
        {kQVObjectKindButton, 0, false, 0, "(none)"},
        {kQVObjectKindButton, kQVCardLayerCard, false, 2, "b3"},
        {kQVObjectKindButton, kQVCardLayerBackground, false, 1, "b2"},
        {kQVObjectKindButton, kQVCardLayerBackground, false, 2, "(none)"},
        {kQVObjectKindField, 0, false, 2, "f2"},
        {kQVObjectKindField, kQVCardLayerBackground, false, 2, "f4"},
        {kQVObjectKindField, kQVCardLayerCard, false, 2, "f3"},
        // Groups pass the filter whatever the layer when groups are asked for.
        {kQVObjectKindGroup, kQVCardLayerBackground, false, 2, "pg"},
        {kQVObjectKindGroup, kQVCardLayerCard, false, 3, "bg2"},
        {kQVObjectKindAnyControl, kQVCardLayerCard, false, 3, "pg"},
        // With HyperCard addressing, field 2 is the second background field and button 2
        // the second card button; any control keeps both layers.
        {kQVObjectKindField, 0, true, 2, "f4"},
        {kQVObjectKindButton, 0, true, 2, "b3"},
        {kQVObjectKindAnyControl, 0, true, 2, "bg1"},
        {kQVObjectKindField, kQVCardLayerCard, true, 1, "f2"},
        // Kinds up to cards are no controls.
        {kQVObjectKindCard, 0, false, 1, "(none)"},
    };
    for (const Case& c : cases) {
        // The flag belongs to the stack and outlives a case, so it is set or cleared for each one.
        stack->SetFlags(c.hc, kQVStackFlagHCAddressing);
        EXPECT_EQ(Name(card->FindControlByNumber(c.number, c.kind, c.layer)), c.expected)
            << "kind " << c.kind << " layer " << c.layer << " hc " << c.hc << " number "
            << c.number;
    }
}

// A control's number counts where lookups by number look: with HyperCard addressing among the
// controls of its own layer, so that field 2 is the field whose number is 2.
TEST_F(CardLookupTest, NumberCountsInTheLayerLookupsUse) {
    // With HyperCard addressing f3 has the number 2, as the card layer's fields are f2 and f3; f4
    // has 2 as well, as the background's are f1 and f4. Two fields can thus share a number.
    struct Case {
        QVControl* control;
        uint32_t kind;
        const char* plain;
        const char* hc;
    } cases[] = {
        {f1, kQVObjectKindField, "1", "1"},  {f2, kQVObjectKindField, "2", "1"},
        {f3, kQVObjectKindField, "3", "2"},  {f4, kQVObjectKindField, "4", "2"},
        {b1, kQVObjectKindButton, "1", "1"}, {b2, kQVObjectKindButton, "2", "1"},
        {b3, kQVObjectKindButton, "3", "2"}, {b4, kQVObjectKindButton, "4", "3"},
    };
    // The same controls are asked in both modes, and the last pass leaves HyperCard addressing on
    // for the lookup after the loop.
    for (bool hc : {false, true}) {
        stack->SetFlags(hc, kQVStackFlagHCAddressing);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << Name(c.control) << " hc " << hc);
            EXPECT_EQ(Get(c.control, kQVPropertyNumber), hc ? c.hc : c.plain);
        }
    }
    // Background field 2 is f4 both ways.
    EXPECT_EQ(Name(card->FindControlByNumber(2, kQVObjectKindField, 0)), "f4");
}

// Ordinals resolve to a number within the filtered controls. The third field is f3, and the tenth
// of any control is f4, whose layer is 10.
TEST_F(CardLookupTest, ByOrdinal) {
    struct Case {
        uint32_t ordinal;
        uint32_t kind;
        uint32_t layer;
        const char* expected;
    } cases[] = {
        {kQVChunkOrdinalFirst, kQVObjectKindButton, 0, "b1"},
        {kQVChunkOrdinalFirst + 2, kQVObjectKindField, 0, "f3"},
        {kQVChunkOrdinalTenth, kQVObjectKindAnyControl, 0, "f4"},
        {kQVChunkOrdinalLast, kQVObjectKindField, 0, "f4"},
        {kQVChunkOrdinalLast, kQVObjectKindButton, kQVCardLayerBackground, "b2"},
        // The middle of three card buttons is the second, of four buttons the third.
        {kQVChunkOrdinalMiddle, kQVObjectKindButton, kQVCardLayerCard, "b3"},
        {kQVChunkOrdinalMiddle, kQVObjectKindButton, 0, "b3"},
        // The last of none is none.
        {kQVChunkOrdinalLast, kQVObjectKindImage, 0, "(none)"},
        {kQVChunkOrdinalMiddle, kQVObjectKindImage, 0, "(none)"},
        {kQVChunkOrdinalAny, kQVObjectKindImage, 0, "(none)"},
        {22, kQVObjectKindButton, 0, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Name(card->GetChildByOrdinal(c.ordinal, c.kind, c.layer)), c.expected)
            << "ordinal " << c.ordinal << " kind " << c.kind << " layer " << c.layer;
    // "any" names one of the controls of the kind.
    for (int i = 0; i < 20; ++i) {
        // The pick may differ from run to run, so the test checks that it is one of the four
        // fields and not which one.
        std::string any = Name(card->GetChildByOrdinal(kQVChunkOrdinalAny, kQVObjectKindField, 0));
        EXPECT_TRUE(any == "f1" || any == "f2" || any == "f3" || any == "f4") << any;
    }
}

// Names match without regard to case. A name written with its kind, such as button "b2", must also
// agree with the kind asked for, and a name that is a whole number is looked up by number: "2"
// among the buttons gives b2.
TEST_F(CardLookupTest, ByNameAndById) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t layer;
        const char* expected;
    } cases[] = {
        {"b3", kQVObjectKindButton, 0, "b3"},
        {"B3", kQVObjectKindAnyControl, 0, "b3"},
        {"button \"b2\"", kQVObjectKindButton, 0, "b2"},
        {"field \"b2\"", kQVObjectKindButton, 0, "(none)"},
        {"b3", kQVObjectKindField, 0, "(none)"},
        {"f1", kQVObjectKindField, kQVCardLayerCard, "(none)"},
        {"f1", kQVObjectKindField, kQVCardLayerBackground, "f1"},
        {"bg2", kQVObjectKindGroup, kQVCardLayerCard, "bg2"},
        // A whole number is a number.
        {"2", kQVObjectKindButton, 0, "b2"},
        {"0", kQVObjectKindButton, 0, "(none)"},
        {"nothing", kQVObjectKindAnyControl, 0, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Name(card->GetChildByName(Text(c.name), c.kind, c.layer)), c.expected)
            << c.name << " kind " << c.kind << " layer " << c.layer;

    // f3 sits in the plain group, so it belongs to the card layer. A lookup by id obeys the layer
    // and the kind just as the others do.
    EXPECT_EQ(card->GetChildById(f3->GetId(), kQVObjectKindField, kQVCardLayerCard), f3);
    EXPECT_EQ(card->GetChildById(f3->GetId(), kQVObjectKindField, kQVCardLayerBackground), nullptr);
    EXPECT_EQ(card->GetChildById(f3->GetId(), kQVObjectKindButton, 0), nullptr);
    EXPECT_EQ(card->GetChildById(bg1->GetId(), kQVObjectKindAnyControl, 0), bg1);
    EXPECT_EQ(card->GetChildById(9999, kQVObjectKindAnyControl, 0), nullptr);

    // GetChild takes its selector as text, so the id is written out as a decimal string first.
    QVAutoStringRef id;
    ASSERT_TRUE(QVStringFormat(id.Out(), "%u", b4->GetId()));
    EXPECT_EQ(card->GetChild(kQVChunkSelectorId, id, kQVObjectKindButton, 0), b4);
    // An id selector needs a number: text that is a control's name finds nothing, though b4
    // exists.
    EXPECT_EQ(card->GetChild(kQVChunkSelectorId, Text("b4"), kQVObjectKindButton, 0), nullptr);
    EXPECT_EQ(card->GetChild(kQVChunkSelectorName, Text("f2"), kQVObjectKindField, 0), f2);
    // An ordinal carries its own position and needs no text.
    EXPECT_EQ(card->GetChild(kQVChunkOrdinalLast, nullptr, kQVObjectKindButton, 0), b4);
    // A selector that GetChild does not know finds nothing, even with a name that exists.
    EXPECT_EQ(card->GetChild(26, Text("b4"), kQVObjectKindButton, 0), nullptr);
}

// The stop object is counted too: up to b3 the card buttons are b1 and b3, which makes 2. A stop
// object outside the filter is not met, so with b2, a background button, the count runs on to all
// three card buttons.
TEST_F(CardLookupTest, CountsStopAtTheStopObject) {
    struct Case {
        uint32_t kind;
        uint32_t layer;
        QVObject* stop;
        bool hc;
        uint32_t count;
        bool met;
    };
    Case cases[] = {
        {kQVObjectKindField, 0, nullptr, false, 4, false},
        {kQVObjectKindField, 0, f3, false, 3, true},
        {kQVObjectKindButton, kQVCardLayerCard, b3, false, 2, true},
        {kQVObjectKindButton, kQVCardLayerCard, b2, false, 3, false},
        {kQVObjectKindAnyControl, 0, nullptr, false, 11, false},
        {kQVObjectKindGroup, kQVCardLayerBackground, nullptr, false, 3, false},
        {kQVObjectKindField, 0, nullptr, true, 2, false},
        {kQVObjectKindButton, 0, nullptr, true, 3, false},
    };
    for (const Case& c : cases) {
        stack->SetFlags(c.hc, kQVStackFlagHCAddressing);
        // Starts at a value no case expects, which shows that the count is set and not added to.
        uint32_t count = 99;
        EXPECT_EQ(card->CountObjects(c.kind, c.layer, c.stop, count, true), c.met);
        EXPECT_EQ(count, c.count) << "kind " << c.kind << " layer " << c.layer;
    }
}

TEST_F(CardLookupTest, AClosedCardKeepsNoControlHandles) {
    EXPECT_EQ(card->GetOpenCount(), 0u);
    // Looked up for its effect alone: the third field is f3 inside pg, so the walk has to bind
    // pointers on the way there.
    card->FindControlByNumber(3, kQVObjectKindField, 0);
    // These loops test for the head after the step and have no null test, since the fixture's card
    // has pointers.
    for (QVObjectPointer* pointer = card->GetObjectPointers();;) {
        EXPECT_FALSE(pointer->IsBound());
        pointer = pointer->Next();
        if (pointer == card->GetObjectPointers()) break;
    }
    // A control found on a closed card names the card as its owner.
    EXPECT_EQ(card->FindControlByNumber(1, kQVObjectKindButton, 0)->GetOwner(), card);
}

// Lookups that stop at the first, a middle and the last pointer, each after every pointer was
// bound: the walk leaves none bound, met or not.
TEST_F(CardLookupTest, AClosedCardLookupThatStopsEarlyUnbindsTheRest) {
    // An open card may keep its pointers bound, so the test would say nothing if the card were
    // open.
    ASSERT_EQ(card->GetOpenCount(), 0u);
    QVAutoStringRef b4_name, missing;
    ASSERT_TRUE(QVStringCreateWithCString("b4", b4_name.Out()));
    ASSERT_TRUE(QVStringCreateWithCString("none such", missing.Out()));
    struct Case {
        const char* what;
        // Held as a function so that it runs after the pointers have been bound again for its
        // case.
        std::function<QVControl*()> lookup;
        QVControl* expected;
    } cases[] = {
        {"first", [&] { return card->FindControlByNumber(1, kQVObjectKindButton, 0); }, b1},
        {"middle", [&] { return card->GetChildById(f2->GetId(), kQVObjectKindField, 0); }, f2},
        {"last", [&] { return card->GetChildByName(b4_name, kQVObjectKindButton, 0); }, b4},
        {"none", [&] { return card->GetChildByName(missing, kQVObjectKindButton, 0); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Binds the pointers beyond the match as well. Without this a lookup that stops early
        // would leave them unbound anyway, and the check below would pass without showing
        // anything.
        card->ResolveObjectPointers();
        // Keeps the stack's id cache from answering, so that the lookup has to walk the card.
        stack->DestroyIdCache();
        EXPECT_EQ(c.lookup(), c.expected);
        for (QVObjectPointer* pointer = card->GetObjectPointers();;) {
            EXPECT_FALSE(pointer->IsBound()) << pointer->GetId();
            pointer = pointer->Next();
            if (pointer == card->GetObjectPointers()) break;
        }
    }
}

// The pointer of a control gone from the stack goes when a walk of the closed card meets it.
TEST_F(CardLookupTest, AClosedCardDropsDeadPointersItMeets) {
    // Counts the card's own pointers: b1, bg1, f2, pg, bg2 and b4 make 6. Children of groups have
    // none on the card.
    auto count_pointers = [&] {
        int count = 0;
        for (QVObjectPointer* pointer = card->GetObjectPointers();;) {
            count += 1;
            pointer = pointer->Next();
            if (pointer == card->GetObjectPointers()) break;
        }
        return count;
    };
    int before = count_pointers();
    // Takes b4 from the stack but not from the card, whose pointer now names an id the stack does
    // not find.
    stack->RemoveControl(b4);
    // Lookups that stop early, then one that walks the whole ring.
    EXPECT_EQ(card->FindControlByNumber(1, kQVObjectKindButton, 0), b1);
    EXPECT_EQ(card->FindControlByNumber(3, kQVObjectKindButton, 0), b3);
    // Three buttons are left, so asking for the fifth walks to the end and meets the dead pointer,
    // and the 6 pointers become 5.
    EXPECT_EQ(card->FindControlByNumber(5, kQVObjectKindButton, 0), nullptr);
    EXPECT_EQ(count_pointers(), before - 1);
    // The stack gave b4 up above, so the test deletes it.
    delete b4;
}

TEST_F(CardLookupTest, FindTextGoesOnInTheFieldOfTheLastFind) {
    // A field that is on no card, so the search cannot go on from it.
    QVField elsewhere;
    struct Case {
        bool continuing;
        QVObject* found_field;
        const char* asked;
    } cases[] = {
        {false, nullptr, "f1 f2 f3 f4"},
        {false, f3, "f1 f2 f3 f4"},
        {true, f3, "f3 f4"},
        {true, f1, "f1 f2 f3 f4"},
        {true, nullptr, "f1 f2 f3 f4"},
        // A found field the card does not show: the whole card.
        {true, &elsewhere, "f1 f2 f3 f4"},
    };
    QVExecContext context;
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // Points at a list that lives for one turn of the loop, so it is set anew before each
        // search.
        gAskedFields = &asked;
        // Set for the cases that do not continue as well, where the search must ignore it and
        // start at f1.
        QVObjectHandleAssign(gQVFoundField, c.found_field);
        // No field finds the text, so the answer is false and what is compared is the order of
        // asking.
        EXPECT_FALSE(card->FindText(context, 1, Text("x"), c.continuing, 0));
        std::string names;
        for (const std::string& name : asked)
            names += (names.empty() ? "" : " ") + name;
        EXPECT_EQ(names, c.asked) << c.continuing << " " << Name(c.found_field);
    }
    // A group that is not searched hides its fields.
    pg->SetFlags(true, kQVGroupFlagDontSearch);
    std::vector<std::string> asked;
    gAskedFields = &asked;
    // The last case left the handle on the local field, so it is emptied before the next search.
    QVObjectHandleClear(gQVFoundField);
    card->FindText(context, 1, Text("x"), false, 0);
    // f3 is the one field inside pg, so it alone is missing.
    EXPECT_EQ(asked, (std::vector<std::string>{"f1", "f2", "f4"}));
    // The list is about to go out of scope; with null the fields search normally again.
    gAskedFields = nullptr;
}

// The ring of pointers is null here. Counts must then be set to 0, the last of none is null, and a
// point on the card belongs to the card itself.
TEST_F(CardTest, ACardWithoutControls) {
    QVCard* card = AddCard(stack);
    uint32_t count = 7;
    EXPECT_FALSE(card->CountObjects(kQVObjectKindAnyControl, 0, nullptr, count, true));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(card->GetChildByOrdinal(kQVChunkOrdinalLast, kQVObjectKindField, 0), nullptr);
    EXPECT_EQ(card->FindControlAt(10, 10), card);
    EXPECT_FALSE(card->RecomputeFonts(nullptr, false));
    EXPECT_EQ(card->GetFlags() & kQVObjectFlagShowBorder, 0u);
    EXPECT_EQ(card->GetType(), uint32_t(kQVObjectKindCard));
}

TEST_F(CardTest, MatchesNameIdAndObjectIds) {
    QVCard* card = AddCard(stack, "Intro");
    QVButton* button = Place(card, new QVButton, "b");
    EXPECT_EQ(card->MatchesName(kQVObjectKindCard, Text("intro")), card);
    EXPECT_EQ(card->MatchesName(kQVObjectKindCard, Text("card \"Intro\"")), card);
    EXPECT_EQ(card->MatchesName(kQVObjectKindStack, Text("Intro")), nullptr);
    EXPECT_EQ(card->MatchesId(kQVObjectKindCard, card->GetId(), false), card);
    EXPECT_EQ(card->MatchesId(kQVObjectKindCard, card->GetId() + 1, false), nullptr);
    // The id 0 is accepted although no control was given it.
    EXPECT_TRUE(card->HasObjectId(0, false));
    EXPECT_TRUE(card->HasObjectId(button->GetId(), false));
    // With true as second argument the card answers only while it is marked; the same button is
    // found once the flag is set.
    EXPECT_FALSE(card->HasObjectId(button->GetId(), true));
    card->SetFlags(true, kQVCardFlagMarked);
    EXPECT_TRUE(card->HasObjectId(button->GetId(), true));
    EXPECT_FALSE(card->HasObjectId(button->GetId() + 100, false));
}

// The rects overlap from 50 to 100: the point 60 lies in both and goes to the higher control, 10
// lies in low alone, and 200 lies in neither, which gives the card. A hidden control is passed
// over, so low answers at 60 in the end.
TEST_F(CardTest, FindControlAtAnswersTheTopmostVisibleControl) {
    QVCard* card = AddCard(stack);
    QVButton* low = Place(card, new QVButton, "low");
    QVButton* high = Place(card, new QVButton, "high");
    low->ApplyRect({0, 0, 100, 100});
    high->ApplyRect({50, 50, 100, 100});
    EXPECT_EQ(card->FindControlAt(60, 60), high);
    EXPECT_EQ(card->FindControlAt(10, 10), low);
    EXPECT_EQ(card->FindControlAt(200, 200), card);
    high->SetFlags(false, kQVObjectFlagVisible);
    EXPECT_EQ(card->FindControlAt(60, 60), low);
}

}  // namespace
