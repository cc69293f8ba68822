// The base of every command of the script language.
#pragma once

#include <cstdint>

class QVTokenizer;
class QVExecContext;

class QVStatement {
public:
    QVStatement() = default;
    virtual ~QVStatement() = default;
    QVStatement(const QVStatement&) = delete;
    QVStatement& operator=(const QVStatement&) = delete;

    // Called with the tokenizer after the command word; 1 or 0. The base records the position.
    virtual uint32_t Parse(QVTokenizer& tokenizer);
    // Leaves its status in the context. The base reports that it has no exec of its own.
    virtual void Exec(QVExecContext& context);

    // The current line and the column where the token before the current one began.
    void SetPosition(const QVTokenizer& tokenizer);

    uint16_t line = 0;
    uint16_t column = 0;
    QVStatement* next = nullptr;
};
