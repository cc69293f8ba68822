// The built-in functions about the running handler and its text: param, paramCount, length,
// value and the result.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"

// Parse and execution errors of these functions.
enum : uint32_t {
    kQVParseErrorNoArgumentFunction = 141,
    kQVParseErrorLength = 213,
    kQVParseErrorParam = 266,
    kQVParseErrorValue = 440,
    kQVParseErrorValueObject = 441,
    kQVExecErrorLength = 281,
    kQVExecErrorParam = 381,
    kQVExecErrorValueText = 617,
};

// A function read as "the" and its name, or with "(" and ")": nothing more.
class QVNoArgumentFunction : public QVExpression {
public:
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

// "the" F "of" operand, or F "(" expression ")". The node adds its own parse code after any
// failure of the shared parser.
class QVOneArgumentFunction : public QVExpression {
public:
    ~QVOneArgumentFunction() override;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;

protected:
    explicit QVOneArgumentFunction(uint32_t parse_code) : parse_code_(parse_code) {}

    QVExpression* argument_ = nullptr;

private:
    uint32_t parse_code_;
};

class QVParamFunction : public QVOneArgumentFunction {
public:
    QVParamFunction() : QVOneArgumentFunction(kQVParseErrorParam) {}
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

class QVLengthFunction : public QVOneArgumentFunction {
public:
    QVLengthFunction() : QVOneArgumentFunction(kQVParseErrorLength) {}
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

class QVParamCountFunction : public QVNoArgumentFunction {
public:
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

class QVResultFunction : public QVNoArgumentFunction {
public:
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

// "the value of" operand, or "value(" expression [, object] ")": the text evaluated as an
// expression. The object form needs object references, which are not built yet.
class QVValueFunction : public QVExpression {
public:
    ~QVValueFunction() override;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;

private:
    QVExpression* text_ = nullptr;
};
