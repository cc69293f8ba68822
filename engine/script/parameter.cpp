// Actual parameters of handler calls: parsing, evaluating, binding and lists.
#include "engine/script/parameter.h"

#include <new>

#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/tokenizer.h"
#include "foundation/string.h"

// Carries one argument from parsing to the call. Parse stores the expression, the Eval methods
// named for it compute a result without storing it here, and the setters put a value in value_ for
// EvalValue, CopyValue and GetValueRefDefault to read. The expression and value are owned, while
// the container is borrowed. A bound container wins over the value in EvalValue and CopyValue, but
// GetValueRefDefault looks at the value alone.
QVParameter::~QVParameter() {
    delete expression_;
    QVExecValueRelease(value_);
}

void QVParameter::SetExpression(QVExpression* expression) {
    delete expression_;
    expression_ = expression;
}

uint32_t QVParameter::Parse(QVTokenizer& tokenizer) {
    // Taken before parsing moves the tokenizer on, so that an error points at the start of the
    // argument.
    tokenizer.GetRecordedPosition(line, column);
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(false, false, expression) != kQVTokenStatusToken) {
        // A failed parse may have left part of an expression; an expression set earlier stays in
        // place.
        delete expression;
        gQVParseErrors->AddWithHint(kQVParseErrorBadParameter, line, column, nullptr);
        return 0;
    }
    SetExpression(expression);
    return 1;
}

bool QVParameter::EvalExpression(QVExecContext& context, QVExecValue& r_value) {
    if (expression_ == nullptr) {
        r_value = QVExecValueEmptyText();
        return true;
    }
    return context.EvalExpr(expression_, kQVExecErrorBadParameter, r_value);
}

bool QVParameter::EvalExpressionToValueRef(QVExecContext& context, QVValueRef& r_value) {
    if (expression_ == nullptr) {
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    return context.EvalExprAsValueRef(expression_, kQVExecErrorBadParameter, r_value);
}

bool QVParameter::EvalContainer(QVExecContext& context, QVContainer*& r_container) {
    if (expression_ == nullptr) return false;
    auto container = new (std::nothrow) QVContainer;
    if (container == nullptr) return false;
    // r_container is written only on success, so after a failure the caller has nothing to delete.
    if (!expression_->EvalContainer(context, *container)) {
        delete container;
        return false;
    }
    r_container = container;
    return true;
}

void QVParameter::SetValueRef(QVValueRef value) {
    // Retained before the old value is released, as both may be the same reference and the release
    // could be its last.
    QVValueRetain(value);
    QVExecValueRelease(value_);
    QVExecValueAdoptValueRef(value_, value);
}

void QVParameter::SetValueRefInContext(QVExecContext&, QVValueRef value) {
    SetValueRef(value);
}

bool QVParameter::SetExecValueCopy(QVExecContext&, const QVExecValue& value) {
    QVExecValue copy;
    // Copying first keeps the old value when the copy fails, and lets the source be this
    // parameter's own value.
    if (!QVExecValueCopy(value, copy)) return false;
    QVExecValueRelease(value_);
    value_ = copy;
    return true;
}

void QVParameter::SetReal(double number) {
    QVExecValueRelease(value_);
    value_.double_value = number;
    value_.kind = kQVExecValueKindDouble;
}

void QVParameter::SetRectangle(QVRectangle rectangle) {
    QVExecValueRelease(value_);
    // Zeroed first so that no bits of the old value remain beside the rectangle.
    value_.bits = 0;
    value_.rectangle_value = rectangle;
    value_.kind = kQVExecValueKindRectangle;
}

bool QVParameter::EvalValueOutOfLine(QVExecContext& context, QVExecValue& r_value) {
    // The inline EvalValue comes here only for a bound container or a value holding a non-null
    // reference.
    if (container_ != nullptr) return container_->EvalValue(context, r_value);
    if (!QVExecValueCopy(value_, r_value)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    return true;
}

bool QVParameter::CopyValue(QVExecContext& context, QVValueRef& r_value) {
    if (container_ != nullptr) return container_->CopyValue(context, r_value);
    if (value_.kind == kQVExecValueKindNone) {
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    // The conversion works on a copy, so the parameter's value keeps its kind for later reads.
    QVExecValue copy;
    if (!QVExecValueCopy(value_, copy)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    return context.ExecValueToValueRef(copy, r_value);
}

QVValueRef QVParameter::GetValueRefDefault() {
    // Relies on the kinds between these two being contiguous and all keeping their reference in
    // valueref_value.
    if (value_.kind >= kQVExecValueKindValueRef && value_.kind <= kQVExecValueKindNumberRef)
        return value_.valueref_value;
    if (value_.kind == kQVExecValueKindNone) return kQVEmptyString;
    // A fresh context carries exactly the default settings.
    QVExecContext defaults;
    QVValueRef value;
    if (!defaults.ExecValueToValueRef(value_, value)) {
        // After a failed conversion the old value is gone, and the parameter holds the empty one.
        value_ = QVExecValueEmpty();
        return kQVEmptyString;
    }
    // The parameter keeps the reference, so the answer lasts only until the value is replaced or
    // cleared. A real number is converted once; the next call finds a reference and returns it at
    // the top.
    QVExecValueAdoptValueRef(value_, value);
    return value;
}

extern "C" {

uint32_t QVParameterListCountVariables(QVParameter* first) {
    uint32_t count = 0;
    for (QVParameter* p = first; p != nullptr; p = p->next)
        if (p->GetExpression() != nullptr && p->GetExpression()->GetRootVariable() != nullptr)
            ++count;
    return count;
}

void QVParameterListDelete(QVParameter* first) {
    while (first != nullptr) {
        // Read before the delete, which ends the parameter's life and its link.
        QVParameter* next = first->next;
        delete first;
        first = next;
    }
}

void QVParameterListClearValues(QVParameter* first) {
    // Expressions and links stay, so the same list can be evaluated again for another call.
    for (QVParameter* p = first; p != nullptr; p = p->next)
        p->Clear();
}

}  // extern "C"
