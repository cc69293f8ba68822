// The statements that mark cards, relayer controls and resolve image references: "mark" and
// "unmark" (one class), "relayer" and "resolve".
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

// Pointers are all this header needs; the destructors that delete them are defined in the source
// file, where the types are complete.
class QVChunk;
class QVExpression;

enum : uint32_t {
    kQVParseErrorMarkField = 228,
    kQVParseErrorMarkText = 229,
    kQVParseErrorMarkWhere = 230,
    kQVParseErrorMarkNoCards = 231,
    kQVParseErrorMarkNothing = 232,
    kQVParseErrorMarkNoFinding = 233,
    kQVParseErrorMarkNoFindText = 234,
    kQVParseErrorMarkCardsWord = 235,
    kQVParseErrorMarkCard = 236,
    kQVParseErrorRelayerObject = 519,
    kQVParseErrorRelayerTo = 520,
    kQVParseErrorRelayerTarget = 521,
    kQVParseErrorResolveImage = 534,
    kQVParseErrorResolveRelative = 535,
};

// Serves both statements: the constructor argument alone tells marking from unmarking.
class QVMark final : public QVStatement {
public:
    explicit QVMark(bool mark) : mark_(mark ? 1 : 0) {}
    ~QVMark() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* where_ = nullptr;
    QVExpression* find_text_ = nullptr;
    QVChunk* field_ = nullptr;
    QVChunk* card_ = nullptr;
    // Used by the finding form; 1 unless a mode word was given.
    uint32_t find_mode_ = 1;
    uint8_t mark_;
    // With card_ null and both flags false, the statement is the "where" form.
    bool all_ = false;
    bool by_finding_ = false;
};

class QVRelayer final : public QVStatement {
public:
    ~QVRelayer() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    // The destination that was read. It tells Exec which member to evaluate: layer_ for
    // kFormLayer, target_ for kFormObject, neither for kFormOwner.
    enum : uint32_t {
        kFormNone = 0,
        kFormLayer = 1,
        kFormObject = 2,
        kFormOwner = 3,
    };

private:
    uint32_t form_ = kFormNone;
    uint32_t relation_ = 0;
    // The object to be moved; target_ is the one it is placed against.
    QVChunk* object_ = nullptr;
    QVExpression* layer_ = nullptr;
    QVChunk* target_ = nullptr;
};

class QVResolve final : public QVStatement {
public:
    ~QVResolve() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* object_ = nullptr;
    // Evaluated as an unsigned integer when by_id_ is set, else as a string.
    QVExpression* name_or_id_ = nullptr;
    bool by_id_ = false;
};
