/*
 * Reads an optional exit code expression and, when run, evaluates it as an integer, with 0 when
 * none was given, and passes it to QVExecQuit; a code that fails to evaluate ends the statement
 * before that call.
 */
#include "engine/syntax/quit.h"

#include "engine/exec/quit.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/expression.h"
#include "engine/syntax/parse_words.h"

QVQuit::~QVQuit() {
    delete exit_code_;
}

uint32_t QVQuit::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // The code is optional and tried quietly: the statement always parses.
    QVSyntaxParseOptionalExpression(tokenizer, exit_code_);
    return 1;
}

void QVQuit::Exec(QVExecContext& context) {
    int32_t exit_code = 0;
    if (exit_code_ != nullptr &&
        !context.EvalExprAsKind(exit_code_, 0, kQVExecValueKindInt, &exit_code))
        return;
    QVExecQuit(context, exit_code);
}
