// The node table of the function factory, generated from engine/syntax/functions.txt by
// scripts/gen-function-table: for each function id its form, parse code, arguments with their
// kinds and execution codes in evaluation order, result kind and the call of its routine.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/expression.h"
#include "foundation/value.h"

struct QVObjectRef;

// How a node of the row parses; each form has a node class of its own (functions.h).
enum QVFunctionForm : uint8_t {
    kQVFunctionFormNone,
    kQVFunctionFormOne,
    kQVFunctionFormTwo,
    kQVFunctionFormThree,
    kQVFunctionFormTwoThree,
    kQVFunctionFormFourFive,
    kQVFunctionFormSix,
    kQVFunctionFormOneTwo,
    kQVFunctionFormOptional,
    kQVFunctionFormOptionalOf,
    kQVFunctionFormOptionalOne,
    kQVFunctionFormStatistics,
    kQVFunctionFormList,
    kQVFunctionFormListNonEmpty,
    kQVFunctionFormFormat,
    kQVFunctionFormMatch,
    kQVFunctionFormObject,
    kQVFunctionFormObjectOptional,
    kQVFunctionFormOffset,
    kQVFunctionFormMe,
    kQVFunctionFormTarget,
    kQVFunctionFormKeys,
    kQVFunctionFormValue,
    kQVFunctionFormSelectedButton,
    kQVFunctionFormIntersect,
    kQVFunctionFormWithin,
    kQVFunctionFormMeasureText,
    kQVFunctionFormFiles,
    kQVFunctionFormUuid,
    kQVFunctionFormBinary,
};

// What an argument is evaluated as. The kinds after kQVFunctionArgumentObjectPart are
// evaluated by the nodes of their functions.
enum QVFunctionArgumentKind : uint8_t {
    kQVFunctionArgumentAny,
    kQVFunctionArgumentString,
    kQVFunctionArgumentNonEmptyString,
    kQVFunctionArgumentName,
    kQVFunctionArgumentData,
    kQVFunctionArgumentArray,
    kQVFunctionArgumentArrayOrEmpty,
    kQVFunctionArgumentUInt,
    kQVFunctionArgumentNonEmptyUInt,
    kQVFunctionArgumentInt,
    kQVFunctionArgumentBool,
    kQVFunctionArgumentDouble,
    kQVFunctionArgumentPoint,
    kQVFunctionArgumentColor,
    kQVFunctionArgumentObject,
    kQVFunctionArgumentObjectPart,
    kQVFunctionArgumentNumbers,
    kQVFunctionArgumentValues,
    kQVFunctionArgumentContainers,
    kQVFunctionArgumentContainer,
    kQVFunctionArgumentSubject,
    kQVFunctionArgumentReference,
    kQVFunctionArgumentUnused,
};

constexpr uint32_t kQVFunctionArgumentLimit = 6;

struct QVFunctionArgument {
    uint8_t position;  // from 0, in the written order
    uint8_t kind;
    uint16_t code;  // the execution error of a failure
    bool optional;
    const char* default_text;  // the default of an absent text argument, or none
    double default_number;     // the default of an absent number argument with a default
};

// The evaluated arguments of one call, by written position; released when it goes.
class QVFunctionArguments {
public:
    QVFunctionArguments();
    ~QVFunctionArguments();
    QVFunctionArguments(const QVFunctionArguments&) = delete;
    QVFunctionArguments& operator=(const QVFunctionArguments&) = delete;

    double Double(uint32_t i) const { return values[i].double_value; }
    const double* OptionalDouble(uint32_t i) const {
        return present[i] ? &values[i].double_value : nullptr;
    }
    uint32_t UInt(uint32_t i) const { return values[i].uint_value; }
    const uint32_t* OptionalUInt(uint32_t i) const {
        return present[i] ? &values[i].uint_value : nullptr;
    }
    int32_t Int(uint32_t i) const { return values[i].int_value; }
    const int32_t* OptionalInt(uint32_t i) const {
        return present[i] ? &values[i].int_value : nullptr;
    }
    [[nodiscard]] bool Bool(uint32_t i) const { return values[i].bool_value; }
    QVPoint Point(uint32_t i) const { return values[i].point_value; }
    QVColor Color(uint32_t i) const { return values[i].color_value; }
    // References stay the arguments'; none for an absent argument.
    QVValueRef Value(uint32_t i) const { return values[i].valueref_value; }
    QVStringRef String(uint32_t i) const { return values[i].stringref_value; }
    QVNameRef Name(uint32_t i) const { return values[i].nameref_value; }
    QVDataRef Data(uint32_t i) const { return values[i].dataref_value; }
    QVArrayRef Array(uint32_t i) const { return values[i].arrayref_value; }
    const QVObjectRef* Object(uint32_t i) const { return objects[i]; }
    // A container argument's own expression (a variable to store into), none when absent.
    QVExpression* Expression(uint32_t i) const { return expressions[i]; }
    const double* Numbers() const { return numbers; }
    uint32_t NumberCount() const { return number_count; }

    QVExecValue values[kQVFunctionArgumentLimit];
    QVObjectRef* objects[kQVFunctionArgumentLimit] = {};  // new, for object arguments
    QVExpression* expressions[kQVFunctionArgumentLimit] = {};
    bool present[kQVFunctionArgumentLimit] = {};
    double* numbers = nullptr;  // QVMemoryAllocate
    uint32_t number_count = 0;
};

using QVFunctionCall = void (*)(QVExecContext& context, QVFunctionArguments& arguments,
                                QVExecValue& r_value);

struct QVFunctionRow {
    uint16_t id;
    uint8_t form;
    uint32_t mode;        // the flag or chunk kind of ids that share a class
    uint16_t parse_code;  // added after a failed form; 0 for none
    bool code_at_node;    // at the node's position rather than at the failing token
    uint32_t result_kind;
    const char* name;
    const QVFunctionArgument* arguments;  // in evaluation order
    uint8_t argument_count;
    QVFunctionCall call;  // none while the routine is not built
};

extern "C" {

// The row of a function id; none for ids that get no node.
const QVFunctionRow* QVFunctionRowLookup(uint16_t id);
// The rows in id order, for walking the table; none past the last.
const QVFunctionRow* QVFunctionRowAt(uint16_t index);

}  // extern "C"

// ---- Calling a routine (used by the generated table) ----------------------------------------

template <uint32_t kKind>
struct QVFunctionResult;

template <uint32_t kKind, typename T>
struct QVFunctionScalarResult {
    using Type = T;
    static void Store(QVExecValue& r_value, T value) {
        r_value.bits = 0;
        if constexpr (std::is_same_v<T, double>) r_value.double_value = value;
        if constexpr (std::is_same_v<T, uint32_t>) r_value.uint_value = value;
        if constexpr (std::is_same_v<T, int32_t>) r_value.int_value = value;
        if constexpr (std::is_same_v<T, bool>) r_value.bool_value = value;
        if constexpr (std::is_same_v<T, QVPoint>) r_value.point_value = value;
        if constexpr (std::is_same_v<T, QVColor>) r_value.color_value = value;
        r_value.kind = kKind;
    }
    static void Discard(T) {}
    [[nodiscard]] static bool Missing(T) { return false; }
};

template <uint32_t kKind, typename T>
struct QVFunctionReferenceResult {
    using Type = T;
    static void Store(QVExecValue& r_value, T value) {
        if constexpr (kKind == kQVExecValueKindValueRef) {
            QVExecValueAdoptValueRef(r_value, value);
        } else {
            r_value.bits = 0;
            r_value.valueref_value = value;
            r_value.kind = kKind;
        }
    }
    static void Discard(T value) {
        if (value != nullptr) QVValueRelease(value);
    }
    // A typed result that is no value at all.
    [[nodiscard]] static bool Missing(T value) {
        return kKind != kQVExecValueKindValueRef && value == nullptr;
    }
};

template <>
struct QVFunctionResult<kQVExecValueKindDouble>
    : QVFunctionScalarResult<kQVExecValueKindDouble, double> {};
template <>
struct QVFunctionResult<kQVExecValueKindUInt>
    : QVFunctionScalarResult<kQVExecValueKindUInt, uint32_t> {};
template <>
struct QVFunctionResult<kQVExecValueKindInt>
    : QVFunctionScalarResult<kQVExecValueKindInt, int32_t> {};
template <>
struct QVFunctionResult<kQVExecValueKindBool> : QVFunctionScalarResult<kQVExecValueKindBool, bool> {
};
template <>
struct QVFunctionResult<kQVExecValueKindPoint>
    : QVFunctionScalarResult<kQVExecValueKindPoint, QVPoint> {};
template <>
struct QVFunctionResult<kQVExecValueKindColor>
    : QVFunctionScalarResult<kQVExecValueKindColor, QVColor> {};
template <>
struct QVFunctionResult<kQVExecValueKindValueRef>
    : QVFunctionReferenceResult<kQVExecValueKindValueRef, QVValueRef> {};
template <>
struct QVFunctionResult<kQVExecValueKindStringRef>
    : QVFunctionReferenceResult<kQVExecValueKindStringRef, QVStringRef> {};
template <>
struct QVFunctionResult<kQVExecValueKindNameRef>
    : QVFunctionReferenceResult<kQVExecValueKindNameRef, QVNameRef> {};
template <>
struct QVFunctionResult<kQVExecValueKindDataRef>
    : QVFunctionReferenceResult<kQVExecValueKindDataRef, QVDataRef> {};
template <>
struct QVFunctionResult<kQVExecValueKindArrayRef>
    : QVFunctionReferenceResult<kQVExecValueKindArrayRef, QVArrayRef> {};

// Calls the routine with the context and the arguments, taking its result from a last
// out-parameter or from its answer, and stores the result unless the context then shows a
// failure.
template <uint32_t kKind, typename Routine, typename... Arguments>
void QVFunctionInvoke(Routine routine, QVExecContext& context, QVExecValue& r_value,
                      Arguments... arguments) {
    using Result = QVFunctionResult<kKind>;
    typename Result::Type result{};
    if constexpr (std::is_invocable_v<Routine, QVExecContext&, Arguments...,
                                      typename Result::Type&>)
        routine(context, arguments..., result);
    else
        result = routine(context, arguments...);
    if (context.HasError() || Result::Missing(result)) {
        Result::Discard(result);
        // A routine that made no value ran out of memory without saying so.
        if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
        return;
    }
    Result::Store(r_value, result);
}
