// Card input: the keyboard focus and the tab order, the control under the mouse, presses by
// tool (the rubber band, drawing out new controls, paint images), releases, double clicks and
// the card's "idle".
#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/button_base.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/redraw.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/templates.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"

namespace {

constexpr uint32_t kModifierShift = 0x1;
constexpr uint32_t kModifierAlt = 0x4;
// The card's state while a control of it has the keyboard focus, and while the mouse is inside
// it or a press is held.
constexpr uint32_t kCardStateFocus = 0x10;
constexpr uint32_t kCardStateMouseInside = 0x8000;
// The band borrows the bit that marks a control being resized; here it is kept in the card's own
// state_, from the pointer tool's press until MouseUp clears it.
constexpr uint32_t kRubberBand = kQVControlStateResizing;

// These values are compared with what QVStackEffectiveTool returns, next to the kQVTool names, so
// the two sets must not overlap within one switch.
enum : uint32_t {
    kToolBrush = 2,
    kToolBucket = 3,
    kToolCurve = 5,
    kToolDropper = 6,
    kToolEraser = 7,
    kToolLasso = 12,
    kToolLine = 13,
    kToolOval = 14,
    kToolPencil = 15,
    kToolPolygon = 17,
    kToolRectangle = 18,
    kToolRegularPolygon = 19,
    kToolRoundRectangle = 20,
    kToolBrowser = 23,
    kToolSelect = 24,
    kToolSpray = 25,
    kToolText = 26,
};

// A null object counts as no group, so a caller can test a pointer and then cast it with QVToGroup
// in one step.
bool IsGroup(const QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup;
}

bool DropTargetActive() {
    return QVDispatcherDropTargetActive();
}

QVNameRef MoveMessage() {
    return DropTargetActive() ? gQVNameDragMove : gQVNameMouseMove;
}

QVNameRef ReleaseMessage(bool outside) {
    return outside ? gQVNameMouseRelease : gQVNameMouseUp;
}

// One call asks for one delivery of idle. Timer has to arm it again for the message to keep
// coming, and without a display nothing is queued.
void ArmIdle(QVObject* object) {
    if (gQVDisplay != nullptr)
        // A message that cannot be queued is dropped.
        (void)gQVDisplay->ReplacePendingMessage(object, gQVNameIdle, double(gQVIdleRate));
}

// Runs the release at once, with messages locked, when the button went up while the press's
// handlers ran.
template <typename Release>
void ReleaseIfUp(uint16_t button, Release release) {
    // While the button is still held, the release is left to the ordinary MouseUp or DoubleUp
    // call.
    if (QVMouseButtonIsDown(button)) return;
    // The earlier value is saved and put back, so a lock that was already in force outlasts this
    // release.
    bool locked = gQVLockMessages;
    gQVLockMessages = true;
    release();
    gQVLockMessages = locked;
}

// The template a creation tool copies, or none.
QVObject* TemplateOfTool(uint32_t tool) {
    // These are the same six tools that MouseDown treats as creation tools; another tool gives
    // null, and then no control is made.
    switch (tool) {
        case kQVToolButton:
            return QVTemplateGet(kQVTemplateButton);
        case kQVToolField:
            return QVTemplateGet(kQVTemplateField);
        case kQVToolGraphic:
            return QVTemplateGet(kQVTemplateGraphic);
        case kQVToolImage:
            return QVTemplateGet(kQVTemplateImage);
        case kQVToolScrollbar:
            return QVTemplateGet(kQVTemplateScrollbar);
        case kQVToolPlayer:
            return QVTemplateGet(kQVTemplatePlayer);
        default:
            return nullptr;
    }
}

// MouseDown asks this last, to decide whether a press on the bare card may make a new image. The
// eraser, dropper, lasso and select tools are left out, so they do not create one.
bool IsPaintTool(uint32_t tool) {
    switch (tool) {
        case kToolBrush:
        case kToolBucket:
        case kToolCurve:
        case kToolLine:
        case kToolOval:
        case kToolPencil:
        case kToolPolygon:
        case kToolRectangle:
        case kToolRegularPolygon:
        case kToolRoundRectangle:
        case kToolSpray:
        case kToolText:
            return true;
        default:
            return false;
    }
}

// Rectangles that only share an edge do not meet: with a at x 0, width 10, and b at x 10, the test
// 10 < 0 + 10 fails. An empty rectangle meets nothing.
bool Meets(const QVRectangle& a, const QVRectangle& b) {
    return a.width != 0 && a.height != 0 && b.width != 0 && b.height != 0 &&
           int32_t(a.x) < int32_t(b.x) + b.width && int32_t(b.x) < int32_t(a.x) + a.width &&
           int32_t(a.y) < int32_t(b.y) + b.height && int32_t(b.y) < int32_t(a.y) + a.height;
}

// Shared edges count as inside: an inner x of 5 with width 5 ends at 10, which still fits an outer
// one from 0 to 10. A zero extent is accepted too, so a straight line can be inside.
bool Inside(const QVRectangle& inner, const QVRectangle& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           int32_t(inner.x) + inner.width <= int32_t(outer.x) + outer.width &&
           int32_t(inner.y) + inner.height <= int32_t(outer.y) + outer.height;
}

bool InBand(QVControl* control, const QVRectangle& band) {
    QVRectangle rectangle = control->GetRect();
    // Mode 0 takes a control only when the band holds its whole rectangle. In the other modes
    // touching it is enough.
    if (gQVSelectionMode == 0) return Inside(rectangle, band);
    // A straight line has no area: its zero extent counts as 1.
    if (rectangle.width == 0 || rectangle.height == 0) {
        if (rectangle.width == 0) rectangle.width = 1;
        if (rectangle.height == 0) rectangle.height = 1;
        return Meets(rectangle, band);
    }
    // An empty band hits nothing. SelectInRect can pass one when the band lies outside a group's
    // area. Otherwise the control itself decides whether it is touched.
    return band.width != 0 && band.height != 0 && control->HitTest(band);
}

// The rubber band's area, with room for the handles, is drawn again.
void RedrawBand(QVCard* card, const QVRectangle& band) {
    QVObject* stack = card->GetOwner();
    if (stack == nullptr) return;
    // A negative inset grows the rectangle. A handle size of 8, for instance, gives -(4 + 1), so 5
    // more on each side.
    QVRectangle grown = QVRectInset(band, -(kQVSelectionHandleSize / 2 + 1));
    // The tile cache is given device coordinates, while the redraw request below takes the stack's
    // own, so only the first goes through the transform.
    if (QVTileCache* cache = QVStackTileCache(stack))
        cache->UpdateScenery(card->GetForegroundLayerId(),
                             QVRectToDeviceRect(grown, QVStackDeviceTransform(stack)));
    QVStackRequestRedraw(stack, grown);
}

}  // namespace

// ---- Focus --------------------------------------------------------------------------------

QVControl* QVCard::GetFocusedControl() {
    // Follows the focus down through nested groups to the innermost control. The result is null
    // when a focused group has no focused child, and GetKeyControl depends on that.
    QVObject* control = focused_ != nullptr ? focused_->Get() : nullptr;
    while (IsGroup(control))
        control = QVToGroup(control)->GetFocusedChild();
    return static_cast<QVControl*>(control);
}

// Unlike GetFocusedControl, this stops at the group itself when none of its children has the
// mouse. The depth limit ends the descent after 256 levels.
QVControl* QVCard::GetMouseControl() {
    QVObject* control = mouse_pointer_ != nullptr ? mouse_pointer_->Get() : nullptr;
    for (uint32_t depth = 0; IsGroup(control) && depth < 256; ++depth) {
        QVObject* inner = QVToGroup(control)->GetMouseChild();
        if (inner == nullptr) break;
        control = inner;
    }
    return static_cast<QVControl*>(control);
}

namespace {

// The remembered default button shows the default look exactly when no button is the current
// default.
void DefaultButtonStep(QVCard* card) {
    QVObject* remembered = card->GetRememberedDefaultButton();
    QVObject* current = card->GetDefaultButton();
    if (QVButtonBase* button = QVAsButton(remembered); button != nullptr && remembered != current)
        button->SetDefaultState(current == nullptr);
}

}  // namespace

// Both directions of the tab order: forward from the head, backward from the topmost pointer.
static bool WalkFocus(QVCard* card, QVObjectPointer*& focused, QVObjectPointer*& previous,
                      bool restart, bool forward, uint32_t& x_state) {
    // The callers have already checked that the list is not empty. It is circular, so the node
    // before the head is the last one, the topmost.
    QVObjectPointer* head = card->GetObjectPointers();
    QVObjectPointer* start = focused;
    // The walk starts at the focused node itself, not the one after it, so a focused group can
    // first move the focus among its own children.
    if (start == nullptr || restart) start = forward ? head : head->Prev();
    card->SetDefaultButton(nullptr);
    // The focus handlers below can run script that deletes the card, so its handle is checked
    // before the card is touched again.
    QVHeldObjectHandle self(card->GetHandle());
    QVObjectPointer* at = start;
    do {
        QVControl* control = at->Get();
        bool accepts = control != nullptr &&
                       (forward ? control->FocusNext(restart) : control->FocusPrevious(restart));
        if (accepts) {
            // When the focused node accepts again, the focus moved within it, and no KeyFocusOut
            // is sent.
            if (at != focused) {
                QVObjectPointer* old = focused;
                // focused and previous are references to the card's own fields, so a handler run
                // by KeyFocusOut can change them. previous is filled in first so that finding it
                // null afterwards means the node was removed.
                previous = old;
                focused = nullptr;
                if (old != nullptr) {
                    QVControl* old_control = old->Get();
                    QVHeldObjectHandle held(old_control != nullptr ? old_control->GetHandle()
                                                                   : nullptr);
                    if (QVFieldBase* field = QVAsField(old_control)) field->UnselectIfActive();
                    x_state &= ~kCardStateFocus;
                    if (held.IsLive()) held.Get()->KeyFocusOut();
                    if (!self.IsLive()) return false;
                    // The handler took its control off the card.
                    if (previous == nullptr) return false;
                }
                // Still null means that the handler gave the focus to nobody. If it did choose a
                // control, that choice stands and at is not used.
                if (focused == nullptr) focused = at;
            }
            x_state |= kCardStateFocus;
            if (QVControl* now = focused->Get()) now->KeyFocusIn();
            if (self.IsLive()) DefaultButtonStep(card);
            return true;
        }
        at = forward ? at->Next() : at->Prev();
    } while (at != start);
    // A whole round found no taker. The focused control is asked once more with restart set, so
    // that a lone group can wrap round to its first or last child.
    if (focused != nullptr) {
        QVControl* control = focused->Get();
        if (control != nullptr &&
            (forward ? control->FocusNext(true) : control->FocusPrevious(true))) {
            DefaultButtonStep(card);
            return true;
        }
    }
    // No control wants the focus, so the card gets the message itself, though only when going
    // forward. The walk still counts as done.
    if (forward) card->SendMessage(gQVNameFocusIn, nullptr);
    return true;
}

bool QVCard::FocusNext(bool restart) {
    // A card that is not open does not take part in the tab order.
    if (open_count_ == 0) return false;
    if (pointers_ == nullptr) {
        // With no controls left there is nothing for either pointer to name, so both are dropped
        // before the walk could use them.
        focused_ = previous_focused_ = nullptr;
        return false;
    }
    return WalkFocus(this, focused_, previous_focused_, restart, true, state_);
}

bool QVCard::FocusPrevious(bool restart) {
    if (open_count_ == 0) return false;
    if (pointers_ == nullptr) {
        focused_ = previous_focused_ = nullptr;
        return false;
    }
    return WalkFocus(this, focused_, previous_focused_, restart, false, state_);
}

void QVCard::KeyFocusIn() {
    // KeyFocusOut leaves the focused node in previous_focused_, so when the card gets the focus
    // back it returns to the same control.
    if (previous_focused_ != nullptr && focused_ == nullptr) {
        focused_ = previous_focused_;
        state_ |= kCardStateFocus;
        if (QVControl* control = focused_->Get()) control->KeyFocusIn();
    }
    // Nothing was remembered, so the focus goes to the first control in the tab order that accepts
    // it.
    if (focused_ == nullptr) FocusNext(true);
}

void QVCard::KeyFocusOut() {
    // If a control had the focus, it alone is told. The card's own focusOut message goes out only
    // when no control was focused.
    if (focused_ != nullptr) {
        // The fields change before the control hears of it, so its handler already sees a card
        // without a focused control, and the node is remembered for KeyFocusIn.
        previous_focused_ = focused_;
        focused_ = nullptr;
        state_ &= ~kCardStateFocus;
        if (QVControl* control = previous_focused_->Get()) control->KeyFocusOut();
        return;
    }
    QVHeldObjectHandle self(GetHandle());
    SendMessage(gQVNameFocusOut, nullptr);
    if (self.IsLive()) previous_focused_ = nullptr;
}

void QVCard::SetFocus(QVObject* object) {
    if (pointers_ == nullptr) return;
    QVHeldObjectHandle self(GetHandle());
    // If the object is already the focused node's control, it keeps the focus and gets no
    // messages. An object inside a focused group does not compare equal, so the group loses the
    // focus here and can gain it again below.
    if (focused_ != nullptr && focused_->Get() != object) {
        QVObjectPointer* old = focused_;
        previous_focused_ = old;
        focused_ = nullptr;
        state_ &= ~kCardStateFocus;
        if (QVControl* control = old->Get()) control->KeyFocusOut();
        if (!self.IsLive()) return;
    }
    if (focused_ == nullptr) {
        default_button_ != nullptr ? SetDefaultButton(nullptr) : void();
        QVObjectPointer* at = pointers_;
        do {
            QVControl* control = at->Get();
            // The object may sit deep inside a group. The focus then goes to the group's node on
            // the card, as the card keeps pointers to its top controls only.
            if (control != nullptr && control->IsOrContains(object)) {
                focused_ = at;
                state_ |= kCardStateFocus;
                control->KeyFocusIn();
                break;
            }
            at = at->Next();
        } while (at != pointers_ && self.IsLive());
        if (!self.IsLive()) return;
    }
    QVObject* remembered = GetRememberedDefaultButton();
    QVControl* focused = focused_ != nullptr ? focused_->Get() : nullptr;
    // DefaultButtonStep compares the remembered button with the current default; here it is
    // compared with the focused control, so a default button that has just received the focus
    // keeps the look it has.
    if (QVButtonBase* button = QVAsButton(remembered); button != nullptr && remembered != focused)
        button->SetDefaultState(GetDefaultButton() == nullptr);
}

// ---- Keys ---------------------------------------------------------------------------------

// A focused group is given the key, to route it among its children (a tab group keeps arrows).
QVControl* QVCard::GetKeyControl() {
    QVControl* top = focused_ != nullptr ? focused_->Get() : nullptr;
    // The group is returned only if one of its children has the focus. For a group without one the
    // result is null, and the card handles the key itself.
    if (IsGroup(top) && GetFocusedControl() != nullptr) return top;
    return GetFocusedControl();
}

bool QVCard::KeyDown(QVStringRef text, uint32_t key) {
    QVStackHideTooltip();
    QVControl* control = GetKeyControl();
    // Controls get keys only under the browse tool. With an editing tool the key goes to the
    // card's inherited handling, even if a control has the focus.
    if (control != nullptr && QVStackEffectiveTool(GetOwner(), this) == kQVToolBrowse)
        return control->KeyDown(text, key);
    return QVObject::KeyDown(text, key);
}

bool QVCard::KeyUp(QVStringRef text, uint32_t key) {
    QVStackHideTooltip();
    QVControl* control = GetKeyControl();
    // The same rule as in KeyDown, tested afresh: if the tool changed while the key was held, the
    // release may go elsewhere than the press.
    if (control != nullptr && QVStackEffectiveTool(GetOwner(), this) == kQVToolBrowse)
        return control->KeyUp(text, key);
    return QVObject::KeyUp(text, key);
}

// ---- The mouse ----------------------------------------------------------------------------

bool QVCard::MouseMove(int16_t x, int16_t y) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseMove(x, y);
    QVHeldObjectHandle self(GetHandle());
    // The tooltip follows the mouse only while no press is held.
    if (QVStackService* service = QVStackServiceGet(); service != nullptr && pressed_ == 0)
        service->SetTooltipPosition(x, y, this);
    // A held press counts as inside even when the mouse is off the card. MouseUp ignores a release
    // on the bare card if neither this bit nor the band's is set, so dropping the bit during a
    // drag would lose that release.
    if (pressed_ != 0 || QVRectContainsPoint(rect_, QVPoint{x, y}))
        state_ |= kCardStateMouseInside;
    else
        state_ &= ~kCardStateMouseInside;
    if (pointers_ == nullptr) {
        SendMessageWithTwoNumbers(MoveMessage(), x, y);
        if (self.IsLive()) mouse_pointer_ = nullptr;
        return false;
    }
    if (pressed_ != 0) {
        // During a press the moves go straight to the control that was under the mouse when it
        // began, with no new search, so a drag can leave the control's area.
        if (mouse_pointer_ != nullptr) {
            QVControl* control = mouse_pointer_->Get();
            if (control != nullptr && control->MouseMove(x, y)) return true;
            if (!self.IsLive()) return false;
        } else {
            if ((state_ & kRubberBand) != 0) {
                QVRectangle old_band = gQVRubberBand;
                QVRedrawLockScreen();
                gQVRubberBand = QVRectFromPoints(gQVRubberBandStart, QVPoint{x, y});
                QVRectangle changed = QVRectUnion(old_band, gQVRubberBand);
                QVObjectPointer* at = pointers_;
                do {
                    // Each control is compared with both the old and the new band, so its
                    // selection changes only when the band's edge passes it.
                    if (QVControl* control = at->Get())
                        SelectInRect(control, old_band, gQVRubberBand, changed);
                    if (!self.IsLive()) return true;
                    at = at->Next();
                } while (pointers_ != nullptr && at != pointers_);
                QVRedrawUnlockScreen();
                // The old area is redrawn to erase the band and the new one to show it; a
                // shrinking band would otherwise leave traces.
                RedrawBand(this, old_band);
                RedrawBand(this, gQVRubberBand);
            }
            SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
            return true;
        }
    }
    if (pressed_ != 0 && mouse_pointer_ != nullptr) {
        if (QVControl* control = mouse_pointer_->Get()) control->MouseMove(x, y);
        if (!self.IsLive()) return false;
        pressed_ = 0;
    }
    // Two passes: the handles of selected controls come first, so a handle can be grabbed even
    // where another control lies above it. The second pass is the ordinary search, skipped if the
    // first one's handlers deleted the card.
    if (FindMouseControl(x, y, true) || (self.IsLive() && FindMouseControl(x, y, false)))
        return true;
    if (!self.IsLive()) return false;
    QVStackHideTooltip();
    // No control took the mouse, so the card reports the move itself.
    SendMessageWithTwoNumbers(MoveMessage(), x, y);
    return false;
}

// Returns true when a control took the mouse, and that control's node is then mouse_pointer_. In
// the second pass a control's own MouseMove is the hit test: returning true claims the mouse.
bool QVCard::FindMouseControl(int16_t x, int16_t y, bool handles_pass) {
    if (pointers_ == nullptr) return false;
    QVHeldObjectHandle self(GetHandle());
    QVObjectPointer* found = nullptr;
    // Restarts from the top after a mouse control was dropped, at most once per pointer.
    for (uint32_t restarts = 0; found == nullptr && restarts < 65536; ++restarts) {
        bool restart = false;
        // Starting before the head means starting at the topmost control, so the one in front wins
        // where controls overlap.
        QVObjectPointer* at = pointers_->Prev();
        QVObjectPointer* stop = at;
        do {
            QVControl* control = at->Get();
            if (control != nullptr) {
                if (handles_pass) {
                    if (IsGroup(control) && QVToGroup(control)->HitChildHandles(x, y)) {
                        mouse_pointer_ = at;
                        // The group makes the child whose handle it is its mouse child.
                        control->MouseMove(x, y);
                        return true;
                    }
                    if ((control->GetState() & kQVObjectStateSelected) != 0 &&
                        control->HitTestHandles(x, y) != 0) {
                        control->MouseMove(x, y);
                        found = at;
                    }
                } else if (control->MouseMove(x, y)) {
                    // The search stops here, but mouse_pointer_ changes only after the loop, where
                    // the old control is told that it lost the mouse.
                    found = at;
                } else if (at == mouse_pointer_) {
                    if (!self.IsLive()) return false;
                    if (IsGroup(control)) {
                        // A group whose child still has the mouse is not left yet. Only without
                        // such a child is it told, and its node dropped.
                        if (QVToGroup(control)->GetMouseChild() == nullptr) {
                            QVToGroup(control)->MouseLeft();
                            mouse_pointer_ = nullptr;
                        }
                    } else {
                        // The pointer is cleared before the control's leave handler runs, so the
                        // handler does not find itself still under the mouse.
                        mouse_pointer_ = nullptr;
                        control->LoseMouseFocus();
                    }
                    if (!self.IsLive()) return false;
                    if (mouse_pointer_ == nullptr) {
                        // The leave handlers may have changed the card's list, so at can no longer
                        // be relied on and the search begins again.
                        restart = true;
                        break;
                    }
                }
                if (!self.IsLive()) return false;
                if (found != nullptr) break;
            }
            at = at->Prev();
        } while (at != stop && pointers_ != nullptr);
        if (!restart) break;
        if (pointers_ == nullptr) return false;
    }
    if (found == nullptr) return false;
    QVObjectPointer* old = mouse_pointer_;
    // The new node is stored before the old control is told, so its leave handler already sees
    // where the mouse went.
    mouse_pointer_ = found;
    if (old != nullptr && old != found)
        if (QVControl* old_control = old->Get()) old_control->LoseMouseFocus();
    if (!self.IsLive()) return true;
    // Enter is sent only when the mouse came to a different node. Groups are left out, and so are
    // widgets unless a drop target is active.
    if (old != found) {
        QVControl* control = found->Get();
        if (control != nullptr && !IsGroup(control) &&
            !(control->GetType() == kQVObjectKindWidget && !DropTargetActive())) {
            QVHeldObjectHandle held(control->GetHandle());
            control->Enter();
            // The first MouseMove came before Enter, during the search. This one gives the control
            // the position again once it knows that the mouse is inside.
            if (held.IsLive()) control->MouseMove(x, y);
        }
    }
    return true;
}

bool QVCard::TakeMouseFocusOf(QVControl* control) {
    QVObjectPointer* node = control != nullptr ? FindObjectPointer(control) : nullptr;
    // A control that has no node on this card cannot hold its mouse focus; whichever control had
    // it loses it, and the answer is false.
    if (node == nullptr) {
        LoseMouseFocus();
        return false;
    }
    // LoseMouseFocus below runs the other control's handlers, which may delete this control.
    QVHeldObjectHandle held(control->GetHandle());
    if (mouse_pointer_ != node) {
        LoseMouseFocus();
        mouse_pointer_ = node;
    }
    QVPoint at = QVMousePosition();
    return held.IsLive() && control->MouseMove(at.x, at.y);
}

void QVCard::TakeMouseFocus() {
    // The card takes the mouse for itself by having the control under it give it up.
    LoseMouseFocus();
}

void QVCard::LoseMouseFocus() {
    QVStackHideTooltip();
    state_ &= ~kCardStateMouseInside;
    // While a press is held the mouse control is kept, since the release must still reach it; the
    // card gets the leave message instead.
    if (mouse_pointer_ == nullptr || pressed_ != 0) {
        SendMessage(DropTargetActive() ? gQVNameDragLeave : gQVNameMouseLeave, nullptr);
        return;
    }
    QVObjectPointer* node = mouse_pointer_;
    mouse_pointer_ = nullptr;
    if (QVControl* control = node->Get()) control->LoseMouseFocus();
}

void QVCard::DragStart() {
    // Dragging starts only from a held press under the browse tool. The pressed control begins it,
    // or the card if the press was on no control.
    if (pressed_ == 0 || QVStackEffectiveTool(GetOwner(), this) != kQVToolBrowse) return;
    if (mouse_pointer_ != nullptr)
        if (QVControl* control = mouse_pointer_->Get()) {
            control->DragStart();
            return;
        }
    QVObject::DragStart();
}

// ---- Presses ------------------------------------------------------------------------------

bool QVCard::MouseDown(uint16_t button) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    QVHeldObjectHandle self(GetHandle());
    QVStackHideTooltip();
    // Cleared before the press is passed on, so a field clicked earlier is not taken for the one
    // clicked now.
    QVObjectHandleClear(gQVClickField);
    // Set before any handler runs, so a MouseMove during the press goes to the pressed control
    // instead of searching for another.
    pressed_ = 1;
    uint32_t tool = QVStackEffectiveTool(GetOwner(), this);
    if (mouse_pointer_ != nullptr && mouse_pointer_->Get() != nullptr) {
        QVControl* control = mouse_pointer_->Get();
        QVHeldObjectHandle held(control->GetHandle());
        // The innermost control is asked, not the group on the card, because idle is queued for
        // the object that has the handler.
        if (QVControl* inner = GetMouseControl();
            inner != nullptr && inner->HasMessageHandler(gQVNameMouseStillDown))
            ArmIdle(inner);
        if (!held.IsLive()) return true;
        if (!control->MouseDown(button) && self.IsLive() && tool == kQVToolBrowse)
            SendMessageWithNumber(gQVNameMouseDown, 1);
        if (!self.IsLive()) return true;
        // The card's release reaches the mouse control.
        ReleaseIfUp(button, [&] { MouseUp(button, false); });
        return true;
    }
    // Arming idle is what starts mouseStillDown: the card's Timer sends it while a button is down
    // and no control has the mouse.
    if (HasMessageHandler(gQVNameMouseStillDown)) ArmIdle(this);
    if (button == 2 || button == 3) {
        SendMessageWithNumber(gQVNameMouseDown, button);
        return false;
    }
    if (button != 1) return true;
    QVPoint at = QVMousePosition();
    switch (tool) {
        case kQVToolBrowse:
            // Pressing the bare card takes the focus from the control that had it, before the
            // card's mouseDown is sent.
            KeyFocusOut();
            if (!self.IsLive()) return true;
            SendMessageWithNumber(gQVNameMouseDown, 1);
            if (self.IsLive()) ReleaseIfUp(1, [&] { MouseUp(1, false); });
            return true;
        case kQVToolPointer: {
            uint32_t status = SendMessageWithNumber(gQVNameMouseDown, 1);
            if (!self.IsLive()) return true;
            // The script has the first say: if a handler dealt with mouseDown normally, no rubber
            // band begins. After an exit from all handlers the flag is cleared and the band starts
            // after all.
            if (status == kQVExecStatusNormal && !gQVExitAll) return true;
            gQVExitAll = false;
            // With Shift held, the existing selection stays and the band adds to it.
            if ((gQVModifierState & kModifierShift) == 0) gQVSelection.Clear(true);
            if (!self.IsLive()) return true;
            state_ |= kRubberBand;
            gQVRubberBandStart = at;
            // The band starts as 1 by 1, not empty, because InBand and Meets reject an area
            // without extent.
            gQVRubberBand = {at.x, at.y, 1, 1};
            return true;
        }
        case kQVToolButton:
        case kQVToolField:
        case kQVToolGraphic:
        case kQVToolImage:
        case kQVToolScrollbar:
        case kQVToolPlayer: {
            QVObject* model = TemplateOfTool(tool);
            QVObject* stack = GetOwner();
            QVControl* control = model != nullptr && stack != nullptr
                                     ? static_cast<QVControl*>(model)->Clone(stack)
                                     : nullptr;
            if (control == nullptr) return true;
            QVStackBase* as_stack = QVAsStack(stack);
            // The stack hands out the id and takes the control into its list; AppendControl on the
            // card then makes the node through which the card reaches it.
            control->SetId(as_stack != nullptr ? as_stack->AllocateObjectId() : 0);
            if (as_stack != nullptr) as_stack->AppendControl(control);
            QVObjectPointer* node = AppendControl(control);
            if (node == nullptr) return true;
            // With the new control as the mouse control and pressed_ set, the moves that follow
            // and the release go to it. That is how one drag draws it out.
            mouse_pointer_ = node;
            control->StartNewControl(at.x, at.y);
            return true;
        }
        case kToolDropper: {
            if (gQVDisplay != nullptr) {
                QVPoint window_point;
                // The colour is taken from under the mouse on the screen, in the window of
                // whichever stack is there, which need not be this card's.
                QVObject* mouse_stack = gQVDisplay->GetMouseStackAndLocation(window_point);
                QVStackBase* as_stack = QVAsStack(mouse_stack);
                QVWindow* window = as_stack != nullptr ? as_stack->GetInputWindow() : nullptr;
                gQVDisplay->PickScreenColor(window, window_point.x, window_point.y, &gQVBrushColor);
            }
            SendMessage(gQVNameColorChanged, nullptr);
            return true;
        }
        case kQVToolHelp:
            return true;
        case kToolEraser:
        case kToolLasso:
        case kToolBrowser:
        case kToolSelect:
            return false;
        default:
            break;
    }
    if (!IsPaintTool(tool)) return false;
    // A card that already has an image gets no second one. The list is circular, so the walk ends
    // on returning to the head; an empty card skips it.
    for (QVObjectPointer* node = pointers_; node != nullptr;) {
        QVControl* control = node->Get();
        if (control != nullptr && control->GetType() == kQVObjectKindImage) return false;
        node = node->Next();
        if (node == pointers_) break;
    }
    QVControl* image = CreatePaintImage();
    if (image == nullptr) return false;
    QVHeldObjectHandle held(image->GetHandle());
    // The new image gets the mouse position before the press, so painting begins at the point
    // clicked.
    image->MouseMove(at.x, at.y);
    if (held.IsLive()) image->MouseDown(button);
    return true;
}

QVControl* QVCard::CreatePaintImage() {
    QVObject* model = QVTemplateGet(kQVTemplateImage);
    QVObject* stack = GetOwner();
    if (model == nullptr || stack == nullptr) return nullptr;
    // The rectangle is set on the template before it is cloned, so the new image covers the whole
    // card.
    model->SetRect(rect_);
    QVControl* image = static_cast<QVControl*>(model)->Clone(stack);
    if (image == nullptr) return nullptr;
    QVStackBase* as_stack = QVAsStack(stack);
    image->SetId(as_stack != nullptr ? as_stack->AllocateObjectId() : 0);
    if (as_stack != nullptr) as_stack->AppendControl(image);
    QVObjectPointer* node = AppendControl(image);
    if (node == nullptr) return nullptr;
    // As with a drawn-out control, the rest of the press then goes to the image.
    mouse_pointer_ = node;
    return image;
}

bool QVCard::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    QVHeldObjectHandle self(GetHandle());
    if (mouse_pointer_ != nullptr && mouse_pointer_->Get() != nullptr) {
        // Cleared before the control is called, because its handler may delete the card and
        // nothing of the card is touched afterwards.
        pressed_ = 0;
        return mouse_pointer_->Get()->MouseUp(button, release);
    }
    // The press neither began a band nor left the mouse inside the card, so no message is sent.
    if ((state_ & (kCardStateMouseInside | kRubberBand)) == 0) {
        pressed_ = 0;
        return false;
    }
    uint32_t tool = QVStackEffectiveTool(GetOwner(), this);
    if (button == 1) {
        if ((state_ & kRubberBand) != 0) {
            // The bit goes before the redraw is asked for, so the area is drawn without the band.
            state_ &= ~kRubberBand;
            RedrawBand(this, gQVRubberBand);
        }
        // Matches the started message that SelectInRect sent. A band that changed no selection
        // sends neither.
        if (selection_started_) {
            selection_started_ = false;
            SendMessage(gQVNameObjectSelectionEnded, nullptr);
            if (!self.IsLive()) return true;
        }
        if (tool == kQVToolBrowse || tool == kQVToolPointer)
            SendMessageWithNumber(ReleaseMessage(release), 1);
        else if (tool == kQVToolHelp)
            SendHelp();
    } else if (button == 2 || button == 3) {
        SendMessageWithNumber(ReleaseMessage(release), button);
    }
    // For a press on the bare card, pressed_ stays set while the release message's handlers run,
    // the reverse of the control's case above.
    if (self.IsLive()) pressed_ = 0;
    return true;
}

bool QVCard::DoubleDown(uint16_t button) {
    QVHeldObjectHandle self(GetHandle());
    uint32_t tool = QVStackEffectiveTool(GetOwner(), this);
    if (mouse_pointer_ != nullptr && mouse_pointer_->Get() != nullptr) {
        pressed_ = 1;
        QVControl* control = mouse_pointer_->Get();
        QVHeldObjectHandle held(control->GetHandle());
        if (!control->DoubleDown(button) && self.IsLive() && tool == kQVToolBrowse)
            SendMessageWithNumber(gQVNameMouseDoubleDown, 1);
        if (!self.IsLive()) return true;
        // As in MouseDown, a button already up again gets its release here, but as a DoubleUp.
        ReleaseIfUp(button, [&] { DoubleUp(button); });
        return true;
    }
    if (button == 1 && (tool == kQVToolBrowse || tool == kQVToolPointer))
        SendMessageWithNumber(gQVNameMouseDoubleDown, 1);
    else if (button == 2 || button == 3)
        SendMessageWithNumber(gQVNameMouseDoubleDown, button);
    return true;
}

bool QVCard::DoubleUp(uint16_t button) {
    if (mouse_pointer_ != nullptr && mouse_pointer_->Get() != nullptr) {
        pressed_ = 0;
        return mouse_pointer_->Get()->DoubleUp(button);
    }
    QVHeldObjectHandle self(GetHandle());
    uint32_t tool = QVStackEffectiveTool(GetOwner(), this);
    if (button == 2 || button == 3) {
        SendMessageWithNumber(gQVNameMouseDoubleUp, button);
        return true;
    }
    if (button != 1) return true;
    if (tool == kQVToolBrowse) {
        SendMessageWithNumber(gQVNameMouseDoubleUp, 1);
    } else if (tool == kQVToolPointer) {
        if (QVStackBase* stack = QVAsStack(GetOwner())) stack->FocusObject(nullptr);
        if (!self.IsLive()) return true;
        // Alt with a double click asks for the card's script to be edited, naming the card by its
        // long id. The selection is left alone and no mouseDoubleUp is sent.
        if ((gQVModifierState & kModifierAlt) != 0) {
            QVExecContext context;
            QVAutoStringRef id;
            if (GetPropertyString(context, 0, kQVNameFormLongId, false, id.Out()))
                SendMessageWithValue(gQVNameEditScript, id.Get());
            return true;
        }
        // A plain double click with the pointer tool on the bare card selects the card itself in
        // place of what was selected.
        gQVSelection.Replace(this);
        if (self.IsLive()) SendMessageWithNumber(gQVNameMouseDoubleUp, 1);
    }
    return true;
}

// ---- Timed messages -----------------------------------------------------------------------

void QVCard::Timer(QVNameRef message, QVParameter* parameters) {
    if (!QVNameIsEqualToCaseless(message, gQVNameIdle)) {
        QVObject::Timer(message, parameters);
        return;
    }
    // Returning without arming again ends the chain of idle messages once the card is closed or
    // another tool is chosen.
    if (open_count_ == 0 || QVStackEffectiveTool(GetOwner(), this) != kQVToolBrowse) return;
    QVHeldObjectHandle self(GetHandle());
    bool rearm = false;
    // Without a mouse control the held press belongs to the card, so the card gets mouseStillDown;
    // a pressed control had idle armed for itself in MouseDown.
    if (mouse_pointer_ == nullptr && gQVButtonsDown != 0) {
        // A failing handler was reported by its send.
        if (SendMessage(gQVNameMouseStillDown, nullptr) != kQVExecStatusError) rearm = true;
        if (!self.IsLive()) return;
    }
    if ((handler_presence_ & kQVHandlerPresenceIdle) != 0) {
        if (SendMessage(gQVNameIdle, nullptr) != kQVExecStatusError) {
            // One new idle serves both messages, which is why this returns before the rearm below.
            if (self.IsLive()) ArmIdle(this);
            return;
        }
        if (!self.IsLive()) return;
    }
    // Reached when the card has no idle handler or that handler failed. The timer goes on only if
    // mouseStillDown was sent without an error, so a failing handler is not called over and over.
    if (rearm) ArmIdle(this);
}

// ---- The rubber band ----------------------------------------------------------------------

void QVCard::SelectInRect(QVControl* control, const QVRectangle& old_band,
                          const QVRectangle& new_band, QVRectangle& x_changed) {
    bool group = IsGroup(control);
    // With grouped selection on, a group passes even if it cannot be selected itself, because its
    // children may be.
    if (!control->IsSelectable(false) && !(group && gQVSelectGroupedControls)) return;
    if (group && gQVSelectGroupedControls) {
        QVObject* children = QVToGroup(control)->GetControls();
        if (children != nullptr && control->IsVisible(false) &&
            (control->GetFlags() & kQVGroupFlagNoGroupedSelection) == 0) {
            QVRectangle area = control->GetRect();
            // Children are tested against the part of the band within the group. With a band from
            // 0 to 100 and a group from 10 to 50, the cut is 10 to 50; in mode 0 a child from 40
            // to 60 then stays out, although the whole band would hold it.
            QVRectangle old_cut = QVRectIntersect(old_band, area);
            QVRectangle new_cut = QVRectIntersect(new_band, area);
            QVObject* child = children;
            do {
                // A child lying wholly outside the group's area cannot be picked by the band.
                if (Meets(child->GetRect(), area))
                    SelectInRect(static_cast<QVControl*>(child), old_cut, new_cut, x_changed);
                child = static_cast<QVObject*>(child->next);
            } while (child != children);
            // The children were handled one by one, so the group is not selected too. A group that
            // is hidden, empty or flagged against this goes on below as a single control.
            return;
        }
    }
    bool in_old = InBand(control, old_band);
    bool in_new = InBand(control, new_band);
    // Only a crossing changes the selection. If the band grows from 0-20 to 0-40, a control at
    // 30-35 is added, and it is removed when the band shrinks back. Controls outside both bands
    // keep their state, as a Shift selection needs.
    if (in_old == in_new) return;
    if (in_new)
        gQVSelection.Add(control, false);
    else
        gQVSelection.Remove(control, true);
    x_changed = QVRectUnion(x_changed, control->GetRect());
    // Sent at the first change of a band, however many controls follow; the flag stays set until
    // MouseUp sends the matching end.
    if (!selection_started_) {
        selection_started_ = true;
        SendMessage(gQVNameObjectSelectionStarted, nullptr);
    }
}
