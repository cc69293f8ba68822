// The base of every syntax node that yields a value, and the literal node.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVTokenizer;
class QVExecContext;
struct QVExecValue;

class QVExpression {
public:
    QVExpression() = default;
    // Deletes both operands, never the root.
    virtual ~QVExpression();
    QVExpression(const QVExpression&) = delete;
    QVExpression& operator=(const QVExpression&) = delete;

    // Answers 1 or 0 (operators may answer 5 when they took the operand that follows them).
    // The base records the position and succeeds.
    virtual uint32_t Parse(QVTokenizer& tokenizer, bool the);
    // Every class the factories make evaluates itself; reaching the base is a fatal fault.
    virtual void Eval(QVExecContext& context, QVExecValue& r_value);

    // The current line and the column where the token before the current one began.
    void SetPosition(const QVTokenizer& tokenizer);

    uint16_t line = 0;
    uint16_t column = 0;
    uint32_t rank = 14;  // binding strength; operands and closed groups bind tightest
    QVExpression* root = nullptr;
    QVExpression* left = nullptr;
    QVExpression* right = nullptr;
};

// A value fixed at parse time: numbers, quoted and unquoted words, constants.
class QVLiteral : public QVExpression {
public:
    // Retains the value.
    explicit QVLiteral(QVValueRef value);
    ~QVLiteral() override;

    QVValueRef GetValue() const { return value_; }

private:
    QVValueRef value_;
};
