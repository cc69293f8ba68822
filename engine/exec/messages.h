// Sending handler calls and messages with evaluated parameters, and the message box.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;
class QVHandler;
class QVParameter;
class QVContainer;

// Output kinds of the message box: 1 and 4 replace its value, 2 appends and 3 prepends.
enum : uint32_t {
    kQVMessageBoxInto = 1,
    kQVMessageBoxAfter = 2,
    kQVMessageBoxBefore = 3,
    kQVMessageBoxPut = 4,
};

extern "C" {

// The private handler of that name in the running script (a function handler for a function
// call), or none.
QVHandler* QVExecFindHandler(QVExecContext& context, QVNameRef name, bool is_function);
// Runs a given private handler in the context's object, or offers the call to the front
// scripts and then along the object's message path. The context's status becomes 1 for a
// handled or passed call, else the result.
void QVExecSendMessage(QVExecContext& context, QVHandler* handler, QVParameter* parameters,
                       QVNameRef name, uint16_t line, uint16_t column, bool use_providers,
                       bool is_function);
// Whether a loaded provider (an external or extension) answers the name; none is loaded yet.
[[nodiscard]] bool QVExecProviderAnswers(QVNameRef name);

// Puts the value into the message box; false when it cannot be written.
[[nodiscard]] bool QVExecPutIntoMessageBox(QVExecContext& context, uint32_t kind, QVValueRef value);

}  // extern "C"
