// Splitting text at delimiters and locating delimited chunks. Every search goes through the
// string layer's finders, which scan native text byte-wise and report how much of the text an
// occurrence covers (under folding or composing it may differ from the delimiter's length).
#include "foundation/string_split.h"

#include <cstring>

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string_private.h"

namespace {

// The next occurrence of the delimiter in [from, to); never one for an empty delimiter.
bool FindBetween(QVStringRef string, uint32_t from, uint32_t to, QVStringRef delimiter,
                 QVStringCompareOption option, QVRange& r_found) {
    // The bounds test comes first because the lengths are unsigned: with `from` past `to`, `to -
    // from` below would wrap to a huge range. The null test has to precede QVStringIsEmpty for the
    // same call to be legal without a delimiter.
    if (from >= to || delimiter == nullptr || QVStringIsEmpty(delimiter)) return false;
    if (!QVStringFindInRange(string, QVRange{from, to - from}, delimiter, option, r_found))
        return false;
    // An occurrence always covers text, so every walk moves on.
    if (r_found.length == 0) r_found.length = 1;
    return true;
}

uint32_t EndOf(QVRange range) {
    return range.offset + range.length;
}

// Walks the elements of [0, length): calls visit(start, end) for each; false stops the walk and
// fails it.
template <typename Visit>
bool WalkElements(QVStringRef string, QVStringRef delimiter, QVStringCompareOption option,
                  Visit visit) {
    // For "a,,b," split at "," the visits are (0, 1), (2, 2) and (3, 4). The last delimiter then
    // moves `position` to 5, the length, so the loop ends without visiting an empty chunk after
    // it.
    uint32_t length = QVStringGetLength(string);
    uint32_t position = 0;
    while (position < length) {
        QVRange found;
        // With no further delimiter the rest of the text is the last element. This is also the way
        // out for a null or empty delimiter, which makes the whole text one element.
        if (!FindBetween(string, position, length, delimiter, option, found)) {
            return visit(position, length);
        }
        if (!visit(position, found.offset)) return false;
        position = EndOf(found);
    }
    return true;
}

// Takes a half-open pair of offsets, whereas the string layer takes an offset and a length.
// `start` must not exceed `end`, or the unsigned difference wraps. On success the caller owns the
// copy and must release it.
bool Substring(QVStringRef string, uint32_t start, uint32_t end, QVStringRef& r_copy) {
    return QVStringCopySubstring(string, QVRange{start, end - start}, r_copy);
}

// A one-code-point needle for the finders.
bool CodepointString(uint32_t codepoint, QVStringRef& r_string) {
    char16_t units[2];
    size_t count = 1;
    // Code points above 0xFFFF need a surrogate pair. 0xD7C0 is 0xD800 less 0x40, which takes off
    // the 0x10000 bias in the same addition: 0x1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 +
    // 0x200 = 0xDE00.
    if (codepoint > 0xFFFF && codepoint <= 0x10FFFF) {
        units[0] = char16_t(0xD7C0 + (codepoint >> 10));
        units[1] = char16_t(0xDC00 + (codepoint & 0x3FF));
        count = 2;
    } else {
        units[0] = char16_t(codepoint);
    }
    return QVStringCreateWithChars(units, count, r_string);
}

// Native text split at one ASCII character that is no letter (a return, a comma), the common
// chunk: every compare option finds exactly its bytes, so they can be counted without the
// finder's general set-up. The text's characters and the byte, or none.
const char* PlainByteDelimiter(QVStringRef string, QVStringRef delimiter, char& r_byte) {
    const QVStringRecord* text = QVStringGetDirectRecord(string);
    const QVStringRecord* mark = QVStringGetDirectRecord(delimiter);
    // A Unicode record holds wider units, so a byte scan is possible only when both strings are
    // native, and memchr can look for one byte only.
    if (QVStringRecordIsUnicode(text) || QVStringRecordIsUnicode(mark) || mark->direct.length != 1)
        return nullptr;
    const char byte = QVStringRecordNative(mark)[0];
    // Setting bit 0x20 maps 'A' to 'Z' onto 'a' to 'z', so one range test rejects both cases.
    // Letters must go to the general finder because a case-folding option would match two
    // different bytes.
    const uint8_t folded = uint8_t(byte) | 0x20;
    if (uint8_t(byte) >= 0x80 || (folded >= 'a' && folded <= 'z')) return nullptr;
    // The byte is written only on success; callers may read it only when the returned pointer is
    // not null.
    r_byte = byte;
    return QVStringRecordNative(text);
}

// The n-th (from 1) byte of [p, end), or none.
const char* NthByte(const char* p, const char* end, char byte, uint32_t n) {
    // `n` must be at least 1, since a zero would wrap at the decrement; both callers test for it.
    // In "a,b,c" with n = 2, the hit at offset 1 lowers n to 1 and the search resumes at 2, then
    // the hit at 3 lowers it to 0 and is returned.
    while (p < end) {
        auto hit = static_cast<const char*>(std::memchr(p, byte, size_t(end - p)));
        if (hit == nullptr || --n == 0) return hit;
        p = hit + 1;
    }
    return nullptr;
}

// The n-th (from 1) delimiter of [from, to).
bool FindNth(QVStringRef string, uint32_t from, uint32_t to, QVStringRef delimiter, uint32_t n,
             QVStringCompareOption option, QVRange& r_found) {
    if (from >= to || delimiter == nullptr || QVStringIsEmpty(delimiter)) return false;
    char byte;
    // A zero `n` bypasses the byte scan, whose countdown can't handle it, and is left to
    // QVStringFindNth, as is any delimiter that needs real comparison.
    if (const char* chars = n != 0 ? PlainByteDelimiter(string, delimiter, byte) : nullptr) {
        uint32_t length = QVStringGetLength(string);
        // The scan reads the characters directly, so the end is cut to the text's length here; no
        // finder stands between it and the memory.
        const char* hit = NthByte(chars + from, chars + (to < length ? to : length), byte, n);
        if (hit == nullptr) return false;
        r_found = QVRange{uint32_t(hit - chars), 1};
        return true;
    }
    return QVStringFindNth(string, QVRange{from, to - from}, delimiter, n, option, r_found);
}

bool StoreElement(QVArrayRef array, QVStringRef string, uint32_t start, uint32_t end,
                  QVStringRef key_delimiter, QVStringCompareOption option, int32_t index) {
    // Without a key delimiter the element goes under its number. With one, `index` is not used at
    // all and the element's own text supplies the key.
    if (key_delimiter == nullptr) {
        QVStringRef value;
        if (!Substring(string, start, end, value)) return false;
        bool stored = QVArrayStoreValueAtIndex(array, index, value);
        QVValueRelease(value);
        return stored;
    }
    QVRange found;
    // These defaults describe an element without a key delimiter: the whole element is the key and
    // the value is the empty stretch at its end.
    uint32_t key_end = end, value_start = end;
    // An occurrence that begins inside the element but runs past its end doesn't count, as it
    // would put `value_start` beyond `end`. For "k=v" at 0 to 3, the "=" at 1 gives the key 0 to 1
    // and the value 2 to 3.
    if (FindBetween(string, start, end, key_delimiter, option, found) && EndOf(found) <= end) {
        key_end = found.offset;
        value_start = EndOf(found);
    }
    QVStringRef key_text, value;
    if (!Substring(string, start, key_end, key_text)) return false;
    QVNameRef key;
    // Making the name uses up `key_text` only when it succeeds, so the failure branch still has to
    // release it.
    if (!QVNameCreateAndRelease(key_text, key)) {
        QVValueRelease(key_text);
        return false;
    }
    if (!Substring(string, value_start, end, value)) {
        QVValueRelease(key);
        return false;
    }
    // `true` asks for case-sensitive keys, whatever compare option was used to find the
    // delimiters.
    bool stored = QVArrayStoreValue(array, true, key, value);
    QVValueRelease(key);
    QVValueRelease(value);
    return stored;
}

}  // namespace

extern "C" {

bool QVStringSplit(QVStringRef string, QVStringRef element_delimiter, QVStringRef key_delimiter,
                   QVStringCompareOption option, QVArrayRef& r_array) {
    // The shared empty array is handed out with a reference of its own, so the caller releases it
    // like any other result.
    if (QVStringIsEmpty(string)) {
        r_array = QVValueRetain(kQVEmptyArray);
        return true;
    }
    // Folding an empty key delimiter into null leaves StoreElement a single test for numbered
    // elements.
    if (key_delimiter != nullptr && QVStringIsEmpty(key_delimiter)) key_delimiter = nullptr;
    QVArrayRef array;
    if (!QVArrayCreateMutable(array)) return false;
    int32_t index = 0;
    bool walked =
        WalkElements(string, element_delimiter, option, [&](uint32_t start, uint32_t end) {
            // Tested before the increment, because stepping a signed index past INT32_MAX would be
            // undefined.
            if (index == INT32_MAX) return QVErrorThrowOutOfMemory();
            return StoreElement(array, string, start, end, key_delimiter, option, ++index);
        });
    // The copy takes over the mutable array only on success. After a failed walk or a failed copy
    // it is still owned here, together with the elements stored so far.
    if (!walked || !QVArrayCopyAndRelease(array, r_array)) {
        QVValueRelease(array);
        return false;
    }
    return true;
}

bool QVStringSplitByDelimiter(QVStringRef string, QVStringRef delimiter,
                              QVStringCompareOption option, QVProperListRef& r_list) {
    if (QVStringIsEmpty(string)) {
        r_list = QVValueRetain(kQVEmptyProperList);
        return true;
    }
    QVValueRef* values = nullptr;
    uint32_t count = 0, capacity = 0;
    bool walked = WalkElements(string, delimiter, option, [&](uint32_t start, uint32_t end) {
        // Capacity runs 16, 32, 64 and so on. Doubling 0x80000000 wraps to 0, which the `grown <=
        // capacity` test catches before a too small block can be requested.
        if (count == capacity) {
            uint32_t grown = capacity == 0 ? 16 : capacity * 2;
            if (grown <= capacity) return QVErrorThrowOutOfMemory();
            void* block;
            // The new address goes into a separate variable so that `values` still names the old
            // block if this fails; the clean-up after the walk needs it to release the elements.
            if (!QVMemoryReallocate(values, size_t(grown) * sizeof(QVValueRef), block))
                return false;
            values = static_cast<QVValueRef*>(block);
            capacity = grown;
        }
        QVStringRef element;
        if (!Substring(string, start, end, element)) return false;
        // `count` rises only once an element exists, so the first `count` slots are exactly the
        // ones to release on failure.
        values[count++] = element;
        return true;
    });
    // On success the list takes over both the block and the references in it, so nothing is
    // released on that path. After a failed walk or creation, both still belong to this function.
    if (walked && QVProperListCreateWithValuesAndRelease(values, count, r_list)) return true;
    for (uint32_t i = 0; i < count; ++i)
        QVValueRelease(values[i]);
    QVMemoryDeallocate(values);
    return false;
}

bool QVStringDivideAtChar(QVStringRef string, uint32_t codepoint, QVStringCompareOption option,
                          QVStringRef& r_head, QVStringRef& r_tail) {
    QVStringRef needle;
    if (!CodepointString(codepoint, needle)) return false;
    uint32_t length = QVStringGetLength(string);
    QVRange found;
    bool present = FindBetween(string, 0, length, needle, option, found);
    // The needle has served its purpose once the search is done; releasing it here spares each
    // return below from doing so.
    QVValueRelease(needle);
    QVStringRef head, tail;
    if (!present) {
        if (!QVStringCopy(string, head)) return false;
        r_head = head;
        r_tail = QVValueRetain(kQVEmptyString);
        return true;
    }
    // Both halves are built in locals and handed out together, so a failure on the second leaves
    // the caller's variables untouched. "ab:cd" divided at ':' finds {2, 1} and gives 0 to 2 and 3
    // to 5.
    if (!Substring(string, 0, found.offset, head)) return false;
    if (!Substring(string, EndOf(found), length, tail)) {
        QVValueRelease(head);
        return false;
    }
    r_head = head;
    r_tail = tail;
    return true;
}

bool QVStringDivideAtIndex(QVStringRef string, uint32_t index, QVStringRef& r_head,
                           QVStringRef& r_tail) {
    uint32_t length = QVStringGetLength(string);
    QVStringRef head, tail;
    // An index at or past the end drops no unit and leaves the tail empty. Past this test `index +
    // 1` is at most the length, so it can't wrap or overshoot: "abcd" at 1 gives "a" and "cd".
    if (index >= length) {
        if (!QVStringCopy(string, head)) return false;
        r_head = head;
        r_tail = QVValueRetain(kQVEmptyString);
        return true;
    }
    if (!Substring(string, 0, index, head)) return false;
    if (!Substring(string, index + 1, length, tail)) {
        QVValueRelease(head);
        return false;
    }
    r_head = head;
    r_tail = tail;
    return true;
}

bool QVStringBreakIntoChunks(QVStringRef string, uint32_t delimiter, QVStringCompareOption option,
                             QVRange*& r_ranges, uint32_t& r_count) {
    QVStringRef needle;
    if (!CodepointString(delimiter, needle)) return false;
    // The first walk counts, the second fills: the count always matches what is stored.
    uint32_t count = 0;
    auto count_chunk = [&](uint32_t, uint32_t) {
        ++count;
        return true;
    };
    WalkElements(string, needle, option, count_chunk);
    if (count == 0) count = 1;  // the empty string: one empty chunk
    void* block;
    if (!QVMemoryAllocate(size_t(count) * sizeof(QVRange), block)) {
        QVValueRelease(needle);
        return false;
    }
    QVRange* ranges = static_cast<QVRange*>(block);
    // This is the result for the empty string, where neither walk visits anything. For other text
    // the second walk overwrites it with the first chunk.
    ranges[0] = QVRange{0, 0};
    uint32_t stored = 0;
    WalkElements(string, needle, option, [&](uint32_t start, uint32_t end) {
        // Keeps the second walk inside the block, whose size was fixed by the first one. Both
        // walks must therefore use the same text, needle and option.
        if (stored == count) return false;
        ranges[stored++] = QVRange{start, end - start};
        return true;
    });
    QVValueRelease(needle);
    // The block now belongs to the caller, who has to free it.
    r_ranges = ranges;
    r_count = count;
    return true;
}

bool QVStringDelimitedOffset(QVStringRef string, QVRange range, QVStringRef needle,
                             QVStringRef delimiter, uint32_t skip, QVStringCompareOption option,
                             uint32_t& r_delimiter_count, QVRange* r_found, QVRange* r_before,
                             QVRange* r_after) {
    if (needle == nullptr || QVStringIsEmpty(needle)) return false;
    uint32_t start, end;
    QVRangeClamp(range, QVStringGetLength(string), start, end);

    uint32_t search_start = start;
    // Stands for "no delimiter before": an empty range at the start. A skipped delimiter or one
    // counted below replaces it.
    QVRange before = {start, 0};
    if (skip != 0) {
        QVRange skipped;
        if (!FindNth(string, start, end, delimiter, skip, option, skipped)) return false;
        search_start = EndOf(skipped);
        before = skipped;
    }
    QVRange found;
    // Skipping may use up the whole range, when the last skipped delimiter closes it; the test
    // also keeps the subtraction from wrapping.
    if (search_start >= end ||
        !QVStringFindInRange(string, QVRange{search_start, end - search_start}, needle, option,
                             found))
        return false;

    uint32_t between = 0;
    QVRange delimiter_found;
    // Counts the delimiters lying wholly between the search start and the needle; one that
    // overlaps the needle ends the loop. In "a,b,c,d" with needle "c" and skip 1, the search
    // starts at 2 and finds 4, the comma at 3 is counted once, and the result is chunk 1 + 1 = 2.
    for (uint32_t position = search_start;
         FindBetween(string, position, found.offset, delimiter, option, delimiter_found) &&
         EndOf(delimiter_found) <= found.offset;
         position = EndOf(delimiter_found)) {
        ++between;
        before = delimiter_found;
    }

    QVRange after = {end, 0};
    QVRange next;
    // The search begins after the needle's end, so a delimiter inside the needle is not reported
    // as the one following it.
    if (FindBetween(string, EndOf(found), end, delimiter, option, next)) after = next;

    r_delimiter_count = skip + between;
    if (r_found != nullptr) *r_found = found;
    if (r_before != nullptr) *r_before = before;
    if (r_after != nullptr) *r_after = after;
    return true;
}

bool QVStringForwardDelimitedRegion(QVStringRef string, QVRange range, QVStringRef delimiter,
                                    QVRange span, QVStringCompareOption option, QVRange& r_range) {
    // A run of no chunks: the caller takes {0, 0} as the place of an empty chunk.
    if (span.length == 0) {
        r_range = QVRange{0, 0};
        return true;
    }
    uint32_t start, end;
    QVRangeClamp(range, QVStringGetLength(string), start, end);
    char byte;
    if (const char* chars =
            delimiter != nullptr ? PlainByteDelimiter(string, delimiter, byte) : nullptr) {
        // Both searches as byte scans, as FindNth would make them.
        const char* p = chars + start;
        // Chunk number `span.offset` begins right after that many delimiters. If there are fewer,
        // the chunk doesn't exist and the answer is the empty range at the end.
        if (span.offset != 0) {
            const char* hit = NthByte(p, chars + end, byte, span.offset);
            if (hit == nullptr) {
                r_range = QVRange{end, 0};
                return true;
            }
            p = hit + 1;
        }
        // Counting goes on from the first chunk, so the delimiter numbered `span.length` closes
        // the region and is left out of it. "a,b,c,d" with span {1, 2} starts at 2 and stops at
        // the comma at 5, giving {2, 3}, the text "b,c".
        const char* hit = NthByte(p, chars + end, byte, span.length);
        uint32_t from = uint32_t(p - chars);
        r_range = QVRange{from, (hit != nullptr ? uint32_t(hit - chars) : end) - from};
        return true;
    }
    QVRange found;
    if (span.offset != 0) {
        if (!FindNth(string, start, end, delimiter, span.offset, option, found)) {
            r_range = QVRange{end, 0};
            return true;
        }
        start = EndOf(found);
    }
    // When fewer delimiters remain than the span asks for, the region simply runs to the end of
    // the range.
    uint32_t region_end = end;
    if (FindNth(string, start, end, delimiter, span.length, option, found))
        region_end = found.offset;
    r_range = QVRange{start, region_end - start};
    return true;
}

}  // extern "C"
