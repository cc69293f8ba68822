// The base of every syntax node that yields a value, the two nodes only the expression parser
// makes (literals and comma lists), and the shared parsers of built-in function arguments.
#pragma once

#include <cstdint>

#include "engine/script/parse_arena.h"
#include "foundation/string.h"
#include "foundation/value.h"

class QVTokenizer;
class QVExecContext;
class QVContainer;
class QVVariableReference;
class QVParameter;
struct QVExecValue;
struct QVMarkedText;

// Parse errors of argument lists and "of" clauses.
enum : uint32_t {
    kQVParseErrorBadArgument = 122,
    kQVParseErrorNoOf = 123,
    kQVParseErrorNoOpenParenthesis = 124,
    kQVParseErrorNoCloseParenthesis = 125,
    kQVParseErrorBadSeparator = 126,
};

// At most this many arguments in a parenthesised argument list.
constexpr uint32_t kQVArgumentListLimit = 7;

class QVExpression {
public:
    QVExpression() = default;
    // Deletes both operands, never the root.
    virtual ~QVExpression();
    QVExpression(const QVExpression&) = delete;
    QVExpression& operator=(const QVExpression&) = delete;

    // Answers 1 or 0 (operators may answer 5 when they took the operand that follows them).
    // The base records the position and succeeds.
    [[nodiscard]] virtual uint32_t Parse(QVTokenizer& tokenizer, bool the);
    // Every class the factories make evaluates itself. The base reports the missing
    // evaluator on the standard error stream and leaves the status at error.
    virtual void Eval(QVExecContext& context, QVExecValue& r_value);
    // Fills the container the expression designates; false for an expression that is none.
    [[nodiscard]] virtual bool EvalContainer(QVExecContext& context, QVContainer& r_container);
    // The variable reference the expression is rooted in, or none.
    virtual QVVariableReference* GetRootVariable();
    // For readers that only look at the text: the range of a text (retained by the mark) that
    // Eval would copy out. False, with nothing evaluated, for an expression without that form
    // (then Eval it); a failure answers true with the context's status at error.
    [[nodiscard]] virtual bool EvalMarkedText(QVExecContext& context, QVMarkedText& r_mark);

    // Evaluates and, unless the status then shows a failure, converts to the kind into the
    // caller's storage through the context's conversion. Adds no error of its own.
    [[nodiscard]] bool EvalAsKind(QVExecContext& context, uint32_t kind, void* r_storage);

    // Work on the container the expression designates; false when it is none or the work
    // failed. Mode 0 stores (with the change notification), 1 and 2 append and prepend.
    bool SetContainerValue(QVExecContext& context, QVValueRef value, uint32_t mode);
    // The execution value is consumed.
    [[nodiscard]] bool SetContainerExecValue(QVExecContext& context, QVExecValue& x_value,
                                             uint32_t mode);
    [[nodiscard]] bool ReplaceRangeInContainer(QVExecContext& context, QVValueRef value,
                                               QVRange range);
    [[nodiscard]] bool DeleteRangeInContainer(QVExecContext& context, QVRange range);

    // The current line and the column where the token before the current one began.
    void SetPosition(const QVTokenizer& tokenizer);

    // ---- Argument lists of built-in functions -----------------------------------------------
    // Each records the node's position first. The arguments belong to the caller once
    // returned; on failure none are left.

    // "(" then at most seven expressions separated by commas, then ")". The count starts at
    // 0 and gives the number read; r_arguments needs room for seven.
    [[nodiscard]] uint32_t ParseArgumentList(QVTokenizer& tokenizer, QVExpression** r_arguments,
                                             uint32_t& r_count);
    // Deletes the arguments, last first.
    static void DeleteArgumentList(QVExpression** arguments, uint32_t count);

    [[nodiscard]] uint32_t ParseNoArgument(QVTokenizer& tokenizer);
    // After "the": an optional "of" and a full expression; otherwise 0 or 1 arguments.
    [[nodiscard]] uint32_t ParseOptionalArgument(QVTokenizer& tokenizer, bool the,
                                                 QVExpression*& r_argument);
    // After "the": a required "of" and one factor; otherwise exactly 1.
    [[nodiscard]] uint32_t ParseOneArgument(QVTokenizer& tokenizer, bool the,
                                            QVExpression*& r_argument);
    [[nodiscard]] uint32_t ParseZeroToTwoArguments(QVTokenizer& tokenizer, bool the,
                                                   QVExpression*& r_first, QVExpression*& r_second);
    [[nodiscard]] uint32_t ParseOneOrTwoArguments(QVTokenizer& tokenizer, bool the,
                                                  QVExpression*& r_first, QVExpression*& r_second);
    [[nodiscard]] uint32_t ParseTwoArguments(QVTokenizer& tokenizer, QVExpression*& r_first,
                                             QVExpression*& r_second);
    [[nodiscard]] uint32_t ParseTwoOrThreeArguments(QVTokenizer& tokenizer, QVExpression*& r_first,
                                                    QVExpression*& r_second,
                                                    QVExpression*& r_third);
    [[nodiscard]] uint32_t ParseThreeArguments(QVTokenizer& tokenizer, QVExpression*& r_first,
                                               QVExpression*& r_second, QVExpression*& r_third);
    [[nodiscard]] uint32_t ParseFourOrFiveArguments(QVTokenizer& tokenizer,
                                                    QVExpression** r_arguments);
    [[nodiscard]] uint32_t ParseSixArguments(QVTokenizer& tokenizer, QVExpression** r_arguments);
    // Between minimum and maximum arguments into r_outputs (room for maximum); outputs
    // beyond the count read are set to none.
    [[nodiscard]] uint32_t ParseArgumentRange(QVTokenizer& tokenizer, uint32_t minimum,
                                              uint32_t maximum, QVExpression** r_outputs);
    // When "of" follows, one expression (a single factor when required). Without "of": parse
    // error 123 when required, else success with none.
    [[nodiscard]] uint32_t ParseOfClause(QVTokenizer& tokenizer, bool required,
                                         QVExpression*& r_expression);
    // "(" then parameters separated by commas, then ")", with no count limit; the list is
    // linked in order and belongs to the caller.
    [[nodiscard]] uint32_t ParseParameterList(QVTokenizer& tokenizer, QVParameter*& r_first);

    QV_PARSE_NODE_ALLOCATION(QVExpression)

    // The pointers first: the small fields end the base, and the first small fields of a
    // node class fill the room after them where the platform's layout allows.
    QVExpression* root = nullptr;
    QVExpression* left = nullptr;
    QVExpression* right = nullptr;
    uint16_t line = 0;
    uint16_t column = 0;
    uint8_t rank = 14;  // binding strength; operands and closed groups bind tightest

private:
    bool in_arena_ = QVParseNodeInArena(this);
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
    // Whether the literal is text that reads as a number, and the number it converts to while
    // octals are not converted (then the text's own rules apply).
    [[nodiscard]] bool HasNumber() const { return has_number_; }
    [[nodiscard]] bool GetNumber(bool convert_octals, double& r_number) const {
        if (!has_number_ || convert_octals) return false;
        r_number = number_;
        return true;
    }

private:
    bool has_number_ = false;
    QVValueRef value_;
    double number_ = 0;
};

// An operand written as a number gives its number without being evaluated and converted each
// time; which operands are so is found once, at their first use.
class QVNumberLiteralOperand {
public:
    [[nodiscard]] bool Get(bool convert_octals, QVExpression* operand, double& r_number) {
        if (!resolved_) {
            literal_ = dynamic_cast<QVLiteral*>(operand);
            if (literal_ != nullptr && !literal_->HasNumber()) literal_ = nullptr;
            resolved_ = true;
        }
        return literal_ != nullptr && literal_->GetNumber(convert_octals, r_number);
    }

private:
    QVLiteral* literal_ = nullptr;
    bool resolved_ = false;
};

// Execution errors of comma lists.
enum : uint32_t {
    kQVExecErrorNoMemory = 1,
    kQVExecErrorCommaLeft = 118,
    kQVExecErrorCommaRight = 119,
};

// Two operands joined by one comma into a string, as (1,2) gives "1,2".
class QVCommaExpression : public QVExpression {
public:
    QVCommaExpression() { rank = 9; }
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
};
