// Text comparison, search, hashing and wildcard matching over native and UTF-16 runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "foundation/native.h"
#include "foundation/textcompare.h"
#include "foundation/unicode.h"
#include "foundation_fixture.h"

namespace {

// Runs the QVUnicode comparison, prefix, search, hash, filter and wildcard calls against tables of
// known answers, then against generated texts whose answers come from a simpler model:
// std::u16string searches, whole-text NFC, CaseFolding.txt or a recursive matcher. The table tests
// for two-text calls go through ForEachStorage or ExpectWildcard, which repeat a case in the
// storages its texts can take, so an answer must not depend on storage. Output parameters are
// often preloaded with 99 or 77, so an unexpected write, or a missing one, shows up. The random
// generators have fixed seeds, so a reported round number leads back to the same input. Filter
// chains belong to the test that creates them and are deleted by hand once walked.
constexpr QVStringCompareOption kExact = kQVStringCompareExact;
constexpr QVStringCompareOption kNormalized = kQVStringCompareNormalized;
constexpr QVStringCompareOption kCaseless = kQVStringCompareCaseless;
constexpr QVStringCompareOption kCaselessNormalized = kQVStringCompareCaselessNormalized;
constexpr QVStringCompareOption kAllOptions[] = {kExact, kNormalized, kCaseless,
                                                 kCaselessNormalized};

// The native form of a text, when every unit has one.
std::optional<std::string> Native(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        char byte;
        // One unit without a native byte rules out the native form of the whole text. Skipping the
        // unit instead would shift the offsets after it.
        if (!QVNativeCharFromUnicode(unit, byte)) return std::nullopt;
        out.push_back(byte);
    }
    return out;
}

// One text in the storage a call gives it.
struct Stored {
    // Both forms are kept side by side, and is_native decides which one chars() and length()
    // expose.
    std::u16string utf16;
    std::string native;
    bool is_native;
    // Points into this object's own string, so the pointer is good only while the Stored lives
    // unchanged. The tests pass it straight to a call and don't keep it.
    const void* chars() const {
        return is_native ? static_cast<const void*>(native.data())
                         : static_cast<const void*>(utf16.data());
    }
    // Counts code units, not characters: U+1F600 has length 2 here.
    uint32_t length() const { return uint32_t(is_native ? native.size() : utf16.size()); }
    std::string Describe() const { return is_native ? "native" : "UTF-16"; }
};

// The storages a text can take: always UTF-16, native too when it has a native form. Offsets are
// the same in both, since each native byte stands for one code unit.
std::vector<Stored> Storages(const std::u16string& text) {
    std::vector<Stored> runs{{text, {}, false}};
    // An empty text has a native form too, since Native returns an empty string and not nullopt
    // for it, so empty inputs are also tried in both storages.
    if (auto native = Native(text)) runs.push_back({text, *native, true});
    return runs;
}

// Calls the check for every pair of storages of the two texts.
void ForEachStorage(const std::u16string& a, const std::u16string& b,
                    const std::function<void(const Stored&, const Stored&)>& check) {
    // Each temporary vector lives as long as the loop over it, so the references handed to check
    // stay valid. Two texts with native forms give four calls; a text holding a surrogate pair has
    // just its UTF-16 form, which leaves two calls or one.
    for (const Stored& left : Storages(a))
        for (const Stored& right : Storages(b)) {
            // Names the pair in a failure message. An ASSERT that fails inside check returns from
            // the callback alone, so the remaining pairs still run.
            SCOPED_TRACE(left.Describe() + " against " + right.Describe());
            check(left, right);
        }
}

// Reduces a code-point difference to its direction, so a table need not spell out the size.
// OrderingIsTheCodepointDifference checks the sizes.
int Sign(int32_t value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Collects code points from the filter's current position, not from the start of its text, and
// leaves the filter at its end. FilterChains relies on both: it walks a chain that has already
// advanced, and it reads Current after a walk.
std::vector<uint32_t> Walk(QVCodepointFilter* filter) {
    if (Missing(filter)) return {};
    std::vector<uint32_t> out;
    while (filter->HasMore()) {
        out.push_back(filter->Current());
        // Advance reports whether a code point remains after the step, so it returns false when it
        // steps off the last one.
        bool more = filter->Advance();
        EXPECT_EQ(more, filter->HasMore()) << "Advance's flag disagrees with HasMore";
    }
    return out;
}

// 32-bit FNV-1a over the two bytes of each unit, low byte first whatever the byte order of the
// machine. The multiplication wraps modulo 2^32, and an empty text gives the starting value
// unchanged.
uint32_t Fnv(const std::u16string& units) {
    uint32_t hash = 2166136261u;
    for (char16_t unit : units) {
        hash = (hash ^ (unit & 0xFF)) * 16777619u;
        hash = (hash ^ (unit >> 8)) * 16777619u;
    }
    return hash;
}

class TextCompareTest : public FoundationTest {};

// ---- Ordering and equality ------------------------------------------------------------------

TEST_F(TextCompareTest, Ordering) {
    // The sign is the one expected for a against b; the swapped call must give its negation.
    struct Case {
        std::u16string a, b;
        QVStringCompareOption option;
        int sign;
    };
    // Several rows tell code-point order from an easier wrong order. U+1F600 starts with unit
    // 0xD83D, which is below 0xFFFF, yet the row expects it above. The euro sign is native byte
    // 0x80, below 0xE9, yet U+20AC is above U+00E9. In the sharp s row the folded texts first
    // differ at index 4, where U+00DF is above 's', hence 1.
    const Case cases[] = {
        {u"abc", u"abd", kExact, -1},
        {u"abc", u"ab", kExact, 1},
        {u"ab", u"abc", kExact, -1},
        {u"", u"", kExact, 0},
        {u"", u"a", kExact, -1},
        {u"ABC", u"abc", kExact, -1},
        {u"ABC", u"abc", kCaseless, 0},
        {u"Stra\u00DFe", u"STRASSE", kCaseless, 1},  // simple folding keeps U+00DF
        {u"\u00E9", u"e\u0301", kNormalized, 0},
        {u"\u00E9", u"e\u0301", kExact, 1},
        {u"\u00C9", u"e\u0301", kCaselessNormalized, 0},
        {u"\u00C9", u"e\u0301", kNormalized, -1},
        {u"\u20AC", u"\u00E9", kExact, 1},  // by code point, whatever the storage
        {u"\u0160", u"\u0161", kCaseless, 0},
        {u"\U0001F600", u"\uFFFF", kExact, 1},  // a pair is one code point above the BMP
        {u"\U0001F600", u"\xD83D", kExact, 1},
        {u"\u1100\u1161\u11A8", u"\uAC01", kNormalized, 0},  // conjoining jamo compose
        {u"\u212B", u"\u00C5", kNormalized, 0},
        {u"\u212B", u"\u00E5", kCaselessNormalized, 0},
        {u"\u212A", u"k", kCaseless, 0},
        {u"\u00B5", u"\u03BC", kCaseless, 0},
        {u"a\u0323\u0307", u"a\u0307\u0323", kNormalized, 0},  // marks reordered
        {u"a\u0323\u0307", u"a\u0307\u0323", kExact, 1},
    };
    for (const Case& c : cases) {
        // The loop variable is a reference into the array, so subtracting the array's start gives
        // the row number.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " option " << c.option);
        ForEachStorage(c.a, c.b, [&](const Stored& a, const Stored& b) {
            EXPECT_EQ(Sign(QVUnicodeCompareText(a.chars(), a.length(), a.is_native, b.chars(),
                                                b.length(), b.is_native, c.option)),
                      c.sign);
            // Swapping the arguments checks that the order is antisymmetric, and puts each storage
            // on the other side of the call.
            EXPECT_EQ(Sign(QVUnicodeCompareText(b.chars(), b.length(), b.is_native, a.chars(),
                                                a.length(), a.is_native, c.option)),
                      -c.sign);
        });
    }
}

TEST_F(TextCompareTest, OrderingIsTheCodepointDifference) {
    // The result is the difference at the first mismatch, here 'c' - 'd' = 99 - 100.
    EXPECT_EQ(QVUnicodeCompareText("abc", 3, true, "abd", 3, true, kExact), -1);
    // When one text runs out first the result is plain 1, not the value of the leftover 'c', which
    // would be 99.
    EXPECT_EQ(QVUnicodeCompareText("abc", 3, true, "ab", 2, true, kExact), 1);
    const char euro[] = "\x80";
    // Native bytes are converted before subtracting: 0x80 stands for U+20AC, so this gives 8364 -
    // 233 = 8131, where the raw bytes would give a negative number.
    EXPECT_EQ(QVUnicodeCompareText(euro, 1, true, "\xE9", 1, true, kExact), 0x20AC - 0xE9);
    const char16_t pair[] = u"\U0001F600";
    // The surrogate pair is joined before subtracting, giving 128512 - 97 = 128415. Its first unit
    // alone would give 0xD83D - 'a'.
    EXPECT_EQ(QVUnicodeCompareText(pair, 2, false, u"a", 1, false, kExact), 0x1F600 - 'a');
}

// Native text is never normalised, but a UTF-16 side is, so a native e-acute meets a decomposed
// one under the normalising options only.
TEST_F(TextCompareTest, NativeAgainstDecomposedUTF16) {
    const char native[] = "caf\xE9";
    const char16_t decomposed[] = u"cafe\u0301";
    for (QVStringCompareOption option : kAllOptions) {
        bool equal = option == kNormalized || option == kCaselessNormalized;
        EXPECT_EQ(QVUnicodeCompareText(native, 4, true, decomposed, 5, false, option) == 0, equal)
            << option;
        uint32_t length = 0;
        // The length counts units of the text being searched, not of the prefix. The four native
        // characters cover all five UTF-16 units, since the last one matches "e" plus its mark.
        EXPECT_EQ(QVUnicodeTextBeginsWith(decomposed, 5, false, native, 4, true, option, &length),
                  equal)
            << option;
        if (equal) {
            EXPECT_EQ(length, 5u);
        }
    }
}

// ---- Common prefixes and suffixes -----------------------------------------------------------

TEST_F(TextCompareTest, CommonPrefixAndSuffix) {
    struct Case {
        std::u16string a, b;
        QVStringCompareOption option;
        uint32_t prefix_a, prefix_b, suffix_a, suffix_b;
    };
    // The last row guards against splitting a pair: U+1F600 and U+1F601 share the high surrogate
    // 0xD83D, but the common prefix is 0 and not 1. An empty text shares nothing on either side.
    const Case cases[] = {
        {u"abcdef", u"abcxef", kExact, 3, 3, 2, 2},
        {u"abc", u"abc", kExact, 3, 3, 3, 3},
        {u"", u"abc", kExact, 0, 0, 0, 0},
        {u"abc", u"", kExact, 0, 0, 0, 0},
        {u"ABCx", u"abcy", kCaseless, 3, 3, 0, 0},
        {u"xABC", u"yabc", kCaseless, 0, 0, 3, 3},
        {u"e\u0301x", u"\u00E9y", kNormalized, 2, 1, 0, 0},
        {u"xe\u0301", u"y\u00E9", kNormalized, 0, 0, 2, 1},
        {u"\U0001F600a", u"\U0001F600b", kExact, 2, 2, 0, 0},
        {u"a\U0001F600", u"b\U0001F600", kExact, 0, 0, 2, 2},
        {u"\U0001F600", u"\U0001F601", kExact, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ForEachStorage(c.a, c.b, [&](const Stored& a, const Stored& b) {
            // Starting from 99 shows that the prefix call writes both lengths even when nothing is
            // shared, since those rows expect 0.
            uint32_t la = 99, lb = 99;
            QVUnicodeCommonPrefix(a.chars(), a.length(), a.is_native, b.chars(), b.length(),
                                  b.is_native, c.option, la, lb);
            EXPECT_EQ(la, c.prefix_a);
            EXPECT_EQ(lb, c.prefix_b);
            QVUnicodeCommonSuffix(a.chars(), a.length(), a.is_native, b.chars(), b.length(),
                                  b.is_native, c.option, la, lb);
            EXPECT_EQ(la, c.suffix_a);
            EXPECT_EQ(lb, c.suffix_b);
        });
    }
}

TEST_F(TextCompareTest, BeginsAndEndsWith) {
    struct Case {
        std::u16string a, b;
        QVStringCompareOption option;
        bool begins;
        uint32_t begins_length;
        bool ends;
        uint32_t ends_length;
    };
    const Case cases[] = {
        {u"abcabc", u"abc", kExact, true, 3, true, 3},
        {u"abc", u"abcd", kExact, false, 0, false, 0},
        {u"Hello World", u"hello", kCaseless, true, 5, false, 0},
        {u"Hello World", u"WORLD", kCaselessNormalized, false, 0, true, 5},
        {u"e\u0301x", u"\u00E9", kNormalized, true, 2, false, 0},
        {u"e\u0301x", u"\u00E9", kExact, false, 0, false, 0},
        {u"e\u0301x", u"e", kExact, true, 1, false, 0},
        {u"e\u0301x", u"e", kNormalized, false, 0, false, 0},  // e-acute is not "e"
        {u"xe\u0301", u"\u00C9", kCaselessNormalized, false, 0, true, 2},
        {u"ab\U0001F600", u"\U0001F600", kExact, false, 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ForEachStorage(c.a, c.b, [&](const Stored& a, const Stored& b) {
            // A call that finds no match must leave the length alone, so 77 has to survive it. It
            // is set again before the suffix call so that a prefix length can't pass for a suffix
            // one.
            uint32_t length = 77;
            EXPECT_EQ(QVUnicodeTextBeginsWith(a.chars(), a.length(), a.is_native, b.chars(),
                                              b.length(), b.is_native, c.option, &length),
                      c.begins);
            EXPECT_EQ(length, c.begins ? c.begins_length : 77u);
            length = 77;
            EXPECT_EQ(QVUnicodeTextEndsWith(a.chars(), a.length(), a.is_native, b.chars(),
                                            b.length(), b.is_native, c.option, &length),
                      c.ends);
            EXPECT_EQ(length, c.ends ? c.ends_length : 77u);
            // The length is optional: a null pointer must give the same answer as before.
            EXPECT_EQ(QVUnicodeTextBeginsWith(a.chars(), a.length(), a.is_native, b.chars(),
                                              b.length(), b.is_native, c.option, nullptr),
                      c.begins);
        });
    }
}

// ---- Searching ------------------------------------------------------------------------------

TEST_F(TextCompareTest, FindFirstAndLast) {
    // An empty optional means that the text is not found.
    struct Case {
        std::u16string a, b;
        QVStringCompareOption option;
        std::optional<uint32_t> first, last;
    };
    // Matches may overlap: "aa" in "aaa" is first at 0 and last at 1. An empty pattern is found
    // nowhere, unlike in std::u16string, where find would give 0. Offsets count units, so in the
    // row with two U+1F600 the pairs sit at 1 and 4, with 'b' at 3.
    const Case cases[] = {
        {u"abab", u"ab", kExact, 0, 2},
        {u"xab", u"b", kExact, 2, 2},
        {u"abcabc", u"abc", kExact, 0, 3},
        {u"abc", u"abc", kExact, 0, 0},
        {u"abc", u"abcd", kExact, {}, {}},
        {u"abc", u"", kExact, {}, {}},
        {u"", u"a", kExact, {}, {}},
        {u"aaa", u"aa", kExact, 0, 1},
        {u"xxAxa", u"a", kExact, 4, 4},
        {u"xxAxa", u"a", kCaseless, 2, 4},
        {u"xxAxa", u"A", kCaselessNormalized, 2, 4},
        {u"One TWO two", u"two", kCaseless, 4, 8},
        {u"\u0160koda \u0161koda", u"\u0161KODA", kCaseless, 0, 6},
        {u"x\u00C5y\u212Bz", u"\u212B", kNormalized, 1, 3},  // both compose to U+00C5
        {u"x\u00C5y\u212Bz", u"\u212B", kExact, 3, 3},
        {u"xe\u0301ye\u0301", u"\u00E9", kNormalized, 1, 4},
        {u"xe\u0301ye\u0301", u"\u00E9", kExact, {}, {}},
        {u"xe\u0301ye\u0301", u"e", kNormalized, {}, {}},  // only whole composed characters
        {u"xe\u0301ye\u0301", u"e", kExact, 1, 4},
        {u"a\U0001F600b\U0001F600", u"\U0001F600", kExact, 1, 4},
        {u"a\U0001F600b\U0001F600", u"\U0001F600b", kExact, 1, 1},
        {u"\u20ACuro \u20AC", u"\u20AC", kExact, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ForEachStorage(c.a, c.b, [&](const Stored& a, const Stored& b) {
            uint32_t offset = 99;
            bool found = QVUnicodeFindFirst(a.chars(), a.length(), a.is_native, b.chars(),
                                            b.length(), b.is_native, c.option, offset);
            EXPECT_EQ(found, c.first.has_value());
            // A failed search must leave the offset as it was, hence 99 where the row expects
            // nothing.
            EXPECT_EQ(offset, c.first.value_or(99));
            // Contains has to agree with FindFirst under the same option and storages.
            EXPECT_EQ(QVUnicodeTextContains(a.chars(), a.length(), a.is_native, b.chars(),
                                            b.length(), b.is_native, c.option),
                      found);
            // Reset so that the offset from FindFirst can't be taken for an answer from FindLast.
            offset = 99;
            found = QVUnicodeFindLast(a.chars(), a.length(), a.is_native, b.chars(), b.length(),
                                      b.is_native, c.option, offset);
            EXPECT_EQ(found, c.last.has_value());
            EXPECT_EQ(offset, c.last.value_or(99));
        });
    }
}

TEST_F(TextCompareTest, FindChar) {
    // These calls take UTF-16 text with no storage flag, so the rows run once each and not through
    // ForEachStorage. The code point searched for is a plain number and may be outside the Unicode
    // range.
    struct Case {
        std::u16string text;
        uint32_t codepoint;
        QVStringCompareOption option;
        std::optional<uint32_t> first, last;
    };
    const Case cases[] = {
        {u"abcabc", 'b', kExact, 1, 4},
        {u"abc", 'd', kExact, {}, {}},
        {u"", 'a', kExact, {}, {}},
        {u"xaAx", 'A', kCaseless, 1, 2},
        {u"xaAx", 'A', kExact, 2, 2},
        {u"xaAx", 'a', kCaselessNormalized, 1, 2},
        {u"ab\U0001F600", 0x1F600, kExact, 2, 2},
        {u"\U0001F600x\U0001F600", 0x1F600, kExact, 0, 3},
        {u"\xD83D", 0x1F600, kExact, {}, {}},
        {u"\xD83D", 0xD83D, kExact, 0, 0},  // a lone surrogate is itself
        {u"x\u212B", 0x212B, kNormalized, 1, 1},
        {u"x\u00C5", 0x212B, kNormalized, 1, 1},
        {u"xe\u0301", 0xE9, kNormalized, 1, 1},
        {u"xe\u0301", 0xC9, kCaselessNormalized, 1, 1},
        {u"xe\u0301", 'e', kNormalized, {}, {}},
        {u"x\u0958", 0x0958, kNormalized, 1, 1},  // NFC decomposes U+0958
        {u"a", 0x110000, kExact, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        uint32_t offset = 99;
        EXPECT_EQ(QVUnicodeFindFirstChar(c.text.data(), uint32_t(c.text.size()), c.codepoint,
                                         c.option, offset),
                  c.first.has_value());
        EXPECT_EQ(offset, c.first.value_or(99));
        offset = 99;
        EXPECT_EQ(QVUnicodeFindLastChar(c.text.data(), uint32_t(c.text.size()), c.codepoint,
                                        c.option, offset),
                  c.last.has_value());
        EXPECT_EQ(offset, c.last.value_or(99));
    }
}

// FindWithLength reports where the match starts and how many units of the text it covers, which a
// caller needs to step past a match whose length differs from the pattern's.
TEST_F(TextCompareTest, FindWithLength) {
    struct Case {
        std::u16string a, b;
        QVStringCompareOption option;
        std::optional<uint32_t> offset;
        uint32_t length;
    };
    const Case cases[] = {
        {u"a,b,c", u",", kExact, 1, 1},
        {u"one<>two", u"<>", kExact, 3, 2},
        {u"one AND two", u"and", kCaseless, 4, 3},
        {u"x\u00E9y", u"e\u0301", kNormalized, 1, 1},
        {u"xe\u0301y", u"\u00E9", kNormalized, 1, 2},
        {u"xe\u0301y", u"\u00C9", kCaselessNormalized, 1, 2},
        {u"xe\u0301y", u"\u0301", kNormalized, 2, 1},  // every offset is tried
        {u"abc", u"abcd", kExact, {}, 0},
        {u"abc", u"", kExact, {}, 0},
        {u"", u"a", kExact, {}, 0},
        {u"a\U0001F600b", u"\U0001F600", kExact, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ForEachStorage(c.a, c.b, [&](const Stored& a, const Stored& b) {
            uint32_t offset = 99, length = 99;
            EXPECT_EQ(QVUnicodeFindWithLength(a.chars(), a.length(), a.is_native, b.chars(),
                                              b.length(), b.is_native, c.option, offset, length),
                      c.offset.has_value());
            EXPECT_EQ(offset, c.offset.value_or(99));
            // Both outputs must stay untouched when nothing is found.
            EXPECT_EQ(length, c.offset ? c.length : 99u);
        });
    }
}

// Every search agrees with a plain scan of the code-point sequences on texts where all options
// fold and compose nothing unusual.
TEST_F(TextCompareTest, SearchesAgreeWithAPlainScan) {
    std::mt19937 random(20261221);
    // These letters are already composed and none is a combining mark, so normalising leaves the
    // texts unchanged and the plain scan is a fair model for all four options. The modulus 6 below
    // leaves out the literal's closing NUL.
    const char16_t alphabet[] = u"abAB\u00E9\u00C9";
    auto make = [&](size_t length) {
        std::u16string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % 6]);
        return text;
    };
    // Adds 32 to ASCII capitals and to U+00C0 through U+00DE, so U+00C9 becomes U+00E9. U+00D7,
    // the multiplication sign, lies inside that range but has no lowercase form and is skipped.
    auto fold = [](std::u16string text) {
        for (char16_t& unit : text)
            if ((unit >= 'A' && unit <= 'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7))
                unit += 32;
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        // The searched text has 0 to 11 units and the pattern 1 to 3. The pattern can't be empty,
        // because std::u16string finds an empty string at 0 while these searches find it nowhere.
        std::u16string a = make(random() % 12), b = make(1 + random() % 3);
        for (QVStringCompareOption option : kAllOptions) {
            // Relies on the numeric order of the options: both caseless ones must be at or above
            // kCaseless and the other two below it. Renumbering them would make this model fold
            // the wrong texts.
            bool caseless = option >= kCaseless;
            std::u16string ha = caseless ? fold(a) : a, hb = caseless ? fold(b) : b;
            // One unit is one code point here and folding keeps the length, so these positions are
            // the expected offsets as they stand.
            size_t first = ha.find(hb), last = ha.rfind(hb);
            ForEachStorage(a, b, [&](const Stored& x, const Stored& y) {
                uint32_t offset = 99, length = 99;
                bool found = QVUnicodeFindFirst(x.chars(), x.length(), x.is_native, y.chars(),
                                                y.length(), y.is_native, option, offset);
                // A failed ASSERT leaves this callback but not the test, so the other storages and
                // rounds still run and may report too.
                ASSERT_EQ(found, first != std::u16string::npos) << round;
                if (found) {
                    ASSERT_EQ(offset, first) << round;
                }
                found = QVUnicodeFindLast(x.chars(), x.length(), x.is_native, y.chars(), y.length(),
                                          y.is_native, option, offset);
                ASSERT_EQ(found, last != std::u16string::npos) << round;
                if (found) {
                    ASSERT_EQ(offset, last) << round;
                }
                found = QVUnicodeFindWithLength(x.chars(), x.length(), x.is_native, y.chars(),
                                                y.length(), y.is_native, option, offset, length);
                ASSERT_EQ(found, first != std::u16string::npos) << round;
                if (found) {
                    ASSERT_EQ(offset, first) << round;
                }
                if (found) {
                    // Nothing composes in these texts, so a match covers as many units as the
                    // pattern has.
                    ASSERT_EQ(length, hb.size()) << round;
                }
                // No unit is a surrogate, so comparing units orders these texts just as comparing
                // code points does.
                ASSERT_EQ(Sign(QVUnicodeCompareText(x.chars(), x.length(), x.is_native, y.chars(),
                                                    y.length(), y.is_native, option)),
                          Sign(ha.compare(hb)))
                    << round;
            });
        }
    }
}

// Texts built of tokens that each compose to one code point, some decomposed: under the
// normalising options every search must report the offset and length of the tokens it matched.
TEST_F(TextCompareTest, SearchesAgreeOnComposedText) {
    // The units are what goes into the text, composed is their single NFC code point, and folded
    // is that code point after case folding as well.
    struct Token {
        std::u16string units;
        char16_t composed, folded;
    };
    // Each token starts with a character that doesn't compose with the end of any other token, so
    // a token stays one code point whatever its neighbours are. A bare mark or a trailing jamo as
    // a token would break that, and with it the mapping from tokens to offsets.
    const Token tokens[] = {
        {u"a", u'a', u'a'},          {u"e", u'e', u'e'},       {u"\u00E9", 0xE9, 0xE9},
        {u"e\u0301", 0xE9, 0xE9},    {u"E\u0301", 0xC9, 0xE9}, {u"\u00C9", 0xC9, 0xE9},
        {u"\u212B", 0xC5, 0xE5},     {u"a\u030A", 0xE5, 0xE5}, {u"\u1100\u1161", 0xAC00, 0xAC00},
        {u"\uAC00", 0xAC00, 0xAC00},
    };
    std::mt19937 random(7);
    struct Built {
        std::u16string units;
        std::u16string composed, folded;  // one unit per token
        // Holds one entry more than there are tokens, so the end of a match can be looked up even
        // when it is the end of the text.
        std::vector<uint32_t> offsets;    // of each token, and the end
    };
    auto build = [&](size_t count) {
        Built built;
        for (size_t i = 0; i < count; ++i) {
            const Token& token = tokens[random() % std::size(tokens)];
            built.offsets.push_back(uint32_t(built.units.size()));
            built.units += token.units;
            built.composed.push_back(token.composed);
            built.folded.push_back(token.folded);
        }
        built.offsets.push_back(uint32_t(built.units.size()));
        return built;
    };
    for (int round = 0; round < 3000; ++round) {
        // The searched text may have no tokens at all; the pattern has at least one.
        Built a = build(random() % 10), b = build(1 + random() % 3);
        for (QVStringCompareOption option : {kNormalized, kCaselessNormalized}) {
            const std::u16string& ha = option == kNormalized ? a.composed : a.folded;
            const std::u16string& hb = option == kNormalized ? b.composed : b.folded;
            size_t first = ha.find(hb), last = ha.rfind(hb);
            auto n = [](const Built& x) { return uint32_t(x.units.size()); };
            uint32_t offset = 99, length = 99;
            bool found = QVUnicodeFindFirst(a.units.data(), n(a), false, b.units.data(), n(b),
                                            false, option, offset);
            ASSERT_EQ(found, first != std::u16string::npos) << round;
            // With no match there is no offset to compare, so the remaining checks are skipped for
            // this option.
            if (!found) continue;
            ASSERT_EQ(offset, a.offsets[first]) << round;
            ASSERT_TRUE(QVUnicodeFindLast(a.units.data(), n(a), false, b.units.data(), n(b), false,
                                          option, offset));
            ASSERT_EQ(offset, a.offsets[last]) << round;
            // This search may start inside a token, yet it must agree with FindFirst here: the
            // inside of a token starts with a mark or a vowel jamo, and no pattern starts with
            // either.
            ASSERT_TRUE(QVUnicodeFindWithLength(a.units.data(), n(a), false, b.units.data(), n(b),
                                                false, option, offset, length));
            ASSERT_EQ(offset, a.offsets[first]) << round;
            ASSERT_EQ(length, a.offsets[first + hb.size()] - a.offsets[first]) << round;
            uint32_t la, lb;
            // Ties the searches to the prefix call: from the reported offset, the common prefix
            // must use up the whole pattern and cover the same number of units as the reported
            // length.
            QVUnicodeCommonPrefix(a.units.data() + a.offsets[first], n(a) - a.offsets[first], false,
                                  b.units.data(), n(b), false, option, la, lb);
            ASSERT_EQ(lb, n(b)) << round;
            ASSERT_EQ(la, length) << round;
        }
    }
}

// ---- Hashing --------------------------------------------------------------------------------

TEST_F(TextCompareTest, Hash) {
    // An empty text leaves the hash at its starting value.
    EXPECT_EQ(QVUnicodeHashText(u"", 0, kExact), 2166136261u);
    EXPECT_EQ(QVUnicodeHashText(u"abc", 3, kExact), Fnv(u"abc"));
    // The hash is taken over the folded units, so it equals the plain hash of the lowercase text.
    EXPECT_EQ(QVUnicodeHashText(u"ABC", 3, kCaseless), Fnv(u"abc"));
    EXPECT_EQ(QVUnicodeHashText(u"ABC", 3, kCaseless), QVUnicodeHashText(u"abc", 3, kCaseless));
    EXPECT_NE(QVUnicodeHashText(u"ABC", 3, kExact), QVUnicodeHashText(u"abc", 3, kExact));
    EXPECT_EQ(QVUnicodeHashText(u"e\u0301", 2, kNormalized), Fnv(u"\u00E9"));
    EXPECT_EQ(QVUnicodeHashText(u"E\u0301", 2, kCaselessNormalized),
              QVUnicodeHashText(u"\u00E9", 1, kCaselessNormalized));
    EXPECT_NE(QVUnicodeHashText(u"e\u0301", 2, kExact), QVUnicodeHashText(u"\u00E9", 1, kExact));
    // A supplementary code point hashes as its surrogate pair; a lone surrogate as itself.
    EXPECT_EQ(QVUnicodeHashText(u"\U0001F600", 2, kExact), Fnv(u"\U0001F600"));
    // U+10400 folds to U+10428, and the folded code point is hashed as its own pair of surrogates.
    EXPECT_EQ(QVUnicodeHashText(u"\U00010400", 2, kCaseless), Fnv(u"\U00010428"));
    // A low surrogate followed by a high one is not a pair, so each is hashed on its own, in the
    // order they stand.
    EXPECT_EQ(QVUnicodeHashText(u"\xDE00\xD83D", 2, kExact), Fnv(u"\xDE00\xD83D"));
}

// Equal texts must have equal hashes, or a hash table keyed on this comparison would miss entries.
// Every pair inside a group is tried in both orders, each text with itself included.
TEST_F(TextCompareTest, EqualTextsHashAlike) {
    // Each row holds three spellings that the caseless normalising option makes equal. In the last
    // row U+AC00 followed by the trailing jamo U+11A8 composes to U+AC01, as the three separate
    // jamo do.
    const std::u16string groups[][3] = {
        {u"Stra\u00DFe", u"STRA\u00DFE", u"stra\u00DFe"},
        {u"\u00C5ngstr\u00F6m", u"A\u030Angstro\u0308m", u"\u212Bngstr\u00F6m"},
        {u"\uAC01", u"\u1100\u1161\u11A8", u"\uAC00\u11A8"},
    };
    for (const auto& group : groups)
        for (const auto& a : group)
            for (const auto& b : group) {
                // Confirms that the texts are equal before their hashes are compared, since
                // unequal texts would say nothing about the rule.
                ASSERT_EQ(QVUnicodeCompareText(a.data(), uint32_t(a.size()), false, b.data(),
                                               uint32_t(b.size()), false, kCaselessNormalized),
                          0);
                EXPECT_EQ(QVUnicodeHashText(a.data(), uint32_t(a.size()), kCaselessNormalized),
                          QVUnicodeHashText(b.data(), uint32_t(b.size()), kCaselessNormalized));
            }
}

// ---- Filter chains --------------------------------------------------------------------------

TEST_F(TextCompareTest, FilterChains) {
    // Five units: 'A' at 0, the pair at 1 and 2, 'e' at 3 and its mark at 4.
    const char16_t text[] = u"A\U0001F600e\u0301";
    // The third argument says whether the text is native and the last whether it is read
    // backwards.
    QVCodepointFilter* chain = QVCodepointFilterCreate(text, 5, false, kExact, false);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{'A', 0x1F600, 'e', 0x301}));
    EXPECT_EQ(chain->Current(), 0xFFFFu) << "past the end of UTF-16 text";
    // Mark records the current position and MarkedPosition returns it later. At the end of the
    // text that is the full count of 5 units, not the 4 code points walked.
    chain->Mark();
    EXPECT_EQ(chain->MarkedPosition(), 5u);
    EXPECT_FALSE(chain->Advance());
    delete chain;

    // Read backwards, the first code point is composed from units 4 and 3. Positions count the
    // units already passed from the end, so the mark is 0 before the step and 2 after it.
    chain = QVCodepointFilterCreate(text, 5, false, kCaselessNormalized, true);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Current(), 0xE9u);
    chain->Mark();
    EXPECT_EQ(chain->MarkedPosition(), 0u);
    EXPECT_TRUE(chain->Advance());
    chain->Mark();
    EXPECT_EQ(chain->MarkedPosition(), 2u) << "the composed pair covered two units";
    // The walk resumes after the U+00E9 that was already stepped over, so that code point is not
    // in the list.
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{0x1F600, 'a'}));
    delete chain;

    const char native[] = "A\x80\x81";
    chain = QVCodepointFilterCreate(native, 3, true, kCaselessNormalized, false);
    ASSERT_NE(chain, nullptr);
    // Byte 0x80 stands for U+20AC, while 0x81 comes out as U+0081. The UTF-16 text above ended
    // with 0xFFFF, so the value read past the end depends on the storage and HasMore is the test
    // to rely on.
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{'a', 0x20AC, 0x81}));
    EXPECT_EQ(chain->Current(), 0u) << "past the end of native text";
    delete chain;

    chain = QVCodepointFilterCreate(native, 3, true, kExact, true);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{0x81, 0x20AC, 'A'}));
    EXPECT_FALSE(chain->AttachUpstream(chain)) << "a source reads from nothing";
    delete chain;
}

TEST_F(TextCompareTest, FilterChainsOverValues) {
    Owned<QVStringRef> native;
    // The length is given explicitly, and the byte 0x80 has to come out of the chain as U+20AC.
    ASSERT_TRUE(QVStringCreateWithNativeChars("Ab\x80", 3, native.out()));
    QVCodepointFilter* chain = QVCodepointFilterCreateForString(native, kCaseless);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{'a', 'b', 0x20AC}));
    delete chain;

    Owned<QVStringRef> unicode;
    const char16_t units[] = u"E\u0301\u4E00";
    ASSERT_TRUE(QVStringCreateWithChars(units, 3, unicode.out()));
    chain = QVCodepointFilterCreateForString(unicode, kCaselessNormalized);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{0xE9, 0x4E00}));
    delete chain;
    // A null string gives a null chain, not an empty one, so a caller has to check before walking.
    EXPECT_EQ(QVCodepointFilterCreateForString(nullptr, kExact), nullptr);

    Owned<QVDataRef> bytes;
    ASSERT_TRUE(QVDataCreateWithBytes("Ab\x80", 3, bytes.out()));
    // The flag tells how to read the bytes; with true each byte is one native character.
    chain = QVCodepointFilterCreateForData(bytes, true, kCaseless);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{'a', 'b', 0x20AC}));
    delete chain;

    // UTF-16 from whole pairs of bytes: the odd last byte is left out.
    const uint8_t utf16[] = {'E', 0, 0x01, 0x03, 0x00, 0x4E, 'x'};
    Owned<QVDataRef> units_data;
    ASSERT_TRUE(QVDataCreateWithBytes(utf16, sizeof(utf16), units_data.out()));
    chain = QVCodepointFilterCreateForData(units_data, false, kCaselessNormalized);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Walk(chain), (std::vector<uint32_t>{0xE9, 0x4E00}));
    delete chain;
    EXPECT_EQ(QVCodepointFilterCreateForData(nullptr, false, kExact), nullptr);
}

// Segments are composed one at a time; a run of marks longer than a segment, conjoining jamo and
// long texts must still compose the same forwards and backwards.
TEST_F(TextCompareTest, ComposingAcrossSegments) {
    std::u16string decomposed, composed;
    // Each pass adds five units on one side and two on the other, so 2000 units must compose to
    // 800.
    for (int i = 0; i < 400; ++i) {
        decomposed += u"e\u0301\u1100\u1161\u11A8";
        composed += u"\u00E9\uAC01";
    }
    auto n = [](const std::u16string& s) { return uint32_t(s.size()); };
    EXPECT_EQ(QVUnicodeCompareText(decomposed.data(), n(decomposed), false, composed.data(),
                                   n(composed), false, kNormalized),
              0);
    uint32_t la, lb;
    // The suffix has to reach back to the start of both texts, which makes the backward reader
    // compose all 400 repeats the same way as the forward one.
    QVUnicodeCommonSuffix(decomposed.data(), n(decomposed), false, composed.data(), n(composed),
                          false, kNormalized, la, lb);
    EXPECT_EQ(la, n(decomposed));
    EXPECT_EQ(lb, n(composed));
    uint32_t offset;
    EXPECT_TRUE(QVUnicodeFindLast(decomposed.data(), n(decomposed), false, u"\u00E9\uAC01", 2,
                                  false, kNormalized, offset));
    // The last match is the final repeat, whose five units start at 2000 - 5 = 1995.
    EXPECT_EQ(offset, n(decomposed) - 5);

    // A mark after a long plain run stays with its base, and positions stay exact around it.
    std::u16string run = std::u16string(1000, u'x') + u"e\u0301" + std::u16string(1000, u'y');
    for (bool reversed : {false, true}) {
        uint32_t found = 0;
        // Backwards the search is for U+00E9 alone, at 1000. Forwards it is for that letter with a
        // neighbour on each side, so the match starts at the last 'x', 999.
        EXPECT_TRUE(reversed ? QVUnicodeFindLast(run.data(), n(run), false, u"\u00E9", 1, false,
                                                 kNormalized, found)
                             : QVUnicodeFindFirst(run.data(), n(run), false, u"x\u00E9y", 3, false,
                                                  kNormalized, found));
        EXPECT_EQ(found, reversed ? 1000u : 999u);
    }
    EXPECT_TRUE(QVUnicodeFindFirst(run.data(), n(run), false, u"y", 1, false, kNormalized, offset));
    // The first 'y' is at 1002 and not 1001, so the composed pair must still count as two units in
    // positions after it.
    EXPECT_EQ(offset, 1002u);
    EXPECT_TRUE(QVUnicodeFindLast(run.data(), n(run), false, u"x", 1, false, kNormalized, offset));
    // Coming from the other end, the pair must not disturb the offset of the last 'x' either.
    EXPECT_EQ(offset, 999u);
    uint32_t length = 0;
    EXPECT_TRUE(QVUnicodeFindWithLength(run.data(), n(run), false, u"\u00C9", 1, false,
                                        kCaselessNormalized, offset, length));
    EXPECT_EQ(offset, 1000u);
    EXPECT_EQ(length, 2u);

    // A base followed by more marks than a segment holds.
    std::u16string marks = u"a";
    for (int i = 0; i < 300; ++i)
        marks += u"\u0301";
    marks += u"b";
    QVCodepointFilter* chain =
        QVCodepointFilterCreate(marks.data(), n(marks), false, kNormalized, false);
    ASSERT_NE(chain, nullptr);
    std::vector<uint32_t> forward = Walk(chain);
    delete chain;
    // The first mark composes with 'a' to U+00E1. The other 299 have nothing to compose with and
    // stay, so with 'b' the walk gives 1 + 299 + 1 = 301 code points.
    EXPECT_EQ(forward.front(), 0xE1u);
    EXPECT_EQ(forward.back(), uint32_t('b'));
    EXPECT_EQ(forward.size(), 301u);
    chain = QVCodepointFilterCreate(marks.data(), n(marks), false, kNormalized, true);
    ASSERT_NE(chain, nullptr);
    std::vector<uint32_t> backward = Walk(chain);
    delete chain;
    EXPECT_EQ(backward.front(), uint32_t('b'));
    // Reading backwards meets the marks before their base, and must still fold exactly one of them
    // into it to reach the same count.
    EXPECT_EQ(backward.size(), forward.size());
}

// Composing a segment at a time gives what composing the whole text at once gives, forwards and
// backwards, for every code point of the first two planes between a base and a mark, after a
// leading jamo, and alone. The samples go in blocks, one text each.
TEST_F(TextCompareTest, ComposingMatchesWholeTextNFC) {
    // Text put before and after each sample: a base and a mark, a leading and a trailing jamo, a
    // base with a mark below and then a mark above, and nothing. These give the sample something
    // to join on either side.
    const std::u16string contexts[][2] = {
        {u"a", u"\u0301"}, {u"\u1100", u"\u11A8"}, {u"e\u0323", u"\u0302x"}, {u"", u""}};
    // Splits the reference text into code points with an exact chain, so nothing is composed a
    // second time.
    auto codepoints = [](const std::u16string& text, bool reversed) {
        QVCodepointFilter* chain =
            QVCodepointFilterCreate(text.data(), uint32_t(text.size()), false, kExact, reversed);
        std::vector<uint32_t> out = Walk(chain);
        delete chain;
        return out;
    };
    // Shared by all contexts and tested before each block. It stops a widespread failure from
    // printing thousands of lines.
    int mismatches = 0;
    for (const auto& context : contexts) {
        for (uint32_t block = 0; block < 0x20000 && mismatches < 10; block += 0x400) {
            if (FailingAllocationPassed()) return;
            std::u16string text;
            // Surrogates are left out because next to each other they could pair up and stand for
            // other code points. They fill two whole blocks, 0xD800 and 0xDC00, so those blocks
            // give an empty text and are skipped below.
            for (uint32_t cp = block; cp < block + 0x400; ++cp) {
                if (cp >= 0xD800 && cp <= 0xDFFF) continue;
                text += context[0];
                if (cp > 0xFFFF) {
                    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 that surrogate pairs
                    // don't store. U+1F600 gives 0x7D + 0xD7C0 = 0xD83D, and the low ten bits
                    // 0x200 give 0xDE00.
                    text.push_back(char16_t((cp >> 10) + 0xD7C0));
                    text.push_back(char16_t((cp & 0x3FF) | 0xDC00));
                } else {
                    text.push_back(char16_t(cp));
                }
                text += context[1];
            }
            if (text.empty()) continue;
            char16_t* composed;
            uint32_t count;
            // On success the buffer is the caller's to free. It is copied into nfc first, so it
            // can be released straight away.
            ASSERT_TRUE(QVUnicodeNormalizeNFC(text.data(), uint32_t(text.size()), composed, count));
            std::u16string nfc(composed, count);
            QVMemoryDeallocate(composed);
            for (bool reversed : {false, true}) {
                QVCodepointFilter* chain = QVCodepointFilterCreate(
                    text.data(), uint32_t(text.size()), false, kNormalized, reversed);
                ASSERT_NE(chain, nullptr);
                // Both lists are in reading order, so in the backward pass the composed chain is
                // compared with the reference read backwards too.
                std::vector<uint32_t> ours = Walk(chain), expected = codepoints(nfc, reversed);
                delete chain;
                if (ours != expected) {
                    // Finds the first difference. When one list is the beginning of the other,
                    // this stops at the end of the shorter one.
                    size_t at = 0;
                    while (at < ours.size() && at < expected.size() && ours[at] == expected[at])
                        ++at;
                    ++mismatches;
                    ADD_FAILURE() << std::hex << "block U+" << block << " context "
                                  << (&context - contexts) << (reversed ? " backwards" : "")
                                  << ": code point " << std::dec << at << " differs";
                }
            }
            // The normalised hash must equal the plain hash of the NFC units, so hashing has to
            // compose just as the filters do.
            EXPECT_EQ(QVUnicodeHashText(text.data(), uint32_t(text.size()), kNormalized), Fnv(nfc))
                << std::hex << block;
        }
    }
}

// ---- Case folding against the Unicode data ----------------------------------------------------

// Every code point folds as CaseFolding.txt's simple folding (status C and S) says, in UTF-16
// text; native bytes fold as the code points they stand for.
TEST_F(TextCompareTest, CaselessFoldingMatchesCaseFoldingTxt) {
    std::string path = std::string(ZQ_UNICODE_DATA_DIR) + "/CaseFolding.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing " << path << ": install the unicode-data package";
    std::map<uint32_t, uint32_t> folding;
    std::string line;
    while (std::getline(in, line)) {
        // Skips blank lines and the comment lines of the data file.
        if (line.empty() || line[0] == '#') continue;
        uint32_t code, target;
        char status;
        if (std::sscanf(line.c_str(), "%x; %c; %x;", &code, &status, &target) != 3) continue;
        // The status has to be checked, since a full folding to several code points (status F)
        // still reads three fields, with just the first target in the third. Taking it would fold
        // U+00DF to 's'. The Turkic lines, status T, are dropped here as well.
        if (status == 'C' || status == 'S') folding[code] = target;
    }
    // A cut or nearly empty file would otherwise weaken the test to checking that code points fold
    // to themselves.
    ASSERT_GT(folding.size(), 1000u) << path << " looks truncated";

    // All code points in one text: 1112064 of them, since the 2048 surrogates are left out.
    // Including those would let 0xDBFF and 0xDC00 join into one code point and shift every later
    // position.
    std::u16string all;
    std::vector<uint32_t> expected;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char16_t units[2];
        if (cp > 0xFFFF) {
            units[0] = char16_t((cp >> 10) + 0xD7C0);
            units[1] = char16_t((cp & 0x3FF) | 0xDC00);
            all.append(units, 2);
        } else {
            all.push_back(char16_t(cp));
        }
        auto it = folding.find(cp);
        // A code point that the table doesn't list folds to itself.
        expected.push_back(it == folding.end() ? cp : it->second);
    }
    QVCodepointFilter* chain =
        QVCodepointFilterCreate(all.data(), uint32_t(all.size()), false, kCaseless, false);
    ASSERT_NE(chain, nullptr);
    std::vector<uint32_t> folded = Walk(chain);
    delete chain;
    // Must hold before the lists are compared index by index. Folding replaces one code point with
    // one, so the counts agree.
    ASSERT_EQ(folded.size(), expected.size());
    int mismatches = 0;
    // The index is a position in the walk. From U+E000 on it is 0x800 below the code point,
    // because of the missing surrogates.
    for (size_t i = 0; i < folded.size() && mismatches < 20; ++i)
        if (folded[i] != expected[i]) {
            ++mismatches;
            ADD_FAILURE() << std::hex << "U+" << expected[i] << " position " << i << " folds to U+"
                          << folded[i];
        }

    char bytes[256];
    // Includes byte 0, so the length is passed as 256 and nothing depends on a terminator.
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    chain = QVCodepointFilterCreate(bytes, 256, true, kCaseless, false);
    ASSERT_NE(chain, nullptr);
    std::vector<uint32_t> native = Walk(chain);
    delete chain;
    ASSERT_EQ(native.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // The table is looked up by code point, not by byte: byte 0x80 is looked up as U+20AC.
        uint32_t cp = QVNativeCharToUnicode(char(i));
        auto it = folding.find(cp);
        EXPECT_EQ(native[i], it == folding.end() ? cp : it->second) << std::hex << i;
    }
}

// ---- Wildcards ------------------------------------------------------------------------------

bool Wildcard(const std::u16string& text, const std::u16string& pattern,
              QVStringCompareOption option, bool text_native = false, bool pattern_native = false) {
    // Declared outside the branches so that the pointers taken from them are still valid at the
    // call.
    std::string native_text, native_pattern;
    const void* t = text.data();
    const void* p = pattern.data();
    if (text_native) {
        native_text = *Native(text);
        t = native_text.data();
    }
    if (pattern_native) {
        native_pattern = *Native(pattern);
        p = native_pattern.data();
    }
    // The UTF-16 sizes serve for native storage too, since each unit becomes one byte.
    return QVUnicodeMatchWildcard(t, uint32_t(text.size()), text_native, p,
                                  uint32_t(pattern.size()), pattern_native, option);
}

// The matcher under every storage the text and pattern can take.
void ExpectWildcard(const std::u16string& text, const std::u16string& pattern,
                    QVStringCompareOption option, bool expected) {
    bool text_can = Native(text).has_value(), pattern_can = Native(pattern).has_value();
    for (int kinds = 0; kinds < 4; ++kinds) {
        // Bit 0 makes the text native and bit 1 the pattern: 0 is both in UTF-16, 3 is both
        // native. Combinations that need a missing native form are skipped, and 0 remains for any
        // text.
        bool tn = kinds & 1, pn = kinds & 2;
        if ((tn && !text_can) || (pn && !pattern_can)) continue;
        EXPECT_EQ(Wildcard(text, pattern, option, tn, pn), expected)
            << "storages " << kinds << " option " << option;
    }
}

// Decodes one field of wildcards.txt. A backslash pair is a backslash, 'u' takes four hex digits
// and any other letter eight. Each escape is expected to be complete.
std::u16string Unescape(const std::string& field) {
    std::u16string out;
    // Fields are split at white space, so an empty string can't be written as nothing. It has this
    // spelling of its own, recognised only as the whole field.
    if (field == "\\e") return out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            // The cast through uint8_t keeps a byte of 0x80 or more from being sign-extended into
            // a unit such as 0xFF80.
            out.push_back(char16_t(uint8_t(field[i])));
            continue;
        }
        char kind = field[++i];
        if (kind == '\\') {
            out.push_back(u'\\');
            continue;
        }
        size_t digits = kind == 'u' ? 4 : 8;
        uint32_t cp = std::stoul(field.substr(i + 1, digits), nullptr, 16);
        // Leaves i on the last digit, and the loop's increment moves past it. For an escape at 0
        // with four digits, i is 1 at the letter, becomes 5 here and 6 for the next pass.
        i += digits;
        if (cp > 0xFFFF) {
            out.push_back(char16_t((cp >> 10) + 0xD7C0));
            out.push_back(char16_t((cp & 0x3FF) | 0xDC00));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

TEST_F(TextCompareTest, WildcardEdgeCases) {
    struct Case {
        // The pattern comes first in these rows, while the matcher and ExpectWildcard take the
        // text first.
        std::u16string pattern, text;
        QVStringCompareOption option;
        bool matches;
    };
    const Case cases[] = {
        {u"a*c", u"abc", kExact, true},
        {u"a*c", u"ac", kExact, true},
        {u"a*c", u"abcd", kExact, false},
        {u"*", u"", kExact, true},
        {u"a?c", u"ac", kExact, false},
        {u"[a-c]x", u"bx", kExact, true},
        {u"[!a-c]x", u"bx", kExact, false},
        {u"[!a-c]x", u"dx", kExact, true},
        {u"[]a]", u"]", kExact, true},
        {u"a[bc", u"abc", kExact, false},
        {u"a[bc", u"a[bc", kExact, false},
        {u"A*", u"abc", kCaseless, true},
        {u"A*", u"abc", kExact, false},
        {u"[A-C]X", u"bx", kCaseless, true},
        {u"[!A-C]X", u"bx", kCaselessNormalized, false},
        {u"caf\u00E9", u"cafe\u0301", kNormalized, true},
        {u"caf\u00E9", u"cafe\u0301", kExact, false},
        {u"caf?", u"cafe\u0301", kNormalized, true},
        {u"caf?", u"cafe\u0301", kExact, false},
        {u"caf??", u"cafe\u0301", kExact, true},
        {u"CAF[\u00C9]", u"cafe\u0301", kCaselessNormalized, true},
        {u"\u0160*", u"\u0161koda", kCaseless, true},
        {u"*\u20AC", u"10 \u20AC", kExact, true},
        {u"?", u"\U0001F600", kExact, true},
        {u"[\U0001F600-\U0001F64F]", u"\U0001F610", kExact, true},
        // A NUL in the pattern ends it and asks for a NUL in the text at that place.
        {std::u16string(u"a\0", 2), std::u16string(u"a\0zz", 4), kExact, true},
        {std::u16string(u"a\0", 2), u"a", kExact, false},
        {std::u16string(u"a\0b", 3), std::u16string(u"a\0c", 3), kExact, true},
        {std::u16string(u"[a\0]", 4), u"a", kExact, false},  // the set never closes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ExpectWildcard(c.text, c.pattern, c.option, c.matches);
    }
}

// The cases of tests/data/textcompare/wildcards.txt, whose answers are fnmatch.fnmatchcase's.
// Python's fnmatch reads a "[" that no "]" closes as a literal "[", where this matcher fails the
// whole pattern; and a NUL is an ordinary character to it, where here it ends the pattern.
TEST_F(TextCompareTest, WildcardsAgreeWithFnmatch) {
    // The field ours is this matcher's answer, which must be the opposite of the one in the file.
    struct Difference {
        std::u16string pattern, text;
        bool ours;
    };
    const Difference differences[] = {
        {u"a[bc", u"a[bc", false},
        {u"[", u"[", false},
        {u"[]", u"[]", false},
        {u"*[", u"x[", false},
        {u"[!", u"[!", false},
        {std::u16string(u"a\0", 2), std::u16string(u"a\0bc", 4), true},
        {std::u16string(u"*\0", 2), std::u16string(u"xy\0z", 4), true},
    };
    std::string path = std::string(ZQ_TEST_DATA_DIR) + "/textcompare/wildcards.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing " << path << " (run scripts/gen_textcompare_reference.py)";
    std::string line;
    int cases = 0, differing = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string pattern_field, text_field;
        int python;
        ASSERT_TRUE(fields >> pattern_field >> text_field >> python) << line;
        // Each line is a pattern, a text and a number, where anything but 0 means that Python
        // found a match.
        std::u16string pattern = Unescape(pattern_field), text = Unescape(text_field);
        bool expected = python != 0;
        for (const Difference& d : differences)
            if (d.pattern == pattern && d.text == text) {
                // Confirms that the two still disagree before the expectation is replaced, so a
                // listed row that has become the same answer is reported.
                EXPECT_NE(d.ours, expected) << "no longer differs: " << line;
                expected = d.ours;
                ++differing;
            }
        SCOPED_TRACE(line);
        // The option is kExact because fnmatchcase doesn't fold case.
        ExpectWildcard(text, pattern, kExact, expected);
        ++cases;
    }
    // The count must match the list exactly: a listed row missing from the file, or one that
    // stands in it twice, fails here.
    EXPECT_EQ(differing, int(std::size(differences))) << "a listed difference is not in " << path;
    // A file holding nothing but comments would otherwise pass without a single check.
    EXPECT_GT(cases, 0);
}

// The matcher as first described: recursive, trying every place a star could end. Exponential
// on bad patterns, so only for short generated ones.
bool ReferenceMatch(const uint32_t* p, size_t pn, const uint32_t* t, size_t tn) {
    // i walks the pattern and j the text. Both move forward only; trying other places for a star
    // is left to the recursion.
    size_t i = 0, j = 0;
    while (i < pn) {
        uint32_t c = p[i];
        if (c == '*') {
            // A run of stars means the same as one, so it is skipped as a whole. A run at the end
            // of the pattern accepts what is left of the text, even nothing.
            while (i < pn && p[i] == '*')
                ++i;
            if (i == pn) return true;
            uint32_t next = p[i];
            // Tries the rest of the pattern at each place where its first element could match; "?"
            // and "[" may match anywhere, so they are tried everywhere. The end of the text
            // needn't be tried: what follows the star needs at least one code point, so "*b" fails
            // on an empty text.
            for (; j < tn; ++j)
                if ((t[j] == next || next == '?' || next == '[') &&
                    ReferenceMatch(p + i, pn - i, t + j, tn - j))
                    return true;
            return false;
        }
        // What remains of the pattern needs a code point, and the text has none left.
        if (j == tn) return false;
        // A NUL ends the pattern here. Whatever follows it in the pattern or the text is ignored,
        // so "a\0b" matches "a\0c".
        if (c == 0) return t[j] == 0;
        if (c == '?') {
            ++i, ++j;
            continue;
        }
        if (c == '[') {
            ++i;
            bool negated = i < pn && p[i] == '!';
            if (negated) ++i;
            bool member = false;
            // Reads the whole set even after a member has matched, since i has to end up past the
            // closing bracket. The first flag lets a "]" in the first place, also after "!", count
            // as a member.
            for (bool first = true;; first = false) {
                // A set that meets the end of the pattern or a NUL before its "]" fails the whole
                // match.
                if (i >= pn || p[i] == 0) return false;
                if (p[i] == ']' && !first) {
                    ++i;
                    break;
                }
                // A "-" makes a range only with an end after it: in "[a-]" it is an ordinary
                // member. A range whose ends are reversed, such as "c-a", contains nothing.
                if (i + 2 < pn && p[i + 1] == '-' && p[i + 2] != ']' && p[i + 2] != 0) {
                    member = member || (p[i] <= t[j] && t[j] <= p[i + 2]);
                    i += 3;
                } else {
                    member = member || p[i] == t[j];
                    ++i;
                }
            }
            // Fails for a member of a negated set and for a non-member of a plain one. For
            // "[!a-c]" and 'd', member is false and negated is true, so the match goes on.
            if (member == negated) return false;
            ++j;
            continue;
        }
        if (c != t[j]) return false;
        ++i, ++j;
    }
    // The pattern has to cover the whole text: "a*c" fails on "abcd".
    return j == tn;
}

TEST_F(TextCompareTest, WildcardsAgreeWithTheRecursiveMatcher) {
    std::mt19937 random(1221);
    // The star is listed twice so that it comes up more often than the others. Both alphabets
    // include 0, which brings in the rule that a NUL ends the pattern.
    const char16_t pattern_alphabet[] = {u'a', u'b', u'*', u'*', u'?', u'[',
                                         u']', u'!', u'-', u'c', u'A', 0};
    const char16_t text_alphabet[] = {u'a', u'b', u'c', u']', u'-', u'!', u'B', 0};
    for (int round = 0; round < 30000; ++round) {
        std::u16string pattern, text;
        // Patterns have 0 to 8 units and texts 0 to 10, short enough for the recursive matcher.
        for (size_t n = random() % 9; n > 0; --n)
            pattern.push_back(pattern_alphabet[random() % std::size(pattern_alphabet)]);
        for (size_t n = random() % 11; n > 0; --n)
            text.push_back(text_alphabet[random() % std::size(text_alphabet)]);
        for (QVStringCompareOption option : {kExact, kCaseless}) {
            auto codepoints = [&](const std::u16string& s) {
                std::vector<uint32_t> out;
                // Folding ASCII capitals is enough, as the alphabets hold no other letters. The
                // special characters of a pattern are unaffected.
                for (char16_t unit : s)
                    out.push_back(option == kCaseless && unit >= 'A' && unit <= 'Z' ? unit + 32
                                                                                    : unit);
                return out;
            };
            std::vector<uint32_t> p = codepoints(pattern), t = codepoints(text);
            bool expected = ReferenceMatch(p.data(), p.size(), t.data(), t.size());
            // Text and pattern are in different storages each round and swap over in the next.
            // ExpectWildcard covers the pairs with the same storage.
            bool native = round % 2 == 0;
            ASSERT_EQ(Wildcard(text, pattern, option, native, !native), expected)
                << "round " << round << " option " << option;
        }
    }
}

// Patterns that make a backtracking matcher try every way to place each star. These finish at
// once; the benchmark times them.
TEST_F(TextCompareTest, WildcardStarsDoNotBacktrack) {
    // Every star can end at thousands of places here, and the missing 'b' would make a
    // backtracking matcher try combinations of them before giving up.
    std::u16string text(20000, u'a');
    std::u16string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += u"*a";
    EXPECT_FALSE(Wildcard(text, pattern + u"*b", kExact));
    // With a 'b' at the end the same pattern matches, so the failure above is due to the missing
    // letter and not to the size of the input.
    EXPECT_TRUE(Wildcard(text + u"b", pattern + u"*b", kExact));
    // The closing star takes the rest of the text, and both strings are native, so that storage is
    // covered as well.
    EXPECT_TRUE(Wildcard(text, pattern + u"*", kCaseless, true, true));
    EXPECT_FALSE(Wildcard(text, u"*a*a*a*a*a*a*a*a*a*a*a*a*b", kCaselessNormalized));
    // After a star, "?" and "[" give no fixed character to look ahead for, so skipping to the next
    // possible place doesn't help. The set contains just 'b', which the text lacks.
    EXPECT_FALSE(Wildcard(text, u"*?*?*?*?*?*?*?*?*?*?*[b]", kExact, true, false));
}

}  // namespace
