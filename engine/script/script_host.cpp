// The stand-in host, answering as if no layer were above the script core.
#include "engine/script/script_host.h"

#include "engine/script/exec_context.h"
#include "foundation/assert.h"
#include "foundation/name.h"

namespace {

// Only a script core declared alone may reach the stand-in.
inline void Absent() {
    QV_ASSERT(gQVScriptLinks.absent);
}

class AbsentHost final : public QVScriptHost {
public:
    QVHandler* FindHandler(QVExecContext&, QVNameRef, bool) override {
        Absent();
        return nullptr;
    }
    bool EvaluateParameters(QVExecContext&, QVParameter*, QVContainer*, uint16_t, uint16_t,
                            bool) override {
        Absent();
        return true;
    }
    void SendMessage(QVExecContext& context, QVHandler*, QVParameter*, QVNameRef, uint16_t,
                     uint16_t, bool, bool) override {
        Absent();
        context.SetStatus(kQVExecStatusNotHandled);
    }
    bool ProviderAnswers(QVNameRef) override {
        Absent();
        return false;
    }
    const QVPropertyEntry* LookupGlobalProperty(uint32_t, bool, bool) override {
        Absent();
        return nullptr;
    }
    bool EvalModifiedFunction(QVExecContext&, uint16_t, uint32_t, QVExecValue&) override {
        Absent();
        return false;
    }

    QVObjectHandle* GetHandle(QVObject*) override {
        Absent();
        return nullptr;
    }
    uint32_t HandleMessage(QVObject*, uint32_t, QVNameRef, QVParameter*, QVObject*) override {
        Absent();
        return kQVExecStatusNotHandled;
    }
    uint32_t RunHandler(QVObject*, QVHandler*, QVParameter*) override {
        Absent();
        return kQVExecStatusError;
    }
    uint32_t SendHandlerCall(QVObject*, uint32_t, QVNameRef, QVParameter*) override {
        Absent();
        return kQVExecStatusNotHandled;
    }
    QVHandler* DirectHandler(QVObject*, uint32_t, QVNameRef, uint8_t&) override {
        Absent();
        return nullptr;
    }
    uint32_t FinishDirectCall(QVObject*, QVHandler*, QVNameRef, QVParameter*, uint32_t result,
                              uint8_t) override {
        Absent();
        return result;
    }
    bool CommandHookHandles(QVNameRef) override {
        Absent();
        return false;
    }
    bool CommandHookExecute(QVNameRef, QVParameter*, uint32_t&) override {
        Absent();
        return false;
    }
    void RunDeferredActions(uint32_t) override { Absent(); }
    void ResetGlobals() override { Absent(); }
    QVVariable* BehaviorVariable(QVParentScriptUse*, uint16_t) override {
        Absent();
        return nullptr;
    }
    void ScriptLocalsChanged(QVObject*, QVHandlerList*, const uint32_t*, uint16_t) override {
        Absent();
    }

    bool GetProperty(QVExecContext&, QVObject*, uint32_t, uint32_t, QVNameRef, bool,
                     QVExecValue&) override {
        Absent();
        return false;
    }
    bool SetProperty(QVExecContext&, QVObject*, uint32_t, uint32_t, QVNameRef, bool,
                     QVExecValue&) override {
        Absent();
        return false;
    }
    bool GetCustomProperty(QVExecContext&, QVObject*, QVNameRef, QVNameRef, QVProperListRef,
                           QVExecValue&) override {
        Absent();
        return false;
    }
    bool SetCustomProperty(QVExecContext&, QVObject*, QVNameRef, QVNameRef, QVProperListRef,
                           QVExecValue&) override {
        Absent();
        return false;
    }
    QVNameRef GetCustomPropertySetName(QVObject*) override {
        Absent();
        return kQVEmptyName;
    }

    uint32_t GetKind(QVObject*) override {
        Absent();
        return 0;
    }
    uint32_t GetId(QVObject*) override {
        Absent();
        return 0;
    }
    QVObject* GetOwner(QVObject*) override {
        Absent();
        return nullptr;
    }
    bool GetTarget(QVObject*&, uint32_t&) override {
        Absent();
        return false;
    }
    QVObject* GetDefaultStack() override {
        Absent();
        return nullptr;
    }
    QVObject* GetStack(QVObject*) override {
        Absent();
        return nullptr;
    }
    QVObject* FindChild(QVObject*, uint32_t, uint32_t, uint32_t, QVStringRef) override {
        Absent();
        return nullptr;
    }
    uint32_t CountChildren(QVObject*, uint32_t, uint32_t) override {
        Absent();
        return 0;
    }
    QVObject* FindGroupChild(QVObject*, uint32_t, uint32_t, QVStringRef) override {
        Absent();
        return nullptr;
    }
    QVObject* GetCurrentCard(QVObject*) override {
        Absent();
        return nullptr;
    }
    QVObject* FindCardById(QVObject*, uint32_t) override {
        Absent();
        return nullptr;
    }
    QVObject* FindCard(QVObject*, uint32_t, QVStringRef, bool, QVObject*) override {
        Absent();
        return nullptr;
    }
    QVObject* FindBackground(QVObject*, uint32_t, QVStringRef) override {
        Absent();
        return nullptr;
    }
    QVObject* FindClip(QVObject*, uint32_t, uint32_t, QVStringRef) override {
        Absent();
        return nullptr;
    }
    QVObject* FindControlById(QVObject*, uint32_t, uint32_t, bool) override {
        Absent();
        return nullptr;
    }
    QVObject* FindStackById(QVObject*, uint32_t) override {
        Absent();
        return nullptr;
    }
    QVObject* FindSubstackById(QVObject*, uint32_t) override {
        Absent();
        return nullptr;
    }
    QVObject* FindStackByName(QVObject*, QVNameRef) override {
        Absent();
        return nullptr;
    }
    QVObject* FindSubstack(QVObject*, QVStringRef) override {
        Absent();
        return nullptr;
    }
    uint32_t CountObjects(QVObject*, uint32_t, uint32_t, bool, QVObject*) override {
        Absent();
        return 0;
    }

    uint32_t SendDebuggerMessage(QVObject*, QVNameRef, QVParameter*) override {
        Absent();
        return kQVExecStatusNotHandled;
    }
    // Nothing is kept, but the send must not take the token for running out of memory.
    void* SaveExecutionGlobals() override {
        Absent();
        static char token;
        return &token;
    }
    void RestoreExecutionGlobals(void*) override { Absent(); }
    void ResetExecutionGlobals() override { Absent(); }
    // Without a display nothing can end a wait.
    bool WaitForDebugger(double) override {
        Absent();
        return true;
    }
    void BreakModalLoops() override { Absent(); }
    void SuspendDeletionPools() override { Absent(); }
    void ResumeDeletionPools() override { Absent(); }
    bool CopyLongId(QVObject*, QVStringRef&) override {
        Absent();
        return false;
    }
    QVObject* BehaviorObject(QVParentScriptUse*) override {
        Absent();
        return nullptr;
    }
    bool ErrorsAllowed() override {
        Absent();
        return true;
    }
    bool SetMessagesLocked(bool) override {
        Absent();
        return false;
    }
    void ShowMessageBox(QVStringRef) override { Absent(); }
};

AbsentHost sAbsentHost;
constexpr uint32_t kNothingPending = 0;

}  // namespace

QVScriptLinks gQVScriptLinks = {&sAbsentHost, &kNothingPending, false};

void QVScriptHostInstall(QVScriptHost* host, const uint32_t* pending_actions) {
    gQVScriptLinks = {host, pending_actions, false};
}

QVScriptHost* QVScriptHostSwap(QVScriptHost* host) {
    QVScriptHost* old = gQVScriptLinks.host;
    gQVScriptLinks.host = host;
    return old;
}

void QVScriptHostReset() {
    gQVScriptLinks.host = &sAbsentHost;
    gQVScriptLinks.pending_actions = &kNothingPending;
}

void QVScriptHostDeclareAbsent() {
    QVScriptHostReset();
    gQVScriptLinks.absent = true;
}
