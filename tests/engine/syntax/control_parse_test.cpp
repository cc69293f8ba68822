// Parsing the control structures: the accepted shapes, and the parse error each malformed
// construct adds (before the handler's own error on top of it).
#include <gtest/gtest.h>

#include <string>

#include "engine/script/error_list.h"
#include "tests/engine/script/script_object.h"

namespace {

// Compiles small handlers and compares the codes of their parse errors. ParseCodes wraps the lines
// in a handler named "test", so "exit test" and "pass test" in the tables refer to that handler.
class ControlParseTest : public ScriptRunTest {
protected:
    // The codes of the parse errors of a handler "test" around the lines, in order, without the
    // statement and handler codes (166, 165) the handler parsers add on top; or "ok".
    std::string ParseCodes(const std::string& lines, const char* prefix = "") {
        ScriptObject object;
        // The error list is global, so codes from the row before would otherwise mix with this
        // one's.
        gQVParseErrors->Clear();
        std::string script = std::string(prefix) + "on test\n" + lines + "\nend test\n";
        if (object.Compile(script.c_str())) return "ok";
        std::string text = ErrorText(*gQVParseErrors), codes;
        // Takes the text before the first comma of each error line. Lines that start "114,",
        // "184,", "166," and "165," become "114 184 166 165", and "114 184" is left once the
        // handler codes are cut.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            // The last line has no line end after it, so it runs to the end of the text.
            if (end == std::string::npos) end = text.size();
            if (!codes.empty()) codes += ' ';
            codes += text.substr(start, text.find(',', start) - start);
            start = end + 1;
        }
        // The leading space makes the ending match whole codes only. It is dropped for the first
        // check, where the handler codes are the only ones and the result is "".
        const std::string handler_codes = " 166 165";
        if (codes == handler_codes.substr(1)) return "";
        // The length is checked first because the subtraction in compare would wrap around for a
        // shorter text.
        if (codes.size() >= handler_codes.size() &&
            codes.compare(codes.size() - handler_codes.size(), handler_codes.size(),
                          handler_codes) == 0)
            codes.resize(codes.size() - handler_codes.size());
        // Codes that do not end in the pair come back uncut, so a table sees them in full.
        return codes;
    }
};

// The codes are "ok" for lines that compile and "" for lines refused with nothing but the handler
// codes, which is different from being accepted.
struct Case {
    const char* lines;
    const char* codes;
};

TEST_F(ControlParseTest, IfShapes) {
    const Case cases[] = {
        {"if true then put 1", "ok"},
        {"if true then put 1 else put 2", "ok"},
        {"if true then put 1\nelse put 2", "ok"},
        {"if true\nthen put 1", "ok"},
        {"if true\nthen put 1\nelse put 2", "ok"},
        {"if true then\nput 1\nend if", "ok"},
        {"if true then\nput 1\nelse put 2", "ok"},
        {"if true then\nput 1\nelse\nput 2\nput 3\nend if", "ok"},
        {"if true then\nend if", "ok"},
        {"if\nput 1", "114 184"},
        {"if true then break then break", ""},
        {"if true then\nput 1\nelse\nthen put 2\nend if", ""},
        {"if true then\nput 1\nend repeat", "190"},
        {"if true then\ncase 1\nend if", "190"},
        {"if true then 12", "188"},
        {"if true put 1", "189"},
        {"if true then\nput 1 +\nend if", "186"},
    };
    for (const Case& c : cases) {
        std::string codes = ParseCodes(c.lines);
        // A failing statement adds its own errors before the structure's.
        if (std::string(c.codes) == "186")
            EXPECT_EQ(codes.substr(codes.size() - 3), c.codes) << c.lines;
        else
            EXPECT_EQ(codes, c.codes) << c.lines;
    }
}

TEST_F(ControlParseTest, RepeatShapes) {
    // Where the mistake sits decides the code: a bad form gives 320, a loop variable that is a
    // literal or a constant gives 330, and a wrong "end" gives 339. "end test" counts as a wrong
    // end too, which is why a loop left open in ParseCodes reads 339.
    const Case cases[] = {
        {"repeat\nend repeat", "ok"},
        {"repeat forever\nend repeat", "ok"},
        {"repeat 5\nend repeat", "ok"},
        {"repeat 5 times\nend repeat", "ok"},
        {"repeat for 5 times\nend repeat", "ok"},
        {"repeat for 5\nend repeat", "ok"},
        {"repeat until true\nend repeat", "ok"},
        {"repeat while false\nend repeat", "ok"},
        {"repeat with i = 1 to 3\nend repeat", "ok"},
        {"repeat with i = 3 down to 1 step -1\nend repeat", "ok"},
        {"repeat for each line x in \"a\"\nend repeat", "ok"},
        {"repeat for each key k in \"a\"\nend repeat", "ok"},
        {"repeat forever extra\nend repeat", "320"},
        {"repeat until\nend repeat", "114 320"},
        {"repeat for each\nend repeat", "320"},
        {"repeat for each thing x in y\nend repeat", "320"},
        {"repeat for each item 1 in y\nend repeat", "330"},
        {"repeat for each item true in y\nend repeat", "330"},
        {"repeat for each item x of y\nend repeat", "333"},
        {"repeat with\nend repeat", "338"},
        {"repeat with 1 = 1 to 2\nend repeat", "330"},
        {"repeat with empty = 1 to 2\nend repeat", "330"},
        {"repeat with i\nend repeat", "332"},
        {"repeat with i 1 to 2\nend repeat", "335"},
        {"repeat with i = 1\nend repeat", "337"},
        {"repeat with i = 1 x 2\nend repeat", "337"},
        {"repeat with i = 1 of 2\nend repeat", "336"},
        {"repeat with i = 3 down 1\nend repeat", "331"},
        {"repeat\nput 1\nend if", "339"},
        {"repeat\ncase 1\nend repeat", "325"},
        {"repeat\n1\nend repeat", "334"},
        // "end test" closes nothing inside the loop.
        {"repeat\nput 1", "339"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCodes(c.lines), c.codes) << c.lines;
    // The body may run to the end of the script.
    ScriptObject object;
    gQVParseErrors->Clear();
    // Compiled directly because ParseCodes would add an "end test". Here the script simply stops,
    // which gives 326 and not the 339 of a wrong end.
    EXPECT_FALSE(object.Compile("on test\nrepeat\nput 1\n"));
    // The text still holds the handler codes, so only the first entry is compared; the comma makes
    // sure the code ends there.
    EXPECT_EQ(ErrorText(*gQVParseErrors).substr(0, 4), "326,");
}

TEST_F(ControlParseTest, RepeatFormWordsAloneAreNoForm) {
    // These words have a meaning inside a repeat line but cannot start a form alone. They are
    // refused with only the handler codes, without the 320 that "repeat forever extra" gets.
    for (const char* word : {"each", "step", "times"})
        EXPECT_EQ(ParseCodes(std::string("repeat ") + word + "\nend repeat"), "") << word;
}

TEST_F(ControlParseTest, SwitchShapes) {
    // A null code marks the row whose statement fails with errors of its own; for that one only
    // the final 411 is checked.
    const Case cases[] = {
        {"switch x\ncase 1\nput 1\ncase 2\ndefault\nput 2\nend switch", "ok"},
        {"switch\ncase true\nend switch", "ok"},
        {"switch x\ndefault put 1\nend switch", "ok"},
        {"switch x\ncase 1 2\nend switch", "409"},
        {"switch x\nthen\nend switch", "409"},
        {"switch x\n3\nend switch", "413"},
        {"switch x\nend repeat", "414"},
        {"switch x\ncase 1\nput 1 +\nend switch", nullptr},
    };
    for (const Case& c : cases) {
        std::string codes = ParseCodes(c.lines);
        if (c.codes == nullptr)
            EXPECT_EQ(codes.substr(codes.size() - 3), "411") << c.lines;
        else
            EXPECT_EQ(codes, c.codes) << c.lines;
    }
}

TEST_F(ControlParseTest, TryShapes) {
    // The word after "catch" must be usable as a variable, so a number, a constant and "length"
    // all give 219, as does a second "catch". Strays in the body differ by kind: 427 for a
    // literal, 425 for "else", 428 for the wrong "end".
    const Case cases[] = {
        {"try\nput 1\ncatch e\nput e\nfinally\nput 2\nend try", "ok"},
        {"try\nend try", "ok"},
        {"try\nfinally\nend try", "ok"},
        {"try\ncatch 1\nend try", "219"},
        {"try\ncatch true\nend try", "219"},
        {"try\ncatch length\nend try", "219"},
        {"try\ncatch e\ncatch f\nend try", "219"},
        {"try\n1\nend try", "427"},
        {"try\nelse\nend try", "425"},
        {"try\nend if", "428"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCodes(c.lines), c.codes) << c.lines;
}

TEST_F(ControlParseTest, FlowWords) {
    // "exit repeat", "next repeat" and "break" parse here with no loop around them, so the parser
    // does not ask for one. Handler names match without regard to case, as "exit TEST" shows. A
    // bare "exit to" gives 98, but an unknown word after it gives 97, like any other wrong name.
    const Case cases[] = {
        {"exit repeat", "ok"},
        {"exit switch", "ok"},
        {"exit test", "ok"},
        {"exit TEST", "ok"},
        {"exit to top", "ok"},
        {"exit top", "ok"},
        {"exit to hypercard", "ok"},
        {"exit", "97"},
        {"exit other", "97"},
        {"exit to", "98"},
        {"exit to other", "97"},
        {"next repeat", "ok"},
        {"next", "255"},
        {"next switch", "256"},
        {"pass test", "ok"},
        {"pass test to top", "ok"},
        {"pass", "269"},
        {"pass other", "269"},
        {"pass test to", "269"},
        {"break", "ok"},
        {"throw \"x\"", "ok"},
        {"throw", "114 419"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCodes(c.lines), c.codes) << c.lines;
}

TEST_F(ControlParseTest, PassingFromAPrivateHandlerIsRefused) {
    ScriptObject object;
    // Written out in full because "private" has to stand in front of "on". The same "pass test" is
    // accepted in the ordinary handler of the table above, so the refusal with 472 comes from that
    // word alone.
    EXPECT_FALSE(object.Compile("private on test\n  pass test\nend test\n"));
    EXPECT_EQ(ErrorText(*gQVParseErrors).substr(0, 4), "472,");
}

}  // namespace
