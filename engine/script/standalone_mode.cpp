#include "engine/script/standalone_mode.h"

#include "engine/platform/system.h"
#include "engine/script/security.h"

extern "C" {

QVNameRef QVGetEnvironmentName(void) {
    if (gQVNoUserInterface) return QVNAME("command line");
    if (gQVNoFiles) return QVNAME("helper application");
    return QVNAME("standalone application");
}

bool QVModeAllowsRandomEvents(void) {
    return true;
}

bool QVModeHasPlatformWindows(void) {
    return true;
}

bool QVModeIsHostAllowed(QVStringRef) {
    return false;
}

bool QVModeShouldDeclareDpiAware(void) {
    return true;
}

// STAND-IN(stacks): no default stack, so none handles "relaunch".
bool QVModeShouldRelaunch(QVStringRef& r_name) {
    r_name = nullptr;
    return false;
}

// STAND-IN(stacks): no stack has a window yet.
void* QVDialogGetParentWindow(void) {
    return nullptr;
}

bool QVModeCompilesScriptOnSet(uint32_t object_id) {
    return object_id != 0;
}

}  // extern "C"
