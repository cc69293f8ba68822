// Locales: names, display names, break iterators (against the Unicode word and sentence break
// test files), true words and collation.
#include "foundation/locale.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/locale_icu.h"
#include "tests/foundation/foundation_fixture.h"
#include "tests/foundation/unicode_data_files.h"

namespace {

class LocaleTest : public FoundationTest {};

// Counts the units up to the terminating zero, so a literal with an embedded zero would be cut
// there. The caller owns the result.
QVStringRef Text(const char16_t* units) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithChars(units, std::char_traits<char16_t>::length(units), string));
    return string;
}

// Takes bytes in the native encoding, where a single byte such as \xE9 is one character. The
// caller owns the result.
QVStringRef Native(const char* chars) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(chars, string));
    return string;
}

std::u16string UnitsOf(QVStringRef string) {
    if (Missing(string)) return {};
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, uint32_t(units.size())}, units.data());
    return units;
}

// A locale released when the scope ends.
class LocaleHolder {
public:
    // The name string lives only until the constructor ends, so the locale can't count on this
    // reference to it. If creation fails, locale_ keeps its null and the destructor passes that
    // on, which QVLocaleRelease accepts.
    explicit LocaleHolder(const char* name) {
        Owned<QVStringRef> text(Native(name));
        Made(QVLocaleCreate(text, locale_));
    }
    ~LocaleHolder() { QVLocaleRelease(locale_); }
    // A copy would hold the same pointer without a reference of its own, and the two destructors
    // would release it twice.
    LocaleHolder(const LocaleHolder&) = delete;
    LocaleHolder& operator=(const LocaleHolder&) = delete;
    // Lets the holder stand wherever a locale is expected. The pointer is borrowed and must not be
    // used after the holder's scope ends.
    operator QVLocale*() const { return locale_; }

private:
    QVLocale* locale_ = nullptr;
};

// Owns a break iterator of the given kind until the scope ends. It has no text at first, so
// QVBreakIteratorSetText must come before a walk.
class IteratorHolder {
public:
    IteratorHolder(QVLocale* locale, uint32_t kind) {
        Made(QVLocaleCreateBreakIterator(locale, kind, iterator_));
    }
    ~IteratorHolder() { QVBreakIteratorRelease(iterator_); }
    IteratorHolder(const IteratorHolder&) = delete;
    IteratorHolder& operator=(const IteratorHolder&) = delete;
    operator QVBreakIterator*() const { return iterator_; }

private:
    QVBreakIterator* iterator_ = nullptr;
};

// Collects the boundaries from the iterator's position to the end of the text. Each step moves
// before it reports, so a walk from the start leaves out offset 0: "One. Two." gives 5 and 9. The
// iterator is left at its end, and setting the text again restarts it.
std::vector<int32_t> AllBoundaries(QVBreakIterator* iterator) {
    std::vector<int32_t> boundaries;
    for (int32_t b = QVBreakIteratorAdvance(iterator); b != -1;
         b = QVBreakIteratorAdvance(iterator))
        boundaries.push_back(b);
    return boundaries;
}

// Lists the words of a string as pairs of offset and length. The iterator must be set to the same
// string that is passed to QVBreakIteratorNextTrueWord, since the offsets found in one are applied
// to the other.
std::vector<std::pair<uint32_t, uint32_t>> TrueWords(QVStringRef string) {
    IteratorHolder iterator(QVBasicLocale, kQVBreakIteratorWord);
    std::vector<std::pair<uint32_t, uint32_t>> words;
    if (!QVBreakIteratorSetText(iterator, string)) {
        ADD_FAILURE() << "no text for the iterator";
        return words;
    }
    // One range serves the whole walk: it starts at {0, 0}, and each call receives it as the
    // previous call left it.
    QVRange range = {0, 0};
    while (QVBreakIteratorNextTrueWord(string, iterator, range))
        words.emplace_back(range.offset, range.length);
    return words;
}

TEST_F(LocaleTest, NamesComeFromTheLocale) {
    struct Case {
        const char* name;
        const char* full;
        const char* language;
        const char* country;
        const char* script;
    };
    const Case cases[] = {
        {"en_US", "en_US", "en", "US", ""},
        {"fr_FR", "fr_FR", "fr", "FR", ""},
        {"zh_Hant_TW", "zh_Hant_TW", "zh", "TW", "Hant"},
        {"de", "de", "de", "", ""},
        // Unknown names are kept; ICU serves them from its root data.
        {"xx_YY", "xx_YY", "xx", "YY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocaleHolder locale(c.name);
        // The cast takes the pointer out of the holder; without it the macro would be handed the
        // holder object itself.
        ASSERT_NE(static_cast<QVLocale*>(locale), nullptr);
        EXPECT_TRUE(
            QVStringIsEqualToCString(QVLocaleGetName(locale), c.full, kQVStringCompareExact));
        // A part the name lacks reads as an empty string: "de" has neither country nor script, and
        // both compare equal to "".
        EXPECT_TRUE(QVStringIsEqualToCString(QVLocaleGetLanguage(locale), c.language,
                                             kQVStringCompareExact));
        EXPECT_TRUE(
            QVStringIsEqualToCString(QVLocaleGetCountry(locale), c.country, kQVStringCompareExact));
        EXPECT_TRUE(
            QVStringIsEqualToCString(QVLocaleGetScript(locale), c.script, kQVStringCompareExact));
        // Cached: the same string every time.
        EXPECT_EQ(QVLocaleGetName(locale), QVLocaleGetName(locale));
    }
}

// Other tests here pass QVBasicLocale and expect English results, so they depend on this.
TEST_F(LocaleTest, BasicLocaleIsEnglishUS) {
    ASSERT_NE(QVBasicLocale, nullptr);
    EXPECT_TRUE(
        QVStringIsEqualToCString(QVLocaleGetName(QVBasicLocale), "en_US", kQVStringCompareExact));
}

TEST_F(LocaleTest, RetainKeepsTheLocaleAlive) {
    QVLocale* locale;
    Owned<QVStringRef> name(Native("fr_FR"));
    ASSERT_TRUE(QVLocaleCreate(name, locale));
    // Retaining answers the same pointer and adds a second reference, which is why two releases
    // follow.
    EXPECT_EQ(QVLocaleRetain(locale), locale);
    // Asks for the name before the first release, so that a cached name is in place when one of
    // the two references goes. The same question afterwards must still be answered.
    QVLocaleGetName(locale);
    QVLocaleRelease(locale);
    EXPECT_TRUE(QVStringIsEqualToCString(QVLocaleGetName(locale), "fr_FR", kQVStringCompareExact));
    QVLocaleRelease(locale);
    // Releasing null is allowed and does nothing.
    QVLocaleRelease(nullptr);
}

TEST_F(LocaleTest, LocaleFromWindowsIdentifier) {
    struct Case {
        uint32_t lcid;
        const char* name;
    };
    for (const Case& c : {Case{0x0409, "en_US"}, Case{0x040C, "fr_FR"}, Case{0x0411, "ja_JP"}}) {
        SCOPED_TRACE(c.name);
        QVLocale* locale = nullptr;
        ASSERT_TRUE(QVLocaleCreateWithLCID(c.lcid, locale));
        EXPECT_TRUE(
            QVStringIsEqualToCString(QVLocaleGetName(locale), c.name, kQVStringCompareExact));
        QVLocaleRelease(locale);
    }
    QVLocale* locale = nullptr;
    // An identifier that names no locale is refused, and the caller's pointer stays null, so there
    // is nothing to release.
    EXPECT_FALSE(QVLocaleCreateWithLCID(0xFFFFFFFF, locale));
    EXPECT_EQ(locale, nullptr);
}

#ifndef _WIN32
// The environment names the system locale; its code set and modifier are not part of the name.
TEST_F(LocaleTest, SystemLocaleFromTheEnvironment) {
    // A null field means the variable is unset for that case, which is different from being set to
    // an empty string.
    struct Case {
        const char* lc_all;
        const char* lc_collate;
        const char* lang;
        const char* expected;
    };
    // The variables are consulted in the order of the fields, and an empty one is passed over:
    // with LC_ALL "" and LANG "pt_BR" the answer is pt_BR. The name ends at a dot or an at sign,
    // so "it_IT@euro" gives it_IT. "C", "POSIX", no setting at all and a value that is not a
    // locale name fall back to en_US.
    const Case cases[] = {
        {"de_DE.UTF-8", nullptr, "fr_FR", "de_DE"},
        {nullptr, "it_IT@euro", "fr_FR", "it_IT"},
        {nullptr, nullptr, "fr_FR.ISO-8859-1", "fr_FR"},
        {"", nullptr, "pt_BR", "pt_BR"},
        {nullptr, nullptr, "C", "en_US"},
        {nullptr, nullptr, "POSIX", "en_US"},
        {nullptr, nullptr, nullptr, "en_US"},
        {"../../etc", nullptr, nullptr, "en_US"},
    };
    // The same order as the values array in the loop below, because one index serves both.
    const char* names[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        // Remembers whether the variable existed as well as its value, so that one that was unset
        // is removed again afterwards and not left behind as an empty string. The value is copied
        // because a later setenv may invalidate the pointer from getenv.
        had[i] = value != nullptr;
        if (had[i]) saved[i] = value;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const char* values[] = {c.lc_all, c.lc_collate, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i] == nullptr)
                unsetenv(names[i]);
            else
                setenv(names[i], values[i], 1);
        }
        QVLocale* locale = nullptr;
        ASSERT_TRUE(QVLocaleCreateSystem(locale));
        EXPECT_TRUE(
            QVStringIsEqualToCString(QVLocaleGetName(locale), c.expected, kQVStringCompareExact));
        QVLocaleRelease(locale);
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
#endif

TEST_F(LocaleTest, DisplayNames) {
    // The cases below store plain pointers taken from these holders, so both holders must outlive
    // the loop.
    LocaleHolder french("fr_FR");
    LocaleHolder english("en_US");
    using Copier = bool (*)(QVLocale*, QVLocale*, QVStringRef&);
    // Each case names the function to call, so one loop covers the name, language and country
    // variants. The display field is the locale whose language the answer is written in, not the
    // locale being described.
    struct Case {
        Copier copy;
        QVLocale* display;
        const char16_t* expected;
    };
    const Case cases[] = {
        {QVLocaleCopyDisplayName, english, u"French (France)"},
        {QVLocaleCopyDisplayLanguage, english, u"French"},
        {QVLocaleCopyDisplayCountry, english, u"France"},
        {QVLocaleCopyDisplayName, french, u"fran\u00E7ais (France)"},
        {QVLocaleCopyDisplayLanguage, nullptr, u"French"},  // null shows in the basic locale
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> shown;
        // The subject is French in each case; only the language of the answer changes. Shown in
        // English it is "French (France)", shown in French "français (France)".
        ASSERT_TRUE(c.copy(french, c.display, shown.out()));
        EXPECT_EQ(UnitsOf(shown), std::u16string(c.expected));
    }
    LocaleHolder traditional("zh_Hant_TW");
    Owned<QVStringRef> script;
    ASSERT_TRUE(QVLocaleCopyDisplayScript(traditional, english, script.out()));
    EXPECT_EQ(UnitsOf(script), std::u16string(u"Traditional Han"));
}

// Arabic differs from English in the direction of characters within a line, but lines run from top
// to bottom in both.
TEST_F(LocaleTest, Orientation) {
    LocaleHolder english("en_US");
    LocaleHolder arabic("ar_EG");
    EXPECT_EQ(QVLocaleGetCharacterOrientation(english), kQVLocaleOrientationLeftToRight);
    EXPECT_EQ(QVLocaleGetCharacterOrientation(arabic), kQVLocaleOrientationRightToLeft);
    EXPECT_EQ(QVLocaleGetLineOrientation(english), kQVLocaleOrientationTopToBottom);
    EXPECT_EQ(QVLocaleGetLineOrientation(arabic), kQVLocaleOrientationTopToBottom);
}

// Case changes of mutable strings follow the locale they are given.
TEST_F(LocaleTest, CaseMappingUsesTheLocale) {
    LocaleHolder turkish("tr_TR");
    struct Case {
        QVLocale* locale;
        bool upper;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {turkish, true, u"i\u0101", u"\u0130\u0100"},
        {turkish, false, u"I\u0100", u"\u0131\u0101"},
        {QVBasicLocale, true, u"i\u0101", u"I\u0100"},
        {nullptr, true, u"i\u0101", u"I\u0100"},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> source(Text(c.text));
        Owned<QVStringRef> text;
        // The case functions change the string in place, so they are given a mutable copy.
        ASSERT_TRUE(QVStringMutableCopy(source, text.out()));
        ASSERT_TRUE(c.upper ? QVStringUppercase(text, c.locale)
                            : QVStringLowercase(text, c.locale));
        EXPECT_EQ(UnitsOf(text), std::u16string(c.expected));
    }
}

TEST_F(LocaleTest, BreakIteratorWalks) {
    struct Case {
        uint32_t kind;
        const char16_t* text;
        std::vector<int32_t> boundaries;
    };
    // Boundaries are counted in UTF-16 units. In the character case, e and its combining accent
    // stay together and end at 2, x ends at 3, and the emoji takes two units and ends at 5.
    // Sentence and line breaks fall after the space, so "One. " ends at 5 and "one " at 4. Empty
    // text has no boundaries to report.
    const Case cases[] = {
        {kQVBreakIteratorWord, u"Hello, world", {5, 6, 7, 12}},
        {kQVBreakIteratorSentence, u"One. Two.", {5, 9}},
        {kQVBreakIteratorCharacter, u"e\u0301x\U0001F600", {2, 3, 5}},
        {kQVBreakIteratorLine, u"one two", {4, 7}},
        {kQVBreakIteratorTitle, u"ab cd", {3, 5}},
        {kQVBreakIteratorWord, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        IteratorHolder iterator(QVBasicLocale, c.kind);
        {
            Owned<QVStringRef> text(Text(c.text));
            ASSERT_TRUE(QVBreakIteratorSetText(iterator, text));
        }
        // The iterator keeps its own copy of the text.
        EXPECT_EQ(AllBoundaries(iterator), c.boundaries);
        // Once the end is reached, a further step keeps answering -1 and does not start over.
        EXPECT_EQ(QVBreakIteratorAdvance(iterator), -1);
    }
}

TEST_F(LocaleTest, BreakIteratorQueries) {
    IteratorHolder iterator(QVBasicLocale, kQVBreakIteratorWord);
    Owned<QVStringRef> text(Native("Hello, world"));
    ASSERT_TRUE(QVBreakIteratorSetText(iterator, text));
    struct Case {
        const char* what;
        uint32_t offset;
        int32_t expected;
    };
    // The boundaries of "Hello, world" are 0, 5, 6, 7 and 12. The answer lies strictly after the
    // offset: from 5, itself a boundary, it is 6. From 12 or beyond there is nothing left, so it
    // is -1.
    const Case following[] = {
        {"start", 0, 5}, {"inside", 2, 5}, {"on a boundary", 5, 6},
        {"last", 7, 12}, {"end", 12, -1},  {"past the end", 40, -1},
    };
    for (const Case& c : following)
        EXPECT_EQ(QVBreakIteratorFollowing(iterator, c.offset), c.expected) << c.what;
    // The mirror image, strictly before the offset: 6 gives 5, and 0 gives -1. An offset past the
    // end is not an error here but finds the last boundary, so 40 gives 12.
    const Case preceding[] = {
        {"start", 0, -1}, {"inside", 3, 0},         {"on a boundary", 6, 5},
        {"end", 12, 7},   {"past the end", 40, 12},
    };
    for (const Case& c : preceding)
        EXPECT_EQ(QVBreakIteratorPreceding(iterator, c.offset), c.expected) << c.what;

    for (uint32_t offset : {0u, 5u, 6u, 7u, 12u})
        EXPECT_TRUE(QVBreakIteratorIsBoundary(iterator, offset)) << offset;
    // Offset 13 lies past the end of the twelve units and must be answered with false, like the
    // offsets inside words.
    for (uint32_t offset : {1u, 4u, 8u, 13u})
        EXPECT_FALSE(QVBreakIteratorIsBoundary(iterator, offset)) << offset;

    // Counted moves from the start, forward and back.
    EXPECT_TRUE(QVBreakIteratorIsBoundary(iterator, 0));
    // The check just made at offset 0 leaves the iterator there, and each move below starts where
    // the last one ended. Three steps forward pass 5 and 6 and reach 7; two steps back reach 5.
    // Five more would need boundaries beyond 6, 7 and 12, so the answer is -1.
    EXPECT_EQ(QVBreakIteratorAdvanceBy(iterator, 3), 7);
    EXPECT_EQ(QVBreakIteratorAdvanceBy(iterator, -2), 5);
    EXPECT_EQ(QVBreakIteratorAdvanceBy(iterator, 5), -1);
}

TEST_F(LocaleTest, BreakIteratorKindsAreChecked) {
    QVBreakIterator* iterator = nullptr;
    // Both refusals, for the kind and for the null locale, leave the caller's pointer null.
    EXPECT_FALSE(QVLocaleCreateBreakIterator(QVBasicLocale, 5, iterator));
    EXPECT_FALSE(QVLocaleCreateBreakIterator(nullptr, 1, iterator));
    EXPECT_EQ(iterator, nullptr);
}

// Iterators of one locale, of the same kind or not, walk their own texts without disturbing one
// another, however their walks interleave.
TEST_F(LocaleTest, InterleavedWalksStayApart) {
    struct Pair {
        uint32_t first_kind;
        uint32_t second_kind;
    };
    // Runs with two iterators of the same kind and with two of different kinds, since state shared
    // by the locale or by the kind could mix up the walks in either case.
    for (Pair p : {Pair{kQVBreakIteratorWord, kQVBreakIteratorWord},
                   Pair{kQVBreakIteratorWord, kQVBreakIteratorSentence}}) {
        IteratorHolder first(QVBasicLocale, p.first_kind);
        Owned<QVStringRef> first_text(Native("alpha beta. gamma"));
        ASSERT_TRUE(QVBreakIteratorSetText(first, first_text));
        // The boundaries of an undisturbed walk, taken before the second iterator exists, serve as
        // the reference.
        std::vector<int32_t> expected = AllBoundaries(first);

        // The walk above ended at the last boundary; setting the text again puts the iterator back
        // at the start.
        ASSERT_TRUE(QVBreakIteratorSetText(first, first_text));
        // Takes one step before the second iterator is created, so that its creation and its new
        // text both fall in the middle of the first walk.
        std::vector<int32_t> seen = {QVBreakIteratorAdvance(first)};
        IteratorHolder second(QVBasicLocale, p.second_kind);
        Owned<QVStringRef> second_text(Native("One. Two. Three four five six."));
        ASSERT_TRUE(QVBreakIteratorSetText(second, second_text));
        std::vector<int32_t> second_seen;
        for (int32_t b = QVBreakIteratorAdvance(first); b != -1;
             b = QVBreakIteratorAdvance(first)) {
            seen.push_back(b);
            // One step of the second iterator for each step of the first, so neither gets to
            // finish its walk alone.
            second_seen.push_back(QVBreakIteratorAdvance(second));
        }
        EXPECT_EQ(seen, expected);
        // Only the first step is checked for having moved. The first walk has five steps left at
        // this point, while the second text has three sentences, so the sentence iterator reaches
        // its end and answers -1 before the loop is over.
        EXPECT_NE(second_seen.front(), -1);
    }
}

TEST_F(LocaleTest, TrueWords) {
    using Words = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        const char16_t* text;
        Words words;
    };
    // Pieces without a letter or digit, such as spaces and punctuation, are skipped, so "  ...  "
    // has no words. In the third text the multiplication sign at 7 separates two one-digit words
    // at 6 and 8. The apostrophe in "don't" joins its letters, giving one word of five units.
    const Case cases[] = {
        {u"Hello, world", {{0, 5}, {7, 5}}},
        {u"  ...  ", {}},
        {u"", {}},
        {u"42 is 6\u00D77", {{0, 2}, {3, 2}, {6, 1}, {8, 1}}},
        {u"caf\u00E9 au lait!", {{0, 4}, {5, 2}, {8, 4}}},
        // A supplementary letter is one word part.
        {u"-- \U0001D400 --", {{3, 2}}},
        {u"don't stop", {{0, 5}, {6, 4}}},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> text(Text(c.text));
        // The length is printed to tell the cases apart when one fails.
        EXPECT_EQ(TrueWords(text), c.words) << QVStringGetLength(text);
    }
}

TEST_F(LocaleTest, TrueWordsOfNativeText) {
    // The literal is split after \xAB because a hexadecimal escape runs on as long as hexadecimal
    // digits follow, and the d of the next word would be read as part of it.
    Owned<QVStringRef> text(
        Native("\xAB"
               "d\xE9j\xE0 vu\xBB"));  // «déjà vu»
    // Makes sure that the string is still in its native form, so that the word search below is
    // tested on such text and not on UTF-16 units.
    ASSERT_TRUE(QVStringIsNative(text));
    using Words = std::vector<std::pair<uint32_t, uint32_t>>;
    // The opening quotation mark is at 0, the first word covers 1 to 4, the space is at 5 and the
    // second word starts at 6. Each accented letter counts as one unit.
    EXPECT_EQ(TrueWords(text), (Words{{1, 4}, {6, 2}}));
}

// ---- Collation ------------------------------------------------------------------------------

TEST_F(LocaleTest, CompareCharsFollowsTheFlags) {
    struct Case {
        uint32_t flags;
        const char16_t* left;
        const char16_t* right;
        int32_t expected;
    };
    // The expected value is the sign of the comparison. Under 1 an accent makes no difference;
    // under 2 it does, but case does not; under 3 case counts as well. Without 0x20 "a10" sorts
    // before "a2" because 1 precedes 2; with it the digits are compared as the numbers 10 and 2
    // and the order turns round. With 0x40 the hyphen no longer counts, so "a-b" equals "ab".
    const Case cases[] = {
        {18, u"a", u"A", 0},
        {15, u"a", u"A", -1},
        {3, u"a", u"A", -1},
        {2, u"a", u"A", 0},
        {1, u"\u00E9", u"e", 0},
        {2, u"\u00E9", u"e", 1},
        {15, u"e\u0301", u"\u00E9", 0},  // canonically equivalent
        {31, u"e\u0301", u"\u00E9", 0},
        {3, u"a10", u"a2", -1},
        {3 | 0x20, u"a10", u"a2", 1},  // numeric
        {3, u"a-b", u"ab", -1},
        {3 | 0x40, u"a-b", u"ab", 0},  // punctuation ignorable
        {0, u"apple", u"banana", -1},  // default strength
        {3, u"banana", u"apple", 1},
        {3, u"", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        uint32_t left_count = uint32_t(std::char_traits<char16_t>::length(c.left));
        uint32_t right_count = uint32_t(std::char_traits<char16_t>::length(c.right));
        EXPECT_EQ(
            QVLocaleCompareChars(QVBasicLocale, c.flags, c.left, left_count, c.right, right_count),
            c.expected);
        // A sort key orders bytewise as the comparison does.
        uint8_t *left_key = nullptr, *right_key = nullptr;
        // The assertions below return from the test on failure, so the keys are freed by the
        // scope. Both pointers start as null, so that the cleanup does not read an unset pointer
        // if a key was not created.
        QVScopeExit free_keys([&] {
            QVMemoryDeallocate(left_key);
            QVMemoryDeallocate(right_key);
        });
        uint32_t left_length, right_length;
        ASSERT_TRUE(QVLocaleCreateSortKey(QVBasicLocale, c.flags, c.left, left_count, left_key,
                                          left_length));
        ASSERT_TRUE(QVLocaleCreateSortKey(QVBasicLocale, c.flags, c.right, right_count, right_key,
                                          right_length));
        // Compares the bytes that both keys have. If those are equal, the shorter key sorts first.
        int order = std::memcmp(left_key, right_key, std::min(left_length, right_length));
        if (order == 0) order = int(left_length) - int(right_length);
        // memcmp promises only a sign and the difference in length can be any number, so the order
        // is reduced to -1, 0 or 1 before it is compared. A difference of 4, for example, becomes
        // 1.
        EXPECT_EQ((order > 0) - (order < 0), c.expected);
    }
}

TEST_F(LocaleTest, CollationDependsOnTheLocale) {
    // Swedish sorts ö after z; German sorts it with o.
    LocaleHolder swedish("sv_SE");
    LocaleHolder german("de_DE");
    const char16_t* o = u"\u00F6";
    // The same two letters under the same flags: only the locale differs, and the order is
    // reversed.
    EXPECT_EQ(QVLocaleCompareChars(swedish, 3, o, 1, u"z", 1), 1);
    EXPECT_EQ(QVLocaleCompareChars(german, 3, o, 1, u"z", 1), -1);

    // A collator takes its locale and flags when it is created, so the comparisons need just the
    // texts. It must rank ö after z as the direct call with the Swedish locale did.
    QVCollator* collator;
    ASSERT_TRUE(QVLocaleCreateCollator(swedish, 3, collator));
    EXPECT_EQ(QVCollatorCompare(collator, o, 1, u"z", 1), 1);
    EXPECT_EQ(QVCollatorCompare(collator, u"a", 1, u"b", 1), -1);
    QVCollatorRelease(collator);
    // Null is accepted here too.
    QVCollatorRelease(nullptr);
}

// Collating under a compare option matches the option's view of case: caseless collation ranks
// "a" and "A" equal.
TEST_F(LocaleTest, CollateFlagsForCompareOptions) {
    struct Case {
        QVStringCompareOption option;
        uint32_t flags;
        bool case_equal;
    };
    // The two options that ignore case must map to flags under which "a" equals "A", and the other
    // two to flags that keep them apart.
    const Case cases[] = {
        {kQVStringCompareExact, 15, false},
        {kQVStringCompareNormalized, 31, false},
        {kQVStringCompareCaseless, 2, true},
        {kQVStringCompareCaselessNormalized, 18, true},
    };
    for (const Case& c : cases) {
        uint32_t flags = QVLocaleCollateFlagsForCompareOption(c.option);
        EXPECT_EQ(flags, c.flags) << c.option;
        // Uses the computed flags in a real comparison, so the test covers their effect and not
        // only their values.
        EXPECT_EQ(QVLocaleCompareChars(QVBasicLocale, flags, u"a", 1, u"A", 1) == 0, c.case_equal)
            << c.option;
    }
}

TEST_F(LocaleTest, UnicodeStringConversions) {
    Owned<QVStringRef> text(Text(u"x\u00E9\U0001F600"));
    // Starts with other content to show that the copy replaces what was there and does not add to
    // it.
    icu::UnicodeString unicode(u"old content");
    ASSERT_TRUE(QVStringCopyIntoUnicodeString(text, unicode));
    EXPECT_EQ(unicode, icu::UnicodeString(u"x\u00E9\U0001F600"));
    // Converts back and compares with the source. The text includes a character outside the basic
    // plane, so a surrogate pair has to survive both directions.
    Owned<QVStringRef> back;
    ASSERT_TRUE(QVStringCreateWithUnicodeString(unicode, back.out()));
    EXPECT_TRUE(QVStringIsEqualTo(back, text, kQVStringCompareExact));
    Owned<QVStringRef> empty;
    // An empty ICU string converts successfully to an empty string; it is not treated as a
    // failure.
    ASSERT_TRUE(QVStringCreateWithUnicodeString(icu::UnicodeString(), empty.out()));
    EXPECT_TRUE(QVStringIsEmpty(empty));
}

// ---- The Unicode break test files -----------------------------------------------------------

// Runs every line of a break test file through a break iterator of the kind; answers the lines
// whose boundaries differ.
std::vector<std::string> BreakTestMismatches(const char* file, QVLocale* locale, uint32_t kind,
                                             size_t& r_lines) {
    std::string contents;
    // A missing file is reported without ending the function, which has to return a value. If
    // nothing was read, r_lines stays 0 and the callers' minimum line counts fail too.
    EXPECT_TRUE(ReadUnicodeFile(file, contents))
        << file << " is missing from " ZQ_UNICODE_DATA_DIR " (Debian package unicode-data)";
    // One iterator serves the whole file; setting each line's text starts a new walk.
    IteratorHolder iterator(locale, kind);
    std::vector<std::string> mismatches;
    std::istringstream lines(contents);
    std::string line;
    r_lines = 0;
    while (std::getline(lines, line)) {
        // Drops the trailing remark from the line. Without a # the search answers npos, and substr
        // then keeps the whole line.
        std::string rule = line.substr(0, line.find('#'));
        // Blank lines and lines with only a remark hold no test and are not counted.
        if (rule.find_first_not_of(" \t\r") == std::string::npos) continue;
        ++r_lines;
        std::u16string units;
        std::vector<int32_t> expected;
        std::istringstream fields(rule);
        std::string field;
        while (fields >> field) {
            // The division sign marks a place where a break is expected, the multiplication sign
            // one where none is. Both are matched as their two UTF-8 bytes. The mark before the
            // first character stands for offset 0, which AllBoundaries does not report, so it is
            // skipped while there are no units. For example, "÷ 0061 × 0308 ÷" expects just 2.
            if (field == "\xC3\xB7") {  // ÷
                if (!units.empty()) expected.push_back(int32_t(units.size()));
            } else if (field != "\xC3\x97") {  // ×
                uint32_t codepoint = uint32_t(std::stoul(field, nullptr, 16));
                if (codepoint < 0x10000) {
                    units += char16_t(codepoint);
                } else {
                    // Splits the code point into a surrogate pair. 0xD7C0 is 0xD800 less 0x40,
                    // which takes off the 0x10000 that the encoding subtracts first. For 0x1F600
                    // the shift gives 0x7D and so 0xD83D; the low ten bits are 0x200 and give
                    // 0xDE00.
                    units += char16_t(0xD7C0 + (codepoint >> 10));
                    units += char16_t(0xDC00 + (codepoint & 0x3FF));
                }
            }
        }
        Owned<QVStringRef> text;
        Made(QVStringCreateWithChars(units.data(), units.size(), text.out()));
        Made(QVBreakIteratorSetText(iterator, text));
        // The whole list of boundaries must agree, so a missing, extra or shifted one makes the
        // line a mismatch. The rule text is kept because callers search it and print it.
        if (AllBoundaries(iterator) != expected) mismatches.push_back(rule);
    }
    return mismatches;
}

// ICU 72 takes its rules from CLDR 42, whose root rules no longer treat the colon as a letter
// joiner (MidLetter): English breaks around it where the Unicode default does not. The Swedish
// and Finnish rules keep the default, so through them the file agrees line for line.
TEST_F(LocaleTest, WordBreakTestFile) {
    size_t lines;
    std::vector<std::string> mismatches = BreakTestMismatches(
        "auxiliary/WordBreakTest.txt", QVBasicLocale, kQVBreakIteratorWord, lines);
    // The checks below run over mismatches only, so a file cut short could pass them unnoticed.
    // The minimum count rules that out.
    EXPECT_GT(lines, 1000u);
    // The code point is searched with its surrounding spaces, so that it matches a whole field and
    // not the digits of a longer one. A mismatch on a line without a colon is a real failure.
    for (const std::string& rule : mismatches)
        EXPECT_NE(rule.find(" 003A "), std::string::npos) << "word boundaries differ: " << rule;
    // Some disagreement is expected here; complete agreement would mean that the rules described
    // above no longer hold.
    EXPECT_FALSE(mismatches.empty()) << "the colon rule changed: update the comment above";

    LocaleHolder swedish("sv_SE");
    // The same file in a locale that keeps the default rules, where not even the lines with a
    // colon may differ.
    for (const std::string& rule :
         BreakTestMismatches("auxiliary/WordBreakTest.txt", swedish, kQVBreakIteratorWord, lines))
        ADD_FAILURE() << "Swedish word boundaries differ: " << rule;
}

TEST_F(LocaleTest, SentenceBreakTestFile) {
    size_t lines;
    std::vector<std::string> mismatches = BreakTestMismatches(
        "auxiliary/SentenceBreakTest.txt", QVBasicLocale, kQVBreakIteratorSentence, lines);
    // As with the word file, guards against passing on a file that was read only in part. Here
    // each mismatch is a failure, with no exception for the colon.
    EXPECT_GT(lines, 400u);
    for (const std::string& rule : mismatches)
        ADD_FAILURE() << "sentence boundaries differ: " << rule;
}

}  // namespace
