// Base properties that depend on the card an object is shown on: layer, number, and ids that
// must stay unique in the stack.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/redraw.h"
#include "engine/script/exec_context.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "foundation/memory_testing.h"
#include "foundation/string.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/watched_stack.h"

namespace {

// A button keeping one piece of per-card data, which records where it moves.
class CardDataButton : public QVButton {
public:
    void* GetCardData(uint32_t card_id, bool take) override {
        if (card_id != card || !take) return nullptr;
        moved_from = card_id;
        return &card;
    }
    void SetCardData(uint32_t card_id, void*) override {
        renumbered += std::to_string(moved_from) + ">" + std::to_string(card_id) + " ";
        card = card_id;
    }
    uint32_t card = 0;
    uint32_t moved_from = 0;
    std::string renumbered;
};

class CardPropertyTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        b1 = Place(card, new QVButton, "b1");
        f1 = Place(card, new QVField, "f1");
        b2 = Place(card, new QVButton, "b2");
        gQVExecErrors->Clear();
    }
    void TearDown() override {
        WatchedStack::Reset();
        CardTest::TearDown();
    }
    bool CreateStack(QVStack*& r_stack) override {
        r_stack = new (std::nothrow) WatchedStack;
        return r_stack != nullptr;
    }

    QVCard* card = nullptr;
    QVControl *b1, *f1, *b2;
};

TEST_F(CardPropertyTest, LayerAndNumber) {
    EXPECT_EQ(Get(b1, kQVPropertyLayer), "1");
    EXPECT_EQ(Get(b2, kQVPropertyLayer), "3");
    EXPECT_EQ(Get(b2, kQVPropertyNumber), "2");
    EXPECT_EQ(Get(f1, kQVPropertyNumber), "1");
    // The layer of the card named by the part.
    EXPECT_EQ(Get(b2, kQVPropertyLayer, card->GetId()), "3");
    EXPECT_EQ(Get(b2, kQVPropertyLayer, 4242), "error 88");

    // Only an open card moves its controls.
    EXPECT_EQ(Set(b1, kQVPropertyLayer, "top"), "error 345");
    card->Open();
    EXPECT_EQ(Set(b1, kQVPropertyLayer, "top"), "");
    EXPECT_EQ(Layers(card), "f1 b2 b1");
    EXPECT_EQ(Get(b1, kQVPropertyNumber), "2");
    EXPECT_EQ(Set(b1, kQVPropertyLayer, "Bottom"), "");
    EXPECT_EQ(Layers(card), "b1 f1 b2");
    EXPECT_EQ(Set(b1, kQVPropertyLayer, "0"), "error 345");
    // A card's layer is its number among the stack's cards.
    EXPECT_EQ(Set(card, kQVPropertyLayer, "1"), "");
    EXPECT_EQ(Get(card, kQVPropertyLayer), "1");
    card->Close();
}

TEST_F(CardPropertyTest, IdsStayUnique) {
    uint32_t counter = stack->GetId();
    EXPECT_EQ(Set(b1, kQVPropertyId, std::to_string(f1->GetId()).c_str()), "error 257");
    EXPECT_EQ(Set(b1, kQVPropertyId, std::to_string(card->GetId()).c_str()), "error 257");
    EXPECT_EQ(stack->GetId(), counter);

    // Above the counter: the counter follows, and the card's pointer names the new id.
    std::string high = std::to_string(counter + 10);
    EXPECT_EQ(Set(b1, kQVPropertyId, high.c_str()), "");
    EXPECT_EQ(b1->GetId(), counter + 10);
    EXPECT_EQ(stack->GetId(), counter + 10);
    EXPECT_TRUE(card->HasControlId(counter + 10));
    EXPECT_EQ(Get(b1, kQVPropertyLayer), "1");

    // A free id below the counter is taken as it is.
    EXPECT_EQ(Set(b2, kQVPropertyId, std::to_string(counter + 5).c_str()), "");
    EXPECT_EQ(stack->GetId(), counter + 10);
    EXPECT_EQ(Get(b2, kQVPropertyNumber), "2");
}

// A card's new id reaches the per-card data of every control of the stack, on any card.
TEST_F(CardPropertyTest, ACardsNewIdRenumbersPerCardData) {
    QVCard* other = AddCard(stack, "two");
    CardDataButton* here = Place(card, new CardDataButton, "here");
    CardDataButton* there = Place(other, new CardDataButton, "there");
    uint32_t old = card->GetId();
    here->card = old;
    there->card = old;
    std::string high = std::to_string(stack->GetId() + 1);
    ASSERT_EQ(Set(card, kQVPropertyId, high.c_str()), "");
    std::string expected = std::to_string(old) + ">" + high + " ";
    EXPECT_EQ(here->renumbered, expected);
    EXPECT_EQ(there->renumbered, expected);
    // A control's new id renumbers no card data.
    ASSERT_EQ(Set(here, kQVPropertyId, std::to_string(stack->GetId() + 1).c_str()), "");
    EXPECT_EQ(there->renumbered, expected);
}

// Every control inherits the card's text attributes, so setting one redraws the whole stack;
// a font that could not be set redraws nothing.
TEST_F(CardPropertyTest, TextAttributeSettersRedrawTheStack) {
    static int redraws;
    redraws = 0;
    WatchedStack::replace_redraw_all = [](QVObject*) { redraws += 1; };
    QVExecContext context;
    const uint16_t size = 18, height = 22;
    QVStringRef font = QVSTR("Courier");
    const struct {
        const char* what;
        void (*set)(QVCard*, QVExecContext&, const uint16_t*, const uint16_t*, QVStringRef);
    } cases[] = {
        {"size", [](QVCard* c, QVExecContext& x, const uint16_t* s, const uint16_t*,
                    QVStringRef) { c->SetTextSize(x, s); }},
        {"height", [](QVCard* c, QVExecContext& x, const uint16_t*, const uint16_t* h,
                      QVStringRef) { c->SetTextHeight(x, h); }},
        {"style", [](QVCard* c, QVExecContext& x, const uint16_t*, const uint16_t*,
                     QVStringRef) { c->SetTextStyle(x, 1); }},
        {"font", [](QVCard* c, QVExecContext& x, const uint16_t*, const uint16_t*,
                    QVStringRef f) { c->SetTextFont(x, &f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        redraws = 0;
        c.set(card, context, &size, &height, font);
        EXPECT_EQ(context.GetStatus(), kQVExecStatusNormal);
        EXPECT_EQ(redraws, 1);
    }
    // The font's name cannot be made: the set fails and nothing is redrawn.
    redraws = 0;
    QVStringRef other = QVSTR("Times");
    QVMemoryFailAllocation(1, true);
    card->SetTextFont(context, &other);
    QVMemoryFailAllocation(0, false);
    EXPECT_TRUE(context.HasError());
    EXPECT_EQ(redraws, 0);
    WatchedStack::Reset();
}

}  // namespace
