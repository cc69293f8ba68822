// Quitting the engine: the quit command and the quit request of the event queue.
#pragma once

#include <cstdint>

class QVExecContext;
class QVObject;

extern "C" {

// Sends "shutDownRequest" to the card; unless the card handles it without passing, sends
// "shutDown" there too, sets the quit flags, makes every running handler unwind and answers
// true. No card means nobody can refuse. The exit code is kept for engine close when the
// request records one.
[[nodiscard]] bool QVEngineQuit(QVObject* card, bool record_code, int32_t exit_code);
// "quit" with its exit code, asked of the current card of the default stack.
void QVExecQuit(QVExecContext& context, int32_t exit_code);

}  // extern "C"
