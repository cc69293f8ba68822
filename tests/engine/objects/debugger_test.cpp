// A debugger written as a script, in a back script of a stack of its own, over a traced stack:
// the messages it receives while another script runs, breakpoints and watches as text, and
// the message box without a user interface.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/execution_globals.h"
#include "engine/objects/message_path.h"
#include "engine/platform/system.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Every debugger message logs its name and parameters and lets the script go on; "traceError"
// stops it, failing first inside its own handler when gFailInError is true.
const char* const kDebugger =
    "on trace pHandler, pLine\n"
    "  global gLog\n"
    "  put \"trace\" && pHandler && pLine & \"|\" after gLog\n"
    "  set the traceReturn to true\n"
    "end trace\n"
    "on traceBreak pHandler, pLine, pColumn, pInfo\n"
    "  global gLog\n"
    "  put \"traceBreak\" && pHandler && pLine && pInfo & \"|\" after gLog\n"
    "  set the traceReturn to true\n"
    "end traceBreak\n"
    "on traceError pHandler, pLine, pColumn, pErrors\n"
    "  global gLog, gFailInError\n"
    "  put \"traceError\" && pHandler && pLine & \"|\" after gLog\n"
    "  if gFailInError then put \"x\" + 1 into tBroken\n"
    "  set the traceAbort to true\n"
    "  set the traceReturn to true\n"
    "end traceError\n"
    "on traceDone\n"
    "  global gLog\n"
    "  put \"traceDone|\" after gLog\n"
    "  set the traceReturn to true\n"
    "end traceDone\n"
    "on updateVariable pLine, pName, pValue\n"
    "  global gLog\n"
    "  put \"updateVariable\" && pLine && pName && pValue & \"|\" after gLog\n"
    "  set the traceReturn to true\n"
    "end updateVariable\n";

// Fixture with two stacks: the button "Go" in the main one runs the script under test, and the
// button "Debugger" in "Tools" answers the debugger messages. A test sets Go's script, arms
// tracing, a breakpoint or a watch, taps, and compares the log that the debugger's handlers wrote.
class DebuggerTest : public CardTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CardTest::SetUp());
        // The expected texts name this card as id 1002 and its button as id 1003, so making other
        // objects before them can change those texts.
        QVCard* card = AddCard(stack, "One");
        go = Place(card, new QVButton, "Go");
        QVStack* tools = NewMainStack("Tools");
        debugger = Place(AddCard(tools, "Desk"), new QVButton, "Debugger");
        SetScript(debugger, kDebugger);
        // Inserted as a back script, the button receives messages that Go's own path leaves
        // unhandled. The object is inserted, not its text, so tests can replace the script
        // afterwards.
        ASSERT_TRUE(QVMessagePathInsertScript(debugger, false));
        Global("gLog")->ClearValue();
    }

    // Replaces the object's whole script, so handlers that are still needed must be part of the
    // new text. It returns nothing because ASSERT_TRUE works only in void functions.
    static void SetScript(QVObject* object, const std::string& script) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(script.c_str(), text.Out()));
        object->SetScriptString(text);
    }
    // Finds the global or makes it, so a test can read one that no script has declared yet and get
    // empty. Scripts reach the same variable through their "global" lines.
    static QVVariable* Global(const char* name) {
        QVVariable* variable = nullptr;
        EXPECT_TRUE(QVVariableEnsureGlobal(QVNAME(name), variable));
        return variable;
    }
    static std::string TextOf(QVVariable* variable) {
        QVExecContext context;
        QVAutoStringRef text;
        // "?" marks a failed conversion, which an empty string would hide.
        if (!context.ConvertToString(variable->GetValueRef(), text.Out())) return "?";
        std::string bytes;
        // Each character is narrowed to one byte, which is enough for the ASCII text these scripts
        // produce.
        for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
            bytes += char(QVStringGetCharAtIndex(text, i));
        return bytes;
    }
    static std::string Log() { return TextOf(Global("gLog")); }
    // The event ends as the main loop ends one: the per-execution globals reset.
    uint32_t Tap() {
        // The status is taken before the reset and returned after it; 1 is what the tests expect
        // of a tap that ran to its end.
        uint32_t status = go->SendMessage(QVNAME("tap"), nullptr, true, false, false);
        QVExecutionGlobalsReset(false);
        return status;
    }
    // Tracing starts as a debugger starts it: the trace stack set and the script let go on.
    void TraceMain() {
        // Both settings are made together: the handle limits tracing to messages of this stack,
        // and the flag lets the script run on.
        QVObjectHandleAssign(gQVTraceStack, stack);
        gQVDebugContinue = true;
    }
    // Runs the statements in a handler of the debugger's object; the global "gOut" gets "it".
    std::string Run(const std::string& statements) {
        // The debugger's handlers are written in again ahead of the probe, since setting a script
        // drops the old one. The statements must end with a "get", because the probe copies "it"
        // to gOut.
        SetScript(debugger, std::string(kDebugger) + "on probe\n  global gOut\n" + statements +
                                "\n  put it into gOut\nend probe\n");
        EXPECT_EQ(debugger->SendMessage(QVNAME("probe"), nullptr, true, false, false), 1u)
            << ErrorText();
        return TextOf(Global("gOut"));
    }
    static std::string ErrorText() {
        QVAutoStringRef text;
        if (!gQVExecErrors->CopyText(text.Out())) return "?";
        std::string bytes;
        for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
            bytes += char(QVStringGetCharAtIndex(text, i));
        return bytes;
    }

    QVButton* go = nullptr;
    QVButton* debugger = nullptr;
};

TEST_F(DebuggerTest, TracingSendsTraceBeforeEachStatementAndTraceDoneAtTheEnd) {
    SetScript(go, "on tap\n  put 1 into x\n  put x + 1 into x\nend tap\n");
    TraceMain();
    EXPECT_EQ(Tap(), 1u);
    EXPECT_EQ(Log(), "trace tap 1|trace tap 2|trace tap 3|trace tap 4|traceDone|");
    // A count left above zero would mean that the tap still counts as being traced after it ended.
    EXPECT_EQ(gQVTracing, 0);
    // The debugger's handlers kept "the result" of the traced script apart.
    EXPECT_EQ(gQVResultVariable->GetName(), QVNAME("QVresult"));
}

TEST_F(DebuggerTest, CallsOfTheHandlersOwnHandlersAreTracedInTurn) {
    SetScript(go,
              "on tap\n  inner\n  get twice(2)\nend tap\non inner\n  put 1 into x\nend "
              "inner\nfunction twice n\n  return n * 2\nend twice\n");
    TraceMain();
    EXPECT_EQ(Tap(), 1u);
    // Each call's first and end lines too; one traceDone, when the traced message ends.
    EXPECT_EQ(Log(),
              "trace tap 1|trace tap 2|trace inner 5|trace inner 6|trace inner 7|trace tap 3|"
              "trace twice 8|trace twice 9|trace twice 10|trace tap 4|traceDone|");
    EXPECT_EQ(gQVTracing, 0);
}

TEST_F(DebuggerTest, AStackThatIsNotTracedRunsUntraced) {
    SetScript(go, "on tap\n  put 1 into x\nend tap\n");
    // The traced object is the debugger's owner, which Go does not belong to. The continue flag is
    // set as in the other tests, so the empty log is due to the stack alone.
    QVObjectHandleAssign(gQVTraceStack, debugger->GetOwner());
    gQVDebugContinue = true;
    EXPECT_EQ(Tap(), 1u);
    EXPECT_EQ(Log(), "");
}

TEST_F(DebuggerTest, AFailingStatementSendsOneTraceErrorEvenWhenItsHandlerFails) {
    SetScript(go, "on tap\n  put 1 into x\n  put \"a\" + 1 into y\n  put 2 into z\nend tap\n");
    // With a breakpoint somewhere, a failure in the debugger's own handler is offered too.
    QVExecContext context;
    // "me" in a breakpoint line means the context's object, so it has to be set before the
    // breakpoints are.
    context.SetObject(go);
    ASSERT_TRUE(context.SetBreakpoints(QVSTR("me,99")));
    ASSERT_EQ(gQVBreakpointCount, 1u);

    // Both rounds must give the same log. In the second one the handler logs its message and then
    // breaks on "x" + 1, before it reaches traceAbort; that second failure must not send another
    // traceError.
    for (bool fail_in_error : {false, true}) {
        SCOPED_TRACE(fail_in_error);
        Global("gLog")->ClearValue();
        Global("gFailInError")->SetValue(fail_in_error ? kQVTrueString : kQVFalseString);
        TraceMain();
        Tap();
        EXPECT_EQ(Log(), "trace tap 1|trace tap 2|trace tap 3|traceError tap 3|");
        // The statement after the failure never ran.
        EXPECT_EQ(TextOf(Global("z")), "");
        // The count must fall back to zero even when the handler broke off midway.
        EXPECT_EQ(gQVInTraceError, 0);
        // The errors of this round are dropped so that the next one starts with an empty list.
        gQVExecErrors->Clear();
    }
    context.SetObject(nullptr);
}

TEST_F(DebuggerTest, ABreakpointSendsTraceBreakWithItsCondition) {
    SetScript(go,
              "on arm\n  set the breakpoints to \"me,7,x > 0\"\n  global gOut\n"
              "  put the breakpoints into gOut\nend arm\n"
              "on tap\n  put 1 into x\n  put 2 into x\nend tap\n");
    EXPECT_EQ(go->SendMessage(QVNAME("arm"), nullptr, true, false, false), 1u);
    // "me" is resolved when the breakpoint is set and reads back as a full reference to the
    // button, with the condition kept as written.
    EXPECT_EQ(TextOf(Global("gOut")), "button id 1003 of card id 1002 of stack \"Main\",7,x > 0");
    EXPECT_EQ(Tap(), 1u);
    EXPECT_EQ(Log(), "traceBreak tap 7 x > 0|");
    // Deleting the object clears its breakpoints.
    QVClearBreakpoints(go);
    QVAutoStringRef text;
    ASSERT_TRUE(QVGetBreakpoints(text.Out()));
    EXPECT_TRUE(QVStringIsEmpty(text));
}

TEST_F(DebuggerTest, TheBreakpointCommandStopsInTheDebugger) {
    SetScript(go, "on tap\n  put 1 into x\n  breakpoint\n  put 2 into x\nend tap\n");
    EXPECT_EQ(Tap(), 1u);
    // The command works with no breakpoint set and no trace stack. It has no condition, so pInfo
    // is empty and "&&" leaves the space before the bar.
    EXPECT_EQ(Log(), "traceBreak tap 3 |");
}

TEST_F(DebuggerTest, BreakpointLines) {
    struct Case {
        const char* line;
        bool taken;
    };
    // A line needs an object that exists and a line number above zero; what follows the second
    // comma is the condition and may hold commas itself.
    const Case cases[] = {
        {"me,2", true},    {"me,2,a, b", true}, {"me,0", false},           {"me,-4", false},
        {"me,two", false}, {"me", false},       {"nothing here,2", false}, {"me,2\nme,5,c", true},
    };
    QVExecContext context;
    context.SetObject(go);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        // A bad line is dropped and the call still succeeds. Each call replaces the whole list, so
        // the count below belongs to this case alone: "me,0" leaves zero although the case before
        // it left one.
        ASSERT_TRUE(context.SetBreakpoints(QVSTR(test.line)));
        EXPECT_EQ(gQVBreakpointCount != 0, test.taken);
        if (gQVBreakpointCount != 0) {
            EXPECT_EQ(gQVBreakpoints[0].object->Get(), go);
            EXPECT_EQ(gQVBreakpoints[0].line, 2u);
        }
    }
    EXPECT_EQ(gQVBreakpointCount, 2u);
    context.SetObject(nullptr);
}

TEST_F(DebuggerTest, SplittingABreakpointLine) {
    struct Case {
        const char* line;
        const char* reference;
        const char* number;
        const char* condition;
    };
    // Only the first two commas outside quotes split the line, so the comma in "p,q" stays in the
    // reference and the one in "x, y" stays in the condition. The number is not checked here: "a,"
    // passes with an empty one.
    const Case cases[] = {
        {"a,1", "a", "1", ""},
        {"a,1,x, y", "a", "1", "x, y"},
        {"field \"p,q\",12,c", "field \"p,q\"", "12", "c"},
        {"a,", "a", "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        QVAutoStringRef reference, number, condition;
        ASSERT_TRUE(QVDebuggerSplitBreakpointLine(QVSTR(test.line), reference.Out(), number.Out(),
                                                  condition.Out()));
        EXPECT_TRUE(QVStringIsEqualToCString(reference, test.reference, kQVStringCompareExact));
        EXPECT_TRUE(QVStringIsEqualToCString(number, test.number, kQVStringCompareExact));
        EXPECT_TRUE(QVStringIsEqualToCString(condition, test.condition, kQVStringCompareExact));
    }
    QVAutoStringRef reference, number, condition;
    // The only comma stands inside quotes, so there is nothing to split at and the call fails.
    EXPECT_FALSE(QVDebuggerSplitBreakpointLine(QVSTR("field \"p,q\""), reference.Out(),
                                               number.Out(), condition.Out()));
}

TEST_F(DebuggerTest, WatchedVariablesSendUpdateVariable) {
    // A watch reads object, handler, variable, condition; for a global the first two are empty. In
    // script lines the stores are 8 for gCount, then 9 and 10 for tLocal.
    SetScript(go,
              "on arm\n  set the watchedVariables to \",,gCount,\" & return & "
              "\"me,tap,tLocal,tLocal > 4\"\n  global gOut\n"
              "  put the watchedVariables into gOut\nend arm\n"
              "on tap\n  global gCount\n  put 4 into gCount\n  put 5 into tLocal\n"
              "  put 3 into tLocal\nend tap\n");
    EXPECT_EQ(go->SendMessage(QVNAME("arm"), nullptr, true, false, false), 1u);
    EXPECT_EQ(TextOf(Global("gOut")),
              ",,gCount,\nbutton id 1003 of card id 1002 of stack \"Main\",tap,tLocal,tLocal > 4");
    Global("gLog")->ClearValue();
    EXPECT_EQ(Tap(), 1u);
    // The condition holds for the first store of the local only.
    EXPECT_EQ(Log(), "updateVariable 8 gCount 4|updateVariable 9 tLocal 5|");
}

TEST_F(DebuggerTest, TheTracePropertiesReadBack) {
    // No trace stack is set yet, so the text ends in the space that "&&" puts before an empty
    // value.
    EXPECT_EQ(Run("  set the traceUntil to 3\n  set the traceDelay to 7\n"
                  "  get the traceUntil && the traceDelay && the traceStack"),
              "3 7 ");
    EXPECT_EQ(Run("  set the traceStack to \"Main\"\n  get the traceStack"), "Main");
    EXPECT_EQ(Run("  set the traceStack to empty\n  get the traceStack"), "");
    // A name that no stack has fails the statement.
    SetScript(debugger, "on probe\n  set the traceStack to \"Nowhere\"\nend probe\n");
    EXPECT_EQ(debugger->SendMessage(QVNAME("probe"), nullptr, true, true, false), 0u);
    // The number is looked for anywhere in the error text, so the test does not depend on the
    // layout of the list.
    EXPECT_NE(ErrorText().find("454"), std::string::npos) << ErrorText();
    gQVExecErrors->Clear();
}

TEST_F(DebuggerTest, MsgchangedLeavesTheResultOfThePuttingScript) {
    SetScript(debugger, std::string(kDebugger) +
                            "on msgChanged\n  global gLog\n  put msg & \"|\" after gLog\nend "
                            "msgChanged\n");
    // answerKept leaves "kept" in the result. The put into msg then sends msgChanged, which runs
    // the debugger's handler before the next line reads the result, so the engine has to keep the
    // two apart.
    SetScript(go,
              "on tap\n  global gOut\n  answerKept\n  put \"one\" into msg\n"
              "  put the result into gOut\nend tap\non answerKept\n  return \"kept\"\nend "
              "answerKept\n");
    EXPECT_EQ(Tap(), 1u) << ErrorText();
    EXPECT_EQ(Log(), "one|");
    EXPECT_EQ(TextOf(Global("gOut")), "kept");
}

TEST_F(DebuggerTest, WithoutAUserInterfaceTheMessageBoxPrintsOneLineFeed) {
    struct Case {
        const char* script;
        const char* printed;
    };
    // "one" gets a line feed added, while "two" already ends in one and gets no second, so the
    // output is "one\ntwo\n".
    const Case cases[] = {
        {"on tap\n  put \"one\" into msg\n  put \"two\" & return into msg\nend tap\n",
         "one\ntwo\n"},
        // A handled "msgchanged" keeps the text off the output.
        {"on tap\n  put \"one\" into msg\nend tap\non msgChanged\nend msgChanged\n", ""},
    };
    // The flag is global to the whole program, so the old value is put back for the tests that
    // follow.
    bool saved = gQVNoUserInterface;
    gQVNoUserInterface = true;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.script);
        SetScript(go, test.script);
        // Capturing starts just before the tap and ends when the text is fetched, so each case
        // sees only its own output.
        testing::internal::CaptureStdout();
        Tap();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), test.printed);
    }
    gQVNoUserInterface = saved;
}

}  // namespace
