// The script-facing side of the debugger and the development environment: the contexts that
// scripts see, running text in another context ("do" in the caller, "debugdo"), failed
// assertions and the request to edit a script; and the forms of "do" and "include" that this
// run mode refuses.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;
class QVObject;

// Execution errors raised here.
enum : uint32_t {
    kQVExecErrorDebugLocked = 564,
    kQVExecErrorDoAsForbidden = 697,
    kQVExecErrorDoInBrowser = 702,
    kQVExecErrorIncludeNotAvailable = 732,
    kQVExecErrorIncludePath = 733,
    kQVExecErrorRequireNotAvailable = 735,
    kQVExecErrorNoCaller = 778,
};

// The modes of assert: plain, "true", "false", "success" and "failure".
enum : uint32_t {
    kQVAssertPlain = 0,
    kQVAssertTrue = 1,
    kQVAssertFalse = 2,
    kQVAssertSuccess = 3,
    kQVAssertFailure = 4,
};

// No context selected.
constexpr uint16_t kQVNoDebugContext = 65535;

extern "C" {

// The selected entry of the execution-context stack, kQVNoDebugContext for none.
extern uint16_t gQVDebugContextIndex;

// "debugContext": the selected context's long id, handler and line ("<protected>" and 0 in a
// locked stack), empty for none; set by number (1 the first) or by "long id,line".
[[nodiscard]] bool QVExecGetDebugContext(QVExecContext& context, QVStringRef& r_text);
void QVExecSetDebugContext(QVExecContext& context, QVStringRef text);
// "executionContexts": a line a context, the first one first; empty when it fails.
[[nodiscard]] bool QVExecGetExecutionContexts(QVExecContext& context, QVStringRef& r_text);

// Runs the text as statements of the selected context (the last when none is selected);
// 564 when its stack is locked.
void QVExecDebugDo(QVExecContext& context, QVStringRef text, uint16_t line, uint16_t column);
// Runs the text as statements of the handler that called the running one; 778 without one.
void QVExecDoInCaller(QVExecContext& context, QVStringRef text, uint16_t line, uint16_t column);
// The browser form: 702 at line 0, column 0.
void QVExecDoInBrowser(QVExecContext& context);
// Another script language: 697 when secure mode forbids it; no language is installed here.
void QVScriptingExecDoAs(QVExecContext& context, QVStringRef text, QVStringRef language);
[[nodiscard]] bool QVScriptingEvalAlternateLanguages(QVExecContext& context, QVStringRef& r_text);

// After an assert evaluated its expression: whether evaluating worked and the value was
// "true". A failed assertion clears the execution errors and sends "assertError" (handler,
// line, column, long id) to the running object.
void QVExecAssertFailed(QVExecContext& context, uint32_t kind, bool evaluated, bool value);
// "editScript" with the object's long id (and the position when given) to the current card of
// the object's stack, lockMessages cleared for the send.
void QVExecEditScript(QVExecContext& context, QVObject* object, QVStringRef position);

// Script files are included only by a server: 732 for include, 735 for require.
void QVExecInclude(QVExecContext& context, bool require);

}  // extern "C"
