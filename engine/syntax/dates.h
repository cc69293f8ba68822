// "convert" between date formats, and "start" and "stop" with their using and session forms.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVChunk;
class QVExpression;

// Parse errors of convert.
enum : uint32_t {
    kQVParseErrorConvertAnd = 58,
    kQVParseErrorConvertValue = 59,
    kQVParseErrorConvertFormat = 60,
    kQVParseErrorConvertWord = 61,
    kQVParseErrorConvertTo = 62,
    kQVParseErrorUsingClause = 388,
    kQVParseErrorStartObject = 388,
    kQVParseErrorStopObject = 401,
    kQVParseErrorStartWord = 389,
    kQVParseErrorStartNothing = 390,
    kQVParseErrorStopWord = 402,
    kQVParseErrorStopNothing = 403,
    kQVExecErrorStopUsingStack = 575,
    kQVExecErrorFontFilePath = 798,
};

// "convert" <container or expression> ["from" <format pair>] "to" <format pair>.
class QVConvert final : public QVStatement {
public:
    ~QVConvert() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    const uint32_t* GetFrom() const { return from_; }
    const uint32_t* GetTo() const { return to_; }
    [[nodiscard]] bool HasContainer() const { return container_ != nullptr; }

private:
    uint32_t ParsePair(QVTokenizer& tokenizer, uint32_t (&r_pair)[2]);

    QVChunk* container_ = nullptr;
    QVExpression* value_ = nullptr;
    uint32_t from_[2] = {};
    uint32_t to_[2] = {};
};

// "start" and "stop": the font-file and library forms, editing a group and stop moving; the
// other forms parse as before and fail when run.
class QVStartStop final : public QVStatement {
public:
    // "library" is "start" with "using" already read.
    QVStartStop(bool start, bool using_read) : start_(start), using_read_(using_read) {}
    ~QVStartStop() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint32_t ParseUsing(QVTokenizer& tokenizer);
    void ExecUsingStack(QVExecContext& context);
    void ExecEditingOrMoving(QVExecContext& context);
    void ExecPlayer(QVExecContext& context);

    // The group of editing, the object of moving or the player.
    QVChunk* object_ = nullptr;
    uint16_t word_ = 0;
    QVExpression* font_file_ = nullptr;
    // A stack chunk, or an expression that names the stack.
    QVChunk* stack_ = nullptr;
    QVExpression* stack_name_ = nullptr;
    bool start_;
    bool using_read_;
    bool globally_ = false;
    bool session_ = false;
};
