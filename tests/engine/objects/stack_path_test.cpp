// The card's, the stack's and the dispatcher's places in the message path, over real stacks,
// cards, groups and buttons.
#include <gtest/gtest.h>

#include "engine/objects/message_path.h"
#include "engine/objects/parent_script.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Sends messages from cards and buttons and checks which objects hear them and in what order.
// Objects get scripts from Logs that append a word to the global gLog, so the text returned by Log
// is the route the message took; a handler that passes lets it travel on, and one that does not
// ends it. The result of SendMessage is 1 for handled, 8 for passed to the end and 10 when no
// handler was met. gLog lasts between sends, so ClearLog comes before each.
class StackPathTest : public CardTest {
protected:
    static void SetScript(QVObject* object, const std::string& script) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(script.c_str(), text.Out()));
        object->SetScriptString(text);
    }
    // Builds a handler that logs its word and then passes or stops. The space added after the word
    // separates the entries, which is why expected routes end in one, as in "card upper lower ".
    static std::string Logs(const char* message, const char* word, bool pass) {
        std::string text =
            std::string("on ") + message + "\n  global gLog\n  put \"" + word + " \" after gLog\n";
        if (pass) text += std::string("  pass ") + message + "\n";
        return text + "end " + message + "\n";
    }
    static std::string Log() {
        QVVariable* log;
        // A question mark tells a global that could not be reached apart from one that is empty,
        // unset or not a string.
        if (!QVVariableEnsureGlobal(QVNAME("gLog"), log)) return "?";
        QVValueRef value = log->GetValueRef();
        if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "";
        std::string text;
        auto string = static_cast<QVStringRef>(value);
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += char(QVStringGetCharAtIndex(string, i));
        return text;
    }
    static void ClearLog() {
        QVVariable* log;
        if (QVVariableEnsureGlobal(QVNAME("gLog"), log)) log->ClearValue();
    }
};

TEST_F(StackPathTest, BackgroundGroupsTopmostFirstSkippingPlainGroupsAndThePasser) {
    QVCard* card = AddCard(stack, "One");
    QVGroup* lower = Place(card, Background(new QVGroup), "Lower");
    // Has a script but is no background, so its word must never turn up in the log.
    QVGroup* plain = Place(card, new QVGroup, "Plain");
    QVGroup* upper = Place(card, Background(new QVGroup), "Upper");
    QVButton* loose = Place(card, new QVButton, "Loose");
    QVButton* inside = PlaceIn(upper, new QVButton, "Inside", stack);
    SetScript(lower, Logs("tap", "lower", false));
    SetScript(plain, Logs("tap", "plain", false));
    SetScript(upper, Logs("tap", "upper", true));
    SetScript(card, Logs("tap", "card", true));
    SetScript(stack, Logs("tap", "stack", false));

    // A background that passes and the next that handles: handled.
    ClearLog();
    // The button has no script and the card passes. Of the backgrounds upper is topmost and
    // passes, plain is skipped, and lower handles the message, so the stack is not reached.
    EXPECT_EQ(loose->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "card upper lower ");

    // The group a message came up through is not asked again.
    ClearLog();
    // Here upper hears the message first, as the button's owner, and the walk over the backgrounds
    // after the card leaves it out.
    EXPECT_EQ(inside->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "upper card lower ");

    // A background's pass with nothing after it stays a pass.
    SetScript(lower, "");
    SetScript(stack, "");
    ClearLog();
    // The last handler to run passed, so the result is 8 and not the 10 of a message nobody heard.
    EXPECT_EQ(loose->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    EXPECT_EQ(Log(), "card upper ");
}

// The walk remembers that a card shows no group; a group placed or shown afterwards hears the
// next message all the same, and a closed card keeps no handle the walk took.
TEST_F(StackPathTest, BackgroundGroupsPlacedAfterAMessageHearTheNext) {
    QVCard* card = AddCard(stack, "One");
    ASSERT_EQ(card->GetOpenCount(), 0u);
    QVButton* loose = Place(card, new QVButton, "Loose");
    Place(card, new QVButton, "Other");
    SetScript(card, Logs("tap", "card", true));
    // The pointers form a ring, so the loop tests the head first and stops on coming back to it.
    // The card must hold at least one control, or there would be no head to start from.
    auto unbound = [&] {
        QVObjectPointer* head = card->GetObjectPointers();
        QVObjectPointer* pointer = head;
        do {
            if (pointer->IsBound()) return false;
            pointer = pointer->Next();
        } while (pointer != head);
        return true;
    };
    // Cleared beforehand, so a bound pointer found later can only come from the message walk.
    card->UnbindObjectPointers();
    // The first round finds out that there is no background and the second relies on what was
    // remembered; neither may leave a pointer bound.
    for (int round = 0; round < 2; ++round) {
        ClearLog();
        EXPECT_EQ(loose->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
        EXPECT_EQ(Log(), "card ");
        EXPECT_TRUE(unbound()) << round;
    }
    QVGroup* placed = Place(card, Background(new QVGroup), "Placed");
    SetScript(placed, Logs("tap", "placed", true));
    // Placing the group may have bound its pointer, so the slate is cleared again before the walk
    // is checked.
    card->UnbindObjectPointers();
    ClearLog();
    EXPECT_EQ(loose->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    // Had the card kept its earlier finding of no groups, the log would end after "card ".
    EXPECT_EQ(Log(), "card placed ");
    EXPECT_TRUE(unbound());
    // A group shown again under another id is looked for again.
    uint32_t id = stack->AllocateObjectId();
    // Comes before SetId, because the old id is read from the group itself. Afterwards the card's
    // entry and the group carry the same new id.
    card->RenumberControl(placed->GetId(), id);
    placed->SetId(id);
    ClearLog();
    EXPECT_EQ(loose->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    EXPECT_EQ(Log(), "card placed ");
}

TEST_F(StackPathTest, AMainStackSkipsTheFirstMainStackASubstackDoesNot) {
    QVStack* second = NewMainStack("Second");
    QVStack* sub = nullptr;
    ASSERT_TRUE(QVStackCreate(sub));
    EXPECT_TRUE(sub->SetNameCString("Sub"));
    // As a substack it reaches the main stack through its owner, so "main" is logged once.
    stack->AppendSubstack(sub);
    QVCard* second_card = AddCard(second, "S");
    QVCard* sub_card = AddCard(sub, "U");
    SetScript(stack, Logs("tap", "main", true));
    SetScript(second, Logs("tap", "second", true));
    SetScript(sub, Logs("tap", "sub", true));
    ClearLog();
    // The second main stack passes and the first one has a script, yet it hears nothing: the
    // message goes from a main stack straight to the dispatcher.
    EXPECT_EQ(second_card->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    EXPECT_EQ(Log(), "second ");
    ClearLog();
    EXPECT_EQ(sub_card->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    EXPECT_EQ(Log(), "sub main ");
}

TEST_F(StackPathTest, TheDispatcherEndsThePathWithLibrariesAndBackScripts) {
    QVStack* library = NewMainStack("Library");
    QVCard* card = AddCard(stack, "One");
    QVButton* button = Place(card, new QVButton, "Go");
    QVButton* back = Place(card, new QVButton, "Back");
    SetScript(library, Logs("tap", "library", true));
    SetScript(back, Logs("tap", "back", false));
    ASSERT_TRUE(QVLibraryStacksStart(library));
    // The argument false puts the script into the list of back scripts.
    ASSERT_TRUE(QVMessagePathInsertScript(back, false));
    ClearLog();
    // The button, its card and its stack have no scripts, so the message runs through to the
    // dispatcher. The library is asked first and passes, then the back script handles it.
    EXPECT_EQ(button->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "library back ");
    QVAutoStringRef list;
    ASSERT_TRUE(QVLibraryStacksList(list.Out()));
    EXPECT_EQ(CardTest::Name(library), "Library");
}

// An entry holds its object's handle: a stack's destructor deletes its controls without telling
// anyone, and a back script among them is never reached again.
TEST_F(StackPathTest, ABackScriptFreedWithItsStackIsNotReached) {
    QVStack* other = NewMainStack("Other");
    QVCard* other_card = AddCard(other, "O");
    QVButton* back = Place(other_card, new QVButton, "Back");
    SetScript(back, Logs("tap", "back", false));
    ASSERT_TRUE(QVMessagePathInsertScript(back, false));
    // Taken out of the dispatcher before the delete, so that no later search meets the freed
    // stack.
    QVDispatcherGet()->RemoveStack(other);
    delete other;
    QVCard* card = AddCard(stack, "One");
    ClearLog();
    // The entry still exists but its object is gone, so it is passed over and no handler is met.
    EXPECT_EQ(card->SendMessage(QVNAME("tap"), nullptr, true, false, false), 10u);
    EXPECT_EQ(Log(), "");
    QVMessagePurgeRemovedScripts();
    // The dead entry was the only one, so the purge leaves an empty list.
    EXPECT_EQ(gQVBackScripts, nullptr);
}

TEST_F(StackPathTest, BehavioursResolveThroughTheStackLayer) {
    QVCard* card = AddCard(stack, "One");
    QVButton* behavior = Place(card, new QVButton, "Behavior");
    QVButton* user = Place(card, new QVButton, "User");
    SetScript(behavior, Logs("tap", "behavior", false));
    // The reference is an id and a stack name, so finding the behavior depends on looking up the
    // stack "Main".
    ASSERT_TRUE(user->SetBehaviorReference(behavior->GetId(), QVNAME("Main")));
    ClearLog();
    // The user button has no script of its own; the behavior's handler answers in its place and
    // does not pass, hence 1.
    EXPECT_EQ(user->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "behavior ");
    EXPECT_EQ(user->GetBehaviorParentScript()->GetObject(), behavior);
}

TEST_F(StackPathTest, TheEffectiveTool) {
    QVCard* card = AddCard(stack, "One");
    QVButton* button = Place(card, new QVButton, "Go");
    // Closed, every tool but help is browse.
    gQVCurrentTool = 16;
    EXPECT_EQ(stack->GetEffectiveTool(button), 1u);
    gQVCurrentTool = 10;
    EXPECT_EQ(stack->GetEffectiveTool(button), 10u);
    // The tool is a global, so it goes back to browse for the tests that follow.
    gQVCurrentTool = 1;
}

TEST_F(StackPathTest, FindingStacksByName) {
    QVStack* sub = nullptr;
    ASSERT_TRUE(QVStackCreate(sub));
    EXPECT_TRUE(sub->SetNameCString("Sub"));
    stack->AppendSubstack(sub);
    QVStack* second = NewMainStack("Second");
    // The search ignores case and, started from one main stack, also finds the substack of
    // another.
    EXPECT_EQ(second->FindStackByName(QVNAME("sub")), sub);
    // Starting from a substack, the search reaches main stacks other than its owner.
    EXPECT_EQ(sub->FindStackByName(QVNAME("Second")), second);
    EXPECT_EQ(stack->FindStackByName(QVNAME("Main")), stack);
    EXPECT_EQ(stack->FindStackByName(QVNAME("None")), nullptr);
    EXPECT_EQ(stack->FindStackByString(QVSTR("SECOND")), second);
}

}  // namespace
