// Comparison and logic: when two script values count as numbers and when as text, numbers
// compared within a relative tolerance, text under the context's compare options, arrays
// element by element; the logical operators and the type and key tests of "is".
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/script/exec_value.h"
#include "foundation/value.h"

class QVExecContext;

// Two numbers closer than this relative to the smaller magnitude are equal.
constexpr double kQVNumericTolerance = 2.220446049250313e-15;

extern "C" {

// False (status error) only when an operand cannot become text.
[[nodiscard]] bool QVValuesAreEqual(QVExecContext& context, QVValueRef left, QVValueRef right,
                                    bool& r_equal);
// -1, 0 or 1.
[[nodiscard]] bool QVValuesCompare(QVExecContext& context, QVValueRef left, QVValueRef right,
                                   int32_t& r_order);

// The six comparisons of two execution values that both stand for numbers, answered as the
// routines below answer them; false, deciding nothing, when either is no number (or NaN), for
// the general routines to take.
enum QVComparisonTest : uint32_t {
    kQVComparisonEqual,
    kQVComparisonNotEqual,
    kQVComparisonLess,
    kQVComparisonLessOrEqual,
    kQVComparisonGreater,
    kQVComparisonGreaterOrEqual,
};
[[nodiscard]] bool QVEvalCompareNumbers(QVExecContext& context, uint32_t test,
                                        const QVExecValue& left, const QVExecValue& right,
                                        bool& r_answer);
// The same for two numbers, with the same tolerance; false when either is not a number (NaN).
[[nodiscard]] bool QVEvalCompareReals(uint32_t test, double x, double y, bool& r_answer);

// On failure the context's status becomes error and the answer is false.
[[nodiscard]] bool QVEvalEqual(QVExecContext& context, QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVEvalNotEqual(QVExecContext& context, QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVEvalLess(QVExecContext& context, QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVEvalLessOrEqual(QVExecContext& context, QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVEvalGreater(QVExecContext& context, QVValueRef left, QVValueRef right);
[[nodiscard]] bool QVEvalGreaterOrEqual(QVExecContext& context, QVValueRef left, QVValueRef right);

[[nodiscard]] bool QVEvalAnd(QVExecContext& context, bool left, bool right);
[[nodiscard]] bool QVEvalOr(QVExecContext& context, bool left, bool right);
[[nodiscard]] bool QVEvalNot(QVExecContext& context, bool operand);

// The type tests; each "Not" form is the negation.
[[nodiscard]] bool QVEvalIsBoolean(QVExecContext& context, QVValueRef value);
[[nodiscard]] bool QVEvalIsNotBoolean(QVExecContext& context, QVValueRef value);
[[nodiscard]] bool QVEvalIsNumber(QVExecContext& context, QVValueRef value);
[[nodiscard]] bool QVEvalIsNotNumber(QVExecContext& context, QVValueRef value);
[[nodiscard]] bool QVEvalIsInteger(QVExecContext& context, QVValueRef value);
[[nodiscard]] bool QVEvalIsNotInteger(QVExecContext& context, QVValueRef value);
// Whether the value converts to a colour, a point or a rectangle; a value of another kind is a
// plain false. The status (the result) is false only when the conversion itself fails.
[[nodiscard]] bool QVEvalIsAColor(QVExecContext& context, QVValueRef value, bool& r_answer);
[[nodiscard]] bool QVEvalIsNotAColor(QVExecContext& context, QVValueRef value, bool& r_answer);
[[nodiscard]] bool QVEvalIsAPoint(QVExecContext& context, QVValueRef value, bool& r_answer);
[[nodiscard]] bool QVEvalIsNotAPoint(QVExecContext& context, QVValueRef value, bool& r_answer);
[[nodiscard]] bool QVEvalIsARectangle(QVExecContext& context, QVValueRef value, bool& r_answer);
[[nodiscard]] bool QVEvalIsNotARectangle(QVExecContext& context, QVValueRef value, bool& r_answer);
// Right and bottom edges outside.
[[nodiscard]] bool QVEvalIsWithin(QVExecContext& context, QVPoint point, QVRectangle rectangle,
                                  bool& r_answer);
[[nodiscard]] bool QVEvalIsNotWithin(QVExecContext& context, QVPoint point, QVRectangle rectangle,
                                     bool& r_answer);
// An array with at least one element.
[[nodiscard]] bool QVEvalIsArray(QVValueRef value);
[[nodiscard]] bool QVEvalIsNotArray(QVValueRef value);
// Keys match case-sensitively only when the compare options are not caseless.
[[nodiscard]] bool QVEvalIsAmongKeys(QVExecContext& context, QVNameRef key, QVArrayRef array);
[[nodiscard]] bool QVEvalIsNotAmongKeys(QVExecContext& context, QVNameRef key, QVArrayRef array);

}  // extern "C"

// Equal within the tolerance relative to the smaller magnitude, or both nearly zero.
[[nodiscard]] inline bool QVNumbersAreEqual(double x, double y) {
    if (x == y) return true;
    if (std::isnan(x) || std::isnan(y)) return false;
    double ax = std::fabs(x), ay = std::fabs(y);
    double m = ax < ay ? ax : ay;
    double d = std::fabs(x - y);
    bool tiny = m < kQVNumericTolerance && d < kQVNumericTolerance;
    // Apart by at least the smaller magnitude, the quotient is at least 1: no division needed.
    if (d >= m) return tiny;
    return d / m < kQVNumericTolerance || tiny;
}

// QVEvalCompareReals inline, for the operators that compare numbers on every evaluation.
[[nodiscard]] inline bool QVCompareRealsInline(uint32_t test, double x, double y, bool& r_answer) {
    if (std::isnan(x) || std::isnan(y)) return false;
    int32_t order = QVNumbersAreEqual(x, y) ? 0 : x < y ? -1 : 1;
    switch (test) {
        case kQVComparisonEqual:
            r_answer = order == 0;
            break;
        case kQVComparisonNotEqual:
            r_answer = order != 0;
            break;
        case kQVComparisonLess:
            r_answer = order < 0;
            break;
        case kQVComparisonLessOrEqual:
            r_answer = order <= 0;
            break;
        case kQVComparisonGreater:
            r_answer = order > 0;
            break;
        default:
            r_answer = order >= 0;
            break;
    }
    return true;
}
