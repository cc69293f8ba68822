// Evaluating text as one expression, and running text as statements, in the name space of the
// context's handler.
#include <new>

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/handler_call.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"

namespace {

constexpr uint32_t kExecErrorEvaluatingText = 831;

// Errors of running text as statements.
enum : uint32_t {
    kExecErrorDoAborted = 160,
    kExecErrorDoBadStatement = 161,
    kExecErrorDoStatementFailed = 162,
    kExecErrorDoBadLineEnd = 165,
    kExecErrorDoNotWord = 166,
    kExecErrorDoNotCommand = 167,
};

// The text's one expression; a parse that fails or leaves anything after the expression (a
// line end too) fails with status error and no execution error.
QVExpression* ParseText(QVExecContext& context, QVTokenizer& tokenizer, QVStringRef text) {
    QVExpression* expression = nullptr;
    uint32_t token_class;
    if (!tokenizer.InitForContext(context, text) ||
        tokenizer.ParseExpression(false, false, expression) != kQVTokenStatusToken ||
        tokenizer.NextToken(token_class) != kQVTokenStatusEndOfScript) {
        delete expression;
        context.SetStatus(kQVExecStatusError);
        return nullptr;
    }
    return expression;
}

}  // namespace

bool QVExecContext::EvalExpressionText(QVStringRef text, QVValueRef& r_value) {
    QVTokenizer tokenizer;
    QVExpression* expression = ParseText(*this, tokenizer, text);
    if (expression == nullptr) return false;
    bool evaluated = EvalExprAsValueRef(expression, kExecErrorEvaluatingText, r_value);
    delete expression;
    return evaluated;
}

bool QVExecContext::EvalExpressionTextToExecValue(QVStringRef text, QVExecValue& r_value) {
    QVTokenizer tokenizer;
    QVExpression* expression = ParseText(*this, tokenizer, text);
    if (expression == nullptr) return false;
    bool evaluated = EvalExpr(expression, kExecErrorEvaluatingText, r_value);
    delete expression;
    return evaluated;
}

namespace {

// The statements of the text in order, or false with the error added at the line and column
// (the statements made so far are deleted).
bool ParseStatements(QVTokenizer& tokenizer, QVStringRef text, uint16_t line, uint16_t column,
                     QVStatement*& r_first) {
    r_first = nullptr;
    QVStatement** tail = &r_first;
    auto fail = [&](uint32_t code, QVValueRef hint) {
        if (code != 0) gQVExecErrors->AddWithHint(code, line, column, hint);
        QVStatementListDelete(r_first);
        r_first = nullptr;
        return false;
    };
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusEndOfScript) return true;
        if (status == kQVTokenStatusError) return fail(0, nullptr);
        if (status == kQVTokenStatusLineEnd) {
            if (tokenizer.SkipLineEnd() != kQVTokenStatusToken)
                return fail(kExecErrorDoBadLineEnd, text);
            continue;
        }
        QVStatement* statement;
        const QVKeywordEntry* entry;
        if (token_class == kQVTokenClassLiteralText) {
            statement = gQVSyntaxCalls.new_statement(kQVCommandLiteralText);
        } else if (token_class != kQVTokenClassWord) {
            return fail(kExecErrorDoNotWord, tokenizer.GetTokenName());
        } else if (tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) == kQVTokenStatusToken) {
            if (entry->keyword_class != kQVKeywordClassCommand)
                return fail(kExecErrorDoNotCommand, tokenizer.GetTokenName());
            statement = gQVSyntaxCalls.new_statement(entry->id);
        } else {
            statement = new (std::nothrow) QVHandlerCallStatement(tokenizer.GetTokenName());
        }
        if (statement == nullptr) return fail(0, nullptr);
        *tail = statement;
        tail = &statement->next;
        if (statement->Parse(tokenizer) != 1) return fail(kExecErrorDoBadStatement, text);
    }
}

}  // namespace

void QVExecContext::DoStatementsText(QVStringRef text, uint16_t line, uint16_t column) {
    QVTokenizer tokenizer;
    if (!tokenizer.InitForContext(*this, text)) {
        status_ = kQVExecStatusError;
        return;
    }
    // Statement positions count from the line that asked for the text.
    tokenizer.SetLine(line);
    // Undeclared words in the text are unquoted literals whatever the setting.
    uint8_t explicit_variables = gQVExplicitVariables;
    gQVExplicitVariables = 0;
    QVStatement* statements;
    bool parsed = ParseStatements(tokenizer, text, line, column, statements);
    gQVExplicitVariables = explicit_variables;
    if (!parsed) {
        status_ = kQVExecStatusError;
        return;
    }

    QVExecContext derived(*this);
    while (statements != nullptr) {
        QVStatement* statement = statements;
        statements = statement->next;
        derived.SetLineAndColumn(statement->line, statement->column);
        derived.SetStatus(kQVExecStatusNormal);
        statement->Exec(derived);
        derived.SettlePendingError(statement->line, statement->column);
        delete statement;
        if (derived.HasError()) {
            QVStatementListDelete(statements);
            gQVExecErrors->AddWithHint(kExecErrorDoStatementFailed, line, column, text);
            status_ = kQVExecStatusError;
            return;
        }
        // An exit, pass or return inside the text ends the text only.
        if (gQVExitAll || derived.GetStatus() != kQVExecStatusNormal) {
            QVStatementListDelete(statements);
            return;
        }
    }
    if (QVExecAbortRequested()) {
        gQVExecErrors->Add(kExecErrorDoAborted, line, column);
        status_ = kQVExecStatusError;
    }
}
