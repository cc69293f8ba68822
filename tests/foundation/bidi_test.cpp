// Text direction: the first strong character, the explicit embedding rules and the resolved
// levels, against the Unicode conformance files BidiTest.txt and BidiCharacterTest.txt. The
// files give levels after rule L1, which the harness applies; the cases where the resolver
// departs from them on purpose are listed in tests/data/bidi/skipped.txt.
#include "foundation/bidi.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/unicode.h"
#include "tests/foundation/foundation_fixture.h"
#include "tests/foundation/unicode_data_files.h"

namespace {

// Checks the bidi resolver against hand-written tables of short strings and against the two
// conformance files, replayed line by line. The table tests compare the raw level of each UTF-16
// unit. The file tests build the text from code points, fold the unit levels back to one per code
// point, apply rule L1 and compare with the levels the file gives. Ordering of level runs is
// tested last, on small arrays and then on resolved levels from the character file, so it relies
// on the level code before it.
class BidiTest : public FoundationTest {};

// Returns a reference that the caller owns, which is why the tests put it straight into Owned. The
// length passed on is in UTF-16 units, so a surrogate pair counts as two.
QVStringRef Make(const std::u16string& text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithChars(text.data(), text.size(), string));
    return string;
}

// Gives one level per UTF-16 unit, without rule L1. A paragraph_level of 0 or 1 is forced, while
// -1 takes it from the text. A failed resolve is recorded without stopping the test, and the empty
// result then differs from the caller's expected vector too.
std::vector<int> Levels(const std::u16string& text, int32_t paragraph_level) {
    Owned<QVStringRef> string(Make(text));
    uint8_t* levels = nullptr;
    uint32_t count = 99;
    if (!QVBidiResolveLevels(string, paragraph_level, levels, count)) {
        ADD_FAILURE() << "no levels";
        return {};
    }
    // The caller of the resolver owns the level buffer, so the levels are copied out before it is
    // freed.
    std::vector<int> result(levels, levels + count);
    QVMemoryDeallocate(levels);
    return result;
}

// The start index counts UTF-16 units. False covers two outcomes, a left-to-right character found
// first and no strong character found at all, so a false result doesn't prove that the text holds
// a Latin letter.
bool FirstStrongIsRTL(const std::u16string& text, uint32_t start = 0) {
    Owned<QVStringRef> string(Make(text));
    return QVStringFirstStrongIsRightToLeft(string, start);
}

// ---- Edge cases -------------------------------------------------------------------------------

const char16_t kAlef = u'\u05D0';
const char16_t kBet = u'\u05D1';

TEST_F(BidiTest, EmptyStringHasNoLevels) {
    // Both outputs start with values that would be wrong for an empty string. The checks below
    // pass only if the resolver writes them, a null buffer and a zero count, instead of returning
    // early with them untouched. The pointer is just a marker and is not read through.
    uint8_t* levels = reinterpret_cast<uint8_t*>(this);
    uint32_t count = 7;
    ASSERT_TRUE(QVBidiResolveLevels(kQVEmptyString, -1, levels, count));
    EXPECT_EQ(levels, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(BidiTest, ResolvedLevels) {
    struct Case {
        const char* what;
        std::u16string text;
        int32_t paragraph;
        std::vector<int> levels;
    };
    const std::u16string kDeep(130, u'\u202B');  // RLE past the deepest level
    std::vector<int> deep_levels;
    // Each RLE moves to the next odd level and is itself reported at the level it opens: unit 0 at
    // 1, unit 1 at 3, up to unit 62 at 2 * 62 + 1 = 125. From unit 63 on there is no deeper level
    // to open, so the rest stay at 125.
    for (int i = 0; i < 130; ++i)
        deep_levels.push_back(i < 63 ? 2 * i + 1 : 125);
    // The expected levels are those before rule L1. In the RLE case the paragraph is at 1, so the
    // RLE opens 3, the Latin letter inside rises to the even level 4, and the PDF is already
    // reported at 1, the level it returns to. In the isolate initiator case the RLO opens 1, the
    // initiator and its PDI stay at 1 as overridden characters, and the letter between them sits
    // at 2.
    const Case cases[] = {
        {"Latin, left to right", u"ab c", 0, {0, 0, 0, 0}},
        {"Latin, right to left", u"ab", 1, {2, 2}},
        {"Hebrew in a left-to-right paragraph", {kAlef, kBet}, 0, {1, 1}},
        {"digits after Hebrew", {kAlef, u' ', u'1', u'2'}, 0, {1, 1, 2, 2}},
        {"digits after Latin", u"a 12", 0, {0, 0, 0, 0}},
        {"Arabic letter makes digits Arabic", {u'\u0627', u'1'}, 0, {1, 2}},
        {"auto level from Hebrew", {kAlef, u' ', u'a'}, -1, {1, 1, 2}},
        {"auto level without a strong character", u"12 !", -1, {0, 0, 0, 0}},
        {"auto level skips an isolate", {u'\u2067', kAlef, u'\u2069', u'a'}, -1, {0, 1, 0, 0}},
        {"native text", u"caf\u00E9", -1, {0, 0, 0, 0}},
        {"surrogate pair of an R character", {u'\xD802', u'\xDD00', u'a'}, 0, {1, 1, 0}},
        {"RLE .. PDF in a right-to-left paragraph",
         {u'a', u'\u202B', u'b', u'\u202C', kAlef},
         1,
         {2, 3, 4, 1, 1}},
        {"LRO overrides Hebrew", {u'\u202D', kAlef, kBet, u'\u202C'}, 0, {2, 2, 2, 0}},
        {"RLO overrides an isolate initiator",
         {u'\u202E', u'\u2066', u'a', u'\u2069'},
         0,
         {1, 1, 2, 1}},
        {"PDI without an initiator", {u'a', u'\u2069', kAlef}, 0, {0, 0, 1}},
        {"FSI takes the direction of its content", {u'\u2068', kAlef, u'\u2069'}, 0, {0, 1, 0}},
        {"FSI without a strong character is LRI", {u'\u2068', u'1', u'\u2069'}, 1, {1, 2, 1}},
        {"neutral between R and a number", {kAlef, u' ', u'1'}, 0, {1, 1, 2}},
        {"neutrals between two directions take the level's", {kAlef, u' ', u'a'}, 0, {1, 0, 0}},
        {"non-spacing mark follows its base", {kAlef, u'\u0301'}, 0, {1, 1}},
        {"separator between numbers", {kAlef, u'1', u',', u'2'}, 0, {1, 2, 2, 2}},
        {"terminator joins a number", {kAlef, u'$', u'1'}, 0, {1, 2, 2}},
        {"paragraph separator takes the paragraph level", {kAlef, u'\u2029', kBet}, 1, {1, 1, 1}},
        {"embeddings past the deepest level are ignored", kDeep, 0, deep_levels},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Levels(c.text, c.paragraph), c.levels) << c.what;
}

// 125 embeddings deep, the excess ones count as overflow and their PDFs are ignored in turn:
// the unit after them is still at the deepest level, and one more PDF steps back.
TEST_F(BidiTest, OverflowEmbeddingsAndTheirPDFs) {
    std::u16string text(62, u'\u202A');  // LRE: levels 2, 4, ... 124
    text += u'\u202B';                   // RLE: 125
    // From 125 an LRE would need level 126, past the deepest one, so these five open nothing and
    // are only counted. The five PDFs that follow use up that count and leave the real embeddings
    // alone.
    text += std::u16string(5, u'\u202A');
    text += std::u16string(5, u'\u202C');
    text += u'a';
    // With the overflow count back at zero, this PDF closes a real embedding, the RLE, and the
    // level drops from 125 to 124.
    text += u'\u202C';
    text += u'b';
    std::vector<int> levels = Levels(text, 0);
    // Fatal, because the checks below index from the end of the vector, and Levels returns an
    // empty one on failure.
    ASSERT_EQ(levels.size(), text.size());
    // The last three units are the letter a, the PDF and the letter b, so a is at size - 3 and b
    // at size - 1. The letter b is left-to-right at an even level and keeps 124.
    EXPECT_EQ(levels[text.size() - 3], 126) << "a at level 125 resolves to 126 (L at odd)";
    EXPECT_EQ(levels[text.size() - 1], 124) << "b back at 124";
}

TEST_F(BidiTest, FirstStrong) {
    struct Case {
        const char* what;
        std::u16string text;
        uint32_t start;
        bool rtl;
    };
    // In the nested case the two initiators raise the isolate depth to 2, which hides the Hebrew
    // letter. The first PDI lowers it to 1, so the Latin letter is hidden as well, and only after
    // the second PDI does kBet count and give true. An unclosed isolate never gets back to depth
    // 0, so nothing after it is considered.
    const Case cases[] = {
        {"Hebrew first", {kAlef, u'a'}, 0, true},
        {"Latin first", {u'a', kAlef}, 0, false},
        {"Arabic letter", {u' ', u'\u0627'}, 0, true},
        {"from an index", {u'a', kAlef}, 1, true},
        {"no strong character", u"12 ,", 0, false},
        {"empty", u"", 0, false},
        {"skips an isolate", {u'\u2067', kAlef, u'\u2069', u'a'}, 0, false},
        {"skips nested isolates",
         {u'\u2066', u'\u2067', kAlef, u'\u2069', u'a', u'\u2069', kBet},
         0,
         true},
        {"an unclosed isolate hides the rest", {u'\u2068', kAlef}, 0, false},
        {"a stray PDI changes nothing", {u'\u2069', kAlef}, 0, true},
        {"passes a paragraph separator", {u'1', u'\u2029', kAlef}, 0, true},
        {"surrogate pair of an R character", {u'\xD802', u'\xDD00'}, 0, true},
        {"start past the end", {kAlef}, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstStrongIsRTL(c.text, c.start), c.rtl) << c.what;
}

// No native character is strong right-to-left or an isolate control, which lets native text
// answer left-to-right without a walk.
TEST_F(BidiTest, NativeCharactersAreNeverRightToLeft) {
    // The counter is an int because a char could not reach 256 to end the loop. The upper half of
    // the byte range is covered as well, not just ASCII.
    for (int byte = 0; byte < 256; ++byte) {
        uint32_t codepoint = QVNativeCharToUnicode(char(byte));
        int32_t type = QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiClass);
        EXPECT_TRUE(type != kQVBidiR && type != kQVBidiAL && type != kQVBidiLRI &&
                    type != kQVBidiRLI && type != kQVBidiFSI)
            << byte;
    }
}

// ---- Conformance files ----------------------------------------------------------------------

std::vector<std::string> Words(const std::string& text) {
    // Extraction skips runs of white space and any at the ends, so blank text gives an empty
    // vector and no word is ever empty.
    std::istringstream stream(text);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    // Without this return a blank text would pass npos to substr as the start, which throws.
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Levels as the files write them: a number, or -1 for "x" (removed by rule X9).
std::vector<int> ParseLevels(const std::string& text) {
    // For example, "x 0 1" becomes {-1, 0, 1}. The -1 keeps the positions aligned with the code
    // points, and SameLevels later treats it as matching anything.
    std::vector<int> levels;
    for (const std::string& word : Words(text))
        levels.push_back(word == "x" ? -1 : std::stoi(word));
    return levels;
}

// The isolate controls are deliberately absent: rule X9 keeps them, so they hold a place in the
// visual order. ApplyL1 treats the classes listed here like white space, and the run order test
// drops them.
bool IsRemovedByX9(int type) {
    return type == kQVBidiBN || type == kQVBidiLRE || type == kQVBidiRLE || type == kQVBidiLRO ||
           type == kQVBidiRLO || type == kQVBidiPDF;
}

// Rule L1 over one line: separators, and the white space and isolate controls before them or
// at the end of the line, take the paragraph level.
void ApplyL1(const std::vector<int>& types, int paragraph_level, std::vector<int>& levels) {
    // The end of the line acts like a separator, so the backward walk starts in the trailing
    // state. With paragraph level 1, the classes L WS S WS at levels {2, 2, 2, 2} become {2, 1, 1,
    // 1}: the last three are reset and the letter ends the stretch.
    bool trailing = true;
    // The index is unsigned, so it is tested before it is decremented. This way element 0 is
    // visited and an empty line skips the loop.
    for (size_t i = types.size(); i-- > 0;) {
        int type = types[i];
        if (type == kQVBidiS || type == kQVBidiB) {
            levels[i] = paragraph_level;
            trailing = true;
        } else if (type == kQVBidiWS || type == kQVBidiFSI || type == kQVBidiLRI ||
                   type == kQVBidiRLI || type == kQVBidiPDI || IsRemovedByX9(type)) {
            // The flag stays set here, so a whole stretch of such characters is reset. White space
            // with a letter or digit after it keeps its resolved level.
            if (trailing) levels[i] = paragraph_level;
        } else {
            trailing = false;
        }
    }
}

// Resolves code points (one level per code point, from the first unit of each) and applies
// L1. The first strong character gives the paragraph level the file expects for auto cases.
std::vector<int> ResolveCodepoints(const std::vector<uint32_t>& codepoints, int32_t direction,
                                   int& r_paragraph_level, std::string& r_problem,
                                   bool apply_l1 = true) {
    // The caller must pass r_problem empty, since it is written only when something goes wrong. An
    // empty result comes with a problem set when the string or its levels can't be had, while a
    // split surrogate pair sets it and still returns the levels.
    std::u16string text;
    std::vector<size_t> first_unit;
    std::vector<int> types;
    for (uint32_t codepoint : codepoints) {
        // Recorded before the units are appended. Once a pair has been added, code point and unit
        // indexes no longer agree, and this table maps one to the other.
        first_unit.push_back(text.size());
        types.push_back(QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiClass));
        if (codepoint < 0x10000) {
            text += char16_t(codepoint);
        } else {
            // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset within the shifted
            // value. U+10900 gives 0xD7C0 + 0x42 = 0xD802 and 0xDC00 + 0x100 = 0xDD00, the pair
            // used in the tables above.
            text += char16_t(0xD7C0 + (codepoint >> 10));
            text += char16_t(0xDC00 + (codepoint & 0x3FF));
        }
    }
    QVStringRef string = nullptr;
    if (!QVStringCreateWithChars(text.data(), text.size(), string)) {
        r_problem = "string not created";
        return {};
    }
    uint8_t* unit_levels = nullptr;
    uint32_t count = 0;
    bool resolved = QVStringResolveBidiLevels(string, direction, unit_levels, count);
    // The resolver's outputs don't include the paragraph level, so for the auto direction it is
    // worked out separately from the first strong character. This needs the string, so it has to
    // come before the release.
    r_paragraph_level =
        direction >= 0 ? direction : (QVStringFirstStrongIsRightToLeft(string, 0) ? 1 : 0);
    // The string is held by a plain reference here, not by Owned. Releasing it before the checks
    // below means that none of their returns has to do it.
    QVValueRelease(string);
    if (!resolved || count != text.size()) {
        r_problem = "not resolved";
        // A resolve that succeeds with the wrong count still hands over a buffer, so this path has
        // to free it as well.
        QVMemoryDeallocate(unit_levels);
        return {};
    }
    std::vector<int> levels;
    for (size_t i = 0; i < codepoints.size(); ++i) {
        // Only the first unit's level is reported for a code point. The second unit is compared
        // here because a difference would otherwise go unnoticed.
        size_t unit = first_unit[i];
        if (codepoints[i] >= 0x10000 && unit_levels[unit] != unit_levels[unit + 1])
            r_problem = "the units of a surrogate pair differ";
        levels.push_back(unit_levels[unit]);
    }
    QVMemoryDeallocate(unit_levels);
    // The run order test turns this off because it needs the levels as resolved, to find out
    // whether rule L1 would change them.
    if (apply_l1) ApplyL1(types, r_paragraph_level, levels);
    return levels;
}

// The comparison isn't symmetric: a negative expected level accepts any actual one, so {-1, 1}
// matches {0, 1} but not {0, 2}. The sizes must agree even so, which keeps the empty result of a
// failed resolve from passing.
bool SameLevels(const std::vector<int>& expected, const std::vector<int>& actual) {
    if (expected.size() != actual.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] >= 0 && expected[i] != actual[i]) return false;
    return true;
}

// The reverse of ParseLevels, so messages read like the files: {0, -1, 2} gives "0 x 2". It also
// prints visual orders.
std::string Join(const std::vector<int>& levels) {
    std::string text;
    for (int level : levels)
        text += (text.empty() ? "" : " ") + (level < 0 ? std::string("x") : std::to_string(level));
    return text;
}

// One code point of each class, none of them a paired bracket.
uint32_t Representative(const std::string& name) {
    static const std::map<std::string, uint32_t> kRepresentatives = {
        {"L", 0x0061},   {"R", 0x05D0},   {"AL", 0x0627},  {"EN", 0x0031},  {"ES", 0x002B},
        {"ET", 0x0024},  {"AN", 0x0660},  {"CS", 0x002C},  {"NSM", 0x0300}, {"BN", 0x00AD},
        {"B", 0x2029},   {"S", 0x0009},   {"WS", 0x0020},  {"ON", 0x0021},  {"LRE", 0x202A},
        {"LRO", 0x202D}, {"RLE", 0x202B}, {"RLO", 0x202E}, {"PDF", 0x202C}, {"LRI", 0x2066},
        {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
    };
    auto found = kRepresentatives.find(name);
    // UINT32_MAX lies outside the Unicode range, so the caller can tell an unknown class name from
    // a real code point.
    return found == kRepresentatives.end() ? UINT32_MAX : found->second;
}

TEST_F(BidiTest, RepresentativesHaveTheirClasses) {
    // The position of each name must equal the numeric value of its class, because the loop
    // compares the property with the index. A reordering or insertion among the class values has
    // to be repeated here.
    const char* names[] = {"L",   "R",   "EN", "ES",  "ET",  "AN",  "CS",  "B",
                           "S",   "WS",  "ON", "LRE", "LRO", "AL",  "RLE", "RLO",
                           "PDF", "NSM", "BN", "FSI", "LRI", "RLI", "PDI"};
    for (int type = 0; type < 23; ++type) {
        uint32_t codepoint = Representative(names[type]);
        EXPECT_EQ(QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiClass), type)
            << names[type];
        // Zero means that the character is not a paired bracket. This backs the file test below,
        // which expects every case to match with no exceptions for bracket pairs.
        EXPECT_EQ(QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiPairedBracketType),
                  0)
            << names[type];
    }
}

// Every case of BidiTest.txt: its inputs hold no paired brackets, so nothing may differ.
TEST_F(BidiTest, BidiTestFile) {
    std::string text;
    ASSERT_TRUE(ReadUnicodeFile("BidiTest.txt", text))
        << "BidiTest.txt(.bz2) is missing from " ZQ_UNICODE_DATA_DIR
           " (Debian package unicode-data)";
    // Kept across lines: one @Levels line holds for all the data lines after it until the next one
    // replaces it.
    std::vector<int> expected;
    size_t tested = 0, failed = 0;
    size_t number = 0;
    for (const std::string& line : UnicodeFileLines(text)) {
        // Ends the test before the totals are checked, since they would be too low after a partial
        // read.
        if (FailingAllocationPassed()) return;
        ++number;
        // Cuts off a comment. Without a '#' find returns npos, and substr then takes the whole
        // line.
        std::string content = Trim(line.substr(0, line.find('#')));
        if (content.empty()) continue;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The 8 below is the length of "@Levels:".
        if (content.rfind("@Levels:", 0) == 0) {
            expected = ParseLevels(content.substr(8));
            continue;
        }
        // Other directives are passed over, among them the visual order, which is tested from the
        // character file instead.
        if (content[0] == '@') continue;
        size_t semicolon = content.find(';');
        ASSERT_NE(semicolon, std::string::npos) << number;
        std::vector<uint32_t> codepoints;
        for (const std::string& name : Words(content.substr(0, semicolon))) {
            codepoints.push_back(Representative(name));
            ASSERT_NE(codepoints.back(), UINT32_MAX) << number << ": " << name;
        }
        // The field is a hexadecimal set of paragraph directions, with bit 0 for auto, bit 1 for
        // left-to-right and bit 2 for right-to-left. A 5, for example, runs the line with -1 and
        // 1. The array below must keep this order.
        int bitset = std::stoi(Trim(content.substr(semicolon + 1)), nullptr, 16);
        const int32_t directions[] = {-1, 0, 1};
        for (int bit = 0; bit < 3; ++bit) {
            if ((bitset & (1 << bit)) == 0) continue;
            ++tested;
            int paragraph_level;
            std::string problem;
            std::vector<int> actual =
                ResolveCodepoints(codepoints, directions[bit], paragraph_level, problem);
            if (problem.empty() && SameLevels(expected, actual)) continue;
            // Only the first 20 failures are printed, but the count goes on, so the total at the
            // end is right.
            if (++failed <= 20)
                ADD_FAILURE() << "BidiTest.txt line " << number << " (" << content
                              << "), paragraph " << directions[bit] << ": expected "
                              << Join(expected) << ", got " << Join(actual) << " " << problem;
        }
    }
    EXPECT_EQ(failed, 0u) << "of " << tested;
    // A floor on the number of line and direction pairs run, so that a cut-off file or a parser
    // that skips too much can't pass by testing next to nothing.
    EXPECT_GT(tested, 100000u);
}

std::vector<uint32_t> ParseCodepoints(const std::string& field) {
    std::vector<uint32_t> codepoints;
    for (const std::string& word : Words(field))
        codepoints.push_back(uint32_t(std::stoul(word, nullptr, 16)));
    return codepoints;
}

// The cases listed as skipped on purpose, by "code points;direction", with their rule.
std::map<std::string, std::string> ReadSkipped() {
    std::map<std::string, std::string> skipped;
    // A file that can't be opened simply gives an empty map, which the calling test turns into a
    // failure.
    std::ifstream file(ZQ_TEST_DATA_DIR "/bidi/skipped.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream stream(line);
        std::string field;
        while (std::getline(stream, field, ';'))
            fields.push_back(Trim(field));
        // The fields are trimmed and joined without blanks, so "0061 0062; 1; N0" is stored under
        // "0061 0062;1". The blanks between code points are kept as written and must match the
        // conformance file exactly. Lines with fewer than three fields are ignored, and a repeated
        // key keeps its last rule.
        if (fields.size() >= 3) skipped[fields[0] + ";" + fields[1]] = fields[2];
    }
    return skipped;
}

// A coarse test: it needs one opening and one closing bracket anywhere, whatever their order and
// whether or not they belong together. A closing bracket followed by an opening one also gives
// true.
bool HoldsBracketPair(const std::vector<uint32_t>& codepoints) {
    bool open = false, close = false;
    for (uint32_t codepoint : codepoints) {
        int32_t type =
            QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiPairedBracketType);
        open = open || type == 1;
        close = close || type == 2;
    }
    return open && close;
}

// Every case of BidiCharacterTest.txt. The listed cases must differ (their rule is skipped on
// purpose) and every other case must match.
TEST_F(BidiTest, BidiCharacterTestFile) {
    std::string text;
    ASSERT_TRUE(ReadUnicodeFile("BidiCharacterTest.txt", text))
        << "BidiCharacterTest.txt(.bz2) is missing from " ZQ_UNICODE_DATA_DIR
           " (Debian package unicode-data)";
    std::map<std::string, std::string> skipped = ReadSkipped();
    ASSERT_FALSE(skipped.empty()) << "tests/data/bidi/skipped.txt is missing";
    for (const auto& [key, rule] : skipped)
        EXPECT_EQ(rule.substr(0, 2), "N0") << key << ": only paired brackets are skipped";

    size_t tested = 0, failed = 0, skipped_seen = 0;
    size_t number = 0;
    for (const std::string& line : UnicodeFileLines(text)) {
        if (FailingAllocationPassed()) return;
        ++number;
        std::string content = Trim(line.substr(0, line.find('#')));
        if (content.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream stream(content);
        std::string field;
        while (std::getline(stream, field, ';'))
            fields.push_back(Trim(field));
        // Fatal, because the fields up to index 3 are read below: code points, direction,
        // paragraph level and levels.
        ASSERT_GE(fields.size(), 4u) << number;
        std::vector<uint32_t> codepoints = ParseCodepoints(fields[0]);
        int direction = std::stoi(fields[1]);
        int expected_paragraph = std::stoi(fields[2]);
        std::vector<int> expected = ParseLevels(fields[3]);
        ++tested;
        int paragraph_level;
        std::string problem;
        // The file writes 2 for the auto direction, where the resolver takes -1.
        std::vector<int> actual = ResolveCodepoints(codepoints, direction == 2 ? -1 : direction,
                                                    paragraph_level, problem);
        bool same = problem.empty() && paragraph_level == expected_paragraph &&
                    SameLevels(expected, actual);
        // Must be built exactly like the keys in ReadSkipped, from trimmed fields with a bare
        // semicolon.
        std::string key = fields[0] + ";" + fields[1];
        auto listed = skipped.find(key);
        // A listed case is expected to differ, so it is checked the other way round and leaves the
        // loop before it can count as a failure.
        if (listed != skipped.end()) {
            ++skipped_seen;
            EXPECT_FALSE(same) << "line " << number << " is listed as skipped (" << listed->second
                               << ") but matches: take it off the list";
            EXPECT_TRUE(HoldsBracketPair(codepoints)) << "line " << number << " has no brackets";
            continue;
        }
        if (same) continue;
        // Printed in the list's own format.
        if (++failed <= 20)
            ADD_FAILURE() << "BidiCharacterTest.txt line " << number << ", paragraph "
                          << expected_paragraph << " (got " << paragraph_level << "): expected "
                          << Join(expected) << ", got " << Join(actual) << " " << problem << "\n"
                          << fields[0] << "; " << fields[1] << "; N0";
    }
    EXPECT_EQ(failed, 0u) << "of " << tested;
    // Catches stale entries: a listed key that matches no line leaves skipped_seen short of the
    // list's size.
    EXPECT_EQ(skipped_seen, skipped.size()) << "listed cases not found in the file";
    EXPECT_GT(tested, 90000u);
}

// Runs of equal levels put in visual order, each odd run read backwards: the characters' order.
std::vector<int> OrderByRuns(const std::vector<int>& logical_levels) {
    // The ordering functions take bytes, so the levels passed in must be real ones, without the -1
    // that stands for "x".
    std::vector<uint8_t> levels(logical_levels.begin(), logical_levels.end());
    uint32_t count = uint32_t(levels.size());
    std::vector<uint32_t> starts;
    std::vector<uint8_t> run_levels;
    // Each step jumps to the end of the run that starts at i, which is the start of the next one.
    // The loop ends when a run reaches count, and it isn't entered for empty input.
    for (uint32_t i = 0; i < count; i = QVBidiLevelRunEnd(levels.data(), count, i)) {
        starts.push_back(i);
        run_levels.push_back(levels[i]);
    }
    std::vector<uint32_t> order(run_levels.size());
    // After this call, order[k] is the index of the run shown in visual position k.
    QVBidiOrderRuns(run_levels.data(), uint32_t(run_levels.size()), order.data());
    std::vector<int> characters;
    for (uint32_t run : order) {
        uint32_t start = starts[run];
        uint32_t end = run + 1 < starts.size() ? starts[run + 1] : count;
        // For levels {0, 1, 1, 0} the runs are 0, 1 to 2, and 3, and they stay in that order. The
        // middle one is odd and is read from its end, so the characters come out as 0, 2, 1, 3.
        for (uint32_t k = 0; k < end - start; ++k)
            characters.push_back(int((run_levels[run] & 1) != 0 ? end - 1 - k : start + k));
    }
    return characters;
}

TEST_F(BidiTest, RunOrderEdgeCases) {
    struct Case {
        std::vector<uint8_t> levels;
        std::vector<uint32_t> order;
    };
    // For {0, 1, 2, 1, 0}, the run at level 2 stands alone, so reversing it changes nothing. At
    // level 1 the stretch of runs 1 to 3 is reversed, which gives {0, 3, 2, 1, 4}. The outer runs
    // at level 0 don't move.
    const Case cases[] = {
        {{0}, {0}},
        {{1}, {0}},
        {{0, 1, 0}, {0, 1, 2}},
        {{1, 2, 1}, {2, 1, 0}},  // the lowest odd level reverses everything
        {{0, 1, 2, 1, 0}, {0, 3, 2, 1, 4}},
        {{2, 2}, {0, 1}},        // nothing odd at or above the lowest level
        {{2, 4, 3}, {0, 2, 1}},  // lowest 2: down to 3 only
        {{1, 0, 1}, {0, 1, 2}},
        {{3, 1, 2, 1}, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        // Filled with 99, an index that no case has, so an entry the function fails to write shows
        // up in the comparison.
        std::vector<uint32_t> order(c.levels.size(), 99);
        QVBidiOrderRuns(c.levels.data(), uint32_t(c.levels.size()), order.data());
        EXPECT_EQ(order, c.order) << "case " << (&c - cases);
    }
    // Zero runs with null arrays must be accepted. There is no result to compare; the call only
    // has to return.
    QVBidiOrderRuns(nullptr, 0, nullptr);

    const uint8_t levels[] = {0, 0, 1, 1, 1, 0};
    EXPECT_EQ(QVBidiLevelRunEnd(levels, 6, 0), 2u);
    EXPECT_EQ(QVBidiLevelRunEnd(levels, 6, 2), 5u);
    // The last run has no change of level after it, so its end comes from the count.
    EXPECT_EQ(QVBidiLevelRunEnd(levels, 6, 5), 6u);

    Owned<QVStringRef> hebrew(Make(u"\u05D0 abc"));
    Owned<QVStringRef> latin(Make(u"123 abc"));
    EXPECT_EQ(QVBidiBaseLevel(hebrew, -1), 1);
    // Digits are not strong, so the search goes past them and the Latin letter decides.
    EXPECT_EQ(QVBidiBaseLevel(latin, -1), 0);
    // An explicit level wins over the content: the Hebrew text stays at 0 here and the Latin text
    // at 1 below.
    EXPECT_EQ(QVBidiBaseLevel(hebrew, 0), 0);
    EXPECT_EQ(QVBidiBaseLevel(latin, 1), 1);
    EXPECT_EQ(QVBidiBaseLevel(kQVEmptyString, -1), 0);
}

// These are the classes of IsRemovedByX9 without BN. Lines with BN therefore stay in the test, and
// those characters are filtered out later.
bool HoldsExplicitEmbedding(const std::vector<uint32_t>& codepoints) {
    for (uint32_t codepoint : codepoints) {
        int type = QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiClass);
        if (type == kQVBidiLRE || type == kQVBidiRLE || type == kQVBidiLRO || type == kQVBidiRLO ||
            type == kQVBidiPDF)
            return true;
    }
    return false;
}

// The lines of BidiCharacterTest.txt without explicit embeddings: runs of the resolved levels,
// put in visual order, give the file's order of characters. Lines whose levels rule L1 changes
// (white space at the end of the line) and lines the resolver skips on purpose are passed over.
TEST_F(BidiTest, RunOrderMatchesBidiCharacterTestFile) {
    std::string text;
    ASSERT_TRUE(ReadUnicodeFile("BidiCharacterTest.txt", text))
        << "BidiCharacterTest.txt(.bz2) is missing from " ZQ_UNICODE_DATA_DIR;
    size_t compared = 0, failed = 0, number = 0;
    for (const std::string& line : UnicodeFileLines(text)) {
        if (FailingAllocationPassed()) return;
        ++number;
        std::string content = Trim(line.substr(0, line.find('#')));
        if (content.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream stream(content);
        std::string field;
        while (std::getline(stream, field, ';'))
            fields.push_back(Trim(field));
        // One field more than the level test needs: the fifth holds the visual order.
        ASSERT_GE(fields.size(), 5u) << number;
        std::vector<uint32_t> codepoints = ParseCodepoints(fields[0]);
        if (HoldsExplicitEmbedding(codepoints)) continue;
        int direction = std::stoi(fields[1]);
        int paragraph_level;
        std::string problem;
        std::vector<int> levels = ResolveCodepoints(codepoints, direction == 2 ? -1 : direction,
                                                    paragraph_level, problem, false);
        if (!problem.empty()) {
            ADD_FAILURE() << "line " << number << ": " << problem;
            continue;
        }
        std::vector<int> types;
        for (uint32_t codepoint : codepoints)
            types.push_back(QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiClass));
        std::vector<int> after_l1 = levels;
        ApplyL1(types, paragraph_level, after_l1);
        // Lines whose levels already differ from the file are left to BidiCharacterTestFile, so a
        // failure here points to the ordering and not to the levels.
        if (after_l1 != levels || !SameLevels(ParseLevels(fields[3]), levels)) continue;
        // Characters that rule X9 removes are not in the file's order.
        std::vector<int> kept, kept_index;
        // Ordering works on positions among the kept characters, and kept_index leads back to the
        // positions in the line. If characters 0, 2 and 3 are kept at levels {0, 1, 1}, the order
        // 0, 2, 1 turns into 0, 3, 2, the numbering the file uses.
        for (size_t i = 0; i < levels.size(); ++i) {
            if (IsRemovedByX9(types[i])) continue;
            kept.push_back(levels[i]);
            kept_index.push_back(int(i));
        }
        std::vector<int> order;
        for (int position : OrderByRuns(kept))
            order.push_back(kept_index[size_t(position)]);
        std::vector<int> expected;
        for (const std::string& word : Words(fields[4]))
            expected.push_back(std::stoi(word));
        ++compared;
        // The count goes up only on a mismatch, because the right side isn't evaluated when the
        // orders agree.
        if (order != expected && ++failed <= 20)
            ADD_FAILURE() << "line " << number << ": expected " << Join(expected) << ", got "
                          << Join(order);
    }
    EXPECT_EQ(failed, 0u) << "of " << compared;
    // Several filters above pass lines over, so this floor makes sure that enough of them still
    // reach the comparison.
    EXPECT_GT(compared, 10000u);
}

}  // namespace
