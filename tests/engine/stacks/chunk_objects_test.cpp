// The objects chunk expressions name: stacks, substacks, backgrounds, cards, groups and
// controls resolved over real stacks, with the card each is meant on, the errors of what is
// missing, and the counts of objects.
#include <gtest/gtest.h>

#include "engine/script/chunk.h"
#include "engine/script/tokenizer.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Main: card One (background Bg holding Inner, then B1 and B2), Two (showing Bg), Three
// (marked, Third1 and Third2); substack Sub with S1 (SubButton). Other: O1 with Far. One is
// the object whose script runs and Main the default stack.
class ChunkObjectsTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        one = AddCard(stack, "One");
        bg = Background(Place(one, new QVGroup, "Bg"));
        inner = PlaceIn(bg, new QVButton, "Inner", stack);
        b1 = Place(one, new QVButton, "B1");
        b2 = Place(one, new QVButton, "B2");
        two = AddCard(stack, "Two");
        two->AppendControl(bg);
        three = AddCard(stack, "Three");
        three->SetFlags(true, kQVCardFlagMarked);
        third1 = Place(three, new QVButton, "Third1");
        third2 = Place(three, new QVButton, "Third2");
        ASSERT_TRUE(QVStackCreate(sub));
        EXPECT_TRUE(sub->SetNameCString("Sub"));
        stack->AppendSubstack(sub);
        s1 = AddCard(sub, "S1");
        sub_button = Place(s1, new QVButton, "SubButton");
        other = NewMainStack("Other");
        other->SetId(5000);
        o1 = AddCard(other, "O1");
        far = Place(o1, new QVButton, "Far");
        EXPECT_TRUE(stack->SetCurrentCard(one, false, false));
        QVObjectHandleAssign(gQVDefaultStack, stack);
        context = new QVExecContext;
        context->SetObject(one);
        gQVExecErrors->Clear();
    }
    void TearDown() override {
        delete context;
        CardTest::TearDown();
    }

    QVChunk* Parse(const std::string& text) {
        QVAutoStringRef string;
        EXPECT_TRUE(
            QVStringCreateWithNativeChars(text.c_str(), uint32_t(text.size()), string.Out()));
        QVTokenizer tokenizer;
        EXPECT_TRUE(tokenizer.InitForContext(*context, string));
        auto chunk = new QVChunk(false);
        EXPECT_EQ(chunk->Parse(tokenizer, false), 1u) << text;
        return chunk;
    }

    // The first execution error's code, "" for none; the list and the status are cleared.
    std::string FirstError() {
        context->SetStatus(kQVExecStatusNormal);
        return FirstErrorCode();
    }

    static std::string IdOf(const QVObject* object) { return std::to_string(object->GetId()); }

    // Made once the engine is open.
    QVExecContext* context = nullptr;
    QVCard *one = nullptr, *two = nullptr, *three = nullptr, *s1 = nullptr, *o1 = nullptr;
    QVGroup* bg = nullptr;
    QVButton *inner = nullptr, *b1 = nullptr, *b2 = nullptr, *third1 = nullptr, *third2 = nullptr,
             *sub_button = nullptr, *far = nullptr;
    QVStack *sub = nullptr, *other = nullptr;
};

TEST_F(ChunkObjectsTest, ResolvesObjectsAndTheirCards) {
    struct Case {
        std::string text;
        QVObject* object;
        QVObject* card;  // the card meant, none for part id 0
    } cases[] = {
        {"stack \"Sub\"", sub, nullptr},
        {"stack 1 of stack \"Main\"", sub, nullptr},
        {"stack \"Other\"", other, nullptr},
        {"card 2", two, two},
        {"card \"three\"", three, three},
        {"card id " + IdOf(three), three, three},
        {"this card", one, one},
        {"last card", three, three},
        {"card \"window\"", one, one},
        {"marked card 1", three, three},
        {"card 2 of background 1", two, two},
        {"card 1 of stack \"Sub\"", s1, s1},
        {"background \"Bg\"", bg, nullptr},
        {"button 1", inner, one},
        {"button 2", b1, one},
        {"card button 1", b1, one},
        {"bg button 1", inner, one},
        {"button \"Inner\" of group 1", inner, one},
        {"group 1 of card 2", bg, two},
        {"button id " + IdOf(inner) + " of card 2", inner, two},
        {"button 2 of card 3", third2, three},
        {"control 1 of card \"Three\"", third1, three},
        {"button \"SubButton\" of card 1 of stack 1 of stack \"Main\"", sub_button, s1},
        {"button \"Far\" of card 1 of stack \"Other\"", far, o1},
        {"me", one, nullptr},
        {"button 1 of me", inner, one},
        // "the" before the parts.
        {"the next card", two, two},
        {"the last card", three, three},
        {"the second button", b1, one},
        {"the last button of the next card", inner, two},
        {"the first marked card", three, three},
        {"the me", one, nullptr},
        {"the owner of me", stack, nullptr},
        {"the owner of the first button", bg, one},
        {"the owner of the owner of button 1 of the last card", stack, three},
        // A control no card shows is found in its stack, meant on no card.
        {"button id " + IdOf(third1), third1, nullptr},
    };
    for (const Case& c : cases) {
        QVChunk* chunk = Parse(c.text);
        QVObjectRef ref;
        EXPECT_TRUE(chunk->Resolve(*context, ref, true)) << c.text << " " << FirstError();
        EXPECT_EQ(ref.object, c.object) << c.text << ": " << Name(ref.object);
        uint32_t card_id = c.card != nullptr ? c.card->GetId() : 0;
        EXPECT_EQ(ref.part_id, card_id) << c.text;
        delete chunk;
    }
}

TEST_F(ChunkObjectsTest, WhatIsMissingFailsWithItsCode) {
    struct Case {
        std::string text;
        const char* code;
    } cases[] = {
        {"card 9", "88"},
        {"card \"Nine\"", "88"},
        {"recent card", "88"},
        {"stack \"Nope\"", "91"},
        {"stack id 77", "91"},
        {"stack 3 of stack \"Main\"", "91"},
        {"button 9", "89"},
        {"field 1", "89"},
        {"audioClip 1", "89"},
        {"videoClip \"Film\"", "89"},
        {"group 4", "87"},
        {"background 2", "87"},
        // With a card part only the card is searched.
        {"button id " + IdOf(third1) + " of card 1", "89"},
        {"button 2 of stack \"Other\"", "89"},
    };
    for (const Case& c : cases) {
        QVChunk* chunk = Parse(c.text);
        QVObjectRef ref;
        EXPECT_FALSE(chunk->Resolve(*context, ref, true)) << c.text;
        EXPECT_EQ(ref.object, nullptr) << c.text;
        EXPECT_EQ(FirstError(), c.code) << c.text;
        delete chunk;
    }
    // Without a default stack nothing is found from it.
    QVObjectHandleClear(gQVDefaultStack);
    QVChunk* chunk = Parse("card 1");
    QVObjectRef ref;
    EXPECT_FALSE(chunk->Resolve(*context, ref, true));
    EXPECT_EQ(FirstError(), "91");
    delete chunk;
}

TEST_F(ChunkObjectsTest, Counts) {
    struct Case {
        const char* text;  // none: the default stack
        uint32_t kind;
        uint32_t outer_kind;
        uint32_t expected;
    } cases[] = {
        {nullptr, kQVChunkKindCard, 0, 3},
        {nullptr, kQVChunkKindMarkedCards, 0, 1},
        {nullptr, kQVChunkKindButton, 0, 3},
        {nullptr, kQVChunkKindBackground, 0, 1},
        {"stack \"Sub\"", kQVChunkKindCard, 0, 1},
        {"stack \"Main\"", kQVChunkKindStack, 0, 1},
        {"card 1", kQVChunkKindButton, 0, 3},
        {"card 1", kQVChunkKindButton, kQVChunkKindCard, 2},
        {"card 1", kQVChunkKindButton, kQVChunkKindBackground, 1},
        {"card 3", kQVChunkKindControl, 0, 2},
        // A group does not count itself.
        {"group 1", kQVChunkKindControl, 0, 1},
        {"group 1", kQVChunkKindGroup, 0, 0},
        {"group 1", kQVChunkKindMarkedCards, 0, 0},
        {"card 2", kQVChunkKindField, 0, 0},
    };
    for (const Case& c : cases) {
        QVChunk* chunk = c.text != nullptr ? Parse(c.text) : new QVChunk(false);
        uint32_t count = 99;
        EXPECT_TRUE(chunk->Count(*context, c.kind, c.outer_kind, count))
            << (c.text != nullptr ? c.text : "") << " " << FirstError();
        EXPECT_EQ(count, c.expected) << (c.text != nullptr ? c.text : "") << " " << c.kind;
        delete chunk;
    }
    QVChunk* chunk = Parse("stack \"Nope\"");
    uint32_t count;
    EXPECT_FALSE(chunk->Count(*context, kQVChunkKindCard, 0, count));
    EXPECT_EQ(FirstError(), "91");
    delete chunk;
}

}  // namespace
