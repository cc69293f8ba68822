// "visual" ["effect"] <name> [effect words] ["with" ["sound" <sound>] [options]]: queues a
// visual effect for the next card change or unlock of the screen. Show, hide and unlock screen
// parse their effects with it too.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVExpression;

enum : uint32_t {
    kQVParseErrorEffectDirection = 444,
    kQVParseErrorEffect = 448,
    kQVParseErrorEffectOption = 471,
    kQVExecErrorEffect = 623,
};

class QVVisualEffectCommand final : public QVStatement {
public:
    ~QVVisualEffectCommand() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t GetEffect() const { return effect_; }
    uint32_t GetDirection() const { return direction_; }
    uint32_t GetSpeed() const { return speed_; }
    uint32_t GetImage() const { return image_; }
    uint32_t CountOptions() const;

private:
    struct Option {
        Option* next;
        QVStringRef key;
        QVExpression* value;
        bool is_id;
    };

    // The name and the words after it; the statement's own parse without the position.
    uint32_t ParseClause(QVTokenizer& tokenizer);
    uint32_t ParseWith(QVTokenizer& tokenizer);

    QVExpression* name_ = nullptr;
    QVExpression* sound_ = nullptr;
    // Added at the head, so the last given comes first.
    Option* options_ = nullptr;
    uint32_t effect_ = 0;
    uint32_t direction_ = 0;
    uint32_t speed_ = 32;
    uint32_t image_ = 38;
};
