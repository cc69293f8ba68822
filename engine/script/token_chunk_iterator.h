// Token chunks: a text chunk iterator whose chunks are the tokens the script tokenizer reads
// from the text, line ends passed over.
#pragma once

#include "engine/script/tokenizer.h"
#include "foundation/chunk.h"

class QVTokenChunkIterator final : public QVTextChunkIterator {
public:
    // Over the whole string, or over a copy of the range's part, which then stands for the
    // iterator's string (chunk offsets count from its start).
    QVTokenChunkIterator(QVStringRef string, const QVRange* range, QVStringCompareOption option);
    ~QVTokenChunkIterator() override;

    // False at the end of the text or when the tokenizer fails; no parse error is recorded.
    [[nodiscard]] bool Next() override;
    [[nodiscard]] bool IsValid() const { return valid_; }

private:
    QVTokenizer tokenizer_;
    bool valid_;
};

extern "C" {

// A new token iterator, or null when memory runs out.
QVTextChunkIterator* QVTokenChunkIteratorCreate(QVStringRef string, const QVRange* range,
                                                QVStringCompareOption option);

}  // extern "C"
