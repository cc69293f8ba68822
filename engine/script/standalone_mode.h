// What this program answers about the mode it runs in: a standalone runtime with real windows.
#pragma once

#include <cstdint>

#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {

// "command line" without user interface, else "helper application" with file access off,
// else "standalone application".
QVNameRef QVGetEnvironmentName(void);
// Window messages may feed the security library's random pool.
bool QVModeAllowsRandomEvents(void);
bool QVModeHasPlatformWindows(void);
// No host is exempt from secure mode.
bool QVModeIsHostAllowed(QVStringRef host);
bool QVModeShouldDeclareDpiAware(void);
// True when the default stack's script handles "relaunch", with that stack's name.
bool QVModeShouldRelaunch(QVStringRef& r_name);
// Whether a script set on the object of that id is compiled at once: for every object with an
// id.
bool QVModeCompilesScriptOnSet(uint32_t object_id);
// The window that owns system dialogs: the default stack's, else the top stack's.
void* QVDialogGetParentWindow(void);

}  // extern "C"
