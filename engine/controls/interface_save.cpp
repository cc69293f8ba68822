// Saving a stack to its file, reverting it to what the file holds, and compacting it.
#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/selection.h"
#include "engine/platform/system.h"
#include "engine/script/edit_calls.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_errors.h"
#include "engine/script/object_kinds.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_list.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

// Carries out the script statements that revert, save and compact a stack. The script host's
// methods pick an entry point by the arguments given; a revert ends in QVExecRevertStack, a save
// in RequestSave on the stack once StartSave has cleared the result and checked disk access. A
// revert deletes the main stack in memory, looks it up again by its file name and reopens it with
// the rectangle and mode read beforehand, so the file and the name are settled before the delete.
void QVExecRevertStack(QVExecContext& context, QVStack* stack) {
    QVRectangle rect = stack->GetRect();
    uint32_t mode = stack->GetMode();
    stack = stack->GetMainStack();
    QVDispatcher* dispatcher = QVDispatcherGet();
    // The comparison comes after the step to the main stack, so a substack of the dispatcher's
    // first stack is refused too.
    if (dispatcher == nullptr || dispatcher->GetStacks() == stack) {
        context.Throw(kQVExecErrorRevertFirstStack);
        return;
    }
    // A stack with no file to read back would only be lost.
    QVStringRef file = stack->GetFileName();
    // A missing file only sets the result; no error is thrown and the stack is still untouched.
    if (file == nullptr || QVStringIsEmpty(file) || !QVPathExists(file, true)) {
        context.SetTheResultToStaticCString("can't find stack");
        return;
    }
    // Made before the delete, so running out of memory costs nothing and the name outlives the
    // stack that supplied the path.
    QVAutoNameRef name;
    if (!QVNameCreate(file, name.Out())) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // Reverting ignores cantDelete.
    bool cant_delete = (stack->GetFlags() & kQVStackFlagCantDelete) != 0;
    stack->SetFlags(false, kQVStackFlagCantDelete);
    // A failed delete may still have taken the object with it, so the flag goes back only while
    // the handle is live.
    QVHeldObjectHandle held(stack->GetHandle());
    bool deleted = stack->Delete();
    if (!deleted) {
        if (held.IsLive()) stack->SetFlags(cant_delete, kQVStackFlagCantDelete);
        context.SetStatus(kQVExecStatusError);
        return;
    }
    if (gQVOpenStacks != nullptr) gQVOpenStacks->Remove(stack);
    stack->CancelQueuedDestroy();
    stack->ScheduleDelete(false);
    // The name holds the file path, not the stack's own name. When the lookup finds nothing, the
    // old stack is already deleted and only the result tells of it.
    QVStack* loaded = QVInterfaceAsStack(dispatcher->FindStackByName(name));
    if (loaded == nullptr) {
        context.SetTheResultToStaticCString("can't find stack");
        return;
    }
    // A failed open message was reported where it ran; the stack is back from its file.
    (void)loaded->OpenInMode(rect, mode != 0 ? mode : kQVStackModeOwn, nullptr, 0, 0);
}

// Without a top stack this does nothing and reports nothing.
void QVExecRevertTopStack(QVExecContext& context) {
    QVObject* top = gQVTopStack != nullptr ? gQVTopStack->Get() : nullptr;
    if (top != nullptr) QVExecRevert(context, top);
}

void QVExecRevert(QVExecContext& context, QVObject* object) {
    QVStack* stack = QVInterfaceAsStack(object);
    if (stack == nullptr) {
        context.Throw(kQVExecErrorRevertNotStack);
        return;
    }
    QVExecRevertStack(context, stack);
}

namespace {

// Clears the result and checks that the secure mode allows the disk; false when it does not.
bool StartSave(QVExecContext& context) {
    // Cleared before the access check, so a result left by an earlier statement does not survive a
    // refused save.
    if (gQVResultVariable != nullptr) gQVResultVariable->ClearValue();
    return context.EnsureDiskAccessIsAllowed();
}

// The version the format text names; 632 when it names none that is accepted.
bool FormatVersion(QVExecContext& context, QVStringRef format, int32_t& r_version) {
    uint32_t named;
    if (!QVStackFileVersionParse(format, named)) {
        context.Throw(kQVExecErrorStackFileVersion);
        return false;
    }
    r_version = int32_t(named);
    return true;
}

// The cast is unchecked: the caller must pass a stack.
void Compact(QVExecContext&, QVObject* stack) {
    static_cast<QVStack*>(stack)->PurgeAllCardData();
}

}  // namespace

void QVExecSaveStack(QVExecContext& context, QVObject* stack) {
    QVExecSaveStackAs(context, stack, nullptr);
}

void QVExecSaveStackWithFormat(QVExecContext& context, QVObject* stack, QVStringRef format) {
    QVExecSaveStackAsWithFormat(context, stack, nullptr, format);
}

void QVExecSaveStackWithNewestFormat(QVExecContext& context, QVObject* stack) {
    QVExecSaveStackAsWithNewestFormat(context, stack, nullptr);
}

void QVExecSaveStackAs(QVExecContext& context, QVObject* stack, QVStringRef file) {
    if (StartSave(context))
        (void)static_cast<QVStack*>(stack)->RequestSave(file, int32_t(gQVStackFileVersion));
}

void QVExecSaveStackAsWithFormat(QVExecContext& context, QVObject* stack, QVStringRef file,
                                 QVStringRef format) {
    int32_t version;
    // The order matters: the format is parsed only once disk access is allowed, and version is
    // read only once it has been set.
    if (StartSave(context) && FormatVersion(context, format, version))
        (void)static_cast<QVStack*>(stack)->RequestSave(file, version);
}

void QVExecSaveStackAsWithNewestFormat(QVExecContext& context, QVObject* stack, QVStringRef file) {
    if (StartSave(context)) (void)static_cast<QVStack*>(stack)->RequestSave(file, -1);
}

void QVEngineScriptHost::Revert(QVExecContext& context, QVObject* object) {
    if (object == nullptr)
        QVExecRevertTopStack(context);
    else
        QVExecRevert(context, object);
}

// A format outranks newest: with both given, newest is ignored. With neither, the version is the
// current gQVStackFileVersion.
void QVEngineScriptHost::Save(QVExecContext& context, QVObject* stack, QVStringRef file,
                              QVStringRef format, bool newest) {
    // A file name or format the statement did not give is none.
    if (format != nullptr)
        QVExecSaveStackAsWithFormat(context, stack, file, format);
    else if (newest)
        QVExecSaveStackAsWithNewestFormat(context, stack, file);
    else
        QVExecSaveStackAs(context, stack, file);
}

// The leading :: reaches the file's own function; without it the call would find this method
// itself.
void QVEngineScriptHost::Compact(QVExecContext& context, QVObject* stack) {
    ::Compact(context, stack);
}
