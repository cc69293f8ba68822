// Splitting text at delimiters in every position, dividing, chunk ranges, delimited offsets and
// delimited regions.
#include "foundation/string_split.h"

#include <string>
#include <utility>
#include <vector>

#include "tests/foundation/foundation_fixture.h"

namespace {

// Checks the splitting calls against tables of literal cases and compares UTF-16 units, so the
// storage of a result plays no part in the outcome. Text builds the inputs, and ArrayElements and
// ListElements turn both container kinds into one vector type through UnitsOf, so a single
// expected list serves both. kSplitCases feeds the array, list and chunk tests, while the later
// tests keep their own tables. Several loops run each row twice, once with storage chosen from the
// content and once with forced UTF-16, and expect the same answer. Offsets and lengths count
// UTF-16 units of the whole text, even when the search is limited to a range.
class StringSplitTest : public FoundationTest {};

// With unicode set, the string keeps UTF-16 storage even for text that has a native form;
// otherwise the creator picks the storage from the units. The caller owns the result.
QVStringRef Text(const std::u16string& units, bool unicode = false) {
    QVStringRef string = nullptr;
    if (unicode)
        Made(QVStringCreateUnicodeWithChars(units.data(), units.size(), string));
    else
        Made(QVStringCreateWithChars(units.data(), units.size(), string));
    return string;
}

// A missing value comes back as empty text, so a caller that must tell the two apart has to test
// for null first, as ArrayElements does.
std::u16string UnitsOf(QVValueRef value) {
    if (Missing(value)) return {};
    QVStringRef string = static_cast<QVStringRef>(value);
    // The buffer gets its full length before the copy, because QVStringGetChars writes through the
    // bare pointer and cannot grow it.
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, uint32_t(units.size())}, units.data());
    return units;
}

using Elements = std::vector<std::u16string>;

// Reads the elements by position, so it suits arrays numbered from 1, which is what splitting
// without a key delimiter gives.
Elements ArrayElements(QVArrayRef array) {
    Elements elements;
    // Array indexes run from 1 to the count inclusive; starting at 0 would miss the last element.
    for (uint32_t i = 1; i <= QVArrayGetCount(array); ++i) {
        QVValueRef value = nullptr;
        EXPECT_TRUE(QVArrayFetchValueAtIndex(array, int32_t(i), value)) << i;
        // The marker keeps later elements in their places, so a mismatch shows at the index that
        // is really missing.
        elements.push_back(value == nullptr ? u"<missing>" : UnitsOf(value));
    }
    return elements;
}

// Unlike arrays, lists are indexed from 0 to one less than their length.
Elements ListElements(QVProperListRef list) {
    Elements elements;
    for (uint32_t i = 0; i < QVProperListGetLength(list); ++i)
        elements.push_back(UnitsOf(QVProperListFetchElementAtIndex(list, i)));
    return elements;
}

// One row serves both containers, and the chunk ranges too when its delimiter is a single unit.
struct SplitCase {
    const char* what;
    std::u16string text;
    // An empty delimiter matches nowhere and leaves the text as one element.
    std::u16string delimiter;
    QVStringCompareOption option;
    // Expected pieces in order. One delimiter at the very end adds no empty piece, but a second
    // one does: "a,b," gives "a" and "b", while ",,a,," gives "", "", "a" and "".
    Elements elements;
};

// A delimiter closes the piece before it, so "," gives one empty element, ",," gives two and empty
// text gives none. Matching goes from the left without overlap: "a:::b" at "::" matches units 1
// and 2 and leaves ":b".
const SplitCase kSplitCases[] = {
    {"inner", u"a,b,c", u",", kQVStringCompareExact, {u"a", u"b", u"c"}},
    {"doubled", u"a,b,,c", u",", kQVStringCompareExact, {u"a", u"b", u"", u"c"}},
    {"trailing", u"a,b,", u",", kQVStringCompareExact, {u"a", u"b"}},
    {"leading", u",a", u",", kQVStringCompareExact, {u"", u"a"}},
    {"leading and trailing doubled", u",,a,,", u",", kQVStringCompareExact, {u"", u"", u"a", u""}},
    {"none", u"abc", u",", kQVStringCompareExact, {u"abc"}},
    {"only the delimiter", u",", u",", kQVStringCompareExact, {u""}},
    {"two delimiters", u",,", u",", kQVStringCompareExact, {u"", u""}},
    {"empty text", u"", u",", kQVStringCompareExact, {}},
    {"empty delimiter", u"a,b", u"", kQVStringCompareExact, {u"a,b"}},
    {"caseless", u"aXbxc", u"x", kQVStringCompareCaseless, {u"a", u"b", u"c"}},
    {"exact case", u"aXbxc", u"x", kQVStringCompareExact, {u"aXb", u"c"}},
    {"longer delimiter", u"a::b:c::", u"::", kQVStringCompareExact, {u"a", u"b:c"}},
    {"overlapping delimiter", u"a:::b", u"::", kQVStringCompareExact, {u"a", u":b"}},
    {"UTF-16 text",
     u"\u4E2D,\U0001F600,,",
     u",",
     kQVStringCompareExact,
     {u"\u4E2D", u"\U0001F600", u""}},
    {"UTF-16 delimiter", u"a\u2022b\u2022", u"\u2022", kQVStringCompareExact, {u"a", u"b"}},
    // Under normalisation the delimiter matches a decomposed form two units long.
    {"normalised", u"ae\u0301b\u00E9c", u"\u00E9", kQVStringCompareNormalized, {u"a", u"b", u"c"}},
    {"caseless and normalised",
     u"aE\u0301b",
     u"\u00E9",
     kQVStringCompareCaselessNormalized,
     {u"a", u"b"}},
    {"caseless native", u"\u00C9t\u00E9", u"\u00E9", kQVStringCompareCaseless, {u"", u"t"}},
};

TEST_F(StringSplitTest, SplitIntoArraysAndLists) {
    for (const SplitCase& c : kSplitCases) {
        // Text and delimiter take the same storage in each pass, and both passes must give the
        // same elements.
        for (bool unicode : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (unicode ? " (UTF-16)" : ""));
            Owned<QVStringRef> text(Text(c.text, unicode));
            Owned<QVStringRef> delimiter(Text(c.delimiter, unicode));
            Owned<QVArrayRef> array;
            // The null argument is the key delimiter; without one the elements are numbered
            // instead of keyed.
            ASSERT_TRUE(QVStringSplit(text, delimiter, nullptr, c.option, array.out()));
            EXPECT_EQ(ArrayElements(array), c.elements);
            EXPECT_FALSE(QVArrayIsMutable(array));
            Owned<QVProperListRef> list;
            ASSERT_TRUE(QVStringSplitByDelimiter(text, delimiter, c.option, list.out()));
            EXPECT_EQ(ListElements(list), c.elements);
            EXPECT_FALSE(QVProperListIsMutable(list));
            // Empty text must give the shared empty constants, so the handles themselves are
            // compared and not just their contents.
            if (c.text.empty()) {
                EXPECT_EQ(array.get(), kQVEmptyArray);
                EXPECT_EQ(list.get(), kQVEmptyProperList);
            }
        }
    }
}

// Chunk ranges cover the same elements as splitting at the same character.
TEST_F(StringSplitTest, BreakIntoChunks) {
    for (const SplitCase& c : kSplitCases) {
        // The delimiter is passed as one code point here, so rows with an empty or longer
        // delimiter do not apply. The check also makes delimiter[0] a valid read.
        if (c.delimiter.size() != 1) continue;
        SCOPED_TRACE(c.what);
        Owned<QVStringRef> text(Text(c.text));
        QVRange* ranges = nullptr;
        uint32_t count = 0;
        // Ranges refer to the text as it stands, not to a normalised form. In the "normalised" row
        // the first match covers units 1 and 2, so the chunks start at 0, 3 and 5.
        ASSERT_TRUE(QVStringBreakIntoChunks(text, c.delimiter[0], c.option, ranges, count));
        Elements chunks;
        for (uint32_t i = 0; i < count; ++i)
            chunks.push_back(c.text.substr(ranges[i].offset, ranges[i].length));
        // The chunks are copies by now, so the block that the call allocated can go before the
        // comparison.
        QVMemoryDeallocate(ranges);
        // The empty string is one empty chunk.
        EXPECT_EQ(chunks, c.text.empty() ? Elements{u""} : c.elements);
    }
    Owned<QVStringRef> text(Text(u"a,b,c"));
    QVRange* ranges;
    uint32_t count;
    ASSERT_TRUE(QVStringBreakIntoChunks(text, ',', kQVStringCompareExact, ranges, count));
    // This has to stop the test on a mismatch, because the loop below indexes the three expected
    // entries by count.
    ASSERT_EQ(count, 3u);
    // The commas at 1 and 3 belong to no chunk, which puts the chunks at 0, 2 and 4.
    const QVRange expected[] = {{0, 1}, {2, 1}, {4, 1}};
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(ranges[i].offset, expected[i].offset);
        EXPECT_EQ(ranges[i].length, expected[i].length);
    }
    QVMemoryDeallocate(ranges);
    // A supplementary delimiter.
    Owned<QVStringRef> emoji(Text(u"x\U0001F600y"));
    ASSERT_TRUE(QVStringBreakIntoChunks(emoji, 0x1F600, kQVStringCompareExact, ranges, count));
    ASSERT_EQ(count, 2u);
    // The delimiter is one code point but two units, at 1 and 2, so "y" starts at 3.
    EXPECT_EQ(ranges[1].offset, 3u);
    EXPECT_EQ(ranges[1].length, 1u);
    QVMemoryDeallocate(ranges);
}

// With a key delimiter each element becomes an entry: the text before the first key delimiter is
// the key and the rest is the value.
TEST_F(StringSplitTest, SplitIntoKeysAndValues) {
    using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string element;
        std::u16string key;
        // Applies to both delimiters: in "kXvYk2xv2" the caseless option lets "y" match "Y" and
        // "x" match "X".
        QVStringCompareOption option;
        Pairs pairs;  // every key the array holds, with its value
    };
    // In "p=q,r,p=s" the element "r" has no key delimiter and becomes a key with an empty value,
    // and the last "p" overwrites "q" with "s", leaving two entries. In "k==v" the value keeps the
    // second "=".
    const Case cases[] = {
        {"a later key replaces an earlier one",
         u"p=q,r,p=s",
         u",",
         u"=",
         kQVStringCompareExact,
         {{u"p", u"s"}, {u"r", u""}}},
        {"only the first key delimiter splits",
         u"k==v,x=y=z",
         u",",
         u"=",
         kQVStringCompareExact,
         {{u"k", u"=v"}, {u"x", u"y=z"}}},
        {"an empty key", u"=v", u",", u"=", kQVStringCompareExact, {{u"", u"v"}}},
        {"keys match case-sensitively",
         u"A=1,a=2",
         u",",
         u"=",
         kQVStringCompareExact,
         {{u"A", u"1"}, {u"a", u"2"}}},
        {"caseless delimiters",
         u"kXvYk2xv2",
         u"y",
         u"x",
         kQVStringCompareCaseless,
         {{u"k", u"v"}, {u"k2", u"v2"}}},
        {"lines of pairs",
         u"one: 1\ntwo: 2\n",
         u"\n",
         u": ",
         kQVStringCompareExact,
         {{u"one", u"1"}, {u"two", u"2"}}},
        {"UTF-16 keys",
         u"\u00E9t\u00E9=\u2600",
         u",",
         u"=",
         kQVStringCompareExact,
         {{u"\u00E9t\u00E9", u"\u2600"}}},
        {"trailing key delimiter", u"k=", u",", u"=", kQVStringCompareExact, {{u"k", u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owned<QVStringRef> text(Text(c.text));
        Owned<QVStringRef> element(Text(c.element));
        Owned<QVStringRef> key(Text(c.key));
        Owned<QVArrayRef> array;
        ASSERT_TRUE(QVStringSplit(text, element, key, c.option, array.out()));
        // The lookups below only find expected keys, so the count is what reveals an extra one.
        EXPECT_EQ(QVArrayGetCount(array), c.pairs.size());
        for (const auto& [name, value] : c.pairs) {
            Owned<QVNameRef> key_name;
            // Entries are looked up by name, so the key text is first made into one; the empty key
            // becomes a name of length zero.
            ASSERT_TRUE(QVNameCreateWithChars(name.data(), name.size(), key_name.out()));
            QVValueRef stored = nullptr;
            // The fetch must succeed by itself, since UnitsOf would read a null value as the empty
            // text that some rows expect.
            ASSERT_TRUE(QVArrayFetchValue(array, true, key_name, stored));
            EXPECT_EQ(UnitsOf(stored), value);
        }
    }
    // An empty key delimiter is no key delimiter.
    Owned<QVStringRef> text(Text(u"a=b,c"));
    Owned<QVStringRef> comma(Text(u","));
    Owned<QVArrayRef> array;
    // "a=b" stays whole and the elements are numbered from 1, just as with a null key delimiter.
    ASSERT_TRUE(QVStringSplit(text, comma, kQVEmptyString, kQVStringCompareExact, array.out()));
    EXPECT_EQ(ArrayElements(array), (Elements{u"a=b", u"c"}));
}

TEST_F(StringSplitTest, Divide) {
    struct CharCase {
        std::u16string text;
        // A code point, not a unit, so 0x1F600 can match a surrogate pair.
        uint32_t codepoint;
        QVStringCompareOption option;
        std::u16string head;
        std::u16string tail;
    };
    // Only the first match divides, and it goes to neither half: "a:b:c" gives "a" and "b:c".
    // Without a match the head is the whole text and the tail is empty. The normalised row matches
    // units 1 and 2, so its tail starts at 3.
    const CharCase char_cases[] = {
        {u"key:value", ':', kQVStringCompareExact, u"key", u"value"},
        {u"novalue", ':', kQVStringCompareExact, u"novalue", u""},
        {u":lead", ':', kQVStringCompareExact, u"", u"lead"},
        {u"trail:", ':', kQVStringCompareExact, u"trail", u""},
        {u"a:b:c", ':', kQVStringCompareExact, u"a", u"b:c"},
        {u"", ':', kQVStringCompareExact, u"", u""},
        {u"aXb", 'x', kQVStringCompareCaseless, u"a", u"b"},
        {u"aXb", 'x', kQVStringCompareExact, u"aXb", u""},
        {u"a\U0001F600b", 0x1F600, kQVStringCompareExact, u"a", u"b"},
        {u"ae\u0301b", 0xE9, kQVStringCompareNormalized, u"a", u"b"},
    };
    for (const CharCase& c : char_cases) {
        SCOPED_TRACE(testing::Message() << "at char " << c.codepoint);
        Owned<QVStringRef> text(Text(c.text));
        Owned<QVStringRef> head, tail;
        ASSERT_TRUE(QVStringDivideAtChar(text, c.codepoint, c.option, head.out(), tail.out()));
        EXPECT_EQ(UnitsOf(head), c.head);
        EXPECT_EQ(UnitsOf(tail), c.tail);
    }
    // The unit at the index is dropped as if it were a delimiter: index 1 of "abcd" gives "a" and
    // "cd".
    struct IndexCase {
        uint32_t index;
        std::u16string head;
        std::u16string tail;
    };
    // An index at or past the length, such as 4 or 99 here, still succeeds, with the whole text as
    // head and an empty tail.
    const IndexCase index_cases[] = {
        {0, u"", u"bcd"}, {1, u"a", u"cd"}, {3, u"abc", u""}, {4, u"abcd", u""}, {99, u"abcd", u""},
    };
    Owned<QVStringRef> text(Text(u"abcd"));
    for (const IndexCase& c : index_cases) {
        SCOPED_TRACE(testing::Message() << "at index " << c.index);
        Owned<QVStringRef> head, tail;
        ASSERT_TRUE(QVStringDivideAtIndex(text, c.index, head.out(), tail.out()));
        EXPECT_EQ(UnitsOf(head), c.head);
        EXPECT_EQ(UnitsOf(tail), c.tail);
    }
}

TEST_F(StringSplitTest, DelimitedOffset) {
    struct Case {
        const char* what;
        std::u16string text;
        // Limits the search, yet the resulting offsets still count from the start of the text.
        QVRange range;
        std::u16string needle;
        std::u16string delimiter;
        // Number of delimiters to pass before the search for the needle begins.
        uint32_t skip;
        QVStringCompareOption option;
        bool found;
        // Delimiters between the start of the range and the needle, with skipped ones included, so
        // it does not vary with skip.
        uint32_t count;
        // The needle and the delimiters on either side of it. Where no delimiter stands on a side,
        // that range is empty and lies at the edge of the searched range.
        QVRange occurrence, before, after;
    };
    const QVRange all = {0, UINT32_MAX};
    const QVStringCompareOption exact = kQVStringCompareExact;
    // In "a,b,c,d" the "c" is at 4; skipping three delimiters starts the search at 6, past it.
    // Range {2, 5} of "x,a,b,c,y" covers units 2 to 6, so the comma at 1 is not counted, and the
    // one at 7 is not reported, which leaves {7, 0}.
    const Case cases[] = {
        {"skip 0", u"a,b,c,d", all, u"c", u",", 0, exact, true, 2, {4, 1}, {3, 1}, {5, 1}},
        {"skip 1", u"a,b,c,d", all, u"c", u",", 1, exact, true, 2, {4, 1}, {3, 1}, {5, 1}},
        {"skip 2", u"a,b,c,d", all, u"c", u",", 2, exact, true, 2, {4, 1}, {3, 1}, {5, 1}},
        {"skip 3", u"a,b,c,d", all, u"c", u",", 3, exact, false, 0, {}, {}, {}},
        {"skip past every delimiter", u"a,b", all, u"b", u",", 5, exact, false, 0, {}, {}, {}},
        {"first chunk", u"ab,c", all, u"b", u",", 0, exact, true, 0, {1, 1}, {0, 0}, {2, 1}},
        {"last chunk", u"a,bc", all, u"c", u",", 0, exact, true, 1, {3, 1}, {1, 1}, {4, 0}},
        {"missing", u"a,b", all, u"z", u",", 0, exact, false, 0, {}, {}, {}},
        {"empty needle", u"a,b", all, u"", u",", 0, exact, false, 0, {}, {}, {}},
        {"within a range",
         u"x,a,b,c,y",
         {2, 5},
         u"c",
         u",",
         0,
         exact,
         true,
         2,
         {6, 1},
         {5, 1},
         {7, 0}},
        {"range cuts the needle off", u"a,bc", {0, 3}, u"bc", u",", 0, exact, false, 0, {}, {}, {}},
        {"first chunk of a range",
         u"a,bc,d",
         {2, 4},
         u"c",
         u",",
         0,
         exact,
         true,
         0,
         {3, 1},
         {2, 0},
         {4, 1}},
        {"longer needle and delimiter",
         u"one--two--three",
         all,
         u"three",
         u"--",
         0,
         exact,
         true,
         2,
         {10, 5},
         {8, 2},
         {15, 0}},
        {"needle holds a delimiter",
         u"a,b,c",
         all,
         u"b,c",
         u",",
         0,
         exact,
         true,
         1,
         {2, 3},
         {1, 1},
         {5, 0}},
        {"caseless",
         u"a;B;c",
         all,
         u"b",
         u";",
         0,
         kQVStringCompareCaseless,
         true,
         1,
         {2, 1},
         {1, 1},
         {3, 1}},
        {"UTF-16",
         u"\u4E2D,\U0001F600,x",
         all,
         u"x",
         u",",
         0,
         exact,
         true,
         2,
         {5, 1},
         {4, 1},
         {6, 0}},
        {"normalised needle length",
         u"a,e\u0301,b",
         all,
         u"\u00E9",
         u",",
         0,
         kQVStringCompareNormalized,
         true,
         1,
         {2, 2},
         {1, 1},
         {4, 1}},
    };
    for (const Case& c : cases) {
        for (bool unicode : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (unicode ? " (UTF-16)" : ""));
            Owned<QVStringRef> text(Text(c.text, unicode));
            Owned<QVStringRef> needle(Text(c.needle, unicode));
            Owned<QVStringRef> delimiter(Text(c.delimiter, unicode));
            uint32_t count = 99;
            // The starting 99s equal no expected result, so an output that the call leaves unset
            // shows up as a mismatch.
            QVRange occurrence = {99, 99}, before = {99, 99}, after = {99, 99};
            ASSERT_EQ(QVStringDelimitedOffset(text, c.range, needle, delimiter, c.skip, c.option,
                                              count, &occurrence, &before, &after),
                      c.found);
            // Not finding the needle is an ordinary result and must leave no error behind.
            EXPECT_FALSE(QVErrorIsPending());
            if (!c.found) continue;
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(std::make_pair(occurrence.offset, occurrence.length),
                      std::make_pair(c.occurrence.offset, c.occurrence.length));
            EXPECT_EQ(std::make_pair(before.offset, before.length),
                      std::make_pair(c.before.offset, c.before.length));
            EXPECT_EQ(std::make_pair(after.offset, after.length),
                      std::make_pair(c.after.offset, c.after.length));
            // The ranges are optional.
            uint32_t bare = 0;
            EXPECT_TRUE(QVStringDelimitedOffset(text, c.range, needle, delimiter, c.skip, c.option,
                                                bare, nullptr, nullptr, nullptr));
            EXPECT_EQ(bare, c.count);
        }
    }
    Owned<QVStringRef> text(Text(u"a,b"));
    Owned<QVStringRef> comma(Text(u","));
    uint32_t count;
    // A null needle is not found, just like an empty one.
    EXPECT_FALSE(QVStringDelimitedOffset(text, QVRange{0, 3}, nullptr, comma, 0,
                                         kQVStringCompareExact, count, nullptr, nullptr, nullptr));
    // Without a delimiter the whole range is one chunk.
    Owned<QVStringRef> b(Text(u"b"));
    QVRange before, after;
    ASSERT_TRUE(QVStringDelimitedOffset(text, QVRange{0, 3}, b, nullptr, 0, kQVStringCompareExact,
                                        count, nullptr, &before, &after));
    // With no delimiter on either side, the neighbours are the empty ranges at the two ends, {0,
    // 0} and {3, 0}.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(std::make_pair(before.offset, before.length), std::make_pair(0u, 0u));
    EXPECT_EQ(std::make_pair(after.offset, after.length), std::make_pair(3u, 0u));
    // There is no delimiter to skip, so the call fails although "b" is in the text.
    EXPECT_FALSE(QVStringDelimitedOffset(text, QVRange{0, 3}, b, nullptr, 1, kQVStringCompareExact,
                                         count, nullptr, nullptr, nullptr));
    QVRange region;
    // Chunk 0 is the whole range when the delimiter is null, hence {0, 3}.
    ASSERT_TRUE(QVStringForwardDelimitedRegion(text, QVRange{0, 3}, nullptr, QVRange{0, 1},
                                               kQVStringCompareExact, region));
    EXPECT_EQ(std::make_pair(region.offset, region.length), std::make_pair(0u, 3u));
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVStringSplitByDelimiter(text, nullptr, kQVStringCompareExact, list.out()));
    EXPECT_EQ(ListElements(list), Elements{u"a,b"});
}

TEST_F(StringSplitTest, ForwardDelimitedRegion) {
    struct Case {
        const char* what;
        std::u16string text;
        QVRange range;
        std::u16string delimiter;
        // Counts chunks rather than units: the offset is the first chunk, from 0, and the length
        // is how many to take.
        QVRange span;
        // Runs from the start of the first chosen chunk to the end of the last, with the
        // delimiters between them: chunks {1, 2} of "a,b,c,d" give {2, 3}, which is "b,c".
        QVRange region;
    };
    const QVRange all = {0, UINT32_MAX};
    // A span that runs too far is cut to the chunks there are, one that starts too far gives an
    // empty region at the end of the range, and a span of no chunks gives {0, 0}. A trailing
    // delimiter does open an empty chunk here: range {0, 4} of "a,b,c" with span {1, 2} gives {2,
    // 2}, which is "b,".
    const Case cases[] = {
        {"inner chunks", u"a,b,c,d", all, u",", {1, 2}, {2, 3}},
        {"past the last chunk", u"a,b,c,d", all, u",", {3, 5}, {6, 1}},
        {"first chunk missing", u"a,b,c,d", all, u",", {5, 1}, {7, 0}},
        {"from the start", u"a,b,c,d", all, u",", {0, 1}, {0, 1}},
        {"every chunk", u"a,b,c,d", all, u",", {0, 4}, {0, 7}},
        {"no chunks", u"a,b,c,d", all, u",", {2, 0}, {0, 0}},
        {"no chunks past the end", u"a,b", all, u",", {9, 0}, {0, 0}},
        {"empty chunks", u",,x,", all, u",", {1, 1}, {1, 0}},
        {"trailing empty chunk", u"a,", all, u",", {1, 1}, {2, 0}},
        {"within a range", u"x;a,b,c;y", {2, 5}, u",", {1, 1}, {4, 1}},
        {"within a range, beyond it", u"x;a,b,c;y", {2, 5}, u",", {3, 1}, {7, 0}},
        {"longer delimiter", u"a<>bb<>c", all, u"<>", {1, 1}, {3, 2}},
        {"empty text", u"", all, u",", {0, 1}, {0, 0}},
        {"UTF-16", u"\u4E2D,\U0001F600,x", all, u",", {1, 1}, {2, 2}},
        {"lines", u"1,a\n22,b\n333", all, u"\n", {1, 1}, {4, 4}},
        {"lines, the last without a return", u"1\n22\n333", all, u"\n", {2, 1}, {5, 3}},
        {"the chunk after a trailing delimiter", u"a,b,", all, u",", {2, 1}, {4, 0}},
        {"a range past the text", u"a,b", {5, 2}, u",", {1, 1}, {3, 0}},
        {"a range ending on a delimiter", u"a,b,c", {0, 4}, u",", {1, 2}, {2, 2}},
        {"a digit delimiter", u"a1b1c", all, u"1", {1, 1}, {2, 1}},
    };
    // Delimiters without another case find the same chunks under every compare option.
    for (const Case& c : cases) {
        for (bool unicode : {false, true}) {
            for (QVStringCompareOption option :
                 {kQVStringCompareExact, kQVStringCompareCaselessNormalized}) {
                SCOPED_TRACE(testing::Message() << c.what << (unicode ? " (UTF-16)" : "")
                                                << " option " << int(option));
                Owned<QVStringRef> text(Text(c.text, unicode));
                Owned<QVStringRef> delimiter(Text(c.delimiter, unicode));
                QVRange region = {99, 99};
                ASSERT_TRUE(QVStringForwardDelimitedRegion(text, c.range, delimiter, c.span, option,
                                                           region));
                EXPECT_EQ(std::make_pair(region.offset, region.length),
                          std::make_pair(c.region.offset, c.region.length));
            }
        }
    }
    Owned<QVStringRef> text(Text(u"aXbxc"));
    Owned<QVStringRef> x(Text(u"x"));
    QVRange region;
    // The caseless match at "X" ends chunk 0 at unit 1, so chunk 1 is "b" at 2. An exact match
    // would split only at 3 and put chunk 1 at 4.
    ASSERT_TRUE(QVStringForwardDelimitedRegion(text, QVRange{0, 5}, x, QVRange{1, 1},
                                               kQVStringCompareCaseless, region));
    EXPECT_EQ(std::make_pair(region.offset, region.length), std::make_pair(2u, 1u));
}

}  // namespace
