// Chunk extents and the text chunk iterators.
#include "foundation/chunk.h"

#include <cstring>
#include <new>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/proper_list.h"
#include "foundation/string_index.h"
#include "foundation/string_private.h"
#include "foundation/unicode.h"

namespace {

// ---- Extents ------------------------------------------------------------------------------

// The chunk count, asked of the callback only when an index needs it.
class LazyCount {
public:
    // Stores the callback and its arguments without calling anything. The range is kept as a
    // pointer, so it must outlive this object; the callers below build a LazyCount on the stack
    // for a single request.
    LazyCount(QVChunkCountCallback count, void* context, const QVRange* range)
        : m_count(count), m_context(context), m_range(range) {}
    // Runs the callback on the first call and answers later calls from m_value, so one request
    // counts at most once. That matters for characters, where counting walks the string.
    int64_t Get() {
        if (!m_known) {
            uint32_t count = m_count(m_context, m_range);
            // Indexes are int32_t, so a larger count is cut to INT32_MAX. Holding it as int64_t
            // lets callers add a negative index or 1 without overflow.
            m_value = count > uint32_t(INT32_MAX) ? INT32_MAX : count;
            m_known = true;
        }
        return m_value;
    }

private:
    QVChunkCountCallback m_count;
    void* m_context;
    const QVRange* m_range;
    bool m_known = false;
    int64_t m_value = 0;
};

// Turns a 1-based inclusive range into a 0-based start and a count, with negative indexes counted
// from the end. With 5 chunks, 2 to 4 gives start 1 and count 3, and -2 to -1 gives start 3, end 5
// and count 2. Without strict, two non-negative indexes are resolved without asking for the count.
// The outputs are written only when the result is true.
bool RangeExtents(LazyCount& count, int32_t first, int32_t last, bool strict, bool allow_zero,
                  bool allow_past_end, uint32_t& r_start, uint32_t& r_count) {
    // Index 0 becomes start -1, the one position before the first chunk that allow_zero can admit.
    // A negative index reaching further back gives a value below -1.
    int64_t start = first < 0 ? count.Get() + first : int64_t(first) - 1;
    // This end is exclusive, which is why the negative case adds 1: with 5 chunks, last -1 gives
    // 5, the same as last 5.
    int64_t end = last < 0 ? count.Get() + last + 1 : int64_t(last);
    // A first index before the start counts from the start.
    int64_t n = start >= 0 ? end - start : end;
    if (strict) {
        // These tests come before the count is used for the limit, so a range refused here with
        // non-negative indexes costs no counting.
        if (start < -1 || (start == -1 && !allow_zero) || n == 0) return false;
        // The limit is one chunk beyond the end. With 5 chunks it is 6: the range 6 to 6 has start
        // 5 and n 1, meets the limit exactly and passes only with allow_past_end, while 7 to 7
        // fails either way.
        int64_t limit = count.Get() + 1;
        if (start + n > limit || (start + n == limit && !allow_past_end)) return false;
    }
    // A start before the first chunk is reported as 0, and a range whose end lies before its start
    // gets a count of 0, so neither cast receives a negative number.
    r_start = start < 0 ? 0 : uint32_t(start);
    r_count = n < 0 ? 0 : uint32_t(n);
    return true;
}

// The single-index counterpart of RangeExtents. Index 3 gives start 2 and count 1; index -1 of 5
// chunks gives start 4. Without strict, an index past the end still yields a count of 1, so the
// caller must not take that count as proof that the chunk exists.
bool IndexExtents(LazyCount& count, int32_t index, bool strict, bool allow_zero,
                  bool allow_past_end, uint32_t& r_start, uint32_t& r_count) {
    int64_t start = index < 0 ? count.Get() + index : int64_t(index) - 1;
    if (strict) {
        if (start < -1 || (start == -1 && !allow_zero)) return false;
        int64_t total = count.Get();
        // A start equal to the total is the position just after the last chunk. With 5 chunks that
        // is index 6, admitted only with allow_past_end.
        if (start > total || (start == total && !allow_past_end)) return false;
    }
    r_start = start < 0 ? 0 : uint32_t(start);
    // A position before the first chunk covers nothing: index 0 gives start 0 and count 0, which
    // tells it apart from index 1, with start 0 and count 1.
    r_count = start >= 0 ? 1 : 0;
    return true;
}

// The part of `total` chunks that the range covers.
uint32_t CountInRange(uint32_t total, const QVRange* range) {
    // A null range means all chunks. The offset and length are measured in the chunks being
    // counted, not in code units.
    if (range == nullptr) return total;
    if (range->offset >= total) return 0;
    // The length is compared with what remains instead of being added to the offset, so a length
    // such as UINT32_MAX cannot overflow. With a total of 10, offset 7 and length 100 the result
    // is 3.
    uint32_t rest = total - range->offset;
    return range->length < rest ? range->length : rest;
}

// The Count functions share the callback signature. Each casts the context back to the type its
// entry point passed in, so a callback and its context must be changed together.
uint32_t CountBytes(void* context, const QVRange* range) {
    return CountInRange(QVDataGetLength(static_cast<QVDataRef>(context)), range);
}
uint32_t CountCodeunits(void* context, const QVRange* range) {
    return CountInRange(QVStringGetLength(static_cast<QVStringRef>(context)), range);
}
uint32_t CountChars(void* context, const QVRange* range) {
    QVStringRef string = static_cast<QVStringRef>(context);
    // Counts the characters of the whole string first and applies the range afterwards, because
    // the range is in characters. This is the costly callback that the lazy count tries to avoid.
    return CountInRange(QVStringCountGraphemes(string, QVRange{0, UINT32_MAX}), range);
}
uint32_t CountElements(void* context, const QVRange* range) {
    return CountInRange(QVProperListGetLength(static_cast<QVProperListRef>(context)), range);
}

// ---- Text -----------------------------------------------------------------------------------

bool IsWhiteSpace(char16_t unit) {
    // ASCII, nearly every unit words are made of, without a call.
    if (unit < 0x80) return unit == ' ' || (unit >= '\t' && unit <= '\r');
    // Units are tested one at a time, so a surrogate is looked up by itself and not as part of its
    // code point.
    return QVUnicodeIsWhitespace(unit);
}

// What the delimited chunks of a type are split at: lines at the line delimiter, paragraphs at
// a line feed, items at the item delimiter or a comma.
QVStringRef DelimiterOf(uint32_t type, QVStringRef line_delimiter, QVStringRef item_delimiter) {
    // The caller's line delimiter has no effect on paragraphs.
    if (type == kQVTextChunkParagraph) return kQVLineEndString;
    if (type == kQVTextChunkItem)
        return item_delimiter != nullptr ? item_delimiter : kQVCommaString;
    // This may be null. The delimited iterator's constructor then falls back to kQVLineEndString
    // through RetainedOr.
    return line_delimiter;
}

// The end of the word that starts at `start` (< end): a quoted run reaches its closing quote
// or the line delimiter after it, whichever comes first; any other run reaches white space.
uint32_t WordEnd(QVStringRef string, QVStringRef line_delimiter, QVStringCompareOption option,
                 uint32_t start, uint32_t end) {
    // Both callers replace a null line delimiter before coming here, and both make sure that start
    // is below end, so reading the unit at start is within the text.
    const QVStringRecord* record = QVStringGetDirectRecord(string);
    // Only a quote in first place opens a quoted run. In a"b c" the quote is an ordinary unit and
    // the word ends at the space, position 3.
    if (QVStringRecordUnitAt(record, start) == u'"') {
        QVRange rest{start + 1, end - start - 1};
        uint32_t quote;
        bool quoted =
            QVStringFirstIndexOfCharInRange(string, u'"', rest, kQVStringCompareExact, quote);
        // Only a delimiter that starts before the closing quote matters, and one without a
        // quote of its own cannot match across it: the search stops there.
        QVRange before = rest;
        uint32_t found_quote;
        // Cutting the search at the closing quote saves scanning the remaining text for a
        // delimiter that could no longer win. A delimiter with its own quote may overlap the
        // closing one, so the full range is kept for it.
        if (quoted &&
            !QVStringFirstIndexOfChar(line_delimiter, u'"', 0, kQVStringCompareExact, found_quote))
            before.length = quote - rest.offset;
        QVRange delimiter;
        bool delimited = !QVStringIsEmpty(line_delimiter) &&
                         QVStringFind(string, before, line_delimiter, option, delimiter);
        // The closing quote belongs to the word. In "a b" c, read from 0, the quote is at 4 and
        // the end is 5, so the space inside does not split the word.
        if (quoted && (!delimited || quote <= delimiter.offset)) return quote + 1;
        if (delimited) {
            // When the delimiter comes first, the word takes it in as well and ends just after it.
            uint32_t after = delimiter.offset + delimiter.length;
            return after < end ? after : end;
        }
        // An opening quote with neither a closing quote nor a delimiter after it takes all the
        // text up to end.
        return end;
    }
    uint32_t position = start;
    while (position < end && !IsWhiteSpace(QVStringRecordUnitAt(record, position)))
        ++position;
    return position;
}

// The next occurrence of the delimiter in [from, end). A delimiter of one code unit that no
// option can change (below "A", or any unit but a surrogate under exact comparison) is found by
// a plain scan, which is what a search would find.
bool FindDelimiter(QVStringRef string, uint32_t from, uint32_t end, QVStringRef delimiter,
                   QVStringCompareOption option, QVRange& r_found) {
    // Callers must keep from at or below end, since both the scan and the search use end - from as
    // a length. r_found is in positions of the whole string, not relative to from.
    const QVStringRecord* pattern = QVStringGetDirectRecord(delimiter);
    if (pattern->direct.length == 1) {
        char16_t unit = QVStringRecordUnitAt(pattern, 0);
        bool surrogate = unit >= 0xD800 && unit < 0xE000;
        if (unit < u'A' || (option == kQVStringCompareExact && !surrogate)) {
            const QVStringRecord* record = QVStringGetDirectRecord(string);
            // The string may be stored as UTF-16 or as native bytes. Each form is scanned
            // directly, with the delimiter converted to the form of the string.
            if (QVStringRecordIsUnicode(record)) {
                const char16_t* units = QVStringRecordUnits(record);
                for (uint32_t i = from; i < end; ++i) {
                    if (units[i] == unit) {
                        r_found = QVRange{i, 1};
                        return true;
                    }
                }
                return false;
            }
            char native;
            // A delimiter with no native form cannot occur in a string stored as native
            // characters, so the answer is known without a scan.
            if (!QVNativeCharFromUnicode(unit, native)) return false;
            const char* chars = QVStringRecordNative(record);
            const void* found = std::memchr(chars + from, native, end - from);
            if (found == nullptr) return false;
            r_found = QVRange{uint32_t(static_cast<const char*>(found) - chars), 1};
            return true;
        }
    }
    // Longer delimiters, and single units that the option may fold, need the full search. The
    // match can then differ in length from the delimiter, so callers must use r_found.length.
    return QVStringFind(string, QVRange{from, end - from}, delimiter, option, r_found);
}

// The result carries a reference of its own, whichever string is chosen, and the iterators that
// store it release it in their destructors.
QVStringRef RetainedOr(QVStringRef string, QVStringRef fallback) {
    return QVValueRetain(string != nullptr ? string : fallback);
}

}  // namespace

extern "C" {

// The general form, for chunks of any kind that a callback can count. The range goes to the
// callback untouched, and the resulting start is relative to the beginning of that range.
bool QVChunkGetExtentsByRange(QVChunkCountCallback count, void* context, const QVRange* range,
                              int32_t first, int32_t last, bool strict, bool allow_zero,
                              bool allow_past_end, uint32_t& r_start, uint32_t& r_count) {
    LazyCount counter(count, context, range);
    return RangeExtents(counter, first, last, strict, allow_zero, allow_past_end, r_start, r_count);
}

// Shares the callback contract of QVChunkGetExtentsByRange but resolves one index, so the count it
// returns is 0 or 1.
bool QVChunkGetExtentsByIndex(QVChunkCountCallback count, void* context, const QVRange* range,
                              int32_t index, bool strict, bool allow_zero, bool allow_past_end,
                              uint32_t& r_start, uint32_t& r_count) {
    LazyCount counter(count, context, range);
    return IndexExtents(counter, index, strict, allow_zero, allow_past_end, r_start, r_count);
}

bool QVChunkGetExtentsOfByteChunkByRange(QVDataRef data, const QVRange* range, int32_t first,
                                         int32_t last, bool strict, bool allow_zero,
                                         bool allow_past_end, uint32_t& r_start,
                                         uint32_t& r_count) {
    return QVChunkGetExtentsByRange(CountBytes, data, range, first, last, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

bool QVChunkGetExtentsOfByteChunkByIndex(QVDataRef data, const QVRange* range, int32_t index,
                                         bool strict, bool allow_zero, bool allow_past_end,
                                         uint32_t& r_start, uint32_t& r_count) {
    return QVChunkGetExtentsByIndex(CountBytes, data, range, index, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

bool QVChunkGetExtentsOfCodeunitChunkByRange(QVStringRef string, const QVRange* range,
                                             int32_t first, int32_t last, bool strict,
                                             bool allow_zero, bool allow_past_end,
                                             uint32_t& r_start, uint32_t& r_count) {
    return QVChunkGetExtentsByRange(CountCodeunits, string, range, first, last, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

bool QVChunkGetExtentsOfCodeunitChunkByIndex(QVStringRef string, const QVRange* range,
                                             int32_t index, bool strict, bool allow_zero,
                                             bool allow_past_end, uint32_t& r_start,
                                             uint32_t& r_count) {
    return QVChunkGetExtentsByIndex(CountCodeunits, string, range, index, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

// A negative index or strict checking makes this count the characters of the whole string.
// Non-negative indexes without strict are resolved by arithmetic alone.
bool QVChunkGetExtentsOfCharChunkByRange(QVStringRef string, const QVRange* range, int32_t first,
                                         int32_t last, bool strict, bool allow_zero,
                                         bool allow_past_end, uint32_t& r_start,
                                         uint32_t& r_count) {
    return QVChunkGetExtentsByRange(CountChars, string, range, first, last, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

bool QVChunkGetExtentsOfCharChunkByIndex(QVStringRef string, const QVRange* range, int32_t index,
                                         bool strict, bool allow_zero, bool allow_past_end,
                                         uint32_t& r_start, uint32_t& r_count) {
    return QVChunkGetExtentsByIndex(CountChars, string, range, index, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

bool QVChunkGetExtentsOfElementChunkByRange(QVProperListRef list, const QVRange* range,
                                            int32_t first, int32_t last, bool strict,
                                            bool allow_zero, bool allow_past_end, uint32_t& r_start,
                                            uint32_t& r_count) {
    return QVChunkGetExtentsByRange(CountElements, list, range, first, last, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

bool QVChunkGetExtentsOfElementChunkByIndex(QVProperListRef list, const QVRange* range,
                                            int32_t index, bool strict, bool allow_zero,
                                            bool allow_past_end, uint32_t& r_start,
                                            uint32_t& r_count) {
    return QVChunkGetExtentsByIndex(CountElements, list, range, index, strict, allow_zero,
                                    allow_past_end, r_start, r_count);
}

}  // extern "C"

// ---- The base iterator ----------------------------------------------------------------------

QVTextChunkIterator::QVTextChunkIterator(QVStringRef string, const QVRange* range,
                                         QVStringCompareOption option, uint32_t type)
    : m_string(QVValueRetain(string)), m_option(option), m_type(type) {
    // The range is in code units here, and is clamped to the string so that the walks below can
    // read up to m_end without further checks.
    uint32_t length = QVStringGetLength(string);
    uint32_t start = 0, end = length;
    if (range != nullptr) QVRangeClamp(*range, length, start, end);
    // An empty chunk at the start of the range is the state before the first step. Next continues
    // from m_chunk_start + m_chunk_length, so the first call begins exactly at start.
    m_chunk_start = start;
    m_chunk_length = 0;
    m_end = end;
    // With nothing to walk, the iterator already reports the last chunk before Next is called.
    m_last = start >= end;
}

QVTextChunkIterator::~QVTextChunkIterator() {
    QVValueRelease(m_string);
}

// Tests the current chunk only, either for equality or for containing the needle, under the option
// given at creation. It has a meaning once Next has succeeded.
bool QVTextChunkIterator::ChunkMatches(QVStringRef needle, bool whole_matches) const {
    QVRange chunk = GetChunk();
    if (whole_matches) return QVStringSubstringIsEqualTo(m_string, chunk, needle, m_option);
    return QVStringSubstringContains(m_string, chunk, needle, m_option);
}

// Gives the 1-based number of the first matching chunk, counted from the first chunk after the
// skipped ones, or 0 for none. For the chunks a, b, c with skip 1, finding c gives 2. The walk
// starts at the current position and leaves the iterator on the matching chunk.
uint32_t QVTextChunkIterator::ChunkOffset(QVStringRef needle, uint32_t skip, const uint32_t* limit,
                                          bool whole_matches) {
    // One step more than skip is taken, to land on the first candidate. The 64-bit counter keeps
    // the loop finite when skip is UINT32_MAX, where a 32-bit one would wrap.
    for (uint64_t step = 0; step <= skip; ++step)
        if (!Next()) return 0;
    for (uint32_t number = 1;; ++number) {
        // The limit is the highest number that may be returned, so a limit of 0 finds nothing.
        if (limit != nullptr && number > *limit) return 0;
        if (ChunkMatches(needle, whole_matches)) return number;
        if (!Next()) return 0;
    }
}

// Counts the chunks not yet visited and uses up the iterator; chunks already passed are not
// included.
uint32_t QVTextChunkIterator::CountChunks() {
    uint32_t count = 0;
    while (Next())
        ++count;
    return count;
}

// Looks for a remaining chunk equal to the needle, moving the iterator as it goes. An empty needle
// is refused here, while the delimited iterator overrides this because its chunks can be empty.
bool QVTextChunkIterator::IsAmong(QVStringRef needle) {
    if (QVStringIsEmpty(needle)) return false;
    while (Next())
        if (ChunkMatches(needle, true)) return true;
    return false;
}

// ---- Lines, paragraphs and items ------------------------------------------------------------

QVDelimitedChunkIterator::QVDelimitedChunkIterator(QVStringRef string, const QVRange* range,
                                                   QVStringRef delimiter,
                                                   QVStringCompareOption option, uint32_t type)
    : QVTextChunkIterator(string, range, option, type),
      m_delimiter(RetainedOr(delimiter, kQVLineEndString)),
      m_matched_length(QVStringGetLength(m_delimiter)),
      m_first(true) {}

QVDelimitedChunkIterator::~QVDelimitedChunkIterator() {
    QVValueRelease(m_delimiter);
}

void QVDelimitedChunkIterator::SetDelimiter(QVStringRef delimiter) {
    // The new delimiter is retained before the old one is released, so passing in the current
    // delimiter cannot destroy it. m_matched_length stays as it was, because the next step must
    // still pass the delimiter that ended the current chunk.
    QVStringRef retained = RetainedOr(delimiter, kQVLineEndString);
    QVValueRelease(m_delimiter);
    m_delimiter = retained;
}

bool QVDelimitedChunkIterator::Next() {
    // The sum is 64-bit because the matched length is added even after a final chunk that had no
    // delimiter, which can pass the end of the range.
    uint64_t start = uint64_t(m_chunk_start) + m_chunk_length;
    if (!m_first) start += m_matched_length;
    // A delimiter at the very end opens no further chunk: "a,b," gives a and b, whereas "a,,b"
    // gives a, an empty chunk and b.
    if (start >= m_end) {
        m_last = true;
        return false;
    }
    m_first = false;
    uint32_t from = uint32_t(start);
    QVRange found;
    m_chunk_start = from;
    // A match of length 0 would leave the walk in place, so it counts as no delimiter and the rest
    // of the range becomes one chunk.
    if (FindDelimiter(m_string, from, m_end, m_delimiter, m_option, found) && found.length > 0) {
        m_chunk_length = found.offset - from;
        // The length really matched is remembered, since under some options it may differ from the
        // length of m_delimiter. The next call steps over exactly this much.
        m_matched_length = found.length;
        m_last = found.offset + found.length >= m_end;
    } else {
        m_chunk_length = m_end - from;
        m_last = true;
    }
    return true;
}

// Tells whether [start, end) is bounded on both sides by a delimiter or an edge of the region. It
// may span several chunks: in "a,b,c" the text "b,c" at 2 to 5 qualifies, while "b" in "ab,c" does
// not, having no delimiter before it.
bool QVDelimitedChunkIterator::IsWholeChunks(uint32_t region_start, uint32_t start,
                                             uint32_t end) const {
    uint32_t matched;
    bool starts = start == region_start ||
                  QVStringSharedSuffix(m_string, QVRange{region_start, start - region_start},
                                       m_delimiter, m_option, matched);
    if (!starts) return false;
    return end >= m_end || QVStringSharedPrefix(m_string, QVRange{end, m_end - end}, m_delimiter,
                                                m_option, matched);
}

uint32_t QVDelimitedChunkIterator::ChunkOffset(QVStringRef needle, uint32_t skip,
                                               const uint32_t* limit, bool whole_matches) {
    // An empty needle is never found by a text search: it is compared chunk by chunk.
    if (QVStringIsEmpty(needle))
        return QVTextChunkIterator::ChunkOffset(needle, skip, limit, whole_matches);
    // After the skip, the current chunk is number 1. The rest is found by searching the text, so
    // the iterator stays on this chunk and does not move to the match.
    for (uint64_t step = 0; step <= skip; ++step)
        if (!Next()) return 0;
    uint32_t from = m_chunk_start;
    uint32_t search = from;
    QVRange found;
    for (;;) {
        if (search >= m_end ||
            !QVStringFind(m_string, QVRange{search, m_end - search}, needle, m_option, found))
            return 0;
        if (!whole_matches || IsWholeChunks(from, found.offset, found.offset + found.length)) break;
        // The search resumes one unit after the rejected match, not after its end, so overlapping
        // occurrences are still tried.
        search = found.offset + 1;
    }
    // The chunk number is the count of delimiters before the match, plus 1. In "a,b,c" with no
    // skip, c is found at 4, two delimiters lie before it, and the result is 3. A needle that
    // spans a delimiter is numbered by the chunk it starts in.
    uint32_t number =
        QVStringCount(m_string, QVRange{from, found.offset - from}, m_delimiter, m_option) + 1;
    if (limit != nullptr && number > *limit) return 0;
    return number;
}

bool QVDelimitedChunkIterator::IsAmong(QVStringRef needle) {
    if (QVStringIsEmpty(needle)) {
        // An empty needle equals an empty chunk, which a text search cannot find, so the chunks
        // are walked. "a,,b" contains one; "a," does not.
        while (Next())
            if (m_chunk_length == 0) return true;
        return false;
    }
    // Works out the start of the next chunk as Next does, but leaves the iterator where it is. The
    // two calculations must stay in step.
    uint64_t next = uint64_t(m_chunk_start) + m_chunk_length;
    if (!m_first) next += m_matched_length;
    if (next >= m_end) return false;
    uint32_t from = uint32_t(next);
    uint32_t search = from;
    QVRange found;
    while (search < m_end &&
           QVStringFind(m_string, QVRange{search, m_end - search}, needle, m_option, found)) {
        if (IsWholeChunks(from, found.offset, found.offset + found.length)) return true;
        search = found.offset + 1;
    }
    return false;
}

// ---- Words ----------------------------------------------------------------------------------

QVWordChunkIterator::QVWordChunkIterator(QVStringRef string, const QVRange* range,
                                         QVStringRef line_delimiter, QVStringCompareOption option)
    : QVTextChunkIterator(string, range, option, kQVTextChunkWord),
      m_line_delimiter(RetainedOr(line_delimiter, kQVLineEndString)) {}

QVWordChunkIterator::~QVWordChunkIterator() {
    QVValueRelease(m_line_delimiter);
}

// White space separates words, so no word is empty. A closing quote also ends a word without any
// space: "a b"c gives the quoted run and then c, because the walk resumes directly after the
// quote.
bool QVWordChunkIterator::Next() {
    const QVStringRecord* record = QVStringGetDirectRecord(m_string);
    uint32_t position = m_chunk_start + m_chunk_length;
    while (position < m_end && IsWhiteSpace(QVStringRecordUnitAt(record, position)))
        ++position;
    if (position >= m_end) {
        m_last = true;
        return false;
    }
    uint32_t end = WordEnd(m_string, m_line_delimiter, m_option, position, m_end);
    m_chunk_start = position;
    m_chunk_length = end - position;
    // Only white space after a word leaves it the last one.
    uint32_t after = end;
    // Looks ahead without moving the chunk, so that m_last is already true on the last word when
    // blanks follow it.
    while (after < m_end && IsWhiteSpace(QVStringRecordUnitAt(record, after)))
        ++after;
    m_last = after >= m_end;
    return true;
}

// ---- Sentences and true words ---------------------------------------------------------------

QVBoundaryListChunkIterator::QVBoundaryListChunkIterator(QVStringRef string, const QVRange* range,
                                                         QVStringCompareOption option,
                                                         uint32_t type)
    : QVTextChunkIterator(string, range, option, type),
      m_ranges(nullptr),
      m_count(0),
      m_next(0),
      m_valid(true) {
    // The boundaries are gathered once, here, and Next only reads the list. A failure is kept in
    // m_valid, since a constructor cannot return it, and the creator has to ask IsValid before
    // using the iterator.
    m_valid = Gather(range);
}

QVBoundaryListChunkIterator::~QVBoundaryListChunkIterator() {
    QVMemoryDeallocate(m_ranges);
}

bool QVBoundaryListChunkIterator::Gather(const QVRange* range) {
    uint32_t offset = m_chunk_start;
    if (offset >= m_end) return true;
    // Over a part of the string, its own copy: boundaries depend on the text around them.
    QVStringRef text;
    // A range that covers the whole string needs no copy, so it is only retained.
    bool part = range != nullptr && (offset > 0 || m_end < QVStringGetLength(m_string));
    if (part) {
        if (!QVStringCopySubstring(m_string, QVRange{offset, m_end - offset}, text)) return false;
    } else {
        text = QVValueRetain(m_string);
        offset = 0;
    }
    bool sentences = m_type == kQVTextChunkSentence;
    QVBreakIterator* breaker;
    if (!QVLocaleCreateBreakIterator(
            QVBasicLocale, sentences ? kQVBreakIteratorSentence : kQVBreakIteratorWord, breaker)) {
        QVValueRelease(text);
        // Without a break iterator the list stays empty but valid: the walk yields no chunks and
        // creation does not fail.
        return true;
    }
    bool ok = QVBreakIteratorSetText(breaker, text);
    uint32_t capacity = 0;
    QVRange chunk{0, 0};
    uint32_t previous = 0;
    while (ok) {
        if (sentences) {
            int32_t boundary = QVBreakIteratorAdvance(breaker);
            if (boundary < 0) break;
            // Sentences lie between neighbouring boundaries, so each one starts where the one
            // before ended. Boundaries at 6 and 11 give the ranges {0, 6} and {6, 5}.
            chunk = QVRange{previous, uint32_t(boundary) - previous};
            previous = uint32_t(boundary);
            // A boundary at the previous position would make an empty sentence and is passed over.
            if (chunk.length == 0) continue;
        } else if (!QVBreakIteratorNextTrueWord(text, breaker, chunk)) {
            break;
        }
        if (m_count == capacity) {
            uint32_t grown = capacity == 0 ? 16 : capacity * 2;
            void* block;
            // m_ranges is replaced only on success, so after a failure the destructor still has
            // the earlier block to free. The array starts at 16 entries and doubles.
            if (!QVMemoryReallocate(m_ranges, size_t(grown) * sizeof(QVRange), block)) {
                ok = false;
                break;
            }
            m_ranges = static_cast<QVRange*>(block);
            capacity = grown;
        }
        // Boundaries are relative to the copied part, and the offset brings them back to positions
        // in m_string. For a part starting at 10, a word at 3 is stored at 13.
        m_ranges[m_count++] = QVRange{chunk.offset + offset, chunk.length};
    }
    // Every way out of the loop arrives here, failures included, so the break iterator and the
    // text are released in one place.
    QVBreakIteratorRelease(breaker);
    QVValueRelease(text);
    return ok;
}

// Takes positions from the gathered list instead of working from the previous chunk, since text
// between true words belongs to no chunk. At the end the current chunk keeps its last value.
bool QVBoundaryListChunkIterator::Next() {
    if (m_next >= m_count) {
        m_last = true;
        return false;
    }
    m_chunk_start = m_ranges[m_next].offset;
    m_chunk_length = m_ranges[m_next].length;
    ++m_next;
    m_last = m_next == m_count;
    return true;
}

// ---- Characters, code points and code units -------------------------------------------------

QVCharChunkIterator::QVCharChunkIterator(QVStringRef string, const QVRange* range,
                                         QVStringCompareOption option)
    : QVTextChunkIterator(string, range, option, kQVTextChunkChar) {}

bool QVCharChunkIterator::Next() {
    uint32_t position = m_chunk_start + m_chunk_length;
    if (position >= m_end) {
        m_last = true;
        return false;
    }
    // The boundary is sought in the whole string, not just in the range, so it can lie beyond
    // m_end.
    int32_t boundary = QVStringNextGraphemeClusterBoundary(m_string, position);
    // A character that crosses the end of the range is cut there: a cluster from 4 to 7 with m_end
    // 6 gives the chunk {4, 2}. A negative answer also takes the rest of the range.
    uint32_t end = boundary < 0 || uint32_t(boundary) > m_end ? m_end : uint32_t(boundary);
    m_chunk_start = position;
    m_chunk_length = end - position;
    m_last = end >= m_end;
    return true;
}

QVCodepointChunkIterator::QVCodepointChunkIterator(QVStringRef string, const QVRange* range,
                                                   QVStringCompareOption option)
    : QVTextChunkIterator(string, range, option, kQVTextChunkCodepoint) {}

bool QVCodepointChunkIterator::Next() {
    uint32_t position = m_chunk_start + m_chunk_length;
    if (position >= m_end) {
        m_last = true;
        return false;
    }
    // A pair counts as one chunk only when both halves are inside the range. A lone surrogate, or
    // a pair cut by m_end, gives a chunk of one unit.
    uint32_t width =
        position + 1 < m_end && QVStringIsValidSurrogatePair(m_string, position) ? 2 : 1;
    m_chunk_start = position;
    m_chunk_length = width;
    m_last = position + width >= m_end;
    return true;
}

QVCodeunitChunkIterator::QVCodeunitChunkIterator(QVStringRef string, const QVRange* range,
                                                 QVStringCompareOption option)
    : QVTextChunkIterator(string, range, option, kQVTextChunkCodeunit) {}

bool QVCodeunitChunkIterator::Next() {
    uint32_t position = m_chunk_start + m_chunk_length;
    if (position >= m_end) {
        m_last = true;
        return false;
    }
    m_chunk_start = position;
    m_chunk_length = 1;
    m_last = position + 1 >= m_end;
    return true;
}

// Each chunk is one unit, so the count is a subtraction. The fields are then set to an empty chunk
// at m_end, so that a later Next finds nothing, as after a full walk.
uint32_t QVCodeunitChunkIterator::CountChunks() {
    uint32_t position = m_chunk_start + m_chunk_length;
    uint32_t count = position < m_end ? m_end - position : 0;
    m_chunk_start = m_end;
    m_chunk_length = 0;
    m_last = true;
    return count;
}

// Computes the position after the skip instead of stepping to it, and does not move the iterator.
// The sum is 64-bit because skip may be as large as UINT32_MAX.
uint32_t QVCodeunitChunkIterator::ChunkOffset(QVStringRef needle, uint32_t skip,
                                              const uint32_t* limit, bool whole_matches) {
    uint64_t from = uint64_t(m_chunk_start) + m_chunk_length + skip;
    if (from >= m_end) return 0;
    uint32_t start = uint32_t(from);
    uint32_t end = m_end;
    // The limit shortens the text searched. Comparing it with end - start first keeps start +
    // *limit from overflowing, and a limit of 0 leaves nothing to search.
    if (limit != nullptr && *limit < end - start) end = start + *limit;
    uint32_t search = start;
    QVRange found;
    for (;;) {
        if (search >= end ||
            !QVStringFind(m_string, QVRange{search, end - search}, needle, m_option, found))
            return 0;
        // A whole match must cover exactly one unit, so longer matches are passed over one unit at
        // a time.
        if (!whole_matches || found.length == 1) break;
        search = found.offset + 1;
    }
    // Positions become chunk numbers directly. In "abcabc" with skip 2, the search starts at 2,
    // finds b at 4 and returns 3.
    return found.offset - start + 1;
}

// One search over the units not yet visited replaces a walk, and the iterator keeps its position.
bool QVCodeunitChunkIterator::IsAmong(QVStringRef needle) {
    uint32_t position = m_chunk_start + m_chunk_length;
    if (QVStringIsEmpty(needle) || position >= m_end) return false;
    QVRange found;
    return QVStringFind(m_string, QVRange{position, m_end - position}, needle, m_option, found);
}

// ---- Creation -------------------------------------------------------------------------------

extern "C" {

uint32_t QVTextChunkCount(QVStringRef string, const QVRange* range, uint32_t type,
                          QVStringRef line_delimiter, QVStringRef item_delimiter,
                          QVStringCompareOption option) {
    // Lines, items and words are counted by a walk on the stack: nothing to allocate, and
    // nothing runs during the count that could edit the string.
    switch (type) {
        case kQVTextChunkLine:
        case kQVTextChunkParagraph:
        case kQVTextChunkItem: {
            // The iterator works on the string itself here, without the copy that
            // QVTextChunkIteratorCreate makes, and releases its references when it leaves the
            // scope.
            QVDelimitedChunkIterator iterator(
                string, range, DelimiterOf(type, line_delimiter, item_delimiter), option, type);
            return iterator.CountChunks();
        }
        case kQVTextChunkWord: {
            QVWordChunkIterator iterator(string, range, line_delimiter, option);
            return iterator.CountChunks();
        }
        default: {
            // Going through the factory lets characters and code points be narrowed to code units
            // where the string allows it, which turns the count into a subtraction.
            QVTextChunkIterator* iterator = QVTextChunkIteratorCreate(
                string, range, type, line_delimiter, item_delimiter, option);
            // An unsupported type and a failed creation both count as 0, so the caller cannot tell
            // them from an empty range.
            if (iterator == nullptr) return 0;
            uint32_t count = iterator->CountChunks();
            delete iterator;
            return count;
        }
    }
}

// The caller owns the result and frees it with delete. Null means an unsupported type or a
// failure, so it has to be checked before use.
QVTextChunkIterator* QVTextChunkIteratorCreate(QVStringRef string, const QVRange* range,
                                               uint32_t type, QVStringRef line_delimiter,
                                               QVStringRef item_delimiter,
                                               QVStringCompareOption option) {
    // Rejects tokens and any value above kQVTextChunkCodeunit before the string is copied.
    if (type == kQVTextChunkToken || type > kQVTextChunkCodeunit) return nullptr;
    type = QVTextChunkTypeForString(string, type);
    // An immutable copy: edits of a mutable string cannot move the text under the walk.
    QVStringRef text;
    if (!QVStringCopy(string, text)) return nullptr;
    QVTextChunkIterator* iterator = nullptr;
    switch (type) {
        case kQVTextChunkLine:
        case kQVTextChunkParagraph:
        case kQVTextChunkItem:
            iterator = new (std::nothrow) QVDelimitedChunkIterator(
                text, range, DelimiterOf(type, line_delimiter, item_delimiter), option, type);
            break;
        case kQVTextChunkWord:
            iterator = new (std::nothrow) QVWordChunkIterator(text, range, line_delimiter, option);
            break;
        case kQVTextChunkSentence:
        case kQVTextChunkTrueWord: {
            QVBoundaryListChunkIterator* list =
                new (std::nothrow) QVBoundaryListChunkIterator(text, range, option, type);
            // The object exists but its boundary list is incomplete, so it is destroyed instead of
            // returned with some chunks missing. The local reference to text has to be released on
            // this early exit too.
            if (list != nullptr && !list->IsValid()) {
                delete list;
                QVValueRelease(text);
                return nullptr;
            }
            iterator = list;
            break;
        }
        case kQVTextChunkChar:
            iterator = new (std::nothrow) QVCharChunkIterator(text, range, option);
            break;
        case kQVTextChunkCodepoint:
            iterator = new (std::nothrow) QVCodepointChunkIterator(text, range, option);
            break;
        // Also serves characters and code points that QVTextChunkTypeForString narrowed above.
        default:
            iterator = new (std::nothrow) QVCodeunitChunkIterator(text, range, option);
            break;
    }
    // The base constructor took its own reference, so this one is given up whether or not an
    // iterator was made.
    QVValueRelease(text);
    if (iterator == nullptr) QVErrorThrowOutOfMemory();
    return iterator;
}

// Replaces characters or code points by code units when the string's own properties allow it, so
// that counting and searching can use arithmetic instead of finding boundaries. Other types come
// back unchanged. The answer holds for the string as it is now, so ask again after an edit.
uint32_t QVTextChunkTypeForString(QVStringRef string, uint32_t type) {
    if (type == kQVTextChunkChar && QVStringIsTrivial(string)) return kQVTextChunkCodeunit;
    if (type == kQVTextChunkCodepoint && QVStringIsBasic(string)) return kQVTextChunkCodeunit;
    return type;
}

// Kinds other than 0 and 1 all mean characters.
uint32_t QVTextChunkTypeForCharKind(uint32_t kind) {
    if (kind == 0) return kQVTextChunkCodeunit;
    if (kind == 1) return kQVTextChunkCodepoint;
    return kQVTextChunkChar;
}

// Moves x_position from the start of a word to its end, using the same WordEnd rules as the word
// iterator, quotes included. In "ab  cd" it goes from 0 to 2, or to 4 with skip_white_space. A
// position at or past the end is left alone; one on white space does not move unless skipping is
// asked for.
void QVTextChunkFindWordEnd(QVStringRef string, QVStringRef line_delimiter,
                            QVStringCompareOption option, bool skip_white_space,
                            uint32_t& x_position) {
    uint32_t length = QVStringGetLength(string);
    if (x_position >= length) return;
    QVStringRef delimiter = line_delimiter != nullptr ? line_delimiter : kQVLineEndString;
    uint32_t position = WordEnd(string, delimiter, option, x_position, length);
    if (skip_white_space) {
        const QVStringRecord* record = QVStringGetDirectRecord(string);
        while (position < length && IsWhiteSpace(QVStringRecordUnitAt(record, position)))
            ++position;
    }
    x_position = position;
}

}  // extern "C"
