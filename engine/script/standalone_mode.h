// What this program answers about the mode it runs in: a standalone runtime with real windows.
// The answers that need no stack live here, below every layer that asks them; the stack-side
// answers are in engine/stacks/mode_answers.h.
#pragma once

#include <cstdint>

#include "foundation/name.h"
#include "foundation/string.h"

class QVExecContext;
class QVExpression;
class QVStatement;

extern "C" {

// "command line" without user interface, else "helper application" with file and process
// access off, else "standalone application".
QVNameRef QVModeGetEnvironment(void);
// The special folder "resources": the engine's own folder.
[[nodiscard]] bool QVModeGetResourcesFolder(QVStringRef& r_folder);
// Engine start: the "$0", "$1", ... and "$#" globals are made, stack files named on the
// command line are not opened, the command line is kept for the properties that report it and
// environment variables become "$" globals.
[[nodiscard]] bool QVModeMakesArgumentGlobals(void);
[[nodiscard]] bool QVModeOpensCommandLineStacks(void);
[[nodiscard]] bool QVModeKeepsCommandArguments(void);
[[nodiscard]] bool QVModeLoadsEnvironment(void);
// The program entry's hook: nothing.
void QVModeWinMainHook(void);
// A stack file's second byte means nothing to a standalone.
[[nodiscard]] bool QVModeReadsStackFileExtras(void);
// Window messages feed the security library's random pool.
[[nodiscard]] bool QVModeFeedsRandomPool(void);
[[nodiscard]] bool QVModeHasPlatformWindows(void);
// Opening a stack modal runs the engine's own wait until it closes; its end needs nothing.
[[nodiscard]] bool QVModeRunsModalLoops(void);
void QVModeModalLoopEnded(void);
// Unhandled messages of a stack follow its ordinary path.
[[nodiscard]] bool QVModePassesToOwnerStack(void);
// No host is exempt from secure mode.
[[nodiscard]] bool QVModeIsHostAllowed(QVStringRef host);
// The process is made DPI-aware when the program's manifest says "dpiAware" is "true".
[[nodiscard]] bool QVModeIsDpiAware(void);
[[nodiscard]] bool QVModeSetsDpiAwareness(void);
// Whether a script set on the object of that id is compiled at once: for every object with an
// id.
[[nodiscard]] bool QVModeCompilesScriptOnSet(uint32_t object_id);
// The factories' last resort for ids they do not know: none.
QVStatement* QVModeCreateStatement(uint32_t id);
QVExpression* QVModeCreateFunction(uint32_t id);
// The debugger form of "debugdo": a standalone has no debugger, so execution error 702 at line
// 0, column 0 and the error status (0).
uint32_t QVModeDebugDo(QVExecContext& context, QVStringRef script, uint32_t line,
                       uint32_t position);
// The display's wait turns, window and menu changes and engine close: nothing to do.
void QVModeWaitHook(void);
void QVModeWindowRectApplied(void);
void QVModeMenuStackOpened(void);
void QVModeMenuStackClosed(void);
void QVModeEngineClosing(void);
// The system dialogs' hooks produce no value: false.
[[nodiscard]] bool QVModeFileDialog(QVStringRef& r_value);
[[nodiscard]] bool QVModeFolderDialog(QVStringRef& r_value);
[[nodiscard]] bool QVModePrintDialog(QVStringRef& r_value);
[[nodiscard]] bool QVModePageSetupDialog(QVStringRef& r_value);

}  // extern "C"
