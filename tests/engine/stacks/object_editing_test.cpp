// Editing objects from scripts: cloning, copying and cutting into containers and onto the
// clipboard, pasting, deleting, grouping, shared groups, the flag commands, undo, save, revert
// and compact, with the messages each sends.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/objects/deletion_pool.h"
#include "engine/objects/selection.h"
#include "engine/platform/clipboard.h"
#include "engine/script/handler.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_loading.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

namespace fs = std::filesystem;

// A stack whose password was never given.
class LockedStack : public QVStack {
public:
    // Answering false here stands in for a real password, so the tests reach the refusals for
    // locked stacks without setting one.
    bool IsUnlocked() const override { return false; }
};

// The messages the fixture stack logs into gLog, each with the short name of its target.
constexpr const char* kLoggedMessages[] = {
    "newButton",    "newGroup",    "newBackground", "newCard",     "newStack",
    "deleteButton", "deleteGroup", "deleteCard",    "deleteStack", "deleteBackground",
};

// Edit: card One (B1, B2 and the group G holding Inner) and card Two (B3); Far: card F1; the
// locked stack Sealed with the button S on its card. Edit is the default stack and One its
// current card.
class ObjectEditingTest : public CardTest {
protected:
    // The order of creation matters because tests spell out ids. Cards One and Two come out as
    // 1002 and 1003, the five controls after them take the ids up to 1008, and so the first object
    // a test makes in Edit is 1009. An object added to Edit here shifts those expectations.
    void SetUp() override {
        CardTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        edit = NewMainStack("Edit");
        std::string script;
        // Builds one handler per message. For newButton with target B1 it appends "newButton B1;"
        // to gLog and then passes the message on, so logging does not swallow it.
        for (const char* message : kLoggedMessages)
            script += std::string("on ") + message + "\nglobal gLog\nput \"" + message +
                      " \" & the short name of the target & \";\" after gLog\npass " + message +
                      "\nend " + message + "\n";
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithNativeChars(script.data(), script.size(), text.Out()));
        edit->SetScriptString(text);
        one = AddCard(edit, "One");
        two = AddCard(edit, "Two");
        b1 = Place(one, new QVButton, "B1");
        // The fields are x, y, width and height, while scripts report left, top, right and bottom:
        // 10,20,40,30 reads back as "10,20,50,50". The clone and copy tests compare against these
        // numbers.
        b1->ApplyRect(QVRectangle{10, 20, 40, 30});
        Place(one, new QVButton, "B2");
        group = Place(one, new QVGroup, "G");
        PlaceIn(group, new QVButton, "Inner", edit);
        Place(two, new QVButton, "B3");
        EXPECT_TRUE(edit->SetCurrentCard(one, false, false));
        far = NewMainStack("Far");
        AddCard(far, "F1");
        // Put together by hand, with its own name, place in the dispatcher's list and owner,
        // because it has to be a LockedStack and not the plain stack NewMainStack gives.
        sealed = new LockedStack;
        EXPECT_TRUE(sealed->SetNameCString("Sealed"));
        QVDispatcherGet()->AppendStack(sealed);
        sealed->SetOwner(QVDispatcherGet()->GetStacks());
        Place(AddCard(sealed, "S1"), new QVButton, "S");
        QVObjectHandleAssign(gQVDefaultStack, edit);
        // The result is dropped on purpose: this call empties gLog, so that a test's first look at
        // the log does not include messages from building the fixture.
        Log();
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        root_ = fs::temp_directory_path() /
                ("zq-editing-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run under the same name would make the checks for a file
        // that was not written fail.
        fs::remove_all(root_);
        fs::create_directories(root_);
        // Codes left over from the setup would otherwise show up in the result of the first Run.
        gQVExecErrors->Clear();
    }
    void TearDown() override {
        // The mask is global and the save test ends with the disk bit still set, so it is reset
        // here, before the base class tears down, and does not carry over into the next test.
        gQVSecureModeMask = 0;
        CardTest::TearDown();
        fs::remove_all(root_);
    }

    // Runs the statements on the current card of Edit: "" or the execution error codes, each
    // followed by a space ("failed" for a failure without a code), without the 241 the run of
    // the text adds after a failure; "it" is kept in gIt.
    std::string Run(const std::string& statements) {
        // gIt is emptied first because a failing statement ends the run before the last line
        // copies "it". It() then gives "" and not the value of an earlier run.
        return RunForErrorCodes(edit->GetCurrentCard(), "global gLog, gIt\nput empty into gIt\n" +
                                                            statements + "\nput it into gIt");
    }

    std::string It() { return Global("gIt"); }

    // The value of the expression, or "error" and the codes.
    std::string Eval(const std::string& expression) {
        // This goes through Run and so overwrites gIt. A test that needs "it" from an earlier
        // command has to call It() before its next Eval.
        std::string codes = Run("global gOut\nput " + expression + " into gOut");
        if (!codes.empty()) return "error " + codes;
        return Global("gOut");
    }

    // A global that does not exist, one that cannot be turned into text and an empty one all give
    // "", so callers cannot tell them apart.
    std::string Global(const char* name) {
        QVVariable* variable = QVVariableFindGlobalByCString(name);
        QVExecContext context;
        QVAutoStringRef text;
        if (variable == nullptr || !context.ConvertToString(variable->GetValueRef(), text.Out()))
            return "";
        return PlainText(text);
    }

    // The log since the last call.
    std::string Log() {
        // Reading also clears, so each expectation on the log covers just the messages since the
        // previous call. The variable is read directly and not through a script, which leaves gIt
        // as it was.
        std::string log = Global("gLog");
        if (QVVariable* variable = QVVariableFindGlobalByCString("gLog")) variable->ClearValue();
        return log;
    }

    std::string Path(const char* name) const { return (root_ / name).string(); }

    // These are plain pointers set in SetUp. Once a script has deleted or reverted an object its
    // member must not be used again; the delete test takes a held handle to B1 for that reason.
    QVStack* edit = nullptr;
    QVStack* far = nullptr;
    LockedStack* sealed = nullptr;
    QVCard* one = nullptr;
    QVCard* two = nullptr;
    QVButton* b1 = nullptr;
    QVGroup* group = nullptr;
    fs::path root_;
};

// Statements are parsed here and not run, so the objects they name need not exist.
TEST_F(ObjectEditingTest, ParsesEachCommandOrReportsItsCode) {
    const struct Case {
        const char* statement;
        const char* errors;  // "" parses
    } cases[] = {
        {"clone", "48 "},
        {"clone button 1 as", "49 "},
        {"clone invisible button 1 as \"X\"", ""},
        {"copy", ""},
        {"copy button 1 to", "63 "},
        {"cut to card 2", ""},
        {"paste", ""},
        {"group", ""},
        {"group button 1 and button 2", ""},
        {"ungroup", ""},
        {"place", "272 "},
        {"place group 1 onto", "273 "},
        {"place group 1 onto onto card 2", ""},
        {"remove group 1 from", "315 "},
        {"remove group 1 from from card 2", ""},
        {"disable", "79 "},
        {"hilite button 1", ""},
        {"grab", "162 "},
        {"revert", ""},
        {"undo", ""},
        {"redo", ""},
        {"define foo of button 1", ""},
        {"undefine foo on button 1", ""},
        {"define the of button 1", "76 "},
        {"define", "76 "},
        {"define foo of", "75 "},
        {"save", "355 "},
        {"save this stack as", "356 "},
        {"save this stack with", "569 "},
        {"save this stack with newest", "569 "},
        {"save this stack as \"x\" with format \"8.1\"", ""},
        {"save this stack with newest format", ""},
        {"compact", "53 "},
        {"compact this stack", ""},
    };
    for (const Case& c : cases) {
        // A chunk or expression that fails adds its own code before the statement's.
        std::string errors = ParseErrors(c.statement);
        // The space put in front makes the search match whole codes: "48 " is found in "48 " but
        // not in "148 ". For a row that expects no errors the search is for a single space, which
        // is there in any case, so the next check decides those rows.
        EXPECT_NE((" " + errors).find(std::string(" ") + c.errors), std::string::npos)
            << c.statement << ": " << errors;
        EXPECT_EQ(errors.empty(), std::string(c.errors).empty()) << c.statement << ": " << errors;
    }
}

TEST_F(ObjectEditingTest, ClonesEveryKindWithItsMessagesAndLongId) {
    const struct Failure {
        const char* statement;
        const char* errors;
    } failures[] = {
        {"clone button \"Nothing\" of card 1", "89 106 "},
        {"clone button (1/0) of card 1", "153 "},
        {"clone button \"B1\" of card 1 as (1/0)", "153 "},
    };
    // Just the leading codes are compared, so a row may list the first codes and leave out those
    // that the outer statements add after them.
    for (const Failure& f : failures)
        EXPECT_EQ(Run(f.statement).substr(0, strlen(f.errors)), f.errors) << f.statement;
    // The flag stops a new control as well as a new card in the stack, both with 105. It has to be
    // cleared again before the clones below can work.
    edit->SetFlags(true, kQVStackFlagCantModify);
    EXPECT_EQ(Run("clone button \"B1\" of card 1"), "105 ");
    EXPECT_EQ(Run("clone card \"One\""), "105 ");
    edit->SetFlags(false, kQVStackFlagCantModify);
    EXPECT_EQ(Run("clone button \"B1\""), "");
    EXPECT_EQ(Log(), "newButton B1;");
    // The id is the first free one, which also shows that the refused clones above used up none.
    EXPECT_EQ(It(), "button id 1009 of card id 1002 of stack \"Edit\"");
    // A clone is moved 32 right and 32 down so that it does not hide its source: 10,20,50,50
    // becomes 42,52,82,82.
    EXPECT_EQ(Eval("the rect of button id 1009"), "42,52,82,82");
    EXPECT_EQ(Run("clone invisible button \"B1\" as \"Twin\""), "");
    // The log says B1 although the clone ends up as Twin: when newButton is handled the copy still
    // has its source's name.
    EXPECT_EQ(Log(), "newButton B1;");
    // The five are B1, B2, the two clones and Inner, since buttons inside a group count among the
    // card's buttons.
    EXPECT_EQ(Eval("the visible of button \"Twin\" && the number of buttons of card 1"), "false 5");
    EXPECT_EQ(Run("clone group \"G\""), "");
    EXPECT_EQ(Log(), "newGroup G;newBackground G;");
    EXPECT_EQ(Eval("the number of buttons of group 2"), "1");
    // The controls inside a cloned group are copies with ids of their own and are not shared with
    // the source group.
    EXPECT_NE(Eval("the id of button 1 of group 2"), Eval("the id of button 1 of group 1"));
    EXPECT_EQ(Run("clone card \"Two\""), "");
    // The cloned card becomes the current card, so the statements after this run on the new Two
    // and no longer on One.
    EXPECT_EQ(Eval("the number of cards && the short name of this card"), "3 Two");
    EXPECT_EQ(Eval("the number of buttons of this card"), "1");
    // The card's button came along without a newButton message of its own.
    EXPECT_EQ(Log(), "newCard Two;");
    EXPECT_EQ(Run("clone stack \"Far\""), "");
    EXPECT_EQ(It(), "stack \"Copy of Far\"");
    // The logging handlers are in Edit's script, and cloning another main stack does not reach
    // them.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Run("clone stack \"Far\" as \"Near\""), "");
    EXPECT_EQ(It(), "stack \"Near\"");
    EXPECT_EQ(Eval("the mainStacks"), "Main\nEdit\nFar\nSealed\nCopy of Far\nNear");
    // The default stack came back.
    EXPECT_EQ(Eval("the short name of this stack"), "Edit");

    // A card of a locked stack is not copied into another stack.
    EXPECT_EQ(Run("clone card \"S1\" of stack \"Sealed\""), "104 ");
}

TEST_F(ObjectEditingTest, CopiesIntoContainersAndRefusesWrongTargets) {
    EXPECT_EQ(Run("copy button \"B1\" to card \"Two\""), "");
    EXPECT_EQ(It(), "button id 1009 of card id 1003 of stack \"Edit\"");
    // A copy into another card keeps its place, unlike a clone on the same card, which is moved by
    // 32.
    EXPECT_EQ(Eval("the rect of button \"B1\" of card \"Two\""), "10,20,50,50");
    EXPECT_EQ(Log(), "newButton B1;");
    // Controls into a stack land on its current card, cards after its current card.
    EXPECT_EQ(Run("copy button \"B2\" and group \"G\" to stack \"Far\""), "");
    // "it" names the last copy made.
    EXPECT_EQ(It().rfind("group id ", 0), 0u) << It();
    // The three are B2, G and Inner, which came along inside its group.
    EXPECT_EQ(Eval("the number of controls of card \"F1\" of stack \"Far\""), "3");
    EXPECT_EQ(Run("copy card \"Two\" to stack \"Far\""), "");
    EXPECT_EQ(Eval("the number of cards of stack \"Far\""), "2");
    EXPECT_EQ(Eval("the short name of card 2 of stack \"Far\""), "Two");
    // The card carries B3 and the copy of B1 that the first command put on it.
    EXPECT_EQ(Eval("the number of buttons of card 2 of stack \"Far\""), "2");
    // Cutting a control into a target leaves it where it was.
    EXPECT_EQ(Run("cut button \"B1\" to card \"Two\""), "");
    // Card One still has B1, B2 and Inner. Card Two still has B3 and the one copy from the start
    // of the test, so the cut brought no second copy there either.
    EXPECT_EQ(Eval("the number of buttons of card \"One\" && the number of buttons of card 2"),
              "3 2");

    const struct Failure {
        const char* statement;
        const char* errors;
    } failures[] = {
        {"copy card \"Two\" to card \"One\"", "124 "},
        {"copy button \"B1\" and card \"Two\" to group \"G\"", "124 "},
        {"copy button \"Nothing\" to card \"Two\"", "89 "},
        {"copy button \"B1\" and button \"Nothing\" to card \"Two\"", "89 126 "},
        {"copy button \"B1\" to card \"Nowhere\"", "88 126 "},
        {"copy stack \"Far\" to stack \"Edit\"", "126 "},
        {"copy button \"B1\" and char 1 of button \"B2\" to card \"Two\"", "640 "},
        {"copy char 1 of button \"B1\" and char 2 of button \"B1\"", "640 "},
    };
    for (const Failure& f : failures) {
        // Some rows name a good object before the bad one. The count must stay the same for them
        // too, which means that nothing is copied until every object and the target have been
        // accepted.
        std::string before = Eval("the number of controls of card \"Two\"");
        EXPECT_EQ(Run(f.statement).substr(0, strlen(f.errors)), f.errors) << f.statement;
        EXPECT_EQ(Eval("the number of controls of card \"Two\""), before) << f.statement;
    }
    // The objects of a locked stack are skipped with a note in the result.
    EXPECT_EQ(Run("copy button \"S\" of card \"S1\" of stack \"Sealed\" to card \"Two\"\n"
                  "global gOut\nput the result into gOut"),
              "");
    // The command itself reports no error, so a script learns of the skipped object from the
    // result alone. Copying gives the same wording as cutting.
    EXPECT_EQ(Global("gOut"), "can't cut object (stack is password protected)");
    EXPECT_EQ(Eval("the number of controls of card \"Two\""), "2");
}

TEST_F(ObjectEditingTest, CopiesAndCutsThroughTheClipboard) {
    EXPECT_EQ(Eval("the clipboard"), "empty");
    EXPECT_EQ(Eval("the keys of the clipboardData"), "");
    EXPECT_EQ(Run("copy button \"B1\""), "");
    // Each expression is evaluated with one button on the clipboard. Key names match without
    // regard to case, as the OBJECTS row shows, and a refused expression is written in Eval's
    // form, "error " and its codes.
    const struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"the clipboard", "objects"},
        {"the keys of the clipboardData", "objects"},
        {"keys(the fullClipboardData)", "objects"},
        {"the keys of the dragData", ""},
        {"\"objects\" is among the keys of the clipboardData", "true"},
        {"\"OBJECTS\" is among the keys of the fullClipboardData", "true"},
        {"\"text\" is among the keys of the clipboardData", "false"},
        {"\"text\" is not among the keys of the clipboardData", "true"},
        {"\"objects\" is among the keys of the dragData", "false"},
        {"\"objects\" is not among the keys of the fullDragData", "true"},
        {"the keys of the rawClipboardData", "error 876 465 "},
        {"\"x\" is among the keys of the rawClipboardData", "error 876 465 "},
        // The drag board is always locked, so its raw view is always open.
        {"\"x\" is among the keys of the rawDragData", "false"},
        {"the keys of the rawDragData", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // Styled text is text in every view.
    QVAutoDataRef styled;
    // One byte is enough as content because the checks below ask which keys are there and do not
    // fetch the text.
    ASSERT_TRUE(QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>("x"), 1, styled.Out()));
    // Changes to the clipboard go between Lock and Unlock. The assertion ends the test here if the
    // lock is not given, and Clear then drops the copied button, so that no "objects" key is left
    // in the lists below.
    ASSERT_TRUE(gQVClipboard->Lock());
    EXPECT_TRUE(gQVClipboard->Clear());
    EXPECT_TRUE(gQVClipboard->AddStyledText(styled));
    EXPECT_TRUE(gQVClipboard->Unlock());
    EXPECT_EQ(Eval("the keys of the clipboardData"), "text\nunicode\nstyles\nrtf\nhtml");
    EXPECT_EQ(Eval("the keys of the fullClipboardData"),
              "text\nrtftext\nhtmltext\nstyles\nstyledtext");
    // The key list of this view says "rtf", yet "rtftext" counts as among its keys: the membership
    // test also takes the names of the full view.
    EXPECT_EQ(Eval("(\"rtftext\" is among the keys of the clipboardData) && "
                   "(\"image\" is among the keys of the clipboardData)"),
              "true false");
    EXPECT_EQ(Eval("the clipboard"), "text");

    // A card copied onto the clipboard comes back after the current card.
    EXPECT_EQ(Run("create card \"Blank\"\ncopy card \"Blank\"\npaste"), "");
    // Kept now, because the Eval on the next line overwrites gIt.
    std::string pasted = It();
    // The four are One, Two, Blank and the pasted card, which has become the current one.
    EXPECT_EQ(Eval("the number of cards && the short name of this card"), "4 Blank");
    EXPECT_EQ(pasted, Eval("the long id of this card"));
    // Throws away what creating and pasting the cards logged, so that the next check sees the cut
    // alone.
    Log();
    // A cut deletes the objects once they reached the clipboard; a locked stack's are kept
    // off the clipboard.
    EXPECT_EQ(Run("cut button \"B2\" of card \"One\""), "");
    EXPECT_EQ(Log(), "deleteButton B2;");
    EXPECT_EQ(Eval("there is a button \"B2\""), "false");
    EXPECT_EQ(Run("cut button \"S\" of card \"S1\" of stack \"Sealed\"\n"
                  "global gOut\nput the result into gOut"),
              "");
    EXPECT_EQ(Global("gOut"), "can't cut object (stack is password protected)");
    EXPECT_EQ(Eval("there is a button \"S\" of card \"S1\" of stack \"Sealed\""), "true");
    // The refused cut did not empty the clipboard; it still holds objects, as it did after B2 was
    // cut.
    EXPECT_EQ(Eval("the keys of the clipboardData"), "objects");
    // With nothing selected, a copy without objects copies nothing.
    EXPECT_EQ(Run("copy to card \"Two\""), "");
}

TEST_F(ObjectEditingTest, DeletesObjectsWithTheirMessages) {
    // The handle can be asked whether B1 still exists after the pool is drained, which the b1
    // pointer cannot.
    QVHeldObjectHandle held(b1->GetHandle());
    EXPECT_EQ(Run("delete button \"B1\" and group \"G\""), "");
    // The group gets two messages, as when one is made, and Inner, which goes with it, gets none.
    EXPECT_EQ(Log(), "deleteButton B1;deleteGroup G;deleteBackground G;");
    EXPECT_EQ(Eval("the number of controls of card \"One\""), "1");
    EXPECT_EQ(Run("delete card \"Two\""), "");
    EXPECT_EQ(Log(), "deleteCard Two;");
    EXPECT_EQ(Run("delete stack \"Far\""), "");
    EXPECT_EQ(Eval("the mainStacks"), "Main\nEdit\nSealed");
    // Deleted objects are gone by the next event.
    QVDeletionPoolDrain();
    EXPECT_FALSE(held.IsLive());

    // An object that may not go: its own 347, then 76, and the rest stay.
    edit->SetFlags(true, kQVStackFlagCantDelete);
    EXPECT_EQ(Run("delete stack \"Edit\""), "347 76 ");
    // The log has been collecting since card Two was deleted, so it also shows that deleting Far
    // did not reach Edit's handlers and that the refused delete sent no message.
    EXPECT_EQ(Log(), "");
    edit->SetFlags(false, kQVStackFlagCantDelete);
    one->SetFlags(true, kQVCardFlagCantDelete);
    EXPECT_EQ(Run("delete button \"B2\" and this card"), "347 76 ");
    // Objects go one after the other in the order named, so B2 is already deleted when the card
    // refuses, and it is not brought back.
    EXPECT_EQ(Log(), "deleteButton B2;");
    one->SetFlags(false, kQVCardFlagCantDelete);
    EXPECT_EQ(Run("delete session"), "749 ");

    // Without a chunk the selected controls go.
    gQVSelection.Add(Place(one, new QVButton, "Chosen"), false);
    EXPECT_EQ(Run("delete"), "");
    EXPECT_EQ(Log(), "deleteButton Chosen;");
    EXPECT_EQ(Eval("there is a button \"Chosen\""), "false");
}

TEST_F(ObjectEditingTest, GroupsControlsOfOneCardAndGivesBackTheUngroupedGroup) {
    EXPECT_EQ(Run("group button \"B1\" and button \"B2\""), "");
    // A new group has no name, so its short name falls back to "group id" and the number.
    EXPECT_EQ(Log(), "newGroup group id 1009;newBackground group id 1009;");
    std::string made = It();
    EXPECT_EQ(made, "group id 1009 of card id 1002 of stack \"Edit\"");
    EXPECT_EQ(Eval("the short name of the owner of button \"B1\""), "group id 1009");
    EXPECT_EQ(Eval("the number of controls of group id 1009"), "2");
    EXPECT_EQ(Run("ungroup group id 1009"), "");
    // The one group left is G, and B1 is owned by the card again.
    EXPECT_EQ(Eval("the number of groups && the short name of the owner of button \"B1\""),
              "1 One");
    // Grouping again gives back the same group, with its id and no new messages.
    EXPECT_EQ(Run("group button \"B2\" and button \"B1\""), "");
    // The same group returns although the buttons are now named in the other order.
    EXPECT_EQ(It(), made);
    EXPECT_EQ(Log(), "");

    // Nothing changes when a check fails.
    const struct Failure {
        // The whole string is compared here, not just its start. "failed" is what Run gives for a
        // failure without a code, and the last row, an ungroup with nothing selected, succeeds
        // without doing anything.
        const char* statement;
        const char* errors;
    } failures[] = {
        {"group button \"B3\" of card \"Two\" and group \"G\"", "782 "},
        {"group button \"Inner\"", "796 "},
        {"group card \"One\"", "failed"},
        {"ungroup group \"Nowhere\"", "87 606 "},
        {"ungroup button \"B3\" of card \"Two\"", "607 "},
        {"ungroup", ""},
    };
    for (const Failure& f : failures) {
        // Both cards are counted because the rows name controls from either one.
        std::string before = Eval("the number of controls of card \"One\"") +
                             Eval("the number of controls of card \"Two\"");
        EXPECT_EQ(Run(f.statement), f.errors) << f.statement;
        EXPECT_EQ(Eval("the number of controls of card \"One\"") +
                      Eval("the number of controls of card \"Two\""),
                  before)
            << f.statement;
    }
    EXPECT_EQ(Run("place group \"G\" onto card \"Two\""), "");
    // G was placed on card Two first, so it and B3 have a card in common and the check behind 782
    // does not apply. What stops the command is that G is shared.
    EXPECT_EQ(Run("group group \"G\" and button \"B3\" of card \"Two\""), "723 ");
}

TEST_F(ObjectEditingTest, GroupsAndUngroupsTheSelection) {
    QVObjectHandleAssign(gQVTopStack, edit);
    gQVSelection.Add(b1, false);
    gQVSelection.Add(edit->FindControlByName(kQVObjectKindButton, QVSTR("B2")), false);
    EXPECT_EQ(Run("group"), "");
    EXPECT_EQ(It().rfind("group id ", 0), 0u) << It();
    // The two are G and the group just made.
    EXPECT_EQ(Eval("the number of groups of card \"One\""), "2");
    // Its controls come back onto the card, selected.
    EXPECT_EQ(Run("ungroup"), "");
    EXPECT_EQ(gQVSelection.GetCount(), 2u);
    EXPECT_EQ(Eval("the number of groups of card \"One\" && the short name of the owner of "
                   "button \"B1\""),
              "1 One");
    // The two buttons are still selected and neither is a group, hence the code. With an empty
    // selection the same command is quiet, as the test before this one shows.
    EXPECT_EQ(Run("ungroup"), "607 ");
    gQVSelection.Clear(false);
    EXPECT_EQ(Run("group"), "");
    EXPECT_EQ(It(), "");
    // A control named twice is grouped once.
    EXPECT_EQ(Run("group button \"B3\" of card \"Two\" and button \"B3\" of card \"Two\""), "");
    // The two controls are the new group and B3 inside it; a second entry for B3 would make three.
    EXPECT_EQ(Eval("the number of controls of card \"Two\" && the number of groups of card 2"),
              "2 1");
}

TEST_F(ObjectEditingTest, PlacesAndRemovesSharedGroups) {
    EXPECT_EQ(Run("place group \"G\" onto card \"Two\""), "");
    EXPECT_EQ(Eval("the number of groups of card \"Two\""), "1");
    // Placing a group on a second card marks it as shared and turns off the flag that denies it
    // background behavior.
    EXPECT_EQ(group->GetFlags() & kQVGroupFlagShared, kQVGroupFlagShared);
    EXPECT_EQ(group->GetFlags() & kQVObjectFlagNoBackgroundBehavior, 0u);
    const struct Failure {
        // The target has to be a card of the group's own stack that does not hold it yet: 386
        // answers both for a card that already has it and for a card of Far.
        const char* statement;
        const char* errors;
    } failures[] = {
        {"place group \"G\" onto card \"Two\"", "386 "},
        {"place group \"G\" onto card \"F1\" of stack \"Far\"", "386 "},
        {"place group \"Nowhere\" onto card \"Two\"", "87 387 "},
        {"place button \"B1\" onto card \"Two\"", "389 "},
        {"place group \"G\" onto card \"Nowhere\"", "88 388 "},
        {"place group \"G\" onto button \"B1\"", "390 "},
        {"remove group \"Nowhere\" from card \"Two\"", "87 483 "},
        {"remove button \"B1\" from card \"Two\"", "484 "},
        {"remove group \"G\" from card \"Nowhere\"", "88 483 "},
        {"remove group \"G\" from button \"B1\"", "485 "},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(Run(f.statement), f.errors) << f.statement;
    EXPECT_EQ(Run("remove group \"G\" from card \"Two\""), "");
    EXPECT_EQ(Eval("the number of groups of card \"Two\" && the number of groups of card 1"),
              "0 1");
    // Removing the group from its second card does not take the shared mark away again, even
    // though G is now on card One alone.
    EXPECT_EQ(group->GetFlags() & kQVGroupFlagShared, kQVGroupFlagShared);
    // A group inside a group is neither placed nor removed.
    group->SetFlags(false, kQVGroupFlagShared);
    // This works because the shared flag was cleared by hand just before; a shared group is
    // refused with 723.
    EXPECT_EQ(Run("group group \"G\" and button \"B1\""), "");
    EXPECT_EQ(Run("place group \"G\" onto card \"Two\""), "389 ");
    EXPECT_EQ(Run("remove group \"G\" from card \"Two\""), "721 ");
}

TEST_F(ObjectEditingTest, SetsFlagsOfTheFirstObjectAndKeepsQuietCommandsQuiet) {
    EXPECT_EQ(Run("disable button \"B1\" and button \"B2\""), "");
    // Only the first object of the list is changed; B2 is named in the same command and stays
    // enabled.
    EXPECT_EQ(Eval("the disabled of button \"B1\" && the disabled of button \"B2\""), "true false");
    EXPECT_EQ(Run("enable button \"B1\""), "");
    EXPECT_EQ(Eval("the disabled of button \"B1\""), "false");
    EXPECT_EQ(Run("disable button \"Nowhere\""), "89 145 ");
    // Undo with nothing to undo changes nothing; redo, define and undefine do nothing.
    EXPECT_EQ(Run("undo\nredo\ndefine foo of button \"B1\"\nundefine foo of button \"B1\""), "");
    // The four are B1, B2, G and Inner, as SetUp made them.
    EXPECT_EQ(Eval("the number of controls"), "4");
    EXPECT_EQ(Run("grab button \"B1\""), "");
    EXPECT_EQ(Run("grab card \"One\""), "232 ");
    EXPECT_EQ(Run("compact this stack"), "");
    EXPECT_EQ(Run("compact card \"One\""), "111 ");
    EXPECT_EQ(Run("compact stack \"Nowhere\""), "91 110 ");
}

TEST_F(ObjectEditingTest, SavesInTheVersionTheFormatNamesAndRevertsToTheFile) {
    // Gives the first eight bytes of the file. A file that is missing or shorter makes the read
    // fail and gives "none", which is how the tests below see that nothing was saved.
    auto header = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(8, '\0');
        in.read(bytes.data(), 8);
        return in ? bytes : std::string("none");
    };
    // Takes the header from the function that supplies it for a version, so the test does not
    // repeat the bytes. It reads eight of them, as header() does.
    auto expected = [](uint32_t version) {
        const uint8_t* bytes;
        uint32_t length;
        QVStackFileHeaderForVersion(version, bytes, length);
        return std::string(reinterpret_cast<const char*>(bytes), 8);
    };
    // Far holds no controls, so every format can hold it; the writer keeps a stack that needs
    // nothing newer in 7000.
    const struct Case {
        const char* format;  // the clause after "with"
        // The number is the major part times 1000 plus the minor part times 100, so "5.5" is 5500
        // and "2.4" is 2400. "2.3" is too old, "9.0.0" too new, and "8" has no minor part; these
        // are refused.
        uint32_t version;    // 0: error 632, nothing written
    } cases[] = {
        {"format \"8.1.0\"", 7000}, {"format \"8.0.9\"", 7000}, {"format \"9.0.0\"", 0},
        {"format \"8\"", 0},        {"format \"2.3\"", 0},      {"format \"2.4\"", 2400},
        {"format \"5.5\"", 5500},   {"newest format", 7000},    {"format \"x.1\"", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has a file of its own; with a shared name, a refused case would find the file
        // of the case before it.
        std::string path = Path(("v" + std::to_string(n++) + ".qv").c_str());
        std::string errors =
            Run("save stack \"Far\" as \"" + path + "\" with " + std::string(c.format));
        if (c.version == 0) {
            EXPECT_EQ(errors, "632 ") << c.format;
            EXPECT_EQ(header(path), "none") << c.format;
        } else {
            EXPECT_EQ(errors, "") << c.format;
            EXPECT_EQ(header(path), expected(c.version)) << c.format;
        }
    }
    // Without a format the stackFileVersion decides.
    std::string plain = Path("plain.qv");
    // The property outlasts the statement, so the same run sets it to 8.1 after the save.
    // Otherwise the saves without a format further down would also be written as 2700.
    EXPECT_EQ(Run("set the stackFileVersion to \"2.7\"\nsave stack \"Far\" as \"" + plain +
                  "\"\nset the stackFileVersion to \"8.1\""),
              "");
    EXPECT_EQ(header(plain), expected(2700));

    // A handler that takes the request stops the save; one that passes it does not.
    std::string saved = Path("far.qv");
    // The request reaches the current card of the stack being saved, so the script goes on Far's
    // card and not on Edit's.
    QVCard* f1 = far->GetCurrentCard();
    f1->SetScriptString(QVSTR("on saveStackRequest\nend saveStackRequest"));
    // A save that a handler stops is not an error for the script; the missing file is the only
    // sign of it.
    EXPECT_EQ(Run("save stack \"Far\" as \"" + saved + "\""), "");
    EXPECT_EQ(header(saved), "none");
    f1->SetScriptString(QVSTR("on saveStackRequest\npass saveStackRequest\nend saveStackRequest"));
    EXPECT_EQ(Run("save stack \"Far\" as \"" + saved + "\""), "");
    EXPECT_EQ(header(saved), expected(7000));

    // The saved file reads back: revert brings the saved state back.
    ASSERT_EQ(Run("create card \"Later\" in stack \"Far\""), "");
    // F1 and the unsaved Later, which the revert has to drop.
    EXPECT_EQ(Eval("the number of cards of stack \"Far\""), "2");
    EXPECT_EQ(Run("revert stack \"Far\""), "");
    EXPECT_EQ(Eval("the number of cards of stack \"Far\" && the short name of card 1 of stack "
                   "\"Far\""),
              "1 F1");
    // Far stood before Sealed and is now last, because the revert put a stack read from the file
    // in its place. The rest of the test therefore names Far in scripts and leaves the far member
    // alone.
    EXPECT_EQ(Eval("the mainStacks"), "Main\nEdit\nSealed\nFar");

    const struct Failure {
        const char* statement;
        const char* errors;
    } failures[] = {
        {"save stack \"Nowhere\"", "91 519 "},   {"save card \"One\"", "520 "},
        {"save stack \"Far\" as (1/0)", "153 "}, {"revert card \"One\"", "888 "},
        {"revert stack \"Nowhere\"", "91 519 "}, {"revert stack \"Main\"", "512 "},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(Run(f.statement).substr(0, strlen(f.errors)), f.errors) << f.statement;
    // A stack without a file is not reverted away.
    EXPECT_EQ(Run("revert stack \"Edit\""), "");
    EXPECT_EQ(Eval("there is a stack \"Edit\""), "true");
    // The mask limits what scripts may do, not the test's own file access, so header() can still
    // look for the file. TearDown clears it.
    gQVSecureModeMask = kQVSecurityDisk;
    EXPECT_EQ(Run("save stack \"Far\" as \"" + Path("secure.qv") + "\""), "679 ");
    EXPECT_EQ(header(Path("secure.qv")), "none");
}

}  // namespace
