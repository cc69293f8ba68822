// Editing mutable strings: every form of append, prepend and insert, removal, replacement,
// padding, find-and-replace and case changes, with the storage they leave.
#include <cstring>
#include <string>

#include "foundation/string_private.h"
#include "foundation_fixture.h"

namespace {

using StringEditTest = FoundationTest;

// Asks for far more units than the buffer holds and relies on QVStringGetChars to clip the range
// to the string's length, for which the buffer was sized.
std::u16string Units(QVStringRef string) {
    if (Missing(string)) return {};
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, UINT32_MAX}, units.data());
    return units;
}

QVStringRef Text(const std::u16string& units) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithChars(units.data(), units.size(), string));
    return string;
}

QVStringRef UnicodeText(const std::u16string& units) {
    QVStringRef string = nullptr;
    Made(QVStringCreateUnicodeWithChars(units.data(), units.size(), string));
    return string;
}

// Starts from an empty mutable string and appends, so the text decides the storage: it stays
// native until a unit without a native form arrives. The caller receives the reference through
// take().
QVStringRef Builder(const std::u16string& units) {
    Owned<QVStringRef> string;
    Made(QVStringCreateMutable(0, string.out()));
    Made(QVStringAppendChars(string.out(), units.data(), units.size()));
    return string.take();
}

// Looks into the private record, since the tests of growing and shrinking need the size of the
// buffer and not the length of the text.
uint32_t Capacity(QVStringRef string) {
    return QVStringGetDirectRecord(string)->direct.capacity;
}

TEST_F(StringEditTest, EveryInsertForm) {
    Owned<QVStringRef> other(Text(u"XYZ"));
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table may not capture anything. The
        // second argument is the shared "XYZ", which forms that bring their own characters ignore.
        bool (*edit)(QVStringRef, QVStringRef);
        std::u16string expected;
    };
    const Case cases[] = {
        {"append", [](QVStringRef s, QVStringRef o) { return QVStringAppend(s, o); }, u"abcXYZ"},
        {"append range",
         [](QVStringRef s, QVStringRef o) {
             // Ranges are a start and a length. From index 1 "XYZ" has only two units left, so a
             // length of 5 is clipped to "YZ".
             return QVStringAppendSubstring(s, o, {1, 5});
         },
         u"abcYZ"},
        {"append units",
         [](QVStringRef s, QVStringRef) { return QVStringAppendChars(s, u"\u03B1!", 2); },
         u"abc\u03B1!"},
        {"append native",
         [](QVStringRef s, QVStringRef) { return QVStringAppendNativeChars(s, "\x80", 1); },
         u"abc\u20AC"},
        {"append unit", [](QVStringRef s, QVStringRef) { return QVStringAppendChar(s, u'd'); },
         u"abcd"},
        {"append native byte",
         [](QVStringRef s, QVStringRef) { return QVStringAppendNativeChar(s, '\xE9'); },
         u"abc\u00E9"},
        {"append code point",
         [](QVStringRef s, QVStringRef) { return QVStringAppendCodepoint(s, 0x1F600); },
         u"abc\U0001F600"},
        {"prepend", [](QVStringRef s, QVStringRef o) { return QVStringPrepend(s, o); }, u"XYZabc"},
        {"prepend range",
         [](QVStringRef s, QVStringRef o) {
             return QVStringPrependSubstring(s, o, {0, 1});
         },
         u"Xabc"},
        {"prepend units",
         [](QVStringRef s, QVStringRef) { return QVStringPrependChars(s, u"12", 2); }, u"12abc"},
        {"prepend native",
         [](QVStringRef s, QVStringRef) { return QVStringPrependNativeChars(s, "-", 1); }, u"-abc"},
        {"prepend unit", [](QVStringRef s, QVStringRef) { return QVStringPrependChar(s, 0x03B1); },
         u"\u03B1abc"},
        {"prepend native byte",
         [](QVStringRef s, QVStringRef) { return QVStringPrependNativeChar(s, 'z'); }, u"zabc"},
        {"prepend code point",
         [](QVStringRef s, QVStringRef) { return QVStringPrependCodepoint(s, 0x41); }, u"Aabc"},
        {"insert", [](QVStringRef s, QVStringRef o) { return QVStringInsert(s, 1, o); }, u"aXYZbc"},
        {"insert past the end",
         [](QVStringRef s, QVStringRef o) { return QVStringInsert(s, 99, o); }, u"abcXYZ"},
        {"insert range",
         [](QVStringRef s, QVStringRef o) {
             return QVStringInsertSubstring(s, 2, o, {1, 1});
         },
         u"abYc"},
        {"insert units",
         [](QVStringRef s, QVStringRef) { return QVStringInsertChars(s, 3, u"\u00E9", 1); },
         u"abc\u00E9"},
        {"insert native",
         [](QVStringRef s, QVStringRef) { return QVStringInsertNativeChars(s, 0, "..", 2); },
         u"..abc"},
        {"insert unit", [](QVStringRef s, QVStringRef) { return QVStringInsertChar(s, 2, u'_'); },
         u"ab_c"},
        {"insert native byte",
         [](QVStringRef s, QVStringRef) { return QVStringInsertNativeChar(s, 1, '\x9F'); },
         u"a\u0178bc"},
        {"insert code point",
         [](QVStringRef s, QVStringRef) { return QVStringInsertCodepoint(s, 1, 0x10000); },
         u"a\U00010000bc"},
    };
    for (bool unicode : {false, true}) {
        for (const Case& c : cases) {
            // A fresh string for each row, because the edits work in place.
            Owned<QVStringRef> string(Builder(u"abc"));
            if (unicode) {
                ASSERT_TRUE(QVStringMakeUnicode(string));
            }
            ASSERT_TRUE(c.edit(string, other)) << c.name;
            EXPECT_EQ(Units(string), c.expected) << c.name << (unicode ? " (UTF-16)" : "");
            // Native storage lasts as long as every character has a native form.
            bool all_native = true;
            char native;
            // Judged unit by unit, so both halves of a surrogate pair count as having no native
            // form. U+0178 does have one, the byte 9F, and leaves the result true.
            for (char16_t unit : c.expected)
                all_native = all_native && QVNativeCharFromUnicode(unit, native);
            // Checked only for strings that began as native. One converted beforehand may stay
            // UTF-16 even though all its characters would fit.
            if (!unicode) {
                EXPECT_EQ(QVStringIsNative(string), all_native) << c.name;
            }
            // Unlike the storage check, this holds in both runs: what the string reports about its
            // text must follow from the characters, not from how they are stored.
            EXPECT_EQ(QVStringCanBeNative(string) || QVStringIsBasic(string), all_native) << c.name;
        }
    }
}

TEST_F(StringEditTest, SwitchToUnicodeKeepsFactsHonest) {
    Owned<QVStringRef> string(Builder(u"abc"));
    // One unit without a native form moves the whole string to UTF-16. The length counts units, so
    // it is 4 and not the number of bytes.
    ASSERT_TRUE(QVStringAppendChar(string, 0x03B1));
    EXPECT_FALSE(QVStringIsNative(string));
    EXPECT_EQ(QVStringGetLength(string), 4u);
    // A native letter added afterwards must not bring the old answer back, because the alpha is
    // still in the text.
    ASSERT_TRUE(QVStringAppendChar(string, 0x00E9));
    EXPECT_FALSE(QVStringCanBeNative(string));
    EXPECT_TRUE(QVStringCantBeEqualToNative(string, kQVStringCompareExact));
    // Native-representable UTF-16 text stays so while only native units arrive.
    Owned<QVStringRef> wide(Builder(u"ab"));
    ASSERT_TRUE(QVStringMakeUnicode(wide));
    ASSERT_TRUE(QVStringAppendChars(wide, u"\u00E9", 1));
    EXPECT_TRUE(QVStringCanBeNative(wide));
    // The combining mark has no native byte of its own, so the string can no longer claim a native
    // form.
    ASSERT_TRUE(QVStringAppendChars(wide, u"\u0301", 1));
    EXPECT_FALSE(QVStringCanBeNative(wide));
    EXPECT_FALSE(QVStringIsTrivial(wide));
}

// Source and target are the same string here, so each edit must have the old text in hand before
// it moves or overwrites any of it.
TEST_F(StringEditTest, EditsFromItself) {
    Owned<QVStringRef> string(Builder(u"abc"));
    ASSERT_TRUE(QVStringAppend(string, string));
    EXPECT_EQ(Units(string), u"abcabc");
    // The range {3, 2} of "abcabc" is its second "ab". Placed at index 1 it gives a + ab + bcabc.
    ASSERT_TRUE(QVStringInsertSubstring(string, 1, string, QVRange{3, 2}));
    EXPECT_EQ(Units(string), u"aabbcabc");
    ASSERT_TRUE(QVStringPrepend(string, string));
    EXPECT_EQ(Units(string), u"aabbcabcaabbcabc");
    // The first 14 of 16 units give way to all 16 old ones, and the last two, "bc", stay: 18 units
    // in the end.
    ASSERT_TRUE(QVStringReplace(string, QVRange{0, 14}, string));
    EXPECT_EQ(Units(string), u"aabbcabcaabbcabcbc");

    // The copy held elsewhere is the same text as the builder: editing the builder from it.
    Owned<QVStringRef> copy;
    ASSERT_TRUE(QVStringCopy(string, copy.out()));
    // The source shares its text with the string being edited. The string doubles to 36 units
    // while the copy must stay at 18.
    ASSERT_TRUE(QVStringAppend(string, copy));
    EXPECT_EQ(QVStringGetLength(string), 36u);
    EXPECT_EQ(QVStringGetLength(copy), 18u);

    // Units taken from the string's own buffer.
    Owned<QVStringRef> own(Builder(u"xyz"));
    // The source pointer lies inside the buffer that is being extended, so these bytes must
    // survive a move of that buffer.
    ASSERT_TRUE(QVStringAppendNativeChars(own, QVStringGetNativeCharPtr(own), 3));
    EXPECT_EQ(Units(own), u"xyzxyz");
}

// Pieces go in place while a native buffer has room for them, and through their join
// otherwise; either way other holders keep their text.
TEST_F(StringEditTest, AppendPieces) {
    Owned<QVStringRef> wide(UnicodeText(u"\u03B1"));
    Owned<QVStringRef> native(Text(u"XYZ"));
    const std::string long_text(5000, 'q');
    const struct {
        const char* name;
        bool unicode, shared;
        // A piece is either a string or a pointer with a length. Rows with two pieces leave the
        // last slot empty.
        QVStringPiece pieces[3];
        std::u16string expected;
    } cases[] = {
        {"native",
         false,
         false,
         {{native, nullptr, 0}, {nullptr, "12", 2}, {nullptr, "", 0}},
         u"abcXYZ12"},
        {"into UTF-16",
         true,
         false,
         {{nullptr, "\x80", 1}, {native, nullptr, 0}, {}},
         u"abc\u20ACXYZ"},
        {"UTF-16 piece", false, false, {{nullptr, "-", 1}, {wide, nullptr, 0}, {}}, u"abc-\u03B1"},
        {"shared", false, true, {{native, nullptr, 0}, {nullptr, "!", 1}, {}}, u"abcXYZ!"},
        {"past the room",
         false,
         false,
         {{nullptr, long_text.data(), uint32_t(long_text.size())}, {nullptr, "?", 1}, {}},
         u"abc" + std::u16string(long_text.begin(), long_text.end()) + u"?"},
    };
    // Each row starts from its own "abc" in the storage it asks for.
    for (const auto& c : cases) {
        Owned<QVStringRef> string(Builder(u"abc"));
        if (c.unicode) {
            ASSERT_TRUE(QVStringMakeUnicode(string));
        }
        Owned<QVStringRef> copy;
        // With a second holder of the text the pieces may not be written in place, or the copy
        // would change as well.
        if (c.shared) {
            ASSERT_TRUE(QVStringCopy(string, copy.out()));
        }
        // Tells an unused slot from an empty piece by its pointers. The first row ends in a piece
        // of length 0 with non-null chars, so it passes 3, and the others pass 2.
        uint32_t count = c.pieces[2].string != nullptr || c.pieces[2].chars != nullptr ? 3 : 2;
        ASSERT_TRUE(QVStringAppendPieces(string, c.pieces, count)) << c.name;
        EXPECT_EQ(Units(string), c.expected) << c.name;
        if (c.shared) {
            EXPECT_EQ(Units(copy), u"abc") << c.name;
        }
    }
    // Pieces taken from the string's own buffer.
    Owned<QVStringRef> own(Builder(u"xyz"));
    // Both pointers are taken before the call, so the old bytes must stay readable until the
    // second piece is copied: xyz + xyz + yz.
    const QVStringPiece self[] = {{nullptr, QVStringGetNativeCharPtr(own), 3},
                                  {nullptr, QVStringGetNativeCharPtr(own) + 1, 2}};
    ASSERT_TRUE(QVStringAppendPieces(own, self, 2));
    EXPECT_EQ(Units(own), u"xyzxyzyz");
}

TEST_F(StringEditTest, RemoveAndSubstring) {
    // Remove drops the range and Substring keeps nothing else, so the two results of a row
    // together make up the six letters.
    const struct {
        QVRange range;
        std::u16string removed, kept;
    } cases[] = {
        {{2, UINT32_MAX}, u"ab", u"cdef"},
        {{1, 3}, u"aef", u"bcd"},
        {{6, 3}, u"abcdef", u""},
        {{0, 0}, u"abcdef", u""},
        {{UINT32_MAX, UINT32_MAX}, u"abcdef", u""},
    };
    for (bool unicode : {false, true}) {
        for (const auto& c : cases) {
            // Two strings, since both calls change their argument.
            Owned<QVStringRef> a(Builder(u"abcdef")), b(Builder(u"abcdef"));
            if (unicode) {
                ASSERT_TRUE(QVStringMakeUnicode(a));
                ASSERT_TRUE(QVStringMakeUnicode(b));
            }
            ASSERT_TRUE(QVStringRemove(a, c.range));
            EXPECT_EQ(Units(a), c.removed);
            ASSERT_TRUE(QVStringSubstring(b, c.range));
            EXPECT_EQ(Units(b), c.kept);
        }
    }
}

TEST_F(StringEditTest, RemovingShrinksTheBuffer) {
    Owned<QVStringRef> string;
    ASSERT_TRUE(QVStringCreateMutable(0, string.out()));
    std::string block(10000, 'x');
    ASSERT_TRUE(QVStringAppendNativeChars(string, block.data(), block.size()));
    uint32_t grown = Capacity(string);
    // The capacity includes the terminator, so 10000 characters need at least 10001.
    EXPECT_GE(grown, 10001u);
    // Leaves 9000 characters, too small a drop to give memory back, so the buffer keeps its size.
    ASSERT_TRUE(QVStringRemove(string, QVRange{0, 1000}));
    EXPECT_EQ(Capacity(string), grown);
    // Now 2000 characters remain in a buffer made for more than 10000, and it must shrink. The new
    // one still needs more than 2000 for the terminator.
    ASSERT_TRUE(QVStringRemove(string, QVRange{0, 7000}));
    EXPECT_LT(Capacity(string), grown);
    EXPECT_GT(Capacity(string), 2000u);
    EXPECT_EQ(QVStringGetLength(string), 2000u);
}

TEST_F(StringEditTest, Replace) {
    struct Case {
        std::u16string text;
        QVRange range;
        std::u16string replacement;
        // Stores the replacement as UTF-16 even if it has a native form, so that both kinds of
        // storage meet in one edit.
        bool replacement_unicode;
        std::u16string expected;
    };
    // A range that runs past the end is clipped, so {4, 99} replaces only "ef". An empty range
    // makes the replacement an insertion, and an empty replacement makes it a removal.
    const Case cases[] = {
        {u"abcdef", {1, 2}, u"XYZW", false, u"aXYZWdef"},
        {u"abcdef", {1, 4}, u"X", false, u"aXf"},
        {u"abcdef", {4, 99}, u"\u03B1", false, u"abcd\u03B1"},
        {u"abcdef", {0, 0}, u"ab", true, u"ababcdef"},
        {u"a\u03B1c", {1, 1}, u"b", false, u"abc"},
        {u"abc", {1, 1}, u"", false, u"ac"},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Builder(c.text));
        Owned<QVStringRef> replacement(c.replacement_unicode ? UnicodeText(c.replacement)
                                                             : Text(c.replacement));
        ASSERT_TRUE(QVStringReplace(string, c.range, replacement));
        EXPECT_EQ(Units(string), c.expected);
    }
}

TEST_F(StringEditTest, Pad) {
    Owned<QVStringRef> string(Builder(u"ab")), dash(Text(u"-=")), greek(Text(u"\u03B1"));
    // Inserts the whole pad text three times at index 1, so 2 units grow to 8.
    ASSERT_TRUE(QVStringPad(string, 1, 3, dash));
    EXPECT_EQ(Units(string), u"a-=-=-=b");
    EXPECT_TRUE(QVStringIsNative(string));
    // An index past the end means the end. The alpha also takes the string out of native storage,
    // which had lasted until here.
    ASSERT_TRUE(QVStringPad(string, 99, 2, greek));
    EXPECT_EQ(Units(string), u"a-=-=-=b\u03B1\u03B1");
    // A count of 0 succeeds and changes nothing, as the check two lines further on shows.
    ASSERT_TRUE(QVStringPad(string, 0, 0, greek));
    // The string is its own pad, so its 10 units have to be read before they move; the result has
    // 20.
    ASSERT_TRUE(QVStringPad(string, 0, 1, string));
    EXPECT_EQ(Units(string), u"a-=-=-=b\u03B1\u03B1a-=-=-=b\u03B1\u03B1");
    // 0x40000000 copies of two units would be 0x80000000 units. The call refuses with a pending
    // error and leaves the 20 units alone.
    EXPECT_FALSE(QVStringPad(string, 0, 0x40000000, dash));
    EXPECT_TRUE(QVErrorIsPending());
    EXPECT_EQ(QVStringGetLength(string), 20u);
}

TEST_F(StringEditTest, FindAndReplace) {
    struct Case {
        std::u16string text, pattern, replacement;
        QVStringCompareOption option;
        std::u16string expected;
    };
    // Matches are taken from left to right without overlap, so "aaaa" holds "aa" twice, and an
    // empty pattern matches nowhere. A match need not be as long as the pattern: under the
    // normalized option the two units e and U+0301 find the single unit U+00E9. The dot is an
    // ordinary character and stands for no other.
    const Case cases[] = {
        {u"aaaa", u"aa", u"b", kQVStringCompareExact, u"bb"},
        {u"aaaa", u"", u"b", kQVStringCompareExact, u"aaaa"},
        {u"xABCx", u"abc", u"X", kQVStringCompareCaseless, u"xXx"},
        {u"xABCx", u"abc", u"X", kQVStringCompareExact, u"xABCx"},
        {u"a.b.c", u".", u"/", kQVStringCompareExact, u"a/b/c"},
        {u"AbAb", u"a", u"c", kQVStringCompareCaseless, u"cbcb"},
        {u"abc", u"b", u"\u03B1\u03B2", kQVStringCompareExact, u"a\u03B1\u03B2c"},
        {u"\u03B1x\u03B1", u"\u03B1", u"a", kQVStringCompareExact, u"axa"},
        {u"\u0391x\u03B1", u"\u03B1", u"-", kQVStringCompareCaseless, u"-x-"},
        {u"\u00E9t\u00E9", u"e\u0301", u"e", kQVStringCompareNormalized, u"ete"},
        {u"abc", u"\u03B1", u"x", kQVStringCompareExact, u"abc"},
        {u"", u"a", u"b", kQVStringCompareExact, u""},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Builder(c.text));
        Owned<QVStringRef> pattern(Text(c.pattern)), replacement(Text(c.replacement));
        ASSERT_TRUE(QVStringFindAndReplace(string, pattern, replacement, c.option));
        EXPECT_EQ(Units(string), c.expected);
    }
    // All native text stays native.
    Owned<QVStringRef> native(Builder(u"one two one")), one(Text(u"one")), three(Text(u"3"));
    ASSERT_TRUE(QVStringFindAndReplace(native, one, three, kQVStringCompareExact));
    EXPECT_TRUE(QVStringIsNative(native));
    EXPECT_EQ(Units(native), u"3 two 3");
    // A long result grows through the doubling buffer.
    std::u16string many(3000, u'a');
    Owned<QVStringRef> longer(Builder(many)), a(Text(u"a")), abc(Text(u"abc"));
    ASSERT_TRUE(QVStringFindAndReplace(longer, a, abc, kQVStringCompareExact));
    EXPECT_EQ(QVStringGetLength(longer), 9000u);
    // The pattern is the string under edit, which matches itself once as a whole. It must still be
    // readable while the result is built.
    ASSERT_TRUE(QVStringFindAndReplace(longer, longer, a, kQVStringCompareExact));
    EXPECT_EQ(Units(longer), u"a");
}

TEST_F(StringEditTest, FindAndReplaceChar) {
    Owned<QVStringRef> string(Builder(u"banana"));
    ASSERT_TRUE(QVStringFindAndReplaceChar(string, 'a', 0x03B1, kQVStringCompareExact));
    EXPECT_FALSE(QVStringIsNative(string));
    EXPECT_EQ(Units(string), u"b\u03B1n\u03B1n\u03B1");
    // Goes the other way, from a character without a native form to one that has it.
    ASSERT_TRUE(QVStringFindAndReplaceChar(string, 0x03B1, 'o', kQVStringCompareExact));
    EXPECT_EQ(Units(string), u"bonono");
    // Caseless matching lets N find both small n letters. Each one-unit match becomes a surrogate
    // pair, so 6 units grow to 8.
    ASSERT_TRUE(QVStringFindAndReplaceChar(string, 'N', 0x1F600, kQVStringCompareCaseless));
    EXPECT_EQ(Units(string), u"bo\U0001F600o\U0001F600o");
    Owned<QVStringRef> native(Builder(u"a-b-c"));
    // The euro sign lies outside Latin-1 but has the native byte 0x80, so the storage need not
    // change.
    ASSERT_TRUE(QVStringFindAndReplaceChar(native, '-', 0x20AC, kQVStringCompareExact));
    EXPECT_TRUE(QVStringIsNative(native));
    EXPECT_EQ(Units(native), u"a\u20ACb\u20ACc");
}

TEST_F(StringEditTest, CaseChanges) {
    struct Case {
        std::u16string text;
        std::u16string lower, upper;
    };
    // Builder picks the storage from the text, and the result depends on it: sharp s keeps its one
    // byte in native text but grows to "SS" in UTF-16, taking the last row from 3 units to 4. The
    // multiplication sign U+00D7 sits among letters and must not change.
    const Case cases[] = {
        {u"\u00FF\u00DF", u"\u00FF\u00DF", u"\u0178\u00DF"},  // native: ß and µ stay
        {u"AbC\u00C0\u0160\u00D7", u"abc\u00E0\u0161\u00D7", u"ABC\u00C0\u0160\u00D7"},
        {u"\u00B5x", u"\u00B5x", u"\u00B5X"},
        {u"\u0391\u03B2\u00DF", u"\u03B1\u03B2\u00DF", u"\u0391\u0392SS"},  // UTF-16: full
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> lower(Builder(c.text)), upper(Builder(c.text));
        ASSERT_TRUE(QVStringLowercase(lower, nullptr));
        ASSERT_TRUE(QVStringUppercase(upper, nullptr));
        EXPECT_EQ(Units(lower), c.lower);
        EXPECT_EQ(Units(upper), c.upper);
    }
    Owned<QVStringRef> folded(Builder(u"ABC\u0391")), kept(Builder(u"ABC"));
    // Caseless folding lowers the Latin and the Greek letters alike. Folding for the normalized
    // option, used below on the other string, does not touch case.
    ASSERT_TRUE(QVStringFold(folded, kQVStringCompareCaseless));
    EXPECT_EQ(Units(folded), u"abc\u03B1");
    ASSERT_TRUE(QVStringFold(kept, kQVStringCompareNormalized));
    EXPECT_EQ(Units(kept), u"ABC");
    EXPECT_EQ(QVNativeCharUppercase('\xFF'), '\x9F');
    EXPECT_EQ(QVNativeCharFold('\x9F'), '\xFF');
    // The length of 3 passed below leaves out the terminator, which EXPECT_STREQ depends on.
    char bytes[] = "a\x8A\xDE";
    QVNativeCharsUppercase(bytes, 3);
    EXPECT_STREQ(bytes, "A\x8A\xDE");
    // No single offset turns a capital into its small letter here: A to a and DE to FE are 0x20
    // apart, but 8A to 9A is 0x10.
    QVNativeCharsFold(bytes, 3);
    EXPECT_STREQ(bytes, "a\x9A\xFE");
}

TEST_F(StringEditTest, EditResolvesSharedText) {
    // A mutable copy of an immutable string edits its own text only.
    Owned<QVStringRef> original(Text(u"base"));
    Owned<QVStringRef> copy;
    ASSERT_TRUE(QVStringMutableCopy(original, copy.out()));
    // The first edit must give the copy text of its own, so that neither this unit nor the
    // uppercase pass below reaches the original.
    ASSERT_TRUE(QVStringAppendChar(copy, u'!'));
    ASSERT_TRUE(QVStringUppercase(copy, nullptr));
    EXPECT_EQ(Units(original), u"base");
    EXPECT_EQ(Units(copy), u"BASE!");
}

}  // namespace
