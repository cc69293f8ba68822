// The text modules' routines, called by builder code through their foreign handlers: index
// resolution, characters of several code units, fetch, store and delete, the offset plan,
// membership, case mapping and character codes; and the character routines against the
// Unicode grapheme-break test lines.
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/string_index.h"
#include "tests/vm/routine_kit.h"
#include "vm/modules/text.h"

namespace {

// U+0065 U+0301: one character of two code units; U+1F600: a surrogate pair.
const char kAcute[] = "e\xCC\x81";
// UTF-8 needs four bytes here, but the strings under test hold the two UTF-16 units D83D DE00, so
// unit counts below are 2, not 4.
const char kSmile[] = "\xF0\x9F\x98\x80";

// Wraps text the way the expected answers show a string value. It escapes nothing, so a quote or
// line feed inside the text would stay as it is.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Fixture for table tests: a row holds a routine's name, its arguments and the exact text
// CallRoutine must answer, either a named result such as Count=2 or an error line.
class TextTables : public RoutineTest {
public:
    // Uses EXPECT, so one bad row does not hide the rows after it. The routine's name is added to
    // the failure because several rows share one source line.
    void Run(const char* module, const std::vector<QVRoutineCase>& cases) {
        for (const QVRoutineCase& c : cases)
            EXPECT_EQ(CallRoutine(module, c.routine, c.arguments), c.expected) << c.routine;
    }
};

// CallRoutine puts "error: " before the message. Tests that call a routine directly compare
// PendingMessage, which has no such prefix.
const std::string kOut = "error: chunk index out of range";

// Indices count from 1, and negative ones count back from the end: in "abc", -1 is the third
// character, -3 the first, and -4 would land on 0 and is refused. Both ends of a range must
// resolve inside the string, so 1 to 10 of "abcde" fails instead of being cut to 5.
TEST_F(TextTables, CharIndicesResolveStrictly) {
    // Three code units but two characters. An implementation that indexed by unit would answer a
    // bare "e" for the first character and a count of 3.
    const std::string acute_x = std::string(kAcute) + "x";
    Run("com.tessaly.char",
        {
            {"QVCharFetchCharOf", {I(0), S("abc")}, kOut},
            {"QVCharFetchCharOf", {I(4), S("abc")}, kOut},
            {"QVCharFetchCharOf", {I(1), S("")}, kOut},
            {"QVCharFetchCharOf", {I(-1), S("abc")}, "Value=\"c\""},
            {"QVCharFetchCharOf", {I(-3), S("abc")}, "Value=\"a\""},
            {"QVCharFetchCharOf", {I(-4), S("abc")}, kOut},
            {"QVCharFetchCharRangeOf", {I(2), I(-1), S("abcde")}, "Value=\"bcde\""},
            {"QVCharFetchCharRangeOf", {I(3), I(3), S("abcde")}, "Value=\"c\""},
            {"QVCharFetchCharRangeOf", {I(1), I(10), S("abcde")}, kOut},
            {"QVCharFetchCharRangeOf", {I(0), I(2), S("abcde")}, kOut},
            // A finish before the start is the empty range at the start.
            {"QVCharFetchCharRangeOf", {I(4), I(2), S("abcde")}, "Value=\"\""},
            {"QVCharFetchFirstCharOf", {S("")}, kOut},
            {"QVCharFetchLastCharOf", {S("xyz")}, "Value=\"z\""},
            {"QVCharFetchCharOf", {I(1), S(acute_x)}, "Value=" + Quoted(kAcute)},
            {"QVCharFetchCharOf",
             {I(2), S("a" + std::string(kSmile) + "b")},
             "Value=" + Quoted(kSmile)},
            {"QVCharFetchLastCharOf", {S("a" + std::string(kSmile))}, "Value=" + Quoted(kSmile)},
            {"QVCharEvalNumberOfCharsIn", {S(acute_x)}, "Count=2"},
            {"QVCharEvalNumberOfCharsIn", {S("")}, "Count=0"},
        });
}

// A store takes the new value first and the target last, and Target shows the string after the
// call. The value may have any length: "XY" stored into the second character of "abc" gives
// "aXYc", and an empty value removes the character.
TEST_F(TextTables, CharStoresAndDeletes) {
    // Deleting the first character must take the letter and its accent together and leave "x".
    // Reversal likewise moves whole characters, so the accent stays behind its own letter.
    const std::string acute_x = std::string(kAcute) + "x";
    Run("com.tessaly.char",
        {
            {"QVCharExecDeleteCharOf", {I(1), S(acute_x)}, "Target=\"x\""},
            {"QVCharExecDeleteCharOf", {I(1), S("a")}, "Target=\"\""},
            {"QVCharExecDeleteCharRangeOf", {I(1), I(-1), S("abc")}, "Target=\"\""},
            {"QVCharExecDeleteLastCharOf", {S("ab" + std::string(kSmile))}, "Target=\"ab\""},
            {"QVCharExecDeleteFirstCharOf", {S("")}, kOut},
            {"QVCharStoreCharOf", {S("XY"), I(2), S("abc")}, "Target=\"aXYc\""},
            {"QVCharStoreCharOf", {S("X"), I(5), S("abc")}, kOut},
            {"QVCharStoreCharRangeOf", {S("X"), I(2), I(3), S("abcd")}, "Target=\"aXd\""},
            // Into an empty range the value goes in at the start.
            {"QVCharStoreCharRangeOf", {S("X"), I(4), I(2), S("abcd")}, "Target=\"abcXd\""},
            {"QVCharStoreCharRangeOf", {S("X"), I(3), I(2), S("abcd")}, kOut},
            {"QVCharStoreFirstCharOf", {S("Z"), S("abc")}, "Target=\"Zbc\""},
            {"QVCharStoreLastCharOf", {S(""), S("ab" + std::string(kAcute))}, "Target=\"ab\""},
            {"QVStringExecReverseCharsOf",
             {S("a" + std::string(kAcute) + "b")},
             "Target=\"b" + std::string(kAcute) + "a\""},
            {"QVStringExecReverseCharsOf", {S("")}, "Target=\"\""},
        });
}

// Arguments are the IsLast flag, the needle, an index for the After and Before forms, and the
// source. Answers count from 1 in the whole string, even when the search starts further in, and 0
// means not found.
TEST_F(TextTables, CharOffsetsAreCharPositionsInTheWholeString) {
    // The "x" is the third code unit but the second character, so the expected 2 shows that the
    // unit position is turned into a character position.
    const std::string acute_x = std::string(kAcute) + "x";
    // With a source of length 4, After accepts 0 to 4 and Before accepts 0 to 5; 0 makes either
    // search the whole string. In After, -5 resolves to 4 - 5 + 1 = 0 and is accepted as such,
    // whereas Before refuses it. Before with -4 resolves to 1, has nothing ahead of it and answers
    // 0.
    Run("com.tessaly.char",
        {
            {"QVCharEvalOffsetOfChars", {B(false), S(""), S("abc")}, "Offset=0"},
            {"QVCharEvalOffsetOfChars", {B(false), S("b"), S("abcb")}, "Offset=2"},
            {"QVCharEvalOffsetOfChars", {B(true), S("b"), S("abcb")}, "Offset=4"},
            {"QVCharEvalOffsetOfChars", {B(false), S("z"), S("abcb")}, "Offset=0"},
            {"QVCharEvalOffsetOfChars", {B(false), S("x"), S(acute_x)}, "Offset=2"},
            {"QVCharEvalOffsetOfCharsAfter", {B(false), S("b"), I(2), S("abcb")}, "Offset=4"},
            {"QVCharEvalOffsetOfCharsAfter", {B(false), S("b"), I(4), S("abcb")}, "Offset=0"},
            {"QVCharEvalOffsetOfCharsAfter", {B(false), S("b"), I(5), S("abcb")}, kOut},
            {"QVCharEvalOffsetOfCharsAfter", {B(false), S("a"), I(0), S("abca")}, "Offset=1"},
            {"QVCharEvalOffsetOfCharsAfter", {B(true), S("a"), I(-5), S("abca")}, "Offset=4"},
            {"QVCharEvalOffsetOfCharsAfter", {B(false), S("a"), I(-6), S("abca")}, kOut},
            {"QVCharEvalOffsetOfCharsBefore", {B(false), S("b"), I(4), S("abcb")}, "Offset=2"},
            {"QVCharEvalOffsetOfCharsBefore", {B(false), S("b"), I(0), S("abcb")}, "Offset=4"},
            // Before searches nearest the index first; IsLast turns that round.
            {"QVCharEvalOffsetOfCharsBefore", {B(false), S("b"), I(4), S("bbcb")}, "Offset=2"},
            {"QVCharEvalOffsetOfCharsBefore", {B(true), S("b"), I(4), S("bbcb")}, "Offset=1"},
            {"QVCharEvalOffsetOfCharsBefore", {B(false), S("a"), I(5), S("abca")}, "Offset=4"},
            {"QVCharEvalOffsetOfCharsBefore", {B(false), S("a"), I(6), S("abca")}, kOut},
            {"QVCharEvalOffsetOfCharsBefore", {B(false), S("a"), I(-4), S("abca")}, "Offset=0"},
            {"QVCharEvalOffsetOfCharsBefore", {B(false), S("a"), I(-5), S("abca")}, kOut},
        });
}

// Membership compares whole characters and insists on a needle of exactly one, while the contains,
// begins and ends routines match code units. That is why "e" is not among the characters of an
// accented e, yet the same string contains it.
TEST_F(TextTables, MembershipContainmentAndCodes) {
    // Code 66376 is U+10348 and 128512 is U+1F600, both beyond 16 bits, so these rows prove that
    // surrogate pairs are joined and split. 0x110000 is one past the highest Unicode code point,
    // 0x10FFFF.
    Run("com.tessaly.char",
        {
            {"QVCharEvalIsAmongTheCharsOf", {S("b"), S("abc")}, "Value=true"},
            {"QVCharEvalIsAmongTheCharsOf", {S("d"), S("abc")}, "Value=false"},
            {"QVCharEvalIsAmongTheCharsOf",
             {S("bc"), S("abc")},
             "error: needle must be a single char"},
            {"QVCharEvalIsAmongTheCharsOf",
             {S(""), S("abc")},
             "error: needle must be a single char"},
            // A letter inside a character is no character of its own.
            {"QVCharEvalIsAmongTheCharsOf", {S("e"), S(kAcute)}, "Value=false"},
            {"QVCharEvalIsAmongTheCharsOf",
             {S(kAcute), S("a" + std::string(kAcute))},
             "Value=true"},
            // The first argument contains the second, by code unit.
            {"QVCharEvalContains", {S("abc"), S("bc")}, "Value=true"},
            {"QVCharEvalContains", {S(kAcute), S("e")}, "Value=true"},
            {"QVCharEvalBeginsWith", {S("abc"), S("ab")}, "Value=true"},
            {"QVCharEvalEndsWith", {S("abc"), S("b")}, "Value=false"},
            {"QVCharEvalNewlineCharacter", {}, "Value=\"\n\""},
            {"QVStringEvalCodeOfChar", {S("")}, "error: not a single code character"},
            {"QVStringEvalCodeOfChar", {S("ab")}, "error: not a single code character"},
            {"QVStringEvalCodeOfChar", {S("A")}, "pCode=65"},
            {"QVStringEvalCodeOfChar", {S(kSmile)}, "pCode=128512"},
            {"QVStringEvalCharWithCode", {I(66376)}, "pChar=\"\xF0\x90\x8D\x88\""},
            {"QVStringEvalCharWithCode", {I(65)}, "pChar=\"A\""},
            {"QVStringEvalCharWithCode", {I(0x110000)}, "error: code out of range"},
        });
}

// The same operations as in the char module, with no regard for character borders. Deleting unit 2
// of the accented e and "x" removes just the accent and leaves "ex", and the offset of "x" is 3
// here where the char routine answers 2.
TEST_F(TextTables, CodeunitsCountUTF16Units) {
    const std::string acute_x = std::string(kAcute) + "x";
    Run("com.tessaly.codeunit",
        {
            {"QVCodeunitEvalNumberOfCodeunitsIn", {S(acute_x)}, "Count=3"},
            {"QVCodeunitEvalNumberOfCodeunitsIn", {S(kSmile)}, "Count=2"},
            {"QVCodeunitFetchCodeunitOf", {I(1), S(acute_x)}, "Value=\"e\""},
            {"QVCodeunitFetchCodeunitOf", {I(4), S(acute_x)}, kOut},
            {"QVCodeunitFetchCodeunitRangeOf", {I(2), I(-1), S("abcd")}, "Value=\"bcd\""},
            {"QVCodeunitFetchLastCodeunitOf", {S("abc")}, "Value=\"c\""},
            {"QVCodeunitExecDeleteCodeunitOf", {I(2), S(acute_x)}, "Target=\"ex\""},
            {"QVCodeunitExecDeleteFirstCodeunitOf", {S("ab")}, "Target=\"b\""},
            {"QVCodeunitStoreCodeunitRangeOf", {S("--"), I(2), I(3), S("abcd")}, "Target=\"a--d\""},
            {"QVCodeunitStoreLastCodeunitOf", {S("Z"), S("abc")}, "Target=\"abZ\""},
            {"QVCodeunitEvalOffsetOfCodeunits", {B(false), S("x"), S(acute_x)}, "Offset=3"},
            {"QVCodeunitEvalOffsetOfCodeunitsAfter",
             {B(false), S("b"), I(2), S("abcb")},
             "Offset=4"},
            {"QVCodeunitEvalOffsetOfCodeunitsBefore",
             {B(false), S("b"), I(0), S("abcb")},
             "Offset=4"},
            // The source contains the needle.
            {"QVCodeunitEvalContains", {S("abc"), S("bc")}, "Value=true"},
            {"QVCodeunitEvalBeginsWith", {S("abc"), S("b")}, "Value=false"},
            {"QVCodeunitEvalEndsWith", {S("abc"), S("bc")}, "Value=true"},
        });
}

// Put takes the value first and the target second. Replace and the comparisons respect case: "A"
// is not found in "banana". An empty pattern matches nowhere and leaves the target as it was, and
// a prefix sorts before the longer string.
TEST_F(TextTables, WholeStrings) {
    // Some literals below are split in two because a hex escape takes as many hex digits as follow
    // it: without the split, "\x80B" would be read as one escape. An "x" after an escape is no hex
    // digit and needs no split.
    Run("com.tessaly.string",
        {
            // A target holding nothing counts as empty.
            {"QVStringExecPutStringBefore", {S("ab"), Nothing()}, "Target=\"ab\""},
            {"QVStringExecPutStringBefore", {S("ab"), S("cd")}, "Target=\"abcd\""},
            {"QVStringExecPutStringAfter", {S("c"), S("ab")}, "Target=\"abc\""},
            {"QVStringExecPutStringAfter", {S("c"), Nothing()}, "Target=\"c\""},
            {"QVStringExecReplace", {S("a"), S("xy"), S("banana")}, "Target=\"bxynxynxy\""},
            {"QVStringExecReplace", {S("A"), S("x"), S("banana")}, "Target=\"banana\""},
            {"QVStringExecReplace", {S(""), S("x"), S("ab")}, "Target=\"ab\""},
            {"QVStringEvalConcatenate", {S("ab"), S("cd")}, "Result=\"abcd\""},
            {"QVStringEvalConcatenateWithSpace", {S("a"), S("b")}, "Result=\"a b\""},
            {"QVStringEvalLowercaseOf",
             {S("\xC3\x80"
                "B")},
             "Result=\"\xC3\xA0"
             "b\""},
            {"QVStringEvalUppercaseOf", {S("\xCF\x83x")}, "Result=\"\xCE\xA3X\""},
            {"QVStringEvalUppercaseOf", {S("i")}, "Result=\"I\""},
            {"QVStringEvalIsEqualTo", {S("a"), S("A")}, "Value=false"},
            {"QVStringEvalIsNotEqualTo", {S("a"), S("A")}, "Value=true"},
            {"QVStringEvalIsLessThan", {S("a"), S("ab")}, "Value=true"},
            {"QVStringEvalIsGreaterThan", {S("b"), S("ab")}, "Value=true"},
            {"QVStringEvalEmpty", {}, "Value=\"\""},
        });
}

using TextRoutineTest = RoutineTest;

// Gives a string the caller owns and must release with QVValueRelease, or null when the bytes
// cannot be turned into a string.
QVStringRef Utf8(const std::string& text) {
    QVStringRef string = nullptr;
    if (!QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8, false, string))
        return nullptr;
    return string;
}

// A failed store leaves the very target it was given.
TEST_F(TextRoutineTest, AFailedStoreLeavesTheTarget) {
    QVStringRef target = Utf8("abc");
    // Holds the bare pointer without a reference of its own. Comparing pointers is stricter than
    // comparing text: a new string with equal contents would fail the test too.
    QVStringRef before = target;
    // Called directly, not through CallRoutine, so the error stays pending and is read with
    // PendingMessage. Index 0 lies before the first character.
    QVCharStoreCharOf(QVSTR("X"), 0, &target);
    EXPECT_EQ(target, before);
    EXPECT_EQ(PendingMessage(), "chunk index out of range");
    // Start 2 is valid in "abc" but finish 9 is not. One bad end must stop the delete before the
    // target is touched.
    QVCodeunitExecDeleteCodeunitRangeOf(2, 9, &target);
    EXPECT_EQ(target, before);
    EXPECT_EQ(PendingMessage(), "chunk index out of range");
    QVValueRelease(target);
}

// The iterator is the code-unit position where the next chunk starts.
TEST_F(TextRoutineTest, RepeatForEachWalksCharsAndCodeunits) {
    // Three characters in five code units: one unit for "a", two for the accented e and two for
    // the emoji.
    QVStringRef text = Utf8("a" + std::string(kAcute) + kSmile);
    for (bool chars : {true, false}) {
        // Null stands for position 0. The pointer is used as a plain number and refers to no
        // memory, so there is nothing to free after the walk.
        void* iterator = nullptr;
        std::vector<std::string> steps;
        QVStringRef iterand = nullptr;
        while (chars ? QVCharRepeatForEachChar(&iterator, &iterand, text)
                     : QVCodeunitRepeatForEachCodeunit(&iterator, &iterand, text)) {
            // Records the chunk's length and the iterator after the step: "2@3" is a chunk of two
            // units with the next one starting at unit 3.
            steps.push_back(std::to_string(QVStringGetLength(iterand)) + "@" +
                            std::to_string(reinterpret_cast<uintptr_t>(iterator)));
            // Each step hands over a string that the loop must release. Clearing the variable
            // keeps a released pointer from being passed into the next call.
            QVValueRelease(iterand);
            iterand = nullptr;
        }
        if (chars)
            EXPECT_EQ(steps, (std::vector<std::string>{"1@1", "2@3", "2@5"}));
        else
            EXPECT_EQ(steps.size(), 5u);
    }
    // A fresh walk over the empty string must end on its first call and leave the iterand unset,
    // so there is nothing to release.
    void* iterator = nullptr;
    QVStringRef iterand = nullptr;
    EXPECT_FALSE(QVCharRepeatForEachChar(&iterator, &iterand, kQVEmptyString));
    EXPECT_EQ(iterand, nullptr);
    QVValueRelease(text);
}

// The common search takes a range of characters and answers a position in the whole string.
TEST_F(TextRoutineTest, TheCommonSearchAnswersWholeStringPositions) {
    // Four characters in six code units, so character and unit positions differ after the first
    // character.
    QVStringRef text = Utf8(std::string(kAcute) + "b" + kAcute + "b");
    // No search here can answer 99, so a call that fails to write its result shows up.
    uint32_t offset = 99;
    // The range is a zero-based offset and a length, in characters: it covers the third and
    // fourth. The "b" is second within the range but fourth in the string, and 4 is the answer.
    QVCharEvalOffsetOfCharsInRange(false, QVSTR("b"), text, QVRange{2, 2}, &offset);
    EXPECT_EQ(offset, 4u);
    // Units 0 to 3 hold the accented e, the first "b" and the next "e". The search for the last
    // match must therefore answer 3 and not see the "b" at unit 6, outside the range.
    QVCodeunitEvalOffsetOfCodeunitsInRange(true, QVSTR("b"), text, QVRange{0, 4}, &offset);
    EXPECT_EQ(offset, 3u);
    QVValueRelease(text);
}

// Trims the text and turns each run of white space into one space. Both data files pass through
// this, so that sequences spaced differently still match as map keys.
std::string Collapse(const std::string& text) {
    std::istringstream stream(text);
    std::string word, result;
    while (stream >> word)
        result += (result.empty() ? "" : " ") + word;
    return result;
}

// Appends one code point as one or two UTF-16 units. For U+1F600 the remainder is 0xF600: its
// upper bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
void AppendUTF16(std::u16string& text, uint32_t codepoint) {
    if (codepoint < 0x10000) {
        text += char16_t(codepoint);
        return;
    }
    codepoint -= 0x10000;
    text += char16_t(0xD800 + (codepoint >> 10));
    text += char16_t(0xDC00 + (codepoint & 0x3FF));
}

// Each line of the grapheme-break tests, its breaks as the foundation makes them (the listed
// differences applied), counted and fetched through the char routines.
TEST_F(TextRoutineTest, CharactersFollowTheGraphemeBreakTestLines) {
    std::ifstream file(ZQ_UNICODE_DATA_DIR "/auxiliary/GraphemeBreakTest.txt");
    ASSERT_TRUE(file) << "auxiliary/GraphemeBreakTest.txt is missing from " ZQ_UNICODE_DATA_DIR
                         " (Debian package unicode-data)";
    std::ifstream list(ZQ_TEST_DATA_DIR "/unicode/grapheme-break-differences.txt");
    ASSERT_TRUE(list);
    // Keyed by the whole collapsed sequence, marks included, and the number of code points before
    // the break. The value is the mark that replaces the one in the test line.
    std::map<std::pair<std::string, size_t>, std::string> differences;
    std::string entry;
    while (std::getline(list, entry)) {
        if (entry.empty() || entry[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream stream(entry);
        std::string field;
        while (std::getline(stream, field, ';'))
            fields.push_back(Collapse(field));
        // The code below reads fields 0 to 2, so a short line must stop the test here.
        ASSERT_GE(fields.size(), 3u);
        differences[{fields[0], std::stoul(fields[1])}] = fields[2];
    }
    const std::string kBoundary = "\xC3\xB7";
    std::string line;
    size_t tested = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Cuts the trailing remark. A line without "#" is kept whole, since find then gives npos
        // and substr takes everything.
        std::string sequence = Collapse(line.substr(0, line.find('#')));
        std::istringstream tokens(sequence);
        std::string token;
        std::vector<std::u16string> clusters;
        size_t position = 0;
        bool boundary = true;
        while (tokens >> token) {
            // A mark is no code point: it just decides whether the next one opens a cluster. The
            // mark that ends a line therefore adds no empty cluster.
            if (token == kBoundary || token == "\xC3\x97") {
                boundary = token == kBoundary;
                continue;
            }
            auto listed = differences.find({sequence, position});
            // A listed difference overrides the mark just read. Position 0 is left out because
            // nothing precedes the first code point, which opens a cluster in any case.
            if (position > 0 && listed != differences.end()) boundary = listed->second == kBoundary;
            if (boundary || clusters.empty()) clusters.emplace_back();
            AppendUTF16(clusters.back(), uint32_t(std::stoul(token, nullptr, 16)));
            position += 1;
        }
        // Joining the clusters gives the input itself, so the expected pieces and the tested
        // string cannot drift apart.
        std::u16string whole;
        for (const std::u16string& c : clusters)
            whole += c;
        QVStringRef text = nullptr;
        ASSERT_TRUE(QVStringCreateWithChars(whole.data(), whole.size(), text));
        int32_t count = -1;
        QVCharEvalNumberOfCharsIn(text, &count);
        EXPECT_EQ(count, int32_t(clusters.size())) << line;
        // Fetches only if the count was right. Otherwise an index could be out of range, and the
        // ASSERT on the null result would end the test before the remaining lines were tried.
        for (size_t k = 0; k < clusters.size() && count == int32_t(clusters.size()); ++k) {
            QVStringRef fetched = nullptr;
            QVCharFetchCharOf(int32_t(k + 1), text, &fetched);
            ASSERT_NE(fetched, nullptr) << line;
            std::u16string units(QVStringGetLength(fetched), u'\0');
            QVStringGetChars(fetched, QVRange{0, uint32_t(units.size())}, units.data());
            EXPECT_TRUE(units == clusters[k]) << "character " << k + 1 << " of: " << line;
            QVValueRelease(fetched);
        }
        QVValueRelease(text);
        ++tested;
    }
    // Without this, a data file that is empty or holds nothing but remarks would pass.
    EXPECT_GT(tested, 0u);
}

}  // namespace
