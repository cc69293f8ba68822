// The control base's browse-tool mouse protocol: moves, the hover (enter and leave), losing the
// mouse, double clicks, idle polling and grabbing.
#include "engine/objects/control.h"

#include "engine/exec/engine_settings.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"

namespace {

// The mouse position minus the grabbed control's left and top when the grab began.
int16_t sGrabOffsetX = 0;
// One pair serves all controls, so a single grab can be tracked at a time. StartGrab sets it and
// MouseMove subtracts it.
int16_t sGrabOffsetY = 0;

// Property ids the moves mark changed.
constexpr uint32_t kPropertyLocation = 259;
constexpr uint32_t kPropertyRectangle = 264;

bool IsControlTool(uint32_t tool) {
    return tool == kQVToolButton || tool == kQVToolField || tool == kQVToolGraphic ||
           tool == kQVToolImage || tool == kQVToolScrollbar || tool == kQVToolPlayer;
}

// With these tools button 1 edits the control instead of going to its script as a plain press; see
// MouseDown and MouseUp.
bool IsEditingTool(uint32_t tool) {
    return tool == kQVToolPointer || IsControlTool(tool);
}

bool IsDropTargetActive() {
    return QVDispatcherDropTargetActive();
}

constexpr uint32_t kDragActionNone = 0;
constexpr uint32_t kDragActionCopy = 2;
// A field's lockText flag: its text takes no drops.
constexpr uint32_t kFieldFlagLockText = 0x40000;
// A field's state while it shows where dropped text goes.
constexpr uint32_t kFieldDropStates = kQVControlStateTextDrop | 0x10000;

// Plain text, or styled text in any of its forms.
bool DragboardHoldsText() {
    if (gQVDragboard == nullptr) return false;
    // The lock lasts until return, so both questions are asked of the same locked clipboard.
    QVClipboardLock lock(gQVDragboard);
    return gQVDragboard->HasText() || gQVDragboard->HasStyledTextOrCompatible();
}

bool IsHovered(const QVObject* object) {
    return gQVHoverControl != nullptr && gQVHoverControl->Get() == object;
}

// Replaces a pending idle message instead of adding another, so repeated calls do not pile up
// polling turns.
void ArmIdle(QVObject* object) {
    if (gQVDisplay != nullptr)
        // A message that cannot be queued is dropped.
        (void)gQVDisplay->ReplacePendingMessage(object, gQVNameIdle, double(gQVIdleRate));
}

}  // namespace

// Returns whether the control claims the pointer. A grab, a selection move or a resize in progress
// comes before the hit test, so a drag goes on when the pointer runs ahead of the control.
bool QVControl::MouseMove(int16_t x, int16_t y) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseMove(x, y);
    uint32_t tool = GetEffectiveTool();
    if (!IsShownForHitTest()) return false;
    // Being disabled matters with the browse tool alone; the editing tools must still reach the
    // control.
    if ((flags_ & kQVObjectFlagDisabled) != 0 && tool == kQVToolBrowse) return false;
    // Stored before any message goes out, because MouseUp, Timer, StartGrab and LoseMouseFocus
    // work from the last position and are not given one.
    mouse_x_ = x;
    mouse_y_ = y;
    // If the grab began at x 120 on a control whose left is 100, the offset is 20, and a pointer
    // at 150 puts the left at 130. The message is sent even when the rectangle stays the same.
    if ((state_ & kQVControlStateGrabbed) != 0) {
        QVRectangle moved = rect_;
        moved.x = int16_t(x - sGrabOffsetX);
        moved.y = int16_t(y - sGrabOffsetY);
        if (moved.x != rect_.x || moved.y != rect_.y) SetRectAndRedraw(moved, false);
        SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
        return true;
    }
    // The drag belongs to the shared selection, so the other selected controls move along with the
    // one under the pointer.
    if ((state_ & kQVControlStateMovingSelection) != 0) {
        gQVSelection.DragTo(x, y);
        SignalChanged(kPropertyLocation);
        SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
        return true;
    }
    if ((state_ & kQVControlStateResizing) != 0) {
        DragResize(x, y);
        SignalChanged(kPropertyRectangle);
        SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
        return true;
    }
    bool selected = (state_ & kQVObjectStateSelected) != 0;
    bool hit = HitTest(QVRectangle{x, y, 1, 1});
    // Handles stick out beyond the rectangle, so a selected control is also hit there. The drawn
    // rectangle is checked first to spare the handle test. HitTestHandles also updates
    // gQVResizeOffset when it finds a handle.
    if (!hit && selected) {
        QVRectangle drawn = GetDrawnRect();
        hit = x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
              y < drawn.y + drawn.height && HitTestHandles(x, y) != 0;
    }
    // A pressed control counts as hit, so it keeps getting moves after the pointer has left it.
    bool pressed = (state_ & kQVControlStatePressed) != 0;
    // Outside the pointer tool, the control hears of moves once Enter has made it the hover
    // control, so the enter message precedes them.
    if ((hit || pressed) && (IsHovered(this) || tool == kQVToolPointer))
        SendMessageWithTwoNumbers(IsDropTargetActive() ? gQVNameDragMove : gQVNameMouseMove, x, y);
    if (tool == kQVToolBrowse || tool == kQVToolHelp || tool == kQVToolPointer)
        return pressed || hit;
    // With a creation tool, a control that is neither pressed nor selected does not claim the
    // pointer.
    if (IsControlTool(tool)) return pressed || (hit && selected);
    return false;
}

// Makes this the hover control: the old one is left, the enter message goes out, and the hover
// handle is assigned at the end. Handlers may delete the control at several points, hence the
// repeated liveness checks.
void QVControl::Enter() {
    QVHeldObjectHandle self(GetHandle());
    if (!self.IsLive()) return;
    // Leave works on gQVHoverControl, not on this object, so calling it here sends the leave
    // message to the previous control.
    if (gQVHoverControl != nullptr && gQVHoverControl->Get() != nullptr &&
        gQVHoverControl->Get() != this)
        Leave();
    if (!self.IsLive()) return;
    if (IsDropTargetActive()) {
        // Reset before the message, so an action set by the dragEnter handler is not overwritten
        // afterwards.
        gQVDragAction = kDragActionNone;
        QVObjectHandleAssign(gQVDropTarget, this);
        const uint32_t status = SendMessage(gQVNameDragEnter, nullptr);
        if (!self.IsLive()) return;
        // An editable field that no handler took the drop from takes dragged text at the
        // pointer; its timer scrolls while the drop hovers outside its text.
        QVFieldBase* field = QVAsField(this);
        if (status != kQVExecStatusNormal && field != nullptr &&
            (flags_ & kFieldFlagLockText) == 0 && DragboardHoldsText()) {
            state_ = (state_ & ~kQVControlStatePressed) | kQVControlStateTextDrop;
            gQVDragAction = kDragActionCopy;
            field->ShowDropPosition(true);
            if (!self.IsLive()) return;
            if (gQVDisplay != nullptr)
                // A timer that cannot be queued leaves the text unscrolled.
                (void)gQVDisplay->ReplacePendingMessage(this, QVNAME("internal2"),
                                                        double(gQVSyncRate));
        }
    } else {
        SendMessage(gQVNameMouseEnter, nullptr);
    }
    if (!self.IsLive()) return;
    // Starts the polling for a control that has a mouseWithin handler but no idle handler of its
    // own; Timer then re-arms itself from turn to turn.
    if ((handler_presence_ & kQVHandlerPresenceIdle) == 0 && HasMessageHandler(gQVNameMouseWithin))
        ArmIdle(this);
    if (GetEffectiveTool() == kQVToolBrowse)
        QVStackSetTooltipText(tool_tip_ != nullptr ? tool_tip_ : kQVEmptyString);
    QVObjectHandleAssign(gQVHoverControl, this);
}

// Ends the hover of whatever control gQVHoverControl names, which need not be this one. The
// hovered object is fetched from the handle again after calls that could have destroyed it.
void QVControl::Leave() {
    QVHeldObjectHandle hover(gQVHoverControl);
    // The plain pointer is kept for the comparison at the end, which tells whether a handler has
    // put another hover in place.
    QVObjectHandle* left = gQVHoverControl;
    if (IsDropTargetActive()) {
        QVObject* hovered = hover.Get();
        if (hovered != nullptr && hovered->GetType() == kQVObjectKindField &&
            (hovered->GetState() & kQVControlStateTextDrop) != 0) {
            QVToField(hovered)->ShowDropPosition(false);
            QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
            if (stack.Get() != nullptr) QVStackResetCursor(stack.Get(), false);
            if ((hovered = hover.Get()) != nullptr) hovered->SetStateFlags(false, kFieldDropStates);
        }
        if ((hovered = hover.Get()) != nullptr) hovered->SendMessage(gQVNameDragLeave, nullptr);
        gQVDragAction = kDragActionNone;
        QVObjectHandleClear(gQVDropTarget);
    } else if (QVObject* hovered = hover.Get()) {
        hovered->SendMessage(gQVNameMouseLeave, nullptr);
    }
    // A handler that entered another control keeps that hover.
    if (gQVHoverControl == left) QVObjectHandleClear(gQVHoverControl);
}

// A pressed control gets mouseRelease and stays the hover control; one that is not pressed is left
// in the ordinary way.
void QVControl::LoseMouseFocus() {
    QVHeldObjectHandle self(GetHandle());
    if (IsHovered(this)) {
        if ((state_ & kQVControlStatePressed) != 0) {
            MouseMove(mouse_x_, mouse_y_);
            if (!self.IsLive()) return;
            // Cleared before the message, so its handler sees the button as up and later moves no
            // longer drag the control.
            state_ &= ~(kQVControlStatePressed | kQVControlStateGrabbed);
            SendMessage(gQVNameMouseRelease, nullptr);
        } else {
            Leave();
        }
        if (!self.IsLive()) return;
    }
    // Puts the remembered position just outside the rectangle: a control at (100, 50) gets (99,
    // 49). Timer's test against the old spot then no longer reports the pointer as within.
    mouse_x_ = int16_t(rect_.x - 1);
    mouse_y_ = int16_t(rect_.y - 1);
}

// The steps every control shares on a press: the browse messages, and editing in the editing
// tools. Each class operates itself first and falls back on these.
bool QVControl::MouseDown(uint16_t button) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    uint32_t tool = GetEffectiveTool();
    if (tool != kQVToolBrowse && !IsEditingTool(tool)) return false;
    state_ |= kQVControlStatePressed;
    // Buttons other than 1 go to the script as a plain mouseDown, even with an editing tool.
    if (button == 1 && IsEditingTool(tool))
        EditMouseDown(true);
    else
        SendMessageWithNumber(gQVNameMouseDown, button);
    return true;
}

bool QVControl::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    uint32_t tool = GetEffectiveTool();
    if (tool != kQVToolBrowse && !IsEditingTool(tool)) return false;
    // The release is judged at the position of the last move, as no coordinates arrive with it.
    // The result chooses between mouseUp and mouseRelease, here or in EditMouseUp.
    bool outside = release || !HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1});
    state_ &= ~kQVControlStatePressed;
    if (button == 1 && IsEditingTool(tool))
        EditMouseUp(true, outside);
    else
        SendMessageWithNumber(outside ? gQVNameMouseRelease : gQVNameMouseUp, button);
    return true;
}

// The tool matters for button 1 alone. Buttons other than 1 to 3 are claimed without a message.
bool QVControl::DoubleDown(uint16_t button) {
    if (button == 1) {
        uint32_t tool = GetEffectiveTool();
        if (tool != kQVToolBrowse && !IsEditingTool(tool)) return false;
        SendMessageWithNumber(gQVNameMouseDoubleDown, 1);
    } else if (button == 2 || button == 3) {
        SendMessageWithNumber(gQVNameMouseDoubleDown, button);
    }
    return true;
}

bool QVControl::DoubleUp(uint16_t button) {
    if (button == 1) {
        uint32_t tool = GetEffectiveTool();
        // Finishes the edit with its own mouseUp switched off, since mouseDoubleUp follows in its
        // place.
        if (IsEditingTool(tool))
            EditMouseUp(false, false);
        else if (tool != kQVToolBrowse)
            return false;
        SendMessageWithNumber(gQVNameMouseDoubleUp, 1);
    } else if (button == 2 || button == 3) {
        SendMessageWithNumber(gQVNameMouseDoubleUp, button);
    }
    return true;
}

// Handles the idle turns that ArmIdle queues and passes other messages to the base class. Each
// turn must ask for the next one, or the polling stops.
void QVControl::Timer(QVNameRef message, QVParameter* parameters) {
    if (!QVNameIsEqualToCaseless(message, gQVNameIdle)) return QVObject::Timer(message, parameters);
    // Returning without re-arming ends the polling once the control is closed or the tool changes.
    if (open_count_ == 0 || GetEffectiveTool() != kQVToolBrowse) return;
    QVHeldObjectHandle self(GetHandle());
    bool rearm = false;
    // A failing handler asks for no other turn; its send has posted the error dialog (or
    // written the error line) already, so it is not posted twice.
    auto poll = [&](uint8_t presence, QVNameRef name) {
        if (SendIfHandled(presence, name) != kQVExecStatusError) rearm = true;
    };
    // Uses the remembered position, so mouseWithin repeats while the pointer rests without moving.
    if (HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1}))
        poll(kQVHandlerPresenceMouseWithin, gQVNameMouseWithin);
    if (!self.IsLive()) return;
    if ((state_ & kQVControlStatePressed) != 0)
        poll(kQVHandlerPresenceMouseStillDown, gQVNameMouseStillDown);
    if (!self.IsLive()) return;
    // An idle handler that does not fail keeps the timer going by itself. If it fails, the timer
    // goes on only when one of the polls above asked for another turn.
    if ((handler_presence_ & kQVHandlerPresenceIdle) != 0) {
        if (SendMessage(gQVNameIdle, nullptr) != kQVExecStatusError) {
            if (self.IsLive()) ArmIdle(this);
            return;
        }
        if (!self.IsLive()) return;
    }
    if (rearm) ArmIdle(this);
}

// Ignored unless the control is pressed. The offset is taken from the last known pointer position,
// so the control does not jump on the first move.
void QVControl::StartGrab() {
    if ((state_ & kQVControlStatePressed) == 0) return;
    state_ |= kQVControlStateGrabbed;
    sGrabOffsetX = int16_t(mouse_x_ - rect_.x);
    sGrabOffsetY = int16_t(mouse_y_ - rect_.y);
}

// Sends the mouseUp itself and clears the grabbed state alone; the pressed state is not changed
// here.
void QVControl::EndGrab(uint16_t button) {
    state_ &= ~kQVControlStateGrabbed;
    RedrawAll();
    SendMessageWithNumber(gQVNameMouseUp, button);
}
