// The do command.
#include "engine/syntax/control_do.h"

#include "engine/exec/debugger_support.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/keywords.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/value.h"

namespace {

// Codes below 163 and 481 are recorded by Parse through the parse error list; 163, 164 and 881 are
// raised while Exec runs.
enum : uint32_t {
    kParseErrorDoScript = 83,
    kParseErrorDoLanguage = 84,
    kParseErrorDoTarget = 481,
    kExecErrorDoScript = 163,
    kExecErrorDoLanguage = 164,
    kExecErrorDoNotWidget = 881,
};

}  // namespace

// Frees whatever Parse managed to store, including after a parse that failed halfway, since unset
// members stay null.
QVDoStatement::~QVDoStatement() {
    delete script;
    delete language_;
    delete target_;
}

// Returns 1 when the statement is complete and 0 after an error. At most one clause follows the
// script expression, so "as" and "in" cannot be combined.
uint32_t QVDoStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (tokenizer.ParseExpression(false, false, script) != 1) {
        gQVParseErrors->AddAtToken(kParseErrorDoScript, tokenizer);
        return 0;
    }
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    // Running out of tokens here is the plain form, "do x", and succeeds; only a tokenizer error
    // fails.
    if (status != kQVTokenStatusToken) return status == kQVTokenStatusError ? 0 : 1;
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) == kQVTokenStatusToken &&
        entry->keyword_class == kQVKeywordClassElse) {
        // In "if a then do b else c" the word just read is the "else" of the enclosing if. Putting
        // it back lets that if find it.
        tokenizer.Backup();
        return 1;
    }
    if (tokenizer.TokenIs("as")) {
        if (!QVSyntaxParseOperand(tokenizer, false, language_))
            return QVSyntaxFail(tokenizer, kParseErrorDoLanguage);
        return 1;
    }
    if (!tokenizer.TokenIs("in")) return QVSyntaxFail(tokenizer, kParseErrorDoScript);
    if (QVSyntaxSkipWord(tokenizer, "browser")) {
        in_browser_ = true;
    } else if (QVSyntaxSkipWord(tokenizer, "caller")) {
        in_caller_ = true;
    } else if (!QVSyntaxParseChunk(tokenizer, target_)) {
        return QVSyntaxFail(tokenizer, kParseErrorDoTarget);
    }
    return 1;
}

// The text is evaluated first in every form, so an error in it stops the command before a target,
// language or context is looked at. The tests then run in a fixed order, and the debug flag counts
// only when no object, browser or language was given.
void QVDoStatement::Exec(QVExecContext& context) {
    QVAutoStringRef text;
    if (!context.EvalExprAsStringRef(script, kExecErrorDoScript, text.Out())) return;
    if (target_ != nullptr) {
        // Only a widget runs the text, its module's "OnDo".
        QVObjectRef widget;
        if (!target_->GetObjectRef(context, widget, true) || widget.object == nullptr ||
            QVHost().GetKind(widget.object) != kQVObjectKindWidget) {
            // The status a failed lookup may have left is replaced before the throw, so each way
            // of not being a widget ends in the same error, 881.
            context.SetStatus(kQVExecStatusNormal);
            context.Throw(kExecErrorDoNotWidget);
            return;
        }
        QVHost().CallWidgetHandler(context, widget.object, QVNAME("OnDo"), text);
        return;
    }
    if (in_browser_) {
        QVExecDoInBrowser(context);
        return;
    }
    if (language_ != nullptr) {
        QVAutoStringRef language;
        if (!context.EvalExprAsStringRef(language_, kExecErrorDoLanguage, language.Out())) return;
        QVScriptingExecDoAs(context, text, language);
        return;
    }
    if (debug_) {
        QVExecDebugDo(context, text, line, column);
        return;
    }
    if (in_caller_) {
        QVExecDoInCaller(context, text, line, column);
        return;
    }
    context.SetLineAndColumn(line, column);
    context.DoStatementsText(text, line, column);
}
