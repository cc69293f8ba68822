// The do command.
#include "engine/syntax/control_do.h"

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "foundation/value.h"

namespace {

enum : uint32_t {
    kParseErrorDoScript = 83,
    kParseErrorDoLanguage = 84,
    kParseErrorDoTarget = 481,
    kExecErrorDoScript = 163,
};

}  // namespace

QVDoStatement::~QVDoStatement() {
    delete script;
}

uint32_t QVDoStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (tokenizer.ParseExpression(false, false, script) != 1) {
        gQVParseErrors->AddAtToken(kParseErrorDoScript, tokenizer);
        return 0;
    }
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status != kQVTokenStatusToken) return status == kQVTokenStatusError ? 0 : 1;
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) == kQVTokenStatusToken &&
        entry->keyword_class == kQVKeywordClassElse) {
        tokenizer.Backup();
        return 1;
    }
    // The forms that name a language or a target have nothing to run the text here.
    uint32_t code = tokenizer.TokenIs("as")   ? kParseErrorDoLanguage
                    : tokenizer.TokenIs("in") ? kParseErrorDoTarget
                                              : kParseErrorDoScript;
    gQVParseErrors->AddAtToken(code, tokenizer);
    return 0;
}

void QVDoStatement::Exec(QVExecContext& context) {
    QVStringRef text;
    if (!context.EvalExprAsStringRef(script, kExecErrorDoScript, text)) return;
    context.SetLineAndColumn(line, column);
    context.DoStatementsText(text, line, column);
    QVValueRelease(text);
}
