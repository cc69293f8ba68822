// Groups and the keyboard focus: the focus walks through the children without wrapping round,
// a tab group is left as a whole by Tab and walked with the arrows, and keys go to the focused
// child.
#include "engine/controls/group.h"

#include "engine/objects/card.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/object_handle.h"

namespace {

constexpr uint32_t kModifierShift = 0x1;

enum : uint32_t {
    kKeyTab = 0xFF09,
    kKeyLeft = 0xFF51,
    kKeyUp = 0xFF52,
    kKeyRight = 0xFF53,
    kKeyDown = 0xFF54,
};

// The adopted handle gives up its reference when the function returns. The result is none when the
// stack has no current card, or when that object is of another kind.
QVCard* CurrentCardOf(QVObject* object) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    QVObject* card = QVStackCurrentCard(stack.Get());
    return card != nullptr && card->GetType() == kQVObjectKindCard ? static_cast<QVCard*>(card)
                                                                   : nullptr;
}

}  // namespace

QVControl* QVGroup::GetFocusedChild() {
    return focused_child_;
}

bool QVGroup::FocusNext(bool restart) {
    return MoveFocus(restart, true);
}

bool QVGroup::FocusPrevious(bool restart) {
    return MoveFocus(restart, false);
}

// Asks the children one by one, from the focused one or an end of the ring, until one takes the
// focus. The group's record is then moved to it, with a KeyFocusOut for the old child and a
// KeyFocusIn for the new.
bool QVGroup::MoveFocus(bool restart, bool forward) {
    // A tab group is left as a whole.
    if (focus_inside_ && (flags_ & kQVGroupFlagTabGroupBehavior) != 0) return false;
    if ((flags_ & kQVObjectFlagTraversalOn) == 0 || !IsShownForHitTest()) return false;
    // While a key or a release is being delivered to a child, a walk that its handler sets off
    // settles on that child at once, and no other child is asked.
    if (pending_focused_ != nullptr) {
        focused_child_ = pending_focused_;
        return true;
    }
    if (controls_ == nullptr) return false;
    QVHeldObjectHandle self(GetHandle());
    QVControl* first = forward ? controls_ : static_cast<QVControl*>(controls_->prev);
    QVControl* last = forward ? static_cast<QVControl*>(controls_->prev) : controls_;
    // The focused child itself is asked first, not its neighbour, because it may be a nested group
    // with more children to step through. When it takes the step, nothing changes at this level.
    QVControl* at = !restart && focused_child_ != nullptr ? focused_child_ : first;
    uint32_t edits = ring_edits_;
    for (;;) {
        bool takes = forward ? at->FocusNext(restart) : at->FocusPrevious(restart);
        if (!self.IsLive()) return false;
        // A handler that changed the children ends the walk where it is.
        if (ring_edits_ != edits) return takes;
        if (takes) {
            if (at == focused_child_) return true;
            if (focused_child_ == nullptr) {
                // The card gives the group the focus, which then goes to this child.
                previous_focused_ = at;
                return true;
            }
            QVControl* old = focused_child_;
            // Cleared before the old child hears of it, so a child found here after the call can
            // only have been put there by the handler.
            focused_child_ = nullptr;
            old->KeyFocusOut();
            if (!self.IsLive()) return false;
            // The child's handler moved the focus itself.
            if (focused_child_ != nullptr) return true;
            focused_child_ = at;
            focus_inside_ = true;
            at->KeyFocusIn();
            return true;
        }
        // In a ring of A, B and C with the focus on B, a forward walk asks B and then C and ends,
        // because C is the one before the head.
        if (at == last) break;
        at = static_cast<QVControl*>(forward ? at->next : at->prev);
    }
    // No child took the focus, so it leaves the group. The old child is remembered for the next
    // KeyFocusIn, unless its own handler brings the focus back inside.
    if (focus_inside_ && focused_child_ != nullptr) {
        QVControl* old = focused_child_;
        focused_child_ = nullptr;
        previous_focused_ = old;
        focus_inside_ = false;
        old->KeyFocusOut();
        if (self.IsLive() && focused_child_ != nullptr) return true;
    }
    return false;
}

void QVGroup::KeyFocusIn() {
    if (focus_inside_) return;
    if (previous_focused_ == nullptr) {
        if (!FocusNext(true)) {
            if (QVCard* card = CurrentCardOf(this)) static_cast<void>(card->FocusNext(false));
            return;
        }
        // A walk can succeed without recording a child here, as when it settled on the pending
        // one.
        if (previous_focused_ == nullptr) return;
    }
    focused_child_ = previous_focused_;
    focus_inside_ = true;
    focused_child_->KeyFocusIn();
}

void QVGroup::KeyFocusOut() {
    // With no focused child the remembered one is dropped too, so the next KeyFocusIn walks from
    // the first child.
    if (focused_child_ == nullptr) {
        focus_inside_ = false;
        previous_focused_ = nullptr;
        return;
    }
    QVHeldObjectHandle self(GetHandle());
    QVControl* old = focused_child_;
    focused_child_ = nullptr;
    old->KeyFocusOut();
    if (!self.IsLive() || focused_child_ != nullptr) return;
    previous_focused_ = old;
    focus_inside_ = false;
}

bool QVGroup::KeyDown(QVStringRef text, uint32_t key) {
    if (focused_child_ == nullptr) focused_child_ = previous_focused_;
    QVControl* child = focused_child_;
    if (child == nullptr) return false;
    if ((flags_ & kQVGroupFlagTabGroupBehavior) == 0) return child->KeyDown(text, key);
    QVHeldObjectHandle self(GetHandle());
    switch (key) {
        case kKeyTab:
            if (QVCard* card = CurrentCardOf(this))
                static_cast<void>((gQVModifierState & kModifierShift) != 0
                                      ? card->FocusPrevious(false)
                                      : card->FocusNext(false));
            return true;
        case kKeyLeft:
        case kKeyUp:
        case kKeyRight:
        case kKeyDown: {
            // The arrows walk the children and wrap round at either end.
            bool forward = key == kKeyRight || key == kKeyDown;
            // With this on, MoveFocus would refuse a tab group. Being off, it also keeps a failed
            // first walk from dropping the focused child. With A, B and C and the focus on C,
            // Right finds nothing after C, and the second walk restarts at A.
            focus_inside_ = false;
            if (!MoveFocus(false, forward) && self.IsLive())
                static_cast<void>(MoveFocus(true, forward));
            if (self.IsLive()) focus_inside_ = true;
            return true;
        }
        default:
            break;
    }
    QVHeldObjectHandle held(child->GetHandle());
    pending_focused_ = child;
    bool took = child->KeyDown(text, key);
    if (!self.IsLive()) return took;
    // The key may have hilited a radio button, so the others are brought in line, provided the
    // child outlived its handler.
    if (took && held.IsLive()) UpdateRadioHilites(0, child);
    pending_focused_ = nullptr;
    return took;
}

bool QVGroup::KeyUp(QVStringRef text, uint32_t key) {
    return focused_child_ != nullptr && focused_child_->KeyUp(text, key);
}
