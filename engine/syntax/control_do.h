// The do command: text computed by the script runs as statements of the running handler, of
// its caller or of the debugger's context, or is refused in the forms this run mode lacks.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "engine/script/statement.h"

class QVChunk;

class QVDoStatement final : public QVStatement {
public:
    // "debugdo" runs the text in the debugger's selected context.
    explicit QVDoStatement(bool debug = false) : debug_(debug) {}
    ~QVDoStatement() override;
    // The script expression, then "in" ("browser", "caller" or an object) or "as" a language.
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    QVExpression* script = nullptr;

private:
    QVExpression* language_ = nullptr;
    QVChunk* target_ = nullptr;
    bool debug_;
    bool in_browser_ = false;
    bool in_caller_ = false;
};
