// The send and dispatch of scripts: a message text parsed into its name and parameters, sent to
// an object (run as a statement there when no handler takes it), and a named message
// dispatched through the front scripts and its target. The object model does the sending, as
// members of the script host.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;
class QVObject;
class QVParameter;

// Execution errors of sending.
enum : uint32_t {
    kQVExecErrorDispatchAborted = 240,
    kQVExecErrorSendFailed = 529,
    kQVExecErrorDispatchFailed = 675,
};

extern "C" {

// Raised while a message text's parameters are evaluated.
extern uint32_t gQVMessageParseDepth;

// The name runs up to the first white space; the rest, split at commas outside double quotes,
// gives one parameter per piece: its value as an expression, else its own text. The context's
// status is normal afterwards. False (nothing made) when memory runs out.
[[nodiscard]] bool QVMessageParse(QVExecContext& context, QVStringRef text, QVNameRef& r_name,
                                  QVParameter*& r_parameters);
// Sends the message text to the target (none: the context's object). 529 with the name when
// the target fails it or keeps a private handler of that name; a text nobody handles runs as a
// statement in the target with the parameters' values. The context's status tells the outcome.
void QVMessageSend(QVExecContext& context, QVStringRef text, QVObject* target, bool retarget);
// Offers the named message to the front scripts, then to the target (none: the context's
// object) with the target's stack as the default stack: 240 after the abort key, 675 when the
// target fails it. Answers the status of the handling.
uint32_t QVMessageDispatch(QVExecContext& context, uint32_t kind, QVNameRef name, QVObject* target,
                           uint32_t part_id, QVParameter* parameters);

}  // extern "C"
