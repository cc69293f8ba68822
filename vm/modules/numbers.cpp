// The arithmetic, mathfoundation and bitwise routines: 32-bit integers without widening,
// doubles without checks, and numbers read as doubles.
#include "vm/modules/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/convert.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "vm/modules/routine_support.h"

namespace {

// The one integer without a positive counterpart. Negation and division by -1 treat it specially
// for that reason.
constexpr int32_t kMinimum = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaximum = std::numeric_limits<int32_t>::max();

// For the integer routines only; their callers return at once without writing a result. Real
// division by zero follows floating-point rules instead and raises nothing.
bool ThrowDivisionByZero() {
    return QVErrorThrowGeneric(QVSTR("division by zero"));
}

// The exact result when it fits 32 bits; false (and nothing said) when it does not.
bool Fits(int64_t exact, int32_t& r_value) {
    // The caller has to widen to 64 bits before it computes, as the test is useless on a value
    // that already wrapped. Sums, differences and products of two 32-bit integers all fit 64 bits.
    if (exact < kMinimum || exact > kMaximum) return false;
    r_value = int32_t(exact);
    return true;
}

// The number statements end here. The target always becomes a real, even when both operands held
// integers, and if the new number cannot be created it keeps its old value.
void ReplaceWithReal(QVNumberRef* x_target, double value) {
    QVNumberRef number;
    if (!QVNumberCreateWithReal(value, number)) return;
    // The slot is a copy with the general reference type that the helper expects; the outcome is
    // copied back afterwards.
    QVValueRef slot = *x_target;
    QVRoutineReplaceAndRelease(&slot, number);
    *x_target = static_cast<QVNumberRef>(slot);
}

// A remainder that counts from 1 instead of 0, keeping the sign of left. With right 3, the values
// 1 to 4 give 1, 2, 3, 1, and -4 gives -1. Only the size of right matters, since fmod ignores the
// sign of its divisor.
double RealWrap(double left, double right) {
    if (left > 0) return std::fmod(left - 1, right) + 1;
    // With right 3 this is fmod(-1, -3) + 1, which is 0, so zero stays zero there.
    if (left == 0) return std::fmod(-1, -right) + 1;
    // The value is mirrored to the positive side, wrapped and negated again: -3 with right 3 gives
    // -(fmod(2, -3) + 1), which is -3.
    return -(std::fmod(-left - 1, -right) + 1);
}

// Halves move away from zero on both sides: 2.5 becomes floor(3.0), which is 3, and -2.5 becomes
// ceil(-3.0), which is -3. Plain floor(x + 0.5) would give -2 for the latter.
double RoundHalfAway(double x) {
    return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
}

// The text of the number: "%i" or "%g", never the process's decimal separator.
bool Format(QVNumberRef number, QVStringRef& r_string) {
    // Ample for either form: six significant digits with sign and exponent, or an integer of at
    // most eleven characters.
    char text[64];
    std::to_chars_result written;
    // Integers are written in full, reals with six significant digits, so the integer 1234567
    // gives "1234567" and the real one "1.23457e+06".
    bool real = !QVRoutineIsInteger(number);
    double value = QVRoutineReal(number);
    if (real)
        written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    else
        written = std::to_chars(text, text + sizeof text, QVNumberFetchAsInteger(number));
    if (written.ec != std::errc()) return false;
    QVStringRef string;
    if (!QVStringCreateWithNativeChars(text, size_t(written.ptr - text), string)) return false;
    // So that reading the text again gives the same double.
    if (real && !QVStringSetNumericValue(string, value)) {
        // The string is already ours at this point and would leak without the release.
        QVValueRelease(string);
        return false;
    }
    r_string = string;
    return true;
}

// A real number, or kQVNull for text that is no number; false only when memory ran out.
bool Parse(QVStringRef string, QVValueRef& r_value) {
    double value;
    // A value attached to the string, as Format does for reals, wins over its characters.
    // Otherwise the text itself is converted.
    if (!QVStringGetNumericValue(string, value) &&
        !QVTypeConvertStringToReal(string, value, false)) {
        // Text that is no number still counts as success and raises no error. The null value is
        // retained so that the caller can release any result alike.
        r_value = QVValueRetain(kQVNull);
        return true;
    }
    QVNumberRef number;
    if (!QVNumberCreateWithReal(value, number)) return false;
    r_value = number;
    return true;
}

// Builds a list of the same length, one parsed value for each string: "1", "x", "3" give 1, the
// null value and 3. An absent list gives an empty one.
bool ParseList(QVProperListRef list, QVValueRef& r_value) {
    QVProperListRef parsed;
    if (!QVProperListCreateMutable(parsed)) return false;
    uint32_t length = list == nullptr ? 0 : QVProperListGetLength(list);
    for (uint32_t i = 0; i < length; ++i) {
        QVValueRef element = QVProperListFetchElementAtIndex(list, i);
        QVValueRef number = nullptr;
        // One element that is not a string fails the whole call, unlike a string that is no
        // number.
        if (QVValueGetTypeCode(element) != kQVValueTypeCodeString) {
            QVErrorThrowGeneric(QVSTR("not a list of string"));
        } else if (Parse(static_cast<QVStringRef>(element), number)) {
            bool pushed = QVProperListPushElementOntoBack(parsed, number);
            // Our own reference is dropped whether or not the push succeeded, as the new list
            // keeps what it needs.
            QVValueRelease(number);
            if (pushed) continue;
        }
        // Reached by all three failures: a wrong kind, a failed parse and a failed push. Only a
        // successful push skips it through continue.
        QVValueRelease(parsed);
        return false;
    }
    QVProperListRef finished;
    // Success consumes the mutable list; on failure it is still ours to release.
    if (!QVProperListCopyAndRelease(parsed, finished)) {
        QVValueRelease(parsed);
        return false;
    }
    r_value = finished;
    return true;
}

}  // namespace

extern "C" {

// ---- Statements ----

void QVArithmeticExecAddIntegerToInteger(int32_t value, int32_t* x_target) {
    (void)Fits(int64_t(*x_target) + value, *x_target);
}

// No range check: a sum too large for a double becomes infinity.
void QVArithmeticExecAddRealToReal(double value, double* x_target) {
    *x_target += value;
}

// The sum is computed before the old number is released, so value may be the very number that the
// target holds.
void QVArithmeticExecAddNumberToNumber(QVNumberRef value, QVNumberRef* x_target) {
    ReplaceWithReal(x_target, QVRoutineReal(*x_target) + QVRoutineReal(value));
}

// A difference that does not fit leaves the target as it was: -2147483648 less 1 stays
// -2147483648, with no error.
void QVArithmeticExecSubtractIntegerFromInteger(int32_t value, int32_t* x_target) {
    (void)Fits(int64_t(*x_target) - value, *x_target);
}

void QVArithmeticExecSubtractRealFromReal(double value, double* x_target) {
    *x_target -= value;
}

void QVArithmeticExecSubtractNumberFromNumber(QVNumberRef value, QVNumberRef* x_target) {
    ReplaceWithReal(x_target, QVRoutineReal(*x_target) - QVRoutineReal(value));
}

// The product is formed in 64 bits first. 65536 times 65536 is 4294967296, which does not fit, so
// the target stays 65536.
void QVArithmeticExecMultiplyIntegerByInteger(int32_t* x_target, int32_t value) {
    (void)Fits(int64_t(*x_target) * value, *x_target);
}

void QVArithmeticExecMultiplyRealByReal(double* x_target, double value) {
    *x_target *= value;
}

void QVArithmeticExecMultiplyNumberByNumber(QVNumberRef* x_target, QVNumberRef value) {
    ReplaceWithReal(x_target, QVRoutineReal(*x_target) * QVRoutineReal(value));
}

void QVArithmeticExecDivideIntegerByInteger(int32_t* x_target, int32_t value) {
    // Both would end the process on x86-64.
    if (value == 0) {
        ThrowDivisionByZero();
        return;
    }
    // The quotient would be 2147483648, one more than the largest integer, so the target keeps its
    // value.
    if (*x_target == kMinimum && value == -1) return;
    *x_target /= value;
}

// A zero divisor gives an infinity, or NaN for 0 over 0, rather than the error of the integer
// form.
void QVArithmeticExecDivideRealByReal(double* x_target, double value) {
    *x_target /= value;
}

void QVArithmeticExecDivideNumberByNumber(QVNumberRef* x_target, QVNumberRef value) {
    ReplaceWithReal(x_target, QVRoutineReal(*x_target) / QVRoutineReal(value));
}

// ---- Unary operators ----

void QVArithmeticEvalPlusInteger(int32_t operand, int32_t* r_value) {
    *r_value = operand;
}

void QVArithmeticEvalPlusReal(double operand, double* r_value) {
    *r_value = operand;
}

void QVArithmeticEvalPlusNumber(QVNumberRef operand, QVNumberRef* r_value) {
    // Nothing reads as the integer 0 here. Any other operand comes back as the same number with a
    // new reference, so an integer stays an integer.
    if (operand == nullptr) {
        QVRoutineGiveInteger(0, r_value);
        return;
    }
    *r_value = static_cast<QVNumberRef>(QVValueRetain(operand));
}

// Negation in unsigned arithmetic avoids signed overflow; -2147483648 comes back unchanged.
void QVArithmeticEvalMinusInteger(int32_t operand, int32_t* r_value) {
    *r_value = int32_t(0u - uint32_t(operand));
}

void QVArithmeticEvalMinusReal(double operand, double* r_value) {
    *r_value = -operand;
}

void QVArithmeticEvalMinusNumber(QVNumberRef operand, QVNumberRef* r_value) {
    // The smallest integer is excluded because its negation does not fit. It falls through and
    // gives the real 2147483648.
    if (QVRoutineIsInteger(operand) && QVNumberFetchAsInteger(operand) != kMinimum) {
        QVRoutineGiveInteger(-QVNumberFetchAsInteger(operand), r_value);
        return;
    }
    QVRoutineGiveReal(-QVRoutineReal(operand), r_value);
}

// ---- Binary operators ----

void QVArithmeticEvalIntegerPlusInteger(int32_t left, int32_t right, int32_t* r_value) {
    // The statement form does the work on a copy that starts as the right operand. A sum that does
    // not fit leaves that copy alone, so 2147483647 plus 1 gives 1.
    int32_t value = right;
    QVArithmeticExecAddIntegerToInteger(left, &value);
    *r_value = value;
}

void QVArithmeticEvalRealPlusReal(double left, double right, double* r_value) {
    *r_value = left + right;
}

void QVArithmeticEvalNumberPlusNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    QVRoutineGiveReal(QVRoutineReal(left) + QVRoutineReal(right), r_value);
}

void QVArithmeticEvalIntegerMinusInteger(int32_t left, int32_t right, int32_t* r_value) {
    // The copy starts as the left operand, so that is the result when the difference does not fit.
    int32_t value = left;
    QVArithmeticExecSubtractIntegerFromInteger(right, &value);
    *r_value = value;
}

void QVArithmeticEvalRealMinusReal(double left, double right, double* r_value) {
    *r_value = left - right;
}

void QVArithmeticEvalNumberMinusNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    QVRoutineGiveReal(QVRoutineReal(left) - QVRoutineReal(right), r_value);
}

void QVArithmeticEvalIntegerTimesInteger(int32_t left, int32_t right, int32_t* r_value) {
    // As with subtraction, a product that does not fit gives the left operand.
    int32_t value = left;
    QVArithmeticExecMultiplyIntegerByInteger(&value, right);
    *r_value = value;
}

void QVArithmeticEvalRealTimesReal(double left, double right, double* r_value) {
    *r_value = left * right;
}

void QVArithmeticEvalNumberTimesNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    QVRoutineGiveReal(QVRoutineReal(left) * QVRoutineReal(right), r_value);
}

// The quotient drops its fraction toward zero, so -7 over 2 is -3. For a zero divisor r_value is
// not written.
void QVArithmeticEvalIntegerOverInteger(int32_t left, int32_t right, int32_t* r_value) {
    if (right == 0) {
        ThrowDivisionByZero();
        return;
    }
    *r_value = left == kMinimum && right == -1 ? left : left / right;
}

void QVArithmeticEvalRealOverReal(double left, double right, double* r_value) {
    *r_value = left / right;
}

// Two integers are divided as doubles too: 1 over 2 gives 0.5, where the integer routine gives 0.
void QVArithmeticEvalNumberOverNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    QVRoutineGiveReal(QVRoutineReal(left) / QVRoutineReal(right), r_value);
}

// Doubles hold every 32-bit integer exactly, so the remainder is exact, and -2147483648 mod -1
// gives 0 without the trap of the integer instruction. The sign follows left: -7 mod 3 is -1.
void QVArithmeticEvalIntegerModInteger(int32_t left, int32_t right, int32_t* r_value) {
    if (right == 0) {
        ThrowDivisionByZero();
        return;
    }
    *r_value = int32_t(std::fmod(double(left), double(right)));
}

// A zero divisor gives NaN and no error.
void QVArithmeticEvalRealModReal(double left, double right, double* r_value) {
    *r_value = std::fmod(left, right);
}

void QVArithmeticEvalNumberModNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    QVRoutineGiveReal(std::fmod(QVRoutineReal(left), QVRoutineReal(right)), r_value);
}

void QVArithmeticEvalIntegerWrapInteger(int32_t left, int32_t right, int32_t* r_value) {
    if (right == 0) {
        ThrowDivisionByZero();
        return;
    }
    // The three cases of RealWrap folded into two expressions, with the divisor negated for zero
    // and negative values. Working in doubles keeps -double(left) - 1 exact even for the smallest
    // integer. 7 wrap 3 is fmod(6, 3) + 1, which is 1.
    double m = left > 0 ? double(right) : -double(right);
    double wrapped =
        left >= 0 ? std::fmod(double(left) - 1, m) + 1 : -(std::fmod(-double(left) - 1, m) + 1);
    *r_value = int32_t(wrapped);
}

void QVArithmeticEvalRealWrapReal(double left, double right, double* r_value) {
    *r_value = RealWrap(left, right);
}

void QVArithmeticEvalNumberWrapNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    QVRoutineGiveReal(RealWrap(QVRoutineReal(left), QVRoutineReal(right)), r_value);
}

// ---- Comparisons ----

#define ZQ_COMPARISONS(Name, op)                                                              \
    void QVArithmeticEvalInteger##Name##Integer(int32_t left, int32_t right, bool* r_value) { \
        *r_value = left op right;                                                             \
    }                                                                                         \
    void QVArithmeticEvalReal##Name##Real(double left, double right, bool* r_value) {         \
        *r_value = left op right;                                                             \
    }                                                                                         \
    void QVArithmeticEvalNumber##Name##Number(QVNumberRef left, QVNumberRef right,            \
                                              bool* r_value) {                                \
        *r_value = QVRoutineReal(left) op QVRoutineReal(right);                               \
    }

// The Number forms compare as doubles, so an integer 2 and a real 2 rank alike. With NaN on either
// side all four real comparisons are false, so one cannot be derived by negating another.
ZQ_COMPARISONS(IsGreaterThan, >)
ZQ_COMPARISONS(IsGreaterThanOrEqualTo, >=)
ZQ_COMPARISONS(IsLessThan, <)
ZQ_COMPARISONS(IsLessThanOrEqualTo, <=)
#undef ZQ_COMPARISONS

void QVArithmeticEvalEqualToInteger(int32_t left, int32_t right, bool* r_value) {
    *r_value = left == right;
}

void QVArithmeticEvalEqualToReal(double left, double right, bool* r_value) {
    *r_value = left == right;
}

// Exact comparison without tolerance: the real sum of 0.1 and 0.2 is not equal to 0.3.
void QVArithmeticEvalEqualToNumber(QVNumberRef left, QVNumberRef right, bool* r_value) {
    *r_value = QVRoutineReal(left) == QVRoutineReal(right);
}

void QVArithmeticEvalNotEqualToInteger(int32_t left, int32_t right, bool* r_value) {
    *r_value = left != right;
}

void QVArithmeticEvalNotEqualToReal(double left, double right, bool* r_value) {
    *r_value = left != right;
}

// NaN differs from every number, itself included, so this is true whenever one side is NaN.
void QVArithmeticEvalNotEqualToNumber(QVNumberRef left, QVNumberRef right, bool* r_value) {
    *r_value = QVRoutineReal(left) != QVRoutineReal(right);
}

// ---- Formatting and parsing ----

void QVArithmeticEvalNumberFormattedAsString(QVNumberRef target, QVStringRef* r_value) {
    QVStringRef string;
    // On failure the result slot keeps what it held; the returning form below gives null instead.
    if (Format(target, string)) *r_value = string;
}

QVStringRef QVArithmeticExecFormatNumberAsString(QVNumberRef target) {
    QVStringRef string;
    return Format(target, string) ? string : nullptr;
}

// Text that is no number stores the null value in the slot, which is left untouched only when
// Parse itself fails.
void QVArithmeticEvalStringParsedAsNumber(QVStringRef target, QVValueRef* r_value) {
    QVValueRef value;
    if (Parse(QVRoutineString(target), value)) *r_value = value;
}

QVValueRef QVArithmeticExecParseStringAsNumber(QVStringRef target) {
    QVValueRef value;
    return Parse(QVRoutineString(target), value) ? value : nullptr;
}

void QVArithmeticEvalListOfStringParsedAsListOfNumber(QVProperListRef target, QVValueRef* r_value) {
    QVValueRef value;
    if (ParseList(target, value)) *r_value = value;
}

QVValueRef QVArithmeticExecParseListOfStringAsListOfNumber(QVProperListRef target) {
    // Set only when ParseList succeeds, so it must not be read on the other path.
    QVValueRef value;
    return ParseList(target, value) ? value : nullptr;
}

// ---- com.tessaly.mathfoundation ----

void QVMathFoundationExecRoundRealToNearest(double* x_target) {
    *x_target = RoundHalfAway(*x_target);
}

// The target becomes a real even if it held an integer, because the result goes through
// ReplaceWithReal.
void QVMathFoundationExecRoundNumberToNearest(QVNumberRef* x_target) {
    ReplaceWithReal(x_target, RoundHalfAway(QVRoutineReal(*x_target)));
}

void QVMathFoundationEvalRoundedRealToNearest(double target, double* r_value) {
    *r_value = RoundHalfAway(target);
}

void QVMathFoundationEvalRoundedNumberToNearest(QVNumberRef target, QVNumberRef* r_value) {
    QVRoutineGiveReal(RoundHalfAway(QVRoutineReal(target)), r_value);
}

void QVMathFoundationEvalFloorReal(double operand, double* r_value) {
    *r_value = std::floor(operand);
}

// Rounds toward minus infinity, so -1.5 gives -2, where truncation would give -1. The result is a
// real.
void QVMathFoundationEvalFloorNumber(QVNumberRef operand, QVNumberRef* r_value) {
    QVRoutineGiveReal(std::floor(QVRoutineReal(operand)), r_value);
}

void QVMathFoundationEvalCeilingReal(double operand, double* r_value) {
    *r_value = std::ceil(operand);
}

// Rounds toward plus infinity: 1.2 gives 2 and -1.5 gives -1, again as a real.
void QVMathFoundationEvalCeilingNumber(QVNumberRef operand, QVNumberRef* r_value) {
    QVRoutineGiveReal(std::ceil(QVRoutineReal(operand)), r_value);
}

void QVMathFoundationEvalPi(double* r_value) {
    *r_value = 3.141592653589793;
}

// ---- com.tessaly.bitwise ----

void QVBitwiseEvalBitwiseAnd(int32_t left, int32_t right, int32_t* r_value) {
    *r_value = left & right;
}

void QVBitwiseEvalBitwiseOr(int32_t left, int32_t right, int32_t* r_value) {
    *r_value = left | right;
}

void QVBitwiseEvalBitwiseXor(int32_t left, int32_t right, int32_t* r_value) {
    *r_value = left ^ right;
}

void QVBitwiseEvalBitwiseNot(int32_t operand, int32_t* r_value) {
    *r_value = ~operand;
}

// The shift copies the sign, so -8 shifted by 1 is -4. A shift of 32 or more is undefined in C++,
// so larger counts are cut to 31, which leaves 0 or -1.
void QVBitwiseEvalBitwiseShiftRight(int32_t target, uint32_t shift, int32_t* r_value) {
    *r_value = target >> (shift > 31 ? 31 : shift);
}

void QVBitwiseEvalBitwiseShiftLeft(int32_t target, uint32_t shift, int32_t* r_value) {
    uint32_t count = shift > 31 ? 31 : shift;
    // Shifting the unsigned form keeps bits that move into or past the sign position from being
    // signed overflow.
    int32_t shifted = int32_t(uint32_t(target) << count);
    // Shifting back must restore the operand, or bits were lost. 1 shifted by 31 becomes
    // -2147483648 and comes back as -1, so it is an overflow; -1 shifted by 31 comes back as -1
    // and passes.
    if ((shifted >> count) != target) {
        QVErrorThrowGeneric(QVSTR("overflow in bitwise operation"));
        return;
    }
    *r_value = shifted;
}

}  // extern "C"
