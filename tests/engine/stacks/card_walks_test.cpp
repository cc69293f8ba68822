// Sorting cards, finding text and marking the cards that hold it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/exec/sort.h"
#include "engine/script/chunk.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Narrows each character to a char, so the copy is exact only for single-byte text; the names and
// texts in these tests are plain ASCII.
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// Fixture whose helpers all work on the inherited stack pointer, so a test that points it at a new
// stack moves MakeCards, Order and CardNamed along with it. The handler list is shared by the
// expressions a test parses.
class CardWalksTest : public CardTest {
protected:
    void TearDown() override {
        // The list is a member and would otherwise be destroyed only after TearDown, so it is
        // emptied here while what the base fixture set up still stands.
        handlers.Clear();
        CardTest::TearDown();
    }

    // The cards named in ring order from the first.
    void MakeCards(const std::vector<const char*>& names) {
        for (const char* name : names)
            AddCard(stack, name);
        // Makes the first card current whatever adding did; a test that needs another starting
        // card has to set it after this call.
        EXPECT_TRUE(stack->SetCurrentCard(stack->GetCards(), false, false));
    }

    std::string Order() {
        std::string order;
        QVRingListEach(stack->GetCards(), [&](QVCard* card) {
            if (!order.empty()) order += " ";
            order += Name(card);
            return true;
        });
        return order;
    }

    // Returning false from the callback ends the walk at the first match, so of two cards with the
    // same name the earlier one wins. Callers use the result unchecked: a name missing from the
    // stack gives nullptr.
    QVCard* CardNamed(const char* name) {
        QVCard* found = nullptr;
        QVRingListEach(stack->GetCards(), [&](QVCard* card) {
            if (Name(card) == name) found = card;
            return found == nullptr;
        });
        return found;
    }

    // The caller owns the tree. The tokenizer and source text end with this call, while the
    // handler list passed in lives on in the fixture. A failed parse is recorded but does not stop
    // the test; the pointer may then be empty.
    std::unique_ptr<QVExpression> Parse(const char* text) {
        QVAutoStringRef source;
        EXPECT_TRUE(QVStringCreateWithCString(text, source.Out()));
        QVTokenizer tokenizer;
        EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, source));
        QVExpression* root = nullptr;
        EXPECT_EQ(tokenizer.ParseExpression(false, false, root), 1u) << text;
        return std::unique_ptr<QVExpression>(root);
    }

    // Reads the global result variable, not the context passed in. A result that is unset or not a
    // string comes back as "", the same as an empty one.
    static std::string Result(QVExecContext&) {
        QVValueRef value = gQVResultVariable->GetValueRef();
        if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "";
        return Plain(static_cast<QVStringRef>(value));
    }

    QVHandlerList handlers;
};

TEST_F(CardWalksTest, SortOrdersAndKeys) {
    struct Case {
        const char* what;
        std::vector<const char*> cards;
        const char* current;
        std::vector<const char*> marked;
        uint32_t direction;
        uint32_t type;
        bool marked_only;
        const char* key;
        const char* expected;
    };
    // In the stable case the walk starts at b1 and wraps: b1 a2 b2 a1, with the keys b a b a.
    // Equal keys keep that order, which gives a2 a1 b1 b2 and not the ring's a1 a2 b1 b2.
    // Descending turns the place of the unmarked cards round: with 3 left out, 2 1 3 has it last.
    const Case cases[] = {
        {"text ascending",
         {"c", "a", "b"},
         "c",
         {},
         kQVSortAscending,
         kQVSortTypeText,
         false,
         "the short name of this card",
         "a b c"},
        {"text descending",
         {"c", "a", "b"},
         "c",
         {},
         kQVSortDescending,
         kQVSortTypeText,
         false,
         "the short name of this card",
         "c b a"},
        {"numbers as text",
         {"10", "9", "100"},
         "10",
         {},
         kQVSortAscending,
         kQVSortTypeText,
         false,
         "the short name of this card",
         "10 100 9"},
        {"numeric",
         {"10", "9", "100"},
         "10",
         {},
         kQVSortAscending,
         kQVSortTypeNumeric,
         false,
         "the short name of this card",
         "9 10 100"},
        // Equal keys keep the order in which they follow the current card.
        {"stable from the current card",
         {"a1", "b1", "a2", "b2"},
         "b1",
         {},
         kQVSortAscending,
         kQVSortTypeText,
         false,
         "char 1 of the short name of this card",
         "a2 a1 b1 b2"},
        // Cards left out of a marked-only sort have the lowest numbers and come first.
        {"marked only, numeric",
         {"3", "1", "2"},
         "3",
         {"3", "2"},
         kQVSortAscending,
         kQVSortTypeNumeric,
         true,
         "the short name of this card",
         "1 2 3"},
        {"marked only, numeric descending",
         {"3", "1", "2"},
         "3",
         {"1", "2"},
         kQVSortDescending,
         kQVSortTypeNumeric,
         true,
         "the short name of this card",
         "2 1 3"},
        // ... and empty texts otherwise.
        {"marked only, text",
         {"b", "z", "a"},
         "b",
         {"b", "a"},
         kQVSortDescending,
         kQVSortTypeText,
         true,
         "the short name of this card",
         "b a z"},
        {"one card",
         {"x"},
         "x",
         {},
         kQVSortAscending,
         kQVSortTypeText,
         false,
         "the short name of this card",
         "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stack for each case, named after it, so no cards, marks or order carry over from the
        // case before.
        stack = NewMainStack(c.what);
        MakeCards(c.cards);
        for (const char* name : c.marked)
            CardNamed(name)->SetFlags(true, kQVCardFlagMarked);
        // Has to follow MakeCards, which makes the first card current; the stable case depends on
        // starting from b1.
        EXPECT_TRUE(stack->SetCurrentCard(CardNamed(c.current), false, false));
        auto key = Parse(c.key);
        QVExecContext context;
        EXPECT_TRUE(stack->SortCards(context, c.direction, c.type, key.get(), c.marked_only));
        EXPECT_EQ(Order(), c.expected);
        // The first card of the new order is current and the default stack is given back.
        EXPECT_EQ(stack->GetCurrentCard(), stack->GetCards());
        EXPECT_FALSE(context.HasError());
        handlers.Clear();
    }
}

// Calls the stack's own method, which reports a missing key by its return value and leaves the
// ring as it was.
TEST_F(CardWalksTest, SortWithoutKeyFails) {
    MakeCards({"b", "a"});
    QVExecContext context;
    EXPECT_FALSE(stack->SortCards(context, kQVSortAscending, kQVSortTypeText, nullptr, false));
    EXPECT_EQ(Order(), "b a");
}

// The routine of the sort command: the default stack without one, 551 for no key or no stack.
TEST_F(CardWalksTest, SortCardsOfTheDefaultStackOrNamed) {
    MakeCards({"b", "a"});
    QVObjectHandleAssign(gQVDefaultStack, stack);
    auto key = Parse("the short name of this card");
    // The rows share one stack, so their order matters: the two refusals come first and must leave
    // "b a". The first names a card where a stack is needed, the second has no key. The third
    // sorts the default stack, and the fourth finds it already in order.
    struct Case {
        QVObject* stack;
        bool with_key;
        bool sorted;
        const char* order;
    } cases[] = {
        {stack->GetCards(), true, false, "b a"},
        {nullptr, false, false, "b a"},
        {nullptr, true, true, "a b"},
        {stack, true, true, "a b"},
    };
    for (const Case& c : cases) {
        QVExecContext context;
        EXPECT_EQ(QVExecSortCards(context, c.stack, kQVSortAscending, kQVSortTypeText,
                                  c.with_key ? key.get() : nullptr, false),
                  c.sorted);
        EXPECT_EQ(Order(), c.order);
        // Reading the code must also empty the error list, or the third row would still see the
        // 551 of the rows before it.
        EXPECT_EQ(FirstErrorCode(), c.sorted ? "" : "551");
    }
}

TEST_F(CardWalksTest, SortKeepsTheDefaultStackAndSuppressesKeyErrors) {
    MakeCards({"b", "a"});
    QVStack* other = NewMainStack("Other");
    AddCard(other, "o");
    // The default is deliberately not the stack being sorted, so the check after the sort shows
    // that the sort puts it back.
    QVObjectHandleAssign(gQVDefaultStack, other);
    // A key that fails on every card is no error of the sort.
    auto key = Parse("the short name of card 99");
    QVExecContext context;
    // With no usable key on either card the two compare equal, and the order from the current card
    // b stays: "b a".
    EXPECT_TRUE(stack->SortCards(context, kQVSortAscending, kQVSortTypeText, key.get(), false));
    EXPECT_EQ(Order(), "b a");
    EXPECT_EQ(gQVDefaultStack->Get(), other);
    EXPECT_EQ(FirstErrorCode(), "");
}

TEST_F(CardWalksTest, SplittingTheFindText) {
    // Modes 1, 3 and 4 split at spaces, tabs and line feeds and drop the blanks; 2 and 5 keep the
    // text whole, outer spaces included. Blank or empty text still yields one item, the text
    // itself, never an empty list.
    struct Case {
        uint32_t mode;
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {1, "  two words ", {"two", "words"}},
        {3, "a\tb\nc", {"a", "b", "c"}},
        {4, "one", {"one"}},
        {2, "two words", {"two words"}},
        {5, " spaced ", {" spaced "}},
        {1, "   ", {"   "}},
        {1, "", {""}},
    };
    for (const Case& c : cases) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(c.text, text.Out()));
        QVFindItems items;
        ASSERT_TRUE(QVStack::SplitFindText(c.mode, text, items));
        std::vector<std::string> got;
        for (uint32_t i = 0; i < items.count; ++i)
            got.push_back(Plain(items.items[i]));
        EXPECT_EQ(got, c.items) << c.mode << " '" << c.text << "'";
    }
}

TEST_F(CardWalksTest, FindWithoutMatchesStaysAndSaysNotFound) {
    MakeCards({"a", "b", "c"});
    QVCard* b = CardNamed("b");
    Place(b, new QVField, "notes");
    // The middle card is current, so staying on it can be told from a move to the first or last
    // card.
    EXPECT_TRUE(stack->SetCurrentCard(b, false, false));
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("hello", text.Out()));
    QVExecContext context;
    // Emptied before each search, so that "not found" can only come from the Find that follows.
    context.SetTheResultToEmpty();
    stack->Find(context, 1, text, nullptr);
    EXPECT_EQ(Result(context), "not found");
    EXPECT_EQ(stack->GetCurrentCard(), b);
    // With a field named, by a chunk or by a text, and with a field that does not exist.
    for (const char* field : {"field \"notes\"", "\"field 1\"", "field \"none\"", "\"no field\""}) {
        auto expression = Parse(field);
        context.SetTheResultToEmpty();
        stack->Find(context, 2, text, expression.get());
        EXPECT_EQ(Result(context), "not found") << field;
        EXPECT_EQ(stack->GetCurrentCard(), b);
        handlers.Clear();
    }
    // The fields that do not exist count as finding nothing too; they leave no execution error
    // behind.
    EXPECT_EQ(FirstErrorCode(), "");
}

TEST_F(CardWalksTest, MarkingByFindingMarksNothingFound) {
    MakeCards({"a", "b"});
    CardNamed("a")->SetFlags(true, kQVCardFlagMarked);
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("x", text.Out()));
    QVExecContext context;
    // One card is marked beforehand and neither has a field to search, so this shows both sides: a
    // search without matches adds no mark and does not clear one already set.
    stack->MarkCardsByFinding(context, 1, text, nullptr, false);
    EXPECT_NE(CardNamed("a")->GetFlags() & kQVCardFlagMarked, 0u);
    EXPECT_EQ(CardNamed("b")->GetFlags() & kQVCardFlagMarked, 0u);
    EXPECT_EQ(stack->GetCurrentCard(), CardNamed("a"));
}

}  // namespace
