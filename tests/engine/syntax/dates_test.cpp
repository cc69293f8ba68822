// "convert" with its format pairs, "is a date", the date functions in their modified forms,
// twelveHourTime and the font functions and statements, as scripts.
#include "engine/syntax/dates.h"

#include <gtest/gtest.h>

#include "engine/exec/dates.h"
#include "engine/platform/system.h"
#include "engine/script/security.h"
#include "syntax_fixture.h"
#include "tests/engine/exec/zone_scope.h"

namespace {

// Date, time and font scripts are run and their output or error code compared with a literal text.
// The fixture pins the clock through gQVSystemFixedTime, and tests that depend on the time zone
// hold a ZoneScope, so the expected texts are the same on any day and machine. One test looks at
// the compiled statement instead, to check which format codes the parser stored. Settings changed
// along the way are global, so TearDown or the test itself puts them back.
struct Case {
    const char* lines;
    const char* outcome;
};

// 2024-06-15 12:00:00.25 UTC.
constexpr double kFixedNow = 1718452800.25;

class DateStatementTest : public SyntaxTest {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp returns only from that method; the macro makes this
        // one return as well.
        ASSERT_NO_FATAL_FAILURE(SyntaxTest::SetUp());
        gQVSystemFixedTime = kFixedNow;
    }
    void TearDown() override {
        // Both values are global and would otherwise carry over into the tests of other fixtures.
        gQVSystemFixedTime = 0;
        // Some scripts turn this off and do not turn it on again.
        gQVTwelveHourTime = true;
        // The base goes last, the reverse of the order in SetUp.
        SyntaxTest::TearDown();
    }
    // Nothing is reset here between rows, so rows that set twelveHourTime to false stand after
    // those that expect AM and PM.
    void Check(const Case* cases, size_t count) {
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(Outcome(cases[i].lines), cases[i].outcome) << cases[i].lines;
    }
};

TEST_F(DateStatementTest, ConvertParsesItsFormatPairs) {
    struct Pair {
        const char* text;
        // Both entries are 0 when the script names no source format.
        uint32_t from[2];
        // The second entry is 0 unless a second format follows, with or without "and". "english"
        // adds 1000 to a code and "system" 2000: long date is 14, so they give 1014 and 2014, and
        // system time, 8, gives 2008.
        uint32_t to[2];
    } pairs[] = {
        {"x to seconds", {0, 0}, {5, 0}},
        {"x to secs", {0, 0}, {5, 0}},
        {"x to dateItems", {0, 0}, {6, 0}},
        {"x to time", {0, 0}, {8, 0}},
        {"x to short time", {0, 0}, {8, 0}},
        {"x to abbreviated time", {0, 0}, {9, 0}},
        {"x to long time", {0, 0}, {10, 0}},
        {"x to internet time", {0, 0}, {11, 0}},
        {"x to date", {0, 0}, {12, 0}},
        {"x to abbr date", {0, 0}, {13, 0}},
        {"x to detailed date", {0, 0}, {14, 0}},
        {"x to internet date", {0, 0}, {15, 0}},
        {"x to english long date", {0, 0}, {1014, 0}},
        {"x to long system date and long time", {0, 0}, {2014, 10}},
        {"x to long date and system time", {0, 0}, {14, 2008}},
        {"x from internet date to long date and long time", {15, 0}, {14, 10}},
        {"x from short date and short time to seconds", {12, 8}, {5, 0}},
        {"x from seconds to dateItems", {5, 0}, {6, 0}},
        {"x to date long time", {0, 0}, {12, 10}},
        {"\"1/1/2000\" to seconds", {0, 0}, {5, 0}},
    };
    for (const Pair& p : pairs) {
        ScriptObject script;
        std::string text = std::string("on test\n convert ") + p.text + "\nend test\n";
        Compile(script, text.c_str());
        QVHandler* handler = nullptr;
        // ASSERT stops the test here, because the next step goes through the handler pointer.
        ASSERT_EQ(script.handlers.FindHandler(kQVHandlerKindMessage, QVNAME("test"), handler),
                  kQVExecStatusNormal)
            << p.text;
        // The convert is the handler's first statement; the cast gives null if the parser built
        // any other kind.
        auto convert = dynamic_cast<QVConvert*>(handler->GetStatements());
        ASSERT_NE(convert, nullptr) << p.text;
        EXPECT_EQ(convert->GetFrom()[0], p.from[0]) << p.text;
        EXPECT_EQ(convert->GetFrom()[1], p.from[1]) << p.text;
        EXPECT_EQ(convert->GetTo()[0], p.to[0]) << p.text;
        EXPECT_EQ(convert->GetTo()[1], p.to[1]) << p.text;
    }
}

TEST_F(DateStatementTest, Convert) {
    // With local time equal to UTC, the expected seconds can be worked out directly: 3/1/2024 is
    // 1709251200, and 10 PM adds 22 * 3600 = 79200, giving 1709330400.
    ZoneScope zone("UTC0");
    // Converting a chunk replaces only that chunk: word 2 changes while "a" and "b" stay. The last
    // of the dateItems is the weekday counted from Sunday as 1, so Friday, March 1, 2024 ends in
    // 6. An offset is taken off for internet date: 10:00 at +0130 becomes 08:30.
    const Case cases[] = {
        // Parse errors.
        {" convert x", "parse 62\n"},
        {" convert x to", "parse 60\n"},
        {" convert x to long", "parse 60\n"},
        {" convert x to fish", "parse 61\n"},
        {" convert x to long fish", "parse 61\n"},
        {" convert x to long and time", "parse 58\n"},
        {" convert x from to date", "parse 61\n"},
        // The expression's own code comes first.
        {" convert (1 + ) to date", "parse 114\n"},
        // A container is written back; an expression goes into "it".
        {" put \"3/1/2024\" into x\n convert x to long date\n put x & \"|\" & the result",
         "Friday, March 1, 2024|\n"},
        {" put \"3/1/2024\" into x[\"k\"]\n convert x[\"k\"] to dateItems\n put x[\"k\"]",
         "2024,3,1,0,0,0,6\n"},
        {" put \"a 3/1/2024 b\" into x\n convert word 2 of x to seconds\n put x",
         "a 1709251200 b\n"},
        {" convert \"3/1/2024 10:00 PM\" to seconds\n put it", "1709330400\n"},
        {" convert 1709330400 to long date and long time\n put it",
         "Friday, March 1, 2024 10:00:00 PM\n"},
        {" convert \"Fri, 1 Mar 2024 10:00:00 +0130\" to internet date\n put it",
         "Fri, 1 Mar 2024 08:30:00 +0000\n"},
        {" convert \"3/1/2024\" from short date to abbreviated date\n put it",
         "Fri, Mar 1, 2024\n"},
        // What is no date stays as it was and the result says so; success clears it.
        {" put \"13:75\" into x\n convert x to seconds\n put x & \"|\" & the result",
         "13:75|invalid date\n"},
        {" convert \"2/29/2023\" to seconds\n put it & \"|\" & the result",
         "2/29/2023|invalid date\n"},
        {" convert \"x\" to seconds\n convert 0 to seconds\n put it & \"|\" & the result", "0|\n"},
        // The text form of the value is converted.
        {" put 1 + 1 into x\n convert x to dateItems\n put x", "1970,1,1,0,0,2,5\n"},
        {" set the twelveHourTime to false\n convert 0 to long time\n put it & the twelveHourTime",
         "00:00:00false\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(DateStatementTest, IsADate) {
    // Plain numbers count as seconds within limits: 0 is a date, while -1 and 32535244800 are not.
    // Empty text is no date.
    const Case cases[] = {
        {" put (\"3/15/2024\" is a date) && (\"fish\" is a date) && (\"\" is a date)",
         "true false false\n"},
        {" put (0 is a date) && (32535244800 is a date) && (-1 is not a date)",
         "true false true\n"},
        {" put (\"Fri, 1 Mar 2024 10:00:00 +0130\" is a date) && (\"13:75\" is not a date)",
         "true true\n"},
        {" put (1 + ) is a date", "parse 114\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(DateStatementTest, FunctionsInTheirModifiedForms) {
    ZoneScope zone("UTC0");
    // The quarter second in the fixed time tells the forms apart: seconds drops it, long seconds
    // keeps it, milliseconds end in 250, and ticks, at 60 a second, end in 15 since 0.25 * 60 =
    // 15.
    const Case cases[] = {
        {" put the date && date()", "6/15/24 6/15/24\n"},
        {" put the short date && the long date", "6/15/24 Saturday, June 15, 2024\n"},
        {" put the abbreviated date", "Sat, Jun 15, 2024\n"},
        {" put the abbrev english date", "Sat, Jun 15, 2024\n"},
        {" put the long english date", "Saturday, June 15, 2024\n"},
        {" put the english date && the short english date", "6/15/24 6/15/24\n"},
        {" put the internet date", "Sat, 15 Jun 2024 12:00:00 +0000\n"},
        {" put the time && the long time && the short english time",
         "12:00 PM 12:00:00 PM 12:00 PM\n"},
        {" set the twelveHourTime to false\n put the time && the long time", "12:00 12:00:00\n"},
        {" put the short monthNames", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"},
        {" put line 1 of the abbreviated weekdayNames && line 7 of the weekdayNames",
         "Sun Saturday\n"},
        {" put the long english monthNames is the monthNames", "true\n"},
        {" put the english dateFormat && the long english dateFormat",
         "%#m/%#d/%y %A, %B %#d, %#Y\n"},
        {" put the seconds && the long seconds", "1718452800 1718452800.25\n"},
        {" put the milliseconds && the ticks", "1718452800250 103107168015\n"},
        {" put the internet time", "parse 122\n"},
    };
    Check(cases, std::size(cases));
}

TEST_F(DateStatementTest, FontsWithoutAUserInterface) {
    bool saved = gQVNoUserInterface;
    gQVNoUserInterface = true;
    // A font file that cannot be loaded is reported in the result, not as an error, so the script
    // goes on. The failed loads leave fontFilesInUse empty.
    const Case cases[] = {
#ifdef _WIN32
        {" put the fontNames & \"|\" & fontNames(\"printer\") & \"|\" & fontSizes(\"x\") & \"|\" & "
         "fontStyles(\"x\", 12)",
         "|||\n"},
#else
        // Linux's fonts need no user interface: only Windows lists nothing without one.
        {" put line 1 of the fontNames && fontSizes(\"x\") && line 4 of fontStyles(\"x\", 12)",
         "(Default) 0 bold-italic\n"},
#endif
        {" put fontLanguage(\"Arial,ansi\")", "ansi\n"},
        {" put fontStyles(\"x\", \"big\")", "error 217\n"},
        {" start using font file \"/nowhere/f.ttf\"\n put the result", "can't load font file\n"},
        {" start using font file \"/nowhere/f.ttf\" globally\n put the result",
         "can't load font file\n"},
        {" library font file \"/nowhere/f.ttf\"\n put the result", "can't load font file\n"},
        // A file never loaded is no failure to unload.
        {" stop using font file \"/nowhere/f.ttf\"\n put the result", "\n"},
        {" put \"<\" & the fontFilesInUse & \">\"", "<>\n"},
        // The expression's own code comes first.
        {" start using font file", "parse 114\n"},
        {" set the fontFilesInUse to 1", "error 448\n"},
    };
    Check(cases, std::size(cases));
    // With a user interface the platforms agree, so the remaining font checks need no separate
    // texts.
    gQVNoUserInterface = false;
    EXPECT_EQ(Outcome(" put line 1 of the fontNames && line 7 of fontNames()"),
              "(Default) (System)\n");
    EXPECT_EQ(Outcome(" put fontSizes(\"x\") & \"|\" & fontStyles(\"x\", 12)"),
              "0|plain\nbold\nitalic\nbold-italic\n");
    gQVNoUserInterface = saved;
    // This comes last because it changes how the font statement fails: the same line that only
    // filled the result above now raises error 679.
    QVSecurityForbidAll();
    EXPECT_EQ(Outcome(" start using font file \"/nowhere/f.ttf\""), "error 679\n");
}

}  // namespace
