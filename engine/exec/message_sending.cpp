// Waiting, sending and timed messages, and the scripts that join the message path.
#include "engine/exec/message_sending.h"

#include <new>
#include "engine/exec/message_send.h"

#include "engine/platform/system.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/statement.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"

namespace {

// ---- Stand-ins: no display, no path ----

bool NoWait(double, bool, bool) {
    return QVExecAbortRequested();
}

bool NoTimedMessage(QVObject*, QVNameRef, double, QVProperListRef) {
    return false;
}

void NoCancel(uint32_t) {}

bool EmptyList(QVExecContext&, QVStringRef& r_list) {
    r_list = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

bool EmptyScripts(bool, QVStringRef& r_list) {
    r_list = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

bool EmptyLibraries(QVStringRef& r_list) {
    r_list = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

bool s_no_lock_messages = false;

uint32_t NoScript(QVObject*, QVStringRef) {
    return kQVExecStatusError;
}

bool NoCompile(QVObject*) {
    return false;
}

bool NoInsert(QVObject*, bool) {
    return false;
}

void NoRemove(QVObject*, bool) {}
void NoRemoveAll(bool) {}
bool NoStart(QVObject*) {
    return false;
}
void NoStop(QVObject*) {}
QVObject* NoStack(QVStringRef) {
    return nullptr;
}

constexpr QVMessageCalls kStandIns = {
    NoWait,       NoTimedMessage, NoCancel, EmptyList,      &s_no_lock_messages,
    NoScript,     NoCompile,      NoInsert, NoRemove,       NoRemoveAll,
    EmptyScripts, NoStart,        NoStop,   EmptyLibraries, NoStack};

double SecondsOf(double duration, uint16_t unit) {
    if (unit == kQVDelayUnitMilliseconds) return duration / 1000;
    if (unit == kQVDelayUnitTicks) return duration / 60;
    return duration;
}

// lockMessages cleared for a send and restored after it.
class MessagesUnlocked {
public:
    MessagesUnlocked() : saved_(*gQVMessageCalls.lock_messages) {
        *gQVMessageCalls.lock_messages = false;
    }
    ~MessagesUnlocked() { *gQVMessageCalls.lock_messages = saved_; }
    MessagesUnlocked(const MessagesUnlocked&) = delete;
    MessagesUnlocked& operator=(const MessagesUnlocked&) = delete;

private:
    bool saved_;
};

// The message's name and its parameters' values, for the queue.
bool Split(QVExecContext& context, QVStringRef message, QVAutoNameRef& r_name,
           QVAutoProperListRef& r_values) {
    QVParameter* parameters = nullptr;
    bool made = QVMessageParse(context, message, r_name.Out(), parameters) &&
                QVProperListCreateMutable(r_values.Out());
    for (QVParameter* p = parameters; made && p != nullptr; p = p->next) {
        QVAutoValueRef value;
        made =
            p->CopyValue(context, value.Out()) && QVProperListPushElementOntoBack(r_values, value);
    }
    QVParameterListDelete(parameters);
    if (!made) context.SetStatus(kQVExecStatusError);
    return made;
}

bool StackByName(QVExecContext& context, QVStringRef name, QVObject*& r_stack) {
    r_stack = gQVMessageCalls.find_stack(name);
    if (r_stack != nullptr) return true;
    context.Throw(kQVExecErrorNoSuchLibrary, name);
    return false;
}

}  // namespace

extern "C" {

QVMessageCalls gQVMessageCalls = kStandIns;

void QVMessageCallsReset(void) {
    gQVMessageCalls = kStandIns;
}

// ---- Waiting ------------------------------------------------------------------------------------

void QVExecWaitFor(QVExecContext& context, double duration, uint16_t unit, bool with_messages) {
    bool quitting;
    if (unit == 0)
        quitting = gQVMessageCalls.wait(kQVExecMaximumWait, with_messages, with_messages) ||
                   QVExecAbortRequested();
    else
        quitting = gQVMessageCalls.wait(SecondsOf(duration, unit), with_messages, false);
    if (quitting) {
        context.Throw(kQVExecErrorWaitAborted);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
}

void QVExecWaitUntil(QVExecContext& context, QVExpression* condition, bool until,
                     bool with_messages) {
    for (;;) {
        bool value;
        if (!context.EvalExprAsBool(condition, kQVExecErrorWaitCondition, value)) return;
        if (value == until) break;
        if (gQVMessageCalls.wait(0.25, with_messages, true)) {
            context.Throw(kQVExecErrorWaitAborted);
            return;
        }
    }
    context.SetStatus(kQVExecStatusNormal);
}

// ---- Messages -----------------------------------------------------------------------------------

void QVExecSendInTime(QVExecContext& context, QVStringRef message, QVObject* target, double delay,
                      uint16_t unit) {
    if (target == nullptr) target = context.GetObject();
    QVAutoNameRef name;
    QVAutoProperListRef values;
    if (!Split(context, message, name, values)) return;
    double fire_time = QVSystemGetCurrentTime() + SecondsOf(delay, unit);
    // The display puts the new id into the result.
    if (target == nullptr || !gQVMessageCalls.add_timed_message(target, name, fire_time, values)) {
        context.Throw(kQVExecErrorTooManyPending, QVNameGetString(name));
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
}

void QVEngineExecSend(QVExecContext& context, QVStringRef message, QVObject* target) {
    QVMessageSend(context, message, target, true);
}

// A call runs the handler without making the target the message's target.
void QVEngineExecCall(QVExecContext& context, QVStringRef message, QVObject* target) {
    QVMessageSend(context, message, target, false);
}

void QVEngineExecSendScript(QVExecContext& context, QVStringRef script, QVObject* target) {
    if (target == nullptr) target = context.GetObject();
    uint32_t status = kQVExecStatusError;
    if (target != nullptr) {
        MessagesUnlocked unlocked;
        QVExecContextStackScope recorded(context);
        status = gQVMessageCalls.do_script(target, script);
    }
    context.SetStatus(status == kQVExecStatusError ? uint32_t(kQVExecStatusError)
                                                   : uint32_t(kQVExecStatusNormal));
}

void QVEngineExecDispatch(QVExecContext& context, uint32_t kind, QVNameRef message,
                          QVObject* target, QVParameter* parameters) {
    uint32_t status = QVMessageDispatch(context, kind, message, target, 0, parameters);
    if (status == kQVExecStatusError) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    const char* word = "";
    if (status == kQVExecStatusNormal || status == kQVExecStatusExitHandler)
        word = "handled";
    else if (status == kQVExecStatusPass)
        word = "passed";
    else if (status == kQVExecStatusNotHandled || status == kQVExecStatusNotFound)
        word = "unhandled";
    QVAutoStringRef text;
    context.SetStatus(QVStringCreateWithCString(word, text.Out()) && context.SetItToValue(text)
                          ? uint32_t(kQVExecStatusNormal)
                          : uint32_t(kQVExecStatusError));
}

void QVEngineExecCancelMessage(QVExecContext& context, int32_t id) {
    if (id > 0) gQVMessageCalls.cancel_message(uint32_t(id));
    context.SetStatus(kQVExecStatusNormal);
}

bool QVEngineEvalPendingMessages(QVExecContext& context, QVStringRef& r_text) {
    return gQVMessageCalls.list_pending_messages(context, r_text);
}

// ---- Other programs -----------------------------------------------------------------------------

void QVAppMessagesExecSend(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef event_type,
                           bool) {
    // An event class and id of four characters each.
    if (event_type != nullptr && QVStringGetLength(event_type) != 8) {
        context.Throw(kQVExecErrorEventClass);
        return;
    }
    if (!context.EnsureProcessAccessIsAllowed()) return;
    context.SetTheResultToStaticCString("not supported");
    context.SetStatus(kQVExecStatusNormal);
}

void QVAppMessagesExecReply(QVExecContext& context, bool, QVStringRef, QVStringRef) {
    context.SetTheResultToStaticCString("not supported");
    context.SetStatus(kQVExecStatusNormal);
}

void QVAppMessagesExecRequest(QVExecContext& context, uint32_t, QVStringRef, QVStringRef) {
    context.SetItToEmpty();
    context.SetTheResultToStaticCString("not supported");
    context.SetStatus(kQVExecStatusNormal);
}

// ---- Front, back and library scripts ------------------------------------------------------------

void QVEngineExecInsertScript(QVExecContext& context, QVObject* object, bool into_back) {
    if (!gQVMessageCalls.compile_script(object)) {
        context.Throw(kQVExecErrorInsertScript);
        return;
    }
    if (!gQVMessageCalls.insert_script(object, !into_back)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
}

void QVEngineExecRemoveScript(QVExecContext& context, QVObject* object, bool from_back) {
    gQVMessageCalls.remove_script(object, !from_back);
    context.SetStatus(kQVExecStatusNormal);
}

void QVEngineExecRemoveAllScripts(QVExecContext& context, bool from_back) {
    gQVMessageCalls.remove_all_scripts(!from_back);
    context.SetStatus(kQVExecStatusNormal);
}

bool QVEngineEvalFrontScripts(QVExecContext&, QVStringRef& r_text) {
    return gQVMessageCalls.list_scripts(true, r_text);
}

bool QVEngineEvalBackScripts(QVExecContext&, QVStringRef& r_text) {
    return gQVMessageCalls.list_scripts(false, r_text);
}

void QVExecStartUsingStack(QVExecContext& context, QVObject* stack) {
    QVExecContextStackScope recorded(context);
    context.SetStatus(gQVMessageCalls.start_using(stack) ? uint32_t(kQVExecStatusNormal)
                                                         : uint32_t(kQVExecStatusError));
}

void QVEngineExecStartUsingStackByName(QVExecContext& context, QVStringRef name) {
    QVObject* stack;
    if (!StackByName(context, name, stack)) return;
    if (!gQVMessageCalls.compile_script(stack)) {
        context.Throw(kQVExecErrorLibraryScript, name);
        return;
    }
    QVExecStartUsingStack(context, stack);
}

void QVExecStopUsingStack(QVExecContext& context, QVObject* stack) {
    QVExecContextStackScope recorded(context);
    gQVMessageCalls.stop_using(stack);
    context.SetStatus(kQVExecStatusNormal);
}

void QVEngineExecStopUsingStackByName(QVExecContext& context, QVStringRef name) {
    QVObject* stack;
    if (!StackByName(context, name, stack)) return;
    QVExecStopUsingStack(context, stack);
}

bool QVEngineEvalStacksInUse(QVExecContext&, QVStringRef& r_text) {
    return gQVMessageCalls.list_libraries(r_text);
}

}  // extern "C"
