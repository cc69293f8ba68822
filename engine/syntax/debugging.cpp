#include "engine/syntax/debugging.h"

#include "engine/script/exec_context.h"

uint32_t QVBreakpointStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    return 1;
}

void QVBreakpointStatement::Exec(QVExecContext& context) {
    context.BreakToDebugger(line, column);
    context.SetStatus(kQVExecStatusNormal);
}
