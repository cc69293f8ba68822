// "choose" [the] <tool word>... [tool], or "choose" <expression>: picks the tool.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVExpression;

// Parse errors of choose: no tool expression, nothing after the command.
enum : uint32_t {
    kQVParseErrorChooseExpression = 32,
    kQVParseErrorChooseNothing = 33,
};
// The tool expression is no text.
constexpr uint32_t kQVExecErrorChooseTool = 60;

class QVChoose final : public QVStatement {
public:
    ~QVChoose() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint32_t tool_ = 0;
    QVExpression* expression_ = nullptr;
};
