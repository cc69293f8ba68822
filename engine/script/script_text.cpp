// Evaluating text as one expression, in the name space of the context's handler.
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/tokenizer.h"

namespace {

constexpr uint32_t kExecErrorEvaluatingText = 831;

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
