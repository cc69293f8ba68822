// The statements a script debugger relies on in the scripts it debugs.
#pragma once

#include "engine/script/statement.h"

// "breakpoint": stops in the debugger ("traceBreak") at the statement's line.
class QVBreakpointStatement final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
};
