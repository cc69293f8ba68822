// The menu-text parser: marks, escapes, mnemonics, accelerators and tags of single lines in each
// menu mode, the calls a builder gets for a whole text, and the key names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/menu_text.h"
#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// A null string reads as "(none)", so a missing label or tag shows up differently from an empty
// one, which gives ''. Each character is narrowed to one char, so the result is faithful for the
// plain ASCII the cases use; a wider character would lose its upper bits.
std::string Text(QVStringRef string) {
    if (string == nullptr) return "(none)";
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        out += char(QVStringGetCharAtIndex(string, i));
    return out;
}

// Hands back a new string reference that the caller must own; the callers here put it straight
// into a QVAutoStringRef. The length is passed along with the characters, so the text's end
// doesn't depend on a terminating zero.
QVStringRef Make(const std::string& text) {
    QVStringRef string;
    Made(QVStringCreateWithNativeChars(text.data(), text.size(), string));
    return string;
}

// What one item holds, in one line of text that a failure shows whole.
std::string Describe(const QVMenuItem& item) {
    // The label is quoted so that leading tabs and empty labels stay visible in a comparison. The
    // flags follow in a fixed order, disabled, radio, hilited, and the expected strings in the
    // tests must keep to it.
    std::string out = "depth " + std::to_string(item.depth) + " label '" + Text(item.label) + "'";
    if ((item.flags & kQVMenuItemDisabled) != 0) out += " disabled";
    if ((item.flags & kQVMenuItemRadio) != 0) out += " radio";
    if ((item.flags & kQVMenuItemHilited) != 0) out += " hilited";
    if (item.mnemonic != 0) out += " mnemonic " + std::to_string(item.mnemonic);
    // Either value alone is enough to print both: "Go/ctrl" has modifiers without a key and reads
    // "key 0x0 mods 2", while "Go/@1" has a key without modifiers and reads "key 0x31 mods 0". An
    // item with neither prints nothing here, which is how "Go/" is told apart from them.
    if (item.accelerator_key != 0 || item.modifiers != 0) {
        // The longest text for a 32-bit key is "0xFFFFFFFF", ten characters and the terminator, so
        // sixteen bytes hold it.
        char key[16];
        std::snprintf(key, sizeof key, "0x%X", unsigned(item.accelerator_key));
        out += " key " + std::string(key) + " mods " + std::to_string(item.modifiers);
    }
    if (!QVStringIsEmpty(item.GetAcceleratorName()))
        out += " name '" + Text(item.accelerator_name) + "'";
    // The tag is printed even when it is empty, so the expected text for every item ends with a
    // tag part.
    out += " tag '" + Text(item.tag) + "'";
    return out;
}

class MenuTextTest : public FoundationTest {
protected:
    // The mode travels inside the item: QVMenuParseLine has no mode argument of its own, so the
    // item has to be built with it before the call. A refused line comes back as "(failed)", which
    // no expected string matches, so the comparison reports it together with the line.
    std::string ParseLine(const std::string& line, uint8_t mode) {
        QVAutoStringRef text(Make(line));
        QVMenuItem item(mode);
        if (!QVMenuParseLine(text, item)) return "(failed)";
        return Describe(item);
    }
};

// Each row gives a line, the mode it is read in and the whole description expected. In "Save
// &As.../^@s|saveas" the ampersand leaves the label and marks the A, the sixth character counting
// from 1, hence mnemonic 6; ^ adds 2 and @ adds 1 to the modifiers, hence 3; the text after the
// bar replaces the tag, which otherwise repeats the label. Letter keys keep their case: V is 0x56
// and s is 0x73.
TEST_F(MenuTextTest, LinesReadTheirMarksLabelsAndAccelerators) {
    constexpr uint8_t kPulldown = kQVMenuModePulldown;
    struct Case {
        const char* line;
        uint8_t mode;
        // Compared as a whole with what Describe returns, so a change to Describe's wording or
        // order means changing these strings too.
        const char* reads;
    } cases[] = {
        {"(Paste/V", kPulldown, "depth 0 label 'Paste' disabled key 0x56 mods 2 tag 'Paste'"},
        {"\t!cWrap", kPulldown, "depth 1 label 'Wrap' hilited tag 'Wrap'"},
        {"\t\t\tDeep", kPulldown, "depth 3 label 'Deep' tag 'Deep'"},
        {"Save &As.../^@s|saveas", kPulldown,
         "depth 0 label 'Save As...' mnemonic 6 key 0x73 mods 3 tag 'saveas'"},
        {"Mark/cmdoptF", kPulldown, "depth 0 label 'Mark' key 0x46 mods 6 tag 'Mark'"},
        {"Mark/Ctrl Shift x", kPulldown, "depth 0 label 'Mark' key 0x78 mods 3 tag 'Mark'"},
        {"Rock && Roll", kPulldown, "depth 0 label 'Rock & Roll' tag 'Rock & Roll'"},
        {"Go/f5", kPulldown, "depth 0 label 'Go' key 0xFFC2 mods 0 name 'f5' tag 'Go'"},
        {"Go/@F5", kPulldown, "depth 0 label 'Go' key 0xFFC2 mods 0 name 'F5' tag 'Go'"},
        {"Help/help", kPulldown, "depth 0 label 'Help' key 0xFF6A mods 0 name 'help' tag 'Help'"},
        {"Item|x", kPulldown, "depth 0 label 'Item|x' tag 'Item|x'"},
        // Tabs after the label's start stay; option and combo box menus keep leading ones.
        {"a\tb", kPulldown, "depth 0 label 'a\tb' tag 'a\tb'"},
        {"\ta", kQVMenuModeOption, "depth 0 label '\ta' tag '\ta'"},
        {"\ta", kQVMenuModeComboBox, "depth 0 label '\ta' tag '\ta'"},
        // Parentheses: doubled at the start or in the body gives one; a second mark ends the
        // prefix.
        {"((a", kPulldown, "depth 0 label '(a' tag '(a'"},
        {"a((b", kPulldown, "depth 0 label 'a(b' tag 'a(b'"},
        {"((a", kQVMenuModeOption, "depth 0 label '(a' tag '(a'"},
        {"((((a", kPulldown, "depth 0 label '((a' tag '((a'"},
        {"(!ca", kPulldown, "depth 0 label 'a' disabled hilited tag 'a'"},
        // Exclamation marks.
        {"!!a", kPulldown, "depth 0 label '!a' tag '!a'"},
        {"!ca", kQVMenuModeOption, "depth 0 label '!ca' tag '!ca'"},
        {"!c", kPulldown, "depth 0 label '!c' tag '!c'"},
        {"!", kPulldown, "depth 0 label '!' tag '!'"},
        {"!ra", kPulldown, "depth 0 label 'a' radio hilited tag 'a'"},
        {"!ua", kPulldown, "depth 0 label 'a' radio tag 'a'"},
        {"!na", kPulldown, "depth 0 label 'a' tag 'a'"},
        {"!n!ca", kPulldown, "depth 0 label 'a' hilited tag 'a'"},
        {"!c!ra", kPulldown, "depth 0 label '!ra' hilited tag '!ra'"},
        // Ampersands and escapes.
        {"a&", kPulldown, "depth 0 label 'a&' tag 'a&'"},
        {"&&&x", kPulldown, "depth 0 label '&x' mnemonic 2 tag '&x'"},
        {"&a&b", kPulldown, "depth 0 label 'a&b' mnemonic 1 tag 'a&b'"},
        {"&a", kQVMenuModeOption, "depth 0 label '&a' tag '&a'"},
        {"a\\/b", kPulldown, "depth 0 label 'a/b' tag 'a/b'"},
        {"a//b", kPulldown, "depth 0 label 'a/b' tag 'a/b'"},
        {"a/b", kQVMenuModeOption, "depth 0 label 'a/b' tag 'a/b'"},
        // Accelerators: only pulldown and tabbed menus read keys; the others keep the tag.
        {"Cut/x", kQVMenuModeTabbed, "depth 0 label 'Cut' key 0x78 mods 2 tag 'Cut'"},
        {"Cut/x", kQVMenuModePopup, "depth 0 label 'Cut' tag 'Cut'"},
        {"Cut/x|cut", kQVMenuModePopup, "depth 0 label 'Cut' tag 'cut'"},
        {"Go/ctrl", kPulldown, "depth 0 label 'Go' key 0x0 mods 2 tag 'Go'"},
        {"Go/ctrlnokey", kPulldown, "depth 0 label 'Go' tag 'Go'"},
        {"Go/@1", kPulldown, "depth 0 label 'Go' key 0x31 mods 0 tag 'Go'"},
        {"Go/@a", kPulldown, "depth 0 label 'Go' key 0x61 mods 1 tag 'Go'"},
        {"Go/", kPulldown, "depth 0 label 'Go' tag 'Go'"},
        {"Go/x|", kPulldown, "depth 0 label 'Go' tag 'Go'"},
        {"a|t/x", kPulldown, "depth 0 label 'a|t' tag 't/x'"},
        {"", kPulldown, "depth 0 label '' tag ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseLine(c.line, c.mode), c.reads);
    }
}

TEST_F(MenuTextTest, EscapesAreFoundWhereTheBodyTakesThem) {
    // In C++ source the double backslash is one character, so the string has ten: a at 0,
    // exclamation marks at 1 and 2, ampersands at 3 and 4, parentheses at 5 and 6, the backslash
    // at 7, x at 8 and the slash at 9. The indexes below point at the first character of a pair.
    // The slash at 9 has nothing after it to pair with, and 40 lies past the end; both must answer
    // false.
    QVAutoStringRef line(Make("a!!&&((\\x/"));
    struct Case {
        uint32_t index;
        uint8_t mode;
        bool escaped;
    } cases[] = {
        {0, kQVMenuModePulldown, false}, {1, kQVMenuModePulldown, true},
        {1, kQVMenuModeOption, false},   {3, kQVMenuModePulldown, true},
        {5, kQVMenuModeOption, true},    {7, kQVMenuModeOption, true},
        {9, kQVMenuModePulldown, false}, {40, kQVMenuModePulldown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(QVMenuIsEscapedAt(line, c.index, c.mode), c.escaped);
    }
}

// Writes down the builder calls in the order they arrive, items in Describe's form, so that a
// whole parse compares as one list of strings.
class Recorder : public QVMenuBuilder {
public:
    void Start() override { calls.push_back("start"); }
    bool AddItem(const QVMenuItem& item) override {
        // The item is recorded before the answer is worked out, so a refused item is in the list
        // as well.
        calls.push_back(Describe(item));
        return refuse_after == 0 || calls.size() <= refuse_after;
    }
    // In the cases below the flag is set once an item has a tag that isn't empty, and a tag taken
    // over from the label counts: "a\n\nb" ends tagged without a bar in it, while the single empty
    // line of "\n" doesn't.
    void End(bool any_tagged) override { calls.push_back(any_tagged ? "end tagged" : "end"); }
    std::vector<std::string> calls;
    // Zero never refuses. Otherwise it is the largest size the list may reach with AddItem still
    // answering true, and "start" counts towards it: a value of 2 accepts the first item and
    // refuses the second.
    size_t refuse_after = 0;
};

// A newline ends a line instead of opening another, so "a\n\tb\n-\n" gives three items and not
// four. Empty text gives no items, a lone newline gives one empty item, and an empty line in the
// middle is kept as an item.
TEST_F(MenuTextTest, ABuilderGetsEveryLineBetweenStartAndEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> calls;
    } cases[] = {
        {"", {"start", "end"}},
        {"\n", {"start", "depth 0 label '' tag ''", "end"}},
        {"a\n\tb\n-\n",
         {"start", "depth 0 label 'a' tag 'a'", "depth 1 label 'b' tag 'b'",
          "depth 0 label '-' tag '-'", "end tagged"}},
        {"a\n\nb",
         {"start", "depth 0 label 'a' tag 'a'", "depth 0 label '' tag ''",
          "depth 0 label 'b' tag 'b'", "end tagged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVAutoStringRef text(Make(c.text));
        Recorder recorder;
        // The recorder is new for each case, since its list is never cleared.
        ASSERT_TRUE(QVMenuParse(text, recorder, kQVMenuModePulldown));
        EXPECT_EQ(recorder.calls, c.calls);
    }

    // A builder that fails stops the parse with no end.
    QVAutoStringRef text(Make("a\nb\nc"));
    Recorder refusing;
    refusing.refuse_after = 2;
    EXPECT_FALSE(QVMenuParse(text, refusing, kQVMenuModePulldown));
    // The three calls are "start", the item a and the refused item b. A fourth would mean that the
    // parser went on to c or called End after the refusal.
    EXPECT_EQ(refusing.calls.size(), 3u);
}

TEST_F(MenuTextTest, AssigningAnItemCopiesItsStrings) {
    QVAutoStringRef line(Make("\t(Save &As/^s|tag"));
    QVMenuItem parsed(kQVMenuModePulldown);
    ASSERT_TRUE(QVMenuParseLine(line, parsed));
    QVMenuItem copy;
    copy.Assign(parsed);
    // Resetting the source before looking at the copy is the point of the test: a copy that leaned
    // on the source's strings would show the loss in its label or tag.
    parsed.Reset(kQVMenuModeNone);
    EXPECT_EQ(Describe(copy),
              "depth 1 label 'Save As' disabled mnemonic 6 key 0x73 mods 2 tag 'tag'");
    // Checked by itself because Describe doesn't print the mode.
    EXPECT_EQ(copy.menu_mode, kQVMenuModePulldown);
}

// Looking a name up and then looking up its code need not return the same name, since some codes
// have two: "l1" gives 0xFFC8, which reads back as "f11". An unknown name gives 0, and so do the
// empty one and one longer than the known names.
TEST_F(MenuTextTest, KeyNamesAndCodes) {
    struct Case {
        const char* name;
        uint32_t code;
        const char* first_name;  // what the code reads as
    } cases[] = {
        {"f1", 0xFFBE, "f1"},
        {"F1", 0xFFBE, "f1"},
        {"l1", 0xFFC8, "f11"},
        {"f33", 0xFFDE, "r13"},
        {"r15", 0xFFE0, "f35"},
        {"pgup", 0xFF55, "page_up"},
        {"enter", 0xFF8D, "kp_enter"},
        {"script_switch", 0xFF7E, "mode_switch"},
        {"delete", 0xFFFF, "delete"},
        {"help", 0x1004FF6A, "help"},
        {"kp_9", 0xFFB9, "kp_9"},
        {"space", 0x20, "space"},
        {"f36", 0, nullptr},
        {"", 0, nullptr},
        {"a_name_much_longer_than_any_key", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVAutoStringRef name(Make(c.name));
        EXPECT_EQ(QVLookupKeyName(name), c.code);
        // Code 0 stands for "no such key" and isn't looked up. The null left in its place matches
        // the null in the table, because EXPECT_STREQ takes two null pointers as equal.
        const char* back = c.code != 0 ? QVLookupKeyCode(c.code) : nullptr;
        EXPECT_STREQ(back, c.first_name);
    }
    // 0x41 is the letter A: a printable character has no name here, though the space does.
    EXPECT_EQ(QVLookupKeyCode(0x41), nullptr);
}

// Every row of the key table, in its order: each name gives its code ignoring case, and each
// code gives the first name that has it.
TEST_F(MenuTextTest, EveryKeyRowBothWays) {
    // The order of the rows matters, not just their content: where two names share a code, the
    // earlier row is the one expected back from QVLookupKeyCode.
    std::vector<std::pair<std::string, uint32_t>> rows;
    // The function keys run on from one base: f1 is 0xFFBD + 1 = 0xFFBE and f35 is 0xFFBD + 35 =
    // 0xFFE0.
    for (uint32_t i = 1; i <= 10; ++i)
        rows.push_back({"f" + std::to_string(i), 0xFFBD + i});
    // From here two names share each code, with the f name first: f11 and l1 are both 0xFFC8, and
    // the code reads back as f11.
    for (uint32_t i = 11; i <= 20; ++i) {
        rows.push_back({"f" + std::to_string(i), 0xFFBD + i});
        rows.push_back({"l" + std::to_string(i - 10), 0xFFBD + i});
    }
    for (uint32_t i = 21; i <= 35; ++i) {
        std::string f = "f" + std::to_string(i), r = "r" + std::to_string(i - 20);
        // The thirteenth pair stands the other way round.
        if (i == 33) std::swap(f, r);
        // Whichever name is in f after the swap becomes the one the code reads back as, so 0xFFDE
        // gives r13 while its neighbours give f32 and f34.
        rows.push_back({f, 0xFFBD + i});
        rows.push_back({r, 0xFFBD + i});
    }
    // The second names must stay behind the first ones here: page_up before pgup, page_down before
    // pgdown, mode_switch before script_switch and kp_enter before enter.
    const std::pair<const char*, uint32_t> named[] = {
        {"backspace", 0xFF08},    {"tab", 0xFF09},         {"linefeed", 0xFF0A},
        {"clear", 0xFF0B},        {"return", 0xFF0D},      {"pause", 0xFF13},
        {"scroll_lock", 0xFF14},  {"sys_req", 0xFF15},     {"escape", 0xFF1B},
        {"delete", 0xFFFF},       {"home", 0xFF50},        {"left", 0xFF51},
        {"up", 0xFF52},           {"right", 0xFF53},       {"down", 0xFF54},
        {"end", 0xFF57},          {"page_up", 0xFF55},     {"pgup", 0xFF55},
        {"page_down", 0xFF56},    {"pgdown", 0xFF56},      {"begin", 0xFF58},
        {"select", 0xFF60},       {"print", 0xFF61},       {"execute", 0xFF62},
        {"insert", 0xFF63},       {"undo", 0xFF65},        {"redo", 0xFF66},
        {"menu", 0xFF67},         {"find", 0xFF68},        {"cancel", 0xFF69},
        {"break", 0xFF6B},        {"mode_switch", 0xFF7E}, {"script_switch", 0xFF7E},
        {"num_lock", 0xFF7F},     {"help", 0x1004FF6A},    {"kp_space", 0xFF80},
        {"kp_tab", 0xFF89},       {"kp_enter", 0xFF8D},    {"enter", 0xFF8D},
        {"kp_f1", 0xFF91},        {"kp_f2", 0xFF92},       {"kp_f3", 0xFF93},
        {"kp_f4", 0xFF94},        {"kp_begin", 0xFF9D},    {"kp_home", 0xFF95},
        {"kp_left", 0xFF96},      {"kp_up", 0xFF97},       {"kp_right", 0xFF98},
        {"kp_down", 0xFF99},      {"kp_end", 0xFF9C},      {"kp_insert", 0xFF9E},
        {"kp_delete", 0xFF9F},    {"kp_page_up", 0xFF9A},  {"kp_page_down", 0xFF9B},
        {"kp_equal", 0xFFBD},     {"kp_multiply", 0xFFAA}, {"kp_add", 0xFFAB},
        {"kp_separator", 0xFFAC}, {"kp_subtract", 0xFFAD}, {"kp_decimal", 0xFFAE},
        {"kp_divide", 0xFFAF},
    };
    for (const auto& [name, code] : named)
        rows.push_back({name, code});
    for (uint32_t i = 0; i <= 9; ++i)
        rows.push_back({"kp_" + std::to_string(i), 0xFFB0 + i});
    rows.push_back({"space", 0x20});
    // 10 + 20 + 30 function key rows, 61 named ones, 10 keypad digits and the space make 132. The
    // count catches a row dropped from or added to the lists above.
    ASSERT_EQ(rows.size(), 132u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [name, code] = rows[i];
        SCOPED_TRACE(name);
        std::string upper = name;
        // The cast comes first because toupper is undefined for negative values other than EOF,
        // which a signed char could hold.
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        QVAutoStringRef lower_name(Make(name.c_str())), upper_name(Make(upper.c_str()));
        EXPECT_EQ(QVLookupKeyName(lower_name), code);
        EXPECT_EQ(QVLookupKeyName(upper_name), code);
        size_t first = 0;
        // Needs no bounds check: row i itself has the code, so the search stops there at the
        // latest. For l1 it stops one row earlier, at f11.
        while (rows[first].second != code)
            ++first;
        EXPECT_STREQ(QVLookupKeyCode(code), rows[first].first.c_str());
    }
    // Fixed answers for three shared codes, which don't depend on the order in which the rows
    // above were built.
    EXPECT_STREQ(QVLookupKeyCode(0xFFC8), "f11");
    EXPECT_STREQ(QVLookupKeyCode(0xFFD2), "f21");
    EXPECT_STREQ(QVLookupKeyCode(0xFFDE), "r13");
}

}  // namespace
