// The array functions (keys, extents, arrayEncode and arrayDecode, the matrix functions) and the
// work of the combine, split and set-operation commands.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVExecContext;

enum : uint32_t {
    kQVExecErrorMatrixMultiply = 305,
    kQVExecErrorTranspose = 601,
    kQVExecErrorArrayEncodeVersion = 632,
    kQVExecErrorVectorDotProduct = 891,
};

extern "C" {

// The keys in storage order, one a line.
[[nodiscard]] bool QVEvalKeys(QVExecContext& context, QVArrayRef array, QVStringRef& r_result);
// "min,max" of each dimension, one a line; empty unless every key is a list of numbers of one
// count.
[[nodiscard]] bool QVEvalExtents(QVExecContext& context, QVArrayRef array, QVStringRef& r_result);
// Rows of the left times columns of the right, keyed from the left's first row and column; two
// empty arrays give the empty array; 305 when they make no matrices that fit.
[[nodiscard]] bool QVEvalMatrixMultiply(QVExecContext& context, QVArrayRef left, QVArrayRef right,
                                        QVArrayRef& r_result);
// Each element r,c under c,r; 601 for anything but a full two-dimensional array.
[[nodiscard]] bool QVEvalTranspose(QVExecContext& context, QVArrayRef array, QVArrayRef& r_result);
// The sum of the products of the elements under the left's keys; 891 when one is missing or
// no number.
[[nodiscard]] bool QVEvalVectorDotProduct(QVExecContext& context, QVArrayRef left, QVArrayRef right,
                                          double& r_result);

// The current tagged format, or the legacy one for a version below 7.0.0; 632 for a version
// outside 2.4.0 to 8.0.9.8 (8098) and 8.1.0. Values without a form fail with the status only.
[[nodiscard]] bool QVEvalArrayEncode(QVExecContext& context, QVArrayRef array, QVStringRef version,
                                     QVDataRef& r_result);
// Either format, chosen by the first byte; data that runs short, a count the bytes left cannot
// hold, an unknown tag or nesting past 1000 levels fail with the status only.
[[nodiscard]] bool QVEvalArrayDecode(QVExecContext& context, QVDataRef data, QVArrayRef& r_result);

// ---- combine and split ---------------------------------------------------------------------
// Keys match, and delimiters are found, under the compare options. A failed conversion fails
// with the status only.

// key, secondary, text for each element (the secondary parts only when given), in the exact
// code-unit order of the keys, joined by the primary.
[[nodiscard]] bool QVExecCombineByDelimiters(QVExecContext& context, QVArrayRef array,
                                             QVStringRef primary, QVStringRef secondary,
                                             QVStringRef& r_text);
[[nodiscard]] bool QVExecCombineByRow(QVExecContext& context, QVArrayRef array,
                                      QVStringRef& r_text);
// Columns keyed by whole numbers from 1 up laid side by side; empty when a number is missing
// between them, a failure for a key that is no such number.
[[nodiscard]] bool QVExecCombineByColumn(QVExecContext& context, QVArrayRef array,
                                         QVStringRef& r_text);
[[nodiscard]] bool QVExecCombineAsSet(QVExecContext& context, QVArrayRef array,
                                      QVStringRef delimiter, QVStringRef& r_text);
[[nodiscard]] bool QVExecSplitByDelimiters(QVExecContext& context, QVStringRef text,
                                           QVStringRef primary, QVStringRef secondary,
                                           QVArrayRef& r_array);
[[nodiscard]] bool QVExecSplitByColumn(QVExecContext& context, QVStringRef text,
                                       QVArrayRef& r_array);
// Each piece a key holding true.
[[nodiscard]] bool QVExecSplitAsSet(QVExecContext& context, QVStringRef text, QVStringRef delimiter,
                                    QVArrayRef& r_array);

// ---- Set operations -------------------------------------------------------------------------
// On two values; where one is no array the result is one of them, or empty for an array
// intersected with a non-array.

[[nodiscard]] bool QVExecUnion(QVExecContext& context, QVValueRef a, QVValueRef b,
                               QVValueRef& r_result);
[[nodiscard]] bool QVExecUnionRecursively(QVExecContext& context, QVValueRef a, QVValueRef b,
                                          QVValueRef& r_result);
[[nodiscard]] bool QVExecIntersect(QVExecContext& context, QVValueRef a, QVValueRef b,
                                   QVValueRef& r_result);
[[nodiscard]] bool QVExecIntersectRecursively(QVExecContext& context, QVValueRef a, QVValueRef b,
                                              QVValueRef& r_result);
[[nodiscard]] bool QVExecDifference(QVExecContext& context, QVValueRef a, QVValueRef b,
                                    QVValueRef& r_result);
[[nodiscard]] bool QVExecSymmetricDifference(QVExecContext& context, QVValueRef a, QVValueRef b,
                                             QVValueRef& r_result);

}  // extern "C"
