// String comparison, search and hashing under the four compare options, on native and UTF-16
// storage alike.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation_fixture.h"

namespace {

using StringCompareTest = FoundationTest;

// The position in this array is the column index of the equal table in the Equality test, so
// reordering it or inserting an option shifts every expected value there: 0 is exact, 1
// normalized, 2 caseless and 3 both together.
constexpr QVStringCompareOption kOptions[] = {kQVStringCompareExact, kQVStringCompareNormalized,
                                              kQVStringCompareCaseless,
                                              kQVStringCompareCaselessNormalized};

// Text in the storage it can have: native when every unit has a native form.
QVStringRef Text(const std::u16string& units) {
    // The reference is handed to the caller, and each use in these tests passes it straight into
    // an Owned. Wide follows the same rule.
    QVStringRef string = nullptr;
    Made(QVStringCreateWithChars(units.data(), units.size(), string));
    return string;
}

// Goes through the Unicode constructor even for units that Text could store natively, so that one
// text can be held in both storages and compared with itself.
QVStringRef Wide(const std::u16string& units) {
    QVStringRef string = nullptr;
    Made(QVStringCreateUnicodeWithChars(units.data(), units.size(), string));
    return string;
}

// One text built through both constructors, so a test can loop over native and wide and expect the
// same answers. When a unit has no native form, as in e followed by U+0301, the native member
// falls back to whatever storage Text gets, and the loop still runs over both.
struct Pair {
    Owned<QVStringRef> native, wide;
    explicit Pair(const std::u16string& units) : native(Text(units)), wide(Wide(units)) {}
};

TEST_F(StringCompareTest, Equality) {
    struct Case {
        std::u16string left, right;
        // Indexed by position in kOptions: {false, true, false, true} means equal under the two
        // normalizing options only.
        bool equal[4];  // by option
    };
    // Case folding here maps one unit to one unit, so the sharp s does not equal SS, while U+00B5,
    // U+039C and U+03BC all meet at U+03BC. The Kelvin sign U+212A equals k only when case is
    // ignored: its canonical form is the capital K, so normalization alone leaves the two
    // different.
    const Case cases[] = {
        {u"\u00E9", u"e\u0301", {false, true, false, true}},
        {u"ABC", u"abc", {false, false, true, true}},
        {u"abc", u"abc", {true, true, true, true}},
        {u"abc", u"abcd", {false, false, false, false}},
        {u"Stra\u00DFe", u"STRASSE", {false, false, false, false}},
        {u"\u00B5", u"\u039C", {false, false, true, true}},
        {u"\u00B5", u"\u03BC", {false, false, true, true}},
        {u"k", u"\u212A", {false, false, true, true}},
        {u"\u00FF", u"\u0178", {false, false, true, true}},
        {u"\u0160", u"\u0161", {false, false, true, true}},
        {u"a", u"", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> left(Text(c.left)), right(Text(c.right));
        Owned<QVStringRef> wide_left(Wide(c.left)), wide_right(Wide(c.right));
        for (int o = 0; o < 4; ++o) {
            QVStringCompareOption option = kOptions[o];
            EXPECT_EQ(QVStringIsEqualTo(left, right, option), c.equal[o]) << o;
            // Swapped operands must give the same answer; the three checks after this one mix the
            // storages, which must not matter either.
            EXPECT_EQ(QVStringIsEqualTo(right, left, option), c.equal[o]) << o;
            EXPECT_EQ(QVStringIsEqualTo(wide_left, right, option), c.equal[o]) << o;
            EXPECT_EQ(QVStringIsEqualTo(left, wide_right, option), c.equal[o]) << o;
            EXPECT_EQ(QVStringIsEqualTo(wide_left, wide_right, option), c.equal[o]) << o;
            // Strings equal under an option must hash alike under that same option, or a table
            // keyed with it would miss them. Nothing is asserted for unequal strings, since
            // different text may share a hash.
            if (c.equal[o]) {
                EXPECT_EQ(QVStringHash(left, option), QVStringHash(right, option)) << o;
                EXPECT_EQ(QVStringHash(wide_left, option), QVStringHash(right, option)) << o;
                EXPECT_EQ(QVStringCompareTo(left, right, option), 0) << o;
            }
        }
    }
    Owned<QVStringRef> empty_mutable;
    ASSERT_TRUE(QVStringCreateMutable(0, empty_mutable.out()));
    // Equality looks at the contents, so a mutable string with nothing in it equals the constant
    // empty one.
    EXPECT_TRUE(QVStringIsEqualTo(kQVEmptyString, empty_mutable, kQVStringCompareExact));
}

TEST_F(StringCompareTest, EqualityToNativeChars) {
    Owned<QVStringRef> native(Text(u"Hello")), wide(Wide(u"Hello"));
    // Holds the decomposed form, two units e and U+0301, in spite of the variable's name. It
    // equals the single byte E9 below only when normalization is on.
    Owned<QVStringRef> composed(Wide(u"e\u0301"));
    for (QVStringRef string : {native.get(), wide.get()}) {
        EXPECT_TRUE(QVStringIsEqualToCString(string, "Hello", kQVStringCompareExact));
        EXPECT_FALSE(QVStringIsEqualToCString(string, "hello", kQVStringCompareExact));
        EXPECT_TRUE(QVStringIsEqualToCString(string, "hello", kQVStringCompareCaseless));
        // Only the first 3 characters count, so this compares Hello with Hel. A matching prefix is
        // not equality.
        EXPECT_TRUE(QVStringIsEqualToNativeChars(string, "Help", 3, kQVStringCompareExact) ==
                    false);
        // Ranges are offset and length: {1, 3} of Hello is ell.
        EXPECT_TRUE(
            QVStringSubstringIsEqualToCString(string, {1, 3}, "ELL", kQVStringCompareCaseless));
        // Offset 5 is the end of the 5-unit string, so the range asks for a unit past it. It is
        // cut down to an empty range and equals zero characters.
        EXPECT_TRUE(
            QVStringSubstringIsEqualToNativeChars(string, {5, 1}, "", 0, kQVStringCompareExact));
    }
    EXPECT_TRUE(QVStringIsEqualToCString(composed, "\xE9", kQVStringCompareNormalized));
    EXPECT_FALSE(QVStringIsEqualToCString(composed, "\xE9", kQVStringCompareExact));
    // A native range of text that is not native as a whole still compares.
    Owned<QVStringRef> mixed(Wide(u"\u03B1bc"));
    EXPECT_TRUE(QVStringSubstringIsEqualToCString(mixed, {1, 2}, "bc", kQVStringCompareExact));
    Owned<QVStringRef> bc(Text(u"bc"));
    EXPECT_TRUE(QVStringSubstringIsEqualTo(mixed, {1, 2}, bc, kQVStringCompareExact));
    // Compares bc with l, ranges of 2 units and 1 unit, so they differ in length as well as
    // content.
    EXPECT_TRUE(QVStringSubstringIsEqualToSubstring(mixed, {1, 2}, native, {2, 1} /* "l" */,
                                                    kQVStringCompareExact) == false);
}

TEST_F(StringCompareTest, Ordering) {
    struct Case {
        std::u16string left, right;
        QVStringCompareOption option;
        int sign;
    };
    // A string that is a prefix of the other sorts first, which puts the empty string before a.
    // The Greek pair has no native form and checks the order of units above that range.
    const Case cases[] = {
        {u"abc", u"abcd", kQVStringCompareExact, -1},
        {u"abcd", u"abc", kQVStringCompareExact, 1},
        {u"ABC", u"abc", kQVStringCompareCaseless, 0},
        {u"abc", u"abd", kQVStringCompareExact, -1},
        {u"b", u"a", kQVStringCompareExact, 1},
        {u"\u03B1", u"\u03B2", kQVStringCompareExact, -1},
        {u"", u"a", kQVStringCompareExact, -1},
    };
    for (const Case& c : cases) {
        Pair l(c.left), r(c.right);
        for (QVStringRef a : {l.native.get(), l.wide.get()})
            for (QVStringRef b : {r.native.get(), r.wide.get()}) {
                int32_t result = QVStringCompareTo(a, b, c.option);
                // Reduces the result to -1, 0 or 1, so the table fixes only the direction of the
                // order and not the size of the returned number.
                EXPECT_EQ((result > 0) - (result < 0), c.sign);
            }
    }
    Owned<QVStringRef> abc(Text(u"abc")), abcd(Text(u"abcd"));
    // Here the value itself is checked, not just its sign.
    EXPECT_EQ(QVStringCompareTo(abc, abcd, kQVStringCompareExact), -1);
}

TEST_F(StringCompareTest, PrefixesAndSuffixes) {
    Pair text(u"e\u0301x"), composed(u"\u00E9");
    // Starts at a value no match below can produce, so a call that fails to write the length is
    // noticed.
    uint32_t matched = 99;
    EXPECT_FALSE(QVStringBeginsWith(text.wide, composed.native, kQVStringCompareExact, nullptr));
    EXPECT_TRUE(
        QVStringBeginsWith(text.wide, composed.native, kQVStringCompareNormalized, &matched));
    // The length counts units of the searched text, not of the prefix: the one-unit U+00E9 covers
    // both e and U+0301.
    EXPECT_EQ(matched, 2u);

    Pair hello(u"Hello World");
    Pair hel(u"HEL"), world(u"world");
    for (QVStringRef s : {hello.native.get(), hello.wide.get()}) {
        for (QVStringRef p : {hel.native.get(), hel.wide.get()}) {
            EXPECT_FALSE(QVStringBeginsWith(s, p, kQVStringCompareExact, nullptr));
            EXPECT_TRUE(QVStringBeginsWith(s, p, kQVStringCompareCaseless, &matched));
            EXPECT_EQ(matched, 3u);
        }
        for (QVStringRef p : {world.native.get(), world.wide.get()}) {
            EXPECT_TRUE(QVStringEndsWith(s, p, kQVStringCompareCaseless, &matched));
            EXPECT_EQ(matched, 5u);
            EXPECT_FALSE(QVStringEndsWith(s, p, kQVStringCompareExact, nullptr));
        }
        EXPECT_TRUE(QVStringBeginsWithCString(s, "Hello", kQVStringCompareExact));
        EXPECT_TRUE(QVStringEndsWithCString(s, "WORLD", kQVStringCompareCaseless));
        // The suffix has 12 characters and the text 11, so it cannot fit.
        EXPECT_FALSE(QVStringEndsWithCString(s, "Hello World!", kQVStringCompareExact));
        uint32_t length = 0;
        // The result says whether the whole prefix matched, while the length reports how far the
        // match got even on failure: H agrees, then e meets E, giving false with length 1. A range
        // length of UINT32_MAX is cut to the end of the string.
        EXPECT_FALSE(
            QVStringSharedPrefix(s, {0, UINT32_MAX}, hel.native, kQVStringCompareExact, length));
        EXPECT_EQ(length, 1u);
        EXPECT_TRUE(
            QVStringSharedPrefix(s, {0, UINT32_MAX}, hel.native, kQVStringCompareCaseless, length));
        EXPECT_EQ(length, 3u);
        // {6, 5} selects World, which matches in full from the back. The next range, {0, 4},
        // selects Hell, whose last letter already differs from d, so the shared length is 0.
        EXPECT_TRUE(QVStringSharedSuffix(s, {6, 5}, world.wide, kQVStringCompareCaseless, length));
        EXPECT_EQ(length, 5u);
        EXPECT_FALSE(QVStringSharedSuffix(s, {0, 4}, world.wide, kQVStringCompareCaseless, length));
        EXPECT_EQ(length, 0u);
    }
}

TEST_F(StringCompareTest, Search) {
    Pair abcabc(u"abcabc"), abc(u"abc"), aa(u"aa"), aaaa(u"aaaa"), upper(u"ABC");
    for (QVStringRef hay : {abcabc.native.get(), abcabc.wide.get()}) {
        for (QVStringRef needle : {abc.native.get(), abc.wide.get()}) {
            uint32_t index = 99;
            // The number bounds where a match may end, not where it may start. With 6 the match at
            // 3 ends exactly at the bound; with 5 it would run past it, so the search falls back
            // to the match at 0.
            EXPECT_TRUE(QVStringLastIndexOf(hay, needle, 6, kQVStringCompareExact, index));
            EXPECT_EQ(index, 3u);
            EXPECT_TRUE(QVStringLastIndexOf(hay, needle, 5, kQVStringCompareExact, index));
            EXPECT_EQ(index, 0u);
            EXPECT_TRUE(QVStringFirstIndexOf(hay, needle, 1, kQVStringCompareExact, index));
            EXPECT_EQ(index, 3u);
            // From index 4 only bc is left, too short to hold the needle.
            EXPECT_FALSE(QVStringFirstIndexOf(hay, needle, 4, kQVStringCompareExact, index));
            // The range {2, 4} covers cabc. The index found is counted from the start of the
            // string, hence 3 and not 1.
            EXPECT_TRUE(QVStringFirstIndexOfStringInRange(hay, needle, {2, 4},
                                                          kQVStringCompareExact, index));
            EXPECT_EQ(index, 3u);
            // The range {1, 4} covers bcab, and both occurrences of abc stick out of it on one
            // side. A match must lie wholly inside the range.
            EXPECT_TRUE(QVStringLastIndexOfStringInRange(hay, needle, {1, 4}, kQVStringCompareExact,
                                                         index) == false);
            EXPECT_EQ(QVStringCount(hay, {0, UINT32_MAX}, needle, kQVStringCompareExact), 2u);
            QVRange found;
            // Occurrences are numbered from 1: the second is at offset 3, and asking for a third
            // fails.
            EXPECT_TRUE(
                QVStringFindNth(hay, {0, UINT32_MAX}, needle, 2, kQVStringCompareExact, found));
            EXPECT_EQ(found.offset, 3u);
            EXPECT_FALSE(
                QVStringFindNth(hay, {0, UINT32_MAX}, needle, 3, kQVStringCompareExact, found));
        }
        for (QVStringRef needle : {upper.native.get(), upper.wide.get()}) {
            EXPECT_FALSE(QVStringContains(hay, needle, kQVStringCompareExact));
            EXPECT_TRUE(QVStringContains(hay, needle, kQVStringCompareCaseless));
            // {1, 5} is bcabc and holds the match at 3 whole; {1, 4} below stops one unit short of
            // it.
            EXPECT_TRUE(
                QVStringSubstringContains(hay, {1, 5}, needle, kQVStringCompareCaselessNormalized));
            EXPECT_FALSE(QVStringSubstringContains(hay, {1, 4}, needle, kQVStringCompareCaseless));
        }
        // An empty needle is reported as not found, both by the containment check and by the index
        // search.
        EXPECT_FALSE(QVStringContains(hay, kQVEmptyString, kQVStringCompareExact));
        uint32_t index;
        EXPECT_FALSE(QVStringFirstIndexOf(hay, kQVEmptyString, 0, kQVStringCompareExact, index));
    }
    // Matches are counted without overlap: after the one at 0 the count resumes at 2, which gives
    // 2 rather than the 3 positions where aa occurs.
    for (QVStringRef hay : {aaaa.native.get(), aaaa.wide.get()})
        for (QVStringRef needle : {aa.native.get(), aa.wide.get()})
            EXPECT_EQ(QVStringCount(hay, {0, UINT32_MAX}, needle, kQVStringCompareExact), 2u);
    // A null haystack gives false instead of failing.
    EXPECT_FALSE(QVStringContains(nullptr, abc.native, kQVStringCompareExact));

    // Under normalisation a match may cover a different length than the needle.
    Pair decomposed(u"xe\u0301y"), e_acute(u"\u00E9");
    QVRange found;
    ASSERT_TRUE(QVStringFind(decomposed.wide, {0, UINT32_MAX}, e_acute.native,
                             kQVStringCompareNormalized, found));
    // In x, e, U+0301, y the match starts at e and takes in the combining mark. Code that used the
    // needle's length of 1 to step over or replace the match would cut the pair in two.
    EXPECT_EQ(found.offset, 1u);
    EXPECT_EQ(found.length, 2u);
    EXPECT_FALSE(QVStringFind(decomposed.wide, {0, UINT32_MAX}, e_acute.native,
                              kQVStringCompareExact, found));
}

TEST_F(StringCompareTest, CharacterSearch) {
    Pair text(u"aBcAbC"), smiley(u"x\U0001F600y\U0001F600");
    for (QVStringRef s : {text.native.get(), text.wide.get()}) {
        uint32_t index;
        EXPECT_TRUE(QVStringFirstIndexOfChar(s, 'A', 0, kQVStringCompareExact, index));
        EXPECT_EQ(index, 3u);
        EXPECT_TRUE(QVStringFirstIndexOfChar(s, 'A', 0, kQVStringCompareCaseless, index));
        EXPECT_EQ(index, 0u);
        // {2, 3} covers cAb, so the lower-case b is found at 4, again counted from the start of
        // the string.
        EXPECT_TRUE(QVStringFirstIndexOfCharInRange(s, 'b', {2, 3}, kQVStringCompareExact, index));
        EXPECT_EQ(index, 4u);
        EXPECT_TRUE(QVStringLastIndexOfChar(s, 'a', 6, kQVStringCompareCaseless, index));
        EXPECT_EQ(index, 3u);
        // The bound is exclusive: with 3, the A at index 3 is out of reach and the a at 0 is the
        // last one left.
        EXPECT_TRUE(QVStringLastIndexOfChar(s, 'a', 3, kQVStringCompareCaseless, index));
        EXPECT_EQ(index, 0u);
        // A character outside the native range is simply absent from native text; the search
        // reports that rather than matching part of it.
        EXPECT_FALSE(QVStringFirstIndexOfChar(s, 0x1F600, 0, kQVStringCompareExact, index));
        EXPECT_EQ(QVStringCountChar(s, {0, UINT32_MAX}, 'c', kQVStringCompareCaseless), 2u);
        EXPECT_EQ(QVStringCountChar(s, {0, UINT32_MAX}, 'c', kQVStringCompareExact), 1u);
    }
    uint32_t index;
    // Each smiley is a surrogate pair, so the text has 6 units: x at 0, a pair at 1, y at 3 and a
    // pair at 4. The search returns the index of the pair's first unit, and the count below takes
    // a pair as one character.
    EXPECT_TRUE(QVStringLastIndexOfChar(smiley.wide, 0x1F600, 6, kQVStringCompareExact, index));
    EXPECT_EQ(index, 4u);
    EXPECT_EQ(QVStringCountChar(smiley.wide, {0, UINT32_MAX}, 0x1F600, kQVStringCompareExact), 2u);
    // Characters without a native form that fold to a native one's fold.
    Pair micro(u"a\u00B5k");
    for (QVStringRef s : {micro.native.get(), micro.wide.get()}) {
        // U+039C has no native form, yet it folds to U+03BC just as the stored U+00B5 does. A
        // search that gave up on native text because the character cannot be converted would miss
        // it. The Kelvin sign finds k in the same way.
        EXPECT_TRUE(QVStringFirstIndexOfChar(s, 0x039C, 0, kQVStringCompareCaseless, index));
        EXPECT_EQ(index, 1u);
        EXPECT_TRUE(QVStringFirstIndexOfChar(s, 0x212A, 0, kQVStringCompareCaseless, index));
        EXPECT_EQ(index, 2u);
        EXPECT_FALSE(QVStringFirstIndexOfChar(s, 0x039C, 0, kQVStringCompareExact, index));
    }
}

TEST_F(StringCompareTest, Wildcards) {
    struct Case {
        std::u16string text, pattern;
        QVStringCompareOption option;
        bool match;
    };
    // The pattern has to cover the whole text: a*c rejects abcd because of the trailing d. The
    // last row checks that ? takes one unit that has no native form.
    const Case cases[] = {
        {u"abc", u"a*c", kQVStringCompareExact, true},
        {u"abcd", u"a*c", kQVStringCompareExact, false},
        {u"bx", u"[a-c]x", kQVStringCompareExact, true},
        {u"abc", u"A*", kQVStringCompareCaseless, true},
        {u"abc", u"A*", kQVStringCompareExact, false},
        {u"\u03B1bc", u"?bc", kQVStringCompareExact, true},
    };
    for (const Case& c : cases) {
        Pair text(c.text), pattern(c.pattern);
        for (QVStringRef t : {text.native.get(), text.wide.get()})
            for (QVStringRef p : {pattern.native.get(), pattern.wide.get()})
                EXPECT_EQ(QVStringWildcardMatch(t, {0, UINT32_MAX}, p, c.option), c.match);
    }
    Pair text(u"xxabcxx"), pattern(u"a?c");
    // {2, 3} selects abc, and the pattern is held against that range alone, so the surrounding x
    // units do not spoil the match.
    EXPECT_TRUE(QVStringWildcardMatch(text.native, {2, 3}, pattern.native, kQVStringCompareExact));
}

TEST_F(StringCompareTest, Hashes) {
    // This is the FNV-1a starting value, which remains unchanged because the empty string feeds in
    // no bytes.
    EXPECT_EQ(QVStringHash(kQVEmptyString, kQVStringCompareExact), 0x811C9DC5u);
    Pair text(u"Hello \u00E9\u20AC");
    for (QVStringCompareOption option : kOptions)
        EXPECT_EQ(QVStringHash(text.native, option), QVStringHash(text.wide, option));
    // Hashes over the text's UTF-16 form.
    EXPECT_EQ(QVStringHash(text.native, kQVStringCompareExact),
              QVHashChars(u"Hello \u00E9\u20AC", 8));
    Pair upper(u"HELLO \u00C9\u20AC");
    EXPECT_EQ(QVStringHash(upper.native, kQVStringCompareCaseless),
              QVStringHash(text.wide, kQVStringCompareCaseless));
    // FNV-1a over the UTF-16 bytes, low byte first, whatever the units' high bytes are.
    auto reference = [](std::u16string_view units) {
        uint32_t h = 0x811C9DC5u;
        for (char16_t unit : units)
            for (uint32_t byte : {uint32_t(unit & 0xFF), uint32_t(unit >> 8)})
                h = (h ^ byte) * 16777619u;
        return h;
    };
    for (std::u16string_view units : {u"a", u"\u00FF\u0100", u"\u20ACx", u"Hello \u00E9\u20AC"})
        EXPECT_EQ(QVHashChars(units.data(), units.size()), reference(units));
    EXPECT_EQ(QVStringHash(text.native, kQVStringCompareExact), reference(u"Hello \u00E9\u20AC"));
    // Folded, the micro sign becomes a unit above the native range.
    Pair micro(u"\u00B5m"), mu(u"\u03BCm");
    EXPECT_EQ(QVStringHash(micro.native, kQVStringCompareCaseless),
              QVStringHash(mu.wide, kQVStringCompareCaseless));
}

// Native characters hash as the string of their UTF-16 form does, whatever their number and
// wherever a character that folds above the native range (the micro sign) or stands for such a
// unit (the euro sign) falls among them.
TEST_F(StringCompareTest, NativeCharsHashAsTheirStrings) {
    const std::u16string kSpecials[] = {u"\u00B5", u"\u20AC", u"\u00C9"};
    // Runs up to 9 because the literal below has 9 units, and the constructor takes the first
    // length of them.
    for (size_t length = 0; length <= 9; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            for (const std::u16string& special : kSpecials) {
                std::u16string units(u"AbCdEfGhI", length);
                // When at equals length nothing is replaced, so plain letters are covered too, and
                // so is the empty text.
                if (at < length) units[at] = special[0];
                Owned<QVStringRef> native, wide;
                std::string bytes;
                for (char16_t unit : units) {
                    char byte;
                    // The raw bytes are built one by one, since the hash under test takes
                    // characters and a count rather than a string. Each unit must have a native
                    // form, or the byte sequence would not stand for the same text.
                    ASSERT_TRUE(QVNativeCharFromUnicode(unit, byte));
                    bytes.push_back(byte);
                }
                ASSERT_TRUE(
                    QVStringCreateWithNativeChars(bytes.data(), bytes.size(), native.out()));
                ASSERT_TRUE(QVStringCreateUnicodeWithChars(units.data(), units.size(), wide.out()));
                for (QVStringCompareOption option : kOptions)
                    EXPECT_EQ(QVNativeCharsHash(bytes.data(), bytes.size(), option),
                              QVStringHash(wide, option))
                        << length << " " << at << " " << option;
            }
        }
    }
}

// Every native byte against its UTF-16 form, under every option.
TEST_F(StringCompareTest, AllNativeBytesMatchTheirUnicodeForms) {
    // The counter is an int because a char could not reach 256 and end the loop.
    for (int b = 0; b < 256; ++b) {
        char byte = char(b);
        char16_t unit = QVNativeCharToUnicode(byte);
        // The byte under test sits between two others, so the comparison has to carry on past it.
        // Lengths are passed as 3 throughout, so a zero byte does not end the text early.
        std::u16string units = {u'<', unit, u'>'};
        Owned<QVStringRef> native, wide;
        char bytes[] = {'<', byte, '>'};
        ASSERT_TRUE(QVStringCreateWithNativeChars(bytes, 3, native.out()));
        ASSERT_TRUE(QVStringCreateUnicodeWithChars(units.data(), 3, wide.out()));
        // Without this the checks below could compare two wide strings and prove nothing about
        // native storage.
        ASSERT_TRUE(QVStringIsNative(native));
        for (QVStringCompareOption option : kOptions) {
            EXPECT_TRUE(QVStringIsEqualTo(native, wide, option)) << b << " " << option;
            EXPECT_EQ(QVStringCompareTo(native, wide, option), 0) << b << " " << option;
            EXPECT_EQ(QVStringHash(native, option), QVStringHash(wide, option))
                << b << " " << option;
            uint32_t a = 0, c = 0;
            EXPECT_TRUE(QVStringFirstIndexOfChar(native, unit, 0, option, a)) << b;
            EXPECT_TRUE(QVStringFirstIndexOfChar(wide, unit, 0, option, c)) << b;
            // The two positions are compared with each other and not with 1, because when the byte
            // is itself the opening bracket the first match is at 0.
            EXPECT_EQ(a, c) << b << " " << option;
        }
    }
}

// Random text made of letters of both cases, native letters with and without a UTF-16 twin
// under folding, combining marks and characters without a native form.
std::u16string RandomText(std::mt19937& random, bool native_only) {
    static const char16_t kNative[] = {u'a',   u'B',   u'z',   u'Z',   0x00E9,
                                       0x00C9, 0x00B5, 0x00DF, 0x00FF, 0x0178,
                                       0x0160, 0x20AC, u' ',   u'1',   0x0081};
    static const char16_t kOther[] = {0x03B1, 0x0391, 0x039C, 0x03BC, 0x0301, 0x212A, 0x0100};
    std::uniform_int_distribution<int> length(0, 8);
    // The distribution includes both ends, so the upper bound is the last valid index, one less
    // than the size.
    std::uniform_int_distribution<int> native_pick(0, int(std::size(kNative)) - 1);
    std::uniform_int_distribution<int> other_pick(0, int(std::size(kOther)) - 1);
    std::uniform_int_distribution<int> which(0, 4);
    std::u16string text;
    for (int n = length(random); n > 0; --n) {
        // One pick in five comes from kOther unless only native text is wanted. In that case the
        // draw from which is skipped, so the two modes use up the generator at different rates.
        if (!native_only && which(random) == 0)
            text.push_back(kOther[other_pick(random)]);
        else
            text.push_back(kNative[native_pick(random)]);
    }
    return text;
}

TEST_F(StringCompareTest, NativeAndUnicodeFormsBehaveAlike) {
    // The seed is fixed so that a failing round can be reproduced by running the test again.
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        std::u16string hay_units = RandomText(random, true);
        // Even rounds let the needle hold characters without a native form, while odd rounds keep
        // it native. The haystack is native in all of them, so hay.native and hay.wide can differ
        // in storage.
        std::u16string needle_units = RandomText(random, round % 2 == 0);
        // A needle of at most 3 units turns up in a haystack of at most 8 often enough to exercise
        // successful searches. No surrogates are generated, so the cut cannot split a pair.
        if (needle_units.size() > 3) needle_units.resize(3);
        Pair hay(hay_units), needle(needle_units);
        for (QVStringCompareOption option : kOptions) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " option " << option);
            EXPECT_TRUE(QVStringIsEqualTo(hay.native, hay.wide, option));
            EXPECT_EQ(QVStringHash(hay.native, option), QVStringHash(hay.wide, option));
            bool equal = QVStringIsEqualTo(hay.native, needle.native, option);
            EXPECT_EQ(QVStringIsEqualTo(hay.wide, needle.native, option), equal);
            EXPECT_EQ(QVStringIsEqualTo(hay.native, needle.wide, option), equal);
            EXPECT_EQ(QVStringIsEqualTo(hay.wide, needle.wide, option), equal);
            if (equal) {
                EXPECT_EQ(QVStringHash(hay.wide, option), QVStringHash(needle.native, option));
            }
            QVStringRef needles[] = {needle.native, needle.wide};
            QVStringRef hays[] = {hay.native, hay.wide};
            // The answers for wide text in wide text serve as the baseline; the loops below repeat
            // each search for all four storage combinations and expect the same. This shows that
            // the storages agree, while the right answers themselves are set by the tests with
            // fixed cases.
            bool contains = QVStringContains(hay.wide, needle.wide, option);
            uint32_t count = QVStringCount(hay.wide, {0, UINT32_MAX}, needle.wide, option);
            uint32_t first = UINT32_MAX, last = UINT32_MAX;
            bool has_first = QVStringFirstIndexOf(hay.wide, needle.wide, 0, option, first);
            bool has_last = QVStringLastIndexOf(hay.wide, needle.wide, UINT32_MAX, option, last);
            for (QVStringRef h : hays)
                for (QVStringRef n : needles) {
                    EXPECT_EQ(QVStringContains(h, n, option), contains);
                    EXPECT_EQ(QVStringCount(h, {0, UINT32_MAX}, n, option), count);
                    uint32_t index = UINT32_MAX;
                    EXPECT_EQ(QVStringFirstIndexOf(h, n, 0, option, index), has_first);
                    // The index is compared only after a successful search, so nothing is required
                    // of its value after a failed one.
                    if (has_first) {
                        EXPECT_EQ(index, first);
                    }
                    EXPECT_EQ(QVStringLastIndexOf(h, n, UINT32_MAX, option, index), has_last);
                    if (has_last) {
                        EXPECT_EQ(index, last);
                    }
                    uint32_t matched_h = 0, matched_w = 0;
                    EXPECT_EQ(QVStringBeginsWith(h, n, option, &matched_h),
                              QVStringBeginsWith(hay.wide, needle.wide, option, &matched_w));
                    // Both lengths start at 0 and are compared even when the prefix does not
                    // match, so a failed call must leave the same value for either storage. The
                    // range found below is treated the same way.
                    EXPECT_EQ(matched_h, matched_w);
                    QVRange found_h = {0, 0}, found_w = {0, 0};
                    EXPECT_EQ(
                        QVStringFind(h, {0, UINT32_MAX}, n, option, found_h),
                        QVStringFind(hay.wide, {0, UINT32_MAX}, needle.wide, option, found_w));
                    EXPECT_EQ(found_h.offset, found_w.offset);
                    EXPECT_EQ(found_h.length, found_w.length);
                }
            // Every character of the needle, searched for alone.
            for (char16_t unit : needle_units) {
                uint32_t in_native = UINT32_MAX, in_wide = UINT32_MAX;
                EXPECT_EQ(QVStringFirstIndexOfChar(hay.native, unit, 0, option, in_native),
                          QVStringFirstIndexOfChar(hay.wide, unit, 0, option, in_wide))
                    << int(unit);
                // Compared whether or not the character was found, so a failed search must also
                // leave both outputs alike.
                EXPECT_EQ(in_native, in_wide) << int(unit);
                EXPECT_EQ(QVStringLastIndexOfChar(hay.native, unit, UINT32_MAX, option, in_native),
                          QVStringLastIndexOfChar(hay.wide, unit, UINT32_MAX, option, in_wide))
                    << int(unit);
                EXPECT_EQ(in_native, in_wide) << int(unit);
                EXPECT_EQ(QVStringCountChar(hay.native, {0, UINT32_MAX}, unit, option),
                          QVStringCountChar(hay.wide, {0, UINT32_MAX}, unit, option))
                    << int(unit);
            }
        }
    }
}

}  // namespace
