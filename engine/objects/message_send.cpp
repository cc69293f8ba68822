// The object model's side of the send and dispatch commands.
#include "engine/exec/message_send.h"

#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/script_host.h"
#include "engine/platform/display.h"
#include "engine/script/debug_state.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

bool HasPrivateHandler(QVObject* object, QVNameRef name) {
    QVHandler* handler = nullptr;
    // A script that does not compile counts as having no private handler.
    QVHandlerList* list = object->ParseScript(false, false) ? object->GetHandlers() : nullptr;
    return list != nullptr &&
           list->FindHandler(kQVHandlerKindMessage, name, handler) == kQVExecStatusNormal &&
           handler->IsPrivate();
}

// "name value,value": the statement a message no handler took runs as.
bool StatementText(QVExecContext& context, QVNameRef name, QVParameter* parameters,
                   QVStringRef& r_text) {
    QVAutoStringRef text;
    if (!QVStringMutableCopy(QVNameGetString(name), text.Out())) return false;
    // Parameters follow the name after one space and are parted by commas: go with 1 and 2 gives
    // "go 1,2", and a message without parameters is just its name.
    for (QVParameter* p = parameters; p != nullptr; p = p->next) {
        QVAutoStringRef value;
        if (!QVStringAppendChar(text, p == parameters ? u' ' : u',') ||
            !context.ConvertToString(p->GetValueRefDefault(), value.Out()) ||
            !QVStringAppend(text, value))
            return false;
    }
    r_text = text.Take();
    return true;
}

// Messages unlocked for a scope; the earlier setting comes back however it ends.
class UnlockedMessages {
public:
    // Saving the old value instead of assuming true lets these scopes nest: an inner one ends by
    // putting back false.
    UnlockedMessages() : saved_(gQVLockMessages) { gQVLockMessages = false; }
    UnlockedMessages(const UnlockedMessages&) = delete;
    UnlockedMessages& operator=(const UnlockedMessages&) = delete;
    ~UnlockedMessages() { gQVLockMessages = saved_; }

private:
    bool saved_;
};

}  // namespace

// Tries the message first and falls back to running it as a statement when nothing handled it. A
// null target means the context's own object.
void QVModelScriptHost::SendText(QVExecContext& context, QVStringRef text, QVObject* target,
                                 bool retarget) {
    QVAutoNameRef name;
    QVParameter* parameters = nullptr;
    if (!QVMessageParse(context, text, name.Out(), parameters)) {
        context.Throw(kQVExecErrorSendFailed);
        return;
    }
    // From here the parameter list is deleted on every return, so no branch below has to do it.
    struct Owner {
        QVParameter* first;
        ~Owner() { QVParameterListDelete(first); }
    } owner{parameters};
    if (target == nullptr) target = context.GetObject();
    QVExecContextStackScope recorded(context);
    UnlockedMessages unlocked;
    uint32_t status = target != nullptr ? target->SendMessage(name, parameters, retarget, true)
                                        : uint32_t(kQVExecStatusNotHandled);
    if (status == kQVExecStatusError) {
        context.Throw(kQVExecErrorSendFailed, name);
        return;
    }
    // Any status but error and not handled counts as done. With no target there is nothing to run
    // a statement on, so that ends normally too.
    if (status != kQVExecStatusNotHandled || target == nullptr) {
        context.SetStatus(kQVExecStatusNormal);
        return;
    }
    // An unhandled message whose name matches a private handler of the target is an error; without
    // this check it would go on and run as a statement.
    if (HasPrivateHandler(target, name)) {
        context.Throw(kQVExecErrorSendFailed, name);
        return;
    }
    QVAutoStringRef statement;
    if (!StatementText(context, name, parameters, statement.Out()) ||
        target->DoScript(statement, nullptr, false) != 1) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
}

// Sends to the front scripts first, then to the target, with the target's stack as default stack
// for the while. The globals changed here are put back before returning.
uint32_t QVModelScriptHost::Dispatch(QVExecContext& context, uint32_t kind, QVNameRef name,
                                     QVObject* target, uint32_t part_id, QVParameter* parameters) {
    // Checked at every dispatch, so a script that keeps dispatching can be interrupted by the
    // user.
    if (gQVDisplay != nullptr && gQVDisplay->AbortKeyPressed()) {
        context.Throw(kQVExecErrorDispatchAborted);
        return kQVExecStatusError;
    }
    if (target == nullptr) {
        target = context.GetObject();
        // The part belongs to the target that was passed, so it means nothing for the substitute.
        part_id = 0;
    }
    if (target == nullptr) return kQVExecStatusNotHandled;
    // The front scripts may delete the target. This handle is what the IsLive test below asks
    // before the raw pointer is used again.
    QVHeldObjectHandle self(target->GetHandle());
    QVHeldObjectHandle remembered(gQVDefaultStack);
    // GetStackHandle returns a reference already retained for the caller, so it is adopted and not
    // retained a second time.
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(target->GetStackHandle());
    QVObjectHandleAssign(gQVDefaultStack, stack.Get());
    QVObjectPartRef outer_target(target, part_id);
    // After the swap outer_target holds the previous target, and the second swap near the end puts
    // it back.
    gQVTarget.Swap(outer_target);
    bool saved_dynamic = gQVDynamicPathActive;
    uint32_t status;
    {
        UnlockedMessages unlocked;
        QVCurrentExecContextScope current(&context);
        QVExecContextStackScope recorded(context);
        status = QVMessageSendToFrontScripts(kind, name, parameters);
        gQVDynamicPathActive = gQVDynamicPathCard != nullptr && gQVDynamicPathCard->IsValid();
        if (QVMessageStatusTravelsOn(status) && self.IsLive()) {
            uint32_t own = target->HandleMessage(kind, name, parameters, target);
            // The error is thrown here for the target's own handling; the two results are then
            // merged into one status.
            if (own == kQVExecStatusError) context.Throw(kQVExecErrorDispatchFailed, name);
            status = QVMessageStatusFollow(status, own);
        }
    }
    // A script that chose another default stack keeps it.
    QVObject* current = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    // With A as the earlier default and a target in B, an untouched default B goes back to A, but
    // a handler that chose C leaves C in place.
    if (remembered.IsLive() && current == stack.Get())
        QVObjectHandleAssign(gQVDefaultStack, remembered.Get());
    gQVTarget.Swap(outer_target);
    gQVDynamicPathActive = saved_dynamic;
    return status;
}
