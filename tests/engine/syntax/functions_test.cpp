// The built-in function nodes: every catalogue row builds the node of its form, and script
// texts of each form give their values or their parse and execution codes.
#include "engine/syntax/functions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/platform/display.h"
#include "engine/platform/window_input.h"
#include "engine/script/keywords.h"
#include "engine/syntax/factories.h"
#include "engine/syntax/function_table.h"
#include "syntax_fixture.h"

namespace {

// The class each form of the catalogue names.
const std::map<std::string, std::function<bool(QVExpression*)>>& FormClasses() {
    static const std::map<std::string, std::function<bool(QVExpression*)>> classes = [] {
        std::map<std::string, std::function<bool(QVExpression*)>> m;
        auto is = [](auto* sample) {
            using Class = std::remove_pointer_t<decltype(sample)>;
            return [](QVExpression* node) { return dynamic_cast<Class*>(node) != nullptr; };
        };
        m["none"] = is((QVNoArgumentFunction*)nullptr);
        m["one"] = is((QVOneArgumentFunction*)nullptr);
        for (const char* form : {"two", "three", "two-three", "four-five", "six", "one-two"})
            m[form] = is((QVFixedArityFunction*)nullptr);
        for (const char* form : {"optional", "optional-of", "optional-one"})
            m[form] = is((QVOptionalArgumentFunction*)nullptr);
        m["stats"] = is((QVStatisticsFunction*)nullptr);
        for (const char* form : {"list", "list-nonempty", "format", "match", "binary"})
            m[form] = is((QVParameterListFunction*)nullptr);
        m["object"] = m["object-optional"] = is((QVObjectReferenceFunction*)nullptr);
        m["offset"] = is((QVChunkOffsetFunction*)nullptr);
        m["me"] = is((QVMeFunction*)nullptr);
        m["target"] = is((QVTargetFunction*)nullptr);
        m["keys"] = is((QVKeysFunction*)nullptr);
        m["value"] = is((QVValueFunction*)nullptr);
        m["selectedbutton"] = is((QVSelectedButtonFunction*)nullptr);
        m["intersect"] = is((QVIntersectFunction*)nullptr);
        m["within"] = is((QVWithinFunction*)nullptr);
        m["measuretext"] = is((QVMeasureTextFunction*)nullptr);
        m["files"] = is((QVFilesFunction*)nullptr);
        m["uuid"] = is((QVUuidFunction*)nullptr);
        return m;
    }();
    return classes;
}

TEST(FunctionCatalogue, EveryFunctionWordBuildsTheNodeOfItsRow) {
    std::ifstream catalogue(std::string(ZQ_TEST_DATA_DIR) + "/../../engine/syntax/functions.txt");
    ASSERT_TRUE(catalogue.good());
    std::map<uint16_t, std::string> forms;
    std::set<uint16_t> no_node;
    std::string line;
    while (std::getline(catalogue, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string first, names, form;
        if (!(fields >> first)) continue;
        if (first == "nonode") {
            for (int id; fields >> id;)
                no_node.insert(uint16_t(id));
        } else if (first != "include" && fields >> names >> form) {
            forms[uint16_t(std::stoi(first))] = form.substr(0, form.find(':'));
        }
    }
    EXPECT_EQ(forms.size(), 264u);
    // Every function word of the factor table, by its id.
    const QVKeywordEntry* rows = kQVKeywordTables[kQVKeywordTableFactor];
    std::set<uint16_t> seen;
    for (uint16_t i = 0; i < kQVKeywordTableCounts[kQVKeywordTableFactor]; ++i) {
        if (rows[i].keyword_class != kQVKeywordClassFunction) continue;
        uint16_t id = rows[i].id;
        seen.insert(id);
        std::unique_ptr<QVExpression> node(QVNewFunction(id));
        if (no_node.count(id) != 0) {
            EXPECT_EQ(node, nullptr) << rows[i].Text();
            continue;
        }
        ASSERT_NE(node, nullptr) << rows[i].Text();
        ASSERT_EQ(forms.count(id), 1u) << rows[i].Text();
        EXPECT_TRUE(FormClasses().at(forms[id])(node.get())) << rows[i].Text() << " " << forms[id];
        auto function = dynamic_cast<QVFunction*>(node.get());
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->GetRow().id, id);
        EXPECT_EQ(node->rank, 14u);
    }
    for (const auto& [id, form] : forms)
        EXPECT_EQ(seen.count(id), 1u) << "row " << id << " has no word";
    for (uint16_t id : {0, 106, 182, 191, 222, 233, 257, 281, 65535})
        EXPECT_EQ(QVNewFunction(id), nullptr) << id;
}

TEST(FunctionCatalogue, ModesOfSharedClasses) {
    const struct {
        uint16_t id;
        uint32_t mode;
    } cases[] = {
        {84, 1},   {11, 0},   {188, 1},  {187, 0},  {107, 61}, {161, 62}, {201, 63}, {102, 64},
        {259, 65}, {244, 66}, {241, 67}, {152, 68}, {37, 69},  {38, 70},  {19, 71},  {118, 1},
        {119, 0},  {70, 1},   {54, 0},   {269, 1},  {268, 0},  {272, 1},  {271, 0},
    };
    for (const auto& c : cases) {
        const QVFunctionRow* row = QVFunctionRowLookup(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->mode, c.mode) << c.id;
    }
}

// Script lines and what they give: the output, or "parse" or "error" and every code raised.
struct Case {
    const char* lines;
    const char* outcome;
};

class FunctionTest : public SyntaxTest {
protected:
    std::string Codes(const std::string& lines) {
        std::string result = Run(lines);
        for (const char* prefix : {"parse:", "error:"})
            if (result.rfind(prefix, 0) == 0)
                return std::string(prefix, 5) + " " + ErrorCodesOf(result.substr(6));
        return result;
    }
    void Check(const Case* cases, size_t count) {
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(Codes(cases[i].lines), cases[i].outcome) << cases[i].lines;
    }
};

// After the node's codes: the expression parser's 110, put's 301 and the handler's 166 and 165;
// a failed run ends with put's 465 and the handler's 241.
TEST_F(FunctionTest, Forms) {
    const Case cases[] = {
        // No argument.
        {" put the paramCount && paramCount()", "0 0\n"},
        {" put date(1)", "parse 141 110 301 166 165"},
        {" put date", "parse 124 141 110 301 166 165"},
        {" put the clickchar", "\n"},
        // One argument: after "the" the operand is one factor.
        {" put the abs of -3 + 4 && abs(-3 + 4)", "7 1\n"},
        {" put the sqrt of 4 + 5", "7\n"},
        {" put the abs", "parse 123 3 110 301 166 165"},
        {" put abs()", "parse 3 110 301 166 165"},
        {" put abs(1, 2)", "parse 3 110 301 166 165"},
        {" put the abs on -2", "2\n"},
        // Parameter lists: no "the" form, any count.
        {" put the average", "parse 124 24 110 301 166 165"},
        {" put average(1, 2, 3) && average(\"1,2,3\") && average(\"1,,5\")", "2 2 2\n"},
        {" put sum() && sum(\"\") && sum(\"1,2,\") && max(3, 7, 5)", "0 0 3 7\n"},
        {" put 1 into a[1]\n put 2 into a[2]\n put 3 into a[3]\n put average(a)", "2\n"},
        {" put average(1, \"x\")", "error 220 36 465 241"},
        {" put min(\"1,x\")", "error 220 316 465 241"},
        {" put binaryencode()", "parse 29 110 301 166 165"},
        {" put binarydecode()", "parse 28 110 301 166 165"},
        {" put matchtext(\"a\")", "parse 237 110 301 166 165"},
        {" put matchchunk(\"a\")", "parse 237 110 301 166 165"},
        // Fixed counts.
        {" put baseconvert(1, 2)", "parse 27 110 301 166 165"},
        {" put replacetext(\"a\", \"b\")", "parse 342 110 301 166 165"},
        {" put atan2(1)", "parse 22 110 301 166 165"},
        {" put messagedigest(\"a\")", "parse 578 110 301 166 165"},
        {" put fontstyles(\"a\")", "parse 139 110 301 166 165"},
        {" put copyresource(1, 2, 3)", "parse 350 110 301 166 165"},
        {" put offset(\"b\")", "parse 258 110 301 166 165"},
        {" put uuid(1, 2)", "parse 524 110 301 166 165"},
        {" put files(1, 2, 3)", "parse 575 110 301 166 165"},
        {" put folders(1, 2, 3)", "parse 576 110 301 166 165"},
        // One or two: round takes the "the" form with one operand.
        {" put the round of 2.5 && round(2.5) && round(2.45, 1)", "3 3 2.5\n"},
        // Optional arguments.
        {" put commandarguments(1, 2)", "parse 122 110 301 166 165"},
        {" put mcisendstring()", "parse 240 110 301 166 165"},
        // Grammars of their own.
        {" put the me", "parse 242 110 301 166 165"},
        {" put target(1)", "parse 125 110 301 166 165"},
        {" put the keys", "parse 123 110 301 166 165"},
        {" put the keys of the foo", "parse 209 110 301 166 165"},
        {" put the selectedbutton", "parse 123 110 301 166 165"},
        {" put the selectedbutton of foo", "parse 367 110 301 166 165"},
        {" put intersect(button 1)", "parse 202 110 301 166 165"},
        {" put within(button 1)", "parse 452 110 301 166 165"},
        {" put measuretext(\"a\")", "parse 531 110 301 166 165"},
        {" put the owner", "parse 124 110 301 166 165"},
        {" put value(\"1\"", "parse 125 110 301 166 165"},
        {" put value(\"1+2\") && the value of \"3\"", "3 3\n"},
        // Object references parse; the objects resolve once the object model exists.
        {" put value(\"1\", button 1)", "error 91 619 465 241"},
        {" put measuretext(\"a\", button 1, \"width\")", "error 91 797 465 241"},
        // Without objects no field answers its height and no button is hilited.
        {" put the textheightsum of field 1", "error 91 590 465 241"},
        {" put the selectedbutton of card family 1", "\n"},
        // Words of the factor table without a node.
        {" put the templatebutton", "parse 110 301 166 165"},
        {" put scriptlimits()", "parse 110 301 166 165"},
    };
    Check(cases, std::size(cases));
}

// Every function evaluates: a row without a routine is one whose grammar has a class of its
// own, so none reaches the plain node's failure.
TEST_F(FunctionTest, EveryRowHasARoutineOrAClassOfItsOwn) {
    const std::set<uint8_t> own_class = {kQVFunctionFormFormat, kQVFunctionFormMatch,
                                         kQVFunctionFormSelectedButton, kQVFunctionFormBinary};
    for (uint16_t index = 0;; ++index) {
        const QVFunctionRow* row = QVFunctionRowAt(index);
        if (row == nullptr) break;
        if (row->call == nullptr) {
            EXPECT_EQ(own_class.count(row->form), 1u) << row->name;
        }
    }
}

// While a script simulates input the key functions read its modifiers (shift bit 0, command and
// control bit 1, option bit 2, caps lock bit 7), their event forms the modifiers of the event
// being handled, and the mouse function (button 1 by default) the buttons the engine holds.
TEST_F(FunctionTest, KeyAndMouseStatesOfSimulatedInput) {
    ASSERT_NE(gQVDisplay, nullptr);
    const struct {
        uint16_t simulated;
        uint32_t event;
        uint16_t buttons;
        const char* outcome;
    } cases[] = {
        {0, 0, 0, "up up up up up|up up up up|up up up up"},
        {0x1, 0x80, 0x1, "down up up up up|up up up down|down down up up"},
        {0x2, 0x4, 0x4, "up down down up up|up up down up|up up up down"},
        {0x4, 0x2, 0x2, "up up up down up|up down up up|up up down up"},
        {0x80, 0x1, 0, "up up up up down|down up up up|up up up up"},
        // Bits of no key change nothing.
        {0x78, 0x78, 0x8, "up up up up up|up up up up|up up up up"},
        {0x87, 0x87, 0x7, "down down down down down|down down down down|down down down down"},
    };
    const char* lines =
        " put the shiftKey && the commandKey && the controlKey && the optionKey && "
        "the capsLockKey & \"|\" & the eventShiftKey && the eventControlKey && "
        "the eventOptionKey && the eventCapsLockKey & \"|\" & the mouse && mouse(1) && "
        "mouse(2) && mouse(3)";
    uint32_t saved_modifiers = gQVModifierState;
    uint16_t saved_buttons = gQVButtonsDown;
    for (const auto& c : cases) {
        QVSimulatedInputScope simulated(gQVDisplay, c.simulated);
        gQVModifierState = c.event;
        gQVButtonsDown = c.buttons;
        EXPECT_EQ(Run(lines), std::string(c.outcome) + "\n") << c.simulated;
    }
    gQVModifierState = saved_modifiers;
    gQVButtonsDown = saved_buttons;
    // Once the simulated input ends no key is down on the neutral display.
    EXPECT_EQ(Run(" put the shiftKey && the optionKey"), "up up\n");
}

TEST_F(FunctionTest, RoutineThatMakesNoValueFails) {
    // A routine whose allocation failed without raising anything leaves no empty reference
    // behind: the call fails as out of memory.
    QVExecContext context;
    QVExecValue value = QVExecValueEmpty();
    QVFunctionInvoke<kQVExecValueKindStringRef>(
        [](QVExecContext&, QVStringRef& r_text) {
            r_text = nullptr;
            return false;
        },
        context, value);
    EXPECT_EQ(context.GetStatus(), uint32_t(kQVExecStatusError));
    EXPECT_EQ(value.kind, uint32_t(kQVExecValueKindNone));
    EXPECT_EQ(ErrorText(*gQVExecErrors), "1,0,0");
}

TEST_F(FunctionTest, ArgumentsInTheCatalogueOrder) {
    // baseConvert reads its target base first, then its source base, then the value.
    const Case cases[] = {
        // Both bases evaluated, the routine checks the source base first.
        {" put baseconvert(\"ff\", 1, 99)", "error 41 465 241"},
        {" put baseconvert(\"ff\", \"x\", \"y\")", "error 39 465 241"},
        {" put baseconvert(\"ff\", \"x\", 10)", "error 41 465 241"},
        {" put baseconvert(\"zz\", 16, 10)", "error 42 465 241"},
        {" put annuity(\"x\", \"y\")", "error 19 465 241"},
        {" put annuity(1, \"y\")", "error 18 465 241"},
        {" put atan2(1, \"y\")", "error 32 465 241"},
        {" put round(\"x\")", "error 469 465 241"},
    };
    Check(cases, std::size(cases));
}

TEST_F(FunctionTest, MathFunctions) {
    const Case cases[] = {
        {" put round(2.675, 2) && statround(0.125, 2) && round(-2.5) && statround(2.5)",
         "2.68 0.13 -3 2\n"},
        {" put statround(3.5) && statround(-2.5) && round(-0.5) && statround(0.5)", "4 -2 -1 0\n"},
        {" put round(1234.5678, -2) && statround(1.5)", "1200 2\n"},
        {" put random(0.5) && random(1)", "1 1\n"},
        {" put random(0.4)", "error 469 465 241"},
        {" put random(1e16)", "error 469 465 241"},
        {" put baseconvert(255, 10, 16) && baseconvert(\"-ff\", 16, 10)", "FF -255\n"},
        {" put baseconvert(\"4294967295\", 10, 16)", "FFFFFFFF\n"},
        // Past 32 bits the value is refused, not wrapped.
        {" put baseconvert(\"4294967296\", 10, 16)", "error 42 465 241"},
        {" put baseconvert(\"-\", 16, 10)", "error 42 465 241"},
        {" put baseconvert(empty, 16, 10)", "error 42 465 241"},
        {" put sqrt(-1)", "error 7 465 241"},
        {" put asin(2)", "error 7 465 241"},
        {" put exp(1000)", "error 152 465 241"},
        {" put ln(0)", "error 153 465 241"},
        {" put ln1(-1)", "error 153 465 241"},
        {" put exp1(1e-10) && ln1(0) && exp10(2) && exp2(10) && log2(8)", "0 0 100 1024 3\n"},
        {" put annuity(0, 5) && annuity(0.1, 2) && compound(0.1, 2)", "5 1.735537 1.21\n"},
        {" put annuity(-1, 2)", "error 153 465 241"},
        {" put compound(-1, -2)", "error 153 465 241"},
        {" put trunc(-2.7) && floor(-2.5) && ceil(-2.5) && ceiling(2.1)", "-2 -3 -2 3\n"},
        // An infinity given by the script passes through.
        {" put abs(-infinity) > 1", "true\n"},
        {" put median(3, 1, 2) && median(4, 1, 3, 2) && stddev(5) && popstddev(2, 4)",
         "2 2.5 0 1\n"},
        {" put geometricmean(-1, 2)", "error 7 465 241"},
    };
    Check(cases, std::size(cases));
}

TEST_F(FunctionTest, RandomSeed) {
    EXPECT_EQ(Run(" set the randomSeed to 12345\n put random(100) && random(100)\n"
                  " put the randomSeed\n set the randomSeed to the randomSeed\n"
                  " put random(100) && random(100)"),
              "23 92\n12345\n23 92\n");
}

TEST_F(FunctionTest, ComparisonSigns) {
    const Case cases[] = {
        {" put (1 \u2264 2) && (3 \u2265 4) && (1 \u2260 2) && (2 \u2264 1)",
         "true false true false\n"},
        // The native bytes that once stood for them are ordinary characters.
        {" put 1 \u00B2 2", "parse 302 166 165"},
        {" put 1 \u00AD 2", "parse 302 166 165"},
    };
    Check(cases, std::size(cases));
}

TEST_F(FunctionTest, BackslashModeOnlyInFormatAndMatchLists) {
    testing::internal::CaptureStderr();
    const Case cases[] = {
        {" put format(\"a\\\"b\")", "a\"b\n"},
        // The subject keeps its backslash, which the pattern's "." takes.
        {" put matchtext(\"a\\\"b\", \"^a.\\\"b$\")", "true\n"},
        {" put \"a\\\"b\"", "parse 302 166 165"},
        // Back out of the list, literals end at their quotes again.
        {" put format(\"a\") & \"b\\\" & \"c\"", "ab\\c\n"},
    };
    Check(cases, std::size(cases));
    testing::internal::GetCapturedStderr();
}

// The length of a chunk is read where the chunk lies in its text; it must always be the length
// of the chunk copied out, which each case checks beside the expected figure (none for -1).
TEST_F(FunctionTest, LengthOfAChunkIsTheLengthOfItsCopy) {
    const char* const kLines = " put \"ab\" & return & \"cde\" & return & return & \"f\" into t\n";
    const char* const kCrLf =
        " put \"ab\" & numToChar(13) & numToChar(10) & \"cde\" & "
        "numToChar(13) & numToChar(10) & numToChar(13) & numToChar(10) "
        "& \"f\" into t\n";
    // The same in text that is not native: a carriage return and line feed are one character
    // there, and so is "e" with a combining accent.
    const char* const kWideCrLf =
        " put numToCodepoint(9786) & numToChar(13) & numToChar(10) & \"e\" & "
        "numToCodepoint(769) & \"x\" & numToChar(13) & numToChar(10) & numToChar(10) & "
        "numToCodepoint(769) & \"y\" into t\n";
    const char* const kReturns = " set the lineDelimiter to numToChar(13)\n";
    const char* const kItems = " put \"a,b;;c,,d\" into t\n";
    const char* const kSemicolon = " set the itemDelimiter to \";\"\n";
    const struct {
        const char* text;
        const char* settings;
        const char* chunk;
        int length;
    } cases[] = {
        {kLines, "", "line 1 of t", 2},
        {kLines, "", "line 2 of t", 3},
        {kLines, "", "line 3 of t", 0},  // empty line
        {kLines, "", "line 4 of t", 1},
        {kLines, "", "line 5 of t", 0},  // past the last line
        {kLines, "", "line 0 of t", 0},
        {kLines, "", "line -1 of t", 1},
        {kLines, "", "line -4 of t", 2},
        {kLines, "", "line -9 of t", 0},
        {kLines, "", "line 2 to 3 of t", 4},
        {kLines, "", "line 2 to -1 of t", 6},
        {kLines, "", "line 3 to 2 of t", 0},
        {kLines, "", "line 4 to 9 of t", 1},
        {kLines, "", "first line of t", 2},
        {kLines, "", "last line of t", 1},
        {kLines, "", "middle line of t", 0},
        {kLines, "", "char 2 to 3 of line 2 of t", 2},
        {kLines, "", "word 1 of line 2 of t", 3},
        {kLines, "", "byte 2 to 3 of line 2 of t", 2},
        // A trailing delimiter ends the last line without making another.
        {" put \"a\" & return & \"bc\" & return into t\n", "", "line 3 of t", 0},
        {" put \"a\" & return & \"bc\" & return into t\n", "", "line -1 of t", 2},
        {" put empty into t\n", "", "line 1 of t", 0},
        // Line feeds split a text with carriage returns: each line keeps its return.
        {kCrLf, "", "line 1 of t", 3},
        {kCrLf, "", "line 3 of t", 1},
        {kCrLf, "", "line 4 of t", 1},
        {kWideCrLf, "", "line 1 of t", 2},
        {kWideCrLf, "", "line 2 of t", 3},
        {kWideCrLf, "", "line 3 of t", 0},
        {kWideCrLf, "", "line 4 of t", 2},  // a lone accent is a character of its own
        {kWideCrLf, "", "line 1 to 2 of t", 6},
        // Split at returns, lines start with the line feed of a pair.
        {kCrLf, kReturns, "line 2 of t", 4},
        {kWideCrLf, kReturns, "line 1 of t", 1},
        {kWideCrLf, kReturns, "line 2 of t", -1},
        {kWideCrLf, kReturns, "line 3 of t", -1},
        {kWideCrLf, kReturns, "line 2 to 3 of t", -1},
        {kItems, kSemicolon, "item 1 of t", 3},
        {kItems, kSemicolon, "item 2 of t", 0},
        {kItems, kSemicolon, "item 3 of t", 4},
        {kItems, "", "item 3 of t", 0},
        {kItems, "", "item 2 of t", 4},
        {kItems, "", "item -1 of t", 1},
        {" put \"a::bc::def\" into t\n", " set the itemDelimiter to \"::\"\n", "item 2 of t", 2},
        {" put \"aXbxc\" into t\n", " set the itemDelimiter to \"x\"\n", "item 1 of t", 1},
        {" put \"aXbxc\" into t\n",
         " set the itemDelimiter to \"x\"\n set the caseSensitive to true\n", "item 1 of t", 3},
        {" put \"one two\" & return & \"three\" into t\n", "", "item 1 of line 2 of t", 5},
        // Chunks of what is no variable.
        {"", " set the lineDelimiter to \",\"\n", "line 2 of \"ab,cde,f\"", 3},
        {"", "", "line 2 of (\"a\" & return & \"bcd\")", 3},
        {"", "", "item 2 of 12.5", 0},
        {"", "", "char 2 to 3 of 12.5", 2},
        {" put \"k\" into a[1]\n put \"x,yz\" into a[2]\n", "", "item 2 of a[2]", 2},
    };
    for (const auto& c : cases) {
        std::string setup = std::string(c.text) + c.settings;
        std::string copied = Codes(setup + " put " + c.chunk + " into c\n put the length of c");
        if (c.length >= 0) {
            EXPECT_EQ(copied, std::to_string(c.length) + "\n") << setup << c.chunk;
        }
        EXPECT_EQ(Codes(setup + " put the length of " + c.chunk), copied) << setup << c.chunk;
    }
}

// The line a walk reads comes from the text the variable holds at that moment: edits between
// reads, forward and backward walks and other delimiters all see the current text.
TEST_F(FunctionTest, LengthOfAChunkFollowsTheVariable) {
    const Case cases[] = {
        {" put \"a\" & return & \"bb\" & return & \"ccc\" into t\n"
         " repeat with i = 1 to 3\n   put the length of line i of t after r\n"
         "   put \"12345\" into line i of t\n end repeat\n put r && the length of t",
         "123 17\n"},
        {" put \"a\" & return & \"bb\" & return & \"ccc\" into t\n"
         " repeat with i = 3 down to 1\n   put the length of line i of t after r\n"
         "   put \"x\" after t\n end repeat\n put r",
         "321\n"},
        {" put \"a,bb\" & return & \"ccc,d\" into t\n repeat 2 times\n"
         "   repeat with i = 1 to 2\n     put the length of item 2 of line i of t after r\n"
         "   end repeat\n   set the itemDelimiter to \"c\"\n end repeat\n put r",
         "2100\n"},
        {" repeat with i = 1 to 40\n   put i & return after t\n end repeat\n"
         " repeat with i = 40 down to 1 step -13\n   put the length of line i of t & \",\" after "
         "r\n"
         " end repeat\n repeat with i = 1 to 40 step 13\n"
         "   put the length of line i of t & \",\" after r\n end repeat\n put r",
         "2,2,2,1,1,2,2,2,\n"},
        // Walks on from the chunk read before: empty chunks, one past the last, the same
        // chunk again, steps, going back, and delimiters that are letters, longer or in text
        // that is not native.
        {" put \"a,,bbb,,cc\" into t\n repeat with i = 1 to 6\n"
         "   put the length of item i of t & \",\" after r\n end repeat\n put r",
         "1,0,3,0,2,0,\n"},
        {" put \"a,,bbb,,cc\" into t\n repeat for each word w in \"1 1 2 1 3 3 2 5 4\"\n"
         "   put the length of item w of t after r\n end repeat\n put r",
         "110133020\n"},
        {" put \"a,,bbb,,cc,d,ee\" into t\n repeat with i = 1 to 7 step 2\n"
         "   put the length of item i of t & \",\" after r\n end repeat\n put r",
         "1,3,2,2,\n"},
        {" put \"axbbxccc\" into t\n set the itemDelimiter to \"x\"\n repeat with i = 1 to 4\n"
         "   put the length of item i of t & \",\" after r\n end repeat\n put r",
         "1,2,3,0,\n"},
        {" put \"1ab22ab333\" into t\n set the itemDelimiter to \"ab\"\n"
         " repeat with i = 1 to 3\n   put the length of item i of t after r\n end repeat\n"
         " put r",
         "123\n"},
        {" put numToCodepoint(8364) & \",bb,c\" into t\n repeat with i = 1 to 3\n"
         "   put the length of item i of t after r\n end repeat\n put r",
         "121\n"},
        // The failures of the chunk's parts are the length's, after the chunk's own codes.
        {" put \"a\" into t\n put the length of line \"x\" of t", "error 71 281 465 241"},
        {" put the length of line 1 of field \"none\"", "error 91 281 465 241"},
    };
    Check(cases, std::size(cases));
}

}  // namespace
