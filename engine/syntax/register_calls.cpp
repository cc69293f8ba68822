// The syntax layer's entries in the tables of upward calls.
#include "engine/syntax/register_calls.h"

#include "engine/script/layer_calls.h"
#include "engine/syntax/factories.h"

extern "C" void QVSyntaxRegisterCalls(void) {
    gQVSyntaxCalls = {.new_statement = QVNewStatement,
                      .new_function = QVNewFunction,
                      .new_operator = QVNewOperator};
}
