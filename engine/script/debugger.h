// The engine's side of a debugger written as a script: the state the trace properties read and
// write (tracing, the trace-until depth, breakpoints, watched variables), the per-statement
// check, and the messages sent to the running object ("trace", "traceBreak", "traceError",
// "traceDone", "updateVariable", "msgchanged") with the modal wait that follows a handled one.
// The messages themselves, the waits and the execution globals belong to the object model and
// the display: the debugger reaches them through the script host.
#pragma once

#include <cstdint>

#include "engine/script/debug_state.h"
#include "foundation/value.h"

class QVExecContext;
class QVObject;
class QVObjectHandle;
class QVParameter;
class QVParentScriptUse;

// One breakpoint: a line of an object's script with an optional condition the debugger
// evaluates. A cleared entry keeps its place with line 0 and no object.
struct QVBreakpoint {
    QVObjectHandle* object;  // retained
    uint32_t line;
    QVStringRef condition;  // retained, may be empty
};

// One watched variable of the debugger; object and handler name may be missing.
struct QVWatchedVariable {
    QVObjectHandle* object;  // retained or none
    QVNameRef handler_name;
    QVNameRef variable_name;
    QVStringRef condition;
};

extern "C" {

// Statements are traced.
extern uint8_t gQVTracing;
// Trace only while the debug context stack has this depth; 65535 traces at any depth.
extern uint32_t gQVTraceUntil;
// Stored for the debugger and read back unchanged.
extern uint16_t gQVTraceDelay;
// The debugger's stack ("tracestack"): tracing switches on again after a handled debugger
// message while it exists.
extern QVObjectHandle* gQVTraceStack;
// The stack whose window is recorded while a debugger message is handled.
extern QVObjectHandle* gQVTraceWindow;
// A "traceError" is being handled.
extern uint8_t gQVInTraceError;

extern QVBreakpoint* gQVBreakpoints;
extern uint16_t gQVBreakpointCount;
extern QVWatchedVariable* gQVWatchedVariables;
extern uint16_t gQVWatchedVariableCount;

// Observers for hosts that show the message box themselves (scriptrun prints it); when set it
// is told the text after an unhandled "msgchanged" in place of the message box.
extern void (*gQVMessageBoxObserver)(QVExecContext& context, QVStringRef text);

// Whether a failing statement is offered to the debugger: tracing or breakpoints, no "try"
// running, error dialogs not locked.
[[nodiscard]] bool QVDebuggerTakesErrors(void);

// "traceDone", through the debugger's sender.
[[nodiscard]] uint32_t QVSendTraceDone(QVExecContext& context);

// Every list freed, every handle released and every setting back to its start value (engine
// close).
void QVDebuggerReset(void);

// The breakpoint list as text: "long id,line[,condition]" lines for the live objects.
[[nodiscard]] bool QVGetBreakpoints(QVStringRef& r_text);
// With an object: its entries and those of gone objects are cleared in place; without one the
// list is freed.
void QVClearBreakpoints(QVObject* object);
// The watch list as "long id,handler,variable,condition" lines.
[[nodiscard]] bool QVGetWatchedVariables(QVStringRef& r_text);
void QVClearWatchedVariables(void);

// Splits a breakpoint line at the first comma outside double quotes into the object
// reference and the rest, then the rest at its next comma into the line number and the
// condition (which may hold commas). False without a comma outside quotes.
[[nodiscard]] bool QVDebuggerSplitBreakpointLine(QVStringRef line, QVStringRef& r_reference,
                                                 QVStringRef& r_number, QVStringRef& r_condition);

}  // extern "C"

// Tracing is on or a breakpoint is set: the per-statement check of the debugger runs.
[[nodiscard]] inline bool QVDebuggerIsActive() {
    return gQVTracing != 0 || gQVBreakpointCount != 0;
}
