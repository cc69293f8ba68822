// "quit" [exit code]: ends the engine once the default stack's card lets it.
#pragma once

#include "engine/script/statement.h"

class QVExpression;

class QVQuit final : public QVStatement {
public:
    ~QVQuit() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* exit_code_ = nullptr;
};
