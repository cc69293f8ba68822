// The player's mouse: presses and releases by tool, double presses on and off the controller
// strip, moves, and the repeat of a held controller part.
#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/media/media.h"
#include "engine/objects/globals.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/static_names.h"

namespace {

constexpr uint32_t kShiftModifier = 0x1;

bool ShiftHeld() {
    return (gQVModifierState & kShiftModifier) != 0;
}

// The reference from GetStackHandle is adopted by a local handle and so dropped on return. The
// stack given back is a borrowed pointer and may be null, which is why MouseDown tests it.
QVStackBase* StackOf(QVObject* object) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    return QVAsStack(stack.Get());
}

}  // namespace

bool QVPlayer::MouseDown(uint16_t button) {
    // One press at a time: a second button pressed while the first is still down is refused, as is
    // a press on a disabled player.
    if ((state_ & kQVControlStatePressed) != 0 || (flags_ & kQVObjectFlagDisabled) != 0)
        return false;
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    // This mark pairs the press with its release: MouseUp refuses a release without it, and Timer
    // repeats a held controller part just while it is set.
    state_ |= kQVControlStatePressed;
    // Focusing, the controller's actions and the messages can run code that deletes the player, so
    // the handle is asked after them before a member is touched again.
    QVHeldObjectHandle held(GetHandle());
    if ((flags_ & kQVObjectFlagTraversalOn) != 0 && (state_ & kQVObjectStateFocused) == 0)
        if (QVStackBase* stack = StackOf(this)) stack->FocusObject(this);
    if (!held.IsLive()) return true;
    if (button == 2 || button == 3) {
        SendMessageWithNumber(gQVNameMouseDown, button);
        return true;
    }
    if (button != 1) return true;
    switch (GetEffectiveTool()) {
        case kQVToolBrowse:
            if (ShiftHeld())
                ControllerShiftMouseDown();
            else
                ControllerMouseDown();
            if (!held.IsLive()) return true;
            // The message follows the controller's own action, so a script that handles it finds
            // the part already pressed.
            SendMessageWithNumber(gQVNameMouseDown, 1);
            // The controller repeats a held part from here; a full queue only loses the repeat.
            if (held.IsLive() && gQVDisplay != nullptr)
                (void)gQVDisplay->ReplacePendingMessage(this, gQVNameInternal,
                                                        double(gQVBlinkRate));
            return true;
        case kQVToolHelp:
            return true;
        case kQVToolPointer:
        case kQVToolPlayer:
            EditMouseDown(true);
            // Taking hold of the player with an editing tool also stops a running movie.
            if (held.IsLive()) (void)PlayPause(true);
            return true;
        default:
            return false;
    }
}

bool QVPlayer::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVControlStatePressed) == 0) return false;
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    state_ &= ~uint32_t(kQVControlStatePressed);
    if ((state_ & kQVControlStateGrabbed) != 0) {
        // The grab's end sends the release message itself.
        EndGrab(button);
        return true;
    }
    // A release counts as outside when the caller says so or when the last known mouse position
    // has left rect_. It then sends the release message in place of the up message.
    bool outside = release || !QVRectContainsPoint(rect_, QVPoint{mouse_x_, mouse_y_});
    if (button == 2 || button == 3) {
        SendMessageWithNumber(outside ? gQVNameMouseRelease : gQVNameMouseUp, button);
        return true;
    }
    if (button != 1) return true;
    switch (GetEffectiveTool()) {
        case kQVToolBrowse: {
            QVHeldObjectHandle held(GetHandle());
            SendMessageWithNumber(outside ? gQVNameMouseRelease : gQVNameMouseUp, 1);
            if (!held.IsLive()) return true;
            // The repeat queued by MouseDown ends here, before the controller handles the release,
            // so that no repeat is left waiting for a part that is no longer held.
            if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, gQVNameInternal);
            ControllerMouseUp();
            return true;
        }
        case kQVToolHelp:
            SendHelp();
            return true;
        case kQVToolPointer:
        case kQVToolPlayer:
            EditMouseUp(true, outside);
            return true;
        default:
            return false;
    }
}

bool QVPlayer::DoubleDown(uint16_t button) {
    uint32_t tool = GetEffectiveTool();
    // Off the controller strip, and with the pointer tool's first button, a double press is an
    // ordinary control's. On the strip, the browse tool treats it as a second plain press, so
    // quick clicks on a part each count.
    if (HitTestController(mouse_x_, mouse_y_) == 0 || (button == 1 && tool == kQVToolPointer))
        return QVControl::DoubleDown(button);
    if (button == 1 && tool == kQVToolBrowse) {
        if (ShiftHeld())
            ControllerShiftMouseDown();
        else
            ControllerMouseDown();
    }
    return true;
}

bool QVPlayer::DoubleUp(uint16_t button) {
    uint32_t tool = GetEffectiveTool();
    if (HitTestController(mouse_x_, mouse_y_) == 0 || (button == 1 && tool == kQVToolPointer))
        return QVControl::DoubleUp(button);
    // Matches the press that DoubleDown gave to the controller.
    if (button == 1 && tool == kQVToolBrowse) ControllerMouseUp();
    return true;
}

bool QVPlayer::MouseMove(int16_t x, int16_t y) {
    if ((flags_ & kQVObjectFlagVisible) == 0 && !QVStackShowsInvisibleObjects(this)) return false;
    // Being disabled blocks moves just for the browse tool; with the editing tools a disabled
    // player can still be handled.
    if ((flags_ & kQVObjectFlagDisabled) != 0 && GetEffectiveTool() == kQVToolBrowse) return false;
    QVHeldObjectHandle held(GetHandle());
    if (!QVControl::MouseMove(x, y)) return false;
    if (held.IsLive()) ControllerMouseMove(x, y);
    return true;
}

void QVPlayer::LoseMouseFocus() {
    // Both handles are taken before the cursor reset, which may delete the player; the base class
    // is called only if it is still there.
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
    QVHeldObjectHandle held(GetHandle());
    if (stack.Get() != nullptr) QVStackResetCursor(stack.Get(), false);
    if (held.IsLive()) QVControl::LoseMouseFocus();
}
