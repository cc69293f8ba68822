// The syntax layer's entries in the tables of upward calls.
#include "engine/syntax/register_calls.h"

#include "engine/script/layer_calls.h"
#include "engine/syntax/factories.h"

extern "C" void QVSyntaxRegisterCalls(void) {
    gQVSyntaxCalls = {QVNewStatement, QVNewFunction, QVNewOperator};
}
