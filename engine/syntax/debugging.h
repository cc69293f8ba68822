// The statements a script debugger and a development environment rely on in the scripts they
// look after: breakpoint, assert, edit, and include and require.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVChunk;
class QVExpression;

// "breakpoint": stops in the debugger ("traceBreak") at the statement's line.
class QVBreakpointStatement final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
};

// "assert" [true | false | success | failure] <expression>.
class QVAssert final : public QVStatement {
public:
    ~QVAssert() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* condition_ = nullptr;
    uint32_t mode_ = 0;
};

// "edit" [the] <property> (of | on) <object> [at <position>].
class QVEdit final : public QVStatement {
public:
    ~QVEdit() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* object_ = nullptr;
    QVExpression* position_ = nullptr;
};

// "include" and "require" <path>.
class QVInclude final : public QVStatement {
public:
    explicit QVInclude(bool require) : require_(require) {}
    ~QVInclude() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* path_ = nullptr;
    bool require_;
};
