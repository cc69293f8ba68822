// The operators: the forms each parses, the operands it evaluates and the results and errors
// of the routines behind them.
#include <gtest/gtest.h>

#include <string>

#include "syntax_fixture.h"

namespace {

// The outcome is what the script prints, each "put" ended by a newline, or "error" or "parse" with
// a code when it fails.
struct Case {
    const char* lines;
    const char* outcome;
};

// A free function, so it is handed the fixture to run scripts through. A mismatch does not stop
// the loop, and the streamed lines tell which case it was.
void Check(SyntaxTest& test, const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(test.Outcome(cases[i].lines), cases[i].outcome) << cases[i].lines;
}

class OperatorTest : public SyntaxTest {};

// The error code tells which side or which rule failed: 394 is a left operand that is no number
// and 395 a right one, 152 is a result too large and 153 a division by zero, which includes 0 ^
// -1.
TEST_F(OperatorTest, Arithmetic) {
    // Some results need care. "div" cuts towards zero, so -7 div 2 is -3, and "mod" takes the sign
    // of the left operand, so -7 mod 3 is -1. "wrap" runs from 1 to its right operand: 5 wrap 3 is
    // 2, yet 3 wrap 3 is 3 and not 0, while 0 stays 0. "^" groups from the right: 2 ^ 3 ^ 2 is 2 ^
    // 9, or 512. Bits are taken in 32, so bitnot 0 is 4294967295.
    const Case cases[] = {
        {" put 1 + 2 * 3", "7\n"},
        {" put - 3", "-3\n"},
        {" put +\"7\"", "7\n"},
        {" put \"1\" + \"2\"", "3\n"},
        {" put empty + 1", "1\n"},
        {" put \"abc\" + 1", "error 394\n"},
        {" put 1 + \"abc\"", "error 395\n"},
        {" put 7 / 2", "3.5\n"},
        {" put 1 / 3", "0.333333\n"},
        {" put 7 div 2 && -7 div 2", "3 -3\n"},
        {" put -7 mod 3 && 7 mod 3", "-1 1\n"},
        {" put 5 wrap 3 && 3 wrap 3 && 0 wrap 3 && -1 wrap 3 && 7 wrap 7", "2 3 0 -1 7\n"},
        {" put 2 ^ 3 ^ 2 && 2 ^ 10 && (-2) ^ 2", "512 1024 4\n"},
        {" put 1 / 0", "error 153\n"},
        {" put 0 / 0", "error 153\n"},
        {" put 1 div 0", "error 153\n"},
        {" put 1 mod 0", "error 153\n"},
        {" put 0 ^ -1", "error 153\n"},
        {" put 1e308 * 10", "error 152\n"},
        {" put 1e308 + 1e308", "error 152\n"},
        {" put (-8) ^ (1/3)", "error 7\n"},
        {" put (5 bitand 3) && (5 bitor 3) && (5 bitxor 3) && (bitnot 0)", "1 7 6 4294967295\n"},
        // The bit operators bind looser than "&&".
        {" put 5 bitand 3 && 5", "error 17\n"},
    };
    // The count is worked out from the array's own size, which holds while "cases" is an array and
    // not a pointer.
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// Numbers written in the script are read once, and still as the settings of each run say.
TEST_F(OperatorTest, NumberLiteralsInArithmetic) {
    // A literal that is merely stored keeps its text, "1.50", and turns into a number once it is
    // calculated with, "1.5". In the octal case 010 is ten in the first pass and eight in the
    // second: s collects 10 + 1 and 8 + 1 as "11,9,", and t adds up 10 and 8 to 18.
    const Case cases[] = {
        {" put 1.50 into x\n put x && x + 0 && 2.50 * 2", "1.50 1.5 5\n"},
        {" put 5 - 010 && 010 + 0", "-5 10\n"},
        // The same nodes before and after octals are converted.
        {" repeat with i = 1 to 2\n  if i = 2 then set the convertOctals to true\n"
         "  put 010 + 1 & \",\" after s\n  add 010 to t\n end repeat\n put s && t",
         "11,9, 18\n"},
        {" put 0 into s\n repeat 3 times\n  add 0.5 to s\n  subtract 1 from s\n end repeat\n"
         " put s",
         "-1.5\n"},
        {" put \"abc\" into x\n add 1 to x", "error 9\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// A number compared with a number written in the script, with the settings of each run.
TEST_F(OperatorTest, NumbersComparedWithNumberLiterals) {
    // In the octal case 4 + 4 equals 010 just in the second pass, where 010 is eight. A literal
    // that is no number turns the test into one of text, so 2 comes before "abc", whereas "2.0" is
    // still compared as a number.
    const Case cases[] = {
        {" put (1 + 1 = 2) && (2 * 3 > 5.5) && (7 - 1 <= 6) && (0.1 + 0.2 <> 0.3)",
         "true true true false\n"},
        {" repeat with i = 1 to 2\n  if i = 2 then set the convertOctals to true\n"
         "  put (4 + 4 = 010) & \",\" after s\n end repeat\n put s",
         "false,true,\n"},
        {" put (1 + 1 < \"abc\") && (1 + 1 = \"2.0\")", "true true\n"},
        // Within the tolerance a number equals the literal in every one of the six tests.
        {" put 0.1 + 0.2 into x\n put (x = 0.3) && (x <> 0.3) && (x < 0.3) && (x <= 0.3) && "
         "(x > 0.3) && (x >= 0.3)",
         "true false false true false true\n"},
        {" put 3 into x\n put (x = 2) && (x <> 2) && (x < 2) && (x <= 2) && (x > 2) && (x >= 2)",
         "false true false false true true\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// A variable holding a number, with a number written in the script, is combined, compared and
// returned without being evaluated. Each form must come out as the same form with the variable
// in parentheses, which takes the general way: same value, same text, same error and place.
TEST_F(OperatorTest, NumberVariablesAsTheGeneralWayReadsThem) {
    // Each setup leaves x in another state: a calculated number, text that reads as a number,
    // hexadecimal or octal text, empty, other text, an array, a global. Adding 0 matters, since a
    // bare literal would be stored with its text instead of as a calculated number. The last ones
    // change how numbers are read or shown, which a stored number has to respect too.
    const char* setups[] = {
        " put 3 + 0 into x",
        " put 1 / 3 into x",
        " put -0.5 * 2 into x",
        " put 0.1 + 0.2 into x",
        " put 1e308 * 1 into x",
        " put 0 / 1 * -1 into x",
        " put \"2.0\" into x",
        " put \"  3\" into x",
        " put \"0x10\" into x",
        " put \"010\" into x",
        " put empty into x",
        " put \"abc\" into x",
        " put 1 into x[1]",
        " global x\n put 4 + 0 into x",
        // Never put into: the variable reads as its own name.
        "",
        " set the convertOctals to true\n put 8 + 0 into x",
        " set the numberFormat to \"0.00\"\n put 1 / 3 into x",
        " set the numberFormat to \"#.000\"\n put 2 + 0 into x",
    };
    // "@" stands for the variable: "  x" here, "(x)" for the general way, so that every
    // token after it keeps its column.
    const char* forms[] = {
        "@ - 1",   "@ + 2",     "@ * 3",   "@ / 0",     "@ / 3",   "@ mod 2", "@ div 2",
        "@ ^ 2",   "@ + 1e308", "@ - 010", "@ < 2",     "@ = 0.3", "@ <> 3",  "@ >= 1",
        "@ > 010", "@ <= 3",    "@ = 2",   "@ = 1e308", "@ < 0",   "@ & 1",
    };
    // Both replacements are three characters long, so "@ - 1" becomes "  x - 1" or "(x) - 1" and
    // the "-" stands in the same column. Errors name their place, so a shift would make equal
    // failures look different.
    auto with = [](const char* form, const char* variable) {
        std::string text(form), out;
        for (char c : text)
            out += c == '@' ? std::string(variable) : std::string(1, c);
        return out;
    };
    // Every setup is combined with every form, because a shortcut can go wrong for one kind of
    // value under one operator while the rest agree.
    for (const char* setup : setups) {
        for (const char* form : forms) {
            std::string fast = with(form, "  x"), general = with(form, "(x)");
            // Put into a variable, then shown as text.
            EXPECT_EQ(Run(std::string(setup) + "\n put " + fast + " into y\n put y"),
                      Run(std::string(setup) + "\n put " + general + " into y\n put y"))
                << setup << " | " << fast;
            // In an if's condition, and as the value a function returns.
            auto script = [&](const std::string& expression) {
                // The expression is used twice: in the condition, where x is the handler's
                // variable, and after "return", where x is the function's parameter.
                return "on test\n" + std::string(setup) + "\n if " + expression +
                       " then put 1\n else put 2\n put f(x)\nend test\nfunction f x\n return " +
                       expression + "\nend f\n";
            };
            // No expected text is written down; the general way serves as the reference, and its
            // failures are compared as well as its values.
            EXPECT_EQ(RunScript(script(fast)), RunScript(script(general)))
                << setup << " | " << fast;
        }
        // A parameter returned as it is, and "the result" after the call.
        auto calls = [&](const char* returned) {
            // Here "@" becomes a bare name, and the blanks or the parentheses come from "returned"
            // itself: "  x" against "(x)".
            std::string tail =
                "\nend f\nfunction g n\n return " + with(returned, "n") + "\nend g\n";
            // f gets the variable as it stands and g gets x + 0, so a returned parameter is tried
            // with the setup's own value and with a sum. Printing "the result" as well catches a
            // return that gives the right value but leaves something else behind.
            return "on test\n" + std::string(setup) +
                   "\n put f(x) into y\n put y && the result\n put g(x + 0) && the result\n"
                   "end test\nfunction f x\n return " +
                   with(returned, "x") + tail;
        };
        // Outside the loop over the forms, since the returned expression holds no operator.
        EXPECT_EQ(RunScript(calls("  @")), RunScript(calls("(@)"))) << setup;
    }
}

// With a single value on the right the operator is applied to each element: 1 and 2 plus 1 give 2
// and 3, printed as "23". A number on the left works for "*" but not for "-" or "/". Between two
// arrays the keys are matched: "a" gives 1 - 10, "b" has no partner and keeps 2, and a key that
// the left array lacks is error 311.
TEST_F(OperatorTest, ArithmeticOnArrays) {
    const Case cases[] = {
        {" put 1 into a[1]\n put 2 into a[2]\n put a + 1 into b\n put b[1] & b[2]", "23\n"},
        {" put 1 into a[1]\n put 2 into a[2]\n put 3 * a into b\n put b[1] & b[2]", "36\n"},
        {" put 1 into a[1]\n put 3 - a", "error 314\n"},
        {" put 1 into a[1]\n put 3 / a", "error 377\n"},
        {" put 1 into a[1]\n put 2 into a[2]\n put a - 3 into b\n put b[1] & b[2]", "-2-1\n"},
        {" put 1 into a[\"a\"]\n put 2 into a[\"b\"]\n put 10 into s[\"a\"]\n put a - s into c\n"
         " put c[\"a\"] && c[\"b\"]",
         "-9 2\n"},
        {" put 1 into a[\"a\"]\n put 10 into s[\"c\"]\n put a - s", "error 311\n"},
        {" put \"x\" into a[1]\n put a + 1", "error 465\n"},
        {" put - a[1]", "0\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// Equality of numbers allows a small tolerance: 1 equals 1.000000000000001 but not
// 1.00000000000001, and 1e-20 equals 2e-20.
TEST_F(OperatorTest, Comparisons) {
    // Two operands that both read as numbers are compared as numbers, otherwise as text without
    // regard to case: 10 < 9 is false, yet "10a" < "9a" is true because "1" sorts before "9".
    // Empty is not equal to 0 but does come before 1. Arrays are equal when keys and elements
    // agree, whatever the order they were filled in.
    const Case cases[] = {
        {" put 0.1 + 0.2 = 0.3", "true\n"},
        {" put 1 = 1.000000000000001", "true\n"},
        {" put 1 = 1.00000000000001", "false\n"},
        {" put 1e-20 = 2e-20", "true\n"},
        {" put empty = 0", "false\n"},
        {" put (empty < 1) && (empty <= 0)", "true true\n"},
        {" put (10 < 9) && (\"10a\" < \"9a\")", "false true\n"},
        {" put (\"abc\" = \"ABC\") && (\"abc\" <> \"abd\")", "true true\n"},
        {" put \" 5\" = 5.0", "true\n"},
        {" put (2 >= 2) && (2 > 2) && (3 <= 2)", "true false false\n"},
        {" put 1 into a[1]\n put 2 into a[2]\n put 2 into b[2]\n put 1 into b[1]\n put a = b",
         "true\n"},
        {" put 1 into a[1]\n put (a = 1) && (a = empty)", "false false\n"},
        {" put (3 is 3.0) && (3 is not 4)", "true true\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// "not" treats whatever is not "true", in either case, as false, so not 5 and not empty are both
// true.
TEST_F(OperatorTest, Logic) {
    // nothere() is a function that does not exist, so evaluating it gives error 219. That makes it
    // a probe: no error shows that the operand was skipped, and "true and nothere()" shows that it
    // is evaluated when it has to be.
    const Case cases[] = {
        {" put (not 5) && (not empty) && (not true) && (not \"TRUE\")", "true true false false\n"},
        // The right operand is not evaluated when the left decides.
        {" put (false and nothere()) && (true or nothere())", "false true\n"},
        {" put true and nothere()", "error 219\n"},
        {" put 3 = 3 and 4 > 2 or false", "true\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// Contrasts searching in text with looking for a whole chunk: "a+" is part of "a+b" but not one of
// its tokens. Case is ignored, for keys too.
TEST_F(OperatorTest, Text) {
    // Empty is not found in any text here, neither by "contains" nor by "is in". Asking for the
    // keys of something that is no array gives false and no error, whereas a missing or unknown
    // chunk word after "among the" is already refused by the parser with 203.
    const Case cases[] = {
        {" put \"a\" && \"b\" & 1 & 2", "a b12\n"},
        {" put (3) & (\"x\")", "3x\n"},
        {" put (1,2)", "1,2\n"},
        {" put (\"abc\" contains \"B\") && (\"abc\" contains empty)", "true false\n"},
        {" put (\"hello\" begins with \"HE\") && (\"hello\" ends with \"lo\")", "true true\n"},
        {" put \"hello\" begins \"he\"", "parse 473\n"},
        {" put (\"b\" is in \"abc\") && (empty is in \"abc\") && (\"x\" is not in \"abc\")",
         "true false true\n"},
        {" put (\"b\" is among the chars of \"abc\") && (\"b\" is not among the characters of "
         "\"abc\")",
         "true false\n"},
        {" put (\"b\" is among the items of \"a,b,c\") && (\"2\" is among the words of \"1 2 3\")",
         "true true\n"},
        {" put \"b\" is among the lines of (\"a\" & return & \"b\")", "true\n"},
        {" put (\"+\" is among the tokens of \"a+b\") && (\"a+\" is among the tokens of \"a+b\")",
         "true false\n"},
        {" put \"b\" is among the elements of \"abc\"", "parse 203\n"},
        {" put \"b\" is among \"abc\"", "parse 203\n"},
        {" put 1 into a[\"k\"]\n put (\"K\" is among the keys of a) && (\"q\" is not among the "
         "keys of a)",
         "true true\n"},
        {" put \"k\" is among the keys of \"text\"", "false\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// A chain of "&" gives what its operators nested one by one give, and each failure reports the
// code of every operator around it.
TEST_F(OperatorTest, ConcatenationChains) {
    // In the case with a number format, the literals 1 and 7 keep their text while the calculated
    // 1 / 4 and 2 + 0 are formatted: "1", "x", "0.25", "7" and "2.00" join to "1x0.2572.00". An
    // array in a chain counts as empty, and a variable that was not put into gives its own name.
    const Case cases[] = {
        {" put 1 & 2 & 3 && (1 + 1) & 2.5 & (2 / 3) & empty", "123 22.50.666667\n"},
        {" set the numberFormat to \"0.00\"\n put 1 & \"x\" & (1 / 4) & 7 & (2 + 0)",
         "1x0.2572.00\n"},
        {" put true & false & (1 < 2) & a & b", "truefalsetrueab\n"},
        {" put 1 into x[1]\n put x & \"y\" & x & empty & empty", "y\n"},
        {" put 1&2&3&4&5&6&7&8&9&10&11&12&13&14&15&16&17&18&19&20",
         "1234567891011121314151617181920\n"},
        // Text the native character set cannot hold, before and after native text.
        {" put numToCodepoint(8364) & \"a\" & 1 into x\n"
         " put the number of chars of x && codepointToNum(char 1 of x) && char 2 to 3 of x",
         "3 8364 a1\n"},
        {" put \"a\" & numToCodepoint(8364) & numToCodepoint(233) into y\n"
         " put codepointToNum(char 2 of y) && codepointToNum(char 3 of y)",
         "8364 233\n"},
        // Data joined to data stays data until text comes.
        {" put binaryEncode(\"a\", \"x\") & binaryEncode(\"a\", \"z\") & binaryEncode(\"a\", "
         "\"w\") into d\n put d && (d is strictly a binary string)",
         "xzw true\n"},
        {" put binaryEncode(\"a\", \"x\") & binaryEncode(\"a\", \"z\") & \"q\" into d\n"
         " put d & binaryEncode(\"a\", \"w\") && (d is strictly a binary string)",
         "xzqw false\n"},
        {" put (\"q\" & binaryEncode(\"a\", \"z\") & binaryEncode(\"a\", \"z\")) is strictly a "
         "binary string",
         "false\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
    // The codes of the entries, without their places.
    auto codes = [this](const std::string& lines) {
        // Reduces the error text to its codes: entries that begin "219," and "119," come back as
        // "219 119".
        std::string result = Run(lines), codes;
        // The first entry follows the colon and later ones follow a newline. Stepping past that
        // character finds the start of the code and also keeps the next search from stopping at
        // the same newline.
        for (size_t at = result.find(':'); at != std::string::npos; at = result.find('\n', at)) {
            size_t end = result.find(',', ++at);
            // A last newline with no entry after it has no comma, and ends the loop.
            if (end == std::string::npos) break;
            codes += (codes.empty() ? "" : " ") + result.substr(at, end - at);
        }
        return codes;
    };
    std::string pieces;
    // Twenty pieces, " & 2" to " & 21", for the long chains below.
    for (int i = 2; i <= 21; ++i)
        pieces += " & " + std::to_string(i);
    // 118 is reported by an "&" whose left operand failed, 119 by one whose right operand failed,
    // and 116 by "&&" for its left. The chain groups from the left, so in "1 & nothere() & 3" the
    // inner operator reports 119 and the outer one 118. As the last piece, nothere() is inside one
    // operator and gives a single 119. 465 and 241 close each list.
    const Case failures[] = {
        {" put 1 & nothere() & 3", "219 119 118 465 241"},
        {" put nothere() & 2 & 3 & 4", "219 118 118 118 465 241"},
        {" put 1 & 2 & 3 & nothere()", "219 119 465 241"},
        {" put 1 & 2 & nothere() && 4", "219 119 116 465 241"},
    };
    for (const Case& failure : failures)
        EXPECT_EQ(codes(failure.lines), failure.outcome) << failure.lines;
    // Chains longer than the part made at once.
    std::string lefts = "219";
    // With the failure in the first piece, all twenty operators have it on their left, so 118 is
    // expected twenty times.
    for (int i = 2; i <= 21; ++i)
        lefts += " 118";
    EXPECT_EQ(codes(" put nothere()" + pieces), lefts + " 465 241");
    // Here the failure comes late: the twenty joins before it succeed and report nothing, its own
    // operator gives 119, and the one after it gives 118.
    EXPECT_EQ(codes(" put 1" + pieces + " & nothere() & 22"), "219 119 118 465 241");
}

// A chain put after a variable named alone adds its pieces to the variable's text; whatever
// the variable held, it ends as the same chain put in parentheses (a plain value) leaves it.
TEST_F(OperatorTest, ConcatenationPutAfterAVariable) {
    // The cases vary what v holds beforehand: nothing, a number, an array, data, text or an
    // element. "v & v & "c"" after v has to read v before adding to it, so "ab" becomes "ab" and
    // "ababc". A copy in w stays unchanged, and a chain that fails midway leaves v as it was. In
    // the long case each line has 28 characters besides its number, so 400 lines give 11200 plus
    // 1092 digits, or 12292.
    const struct {
        const char* lines;  // "@" stands for the chain
        const char* chain;
        const char* outcome;
    } cases[] = {
        {" put @ after v\n put v", "\"a\" & 1", "a1\n"},
        {" put 5 into v\n put @ after v\n put v", "1 & 2", "512\n"},
        {" put 1 into v[1]\n put @ after v\n put v", "\"a\" & \"b\"", "ab\n"},
        {" put binaryEncode(\"a\", \"x\") into v\n put @ after v\n"
         " put v && (v is strictly a binary string)",
         "\"a\" & 2", "xa2 false\n"},
        {" put empty into v\n put @ after v\n put v && (v is strictly a binary string)",
         "binaryEncode(\"a\", \"x\") & binaryEncode(\"a\", \"z\")", "xz true\n"},
        {" put \"q\" into v\n put @ after v\n put v && (v is strictly a binary string)",
         "binaryEncode(\"a\", \"x\") & binaryEncode(\"a\", \"z\") & \"w\"", "qxzw false\n"},
        {" put \"a\" into v\n put @ after v\n"
         " put the number of chars of v && codepointToNum(char 2 of v) && char 3 to -1 of v",
         "numToCodepoint(8364) & \"b\" & 3", "4 8364 b3\n"},
        {" put \"ab\" into v\n put @ after v\n put v", "v & v & \"c\"", "abababc\n"},
        {" put \"ab\" into v\n put v into w\n put @ after v\n put v && w", "\"x\" & 1",
         "abx1 ab\n"},
        {" put \"a\" into v[1]\n put @ after v[1]\n put v[1]", "\"b\" & 1", "ab1\n"},
        {" put \"a,b\" into v\n put @ after item 1 of v\n put v", "\"x\" & 1", "ax1,b\n"},
        {" set the numberFormat to \"00.0\"\n put empty into v\n repeat with i = 1 to 3\n"
         "   put @ after v\n end repeat\n put v",
         "i & \",\" & (i / 2)", "01.0,00.502.0,01.003.0,01.5\n"},
        {" put empty into v\n repeat with i = 1 to 400\n   put @ after v\n end repeat\n"
         " put the length of v && line 400 of v",
         "i & \":\" & \"abcdefghijklmnopqrstuvwxyz\" & return",
         "12292 400:abcdefghijklmnopqrstuvwxyz\n"},
        {" put \"q\" into msg\n put @ after msg", "\"a\" & 1", "q\nqa1\n"},
        {" put \"ab\" into v\n try\n   put @ after v\n catch e\n end try\n put v",
         "1 & nothere() & 3", "ab\n"},
    };
    for (const auto& c : cases) {
        // Two copies of the script, one to take the bare chain and one the chain in parentheses;
        // the place of "@" is the same in both.
        std::string lines = c.lines, grouped = c.lines;
        size_t at = lines.find('@');
        // One "@" is replaced, so an entry may hold no more than that.
        lines.replace(at, 1, c.chain);
        grouped.replace(at, 1, std::string("(") + c.chain + ")");
        std::string outcome = Outcome(lines);
        // Checked against a written outcome as well as against the grouped form, since two equally
        // wrong results would still agree with each other.
        EXPECT_EQ(outcome, c.outcome) << lines;
        EXPECT_EQ(outcome, Outcome(grouped)) << lines;
    }
}

// The plain tests ask what a value can be read as, the "strictly" tests what it is held as: a
// literal 5 is an integer by the first and a string by the second, while 5 + 0.5 is strictly a
// real.
TEST_F(OperatorTest, TypeTests) {
    // Blanks around a number are allowed, but empty is neither a number nor an ascii string, and 1
    // is not a boolean. The article matters: "3 is integer" is refused by the parser, whereas "3
    // is number" parses and gives false.
    const Case cases[] = {
        {" put (3 is a number) && (\"x\" is a number) && (empty is a number) && (\" 12 \" is a "
         "number)",
         "true false false true\n"},
        {" put (2.0 is an integer) && (2.5 is an integer) && (1e20 is an integer)",
         "true false true\n"},
        {" put (\"TRUE\" is a boolean) && (1 is a boolean) && (true is a logical)",
         "true false true\n"},
        {" put (\"1,2\" is a point) && (\"1,2,3,4\" is a rect) && (\"x\" is not a point)",
         "true true true\n"},
        {" put 1 into a[1]\n put (a is an array) && (empty is an array)", "true false\n"},
        {" put (\"abc\" is an ascii string) && (empty is an ascii string)", "true false\n"},
        {" put 3 is integer", "parse 206\n"},
        {" put 3 is a foo", "parse 204\n"},
        {" put 3 is number", "false\n"},
        {" put (5 is strictly a string) && (5 is strictly an integer)", "true false\n"},
        {" put (5 + 0.5 is strictly a real) && ((1 = 1) is strictly a boolean)", "true true\n"},
        {" put 1 into a[1]\n put (a is strictly an array) && (empty is not strictly nothing)",
         "true true\n"},
        {" put 5 is strictly string", "parse 562\n"},
        {" put 5 is strictly a binary thing", "parse 563\n"},
        {" put (\"1,2\" is within \"0,0,5,5\") && (\"5,5\" is within \"0,0,5,5\")", "true false\n"},
        {" put \"9,9\" is not within \"0,0,5,5\"", "true\n"},
        // Right and bottom edges are outside.
        {" put (\"10,10\" is within \"10,10,20,20\") && (\"19,19\" is within \"10,10,20,20\") && "
         "(\"20,20\" is within \"10,10,20,20\")",
         "true true false\n"},
        {" put (\"red\" is a color) && (\"1,2\" is a rect) && (\"1,2,3,4\" is a point) && "
         "(\"1,2,3,4\" is not a rectangle) && (\"nocolour\" is not a color)",
         "true false false false true\n"},
        {" put \"x\" is among the keys of the dragdata", "false\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

// Both negative forms, "is not a" and "is no", must give the opposite of "is a". Leaving out "is"
// gives 417, and leaving out the thing asked for gives 418.
TEST_F(OperatorTest, ThereIs) {
    // The paths are chosen to need no preparation: the root folder exists on a Unix system, and
    // the file is one that should not.
    const Case cases[] = {
        {" put (there is a file \"/no/such/file\") && (there is not a file \"/no/such/file\")",
         "false true\n"},
        {" put (there is a folder \"/\") && (there is no directory \"/\")", "true false\n"},
        {" put there is a process 1 && there is not a process 1", "false true\n"},
        {" put there a file \"x\"", "parse 417\n"},
        {" put there is a", "parse 418\n"},
        // Without a stack no object is there, and that is no error.
        {" put there is a button 1 && there is no button 1", "false true\n"},
    };
    Check(*this, cases, sizeof cases / sizeof *cases);
}

}  // namespace
