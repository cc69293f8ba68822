// Arithmetic on numbers and arrays.
#include "engine/exec/arithmetic.h"

#include <cmath>

#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/number.h"

namespace {

// Computes the script operators on doubles and applies them across arrays. Each double routine
// works out its raw result first and passes it through one shared check, together with whether
// both operands were finite and whether the operation hit its pole. The array routines send every
// element pair through the operator dispatcher, build their result in a separate array and hand it
// out only when all elements succeeded. The bit operations skip the check, as they cannot fail.
bool Check(QVExecContext& context, double a, double b, double result, bool pole, double& r_result) {
    return QVMathCheckResult(context, std::isfinite(a) && std::isfinite(b), result, pole, r_result);
}

bool ElementNumber(QVExecContext& context, QVValueRef element, double& r_number) {
    return context.ConvertToReal(element, r_number);
}

// Releases its own reference to the number whether or not storing succeeded, so callers have only
// the array to clean up.
bool StoreNumber(QVArrayRef array, bool case_sensitive, QVNameRef key, double number) {
    QVNumberRef value;
    if (!QVNumberCreateWithReal(number, value)) return false;
    bool stored = QVArrayStoreValue(array, case_sensitive, key, value);
    QVValueRelease(value);
    return stored;
}

}  // namespace

extern "C" {

bool QVMathCheckResult(QVExecContext& context, bool operands_finite, double result, bool pole,
                       double& r_result) {
    // Infinities and not-a-number given by the script pass through.
    if (std::isfinite(result) || !operands_finite) {
        r_result = result;
        return true;
    }
    // The pole is tested first because 0 / 0 is not-a-number and would otherwise raise 7 instead
    // of 153. Without a pole, -8 to the power 0.5 raises 7 and 1e308 * 10 raises 152.
    if (pole)
        context.Throw(kQVExecErrorPole);
    else
        context.Throw(std::isnan(result) ? kQVExecErrorNotANumber : kQVExecErrorOverflow);
    return false;
}

bool QVEvalPlus(QVExecContext& context, double a, double b, double& r_result) {
    return Check(context, a, b, a + b, false, r_result);
}

bool QVEvalMinus(QVExecContext& context, double a, double b, double& r_result) {
    return Check(context, a, b, a - b, false, r_result);
}

bool QVEvalTimes(QVExecContext& context, double a, double b, double& r_result) {
    return Check(context, a, b, a * b, false, r_result);
}

bool QVEvalOver(QVExecContext& context, double a, double b, double& r_result) {
    return Check(context, a, b, a / b, b == 0, r_result);
}

bool QVEvalDiv(QVExecContext& context, double a, double b, double& r_result) {
    double quotient = a / b;
    // Truncation goes toward zero, so -7 div 2 is -3, not -4. A zero divisor leaves an infinity or
    // not-a-number, which truncation keeps, so the check still sees it.
    return Check(context, a, b, std::trunc(quotient), b == 0, r_result);
}

bool QVEvalMod(QVExecContext& context, double a, double b, double& r_result) {
    // The result takes the sign of the left operand: -7 mod 3 is -1.
    return Check(context, a, b, std::fmod(a, b), b == 0, r_result);
}

bool QVEvalWrap(QVExecContext& context, double a, double b, double& r_result) {
    // A zero b makes the inner remainder not-a-number, so the check raises the pole error.
    return Check(context, a, b, QVMathWrap(a, b), b == 0, r_result);
}

bool QVEvalPower(QVExecContext& context, double a, double b, double& r_result) {
    // Only zero to a negative power counts as a pole; 2 to the power 1024 is an overflow.
    return Check(context, a, b, std::pow(a, b), a == 0 && b < 0, r_result);
}

bool QVEvalArithmetic(QVExecContext& context, uint32_t op, double a, double b, double& r_result) {
    switch (op) {
        case kQVArithmeticTimes:
            return QVEvalTimes(context, a, b, r_result);
        case kQVArithmeticOver:
            return QVEvalOver(context, a, b, r_result);
        case kQVArithmeticDiv:
            return QVEvalDiv(context, a, b, r_result);
        case kQVArithmeticMod:
            return QVEvalMod(context, a, b, r_result);
        case kQVArithmeticPlus:
            return QVEvalPlus(context, a, b, r_result);
        case kQVArithmeticMinus:
            return QVEvalMinus(context, a, b, r_result);
        case kQVArithmeticWrap:
            return QVEvalWrap(context, a, b, r_result);
        default:
            // An unknown operator sets the error status without throwing a code. Power has no
            // operator value here and is reached only through its own routine.
            context.SetStatus(kQVExecStatusError);
            return false;
    }
}

// Shifting by one before and after the remainder makes whole numbers from 1 up cycle through 1 to
// m instead of 0 to m - 1: 6 wrap 3 is fmod(5, 3) + 1 = 3, and 4 wrap 3 is 1. Negative values
// mirror this, so -4 wrap 3 is -1. The sign of b has no effect.
double QVMathWrap(double a, double b) {
    double m = std::fabs(b);
    if (a >= 0) return std::fmod(a - 1, m) + 1;
    return -(std::fmod(-a - 1, m) + 1);
}

uint32_t QVEvalBitAnd(QVExecContext&, uint32_t a, uint32_t b) {
    return a & b;
}

uint32_t QVEvalBitOr(QVExecContext&, uint32_t a, uint32_t b) {
    return a | b;
}

uint32_t QVEvalBitXor(QVExecContext&, uint32_t a, uint32_t b) {
    return a ^ b;
}

uint32_t QVEvalBitNot(QVExecContext&, uint32_t a) {
    return ~a;
}

bool QVEvalArrayOpNumber(QVExecContext& context, QVArrayRef array, uint32_t op, double number,
                         QVArrayRef& r_result) {
    QVArrayRef result;
    if (!QVArrayCreateMutable(result)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    bool case_sensitive = context.IsCaseSensitive();
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    while (QVArrayIterate(array, position, key, element)) {
        double operand, value;
        if (!ElementNumber(context, element, operand)) {
            context.SetStatus(kQVExecStatusError);
            QVValueRelease(result);
            return false;
        }
        // The dispatcher has already set the error, so only the partial result needs releasing
        // here.
        if (!QVEvalArithmetic(context, op, operand, number, value)) {
            QVValueRelease(result);
            return false;
        }
        if (!StoreNumber(result, case_sensitive, key, value)) {
            context.SetStatus(kQVExecStatusError);
            QVValueRelease(result);
            return false;
        }
    }
    // The caller receives the one reference to the new array; on failure r_result is left
    // untouched.
    r_result = result;
    return true;
}

bool QVEvalArrayOpArray(QVExecContext& context, QVArrayRef first, uint32_t op, QVArrayRef second,
                        uint32_t code, QVArrayRef& r_result) {
    QVArrayRef result;
    if (!QVArrayMutableCopy(first, result)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    // An array with no elements gives the empty array.
    if (QVArrayIsEmpty(first) || QVArrayIsEmpty(second)) {
        // The copy is dropped even when first has elements: {x: 1} plus an empty array gives an
        // empty array, not {x: 1}. The shared constant is retained so the caller can release it
        // like any other result.
        QVValueRelease(result);
        r_result = static_cast<QVArrayRef>(QVValueRetain(kQVEmptyArray));
        return true;
    }
    bool case_sensitive = context.IsCaseSensitive();
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    // Walking second leaves result free to change inside the loop, and keys found only in first
    // keep their copied values. With minus, {x: 10, y: 4} and {x: 3} give {x: 7, y: 4}.
    while (QVArrayIterate(second, position, key, element)) {
        QVValueRef counterpart;
        double a, b, value;
        if (!QVArrayFetchValue(result, case_sensitive, key, counterpart) ||
            !ElementNumber(context, counterpart, a) || !ElementNumber(context, element, b)) {
            QVValueRelease(result);
            context.Throw(code);
            return false;
        }
        // An arithmetic failure keeps its own error, such as 153 for a zero divisor, and is not
        // replaced by code.
        if (!QVEvalArithmetic(context, op, a, b, value)) {
            QVValueRelease(result);
            return false;
        }
        if (!StoreNumber(result, case_sensitive, key, value)) {
            QVValueRelease(result);
            context.Throw(code);
            return false;
        }
    }
    r_result = result;
    return true;
}

}  // extern "C"
