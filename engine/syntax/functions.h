// The built-in function nodes. Each function id has a row of the node table (function_table.h,
// generated from functions.txt) that names its form, codes, arguments and routine; the form
// selects one of the classes here, which parses the words after the keyword. Evaluating is the
// same for all: the arguments in the row's order with their kinds and codes, then the routine,
// whose result is stored only when the context shows no failure.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "engine/syntax/function_table.h"

class QVParameter;

// Parse and execution errors of the function forms.
enum : uint32_t {
    kQVParseErrorNoArgumentFunction = 141,
    kQVParseErrorBadObjectReference = 142,
    kQVParseErrorIntersect = 202,
    kQVParseErrorKeys = 209,
    kQVParseErrorMatch = 237,
    kQVParseErrorMe = 242,
    kQVParseErrorSelectedButtonFamily = 367,
    kQVParseErrorSelectedButtonObject = 368,
    kQVParseErrorValue = 440,
    kQVParseErrorValueObject = 441,
    kQVParseErrorWithinObject = 451,
    kQVParseErrorWithinPoint = 452,
    kQVParseErrorMeasureTextObject = 531,
    kQVParseErrorMeasureText = 532,
    kQVParseErrorMeasureTextMode = 533,
    kQVExecErrorStatisticsNumber = 220,
    kQVExecErrorValueObject = 619,
};

// The base of every catalogue node: the row, and the argument expressions by written
// position (object arguments are chunks).
class QVFunction : public QVExpression {
public:
    explicit QVFunction(const QVFunctionRow& row) : row_(row) {}
    ~QVFunction() override;

    void Eval(QVExecContext& context, QVExecValue& r_value) override;

    const QVFunctionRow& GetRow() const { return row_; }
    QVExpression* GetArgument(uint32_t position) const { return arguments_[position]; }

protected:
    // Every argument of the row in its order into the record; false after the first failure,
    // whose code has been raised.
    [[nodiscard]] virtual bool EvalArguments(QVExecContext& context,
                                             QVFunctionArguments& r_arguments);
    [[nodiscard]] bool EvalArgument(QVExecContext& context, const QVFunctionArgument& argument,
                                    QVFunctionArguments& r_arguments);
    // Adds the code at the token (none for 0) and the node's own code after it: 0.
    uint32_t Fail(QVTokenizer& tokenizer, uint32_t code);
    uint32_t FailWithOwnCode(QVTokenizer& tokenizer) { return Fail(tokenizer, 0); }
    // An object reference into the argument slot: 1, or 0 with the code at the token.
    uint32_t ParseObjectReference(QVTokenizer& tokenizer, uint32_t position, uint32_t code);

    const QVFunctionRow& row_;
    QVExpression* arguments_[kQVFunctionArgumentLimit] = {};
};

// "the" F, or F "(" ")".
class QVNoArgumentFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    // The flag of ids that share the class (front scripts, plural screen rectangles).
    [[nodiscard]] bool GetFlag() const { return row_.mode != 0; }
};

// "the" F "of" operand, or F "(" expression ")".
class QVOneArgumentFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

// F "(" expressions ")" with the count of the form; one-or-two also takes "the" F "of" operand.
class QVFixedArityFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

// An argument that may be left out, by the rules of the form.
class QVOptionalArgumentFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

// F "(" parameters ")" without a count limit; no "the" form.
class QVParameterListFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    ~QVParameterListFunction() override;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    QVParameter* GetParameters() const { return parameters_; }

protected:
    QVParameter* parameters_ = nullptr;
};

// format: the format text, then the values its directives take.
class QVFormatFunction : public QVParameterListFunction {
public:
    using QVParameterListFunction::QVParameterListFunction;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

// binaryEncode: the format text, then the values its directives take.
class QVBinaryEncodeFunction : public QVParameterListFunction {
public:
    using QVParameterListFunction::QVParameterListFunction;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

// binaryDecode: the format text, the data, then the variables that receive the values.
class QVBinaryDecodeFunction : public QVParameterListFunction {
public:
    using QVParameterListFunction::QVParameterListFunction;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

// matchText and matchChunk: a text, a pattern, then the variables that receive the groups.
class QVMatchFunction : public QVParameterListFunction {
public:
    using QVParameterListFunction::QVParameterListFunction;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};

// The statistics: the parameters become one list of numbers.
class QVStatisticsFunction : public QVParameterListFunction {
public:
    using QVParameterListFunction::QVParameterListFunction;

protected:
    [[nodiscard]] bool EvalArguments(QVExecContext& context,
                                     QVFunctionArguments& r_arguments) override;

private:
    [[nodiscard]] bool CollectNumbers(QVExecContext& context, QVFunctionArguments& r_arguments);
};

// An object reference after "of", or between "(" and ")"; optional for some.
class QVObjectReferenceFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

// F "(" needle "," haystack ["," skip] ")"; the mode is the chunk kind searched.
class QVChunkOffsetFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    uint32_t GetChunkKind() const { return row_.mode; }
};

class QVMeFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

class QVTargetFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    // The bare word gives a field target's text; the other forms call the row's routine.
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
    // The word stood bare, neither after "the" nor before "(" ")".
    [[nodiscard]] bool IsBare() const { return bare_; }

private:
    bool bare_ = false;
};

// "keys" of an operand, or of one of the data properties.
class QVKeysFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
    // The property id of the data property, 0 for an operand.
    uint16_t GetDataProperty() const { return data_property_; }

private:
    uint16_t data_property_ = 0;
};

// "the value of" operand, or "value(" expression ["," object] ")".
class QVValueFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

class QVSelectedButtonFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    // The layer the parse named goes to the routine with the arguments.
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
    [[nodiscard]] bool IsBackground() const { return background_; }

private:
    bool background_ = false;
};

class QVIntersectFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

class QVWithinFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

// The mode is the unicode flag.
class QVMeasureTextFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

// The mode is the files flag (folders 0).
class QVFilesFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

class QVUuidFunction : public QVFunction {
public:
    using QVFunction::QVFunction;
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
};

extern "C" {

// A new node of the row's form; none when memory runs out.
QVFunction* QVFunctionCreate(const QVFunctionRow& row);

// The text evaluated as an expression, with the object (when given) as "me".
[[nodiscard]] bool QVFunctionEvalValue(QVExecContext& context, QVStringRef text,
                                       const QVObjectRef* object, QVValueRef& r_value);

}  // extern "C"
