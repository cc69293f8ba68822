// The control structures: if, repeat, switch, try and throw, and the flow words exit, next,
// pass and break. Each parses its whole construct, nested statement lists included, and runs
// by handing its parts to the statement runners of the execution context.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "engine/script/statement.h"

class QVVariableReference;

// Repeat forms.
enum : uint32_t {
    kQVRepeatFormFor = 2,  // "for n times", and "for each" when an each-kind is set
    kQVRepeatFormForever = 3,
    kQVRepeatFormUntil = 5,
    kQVRepeatFormWhile = 6,
    kQVRepeatFormWith = 7,
};

// Targets of exit.
enum : uint32_t {
    kQVExitRepeat = 3,
    kQVExitHandler = 4,
    kQVExitSwitch = 5,
    kQVExitToTop = 6,
};

struct QVPendingCondition;

class QVIfStatement final : public QVStatement {
public:
    ~QVIfStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    QVExpression* condition = nullptr;
    QVStatement* then_list = nullptr;
    QVStatement* else_list = nullptr;

private:
    // Exec with the condition evaluated in the runner's frames, for ifs nested past the store.
    [[gnu::noinline]] void ExecHere(QVExecContext& context);
    // Picks the block by the evaluated condition and runs it.
    [[gnu::noinline]] static void Choose(QVPendingCondition* pending);
};

class QVRepeatStatement final : public QVStatement {
public:
    ~QVRepeatStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t form = kQVRepeatFormForever;
    QVExpression* start = nullptr;  // with
    // The count (for n times), the condition (until, while), the collection (for each) or the
    // end (with).
    QVExpression* expression = nullptr;
    QVVariableReference* variable = nullptr;  // with, for each
    double step = 1.0;
    QVExpression* step_expression = nullptr;
    QVStatement* body = nullptr;
    uint32_t each_kind = 0;  // for each: an id of the unit table
};

class QVSwitchStatement final : public QVStatement {
public:
    ~QVSwitchStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    // Takes over the expression; the case starts at the statement now numbered
    // statement_count. False when memory runs out (the expression is then deleted).
    [[nodiscard]] bool AddCase(QVExpression* case_expression, uint16_t statement_index);

    QVExpression* switch_expression = nullptr;
    QVExpression** cases = nullptr;
    QVStatement* statements = nullptr;
    uint16_t* case_indices = nullptr;
    int16_t default_index = -1;
    uint16_t case_count = 0;
};

class QVThrowStatement final : public QVStatement {
public:
    ~QVThrowStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    QVExpression* error = nullptr;
};

class QVTryStatement final : public QVStatement {
public:
    ~QVTryStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    QVStatement* try_list = nullptr;
    QVStatement* catch_list = nullptr;
    QVStatement* finally_list = nullptr;
    QVVariableReference* catch_variable = nullptr;
};

class QVExitStatement final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t target = kQVExitRepeat;
};

class QVNextStatement final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
};

class QVPassStatement final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint8_t to_top = 0;
};

class QVBreakStatement final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
};

// A control structure for a command id (if 52, repeat 94, switch 120, try 124, throw 121,
// exit 39, next 70, pass 74, break 7), or null for any other id or when memory runs out.
QVStatement* QVControlStatementCreate(uint16_t id);
