// The math routines: the C library's functions with the domain check, minimum and maximum,
// random reals and conversion between number bases.
#include <cmath>
#include <initializer_list>

#include "foundation/convert.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/system/system.h"
#include "foundation/typeinfo.h"
#include "vm/machine_state.h"
#include "vm/modules/numbers.h"
#include "vm/modules/routine_support.h"

namespace {

// False, with the domain error pending, when the result is NaN and no operand was.
bool InDomain(double result, std::initializer_list<double> operands) {
    // Only NaN counts as outside the domain. An infinity, such as the logarithm of 0, passes as an
    // ordinary result.
    if (!std::isnan(result)) return true;
    // A NaN that came in as an operand is handed on quietly, so one bad value does not raise an
    // error again at each later step.
    for (double operand : operands)
        if (std::isnan(operand)) return true;
    // The error type is the one QVMathModuleInitialize stores in the machine, so that must have
    // run before a checked routine can fail here.
    QVErrorCreateAndThrow(QVScriptMachine().math_domain_error, nullptr);
    return false;
}

// The Real form writes its result before it checks; the Number form only once it passed.
#define ZQ_CHECKED_UNARY(Name, function)                                       \
    void QVMathEval##Name##Real(double operand, double* r_value) {             \
        double result = function(operand);                                     \
        *r_value = result;                                                     \
        (void)InDomain(result, {operand});                                     \
    }                                                                          \
    void QVMathEval##Name##Number(QVNumberRef operand, QVNumberRef* r_value) { \
        double x = QVRoutineReal(operand);                                     \
        double result = function(x);                                           \
        if (InDomain(result, {x})) QVRoutineGiveReal(result, r_value);         \
    }

// The unchecked pair hands on whatever the function returns, with no error for NaN. The Number
// form gives a real even when its operand holds an integer.
#define ZQ_UNARY(Name, function)                                               \
    void QVMathEval##Name##Real(double operand, double* r_value) {             \
        *r_value = function(operand);                                          \
    }                                                                          \
    void QVMathEval##Name##Number(QVNumberRef operand, QVNumberRef* r_value) { \
        QVRoutineGiveReal(function(QVRoutineReal(operand)), r_value);          \
    }

// A negative operand gives NaN, which the checked routines turn into the domain error; 0 gives
// minus infinity, which they let through.
double Base10Log(double x) {
    return std::log10(x);
}
double NaturalLog(double x) {
    return std::log(x);
}
double Exp(double x) {
    return std::exp(x);
}
// Angles are in radians here and in the other trigonometric functions, as the C library defines
// them.
double Sin(double x) {
    return std::sin(x);
}
double Cos(double x) {
    return std::cos(x);
}
double Tan(double x) {
    return std::tan(x);
}
// Operands outside -1 to 1 give NaN, for the arc cosine too.
double Asin(double x) {
    return std::asin(x);
}
double Acos(double x) {
    return std::acos(x);
}
double Atan(double x) {
    return std::atan(x);
}
double Sqrt(double x) {
    return std::sqrt(x);
}

// Left when the test holds, else Right.
template <typename T>
T Pick(bool left_wins, T left, T right) {
    // When the test fails the right value wins, and a comparison with NaN fails. The minimum of
    // NaN and 1 is therefore 1, but that of 1 and NaN is NaN.
    return left_wins ? left : right;
}

// The shared body of the list minimum and maximum. An empty or absent list and a list with any
// element that is not a number are errors, and r_value is then not written.
void Extreme(QVProperListRef list, bool maximum, QVNumberRef* r_value) {
    uint32_t length = list == nullptr ? 0 : QVProperListGetLength(list);
    if (length == 0) {
        QVErrorThrowGeneric(QVSTR("list must be non-empty"));
        return;
    }
    // The casts below depend on this check over the whole list.
    if (!QVProperListIsListOfType(list, kQVValueTypeCodeNumber)) {
        QVErrorThrowGeneric(QVSTR("list must be numeric"));
        return;
    }
    // The head is the first candidate, so a list that starts with NaN gives NaN. In 1, NaN, 2 the
    // NaN is passed over and the maximum is 2.
    double running = QVNumberFetchAsReal(static_cast<QVNumberRef>(QVProperListFetchHead(list)));
    for (uint32_t i = 1; i < length; ++i) {
        double x =
            QVNumberFetchAsReal(static_cast<QVNumberRef>(QVProperListFetchElementAtIndex(list, i)));
        // A NaN on either side compares false, so it never replaces and is never replaced.
        if (maximum ? x > running : x < running) running = x;
    }
    QVRoutineGiveReal(running, r_value);
}

// Hands back what the throw returns, which ReadInBase uses as its own failure result.
bool ThrowReason(const char* reason) {
    return QVErrorThrowGeneric(QVSTR(reason));
}

// The base is tested while still signed, so a negative one is refused before the callers cast it
// to unsigned.
bool BaseFits(int32_t base) {
    return base >= 2 && base <= 32;
}

// The source read in its base; false with the error pending.
bool ReadInBase(QVStringRef operand, int32_t source, bool& r_negative, uint32_t& r_magnitude) {
    bool invalid = false;
    if (QVStringParseIntegerInBase(QVRoutineString(operand), uint32_t(source), r_negative,
                                   r_magnitude, invalid))
        return true;
    // An error that is pending without the invalid flag has another cause and is kept. In the
    // remaining cases the message below is thrown.
    if (QVErrorIsPending() && !invalid) return false;
    return ThrowReason("integer overflow, or invalid character in source");
}

}  // namespace

extern "C" {

// The type is created straight into the machine's slot, where InDomain looks for it.
bool QVMathModuleInitialize(void) {
    return QVNamedErrorTypeInfoCreate(QVNAME("com.tessaly.math.DomainError"), QVNAME("math"),
                                      QVSTR("mathematical function domain error"),
                                      QVScriptMachine().math_domain_error);
}

// The slot is held by reference, so clearing it after the release leaves no stale type behind in
// the machine.
void QVMathModuleFinalize(void) {
    QVTypeInfoRef& type = QVScriptMachine().math_domain_error;
    QVValueRelease(type);
    type = nullptr;
}

void QVMathEvalRealToPowerOfReal(double left, double right, double* r_value) {
    double result = std::pow(left, right);
    *r_value = result;
    (void)InDomain(result, {left, right});
}

// The result slot is written only when the check passes: -8 to the power 0.5 is NaN from two plain
// operands and raises the domain error, while 0 to the power -1 is infinity and is returned.
void QVMathEvalNumberToPowerOfNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    double x = QVRoutineReal(left), y = QVRoutineReal(right);
    double result = std::pow(x, y);
    if (InDomain(result, {x, y})) QVRoutineGiveReal(result, r_value);
}

// The names pasted together here must match the declarations in the header. Asin of 2 is NaN from
// an ordinary operand, so both of its forms raise the domain error.
ZQ_CHECKED_UNARY(Base10Log, Base10Log)
ZQ_CHECKED_UNARY(NaturalLog, NaturalLog)
ZQ_CHECKED_UNARY(Asin, Asin)
ZQ_CHECKED_UNARY(Acos, Acos)
ZQ_UNARY(Exp, Exp)
ZQ_UNARY(Sin, Sin)
ZQ_UNARY(Cos, Cos)
ZQ_UNARY(Tan, Tan)
ZQ_UNARY(Atan, Atan)
ZQ_UNARY(Sqrt, Sqrt)
#undef ZQ_CHECKED_UNARY
#undef ZQ_UNARY

void QVMathEvalAtan2Real(double left, double right, double* r_value) {
    *r_value = std::atan2(left, right);
}

// The left operand is the y coordinate and the right one the x, so the order matters: 1 and -1
// give about 2.356, three quarters of pi.
void QVMathEvalAtan2Number(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    QVRoutineGiveReal(std::atan2(QVRoutineReal(left), QVRoutineReal(right)), r_value);
}

void QVMathEvalAbsInteger(int32_t operand, int32_t* r_value) {
    // -2147483648 has no magnitude of its kind and stays as it is.
    *r_value = operand < 0 ? int32_t(0u - uint32_t(operand)) : operand;
}

void QVMathEvalAbsReal(double operand, double* r_value) {
    *r_value = std::fabs(operand);
}

void QVMathEvalAbsNumber(QVNumberRef operand, QVNumberRef* r_value) {
    // The smallest integer is kept out of this branch because negating it would overflow. It takes
    // the real path and gives 2147483648 as a real.
    if (QVRoutineIsInteger(operand) && QVNumberFetchAsInteger(operand) != INT32_MIN) {
        int32_t n = QVNumberFetchAsInteger(operand);
        QVRoutineGiveInteger(n < 0 ? -n : n, r_value);
        return;
    }
    QVRoutineGiveReal(std::fabs(QVRoutineReal(operand)), r_value);
}

void QVMathEvalTruncInteger(int32_t operand, int32_t* r_value) {
    *r_value = operand;
}

void QVMathEvalTruncReal(double operand, double* r_value) {
    *r_value = std::trunc(operand);
}

void QVMathEvalTruncNumber(QVNumberRef operand, QVNumberRef* r_value) {
    // An integer has no fraction to drop, so the same number is returned with a new reference and
    // stays an integer.
    if (QVRoutineIsInteger(operand)) {
        *r_value = static_cast<QVNumberRef>(QVValueRetain(operand));
        return;
    }
    QVRoutineGiveReal(std::trunc(QVRoutineReal(operand)), r_value);
}

void QVMathEvalMinInteger(int32_t left, int32_t right, int32_t* r_value) {
    *r_value = Pick(left < right, left, right);
}

void QVMathEvalMinReal(double left, double right, double* r_value) {
    *r_value = Pick(left < right, left, right);
}

// Both operands are compared as doubles and the winner is given as a real, so the minimum of the
// integers 2 and 3 is the real 2.
void QVMathEvalMinNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    double x = QVRoutineReal(left), y = QVRoutineReal(right);
    QVRoutineGiveReal(Pick(x < y, x, y), r_value);
}

void QVMathEvalMaxInteger(int32_t left, int32_t right, int32_t* r_value) {
    *r_value = Pick(left > right, left, right);
}

void QVMathEvalMaxReal(double left, double right, double* r_value) {
    *r_value = Pick(left > right, left, right);
}

void QVMathEvalMaxNumber(QVNumberRef left, QVNumberRef right, QVNumberRef* r_value) {
    double x = QVRoutineReal(left), y = QVRoutineReal(right);
    QVRoutineGiveReal(Pick(x > y, x, y), r_value);
}

void QVMathEvalMinList(QVProperListRef list, QVNumberRef* r_value) {
    Extreme(list, false, r_value);
}

void QVMathEvalMaxList(QVProperListRef list, QVNumberRef* r_value) {
    Extreme(list, true, r_value);
}

void QVMathEvalRandomReal(double* r_value) {
    double value = QVSRandomReal();
    // A failed draw left its error pending; the call then fails.
    if (!QVErrorIsPending()) *r_value = value;
}

void QVMathEvalConvertToBase10(QVStringRef operand, int32_t source, int32_t* r_value) {
    if (!BaseFits(source)) {
        ThrowReason("source base must be between 2 and 32");
        return;
    }
    bool negative;
    uint32_t magnitude;
    if (!ReadInBase(operand, source, negative, magnitude)) return;
    // The negative range reaches one further than the positive: in base 16 the magnitude 80000000
    // is accepted with a minus sign and overflows without one.
    if (magnitude > (negative ? 2147483648u : 2147483647u)) {
        ThrowReason("integer overflow");
        return;
    }
    *r_value = negative ? int32_t(0u - magnitude) : int32_t(magnitude);
}

void QVMathEvalConvertFromBase10(int32_t operand, int32_t target, QVStringRef* r_value) {
    if (!BaseFits(target)) {
        ThrowReason("destination base must be between 2 and 32");
        return;
    }
    // Negating in unsigned arithmetic is defined for every operand, so -2147483648 gives the
    // magnitude 2147483648. The sign travels separately.
    uint32_t magnitude = operand < 0 ? 0u - uint32_t(operand) : uint32_t(operand);
    QVStringRef text;
    if (QVStringCreateWithIntegerInBase(magnitude, operand < 0, uint32_t(target), text))
        *r_value = text;
}

// Reads the text in one base and writes it in the other without going through int32_t. The limit
// of QVMathEvalConvertToBase10 does not apply: a magnitude of 4294967295 can pass here. Both bases
// are checked before the text is read.
void QVMathEvalConvertBase(QVStringRef operand, int32_t source, int32_t target,
                           QVStringRef* r_value) {
    if (!BaseFits(source)) {
        ThrowReason("source base must be between 2 and 32");
        return;
    }
    if (!BaseFits(target)) {
        ThrowReason("destination base must be between 2 and 32");
        return;
    }
    bool negative;
    uint32_t magnitude;
    if (!ReadInBase(operand, source, negative, magnitude)) return;
    QVStringRef text;
    // The result slot is written only once the text exists, so a failed creation leaves it alone.
    if (QVStringCreateWithIntegerInBase(magnitude, negative, uint32_t(target), text))
        *r_value = text;
}

}  // extern "C"
