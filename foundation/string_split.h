// Text as delimited chunks: splitting into arrays and proper lists, dividing in two, chunk
// ranges, the delimited offset of a needle and the region a run of chunks occupies. Every
// search matches under a compare option.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// Elements run to the next delimiter or the end: a leading delimiter gives an empty first
// element, adjacent delimiters an empty one between them, a trailing delimiter no empty last
// one. An empty string gives the empty array (list); an empty delimiter one element.

// Elements under the keys 1, 2, 3...; with a key delimiter (null or empty for none) each
// element splits at its first key delimiter into a key (a name, matched case-sensitively: a
// later key replaces an earlier one) and a value (empty when the element has no key delimiter).
[[nodiscard]] bool QVStringSplit(QVStringRef string, QVStringRef element_delimiter,
                                 QVStringRef key_delimiter, QVStringCompareOption option,
                                 QVArrayRef& r_array);
[[nodiscard]] bool QVStringSplitByDelimiter(QVStringRef string, QVStringRef delimiter,
                                            QVStringCompareOption option, QVProperListRef& r_list);

// The text before and after the first occurrence of the character; when it does not occur, a
// copy of the string and the empty string.
[[nodiscard]] bool QVStringDivideAtChar(QVStringRef string, uint32_t codepoint,
                                        QVStringCompareOption option, QVStringRef& r_head,
                                        QVStringRef& r_tail);
// The first `index` units and the units after the one at the index, which is dropped.
[[nodiscard]] bool QVStringDivideAtIndex(QVStringRef string, uint32_t index, QVStringRef& r_head,
                                         QVStringRef& r_tail);

// The range of every chunk in order, in a QVMemoryAllocate block; the empty string has one
// empty chunk.
[[nodiscard]] bool QVStringBreakIntoChunks(QVStringRef string, uint32_t delimiter,
                                           QVStringCompareOption option, QVRange*& r_ranges,
                                           uint32_t& r_count);

// Finds the needle in the range after skipping `skip` delimiters. r_delimiter_count receives
// the 0-based number of the chunk holding it (counted from the range start); r_found the
// occurrence; r_before the last delimiter before it ({range start, 0} in the first chunk);
// r_after the first delimiter after it ({range end, 0} when none). False, with nothing
// thrown, for an empty needle, a needle not found or fewer than `skip` delimiters.
[[nodiscard]] bool QVStringDelimitedOffset(QVStringRef string, QVRange range, QVStringRef needle,
                                           QVStringRef delimiter, uint32_t skip,
                                           QVStringCompareOption option,
                                           uint32_t& r_delimiter_count, QVRange* r_found,
                                           QVRange* r_before, QVRange* r_after);

// The text of chunks span.offset to span.offset + span.length - 1 of the range (from 0): the
// empty range at the range end when there are fewer chunks, {0, 0} for a span of no chunks.
[[nodiscard]] bool QVStringForwardDelimitedRegion(QVStringRef string, QVRange range,
                                                  QVStringRef delimiter, QVRange span,
                                                  QVStringCompareOption option, QVRange& r_range);

}  // extern "C"
