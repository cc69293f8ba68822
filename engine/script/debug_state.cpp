/*
 * Defines the globals the debugger shares, all zeroed at start, and a reset that clears two flags
 * and the error suppression count but not these globals.
 */
#include "engine/script/debug_state.h"

#include "engine/platform/display.h"

#include "engine/script/error_list.h"
#include "engine/script/handler.h"

extern "C" {

QVExecContextStack gQVExecContextStack = {};
bool gQVDebugAbort = false;
bool gQVDebugContinue = false;
QVObjectHandle* gQVDebugObject = nullptr;
QVObjectHandle* gQVTraceTarget = nullptr;

void QVResetExecutionGlobals(void) {
    gQVExitAll = false;
    gQVInterruptPending = false;
    gQVSuppressErrors = 0;
}

}  // extern "C"
