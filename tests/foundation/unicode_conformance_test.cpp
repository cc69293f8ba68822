// The Unicode layer against references written elsewhere: the Unicode conformance files that
// Debian's unicode-data installs, and ICU's own property data for the generated range tables.
#include <unicode/uchar.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/unicode.h"
#include "tests/foundation/foundation_fixture.h"
#include "tests/foundation/unicode_data_files.h"

namespace {

// Splits on whitespace and rejoins the words with single spaces, so leading, trailing and repeated
// blanks vanish: "  a   b " becomes "a b". Both the keys of the grapheme difference list and the
// lines they are looked up by pass through here, so spacing alone can't stop a match. Blank input
// gives an empty string.
std::string Collapse(const std::string& text) {
    std::istringstream stream(text);
    std::string word, result;
    while (stream >> word)
        result += (result.empty() ? "" : " ") + word;
    return result;
}

// Appends one unit below 0x10000 and a surrogate pair from there up. For 0x1D15E the remainder is
// 0xD15E; its high bits give 0xD834 and its low ten bits 0xDD5E. A value in the surrogate range
// takes the first branch and is stored as a lone unit, which the sweep at the end of the
// normalisation test relies on. Values must not exceed 0x10FFFF.
void AppendUTF16(std::u16string& text, uint32_t codepoint) {
    if (codepoint < 0x10000) {
        text += char16_t(codepoint);
    } else {
        codepoint -= 0x10000;
        text += char16_t(0xD800 + (codepoint >> 10));
        text += char16_t(0xDC00 + (codepoint & 0x3FF));
    }
}

// "0044 0307" as UTF-16.
std::u16string ParseCodepoints(const std::string& field) {
    // An empty or blank field yields an empty string, while a word that doesn't start with a hex
    // number makes std::stoul throw.
    std::u16string text;
    std::istringstream stream(field);
    std::string hex;
    while (stream >> hex)
        AppendUTF16(text, uint32_t(std::stoul(hex, nullptr, 16)));
    return text;
}

// Writes UTF-16 units, not code points, so U+1D15E shows as "D834 DD5E". Comparing these strings
// keeps failure messages readable even for combining marks and lone surrogates.
std::string Hex(const std::u16string& text) {
    std::string result;
    // Holds the longest piece written below: a space, four hex digits and the terminating zero,
    // six bytes in all.
    char unit[8];
    for (char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%s%04X", result.empty() ? "" : " ", unsigned(c));
        result += unit;
    }
    return result;
}

using Normalizer = bool (*)(const char16_t*, uint32_t, char16_t*&, uint32_t&);
using Checker = bool (*)(const char16_t*, uint32_t);

// The normal form of text, or a marker that cannot match a real form when the call fails.
std::u16string Normalized(Normalizer normalize, const std::u16string& text) {
    char16_t* units = nullptr;
    uint32_t count = 0;
    // A normalisation that fails (memory ran out) ends the test rather than failing again for
    // every code point after it.
    Made(normalize(text.data(), uint32_t(text.size()), units, count));
    // The units are copied before the buffer is released, so the returned string owns its own
    // storage. The caller has nothing to free.
    std::u16string result(units, count);
    QVMemoryDeallocate(units);
    return result;
}

class UnicodeConformanceTest : public FoundationTest {};

// Every line of NormalizationTest.txt, in all four forms, with the invariants the file states.
TEST_F(UnicodeConformanceTest, NormalizationTestFile) {
    std::string text;
    ASSERT_TRUE(ReadUnicodeFile("NormalizationTest.txt", text))
        << "NormalizationTest.txt(.bz2) is missing from " ZQ_UNICODE_DATA_DIR
           " (Debian package unicode-data)";
    // Pairs a normaliser with the check for the same form, so both are judged against the same
    // expected column. The name is used only in failure messages.
    struct Form {
        const char* name;
        Normalizer normalize;
        Checker check;
    };
    const Form nfc{"NFC", QVUnicodeNormalizeNFC, QVUnicodeIsNormalizedNFC};
    const Form nfd{"NFD", QVUnicodeNormalizeNFD, QVUnicodeIsNormalizedNFD};
    const Form nfkc{"NFKC", QVUnicodeNormalizeNFKC, QVUnicodeIsNormalizedNFKC};
    const Form nfkd{"NFKD", QVUnicodeNormalizeNFKD, QVUnicodeIsNormalizedNFKD};

    // Collects the code points that have their own Part 1 line. The sweep after the file loop
    // skips them, since they may change under normalisation.
    std::set<uint32_t> listed_in_part1;
    std::string part;
    size_t tested = 0;
    for (const std::string& line : UnicodeFileLines(text)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            // Dropping the trailing remark and outer blanks leaves just the part name, which the
            // comparison with "@Part1" below needs to be exact. The name stays in force until the
            // next '@' line.
            part = Collapse(line.substr(0, line.find('#')));
            continue;
        }
        std::vector<std::u16string> c;
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string field;
        // Stops after five columns, so whatever follows the fifth semicolon is ignored. A line
        // with fewer columns fails the assertion below, before the table of checks can index past
        // the end of c.
        while (std::getline(fields, field, ';') && c.size() < 5)
            c.push_back(ParseCodepoints(field));
        ASSERT_EQ(c.size(), 5u) << line;
        if (part == "@Part1") {
            // Part 1 sources are single code points, hence one unit or one surrogate pair. The
            // assertion also guards the read of the second unit in the decoding below.
            ASSERT_TRUE(c[0].size() == 1 || c[0].size() == 2) << line;
            // Reverses AppendUTF16: D834 DD5E gives 0x10000 + (0x34 << 10) + 0x15E = 0x1D15E.
            uint32_t codepoint = c[0].size() == 1
                                     ? c[0][0]
                                     : 0x10000 + ((c[0][0] - 0xD800) << 10) + (c[0][1] - 0xDC00);
            listed_in_part1.insert(codepoint);
        }
        // The expected form of each column under each normaliser.
        const struct {
            // Columns are zero-based here, while the messages print them from c1. The entry {nfc,
            // 3, 3} means that the NFC form of c4 must be c4 itself, and {nfc, 4, 3} that c5 must
            // also become c4.
            const Form& form;
            size_t column;
            size_t expected;
        } checks[] = {
            {nfc, 0, 1},  {nfc, 1, 1},  {nfc, 2, 1},  {nfc, 3, 3},  {nfc, 4, 3},
            {nfd, 0, 2},  {nfd, 1, 2},  {nfd, 2, 2},  {nfd, 3, 4},  {nfd, 4, 4},
            {nfkc, 0, 3}, {nfkc, 1, 3}, {nfkc, 2, 3}, {nfkc, 3, 3}, {nfkc, 4, 3},
            {nfkd, 0, 4}, {nfkd, 1, 4}, {nfkd, 2, 4}, {nfkd, 3, 4}, {nfkd, 4, 4},
        };
        for (const auto& check : checks) {
            const std::u16string& input = c[check.column];
            const std::u16string& expected = c[check.expected];
            EXPECT_EQ(Hex(Normalized(check.form.normalize, input)), Hex(expected))
                << check.form.name << " of c" << check.column + 1 << " in: " << line;
            // The check has to answer exactly, in both directions: true when the column already
            // equals its normal form and false when it differs. A check that merely erred on the
            // side of false would fail here.
            EXPECT_EQ(check.form.check(input.data(), uint32_t(input.size())), input == expected)
                << check.form.name << " check of c" << check.column + 1 << " in: " << line;
        }
        ++tested;
    }
    // Without these two assertions, a file that yielded no data lines or no Part 1 section would
    // let the loop pass without testing anything.
    ASSERT_GT(tested, 0u) << "no test lines read";
    ASSERT_FALSE(listed_in_part1.empty()) << "no Part 1 lines read";

    // Every code point not listed in Part 1 is its own normal form in all four forms. Lone
    // surrogates are no characters but the layer passes them through unchanged as well.
    const Form* forms[] = {&nfc, &nfd, &nfkc, &nfkd};
    for (uint32_t codepoint = 0; codepoint <= 0x10FFFF; ++codepoint) {
        if (listed_in_part1.count(codepoint) != 0) continue;
        std::u16string x;
        AppendUTF16(x, codepoint);
        for (const Form* form : forms) {
            // Compares the strings directly and builds a message only on a mismatch, as this runs
            // four times for nearly every code point up to 0x10FFFF. U+0000 is covered too,
            // because the length is passed explicitly.
            if (Normalized(form->normalize, x) != x)
                ADD_FAILURE() << form->name << " changes U+" << std::hex << codepoint;
            if (!form->check(x.data(), uint32_t(x.size())))
                ADD_FAILURE() << form->name << " check rejects U+" << std::hex << codepoint;
        }
    }
}

// Every pair of GraphemeBreakTest.txt against the layer. The layer follows older rules on
// purpose; where and why it answers differently is listed in
// tests/data/unicode/grapheme-break-differences.txt, and any other difference fails.
TEST_F(UnicodeConformanceTest, GraphemeBreakTestFile) {
    std::string text;
    ASSERT_TRUE(ReadUnicodeFile("auxiliary/GraphemeBreakTest.txt", text))
        << "auxiliary/GraphemeBreakTest.txt is missing from " ZQ_UNICODE_DATA_DIR
           " (Debian package unicode-data)";
    std::ifstream list_file(std::string(ZQ_TEST_DATA_DIR) +
                            "/unicode/grapheme-break-differences.txt");
    ASSERT_TRUE(list_file) << "tests/data/unicode/grapheme-break-differences.txt is missing";

    // (test line, position) -> our answer ("÷" or "×").
    std::map<std::pair<std::string, size_t>, std::string> differences;
    std::string entry;
    while (std::getline(list_file, entry)) {
        if (entry.empty() || entry[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream stream(entry);
        std::string field;
        while (std::getline(stream, field, ';'))
            fields.push_back(Collapse(field));
        // Each entry has four fields: the test sequence, the position, our answer and the rule
        // behind it. An entry ending right after the third semicolon yields only three fields and
        // fails here; one with just blanks after it fails the next assertion. A semicolon inside
        // the rule text would make a fifth field and fail as well.
        ASSERT_EQ(fields.size(), 4u) << entry;
        ASSERT_FALSE(fields[3].empty()) << "no rule given: " << entry;
        // A repeated sequence and position silently replaces the earlier answer.
        differences[{fields[0], std::stoul(fields[1])}] = fields[2];
    }
    ASSERT_FALSE(differences.empty());

    const std::string kBoundary = "\xC3\xB7";    // ÷
    const std::string kNoBoundary = "\xC3\x97";  // ×
    // Records which listed differences were met, so that leftovers can be reported at the end.
    std::set<std::pair<std::string, size_t>> seen;
    size_t tested = 0;
    for (const std::string& line : UnicodeFileLines(text)) {
        if (line.empty() || line[0] == '#') continue;
        // The collapsed text, marks included, is the lookup key. An entry in the difference list
        // must therefore spell the sequence with the same marks and hex digits as the test file.
        std::string sequence = Collapse(line.substr(0, line.find('#')));
        std::istringstream tokens(sequence);
        std::string token;
        std::vector<uint32_t> codepoints;
        std::vector<std::string> marks;  // marks[k] is the mark before codepoints[k]
        while (tokens >> token) {
            if (token == kBoundary || token == kNoBoundary)
                marks.push_back(token);
            else
                codepoints.push_back(uint32_t(std::stoul(token, nullptr, 16)));
        }
        // A line starts and ends with a mark, so there is one more mark than code points: "÷ 0020
        // × 0308 ÷" has three marks and two code points.
        ASSERT_EQ(marks.size(), codepoints.size() + 1) << line;
        // Starts at 1 because the layer is asked about a pair of neighbours, and the marks at the
        // start and end of the text have only one. In "÷ 0020 × 0308 ÷" only position 1 is tested,
        // against "×".
        for (size_t k = 1; k < codepoints.size(); ++k) {
            std::string ours = QVUnicodeIsGraphemeClusterBoundary(codepoints[k - 1], codepoints[k])
                                   ? kBoundary
                                   : kNoBoundary;
            auto listed = differences.find({sequence, k});
            if (listed == differences.end()) {
                EXPECT_EQ(ours, marks[k]) << "position " << k << " of: " << line;
            } else {
                seen.insert(listed->first);
                EXPECT_EQ(ours, listed->second) << "position " << k << " of: " << line;
                // Catches stale entries: once the test file gives the same answer as the list, the
                // entry is no difference and has to go.
                EXPECT_NE(listed->second, marks[k])
                    << "listed as a difference but the file agrees: " << line;
            }
            ++tested;
        }
    }
    ASSERT_GT(tested, 0u);
    // An entry whose sequence or position never came up, for instance after the test file was
    // updated, fails instead of lingering unnoticed.
    for (const auto& [key, answer] : differences)
        EXPECT_TRUE(seen.count(key) != 0)
            << "listed difference not in the test file: " << key.first << " ; " << key.second;
}

// The range tables were generated from the Unicode data files; ICU carries the same Unicode
// version, so each table must agree with ICU's properties at every code point.
TEST_F(UnicodeConformanceTest, RangeTablesAgreeWithICU) {
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
        // Combining here means a nonzero canonical combining class, not membership of a mark
        // category. U+034F is a nonspacing mark with class 0, so the table must not contain it.
        bool combining = u_getCombiningClass(c) != 0;
        if (QVUnicodeIsCombiningMark(uint32_t(c)) != combining)
            ADD_FAILURE() << "combining mark U+" << std::hex << c;
    }

    // Used only for the BMP, where a code point must be in one of these blocks and also have one
    // of the line break classes below. U+4E00 meets both conditions; U+231A is ideographic by
    // class but lies outside these blocks, so it is expected to answer false.
    const std::set<int32_t> anywhere_blocks = {
        UBLOCK_THAI,
        UBLOCK_LAO,
        UBLOCK_MYANMAR,
        UBLOCK_MYANMAR_EXTENDED_A,
        UBLOCK_MYANMAR_EXTENDED_B,
        UBLOCK_HANGUL_JAMO,
        UBLOCK_HANGUL_JAMO_EXTENDED_A,
        UBLOCK_HANGUL_JAMO_EXTENDED_B,
        UBLOCK_KHMER,
        UBLOCK_KHMER_SYMBOLS,
        UBLOCK_LIMBU,
        UBLOCK_TAI_LE,
        UBLOCK_NEW_TAI_LUE,
        UBLOCK_CJK_RADICALS_SUPPLEMENT,
        UBLOCK_KANGXI_RADICALS,
        UBLOCK_IDEOGRAPHIC_DESCRIPTION_CHARACTERS,
        UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION,
        UBLOCK_HIRAGANA,
        UBLOCK_KATAKANA,
        UBLOCK_BOPOMOFO,
        UBLOCK_HANGUL_COMPATIBILITY_JAMO,
        UBLOCK_KANBUN,
        UBLOCK_BOPOMOFO_EXTENDED,
        UBLOCK_CJK_STROKES,
        UBLOCK_KATAKANA_PHONETIC_EXTENSIONS,
        UBLOCK_ENCLOSED_CJK_LETTERS_AND_MONTHS,
        UBLOCK_CJK_COMPATIBILITY,
        UBLOCK_CJK_UNIFIED_IDEOGRAPHS_EXTENSION_A,
        UBLOCK_CJK_UNIFIED_IDEOGRAPHS,
        UBLOCK_YI_SYLLABLES,
        UBLOCK_YI_RADICALS,
        UBLOCK_HANGUL_SYLLABLES,
        UBLOCK_CJK_COMPATIBILITY_IDEOGRAPHS,
        UBLOCK_CJK_COMPATIBILITY_FORMS,
        UBLOCK_SMALL_FORM_VARIANTS,
        UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS,
    };
    const std::set<int32_t> anywhere_classes = {
        U_LB_IDEOGRAPHIC, U_LB_COMPLEX_CONTEXT, U_LB_H2, U_LB_H3, U_LB_JL, U_LB_JV, U_LB_JT,
    };
    // Maps ICU line break classes to the value the layer must return; a class not listed expects
    // 0. So "(" expects 2, ")" expects 1 and "A" expects 0. Unlike the other two tables of this
    // loop, it applies unchanged above the BMP.
    const std::map<int32_t, uint32_t> restrictions = {
        {U_LB_CLOSE_PUNCTUATION, 1},
        {U_LB_CLOSE_PARENTHESIS, 1},
        {U_LB_EXCLAMATION, 1},
        {U_LB_INFIX_NUMERIC, 1},
        {U_LB_BREAK_SYMBOLS, 1},
        {U_LB_NONSTARTER, 1},
        {U_LB_CONDITIONAL_JAPANESE_STARTER, 1},
        {U_LB_COMBINING_MARK, 1},
        {U_LB_OPEN_PUNCTUATION, 2},
        {U_LB_QUOTATION, 2},
        {U_LB_GLUE, 3},
        {U_LB_WORD_JOINER, 3},
        {U_LB_ZWJ, 3},
        {U_LB_E_MODIFIER, 1},
    };
    // Several ICU classes may share one layer class: Hebrew letters count as ALetter, and the
    // single quote U+0027 as MidNumLet. Classes not listed expect 0.
    const std::map<int32_t, uint32_t> word_classes = {
        {U_WB_KATAKANA, kQVUnicodeWordBreakKatakana},
        {U_WB_ALETTER, kQVUnicodeWordBreakALetter},
        {U_WB_HEBREW_LETTER, kQVUnicodeWordBreakALetter},
        {U_WB_MIDLETTER, kQVUnicodeWordBreakMidLetter},
        {U_WB_MIDNUM, kQVUnicodeWordBreakMidNum},
        {U_WB_MIDNUMLET, kQVUnicodeWordBreakMidNumLet},
        {U_WB_SINGLE_QUOTE, kQVUnicodeWordBreakMidNumLet},
        {U_WB_NUMERIC, kQVUnicodeWordBreakNumeric},
        {U_WB_EXTENDNUMLET, kQVUnicodeWordBreakExtendNumLet},
    };
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
        bool bmp = c <= 0xFFFF;
        int32_t line_break = u_getIntPropertyValue(c, UCHAR_LINE_BREAK);
        // Above the BMP every ideograph and pictograph breaks anywhere.
        bool anywhere = bmp ? anywhere_classes.count(line_break) != 0 &&
                                  anywhere_blocks.count(u_getIntPropertyValue(c, UCHAR_BLOCK)) != 0
                            : line_break == U_LB_IDEOGRAPHIC || line_break == U_LB_E_BASE;
        if (QVUnicodeAllowsBreakAnywhere(uint32_t(c)) != anywhere)
            ADD_FAILURE() << "break anywhere U+" << std::hex << c;

        auto restriction = restrictions.find(line_break);
        uint32_t expected_restriction = restriction != restrictions.end() ? restriction->second : 0;
        if (QVUnicodeGetBreakRestriction(uint32_t(c)) != expected_restriction)
            ADD_FAILURE() << "break restriction U+" << std::hex << c;

        auto word = word_classes.find(u_getIntPropertyValue(c, UCHAR_WORD_BREAK));
        // Above the BMP the expected class is 0 whatever ICU reports: U+1D7CE is numeric to ICU,
        // yet the layer must return 0 for it.
        uint32_t expected_word = bmp && word != word_classes.end() ? word->second : 0;
        if (QVUnicodeGetWordBreakClass(uint32_t(c)) != expected_word)
            ADD_FAILURE() << "word break class U+" << std::hex << c;
    }
}

}  // namespace
