// The text and array commands filter, sort, replace, combine, split and the set operations,
// and the functions merge and codepointProperty, with their parse and execution errors.
#include <gtest/gtest.h>

#include "syntax_fixture.h"

namespace {

// One row of a test table: a script to run and the exact text Codes must return for it. Both are
// plain pointers, so string literals suit them, and adjacent literals in a row join into one
// script.
struct Case {
    // Statements are separated by a newline, with none needed after the last one, and each starts
    // with a space.
    const char* lines;
    // Either the script's whole output, final newline included, or a failure in the short form
    // Codes builds, such as "error 301 208" and a newline. A value printed with its own trailing
    // return therefore ends in two newlines here.
    const char* outcome;
};

// Each test fills a local table and hands it to Check, which passes every row through Codes. Rows
// can so expect output, a parse failure or an execution failure in one table, without the
// positions that follow a code.
class TextStatementTest : public SyntaxTest {
protected:
    // The output, or "parse" or "error" and every code up to the handler's own (166, 241).
    std::string Codes(const std::string& lines) {
        // Only a prefix at the very start marks a failure, so output that merely contains "error:"
        // comes back unchanged. A script in these tables must not print text beginning with either
        // prefix.
        std::string result = Run(lines);
        if (result.rfind("parse:", 0) != 0 && result.rfind("error:", 0) != 0) return result;
        // Both prefixes are five letters and a colon, so 5 keeps the word alone and 6 is where the
        // first code starts.
        std::string outcome = result.substr(0, 5);
        size_t start = 6;
        // Takes one line per pass and keeps what precedes its comma. For example "error:301,2,5",
        // "208,2,1" and "241,1,1" on three lines become "error 301 208". A trailing newline leaves
        // start at the size, which ends the loop without adding an empty code.
        while (start < result.size()) {
            // The search for the comma does not stop at a newline, so every line of the report
            // needs one after its code. With no comma left, the rest of the text is taken.
            std::string code = result.substr(start, result.find(',', start) - start);
            // Leaves before appending, so neither this code nor those after it reach the outcome,
            // and the tables need not repeat them.
            if (code == "166" || code == "241") break;
            outcome += " " + code;
            size_t end = result.find('\n', start);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // The newline gives failures the same ending as printed output, so all expected strings in
        // the tables end alike.
        return outcome + "\n";
    }
    // The count has to be passed along, because the array has become a pointer here and no longer
    // knows its length.
    void Check(const Case* cases, size_t count) {
        // A failed EXPECT_EQ does not stop the loop, so one run reports every wrong row, each with
        // its script. The left side is a std::string, so the comparison is by content and not by
        // pointer.
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(Codes(cases[i].lines), cases[i].outcome) << cases[i].lines;
    }
};

// Wildcards must match the whole line: "?" keeps "x" and not "yy". A regex may match a part, as
// "abc" does in "ABCD", unless it has anchors, and both ways of running that row show the effect
// of caseSensitive.
TEST_F(TextStatementTest, Filter) {
    // In the row with 10 / each > 1, the items 1 and 5 give 10 and 2 and stay, 0 fails in the
    // division, and 10 gives exactly 1, so the result is "1,5".
    const Case cases[] = {
        {" put \"apple\" & cr & \"Banana\" & cr & \"cherry\" into t\n filter t with \"*an*\"\n"
         " put t",
         "Banana\n"},
        // Into another container the source stays; from an expression the result goes to it.
        {" put \"a1,b2,a3\" into t\n filter items of t matching \"a*\" into u\n put u & \"|\" & t",
         "a1,a3|a1,b2,a3\n"},
        {" filter lines of \"a1\" & cr & \"b2\" without \"b*\"\n put it", "a1\n"},
        {" put \"x\" & cr & \"yy\" into t\n filter t not matching wildcard pattern \"?\"\n"
         " put t",
         "yy\n"},
        {" put \"ab12\" & cr & \"ab123\" into t\n filter t with regex pattern "
         "\"^[a-z]+[0-9]{2}$\"\n put t",
         "ab12\n"},
        {" put \"ABCD\" into t\n filter t with regex \"abc\"\n put t", "ABCD\n"},
        {" put \"ABCD\" into t\n set the caseSensitive to true\n filter t with regex \"abc\"\n"
         " put t & \"|\"",
         "|\n"},
        // Where-expressions see each line as "each"; one that fails drops its line.
        {" put \"1,5,0,10\" into t\n filter items of t where 10 / each > 1\n put t", "1,5\n"},
        {" put 1 into a[\"x1\"]\n put 2 into a[\"y\"]\n put 3 into a[\"x2\"]\n"
         " filter keys of a with \"x*\"\n put the number of lines of the keys of a",
         "2\n"},
        {" put \"ab\" into a[1]\n put \"cd\" into a[2]\n filter elements of a without \"a*\"\n"
         " put the keys of a",
         "2\n"},
        {" put \"ab\" into a[1]\n filter elements of a where each is \"ab\"\n put a[1]", "ab\n"},
        {" filter \"a\" with regex \"(\"", "error 301 208\n"},
        {" filter keys of \"abc\" with \"*\"", "error 206\n"},
        {" filter lines t with \"a\"", "parse 127\n"},
        {" put 1 into t\n filter t by \"a\"", "parse 129\n"},
        {" put 1 into t\n filter t not \"a\"", "parse 129\n"},
        {" put 1 into t\n filter t with", "parse 114 128\n"},
        {" put 1 into t\n filter t with \"a\" into", "parse 41 127\n"},
    };
    // The division counts the rows at compile time, so a new row is run without changing a number.
    // It works only where cases is still an array.
    Check(cases, sizeof cases / sizeof *cases);
}

// Items that are not numbers or dates come before those that are, and keep their own order: "x"
// stays ahead of the empty item. The dates differ in year, so the result does not hang on the
// order of day and month.
TEST_F(TextStatementTest, Sort) {
    // The return after "C" ends the last line and is not a fourth, empty line to sort; it stays at
    // the end, and put adds the second newline. The binary row gives "B,C,a", as capitals have
    // lower codes than small letters.
    const Case cases[] = {
        {" put \"10,9,x,,2\" into t\n sort items of t numeric\n put t", "x,,2,9,10\n"},
        {" put \"b\" & cr & \"a\" & cr & \"C\" & cr into t\n sort t\n put t", "a\nb\nC\n\n"},
        {" put \"b,a,c\" into t\n sort descending items of t\n put t", "c,b,a\n"},
        {" put \"b,a,c\" into t\n sort items of t text descending\n put t", "c,b,a\n"},
        {" put \"aa,b,ccc\" into t\n sort items of t numeric by the length of each\n put t",
         "b,aa,ccc\n"},
        {" put \"B,a,C\" into t\n sort items of t binary\n put t", "B,C,a\n"},
        {" put \"1/2/2001,5/6/1999,x,3/4/2000\" into t\n sort items of t dateTime\n put t",
         "x,5/6/1999,3/4/2000,1/2/2001\n"},
        // Texts alike in their first eight characters, and a character past ASCII.
        {" put \"abcdefghj,abcdefghi,abcdefgh,abc,\" & numToCodepoint(233) & \",abd\" into t\n"
         " sort items of t\n put t",
         "abc,abcdefgh,abcdefghi,abcdefghj,abd,\xc3\xa9\n"},
        {" put \"x\" into t[1]\n put \"b,a\" into t[2]\n sort items of t[2]\n put t[2]", "a,b\n"},
        // A chunk of a variable sorts in place.
        {" put \"z\" & cr & \"b,a\" into t\n sort items of line 2 of t\n put t", "z\na,b\n"},
        {" put empty into t\n sort t\n put t & \"|\"", "|\n"},
        {" put \"b,a\" into t\n set the itemDelimiter to empty\n sort items of t", "error 551\n"},
        {" sort", "parse 385\n"},
        {" sort numeric descending", "parse 385\n"},
        {" put 1 into t\n sort t by", "parse 114 383\n"},
        {" sort lines of", "parse 41 384\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

// These rows never get as far as searching: each one stops at the parse.
TEST_F(TextStatementTest, FindParseErrors) {
    const Case cases[] = {
        {" find", "parse 132\n"},
        // A mode word alone leaves no text to find.
        {" find whole", "parse 132\n"},
        {" find \"x\" in", "parse 41 130\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

// Matching ignores case unless caseSensitive is set, so "Abc abc" changes in both words or in the
// second only. Replacing within item 2 may change its length and leaves item 1 alone.
TEST_F(TextStatementTest, Replace) {
    // An empty search text and "preserving styles" on a plain variable both parse, and fail only
    // when run; hence "error" and not "parse" in their rows.
    const Case cases[] = {
        {" put \"a-b-c\" into t\n replace \"-\" with \"+\" in t\n put t", "a+b+c\n"},
        {" put \"Abc abc\" into t\n replace \"a\" with \"x\" in t\n put t", "xbc xbc\n"},
        {" put \"Abc abc\" into t\n set the caseSensitive to true\n replace \"a\" with \"x\" in t\n"
         " put t",
         "Abc xbc\n"},
        {" put \"a,b\" into t\n replace \"b\" with \"cd\" in item 2 of t\n put t", "a,cd\n"},
        {" put \"x\" into t\n replace \"\" with \"y\" in t", "error 498\n"},
        {" put \"x\" into t\n replace \"x\" with \"y\" in t preserving styles", "error 884\n"},
        {" replace \"x\" with", "parse 114 341\n"},
        {" replace \"x\" with \"y\" in 3", "parse 35 340\n"},
        {" put 1 into t\n replace \"x\" with \"y\" in t replacing", "parse 570\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

// A delimiter at the end adds no element, so "a,b," gives two keys, but one in the middle does:
// "a,,b" has an empty second element. As a set, the pieces become the keys, a duplicate counts
// once, and the value is true.
TEST_F(TextStatementTest, CombineAndSplit) {
    // Splitting by column gives each column a line for every row: the short second row leaves
    // column 2 as "b" and a return, and put adds the last newline. Combining by column needs keys
    // numbered without a gap, so 1 and 3 give empty, while the key "x" is an error.
    const Case cases[] = {
        // Keys ordered by their exact code units.
        {" repeat with i = 1 to 12\n put i into a[i]\n end repeat\n combine a with comma\n"
         " put a",
         "1,10,11,12,2,3,4,5,6,7,8,9\n"},
        {" put 1 into a[\"b\"]\n put 2 into a[\"a\"]\n combine a with comma and colon\n put a",
         "a:2,b:1\n"},
        {" put \"a,b,\" into t\n split t by comma\n put the number of lines of the keys of t"
         " && t[2]",
         "2 b\n"},
        {" put \"a,,b\" into t\n split t using comma\n put t[3] & t[2] & t[1]", "ba\n"},
        {" put \"xAyaz\" into t\n split t with \"a\"\n put t[1] & t[2] & t[3]", "xyz\n"},
        {" put \"k:v,j:w\" into t\n split t by comma and colon\n put t[\"k\"] & t[\"j\"]", "vw\n"},
        {" put \"a,b,a\" into t\n split t by comma as set\n put the number of lines of the keys"
         " of t && t[\"a\"]",
         "2 true\n"},
        {" put \"a,b\" into a[\"x\"]\n combine a by comma as set\n put a", "x\n"},
        {" put \"r1\" & cr & \"r2\" & cr into t\n split t by row\n put t[2]", "r2\n"},
        {" put \"a\" & tab & \"b\" & cr & \"c\" into t\n split t by column\n"
         " put t[1] & \"|\" & t[2]",
         "a\nc|b\n\n"},
        // Columns laid side by side; a gap gives empty.
        {" put \"a\" & cr & \"b\" into t[1]\n put \"c\" into t[2]\n combine t by column\n"
         " replace tab with \">\" in t\n put t",
         "a>c\nb>\n"},
        {" put \"a\" into t[1]\n put \"c\" into t[3]\n combine t by column\n put t & \"|\"", "|\n"},
        {" put \"a\" into t[\"x\"]\n combine t by column", "error 23\n"},
        {" put \"x\" into t[1]\n put \"y\" into t[2]\n combine t by row\n put t", "x\ny\n"},
        {" combine 3 with comma", "parse 14\n"},
        {" put 1 into t\n combine t comma", "parse 15\n"},
        {" put 1 into t\n split t by", "parse 114 16\n"},
        {" put 1 into t\n split t by comma as list", "parse 523\n"},
        {" put 1 into t\n split t by comma and colon as set", "parse 523\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

// Where both arrays have a key, the first one's value wins: the union keeps 2 for "q" over 9, so
// p, q and r print "128".
TEST_F(TextStatementTest, SetOperations) {
    // With "into", the first operand is left alone: c gets 1 and 8 but nothing for "q", and a["q"]
    // is still 2, which prints "182". Parentheses turn a variable into an expression, so (x) alone
    // is refused and (b) with a destination is accepted.
    const Case cases[] = {
        {" put 1 into a[\"p\"]\n put 2 into a[\"q\"]\n put 9 into b[\"q\"]\n put 8 into b[\"r\"]\n"
         " union a with b\n put a[\"p\"] & a[\"q\"] & a[\"r\"]",
         "128\n"},
        {" put 1 into a[\"p\"]\n put 2 into a[\"q\"]\n put 9 into b[\"q\"]\n"
         " intersect a with b\n put the keys of a && a[\"q\"]",
         "q 2\n"},
        {" put 1 into a[\"p\"]\n put 2 into a[\"q\"]\n put 9 into b[\"q\"]\n"
         " difference a with b\n put the keys of a",
         "p\n"},
        {" put 1 into a[\"p\"]\n put 2 into a[\"q\"]\n put 9 into b[\"q\"]\n put 8 into b[\"r\"]\n"
         " symmetric difference a with b into c\n put c[\"p\"] & c[\"r\"] & c[\"q\"] & a[\"q\"]",
         "182\n"},
        // Recursively, the elements under shared keys are combined in turn.
        {" put 1 into a[\"x\"][\"m\"]\n put 2 into b[\"x\"][\"n\"]\n union a with b recursively\n"
         " put a[\"x\"][\"m\"] & a[\"x\"][\"n\"]",
         "12\n"},
        {" put 1 into a[\"x\"][\"m\"]\n put 2 into a[\"x\"][\"n\"]\n put 3 into b[\"x\"][\"n\"]\n"
         " intersect a with b recursively\n put the keys of a[\"x\"]",
         "n\n"},
        // The tables of the non-array cases.
        {" put 1 into b[\"k\"]\n put \"text\" into a\n union a with b\n put a[\"k\"]", "1\n"},
        {" put 1 into a[\"k\"]\n intersect a with \"text\"\n put a & \"|\"", "|\n"},
        {" put \"x\" into a\n difference a with \"y\"\n put a", "x\n"},
        {" put 1 into b[\"k\"]\n put 5 into a[1]\n union a[1] with b\n put a[1][\"k\"]", "1\n"},
        {" put 1 into b[\"k\"]\n union (b) with b into c\n put c[\"k\"]", "1\n"},
        // A first operand not used before is an empty variable; an expression needs "into".
        {" put 1 into b[\"k\"]\n union n with b\n put n[\"k\"]", "1\n"},
        {" put 1 into b[\"k\"]\n union the keys of b with b", "parse 581\n"},
        {" symmetric x with y", "parse 579\n"},
        {" put 1 into x\n difference x with y recursively", "parse 580\n"},
        {" put 1 into x\n symmetric difference x with y recursively", "parse 580\n"},
        {" union (x) with y", "parse 581\n"},
        {" put 1 into x\n union x y", "parse 15\n"},
        {" put 1 into x\n intersect x with", "parse 114 16\n"},
        {" put 1 into x\n union x with x into 3", "parse 14\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

// Blocks see the script's own variables, so x is 5 in both kinds: the "<?" block returns 10 and
// the "[[" block gives 5. Empty blocks of either kind leave nothing behind.
TEST_F(TextStatementTest, MergeAndProperties) {
    const Case cases[] = {
        {" put merge(\"1+1 is [[1+1]].\")", "1+1 is 2.\n"},
        {" put merge(\"[[ [1,2] ]]|<?\?>|[[]]\")", "[[ [1,2] ]]||\n"},
        {" put 5 into x\n put merge(\"<?return x * 2?> and [[x]]\")", "10 and 5\n"},
        // A block that fails stays as it was; an unclosed one too.
        {" put merge(\"a [[1/0]] b [[2\")", "a [[1/0]] b [[2\n"},
        // The inserted text is not scanned again.
        {" put \"[[3]]\" into y\n put merge(\"[[y]]\")", "[[3]]\n"},
        {" put merge(empty) & \"|\"", "|\n"},
        {" put codepointProperty(\"A\", \"General_Category\")", "Uppercase_Letter\n"},
        {" put codepointProperty(\"ab\", \"Name\")", "error 840 465\n"},
        {" put codepointProperty(\"a\", \"No Such\")", "error 841 465\n"},
    };
    Check(cases, sizeof cases / sizeof *cases);
}

}  // namespace
