// Sending messages along the path: the stages, their statuses, the engine state a send saves
// and restores, front and back scripts, library stacks, externals, extensions, command hooks
// and the reports of failures.
#include <gtest/gtest.h>

#include "engine/exec/statement_runner.h"
#include "engine/objects/custom_properties.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "tests/engine/objects/path_fixture.h"

namespace {

// The values are separate bits, so one case can ask for several at once: kDisabled | kFromScript
// is 2 | 4 = 6, and the test body masks each bit out on its own.
enum Option : uint32_t {
    kNone = 0,
    kLocked = 1,
    kDisabled = 2,
    kFromScript = 4,
    kEvenWhenDisabled = 8,
};

// One row of the table. Aggregate initialisation fills the fields by position, so their order must
// match the rows below. In the status column 1 means handled, 8 passed by every handler that ran,
// 9 passed to top and 10 that no handler ran.
struct PathCase {
    // Also used as the suffix of the generated test name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    // Scripts in path order, from the target outwards. An empty string gives that object no
    // handler, and the message goes on past it.
    std::string button, group, card, stack;
    uint32_t options;
    // Each handler that runs appends its word and a space, so one comparison checks both which
    // handlers ran and in what order.
    const char* log;
    uint32_t status;
};

class PathTableTest : public PathTest, public testing::WithParamInterface<PathCase> {};

TEST_P(PathTableTest, OrderAndStatus) {
    const PathCase& c = GetParam();
    SetScript(button_, c.button);
    SetScript(group_, c.group);
    SetScript(card_, c.card);
    SetScript(stack_, c.stack);
    if ((c.options & kDisabled) != 0) button_->SetFlags(true, kQVObjectFlagDisabled);
    // The lock is a global, so it is set from the case for this one send and cleared before the
    // checks; left on, it would silence the sends of later tests.
    gQVLockMessages = (c.options & kLocked) != 0;
    ClearLog();
    // The button is always made the target here; the last two arguments, from script and even when
    // disabled, are the ones that let a disabled button receive the message.
    uint32_t status =
        button_->SendMessage(QVNAME("tap"), nullptr, true, (c.options & kFromScript) != 0,
                             (c.options & kEvenWhenDisabled) != 0);
    gQVLockMessages = false;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Log(), c.log);
}

const std::string kPass = "pass";

// The rows pin down the difference between 8 and 10. In PassesToTheEnd the group has no handler
// and leaves no trace, three others pass, and the result is 8. In NobodyHandles nothing ran, so it
// is 10. PassToTop gives 9 and the group's handler must not run, while a private handler counts as
// none and the card answers instead.
INSTANTIATE_TEST_SUITE_P(
    Stages, PathTableTest,
    testing::Values(
        PathCase{"ButtonHandles", LogHandler("tap", "button"), LogHandler("tap", "group"), "", "",
                 kNone, "button ", 1},
        PathCase{"PassInGroupThenCard", LogHandler("tap", "button", true),
                 LogHandler("tap", "group", true), LogHandler("tap", "card"), "", kNone,
                 "button group card ", 1},
        PathCase{"PassesToTheEnd", LogHandler("tap", "button", true), "",
                 LogHandler("tap", "card", true), LogHandler("tap", "stack", true), kNone,
                 "button card stack ", 8},
        PathCase{"NobodyHandles", "", "", "", "", kNone, "", 10},
        PathCase{"StackHandlesAfterPasses", "", LogHandler("tap", "group", true), "",
                 LogHandler("tap", "stack"), kNone, "group stack ", 1},
        PathCase{"LockMessages", LogHandler("tap", "button"), "", "", "", kLocked, "", 10},
        PathCase{"DisabledInBrowse", LogHandler("tap", "button"), "", "", "", kDisabled, "", 10},
        PathCase{"DisabledFromScript", LogHandler("tap", "button"), "", "", "",
                 kDisabled | kFromScript, "button ", 1},
        PathCase{"DisabledEvenWhenDisabled", LogHandler("tap", "button"), "", "", "",
                 kDisabled | kEvenWhenDisabled, "button ", 1},
        PathCase{"PassToTop",
                 "on tap\n  global gLog\n  put \"button \" after gLog\n  pass tap to top\nend tap",
                 LogHandler("tap", "group"), "", "", kNone, "button ", 9},
        PathCase{"PrivateHandlerIsNotOnThePath",
                 "private command tap\n  global gLog\n  put \"private \" after gLog\nend tap", "",
                 LogHandler("tap", "card"), "", kNone, "card ", 1}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// ---- Engine state around a send ----------------------------------------------------------

QVObject* s_seen_default = nullptr;
// The probe reports through file-scope variables because its lambdas are defined at namespace
// scope, where there are no locals to capture.
QVObject* s_seen_target = nullptr;

// A hook is a pair of calls: the first says whether it knows a command name, the second runs the
// command, sets the status and returns true to claim it. Running `probe` inside a handler thus
// shows the engine state in the middle of a send.
const QVCommandHookCalls kProbe = {
    [](QVNameRef name) { return QVNameIsEqualToCaseless(name, QVNAME("probe")); },
    [](QVNameRef, QVParameter*, uint32_t& r_status) {
        s_seen_default = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        s_seen_target = gQVTarget.GetObject();
        r_status = kQVExecStatusNormal;
        return true;
    },
};

// The default stack and the target are first given values that the send would not choose, so a
// state that was never changed and one that was changed but not restored both fail.
TEST_F(PathTest, TargetAndDefaultStackAreSetForTheSendAndRestored) {
    ASSERT_TRUE(QVEngineRegisterHook(0, &kProbe));
    KindObject* other = Make(kQVObjectKindStack, "Other", 0, root_.get());
    QVObjectHandleAssign(gQVDefaultStack, other);
    // The part id is saved along with the object. A nonzero 7 makes a restore that brings back
    // only the object show up as a wrong part id.
    gQVTarget.Assign(card_, 7);
    SetScript(button_, "on tap\n  probe\nend tap\n");
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(s_seen_default, stack_);
    EXPECT_EQ(s_seen_target, button_);
    EXPECT_EQ(gQVDefaultStack->Get(), other);
    EXPECT_EQ(gQVTarget.GetObject(), card_);
    EXPECT_EQ(gQVTarget.GetPartId(), 7u);

    // Without make target neither changes.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, false, false, false), 1u);
    // The probe now sees the values set up by the test itself, since the send with make target off
    // leaves them in place while the handler runs.
    EXPECT_EQ(s_seen_default, other);
    EXPECT_EQ(s_seen_target, card_);
}

// A handler that deletes the target ends the message as handled.
const QVCommandHookCalls kZapTarget = {
    [](QVNameRef name) { return QVNameIsEqualToCaseless(name, QVNAME("zapTarget")); },
    [](QVNameRef, QVParameter*, uint32_t& r_status) {
        // Only the references are cleared; the object's memory is not freed here, while its own
        // handler is still running.
        if (QVObject* target = gQVTarget.GetObject()) target->ClearReferences();
        r_status = kQVExecStatusNormal;
        return true;
    },
};

// The status alone would not prove the point: had the pass gone on to the card, the card would
// have handled the message and the result would also be 1. The empty log is what shows that the
// path ended at the button.
TEST_F(PathTest, AHandlerThatDeletesTheTargetEndsThePath) {
    ASSERT_TRUE(QVEngineRegisterHook(0, &kZapTarget));
    SetScript(button_, "on tap\n  zapTarget\n  pass tap\nend tap\n");
    SetScript(card_, LogHandler("tap", "card"));
    ClearLog();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "");
}

// ---- Front and back scripts -----------------------------------------------------------------

TEST_F(PathTest, FrontScriptsComeFirstAndBackScriptsLast) {
    KindObject* front = Make(kQVObjectKindButton, "Front", 1010, card_);
    KindObject* back = Make(kQVObjectKindButton, "Back", 1011, card_);
    SetScript(front, LogHandler("tap", "front", true));
    SetScript(back, LogHandler("tap", "back"));
    SetScript(button_, LogHandler("tap", "button", true));
    // The second argument picks the list: true for front scripts, false for back scripts. The same
    // flag is used by the remove and list calls.
    ASSERT_TRUE(QVMessagePathInsertScript(front, true));
    ASSERT_TRUE(QVMessagePathInsertScript(back, false));
    ClearLog();
    // Front and button both pass, but the back script handles, so the result is 1 and not 8.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    // The front script is asked alone: its owners (the card) are not.
    EXPECT_EQ(Log(), "front button back ");

    // A front script that handles stops the message before the target.
    SetScript(front, LogHandler("tap", "front"));
    ClearLog();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(Log(), "front ");
}

// getProp and setProp go to the front scripts before the object; what they pass reaches it.
TEST_F(PathTest, CustomPropertiesAskTheFrontScriptsFirst) {
    KindObject* front = Make(kQVObjectKindButton, "Front", 1010, card_);
    // Neither handler passes, so the get is answered with "front" and the set is swallowed before
    // the button is reached.
    SetScript(front,
              "getProp tint\n  return \"front\"\nend tint\n"
              "setProp tint pNew\n  global gLog\n  put \"front:\" & pNew after gLog\nend tint\n");
    SetScript(button_, "getProp tint\n  return \"own\"\nend tint\n");
    ASSERT_TRUE(QVMessagePathInsertScript(front, true));
    // Failures come back as marker strings because a fatal gtest assertion cannot be used in a
    // function that returns a value. The caller's comparison then fails and shows "error" for a
    // failed get or "?" for a failed conversion.
    auto read = [&]() {
        QVExecContext context;
        QVExecValue value;
        if (!button_->GetCustomProperty(context, kQVEmptyName, QVNAME("tint"), nullptr, value))
            return std::string("error");
        QVStringRef text = nullptr;
        if (!context.ConvertExecValue(value, kQVExecValueKindStringRef, &text))
            return std::string("?");
        std::string out = Text(text);
        // The converted string is owned by this lambda, so it is released, but only once its text
        // has been copied out.
        QVValueRelease(text);
        return out;
    };
    auto write = [&](const char* text) {
        QVExecContext context;
        QVExecValue value = QVExecValueEmpty();
        value.valueref_value = QVValueRetain(QVSTR(text));
        value.kind = kQVExecValueKindValueRef;
        return button_->SetCustomProperty(context, kQVEmptyName, QVNAME("tint"), nullptr, value);
    };
    EXPECT_EQ(read(), "front");
    ClearLog();
    // The front script takes the set: nothing is stored.
    EXPECT_TRUE(write("red"));
    EXPECT_EQ(Log(), "front:red");
    QVCustomPropertySet* set = nullptr;
    // No property set exists under the empty name, which proves that the write never got to the
    // button. The same lookup succeeds below, once the front script passes.
    EXPECT_FALSE(button_->FindCustomPropertySet(kQVEmptyName, false, set));

    // Passing front scripts leave the message to the object.
    SetScript(front,
              "getProp tint\n  pass tint\nend tint\nsetProp tint pNew\n  pass tint\nend tint\n");
    EXPECT_EQ(read(), "own");
    EXPECT_TRUE(write("blue"));
    EXPECT_TRUE(button_->FindCustomPropertySet(kQVEmptyName, false, set));
    QVMessagePathRemoveScript(front, true);
}

TEST_F(PathTest, TwoPassingFrontScriptsAndNoHandlerGiveAPass) {
    KindObject* first = Make(kQVObjectKindButton, "F1", 1010, card_);
    KindObject* second = Make(kQVObjectKindButton, "F2", 1011, card_);
    SetScript(first, LogHandler("tap", "f1", true));
    SetScript(second, LogHandler("tap", "f2", true));
    ASSERT_TRUE(QVMessagePathInsertScript(first, true));
    ASSERT_TRUE(QVMessagePathInsertScript(second, true));
    ClearLog();
    // This asks the front scripts alone, with no target involved. Both pass, so the answer is 8,
    // the same as for a whole path on which handlers only passed.
    EXPECT_EQ(QVMessageSendToFrontScripts(kQVHandlerKindMessage, QVNAME("tap"), nullptr), 8u);
    // The last inserted is asked first.
    EXPECT_EQ(Log(), "f2 f1 ");
    ClearLog();
    // The button has no handler, yet the result is 8 and not 10: a pass made by a front script is
    // remembered to the end of the path.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    EXPECT_EQ(Log(), "f2 f1 ");
}

TEST_F(PathTest, InsertingTwiceLeavesOneLiveEntryAtTheHead) {
    KindObject* a = Make(kQVObjectKindButton, "A", 1010, card_);
    KindObject* b = Make(kQVObjectKindButton, "B", 1011, card_);
    SetScript(a, LogHandler("tap", "a"));
    SetScript(b, LogHandler("tap", "b"));
    ASSERT_TRUE(QVMessagePathInsertScript(a, false));
    ASSERT_TRUE(QVMessagePathInsertScript(b, false));
    // Inserting a again moves it to the head. The list goes from b, a to a, b and still has two
    // lines, so the earlier entry for a no longer counts.
    ASSERT_TRUE(QVMessagePathInsertScript(a, false));
    QVAutoStringRef list;
    ASSERT_TRUE(QVMessagePathListScripts(false, list.Out()));
    EXPECT_EQ(Text(list),
              "button id 1010 of card id 1002 of stack \"Main\"\n"
              "button id 1011 of card id 1002 of stack \"Main\"");
    // If the older entry for a were still live, it would reappear in the list after this removal.
    // Only b is left.
    QVMessagePathRemoveScript(a, false);
    ASSERT_TRUE(QVMessagePathListScripts(false, list.Out()));
    EXPECT_EQ(Text(list), "button id 1011 of card id 1002 of stack \"Main\"");
    QVMessagePathRemoveAll(false);
    ASSERT_TRUE(QVMessagePathListScripts(false, list.Out()));
    EXPECT_EQ(Text(list), "");
    // Removing a script marks its entry, and the purge is what frees it, so the list head is
    // checked for null only after this call.
    QVMessagePurgeRemovedScripts();
    EXPECT_EQ(gQVBackScripts, nullptr);
}

TEST_F(PathTest, AScriptThatDoesNotCompileIsNotInserted) {
    // The `if` has no condition, so the script cannot compile. The insert must then fail with an
    // error and leave the front list without an entry.
    SetScript(button_, "on tap\n  if\nend tap\n");
    EXPECT_FALSE(QVMessagePathInsertScript(button_, true));
    EXPECT_EQ(ExecErrors(), "265,0,0");
    EXPECT_EQ(gQVFrontScripts, nullptr);
}

// An entry holds its object's handle: an object freed by its owner without being told is never
// reached, and the purge frees the entry.
TEST_F(PathTest, ABackScriptWhoseObjectWasFreedIsSkipped) {
    KindObject* back = Make(kQVObjectKindButton, "Back", 1010, card_);
    SetScript(back, LogHandler("tap", "back"));
    ASSERT_TRUE(QVMessagePathInsertScript(back, false));
    // The card must drop its pointer before the button is destroyed, or it would be left with a
    // dangling child. ClearReferences is deliberately not called, so the back script entry learns
    // nothing of the deletion.
    std::erase(card_->children, back);
    Destroy(back);
    ClearLog();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 10u);
    EXPECT_EQ(Log(), "");
    QVMessagePurgeRemovedScripts();
    EXPECT_EQ(gQVBackScripts, nullptr);
}

TEST_F(PathTest, ADeletedObjectsEntriesAreMarkedRemoved) {
    KindObject* front = Make(kQVObjectKindButton, "Front", 1010, card_);
    SetScript(front, LogHandler("tap", "front"));
    ASSERT_TRUE(QVMessagePathInsertScript(front, true));
    front->ClearReferences();
    ASSERT_NE(gQVFrontScripts, nullptr);
    // The entry of a deleted object stays linked with its mark set, unlike an entry that was never
    // made; the assertion above guards this read of the head.
    EXPECT_EQ(gQVFrontScripts->removed, 1);
}

// ---- Library stacks, externals and extensions -----------------------------------------------

class EndOfPathTest : public PathTest {
protected:
    void SetUp() override {
        PathTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before root_ is used.
        if (HasFatalFailure()) return;
        library_ = Make(kQVObjectKindStack, "Lib", 0, root_.get());
        second_ = Make(kQVObjectKindStack, "Lib2", 0, root_.get());
    }
    KindObject* library_ = nullptr;
    KindObject* second_ = nullptr;
};

// These two stand in for externals or extensions with a fixed answer, so the tests below can check
// how statuses from different stages combine.
uint32_t Handles(QVObject*, uint32_t, QVNameRef, QVParameter*) {
    return kQVExecStatusNormal;
}
uint32_t Passes(QVObject*, uint32_t, QVNameRef, QVParameter*) {
    return kQVExecStatusPass;
}

TEST_F(EndOfPathTest, LibraryStacksNewestFirstThenBackScripts) {
    SetScript(library_, LogHandler("tap", "lib", true) + LogHandler("libraryStack", "started"));
    SetScript(second_, LogHandler("tap", "lib2", true));
    ClearLog();
    ASSERT_TRUE(QVLibraryStacksStart(library_));
    ASSERT_TRUE(QVLibraryStacksStart(second_));
    // The second stack's message reached the first library on its way.
    EXPECT_EQ(Log(), "started started ");
    QVAutoStringRef list;
    ASSERT_TRUE(QVLibraryStacksList(list.Out()));
    EXPECT_EQ(Text(list), "Lib2\nLib");
    // Starting one again moves it to the end: it is asked first.
    ASSERT_TRUE(QVLibraryStacksStart(library_));
    ASSERT_TRUE(QVLibraryStacksList(list.Out()));
    EXPECT_EQ(Text(list), "Lib\nLib2");
    ClearLog();
    // A library's pass with nothing after it is a pass.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    EXPECT_EQ(Log(), "lib lib2 ");

    // SetScript replaces the whole script, so the tap handler is gone. Stopping the library sends
    // it releaseStack, which the new script logs.
    SetScript(library_, LogHandler("releaseStack", "released"));
    ClearLog();
    QVLibraryStacksStop(library_);
    EXPECT_EQ(Log(), "released ");
    EXPECT_EQ(QVLibraryStacksCount(), 1u);
}

TEST_F(EndOfPathTest, ALibraryPassOutranksAnExtensionThatHandles) {
    SetScript(library_, LogHandler("tap", "lib", true));
    ASSERT_TRUE(QVLibraryStacksStart(library_));
    gQVExtensionsAnswerer = Handles;
    // The library passes (8) and the extension handles (1), and the send returns 8. An extension's
    // answer does not cancel a pass made by a library.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    // Without the library's pass the extension's answer stands.
    QVLibraryStacksStop(library_);
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
}

TEST_F(EndOfPathTest, AnExternalsPassAloneIsNotHandled) {
    root_->externals.SetAnswerer(Passes);
    // The end of the path is called directly, so no object on the way could have passed. The
    // external's pass on its own is then turned into 10, not handled.
    EXPECT_EQ(QVMessageSendAtPathEnd(&root_->externals, kQVHandlerKindMessage, QVNAME("tap"),
                                     nullptr, stack_),
              10u);
    // A pass made on the way there still counts.
    SetScript(card_, LogHandler("tap", "card", true));
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    root_->externals.SetAnswerer(Handles);
    // The card still passes, but an external that handles wins over that pass and the result is 1.
    // This differs from a library's pass, which outranks an extension.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
}

TEST_F(EndOfPathTest, ADeletedLibraryStackIsNotAsked) {
    SetScript(library_, LogHandler("tap", "lib"));
    ASSERT_TRUE(QVLibraryStacksStart(library_));
    // Clearing the references is enough to take the stack out of use: the count drops to 0 without
    // a call to QVLibraryStacksStop.
    library_->ClearReferences();
    EXPECT_EQ(QVLibraryStacksCount(), 0u);
    ClearLog();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 10u);
    EXPECT_EQ(Log(), "");
}

TEST_F(EndOfPathTest, MessageMessagesReportHandlersAndTheUnhandled) {
    // The card both handles tap and logs the reports. "handled:message,tap" stands before "card"
    // in the expected log, so the report for a handler is sent before that handler runs.
    SetScript(card_,
              LogHandler("tap", "card", true) +
                  "on messageHandled k, n\n  global gLog\n  put \"handled:\" & k & \",\" & n "
                  "& \" \" after gLog\nend messageHandled\n"
                  "on messageNotHandled k, n\n  global gLog\n  put \"unhandled:\" & k & \",\" "
                  "& n & \" \" after gLog\nend messageNotHandled\n");
    SetScript(library_, LogHandler("tap", "lib", true));
    ASSERT_TRUE(QVLibraryStacksStart(library_));
    // The flag is global and is cleared right after the send, so that other tests produce no
    // reports in their logs.
    gQVMessageMessages = true;
    ClearLog();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 8u);
    gQVMessageMessages = false;
    // The library's own report goes to the library; it passed, so the dispatcher still
    // reports the message not handled.
    EXPECT_EQ(Log(), "handled:message,tap card lib unhandled:message,tap ");
}

TEST_F(EndOfPathTest, RecursionAtTheEndFailsNamingTheFirstMainStack) {
    uint32_t saved = gQVRecursionLimit;
    // With a limit of 0, the two nested scopes put the depth over the limit without any real
    // recursion. The old limit is put back before the checks.
    gQVRecursionLimit = 0;
    QVRecursionScope outer;
    QVRecursionScope inner;
    EXPECT_EQ(
        QVMessageSendAtPathEnd(nullptr, kQVHandlerKindMessage, QVNAME("tap"), nullptr, stack_), 0u);
    gQVRecursionLimit = saved;
    EXPECT_EQ(ExecErrors(), "2,0,0");
    EXPECT_EQ(gQVErrorObject->Get(), stack_);
}

// ---- Command hooks --------------------------------------------------------------------------

std::string s_hook_log;

const QVCommandHookCalls kCamera = {
    [](QVNameRef name) { return QVNameIsEqualToCaseless(name, QVNAME("camOn")); },
    [](QVNameRef name, QVParameter*, uint32_t& r_status) {
        // The run call checks the name again and declines with false, leaving the log and the
        // status untouched when the command is not its own.
        if (!QVNameIsEqualToCaseless(name, QVNAME("camOn"))) return false;
        s_hook_log += "hook ";
        r_status = kQVExecStatusNormal;
        return true;
    },
};

TEST_F(PathTest, AHookRunsOnlyWhatNoHandlerTook) {
    ASSERT_TRUE(QVEngineRegisterHook(0, &kCamera));
    EXPECT_TRUE(QVEngineHookHasHandler(QVNAME("CAMON")));
    EXPECT_FALSE(QVEngineHookHasHandler(QVNAME("camOff")));
    SetScript(button_, "on tap\n  camOn\nend tap\n");
    s_hook_log.clear();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(s_hook_log, "hook ");
    // A handler of the name runs instead, even one that passes.
    SetScript(card_, LogHandler("camOn", "card", true));
    s_hook_log.clear();
    ClearLog();
    // The card's camOn handler passes and nothing after it handles the command, yet the hook is
    // not asked and tap still ends normally. Having a handler on the path is what counts, not
    // whether it took the message.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(s_hook_log, "");
    EXPECT_EQ(Log(), "card ");
}

// ---- Compiling and reporting ------------------------------------------------------------------

TEST_F(PathTest, AScriptThatFailsToCompileReportsOnce) {
    SetScript(button_, "on tap\n  if\nend tap\n");
    // The handler logs only whether the error text is not empty, so the test does not depend on
    // its wording.
    SetScript(card_,
              "on scriptParsingError t\n  global gLog\n  put \"spe:\" & (t is not empty) & "
              "\" \" after gLog\nend scriptParsingError\n" +
                  LogHandler("tap", "card"));
    ClearLog();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 1u);
    // The first send reports the failed compile and then goes on to the card, giving "spe:true
    // card ". The second finds the script already marked bad, reports nothing and adds only "card
    // ".
    EXPECT_EQ(Log(), "spe:true card card ");
    EXPECT_NE(button_->GetHandlerPresence() & kQVHandlerPresenceBadScript, 0);
    EXPECT_FALSE(button_->ParseScript(true, false));
    // A changed script compiles again.
    SetScript(button_, LogHandler("tap", "button"));
    EXPECT_TRUE(button_->ParseScript(true, false));
}

TEST_F(PathTest, PresenceBitsFollowTheCompiledScript) {
    SetScript(button_, LogHandler("idle", "i") + LogHandler("mouseWithin", "w", false, "before") +
                           LogHandler("closeControl", "c", false, "after") +
                           "private command mouseStillDown\nend mouseStillDown\n");
    ASSERT_TRUE(button_->ParseScript(true, false));
    // The whole value is compared, not single bits, so a bit set for the private mouseStillDown
    // handler would fail the test. Before and after handlers count like ordinary ones.
    EXPECT_EQ(button_->GetHandlerPresence(), kQVHandlerPresenceIdle |
                                                 kQVHandlerPresenceMouseWithin |
                                                 kQVHandlerPresenceCloseControl);
    EXPECT_TRUE(button_->HasMessageHandler(QVNAME("mouseWithin")));
    EXPECT_FALSE(button_->HasMessageHandler(QVNAME("mouseStillDown")));
    // Only a handler of the presence bit is sent.
    ClearLog();
    EXPECT_EQ(button_->SendIfHandled(kQVHandlerPresenceIdle, QVNAME("idle")), 1u);
    // The name has a handler but the bit given is not present, so nothing is sent. The status is 1
    // either way, and only the log, "i " rather than "i i ", shows the difference.
    EXPECT_EQ(button_->SendIfHandled(kQVHandlerPresenceOpenControl, QVNAME("idle")), 1u);
    EXPECT_EQ(Log(), "i ");
}

TEST_F(PathTest, ErrorLinesOfAFailingHandler) {
    SetScript(button_, "on tap\n  put 1 / 0 into x\nend tap\n");
    // The send is marked as coming from a script, so the errors stay in place for the caller and
    // can be read here. A top-level send would take them away.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, true, false), 0u);
    std::string errors = ExecErrors();
    EXPECT_NE(errors.find("\n241,2,1,tap\n353,0,0,button id 1004 of group id 1003 of card id "
                          "1002 of stack \"Main\""),
              std::string::npos)
        << errors;
    EXPECT_EQ(gQVErrorObject->Get(), button_);
}

TEST_F(PathTest, WithoutAnInterfaceATopLevelFailureWritesOneLine) {
    gQVNoUserInterface = true;
    gQVProgramPath = "prog";
    SetScript(button_, "on tap\n  put 1 / 0 into x\nend tap\n");
    // The capture covers both sends, so the single expected line also proves that the second one
    // wrote nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 0u);
    // A send from a script leaves it to the caller.
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, true, false), 0u);
    std::string line = testing::internal::GetCapturedStderr();
    gQVNoUserInterface = false;
    gQVProgramPath = "";
    EXPECT_EQ(line, "prog: Script execution error at line 2, column 1 in button \"Go\"\n");
}

TEST_F(PathTest, ATopLevelFailureQueuesTheErrorDialog) {
    SetScript(button_, "on tap\n  put 1 / 0 into x\nend tap\n");
    // Other events may already be waiting, so the check is for one more than before, not for a
    // fixed count.
    uint32_t pending = gQVDisplay->GetPendingCount();
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, false, false), 0u);
    ASSERT_EQ(gQVDisplay->GetPendingCount(), pending + 1);
    // Once the dialog is queued, the error list and the error object are cleared, so the next
    // failure starts with nothing left over from this one.
    EXPECT_EQ(gQVExecErrors->GetCount(), 0u);
    EXPECT_EQ(gQVErrorObject, nullptr);
}

TEST_F(PathTest, DeepRecursionStopsWithErrorTwoOnce) {
    SetScript(button_, "on tap\n  tap\nend tap\n");
    EXPECT_EQ(button_->SendMessage(QVNAME("tap"), nullptr, true, true, false), 0u);
    std::string errors = ExecErrors();
    // rfind with position 0 tests only the start of the text. The printed sample is cut to 200
    // characters because every level that unwinds can add more lines.
    EXPECT_EQ(errors.rfind("2,0,0", 0), 0u) << errors.substr(0, 200);
    // The limit error appears once at the head and is not added again by the outer levels as they
    // fail in turn.
    EXPECT_EQ(errors.find("\n2,0,0"), std::string::npos);
}

TEST_F(PathTest, DoScriptAndEvalScript) {
    SetScript(card_, LogHandler("tap", "card"));
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("tap", text.Out()));
    ClearLog();
    // The text runs as a statement on behalf of the button. Neither the button nor the group has a
    // tap handler, so the command climbs the path to the card.
    EXPECT_EQ(button_->DoScript(text, nullptr, false), 1u);
    EXPECT_EQ(Log(), "card ");

    ASSERT_TRUE(QVStringCreateWithCString("if then else", text.Out()));
    EXPECT_EQ(button_->DoScript(text, nullptr, true), 0u);
    // The failed parse must leave no parse errors behind, or they would be mixed into those of the
    // next script.
    EXPECT_EQ(gQVParseErrors->GetCount(), 0u);

    QVExecContext context;
    QVAutoValueRef value;
    ASSERT_TRUE(QVStringCreateWithCString("1 + 2", text.Out()));
    EXPECT_TRUE(button_->EvalScript(context, text, value.Out()));
    QVAutoStringRef string;
    ASSERT_TRUE(context.ConvertToString(value, string.Out()));
    EXPECT_EQ(Text(string), "3");

    ASSERT_TRUE(QVStringCreateWithCString("1 +", text.Out()));
    // A parse failure returns false but still fills in the value, which then holds the message to
    // show instead of a result.
    EXPECT_FALSE(button_->EvalScript(context, text, value.Out()));
    EXPECT_EQ(context.GetStatus(), 0u);
    ASSERT_TRUE(context.ConvertToString(value, string.Out()));
    EXPECT_EQ(Text(string), "Error parsing expression\n");
}

TEST_F(PathTest, TheVariantsPassValuesAndRealNumbers) {
    SetScript(button_,
              "on tap a, b, c, d\n  global gLog\n  put a & b & c & d & \" \" after gLog\n"
              "  put (a is a number) & \" \" after gLog\nend tap\n");
    ClearLog();
    EXPECT_EQ(button_->SendMessageWithFourNumbers(QVNAME("tap"), 1, -2, 3, 4), 1u);
    EXPECT_EQ(button_->SendMessageWithTwoValues(QVNAME("tap"), QVSTR("x"), QVSTR("y")), 1u);
    // The four numbers join to "1-234" and the first is still a number. With two values, c and d
    // are empty, so the text is "xy", and "x" is not a number.
    EXPECT_EQ(Log(), "1-234 true xy false ");
}

TEST_F(PathTest, TheOwnerOfAnObject) {
    // The owner is the nearest container, the group, and not the card around it. The root has no
    // owner and gives null, so callers climbing the chain must stop there.
    EXPECT_EQ(QVExecContext::GetOwnerObject(button_), group_);
    EXPECT_EQ(QVExecContext::GetOwnerObject(root_.get()), nullptr);
}

}  // namespace
