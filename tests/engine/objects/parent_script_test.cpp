// Behaviours: the registry's hash and table, resolving references, the order of behaviour
// handlers, chains and the script locals each user keeps.
#include <gtest/gtest.h>

#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "tests/engine/objects/path_fixture.h"

namespace {

// Checks the behaviour hash against fixed values, then runs behaviours on the tree that PathTest
// builds. Scripts append words to the global gLog, so the log's text shows which handlers ran and
// in what order. Some tests store a reference by id and stack name, which is resolved later, when
// a message is sent or ResolveBehavior is called. Others set the behavior property, which checks
// the target and refuses a bad one with an error code. Objects with the same behaviour share one
// registry entry, and each holds its own use of it, with its own variables. The last test drives
// the registry's table directly.
struct HashCase {
    uint32_t object_id;
    uint64_t stack_key;
    uint32_t hash;
};

// From tests/scripts/parent-script-hash, an implementation written apart from the engine's.
const HashCase kHashCases[] = {
    {0u, 0x0ull, 0x00000000u},
    {1u, 0x0ull, 0xce9cd198u},
    {1002u, 0x7f00deadbeefull, 0xaf7f1177u},
    {4294967295u, 0xffffffffffffffffull, 0xfd686477u},
    {128u, 0x8080808080808080ull, 0x169aa378u},
    {1010u, 0x55d2c3a41f80ull, 0x44d66ccdu},
};

// Input bytes are added as signed values, so a byte of 0x80 counts as -128. The rows with id 128
// and with keys full of high bytes fail if the bytes are read as unsigned; the rows for ids 0 and
// 1 with key 0 cannot show the difference.
TEST(ParentScriptHashTest, SignExtendedOneAtATime) {
    for (const HashCase& c : kHashCases)
        EXPECT_EQ(QVParentScriptHash(c.object_id, c.stack_key), c.hash)
            << c.object_id << " " << c.stack_key;
}

class BehaviorTest : public PathTest {
protected:
    // Both buttons are made through Make, which enters them in the list that the fixture's stacks
    // search, so ids 1010 and 1011 can be resolved in "Main".
    void SetUp() override {
        PathTest::SetUp();
        if (HasFatalFailure()) return;
        behavior_ = Make(kQVObjectKindButton, "Beh", 1010, card_);
        user_ = Make(kQVObjectKindButton, "User", 1011, card_);
    }
    // The pointers do not own: PathTest deletes the objects, and a test that destroys one early
    // must not use its pointer afterwards.
    KindObject* behavior_ = nullptr;
    KindObject* user_ = nullptr;
};

// The behaviour's before handler runs ahead of the object's own script and its after handler comes
// last. The behaviour's plain handler is reached because the own one passes; the before handler
// needs no pass for the message to go on.
TEST_F(BehaviorTest, BeforeOwnBehaviourAfter) {
    SetScript(behavior_, LogHandler("tap", "before", false, "before") +
                             LogHandler("tap", "behaviour") +
                             LogHandler("tap", "after", false, "after"));
    SetScript(user_, LogHandler("tap", "own", true));
    // The stack is named in lower case although it is called "Main", since the lookup ignores
    // case.
    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("main")));
    ClearLog();
    EXPECT_EQ(user_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "before own behaviour after ");
    EXPECT_EQ(user_->GetBehaviorParentScript()->GetObject(), behavior_);
    // Serving as a behaviour marks the object itself, not just the entry that refers to it.
    EXPECT_NE(behavior_->GetInternalBits() & kQVObjectInternalBehaviorScript, 0);
    EXPECT_TRUE(user_->HasMessageHandler(QVNAME("tap")));
}

// The own handler's pass holds when the behaviour has no handler of the message.
TEST_F(BehaviorTest, APassOfTheOwnHandlerHoldsThroughABehaviourWithoutHandler) {
    SetScript(behavior_, LogHandler("other", "x"));
    SetScript(user_, LogHandler("tap", "own", true));
    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("Main")));
    // 8 is the result of a pass. The behaviour has a script but no "tap", and that miss must not
    // replace the pass with a result of its own.
    EXPECT_EQ(user_->HandleSelf(kQVHandlerKindMessage, QVNAME("tap"), nullptr), 8u);
}

// The script's locals belong to the use, not to the shared entry. Starting from 10, the first
// object logs 11 and 12, and the second starts from 10 again and logs 11.
TEST_F(BehaviorTest, EachUserKeepsItsOwnScriptLocals) {
    SetScript(behavior_,
              "local sCount = 10\non tap\n  add 1 to sCount\n  global gLog\n"
              "  put sCount & \" \" after gLog\nend tap\n");
    KindObject* other = Make(kQVObjectKindButton, "Other", 1012, card_);
    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("Main")));
    ASSERT_TRUE(other->SetBehaviorReference(1010, QVNAME("Main")));
    // Both share one entry.
    EXPECT_EQ(user_->GetBehaviorParentScript(), other->GetBehaviorParentScript());
    ClearLog();
    user_->SendMessage(QVNAME("tap"), nullptr, true, false, false);
    user_->SendMessage(QVNAME("tap"), nullptr, true, false, false);
    other->SendMessage(QVNAME("tap"), nullptr, true, false, false);
    EXPECT_EQ(Log(), "11 12 11 ");

    QVAutoArrayRef uses;
    ASSERT_TRUE(user_->GetBehaviorParentScript()->ListUses(uses.Out()));
    // One use for each object, though the entry is the same.
    EXPECT_EQ(QVArrayGetCount(uses), 2u);

    // Compiled again, a local that stays keeps each user's value; a new one starts afresh.
    SetScript(behavior_,
              "local sNew = 5\nlocal sCount\non tap\n  add 1 to sCount\n"
              "  add 1 to sNew\n  global gLog\n  put sCount & \":\" & sNew & \" \" "
              "after gLog\nend tap\n");
    ClearLog();
    user_->SendMessage(QVNAME("tap"), nullptr, true, false, false);
    // sCount goes on from 12 to 13 although it has moved to second place and lost its initial
    // value, so locals are matched by name. sNew starts at 5 and is raised to 6.
    EXPECT_EQ(Log(), "13:6 ");
}

// A behaviour may have a behaviour. The own and middle handlers pass, so the message travels down
// to the base handler, which ends it with 1.
TEST_F(BehaviorTest, AChainOfThree) {
    KindObject* base = Make(kQVObjectKindButton, "Base", 1013, card_);
    SetScript(base, LogHandler("tap", "base"));
    SetScript(behavior_, LogHandler("tap", "middle", true));
    SetScript(user_, LogHandler("tap", "own", true));
    ASSERT_TRUE(behavior_->SetBehaviorReference(1013, QVNAME("Main")));
    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("Main")));
    ClearLog();
    EXPECT_EQ(user_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "own middle base ");
    QVParentScriptUse* use = user_->GetBehaviorUse();
    // Each link of the chain is a use hanging from the one before it, so the object's own use
    // leads to the base through the middle one.
    ASSERT_NE(use->GetChained(), nullptr);
    EXPECT_EQ(use->GetChained()->GetParentScript()->GetObject(), base);
    EXPECT_EQ(use->GetChained()->GetChained(), nullptr);
}

// Two behaviours naming each other make no endless chain.
TEST_F(BehaviorTest, BehavioursNamingEachOtherEndTheChain) {
    SetScript(behavior_, LogHandler("tap", "beh", true));
    SetScript(user_, LogHandler("tap", "user", true));
    // The plain reference call accepts a loop; ending it is left to the building of the chain. The
    // object itself is not entered a second time, so each word is logged once, and the result is 8
    // because both handlers pass.
    ASSERT_TRUE(behavior_->SetBehaviorReference(1011, QVNAME("Main")));
    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("Main")));
    ClearLog();
    EXPECT_EQ(user_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    EXPECT_EQ(Log(), "user beh ");
}

// The reference is an id and a stack name, not a pointer, so it survives its target and finds a
// new button with the same id at the next message.
TEST_F(BehaviorTest, AReCreatedBehaviourButtonIsFoundAgain) {
    SetScript(behavior_, LogHandler("tap", "first"));
    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("Main")));
    ClearLog();
    user_->SendMessage(QVNAME("tap"), nullptr, true, false, false);
    // Deletion is played out by hand: the button leaves its card's children, so that the card
    // keeps no stale pointer, and its references are cleared so that the entry sees null.
    std::erase(card_->children, behavior_);
    behavior_->ClearReferences();
    Destroy(behavior_);
    EXPECT_EQ(user_->GetBehaviorParentScript()->GetObject(), nullptr);
    KindObject* again = Make(kQVObjectKindButton, "Again", 1010, card_);
    SetScript(again, LogHandler("tap", "second"));
    user_->SendMessage(QVNAME("tap"), nullptr, true, false, false);
    EXPECT_EQ(Log(), "first second ");
}

// A reference that cannot serve still resolves with true, and its entry is marked blocked. The
// object's own script goes on working, and "own" appears once, not again as its own behaviour.
TEST_F(BehaviorTest, AReferenceToItselfOrToNothingIsBlocked) {
    SetScript(user_, LogHandler("tap", "own"));
    ASSERT_TRUE(user_->SetBehaviorReference(1011, QVNAME("Main")));
    EXPECT_TRUE(user_->ResolveBehavior());
    EXPECT_TRUE(user_->GetBehaviorParentScript()->IsBlocked());
    ClearLog();
    EXPECT_EQ(user_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "own ");

    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("No such stack")));
    EXPECT_TRUE(user_->ResolveBehavior());
    EXPECT_TRUE(user_->GetBehaviorParentScript()->IsBlocked());
}

// ---- The behavior property ------------------------------------------------------------------

class BehaviorPropertyTest : public BehaviorTest {
protected:
    void SetUp() override {
        BehaviorTest::SetUp();
        if (HasFatalFailure()) return;
        // Controls named by a text are meant on the current card.
        stack_->current_card = card_;
    }
    // "" when set, else "error" and the codes recorded. The text is read as a script of `me`
    // would read it.
    std::string Set(QVObject* object, QVObject* me, const char* text) {
        QVExecContext context;
        context.SetObject(me);
        QVExecValue value = QVExecValueEmpty();
        // The text is written straight into the value's member, which is why the kind is set
        // afterwards to match it.
        EXPECT_TRUE(
            QVStringCreateWithCString(text, reinterpret_cast<QVStringRef&>(value.valueref_value)));
        value.kind = kQVExecValueKindValueRef;
        // The error list is shared, so codes left by an earlier step would otherwise show up in
        // this result.
        gQVExecErrors->Clear();
        // A refusal can come as a false result or as an error in the context; either counts as not
        // set.
        bool set = object->SetProperty(context, 0, kQVPropertyBehavior, nullptr, false, value) &&
                   !context.HasError();
        std::string codes;
        std::string errors = ExecErrors();
        // Takes the part of each line before its first comma, so "673,0,0" adds " 673". The break
        // on a line without a newline is needed because npos + 1 wraps to 0 and would start the
        // walk over.
        for (size_t at = 0; at < errors.size(); at = errors.find('\n', at) + 1) {
            codes += " " + errors.substr(at, errors.find(',', at) - at);
            if (errors.find('\n', at) == std::string::npos) break;
        }
        gQVExecErrors->Clear();
        // Codes are returned after a success too, so an error recorded along the way still fails a
        // test that expects "".
        return set ? codes : "error" + codes;
    }
    // An object without a behaviour reads as an empty text, while a failed read or conversion
    // gives "error".
    std::string Get(QVObject* object) {
        QVExecContext context;
        QVExecValue value;
        if (!object->GetProperty(context, 0, kQVPropertyBehavior, nullptr, false, value))
            return "error";
        QVStringRef text = nullptr;
        if (!context.ConvertExecValue(value, kQVExecValueKindStringRef, &text)) return "error";
        std::string out = Text(text);
        QVValueRelease(text);
        return out;
    }
};

TEST_F(BehaviorPropertyTest, SetReadAndCleared) {
    SetScript(behavior_, LogHandler("tap", "behaviour"));
    SetScript(stack_, LogHandler("tap", "stack"));
    struct Case {
        const char* what;
        KindObject** object;
        // The text "me" means this object, so a row makes an object the behaviour by reading "me"
        // on its behalf.
        KindObject** me;
        const char* text;
        const char* result;
        const char* read;
    };
    // The rows build on one another. After "a stack", each refused row must leave the stack in
    // place, which is why the text read stays the same until the empty text clears it.
    const Case cases[] = {
        {"none yet", &user_, &user_, "", "", ""},
        {"a button", &user_, &behavior_, "me", "", "button id 1010 of stack \"Main\""},
        {"the same again", &user_, &behavior_, "me", "", "button id 1010 of stack \"Main\""},
        {"a stack", &user_, &stack_, "me", "", "stack \"Main\""},
        {"a card is no behaviour", &user_, &card_, "me", "error 673", "stack \"Main\""},
        {"a text naming nothing", &user_, &user_, "button 99", "error 673", "stack \"Main\""},
        {"no chunk at all", &user_, &user_, "me me", "error 673", "stack \"Main\""},
        {"itself", &user_, &user_, "me", "error 678", "stack \"Main\""},
        {"cleared", &user_, &user_, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(*c.object, *c.me, c.text), c.result) << c.what;
        EXPECT_EQ(Get(*c.object), c.read) << c.what;
    }
}

// The object has no script of its own here, so the logged word can come from nowhere but the
// behaviour just set.
TEST_F(BehaviorPropertyTest, TheNewBehaviourServesAtOnce) {
    SetScript(behavior_, LogHandler("tap", "behaviour"));
    ASSERT_EQ(Set(user_, behavior_, "me"), "");
    ClearLog();
    EXPECT_EQ(user_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "behaviour ");
    EXPECT_EQ(user_->GetBehaviorParentScript()->GetObject(), behavior_);
}

TEST_F(BehaviorPropertyTest, AChainLeadingBackIsACycle) {
    KindObject* base = Make(kQVObjectKindButton, "Base", 1013, card_);
    ASSERT_EQ(Set(user_, behavior_, "me"), "");
    ASSERT_EQ(Set(behavior_, base, "me"), "");
    // base -> user -> behaviour -> base
    EXPECT_EQ(Set(base, user_, "me"), "error 678");
    // The refused setting leaves nothing behind.
    EXPECT_EQ(Get(base), "");
    // Loops that do not reach the object end the walk.
    KindObject* loose = Make(kQVObjectKindButton, "Loose", 1014, card_);
    // Set past the property's check, this closes the loop base, user, behaviour, base. The walk
    // for the loose button goes round it without meeting that button, so it must stop by itself
    // and accept.
    ASSERT_TRUE(base->SetBehaviorReference(1011, QVNAME("Main")));
    EXPECT_EQ(Set(loose, base, "me"), "");
}

TEST_F(BehaviorPropertyTest, ABehaviourGivenABehaviourChangesItsUsersChains) {
    KindObject* base = Make(kQVObjectKindButton, "Base", 1013, card_);
    SetScript(base, LogHandler("tap", "base"));
    SetScript(behavior_, LogHandler("tap", "middle", true));
    // The user is joined to its behaviour before that one gets a behaviour of its own. The second
    // setting must therefore reach a chain that already exists, or "base" would be missing from
    // the log.
    ASSERT_EQ(Set(user_, behavior_, "me"), "");
    ASSERT_EQ(Set(behavior_, base, "me"), "");
    ClearLog();
    EXPECT_EQ(user_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "middle base ");
}

TEST_F(BehaviorPropertyTest, NotChangedWhileTheBehaviourRuns) {
    ASSERT_EQ(Set(user_, behavior_, "me"), "");
    // Marks the behaviour's script as running without sending a message. While it is, both
    // clearing and replacing it are refused with 898, and the mark must be taken back before the
    // test ends.
    behavior_->BeginScriptUse();
    EXPECT_EQ(Set(user_, user_, ""), "error 898");
    EXPECT_EQ(Set(user_, stack_, "me"), "error 898");
    // Naming the running behaviour again changes nothing, so it is no error.
    EXPECT_EQ(Set(user_, behavior_, "me"), "");
    behavior_->EndScriptUse();
    EXPECT_EQ(Get(user_), "button id 1010 of stack \"Main\"");
}

// The copy has its use at once, without a message being sent, but none of the variables of the
// original, whose values are its own.
TEST_F(BehaviorTest, ACopyUsesTheSameEntryWithoutVariables) {
    ASSERT_TRUE(user_->SetBehaviorReference(1010, QVNAME("Main")));
    KindObject copy(*user_);
    ASSERT_NE(copy.GetBehaviorUse(), nullptr);
    EXPECT_EQ(copy.GetBehaviorParentScript(), user_->GetBehaviorParentScript());
    EXPECT_EQ(copy.GetBehaviorUse()->GetVariableCount(), 0u);
}

TEST_F(BehaviorTest, TheTableGrowsAtTheEntryPastItsBucketsAndShrinksBack) {
    std::vector<QVParentScriptUse*> uses;
    // Distinct ids give distinct entries, and no object with these ids need exist for that. Id n
    // is kept at index n - 1, so uses[699] below belongs to id 700.
    for (uint32_t id = 1; id <= 1024; ++id)
        uses.push_back(QVParentScriptAcquire(user_, id, QVNAME("Main")));
    // As many entries as buckets still fit; entry 1025 doubles the table.
    EXPECT_EQ(QVParentScriptTableGetBucketCount(), 1024u);
    uses.push_back(QVParentScriptAcquire(user_, 1025, QVNAME("Main")));
    EXPECT_EQ(QVParentScriptTableGetBucketCount(), 2048u);
    EXPECT_EQ(QVParentScriptTableGetCount(), 1025u);
    // Every entry is still found after the move.
    QVParentScriptUse* again = QVParentScriptAcquire(user_, 700, QVNAME("MAIN"));
    EXPECT_EQ(again->GetParentScript(), uses[699]->GetParentScript());
    // Gives back just the extra use; the entry stays because uses[699] still holds it.
    again->Release();
    // 640 entries: 640 * 16 / 2048 is 5; one fewer halves the table.
    while (QVParentScriptTableGetCount() > 640) {
        uses.back()->Release();
        uses.pop_back();
    }
    EXPECT_EQ(QVParentScriptTableGetBucketCount(), 2048u);
    // 639 * 16 is 10224, and divided by 2048 in whole numbers that is 4, below the 5 at which the
    // table keeps its size.
    uses.back()->Release();
    uses.pop_back();
    EXPECT_EQ(QVParentScriptTableGetBucketCount(), 1024u);
    // Looks up each entry left, to show that the move into fewer buckets lost none and made no
    // second entry for an id.
    for (QVParentScriptUse* use : uses)
        EXPECT_EQ(
            QVParentScriptAcquire(user_, use->GetParentScript()->GetObjectId(), QVNAME("Main"))
                ->GetParentScript(),
            use->GetParentScript());
    // The lookups above made uses of their own: release every use of each entry.
    for (QVParentScriptUse* use : uses) {
        // Read before any release, while the held use is sure to exist. The lookups' uses stand
        // ahead of the held one in the entry's list, so releasing the first until the held one
        // comes up removes the extras.
        QVParentScript* entry = use->GetParentScript();
        while (entry->GetFirstUse() != use)
            entry->GetFirstUse()->Release();
        use->Release();
    }
    // An entry goes with its last use, so an empty table shows that no use was left over.
    EXPECT_EQ(QVParentScriptTableGetCount(), 0u);
}

}  // namespace
