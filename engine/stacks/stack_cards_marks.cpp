// Marking a stack's cards (all of them or those a condition holds for) and making a stack
// script-only.
#include <new>

#include "engine/objects/card.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/stacks/stack.h"

bool QVStack::MarkCards(QVExecContext& context, QVExpression* condition, bool mark) {
    StopEditingBackground();
    if (cards_ == nullptr) return true;
    if (condition == nullptr) {
        QVCard* card = cards_;
        do {
            card->ChangeFlags(mark, kQVCardFlagMarked);
            card = static_cast<QVCard*>(card->next);
        } while (card != cards_);
        return true;
    }
    // The condition's scripts may delete cards, so the walk holds every card by handle.
    uint32_t count = 0;
    QVCard* card = cards_;
    do {
        count += 1;
        card = static_cast<QVCard*>(card->next);
    } while (card != cards_);
    auto handles = new (std::nothrow) QVHeldObjectHandle*[count];
    if (handles == nullptr) {
        context.Throw(kQVExecErrorMarkCondition);
        return false;
    }
    uint32_t held = 0;
    card = cards_;
    do {
        handles[held++] = new (std::nothrow) QVHeldObjectHandle(card->GetHandle());
        card = static_cast<QVCard*>(card->next);
    } while (card != cards_ && held < count);
    QVHeldObjectHandle saved(current_card_ != nullptr ? current_card_->GetHandle() : nullptr);

    bool ok = true;
    gQVSuppressErrors += 1;
    for (uint32_t i = 0; i < held && ok; ++i) {
        auto next = handles[i] != nullptr ? static_cast<QVCard*>(handles[i]->Get()) : nullptr;
        if (next == nullptr || next->GetOwner() != this) continue;
        current_card_ = next;
        bool value = false;
        ok = context.EvalExprAsBool(condition, 0, value);
        if (ok && value && handles[i]->IsLive()) next->ChangeFlags(mark, kQVCardFlagMarked);
    }
    gQVSuppressErrors -= 1;
    // The current card is put back unless it went meanwhile.
    auto restored = static_cast<QVCard*>(saved.Get());
    if (restored != nullptr && restored->GetOwner() == this) current_card_ = restored;
    for (uint32_t i = 0; i < held; ++i)
        delete handles[i];
    delete[] handles;
    if (!ok) {
        context.SetStatus(kQVExecStatusNormal);
        context.Throw(kQVExecErrorMarkCondition);
    }
    return ok;
}
