// Background editing: one group's controls shown alone on a card of their own, and given back
// to the group in their new layer order when the editing stops.
#include <new>

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "engine/script/layer_calls.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Swaps a stack's card and control lists for those of one group, and later swaps them back.
// StartEditingBackground builds a temporary card over the group's controls, keeps the stack's own
// lists and current card in the saved_ fields and installs the temporary ones.
// StopEditingBackground returns the controls in the card's order and reopens the earlier card;
// AbandonBackgroundEditing undoes the swap without doing either. edited_background_ marks the
// state: while it is set, cards_ holds the temporary card and the stack's own cards hang on
// saved_cards_.
constexpr const char kEditingCardScript[] =
    "This is not the card script, and all changes to this script\n"
    "will be discarded when you stop editing this background.";

}  // namespace

bool QVStack::IsEditingBackground() const {
    return edited_background_ != nullptr;
}

void QVStack::StartEditingBackground(QVControl* group) {
    if (group == nullptr || group->GetType() != kQVObjectKindGroup || open_count_ == 0 ||
        mode_ == 0 || current_card_ == nullptr)
        return;
    if (edited_background_ != nullptr) {
        if (edited_background_ == group) return;
        // Stopping clears the selection and reopens the earlier card, so the state is tested again
        // before a second editing begins.
        StopEditingBackground();
        if (edited_background_ != nullptr || open_count_ == 0 || current_card_ == nullptr) return;
    } else {
        // The selection and focus changes can run handlers that close the stack or delete it or
        // the group, hence the handles and the repeated tests.
        QVHeldObjectHandle self(GetHandle());
        QVHeldObjectHandle held(group->GetHandle());
        gQVSelection.Clear(true);
        if (self.IsLive()) KeyFocusOut();
        if (!self.IsLive() || !held.IsLive() || open_count_ == 0 || current_card_ == nullptr ||
            edited_background_ != nullptr)
            return;
    }
    // The card and its controls come first: a stack that cannot make them stays as it was.
    QVCard* current = current_card_;
    auto card = new (std::nothrow) QVCard;
    if (card == nullptr) return;
    card->SetOwner(this);
    // The temporary card answers to the id of the card it stands in for.
    card->SetId(current->GetId());
    QVControl* children = QVToGroup(group)->GetControls();
    bool placed = QVRingListEach(
        children, [&](QVControl* control) { return card->AppendControl(control) != nullptr; });
    QVAutoStringRef script;
    if (!placed || !QVStringCreateWithNativeChars(kEditingCardScript,
                                                  sizeof(kEditingCardScript) - 1, script.Out())) {
        // The stack's lists are still untouched here, so backing out means deleting the card and
        // giving the group its list again.
        delete card;
        QVToGroup(group)->SetControls(children);
        return;
    }
    card->SetScriptString(script);

    current->Close();
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(current, nullptr);
    // These must be saved before controls_ and cards_ are overwritten below, as both ways of
    // ending the editing restore from them.
    saved_controls_ = controls_;
    saved_cards_ = cards_;
    saved_current_card_ = current;
    edited_background_ = group;
    UncacheObject(current);
    controls_ = children;
    // The stack's controls_ now heads this ring, so the group lets go of it rather than share it.
    QVToGroup(group)->SetControls(nullptr);
    // Emptied first so that the append makes a ring of one card instead of joining the stack's own
    // cards.
    cards_ = nullptr;
    QVRingListAppend(card, cards_);
    current_card_ = card;
    card->Open();
    ApplyCardRect();
    DirtyAll();
    InvalidateTitle();
}

void QVStack::StopEditingBackground() {
    if (edited_background_ == nullptr) return;
    QVHeldObjectHandle self(GetHandle());
    gQVSelection.Clear(true);
    // A handler of the selection message may have ended the editing itself.
    if (!self.IsLive() || edited_background_ == nullptr) return;
    QVCard* card = cards_;
    card->Close();

    // The card's layer order becomes the group's; a control made meanwhile for another card
    // (a copy onto a card set aside) stays among the stack's own.
    QVControl* children = nullptr;
    card->ResolveObjectPointers();
    // If the pointers run C, A, B, the controls are moved in that order and the group's list
    // becomes C, A, B, whatever their order in controls_.
    if (QVObjectPointer* head = card->GetObjectPointers()) {
        QVObjectPointer* pointer = head;
        do {
            auto control = static_cast<QVControl*>(pointer->Get());
            if (control != nullptr && QVRingContains(controls_, control)) {
                QVRingListRemove(control, controls_);
                QVRingListAppend(control, children);
            }
            pointer = pointer->Next();
        } while (pointer != head);
    }
    card->UnbindObjectPointers();
    // What the card showed without a pointer found is the group's all the same.
    QVControl* strays = nullptr;
    // Takes the head off until the ring is empty; the owner decides where each leftover control
    // goes.
    while (controls_ != nullptr) {
        QVControl* control = QVRingListRemove(controls_, controls_);
        QVRingListAppend(control, control->GetOwner() == card ? children : strays);
    }
    QVControl* group = edited_background_;
    QVToGroup(group)->SetControls(children);
    QVToGroup(group)->ComputeMinRect(false);

    controls_ = saved_controls_;
    cards_ = saved_cards_;
    current_card_ = saved_current_card_;
    // Runs after controls_ is restored, so the strays join the end of the stack's own list.
    while (strays != nullptr)
        QVRingListAppend(QVRingListRemove(strays, strays), controls_);
    saved_controls_ = nullptr;
    saved_cards_ = nullptr;
    saved_current_card_ = nullptr;
    // Cleared before the earlier card opens, so code run by the opening sees a stack that is no
    // longer editing.
    edited_background_ = nullptr;

    UncacheObject(card);
    current_card_->Open();
    ApplyCardRect();
    DirtyAll();
    card->ClearReferences();
    // Deletion is scheduled, not done on the spot as in AbandonBackgroundEditing.
    card->ScheduleDelete(false);
    KeyFocusIn();
    InvalidateTitle();
    if (self.IsLive() && GetEffectiveTool(group) == kQVToolPointer) gQVSelection.Add(group, true);
}

// Ends the editing without touching the selection or the focus. The group gets the controls in the
// order of the stack's list, since the card's pointers are not read.
void QVStack::AbandonBackgroundEditing() {
    if (edited_background_ == nullptr) return;
    QVCard* card = cards_;
    current_card_ = nullptr;
    cards_ = nullptr;
    // The card may have been opened more than once, so it is closed until its count reaches zero
    // before it is deleted.
    while (card != nullptr && card->GetOpenCount() != 0)
        card->Close();
    QVToGroup(edited_background_)->SetControls(controls_);
    controls_ = saved_controls_;
    cards_ = saved_cards_;
    current_card_ = saved_current_card_;
    saved_controls_ = nullptr;
    saved_cards_ = nullptr;
    saved_current_card_ = nullptr;
    edited_background_ = nullptr;
    UncacheObject(card);
    delete card;
}
