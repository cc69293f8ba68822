// The object's side of messages: sending along the path, offering a message to the object's
// own script and its behaviours, running handlers, compiling the script, and running text in
// the object's context.
#include <cstdio>
#include <new>

#include "engine/exec/statement_runner.h"
#include "engine/objects/card.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/frame_arena.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kBrowseTool = 1;
constexpr uint32_t kParseErrorBadScript = 1;
constexpr double kAbortCheckPeriod = 0.5;

const char* const kKindNames[] = {"undefined", "message", "function", "getprop",
                                  "setprop",   "before",  "after",    "private"};

// The special messages and their presence bits.
struct PresenceMessage {
    QVNameRef* name;
    uint8_t bit;
};
constexpr PresenceMessage kPresenceMessages[] = {
    {&gQVNameIdle, kQVHandlerPresenceIdle},
    {&gQVNameMouseWithin, kQVHandlerPresenceMouseWithin},
    {&gQVNameMouseStillDown, kQVHandlerPresenceMouseStillDown},
    {&gQVNameOpenControl, kQVHandlerPresenceOpenControl},
    {&gQVNamePreOpenControl, kQVHandlerPresencePreOpenControl},
    {&gQVNameResizeControl, kQVHandlerPresenceResizeControl},
    {&gQVNameCloseControl, kQVHandlerPresenceCloseControl},
};

using HeldHandle = QVHeldObjectHandle;

bool TargetExists() {
    return gQVTarget.GetObject() != nullptr;
}

// The target with its part, put back however the scope ends.
class TargetScope {
public:
    TargetScope() { saved_.Assign(gQVTarget.GetObject(), gQVTarget.GetPartId()); }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;
    ~TargetScope() { gQVTarget.Swap(saved_); }

private:
    QVObjectPartRef saved_;
};

// The first error's position and the object's name on the standard error stream.
void WriteErrorLine(QVObject* object) {
    uint16_t line = 0;
    uint16_t column = 0;
    gQVExecErrors->GetFirstPosition(line, column);
    QVAutoStringRef name;
    char* owned = nullptr;
    const char* text = nullptr;
    if (object->FormatNameOrId(kQVNameFormName, name.Out())) text = QVStringGetCString(name, owned);
    std::fprintf(stderr, "%s: Script execution error at line %d, column %d in %s\n", gQVProgramPath,
                 int(line), int(column), text != nullptr ? text : "");
    std::fflush(stderr);
    QVMemoryDeallocate(owned);
}

// A handler of the list that the path may run: of the kind and name, not private.
QVHandler* FindPublicHandler(QVHandlerList* list, uint32_t kind, QVNameRef name) {
    QVHandler* handler;
    // A name that memory ran out for has no handler.
    if (list == nullptr || name == nullptr ||
        list->FindHandler(kind, name, handler) != kQVExecStatusNormal || handler->IsPrivate())
        return nullptr;
    return handler;
}

void AddLongIdLine(QVObject* object) {
    QVAutoStringRef id;
    if (object->FormatNameOrId(kQVNameFormLongId, id.Out()))
        gQVExecErrors->AddWithHint(kQVExecErrorHandlerFailedInObject, 0, 0, id);
    else
        gQVExecErrors->Add(kQVExecErrorHandlerFailedInObject, 0, 0);
}

// The line a failing handler of the object's script adds: where the handler came from, or the
// object's long id.
void AddFailureLine(QVObject* object, QVHandler* handler) {
    if (handler->GetOrigin() != 0)
        gQVExecErrors->AddWithNumber(kQVExecErrorHandlerFailedWithOrigin, 0, 0,
                                     handler->GetOrigin());
    else
        AddLongIdLine(object);
}

// The native stack a direct call leaves in reserve for the frames between its own check of the
// recursion limit and the handler's.
constexpr uintptr_t kDirectCallStackReserve = 2048;

// What a call that ran a handler directly ends through FinishDirectCall with.
enum : uint8_t {
    kDirectCallFinish = 1,
    kDirectCallTargetExisted = 2,
};

// A new handler list compiled from the text wrapped in the format.
QVHandlerList* CompileWrapped(QVObject* object, const char* format, QVStringRef text) {
    QVAutoStringRef script;
    if (!QVStringFormat(script.Out(), format, text)) return nullptr;
    auto list = new (std::nothrow) QVHandlerList;
    if (list == nullptr) return nullptr;
    if (!list->ParseString(object, script)) {
        list->Release();
        return nullptr;
    }
    return list;
}

}  // namespace

extern "C" bool QVHandlerListHasMessageHandler(QVHandlerList* list, QVNameRef name) {
    return FindPublicHandler(list, kQVHandlerKindMessage, name) != nullptr ||
           FindPublicHandler(list, kQVHandlerKindBefore, name) != nullptr ||
           FindPublicHandler(list, kQVHandlerKindAfter, name) != nullptr;
}

// ---- Sending ------------------------------------------------------------------------------

uint32_t QVObject::SendMessage(QVNameRef name, QVParameter* parameters, bool make_target,
                               bool from_script, bool even_when_disabled) {
    // A message whose name memory ran out for goes nowhere.
    if (name == nullptr) return kQVExecStatusNotHandled;
    // 1. and 2.
    HeldHandle stack_handle = HeldHandle::Adopt(GetStackHandle());
    QVObject* stack = stack_handle.Get();
    if (gQVLockMessages || gQVAbortAll || (state_ & kQVObjectStateNoMessages) != 0 ||
        GetOwner() == nullptr)
        return kQVExecStatusNotHandled;
    if ((flags_ & kQVObjectFlagDisabled) != 0 && !from_script && !even_when_disabled &&
        QVStackEffectiveTool(stack, this) == kBrowseTool)
        return kQVExecStatusNotHandled;

    // 4. and 5.
    QVDeletionPool* saved_pool;
    EnterOuterDeletionPool(saved_pool);
    HeldHandle saved_default(gQVDefaultStack);
    uint32_t status;
    {
        TargetScope target;
        if (make_target) {
            QVObjectHandleAssign(gQVDefaultStack, stack);
            gQVTarget.Assign(this, 0);
        }
        // 6.
        bool saved_dynamic = gQVDynamicPathActive;
        gQVDynamicPathActive = false;

        if (gQVDisplay != nullptr && gQVDisplay->AbortKeyPressed()) {
            // 7.
            QVObjectHandleAssign(gQVErrorObject, this);
            status = kQVExecStatusError;
        } else {
            // 8. to 10.
            HeldHandle self(GetHandle());
            QVSystemSetPeriodicTimer(kAbortCheckPeriod);
            status = QVMessageSendToFrontScripts(kQVHandlerKindMessage, name, parameters);
            if (QVMessageStatusTravelsOn(status) && stack_handle.IsLive()) {
                if (!self.IsLive())
                    status = kQVExecStatusNormal;
                else
                    status = QVMessageStatusFollow(
                        status, HandleMessage(kQVHandlerKindMessage, name, parameters, this));
            }
        }

        // 11. A default stack that a handler set survives a send from a script.
        QVObject* saved_stack = saved_default.Get();
        QVObject* current = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        if (saved_stack != nullptr && saved_stack != current &&
            (!from_script || !make_target || current == stack))
            QVObjectHandleAssign(gQVDefaultStack, saved_stack);
        // 12.
        gQVDynamicPathActive = saved_dynamic;
    }
    LeaveOuterDeletionPool(saved_pool);

    // 13. and 14. A send from a script leaves its failure to the calling script.
    if (status == kQVExecStatusError) {
        if (gQVSuppressErrors <= 0 && gQVTryDepth <= 0 && !from_script) {
            if (gQVNoUserInterface)
                WriteErrorLine(this);
            else
                PostErrorDialog();
        }
    } else if (!from_script && gQVResultVariable != nullptr) {
        gQVResultVariable->ClearValue();
    }
    return status;
}

uint32_t QVObject::SendMessageWithValue(QVNameRef name, QVValueRef value) {
    QVParameterList list;
    if (!list.AddValue(value)) return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendMessageWithTwoValues(QVNameRef name, QVValueRef first, QVValueRef second) {
    QVParameterList list;
    if (!list.AddValue(first) || !list.AddValue(second)) return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendMessageWithThreeValues(QVNameRef name, QVValueRef first, QVValueRef second,
                                              QVValueRef third) {
    QVParameterList list;
    if (!list.AddValue(first) || !list.AddValue(second) || !list.AddValue(third))
        return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendMessageWithFourValues(QVNameRef name, QVValueRef first, QVValueRef second,
                                             QVValueRef third, QVValueRef fourth) {
    QVParameterList list;
    if (!list.AddValue(first) || !list.AddValue(second) || !list.AddValue(third) ||
        !list.AddValue(fourth))
        return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendMessageWithNumber(QVNameRef name, int32_t number) {
    QVParameterList list;
    if (!list.AddNumber(number)) return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendMessageWithTwoNumbers(QVNameRef name, int32_t first, int32_t second) {
    QVParameterList list;
    if (!list.AddNumber(first) || !list.AddNumber(second)) return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendMessageWithThreeNumbers(QVNameRef name, int32_t first, int32_t second,
                                               int32_t third) {
    QVParameterList list;
    if (!list.AddNumber(first) || !list.AddNumber(second) || !list.AddNumber(third))
        return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendMessageWithFourNumbers(QVNameRef name, int32_t first, int32_t second,
                                              int32_t third, int32_t fourth) {
    QVParameterList list;
    if (!list.AddNumber(first) || !list.AddNumber(second) || !list.AddNumber(third) ||
        !list.AddNumber(fourth))
        return kQVExecStatusError;
    return SendMessage(name, list.Get(), true, false, false);
}

uint32_t QVObject::SendIfHandled(uint8_t presence_bit, QVNameRef name) {
    if (ParseScript(true, false) && (handler_presence_ & presence_bit) != 0)
        return SendMessage(name, nullptr, true, false, false);
    for (QVParentScriptUse* use = behavior_; use != nullptr; use = use->GetChained()) {
        QVObject* behavior = use->GetParentScript()->GetObject();
        if (behavior != nullptr && behavior->ParseScript(true, false) &&
            (behavior->handler_presence_ & presence_bit) != 0)
            return SendMessage(name, nullptr, true, false, false);
    }
    return kQVExecStatusNormal;
}

uint32_t QVObject::DispatchMessage(uint32_t kind, QVNameRef name, QVParameter* parameters) {
    HeldHandle stack_handle = HeldHandle::Adopt(GetStackHandle());
    QVObject* stack = stack_handle.Get();
    HeldHandle saved_default(gQVDefaultStack);
    TargetScope target;
    QVObjectHandleAssign(gQVDefaultStack, stack);
    gQVTarget.Assign(this, 0);
    uint32_t status = QVMessageSendToFrontScripts(kind, name, parameters);
    bool saved_dynamic = gQVDynamicPathActive;
    if (gQVDynamicPathCard != nullptr && gQVDynamicPathCard->IsValid()) gQVDynamicPathActive = true;
    if (QVMessageStatusTravelsOn(status))
        status = TargetExists()
                     ? QVMessageStatusFollow(status, HandleMessage(kind, name, parameters, this))
                     : uint32_t(kQVExecStatusNormal);
    QVObject* current = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    if (current == stack && saved_default.IsLive() && saved_default.Get() != current)
        QVObjectHandleAssign(gQVDefaultStack, saved_default.Get());
    gQVDynamicPathActive = saved_dynamic;
    return status;
}

// ---- The object's own script ------------------------------------------------------------

uint32_t QVObject::HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                 QVObject* passing) {
    return QVObject::HandleAfterSelf(kind, name, parameters, passing,
                                     HandleSelf(kind, name, parameters));
}

uint32_t QVObject::HandleAfterSelf(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                   QVObject* passing, uint32_t status) {
    if (passing != nullptr && QVMessageStatusTravelsOn(status))
        if (QVObject* owner = GetOwner())
            status =
                QVMessageStatusFollow(status, owner->HandleMessage(kind, name, parameters, this));
    if (status == kQVExecStatusError &&
        (gQVErrorObject == nullptr || gQVErrorObject->Get() == nullptr))
        QVObjectHandleAssign(gQVErrorObject, this);
    return status;
}

QVHandler* QVObject::GetDirectHandler(uint32_t, QVNameRef, uint8_t&) {
    return nullptr;
}

QVHandler* QVObject::GetOwnDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) {
    // HandleSelf compiles a changed script and runs behaviours around the handler; ExecHandler
    // tells the message watcher and traces in the debugger's trace stack.
    if (behavior_ != nullptr || script_changed_ || handlers_ == nullptr ||
        (handler_presence_ & kQVHandlerPresenceBadScript) != 0 || script_ == nullptr ||
        QVStringIsEmpty(script_) || GetOwner() == nullptr || gQVMessageMessages ||
        (gQVTraceStack != nullptr && gQVDebugContinue && gQVTraceStack->IsValid()))
        return nullptr;
    QVHandler* handler = FindHandler(kind, name);
    if (handler == nullptr) return nullptr;
    // ExecHandler's check of the recursion limit, which names the object, is made here for
    // the handler's own check a little deeper: that one must never be what stops the call.
    if (!QVRecursionWouldEnter(kDirectCallStackReserve)) {
        gQVExecErrors->Add(kQVExecErrorRecursionLimit, 0, 0);
        QVObjectHandleAssign(gQVErrorObject, this);
        r_finish = kQVDirectCallRefused;
        return handler;
    }
    // HandleSelf's use of the script and ExecHandler's.
    BeginScriptUse();
    BeginScriptUse();
    r_finish = kDirectCallFinish | (TargetExists() ? kDirectCallTargetExisted : 0);
    return handler;
}

uint32_t QVObject::FinishDirectCall(QVHandler* handler, QVNameRef name, QVParameter* parameters,
                                    uint32_t result, uint8_t finish) {
    uint32_t kind = handler->GetKind();
    // A call refused for the recursion limit fails as ExecHandler's refusal does.
    if ((finish & kQVDirectCallRefused) != 0)
        return HandleAfterSelf(kind, name, parameters, this, kQVExecStatusError);
    // What ExecHandler does after the handler, then HandleSelf.
    EndScriptUse();
    if (result == kQVExecStatusError) {
        AddFailureLine(this, handler);
    } else {
        // A behaviour the handler set takes what travels on.
        if (behavior_ != nullptr && QVMessageStatusTravelsOn(result))
            result = QVMessageStatusFollow(result, RunBehaviorHandlers(kind, name, parameters));
        // A handler that deleted the target ended the message.
        if (result != kQVExecStatusError && (finish & kDirectCallTargetExisted) != 0 &&
            !TargetExists())
            result = kQVExecStatusNormal;
    }
    EndScriptUse();
    return HandleAfterSelf(kind, name, parameters, this, result);
}

uint32_t QVObject::HandleSelf(uint32_t kind, QVNameRef name, QVParameter* parameters) {
    // 1. and 2.
    bool target_existed = TargetExists();
    HeldHandle self(GetHandle());
    BeginScriptUse();
    QVScopeExit end_use([this] { EndScriptUse(); });
    // 3.
    // A script that does not compile has no handler; the errors are reported.
    (void)ParseScript(true, false);
    if (behavior_ != nullptr) {
        QVParentScript* entry = behavior_->GetParentScript();
        // A behaviour that does not resolve leaves none, which the walk below skips.
        if (entry->GetObject() == nullptr && !entry->IsBlocked()) (void)ResolveBehavior();
    }
    bool message = kind == kQVHandlerKindMessage && behavior_ != nullptr;
    // 4.
    if (message) {
        uint32_t before = RunBehaviorHandlers(kQVHandlerKindBefore, name, parameters);
        if (before == kQVExecStatusError || before == kQVExecStatusExitAll) return before;
    }
    // 5.
    uint32_t result = kQVExecStatusNotHandled;
    if (QVHandler* handler = FindHandler(kind, name)) {
        result = ExecHandler(handler, parameters);
        if (result == kQVExecStatusError) return result;
    }
    // 6. The own handler's pass holds when the behaviour has no handler either.
    if (behavior_ != nullptr && QVMessageStatusTravelsOn(result)) {
        result = QVMessageStatusFollow(result, RunBehaviorHandlers(kind, name, parameters));
        if (result == kQVExecStatusError) return result;
    }
    // 7.
    uint32_t after = kQVExecStatusNotHandled;
    if (message) {
        after = RunBehaviorHandlers(kQVHandlerKindAfter, name, parameters);
        if (after == kQVExecStatusError || after == kQVExecStatusExitAll) return after;
    }
    // 8. A handler that deleted the target ended the message.
    if (QVMessageStatusTravelsOn(after) && target_existed && !TargetExists())
        result = kQVExecStatusNormal;
    return result;
}

uint32_t QVObject::RunBehaviorHandlers(uint32_t kind, QVNameRef name, QVParameter* parameters) {
    uint32_t status = kQVExecStatusNotHandled;
    for (QVParentScriptUse* use = behavior_; use != nullptr; use = use->GetChained()) {
        QVObject* behavior = use->GetParentScript()->GetObject();
        if (behavior == nullptr) continue;
        // Likewise for a behaviour's script.
        (void)behavior->ParseScript(true, false);
        QVHandler* handler = behavior->FindHandler(kind, name);
        if (handler == nullptr) continue;
        status = ExecBehaviorHandler(handler, parameters, use);
        if (!QVMessageStatusTravelsOn(status)) break;
    }
    return status;
}

namespace {

// Runs the handler in its context. While the debugger waits on a trace stack, a run in that
// stack is traced and, when it turned tracing on, ends with "traceDone".
uint32_t ExecWithTrace(QVObject* object, QVExecContext& context, QVHandler* handler,
                       QVParameter* parameters, bool traced) {
    if (!traced || gQVTraceStack == nullptr || !gQVDebugContinue || !gQVTraceStack->IsValid())
        return handler->Exec(context, parameters);
    uint8_t was_tracing = gQVTracing;
    HeldHandle stack = HeldHandle::Adopt(object->GetStackHandle());
    if (stack.Get() == gQVTraceStack->Get()) gQVTracing = 1;
    uint32_t status = handler->Exec(context, parameters);
    if (gQVTracing && !was_tracing) {
        (void)QVSendTraceDone(context);  // the handler's status is the one that counts
        gQVTracing = 0;
    }
    return status;
}

}  // namespace

uint32_t QVObject::RunHandler(QVHandler* handler, QVParameter* parameters, bool traced) {
    // The context lives in the frame arena for the call, which leaves more of the native stack
    // to calls that nest.
    QVFrameArenaScope storage;
    void* block = gQVFrameArena.Take(sizeof(QVExecContext));
    if (block == nullptr) return kQVExecStatusError;
    QVExecContext& context = *new (block) QVExecContext(this, handler->GetHandlerList(), handler);
    QVScopeExit destroy([&context] { context.~QVExecContext(); });
    // The context holds the object's handle, which may not have been made.
    if (context.GetObject() != this) {
        QVErrorThrowOutOfMemory();
        return kQVExecStatusError;
    }
    // The context of the innermost running handler, for those who ask for it. A host may
    // delete the object while its handler runs: nothing here touches it afterwards.
    QVCurrentExecContextScope current(&context);
    return ExecWithTrace(this, context, handler, parameters, traced);
}

namespace {

// The native-stack guard, checked before a handler of the path runs: error 2 names the object.
// It leaves the reserve a direct call leaves, so that, as there, the handler's own check a little
// deeper never stops the call, however large the frames between the two.
bool HasRecursionRoom(QVObject* object) {
    if (!gQVRecursionCheck || QVRecursionWouldEnter(kDirectCallStackReserve)) return true;
    gQVExecErrors->Add(kQVExecErrorRecursionLimit, 0, 0);
    QVObjectHandleAssign(gQVErrorObject, object);
    return false;
}

}  // namespace

uint32_t QVObject::ExecHandler(QVHandler* handler, QVParameter* parameters) {
    if (!HasRecursionRoom(this)) return kQVExecStatusError;
    if (gQVMessageMessages) NotifyMessageWatcher(handler->GetKind(), handler->GetName(), true);
    BeginScriptUse();
    uint32_t status = RunHandler(handler, parameters, true);
    EndScriptUse();
    if (status == kQVExecStatusError) AddFailureLine(this, handler);
    return status;
}

uint32_t QVObject::ExecBehaviorHandler(QVHandler* handler, QVParameter* parameters,
                                       QVParentScriptUse* use) {
    QVObject* behavior = use->GetParentScript()->GetObject();
    if (behavior == nullptr) return kQVExecStatusNotHandled;
    if (!HasRecursionRoom(this)) return kQVExecStatusError;
    if (gQVMessageMessages) NotifyMessageWatcher(handler->GetKind(), handler->GetName(), true);
    HeldHandle held(behavior->GetHandle());
    QVExecContext context(this, handler->GetHandlerList(), handler);
    if (context.GetObject() != this) {
        QVErrorThrowOutOfMemory();
        return kQVExecStatusError;
    }
    context.SetBehaviourUse(use);
    behavior->BeginScriptUse();
    uint32_t status;
    {
        QVCurrentExecContextScope current(&context);
        status = ExecWithTrace(this, context, handler, parameters, true);
    }
    behavior->EndScriptUse();
    if (status == kQVExecStatusError) AddLongIdLine(behavior);
    return status;
}

bool QVObject::ParseScript(bool report_errors, bool force) {
    // 1. to 3.
    if (!force && (handler_presence_ & kQVHandlerPresenceBadScript) != 0) return false;
    force = force || script_changed_;
    script_changed_ = false;
    if (script_ == nullptr || QVStringIsEmpty(script_) || GetOwner() == nullptr) {
        handler_presence_ = 0;
        // A script emptied since it was compiled leaves no handlers behind.
        if (handlers_ != nullptr && script_ != nullptr && QVStringIsEmpty(script_)) {
            handlers_->Release();
            handlers_ = nullptr;
        }
        return true;
    }
    // 7.
    if (!force && handlers_ != nullptr) return true;

    // 4. A list with running calls is not compiled again: a new one takes its place.
    QVNameRef idle = gQVNameIdle;
    // Without the name none is cancelled: no name would cancel them all.
    if (gQVDisplay != nullptr && idle != nullptr) gQVDisplay->CancelPendingMessages(this, idle);
    handler_presence_ = 0;
    if (handlers_ != nullptr && handlers_->GetRunningCallCount() != 0) {
        handlers_->Release();
        handlers_ = nullptr;
    }
    if (handlers_ == nullptr && (handlers_ = new (std::nothrow) QVHandlerList) == nullptr)
        return false;
    HeldHandle stack_handle = HeldHandle::Adopt(GetStackHandle());
    QVStackBase* stack = QVAsStack(stack_handle.Get());
    QVAutoDataRef data;
    bool parsed = stack != nullptr && stack->GetObjectScriptData(this, data.Out())
                      ? handlers_->Parse(this, data)
                      : handlers_->ParseString(this, script_);
    // The text shown for the parse goes with no trace.
    if (data.Get() != nullptr && QVValueGetRetainCount(data) == 1)
        QVMemoryClearSecure(QVDataGetBytePtr(data), QVDataGetLength(data));

    if (!parsed) {
        // 5.
        handler_presence_ |= kQVHandlerPresenceBadScript;
        handlers_->Release();
        handlers_ = nullptr;
        if (report_errors && GetOwner() != nullptr) {
            QVAutoStringRef id;
            if (FormatNameOrId(kQVNameFormLongId, id.Out()))
                gQVParseErrors->AddWithHint(kParseErrorBadScript, 0, 0, id);
            QVAutoStringRef text;
            bool copied = gQVParseErrors->CopyText(text.Out());
            gQVParseErrors->Clear();
            if (copied) SendMessageWithValue(gQVNameScriptParsingError, text);
        }
        return false;
    }
    // 6.
    for (const PresenceMessage& special : kPresenceMessages) {
        // Without the name the bit is set: the message is sent and finds out then.
        QVNameRef name = *special.name;
        if (name == nullptr || QVHandlerListHasMessageHandler(handlers_, name))
            handler_presence_ |= special.bit;
    }
    if ((handler_presence_ & kQVHandlerPresenceIdle) != 0 && open_count_ != 0 &&
        gQVDisplay != nullptr && idle != nullptr)
        // A message that cannot be queued is dropped.
        (void)gQVDisplay->ReplacePendingMessage(this, idle, double(gQVIdleRate));
    return true;
}

QVHandler* QVObject::FindHandler(uint32_t kind, QVNameRef name) {
    return FindPublicHandler(handlers_, kind, name);
}

bool QVObject::HasHandler(uint32_t kind, QVNameRef name) {
    return FindHandler(kind, name) != nullptr;
}

bool QVObject::HasMessageHandler(QVNameRef name) {
    if (ParseScript(false, false) && QVHandlerListHasMessageHandler(handlers_, name)) return true;
    for (QVParentScriptUse* use = behavior_; use != nullptr; use = use->GetChained()) {
        QVObject* behavior = use->GetParentScript()->GetObject();
        if (behavior != nullptr && behavior->ParseScript(false, false) &&
            QVHandlerListHasMessageHandler(behavior->handlers_, name))
            return true;
    }
    return false;
}

// ---- Script text in the object's context ------------------------------------------------

uint32_t QVObject::DoScript(QVStringRef text, QVParameter* parameters,
                            bool clear_errors_on_failure) {
    gQVSuppressErrors += 1;
    QVHandlerList* list = CompileWrapped(this, "on message\n%@\nend message\n", text);
    gQVSuppressErrors -= 1;
    if (list == nullptr) return 0;
    uint32_t status = kQVExecStatusNotHandled;
    {
        TargetScope target;
        gQVTarget.Assign(this, 0);
        QVHandler* handler = FindPublicHandler(list, kQVHandlerKindMessage, gQVNameMessage);
        if (handler != nullptr) {
            QVExecContext context;
            context.InitWithHandler(this, list, handler);
            bool saved_lock = gQVLockErrorDialogs;
            gQVLockErrorDialogs = true;
            {
                QVCurrentExecContextScope current(&context);
                status = handler->Exec(context, parameters);
            }
            gQVLockErrorDialogs = saved_lock;
        }
    }
    list->Release();
    if (status == kQVExecStatusNormal) return 1;
    if (clear_errors_on_failure) gQVExecErrors->Clear();
    return 0;
}

bool QVObject::EvalScript(QVExecContext& context, QVStringRef expression, QVValueRef& r_value) {
    QVHandlerList* list = CompileWrapped(this, "on eval\nreturn %@\nend eval\n", expression);
    uint32_t status = kQVExecStatusError;
    if (list != nullptr) {
        TargetScope target;
        gQVTarget.Assign(this, 0);
        QVHandler* handler = FindPublicHandler(list, kQVHandlerKindMessage, gQVNameEval);
        if (handler != nullptr) {
            QVHandlerList* saved_list = context.GetHandlerList();
            QVHandler* saved_handler = context.GetHandler();
            context.SetHandlerList(list);
            context.SetHandler(handler);
            bool saved_lock = gQVLockErrorDialogs;
            gQVLockErrorDialogs = true;
            BeginScriptUse();
            status = handler->Exec(context, nullptr);
            EndScriptUse();
            gQVLockErrorDialogs = saved_lock;
            context.SetHandlerList(saved_list);
            context.SetHandler(saved_handler);
        }
        list->Release();
    }
    if (status == kQVExecStatusNormal && gQVResultVariable != nullptr &&
        gQVResultVariable->CopyValue(r_value))
        return true;
    QVStringRef failure = QVSTR("Error parsing expression\n");
    r_value = QVValueRetain(failure != nullptr ? failure : kQVEmptyString);
    context.SetStatus(kQVExecStatusError);
    return false;
}

// ---- Reports --------------------------------------------------------------------------------

void QVObject::PostErrorDialog() {
    // 1.
    QVAutoStringRef parse_text;
    if (gQVParseErrors->GetCount() != 0) {
        QVObject* error_object = gQVErrorObject != nullptr ? gQVErrorObject->Get() : nullptr;
        QVAutoStringRef id;
        if (error_object != nullptr && error_object->FormatNameOrId(kQVNameFormLongId, id.Out()))
            gQVParseErrors->AddWithHint(kParseErrorBadScript, 0, 0, id);
        else
            gQVParseErrors->Add(kParseErrorBadScript, 0, 0);
        if (!gQVParseErrors->CopyText(parse_text.Out())) parse_text.Reset();
        gQVParseErrors->Clear();
    }
    // 2. to 4.
    if (gQVErrorObject == nullptr || gQVErrorObject->Get() == nullptr)
        QVObjectHandleAssign(gQVErrorObject, this);
    QVAutoStringRef exec_text;
    if (!gQVExecErrors->CopyText(exec_text.Out())) exec_text.Reset();
    QVObject* receiver = gQVErrorDialogObject != nullptr ? gQVErrorDialogObject->Get() : nullptr;
    if (receiver == nullptr && gQVErrorObject != nullptr) receiver = gQVErrorObject->Get();
    QVNameRef dialog = gQVNameErrorDialog;
    // Without memory for the message the error stays in the lists, unshown.
    if (receiver != nullptr && gQVDisplay != nullptr && dialog != nullptr)
        (void)gQVDisplay->QueueMessage(receiver, dialog,
                                       exec_text ? exec_text.Get() : kQVEmptyString,
                                       parse_text ? parse_text.Get() : kQVEmptyString);
    // 5.
    gQVExecErrors->Clear();
    QVObjectHandleClear(gQVErrorObject);
}

void QVObject::NotifyMessageWatcher(uint32_t kind, QVNameRef name, bool handled) {
    gQVMessageMessages = false;
    QVAutoValueRef saved;
    if (gQVResultVariable != nullptr && !gQVResultVariable->CopyValue(saved.Out())) saved.Reset();
    QVAutoStringRef kind_name;
    if (QVStringCreateWithCString(kKindNames[kind < 8 ? kind : 0], kind_name.Out()))
        SendMessageWithTwoValues((handled ? gQVNameMessageHandled : gQVNameMessageNotHandled),
                                 kind_name, QVNameGetString(name));
    if (gQVResultVariable != nullptr) {
        if (saved)
            gQVResultVariable->SetValue(saved);
        else
            gQVResultVariable->ClearValue();
    }
    gQVMessageMessages = true;
}

void QVObject::EditScript(QVValueRef position) {
    HeldHandle stack_handle = HeldHandle::Adopt(GetStackHandle());
    QVObject* stack = stack_handle.Get();
    QVObject* card = stack != nullptr ? QVStackCurrentCard(stack) : nullptr;
    QVAutoStringRef id;
    if (card == nullptr || !FormatNameOrId(kQVNameFormLongId, id.Out())) return;
    if (position != nullptr)
        card->SendMessageWithTwoValues(gQVNameEditScript, id, position);
    else
        card->SendMessageWithValue(gQVNameEditScript, id);
}
