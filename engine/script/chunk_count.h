// "the number of <chunks> of <target>": the count of text chunks, elements or objects that a
// chunk expression names. The property reference node takes this form over when it is built.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"

class QVChunk;

// Parse errors of counting.
enum : uint32_t {
    kQVParseErrorCountNoTarget = 293,
    kQVParseErrorCountNoPlural = 294,
    kQVParseErrorCountBadTarget = 290,
    kQVParseErrorCountTextWithoutOf = 298,
};

// Parse answers besides 0 and 1: the words after "number" do not count chunks; nothing was
// read.
constexpr uint32_t kQVChunkCountNotCounting = 4;

class QVChunkCount final : public QVExpression {
public:
    ~QVChunkCount() override;

    // Called with the tokenizer after "the number"; "of" and a plural chunk word must follow.
    uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    // The count as an unsigned integer.
    void Eval(QVExecContext& context, QVExecValue& r_value) override;

    uint32_t GetKind() const { return kind_; }
    uint32_t GetOuterKind() const { return outer_kind_; }
    QVChunk* GetTarget() const { return target_; }

private:
    uint32_t kind_ = 0;
    uint32_t outer_kind_ = 0;
    QVChunk* target_ = nullptr;
};
