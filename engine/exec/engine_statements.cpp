// The run-time side of get, put, return, value, param, paramCount and the result.
#include "engine/exec/engine_statements.h"

#include "engine/exec/digests.h"
#include "engine/exec/messages.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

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

bool QVEngineEvalRandomUuid(QVExecContext& context, QVStringRef& r_text) {
    QVUuid uuid;
    if (!QVUuidGenerateRandom(uuid)) {
        context.Throw(kQVExecErrorUuidRandom);
        return false;
    }
    if (QVUuidFormat(uuid, r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVUuidNamed(QVExecContext& context, QVStringRef name_space, QVStringRef name, bool md5,
                 QVStringRef& r_text) {
    QVUuid space;
    if (!QVUuidParse(name_space, space)) {
        context.Throw(kQVExecErrorUuidNamespace);
        return false;
    }
    char* chars;
    uint32_t count;
    if (!QVStringConvertToNative(name, chars, count)) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    QVUuid uuid;
    (md5 ? QVUuidGenerateMd5 : QVUuidGenerateSha1)(space, chars, count, uuid);
    QVMemoryDeallocate(chars);
    if (QVUuidFormat(uuid, r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVEngineEvalMD5Uuid(QVExecContext& context, QVStringRef name_space, QVStringRef name,
                         QVStringRef& r_text) {
    return QVUuidNamed(context, name_space, name, true, r_text);
}

bool QVEngineEvalSHA1Uuid(QVExecContext& context, QVStringRef name_space, QVStringRef name,
                          QVStringRef& r_text) {
    return QVUuidNamed(context, name_space, name, false, r_text);
}

bool QVEngineEvalUuid(QVExecContext& context, QVStringRef kind, QVStringRef name_space,
                      QVStringRef name, QVStringRef& r_text) {
    bool named = name_space != nullptr && name != nullptr;
    if (kind == nullptr ||
        QVStringIsEqualToNativeChars(kind, "random", 6, kQVStringCompareCaseless)) {
        if (name_space != nullptr || name != nullptr) {
            context.Throw(kQVExecErrorUuidArguments);
            return false;
        }
        return QVEngineEvalRandomUuid(context, r_text);
    }
    bool md5 = QVStringIsEqualToNativeChars(kind, "md5", 3, kQVStringCompareCaseless);
    if (!md5 && !QVStringIsEqualToNativeChars(kind, "sha1", 4, kQVStringCompareCaseless)) {
        context.Throw(kQVExecErrorUuidKind);
        return false;
    }
    if (!named) {
        context.Throw(kQVExecErrorUuidArguments);
        return false;
    }
    return md5 ? QVEngineEvalMD5Uuid(context, name_space, name, r_text)
               : QVEngineEvalSHA1Uuid(context, name_space, name, r_text);
}

}  // extern "C"
