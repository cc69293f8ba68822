// The declaration statements "global", "local" and "constant". They do all their work while
// the script is parsed, declaring names in the handler being parsed (or in the script when
// they stand outside any handler), and nothing when run.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

// Parse errors of declarations.
enum : uint32_t {
    kQVParseErrorBadConstantValue = 56,
    kQVParseErrorNoConstantValue = 57,
    kQVParseErrorBadGlobalName = 148,
    kQVParseErrorBadLocalValue = 218,
    kQVParseErrorBadLocalName = 219,
    kQVParseErrorDuplicateLocal = 220,
    kQVParseErrorGlobalShadowsVariable = 555,
};

class QVGlobalStatement : public QVStatement {
public:
    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
};

class QVLocalStatement : public QVStatement {
public:
    // Constant for "constant", else "local" (also "var" and "variable" outside handlers).
    explicit QVLocalStatement(bool constant) : constant_(constant) {}

    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint8_t constant_;
};
