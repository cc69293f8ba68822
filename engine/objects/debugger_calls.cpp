// The object model's and the display's services to the debugger of the script core.
#include <new>

#include "engine/exec/statement_runner.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/script_host.h"
#include "engine/platform/display.h"
#include "engine/script/debugger.h"

// A script's send: the object becomes the target, a failure is left to the debugged script.
uint32_t QVModelScriptHost::SendDebuggerMessage(QVObject* object, QVNameRef message,
                                                QVParameter* parameters) {
    return object->SendMessage(message, parameters, true, true, false);
}

void* QVModelScriptHost::SaveExecutionGlobals() {
    auto saved = new (std::nothrow) QVExecutionGlobals;
    if (saved == nullptr) return nullptr;
    saved->Save();
    QVExecutionGlobalsReset(false);
    return saved;
}

void QVModelScriptHost::RestoreExecutionGlobals(void* saved) {
    auto globals = static_cast<QVExecutionGlobals*>(saved);
    globals->Restore();
    delete globals;
}

void QVModelScriptHost::ResetExecutionGlobals() {
    QVExecutionGlobalsReset(false);
}

bool QVModelScriptHost::WaitForDebugger(double seconds) {
    return gQVDisplay == nullptr || gQVDisplay->Wait(seconds, true, true);
}

void QVModelScriptHost::BreakModalLoops() {
    if (gQVDisplay != nullptr) gQVDisplay->BreakWaits();
}

void QVModelScriptHost::SuspendDeletionPools() {
    QVDeletionPoolSuspend();
}

void QVModelScriptHost::ResumeDeletionPools() {
    QVDeletionPoolResume();
}

bool QVModelScriptHost::CopyLongId(QVObject* object, QVStringRef& r_id) {
    return object->FormatNameOrId(kQVNameFormLongId, r_id);
}

QVObject* QVModelScriptHost::BehaviorObject(QVParentScriptUse* use) {
    return use->GetParentScript()->GetObject();
}

bool QVModelScriptHost::ErrorsAllowed() {
    return gQVTryDepth <= 0 && !gQVLockErrorDialogs;
}

bool QVModelScriptHost::SetMessagesLocked(bool locked) {
    bool old = gQVLockMessages;
    gQVLockMessages = locked;
    return old;
}

// STAND-IN(message-box): no message box window exists yet, so its text is shown nowhere.
void QVModelScriptHost::ShowMessageBox(QVStringRef) {}
