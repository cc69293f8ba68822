// Stand-ins for the parts of other subsystems, and of this one, that the execution context,
// the variables and the conversions call but that are not built yet: behaviour uses, the
// debugger and the path services. Each answers what the missing part
// would answer when it has nothing to offer (not found, not handled, a failure), never a success it
// did not earn, and its definition carries the marker "STAND-IN(subsystem)" naming what replaces
// it (docs/design.md). A part built above the script core (behaviours, the debugger, the display)
// takes over its stand-in through a table of engine/script/layer_calls.h, never by an include from
// here; one built below it (the platform layer's path services) replaces the declaration.
#pragma once

#include <cstdint>

#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/geometry.h"
#include "engine/script/handler.h"
#include "foundation/value.h"

class QVContainer;
class QVExecContext;
class QVExpression;
class QVObjectHandle;
class QVVariable;
class QVVariableReference;

// One watched variable of the debugger; any field may be missing.
struct QVWatchedVariable {
    QVObjectHandle* object;
    QVNameRef handler_name;
    QVNameRef variable_name;
    QVStringRef condition;
};

extern "C" {

// The debugger's watch list, in order. Empty until the debugger sets it.
extern const QVWatchedVariable* gQVWatchedVariables;
extern uint16_t gQVWatchedVariableCount;

// Whether a failing statement is offered to the debugger: tracing or breakpoints, no "try"
// running, error dialogs not locked. No debugger exists: false.
bool QVDebuggerTakesErrors(void);

// The debugger's tracing flag and breakpoint count, which the statement runners test before
// every statement. No debugger exists to set them.
extern uint8_t gQVTracing;
extern uint16_t gQVBreakpointCount;

// Observers of the reports the debugger would send as "updateVariable" and "msgchanged";
// unset, a report goes nowhere.
extern void (*gQVWatchReportObserver)(QVExecContext& context, QVNameRef name, QVValueRef value);
extern void (*gQVMessageBoxObserver)(QVExecContext& context, QVStringRef text);

}  // extern "C"

// Tracing is on or a breakpoint is set: the per-statement check of the debugger runs.
inline bool QVDebuggerIsActive() {
    return gQVTracing != 0 || gQVBreakpointCount != 0;
}
