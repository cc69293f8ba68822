// The window-mode commands ("toplevel", "modeless", "palette", "modal", "sheet", "drawer",
// "pulldown", "popup", "option"), and "move" and "focus".
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "engine/script/statement.h"
#include "foundation/value.h"

class QVChunk;
class QVExpression;

enum : uint32_t {
    kQVParseErrorWindowMode = 407,
    kQVParseErrorFocus = 136,
    kQVParseErrorMoveObject = 247,
    kQVParseErrorMoveDestination = 248,
    kQVParseErrorMoveStart = 249,
    kQVParseErrorMoveWithout = 250,
    kQVParseErrorMoveTo = 251,
    kQVExecErrorWindowButton = 583,
    kQVExecErrorMoveObject = 325,
    kQVExecErrorMovePoints = 326,
    kQVExecErrorMoveDuration = 327,
    kQVExecErrorMoveList = 329,
    kQVExecErrorMoveEnd = 330,
};

class QVSubwindow final : public QVStatement {
public:
    explicit QVSubwindow(uint32_t mode) : mode_(mode) {}
    ~QVSubwindow() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t GetMode() const { return mode_; }

private:
    uint32_t mode_;
    QVChunk* target_ = nullptr;
    QVExpression* widget_kind_ = nullptr;
    QVExpression* at_ = nullptr;
    QVExpression* parent_ = nullptr;
    QVExpression* aligned_ = nullptr;
    QVExpression* properties_ = nullptr;
    bool this_stack_ = false;
};

// "move" <object> ["from" <point>] ("to" | "rel" | "relative") <destination> ["in" <time>
// [<unit>]] ["without" ("messages" | "waiting")].
class QVMove final : public QVStatement {
public:
    ~QVMove() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* object_ = nullptr;
    QVExpression* from_ = nullptr;
    QVExpression* to_ = nullptr;
    QVExpression* duration_ = nullptr;
    uint16_t unit_ = kQVDelayUnitTicks;
    bool relative_ = false;
    bool wait_ = true;
    bool messages_ = true;
};

// "focus" ["on"] ("nothing" | <object>).
class QVFocus final : public QVStatement {
public:
    ~QVFocus() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* object_ = nullptr;
};

// The points of a move's destination text, one "x,y" a line, an empty line a break between
// paths (kQVMoveBreak); false for a malformed line. The points are new[] for the caller.
[[nodiscard]] bool QVMoveParsePoints(QVStringRef text, QVPoint*& r_points, uint32_t& r_count);
