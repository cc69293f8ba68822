// The run-time side of get, put, return, value, param, paramCount and the result.
#include "engine/exec/engine_statements.h"

#include "engine/exec/messages.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/variable.h"
#include "foundation/string.h"

extern "C" {

void QVEngineExecGet(QVExecContext& context, QVExecValue& x_value) {
    // "it" holds its own name until something is stored into it.
    QVVariableReference* it = context.GetItVariable();
    if (it != nullptr) it->ClearLiteralMark();
    context.SetItToExecValue(x_value);
}

void QVEngineExecPutIntoMessage(QVExecContext& context, QVValueRef value, uint32_t kind) {
    if (!QVExecPutIntoMessageBox(context, kind, value)) context.Throw(kQVExecErrorMessageBox);
}

void QVEngineExecReturn(QVExecContext& context, QVValueRef value) {
    context.SetTheResultToValue(value);
}

void QVEngineExecReturnValue(QVExecContext& context, QVValueRef value) {
    context.SetReturnValue(value);
}

void QVEngineExecReturnError(QVExecContext& context, QVValueRef value) {
    context.SetReturnError(value);
}

bool QVEngineEvalValue(QVExecContext& context, QVStringRef text, QVValueRef& r_value) {
    if (QVStringIsEmpty(text)) {
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    if (context.EvalExpressionText(text, r_value)) return true;
    context.Throw(kQVExecErrorValue, text);
    return false;
}

bool QVEngineEvalParam(QVExecContext& context, int32_t index, QVValueRef& r_value) {
    QVHandler* handler = context.GetHandler();
    if (handler == nullptr || index < 0) {
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    if (handler->GetParameter(context, uint32_t(index), r_value)) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

int32_t QVEngineEvalParamCount(QVExecContext& context) {
    QVHandler* handler = context.GetHandler();
    return handler != nullptr ? handler->GetParameterCount() : 0;
}

bool QVEngineEvalResult(QVExecContext& context, QVValueRef& r_value) {
    if (gQVResultVariable == nullptr) {
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    if (gQVResultVariable->CopyValue(r_value)) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

}  // extern "C"
