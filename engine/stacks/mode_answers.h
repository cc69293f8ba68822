// The standalone's answers to the mode questions that concern stacks, the default stack and
// the result; the rest are in engine/script/standalone_mode.h.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVStack;

extern "C" {

// True when the default stack's script handles "relaunch", with that stack's name.
bool QVModeShouldRelaunch(QVStringRef& r_name);
// The fatal start-up error: "Initialization Error" and the result's text, or "unknown
// reason" when the result holds none.
[[nodiscard]] bool QVModeGetStartupErrorText(QVStringRef& r_caption, QVStringRef& r_text);
// Saving the standalone's own main stack (the first main stack, when the embedded project
// brought it) is refused: 2 with "can't save into standalone" in the result; 0 lets the save
// go on.
[[nodiscard]] uint32_t QVModeRefuseSaveIntoStandalone(QVStack* stack);
// The display rebuilds its cursors.
void QVModeResetCursors(void);
// The window that owns system dialogs: the default stack's, else the top stack's.
void* QVDialogGetParentWindow(void);
// Stack-body loading, rectangle changes, window take-overs and the tool tip: nothing to do.
void QVModeStackBodyLoading(QVStack* stack);
void QVModeStackRectChanging(QVStack* stack);
void QVModeWindowTakenOver(QVStack* stack, QVStack* from);
void QVModeTooltipShown(QVStack* tooltip);
void QVModeTooltipClosing(QVStack* tooltip);

}  // extern "C"
