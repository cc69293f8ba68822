// The array functions: keys, extents, arrayEncode and arrayDecode, and the matrix functions.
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
bool QVEvalKeys(QVExecContext& context, QVArrayRef array, QVStringRef& r_result);
// "min,max" of each dimension, one a line; empty unless every key is a list of numbers of one
// count.
bool QVEvalExtents(QVExecContext& context, QVArrayRef array, QVStringRef& r_result);
// Rows of the left times columns of the right, keyed from the left's first row and column; two
// empty arrays give the empty array; 305 when they make no matrices that fit.
bool QVEvalMatrixMultiply(QVExecContext& context, QVArrayRef left, QVArrayRef right,
                          QVArrayRef& r_result);
// Each element r,c under c,r; 601 for anything but a full two-dimensional array.
bool QVEvalTranspose(QVExecContext& context, QVArrayRef array, QVArrayRef& r_result);
// The sum of the products of the elements under the left's keys; 891 when one is missing or
// no number.
bool QVEvalVectorDotProduct(QVExecContext& context, QVArrayRef left, QVArrayRef right,
                            double& r_result);

// The current tagged format, or the legacy one for a version below 7.0.0; 632 for a version
// outside 2.4.0 to 8.0.9.8 (8098) and 8.1.0. Values without a form fail with the status only.
bool QVEvalArrayEncode(QVExecContext& context, QVArrayRef array, QVStringRef version,
                       QVDataRef& r_result);
// Either format, chosen by the first byte; data that runs short, a count the bytes left cannot
// hold, an unknown tag or nesting past 1000 levels fail with the status only.
bool QVEvalArrayDecode(QVExecContext& context, QVDataRef data, QVArrayRef& r_result);

}  // extern "C"
