// Chunk extents under the strict, zero and past-end modes, and the text chunk iterators: their
// chunks over texts with delimiters in every position, their counts, offsets and membership.
#include "foundation/chunk.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Checks chunk addressing and text walking through tables of cases, each run against a newly made
// counter or iterator. The extents tests turn signed, one-based chunk numbers into a zero-based
// start and a count, first with a stub that counts calls and then with real data, strings and
// lists. The iterator tests build strings through Text and iterators through Make, walk them with
// Chunks or Ranges, and compare the results with literal lists. A walk uses up its iterator, so a
// test that needs a second walk makes a second iterator.
class ChunkTest : public FoundationTest {};

constexpr uint32_t kAll = UINT32_MAX;

// ---- Extents ------------------------------------------------------------------------------

struct Counter {
    uint32_t count;
    int calls = 0;
};

// Stands in for a real container: it reports the stored count, cut to the range if one is given,
// and records that it was asked. With 5 chunks, a range at offset 3 with length 9 gives 2, and one
// at offset 5 or beyond gives 0.
uint32_t CountOf(void* context, const QVRange* range) {
    Counter* counter = static_cast<Counter*>(context);
    ++counter->calls;
    if (range == nullptr) return counter->count;
    if (range->offset >= counter->count) return 0;
    // The subtraction cannot wrap because the offset is already known to be below the count.
    // Comparing the length with the rest, rather than adding offset and length, also keeps a
    // length of UINT32_MAX from overflowing.
    uint32_t rest = counter->count - range->offset;
    return range->length < rest ? range->length : rest;
}

// The three flags go to the extents functions in this order. In the tables, strict rejects
// positions outside the chunks, zero then lets through position 0, and past_end lets through the
// one position after the last.
struct Mode {
    bool strict, zero, past_end;
};
constexpr Mode kLoose{false, false, false};
constexpr Mode kStrict{true, false, false};
constexpr Mode kStrictZero{true, true, false};
constexpr Mode kStrictPastEnd{true, false, true};

// A negative number counts back from the end: of 5 chunks, -2 is the fourth, so -2 to -1 gives
// start 3 and count 2. Going one further back than the first, -6 lands on position 0 and is
// treated like a literal 0. Loose mode does not cut the result to the chunks that exist, so 7 to 9
// gives start 6 and count 3.
TEST_F(ChunkTest, RangeExtents) {
    struct Case {
        int32_t first, last;
        Mode mode;
        bool ok;
        uint32_t start, count;
    };
    const Case cases[] = {
        {2, 4, kLoose, true, 1, 3},
        {2, 4, kStrict, true, 1, 3},
        {-2, -1, kStrict, true, 3, 2},
        {0, 2, kLoose, true, 0, 2},
        {0, 2, kStrict, false, 0, 0},
        {0, 2, kStrictZero, true, 0, 2},
        {1, 0, kStrict, false, 0, 0},  // no chunks
        {1, 0, kLoose, true, 0, 0},
        {3, 1, kStrict, true, 2, 0},  // reversed passes with no chunks
        {5, 6, kStrict, false, 0, 0},
        {5, 6, kStrictPastEnd, true, 4, 2},
        {5, 7, kStrictPastEnd, false, 0, 0},
        {1, 5, kStrict, true, 0, 5},
        {-5, -1, kStrict, true, 0, 5},
        {-6, -1, kStrict, false, 0, 0},  // before the first, without allow-zero
        {-6, -1, kStrictZero, true, 0, 5},
        {-7, -1, kStrictZero, false, 0, 0},
        {-10, 2, kLoose, true, 0, 2},  // a first before the start counts from the start
        {-10, -8, kLoose, true, 0, 0},
        {7, 9, kLoose, true, 6, 3},
        {INT32_MIN, INT32_MAX, kLoose, true, 0, uint32_t(INT32_MAX)},
        {INT32_MAX, INT32_MIN, kLoose, true, uint32_t(INT32_MAX) - 1, 0},
    };
    for (const Case& c : cases) {
        Counter counter{5};
        // Both outputs begin at 99, which no row expects, so a successful call that leaves one
        // unwritten shows up as a mismatch.
        uint32_t start = 99, count = 99;
        bool ok =
            QVChunkGetExtentsByRange(CountOf, &counter, nullptr, c.first, c.last, c.mode.strict,
                                     c.mode.zero, c.mode.past_end, start, count);
        EXPECT_EQ(ok, c.ok) << c.first << " to " << c.last;
        // The start and count in a failing row are only fillers. The test makes no promise about
        // what the outputs hold after a failure.
        if (ok && c.ok) {
            EXPECT_EQ(start, c.start) << c.first << " to " << c.last;
            EXPECT_EQ(count, c.count) << c.first << " to " << c.last;
        }
        // Asking for the count may mean walking a whole text, so one call must do even when both
        // ends of the range are negative.
        EXPECT_LE(counter.calls, 1);
    }
}

// Position 0, when allowed, succeeds with count 0 and not 1, since there is no chunk there to
// cover. With 5 chunks, -6 falls on that same position and gives the same answer, while 6 with
// past_end gives start 5 and count 1.
TEST_F(ChunkTest, IndexExtents) {
    struct Case {
        int32_t index;
        Mode mode;
        bool ok;
        uint32_t start, count;
    };
    const Case cases[] = {
        {1, kStrict, true, 0, 1},         {5, kStrict, true, 4, 1},
        {-1, kStrict, true, 4, 1},        {-5, kStrict, true, 0, 1},
        {0, kStrict, false, 0, 0},        {0, kStrictZero, true, 0, 0},
        {0, kLoose, true, 0, 0},          {-6, kStrict, false, 0, 0},
        {-6, kStrictZero, true, 0, 0},    {-7, kStrictZero, false, 0, 0},
        {6, kStrict, false, 0, 0},        {6, kStrictPastEnd, true, 5, 1},
        {7, kStrictPastEnd, false, 0, 0}, {7, kStrict, false, 0, 0},
        {7, kLoose, true, 6, 1},          {INT32_MIN, kLoose, true, 0, 0},
    };
    for (const Case& c : cases) {
        Counter counter{5};
        uint32_t start = 99, count = 99;
        bool ok = QVChunkGetExtentsByIndex(CountOf, &counter, nullptr, c.index, c.mode.strict,
                                           c.mode.zero, c.mode.past_end, start, count);
        EXPECT_EQ(ok, c.ok) << c.index;
        if (ok && c.ok) {
            EXPECT_EQ(start, c.start) << c.index;
            EXPECT_EQ(count, c.count) << c.index;
        }
    }
}

// Positive indices outside strict mode need no count; a count above 2^31 - 1 is cut to it.
TEST_F(ChunkTest, CountIsAskedForOnlyWhenNeeded) {
    uint32_t start, count;
    // The counter is shared by the next three calls, so its total shows which of them asked: the
    // two with positive numbers leave it at 0, and -1 brings it to 1.
    Counter counter{5};
    ASSERT_TRUE(QVChunkGetExtentsByRange(CountOf, &counter, nullptr, 2, 3, false, false, false,
                                         start, count));
    ASSERT_TRUE(
        QVChunkGetExtentsByIndex(CountOf, &counter, nullptr, 2, false, false, false, start, count));
    EXPECT_EQ(counter.calls, 0);
    ASSERT_TRUE(QVChunkGetExtentsByIndex(CountOf, &counter, nullptr, -1, false, false, false, start,
                                         count));
    EXPECT_EQ(counter.calls, 1);

    // Signed positions cannot express a count this large. After the cut the last chunk is number
    // 2147483647, so its zero-based start is 2147483646.
    Counter huge{0xFFFFFFF0u};
    ASSERT_TRUE(
        QVChunkGetExtentsByIndex(CountOf, &huge, nullptr, -1, true, false, false, start, count));
    EXPECT_EQ(start, uint32_t(INT32_MAX) - 1);
}

// The same text gives different answers for each kind of chunk, which shows that each function
// counts its own units. The last code unit starts at 6 and the last character at 4, and character
// 6 fails although the text has 7 code units.
TEST_F(ChunkTest, TypedExtentsCountTheirValues) {
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("abcdef", 6, data.out()));
    Owned<QVStringRef> text;
    const char16_t units[] = u"e\u0301xyz\U0001F600";  // 7 units, 5 characters
    ASSERT_TRUE(QVStringCreateWithChars(units, 7, text.out()));
    Owned<QVProperListRef> list;
    QVValueRef values[] = {kQVTrue, kQVFalse, kQVNull};
    ASSERT_TRUE(QVProperListCreate(values, 3, list.out()));

    uint32_t start, count;
    ASSERT_TRUE(
        QVChunkGetExtentsOfByteChunkByIndex(data, nullptr, -1, true, false, false, start, count));
    EXPECT_EQ(start, 5u);
    ASSERT_TRUE(QVChunkGetExtentsOfCodeunitChunkByIndex(text, nullptr, -1, true, false, false,
                                                        start, count));
    EXPECT_EQ(start, 6u);
    ASSERT_TRUE(
        QVChunkGetExtentsOfCharChunkByIndex(text, nullptr, -1, true, false, false, start, count));
    EXPECT_EQ(start, 4u);
    EXPECT_FALSE(
        QVChunkGetExtentsOfCharChunkByIndex(text, nullptr, 6, true, false, false, start, count));
    ASSERT_TRUE(QVChunkGetExtentsOfElementChunkByIndex(list, nullptr, -1, true, false, false, start,
                                                       count));
    EXPECT_EQ(start, 2u);

    // A range limits the count: what it covers, or what remains after its offset.
    QVRange part{2, 3};
    ASSERT_TRUE(
        QVChunkGetExtentsOfByteChunkByRange(data, &part, -2, -1, true, false, false, start, count));
    // The start is relative to the range and not to the data. The range covers three bytes, so -2
    // is the second of them and the start is 1, although that byte is at offset 3 in the data.
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(count, 2u);
    QVRange tail{4, kAll};
    ASSERT_TRUE(
        QVChunkGetExtentsOfByteChunkByRange(data, &tail, 1, -1, true, false, false, start, count));
    EXPECT_EQ(count, 2u);
    // Only two bytes remain after offset 4, so a third is out of bounds in strict mode even though
    // the data itself has six.
    EXPECT_FALSE(
        QVChunkGetExtentsOfByteChunkByRange(data, &tail, 1, 3, true, false, false, start, count));
    // For characters the range is itself measured in characters. Offset 4 skips four of the five
    // and leaves only the surrogate pair. Read as code units it would have left z as well and
    // given 2. The code-unit call that follows counts 3 units from the same range.
    ASSERT_TRUE(
        QVChunkGetExtentsOfCharChunkByRange(text, &tail, 1, -1, true, false, false, start, count));
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(QVChunkGetExtentsOfCodeunitChunkByRange(text, &tail, 1, -1, true, false, false,
                                                        start, count));
    EXPECT_EQ(count, 3u);
    // The offset lies beyond the three elements, so the count is 0 and position 1 is already the
    // one past the end. Strict mode refuses it, and the call that also sets zero and past_end
    // accepts it.
    QVRange beyond{9, 2};
    EXPECT_FALSE(QVChunkGetExtentsOfElementChunkByRange(list, &beyond, 1, 1, true, false, false,
                                                        start, count));
    ASSERT_TRUE(QVChunkGetExtentsOfElementChunkByRange(list, &beyond, 1, 1, true, true, true, start,
                                                       count));
}

// ---- Iterators ----------------------------------------------------------------------------

using Iterator = std::unique_ptr<QVTextChunkIterator>;

// The caller owns the returned string and wraps it in Owned. The length is passed explicitly, so
// lone surrogates and other odd units arrive as they were written.
QVStringRef Text(const std::u16string& text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithChars(text.data(), text.size(), string));
    return string;
}

// Unlike Make, this hands back a null result, so a test can assert that a type is refused.
Iterator Create(QVStringRef string, uint32_t type) {
    return Iterator(
        QVTextChunkIteratorCreate(string, nullptr, type, nullptr, nullptr, kQVStringCompareExact));
}

// An iterator the test walks; without one (memory ran out) the test ends.
Iterator Make(QVStringRef string, uint32_t type, const QVRange* range = nullptr,
              QVStringRef line = nullptr, QVStringRef item = nullptr,
              QVStringCompareOption option = kQVStringCompareExact) {
    return Iterator(Made(QVTextChunkIteratorCreate(string, range, type, line, item, option)));
}

std::string Narrow(QVStringRef string, QVRange range) {
    if (Missing(string)) return {};
    std::string text;
    for (uint32_t i = range.offset; i < range.offset + range.length; ++i) {
        char16_t unit = QVStringGetCharAtIndex(string, i);
        text += unit < 0x80 ? char(unit) : '?';
    }
    return text;
}

// The chunks' texts; also checks that only the last chunk says it is the last.
std::vector<std::string> Chunks(QVTextChunkIterator* iterator) {
    std::vector<std::string> chunks;
    bool last_seen = false;
    while (iterator->Next()) {
        EXPECT_FALSE(last_seen) << "a chunk after the last one";
        chunks.push_back(Narrow(iterator->GetString(), iterator->GetChunk()));
        // The mark is read after the chunk is stored, so at the top of the next round it still
        // describes the previous chunk.
        last_seen = iterator->IsLastChunk();
    }
    if (!chunks.empty()) {
        EXPECT_TRUE(last_seen) << "the last chunk was not marked";
    }
    // A finished walk must stay finished, so one more call to Next has to fail again.
    EXPECT_FALSE(iterator->Next());
    return chunks;
}

// Gives offsets within the whole string, even when the walk covers only a part of it. It suits
// text that Narrow would blur, but it does not check the last-chunk mark.
std::vector<std::pair<uint32_t, uint32_t>> Ranges(QVTextChunkIterator* iterator) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    while (iterator->Next())
        ranges.push_back({iterator->GetChunk().offset, iterator->GetChunk().length});
    return ranges;
}

using Texts = std::vector<std::string>;

// Lines and items with the delimiter leading, trailing, doubled and absent.
TEST_F(ChunkTest, DelimitedChunks) {
    struct Case {
        const char16_t* text;
        uint32_t type;
        const char16_t* delimiter;
        QVStringCompareOption option;
        Texts chunks;
    };
    const QVStringCompareOption kExact = kQVStringCompareExact;
    const Case cases[] = {
        {u"", kQVTextChunkLine, u"\n", kExact, {}},
        {u"a", kQVTextChunkLine, u"\n", kExact, {"a"}},
        {u"a\n", kQVTextChunkLine, u"\n", kExact, {"a"}},
        {u"a\n\n", kQVTextChunkLine, u"\n", kExact, {"a", ""}},
        {u"a\n\nb", kQVTextChunkLine, u"\n", kExact, {"a", "", "b"}},
        {u"\n", kQVTextChunkLine, u"\n", kExact, {""}},
        {u"\n\n", kQVTextChunkLine, u"\n", kExact, {"", ""}},
        {u"\na", kQVTextChunkLine, u"\n", kExact, {"", "a"}},
        {u"ab\ncd\nef", kQVTextChunkLine, u"\n", kExact, {"ab", "cd", "ef"}},
        {u"a\r\nb\r\n", kQVTextChunkLine, u"\r\n", kExact, {"a", "b"}},
        {u"a\r\nb", kQVTextChunkLine, u"\n", kExact, {"a\r", "b"}},
        {u"1,2,,3", kQVTextChunkItem, u",", kExact, {"1", "2", "", "3"}},
        {u",1,", kQVTextChunkItem, u",", kExact, {"", "1"}},
        {u",,", kQVTextChunkItem, u",", kExact, {"", ""}},
        {u"123", kQVTextChunkItem, u",", kExact, {"123"}},
        {u"1X2", kQVTextChunkItem, u"x", kQVStringCompareCaseless, {"1", "2"}},
        {u"1X2", kQVTextChunkItem, u"x", kExact, {"1X2"}},
        {u"a::b:c::", kQVTextChunkItem, u"::", kExact, {"a", "b:c"}},
        {u"a:::b", kQVTextChunkItem, u"::", kExact, {"a", ":b"}},
        {u"abc", kQVTextChunkItem, u"", kExact, {"abc"}},
        {u"a\nb|c", kQVTextChunkParagraph, u"|", kExact, {"a", "b|c"}},
        // UTF-16 text, and delimiters without a native form.
        {u"\u03B1\n\n\u03B2\n", kQVTextChunkLine, u"\n", kExact, {"?", "", "?"}},
        {u"a\u2192b\u2192", kQVTextChunkItem, u"\u2192", kExact, {"a", "b"}},
        {u"a\u2192b\u2192", kQVTextChunkItem, u"\u2192", kQVStringCompareCaseless, {"a", "b"}},
        {u"a,b", kQVTextChunkItem, u"\u2192", kExact, {"a,b"}},
        {u"\u03A3x\u03C3", kQVTextChunkItem, u"x", kExact, {"?", "?"}},
        {u"\u03A3x\u03C3", kQVTextChunkItem, u"\u03C3", kQVStringCompareCaseless, {"", "x"}},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> text(Text(c.text));
        Owned<QVStringRef> delimiter(Text(c.delimiter));
        // Paragraph rows pass their delimiter in the line slot to show that it has no effect
        // there: "a\nb|c" still splits at the newline and not at the bar.
        bool line = c.type == kQVTextChunkLine || c.type == kQVTextChunkParagraph;
        Iterator iterator = Make(text, c.type, nullptr, line ? delimiter.get() : nullptr,
                                 line ? nullptr : delimiter.get(), c.option);
        ASSERT_TRUE(iterator);
        EXPECT_EQ(Chunks(iterator.get()), c.chunks) << Narrow(text, {0, kAll});
    }
}

// The walk has to move on by the length that matched, here one unit, and not by the delimiter's
// own two. Skipping two units after the first match would swallow the b.
TEST_F(ChunkTest, DelimiterMatchedUnderTheOptionMayDifferInLength) {
    // Under NFC comparison the delimiter e + U+0301 matches the single unit U+00E9.
    Owned<QVStringRef> text(Text(u"a\u00E9b\u00E9"));
    Owned<QVStringRef> delimiter(Text(u"e\u0301"));
    Iterator iterator =
        Make(text, kQVTextChunkItem, nullptr, nullptr, delimiter, kQVStringCompareNormalized);
    EXPECT_EQ(Chunks(iterator.get()), (Texts{"a", "b"}));
}

TEST_F(ChunkTest, IteratingARange) {
    Owned<QVStringRef> text(Text(u"a,b,c,d"));
    QVRange middle{2, 3};  // "b,c"
    // The temporary iterator lives until the end of the full expression, which is long enough for
    // Chunks to walk it through the raw pointer.
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkItem, &middle).get()), (Texts{"b", "c"}));
    // Adding this offset and length in 32 bits would wrap round to 3, before the start, so the
    // region must be cut to the string without relying on that sum.
    QVRange tail{4, kAll};
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkItem, &tail).get()), (Texts{"c", "d"}));
    QVRange past{30, 2};
    Iterator none = Make(text, kQVTextChunkItem, &past);
    // With nothing to walk, the iterator reports the last chunk even before the first call to
    // Next.
    EXPECT_TRUE(none->IsLastChunk());
    EXPECT_EQ(Chunks(none.get()), Texts{});
    QVRange empty{3, 0};
    EXPECT_TRUE(Make(text, kQVTextChunkChar, &empty)->IsLastChunk());
    QVRange over{4, 10};  // runs past the end: stops at it
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkCodeunit, &over).get()), (Texts{"c", ",", "d"}));
    EXPECT_TRUE(Make(kQVEmptyString, kQVTextChunkLine)->IsLastChunk());
    EXPECT_FALSE(Make(text, kQVTextChunkLine)->IsLastChunk());
}

// A word that starts with a quote keeps its spaces and both quotes, and ends right after the
// closing quote even if a letter follows. Without a closing quote it runs to the end of the line,
// including the delimiter, or to the end of the text. A quote inside a word has no such effect, so
// in the row with c and d the word d keeps its quote and e stands apart.
TEST_F(ChunkTest, Words) {
    struct Case {
        const char16_t* text;
        Texts words;
    };
    const Case cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"one", {"one"}},
        {u"  one  two  ", {"one", "two"}},
        {u"a\tb\nc", {"a", "b", "c"}},
        {u"say \"hi there\" now", {"say", "\"hi there\"", "now"}},
        {u"\"hi there\"now", {"\"hi there\"", "now"}},
        {u"x \"open to the end", {"x", "\"open to the end"}},
        {u"\"a b\nc d\" e", {"\"a b\n", "c", "d\"", "e"}},
        {u"\"\"", {"\"\""}},
        {u"\"", {"\""}},
        {u"a\u00A0b\u2003c", {"a", "b", "c"}},  // no-break and em spaces are white space
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> text(Text(c.text));
        EXPECT_EQ(Chunks(Make(text, kQVTextChunkWord).get()), c.words) << Narrow(text, {0, kAll});
    }

    // A quoted word ends after the line delimiter that comes before its closing quote.
    Owned<QVStringRef> text(Text(u"\"a|b\" c"));
    Owned<QVStringRef> bar(Text(u"|"));
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkWord, nullptr, bar).get()),
              (Texts{"\"a|", "b\"", "c"}));
    // A word never reaches past the region.
    QVRange part{0, 3};
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkWord, &part).get()), (Texts{"\"a|"}));
    // This region begins after the opening quote, so the walk sees an ordinary word and not a
    // quoted one.
    QVRange inside{1, 2};
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkWord, &inside).get()), (Texts{"a|"}));
}

// The position is both input and output. From 0 the word ends at 2, and with skip the spaces after
// it are passed too, giving 4. From 4 the quoted word ends at 9, after its closing quote. Starting
// on a space without skip, or at the end of the text, leaves the position where it was.
TEST_F(ChunkTest, FindWordEnd) {
    Owned<QVStringRef> text(Text(u"ab  \"c d\"  e"));
    struct Case {
        uint32_t from;
        bool skip;
        uint32_t to;
    };
    const Case cases[] = {{0, false, 2},  {0, true, 4},   {4, false, 9}, {4, true, 11},
                          {11, true, 12}, {12, true, 12}, {2, false, 2}};
    for (const Case& c : cases) {
        uint32_t position = c.from;
        QVTextChunkFindWordEnd(text, nullptr, kQVStringCompareExact, c.skip, position);
        EXPECT_EQ(position, c.to) << c.from;
    }
}

// Sentences keep the white space that follows them, so joined together they give back the text.
// True words drop spaces and punctuation, so a text of only dots and spaces has none.
TEST_F(ChunkTest, SentencesAndTrueWords) {
    Owned<QVStringRef> text(Text(u"One two. Three, four!  Five"));
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkSentence).get()),
              (Texts{"One two. ", "Three, four!  ", "Five"}));
    EXPECT_EQ(Chunks(Make(text, kQVTextChunkTrueWord).get()),
              (Texts{"One", "two", "Three", "four", "Five"}));
    // Over a range the boundaries are those of the part alone, at the string's offsets.
    QVRange part{4, 13};  // "two. Three, f"
    EXPECT_EQ(Ranges(Make(text, kQVTextChunkTrueWord, &part).get()),
              (std::vector<std::pair<uint32_t, uint32_t>>{{4, 3}, {9, 5}, {16, 1}}));
    EXPECT_EQ(Ranges(Make(text, kQVTextChunkSentence, &part).get()),
              (std::vector<std::pair<uint32_t, uint32_t>>{{4, 5}, {9, 8}}));
    Owned<QVStringRef> none(Text(u" ... "));
    EXPECT_EQ(Make(none, kQVTextChunkTrueWord)->CountChunks(), 0u);
    EXPECT_EQ(Make(kQVEmptyString, kQVTextChunkSentence)->CountChunks(), 0u);
}

TEST_F(ChunkTest, CharsCodepointsAndCodeunits) {
    // e + acute, a surrogate pair, a pair with a mark, x.
    Owned<QVStringRef> text(Text(u"e\u0301\U0001F600\U0001F600\u0301x"));
    using R = std::vector<std::pair<uint32_t, uint32_t>>;
    Iterator chars = Make(text, kQVTextChunkChar);
    EXPECT_EQ(chars->GetType(), uint32_t(kQVTextChunkChar));
    EXPECT_EQ(Ranges(chars.get()), (R{{0, 2}, {2, 2}, {4, 3}, {7, 1}}));
    EXPECT_EQ(Ranges(Make(text, kQVTextChunkCodepoint).get()),
              (R{{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 1}, {7, 1}}));
    EXPECT_EQ(Make(text, kQVTextChunkCodeunit)->CountChunks(), 8u);
    // A region that cuts a character or a pair gives the part inside it.
    QVRange cut{1, 4};
    EXPECT_EQ(Ranges(Make(text, kQVTextChunkChar, &cut).get()), (R{{1, 1}, {2, 2}, {4, 1}}));
    EXPECT_EQ(Ranges(Make(text, kQVTextChunkCodepoint, &cut).get()), (R{{1, 1}, {2, 2}, {4, 1}}));
    // A low surrogate followed by a high one is not a pair, so each unit is its own code point.
    Owned<QVStringRef> lone(Text(u"\xDC00\xD800"));
    EXPECT_EQ(Ranges(Make(lone, kQVTextChunkCodepoint).get()), (R{{0, 1}, {1, 1}}));
}

// Narrowing depends on the string and not only on the type asked for. The text with the
// single-unit accented letter narrows to code units, while the Greek text keeps code points
// although each of its letters is also one unit. Words are not narrowed.
TEST_F(ChunkTest, TypesNarrowToCodeUnits) {
    Owned<QVStringRef> native(Text(u"caf\u00E9"));
    Owned<QVStringRef> accents(Text(u"e\u0301"));
    Owned<QVStringRef> greek(Text(u"\u03B1\u03B2"));
    EXPECT_EQ(QVTextChunkTypeForString(native, kQVTextChunkChar), uint32_t(kQVTextChunkCodeunit));
    EXPECT_EQ(QVTextChunkTypeForString(native, kQVTextChunkCodepoint),
              uint32_t(kQVTextChunkCodeunit));
    EXPECT_EQ(QVTextChunkTypeForString(accents, kQVTextChunkChar), uint32_t(kQVTextChunkChar));
    EXPECT_EQ(QVTextChunkTypeForString(greek, kQVTextChunkCodepoint),
              uint32_t(kQVTextChunkCodepoint));
    EXPECT_EQ(QVTextChunkTypeForString(native, kQVTextChunkWord), uint32_t(kQVTextChunkWord));
    EXPECT_EQ(QVTextChunkTypeForCharKind(0), uint32_t(kQVTextChunkCodeunit));
    EXPECT_EQ(QVTextChunkTypeForCharKind(1), uint32_t(kQVTextChunkCodepoint));
    EXPECT_EQ(QVTextChunkTypeForCharKind(2), uint32_t(kQVTextChunkChar));
    EXPECT_EQ(QVTextChunkTypeForCharKind(5), uint32_t(kQVTextChunkChar));

    // Counting the chars of text whose characters are single units walks code units.
    Iterator chars = Make(native, kQVTextChunkChar);
    // GetType reports the type the iterator really walks, which may differ from the one requested.
    EXPECT_EQ(chars->GetType(), uint32_t(kQVTextChunkCodeunit));
    EXPECT_EQ(chars->CountChunks(), 4u);

    EXPECT_EQ(Create(native, kQVTextChunkToken), nullptr);
    EXPECT_EQ(Create(native, 10), nullptr);
}

TEST_F(ChunkTest, Counting) {
    struct Case {
        const char16_t* text;
        uint32_t type;
        uint32_t count;
    };
    const Case cases[] = {
        {u"a\n\nb\n", kQVTextChunkLine, 3},
        {u"", kQVTextChunkLine, 0},
        {u"a,b", kQVTextChunkItem, 2},
        {u" a  b ", kQVTextChunkWord, 2},
        {u"A. B.", kQVTextChunkSentence, 2},
        {u"a, b.", kQVTextChunkTrueWord, 2},
        {u"e\u0301x", kQVTextChunkChar, 2},
        {u"\U0001F600x", kQVTextChunkCodepoint, 2},
        {u"\U0001F600x", kQVTextChunkCodeunit, 3},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> text(Text(c.text));
        EXPECT_EQ(Make(text, c.type)->CountChunks(), c.count) << c.type;
    }
    // The code-unit count is what is left of the region.
    Owned<QVStringRef> text(Text(u"abcdef"));
    Iterator units = Make(text, kQVTextChunkCodeunit);
    ASSERT_TRUE(units->Next());
    EXPECT_EQ(units->CountChunks(), 5u);
}

// The expected offset is one-based and counted from the first chunk after the skipped ones, with 0
// for not found. In "a b c b", searching for b with skip 2 finds the fourth word and gives 2. With
// whole set, the needle must fill a chunk and not just occur inside it.
struct OffsetCase {
    const char16_t* text;
    uint32_t type;
    const char16_t* needle;
    uint32_t skip;
    uint32_t limit;  // 0: none
    bool whole;
    uint32_t offset;
};

void CheckOffsets(const OffsetCase* cases, size_t count,
                  QVStringCompareOption option = kQVStringCompareExact) {
    for (size_t i = 0; i < count; ++i) {
        const OffsetCase& c = cases[i];
        Owned<QVStringRef> text(Text(c.text));
        Owned<QVStringRef> needle(Text(c.needle));
        Iterator iterator = Make(text, c.type, nullptr, nullptr, nullptr, option);
        // A null pointer means no limit. A limit is the number of chunks looked at, so for code
        // units in "abcabc" the c at position 3 is missed with limit 2 and found with limit 3.
        const uint32_t* limit = c.limit != 0 ? &c.limit : nullptr;
        EXPECT_EQ(iterator->ChunkOffset(needle, c.skip, limit, c.whole), c.offset)
            << "case " << i << ": " << Narrow(text, {0, kAll});
    }
}

// A needle that contains the delimiter may span several items and is numbered by the first. In
// "xb,b,b" the needle "b,b" first occurs at offset 1, inside an item, and is rejected. The match
// that counts begins at offset 3, overlapping the first, so the search must not jump past a
// rejected match.
TEST_F(ChunkTest, ChunkOffsets) {
    const OffsetCase cases[] = {
        // Words: the general form.
        {u"a b c b", kQVTextChunkWord, u"b", 0, 0, true, 2},
        {u"a b c b", kQVTextChunkWord, u"b", 2, 0, true, 2},
        {u"a b c b", kQVTextChunkWord, u"b", 0, 1, true, 0},
        {u"a b c b", kQVTextChunkWord, u"b", 4, 0, true, 0},
        {u"a bc c", kQVTextChunkWord, u"c", 0, 0, false, 2},
        {u"a bc c", kQVTextChunkWord, u"c", 0, 0, true, 3},
        {u"a bc c", kQVTextChunkWord, u"z", 0, 0, false, 0},
        // Items: a search of the text.
        {u"a,bc,c", kQVTextChunkItem, u"c", 0, 0, false, 2},
        {u"a,bc,c", kQVTextChunkItem, u"c", 0, 0, true, 3},
        {u"a,bc,c", kQVTextChunkItem, u"c", 0, 2, true, 0},
        {u"a,bc,c", kQVTextChunkItem, u"c", 2, 0, true, 1},
        {u"a,b,c", kQVTextChunkItem, u"b,c", 0, 0, true, 2},
        {u"xb,b,b", kQVTextChunkItem, u"b,b", 0, 0, true, 2},
        {u"ab,b", kQVTextChunkItem, u"b", 0, 0, true, 2},
        {u"a,,b", kQVTextChunkItem, u"", 0, 0, true, 2},
        {u"a,b", kQVTextChunkItem, u"", 0, 0, true, 0},
        {u"a,b", kQVTextChunkItem, u"b", 5, 0, false, 0},
        {u"l1\nl2\nl3", kQVTextChunkLine, u"3", 0, 0, false, 3},
        // Code units: one search after the skipped units.
        {u"abcabc", kQVTextChunkCodeunit, u"c", 0, 0, true, 3},
        {u"abcabc", kQVTextChunkCodeunit, u"c", 3, 0, true, 3},
        {u"abcabc", kQVTextChunkCodeunit, u"bc", 0, 0, false, 2},
        {u"abcabc", kQVTextChunkCodeunit, u"bc", 0, 0, true, 0},
        {u"abcabc", kQVTextChunkCodeunit, u"c", 0, 2, false, 0},
        {u"abcabc", kQVTextChunkCodeunit, u"c", 0, 3, false, 3},
        {u"abcabc", kQVTextChunkCodeunit, u"c", 9, 0, false, 0},
        // Characters: the general form over clusters.
        {u"e\u0301xe\u0301", kQVTextChunkChar, u"e\u0301", 1, 0, true, 2},
        {u"e\u0301xe\u0301", kQVTextChunkChar, u"e", 0, 0, true, 0},
    };
    CheckOffsets(cases, std::size(cases));
    const OffsetCase caseless[] = {
        {u"one,TWO", kQVTextChunkItem, u"two", 0, 0, true, 2},
        {u"oneXtwo", kQVTextChunkItem, u"two", 0, 0, false, 1},
        {u"oneXtwo", kQVTextChunkItem, u"two", 0, 0, true, 0},
    };
    CheckOffsets(caseless, std::size(caseless), kQVStringCompareCaseless);
}

// An empty needle is found only when an empty chunk exists: "a\n\nb" has one, while the trailing
// newline of "a\nb\n" creates none. Code units are looser than ChunkOffset with whole set, which
// gives 0 for "bc" in "abcabc".
TEST_F(ChunkTest, Membership) {
    struct Case {
        const char16_t* text;
        uint32_t type;
        const char16_t* needle;
        bool among;
    };
    const Case cases[] = {
        {u"a\nb\nc", kQVTextChunkLine, u"b", true},
        {u"a\nb\nc", kQVTextChunkLine, u"a\nb", true},
        {u"a\nb\nc", kQVTextChunkLine, u"", false},
        {u"a\nb\nc", kQVTextChunkLine, u"b\n", false},
        {u"a\nbb\nc", kQVTextChunkLine, u"b", false},
        {u"a\n\nb", kQVTextChunkLine, u"", true},
        {u"a\nb\n", kQVTextChunkLine, u"", false},
        {u"ab,b", kQVTextChunkItem, u"b", true},
        {u"x y", kQVTextChunkWord, u"y", true},
        {u"x y", kQVTextChunkWord, u"", false},
        {u"x yz", kQVTextChunkWord, u"y", false},
        {u"e\u0301x", kQVTextChunkChar, u"e\u0301", true},
        {u"e\u0301x", kQVTextChunkChar, u"e", false},
        {u"\U0001F600x", kQVTextChunkCodepoint, u"\U0001F600", true},
        {u"abc", kQVTextChunkCodeunit, u"b", true},
        {u"abc", kQVTextChunkCodeunit, u"bc", true},  // any occurrence in the region
        {u"abc", kQVTextChunkCodeunit, u"", false},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> text(Text(c.text));
        Owned<QVStringRef> needle(Text(c.needle));
        EXPECT_EQ(Make(text, c.type)->IsAmong(needle), c.among)
            << c.type << ": " << Narrow(text, {0, kAll}) << " / " << Narrow(needle, {0, kAll});
    }
    Owned<QVStringRef> text(Text(u"oneXtwo"));
    Owned<QVStringRef> x(Text(u"x"));
    Owned<QVStringRef> two(Text(u"TWO"));
    // The option governs both the delimiter and the needle. Ignoring case, x splits the text and
    // TWO equals its second item. Under exact comparison x matches nothing, so the only item is
    // the whole text.
    EXPECT_TRUE(
        Make(text, kQVTextChunkItem, nullptr, nullptr, x, kQVStringCompareCaseless)->IsAmong(two));
    EXPECT_FALSE(Make(text, kQVTextChunkItem, nullptr, nullptr, x)->IsAmong(two));
}

// The settings can change while a walk goes on; they apply from the next step.
TEST_F(ChunkTest, SettingsChangeDuringAWalk) {
    Owned<QVStringRef> text(Text(u"a,b;c;dXe"));
    Owned<QVStringRef> semicolon(Text(u";"));
    Owned<QVStringRef> x(Text(u"x"));
    Iterator iterator = Make(text, kQVTextChunkItem);
    // The static_cast makes no run-time check, so it is valid only because an item iterator is of
    // this class.
    auto* items = static_cast<QVDelimitedChunkIterator*>(iterator.get());
    ASSERT_TRUE(items->Next());
    EXPECT_EQ(Narrow(text, items->GetChunk()), "a");
    items->SetDelimiter(semicolon);
    ASSERT_TRUE(items->Next());
    EXPECT_EQ(Narrow(text, items->GetChunk()), "b");
    // The semicolon after b was already passed as a delimiter, so the next chunk starts at c. The
    // later semicolon is now plain text, which is why the chunk is "c;d" and ends at the X.
    items->SetDelimiter(x);
    items->SetCompareOption(kQVStringCompareCaseless);
    ASSERT_TRUE(items->Next());
    EXPECT_EQ(Narrow(text, items->GetChunk()), "c;d");
    ASSERT_TRUE(items->Next());
    EXPECT_EQ(Narrow(text, items->GetChunk()), "e");
    EXPECT_FALSE(items->Next());
}

// An iterator walks the text as it was when it was made.
TEST_F(ChunkTest, EditingTheStringDoesNotMoveTheWalk) {
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateMutable(0, text.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(text, "a b c", 5));
    Iterator iterator = Make(text, kQVTextChunkWord);
    ASSERT_TRUE(iterator->Next());
    QVRange all{0, kAll};
    // Empties the caller's string in the middle of the walk. The remaining chunks must then be
    // read through the iterator's GetString, because their offsets no longer fit the edited
    // string.
    ASSERT_TRUE(QVStringRemove(text, all));
    std::vector<std::string> rest;
    while (iterator->Next())
        rest.push_back(Narrow(iterator->GetString(), iterator->GetChunk()));
    EXPECT_EQ(rest, (Texts{"b", "c"}));
}

}  // namespace
