// Text operators and the length function.
#include "engine/exec/strings.h"

#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_index.h"

namespace {

// Both ends of a match must fall between grapheme clusters. With "e" followed by U+0301, a match
// of the bare "e" at offset 0, length 1 ends at 1, inside the cluster, and is refused.
bool OnBoundaries(QVStringRef text, QVRange range) {
    return QVStringIsGraphemeClusterBoundary(text, range.offset) &&
           QVStringIsGraphemeClusterBoundary(text, range.offset + range.length);
}

}  // namespace

extern "C" {

bool QVStringsEvalConcatenate(QVExecContext& context, QVStringRef left, QVStringRef right,
                              QVStringRef& r_result) {
    // Here false means failure, with the error already raised; in the predicates below it is an
    // ordinary answer.
    if (QVStringCreateWithStrings(r_result, left, right)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVStringsEvalConcatenateWithSpace(QVExecContext& context, QVStringRef left, QVStringRef right,
                                       QVStringRef& r_result) {
    if (QVStringCreateWithStringsAndSeparator(r_result, u' ', left, right)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVStringsEvalConcatenateData(QVExecContext& context, QVDataRef left, QVDataRef right,
                                  QVDataRef& r_result) {
    if (QVDataCreateWithData(r_result, left, right)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVStringsEvalContains(QVExecContext& context, QVStringRef text, QVStringRef needle) {
    if (QVStringIsEmpty(needle)) return false;
    uint32_t length = QVStringGetLength(text);
    QVRange found;
    // An empty text skips the loop and gives false.
    for (uint32_t start = 0; start < length;) {
        if (!QVStringFind(text, QVRange{start, length - start}, needle, context.GetCompareOptions(),
                          found))
            return false;
        if (OnBoundaries(text, found)) return true;
        // A refused match does not end the search. Resuming one unit past its start, not past its
        // end, keeps overlapping candidates: after a refusal at offset 0, the next search begins
        // at 1.
        start = found.offset + 1;
    }
    return false;
}

bool QVStringsEvalDoesNotContain(QVExecContext& context, QVStringRef text, QVStringRef needle) {
    // Being a plain negation, this gives true for an empty needle.
    return !QVStringsEvalContains(context, text, needle);
}

bool QVStringsEvalBeginsWith(QVExecContext& context, QVStringRef text, QVStringRef prefix) {
    uint32_t matched = 0;
    // The boundary is tested at the length matched in the text, which the compare options may make
    // different from the prefix's own length. The start needs no test, being offset 0.
    return QVStringBeginsWith(text, prefix, context.GetCompareOptions(), &matched) &&
           QVStringIsGraphemeClusterBoundary(text, matched);
}

bool QVStringsEvalEndsWith(QVExecContext& context, QVStringRef text, QVStringRef suffix) {
    uint32_t matched = 0;
    return QVStringEndsWith(text, suffix, context.GetCompareOptions(), &matched) &&
           QVStringIsGraphemeClusterBoundary(text, QVStringGetLength(text) - matched);
}

bool QVStringsEvalIsAmongChunks(QVExecContext& context, uint32_t chunk_kind, QVStringRef needle,
                                QVStringRef text) {
    // The kind is checked before the needle, so an unusable kind sets the error status even when
    // the needle is empty. Callers need the status to tell that false from "not among".
    if (!QVChunkKindIsText(chunk_kind) || chunk_kind == kQVChunkKindByte) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    if (QVStringIsEmpty(needle)) return false;
    QVTextChunkIterator* iterator = context.CreateTextChunkIterator(text, chunk_kind);
    if (iterator == nullptr) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    bool among = iterator->IsAmong(needle);
    // This routine owns the iterator, so the answer is taken before it is deleted.
    delete iterator;
    return among;
}

bool QVStringsEvalIsAmongTheBytesOf(QVExecContext&, QVDataRef needle, QVDataRef data) {
    return !QVDataIsEmpty(needle) && QVDataContains(data, needle);
}

int32_t QVStringsEvalLength(QVExecContext&, QVStringRef text) {
    // Counts clusters, not units: "e" with U+0301 is two units but gives 1.
    return int32_t(QVStringCountGraphemes(text, QVRange{0, QVStringGetLength(text)}));
}

bool QVStringsExecReplace(QVExecContext& context, QVStringRef pattern, QVStringRef replacement,
                          QVStringRef x_text) {
    // The edit is made in x_text itself, so there is no result to hand back.
    if (QVStringFindAndReplace(x_text, pattern, replacement, context.GetCompareOptions()))
        return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

}  // extern "C"
