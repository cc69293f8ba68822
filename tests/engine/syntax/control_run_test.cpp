// The control structures as scripts use them: each case is the body of a handler "test", run
// through the script object stand-in, with what it put into the message box, or the errors of
// its failure.
#include <gtest/gtest.h>

#include <string>

#include "engine/exec/statement_runner.h"
#include "tests/engine/script/script_object.h"

namespace {

// Each test runs small scripts and compares what they print, or how they fail, with a literal
// text. Most fill a table of scripts and expected texts and hand it to Check, which passes it row
// by row to Run. Run answers with the message box's text when the script finishes, or with
// "error:" or "parse:" and the error lines when it does not. Tests that need several handlers or
// an owner use Compile, Send and Output instead. gQVExitAll and s_output are shared between runs
// and are reset where a run must not see what the last one left.
struct Case {
    const char* lines;
    // On failure this holds the error lines alone: text the script put before it failed is not
    // part of Run's answer.
    const char* outcome;
};

class ControlRunTest : public ScriptRunTest {
protected:
    // The count comes separately because the array reaches this method as a bare pointer.
    void Check(const Case* cases, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // The flag is global, so one left set by a script would still be set when the next row
            // starts.
            gQVExitAll = false;
            // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, and the
            // streamed script shows which row it was.
            EXPECT_EQ(Run(cases[i].lines), cases[i].outcome) << cases[i].lines;
        }
    }
};

TEST_F(ControlRunTest, IfInEveryLayout) {
    // An else with its statement on the same line closes the structure without "end if", so a
    // following put runs whichever branch was taken. A condition that is neither true nor false,
    // such as "yes", takes the else branch and raises no error.
    const Case cases[] = {
        {"if true then put 1 else put 2", "1\n"},
        {"if false then put 1 else put 2", "2\n"},
        {"if false then put 1\nelse put 2", "2\n"},
        {"if true\nthen put 1\nput 3", "1\n3\n"},
        {"if false\nthen put 1\nelse put 2", "2\n"},
        {"if false then put 1\nput 3", "3\n"},
        {"if 1 < 2 then\nput \"a\"\nput \"b\"\nelse\nput \"c\"\nend if\nput \"d\"", "a\nb\nd\n"},
        {"if 1 > 2 then\nput \"a\"\nelse\nput \"b\"\nput \"c\"\nend if", "b\nc\n"},
        {"if 1 > 2 then\nput \"a\"\nelse put \"b\"\nput \"c\"", "b\nc\n"},
        {"if 1 > 2 then\nput 1\nelse if 2 > 1 then\nput 2\nelse\nput 3\nend if\nput 4", "2\n4\n"},
        {"if true then\nif false then\nput 1\nelse\nput 2\nend if\nput 3\nend if", "2\n3\n"},
        {"if \"TRUE\" then put \"caseless\"", "caseless\n"},
        {"if \"yes\" then put 1 else put 0", "0\n"},
    };
    // std::size takes the count from the array itself, so a new row needs no other change.
    Check(cases, std::size(cases));
}

TEST_F(ControlRunTest, RepeatInEveryForm) {
    // The variable keeps its last value within the range: 1 to 3 leaves 3, not 4, while 1 to 0
    // runs no body and leaves 0. A step need not land on the end: 10 down to 1 by -4 gives 10, 6,
    // 2 and stops before -2. The body may move the variable: setting i to 3 in the first round of
    // 1 to 3 ends the loop, hence "13" from j = 1 and i = 3.
    const Case cases[] = {
        {"repeat 3 times\nput \"x\"\nend repeat", "x\nx\nx\n"},
        {"repeat 2\nput \"y\"\nend repeat", "y\ny\n"},
        {"repeat for 2 times\nput \"z\"\nend repeat", "z\nz\n"},
        {"repeat for 0 times\nput 1\nend repeat\nput \"done\"", "done\n"},
        {"repeat \"abc\" times\nput 1\nend repeat\nput \"done\"", "done\n"},
        {"repeat with i = 1 to 3\nput i\nend repeat\nput i", "1\n2\n3\n3\n"},
        {"repeat with i = 3 down to 1\nput i\nend repeat", "3\n2\n1\n"},
        {"repeat with i = 1 to 0\nput i\nend repeat\nput i", "0\n"},
        {"repeat with i = 1 to 10 step 3\nput i\nend repeat", "1\n4\n7\n10\n"},
        {"repeat with i = 10 down to 1 step -4\nput i\nend repeat", "10\n6\n2\n"},
        {"repeat for each item x in \"a,b,c\"\nput x\nend repeat", "a\nb\nc\n"},
        {"repeat for each word w in \"one  two\"\nput w\nend repeat\nput w", "one\ntwo\ntwo\n"},
        {"repeat for each char c in \"\"\nput c\nend repeat\nput \"[\" & c & \"]\"", "[]\n"},
        {"put 0 into n\nrepeat until n > 2\nadd 1 to n\nend repeat\nput n", "3\n"},
        {"put 0 into n\nrepeat while n < 2\nadd 1 to n\nend repeat\nput n", "2\n"},
        {"repeat until true\nput 1\nend repeat\nrepeat while false\nput 2\nend repeat", ""},
        {"put 0 into n\nrepeat\nadd 1 to n\nif n = 3 then exit repeat\nend repeat\nput n", "3\n"},
        {"put 0 into n\nrepeat forever\nadd 1 to n\nif n = 2 then exit repeat\nend repeat\nput n",
         "2\n"},
        {"repeat with i = 1 to 3\nput i into j\nput 3 into i\nend repeat\nput j & i", "13\n"},
        // A loop variable that held its own name holds the loop's values.
        {"put i\nrepeat with i = 1 to 2\nput i\nend repeat", "i\n1\n2\n"},
        {"put w\nrepeat for each item w in \"a,b\"\nput w\nend repeat", "w\na\nb\n"},
        {"put e\ntry\nthrow \"t\"\ncatch e\nput e\nend try", "e\nt\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(ControlRunTest, NestedLoopsWithExitAndNext) {
    // Both flow words act on the innermost repeat. For i = 1 and i = 2 the inner loop skips j = 2
    // and prints j = 1 and j = 3. For i = 3 it leaves at j = 1 before printing, and the outer loop
    // then ends by itself.
    const Case cases[] = {
        {"repeat with i = 1 to 3\n"
         "  repeat with j = 1 to 3\n"
         "    if j = 2 then next repeat\n"
         "    if i = 3 then exit repeat\n"
         "    put i & j\n"
         "  end repeat\n"
         "end repeat",
         "11\n13\n21\n23\n"},
        {"repeat 2 times\n"
         "  repeat forever\n"
         "    put \"in\"\n"
         "    exit repeat\n"
         "  end repeat\n"
         "  put \"out\"\n"
         "end repeat",
         "in\nout\nin\nout\n"},
        // exit repeat inside a switch inside a repeat stops the repeat.
        {"repeat with i = 1 to 3\nswitch i\ncase 2\nexit repeat\nend switch\nput i\nend repeat\n"
         "put \"after\" && i",
         "1\nafter 2\n"},
        // break in a repeat outside any switch ends the loop and the handler.
        {"repeat 3 times\nput 1\nbreak\nend repeat\nput 2", "1\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(ControlRunTest, SwitchFallsThroughToBreak) {
    // Only "two" ends with break, so the other cases run on into the section below them.
    const char* script =
        "switch v\n"
        "case \"ABC\"\n"
        "  put \"abc\"\n"
        "case \"two\"\n"
        "  put \"two\"\n"
        "  break\n"
        "case 3\n"
        "  put \"three\"\n"
        "default\n"
        "  put \"default\"\n"
        "end switch";
    struct Value {
        const char* value;
        const char* outcome;
    };
    // "abc" matches "ABC" without regard to case and falls through into "two", where break stops
    // it. The text "3" matches the number 3 and falls through into the default.
    const Value values[] = {
        {"abc", "abc\ntwo\n"}, {"TWO", "two\n"}, {"3", "three\ndefault\n"}, {"x", "default\n"}};
    // The value goes into v by a line placed before the shared script, so each value meets the
    // same switch.
    for (const Value& v : values)
        EXPECT_EQ(Run(std::string("put \"") + v.value + "\" into v\n" + script), v.outcome)
            << v.value;

    // With no value after switch, the first case whose condition is true is taken. A default
    // written before a matching case does not win: 5 reaches "case 5" and prints only 5. With no
    // match and no default, nothing runs.
    const Case cases[] = {
        {"switch\ncase 1 > 2\nput 1\nbreak\ncase 2 > 1\nput 2\nend switch", "2\n"},
        {"switch 5\ncase 1\nput 1\nend switch\nput \"none\"", "none\n"},
        {"switch 5\ndefault put \"d\"\ncase 5\nput 5\nend switch", "5\n"},
        {"put empty into e\nswitch e\ncase empty\nput \"empty\"\nend switch", "empty\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(ControlRunTest, TryCatchesErrorTextAndRunsFinallyInOrder) {
    // A try without a catch still swallows the error, so the script carries on after "end try".
    // Leaving the loop from inside a try runs the finally first: i = 2 prints "f2" but no "2", and
    // i = 3 never starts.
    const Case cases[] = {
        {"try\nput 1\nthrow \"oops\"\nput 2\ncatch e\nput \"caught\" && e\nfinally\nput "
         "\"finally\"\nend try\nput \"after\"",
         "1\ncaught oops\nfinally\nafter\n"},
        {"try\nput 1\nfinally\nput 2\nend try\nput 3", "1\n2\n3\n"},
        {"try\nthrow \"no catch\"\nfinally\nput \"f\"\nend try\nput \"on\"", "f\non\n"},
        {"repeat with i = 1 to 3\ntry\nif i = 2 then exit repeat\nput i\nfinally\nput \"f\" & "
         "i\nend try\nend repeat",
         "1\nf1\nf2\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(ControlRunTest, CaughtErrorsAreLinesOfCodeLineAndColumn) {
    // Handler line 2 is the first line of the body.
    const Case cases[] = {
        {"try\n"
         "  repeat with i = 1 to \"x\"\n"
         "  end repeat\n"
         "catch e\n"
         "  put e\n"
         "end try",
         "494,3,1\n"},
        {"try\n"
         "  if true then\n"
         "    repeat with i = 1 to \"x\"\n"
         "    end repeat\n"
         "  end if\n"
         "catch e\n"
         "  put e\n"
         "end try",
         "494,4,1\n253,4,1\n"},
        // The error lists are empty again after the catch.
        {"try\nthrow \"x\"\ncatch e\nend try\nput the result", "\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(ControlRunTest, PassInTheCatchRethrowsAndAnErrorInTheCatchPropagates) {
    EXPECT_EQ(Run("try\n"
                  "  throw \"first\"\n"
                  "catch e\n"
                  "  put \"caught\"\n"
                  "  pass test\n"
                  "finally\n"
                  "  put \"finally\"\n"
                  "end try\n"
                  "put \"not here\""),
              "error:first\n603,2,1\n241,2,1,test");

    // The second error replaces the first: neither "first" nor any position code is left in the
    // answer.
    EXPECT_EQ(Run("try\n"
                  "  throw \"first\"\n"
                  "catch e\n"
                  "  throw \"second\"\n"
                  "  put \"not here\"\n"
                  "finally\n"
                  "  put \"finally\"\n"
                  "end try\n"
                  "put \"nor here\""),
              "error:second");
    // Run's answer leaves out the output on failure, so it is read separately here to show that
    // the finally ran although the catch failed.
    EXPECT_EQ(Output(), "finally\n");
}

TEST_F(ControlRunTest, FlowWordsEndHandlers) {
    // Run supplies only the body of "test"; a script with several handlers has to be compiled and
    // sent to directly.
    ScriptObject object;
    Compile(object,
            "on test\n"
            "  put \"a\"\n"
            "  inner\n"
            "  put \"b\"\n"
            "  exit test\n"
            "  put \"c\"\n"
            "end test\n"
            "on inner\n"
            "  put \"inner\"\n"
            "  exit to top\n"
            "  put \"not here\"\n"
            "end inner\n"
            "on other\n"
            "  put \"other\"\n"
            "  exit other\n"
            "  put \"no\"\n"
            "end other\n");
    // "exit to top" in the inner handler ends its caller too, so "b" is missing, yet the message
    // still counts as handled normally.
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "a\ninner\n");
    gQVExitAll = false;
    // The output adds up across messages; without this, the next check would also find "a" and
    // "inner".
    s_output.clear();
    EXPECT_EQ(Send(object, "other"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "other\n");
}

TEST_F(ControlRunTest, PassHandsTheMessageToTheOwner) {
    ScriptObject owner;
    Compile(owner, "on test\n  put \"owner\"\nend test\n");
    // The owner is declared first and so is destroyed last, after the object that was given its
    // address.
    ScriptObject object(&owner);
    Compile(object, "on test\n  put \"object\"\n  pass test\n  put \"no\"\nend test\n");
    // The passed message runs the owner's handler and never returns to the line after the pass, so
    // "no" is missing.
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "object\nowner\n");
}

TEST_F(ControlRunTest, FailuresStackTheirCodesInnermostFirst) {
    // The middle code depends on the structure around the failing statement: 490 in a repeat, 253
    // in an if, 587 in a switch. A thrown text stands alone with no codes. "next repeat" fails
    // only outside a loop; the last row uses it properly inside one, and x keeps its item.
    const Case cases[] = {
        {"next repeat", "error:241,2,1,test"},
        {"exit repeat", "error:241,2,1,test"},
        {"throw \"x\"", "error:x"},
        // The failing statement's own codes, then the list's code at its position, then the
        // handler's at the structure's.
        {"repeat 2 times\nrepeat with i = 1 to \"x\"\nend repeat\nend repeat",
         "error:494,3,1\n490,3,1\n241,2,1,test"},
        {"put 1 into n\nif n = 1 then\nput 1\nrepeat with i = 1 to \"x\"\nend repeat\nend if",
         "error:494,5,1\n253,5,1\n241,3,1,test"},
        {"switch 1\ncase 1\nrepeat with i = 1 to \"x\"\nend repeat\nend switch",
         "error:494,4,1\n587,4,1\n241,2,1,test"},
        {"repeat with i = 1 to 3 step 0\nend repeat", "error:495,2,1\n241,2,1,test"},
        {"repeat for each item x in \"a\"\nnext repeat\nend repeat\nput x", "a\n"},
    };
    Check(cases, std::size(cases));
}

// Nesting far deeper than the native stack allows, on the stack a test thread has (1 MiB in
// the Windows build), fails cleanly: blocks refuse to parse, parentheses to run.
TEST_F(ControlRunTest, NestingPastTheStackFailsWithErrorTwo) {
    constexpr int kDepth = 100000;
    const struct {
        const char* open;
        const char* close;
        const char* first_error;
    } cases[] = {
        {"if true then\n", "end if\n", "parse:2,"},
        {"repeat 1\n", "end repeat\n", "parse:2,"},
        {"switch\ncase true\n", "end switch\n", "parse:2,"},
        {"try\n", "end try\n", "parse:2,"},
    };
    for (const auto& nesting : cases) {
        std::string lines;
        // Every opening gets its closing below, so the script is well formed and depth is the only
        // reason left to refuse it.
        for (int i = 0; i < kDepth; ++i)
            lines += nesting.open;
        lines += "put 1\n";
        for (int i = 0; i < kDepth; ++i)
            lines += nesting.close;
        // Eight characters cover the prefix, the code and its comma. The comma keeps 2 from
        // matching codes such as 241, and the position after it, which depends on the depth
        // reached, is left out.
        EXPECT_EQ(Run(lines).substr(0, 8), nesting.first_error) << nesting.open;
    }
    // Parentheses get through the parse, so this failure begins with "error:" and not "parse:".
    std::string parentheses = "put " + std::string(kDepth, '(') + "1" + std::string(kDepth, ')');
    EXPECT_EQ(Run(parentheses).substr(0, 8), "error:2,");
}

}  // namespace
