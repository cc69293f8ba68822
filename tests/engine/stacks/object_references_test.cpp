// Object references over a stack read back from its file: the special objects, the card named
// "window", recent and marked cards, groups found stack-wide by id; stack data; marking,
// relayering and creating objects with the messages they send.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "engine/controls/interface.h"
#include "engine/objects/templates.h"
#include "engine/script/chunk.h"
#include "engine/script/handler.h"
#include "engine/script/interface_calls.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/stack_loading.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

namespace fs = std::filesystem;

// Narrows each character to one char, so comparisons hold for plain ASCII text; a null string
// gives "" because the loop condition tests for null before asking for the length.
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// A plain TEST without the fixture, so it starts and ends the library itself around the loop.
TEST(StackDataTest, TellsStackDataFromText) {
    const std::string header = "#!/bin/sh\n# Quovane 2.4 stack\n";
    // The cases sit on the edges of the rule. The eight characters "ZORQ8100" alone are refused
    // and a ninth makes them data; letter case counts there. A script line needs its quoted name
    // closed and nothing more on that line, while leading blanks or a byte order mark before it
    // are accepted.
    const struct Case {
        std::string text;
        bool data;
    } cases[] = {
        {"ZORQ8100", false},
        {"ZORQ81000", true},
        {"zorq81000", false},
        {"script \"Lib\"", true},
        {"script \"Lib\"\non mouseUp\nend mouseUp", true},
        {"script \"Lib\" with more", false},
        {"  script \"Lib\"", true},
        {"script Lib", false},
        {"\xEF\xBB\xBFscript \"L\"", true},
        {"\xEF\xBB\xBFscript \"", false},
        {header, true},
        // The marker counts only inside the header that begins the file.
        {"#!" + std::string(300, ' ') + "# Quovane 2.4", false},
        {"a note about # Quovane 2.4 stacks", false},
        {"go to stack \"# Quovane \"", false},
    };
    ASSERT_TRUE(QVInitialize());
    for (const Case& c : cases) {
        QVAutoStringRef text;
        // The size is passed along with the bytes, and each byte becomes one native character, so
        // the byte order mark reaches the check as three characters.
        ASSERT_TRUE(QVStringCreateWithNativeChars(c.text.data(), c.text.size(), text.Out()));
        EXPECT_EQ(QVInterfaceTextIsStackFile(text), c.data) << c.text;
    }
    // Each string was released at the end of its pass through the loop, before the library goes
    // down.
    QVFinalize();
}

// Fix, read back from its file: card One (background Bg holding Inner, then B1 and B2), Two
// (showing Bg), Three (marked, holding the group Far with Deep), and the substack Kid, with One
// current and Fix the default stack.
class ObjectReferencesTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before its objects are used.
        if (HasFatalFailure()) return;
        // The cards, marks and substack go through the stack-file writer and reader; the
        // controls, whose records come with their classes, are placed afterwards.
        // The first main stack is the program's own and is never saved.
        stack = NewMainStack("Fix");
        AddCard(stack, "One");
        AddCard(stack, "Two");
        // Three is the one card marked before saving, so "marked card 1" also shows that the mark
        // came through the file.
        AddCard(stack, "Three")->SetFlags(true, kQVCardFlagMarked);
        QVStack* kid = nullptr;
        ASSERT_TRUE(QVStackCreate(kid));
        EXPECT_TRUE(kid->SetNameCString("Kid"));
        // The substack takes its id from the main stack's counter. The creation test expects the
        // next free id to be 1012, so another object here that draws from this counter would shift
        // the ids written there.
        kid->SetId(stack->AllocateObjectId());
        stack->AppendSubstack(kid);
        AddCard(kid, "K1");
        // Process id and test name go into the directory name, so tests running at the same time
        // in separate processes do not share a file.
        root_ = fs::temp_directory_path() /
                ("zq-references-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run with the same process id would otherwise still hold
        // its file.
        fs::remove_all(root_);
        fs::create_directories(root_);
        QVAutoStringRef path;
        ASSERT_TRUE(QVStringCreateWithCString((root_ / "fix.qv").string().c_str(), path.Out()));
        ASSERT_EQ(QVDispatcherSaveStack(stack, path, 8100), 0u);
        // The stack that was built is destroyed before the file is read, so what the tests look at
        // comes from the reader, and no second stack called "Fix" is around to be found by name.
        QVDispatcherGet()->DestroyStack(stack, true);
        stack = nullptr;
        ASSERT_EQ(QVStackLoadFile(path, stack), 0u);
        ASSERT_EQ(Name(stack), "Fix");

        QVCard* one = Card(1);
        // Bg is placed on One and made a background before it is shown on Two as well. Both cards
        // then share one group, which is why "button "Inner" of card 2" finds the button put in
        // here.
        QVGroup* bg = Background(Place(one, new QVGroup, "Bg"));
        PlaceIn(bg, new QVButton, "Inner", stack);
        Place(one, new QVButton, "B1");
        Place(one, new QVButton, "B2");
        Card(2)->AppendControl(bg);
        QVGroup* far = Place(Card(3), new QVGroup, "Far");
        PlaceIn(far, new QVButton, "Deep", stack);
        // One has to be current, and Fix the default stack, for references that name no card or
        // stack, such as "button "B1"", to find the controls above.
        EXPECT_TRUE(stack->SetCurrentCard(one, false, false));
        QVObjectHandleAssign(gQVDefaultStack, stack);
        context = new QVExecContext;
        // References relative to the running object, such as "the owner of this stack", start from
        // card One.
        context->SetObject(one);
        // Errors noted during the setup would otherwise be taken for the first error of the test.
        gQVExecErrors->Clear();
    }
    void TearDown() override {
        // Deleting null does nothing, so this also holds when SetUp stopped before making the
        // context.
        delete context;
        CardTest::TearDown();
        fs::remove_all(root_);
    }

    // The caller owns the chunk and must delete it. A parse failure is reported but not fatal, so
    // a chunk comes back in that case too. It is used after the tokenizer and the string have
    // gone.
    QVChunk* Parse(const std::string& text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithNativeChars(text.c_str(), text.size(), string.Out()));
        QVTokenizer tokenizer;
        EXPECT_TRUE(tokenizer.InitForContext(*context, string));
        auto chunk = new QVChunk(false);
        EXPECT_EQ(chunk->Parse(tokenizer, false), 1u) << text;
        return chunk;
    }

    // The short name of what the text names, or "error" and the first error code.
    std::string Resolve(const std::string& text) {
        QVChunk* chunk = Parse(text);
        QVObjectRef ref;
        bool resolved = chunk->Resolve(*context, ref, true);
        // The chunk can go before the reference is read, since the object it names belongs to the
        // stack or the engine and not to the chunk.
        delete chunk;
        // The context serves the whole test, so its status is put back to normal before the next
        // reference is resolved.
        context->SetStatus(kQVExecStatusNormal);
        if (!resolved || ref.object == nullptr) return "error " + FirstErrorCode();
        gQVExecErrors->Clear();
        return Name(ref.object);
    }

    // Runs the statements in the card's context, "it" kept in a global afterwards: "" or the
    // first error code.
    std::string Run(const std::string& statements) {
        // gOut is emptied first and filled last, so a run that stops at an error leaves it empty
        // and not with the value of the run before.
        std::string script =
            "global gOut\nput empty into gOut\n" + statements + "\nput it into gOut";
        QVAutoStringRef text;
        EXPECT_TRUE(QVStringCreateWithNativeChars(script.c_str(), script.size(), text.Out()));
        gQVExecErrors->Clear();
        // The current card is looked up for each run: after "create card" has changed it, the next
        // statements run in the new card.
        uint32_t status = stack->GetCurrentCard()->DoScript(text, nullptr, false);
        std::string code = FirstErrorCode();
        // An error status without a code must not come back as "", which the callers read as
        // success.
        if (status == kQVExecStatusError && code.empty()) return "failed";
        return code;
    }

    // "it" at the end of the last run, or a global's value.
    std::string It(const char* global = "gOut") {
        // A global that does not exist and a value that cannot be made a string both give "", so a
        // caller that expects "" should check the result of Run as well.
        QVVariable* variable = QVVariableFindGlobalByCString(global);
        QVAutoStringRef text;
        if (variable == nullptr || !context->ConvertToString(variable->GetValueRef(), text.Out()))
            return "";
        return Plain(text);
    }

    // The object the text names, or none.
    QVObject* Resolved(const std::string& text) {
        QVChunk* chunk = Parse(text);
        QVObjectRef ref;
        bool resolved = chunk->Resolve(*context, ref, true);
        delete chunk;
        context->SetStatus(kQVExecStatusNormal);
        // The errors are dropped even on failure; the null result is the one sign of it, and a
        // later check does not meet the old code.
        gQVExecErrors->Clear();
        return resolved ? ref.object : nullptr;
    }

    // Numbers start at 1: for 3 the loop takes two steps. Zero must not be passed, because the
    // decrement would wrap around. The cards form a ring, so with three cards the number 4 comes
    // back to One.
    QVCard* Card(uint32_t number) {
        QVCard* card = stack->GetCards();
        while (--number != 0)
            card = static_cast<QVCard*>(card->next);
        return card;
    }

    // One digit for each card in stack order: "001" means that of three cards the last is marked,
    // which is how the fixture starts.
    std::string Marks() {
        std::string marks;
        QVRingListEach(stack->GetCards(), [&](QVCard* card) {
            marks += (card->GetFlags() & kQVCardFlagMarked) != 0 ? "1" : "0";
            // Returning true keeps the walk going to the next card.
            return true;
        });
        return marks;
    }

    // Made at the end of SetUp and deleted in TearDown; Parse, Resolve, It and Resolved share it.
    QVExecContext* context = nullptr;
    fs::path root_;
};

TEST_F(ObjectReferencesTest, ResolvesEachStepOrFailsWithItsCode) {
    const struct Case {
        std::string text;
        std::string outcome;
    } cases[] = {
        {"card \"window\"", "One"},
        {"card \"WINDOW\" of stack \"Fix\"", "One"},
        {"marked card 1", "Three"},
        {"the first marked card", "Three"},
        {"button \"Inner\" of card 2", "Inner"},
        {"stack \"Kid\"", "Kid"},
        {"card 1 of stack \"Kid\"", "K1"},
        {"the owner of card 1", "Fix"},
        {"the owner of stack \"Kid\"", "Fix"},
        // A main stack has no owner to name.
        {"the owner of stack \"Fix\"", "error 92"},
        {"the owner of this stack", "error 92"},
        {"the owner of button \"Deep\" of card 3", "Far"},
        {"the selectedObject", "error 92"},
        {"the menuObject", "error 92"},
        {"the topStack", "error 92"},
        {"the clickStack", "error 92"},
        {"menu 1", "error 87"},
        {"audioClip \"Tune\"", "error 89"},
        {"videoClip \"Film\"", "error 89"},
        {"recent card", "error 88"},
        {"marked card 2", "error 88"},
        // Stack data that does not load is no stack.
        {"stack \"ZORQ8100 not a stack\"", "error 91"},
        {"stack \"Nope\"", "error 91"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.text), c.outcome) << c.text;

    // A group no card of the current one shows is found in the stack by id.
    QVObject* far = Card(3)->GetObjectPointers()->Get();
    // The id is read from the object, so this part does not depend on how many ids the setup used.
    std::string far_id = std::to_string(far->GetId());
    EXPECT_EQ(Resolve("group id " + far_id), "Far");
    EXPECT_EQ(Resolve("group id " + far_id + " of card 2"), "Far");
    EXPECT_EQ(Resolve("group id 99999"), "error 87");

    // The templates are special objects too.
    QVChunk* chunk = Parse("the templateButton");
    // The template is compared by identity, so the reference is resolved here and not through
    // Resolve, which gives back a name.
    QVObjectRef ref;
    EXPECT_TRUE(chunk->Resolve(*context, ref, true));
    EXPECT_EQ(ref.object, QVTemplateGet(kQVTemplateButton));
    delete chunk;
}

TEST_F(ObjectReferencesTest, RecentIsThePreviousCardVisited) {
    // Three is recorded last and is also the current card, so the recent card is the one recorded
    // before it, Two. With nothing recorded the same words fail with 88, as the table of
    // references shows.
    gQVRecentCards->Record(Card(2));
    gQVRecentCards->Record(Card(3));
    EXPECT_TRUE(stack->SetCurrentCard(Card(3), false, false));
    EXPECT_EQ(Resolve("recent card"), "Two");
    EXPECT_EQ(Resolve("this card"), "Three");
}

TEST_F(ObjectReferencesTest, ThereIsAndExistsLeaveNoError) {
    const struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"there is a button \"B1\"", "true"},
        {"there is no button \"B1\"", "false"},
        {"there is a button \"Nope\"", "false"},
        {"there is not a card 9", "true"},
        {"there is a stack \"Nope\"", "false"},
        {"exists(card \"Three\")", "true"},
        {"exists(group 4 of card 1)", "false"},
        {"value(\"the short name of me\", card 2)", "Two"},
        {"value(\"\", card 2)", ""},
        {"the owner of button \"B1\"", "card \"One\""},
    };
    for (const Case& c : cases) {
        // The empty result is half of the check: the lookup of "Nope" fails inside the expression,
        // yet its error must not remain after the answer "false".
        EXPECT_EQ(Run(std::string("get ") + c.expression), "") << c.expression;
        EXPECT_EQ(It(), c.value) << c.expression;
    }
    // As a value the owner of a main stack is its empty owner property; as an object to look
    // into it is missing, as the resolver says.
    EXPECT_EQ(Run("get the owner of stack \"Fix\""), "");
    EXPECT_EQ(It(), "");
    EXPECT_EQ(Run("get the name of the owner of stack \"Fix\""), "92");
    EXPECT_EQ(Run("get the name of the owner of stack \"Kid\""), "");
    EXPECT_EQ(It(), "stack \"Fix\"");
    // The two codes come from different places: 618 from an expression that cannot be read, 88
    // from the card that does not exist.
    EXPECT_EQ(Run("get value(\"1 +\", card 1)"), "618");
    EXPECT_EQ(Run("get value(\"1\", card 9)"), "88");
}

TEST_F(ObjectReferencesTest, MarksCardsAndReportsTheErrors) {
    // The marks expected follow from "001" before each case. Marking where a condition holds adds
    // marks and takes none away: "is not "Two"" gives "101", "is "Two"" gives "011", and a false
    // condition leaves "001". The cases that fail leave the marks as they were.
    const struct Case {
        const char* statements;
        const char* error;
        const char* marks;
    } cases[] = {
        {"mark card 1", "", "101"},
        {"unmark card \"Three\"", "", "000"},
        {"mark all cards", "", "111"},
        {"unmark all cards", "", "000"},
        {"mark cards where the short name of this card is not \"Two\"", "", "101"},
        {"mark cards where false", "", "001"},
        {"unmark cards where false", "", "001"},
        {"mark cards where the short name of this card is \"Two\"", "", "011"},
        {"mark button \"B1\"", "297", "001"},
        {"mark cards where \"maybe\"", "298", "001"},
        {"mark card 9", "88", "001"},
    };
    for (const Case& c : cases) {
        // Marks are set again for each case, with Three alone marked, so no case depends on the
        // one before.
        for (uint32_t i = 1; i <= 3; ++i)
            Card(i)->SetFlags(i == 3, kQVCardFlagMarked);
        EXPECT_EQ(Run(c.statements), c.error) << c.statements;
        EXPECT_EQ(Marks(), c.marks) << c.statements;
    }
    // The condition ran on each card in turn; the current card is back.
    EXPECT_EQ(stack->GetCurrentCard(), Card(1));

    // Inside this test the name Parse now means this struct and hides the fixture's method.
    const struct Parse {
        const char* statement;
        const char* code;
    } parses[] = {
        {"mark", "232"},
        {"mark all", "232"},
        {"mark all bananas", "232"},
        {"mark where x", "232"},
        {"mark cards", "231"},
        {"mark cards of x", "235"},
        {"mark cards where", "230"},
        {"mark cards by", "233"},
        {"mark cards by finding", "234"},
        {"mark cards by finding \"x\" in", "228"},
        {"unmark cards by finding whole", "229"},
        {"mark card", "236"},
        {"relayer", "519"},
        {"relayer button 1 to middle", "520"},
        {"relayer button 1 to front", "521"},
        {"relayer button 1 to front of", "521"},
        {"resolve picture \"x\" relative to me", "534"},
        {"resolve image \"x\" to me", "535"},
        {"resolve image \"x\"", "535"},
    };
    // The code is looked for anywhere among the errors, since parsing may note several. The space
    // after it keeps a code from matching the beginning of a longer number.
    for (const Parse& p : parses)
        EXPECT_NE(ParseErrors(p.statement).find(std::string(p.code) + " "), std::string::npos)
            << p.statement << ": " << ParseErrors(p.statement);
}

TEST_F(ObjectReferencesTest, RelayersWithEveryCheck) {
    // One shows Bg (layer 1, holding Inner at layer 2), B1 (3) and B2 (4).
    const struct Case {
        // Layers count the controls inside groups too, so "after layer 4" means after B2 and gives
        // "Bg B2 B1". A statement that fails must leave the order untouched, hence "Bg B1 B2"
        // beside each code.
        const char* statement;
        const char* error;
        const char* order;  // the short names of card One's controls, bottom first
    } cases[] = {
        {"relayer button \"B2\" to back of card 1", "", "B2 Bg B1"},
        {"relayer button \"B2\" to front of this card", "", "Bg B1 B2"},
        {"relayer button \"B1\" before button \"Bg\"", "89", "Bg B1 B2"},
        {"relayer button \"B1\" before group \"Bg\"", "", "B1 Bg B2"},
        {"relayer button \"B2\" after group \"Bg\"", "", "Bg B2 B1"},
        {"relayer button \"B2\" layer 1", "", "B2 Bg B1"},
        {"relayer button \"B1\" after layer 4", "", "Bg B2 B1"},
        {"relayer button \"B1\" layer 0", "768", "Bg B1 B2"},
        {"relayer button \"B1\" layer 70000", "768", "Bg B1 B2"},
        {"relayer button \"B1\" to front of owner", "", "Bg B2 B1"},
        {"relayer card 1 before button \"B1\"", "770", "Bg B1 B2"},
        {"relayer button \"B1\" to front of button \"B2\"", "767", "Bg B1 B2"},
        {"relayer button \"B1\" before card 1", "774", "Bg B1 B2"},
        {"relayer button \"B1\" before control 1 of card 3", "771", "Bg B1 B2"},
        {"relayer button \"Nope\" before button 1", "89", "Bg B1 B2"},
        {"relayer button \"B1\" before button \"Nope\"", "89", "Bg B1 B2"},
        {"relayer group \"Bg\" to front of group \"Bg\"", "775", "Bg B1 B2"},
        // Into a group and out again.
        {"relayer button \"B2\" to front of group \"Bg\"", "", "Bg B1"},
        {"relayer button \"Inner\" to back of card 1", "", "Inner Bg B1 B2"},
    };
    // Lists the card's own controls and not those inside groups: B2 moved into Bg drops out of the
    // list, and Inner moved out of Bg appears in it.
    auto order = [&] {
        std::string names;
        QVCard* card = Card(1);
        QVObjectPointer* head = card->GetObjectPointers();
        QVObjectPointer* at = head;
        // The pointers form a ring whose head is both start and end, so the test comes after the
        // step; a test before it would stop at once. The card must have at least one control.
        do {
            if (!names.empty()) names += " ";
            names += Name(at->Get());
            at = at->Next();
        } while (at != head);
        return names;
    };
    const std::string start = order();
    ASSERT_EQ(start, "Bg B1 B2");
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.statement), c.error) << c.statement;
        EXPECT_EQ(order(), c.order) << c.statement;
        // Back to the start for the next case.
        Run("relayer group \"Bg\" to back of card 1");
        Run("relayer button \"B1\" to front of card 1");
        Run("relayer button \"B2\" to front of card 1");
        // After "Inner Bg B1 B2", sending Bg to the back gives "Bg Inner B1 B2", and bringing B1
        // and then B2 to the front keeps B1 below B2. Putting Inner back into Bg then leaves "Bg
        // B1 B2".
        Run("relayer button \"Inner\" to front of group \"Bg\"");
        // Fatal, because the layer numbers and orders of the later cases are worked out from this
        // start.
        ASSERT_EQ(order(), start) << "after " << c.statement;
    }
}

TEST_F(ObjectReferencesTest, CreatesObjectsWithTheirMessagesInOrder) {
    // The handlers sit in the stack script, where messages sent to its cards and controls arrive
    // when nothing nearer handles them. Each appends to gLog, so the text shows the order of the
    // messages. openCard and closeCard are handled too, so that an unexpected one would show up in
    // the log.
    stack->SetScriptString(QVSTR(
        "on newButton\nglobal gLog\nput \"newButton \" & the short name of the target after "
        "gLog\nend newButton\n"
        "on newGroup\nglobal gLog\nput \"newGroup \" after gLog\nend newGroup\n"
        "on newBackground\nglobal gLog\nput \"newBackground \" after gLog\nend newBackground\n"
        "on newCard\nglobal gLog\nput \"newCard \" & the short name of the target after gLog\nend "
        "newCard\n"
        "on openCard\nglobal gLog\nput \"openCard \" after gLog\nend openCard\n"
        "on closeCard\nglobal gLog\nput \"closeCard \" after gLog\nend closeCard\n"
        "on newField\nglobal gLog\nput \"newField \" after gLog\nend newField\n"));
    // The ids run on from 1012 in the order of the cases, so adding or moving a case changes the
    // ids of those after it. "button id 1012" in the log, where "Go" might be expected, shows that
    // the button had no name yet when newButton was sent.
    const struct Case {
        const char* statement;
        const char* log;
        const char* it;  // the start of the long id in "it"
    } cases[] = {
        {"create button \"Go\"", "newButton button id 1012", "button id 1012 of card id 1002"},
        {"create invisible field", "newField ", "field id 1013 of card id 1002"},
        {"create group in card 2", "newGroup newBackground ", "group id 1014 of card id 1003"},
        {"create card \"Four\"", "newCard card id 1015", "card id 1015 of stack"},
    };
    for (const Case& c : cases) {
        // The log is emptied in the same run that creates the object, so each case sees its own
        // messages only.
        ASSERT_EQ(Run(std::string("global gLog\nput empty into gLog\n") + c.statement), "")
            << c.statement;
        EXPECT_EQ(It("gLog"), c.log) << c.statement;
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test; the rest of the long id is left unchecked.
        EXPECT_EQ(It().rfind(c.it, 0), 0u) << c.statement << ": " << It();
    }
    // The name came after the message, and the card became current after the one it follows.
    EXPECT_EQ(Resolve("button \"Go\" of card 1"), "Go");
    EXPECT_EQ(Resolve("this card"), "Four");
    // The new card was put right after One, the current card at the time, so Two now has number 3.
    EXPECT_EQ(Resolve("card 2"), "Four");
    // The card is named because Four is current by now, while the field was made on One.
    EXPECT_EQ(Run("get the visible of field 1 of card 1"), "");
    EXPECT_EQ(It(), "false");

    const struct Failure {
        const char* statement;
        const char* error;
    } failures[] = {
        {"create card in button 1 of card 1", "131"},
        {"create button in stack \"Fix\"", "131"},
        {"create stack in button 1 of card 1", "131"},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(Run(f.statement), f.error) << f.statement;
    // With this flag set the stack refuses cards and controls alike with 134, a different code
    // from the 131 for a parent that cannot hold the object.
    stack->SetFlags(true, kQVStackFlagCantModify);
    EXPECT_EQ(Run("create card"), "134");
    EXPECT_EQ(Run("create button"), "134");
    stack->SetFlags(false, kQVStackFlagCantModify);
}

// Showing or hiding a control fits its group around its visible controls and margins again;
// with none visible it is the margins' 8 by 8 at its corner.
TEST_F(ObjectReferencesTest, AVisibilityChangeFitsTheGroupAgain) {
    // The cast is not checked at run time, so the text has to name a group.
    auto far = static_cast<QVGroup*>(Resolved("group \"Far\" of card 3"));
    QVObject* deep = Resolved("button \"Deep\" of card 3");
    ASSERT_NE(far, nullptr);
    ASSERT_NE(deep, nullptr);
    // The group is placed first: its children follow a move.
    far->SetRect(QVRectangle{0, 0, 300, 300});
    deep->SetRect(QVRectangle{10, 20, 30, 40});
    EXPECT_EQ(Run("set the visible of button \"Deep\" of card 3 to false"), "");
    QVRectangle fitted = far->GetRect();
    EXPECT_EQ(fitted.x, 0);
    EXPECT_EQ(fitted.y, 0);
    EXPECT_EQ(fitted.width, 8u);
    EXPECT_EQ(fitted.height, 8u);
    EXPECT_EQ(Run("set the visible of button \"Deep\" of card 3 to true"), "");
    // The rectangle fetched earlier is a copy and does not follow the group, so it is read again.
    fitted = far->GetRect();
    // The margins are 4 on each side: the button at 10,20 of 30 by 40 gives x 10 - 4 = 6, y 20 - 4
    // = 16, width 30 + 8 = 38 and height 40 + 8 = 48.
    EXPECT_EQ(fitted.x, 6);
    EXPECT_EQ(fitted.y, 16);
    EXPECT_EQ(fitted.width, 38u);
    EXPECT_EQ(fitted.height, 48u);
}

TEST_F(ObjectReferencesTest, CreatesStacksAndScriptOnlyStacks) {
    EXPECT_EQ(Run("create stack \"Made\""), "");
    EXPECT_EQ(It(), "stack \"Made\"");
    // Creating a stack does not make it the one that references without a stack start from.
    EXPECT_EQ(Resolve("this stack"), "Fix");
    EXPECT_EQ(Run("create script only stack \"Lib\""), "");
    EXPECT_EQ(It(), "stack \"Lib\"");
    EXPECT_EQ(Run("get the mainStacks"), "");
    // Main stacks are listed in the order they were made, with the program's own first; the
    // substack Kid is not among them.
    EXPECT_EQ(It(), "Main\nFix\nMade\nLib");
    EXPECT_EQ(Run("get the visible of stack \"Lib\""), "");
    EXPECT_EQ(It(), "false");
}

TEST_F(ObjectReferencesTest, ScreenAndStackQueries) {
    const struct Case {
        // The expected values belong to the display the tests run on, 1024 by 768, and the
        // screen's centre is half of each: 512,384.
        const char* expression;
        const char* value;
    } cases[] = {
        {"the screenRect", "0,0,1024,768"},
        {"the screenRects", "0,0,1024,768"},
        {"the screenLoc", "512,384"},
        {"the mainStacks", "Main\nFix"},
        {"line 1 of the colorNames", "AliceBlue"},
        {"the number of lines of the colorNames", "552"},
        {"the waitDepth", "0"},
        {"flushEvents(\"MOUSEUP\")", ""},
        {"flushEvents(\"nothing\")", ""},
        {"the topStack", ""},
        {"controlAtLoc(\"-500,-500\")", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("get ") + c.expression), "") << c.expression;
        EXPECT_EQ(It(), c.value) << c.expression;
    }
    // A word that is no known threshold fails with 748, while a number and "opaque pixels" are
    // accepted.
    EXPECT_EQ(Run("get intersect(button \"B1\", button \"B2\", \"half\")"), "748");
    EXPECT_EQ(Run("get intersect(button \"B1\", button \"B2\", 300)"), "");
    EXPECT_EQ(It(), "false");
    EXPECT_EQ(Run("get intersect(button \"B1\", button \"B1\", \"opaque pixels\")"), "");
    // An image that is not found gives an empty result and no error, but an id that is not a
    // number fails with 813.
    EXPECT_EQ(Run("resolve image \"nothing\" relative to card 1"), "");
    EXPECT_EQ(It(), "");
    EXPECT_EQ(Run("resolve image id \"x\" relative to card 1"), "813");
}

// The screens as rectangles: the one screen of this display, nothing past it, and a count that
// does not depend on the room given.
TEST_F(ObjectReferencesTest, ScreenRectanglesByIndex) {
    // The rectangle starts with ones, so values of 1024 and 768 can only have been written by the
    // call.
    QVRectangle rect = {1, 1, 1, 1};
    ASSERT_TRUE(QVInterfaceGetScreenRect(0, true, rect));
    EXPECT_EQ(rect.width, 1024);
    EXPECT_EQ(rect.height, 768);
    EXPECT_FALSE(QVInterfaceGetScreenRect(1, false, rect));
    // The call for a screen that does not exist returned false and left the rectangle of the first
    // screen in place.
    EXPECT_EQ(rect.width, 1024);
    // With no room given the call still returns the count, so a caller can ask for it first and
    // then supply the array.
    EXPECT_EQ(QVInterfaceGetScreenRects(false, false, nullptr, 0), 1u);
    QVRectangle rects[2] = {};
    EXPECT_EQ(QVInterfaceGetScreenRects(false, true, rects, 2), 1u);
    EXPECT_EQ(rects[0].height, 768);
    // The second entry keeps its zero, so nothing was written past the one screen.
    EXPECT_EQ(rects[1].height, 0);
}

TEST_F(ObjectReferencesTest, FunctionsNamingTheObjectsUnderThePointer) {
    const char* const queries[] = {"the mouseControl", "the mouseStack", "the clickStack",
                                   "the clickField",   "the foundField", "the selectedField",
                                   "the selectedImage"};
    // Nothing under the pointer, found or selected: each is empty, and naming it fails.
    for (const char* query : queries) {
        EXPECT_EQ(Run(std::string("get ") + query), "") << query;
        EXPECT_EQ(It(), "") << query;
    }
    // Reading the empty value is no error, but asking for a property of the object it should name
    // fails with 69.
    EXPECT_EQ(Run("get the name of the mouseControl"), "69");

    QVCard* one = Card(1);
    QVButton* b2 = static_cast<QVButton*>(Resolved("button \"B2\""));
    ASSERT_NE(b2, nullptr);
    // Puts B2 under the pointer without a real mouse event; the first argument passes the present
    // focus back in, so that stays as it was.
    one->SetFocusPointers(one->GetFocusedPointer(), nullptr, one->FindObjectPointer(b2));
    gQVDisplay->SetMouseStackAndLocation(stack, QVPoint{5, 5});
    gQVDisplay->SetClickStackAndLocation(stack, QVPoint{5, 5});
    const struct Case {
        // "control 4" is B2's layer on card One: Bg is 1, Inner 2, B1 3 and B2 4.
        const char* expression;
        const char* value;
    } cases[] = {
        {"the mouseControl", "control 4"},
        {"the name of the mouseControl", "button \"B2\""},
        {"the mouseStack", "Fix"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("get ") + c.expression), "") << c.expression;
        EXPECT_EQ(It(), c.value) << c.expression;
    }
    // The click stack by its long name, which for a stack read from a file names the file.
    EXPECT_EQ(Run("get the long name of stack \"Fix\""), "");
    // Kept in a variable because the next run replaces what It returns.
    std::string long_name = It();
    EXPECT_NE(long_name.find("fix.qv"), std::string::npos) << long_name;
    EXPECT_EQ(Run("get the clickStack"), "");
    EXPECT_EQ(It(), long_name);
    one->SetFocusPointers(one->GetFocusedPointer(), nullptr, nullptr);
    // The display is global and outlives this test, so it must not go on pointing at a stack that
    // TearDown destroys.
    gQVDisplay->SetMouseStackAndLocation(nullptr, QVPoint{0, 0});
    gQVDisplay->SetClickStackAndLocation(nullptr, QVPoint{0, 0});
}

}  // namespace
