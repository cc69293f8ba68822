// The commands that simulate the mouse on the default stack ("click", "drag") and "domenu",
// which runs a menu item's script.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVExpression;

enum : uint32_t {
    kQVParseErrorClickButton = 45,
    kQVParseErrorClickPoint = 46,
    kQVParseErrorClickAt = 47,
    kQVParseErrorDoMenu = 85,
    kQVParseErrorDragButton = 86,
    kQVParseErrorDragEnd = 87,
    kQVParseErrorDragStart = 88,
    kQVParseErrorDragFrom = 89,
    kQVParseErrorDragTo = 90,
};

// "click" ["with"] ["button" n] "at" point ["with" modifier keys].
class QVClick final : public QVStatement {
public:
    ~QVClick() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* button_ = nullptr;
    QVExpression* point_ = nullptr;
    uint16_t modifiers_ = 0;
};

// "drag" ["with"] ["button" n] "from" point "to" point ["with" modifier keys].
class QVDrag final : public QVStatement {
public:
    ~QVDrag() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* button_ = nullptr;
    QVExpression* start_ = nullptr;
    QVExpression* end_ = nullptr;
    uint16_t modifiers_ = 0;
};

// "domenu" item.
class QVDoMenu final : public QVStatement {
public:
    ~QVDoMenu() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* item_ = nullptr;
};
