// Comparison and logic.
#include "engine/exec/comparison.h"

#include <cmath>

#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// Answers the script's comparisons, logical operators and "is" tests. Equality goes through
// QVValuesAreEqual, which tries identity, arrays, numbers, bytes and then text, while ordering
// goes through QVValuesCompare, which tries numbers and then text. The operator wrappers turn a
// failed comparison into an error status on the context and a false answer. QVEvalCompareNumbers
// is a shortcut for operands that are both numbers, and it must agree with the general routines,
// so it declines whatever they would not treat as numeric.
bool IsNonEmptyArray(QVValueRef value) {
    return QVValueGetTypeCode(value) == kQVValueTypeCodeArray &&
           !QVArrayIsEmpty(static_cast<QVArrayRef>(value));
}

// The number a value stands for: null is 0, text its number (empty text 0); booleans and
// arrays are no numbers.
bool NumericView(QVExecContext& context, QVValueRef value, double& r_number) {
    // The type is checked before converting, so a boolean or an array is refused here and never
    // reaches ConvertToReal.
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
        case kQVValueTypeCodeNumber:
        case kQVValueTypeCodeName:
        case kQVValueTypeCodeString:
        case kQVValueTypeCodeData:
            return context.ConvertToReal(value, r_number);
        default:
            return false;
    }
}

// Both converted strings belong to this routine and are released on every path, including the left
// one when the right operand fails to convert.
bool TextsAreEqual(QVExecContext& context, QVValueRef left, QVValueRef right, bool& r_equal) {
    QVStringRef left_text, right_text;
    if (!context.ConvertToString(left, left_text)) return false;
    if (!context.ConvertToString(right, right_text)) {
        QVValueRelease(left_text);
        return false;
    }
    r_equal = QVStringIsEqualTo(left_text, right_text, context.GetCompareOptions());
    QVValueRelease(left_text);
    QVValueRelease(right_text);
    return true;
}

// With equal counts, finding each left key on the right with an equal element is enough, so no
// second pass over the right array is made. Nested arrays recurse through QVValuesAreEqual.
bool ArraysAreEqual(QVExecContext& context, QVArrayRef left, QVArrayRef right) {
    if (QVArrayGetCount(left) != QVArrayGetCount(right)) return false;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    while (QVArrayIterate(left, position, key, element)) {
        QVValueRef other;
        // Keys match under the context's case setting: when it is caseless, key "A" on the left
        // finds "a" on the right.
        if (!QVArrayFetchValue(right, context.IsCaseSensitive(), key, other)) return false;
        bool equal;
        // A failure inside counts as unequal.
        if (!QVValuesAreEqual(context, element, other, equal) || !equal) return false;
    }
    return true;
}

// NumericView of an execution value, for the kinds that evaluating gives most often; equality
// takes no empty value but null for a number.
bool ExecNumericView(QVExecContext& context, const QVExecValue& value, bool equality,
                     double& r_number) {
    switch (value.kind) {
        case kQVExecValueKindDouble:
            r_number = value.double_value;
            return true;
        case kQVExecValueKindValueRef:
        case kQVExecValueKindStringRef:
        case kQVExecValueKindNameRef:
        case kQVExecValueKindNumberRef:
            // Empty text would convert to 0 and make "" equal to 0, which QVValuesAreEqual denies.
            // Declining here leaves that pair to the general routine. Ordering skips this check
            // because QVValuesCompare does read empty text as 0.
            if (equality && QVValueGetTypeCode(value.valueref_value) != kQVValueTypeCodeNull &&
                QVExecValueRefIsEmpty(value.valueref_value))
                return false;
            return NumericView(context, value.valueref_value, r_number);
        default:
            return false;
    }
}

// Puts the error status on the context when no order can be found. r_order is then not to be read,
// which is why the callers test the result first with &&.
bool Compare(QVExecContext& context, QVValueRef left, QVValueRef right, int32_t& r_order) {
    if (QVValuesCompare(context, left, right, r_order)) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

}  // namespace

extern "C" {

// The order of the steps decides the answer: each one handles the pairs that the steps before it
// left open, and text is the last resort.
bool QVValuesAreEqual(QVExecContext& context, QVValueRef left, QVValueRef right, bool& r_equal) {
    if (left == right) {
        r_equal = true;
        return true;
    }
    bool left_array = IsNonEmptyArray(left), right_array = IsNonEmptyArray(right);
    // An array without elements does not count as an array here. It falls through to the
    // empty-value rules below, so it can equal other empty values.
    if (left_array != right_array) {
        r_equal = false;
        return true;
    }
    if (left_array) {
        r_equal =
            ArraysAreEqual(context, static_cast<QVArrayRef>(left), static_cast<QVArrayRef>(right));
        // The comparison itself counts as done even if an element could not be converted, since
        // ArraysAreEqual has already turned that into unequal.
        return true;
    }
    // An empty value other than null is no number here.
    bool left_empty = QVExecValueRefIsEmpty(left), right_empty = QVExecValueRefIsEmpty(right);
    bool left_null = QVValueGetTypeCode(left) == kQVValueTypeCodeNull;
    bool right_null = QVValueGetTypeCode(right) == kQVValueTypeCodeNull;
    double x, y;
    // Null takes part as 0, so null equals 0 and the text "1.0" equals 1. Empty text against 0
    // skips this step and is found unequal by the emptiness test below.
    if ((!left_empty || left_null) && (!right_empty || right_null) &&
        NumericView(context, left, x) && NumericView(context, right, y)) {
        r_equal = QVNumbersAreEqual(x, y);
        return true;
    }
    if (left_empty != right_empty) {
        r_equal = false;
        return true;
    }
    // Two data values that did not both read as numbers are compared as bytes, without conversion
    // to text and without the compare options.
    if (QVValueGetTypeCode(left) == kQVValueTypeCodeData &&
        QVValueGetTypeCode(right) == kQVValueTypeCodeData) {
        r_equal = QVDataIsEqualTo(static_cast<QVDataRef>(left), static_cast<QVDataRef>(right));
        return true;
    }
    return TextsAreEqual(context, left, right, r_equal);
}

bool QVValuesCompare(QVExecContext& context, QVValueRef left, QVValueRef right, int32_t& r_order) {
    double x, y;
    // Unlike equality, ordering does not set empty values apart: empty text against 5 compares 0
    // with 5 and gives -1.
    if (NumericView(context, left, x) && NumericView(context, right, y)) {
        // The tolerance is tested before the less-than. For 0.1 + 0.2 against 0.3 the relative
        // difference is about 1.9e-16, below 2.2e-15, so the order is 0 and "less or equal" and
        // "greater or equal" both hold.
        if (QVNumbersAreEqual(x, y))
            r_order = 0;
        else
            r_order = x < y ? -1 : 1;
        return true;
    }
    QVStringRef left_text, right_text;
    if (!context.ConvertToString(left, left_text)) return false;
    if (!context.ConvertToString(right, right_text)) {
        QVValueRelease(left_text);
        return false;
    }
    int32_t order = QVStringCompareTo(left_text, right_text, context.GetCompareOptions());
    QVValueRelease(left_text);
    QVValueRelease(right_text);
    // Reduces the result to its sign, so callers get exactly -1, 0 or 1 whatever size the string
    // comparison returns.
    r_order = order < 0 ? -1 : order > 0 ? 1 : 0;
    return true;
}

bool QVEvalCompareNumbers(QVExecContext& context, uint32_t test, const QVExecValue& left,
                          const QVExecValue& right, bool& r_answer) {
    // The test chooses which general routine to mirror: equality declines empty text, ordering
    // reads it as 0.
    bool equality = test == kQVComparisonEqual || test == kQVComparisonNotEqual;
    double x, y;
    return ExecNumericView(context, left, equality, x) &&
           ExecNumericView(context, right, equality, y) && QVEvalCompareReals(test, x, y, r_answer);
}

bool QVEvalCompareReals(uint32_t test, double x, double y, bool& r_answer) {
    return QVCompareRealsInline(test, x, y, r_answer);
}

bool QVEvalEqual(QVExecContext& context, QVValueRef left, QVValueRef right) {
    bool equal;
    if (QVValuesAreEqual(context, left, right, equal)) return equal;
    context.SetStatus(kQVExecStatusError);
    return false;
}

// Not simply the negation of QVEvalEqual: when the comparison fails both answer false, and the
// error status tells the caller why.
bool QVEvalNotEqual(QVExecContext& context, QVValueRef left, QVValueRef right) {
    bool equal;
    if (QVValuesAreEqual(context, left, right, equal)) return !equal;
    context.SetStatus(kQVExecStatusError);
    return false;
}

bool QVEvalLess(QVExecContext& context, QVValueRef left, QVValueRef right) {
    int32_t order;
    return Compare(context, left, right, order) && order < 0;
}

bool QVEvalLessOrEqual(QVExecContext& context, QVValueRef left, QVValueRef right) {
    int32_t order;
    return Compare(context, left, right, order) && order <= 0;
}

bool QVEvalGreater(QVExecContext& context, QVValueRef left, QVValueRef right) {
    int32_t order;
    return Compare(context, left, right, order) && order > 0;
}

bool QVEvalGreaterOrEqual(QVExecContext& context, QVValueRef left, QVValueRef right) {
    int32_t order;
    return Compare(context, left, right, order) && order >= 0;
}

// Both operands arrive already evaluated, so nothing is skipped when the left one decides the
// answer.
bool QVEvalAnd(QVExecContext&, bool left, bool right) {
    return left && right;
}

bool QVEvalOr(QVExecContext&, bool left, bool right) {
    return left || right;
}

bool QVEvalNot(QVExecContext&, bool operand) {
    return !operand;
}

bool QVEvalIsBoolean(QVExecContext& context, QVValueRef value) {
    QVBooleanRef boolean;
    // The conversion serves purely as a test. Its result is released at once, and a failure means
    // "not a boolean" without setting an error status here.
    if (!context.ConvertToBoolean(value, boolean)) return false;
    QVValueRelease(boolean);
    return true;
}

bool QVEvalIsNotBoolean(QVExecContext& context, QVValueRef value) {
    return !QVEvalIsBoolean(context, value);
}

bool QVEvalIsNumber(QVExecContext& context, QVValueRef value) {
    double number;
    // Emptiness is tested first because NumericView would accept null and empty text as 0.
    return !QVExecValueRefIsEmpty(value) && NumericView(context, value, number);
}

bool QVEvalIsNotNumber(QVExecContext& context, QVValueRef value) {
    return !QVEvalIsNumber(context, value);
}

bool QVEvalIsInteger(QVExecContext& context, QVValueRef value) {
    double number;
    if (QVExecValueRefIsEmpty(value) || !NumericView(context, value, number)) return false;
    // A number that is stored as an integer is answered directly. Other values are judged by their
    // real value: the text "3.0" passes as 3, while "2.5" fails because its floor is 2.
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeNumber &&
        QVNumberIsInteger(static_cast<QVNumberRef>(value)))
        return true;
    // Infinity equals its own floor, so the finite test is what keeps it from passing as an
    // integer.
    return std::isfinite(number) && number == std::floor(number);
}

bool QVEvalIsNotInteger(QVExecContext& context, QVValueRef value) {
    return !QVEvalIsInteger(context, value);
}

}  // extern "C"

namespace {

// The "not" form of a type test: the status as it is, the answer inverted.
template <bool (*Test)(QVExecContext&, QVValueRef, bool&)>
bool Negated(QVExecContext& context, QVValueRef value, bool& r_answer) {
    bool status = Test(context, value, r_answer);
    r_answer = !r_answer;
    return status;
}

}  // namespace

extern "C" {

bool QVEvalIsAColor(QVExecContext& context, QVValueRef value, bool& r_answer) {
    QVColor color;
    // The converted colour is thrown away; what matters is r_answer for the kind of value and the
    // returned status for the conversion.
    return context.TryToConvertToColor(value, r_answer, color);
}

bool QVEvalIsNotAColor(QVExecContext& context, QVValueRef value, bool& r_answer) {
    return Negated<QVEvalIsAColor>(context, value, r_answer);
}

bool QVEvalIsAPoint(QVExecContext& context, QVValueRef value, bool& r_answer) {
    QVPoint point;
    return context.TryToConvertToPoint(value, r_answer, point);
}

bool QVEvalIsNotAPoint(QVExecContext& context, QVValueRef value, bool& r_answer) {
    return Negated<QVEvalIsAPoint>(context, value, r_answer);
}

bool QVEvalIsARectangle(QVExecContext& context, QVValueRef value, bool& r_answer) {
    QVRectangle rectangle;
    return context.TryToConvertToRectangle(value, r_answer, rectangle);
}

bool QVEvalIsNotARectangle(QVExecContext& context, QVValueRef value, bool& r_answer) {
    return Negated<QVEvalIsARectangle>(context, value, r_answer);
}

bool QVEvalIsWithin(QVExecContext&, QVPoint point, QVRectangle rectangle, bool& r_answer) {
    // Left and top edges are inside: x 10 with width 5 holds 10 to 14, and a width of 0 holds no
    // point. The far edge is summed in at least 32 bits, so it does not wrap in a narrower
    // coordinate type.
    r_answer = point.x >= rectangle.x && point.x < int32_t(rectangle.x) + rectangle.width &&
               point.y >= rectangle.y && point.y < int32_t(rectangle.y) + rectangle.height;
    return true;
}

bool QVEvalIsNotWithin(QVExecContext& context, QVPoint point, QVRectangle rectangle,
                       bool& r_answer) {
    if (!QVEvalIsWithin(context, point, rectangle, r_answer)) return false;
    r_answer = !r_answer;
    return true;
}

bool QVEvalIsArray(QVValueRef value) {
    return IsNonEmptyArray(value);
}

bool QVEvalIsNotArray(QVValueRef value) {
    return !IsNonEmptyArray(value);
}

bool QVEvalIsAmongKeys(QVExecContext& context, QVNameRef key, QVArrayRef array) {
    // Null or a value that is no array has no keys, so the answer is false and
    // QVEvalIsNotAmongKeys gives true. The null test must come before the type code is read.
    if (array == nullptr || QVValueGetTypeCode(array) != kQVValueTypeCodeArray) return false;
    QVValueRef element;
    return QVArrayFetchValue(array, context.IsCaseSensitive(), key, element);
}

bool QVEvalIsNotAmongKeys(QVExecContext& context, QVNameRef key, QVArrayRef array) {
    return !QVEvalIsAmongKeys(context, key, array);
}

}  // extern "C"
