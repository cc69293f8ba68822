// The engine's object references: the owner keeps the object's part and a main stack has none,
// templates by chunk kind, the open menu's object, the message target and the object of the last
// script error; each one missing is error 92.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/controls/button.h"
#include "engine/controls/interface.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/templates.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Builds one chain of owners, a button on a card in a main stack, so that each kind of reference
// has an object to find or to lack.
class SpecialObjectsTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would use a stack that may not exist.
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        button = Place(card, new QVButton, "b");
    }
    // The error list and the two object handles are globals that outlive the fixture. They are
    // cleared before the base tears down the objects they may refer to, and the list is tested
    // first because a failed SetUp may not have created it.
    void TearDown() override {
        if (gQVExecErrors != nullptr) gQVExecErrors->Clear();
        QVObjectHandleAssign(gQVErrorObject, nullptr);
        QVObjectHandleAssign(gQVOpenMenuObject, nullptr);
        CardTest::TearDown();
    }

    // The object found, or none with the error code raised.
    static QVObject* Resolved(bool (*resolve)(QVExecContext&, QVObjectRef&), uint32_t& r_code) {
        // A new context and an emptied list mean that any error seen afterwards was raised by this
        // call.
        QVExecContext context;
        gQVExecErrors->Clear();
        QVObjectRef ref;
        r_code = 0;
        if (resolve(context, ref)) return ref.object;
        EXPECT_EQ(ref.object, nullptr);
        EXPECT_TRUE(context.HasError());
        QVAutoStringRef errors;
        if (gQVExecErrors->CopyText(errors.Out())) {
            std::string text;
            for (uint32_t i = 0; i < QVStringGetLength(errors); ++i)
                text += char(QVStringGetCharAtIndex(errors, i));
            // The number is read from the start of the error text and ends at the first character
            // that isn't a digit. The code stays 0 when the object is found or the text can't be
            // copied.
            r_code = uint32_t(std::atoi(text.c_str()));
        }
        return nullptr;
    }

    QVCard* card = nullptr;
    QVButton* button = nullptr;
};

TEST_F(SpecialObjectsTest, TheObjectOfTheLastScriptError) {
    uint32_t code;
    EXPECT_EQ(Resolved(QVEngineResolveErrorObject, code), nullptr);
    EXPECT_EQ(code, uint32_t(kQVExecErrorChunkNoSpecialObject));
    // The handler fails when it runs, because "x" can't be added to a number.
    button->SetScriptString(QVSTR("on mouseUp\n  put 1 + \"x\" into t\nend mouseUp\n"));
    // Sent as from a script, the failure stays with the caller until it is reported.
    EXPECT_EQ(button->SendMessage(QVNAME("mouseUp"), nullptr, true, true, false),
              uint32_t(kQVExecStatusError));
    EXPECT_EQ(Resolved(QVEngineResolveErrorObject, code), button);
    // The button is taken off the card and out of the stack before it is deleted, so neither keeps
    // a pointer to it. The error object is not cleared by hand: the lookup below must notice by
    // itself that the object is gone.
    card->RemoveControl(button, true);
    stack->RemoveControl(button);
    delete button;
    button = nullptr;
    EXPECT_EQ(Resolved(QVEngineResolveErrorObject, code), nullptr);
    EXPECT_EQ(code, uint32_t(kQVExecErrorChunkNoSpecialObject));
}

TEST_F(SpecialObjectsTest, TheOpenMenusObject) {
    uint32_t code;
    EXPECT_EQ(Resolved(QVEngineResolveMenuObject, code), nullptr);
    // Set directly, without opening a menu, so only the lookup is tested.
    QVObjectHandleAssign(gQVOpenMenuObject, button);
    EXPECT_EQ(Resolved(QVEngineResolveMenuObject, code), button);
}

TEST_F(SpecialObjectsTest, TemplatesByChunkKind) {
    QVExecContext context;
    const struct {
        uint32_t kind;
        QVTemplateKind expected;
    } cases[] = {
        {kQVChunkSourceFirstTemplate, kQVTemplateButton},
        {kQVChunkSourceFirstTemplate + 1, kQVTemplateCard},
        {kQVChunkSourceLastTemplate, kQVTemplateStack},
    };
    for (const auto& test : cases) {
        QVObjectRef ref;
        EXPECT_TRUE(QVEngineResolveTemplate(context, test.kind, ref)) << test.kind;
        EXPECT_EQ(ref.object, QVTemplateGet(test.expected)) << test.kind;
    }
    // The values just below and just above the range. Each gets its own context, so an error left
    // by the first can't satisfy the check for the second.
    for (uint32_t outside :
         {uint32_t(kQVChunkSourceFirstTemplate - 1), uint32_t(kQVChunkSourceLastTemplate + 1)}) {
        QVExecContext failing;
        QVObjectRef ref;
        EXPECT_FALSE(QVEngineResolveTemplate(failing, outside, ref)) << outside;
        EXPECT_TRUE(failing.HasError()) << outside;
    }
}

TEST_F(SpecialObjectsTest, TheOwnerKeepsThePartAndAMainStackHasNone) {
    QVExecContext context;
    QVObjectRef ref;
    // The part number 7 must come through unchanged although the object goes from the button to
    // its card.
    ASSERT_TRUE(QVEngineResolveOwner(context, QVObjectRef{button, 7}, ref));
    EXPECT_EQ(ref.object, card);
    EXPECT_EQ(ref.part_id, 7u);
    ASSERT_TRUE(QVEngineResolveOwner(context, QVObjectRef{card, 0}, ref));
    EXPECT_EQ(ref.object, stack);
    // The main stack is the top of the chain, so the lookup fails and raises an error instead of
    // giving an empty reference as a success.
    EXPECT_FALSE(QVEngineResolveOwner(context, QVObjectRef{stack, 0}, ref));
    EXPECT_TRUE(context.HasError());
}

}  // namespace
