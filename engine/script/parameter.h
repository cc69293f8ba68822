// One actual parameter of a handler call, or of a command that sends or calls something with
// arguments. At parse time it holds the argument expression; before a call the caller
// evaluates it into the parameter's value, or binds it to a container when the argument is
// passed by reference. Parameters form singly linked lists in argument order; code that calls
// handlers from outside a script fills them with values directly.
#pragma once

#include <cstdint>
#include <new>

#include "engine/script/exec_value.h"
#include "engine/script/parse_arena.h"
#include "foundation/string.h"
#include "foundation/value.h"

class QVTokenizer;
class QVExecContext;
class QVExpression;
class QVContainer;

// Parse and execution errors of parameters.
enum : uint32_t {
    kQVParseErrorBadParameter = 265,
    kQVExecErrorBadParameter = 380,
};

class QVParameter {
public:
    QVParameter() = default;
    // Deletes the argument expression and releases the value; never the next parameter or
    // the container.
    ~QVParameter();
    QVParameter(const QVParameter&) = delete;
    QVParameter& operator=(const QVParameter&) = delete;

    // Records the position, then parses one expression as the argument: 1, or 0 with parse
    // error 265 at the recorded position.
    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer);

    // The argument's value (the empty string without an argument expression); a failure
    // raises execution error 380.
    [[nodiscard]] bool EvalExpression(QVExecContext& context, QVExecValue& r_value);
    [[nodiscard]] bool EvalExpressionToValueRef(QVExecContext& context, QVValueRef& r_value);
    // The container the argument designates; false without an argument expression or when it
    // designates none. The caller owns the container.
    [[nodiscard]] bool EvalContainer(QVExecContext& context, QVContainer*& r_container);

    // The value, retained, replaces the old one; its kind follows the value's type.
    void SetValueRef(QVValueRef value);
    void SetValueRefInContext(QVExecContext& context, QVValueRef value);
    // Takes the execution value over: afterwards the source is empty. Inline, as every call
    // passes its arguments through it.
    void SetExecValue(QVExecValue& x_value) {
        QVExecValueRelease(value_);
        value_ = x_value;
        x_value = QVExecValueEmpty();
    }
    [[nodiscard]] bool SetExecValueCopy(QVExecContext& context, const QVExecValue& value);
    void SetReal(double number);
    void SetRectangle(QVRectangle rectangle);
    // The container is not owned: whoever made it destroys it.
    void SetContainer(QVContainer* container) { container_ = container; }
    QVContainer* GetContainer() const { return container_; }
    // Drops the binding (never touching the container's variable) and the value.
    void Clear() {
        container_ = nullptr;
        QVExecValueRelease(value_);
    }

    // Through the container when there is one, else a copy of the value; a value with no
    // reference to copy is read inline.
    [[nodiscard]] bool EvalValue(QVExecContext& context, QVExecValue& r_value) {
        if (container_ == nullptr &&
            (value_.kind > kQVExecValueKindNumberRef || value_.valueref_value == nullptr)) {
            r_value = value_;
            return true;
        }
        return EvalValueOutOfLine(context, r_value);
    }
    // The same as a value reference; the empty string when the parameter holds nothing.
    [[nodiscard]] bool CopyValue(QVExecContext& context, QVValueRef& r_value);
    // Converts the value in place to a value reference with the default settings and answers
    // it without a new reference.
    QVValueRef GetValueRefDefault();

    const QVExecValue& GetValue() const { return value_; }
    QVExpression* GetExpression() const { return expression_; }
    // The parameter takes the expression over.
    void SetExpression(QVExpression* expression);

    QV_PARSE_NODE_ALLOCATION(QVParameter)

    uint16_t line = 0;
    uint16_t column = 0;

private:
    [[nodiscard]] bool EvalValueOutOfLine(QVExecContext& context, QVExecValue& r_value);

    bool in_arena_ = QVParseNodeInArena(this);

public:
    QVParameter* next = nullptr;

private:
    QVExpression* expression_ = nullptr;
    QVContainer* container_ = nullptr;
    QVExecValue value_ = QVExecValueEmpty();
};

extern "C" {

// The number of parameters whose argument expression is rooted in a variable.
uint32_t QVParameterListCountVariables(QVParameter* first);
// Deletes every parameter of the list.
void QVParameterListDelete(QVParameter* first);
// Drops every parameter's value and binding.
void QVParameterListClearValues(QVParameter* first);

}  // extern "C"

// A parameter list of values or real numbers that callers outside a script build, deleted with
// the list.
class QVParameterList {
public:
    QVParameterList() = default;
    QVParameterList(const QVParameterList&) = delete;
    QVParameterList& operator=(const QVParameterList&) = delete;
    ~QVParameterList() { QVParameterListDelete(first_); }

    // False when memory runs out; none counts as the empty string.
    [[nodiscard]] bool AddValue(QVValueRef value) {
        QVParameter* parameter = Append();
        if (parameter == nullptr) return false;
        parameter->SetValueRef(value != nullptr ? value : kQVEmptyString);
        return true;
    }
    [[nodiscard]] bool AddNumber(int32_t number) {
        QVParameter* parameter = Append();
        if (parameter == nullptr) return false;
        parameter->SetReal(double(number));
        return true;
    }
    QVParameter* Get() const { return first_; }
    // Hands the parameters over; the list is empty afterwards.
    QVParameter* Take() {
        QVParameter* first = first_;
        first_ = nullptr;
        tail_ = &first_;
        return first;
    }

private:
    QVParameter* Append() {
        auto parameter = new (std::nothrow) QVParameter;
        if (parameter == nullptr) return nullptr;
        *tail_ = parameter;
        tail_ = &parameter->next;
        return parameter;
    }

    QVParameter* first_ = nullptr;
    QVParameter** tail_ = &first_;
};
