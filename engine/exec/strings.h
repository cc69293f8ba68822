// The text routines behind the string operators ("&", "&&", "contains", "is in", "begins
// with", "ends with", "is among") and the "length" function.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

// The "is among" forms take the text chunk kinds of engine/script/chunk.h, and this one for
// the keys of an array.
enum : uint32_t {
    kQVChunkKindKey = 74,
};

extern "C" {

// Each creating routine raises execution error 1 when the result cannot be made.
bool QVStringsEvalConcatenate(QVExecContext& context, QVStringRef left, QVStringRef right,
                              QVStringRef& r_result);
bool QVStringsEvalConcatenateWithSpace(QVExecContext& context, QVStringRef left, QVStringRef right,
                                       QVStringRef& r_result);
bool QVStringsEvalConcatenateData(QVExecContext& context, QVDataRef left, QVDataRef right,
                                  QVDataRef& r_result);

// The needle found in the whole text under the compare options, on character boundaries; an
// empty needle is never contained.
bool QVStringsEvalContains(QVExecContext& context, QVStringRef text, QVStringRef needle);
bool QVStringsEvalDoesNotContain(QVExecContext& context, QVStringRef text, QVStringRef needle);
bool QVStringsEvalBeginsWith(QVExecContext& context, QVStringRef text, QVStringRef prefix);
bool QVStringsEvalEndsWith(QVExecContext& context, QVStringRef text, QVStringRef suffix);

// Whether the needle equals one of the text's chunks of the kind (an empty needle never does);
// false with the status at error for a kind no iterator serves.
bool QVStringsEvalIsAmongChunks(QVExecContext& context, uint32_t chunk_kind, QVStringRef needle,
                                QVStringRef text);
bool QVStringsEvalIsAmongTheBytesOf(QVExecContext& context, QVDataRef needle, QVDataRef data);

// The number of characters (grapheme clusters).
int32_t QVStringsEvalLength(QVExecContext& context, QVStringRef text);

}  // extern "C"
