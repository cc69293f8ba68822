// Syntax node bases: positions, operand ownership and the default slots.
#include "engine/script/expression.h"

#include <cstdio>
#include <cstdlib>

#include "engine/script/exec_value.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"

QVExpression::~QVExpression() {
    delete left;
    delete right;
}

uint32_t QVExpression::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    return 1;
}

void QVExpression::Eval(QVExecContext&, QVExecValue&) {
    std::fputs("ERROR: eval method for expression not implemented properly\n", stderr);
    std::abort();
}

bool QVExpression::EvalContainer(QVExecContext&, QVContainer&) {
    return false;
}

QVVariableReference* QVExpression::GetRootVariable() {
    return nullptr;
}

void QVExpression::SetPosition(const QVTokenizer& tokenizer) {
    tokenizer.GetRecordedPosition(line, column);
}

QVLiteral::QVLiteral(QVValueRef value) : value_(QVValueRetain(value)) {}

QVLiteral::~QVLiteral() {
    QVValueRelease(value_);
}

void QVLiteral::Eval(QVExecContext&, QVExecValue& r_value) {
    r_value.bits = 0;
    r_value.valueref_value = QVValueRetain(value_);
    r_value.kind = kQVExecValueKindValueRef;
}

uint32_t QVStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    return 1;
}

void QVStatement::Exec(QVExecContext&) {
    std::fputs("ERROR: exec method for statement not implemented properly\n", stderr);
}

void QVStatement::SetPosition(const QVTokenizer& tokenizer) {
    tokenizer.GetRecordedPosition(line, column);
}
