// do in its other forms, assert, edit, include and require: their parse errors and what they
// raise; the debugger's selection of a context by number.
#include <gtest/gtest.h>

#include "engine/exec/debugger_support.h"
#include "syntax_fixture.h"

namespace {

struct Case {
    const char* lines;
    const char* outcome;
};

class DebuggingTest : public SyntaxTest {};

TEST_F(DebuggingTest, ParseErrors) {
    const struct {
        const char* lines;
        uint32_t code;
    } cases[] = {
        {" do \"put 1\" in", 481},
        {" do \"put 1\" as", 84},
        {" do \"put 1\" with", 83},
        {" debugdo", 83},
        {" assert", 538},
        {" edit", 94},
        {" edit the script", 93},
        {" edit the script of", 95},
        {" edit the script of me at", 536},
        {" include", 514},
        {" require", 514},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(FailsToParseWith(c.lines, c.code)) << c.lines << "\n" << Run(c.lines);
    // A mode word alone is the expression itself.
    EXPECT_EQ(Outcome(" assert failure\n put 1"), "1\n");
}

TEST_F(DebuggingTest, Runs) {
    const Case cases[] = {
        // A mode word that cannot be followed by an expression begins the expression.
        {" assert true\n assert false is false\n put \"passed\"", "passed\n"},
        {" assert failure 1 + \"x\"\n assert success 2\n put \"passed\"", "passed\n"},
        {" assert 1 + \"x\"\n put \"not reached\"", "error 395\n"},
        {" do \"put 1\" in caller", "error 778\n"},
        {" do \"put 1\" in browser", "error 702\n"},
        {" do \"put 1\" in me", "error 881\n"},
        {" do \"x = 1\" as \"nosuchlanguage\"\n put the result", "alternate language not found\n"},
        {" set the secureMode to true\n do \"x = 1\" as \"jscript\"", "error 697\n"},
        {" include 1 + \"x\"", "error 395\n"},
        {" include \"lib.txt\"", "error 732\n"},
        {" require \"lib.txt\"", "error 735\n"},
        {" put \"[\" & the errorMode & \"]\" && the outputLineEndings && the outputTextEncoding",
         "[] crlf windows-1252\n"},
        {" set the outputLineEndings to \"lf\"\n set the errorMode to \"quiet\"\n"
         " set the outputTextEncoding to \"utf8\"\n"
         " put \"[\" & the errorMode & \"]\" && the outputLineEndings && the outputTextEncoding",
         "[] crlf windows-1252\n"},
        {" set the sessionId to \"abc\"\n put \"[\" & the sessionId & \"]\"", "[]\n"},
        {" set the dialogData to \"req\"\n put the dialogData", "req\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

TEST_F(DebuggingTest, TheSelectedContextByNumber) {
    // Nothing runs on behalf of another handler here: every number selects none.
    for (const char* number : {"1", "0", "-1", "two", ""}) {
        gQVDebugContextIndex = 0;
        EXPECT_EQ(Outcome(std::string(" set the debugContext to \"") + number +
                          "\"\n put \"[\" & the debugContext & \"]\""),
                  "[]\n")
            << number;
        EXPECT_EQ(gQVDebugContextIndex, kQVNoDebugContext) << number;
    }
    // A reference that names no object fails the statement.
    EXPECT_EQ(Outcome(" set the debugContext to \"field 9,3\"\n put 1").rfind("error", 0), 0u);
}

}  // namespace
