// The tables of upward calls that remain, and the stand-ins they start with.
#include "engine/script/layer_calls.h"

#include "engine/script/absent_host.h"
#include "engine/script/exec_context.h"
#include "foundation/name.h"

namespace {

// Parsing without the syntax layer is only for a script core declared alone.
QVStatement* NoStatement(uint16_t) {
    QVAbsentCall();
    return nullptr;
}

QVExpression* NoExpression(uint16_t) {
    QVAbsentCall();
    return nullptr;
}

constexpr QVSyntaxCalls kNoSyntax = {
    .new_statement = NoStatement, .new_function = NoExpression, .new_operator = NoExpression};

}  // namespace

extern "C" {

QVSyntaxCalls gQVSyntaxCalls = kNoSyntax;

void QVLayerCallsReset(void) {
    gQVSyntaxCalls = kNoSyntax;
    QVScriptHostReset();
}

}  // extern "C"
