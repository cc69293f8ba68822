// The functions about the engine's own names and the running handler: the command, function,
// property and constant names, the variable names, params, sysError, me and the target.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

// commandArguments with the index 0.
constexpr uint32_t kQVExecErrorCommandArgumentIndex = 862;

extern "C" {

// One name a line, in the keyword tables' order, every synonym its own line.
[[nodiscard]] bool QVEngineEvalCommandNames(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalFunctionNames(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalPropertyNames(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalConstantNames(QVExecContext& context, QVStringRef& r_text);
// The running handler's variable names (lines of comma lists), without or with its globals;
// empty outside a handler.
// The globals that hold a value, newest first, separated by commas.
[[nodiscard]] bool QVEngineEvalGlobalNames(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalLocalNames(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalVariableNames(QVExecContext& context, QVStringRef& r_text);
// The running handler's name and its parameters quoted: f("a","1") for a function, f "a","1"
// for any other handler; empty outside a handler.
[[nodiscard]] bool QVEngineEvalParams(QVExecContext& context, QVStringRef& r_text);
// The program name given at start-up (empty when none), and the start-up arguments: the whole
// array, or the one at the index (empty when absent); index 0 raises 862.
[[nodiscard]] bool QVEngineEvalCommandName(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalCommandArguments(QVExecContext& context, const uint32_t* index,
                                                QVValueRef& r_value);
// The last operating-system error code.
[[nodiscard]] bool QVEngineEvalSysError(QVExecContext& context, uint32_t& r_code);
// The abort key was pressed while aborting was not allowed, since the run began.
[[nodiscard]] bool QVEngineEvalInterrupt(QVExecContext& context, bool& r_value);
// "me": the text of the running object when it is a field or a button, else its name; empty
// without an object.
[[nodiscard]] bool QVEngineEvalMe(QVExecContext& context, QVStringRef& r_text);
// "the target": the name of the message target, empty when it is gone. The bare word gives a
// field target's text instead.
[[nodiscard]] bool QVEngineEvalTarget(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalTargetContents(QVExecContext& context, QVStringRef& r_text);

}  // extern "C"
