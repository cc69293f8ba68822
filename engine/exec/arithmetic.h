// Arithmetic: the routines behind the operators and the arithmetic commands, on 64-bit
// floating-point numbers and element by element on arrays. A result that stops being a finite
// number raises an error instead of reaching the script: 153 on the operation's pole (a zero
// divisor, 0 to a negative power), 7 for not-a-number, 152 for an infinity, unless an operand
// was not finite already.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

enum QVArithmeticOperator : uint32_t {
    kQVArithmeticTimes,
    kQVArithmeticOver,
    kQVArithmeticDiv,
    kQVArithmeticMod,
    kQVArithmeticPlus,
    kQVArithmeticMinus,
    kQVArithmeticWrap,
};

enum : uint32_t {
    kQVExecErrorNotANumber = 7,
    kQVExecErrorOverflow = 152,
    kQVExecErrorPole = 153,
};

// A sum or difference that stays finite comes of finite operands and needs no check: the
// common case, inline. False for the other operators and for results the routines must judge.
[[nodiscard]] inline bool QVEvalFiniteSumOrDifference(uint32_t op, double a, double b,
                                                      double& r_result) {
    if (op != kQVArithmeticPlus && op != kQVArithmeticMinus) return false;
    double result = op == kQVArithmeticPlus ? a + b : a - b;
    if (!std::isfinite(result)) return false;
    r_result = result;
    return true;
}

extern "C" {

// The check every routine makes: a result that is not finite although every operand was
// raises 153 on the routine's pole, else 7 or 152; otherwise the result is stored.
[[nodiscard]] bool QVMathCheckResult(QVExecContext& context, bool operands_finite, double result,
                                     bool pole, double& r_result);

// Each stores the result, or raises its error and leaves r_result untouched.
[[nodiscard]] bool QVEvalPlus(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalMinus(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalTimes(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalOver(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalDiv(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalMod(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalWrap(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalPower(QVExecContext& context, double a, double b, double& r_result);
[[nodiscard]] bool QVEvalArithmetic(QVExecContext& context, uint32_t op, double a, double b,
                                    double& r_result);

// 5 wrap 3 = 2, 3 wrap 3 = 3, 0 wrap 3 = 0, -1 wrap 3 = -1.
double QVMathWrap(double a, double b);

uint32_t QVEvalBitAnd(QVExecContext& context, uint32_t a, uint32_t b);
uint32_t QVEvalBitOr(QVExecContext& context, uint32_t a, uint32_t b);
uint32_t QVEvalBitXor(QVExecContext& context, uint32_t a, uint32_t b);
uint32_t QVEvalBitNot(QVExecContext& context, uint32_t a);

// Every element (each must be a number, else the status becomes error) with the number as
// right operand, under the same keys in a new array.
[[nodiscard]] bool QVEvalArrayOpNumber(QVExecContext& context, QVArrayRef array, uint32_t op,
                                       double number, QVArrayRef& r_result);
// A copy of the first array whose elements under the second's keys are combined with the
// second's; a key missing from the first, or an element that is no number, raises the code.
[[nodiscard]] bool QVEvalArrayOpArray(QVExecContext& context, QVArrayRef first, uint32_t op,
                                      QVArrayRef second, uint32_t code, QVArrayRef& r_result);

}  // extern "C"
