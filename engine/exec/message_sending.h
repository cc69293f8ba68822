// Waiting, sending messages now or later, dispatching, and the front, back and library scripts
// of the message path. The object model answers what these need of the display and the path
// through the script host.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;
class QVExpression;
class QVObject;
class QVParameter;

// Execution errors raised here.
enum : uint32_t {
    kQVExecErrorInsertScript = 265,
    kQVExecErrorEventClass = 529,
    kQVExecErrorNoSuchLibrary = 568,
    kQVExecErrorWaitAborted = 624,
    kQVExecErrorWaitCondition = 625,
    kQVExecErrorDispatchMessage = 674,
    kQVExecErrorDispatchTarget = 676,
    kQVExecErrorSessionNotAvailable = 749,
    kQVExecErrorTooManyPending = 807,
    kQVExecErrorLibraryScript = 845,
};

// The longest wait of a bare "wait with messages" (seconds).
constexpr double kQVExecMaximumWait = 60.0;

extern "C" {

// ---- Messages ----
// Queued for the target after the delay in the unit; the new id goes into the result. 807
// with the name as hint when the queue is full.
void QVExecSendInTime(QVExecContext& context, QVStringRef message, QVObject* target, double delay,
                      uint16_t unit);
// Sent (or called) now to the target (none: the context's object), lockMessages cleared for
// the send.
void QVEngineExecCall(QVExecContext& context, QVStringRef message, QVObject* target);
void QVEngineExecSendScript(QVExecContext& context, QVStringRef script, QVObject* target);
// The message of the kind (1 command, 2 function) to the target; "it" becomes "handled",
// "passed", "unhandled" or empty.
void QVEngineExecDispatch(QVExecContext& context, uint32_t kind, QVNameRef message,
                          QVObject* target, QVParameter* parameters);
// Removes the pending message with the id; 0 and unknown ids do nothing.
void QVEngineExecCancelMessage(QVExecContext& context, int32_t id);
[[nodiscard]] bool QVEngineEvalPendingMessages(QVExecContext& context, QVStringRef& r_text);

// ---- Other programs ----
// No service carries messages between programs here: each answers "not supported" in the
// result (a request empties "it"). The send checks the event class (8 characters, else 529)
// and process access (681) first.
void QVAppMessagesExecSend(QVExecContext& context, QVStringRef message, QVStringRef program,
                           QVStringRef event_type, bool reply);
void QVAppMessagesExecReply(QVExecContext& context, bool error, QVStringRef reply,
                            QVStringRef keyword);
void QVAppMessagesExecRequest(QVExecContext& context, uint32_t word, QVStringRef text,
                              QVStringRef program);

// ---- Front, back and library scripts ----
void QVEngineExecInsertScript(QVExecContext& context, QVObject* object, bool into_back);
void QVEngineExecRemoveScript(QVExecContext& context, QVObject* object, bool from_back);
void QVEngineExecRemoveAllScripts(QVExecContext& context, bool from_back);
[[nodiscard]] bool QVEngineEvalFrontScripts(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVEngineEvalBackScripts(QVExecContext& context, QVStringRef& r_text);
void QVEngineExecStartUsingStackByName(QVExecContext& context, QVStringRef name);
void QVExecStopUsingStack(QVExecContext& context, QVObject* stack);
void QVEngineExecStopUsingStackByName(QVExecContext& context, QVStringRef name);
[[nodiscard]] bool QVEngineEvalStacksInUse(QVExecContext& context, QVStringRef& r_text);

}  // extern "C"

// C++ linkage: the engine module exports a builder-bound routine of this name.
void QVEngineExecSend(QVExecContext& context, QVStringRef message, QVObject* target);
