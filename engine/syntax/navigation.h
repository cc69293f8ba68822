// Going between cards and stacks, the pushed cards, showing and hiding, and the locks: "go",
// "push", "pop", "hide", "show", "lock" and "unlock".
#pragma once

#include <cstdint>

#include "engine/script/navigation_calls.h"
#include "engine/script/statement.h"

class QVChunk;
class QVExpression;
class QVVisualEffectCommand;

enum : uint32_t {
    kQVParseErrorGoNotCardWord = 150,
    kQVParseErrorGoExpression = 151,
    kQVParseErrorGoOrder = 152,
    kQVParseErrorGoPreposition = 156,
    kQVParseErrorGoWindow = 157,
    kQVParseErrorGoTwice = 159,
    kQVParseErrorGoNothing = 160,
    kQVParseErrorGoMode = 161,
    kQVParseErrorGoWidget = 567,
    kQVParseErrorHideEffect = 178,
    kQVParseErrorHideChunk = 179,
    kQVParseErrorShowEffect = 379,
    kQVParseErrorShowAt = 380,
    kQVParseErrorShowChunk = 381,
    kQVParseErrorLockNothing = 222,
    kQVParseErrorLockWord = 223,
    kQVParseErrorLockRect = 517,
    kQVParseErrorLockIn = 518,
    kQVParseErrorUnlockEffect = 434,
    kQVParseErrorUnlockNothing = 435,
    kQVParseErrorUnlockWord = 436,
    kQVParseErrorPushChunk = 299,
    kQVParseErrorPopChunk = 279,
    kQVParseErrorPopPreposition = 280,
    kQVParseErrorPopCard = 281,
    kQVExecErrorGoSubstack = 72,
    kQVExecErrorGoBackground = 226,
    kQVExecErrorGoCard = 227,
    kQVExecErrorGoStack = 228,
    kQVExecErrorGoNoDestination = 231,
    kQVExecErrorGoWidget = 879,
    kQVExecErrorHideObject = 246,
    kQVExecErrorShowCount = 545,
    kQVExecErrorShowAt = 546,
    kQVExecErrorShowObject = 547,
    kQVExecErrorLockRect = 754,
    kQVExecErrorPushNotCard = 463,
    kQVExecErrorPushNoCard = 464,
    kQVExecErrorPopInto = 397,
};

// "lock" and "unlock" [the] <lock word>, "lock screen for visual effect [in rect <r>]",
// "unlock screen with [visual] <effect>".
class QVLock final : public QVStatement {
public:
    explicit QVLock(bool lock) : lock_(lock) {}
    ~QVLock() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t GetWhich() const { return which_; }

private:
    QVExpression* rectangle_ = nullptr;
    QVVisualEffectCommand* effect_ = nullptr;
    uint32_t which_ = 0;
    bool lock_;
};

// "go" [in]visible [to] <destination> [in <window>] [as <mode>].
class QVGo final : public QVStatement {
public:
    ~QVGo() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    const QVGoDestination* GetStacks() const { return stacks_; }
    const QVGoDestination* GetBackground() const { return background_; }
    const QVGoDestination* GetCard() const { return card_; }
    uint32_t GetMode() const { return mode_; }
    uint32_t GetVisibility() const { return visibility_; }
    [[nodiscard]] bool IsMarkedOnly() const { return marked_only_; }
    [[nodiscard]] bool IsThisStackWindow() const { return this_stack_window_; }
    [[nodiscard]] bool HasWindow() const { return window_ != nullptr; }

private:
    uint32_t ParseDestination(QVTokenizer& tokenizer, uint32_t kind, uint32_t pending);
    uint32_t ParseIn(QVTokenizer& tokenizer);
    uint32_t ParseAs(QVTokenizer& tokenizer);
    // A destination named by the expression that starts at the current token.
    uint32_t ParseNamed(QVTokenizer& tokenizer, uint32_t kind);
    [[nodiscard]] bool AddDestination(uint32_t kind, uint32_t how, QVExpression* expression);

    QVGoDestination* stacks_ = nullptr;
    QVGoDestination* background_ = nullptr;
    QVGoDestination* card_ = nullptr;
    QVExpression* window_ = nullptr;
    QVChunk* widget_ = nullptr;
    uint32_t mode_ = kQVWindowModeOwn;
    uint32_t visibility_ = 0;
    uint32_t widget_direction_ = kQVGoBack;
    bool marked_only_ = false;
    bool this_stack_window_ = false;
};

// "push" [recent] [card] or "push" <card>.
class QVPush final : public QVStatement {
public:
    ~QVPush() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* card_ = nullptr;
    bool recent_ = false;
};

// "pop" "card" [before | after | into <container>].
class QVPop final : public QVStatement {
public:
    ~QVPop() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* destination_ = nullptr;
    uint32_t preposition_ = 0;
};

// "hide" and "show": objects (show "at" a point), with a visual effect, and the screen parts
// and card walks of the show table.
class QVHideShow final : public QVStatement {
public:
    explicit QVHideShow(bool show) : show_(show) {}
    ~QVHideShow() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t GetWhich() const { return which_; }

private:
    QVChunk* object_ = nullptr;
    QVExpression* count_ = nullptr;
    QVExpression* at_ = nullptr;
    QVVisualEffectCommand* effect_ = nullptr;
    uint32_t which_ = 0;
    bool show_;
};
