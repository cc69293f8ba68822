// The do command: text computed by the script runs as statements of the running handler.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "engine/script/statement.h"

class QVDoStatement final : public QVStatement {
public:
    ~QVDoStatement() override;
    // The script expression. The forms that run the text elsewhere ("in", "as") are not
    // available here and fail to parse.
    uint32_t Parse(QVTokenizer& tokenizer) override;
    // Evaluates the text and runs it in the running context at the statement's position.
    void Exec(QVExecContext& context) override;

    QVExpression* script = nullptr;
};
