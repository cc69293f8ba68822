// The run-time side of the core statements and of the functions about the running handler:
// get, put, return, the value function, param, paramCount and the result.
#pragma once

#include <cstdint>

#include "engine/script/exec_value.h"
#include "foundation/value.h"

class QVExecContext;
class QVExpression;

// Execution errors raised here.
enum : uint32_t {
    kQVExecErrorMessageBox = 467,
    kQVExecErrorValue = 618,
    kQVExecErrorUuidArguments = 784,
    kQVExecErrorUuidKind = 785,
};

extern "C" {

// Puts the execution value (consumed) into "it".
void QVEngineExecGet(QVExecContext& context, QVExecValue& x_value);
// Into the message box with its output kind (1 into, 2 after, 3 before, 4 a plain put).
void QVEngineExecPutIntoMessage(QVExecContext& context, QVValueRef value, uint32_t kind);

// The value becomes "the result": plainly (mode 0), as the handler's value (mode 1) or as an
// error that empties the caller's value (mode 2).
void QVEngineExecReturn(QVExecContext& context, QVValueRef value);
void QVEngineExecReturnValue(QVExecContext& context, QVValueRef value);
void QVEngineExecReturnError(QVExecContext& context, QVValueRef value);

// The text evaluated as one expression in the running context; empty text gives empty.
// A failure raises 618 with the text as hint.
[[nodiscard]] bool QVEngineEvalValue(QVExecContext& context, QVStringRef text, QVValueRef& r_value);
// A copy of parameter n of the running handler (0 its name, beyond the count empty).
[[nodiscard]] bool QVEngineEvalParam(QVExecContext& context, int32_t index, QVValueRef& r_value);
// The number of parameters passed, 0 outside a handler.
int32_t QVEngineEvalParamCount(QVExecContext& context);
// A copy of the result variable's value.
[[nodiscard]] bool QVEngineEvalResult(QVExecContext& context, QVValueRef& r_value);

// UUID text: random (version 4, 789 without random bytes) or name-based from a namespace in
// UUID text (787 otherwise) and a name digested as native text (versions 3 and 5).
[[nodiscard]] bool QVEngineEvalRandomUuid(QVExecContext& context, QVStringRef& r_text);
// The name-based UUID of the name in the namespace: MD5 (version 3) or SHA-1 (version 5).
[[nodiscard]] bool QVUuidNamed(QVExecContext& context, QVStringRef name_space, QVStringRef name,
                               bool md5, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalMD5Uuid(QVExecContext& context, QVStringRef name_space,
                                       QVStringRef name, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalSHA1Uuid(QVExecContext& context, QVStringRef name_space,
                                        QVStringRef name, QVStringRef& r_text);
// "uuid"([kind [, namespace, name]]): no kind or "random", "md5" or "sha1"; 784 for missing
// or extra arguments, 785 for another kind.
[[nodiscard]] bool QVEngineEvalUuid(QVExecContext& context, QVStringRef kind,
                                    QVStringRef name_space, QVStringRef name, QVStringRef& r_text);

}  // extern "C"
