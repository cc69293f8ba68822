// The text and array commands: filter, sort, replace, combine and split, and the set
// operations union, intersect, difference and symmetric difference.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVChunk;
class QVExpression;
class QVVariableReference;

enum : uint32_t {
    kQVParseErrorArrayVariable = 14,
    kQVParseErrorArrayPreposition = 15,
    kQVParseErrorArrayOperand = 16,
    kQVParseErrorFilterSource = 127,
    kQVParseErrorFilterPattern = 128,
    kQVParseErrorFilterMatching = 129,
    kQVParseErrorFindField = 130,
    kQVParseErrorFindText = 131,
    kQVParseErrorFindNothing = 132,
    kQVParseErrorReplaceContainer = 340,
    kQVParseErrorReplaceExpression = 341,
    kQVParseErrorSortKey = 383,
    kQVParseErrorSortContainer = 384,
    kQVParseErrorSortNothing = 385,
    kQVParseErrorCombineAsSet = 523,
    kQVParseErrorReplaceStyles = 570,
    kQVParseErrorSymmetricDifference = 579,
    kQVParseErrorSetRecursively = 580,
    kQVParseErrorSetNoVariable = 581,
    kQVExecErrorArrayCommand = 23,
    kQVExecErrorFindText = 209,
    kQVExecErrorReplacePattern = 498,
    kQVExecErrorReplaceReplacement = 499,
    kQVExecErrorReplaceContainer = 500,
    kQVExecErrorSortText = 550,
    kQVExecErrorReplaceField = 884,
};

// "filter" [lines|items|keys|elements "of"] source (with|without|matching|not matching|where)
// [regex|wildcard ["pattern"]] pattern ["into" destination].
class QVFilter final : public QVStatement {
public:
    enum Kind : uint8_t { kWildcard = 1, kRegex = 2, kWhere = 3 };

    ~QVFilter() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint32_t what_ = 61;  // 61 lines, 64 items, 72 elements, 74 keys
    QVChunk* source_chunk_ = nullptr;
    QVChunk* destination_ = nullptr;
    QVExpression* source_ = nullptr;
    QVExpression* pattern_ = nullptr;
    uint8_t kind_ = kWildcard;
    bool without_ = false;
};

// "sort" with the chunk kind, direction, type and container in any order, then "by" a key.
class QVSort final : public QVStatement {
public:
    ~QVSort() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t GetChunkKind() const { return chunk_kind_; }
    uint32_t GetDirection() const { return direction_; }
    uint32_t GetType() const { return type_; }

private:
    // The cards of the stack named (the default stack without one); 551 when they cannot be.
    void SortCards(QVExecContext& context);

    QVChunk* container_ = nullptr;
    uint32_t chunk_kind_ = 60;  // 60 not given, 61 lines, 64 items, 46 cards, 47 marked cards
    uint32_t direction_ = 12;
    uint32_t type_ = 7;
    QVExpression* key_ = nullptr;
};

// "find" [normal|whole|word|words|chars|characters|string] text ["in" field].
class QVFind final : public QVStatement {
public:
    ~QVFind() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    // A text not found is told in the result, never as an error.
    void Exec(QVExecContext& context) override;

    uint32_t GetMode() const { return mode_; }

private:
    uint32_t mode_ = 1;
    QVExpression* text_ = nullptr;
    QVChunk* field_ = nullptr;
};

// "replace" pattern ["with"] replacement ["in"] container ["replacing"|"preserving" "styles"].
class QVReplace final : public QVStatement {
public:
    ~QVReplace() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* pattern_ = nullptr;
    QVExpression* replacement_ = nullptr;
    QVChunk* container_ = nullptr;
    uint8_t style_mode_ = 0;  // 0 plain, 1 replacing styles, 2 preserving styles
};

// "combine" and "split" variable (with|by|using) (row|column|delimiter ["and" delimiter])
// ["as" "set"].
class QVCombineSplitStatement final : public QVStatement {
public:
    enum Mode : uint8_t { kDelimiters = 0, kByRow = 1, kByColumn = 2 };

    explicit QVCombineSplitStatement(bool split) : split_(split) {}
    ~QVCombineSplitStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVVariableReference* variable_ = nullptr;
    QVExpression* primary_ = nullptr;
    QVExpression* secondary_ = nullptr;
    bool split_;
    uint8_t mode_ = kDelimiters;
    bool as_set_ = false;
};

// "union", "intersect", "difference" and "symmetric difference": operand "with" operand
// ["recursively"] ["into" variable].
class QVSetOperationStatement final : public QVStatement {
public:
    enum Operation : uint8_t {
        kUnion = 1,
        kUnionRecursively = 2,
        kIntersect = 3,
        kIntersectRecursively = 4,
        kDifference = 5,
        kSymmetricDifference = 6,
    };

    explicit QVSetOperationStatement(uint8_t operation) : operation_(operation) {}
    ~QVSetOperationStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVVariableReference* variable_ = nullptr;  // the first operand, or the target after "into"
    QVExpression* first_ = nullptr;
    QVExpression* second_ = nullptr;
    uint8_t operation_;
    bool into_ = false;
};
