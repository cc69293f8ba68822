#include "engine/syntax/choose.h"

#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"

QVChoose::~QVChoose() {
    delete expression_;
}

uint32_t QVChoose::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVSyntaxSkipWord(tokenizer, "the");
    if (!QVSyntaxTokenFollows(tokenizer))
        return QVSyntaxFail(tokenizer, kQVParseErrorChooseNothing);
    QVTokenizer before;
    before.Assign(tokenizer);
    uint16_t id = 0;
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableTool, id) && id != 0) {
        tool_ = id;
        // "round rect", "spray can": the words after the first are part of its name; "tool"
        // ends it.
        uint16_t more;
        while (!tokenizer.TokenIs("tool") &&
               QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableTool, more)) {
        }
        return 1;
    }
    tokenizer.Assign(before);
    if (!QVSyntaxParseOperand(tokenizer, false, expression_))
        return QVSyntaxFail(tokenizer, kQVParseErrorChooseExpression);
    return 1;
}

void QVChoose::Exec(QVExecContext& context) {
    QVAutoStringRef name;
    if (expression_ != nullptr &&
        !context.EvalExprAsStringRef(expression_, kQVExecErrorChooseTool, name.Out()))
        return;
    QVHost().ChooseTool(context, name.Get(), tool_);
}
