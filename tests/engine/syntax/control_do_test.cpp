// Evaluating text as an expression and running text as statements ("do").
#include <gtest/gtest.h>

#include <string>

#include "engine/exec/statement_runner.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "foundation/number.h"
#include "tests/engine/script/script_object.h"

namespace {

class DoTest : public ScriptRunTest {
protected:
    void TearDown() override {
        // Tests below set this flag and request an abort. Both are process-wide and would change
        // how the next test's scripts run.
        gQVExplicitVariables = 0;
        QVExecClearAbort();
        ScriptRunTest::TearDown();
    }
};

TEST_F(DoTest, EvaluatingTextTakesExactlyOneExpression) {
    Owned<QVStringRef> sum(Text("1+2"));
    Owned<QVValueRef> value;
    ASSERT_TRUE(context->EvalExpressionText(sum, value.out()));
    EXPECT_EQ(QVNumberFetchAsReal(static_cast<QVNumberRef>(value.get())), 3.0);

    // The second form fills an exec value that the caller has to release itself, unlike the Owned
    // value above.
    QVExecValue exec_value;
    ASSERT_TRUE(context->EvalExpressionTextToExecValue(sum, exec_value));
    QVExecValueRelease(exec_value);

    // In turn: a line end after the expression, a second expression, an unfinished one, and no
    // expression at all.
    for (const char* text : {"1+2\n", "1 2", "1+", ""}) {
        // The text before left the error status behind, so without this reset a later check could
        // pass on an old failure.
        context->SetStatus(kQVExecStatusNormal);
        gQVExecErrors->Clear();
        Owned<QVStringRef> string(Text(text));
        Owned<QVValueRef> none;
        EXPECT_FALSE(context->EvalExpressionText(string, none.out())) << text;
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError) << text;
        // A refused text shows only in the status; nothing is added to the error list.
        EXPECT_EQ(gQVExecErrors->GetCount(), 0) << text;
    }
}

TEST_F(DoTest, DoRunsEveryLineInOrder) {
    struct Case {
        const char* lines;
        const char* outcome;
    };
    // The text shares the variables of the handler around it: after the loop inside "do", the
    // handler's own "put i" still prints 2, and an x set in the text can be read afterwards.
    const Case cases[] = {
        {"do \"put 1\" & return & \"put 2\"", "1\n2\n"},
        {"do \"put 1\" & return & \"put 2\" & return", "1\n2\n"},
        {"do \"put 1; put 2\"", "1\n2\n"},
        {"do \"if true then\" & return & \"put 3\" & return & \"end if\"", "3\n"},
        {"do \"repeat with i = 1 to 2\" & return & \"put i\" & return & \"end repeat\"\nput i",
         "1\n2\n2\n"},
        {"put \"put 4 into x\" into t\ndo t\nput x", "4\n"},
        {"do empty\nput \"ok\"", "ok\n"},
        // The flow words of the text end the text only.
        {"repeat with i = 1 to 3\ndo \"exit repeat\"\nput i\nend repeat", "1\n2\n3\n"},
        {"do \"exit test\"\nput \"on\"", "on\n"},
        {"do \"put 1\" & return & \"exit to top\" & return & \"put 2\"\nput 3", "1\n"},
    };
    for (const Case& c : cases) {
        // Cleared before each row so that an "exit to top" in one cannot end the next.
        gQVExitAll = false;
        EXPECT_EQ(Run(c.lines), c.outcome) << c.lines;
    }
}

TEST_F(DoTest, TextThatDoesNotParseRunsNothingAndFailsTheCaller) {
    struct Case {
        const char* lines;
        const char* outcome;
    };
    // Handler line 2 holds the do statement.
    const Case cases[] = {
        {"do \"12 x\"", "error:166,2,1,12\n241,2,1,test"},
        {"do \"put 1\" & return & \"else\"", "error:167,2,1,else\n241,2,1,test"},
        {"do \"put 1\" & return & \"(\"", "error:166,2,1,(\n241,2,1,test"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.lines), c.outcome) << c.lines;
        // The good "put 1" ahead of the bad line prints nothing, so the whole text is parsed
        // before any of it runs.
        EXPECT_EQ(Output(), "") << c.lines;
    }
    // A statement that does not parse: its parse errors, then 161 with the whole text.
    EXPECT_EQ(Run("do \"put 1\" & return & \"put\""), "error:161,2,1,put 1\n241,2,1,test");
    EXPECT_NE(gQVParseErrors->GetCount(), 0);
}

TEST_F(DoTest, AStatementThatFailsAddsItsErrorThen162) {
    EXPECT_EQ(Run("put 1\ndo \"put 5\" & return & \"repeat with i = 1 to \" & quote & \"x\" & "
                  "quote & return & \"end repeat\""),
              "error:494,4,1\n162,3,1,put 5\n241,3,1,test");
    // Unlike a parse error, a failure at run time keeps the output of the statements before it.
    EXPECT_EQ(Output(), "1\n5\n");
}

TEST_F(DoTest, UndeclaredWordsParseWhileExplicitVariablesAreRequired) {
    ScriptObject object;
    Compile(object, "on test\n  do \"put undeclared\"\nend test\n");
    // Turned on after compiling, so it can only affect the text parsed while the handler runs. The
    // undeclared word then stands for its own name.
    gQVExplicitVariables = 1;
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "undeclared\n");
    // The flag must be back on once the text is done.
    EXPECT_EQ(gQVExplicitVariables, 1);
}

TEST_F(DoTest, AnAbortRequestSeenAtTheEndFailsTheText) {
    Owned<QVStringRef> text(Text("put 1"));
    // The request is made before the text starts, yet "put 1" still prints; the abort then turns
    // the finished run into an error.
    QVExecRequestAbort();
    // The 5 and 7 are the line and column that come back in the error "160,5,7".
    context->DoStatementsText(text, 5, 7);
    EXPECT_EQ(Output(), "1\n");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "160,5,7");
}

}  // namespace
