// The routines of the number modules "com.tessaly.arithmetic", "com.tessaly.math",
// "com.tessaly.mathfoundation" and "com.tessaly.bitwise", which their foreign handlers reach
// through the built-in shims; the program exports them. Arguments come in the order the
// modules declare them: in-arguments borrowed, out-arguments receiving a new reference, inout
// ones replaced only when there is a new value. A failure leaves the pending error and writes
// no output (the Real math routines write their NaN first).
#pragma once

#include <cstdint>

#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// ---- com.tessaly.arithmetic -----------------------------------------------------------------
// Integers are 32-bit without widening: an add, subtract or multiply whose exact result does
// not fit keeps the target (the operators give the operand named in each routine's comment).
// Division by zero fails with "division by zero".

void QVArithmeticExecAddIntegerToInteger(int32_t value, int32_t* x_target);
void QVArithmeticExecAddRealToReal(double value, double* x_target);
void QVArithmeticExecAddNumberToNumber(QVNumberRef value, QVNumberRef* x_target);
void QVArithmeticExecSubtractIntegerFromInteger(int32_t value, int32_t* x_target);
void QVArithmeticExecSubtractRealFromReal(double value, double* x_target);
void QVArithmeticExecSubtractNumberFromNumber(QVNumberRef value, QVNumberRef* x_target);
void QVArithmeticExecMultiplyIntegerByInteger(int32_t* x_target, int32_t value);
void QVArithmeticExecMultiplyRealByReal(double* x_target, double value);
void QVArithmeticExecMultiplyNumberByNumber(QVNumberRef* x_target, QVNumberRef value);
// -2147483648 divided by -1 keeps the target.
void QVArithmeticExecDivideIntegerByInteger(int32_t* x_target, int32_t value);
void QVArithmeticExecDivideRealByReal(double* x_target, double value);
void QVArithmeticExecDivideNumberByNumber(QVNumberRef* x_target, QVNumberRef value);

void QVArithmeticEvalPlusInteger(int32_t operand, int32_t* r_value);
void QVArithmeticEvalPlusReal(double operand, double* r_value);
// The operand itself, retained.
void QVArithmeticEvalPlusNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVArithmeticEvalMinusInteger(int32_t operand, int32_t* r_value);
void QVArithmeticEvalMinusReal(double operand, double* r_value);
// An integer number stays one (-2147483648 becomes the real 2147483648).
void QVArithmeticEvalMinusNumber(QVNumberRef operand, QVNumberRef* r_value);

// On overflow: Right.
void QVArithmeticEvalIntegerPlusInteger(int32_t left, int32_t right, int32_t* r_value);
void QVArithmeticEvalRealPlusReal(double left, double right, double* r_value);
void QVArithmeticEvalNumberPlusNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
// On overflow: Left.
void QVArithmeticEvalIntegerMinusInteger(int32_t left, int32_t right, int32_t* r_value);
void QVArithmeticEvalRealMinusReal(double left, double right, double* r_value);
void QVArithmeticEvalNumberMinusNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
// On overflow: Left.
void QVArithmeticEvalIntegerTimesInteger(int32_t left, int32_t right, int32_t* r_value);
void QVArithmeticEvalRealTimesReal(double left, double right, double* r_value);
void QVArithmeticEvalNumberTimesNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
// -2147483648 over -1: Left.
void QVArithmeticEvalIntegerOverInteger(int32_t left, int32_t right, int32_t* r_value);
void QVArithmeticEvalRealOverReal(double left, double right, double* r_value);
void QVArithmeticEvalNumberOverNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
// fmod: the sign of Left.
void QVArithmeticEvalIntegerModInteger(int32_t left, int32_t right, int32_t* r_value);
void QVArithmeticEvalRealModReal(double left, double right, double* r_value);
void QVArithmeticEvalNumberModNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
// A modulus onto 1-based positions: 1 ... |Right| for positive Left, -|Right| ... -1 below.
void QVArithmeticEvalIntegerWrapInteger(int32_t left, int32_t right, int32_t* r_value);
void QVArithmeticEvalRealWrapReal(double left, double right, double* r_value);
void QVArithmeticEvalNumberWrapNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);

void QVArithmeticEvalIntegerIsGreaterThanInteger(int32_t left, int32_t right, bool* r_value);
void QVArithmeticEvalRealIsGreaterThanReal(double left, double right, bool* r_value);
void QVArithmeticEvalNumberIsGreaterThanNumber(QVNumberRef left, QVNumberRef right, bool* r_value);
void QVArithmeticEvalIntegerIsGreaterThanOrEqualToInteger(int32_t left, int32_t right,
                                                          bool* r_value);
void QVArithmeticEvalRealIsGreaterThanOrEqualToReal(double left, double right, bool* r_value);
void QVArithmeticEvalNumberIsGreaterThanOrEqualToNumber(QVNumberRef left, QVNumberRef right,
                                                        bool* r_value);
void QVArithmeticEvalIntegerIsLessThanInteger(int32_t left, int32_t right, bool* r_value);
void QVArithmeticEvalRealIsLessThanReal(double left, double right, bool* r_value);
void QVArithmeticEvalNumberIsLessThanNumber(QVNumberRef left, QVNumberRef right, bool* r_value);
void QVArithmeticEvalIntegerIsLessThanOrEqualToInteger(int32_t left, int32_t right, bool* r_value);
void QVArithmeticEvalRealIsLessThanOrEqualToReal(double left, double right, bool* r_value);
void QVArithmeticEvalNumberIsLessThanOrEqualToNumber(QVNumberRef left, QVNumberRef right,
                                                     bool* r_value);
void QVArithmeticEvalEqualToInteger(int32_t left, int32_t right, bool* r_value);
void QVArithmeticEvalEqualToReal(double left, double right, bool* r_value);
void QVArithmeticEvalEqualToNumber(QVNumberRef left, QVNumberRef right, bool* r_value);
void QVArithmeticEvalNotEqualToInteger(int32_t left, int32_t right, bool* r_value);
void QVArithmeticEvalNotEqualToReal(double left, double right, bool* r_value);
void QVArithmeticEvalNotEqualToNumber(QVNumberRef left, QVNumberRef right, bool* r_value);

// "%i" for an integer number, "%g" for a real one in the C locale, whatever the process's
// locale; the real's text remembers the exact double.
void QVArithmeticEvalNumberFormattedAsString(QVNumberRef target, QVStringRef* r_value);
// Null when formatting fails.
QVStringRef QVArithmeticExecFormatNumberAsString(QVNumberRef target);
// The string's remembered double, else its text read as a number; a real number, or kQVNull
// for text that is no number.
void QVArithmeticEvalStringParsedAsNumber(QVStringRef target, QVValueRef* r_value);
QVValueRef QVArithmeticExecParseStringAsNumber(QVStringRef target);
// Each element parsed in turn; "not a list of string" for an element that is no string.
void QVArithmeticEvalListOfStringParsedAsListOfNumber(QVProperListRef target, QVValueRef* r_value);
QVValueRef QVArithmeticExecParseListOfStringAsListOfNumber(QVProperListRef target);

// ---- com.tessaly.math -----------------------------------------------------------------------

// Make and release "com.tessaly.math.DomainError".
bool QVMathModuleInitialize(void);
void QVMathModuleFinalize(void);

// Pow, the logarithms, arcsine and arccosine raise the domain error when the result is NaN
// while no operand was.
void QVMathEvalRealToPowerOfReal(double left, double right, double* r_value);
void QVMathEvalNumberToPowerOfNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
void QVMathEvalBase10LogReal(double operand, double* r_value);
void QVMathEvalBase10LogNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalNaturalLogReal(double operand, double* r_value);
void QVMathEvalNaturalLogNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalExpReal(double operand, double* r_value);
void QVMathEvalExpNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalSinReal(double operand, double* r_value);
void QVMathEvalSinNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalCosReal(double operand, double* r_value);
void QVMathEvalCosNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalTanReal(double operand, double* r_value);
void QVMathEvalTanNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalAsinReal(double operand, double* r_value);
void QVMathEvalAsinNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalAcosReal(double operand, double* r_value);
void QVMathEvalAcosNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalAtanReal(double operand, double* r_value);
void QVMathEvalAtanNumber(QVNumberRef operand, QVNumberRef* r_value);
// Left is y, Right is x.
void QVMathEvalAtan2Real(double left, double right, double* r_value);
void QVMathEvalAtan2Number(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
// No domain check: a negative operand gives NaN.
void QVMathEvalSqrtReal(double operand, double* r_value);
void QVMathEvalSqrtNumber(QVNumberRef operand, QVNumberRef* r_value);
// An integer number stays one.
void QVMathEvalAbsInteger(int32_t operand, int32_t* r_value);
void QVMathEvalAbsReal(double operand, double* r_value);
void QVMathEvalAbsNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathEvalTruncInteger(int32_t operand, int32_t* r_value);
void QVMathEvalTruncReal(double operand, double* r_value);
void QVMathEvalTruncNumber(QVNumberRef operand, QVNumberRef* r_value);
// Left when it is smaller (larger), else Right: equal operands and NaN give Right.
void QVMathEvalMinInteger(int32_t left, int32_t right, int32_t* r_value);
void QVMathEvalMinReal(double left, double right, double* r_value);
void QVMathEvalMinNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
void QVMathEvalMaxInteger(int32_t left, int32_t right, int32_t* r_value);
void QVMathEvalMaxReal(double left, double right, double* r_value);
void QVMathEvalMaxNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value);
// "list must be non-empty", "list must be numeric"; NaN elements never replace.
void QVMathEvalMinList(QVProperListRef list, QVNumberRef* r_value);
void QVMathEvalMaxList(QVProperListRef list, QVNumberRef* r_value);
// Uniform in [0, 1) from the system's cryptographic source.
void QVMathEvalRandomReal(double* r_value);
// Bases 2 to 32; the digits' letters stand for 10 and up, either case when read.
void QVMathEvalConvertToBase10(QVStringRef operand, int32_t source, int32_t* r_value);
void QVMathEvalConvertFromBase10(int32_t operand, int32_t target, QVStringRef* r_value);
void QVMathEvalConvertBase(QVStringRef operand, int32_t source, int32_t target,
                           QVStringRef* r_value);

// ---- com.tessaly.mathfoundation -------------------------------------------------------------
// Halves round away from zero; the Number routines always give real numbers.

void QVMathFoundationExecRoundRealToNearest(double* x_target);
void QVMathFoundationExecRoundNumberToNearest(QVNumberRef* x_target);
void QVMathFoundationEvalRoundedRealToNearest(double target, double* r_value);
void QVMathFoundationEvalRoundedNumberToNearest(QVNumberRef target, QVNumberRef* r_value);
void QVMathFoundationEvalFloorReal(double operand, double* r_value);
void QVMathFoundationEvalFloorNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathFoundationEvalCeilingReal(double operand, double* r_value);
void QVMathFoundationEvalCeilingNumber(QVNumberRef operand, QVNumberRef* r_value);
void QVMathFoundationEvalPi(double* r_value);

// ---- com.tessaly.bitwise --------------------------------------------------------------------
// Shift counts above 31 act as 31.

void QVBitwiseEvalBitwiseAnd(int32_t left, int32_t right, int32_t* r_value);
void QVBitwiseEvalBitwiseOr(int32_t left, int32_t right, int32_t* r_value);
void QVBitwiseEvalBitwiseXor(int32_t left, int32_t right, int32_t* r_value);
void QVBitwiseEvalBitwiseNot(int32_t operand, int32_t* r_value);
// Arithmetic: the sign bit is copied in.
void QVBitwiseEvalBitwiseShiftRight(int32_t target, uint32_t shift, int32_t* r_value);
// "overflow in bitwise operation" when bits or the sign would be lost.
void QVBitwiseEvalBitwiseShiftLeft(int32_t target, uint32_t shift, int32_t* r_value);

}  // extern "C"
