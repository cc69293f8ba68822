// The offset functions: where a needle first comes after skipping chunks of a kind.
#include "engine/exec/strings.h"
#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_split.h"

namespace {

// Searches a text or data for a needle after skipping a number of chunks, and answers with the
// position counted from the skip: 1 is the first chunk after it. The result is set to 0 before
// anything is searched, so an early return reads as not found. Lines and items share one loop over
// delimiters, characters and bytes have searches of their own, and the other kinds go through a
// text chunk iterator. The comparison options, the delimiters and the whole-matches flag are read
// from the context, and only a failure to create the iterator throws.
bool WholeMatches(QVExecContext& context) {
    return (context.GetFlags() & kQVExecFlagWholeMatches) != 0;
}

// Always returns true; a needle that is not found leaves 0. Each round searches the rest of the
// text, and a partial match counts only when whole matches are not asked for.
bool DelimitedOffset(QVExecContext& context, QVStringRef needle, QVStringRef haystack,
                     uint32_t skip, QVStringRef delimiter, uint32_t& r_result) {
    r_result = 0;
    uint32_t length = QVStringGetLength(haystack);
    QVRange range{0, length};
    uint32_t passed = 0;  // chunks before the range, after the skip
    for (;;) {
        uint32_t chunk;
        QVRange found, before, after;
        if (!QVStringDelimitedOffset(haystack, range, needle, delimiter, skip,
                                     context.GetCompareOptions(), chunk, &found, &before, &after))
            return true;
        // The match is whole when it fills the space between the delimiter before it and the one
        // after it.
        uint32_t chunk_start = before.offset + before.length;
        bool whole = found.offset == chunk_start && found.offset + found.length == after.offset;
        if (!WholeMatches(context) || whole) {
            // The chunk index counts the skipped chunks and starts at 0. With a skip of 2 and a
            // match in chunk 4 the result is 4 - 2 + 1 = 3.
            r_result = passed + chunk - skip + 1;
            return true;
        }
        // Only part of the chunk: go on from the next one.
        passed += chunk - skip + 1;
        // The skip belongs to the first range only; later ranges already start past it. If that
        // match in chunk 4 was partial, 3 chunks have passed, and a whole match in the very next
        // one gives 3 + 0 - 0 + 1 = 4.
        skip = 0;
        uint32_t next = after.offset + after.length;
        // Without a delimiter after the chunk it was the last one, so no whole match is left to
        // find.
        if (after.length == 0 || next > length) return true;
        range = QVRange{next, length - next};
    }
}

}  // namespace

extern "C" {

// The skip and the result are in characters while the search runs in code units, so both ends are
// mapped. For "c" in "abcabc" with a skip of 3, the match is at unit 5 and the result is 5 - 3 + 1
// = 3.
bool QVStringsEvalOffset(QVExecContext& context, QVStringRef needle, QVStringRef haystack,
                         uint32_t skip, uint32_t& r_result) {
    r_result = 0;
    if (QVStringIsEmpty(needle)) return true;
    uint32_t length = QVStringGetLength(haystack);
    QVRange skipped;
    // Mapping characters to code units never fails.
    (void)QVStringMapGraphemeIndices(haystack, QVRange{0, skip}, skipped);
    QVRange found;
    for (uint32_t start = skipped.offset + skipped.length; start < length;) {
        if (!QVStringFind(haystack, QVRange{start, length - start}, needle,
                          context.GetCompareOptions(), found))
            return true;
        // A match that begins or ends inside a character, such as a letter without its combining
        // mark, does not count.
        if (QVStringIsGraphemeClusterBoundary(haystack, found.offset) &&
            QVStringIsGraphemeClusterBoundary(haystack, found.offset + found.length)) {
            QVRange characters;
            // Never fails.
            (void)QVStringUnmapGraphemeIndices(haystack, QVRange{0, found.offset}, characters);
            r_result = characters.length - skip + 1;
            return true;
        }
        // Moving on by one unit instead of by the match's length keeps overlapping candidates in
        // play.
        start = found.offset + 1;
    }
    return true;
}

bool QVStringsEvalByteOffset(QVExecContext&, QVDataRef needle, QVDataRef haystack, uint32_t skip,
                             uint32_t& r_result) {
    r_result = 0;
    uint32_t length = QVDataGetLength(haystack);
    // The skip is tested first because the range length below is unsigned and would wrap for a
    // larger skip.
    if (QVDataIsEmpty(needle) || skip >= length) return true;
    uint32_t found;
    if (QVDataFirstIndexOf(haystack, needle, QVRange{skip, length - skip}, found))
        r_result = found + 1;  // counted from the range start
    return true;
}

bool QVStringsEvalLineOffset(QVExecContext& context, QVStringRef needle, QVStringRef haystack,
                             uint32_t skip, uint32_t& r_result) {
    return DelimitedOffset(context, needle, haystack, skip, context.GetLineDelimiter(), r_result);
}

bool QVStringsEvalItemOffset(QVExecContext& context, QVStringRef needle, QVStringRef haystack,
                             uint32_t skip, uint32_t& r_result) {
    return DelimitedOffset(context, needle, haystack, skip, context.GetItemDelimiter(), r_result);
}

bool QVStringsEvalChunkOffset(QVExecContext& context, uint32_t chunk_kind, QVStringRef needle,
                              QVStringRef haystack, uint32_t skip, uint32_t& r_result) {
    r_result = 0;
    if (QVStringIsEmpty(needle)) return true;
    QVTextChunkIterator* iterator = context.CreateTextChunkIterator(haystack, chunk_kind);
    if (iterator == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    // The iterator applies the skip and the whole-match rule itself, so this path does not use the
    // loop for delimiters.
    r_result = iterator->ChunkOffset(needle, skip, nullptr, WholeMatches(context));
    delete iterator;
    return true;
}

// Each use defines one exported function that fixes the chunk kind and passes everything else on.
#define QV_CHUNK_OFFSET(NAME, KIND)                                                            \
    bool NAME(QVExecContext& context, QVStringRef needle, QVStringRef haystack, uint32_t skip, \
              uint32_t& r_result) {                                                            \
        return QVStringsEvalChunkOffset(context, KIND, needle, haystack, skip, r_result);      \
    }
QV_CHUNK_OFFSET(QVStringsEvalParagraphOffset, kQVChunkKindParagraph)
QV_CHUNK_OFFSET(QVStringsEvalSentenceOffset, kQVChunkKindSentence)
QV_CHUNK_OFFSET(QVStringsEvalWordOffset, kQVChunkKindWord)
QV_CHUNK_OFFSET(QVStringsEvalTrueWordOffset, kQVChunkKindTrueword)
QV_CHUNK_OFFSET(QVStringsEvalTokenOffset, kQVChunkKindToken)
QV_CHUNK_OFFSET(QVStringsEvalCodepointOffset, kQVChunkKindCodepoint)
QV_CHUNK_OFFSET(QVStringsEvalCodeunitOffset, kQVChunkKindCodeunit)
#undef QV_CHUNK_OFFSET

}  // extern "C"
