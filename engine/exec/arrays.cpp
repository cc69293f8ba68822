// keys, extents and the matrix functions.
#include "engine/exec/arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// Lists array keys, measures numeric keys, and multiplies or transposes arrays whose keys have the
// form "row,column". ExtentsOf turns keys into a range for each dimension, Shape checks that the
// ranges match the element count, and ElementAt and StoreAt turn numbers back into keys. The
// matrix functions build their result in an owning reference and hand it over only when complete,
// so a failure leaves the caller's result unset. Unsuitable input throws the function's own error,
// failed creation or storing throws the memory error, and extents that cannot be found give empty
// text.
bool NoMemory(QVExecContext& context) {
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// Key lookups follow the script's compare options: case counts unless the caseless flag is set.
bool CaseSensitive(QVExecContext& context) {
    return (context.GetCompareOptions() & kQVStringCompareCaseless) == 0;
}

struct Extents {
    std::vector<int32_t> minimum, maximum;
};

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values outside the 32-bit range
// are held at its ends, which keeps the cast defined; the negated comparison also sends NaN to
// INT32_MIN.
int32_t RoundToInteger(double value) {
    double rounded = std::round(value);
    if (!(rounded >= -2147483648.0)) return INT32_MIN;
    if (rounded > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

// False when a key is no list of numbers or the counts differ.
bool ExtentsOf(QVArrayRef array, Extents& r_extents) {
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    bool first = true;
    while (QVArrayIterate(array, position, key, value)) {
        QVStringRef text = QVNameGetString(key);
        uint32_t length = QVStringGetLength(text), start = 0, dimension = 0;
        for (;;) {
            uint32_t end = start;
            while (end < length && QVStringGetCharAtIndex(text, end) != u',')
                ++end;
            QVAutoStringRef part;
            double number;
            if (!QVStringCopySubstring(text, QVRange{start, end - start}, part.Out()) ||
                !QVTypeConvertStringToReal(part, number, false))
                return false;
            int32_t integer = RoundToInteger(number);
            // The first key fixes the number of dimensions and starts both ranges; later keys can
            // only widen them.
            if (first) {
                r_extents.minimum.push_back(integer);
                r_extents.maximum.push_back(integer);
            } else {
                // Keeps a key with more parts than the first from indexing past the vectors; a key
                // with fewer is caught after its last part.
                if (dimension >= r_extents.minimum.size()) return false;
                r_extents.minimum[dimension] = std::min(r_extents.minimum[dimension], integer);
                r_extents.maximum[dimension] = std::max(r_extents.maximum[dimension], integer);
            }
            ++dimension;
            if (end >= length) break;
            start = end + 1;
        }
        if (!first && dimension != r_extents.minimum.size()) return false;
        first = false;
    }
    // An empty array has no extents, so it counts as a failure.
    return !first;
}

// Elements lie row after row and are addressed from 0, whatever the first key is; first_row and
// first_column are added back when keys are made. With 3 columns, At(1, 2) is values[5].
struct Matrix {
    int32_t rows = 0, first_row = 0, columns = 0, first_column = 0;
    std::vector<double> values;
    double& At(int32_t r, int32_t c) { return values[size_t(r) * size_t(columns) + size_t(c)]; }
};

bool ElementAt(QVExecContext& context, QVArrayRef array, int64_t row, int64_t column,
               QVValueRef& r_value) {
    // The longest key, two times -2147483648 with a comma, takes 23 characters and a terminator.
    char key[32];
    std::snprintf(key, sizeof key, "%d,%d", int(row), int(column));
    QVAutoNameRef name;
    if (!QVNameCreateWithNativeChars(key, std::strlen(key), name.Out())) return false;
    // The key is looked up in its plain form. One written "1.0,1" counts as 1,1 in the extents but
    // is not what is searched for here.
    return QVArrayFetchValue(array, CaseSensitive(context), name, r_value) && r_value != nullptr;
}

// Two dimensions, every key r,c present, rows × columns elements; with numbers, each element too.
bool Shape(QVArrayRef array, Extents& r_extents, int64_t& r_rows, int64_t& r_columns) {
    if (!ExtentsOf(array, r_extents) || r_extents.minimum.size() != 2) return false;
    // Widened before subtracting, because the distance between two 32-bit keys may not fit 32
    // bits. Rows 1 to 3 and columns 1 to 2 need exactly 6 elements.
    r_rows = int64_t(r_extents.maximum[0]) - r_extents.minimum[0] + 1;
    r_columns = int64_t(r_extents.maximum[1]) - r_extents.minimum[1] + 1;
    return r_rows * r_columns == int64_t(QVArrayGetCount(array));
}

bool MakeMatrix(QVExecContext& context, QVArrayRef array, Matrix& r_matrix) {
    Extents extents;
    int64_t rows, columns;
    if (!Shape(array, extents, rows, columns)) return false;
    r_matrix.rows = int32_t(rows);
    r_matrix.columns = int32_t(columns);
    r_matrix.first_row = extents.minimum[0];
    r_matrix.first_column = extents.minimum[1];
    r_matrix.values.assign(size_t(rows * columns), 0);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            QVValueRef value;
            // A matching count does not prove that each key is present, so a failed lookup also
            // rejects the matrix.
            if (!ElementAt(context, array, int64_t(r_matrix.first_row) + r,
                           int64_t(r_matrix.first_column) + c, value) ||
                !context.ConvertToReal(value, r_matrix.At(r, c))) {
                // Drops what a failed conversion left in the context, so that the caller can
                // report its own error instead.
                context.IgnoreErrors();
                return false;
            }
        }
    return true;
}

bool StoreAt(QVArrayRef array, int64_t row, int64_t column, QVValueRef value) {
    char key[32];
    std::snprintf(key, sizeof key, "%d,%d", int(row), int(column));
    QVAutoNameRef name;
    return QVNameCreateWithNativeChars(key, std::strlen(key), name.Out()) &&
           QVArrayStoreValue(array, false, name, value);
}

}  // namespace

extern "C" {

bool QVEvalKeys(QVExecContext& context, QVArrayRef array, QVStringRef& r_result) {
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return NoMemory(context);
    if (array == nullptr) return QVStringCopy(kQVEmptyString, r_result) || NoMemory(context);
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    bool first = true;
    while (QVArrayIterate(array, position, key, value)) {
        // The line break goes before each key but the first, so the text does not end with one.
        if ((!first && !QVStringAppendChar(text, u'\n')) ||
            !QVStringAppend(text, QVNameGetString(key)))
            return NoMemory(context);
        first = false;
    }
    // A successful call has already released text, so Take makes the owning reference let go of
    // it; otherwise it would be released twice. After a failure it is still owned and released on
    // return.
    if (!QVStringCopyAndRelease(text, r_result)) return NoMemory(context);
    (void)text.Take();
    return true;
}

bool QVEvalExtents(QVExecContext& context, QVArrayRef array, QVStringRef& r_result) {
    Extents extents;
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return NoMemory(context);
    if (ExtentsOf(array, extents)) {
        for (size_t i = 0; i < extents.minimum.size(); ++i)
            if (!QVStringAppendFormat(text, i == 0 ? "%d,%d" : "\n%d,%d", int(extents.minimum[i]),
                                      int(extents.maximum[i])))
                return NoMemory(context);
    }
    if (!QVStringCopyAndRelease(text, r_result)) return NoMemory(context);
    (void)text.Take();
    return true;
}

bool QVEvalMatrixMultiply(QVExecContext& context, QVArrayRef left, QVArrayRef right,
                          QVArrayRef& r_result) {
    // Handled first because MakeMatrix refuses an empty array; if only one side is empty, the
    // matrix error follows.
    if (QVArrayIsEmpty(left) && QVArrayIsEmpty(right)) {
        if (!QVArrayCreateMutable(r_result)) return NoMemory(context);
        return true;
    }
    // Both sides must start at the same row and column, besides having fitting sizes. The shared
    // first column is why adding j, which runs over the right's columns, stays within the right's
    // own column keys.
    Matrix a, b;
    if (!MakeMatrix(context, left, a) || !MakeMatrix(context, right, b) || a.columns != b.rows ||
        a.first_row != b.first_row || a.first_column != b.first_column) {
        context.Throw(kQVExecErrorMatrixMultiply);
        return false;
    }
    QVAutoArrayRef product;
    if (!QVArrayCreateMutable(product.Out())) return NoMemory(context);
    for (int32_t i = 0; i < a.rows; ++i)
        for (int32_t j = 0; j < b.columns; ++j) {
            // Row 1 2 of the left and column 5 7 of the right give 1 × 5 + 2 × 7 = 19. The result
            // is stored as a real even when the elements were integers.
            double sum = 0;
            for (int32_t k = 0; k < a.columns; ++k)
                sum += a.At(i, k) * b.At(k, j);
            QVAutoNumberRef number;
            if (!QVNumberCreateWithReal(sum, number.Out()) ||
                !StoreAt(product, int64_t(a.first_row) + i, int64_t(a.first_column) + j, number))
                return NoMemory(context);
        }
    r_result = product.Take();
    return true;
}

bool QVEvalTranspose(QVExecContext& context, QVArrayRef array, QVArrayRef& r_result) {
    Extents extents;
    int64_t rows, columns;
    if (QVArrayIsEmpty(array) || !Shape(array, extents, rows, columns)) {
        context.Throw(kQVExecErrorTranspose);
        return false;
    }
    QVAutoArrayRef result;
    if (!QVArrayCreateMutable(result.Out())) return NoMemory(context);
    // The 64-bit counters can step past a maximum of INT32_MAX, so the loops still end.
    for (int64_t r = extents.minimum[0]; r <= extents.maximum[0]; ++r)
        for (int64_t c = extents.minimum[1]; c <= extents.maximum[1]; ++c) {
            QVValueRef value;
            if (!ElementAt(context, array, r, c, value)) {
                context.Throw(kQVExecErrorTranspose);
                return false;
            }
            // Values are stored as they are, without conversion to numbers, so text can be
            // transposed too. A 2 by 3 array becomes 3 by 2.
            if (!StoreAt(result, c, r, value)) return NoMemory(context);
        }
    r_result = result.Take();
    return true;
}

bool QVEvalVectorDotProduct(QVExecContext& context, QVArrayRef left, QVArrayRef right,
                            double& r_result) {
    double sum = 0;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    // Only the left's keys are visited: further keys on the right are ignored, and an empty left
    // gives 0. Left x=2, y=3 with right x=4, y=5, z=9 gives 8 + 15 = 23.
    while (QVArrayIterate(left, position, key, value)) {
        QVValueRef other = nullptr;
        double x, y;
        if (!QVArrayFetchValue(right, CaseSensitive(context), key, other) || other == nullptr ||
            !context.ConvertToReal(value, x) || !context.ConvertToReal(other, y)) {
            // Pending conversion errors are cleared before the throw, not after it, or this
            // function's own error would be dropped with them.
            context.IgnoreErrors();
            context.Throw(kQVExecErrorVectorDotProduct);
            return false;
        }
        sum += x * y;
    }
    r_result = sum;
    return true;
}

}  // extern "C"
