// Wildcards against fnmatch.fnmatchcase (the table of scripts/gen_text_reference.py) and the
// native byte-by-byte rule, the filter of texts and arrays, and codepointProperty against
// unicodedata.
#include "engine/exec/filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/exec/strings.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Turns pairs of hex digits into bytes, so "6162" gives "ab". A lone digit at the end is dropped
// by the loop's bound.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    // The table's fields are split at blanks, so an empty text cannot be written as nothing; "-"
    // stands for it.
    if (hex == "-") return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The empty text when memory runs out, so a run with failing allocations checks on.
QVStringRef Utf8(const std::string& bytes) {
    QVStringRef text = nullptr;
    // Either way the caller gets a reference it must release: a new string, or the shared empty
    // one retained for it. The callers hand it to an auto ref.
    if (!QVStringCreateWithBytes(bytes.data(), bytes.size(), kQVStringEncodingUTF8, false, text))
        return static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return text;
}

// The cast is unchecked, so the value must already be a string. Other values go through
// ConvertToString first, as the property tests do.
std::string Utf8Of(QVValueRef value) {
    QVAutoDataRef data;
    if (!QVStringEncode(static_cast<QVStringRef>(value), kQVStringEncodingUTF8, false, data.Out()))
        return "(no memory)";
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

class FilterTest : public ExecTest {
protected:
    // Filters by lines, which the true before the result selects; with without set, the lines that
    // do not match are kept. A failed call comes back as the text "failed", so a test can expect
    // failure the way it expects a result.
    std::string FilterLines(const std::string& source, const std::string& pattern, bool regex,
                            bool without = false) {
        QVAutoStringRef text(Utf8(source)), p(Utf8(pattern)), result;
        bool done =
            regex ? QVStringsExecFilterRegex(*context, text, p, without, true, result.Out())
                  : QVStringsExecFilterWildcard(*context, text, p, without, true, result.Out());
        return done ? Utf8Of(result) : "failed";
    }

    // The keys of a filtered array of the elements, one a line in storage order.
    QVAutoArrayRef Elements(std::initializer_list<const char*> values) {
        // Keys run from 1 in the order given, so the first value has key 1. The tests rely on this
        // when they filter by key or fetch a kept element.
        QVAutoArrayRef array;
        if (!QVArrayCreateMutable(array.Out())) {
            ADD_FAILURE() << "no memory";
            // The auto ref releases what it holds, so the shared empty array is retained before it
            // goes in. Callers then get a usable array even when the test has already failed.
            array.Reset(QVValueRetain(kQVEmptyArray));
            return array;
        }
        int32_t index = 1;
        for (const char* value : values) {
            QVAutoStringRef text(Utf8(value));
            if (!QVArrayStoreValueAtIndex(array, index++, text)) ADD_FAILURE() << "no memory";
        }
        return array;
    }
};

// Every row gives a pattern, a text and whether they match, the first two in hex so that blanks
// and odd bytes survive the splitting. The answer is checked against the string matcher first and
// then, where both sides have a native form, against the byte matcher.
TEST_F(FilterTest, WildcardsMatchAsFnmatch) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/text/wildcard.txt");
    ASSERT_TRUE(file.is_open());
    int rows = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string pattern_hex, text_hex;
        int expected;
        fields >> pattern_hex >> text_hex >> expected;
        std::string pattern = Bytes(pattern_hex), text = Bytes(text_hex);
        QVAutoStringRef p(Utf8(pattern)), t(Utf8(text));
        // The whole text must match, not a part of it, and the comparison is exact because
        // fnmatchcase tells upper from lower case.
        EXPECT_EQ(
            QVStringWildcardMatch(t, QVRange{0, QVStringGetLength(t)}, p, kQVStringCompareExact),
            expected != 0)
            << pattern << " on " << text;
        // The same as native text, where both have a native form and no letter differs in case.
        QVAutoStringRef native_p, native_t;
        ASSERT_TRUE(QVStringNativeCopy(p, native_p.Out()));
        ASSERT_TRUE(QVStringNativeCopy(t, native_t.Out()));
        // Only stored native when the copy could be made so.
        if (QVStringGetNativeCharPtr(native_t) == nullptr ||
            QVStringGetNativeCharPtr(native_p) == nullptr)
            continue;
        // Caseless is off here, so this rule too can be held to the table's case-sensitive answer.
        EXPECT_EQ(QVWildcardMatchNative(
                      QVStringGetNativeCharPtr(native_t), QVStringGetLength(native_t),
                      QVStringGetNativeCharPtr(native_p), QVStringGetLength(native_p), false),
                  expected != 0)
            << pattern << " on " << text << " (native)";
        // Rows without a native form have left the loop by now, so this counts the rows that both
        // matchers were checked on.
        ++rows;
    }
    // A table that is empty or holds nothing native would otherwise pass without a single native
    // comparison.
    EXPECT_GT(rows, 0);
}

// Case folding applies to letters standing by themselves: "ab" matches "AB", yet "[ab]x" does not
// match "Ax" even when caseless. The same set takes "ax", which shows that the case of the set's
// letter made the difference.
TEST_F(FilterTest, NativeRuleFoldsLettersOutsideSetsOnly) {
    const struct {
        const char* pattern;
        const char* text;
        bool caseless;
        bool matched;
    } cases[] = {
        {"ab", "AB", true, true},
        {"ab", "AB", false, false},
        {"[ab]x", "Ax", true, false},
        {"[ab]x", "ax", true, true},
        {"A*c", "abC", true, true},
        // A set without "]" never matches, even where fnmatch reads "[" as itself.
        {"a[bc", "a[bc", true, false},
        {"*[", "x[", true, false},
        {"[!", "x", true, false},
        // Runs of "*" act as one; a last "*" takes the rest.
        {"a***", "abc", true, true},
        {"***", "", true, true},
        {"?", "", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVWildcardMatchNative(c.text, uint32_t(std::strlen(c.text)), c.pattern,
                                        uint32_t(std::strlen(c.pattern)), c.caseless),
                  c.matched)
            << c.pattern << " on " << c.text;
}

TEST_F(FilterTest, LinesAndItems) {
    // Native text takes the byte-by-byte rule: "[ab]x" keeps ax only, "ab" keeps AB.
    EXPECT_EQ(FilterLines("ax\nAx\nbx", "[ab]x", false), "ax\nbx");
    EXPECT_EQ(FilterLines("ab\nAB\ncd", "ab", false), "ab\nAB");
    // The same input and pattern as the line above with the choice turned round, so the two
    // results together make up the source.
    EXPECT_EQ(FilterLines("ab\nAB\ncd", "ab", false, true), "cd");
    EXPECT_EQ(FilterLines("", "*", false), "");
    EXPECT_EQ(FilterLines("a\nb", "z", false), "");
    // A trailing line delimiter leaves an empty last line that "*" keeps and "?*" drops.
    EXPECT_EQ(FilterLines("a\nb\n", "*", false), "a\nb\n");
    // "?*" needs at least one character, so the empty line in the middle and the one after the
    // last delimiter both go. What is left is joined without a delimiter at the end.
    EXPECT_EQ(FilterLines("a\n\nb\n", "?*", false), "a\nb");
    // Regular expressions match anywhere, caselessly by default.
    EXPECT_EQ(FilterLines("abc12\nabc123\nXYZ99", "^[a-z]+[0-9]{2}$", true), "abc12\nXYZ99");
    // Not form-sensitive: a decomposed line matches a composed pattern.
    EXPECT_EQ(FilterLines("cafe\xcc\x81\ncafe", "caf\xc3\xa9", true), "cafe\xcc\x81");
    // From here on both case and form count, so ABC12 no longer passes a lower-case set and the
    // decomposed line no longer equals the composed pattern. The setting stays on the context for
    // the item filter below, where "a*" already agrees in case with its items.
    context->SetCompareOptions(kQVStringCompareExact);
    EXPECT_EQ(FilterLines("abc12\nABC12", "^[a-z]+[0-9]{2}$", true), "abc12");
    EXPECT_EQ(FilterLines("cafe\xcc\x81\ncafe", "caf\xc3\xa9", true), "");
    // Items with the item delimiter.
    QVAutoStringRef text(Utf8("a1;b2;a3")), pattern(Utf8("a*")), semicolon(Utf8(";")), result;
    // The filter takes its delimiter from the context, splits at it and joins the kept items with
    // it again, which is why the result reads "a1;a3".
    context->SetItemDelimiter(semicolon);
    ASSERT_TRUE(QVStringsExecFilterWildcard(*context, text, pattern, false, false, result.Out()));
    EXPECT_EQ(Utf8Of(result), "a1;a3");
}

TEST_F(FilterTest, ABadPatternFailsWith301) {
    EXPECT_EQ(FilterLines("a", "(", true), "failed");
    // Taking the comma along pins the whole code: three digits alone would also accept a longer
    // code that starts with 301.
    EXPECT_EQ(Errors().substr(0, 4), "301,");
}

TEST_F(FilterTest, ArraysByKeysAndElements) {
    // The keys are 1 for ABCD, 2 for xyz and 3 for abc. In the calls below the first flag keeps
    // what does not match and the second matches keys instead of elements.
    QVAutoArrayRef array = Elements({"ABCD", "xyz", "abc"}), result;
    QVAutoStringRef abc(Utf8("abc")), star(Utf8("*")), two(Utf8("2"));
    // Caseless by default: ABCD stays; case-sensitive, it goes.
    ASSERT_TRUE(QVExecFilterArrayRegex(*context, array, abc, false, false, result.Out()));
    // The expression may match anywhere in an element, so "abc" finds ABCD as well as abc; xyz
    // goes.
    EXPECT_EQ(QVArrayGetCount(result), 2u);
    context->SetCompareOptions(kQVStringCompareNormalized);
    ASSERT_TRUE(QVExecFilterArrayRegex(*context, array, abc, false, false, result.Out()));
    EXPECT_EQ(QVArrayGetCount(result), 1u);
    // Without a pattern that matches everything: the empty array.
    ASSERT_TRUE(QVExecFilterArrayWildcard(*context, array, star, true, false, result.Out()));
    EXPECT_EQ(QVArrayGetCount(result), 0u);
    // By key.
    ASSERT_TRUE(QVExecFilterArrayWildcard(*context, array, two, false, true, result.Out()));
    ASSERT_EQ(QVArrayGetCount(result), 1u);
    QVValueRef kept;
    // The kept element is still under key 2, so filtering does not renumber. A result numbered
    // afresh would hold xyz at key 1.
    EXPECT_TRUE(QVArrayFetchValueAtIndex(result, 2, kept));
}

TEST_F(FilterTest, CodepointPropertiesAsUnicodedata) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/text/properties.txt");
    ASSERT_TRUE(file.is_open());
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string codepoint_hex, name_hex, answer_hex;
        fields >> codepoint_hex >> name_hex >> answer_hex;
        // The first field is the code point's number in hex, unlike the other two, which are texts
        // written as hex bytes.
        uint32_t codepoint = uint32_t(std::stoul(codepoint_hex, nullptr, 16));
        QVAutoStringRef character;
        // Built by appending the code point, which leaves the encoding to the string functions, so
        // code points above FFFF need no special care here.
        ASSERT_TRUE(QVStringCreateMutable(0, character.Out()));
        ASSERT_TRUE(QVStringAppendCodepoint(character, codepoint));
        QVAutoStringRef name(Utf8(Bytes(name_hex)));
        QVAutoValueRef answer;
        ASSERT_TRUE(QVStringsEvalCodepointProperty(*context, character, name, answer.Out()))
            << codepoint_hex << " " << Bytes(name_hex);
        QVAutoStringRef text;
        // An answer may be a truth value or a number as well as text, so it goes through the
        // context's own conversion before it is compared.
        ASSERT_TRUE(context->ConvertToString(answer, text.Out()));
        EXPECT_EQ(Utf8Of(text), Bytes(answer_hex)) << codepoint_hex << " " << Bytes(name_hex);
    }
}

// One table holds both answers and error codes. A character argument of no or two code points
// gives 840, a name that is not known gives 841, and a property without text gives an empty answer
// instead of an error.
TEST_F(FilterTest, CodepointPropertyKindsAndErrors) {
    const struct {
        const char* character;
        const char* name;
        const char* answer;  // or the error code
    } cases[] = {
        {"A", "alphabetic", "true"},
        {"A", "IDS_Binary_Operator", "false"},
        {"\xe2\xbf\xb0", "IDS Binary Operator", "true"},
        {"A", "Changes When NFKC Casefolded", "true"},
        {"a", "Simple Uppercase Mapping", "A"},
        {"(", "Bidi Paired Bracket", ")"},
        {"(", "Bidi Mirroring Glyph", ")"},
        {"\xc3\x9f", "Case Folding", "ss"},
        {"A", "Block", "Basic_Latin"},
        {"A", "Script", "Latin"},
        {"\xcc\x81", "Canonical Combining Class", "Above"},
        // The layer has no text for the age, the ISO comment and the titlecase mapping.
        {"A", "Age", ""},
        {"ab", "Name", "840"},
        {"", "Name", "840"},
        {"A", "Colour", "841"},
        {"A", "IDEOGRAPHIC", "841"},
    };
    for (const auto& c : cases) {
        // A failing row leaves its error and status behind. Without clearing both, the next row
        // would start in the error state and the code read below could belong to an earlier row.
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
        QVAutoStringRef character(Utf8(c.character)), name(Utf8(c.name));
        QVAutoValueRef answer;
        std::string outcome;
        if (QVStringsEvalCodepointProperty(*context, character, name, answer.Out())) {
            QVAutoStringRef text;
            ASSERT_TRUE(context->ConvertToString(answer, text.Out()));
            outcome = Utf8Of(text);
        } else {
            // The code comes first in the error text and has three digits here, so it can be
            // compared with the answer column directly.
            outcome = Errors().substr(0, 3);
        }
        EXPECT_EQ(outcome, c.answer) << c.character << " " << c.name;
    }
}

}  // namespace
