// Text chunk ranges: a chunk part turned into a range of code units (or bytes) inside a text
// under the context's delimiters and compare options, the ordinals, the delimiters a put
// beyond the end of a text adds, counting, and the iterators of "repeat for each".
#include <algorithm>
#include <cstdio>

#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/token_chunk_iterator.h"
#include "engine/script/tokenizer.h"
#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/locale.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_split.h"
#include "foundation/system/system.h"
#include "foundation/unicode.h"

namespace {

constexpr char16_t kLineFeed = 10;
constexpr char16_t kParagraphSeparator = 0x2029;

bool IsData(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeData;
}

// The sum is made in 64 bits, so a huge length cannot wrap around to a small end. Offset 5 with
// length 0xFFFFFFFF and limit 12 gives 12. An offset already past the limit also gives the limit.
uint32_t ClampedEnd(uint32_t offset, uint32_t length, uint32_t limit) {
    uint64_t end = uint64_t(offset) + length;
    return end > limit ? limit : uint32_t(end);
}

bool IsWhiteSpaceAt(QVStringRef string, uint32_t index) {
    return QVUnicodeIsWhitespace(QVStringGetCharAtIndex(string, index));
}

// Carries what QVTextChunkCountCallback needs through its single opaque pointer. The text is
// borrowed, not retained, so the struct must not outlive the extent call it is built for.
struct CountContext {
    QVExecContext* context;
    QVValueRef text;
    uint32_t kind;
};

}  // namespace

// The counting callback the extent functions call for negative bounds.
static uint32_t QVTextChunkCountCallback(void* opaque, const QVRange* range) {
    auto counting = static_cast<CountContext*>(opaque);
    // Data is counted in bytes whatever the kind says. The offset test comes before the
    // subtraction, which would otherwise wrap for a range starting past the end.
    if (IsData(counting->text)) {
        uint32_t length = QVDataGetLength(static_cast<QVDataRef>(counting->text));
        if (range == nullptr) return length;
        if (range->offset >= length) return 0;
        return std::min(range->length, length - range->offset);
    }
    auto string = static_cast<QVStringRef>(counting->text);
    QVRange whole{0, QVStringGetLength(string)};
    return counting->context->CountTextChunksInRange(counting->kind, string,
                                                     range != nullptr ? *range : whole);
}

// ---- Marking inside a range -------------------------------------------------------------------

void QVExecContext::MarkTextChunkInRange(QVStringRef text, QVRange range, uint32_t kind,
                                         uint32_t skip, uint32_t count, bool take_delimiter,
                                         bool more_follows, uint32_t& r_start, uint32_t& r_finish,
                                         uint32_t& r_missing) {
    // From here on, rs and re are the range clamped to the text. Positions are offsets into the
    // whole text, not into the range, so substring results further down need rs added back.
    uint32_t length = QVStringGetLength(text);
    uint32_t rs = std::min(range.offset, length);
    uint32_t re = ClampedEnd(range.offset, range.length, length);
    // With more_follows set the mark stays on the chunk's own text, even when the caller asked for
    // the delimiter.
    bool take = take_delimiter && !more_follows;
    r_missing = 0;
    // A part that selects no chunk marks the start of the whole text.
    if (count == 0 && kind != kQVChunkKindWord && kind != kQVChunkKindChar) {
        r_start = r_finish = 0;
        return;
    }
    // Nothing lies before re, so every skipped chunk is missing. Item 3 of an empty text has skip
    // 2 and reports 2 missing delimiters.
    if (re == 0) {
        r_start = r_finish = 0;
        r_missing = skip;
        return;
    }
    uint32_t start = rs, finish = rs;
    switch (kind) {
        case kQVChunkKindLine:
        case kQVChunkKindItem: {
            QVStringRef delimiter = kind == kQVChunkKindLine ? line_delimiter_ : item_delimiter_;
            uint32_t pos = rs, before_length = 0, after_length = 0;
            QVRange found;
            if (skip > 0) {
                // One search for the delimiter that ends the skipped chunks; when there are
                // fewer, the count tells how many are missing.
                if (QVStringFindNth(text, QVRange{rs, re - rs}, delimiter, skip, compare_options_,
                                    found)) {
                    // The wanted chunk starts just past the delimiter found. For "a,b,c" with skip
                    // 1 the comma is at 1, so pos becomes 2. The length is kept because taking the
                    // last chunk gives that delimiter up.
                    pos = found.offset + found.length;
                    before_length = found.length;
                } else {
                    uint32_t present =
                        QVStringCount(text, QVRange{rs, re - rs}, delimiter, compare_options_);
                    // For "a,b" with skip 4 one delimiter is present, so 3 are missing, and adding
                    // them gives "a,b,,," whose fifth item is the empty end. The mark itself falls
                    // at the end of the range.
                    r_missing = skip > present ? skip - present : 0;
                    pos = re;
                }
            }
            start = pos;
            finish = re;
            // Each pass finds the delimiter after one wanted chunk, and the last pass sets finish
            // in front of it. In "a,b,c,d" with skip 1 and count 2, pos is 2, the commas at 3 and
            // 5 are found, and the mark is 2 to 5, "b,c". If delimiters run out, finish stays at
            // re.
            for (uint32_t left = count; left > 0;) {
                --left;
                if (pos >= re) break;
                if (!QVStringFind(text, QVRange{pos, re - pos}, delimiter, compare_options_, found))
                    break;
                if (left == 0) {
                    finish = found.offset;
                    after_length = found.length;
                    break;
                }
                pos = found.offset + found.length;
            }
            if (take) {
                // Removing the mark must leave no stray delimiter. Taking item 2 of "a,b,c"
                // extends the mark to 2 to 4 and leaves "a,c". Item 3 has nothing after it, so its
                // start moves from 4 to 3 and "a,b" is left.
                if (finish >= re) {
                    // The last chunk gives up the delimiter before it.
                    if (start > rs && r_missing == 0) start -= std::min(before_length, start - rs);
                } else {
                    finish += after_length;
                }
            }
            break;
        }
        case kQVChunkKindParagraph: {
            uint32_t pos = rs, skipped = 0;
            while (skipped < skip) {
                uint32_t index;
                if (!QVStringFirstIndexOfCharInRange(text, kLineFeed, QVRange{pos, re - pos},
                                                     kQVStringCompareExact, index))
                    break;
                pos = index + 1;
                ++skipped;
            }
            if (skipped < skip) {
                r_missing = skip - skipped;
                pos = re;
            }
            start = pos;
            finish = re;
            // Records whether a separator closed the last wanted paragraph, which decides below on
            // which side a separator is taken.
            bool ended = false;
            for (uint32_t left = count; left > 0;) {
                --left;
                if (pos >= re) break;
                uint32_t end = re;
                for (uint32_t i = pos; i < re; ++i) {
                    char16_t unit = QVStringGetCharAtIndex(text, i);
                    if (unit == kLineFeed || unit == kParagraphSeparator) {
                        end = i;
                        break;
                    }
                }
                if (end >= re) break;
                if (left == 0) {
                    finish = end;
                    ended = true;
                    break;
                }
                pos = end + 1;
            }
            if (take) {
                // Both separators are a single code unit, so a step of 1 covers either one. The
                // test on start keeps the mark from reaching in front of the range when the first
                // paragraph is also the last.
                if (!ended) {
                    if (start > rs && r_missing == 0) start -= 1;
                } else {
                    finish += 1;
                }
            }
            break;
        }
        case kQVChunkKindWord: {
            // Leading white space belongs to no word, so it is passed over before any word is
            // skipped.
            uint32_t pos = rs;
            while (pos < re && IsWhiteSpaceAt(text, pos))
                ++pos;
            for (uint32_t i = 0; i < skip && pos < re; ++i)
                QVTextChunkFindWordEnd(text, line_delimiter_, compare_options_, true, pos);
            // The word helper is given no range end, so pos is brought back to re here and again
            // for finish.
            start = std::min(pos, re);
            // The flag is true while another word is still wanted and false for the last one,
            // whose end becomes finish.
            for (uint32_t i = 0; i < count && pos < re; ++i)
                QVTextChunkFindWordEnd(text, line_delimiter_, compare_options_, i + 1 < count, pos);
            finish = std::min(pos, re);
            // In "one two three", taking word 2 extends the mark from 4 to 7 over the following
            // space, to 4 to 8, and leaves "one three". Word 3 reaches the end of the range, so
            // the space before it goes instead, the mark is 7 to 13, and "one two" is left.
            if (take) {
                while (finish < re && IsWhiteSpaceAt(text, finish))
                    ++finish;
                if (finish >= re)
                    while (start > rs && IsWhiteSpaceAt(text, start - 1))
                        --start;
            } else {
                // Without the delimiter the mark ends on the last word's text. Stopping at start
                // keeps the mark from turning inside out.
                while (finish > start && IsWhiteSpaceAt(text, finish - 1))
                    --finish;
            }
            break;
        }
        case kQVChunkKindToken: {
            QVStringRef part;
            // The tokenizer takes a whole string, so the range is copied out. Token offsets are
            // then relative to the copy.
            if (!QVStringCopySubstring(text, QVRange{rs, re - rs}, part)) {
                status_ = kQVExecStatusError;
                start = finish = re;
                break;
            }
            QVTokenizer tokenizer;
            // Tokenizing arbitrary text may fail without that being a script error. The counter
            // must be lowered again on every path, so no early return may be placed before the
            // matching decrement.
            gQVSuppressErrors += 1;
            // This is the result when tokenizing fails or there are too few tokens: an empty mark
            // at the end of the range.
            start = finish = re;
            if (tokenizer.InitWithString(part)) {
                uint32_t token_class;
                // The first call lands on token 1 and each skip moves one further, so skip 2 ends
                // on token 3.
                bool have = tokenizer.NextTokenSkippingLineEnds(token_class) == kQVTokenStatusToken;
                for (uint32_t i = 0; have && i < skip; ++i)
                    have = tokenizer.NextTokenSkippingLineEnds(token_class) == kQVTokenStatusToken;
                if (have) {
                    start = rs + tokenizer.GetTokenOffset();
                    uint32_t end = start + tokenizer.GetTokenLength();
                    // Starts at 1 because the first token is already covered; a count of 0 has
                    // returned near the top. If tokens run out, the mark ends at the last one
                    // found.
                    for (uint32_t i = 1; i < count; ++i) {
                        if (tokenizer.NextTokenSkippingLineEnds(token_class) != kQVTokenStatusToken)
                            break;
                        end = rs + tokenizer.GetTokenOffset() + tokenizer.GetTokenLength();
                    }
                    finish = end;
                }
            }
            gQVSuppressErrors -= 1;
            QVValueRelease(part);
            break;
        }
        case kQVChunkKindSentence:
        case kQVChunkKindTrueword:
        case kQVChunkKindChar:
        case kQVChunkKindCodepoint: {
            // Text whose every code unit is a whole character maps by counting units.
            bool units_are_chars = QVStringIsNative(text) || QVStringIsTrivial(text);
            if (units_are_chars && (kind == kQVChunkKindChar || kind == kQVChunkKindCodepoint)) {
                start = ClampedEnd(rs, skip, re);
                finish = ClampedEnd(start, count, re);
                break;
            }
            QVStringRef part;
            // When the range is the entire text, a retained reference replaces the copy. Either
            // way part holds one reference, which is released once after the mapping.
            bool whole = rs == 0 && re == length;
            if (whole) {
                part = static_cast<QVStringRef>(QVValueRetain(text));
            } else if (!QVStringCopySubstring(text, QVRange{rs, re - rs}, part)) {
                status_ = kQVExecStatusError;
                start = finish = re;
                break;
            }
            QVRange mapped{0, 0};
            bool ok;
            if (kind == kQVChunkKindSentence)
                ok = QVStringMapSentenceIndices(part, QVBasicLocale, QVRange{skip, count}, mapped);
            else if (kind == kQVChunkKindTrueword)
                ok = QVStringMapTrueWordIndices(part, QVBasicLocale, QVRange{skip, count}, mapped);
            else
                ok = QVStringMapIndices(
                    part,
                    kind == kQVChunkKindChar ? kQVStringIndexGraphemes : kQVStringIndexCodepoints,
                    QVRange{skip, count}, mapped);
            QVValueRelease(part);
            // A failed mapping becomes an empty mark at the end of the range rather than an error.
            if (!ok) mapped = QVRange{re - rs, 0};
            start = rs + mapped.offset;
            finish = ClampedEnd(start, mapped.length, re);
            break;
        }
        case kQVChunkKindCodeunit:
        case kQVChunkKindByte:
        default:
            // These kinds need only arithmetic. With rs 4, skip 2, count 3 and re 20 the mark is 6
            // to 9. If skip passes the end, both offsets are re.
            start = ClampedEnd(rs, skip, re);
            finish = ClampedEnd(start, count, re);
            break;
    }
    // Whatever the kind computed, the caller gets start <= finish <= re, so finish - start cannot
    // wrap.
    r_start = std::min(start, re);
    r_finish = std::max(r_start, std::min(finish, re));
}

// ---- Marking by range and by ordinal ---------------------------------------------------------

bool QVExecContext::InsertMissingDelimiters(uint32_t kind, uint32_t count, QVMarkedText& x_mark) {
    // Only lines and items have a delimiter to add. Other kinds may report missing chunks too, and
    // they succeed here with the text unchanged.
    if (count == 0 || (kind != kQVChunkKindLine && kind != kQVChunkKindItem)) return true;
    if (x_mark.text == nullptr || IsData(x_mark.text)) return true;
    QVStringRef delimiter = kind == kQVChunkKindLine ? line_delimiter_ : item_delimiter_;
    uint32_t delimiter_length = QVStringGetLength(delimiter);
    // A text can hold no more than kQVMarkToEnd code units.
    uint64_t grown_length = uint64_t(count) * delimiter_length;
    if (grown_length + QVStringGetLength(static_cast<QVStringRef>(x_mark.text)) > kQVMarkToEnd) {
        Throw(kQVExecErrorNoMemory);
        return false;
    }
    QVStringRef copy;
    // The padding goes into a mutable copy, so other holders of the marked string don't see it
    // change.
    if (!QVStringMutableCopy(static_cast<QVStringRef>(x_mark.text), copy)) {
        status_ = kQVExecStatusError;
        return false;
    }
    if (!QVStringPad(copy, x_mark.finish, count, delimiter)) {
        QVValueRelease(copy);
        status_ = kQVExecStatusError;
        return false;
    }
    x_mark.SetText(copy);
    QVValueRelease(copy);
    uint32_t grown = count * delimiter_length;
    // The mark moves behind the new delimiters, where the new chunk belongs, and added keeps the
    // total growth. For "a,b" with 3 missing, 3 to 3 becomes 6 to 6 and added rises by 3.
    x_mark.start += grown;
    x_mark.finish += grown;
    x_mark.added += grown;
    return true;
}

namespace {

QVRange MarkRange(const QVMarkedText& mark) {
    // An inverted mark counts as empty, since the unsigned subtraction would otherwise give a huge
    // length.
    return QVRange{mark.start, mark.finish >= mark.start ? mark.finish - mark.start : 0};
}

// A mark whose finish stands for the end of its text holds the text's real length.
void ResolveMarkEnd(QVMarkedText& x_mark) {
    uint32_t length = 0;
    if (IsData(x_mark.text))
        length = QVDataGetLength(static_cast<QVDataRef>(x_mark.text));
    else if (x_mark.text != nullptr)
        length = QVStringGetLength(static_cast<QVStringRef>(x_mark.text));
    if (x_mark.finish > length) x_mark.finish = length;
    // Must follow the clamp of finish, so that start <= finish <= length holds afterwards. In a
    // text of 5 units a mark from 7 to the end becomes 5 to 5. With no text both are 0.
    if (x_mark.start > x_mark.finish) x_mark.start = x_mark.finish;
}

}  // namespace

// Narrows the mark in place: first and last count chunks inside the current mark, so nested chunks
// are resolved by calling again on the result. Bytes branch off first because they need the text
// converted to data.
bool QVExecContext::MarkTextChunkByRange(uint32_t kind, int32_t first, int32_t last,
                                         bool add_delimiters, bool take_delimiter,
                                         bool more_follows, QVMarkedText& x_mark) {
    if (kind == kQVChunkKindByte) return MarkBytesByRange(first, last, x_mark);
    ResolveMarkEnd(x_mark);
    QVRange range = MarkRange(x_mark);
    uint32_t skip = 0, count = 0;
    // Data has no delimiters or characters to look for, so every kind is marked by byte position
    // here and the delimiter flags have no effect.
    if (IsData(x_mark.text)) {
        // Not strict: the extents are clamped, never refused.
        (void)QVChunkGetExtentsOfByteChunkByRange(static_cast<QVDataRef>(x_mark.text), &range,
                                                  first, last, false, false, false, skip, count);
        x_mark.start = ClampedEnd(range.offset, skip, range.offset + range.length);
        x_mark.finish = ClampedEnd(x_mark.start, count, range.offset + range.length);
        return true;
    }
    auto text = static_cast<QVStringRef>(x_mark.text);
    if (text == nullptr) return true;
    if (kind == kQVChunkKindCodeunit) {
        // Not strict: the extents are clamped, never refused.
        (void)QVChunkGetExtentsOfCodeunitChunkByRange(text, &range, first, last, false, false,
                                                      false, skip, count);
    } else {
        // Negative bounds count from the end, so the number of chunks is needed; the callback
        // supplies it through this stack context.
        CountContext counting{this, text, kind};
        (void)QVChunkGetExtentsByRange(QVTextChunkCountCallback, &counting, &range, first, last,
                                       false, false, false, skip, count);
    }
    uint32_t missing;
    MarkTextChunkInRange(text, range, kind, skip, count, take_delimiter, more_follows, x_mark.start,
                         x_mark.finish, missing);
    // Marking returns nothing and reports a failed copy only through the status, so that must be
    // checked before the text is grown.
    if (HasError()) return false;
    if (add_delimiters) return InsertMissingDelimiters(kind, missing, x_mark);
    return true;
}

// Turns an ordinal into a zero-based index and a count of 1, or 0 and 0 when there is nothing to
// choose from. Only last, middle and any need the chunks counted.
bool QVExecContext::ResolveTextOrdinal(uint32_t kind, uint32_t ordinal, QVValueRef text,
                                       const QVRange* range, uint32_t& r_index, uint32_t& r_count) {
    // Relies on the ordinal constants from first to tenth being consecutive. Third gives index 2.
    // The index is not checked against the text, so it may lie past the last chunk; the marking
    // step deals with that.
    if (ordinal >= kQVChunkFormFirst && ordinal <= kQVChunkFormTenth) {
        r_index = ordinal - kQVChunkFormFirst;
        r_count = 1;
        return true;
    }
    if (ordinal != kQVChunkFormLast && ordinal != kQVChunkFormMiddle &&
        ordinal != kQVChunkFormAny) {
        std::fputs("QVChunk: ERROR bad extents\n", stderr);
        Throw(kQVExecErrorChunkBadOrdinal);
        return false;
    }
    uint32_t chunks;
    if (kind == kQVChunkKindByte || IsData(text)) {
        uint32_t length = IsData(text)      ? QVDataGetLength(static_cast<QVDataRef>(text))
                          : text != nullptr ? QVStringGetLength(static_cast<QVStringRef>(text))
                                            : 0;
        chunks = range != nullptr
                     ? std::min(range->length, length - std::min(range->offset, length))
                     : length;
    } else {
        auto string = static_cast<QVStringRef>(text);
        QVRange whole{0, string != nullptr ? QVStringGetLength(string) : 0};
        chunks = string != nullptr
                     ? CountTextChunksInRange(kind, string, range != nullptr ? *range : whole)
                     : 0;
    }
    // Returning here also keeps chunks - 1 below from wrapping.
    if (chunks == 0) {
        r_index = r_count = 0;
        return true;
    }
    r_count = 1;
    if (ordinal == kQVChunkFormLast) {
        r_index = chunks - 1;
    } else if (ordinal == kQVChunkFormMiddle) {
        // Rounds towards the later chunk: both 4 and 5 chunks give index 2, the third chunk.
        r_index = chunks / 2;
    } else {
        uint32_t index = uint32_t(QVSRandomReal() * double(chunks));
        // Keeps the index on a real chunk should the product reach the count itself.
        r_index = index < chunks ? index : chunks - 1;
    }
    return true;
}

bool QVExecContext::MarkTextChunkByOrdinal(uint32_t kind, uint32_t ordinal, bool add_delimiters,
                                           bool take_delimiter, bool more_follows,
                                           QVMarkedText& x_mark) {
    if (kind == kQVChunkKindByte) return MarkBytesByOrdinal(ordinal, x_mark);
    ResolveMarkEnd(x_mark);
    QVRange range = MarkRange(x_mark);
    uint32_t index, count;
    if (!ResolveTextOrdinal(kind, ordinal, x_mark.text, &range, index, count)) return false;
    if (IsData(x_mark.text)) {
        x_mark.start = ClampedEnd(range.offset, index, range.offset + range.length);
        x_mark.finish = ClampedEnd(x_mark.start, count, range.offset + range.length);
        return true;
    }
    auto text = static_cast<QVStringRef>(x_mark.text);
    if (text == nullptr) return true;
    uint32_t missing;
    MarkTextChunkInRange(text, range, kind, index, count, take_delimiter, more_follows,
                         x_mark.start, x_mark.finish, missing);
    if (HasError()) return false;
    // The tenth item of "a,b" has skip 9 with one delimiter present, so 8 are added and the mark
    // sits at the end of the grown text.
    if (add_delimiters) return InsertMissingDelimiters(kind, missing, x_mark);
    return true;
}

namespace {

// Turns a string mark into data, keeping its offsets.
bool MarkAsData(QVExecContext& context, QVMarkedText& x_mark) {
    if (IsData(x_mark.text)) return true;
    QVDataRef data;
    // A mark without text is converted from the empty string, so callers can rely on x_mark.text
    // being data after success.
    if (!context.ConvertToData(x_mark.text != nullptr ? x_mark.text : kQVEmptyString, data)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    x_mark.SetText(data);
    QVValueRelease(data);
    return true;
}

}  // namespace

bool QVExecContext::MarkBytesByRange(int32_t first, int32_t last, QVMarkedText& x_mark) {
    if (!MarkAsData(*this, x_mark)) return false;
    // Has to come after the conversion, because the mark must be limited to the length in bytes,
    // not to that of the string.
    ResolveMarkEnd(x_mark);
    QVRange range = MarkRange(x_mark);
    uint32_t skip, count;
    // Not strict: the extents are clamped, never refused.
    (void)QVChunkGetExtentsOfByteChunkByRange(static_cast<QVDataRef>(x_mark.text), &range, first,
                                              last, false, false, false, skip, count);
    // Cannot wrap, as the range was just limited to the data.
    uint32_t end = range.offset + range.length;
    x_mark.start = ClampedEnd(range.offset, skip, end);
    x_mark.finish = ClampedEnd(x_mark.start, count, end);
    return true;
}

bool QVExecContext::MarkBytesByOrdinal(uint32_t ordinal, QVMarkedText& x_mark) {
    if (!MarkAsData(*this, x_mark)) return false;
    ResolveMarkEnd(x_mark);
    QVRange range = MarkRange(x_mark);
    uint32_t index, count;
    if (!ResolveTextOrdinal(kQVChunkKindByte, ordinal, x_mark.text, &range, index, count))
        return false;
    uint32_t end = range.offset + range.length;
    x_mark.start = ClampedEnd(range.offset, index, end);
    x_mark.finish = ClampedEnd(x_mark.start, count, end);
    return true;
}

bool QVExecContext::MarkDelimitedRange(uint32_t kind, int32_t first, int32_t last,
                                       QVMarkedText& x_mark) {
    ResolveMarkEnd(x_mark);
    auto text = static_cast<QVStringRef>(x_mark.text);
    if (text == nullptr || IsData(x_mark.text)) return true;
    // A first of 0 means the same as 1, so 0 to 2 marks the first two chunks.
    if (first == 0) first = 1;
    // An empty selection collapses to the start of the mark. A last of 0 always ends up here when
    // first is 0 or more.
    if (last < first) {
        x_mark.finish = x_mark.start;
        return true;
    }
    // Turns one-based inclusive bounds into a zero-based offset and a length: 2 to 4 becomes
    // offset 1, length 3.
    QVRange span{uint32_t(first - 1), uint32_t(last - first) + 1};
    QVStringRef delimiter = kind == kQVChunkKindLine ? line_delimiter_ : item_delimiter_;
    QVRange region;
    if (!QVStringForwardDelimitedRegion(text, MarkRange(x_mark), delimiter, span, compare_options_,
                                        region)) {
        status_ = kQVExecStatusError;
        return false;
    }
    x_mark.start = region.offset;
    x_mark.finish = region.offset + region.length;
    return true;
}

// ---- Counting, copies and iterators -----------------------------------------------------------

uint32_t QVExecContext::CountTextChunksInRange(uint32_t kind, QVStringRef string, QVRange range) {
    uint32_t length = QVStringGetLength(string);
    // Besides answering the empty cases, this keeps the subtractions below from wrapping.
    if (range.length == 0 || range.offset >= length) return 0;
    if (kind == kQVChunkKindCodeunit || kind == kQVChunkKindByte)
        return std::min(range.length, length - range.offset);
    // The same shortcut as in MarkTextChunkInRange. Counting and marking must agree on what one
    // character is, or a chunk counted from the end would be marked in the wrong place.
    if ((kind == kQVChunkKindChar || kind == kQVChunkKindCodepoint) &&
        (QVStringIsNative(string) || QVStringIsTrivial(string)))
        return std::min(range.length, length - range.offset);
    if (!QVChunkKindIsText(kind) || kind == kQVChunkKindByte) return 0;
    if (kind == kQVChunkKindToken) {
        QVTextChunkIterator* iterator =
            QVTokenChunkIteratorCreate(string, &range, compare_options_);
        // A token iterator that cannot be created counts as no tokens, without setting an error.
        if (iterator == nullptr) return 0;
        uint32_t count = iterator->CountChunks();
        delete iterator;
        return count;
    }
    return QVTextChunkCount(string, &range,
                            QVTextChunkTypeForString(string, QVChunkTypeToTextChunkType(kind)),
                            line_delimiter_, item_delimiter_, compare_options_);
}

uint32_t QVExecContext::CountTextChunks(uint32_t kind, QVStringRef string) {
    return CountTextChunksInRange(kind, string, QVRange{0, QVStringGetLength(string)});
}

// On success the caller owns one reference to r_string and must release it.
bool QVExecContext::CopyMarkedString(const QVMarkedText& mark, QVStringRef& r_string) {
    if (mark.text == nullptr) {
        r_string = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        return true;
    }
    QVStringRef text;
    if (IsData(mark.text)) {
        // Data is converted as a whole first, and the offsets are then applied to the resulting
        // string.
        if (!ConvertToString(mark.text, text)) {
            status_ = kQVExecStatusError;
            return false;
        }
    } else {
        text = static_cast<QVStringRef>(QVValueRetain(mark.text));
    }
    uint32_t length = QVStringGetLength(text);
    // The mark is const and may still have a finish that stands for the end of the text, so it is
    // limited here without being changed. With 5 units, a mark from 2 to the end copies 2 to 5.
    uint32_t start = std::min(mark.start, length);
    uint32_t finish = std::max(start, std::min(mark.finish, length));
    // A mark over the entire text returns another reference to the same string instead of a copy.
    bool ok = start == 0 && finish == length
                  ? (r_string = static_cast<QVStringRef>(QVValueRetain(text)), true)
                  : QVStringCopySubstring(text, QVRange{start, finish - start}, r_string);
    QVValueRelease(text);
    if (!ok) status_ = kQVExecStatusError;
    return ok;
}

bool QVExecContext::CopyMarkedData(const QVMarkedText& mark, QVDataRef& r_data) {
    QVDataRef data;
    // Gives a reference of its own for any kind of text, released below whether or not the copy
    // succeeds.
    if (!ConvertToData(mark.text != nullptr ? mark.text : kQVEmptyData, data)) {
        status_ = kQVExecStatusError;
        return false;
    }
    uint32_t length = QVDataGetLength(data);
    uint32_t start = std::min(mark.start, length);
    uint32_t finish = std::max(start, std::min(mark.finish, length));
    bool ok = QVDataCopyRange(data, QVRange{start, finish - start}, r_data);
    QVValueRelease(data);
    if (!ok) status_ = kQVExecStatusError;
    return ok;
}

QVTextChunkIterator* QVExecContext::CreateTextChunkIteratorInRange(QVStringRef string,
                                                                   QVRange range, uint32_t kind) {
    // Kinds that cannot be iterated as text give null, so callers must test the result. An
    // iterator that is returned belongs to the caller, who deletes it.
    if (!QVChunkKindIsText(kind) || kind == kQVChunkKindByte) return nullptr;
    if (kind == kQVChunkKindToken)
        return QVTokenChunkIteratorCreate(string, &range, compare_options_);
    return QVTextChunkIteratorCreate(string, &range, QVChunkTypeToTextChunkType(kind),
                                     line_delimiter_, item_delimiter_, compare_options_);
}

QVTextChunkIterator* QVExecContext::CreateTextChunkIterator(QVStringRef string, uint32_t kind) {
    if (!QVChunkKindIsText(kind) || kind == kQVChunkKindByte) return nullptr;
    // A null range stands for the whole string; otherwise this matches the ranged version.
    if (kind == kQVChunkKindToken)
        return QVTokenChunkIteratorCreate(string, nullptr, compare_options_);
    return QVTextChunkIteratorCreate(string, nullptr, QVChunkTypeToTextChunkType(kind),
                                     line_delimiter_, item_delimiter_, compare_options_);
}

bool QVExecContext::TextChunkIteratorNext(QVTextChunkIterator& iterator) {
    // The context's settings are applied again before each step, so a script that changes its
    // delimiter or compare options inside the loop affects the chunks still to come.
    iterator.SetCompareOption(compare_options_);
    uint32_t type = iterator.GetType();
    if (type == kQVTextChunkLine || type == kQVTextChunkItem) {
        auto& delimited = static_cast<QVDelimitedChunkIterator&>(iterator);
        QVStringRef delimiter = type == kQVTextChunkLine ? line_delimiter_ : item_delimiter_;
        // Compares the string references, not their contents, so the delimiter is set again only
        // when the context holds a different string object.
        if (delimited.GetDelimiter() != delimiter) delimited.SetDelimiter(delimiter);
    }
    return iterator.Next();
}
