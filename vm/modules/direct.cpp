/*
 * Finds, for a module and handler name, a function that runs the routine straight from an array of
 * argument values, along with the loop operation it matches. The functions are templates
 * instantiated over one routine each, which gives routines of different signatures a common one.
 * Each checks that arguments 0 and 1 are numbers and returns false before writing anything if they
 * aren't. Loop conditions and steps answer through r_result, while number results go into r_outs
 * at the index of the parameter they belong to.
 */
#include "vm/modules/direct.h"

#include <cstring>

#include "foundation/number.h"
#include "vm/builtin.h"
#include "vm/modules/numbers.h"

namespace {

// Tests for null before asking for the type code, so an argument without a value is simply not a
// number.
bool IsNumber(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeNumber;
}

double Real(QVValueRef value) {
    return QVNumberFetchAsReal(static_cast<QVNumberRef>(value));
}

// The "__builtin__" loop routines take doubles: a number argument is read as its double.
template <bool (*kRoutine)(double, double)>
bool Condition(QVValueRef const* arguments, QVValueRef*, void* r_result, bool) {
    if (!IsNumber(arguments[0]) || !IsNumber(arguments[1])) return false;
    *static_cast<bool*>(r_result) = kRoutine(Real(arguments[0]), Real(arguments[1]));
    return true;
}

template <double (*kRoutine)(double, double)>
bool Iterate(QVValueRef const* arguments, QVValueRef*, void* r_result, bool) {
    if (!IsNumber(arguments[0]) || !IsNumber(arguments[1])) return false;
    *static_cast<double*>(r_result) = kRoutine(Real(arguments[0]), Real(arguments[1]));
    return true;
}

// Statements (in Value, inout Target): the routine replaces a held copy of Target.
template <void (*kRoutine)(QVNumberRef, QVNumberRef*)>
bool Statement(QVValueRef const* arguments, QVValueRef* r_outs, void*, bool) {
    if (!IsNumber(arguments[0]) || !IsNumber(arguments[1])) return false;
    // The argument array keeps its own reference. The extra retain gives the routine one that it
    // can give up when it replaces target, and whatever target holds afterwards is handed on
    // through r_outs[1].
    auto target = static_cast<QVNumberRef>(QVValueRetain(arguments[1]));
    kRoutine(static_cast<QVNumberRef>(arguments[0]), &target);
    r_outs[1] = target;
    return true;
}

// Adding and subtracting numbers (in Value, inout Target) give a real: a target that its
// register alone holds takes it in place, else the routine makes a new number.
template <void (*kRoutine)(QVNumberRef, QVNumberRef*), double (*kReal)(double, double)>
bool RealStatement(QVValueRef const* arguments, QVValueRef* r_outs, void* r_result, bool in_place) {
    if (!IsNumber(arguments[0]) || !IsNumber(arguments[1])) return false;
    auto target = static_cast<QVNumberRef>(arguments[1]);
    // Overwriting changes the number object itself, so it is tried only when in_place says that
    // nobody else can see it. If the overwrite is refused, the ordinary statement below still does
    // the work.
    if (in_place &&
        QVNumberTryOverwriteWithReal(target, kReal(Real(arguments[1]), Real(arguments[0])))) {
        // The same object is returned as the new target, and the retain supplies the reference
        // that r_outs passes on.
        r_outs[1] = QVValueRetain(target);
        return true;
    }
    return Statement<kRoutine>(arguments, r_outs, r_result, in_place);
}

double Sum(double target, double value) {
    return target + value;
}

double Difference(double target, double value) {
    return target - value;
}

// Operators (in Left, in Right, out Value).
template <void (*kRoutine)(QVNumberRef, QVNumberRef, QVNumberRef*)>
bool Operator(QVValueRef const* arguments, QVValueRef* r_outs, void*, bool) {
    if (!IsNumber(arguments[0]) || !IsNumber(arguments[1])) return false;
    // Starts as null so that r_outs[2] never receives an indeterminate pointer if the routine sets
    // no value.
    QVNumberRef value = nullptr;
    kRoutine(static_cast<QVNumberRef>(arguments[0]), static_cast<QVNumberRef>(arguments[1]),
             &value);
    r_outs[2] = value;
    return true;
}

struct Entry {
    const char* module;
    const char* handler;
    QVScriptDirectRoutine routine;
    QVScriptLoopOperation operation;
};

// A row's template must fit its handler's parameter order, since the adapters address arguments by
// position. The plus, minus and times operators can be called directly but have no loop operation.
const Entry kEntries[] = {
    {"__builtin__", "RepeatUpToCondition", Condition<QVScriptBuiltinRepeatUpToCondition>,
     kQVScriptLoopOperationUpToCondition},
    {"__builtin__", "RepeatDownToCondition", Condition<QVScriptBuiltinRepeatDownToCondition>,
     kQVScriptLoopOperationDownToCondition},
    {"__builtin__", "RepeatUpToIterate", Iterate<QVScriptBuiltinRepeatUpToIterate>,
     kQVScriptLoopOperationUpToIterate},
    {"__builtin__", "RepeatDownToIterate", Iterate<QVScriptBuiltinRepeatDownToIterate>,
     kQVScriptLoopOperationDownToIterate},
    {"com.tessaly.arithmetic", "QVArithmeticExecAddNumberToNumber",
     RealStatement<QVArithmeticExecAddNumberToNumber, Sum>, kQVScriptLoopOperationAdd},
    {"com.tessaly.arithmetic", "QVArithmeticExecSubtractNumberFromNumber",
     RealStatement<QVArithmeticExecSubtractNumberFromNumber, Difference>,
     kQVScriptLoopOperationSubtract},
    {"com.tessaly.arithmetic", "QVArithmeticEvalNumberPlusNumber",
     Operator<QVArithmeticEvalNumberPlusNumber>, kQVScriptLoopOperationNone},
    {"com.tessaly.arithmetic", "QVArithmeticEvalNumberMinusNumber",
     Operator<QVArithmeticEvalNumberMinusNumber>, kQVScriptLoopOperationNone},
    {"com.tessaly.arithmetic", "QVArithmeticEvalNumberTimesNumber",
     Operator<QVArithmeticEvalNumberTimesNumber>, kQVScriptLoopOperationNone},
};

}  // namespace

QVScriptDirectRoutine QVScriptFindDirectRoutine(QVNameRef module, QVNameRef handler,
                                                QVScriptLoopOperation& r_operation) {
    // Set before the search, so a handler that isn't found reports no loop operation along with
    // the null routine.
    r_operation = kQVScriptLoopOperationNone;
    // Both names must match exactly, including case; the scan is linear and the first matching row
    // wins.
    for (const Entry& entry : kEntries)
        if (QVStringIsEqualToCString(QVNameGetString(module), entry.module,
                                     kQVStringCompareExact) &&
            QVStringIsEqualToCString(QVNameGetString(handler), entry.handler,
                                     kQVStringCompareExact)) {
            r_operation = entry.operation;
            return entry.routine;
        }
    return nullptr;
}
