#include "engine/script/standalone_mode.h"

#include "engine/platform/dpi.h"
#include "engine/platform/system.h"
#include "engine/script/error_list.h"
#include "engine/script/security.h"
#include "engine/script/static_names.h"

namespace {

constexpr uint32_t kNoDebugger = 702;

}  // namespace

extern "C" {

QVNameRef QVModeGetEnvironment(void) {
    if (gQVNoUserInterface) return gQVNameCommandLine;
    if (gQVNoFiles) return gQVNameHelperApplication;
    return gQVNameStandaloneApplication;
}

bool QVModeGetResourcesFolder(QVStringRef& r_folder) {
    return gQVSystem != nullptr && gQVSystem->GetSpecialFolder(QVSTR("resources"), r_folder);
}

bool QVModeMakesArgumentGlobals(void) {
    return true;
}

bool QVModeOpensCommandLineStacks(void) {
    return false;
}

bool QVModeKeepsCommandArguments(void) {
    return true;
}

bool QVModeLoadsEnvironment(void) {
    return true;
}

void QVModeWinMainHook(void) {}

bool QVModeReadsStackFileExtras(void) {
    return false;
}

bool QVModeFeedsRandomPool(void) {
    return true;
}

bool QVModeHasPlatformWindows(void) {
    return true;
}

bool QVModeRunsModalLoops(void) {
    return true;
}

void QVModeModalLoopEnded(void) {}

bool QVModePassesToOwnerStack(void) {
    return false;
}

bool QVModeIsHostAllowed(QVStringRef) {
    return false;
}

bool QVModeIsDpiAware(void) {
    return QVManifestIsDpiAware();
}

bool QVModeSetsDpiAwareness(void) {
    return QVManifestIsDpiAware();
}

bool QVModeCompilesScriptOnSet(uint32_t object_id) {
    return object_id != 0;
}

QVStatement* QVModeCreateStatement(uint32_t) {
    return nullptr;
}

QVExpression* QVModeCreateFunction(uint32_t) {
    return nullptr;
}

uint32_t QVModeDebugDo(QVExecContext&, QVStringRef, uint32_t, uint32_t) {
    if (gQVExecErrors != nullptr) gQVExecErrors->Add(kNoDebugger, 0, 0);
    return 0;
}

void QVModeWaitHook(void) {}
void QVModeWindowRectApplied(void) {}
void QVModeMenuStackOpened(void) {}
void QVModeMenuStackClosed(void) {}
void QVModeEngineClosing(void) {}

bool QVModeFileDialog(QVStringRef&) {
    return false;
}

bool QVModeFolderDialog(QVStringRef&) {
    return false;
}

bool QVModePrintDialog(QVStringRef&) {
    return false;
}

bool QVModePageSetupDialog(QVStringRef&) {
    return false;
}

}  // extern "C"
