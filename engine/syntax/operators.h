// The operator nodes: one class per operator id of the factor table. The expression parser
// hangs the operands on the left and right links; a prefix operator uses only the right.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "foundation/string.h"

// Operator ids of the factor table.
enum QVOperatorId : uint16_t {
    kQVOperatorGrouping = 1,
    kQVOperatorNot = 2,
    kQVOperatorBitNot = 3,
    kQVOperatorPower = 4,
    kQVOperatorThereIs = 5,
    kQVOperatorTimes = 6,
    kQVOperatorOver = 7,
    kQVOperatorDiv = 8,
    kQVOperatorMod = 9,
    kQVOperatorPlus = 10,
    kQVOperatorMinus = 11,
    kQVOperatorConcat = 12,
    kQVOperatorConcatSpace = 13,
    kQVOperatorLess = 14,
    kQVOperatorLessOrEqual = 15,
    kQVOperatorGreaterOrEqual = 16,
    kQVOperatorGreater = 17,
    kQVOperatorContains = 18,
    kQVOperatorNotEqual = 19,
    kQVOperatorEqual = 20,
    kQVOperatorIs = 21,
    kQVOperatorBitAnd = 22,
    kQVOperatorBitXor = 23,
    kQVOperatorBitOr = 24,
    kQVOperatorAnd = 25,
    kQVOperatorOr = 26,
    kQVOperatorWrap = 27,
    kQVOperatorBeginsWith = 28,
    kQVOperatorEndsWith = 29,
};

// Parse errors of operators.
enum : uint32_t {
    kQVParseErrorIsNothing = 205,
    kQVParseErrorIsNoType = 204,
    kQVParseErrorIsNoChunk = 203,
    kQVParseErrorIsIncomplete = 206,
    kQVParseErrorThereNoIs = 417,
    kQVParseErrorThereNothing = 418,
    kQVParseErrorThereOperand = 416,
    kQVParseErrorNoWith = 473,
    kQVParseErrorStrictlyNoArticle = 562,
    kQVParseErrorStrictlyBinary = 563,
    kQVParseErrorStrictlyType = 564,
};

// A new node for the operator id with its rank, or a plain expression for an unknown id.
QVExpression* QVOperatorNodeCreate(uint16_t id);

// The binding rank of each operator id; 0 for an id that is no operator.
uint32_t QVOperatorRank(uint16_t id);

// The base of every operator node: it knows the operator id it was made for.
class QVOperatorNode : public QVExpression {
public:
    uint16_t GetOperatorId() const { return operator_id_; }
    void SetOperatorId(uint16_t id) { operator_id_ = id; }

private:
    uint16_t operator_id_ = 0;
};

// What takes the text of a chain of "&" once every operand is evaluated: true when it took the
// pieces (reporting any failure of its own), false to have the chain make its string.
class QVConcatPiecesTaker {
public:
    [[nodiscard]] virtual bool Take(QVExecContext& context, const QVStringPiece* pieces,
                                    uint32_t count) = 0;

protected:
    ~QVConcatPiecesTaker() = default;
};

// Whether the node is a "&".
[[nodiscard]] bool QVOperatorIsConcat(QVExpression* node);
// Evaluates a "&" node as its Eval does, but offers its text to the taker before making the
// string; r_taken tells that the taker took it, r_value then holding nothing.
void QVConcatEvalOffering(QVExpression* node, QVExecContext& context, QVConcatPiecesTaker& taker,
                          QVExecValue& r_value, bool& r_taken);

// "is" with the test it performs, and "there is" with its form: the two operators that keep
// what they parsed.
class QVIsOperator : public QVOperatorNode {
public:
    enum Form : uint32_t {
        kAmong = 1,
        kNotAmong = 2,
        kIs = 3,
        kIn = 4,
        kIsNot = 5,
        kNotIn = 6,
        kWithin = 7,
        kNotWithin = 8,
        kStrictly = 21,
        kNotStrictly = 22,
    };

    QVIsOperator();
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;

    uint32_t GetForm() const { return form_; }
    uint32_t GetTypeWord() const { return type_; }
    uint32_t GetChunkKind() const { return chunk_kind_; }

private:
    [[nodiscard]] bool EvalTypeTest(QVExecContext& context, bool& r_answer);
    [[nodiscard]] bool EvalStrictly(QVExecContext& context, bool& r_answer);

    uint32_t form_ = kIs;
    uint32_t type_ = 0;
    uint32_t chunk_kind_ = 0;
};

class QVThereIsOperator : public QVOperatorNode {
public:
    QVThereIsOperator();
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;

private:
    // Kinds 1 to 4 are folders, files, processes and urls.
    static constexpr uint32_t kObjectKind = 5;
    uint32_t negation_ = 3;
    uint32_t kind_ = 0;
};
