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

// Converts a delay to seconds: 250 milliseconds give 0.25 and 30 ticks, at 60 a second, give 0.5.
// A unit that is neither is taken as seconds already.
double SecondsOf(double duration, uint16_t unit) {
    if (unit == kQVDelayUnitMilliseconds) return duration / 1000;
    if (unit == kQVDelayUnitTicks) return duration / 60;
    return duration;
}

// lockMessages cleared for a send and restored after it.
class MessagesUnlocked {
public:
    // The host answers the previous setting as it changes it. Keeping that value lets scopes nest:
    // an inner one puts back the unlocked state and the outermost one puts back what was there at
    // first.
    MessagesUnlocked() : saved_(QVHost().SetMessagesLocked(false)) {}
    ~MessagesUnlocked() { (void)QVHost().SetMessagesLocked(saved_); }
    // A copy would restore the setting a second time, at the wrong moment.
    MessagesUnlocked(const MessagesUnlocked&) = delete;
    MessagesUnlocked& operator=(const MessagesUnlocked&) = delete;

private:
    bool saved_;
};

// The message's name and its parameters' values, for the queue.
bool Split(QVExecContext& context, QVStringRef message, QVAutoNameRef& r_name,
           QVAutoProperListRef& r_values) {
    // Stays null when the parse fails or the text is only a name; the loop below then does
    // nothing.
    QVParameter* parameters = nullptr;
    bool made = QVMessageParse(context, message, r_name.Out(), parameters) &&
                QVProperListCreateMutable(r_values.Out());
    // Evaluates in order and stops at the first parameter that fails, so later ones are not
    // evaluated.
    for (QVParameter* p = parameters; made && p != nullptr; p = p->next) {
        QVAutoValueRef value;
        // The queue gets values worked out now, not expressions to be evaluated when the message
        // fires.
        made =
            p->CopyValue(context, value.Out()) && QVProperListPushElementOntoBack(r_values, value);
    }
    // QVMessageParse handed the list over, so it is deleted here whether or not the values could
    // be collected.
    QVParameterListDelete(parameters);
    // Covers a failed parse and a failed list as well as a failed parameter, so callers can simply
    // return.
    if (!made) context.SetStatus(kQVExecStatusError);
    return made;
}

// On false the error has been thrown with the name as its hint and r_stack is null; callers just
// return.
bool StackByName(QVExecContext& context, QVStringRef name, QVObject*& r_stack) {
    r_stack = QVHost().FindStackByText(name);
    if (r_stack != nullptr) return true;
    context.Throw(kQVExecErrorNoSuchLibrary, name);
    return false;
}

// Waits until the condition's value is the one given, tested every quarter second and after
// each event.
void WaitWhileNot(QVExecContext& context, QVExpression* condition, bool until, bool with_messages) {
    // The condition is tested before the first wait, so one that already holds returns without
    // waiting at all.
    for (;;) {
        bool value;
        // A condition that cannot be evaluated ends the wait, and the status stays as the
        // evaluation left it.
        if (!context.EvalExprAsBool(condition, kQVExecErrorWaitCondition, value)) return;
        if (value == until) break;
        // A true answer means the wait was broken off, not that the quarter second ran out.
        if (QVHost().Wait(0.25, with_messages, true)) {
            context.Throw(kQVExecErrorWaitAborted);
            return;
        }
    }
    context.SetStatus(kQVExecStatusNormal);
}

}  // namespace

extern "C" {

// ---- Waiting ------------------------------------------------------------------------------------

// ---- Messages -----------------------------------------------------------------------------------

void QVExecSendInTime(QVExecContext& context, QVStringRef message, QVObject* target, double delay,
                      uint16_t unit) {
    // The context may have no object either, so the target is tested again before it is queued.
    if (target == nullptr) target = context.GetObject();
    QVAutoNameRef name;
    QVAutoProperListRef values;
    if (!Split(context, message, name, values)) return;
    // The clock is read after the parameters are evaluated, so time spent on them does not shorten
    // the delay.
    double fire_time = QVSystemGetCurrentTime() + SecondsOf(delay, unit);
    // The display puts the new id into the result.
    if (target == nullptr || !QVHost().AddTimedMessage(target, name, fire_time, values)) {
        // Having no target at all is reported with the same error as a refused message.
        context.Throw(kQVExecErrorTooManyPending, QVNameGetString(name));
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
}

// A call runs the handler without making the target the message's target.
void QVEngineExecCall(QVExecContext& context, QVStringRef message, QVObject* target) {
    // The false is the retarget flag, the one difference from QVEngineExecSend.
    QVMessageSend(context, message, target, false);
}

// Runs a piece of script text in the target through the host, with messages unlocked meanwhile.
// The text is not parsed into a name and parameters as a message would be.
void QVEngineExecSendScript(QVExecContext& context, QVStringRef script, QVObject* target) {
    if (target == nullptr) target = context.GetObject();
    // Starts as an error so that a send with neither a target nor a context object fails.
    uint32_t status = kQVExecStatusError;
    if (target != nullptr) {
        // Both guards live in this inner block, so the lock setting is back in place before the
        // status is set.
        MessagesUnlocked unlocked;
        QVExecContextStackScope recorded(context);
        status = QVHost().DoScript(target, script, nullptr);
    }
    // Outcomes other than an error, such as a pass or an exit, become normal, so they do not act
    // on the calling handler.
    context.SetStatus(status == kQVExecStatusError ? uint32_t(kQVExecStatusError)
                                                   : uint32_t(kQVExecStatusNormal));
}

void QVEngineExecDispatch(QVExecContext& context, uint32_t kind, QVNameRef message,
                          QVObject* target, QVParameter* parameters) {
    uint32_t status = QVMessageDispatch(context, kind, message, target, 0, parameters);
    // An error leaves "it" untouched, as no word describes the outcome.
    if (status == kQVExecStatusError) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // A status matched by none of the tests below leaves the word empty, and "it" is still set.
    const char* word = "";
    if (status == kQVExecStatusNormal || status == kQVExecStatusExitHandler)
        word = "handled";
    else if (status == kQVExecStatusPass)
        word = "passed";
    else if (status == kQVExecStatusNotHandled || status == kQVExecStatusNotFound)
        word = "unhandled";
    QVAutoStringRef text;
    // The and stops at the first failure: if the string cannot be made, "it" is not set and the
    // status becomes an error.
    context.SetStatus(QVStringCreateWithCString(word, text.Out()) && context.SetItToValue(text)
                          ? uint32_t(kQVExecStatusNormal)
                          : uint32_t(kQVExecStatusError));
}

void QVEngineExecCancelMessage(QVExecContext& context, int32_t id) {
    // The sign is tested before the cast, as -1 would otherwise turn into the id 4294967295.
    if (id > 0) QVHost().CancelMessage(uint32_t(id));
    context.SetStatus(kQVExecStatusNormal);
}

bool QVEngineEvalPendingMessages(QVExecContext& context, QVStringRef& r_text) {
    return QVHost().ListPendingMessages(context, r_text);
}

// ---- Other programs -----------------------------------------------------------------------------

void QVAppMessagesExecSend(QVExecContext& context, QVStringRef, QVStringRef, QVStringRef event_type,
                           bool) {
    // An event class and id of four characters each.
    if (event_type != nullptr && QVStringGetLength(event_type) != 8) {
        // The shape of the event type is checked before process access, so a malformed one gives
        // this error even where access is denied. A null type passes.
        context.Throw(kQVExecErrorEventClass);
        return;
    }
    // A refusal returns at once, leaving both the result and the status as the access check set
    // them.
    if (!context.EnsureProcessAccessIsAllowed()) return;
    context.SetTheResultToStaticCString("not supported");
    // The status is normal although nothing was sent: the script runs on and learns the outcome
    // from the result.
    context.SetStatus(kQVExecStatusNormal);
}

void QVAppMessagesExecReply(QVExecContext& context, bool, QVStringRef, QVStringRef) {
    context.SetTheResultToStaticCString("not supported");
    context.SetStatus(kQVExecStatusNormal);
}

void QVAppMessagesExecRequest(QVExecContext& context, uint32_t, QVStringRef, QVStringRef) {
    // Clears "it" so that a script cannot take an older value for the reply.
    context.SetItToEmpty();
    context.SetTheResultToStaticCString("not supported");
    context.SetStatus(kQVExecStatusNormal);
}

// ---- Front, back and library scripts ------------------------------------------------------------

void QVEngineExecInsertScript(QVExecContext& context, QVObject* object, bool into_back) {
    // Compiling comes first, so a script with errors never joins the message path.
    if (!QVHost().CompileScript(object)) {
        context.Throw(kQVExecErrorInsertScript);
        return;
    }
    // The host's flag means front while the statement's means back, hence the negation here and in
    // the two removals below.
    if (!QVHost().InsertScript(object, !into_back)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
}

void QVEngineExecRemoveScript(QVExecContext& context, QVObject* object, bool from_back) {
    // Nothing is checked, so removing a script always ends with a normal status.
    QVHost().RemoveScript(object, !from_back);
    context.SetStatus(kQVExecStatusNormal);
}

void QVEngineExecRemoveAllScripts(QVExecContext& context, bool from_back) {
    QVHost().RemoveAllScripts(!from_back);
    context.SetStatus(kQVExecStatusNormal);
}

bool QVEngineEvalFrontScripts(QVExecContext&, QVStringRef& r_text) {
    // True asks the host for the front scripts; the back scripts use the same call with false.
    return QVHost().ListScripts(true, r_text);
}

bool QVEngineEvalBackScripts(QVExecContext&, QVStringRef& r_text) {
    return QVHost().ListScripts(false, r_text);
}

void QVEngineExecStartUsingStackByName(QVExecContext& context, QVStringRef name) {
    QVObject* stack;
    if (!StackByName(context, name, stack)) return;
    // As with inserted scripts, the stack must compile before it goes into use; here the error
    // carries the name that was asked for.
    if (!QVHost().CompileScript(stack)) {
        context.Throw(kQVExecErrorLibraryScript, name);
        return;
    }
    // Sets the status itself, so nothing may overwrite it afterwards.
    context.StartUsingStack(stack);
}

void QVExecStopUsingStack(QVExecContext& context, QVObject* stack) {
    QVExecContextStackScope recorded(context);
    QVHost().StopUsing(stack);
    context.SetStatus(kQVExecStatusNormal);
}

void QVEngineExecStopUsingStackByName(QVExecContext& context, QVStringRef name) {
    QVObject* stack;
    if (!StackByName(context, name, stack)) return;
    // The name only needs resolving; from there both ways of stopping share one path.
    QVExecStopUsingStack(context, stack);
}

bool QVEngineEvalStacksInUse(QVExecContext&, QVStringRef& r_text) {
    return QVHost().ListLibraries(r_text);
}

}  // extern "C"

// Passes true for retarget, so the target becomes the message's target, unlike in
// QVEngineExecCall.
void QVEngineExecSend(QVExecContext& context, QVStringRef message, QVObject* target) {
    QVMessageSend(context, message, target, true);
}

// ---- Waiting --------------------------------------------------------------------------------

void QVExecContext::WaitFor(double duration, uint16_t unit, bool with_messages) {
    bool quitting;
    // Unit 0 marks a wait without a duration, so the duration is ignored and the maximum of 60
    // seconds applies. The abort request is looked at only when the host's wait was not itself
    // broken off. With a unit, the duration is converted to seconds first.
    if (unit == 0)
        quitting = QVHost().Wait(kQVExecMaximumWait, with_messages, with_messages) ||
                   QVExecAbortRequested();
    else
        quitting = QVHost().Wait(SecondsOf(duration, unit), with_messages, false);
    if (quitting) {
        Throw(kQVExecErrorWaitAborted);
        return;
    }
    SetStatus(kQVExecStatusNormal);
}

// Goes on while the condition is false; WaitWhile runs the same loop with the wanted value
// reversed.
void QVExecContext::WaitUntil(QVExpression* condition, bool with_messages) {
    WaitWhileNot(*this, condition, true, with_messages);
}

void QVExecContext::WaitWhile(QVExpression* condition, bool with_messages) {
    WaitWhileNot(*this, condition, false, with_messages);
}

// Reached directly or by name. Unlike the route by name it does not compile the stack's script
// first, and a refusal by the host becomes an error status without a thrown error.
void QVExecContext::StartUsingStack(QVObject* stack) {
    QVExecContextStackScope recorded(*this);
    SetStatus(QVHost().StartUsing(stack) ? uint32_t(kQVExecStatusNormal)
                                         : uint32_t(kQVExecStatusError));
}
