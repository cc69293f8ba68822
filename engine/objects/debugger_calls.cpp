// The object model's and the display's services to the debugger of the script core.
#include "engine/exec/statement_runner.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/register_calls.h"
#include "engine/platform/display.h"
#include "engine/script/debugger.h"

namespace {

// A script's send: the object becomes the target, a failure is left to the debugged script.
uint32_t Send(QVObject* object, QVNameRef message, QVParameter* parameters) {
    return object->SendMessage(message, parameters, true, true, false);
}

void* Save() {
    auto saved = new (std::nothrow) QVExecutionGlobals;
    if (saved == nullptr) return nullptr;
    saved->Save();
    QVExecutionGlobalsReset(false);
    return saved;
}

void Restore(void* saved) {
    auto globals = static_cast<QVExecutionGlobals*>(saved);
    globals->Restore();
    delete globals;
}

void Reset() {
    QVExecutionGlobalsReset(false);
}

bool Wait(double seconds) {
    return gQVDisplay == nullptr || gQVDisplay->Wait(seconds, true, true);
}

void BreakModalLoops() {
    if (gQVDisplay != nullptr) gQVDisplay->BreakWaits();
}

QVObject* GetStack(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    if (handle == nullptr) return nullptr;
    QVObject* stack = handle->Get();
    handle->Release();
    return stack;
}

QVObject* GetDefaultStack() {
    return gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
}

bool CopyLongId(QVObject* object, QVStringRef& r_id) {
    return object->FormatNameOrId(kQVNameFormLongId, r_id);
}

QVObject* BehaviorObject(QVParentScriptUse* use) {
    return use->GetParentScript()->GetObject();
}

bool ErrorsAllowed() {
    return gQVTryDepth <= 0 && !gQVLockErrorDialogs;
}

bool SetMessagesLocked(bool locked) {
    bool old = gQVLockMessages;
    gQVLockMessages = locked;
    return old;
}

// STAND-IN(message-box): no message box window exists yet, so its text is shown nowhere.
void ShowMessageBox(QVStringRef) {}

}  // namespace

extern "C" void QVObjectsRegisterDebuggerCalls(void) {
    gQVDebuggerCalls = {Send,
                        Save,
                        Restore,
                        Reset,
                        Wait,
                        BreakModalLoops,
                        QVDeletionPoolSuspend,
                        QVDeletionPoolResume,
                        GetStack,
                        GetDefaultStack,
                        CopyLongId,
                        BehaviorObject,
                        ErrorsAllowed,
                        SetMessagesLocked,
                        ShowMessageBox};
}
