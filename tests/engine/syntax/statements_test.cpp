// The core statements put, get, set and return, the arithmetic commands, and the functions
// param, paramCount, length, value and the result.
#include <gtest/gtest.h>

#include <cstdlib>

#include "syntax_fixture.h"

namespace {

struct Case {
    const char* lines;
    const char* outcome;
};

class StatementTest : public SyntaxTest {
protected:
    void Check(const Case* cases, size_t count) {
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(Outcome(cases[i].lines), cases[i].outcome) << cases[i].lines;
    }
};

TEST_F(StatementTest, Put) {
    const Case cases[] = {
        {" put \"a\" into x\n put \"b\" after x\n put \"c\" before x\n put x", "cab\n"},
        {" put 1 into x[\"k\"]\n put \"2\" after x[\"k\"]\n put x[\"k\"] & x[\"K\"]", "1212\n"},
        // An undeclared variable is empty to what stores into it.
        {" put \"a\" after y\n put y", "a\n"},
        // Text added to itself, names, numbers and text added to a number.
        {" put \"ab\" into t\n put t after t\n put t after t\n put t before t\n put t",
         "abababababababab\n"},
        {" put \"x\" into t\n put abc after t\n put \"y\" & t before t\n put t", "yxabcxabc\n"},
        {" put \"n\" into t\n put 1.5 after t\n put 2 before t\n put t", "2n1.5\n"},
        {" put 3 into t\n put \"a\" after t\n put \"b\" before t\n put t", "b3a\n"},
        {" put \"a\"\n put \"b\" after msg\n put \"c\" before message box\n put \"d\" into msg box",
         "a\nab\ncab\nd\n"},
        {" put 1 to x", "parse 302\n"},
        {" put 1 +", "parse 114\n"},
        // The destination chunk reports the stray number first, then put its own 300.
        {" put 1 into 2", "parse 35\n"},
        {" put secure 1", "parse 302\n"},
        {" put unicode header 1", "parse 302\n"},
        {" put unicode binary 1", "parse 302\n"},
        {" put header \"h\"", "error 467\n"},
        {" put content \"c\"", "error 467\n"},
        {" put cookie \"n\" for \"/\" with 1 until 10\n put 2", "2\n"},
        {" put new \"x\"", "parse 302\n"},
        {" put nothere()", "error 219\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

// Text written in the script and put after a variable named alone is edited in as it stands.
// Each form must come out as the same form with the text in parentheses, which takes the
// general way: same text, same error.
TEST_F(StatementTest, TextPutAfterAVariableAsTheGeneralWayPutsIt) {
    const char* setups[] = {
        " put \"x\" into t",
        " put 3 into t",
        " put 1 / 3 into t",
        " put empty into t",
        " put 1 into t[1]",
        " global t\n put \"g\" into t",
        // Never put into: the variable reads as its own name.
        "",
        " put \"x\" into t\n put t into u",
        " set the numberFormat to \"0.00\"\n put 1 / 3 into t",
    };
    // "@" stands for the text: as written here, in parentheses for the general way.
    const char* forms[] = {
        " put @ after t\n put @ after t\n put t & \"/\" & the number of chars of t",
        " put @ after t[1]\n put t[1]",
        // The process's environment outlives the run: each run sets it first.
        " put \"e\" into $ZQ_PUT_AFTER_TEST\n put @ after $ZQ_PUT_AFTER_TEST\n"
        " put $ZQ_PUT_AFTER_TEST",
        " put t into u\n put @ after u\n put t && u",
    };
    const char* texts[] = {"\"ab\"", "abc", "\"\"", "\"caf\u00e9\"", "12"};
    auto with = [](const char* form, const std::string& text) {
        std::string out;
        for (const char* c = form; *c != 0; ++c)
            out += *c == '@' ? text : std::string(1, *c);
        return out;
    };
    for (const char* setup : setups)
        for (const char* form : forms)
            for (const char* text : texts) {
                std::string fast = with(form, text),
                            general = with(form, "(" + std::string(text) + ")");
                EXPECT_EQ(Run(std::string(setup) + "\n" + fast),
                          Run(std::string(setup) + "\n" + general))
                    << setup << " |" << fast;
            }
    // A parameter passed by reference, and one by value.
    auto calls = [](const char* text) {
        std::string t(text);
        return "on test\n put \"v\" into v\n f v, v\n put v\nend test\non f @p, q\n put " + t +
               " after p\n put " + t + " after q\n put p && q\nend f\n";
    };
    for (const char* text : texts) {
        EXPECT_EQ(RunScript(calls(text)), RunScript(calls(("(" + std::string(text) + ")").c_str())))
            << text;
    }
}

TEST_F(StatementTest, GetAndIt) {
    const Case cases[] = {
        {" put it", "it\n"},
        {" get 1 + 1\n put it", "2\n"},
        {" get 5\n get nothere()", "error 219\n"},
        {" get", "parse 114\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
    // A get that fails leaves "it" as it was.
    gQVExecErrors->Clear();
    ScriptObject object;
    Compile(object, "on test\n get 5\n get nothere()\nend test\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusError);
    EXPECT_EQ(Errors(), "219,3,6,nothere\n223,3,1\n241,3,1,test");
}

TEST_F(StatementTest, Set) {
    const Case cases[] = {
        {" set the itemDelimiter to \";\"\n put item 2 of \"a;b\"", "b\n"},
        // "the" may be left out; "rel" and "relative" stand for "to".
        {" set itemDelimiter to \"-\"\n put the itemDelimiter", "-\n"},
        {" set the itemDel relative \"/\"\n put item 2 of \"a/b\"", "b\n"},
        {" set the itemDel rel \"/\"\n put item 2 of \"a/b\"", "b\n"},
        {" if true then set the itemDel to \";\" else set the itemDel to \"-\"\n put the itemDel",
         ";\n"},
        {" set the lineDel to \"|\"\n put the number of lines of \"a|b|c\"", "3\n"},
        {" set the caseSensitive to true\n put \"a\" is \"A\"", "false\n"},
        {" set the numberFormat to \"0.00\"\n put 1/3 & \"\"", "0.33\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
    // Every code a failing set leaves, innermost first.
    const Case errors[] = {
        {" set", "374 166 165"},
        {" set the", "295 373 166 165"},
        {" set x to 1", "373 166 165"},
        {" set 1 to 1", "373 166 165"},
        {" set the itemDelimiter \";\"", "375 166 165"},
        {" set the itemDelimiter of x to \";\"", "375 166 165"},
        {" set the itemDelimiter to", "114 372 166 165"},
        {" set the uSet[1 of me to 2", "291 373 166 165"},
        {" set the itemDelimiter to nothere()", "219 534 241"},
        {" set the scriptExecutionErrors to 1", "448 535 241"},
        {" set the textFont of field 1 to \"x\"", "91 449 535 241"},
    };
    for (const Case& c : errors) {
        std::string result = Run(c.lines);
        std::string codes;
        for (size_t at = result.find(':'); at != std::string::npos && at + 1 < result.size();) {
            size_t end = result.find('\n', at + 1);
            if (!codes.empty()) codes += " ";
            codes += result.substr(at + 1, result.find(',', at + 1) - at - 1);
            at = end;
        }
        EXPECT_EQ(codes, c.outcome) << c.lines << "\n" << result;
    }
    // The result is cleared once the value is there, whether the property takes it or not.
    ScriptObject object;
    Compile(object,
            "on test\n f\n try\n set the scriptExecutionErrors to 1\n catch e\n end try\n"
            " put the result & \"|\"\n f\n try\n set the itemDel to nothere()\n catch e\n"
            " end try\n put the result & \"|\"\nend test\non f\n return 1\nend f\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "|\n1|\n");
}

TEST_F(StatementTest, Return) {
    ScriptObject object;
    Compile(object,
            "on test\n put f() & \"|\" & the result\n c\n put it & \"|\" & the result\n"
            " put g() & \"|\" & the result\n put u() & \"|\" & the result\nend test\n"
            "function f\n return 1\n put \"not reached\"\nend f\n"
            "on c\n return 2 for value\nend c\n"
            "function g\n return 3 for error\nend g\n"
            "function u\n return 4 with urlresult 5\nend u\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "1|1\n2|\n|3\n4|4\n");
    Owned<QVStringRef> url_result;
    ASSERT_TRUE(context->ConvertToString(gQVUrlResultVariable->GetValueRef(), url_result.out()));
    EXPECT_EQ(Utf8(url_result), "5");
    EXPECT_EQ(Outcome(" return 1 for nothing"), "parse 574\n");
    EXPECT_EQ(Outcome(" return"), "parse 114\n");
    EXPECT_EQ(Outcome(" return 1 with 2"), "parse 351\n");
    ScriptObject property;
    EXPECT_FALSE(property.Compile("getprop p\n return 1 for value\nend p\n"));
    EXPECT_EQ(ErrorText(*gQVParseErrors).substr(0, 4), "573,");
}

TEST_F(StatementTest, Arithmetic) {
    const Case cases[] = {
        {" add 1 to x\n put x", "1\n"},
        {" put empty into x\n add 1 to x\n add 2.5 to x\n put x", "3.5\n"},
        {" put \"abc\" into x\n add 1 to x", "error 9\n"},
        {" add \"abc\" to x", "error 10\n"},
        {" put 10 into x\n subtract 3 from x\n multiply x by 4\n divide x by 8\n put x", "3.5\n"},
        {" put 10 into x\n divide x by 0", "error 153\n"},
        {" put 1 into a[1]\n put 2 into a[2]\n multiply a by 3\n put a[1] & a[2]", "36\n"},
        {" put 1 into y[1]\n put 2 into x\n multiply x by y", "error 336\n"},
        {" put \"a\" into x\n subtract 1 from x", "error 578\n"},
        {" put 1 into x\n divide x by \"b\"", "error 149\n"},
        {" add 1 x", "parse 8\n"},
        {" subtract 1 to x", "parse 406\n"},
        {" multiply x 2", "parse 254\n"},
        // The destination chunk reports the stray number first, then divide its own 80.
        {" divide 3 by 2", "parse 35\n"},
        // Chunks of variables are destinations too.
        {" put \"1,2,3\" into v\n add 5 to item 2 of v\n multiply item 3 of v by 2\n put v",
         "1,7,6\n"},
        {" subtract 1 from line 2 of w\n put w", "\n-1\n"},
        {" put \"a,b\" into v\n add 1 to item 2 of v", "error 9\n"},
        // "relative" shares the keyword class of "to"; "into" that of "by".
        {" add 2 relative x\n multiply x into 3\n put x", "6\n"},
        // A number computed in place still shows in the message box.
        {" put 2\n add 3 to msg\n multiply msg by 2\n put 1 into x\n add x to x\n put x",
         "2\n5\n10\n2\n"},
        {" put 1e308 into x\n multiply x by 10", "error 152\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
    // A failed computation leaves the destination unchanged.
    EXPECT_EQ(Run(" put 10 into x\n try\n divide x by 0\n catch e\n end try\n put x"), "10\n");
    // ... and reaches the environment.
    EXPECT_EQ(Run(" put 2 into $ZQ_ARITHMETIC\n add 3 to $ZQ_ARITHMETIC"), "");
    const char* written = std::getenv("ZQ_ARITHMETIC");
    EXPECT_STREQ(written != nullptr ? written : "", "5");
}

TEST_F(StatementTest, ArithmeticWithArrays) {
    const Case cases[] = {
        // The sum of two arrays has the source's keys.
        {" put 1 into s[\"a\"]\n put 2 into s[\"b\"]\n put 10 into d[\"a\"]\n add s to d\n"
         " put d[\"a\"] && d[\"b\"]",
         "11 2\n"},
        {" put 1 into s[\"a\"]\n put 10 into d[\"a\"]\n put 20 into d[\"b\"]\n add s to d",
         "error 8\n"},
        {" put 1 into s[\"a\"]\n put 5 into d\n add s to d", "error 12\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

TEST_F(StatementTest, Functions) {
    const Case cases[] = {
        {" put length(\"hello\") && len(empty) && the length of \"abc\" & \"d\"", "5 0 3d\n"},
        {" put the length of \"abc\" + 1", "4\n"},
        {" put length(\"a\" & \"bc\")", "3\n"},
        {" put the length \"abc\"", "parse 123\n"},
        {" put length(1, 2)", "parse 213\n"},
        {" put value(\"1+2\") && the value of \"2*3\" && value(empty) & \"|\"", "3 6 |\n"},
        {" put 4 into x\n put value(\"x * 2\")", "8\n"},
        {" put value(\"1 +\")", "error 618\n"},
        {" put value(\"1\" & return)", "error 618\n"},
        // The object form parses; its object resolves once objects exist.
        {" put value(\"1\", x)", "error 619\n"},
        {" put paramCount() && the paramCount && param(0)", "0 0 test\n"},
        {" put the result", "\n"},
        {" put param()", "parse 266\n"},
        {" put the clickchar", "\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

}  // namespace
