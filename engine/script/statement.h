// The base of every command of the script language, and the shared parsers of statements.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/platform/io_handle.h"
#include "engine/script/parse_arena.h"

class QVTokenizer;
class QVExecContext;
class QVExpression;
class QVParameter;
class QVChunk;

// Parse errors of the shared statement parsers.
enum : uint32_t {
    kQVParseErrorBadDelay = 392,
    kQVParseErrorNotModifier = 393,
    kQVParseErrorBadStatementParameter = 394,
    kQVParseErrorBadListSeparator = 396,
    kQVParseErrorNoModifier = 397,
    kQVParseErrorAfterStatementParameter = 399,
};

// The command id of the literal text that tag mode reads outside the script tags.
enum : uint16_t { kQVCommandLiteralText = 35 };

// The units of delay clauses: the function ids of their words.
enum : uint16_t {
    kQVDelayUnitMilliseconds = 129,
    kQVDelayUnitSeconds = 192,
    kQVDelayUnitTicks = 237,
};

class QVStatement {
public:
    QVStatement() = default;
    // Never deletes the next statement: the holder of the list does.
    virtual ~QVStatement() = default;
    QVStatement(const QVStatement&) = delete;
    QVStatement& operator=(const QVStatement&) = delete;

    // Called with the tokenizer after the command word; 1 or 0. The base records the position.
    [[nodiscard]] virtual uint32_t Parse(QVTokenizer& tokenizer);
    // Leaves its status in the context. The base belongs to commands not built yet: it
    // reports the missing exec on the standard error stream and fails the run.
    virtual void Exec(QVExecContext& context);

    // The current line and the column where the token before the current one began.
    void SetPosition(const QVTokenizer& tokenizer);

    // Each reads up to the end of the statement and leaves the line end, or an "else" that
    // ends the statement, unread.

    // Parameters separated by commas; the list belongs to the caller.
    [[nodiscard]] uint32_t ParseParameterList(QVTokenizer& tokenizer, QVParameter*& r_first);
    // Comma-separated modifier words: shiftKey 1, commandKey and controlKey 2, optionKey 4.
    [[nodiscard]] uint32_t ParseModifierKeys(QVTokenizer& tokenizer, uint16_t& r_mask);
    // "in" with an expression and a unit (ticks by default); without "in", none.
    [[nodiscard]] uint32_t ParseDelayClause(QVTokenizer& tokenizer, QVExpression*& r_expression,
                                            uint16_t& r_unit);
    // Chunk expressions joined by "and", each made with the destination flag, appended to the
    // list; the list ends before "else" or "to", or at the end of the statement.
    [[nodiscard]] uint32_t ParseChunkList(QVTokenizer& tokenizer, QVChunk*& r_first,
                                          bool destination);

    QV_PARSE_NODE_ALLOCATION(QVStatement)

    uint16_t line = 0;
    uint16_t column = 0;

private:
    bool in_arena_ = QVParseNodeInArena(this);

public:
    QVStatement* next = nullptr;
};

extern "C" {

// Deletes every statement of the list.
void QVStatementListDelete(QVStatement* first);

// The abort key. Whoever notices it (the display's timer, another thread) raises the request;
// it stays raised until the engine clears it after the event, so every loop up the stack stops.
void QVExecRequestAbort(void);
void QVExecClearAbort(void);

}  // extern "C"

// One relaxed load: loops test it once per round.
[[nodiscard]] inline bool QVExecAbortRequested() {
    return gQVAbortRequested.load(std::memory_order_relaxed);
}
