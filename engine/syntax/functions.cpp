// param, paramCount, length, value and the result.
#include "engine/syntax/functions.h"

#include "engine/exec/engine_statements.h"
#include "engine/exec/strings.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "foundation/string.h"

namespace {

void Adopt(QVExecValue& r_value, QVValueRef value) {
    QVExecValueAdoptValueRef(r_value, value);
}

bool SkipFactor(QVTokenizer& tokenizer, uint32_t keyword_class) {
    return tokenizer.SkipToken(kQVKeywordTableFactor, keyword_class, 0) == kQVTokenStatusToken;
}

}  // namespace

uint32_t QVNoArgumentFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    if (the) return 1;
    if (ParseNoArgument(tokenizer) == 1) return 1;
    gQVParseErrors->AddAtToken(kQVParseErrorNoArgumentFunction, tokenizer);
    return 0;
}

QVOneArgumentFunction::~QVOneArgumentFunction() {
    delete argument_;
}

uint32_t QVOneArgumentFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status == kQVTokenStatusToken) tokenizer.Backup();
    if (status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript) {
        gQVParseErrors->AddAtToken(kQVParseErrorNoOf, tokenizer);
    } else if (status == kQVTokenStatusToken && ParseOneArgument(tokenizer, the, argument_) == 1) {
        return 1;
    }
    gQVParseErrors->AddAtToken(parse_code_, tokenizer);
    return 0;
}

void QVParamFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    int32_t index;
    if (!context.EvalExprAsInt(argument_, kQVExecErrorParam, index)) return;
    QVValueRef value;
    if (!QVEngineEvalParam(context, index, value)) return;
    Adopt(r_value, value);
}

void QVLengthFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVStringRef text;
    if (!context.EvalExprAsStringRef(argument_, kQVExecErrorLength, text)) return;
    int32_t length = QVStringsEvalLength(context, text);
    QVValueRelease(text);
    if (context.HasError()) return;
    r_value.bits = 0;
    r_value.int_value = length;
    r_value.kind = kQVExecValueKindInt;
}

void QVParamCountFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    r_value.bits = 0;
    r_value.int_value = QVEngineEvalParamCount(context);
    r_value.kind = kQVExecValueKindInt;
}

void QVResultFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVValueRef value;
    if (!QVEngineEvalResult(context, value)) return;
    Adopt(r_value, value);
}

QVValueFunction::~QVValueFunction() {
    delete text_;
}

uint32_t QVValueFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    if (the) {
        if (ParseOfClause(tokenizer, true, text_) == 1) return 1;
        return fail(kQVParseErrorValue);
    }
    if (!SkipFactor(tokenizer, kQVKeywordClassOpenParenthesis))
        return fail(kQVParseErrorNoOpenParenthesis);
    if (tokenizer.ParseExpression(false, false, text_) != kQVTokenStatusToken)
        return fail(kQVParseErrorValue);
    if (SkipFactor(tokenizer, kQVKeywordClassCloseParenthesis)) return 1;
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        token_class == kQVTokenClassComma)
        // The object the text would be evaluated for needs an object reference.
        return fail(kQVParseErrorValueObject);
    return fail(kQVParseErrorNoCloseParenthesis);
}

void QVValueFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVStringRef text;
    if (!context.EvalExprAsStringRef(text_, kQVExecErrorValueText, text)) return;
    QVValueRef value;
    bool evaluated = QVEngineEvalValue(context, text, value);
    QVValueRelease(text);
    if (!evaluated) return;
    r_value.bits = 0;
    r_value.valueref_value = value;
    r_value.kind = kQVExecValueKindValueRef;
}
