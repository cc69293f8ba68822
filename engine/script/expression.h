// The base of every syntax node that yields a value, and the literal node.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

class QVTokenizer;
class QVExecContext;
class QVContainer;
class QVVariableReference;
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
    // Fills the container the expression designates; false for an expression that is none.
    virtual bool EvalContainer(QVExecContext& context, QVContainer& r_container);
    // The variable reference the expression is rooted in, or none.
    virtual QVVariableReference* GetRootVariable();

    // Work on the container the expression designates; false when it is none or the work
    // failed. Mode 0 stores (with the change notification), 1 and 2 append and prepend.
    bool SetContainerValue(QVExecContext& context, QVValueRef value, uint32_t mode);
    // The execution value is consumed.
    bool SetContainerExecValue(QVExecContext& context, QVExecValue& x_value, uint32_t mode);
    bool ReplaceRangeInContainer(QVExecContext& context, QVValueRef value, QVRange range);
    bool DeleteRangeInContainer(QVExecContext& context, QVRange range);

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

    // The value, retained, as an execution value of kind 1.
    void Eval(QVExecContext& context, QVExecValue& r_value) override;

    QVValueRef GetValue() const { return value_; }

private:
    QVValueRef value_;
};
