// "delete" and "clear": variables and their elements, chunks of variables, objects, files,
// folders and urls.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVChunk;
class QVExpression;
class QVVariableReference;

// Errors of delete.
enum : uint32_t {
    kQVParseErrorDeletePath = 77,
    kQVParseErrorDeleteVariable = 78,
    kQVExecErrorDeletePath = 143,
};

class QVDelete final : public QVStatement {
public:
    ~QVDelete() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    QVChunk* GetChunks() const { return chunks_; }
    QVVariableReference* GetVariable() const { return variable_; }

private:
    QVExpression* path_ = nullptr;
    QVChunk* chunks_ = nullptr;
    QVVariableReference* variable_ = nullptr;
    uint8_t folder_ = 0;
    uint8_t url_ = 0;
    uint8_t session_ = 0;
};
