// Groups between their children and the mouse: which child takes moves, presses and releases,
// when the group is one object in the pointer tool, and the group's own bars.
#include "engine/controls/group.h"

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"

namespace {

// The group's state while one of its bars is pressed.
constexpr uint32_t kStateTrackingBars = 0x4000 | 0x8000;
// The base handles the move while the group itself is dragged, moved or resized.
constexpr uint32_t kStateEditing =
    kQVControlStateMovingSelection | kQVControlStateResizing | kQVControlStateGrabbed;
// Restarts of a walk whose ring a handler changed, at most.
constexpr uint32_t kMaxWalks = 64;

bool IsGroup(const QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup;
}

QVGroup* AsGroup(QVControl* control) {
    return IsGroup(control) ? static_cast<QVGroup*>(control) : nullptr;
}

// In these tools MouseMove offers the move to the children. In the others it goes to the bars and
// then to the base control.
bool IsRoutingTool(uint32_t tool) {
    return tool == kQVToolBrowse || tool == kQVToolHelp || tool == kQVToolPointer;
}

// The right and bottom edges lie outside: a bar at x 100 with width 16 covers 100 to 115.
bool OnBar(const QVControl* bar, int16_t x, int16_t y) {
    if (bar == nullptr) return false;
    const QVRectangle& r = bar->GetRect();
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

}  // namespace

QVControl* QVGroup::GetMouseChild() {
    return mouse_child_ != nullptr ? static_cast<QVControl*>(mouse_child_->Get()) : nullptr;
}

// Also ends a press on the bars and clears the pressed state, so the next move starts from a group
// that holds nothing.
void QVGroup::ClearMouseChild() {
    mouse_grabbed_ = false;
    if (mouse_child_ != nullptr) {
        mouse_child_->Release();
        mouse_child_ = nullptr;
    }
    state_ &= ~(kQVControlStatePressed | kStateTrackingBars);
}

// Looks through nested groups at any depth, but counts the handles of selected children alone.
bool QVGroup::HitChildHandles(int16_t x, int16_t y) {
    if (controls_ == nullptr) return false;
    QVControl* child = controls_;
    do {
        if ((child->GetState() & kQVObjectStateSelected) != 0 && child->HitTestHandles(x, y) != 0)
            return true;
        if (QVGroup* inner = AsGroup(child); inner != nullptr && inner->HitChildHandles(x, y))
            return true;
        child = static_cast<QVControl*>(child->next);
    } while (child != controls_);
    return false;
}

// Climbs as long as the focus ran through the child. For a focused button in group B inside group
// A on a card, B forgets the button, A forgets B, and the card forgets A.
void QVGroup::ForgetChild(QVControl* child) {
    if (child == nullptr) return;
    QVGroup* group = this;
    for (;;) {
        if (group->GetMouseChild() == child) {
            group->mouse_grabbed_ = false;
            QVObjectHandleClear(group->mouse_child_);
        }
        // These are plain pointers, not handles, so one left behind would dangle once the child is
        // deleted.
        if (group->previous_focused_ == child) group->previous_focused_ = nullptr;
        if (group->pending_focused_ == child) group->pending_focused_ = nullptr;
        // Without the focus the climb ends here, since the groups above refer to this group and
        // not to the child.
        if (group->focused_child_ != child) return;
        group->focused_child_ = nullptr;
        group->focus_inside_ = false;
        // The focus left every group that held it through this one, and the card that gave
        // it to the outermost.
        QVObject* owner = group->GetOwner();
        if (IsGroup(owner)) {
            child = group;
            group = static_cast<QVGroup*>(owner);
            continue;
        }
        if (owner != nullptr && owner->GetType() == kQVObjectKindCard)
            static_cast<QVCard*>(owner)->ForgetControl(group);
        return;
    }
}

bool QVGroup::MoveMouseToChildren(int16_t x, int16_t y, bool descend) {
    QVHeldObjectHandle self(GetHandle());
    // A handler that edits the ring on each pass could keep the walk going for ever, so it gives
    // up after 64 passes.
    for (uint32_t walk = 0; walk < kMaxWalks && controls_ != nullptr; ++walk) {
        uint32_t edits = ring_edits_;
        bool restart = false;
        // The ring runs from bottom to top, so the one before the head is the top-most child, and
        // the walk goes down from there.
        QVControl* child = static_cast<QVControl*>(controls_->prev);
        QVControl* bottom = controls_;
        for (;;) {
            QVControl* below = child != bottom ? static_cast<QVControl*>(child->prev) : nullptr;
            QVHeldObjectHandle held(child->GetHandle());
            QVControl* current = GetMouseChild();
            bool takes = false;
            QVGroup* inner = AsGroup(child);
            if (descend && inner != nullptr && inner->MoveMouseToChildren(x, y, true)) {
                if (!self.IsLive()) return false;
                // The nested group becomes the mouse child here, while the control that took the
                // move is recorded inside it. Each level therefore knows its own next step for a
                // press.
                QVObjectHandleAssign(mouse_child_, child);
                return true;
            }
            if (!self.IsLive()) return false;
            if (held.IsLive()) {
                // A selected child takes the move on its handles even when its MouseMove refuses.
                // MouseMove stands first in the test below, so the child sees the move in both
                // cases.
                bool handles = (child->GetState() & kQVObjectStateSelected) != 0 &&
                               child->HitTestHandles(x, y) != 0;
                takes = child->MouseMove(x, y) || handles;
            }
            if (!self.IsLive()) return false;
            if (takes && held.IsLive()) {
                // The old child loses the mouse before the new one is recorded, so its leaving
                // comes before the other's entering.
                if (current != nullptr && current != child) {
                    current->LoseMouseFocus();
                    if (!self.IsLive()) return true;
                }
                bool changed = GetMouseChild() != child;
                QVObjectHandleAssign(mouse_child_, child);
                // A nested group is not entered itself, as its own walk enters the child inside
                // it. A widget is entered here only while a drop target is active.
                if (changed && inner == nullptr && held.IsLive() &&
                    (QVDispatcherDropTargetActive() || child->GetType() != kQVObjectKindWidget)) {
                    child->Enter();
                    // The first move reached the child before it was entered; this one reaches it
                    // as the mouse child.
                    if (held.IsLive()) child->MouseMove(x, y);
                }
                return true;
            }
            if (!descend && current != nullptr && current == child) {
                // Passed over without taking the move: the child no longer has the mouse.
                QVObjectHandleClear(mouse_child_);
                // A nested group that holds no child is reset silently, because its LoseMouseFocus
                // would send a "mouseLeave" of its own.
                if (inner != nullptr && inner->GetMouseChild() == nullptr)
                    inner->ClearMouseChild();
                else if (held.IsLive())
                    child->LoseMouseFocus();
                if (!self.IsLive()) return false;
            }
            // The child below was read before the handlers ran and may have left the ring since,
            // so the walk starts again from the top.
            if (ring_edits_ != edits) {
                restart = true;
                break;
            }
            if (below == nullptr) break;
            child = below;
        }
        if (!restart) break;
    }
    return false;
}

bool QVGroup::MouseMove(int16_t x, int16_t y) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseMove(x, y);
    if (!IsShownForHitTest()) return false;
    uint32_t tool = GetEffectiveTool();
    if ((flags_ & kQVObjectFlagDisabled) != 0 && tool == kQVToolBrowse) return false;
    // A pressed bar keeps getting the moves wherever the mouse goes, ahead of the tool and the
    // children.
    if ((state_ & kStateTrackingBars) != 0) return ScrollbarsMouseMove(x, y, bars_.h, bars_.v);
    if (!IsRoutingTool(tool) || (state_ & kStateEditing) != 0) {
        if (ScrollbarsMouseMove(x, y, bars_.h, bars_.v)) return true;
        return QVControl::MouseMove(x, y);
    }
    QVHeldObjectHandle self(GetHandle());
    // MouseUp has no coordinates of its own and uses these, both for the last move after a drag
    // and to tell whether the release is outside.
    mouse_x_ = x;
    mouse_y_ = y;
    // A child that holds the press gets the move first, even outside its rectangle. If it refuses,
    // the hold ends and the move is routed like one without a press.
    if (mouse_grabbed_) {
        QVControl* child = GetMouseChild();
        if (child != nullptr && child->MouseMove(x, y)) return true;
        if (!self.IsLive()) return false;
    }
    mouse_grabbed_ = false;
    // The handle is cleared before the child is told, so its handler finds no mouse child in the
    // group.
    auto lose_child = [&] {
        QVControl* child = GetMouseChild();
        QVObjectHandleClear(mouse_child_);
        if (child != nullptr) child->LoseMouseFocus();
    };
    if (ScrollbarsMouseMove(x, y, bars_.h, bars_.v)) {
        lose_child();
        return true;
    }
    if (!self.IsLive()) return false;
    if (!QVControl::MouseMove(x, y)) {
        if (self.IsLive()) lose_child();
        return false;
    }
    if (!self.IsLive()) return false;
    bool took = MoveMouseToChildren(x, y, false);
    // A selected group claims the move even where no child takes it.
    return took || (self.IsLive() && (state_ & kQVObjectStateSelected) != 0);
}

namespace {

// In the pointer tool the group is pressed as a whole unless the engine and the group both
// let its children be selected.
bool AsOneObject(QVControl* group, QVControl* mouse_child, uint32_t tool) {
    // A missing mouse child also makes the group one object. With a child under the mouse, the
    // engine setting on and the group's flag off, the press goes to the child.
    return tool == kQVToolPointer && (mouse_child == nullptr || !gQVSelectGroupedControls ||
                                      (group->GetFlags() & kQVGroupFlagNoGroupedSelection) != 0);
}

}  // namespace

bool QVGroup::MouseDown(uint16_t button) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    // The bars take presses in every tool, as their moves.
    if (ScrollbarsMouseDown(button, bars_.h, bars_.v)) return true;
    uint32_t tool = GetEffectiveTool();
    QVControl* child = GetMouseChild();
    if (AsOneObject(this, child, tool)) {
        // Buttons other than 1 just send their message. Button 1 starts editing, and the pressed
        // state keeps a second press from starting it again.
        if (button != 1) {
            SendMessageWithNumber(gQVNameMouseDown, button);
        } else if ((state_ & kQVControlStatePressed) == 0) {
            state_ |= kQVControlStatePressed;
            EditMouseDown(true);
        }
        return true;
    }
    if (child == nullptr) return tool == kQVToolBrowse ? false : QVControl::MouseDown(button);
    // The hold is set before the child hears of the press, so moves that arrive during its handler
    // go to it. A refusal takes both marks back if the group still lives.
    state_ |= kQVControlStatePressed;
    mouse_grabbed_ = true;
    QVHeldObjectHandle self(GetHandle());
    if (child->MouseDown(button)) return true;
    if (self.IsLive()) {
        state_ &= ~kQVControlStatePressed;
        mouse_grabbed_ = false;
    }
    return false;
}

bool QVGroup::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    if ((state_ & kQVControlStateGrabbed) != 0) {
        // The press on a child dragged the group: the drag ends, and the child gets the last
        // move and then the release.
        mouse_grabbed_ = false;
        QVControl* child = GetMouseChild();
        if (child == nullptr) {
            state_ &= ~kQVControlStatePressed;
            EndGrab(button);
            return true;
        }
        // The drag's states go before the child hears anything, so its handlers find the group no
        // longer grabbed. The child is held because the last move may delete it.
        state_ &= ~(kQVControlStateGrabbed | kQVControlStatePressed);
        RedrawAll();
        QVHeldObjectHandle held(child->GetHandle());
        (void)child->MouseMove(mouse_x_, mouse_y_);
        return held.IsLive() && child->MouseUp(button, release);
    }
    if (ScrollbarsMouseUp(button, bars_.h, bars_.v)) return true;
    uint32_t tool = GetEffectiveTool();
    QVControl* child = GetMouseChild();
    if (AsOneObject(this, child, tool)) {
        // A release counts as outside when the caller says so or when the last move lay beyond the
        // rectangle. It then sends "mouseRelease" in place of "mouseUp".
        bool outside = release || !QVRectContainsPoint(rect_, QVPoint{mouse_x_, mouse_y_});
        if (button != 1) {
            SendMessageWithNumber(outside ? gQVNameMouseRelease : gQVNameMouseUp, button);
        } else if ((state_ & kQVControlStatePressed) != 0) {
            state_ &= ~kQVControlStatePressed;
            EditMouseUp(true, outside);
        }
        return true;
    }
    state_ &= ~kQVControlStatePressed;
    if (child == nullptr) {
        mouse_grabbed_ = false;
        return tool == kQVToolBrowse ? false : QVControl::MouseUp(button, release);
    }
    QVHeldObjectHandle self(GetHandle());
    QVHeldObjectHandle held(child->GetHandle());
    bool radios = tool != kQVToolPointer;
    // A radio button released inside itself is the chosen one even when its own "mouseUp"
    // handler keeps the message from the group.
    pending_focused_ = child;
    // Done once before the child's "mouseUp" and once after it, as the handler may change the
    // hilites itself. The pointer tool leaves them alone, since there a release is an edit.
    if (radios && button == 1) UpdateRadioHilites(0, child);
    mouse_grabbed_ = false;
    bool took = held.IsLive() && child->MouseUp(button, release);
    // A handler may have deleted the group, so no member is touched before this check.
    if (!self.IsLive()) return took;
    pending_focused_ = nullptr;
    if (radios && held.IsLive()) UpdateRadioHilites(0, child);
    return took;
}

bool QVGroup::DoubleDown(uint16_t button) {
    if (ScrollbarsDoubleDown(button, bars_.h, bars_.v)) return true;
    uint32_t tool = GetEffectiveTool();
    QVControl* child = GetMouseChild();
    if (AsOneObject(this, child, tool)) {
        SendMessageWithNumber(gQVNameMouseDoubleDown, button);
        return true;
    }
    if (child == nullptr) return tool == kQVToolBrowse ? false : QVControl::DoubleDown(button);
    // The second press of a double click holds the child as MouseDown does, so the moves that
    // follow go to it until the release.
    state_ |= kQVControlStatePressed;
    mouse_grabbed_ = true;
    return child->DoubleDown(button);
}

bool QVGroup::DoubleUp(uint16_t button) {
    if (ScrollbarsDoubleUp(button, bars_.h, bars_.v)) return true;
    uint32_t tool = GetEffectiveTool();
    QVControl* child = GetMouseChild();
    if (AsOneObject(this, child, tool)) {
        SendMessageWithNumber(gQVNameMouseDoubleUp, button);
        return true;
    }
    // The states are cleared before the child's handler runs, and nothing of the group is used
    // afterwards. Code added after that call would need a held handle, as in MouseUp.
    state_ &= ~kQVControlStatePressed;
    mouse_grabbed_ = false;
    if (child == nullptr) return tool == kQVToolBrowse ? false : QVControl::DoubleUp(button);
    return child->DoubleUp(button);
}

// The bars are told first. Then either the mouse child loses the mouse or, when there is none, the
// group sends its own "mouseLeave", never both from here.
void QVGroup::LoseMouseFocus() {
    QVHeldObjectHandle self(GetHandle());
    for (QVControl* bar : {bars_.h, bars_.v})
        if (bar != nullptr) bar->LoseMouseFocus();
    mouse_grabbed_ = false;
    if (QVControl* child = GetMouseChild()) {
        QVObjectHandleClear(mouse_child_);
        child->LoseMouseFocus();
    } else {
        SendMessage(gQVNameMouseLeave, nullptr);
    }
    if (self.IsLive()) state_ &= ~(kQVControlStatePressed | kStateTrackingBars);
}

void QVGroup::DragStart() {
    // A drag needs a press held on a child in the browse tool. A group with radioBehavior or tab
    // group behaviour starts none, neither from the child nor from itself.
    if (!mouse_grabbed_ || GetEffectiveTool() != kQVToolBrowse ||
        (flags_ & (kQVGroupFlagRadioBehavior | kQVGroupFlagTabGroupBehavior)) != 0)
        return;
    if (QVControl* child = GetMouseChild()) {
        child->DragStart();
        return;
    }
    QVObject::DragStart();
}

bool QVGroup::HitTest(const QVRectangle& rectangle) {
    // The base control must accept the rectangle before the bars and children are asked, so a
    // child cannot make the group hit where the base refuses.
    if (!QVControl::HitTest(rectangle)) return false;
    // A bar counts only while its flag is on, and it is tested with the rectangle's top left
    // corner alone.
    if (((flags_ & kQVGroupFlagHScrollbar) != 0 && OnBar(bars_.h, rectangle.x, rectangle.y)) ||
        ((flags_ & kQVGroupFlagVScrollbar) != 0 && OnBar(bars_.v, rectangle.x, rectangle.y)))
        return true;
    // An empty group can still be selected and moved.
    if (controls_ == nullptr) return GetEffectiveTool() != kQVToolBrowse;
    QVControl* child = controls_;
    do {
        if (child->HitTest(rectangle)) return true;
        child = static_cast<QVControl*>(child->next);
    } while (child != controls_);
    return false;
}

QVControl* QVGroup::FindControlAt(int16_t x, int16_t y) {
    if (!IsShownForHitTest()) return nullptr;
    if ((flags_ & kQVObjectFlagDisabled) != 0 && GetEffectiveTool() == kQVToolBrowse)
        return nullptr;
    // A child that reaches beyond the group is not found there, since points outside the group's
    // rectangle end the search before the children are asked.
    if (!QVRectContainsPoint(rect_, QVPoint{x, y})) return nullptr;
    if (controls_ != nullptr) {
        // Children on top cover those below, so the search starts at the end of the ring and stops
        // after the head.
        QVControl* child = static_cast<QVControl*>(controls_->prev);
        for (;;) {
            if (QVControl* found = child->FindControlAt(x, y)) return found;
            if (child == controls_) break;
            child = static_cast<QVControl*>(child->prev);
        }
    }
    return (flags_ & kQVObjectFlagOpaque) != 0 ? this : nullptr;
}
