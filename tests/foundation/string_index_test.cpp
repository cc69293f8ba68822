// Index mapping between code units and code points, characters, true words and sentences, the
// character boundary walks, surrogates and the left-to-right test.
#include "foundation/string_index.h"

#include <string>
#include <utility>
#include <vector>

#include "foundation/locale.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

class StringIndexTest : public FoundationTest {};

// Used as a length meaning "to the end". With an offset above 0, offset plus length no longer fits
// in 32 bits, so cases such as {1, kAll} also check that the end does not wrap around.
constexpr uint32_t kAll = UINT32_MAX;

// UTF-16 storage whatever the text (the walks only run over UTF-16 text).
QVStringRef Unicode(const std::u16string& text) {
    // The caller owns the returned string; the tests hand it straight to an Owned.
    QVStringRef string = nullptr;
    Made(QVStringCreateUnicodeWithChars(text.data(), text.size(), string));
    return string;
}

// The counterpart of Unicode: the text is kept in native form, one byte per unit. The caller owns
// the result here as well.
QVStringRef Native(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

// Ranges compare as {offset, length} pairs.
std::pair<uint32_t, uint32_t> P(QVRange range) {
    return {range.offset, range.length};
}

using Mapper = bool (*)(QVStringRef, QVRange, QVRange&);

// One call and its outcome. The expected range counts only when ok is true, so failing cases leave
// it as {}.
struct MapCase {
    const char* what;
    Mapper map;
    QVRange range;
    bool ok;
    QVRange expected;
};

void Check(QVStringRef string, const MapCase& c) {
    // 77 appears in no expected range, so a mapper that returns true without writing its result is
    // caught.
    QVRange result{77, 77};
    bool ok = c.map(string, c.range, result);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (ok && c.ok) {
        EXPECT_EQ(P(result), P(c.expected)) << c.what;
    }
}

const std::u16string kTwoFaces = u"\U0001F600\U0001F600a";  // 5 units, 3 code points
const std::u16string kAcute = u"e\u0301x";                  // 3 units, 2 characters

// The code points of kTwoFaces start at units 0, 2 and 4. Mapping {2, 1} therefore gives {4, 1},
// and any start or end past the last code point is clamped to unit 5.
TEST_F(StringIndexTest, CodepointIndices) {
    Owned<QVStringRef> faces(Unicode(kTwoFaces));
    // Unmapping rounds both ends of a unit range up to the next code point: {1, 1} runs from unit
    // 1 to unit 2, both of which become index 1, giving {1, 0}. Unlike mapping, it fails when the
    // range ends past the text.
    const MapCase cases[] = {
        {"third code point", QVStringMapCodepointIndices, {2, 1}, true, {4, 1}},
        {"second code point", QVStringMapCodepointIndices, {1, 1}, true, {2, 2}},
        {"all", QVStringMapCodepointIndices, {0, kAll}, true, {0, 5}},
        {"start at the end", QVStringMapCodepointIndices, {3, 1}, true, {5, 0}},
        {"start beyond the end", QVStringMapCodepointIndices, {9, 1}, true, {5, 0}},
        {"end beyond the end", QVStringMapCodepointIndices, {1, 9}, true, {2, 3}},
        {"empty", QVStringMapCodepointIndices, {1, 0}, true, {2, 0}},
        {"unmap two", QVStringUnmapCodepointIndices, {2, 3}, true, {1, 2}},
        {"unmap all", QVStringUnmapCodepointIndices, {0, 5}, true, {0, 3}},
        {"unmap from inside a pair", QVStringUnmapCodepointIndices, {1, 1}, true, {1, 0}},
        {"unmap the end", QVStringUnmapCodepointIndices, {5, 0}, true, {3, 0}},
        {"unmap beyond the end", QVStringUnmapCodepointIndices, {2, 4}, false, {}},
        {"unmap far beyond the end", QVStringUnmapCodepointIndices, {0, kAll}, false, {}},
    };
    for (const MapCase& c : cases)
        Check(faces, c);
}

// Text whose facts say a code point is a code unit only has its range clamped; text with no
// native form is walked unit by unit (each lone surrogate is a code point of its own).
TEST_F(StringIndexTest, CodepointIndicesWithoutPairs) {
    Owned<QVStringRef> native(Native("abc"));
    // The same letters in UTF-16 storage must behave like the native string, since what matters is
    // the text and not how it is stored.
    Owned<QVStringRef> wide_native(Unicode(u"abc"));
    Owned<QVStringRef> greek(Unicode(u"\u03B1\u03B2\u03B3"));
    // The literal is split because "b" is a hex digit and would otherwise become part of the
    // \xD800 escape. The letter between the two surrogates keeps them from forming a pair.
    Owned<QVStringRef> lone(
        Unicode(u"a\xD800"
                u"b\xDC00"));
    // Here unmapping clamps as well: {2, 10} over three units gives {2, 1}, where the walked texts
    // report failure.
    const MapCase clamped[] = {
        {"map", QVStringMapCodepointIndices, {1, 2}, true, {1, 2}},
        {"map beyond", QVStringMapCodepointIndices, {5, 1}, true, {3, 0}},
        {"unmap beyond is clamped", QVStringUnmapCodepointIndices, {2, 10}, true, {2, 1}},
    };
    for (const MapCase& c : clamped) {
        Check(native, c);
        Check(wide_native, c);
    }
    Check(greek, {"Greek map", QVStringMapCodepointIndices, {1, 5}, true, {1, 2}});
    Check(greek, {"Greek unmap", QVStringUnmapCodepointIndices, {1, 2}, true, {1, 2}});
    // The range ends at unit 4 of a three-unit text. Greek has no native form, so it is walked and
    // the overrun is an error.
    Check(greek, {"Greek unmap beyond", QVStringUnmapCodepointIndices, {1, 3}, false, {}});
    Check(lone, {"lone surrogates map", QVStringMapCodepointIndices, {1, 2}, true, {1, 2}});
    Check(lone, {"lone surrogates unmap", QVStringUnmapCodepointIndices, {0, 4}, true, {0, 4}});
}

// The characters of kAcute cover units 0 to 2 and 2 to 3, because the accent belongs to the "e".
// Character 1 thus maps to {2, 1}.
TEST_F(StringIndexTest, GraphemeIndices) {
    Owned<QVStringRef> acute(Unicode(kAcute));
    // Unmapping rounds up as it does for code points: {1, 2} starts inside the first character, so
    // it gives {1, 1}. A range past the end is clamped here and does not fail.
    const MapCase cases[] = {
        {"second character", QVStringMapGraphemeIndices, {1, 1}, true, {2, 1}},
        {"first character", QVStringMapGraphemeIndices, {0, 1}, true, {0, 2}},
        {"all", QVStringMapGraphemeIndices, {0, kAll}, true, {0, 3}},
        {"start beyond the end", QVStringMapGraphemeIndices, {10, 2}, true, {3, 0}},
        {"start at the end", QVStringMapGraphemeIndices, {2, 1}, true, {3, 0}},
        {"end beyond the end", QVStringMapGraphemeIndices, {1, kAll}, true, {2, 1}},
        {"empty", QVStringMapGraphemeIndices, {1, 0}, true, {2, 0}},
        {"unmap all", QVStringUnmapGraphemeIndices, {0, 3}, true, {0, 2}},
        {"unmap from inside a character", QVStringUnmapGraphemeIndices, {1, 2}, true, {1, 1}},
        {"unmap the last", QVStringUnmapGraphemeIndices, {2, 1}, true, {1, 1}},
        {"unmap beyond is clamped", QVStringUnmapGraphemeIndices, {2, 9}, true, {1, 1}},
    };
    for (const MapCase& c : cases)
        Check(acute, c);

    // A surrogate pair with a combining mark is one character.
    Owned<QVStringRef> face(Unicode(u"\U0001F600\u0301a"));
    Check(face, {"pair and mark", QVStringMapGraphemeIndices, {0, 1}, true, {0, 3}});
    Check(face, {"after pair and mark", QVStringMapGraphemeIndices, {1, 1}, true, {3, 1}});
    // Units 1 to 4 start inside the three-unit character and end after the "a", so only the "a" is
    // counted.
    Check(face, {"unmap from inside the pair", QVStringUnmapGraphemeIndices, {1, 3}, true, {1, 1}});
}

TEST_F(StringIndexTest, NativeTextHasACharacterPerUnit) {
    Owned<QVStringRef> native(Native("caf\xE9"));
    const MapCase cases[] = {
        {"map", QVStringMapGraphemeIndices, {1, 2}, true, {1, 2}},
        {"map beyond", QVStringMapGraphemeIndices, {7, 2}, true, {4, 0}},
        {"unmap", QVStringUnmapGraphemeIndices, {3, 9}, true, {3, 1}},
    };
    for (const MapCase& c : cases)
        Check(native, c);
    // The text has four units, so index 4 is its end and 5 lies beyond it; both count as
    // boundaries.
    for (uint32_t i = 0; i <= 5; ++i)
        EXPECT_TRUE(QVStringIsGraphemeClusterBoundary(native, i)) << i;
    EXPECT_EQ(QVStringNextGraphemeClusterBoundary(native, 0), 1);
    // The end of the text is not reported as a next boundary. From the last character the walk
    // gives -1, not 4, so a caller must handle the tail itself.
    EXPECT_EQ(QVStringNextGraphemeClusterBoundary(native, 3), -1);
    EXPECT_EQ(QVStringPreviousGraphemeClusterBoundary(native, 3), 2);
    EXPECT_EQ(QVStringPreviousGraphemeClusterBoundary(native, 0), -1);
    EXPECT_EQ(QVStringCountGraphemes(native, QVRange{1, kAll}), 3u);
}

TEST_F(StringIndexTest, GraphemeBoundaries) {
    struct Case {
        std::u16string text;
        uint32_t index;
        bool is_boundary;
        int32_t next, previous;
    };
    const std::u16string kFaceAcute = u"\U0001F600\u0301a";  // units: pair, mark, a
    // The combining character is itself a surrogate pair, so a walk has to decode both halves, in
    // either direction, before it can tell that the "a" continues.
    const std::u16string kStem = u"a\U0001D165b";            // a, combining stem (a pair), b
    // The next boundary is -1 once no further character starts before the end. Walking back from
    // an index past the end begins at the end, so 9 gives the same answer as 3 for kAcute.
    const Case cases[] = {
        {kAcute, 0, true, 2, -1},
        {kAcute, 1, false, 2, 0},
        {kAcute, 2, true, -1, 0},
        {kAcute, 3, true, -1, 2},
        {kAcute, 9, true, -1, 2},
        {kFaceAcute, 1, false, 3, 0},
        {kFaceAcute, 2, false, 3, 0},
        {kFaceAcute, 3, true, -1, 0},
        {kStem, 1, false, 3, 0},
        {kStem, 2, false, 3, 0},
        {kStem, 3, true, -1, 0},
        {u"\xDC00"
         u"a",
         1, true, -1, 0},  // a lone surrogate is a character
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Unicode(c.text));
        EXPECT_EQ(QVStringIsGraphemeClusterBoundary(string, c.index), c.is_boundary) << c.index;
        EXPECT_EQ(QVStringNextGraphemeClusterBoundary(string, c.index), c.next) << c.index;
        EXPECT_EQ(QVStringPreviousGraphemeClusterBoundary(string, c.index), c.previous) << c.index;
    }
    Owned<QVStringRef> face(Unicode(kFaceAcute));
    EXPECT_EQ(QVStringCountGraphemes(face, QVRange{0, kAll}), 2u);
    // Counting from unit 1 skips the rest of the character it lands in and finds the "a" alone.
    // The range {1, 1} stays inside that character and counts nothing.
    EXPECT_EQ(QVStringCountGraphemes(face, QVRange{1, kAll}), 1u);
    EXPECT_EQ(QVStringCountGraphemes(face, QVRange{1, 1}), 0u);
}

// Code points start at units 0, 1, 2 and 4, characters at 0, 2 and 4, so the same {1, 2} maps to a
// different range for each unit code.
TEST_F(StringIndexTest, MapByUnitCode) {
    Owned<QVStringRef> text(Unicode(u"e\u0301\U0001F600x"));  // units e, mark, pair, x
    struct Case {
        uint32_t unit;
        QVRange range, mapped, unmapped;
    };
    // Each range is used in both directions, first as indices to map and then as units to unmap.
    // For characters, {1, 2} maps to {2, 3}; as units 1 to 3 both ends round up, to characters 1
    // and 2, which gives {1, 1}.
    const Case cases[] = {
        {kQVStringIndexCodeunits, {1, 2}, {1, 2}, {1, 2}},
        {kQVStringIndexCodeunits, {3, 9}, {3, 2}, {3, 2}},
        {kQVStringIndexCodepoints, {1, 2}, {1, 3}, {1, 2}},
        {kQVStringIndexGraphemes, {1, 2}, {2, 3}, {1, 1}},
        {7, {1, 1}, {2, 2}, {1, 0}},  // any code above 2 counts characters
    };
    for (const Case& c : cases) {
        QVRange result;
        ASSERT_TRUE(QVStringMapIndices(text, c.unit, c.range, result)) << c.unit;
        EXPECT_EQ(P(result), P(c.mapped)) << "map, unit " << c.unit;
        ASSERT_TRUE(QVStringUnmapIndices(text, c.unit, c.range, result)) << c.unit;
        EXPECT_EQ(P(result), P(c.unmapped)) << "unmap, unit " << c.unit;
    }
    QVRange result;
    // The strict end check for code points also holds through the general call: six units are
    // asked for and the text has five.
    EXPECT_FALSE(QVStringUnmapIndices(text, kQVStringIndexCodepoints, QVRange{0, 6}, result));
}

// A mutable copy refers to the text of another string: the mapping follows it.
TEST_F(StringIndexTest, MutableAndIndirectStrings) {
    Owned<QVStringRef> source(Unicode(kAcute));
    Owned<QVStringRef> copy;
    ASSERT_TRUE(QVStringMutableCopy(source, copy.out()));
    QVRange result;
    ASSERT_TRUE(QVStringMapGraphemeIndices(copy, QVRange{1, 1}, result));
    EXPECT_EQ(P(result), P(QVRange{2, 1}));
    // The new mark joins the "x", so the text grows to four units but still has two characters.
    ASSERT_TRUE(QVStringAppendChars(copy, u"\u0302", 1));
    ASSERT_TRUE(QVStringUnmapGraphemeIndices(copy, QVRange{0, 4}, result));
    EXPECT_EQ(P(result), P(QVRange{0, 2}));
    EXPECT_FALSE(QVStringIsGraphemeClusterBoundary(copy, 3));
}

// The first and last code points beyond 16 bits give the lowest and highest surrogates, which pins
// both ends of the arithmetic.
TEST_F(StringIndexTest, Surrogates) {
    char16_t units[2] = {0, 0};
    EXPECT_EQ(QVStringCodepointToSurrogates(0x10000, units), 2u);
    EXPECT_EQ(units[0], 0xD800);
    EXPECT_EQ(units[1], 0xDC00);
    EXPECT_EQ(QVStringCodepointToSurrogates(0x10FFFF, units), 2u);
    EXPECT_EQ(units[0], 0xDBFF);
    EXPECT_EQ(units[1], 0xDFFF);
    // A code point that fits in 16 bits is written as a single unit, and the return value tells
    // the caller how many units to use.
    EXPECT_EQ(QVStringCodepointToSurrogates(0xFFFF, units), 1u);
    EXPECT_EQ(units[0], 0xFFFF);
    EXPECT_EQ(QVStringSurrogatesToCodepoint(0xDBFF, 0xDFFF), 0x10FFFFu);
    // The high half gives 0x3D << 10 = 0xF400 and the low half 0x200; with 0x10000 added that is
    // 0x1F600.
    EXPECT_EQ(QVStringSurrogatesToCodepoint(0xD83D, 0xDE00), 0x1F600u);

    // The units are a valid pair, a lone high surrogate, "a" and a lone low surrogate. The literal
    // is split since "a" would extend the hex escape.
    Owned<QVStringRef> text(
        Unicode(u"\U0001F600\xD800"
                u"a\xDC00"));
    // Only index 0 starts a pair. Index 1 is its second half, index 2 is followed by a letter, and
    // index 5 is past the last unit and must still be answered.
    const bool pair_at[] = {true, false, false, false, false, false};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(QVStringIsValidSurrogatePair(text, i), pair_at[i]) << i;
    Owned<QVStringRef> native(Native("ab"));
    EXPECT_FALSE(QVStringIsValidSurrogatePair(native, 0));

    EXPECT_EQ(QVStringCodepointBefore(text, 2), 0x1F600u);
    // Index 1 cuts the pair in two, so the unit before it is returned as a bare surrogate. At
    // index 0 nothing comes before, and the result is 0.
    EXPECT_EQ(QVStringCodepointBefore(text, 1), 0xD83Du);
    EXPECT_EQ(QVStringCodepointBefore(text, 5), 0xDC00u);
    EXPECT_EQ(QVStringCodepointBefore(text, 0), 0u);
    EXPECT_EQ(QVStringCodepointBefore(native, 2), uint32_t('b'));
}

TEST_F(StringIndexTest, WordParts) {
    struct Case {
        uint32_t codepoint;
        bool word_part;
    };
    // Letters and decimal digits of any script count, including a digit outside the 16-bit range.
    // Underscore, superscript two and a combining accent do not.
    const Case cases[] = {
        {'a', true},    {'Z', true},     {'7', true},     {0x00E9, true},   {0x05D0, true},
        {0x0661, true}, {0x1D7CE, true}, {'_', false},    {' ', false},     {'-', false},
        {'.', false},   {0x00B2, false}, {0x0301, false}, {0x1F600, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVStringCodepointIsWordPart(c.codepoint), c.word_part) << std::hex << c.codepoint;
}

using LocaleMapper = bool (*)(QVStringRef, QVLocale*, QVRange, QVRange&);

// The same layout as MapCase, for the mappers that also take a locale.
struct LocaleCase {
    const char* what;
    LocaleMapper map;
    QVRange range;
    bool ok;
    QVRange expected;
};

void Check(QVStringRef string, QVLocale* locale, const LocaleCase& c) {
    QVRange result{77, 77};
    bool ok = c.map(string, locale, c.range, result);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (ok && c.ok) {
        EXPECT_EQ(P(result), P(c.expected)) << c.what;
    }
}

TEST_F(StringIndexTest, TrueWords) {
    Owned<QVStringRef> text(Native("one, two three."));  // 15 units
    // The words cover units 0 to 3, 5 to 8 and 9 to 14. Mapping {1, 2} runs from the start of
    // "two" to the end of "three", {5, 9}, leaving out the full stop. Unmapping counts words by
    // where they end: units 6 to 7 lie inside "two", only "one" has ended by then, and the result
    // is {1, 0}.
    const LocaleCase cases[] = {
        {"second and third", QVStringMapTrueWordIndices, {1, 2}, true, {5, 9}},
        {"first", QVStringMapTrueWordIndices, {0, 1}, true, {0, 3}},
        {"all", QVStringMapTrueWordIndices, {0, kAll}, true, {0, 14}},
        {"beyond the words", QVStringMapTrueWordIndices, {3, 1}, true, {15, 0}},
        {"count past the words", QVStringMapTrueWordIndices, {2, 5}, true, {9, 5}},
        {"no words asked for", QVStringMapTrueWordIndices, {1, 0}, true, {5, 0}},
        {"unmap two words", QVStringUnmapTrueWordIndices, {5, 9}, true, {1, 2}},
        {"unmap all", QVStringUnmapTrueWordIndices, {0, 15}, true, {0, 3}},
        {"unmap punctuation", QVStringUnmapTrueWordIndices, {3, 2}, true, {1, 0}},
        {"unmap part of a word", QVStringUnmapTrueWordIndices, {6, 1}, true, {1, 0}},
        {"unmap the end", QVStringUnmapTrueWordIndices, {15, 0}, true, {3, 0}},
        {"unmap beyond the end", QVStringUnmapTrueWordIndices, {0, 16}, false, {}},
    };
    for (const LocaleCase& c : cases)
        Check(text, QVBasicLocale, c);
    Check(text, nullptr,
          {"no locale: the basic one", QVStringMapTrueWordIndices, {1, 1}, true, {5, 3}});

    // The Hebrew word takes units 0 to 4 and the space unit 4, so the digit starts at 5. It is one
    // word of two units because it is stored as a pair.
    Owned<QVStringRef> wide(Unicode(u"\u05E9\u05DC\u05D5\u05DD \U0001D7CE!"));
    Check(wide, QVBasicLocale,
          {"Hebrew and a digit pair", QVStringMapTrueWordIndices, {1, 1}, true, {5, 2}});
    Owned<QVStringRef> none(Native("  ...  "));
    // With no word to find, the start lands at the end of the text, and the call still succeeds.
    Check(none, QVBasicLocale, {"no words", QVStringMapTrueWordIndices, {0, 1}, true, {7, 0}});
    Check(none, QVBasicLocale,
          {"unmap no words", QVStringUnmapTrueWordIndices, {0, 7}, true, {0, 0}});
}

TEST_F(StringIndexTest, Sentences) {
    Owned<QVStringRef> text(Native("One. Two."));  // boundaries 5 and 9
    // A sentence includes the space after it, so the first is {0, 5}. Unmapping rounds up to the
    // next sentence start: units 2 to 7 become sentences 1 to 2, giving {1, 1}. A range ending
    // past unit 9 fails.
    const LocaleCase cases[] = {
        {"first", QVStringMapSentenceIndices, {0, 1}, true, {0, 5}},
        {"second", QVStringMapSentenceIndices, {1, 1}, true, {5, 4}},
        {"both", QVStringMapSentenceIndices, {0, 2}, true, {0, 9}},
        {"beyond", QVStringMapSentenceIndices, {2, 1}, true, {9, 0}},
        {"far beyond", QVStringMapSentenceIndices, {7, 1}, true, {9, 0}},
        {"count past the end", QVStringMapSentenceIndices, {1, kAll}, true, {5, 4}},
        {"none asked for", QVStringMapSentenceIndices, {1, 0}, true, {5, 0}},
        {"unmap second", QVStringUnmapSentenceIndices, {5, 4}, true, {1, 1}},
        {"unmap all", QVStringUnmapSentenceIndices, {0, 9}, true, {0, 2}},
        {"unmap from inside the first", QVStringUnmapSentenceIndices, {2, 5}, true, {1, 1}},
        {"unmap the end", QVStringUnmapSentenceIndices, {9, 0}, true, {2, 0}},
        {"unmap beyond the end", QVStringUnmapSentenceIndices, {0, 10}, false, {}},
    };
    for (const LocaleCase& c : cases)
        Check(text, QVBasicLocale, c);

    Owned<QVStringRef> name(Native("fr_FR"));
    QVLocale* french = nullptr;
    ASSERT_TRUE(QVLocaleCreate(name, french));
    // This picks the "second" case by position, so the table's order matters. The locale is
    // released by hand and has to outlive this check.
    Check(text, french, cases[1]);
    QVLocaleRelease(french);

    // Asking for a sentence of an empty text is not an error; the result is an empty range at 0.
    Check(kQVEmptyString, QVBasicLocale,
          {"empty text", QVStringMapSentenceIndices, {0, 1}, true, {0, 0}});
    Check(kQVEmptyString, QVBasicLocale,
          {"unmap empty text", QVStringUnmapSentenceIndices, {0, 0}, true, {0, 0}});
}

TEST_F(StringIndexTest, ResolvesLeftToRight) {
    struct Case {
        const char* what;
        std::u16string text;
        bool native;
        bool ltr;
    };
    // The first strongly directional character decides. Digits and arrows are not strong, so "12"
    // leaves the choice to the Hebrew after it, and text with no strong character counts as left
    // to right. Whatever stands inside an isolate is skipped, which lets the final "a" decide.
    const Case cases[] = {
        {"native", u"abc", true, true},
        {"native-representable UTF-16", u"abc", false, true},
        {"Hebrew first", u"\u05D0\u05D1 abc", false, false},
        {"digits then Hebrew", u"12 \u05D0", false, false},
        {"Greek", u"\u03B1\u05D0", false, true},
        {"Hebrew inside an isolate", u"\u2067\u05D0\u2069a", false, true},
        {"no strong character", u"\u2192 1", false, true},
    };
    for (const Case& c : cases) {
        QVStringRef string = nullptr;
        // The same "abc" is tried in both storages, since Unicode keeps UTF-16 even for text that
        // has a native form.
        if (c.native)
            ASSERT_TRUE(QVStringCreateWithChars(c.text.data(), c.text.size(), string));
        else
            string = Unicode(c.text);
        // Owned takes over the reference made in either branch, and the raw pointer stays usable
        // until the end of this round.
        Owned<QVStringRef> owned(string);
        EXPECT_EQ(QVStringResolvesLeftToRight(string), c.ltr) << c.what;
    }
}

}  // namespace
