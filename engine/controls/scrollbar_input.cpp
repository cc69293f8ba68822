// A scrollbar under the mouse and the keys: presses on the arrows and the track that repeat
// through timed messages, the thumb dragged, the middle-button jump and the keyboard's moves.
#include <algorithm>
#include <cmath>

#include "engine/controls/scrollbar.h"
#include "engine/controls/theme/theme.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/look.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"

namespace {

using QVLook::kLookMacintosh;
// Tested against gQVModifierState when the left button goes down; it turns an arrow press into a
// jump to that end of the range.
constexpr uint32_t kModifierShift = 0x1;
// Pixels left out at each end of a scale in Jump, half of the 30-pixel scale thumb, so that the
// thumb's middle lands on the mouse.
constexpr int32_t kScaleJumpMargin = 15;
constexpr int32_t kFixedJumpMargin = 8;

// The values are the X11 keysyms for these keys, 0xFF50 to 0xFF57, and KeyDown compares its key
// with them directly.
enum : uint32_t {
    kKeyHome = 65360,
    kKeyLeft = 65361,
    kKeyUp = 65362,
    kKeyRight = 65363,
    kKeyDown = 65364,
    kKeyPageUp = 65365,
    kKeyPageDown = 65366,
    kKeyEnd = 65367,
};

// Origin and Extent pick the axis, so one piece of arithmetic serves both orientations. Passing
// !horizontal to Extent gives the bar's thickness.
int32_t Origin(const QVRectangle& r, bool horizontal) {
    return horizontal ? r.x : r.y;
}

int32_t Extent(const QVRectangle& r, bool horizontal) {
    return horizontal ? r.width : r.height;
}

}  // namespace

// Works from the recorded mouse point. Shift changes only the arrows, never the track.
// kQVScrollbarModeNone means that neither an arrow nor the track was hit, and ScriptMouseDown then
// starts a drag.
uint32_t QVScrollbar::ModeAtMouse(bool shift) const {
    if (IsThemed()) {
        QVThemeDrawInfo info;
        const_cast<QVScrollbar*>(this)->FillThemeInfo(info);
        switch (gQVTheme->HitTestWidget(info, mouse_x_, mouse_y_, rect_)) {
            case kQVThemePartDecrementArrow:
                return shift ? kQVScrollbarModeBeginning : kQVScrollbarModeLineDec;
            case kQVThemePartIncrementArrow:
                return shift ? kQVScrollbarModeEnd : kQVScrollbarModeLineInc;
            case kQVThemePartTrackBefore:
                return kQVScrollbarModePageDec;
            case kQVThemePartTrackAfter:
                return kQVScrollbarModePageInc;
            default:
                return kQVScrollbarModeNone;
        }
    }
    bool horizontal = IsHorizontal();
    QVRectangle r = GetBarRect();
    // The arrows are squares as deep as the bar, and a scale has none. For a horizontal bar 200 by
    // 16 at x 0, a is 15: below 15 is the first arrow, above 185 the second, and the rest is track
    // or thumb.
    int32_t a = IsScale() ? 0 : Extent(r, !horizontal) - 1;
    int32_t along = horizontal ? mouse_x_ : mouse_y_;
    int32_t origin = Origin(r, horizontal);
    if (along < origin + a) return shift ? kQVScrollbarModeBeginning : kQVScrollbarModeLineDec;
    if (along > origin + Extent(r, horizontal) - a)
        return shift ? kQVScrollbarModeEnd : kQVScrollbarModeLineInc;
    QVRectangle thumb = ComputeThumbRect(thumb_position_);
    int32_t start = Origin(thumb, horizontal);
    if (along < start) return kQVScrollbarModePageDec;
    if (along > start + Extent(thumb, horizontal)) return kQVScrollbarModePageInc;
    return kQVScrollbarModeNone;
}

// Maps the mouse linearly onto the range. On a scale 230 pixels long at 0 with the range 0 to 100,
// travel is 200, and a press at 115 gives (115 - 15) * 100 / 200 = 50. Results beyond the ends are
// clamped by SetThumbPosition.
void QVScrollbar::Jump() {
    bool horizontal = IsHorizontal();
    QVRectangle r = GetBarRect();
    int32_t a = Extent(r, !horizontal) - 1;
    int32_t margin;
    double base = start_value_;
    if (IsScale()) {
        margin = kScaleJumpMargin;
    } else if (gQVProportionalThumbs) {
        margin = a;
        // Moving back by half a thumb puts the thumb's middle, not its leading edge, under the
        // mouse. With 0 to 100 and a thumb of 20, the middle of the bar gives 40, so the thumb
        // covers 40 to 60. A descending range needs the opposite sign.
        base = start_value_ > end_value_ ? start_value_ + thumb_size_ / 2
                                         : start_value_ - thumb_size_ / 2;
    } else {
        margin = kFixedJumpMargin;
    }
    int32_t travel = Extent(r, horizontal) - 2 * margin;
    int32_t along = horizontal ? mouse_x_ : mouse_y_;
    // A bar no longer than its margins has no travel: the jump goes to the start.
    double value = travel == 0 ? start_value_
                               : (along - Origin(r, horizontal) - margin) *
                                         (end_value_ - start_value_) / travel +
                                     base;
    SetThumbPosition(value, gQVNameScrollbarDrag);
}

// Starts what ScriptMouseUp later ends. The pressed state stays set after the press, except on the
// paths that return false after setting it: those clear it first.
bool QVScrollbar::ScriptMouseDown(uint16_t button) {
    if (IsTracking()) return false;
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    state_ |= kQVControlStatePressed;
    // Focusing and sending messages can run scripts that delete this scrollbar. After such a call
    // the handle is asked first, and a dead bar returns without touching its members.
    QVHeldObjectHandle self(GetHandle());
    if (gQVLookAndFeel != kLookMacintosh && (flags_ & kQVObjectFlagTraversalOn) != 0 &&
        (state_ & kQVObjectStateFocused) == 0)
        if (QVStackBase* stack = QVAsStack(QVRedrawStackOf(this))) stack->FocusObject(this);
    if (!self.IsLive()) return true;
    uint32_t tool = GetEffectiveTool();
    QVScrollbarTracking& tracking = QVScrollbarGetTracking();
    if (button == 1) {
        if (tool == kQVToolBrowse) {
            SendMessageWithNumber(gQVNameMouseDown, 1);
            if (!self.IsLive()) return true;
            if (IsProgress()) {
                // Nothing follows the press of a progress bar.
                state_ &= ~kQVControlStatePressed;
                return false;
            }
            // Worked out after mouseDown has been sent, so a range, size or position changed by
            // that handler already counts.
            uint32_t mode = ModeAtMouse((gQVModifierState & kModifierShift) != 0);
            // Must be stored before the switch: Timer does nothing while the mode is none, and
            // SetThumbPosition reads it to decide whether an unchanged position is reported.
            tracking.mode = mode;
            switch (mode) {
                case kQVScrollbarModeBeginning:
                    // A shifted arrow moves once. Timer is not called, so no repeat is queued.
                    SetThumbPosition(start_value_, gQVNameScrollbarBeginning);
                    break;
                case kQVScrollbarModeEnd:
                    SetThumbPosition(end_value_, gQVNameScrollbarEnd);
                    break;
                case kQVScrollbarModeLineDec:
                case kQVScrollbarModeLineInc:
                    // Calling Timer directly makes the first step at once; Timer itself then
                    // queues the repeats.
                    Timer(gQVNameInternal, nullptr);
                    if (self.IsLive()) Redraw();
                    break;
                case kQVScrollbarModePageDec:
                case kQVScrollbarModePageInc:
                    Timer(gQVNameInternal, nullptr);
                    break;
                default:
                    dragging_ = true;
                    // DragTo measures the whole drag from this position and the recorded press
                    // point, so rounding does not build up from move to move.
                    tracking.drag_start = thumb_position_;
                    if (IsThemed() || gQVLookAndFeel == kLookMacintosh) Redraw();
                    break;
            }
            return true;
        }
        // The help itself is sent when the button comes up.
        if (tool == kQVToolHelp) return true;
        if (tool == kQVToolPointer || tool == kQVToolScrollbar) {
            EditMouseDown(true);
            return true;
        }
        state_ &= ~kQVControlStatePressed;
        return false;
    }
    if (button == 2) {
        // The jump is the default action: a mouseDown handler that ends normally suppresses it.
        if (SendMessageWithNumber(gQVNameMouseDown, 2) != kQVExecStatusNormal && self.IsLive()) {
            dragging_ = true;
            Jump();
            // Taken after the jump, so that a drag that follows goes on from where the thumb
            // landed.
            tracking.drag_start = thumb_position_;
        }
        return true;
    }
    if (button == 3) SendMessageWithNumber(gQVNameMouseDown, 3);
    return true;
}

// Ends a press. The bar's own state is put back before the message goes out, so a mouseUp or
// mouseRelease handler finds it idle.
bool QVScrollbar::ScriptMouseUp(uint16_t button, bool release) {
    if (!IsTracking()) return false;
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    state_ &= ~kQVControlStatePressed;
    // A grab is finished by EndGrab alone; neither mouseUp nor mouseRelease is sent from here.
    if ((state_ & kQVControlStateGrabbed) != 0) {
        EndGrab(button);
        return true;
    }
    // The recorded point is tested as a 1 by 1 rectangle. A release off the bar, or one forced by
    // the argument, is reported as mouseRelease instead of mouseUp.
    bool outside = release || !HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1});
    QVNameRef message = outside ? gQVNameMouseRelease : gQVNameMouseUp;
    if (button == 2 || button == 3) {
        if (button == 2 && dragging_) {
            dragging_ = false;
            Redraw();
        }
        SendMessageWithNumber(message, button);
        return true;
    }
    if (button != 1) return true;
    uint32_t tool = GetEffectiveTool();
    if (tool == kQVToolBrowse) {
        QVScrollbarTracking& tracking = QVScrollbarGetTracking();
        if (dragging_) {
            dragging_ = false;
            if (IsThemed() || gQVLookAndFeel == kLookMacintosh) Redraw();
        } else {
            uint32_t mode = tracking.mode;
            // This is what stops the repeat: a timed message still pending finds the mode none and
            // returns without queuing another. The old mode is copied first because it decides the
            // redraw.
            tracking.mode = kQVScrollbarModeNone;
            if (IsThemed() || mode == kQVScrollbarModeLineDec || mode == kQVScrollbarModeLineInc)
                Redraw();
        }
        SendMessageWithNumber(message, 1);
        return true;
    }
    if (tool == kQVToolHelp) {
        SendHelp();
        return true;
    }
    if (tool == kQVToolPointer || tool == kQVToolScrollbar) {
        EditMouseUp(true, outside);
        return true;
    }
    return false;
}

// Turns the mouse's distance from the press point into a value. A classic proportional bar 200 by
// 16 at 0, without border, range 0 to 100, thumb 20, has a 33-pixel thumb that moves over 135
// pixels. Dragged 27 pixels from the start, f is 27 / 135 = 0.2 and the value 80 * 0.2 = 16.
void QVScrollbar::DragTo(int16_t x, int16_t y) {
    if (start_value_ == end_value_) return;
    bool horizontal = IsHorizontal();
    double span = std::fabs(end_value_ - start_value_);
    // The part of the range the thumb itself covers, which its position cannot enter. A scale's
    // thumb covers none, so it reaches the end value.
    double t = IsScale() ? 0 : std::min(thumb_size_, span);
    bool ascending = end_value_ > start_value_;
    // a is the thumb as it was at the press, b and c are the thumb at the two ends of its
    // movement.
    QVRectangle a = ComputeThumbRect(QVScrollbarGetTracking().drag_start);
    QVRectangle b = ComputeThumbRect(start_value_);
    QVRectangle c = ComputeThumbRect(ascending ? end_value_ - t : end_value_ + t);
    int32_t p = horizontal ? x : y;
    int32_t p0 = horizontal ? mouse_x_ : mouse_y_;
    int32_t a_length = Extent(a, horizontal);
    int32_t centre = p - p0 + Origin(a, horizontal) + a_length / 2;
    int32_t low = Origin(b, horizontal) + a_length / 2;
    int32_t travel =
        Origin(c, horizontal) + Extent(c, horizontal) - Origin(b, horizontal) - a_length;
    // Keeps the division below defined when the thumb has no room to move.
    if (travel == 0) travel = 1;
    // A mouse that runs past either end holds the thumb there.
    int32_t clamped = std::min(std::max(centre, low), low + travel);
    double f = double(clamped - low) / travel;
    double value = ascending ? start_value_ + (span - t) * f : start_value_ - (span - t) * f;
    SetThumbPosition(value, gQVNameScrollbarDrag);
}

// Handles a drag in progress first; otherwise it keeps the hovered part of a themed bar current
// and passes the move on.
bool QVScrollbar::ScriptMouseMove(int16_t x, int16_t y) {
    if (!IsShownForHitTest()) return false;
    if (IsInactive() && GetEffectiveTool() == kQVToolBrowse) return false;
    if (dragging_) {
        // The recorded press point stays: the drag is measured from it.
        DragTo(x, y);
        return true;
    }
    bool inside =
        x >= rect_.x && x < rect_.x + rect_.width && y >= rect_.y && y < rect_.y + rect_.height;
    // Hovering is followed only with no drop target active, no press in progress and the bar not
    // selected. The theme pointer is tested before it is used.
    if (!QVDispatcherDropTargetActive() && gQVTheme != nullptr && gQVTheme->HasFeature(0) &&
        inside && !IsTracking() && (state_ & kQVObjectStateSelected) == 0 && IsThemed()) {
        // The part under the new point at once, not the one recorded before this move.
        QVThemeDrawInfo info;
        FillThemeInfo(info);
        uint32_t part = gQVTheme->HitTestWidget(info, x, y, rect_);
        // Moves arrive often, so the bar is redrawn only when the part changes.
        if (part != hovered_part_) {
            hovered_part_ = uint8_t(part);
            Redraw();
        }
    }
    return QVControl::MouseMove(x, y);
}

void QVScrollbar::ScriptLoseMouseFocus() {
    if (gQVTheme != nullptr && gQVTheme->HasFeature(0) && hovered_part_ != kQVThemePartNone) {
        hovered_part_ = kQVThemePartNone;
        Redraw();
    }
}

// Runs the repeat of a held arrow or track. gQVNameInternal is the first step, gQVNameInternal2
// each later one, gQVNameInternal3 is swallowed, and other messages go to QVControl.
void QVScrollbar::Timer(QVNameRef message, QVParameter* parameters) {
    bool first = QVNameIsEqualToCaseless(message, gQVNameInternal);
    if (!first && !QVNameIsEqualToCaseless(message, gQVNameInternal2)) {
        if (!QVNameIsEqualToCaseless(message, gQVNameInternal3))
            QVControl::Timer(message, parameters);
        return;
    }
    if (IsOwnBar()) return;
    QVScrollbarTracking& tracking = QVScrollbarGetTracking();
    if (IsTracking() && !QVMouseButtonIsDown(1) && !QVMouseButtonIsDown(2) &&
        !QVMouseButtonIsDown(3)) {
        // The release was missed: the press ends here.
        (void)MouseUp(1, false);
        return;
    }
    // Reached by a message that was still pending when the press ended or the thumb passed the
    // mouse.
    if (tracking.mode == kQVScrollbarModeNone) return;
    // A long wait before the first repeat, then the repeat rate, raised to 1 if it is zero so that
    // repeats never come without a delay.
    double delay = first ? gQVRepeatDelay : std::max<uint32_t>(gQVRepeatRate, 1);
    if (gQVDisplay != nullptr)
        (void)gQVDisplay->ReplacePendingMessage(this, gQVNameInternal2, delay);
    bool horizontal = IsHorizontal();
    int32_t mouse = horizontal ? mouse_x_ : mouse_y_;
    double step = IsScale() ? page_increment_ : page_increment_ - line_increment_;
    QVHeldObjectHandle self(GetHandle());
    switch (tracking.mode) {
        case kQVScrollbarModeLineDec:
            SetThumbPosition(thumb_position_ - line_increment_, gQVNameScrollbarLineDec);
            break;
        case kQVScrollbarModeLineInc:
            SetThumbPosition(thumb_position_ + line_increment_, gQVNameScrollbarLineInc);
            break;
        case kQVScrollbarModePageDec: {
            SetThumbPosition(thumb_position_ - step, gQVNameScrollbarPageDec);
            if (!self.IsLive()) return;
            QVRectangle thumb = ComputeThumbRect(thumb_position_);
            // Paging stops once the whole thumb lies before the mouse. With a 33-pixel thumb and
            // the mouse at 100, that is at an origin of 66 or less.
            if (Origin(thumb, horizontal) + Extent(thumb, horizontal) < mouse)
                tracking.mode = kQVScrollbarModeNone;
            break;
        }
        case kQVScrollbarModePageInc: {
            SetThumbPosition(thumb_position_ + step, gQVNameScrollbarPageInc);
            if (!self.IsLive()) return;
            QVRectangle thumb = ComputeThumbRect(thumb_position_);
            if (Origin(thumb, horizontal) > mouse) tracking.mode = kQVScrollbarModeNone;
            break;
        }
        default:
            break;
    }
    if (!self.IsLive()) return;
    QVObject* parent = GetOwner();
    // Any owner that is not a card or a stack is cast to a control unchecked, so only those two
    // kinds and controls may own a scrollbar.
    if (parent != nullptr && parent->GetType() != kQVObjectKindCard &&
        parent->GetType() != kQVObjectKindStack)
        static_cast<QVControl*>(parent)->ApplyScrollbars();
}

// The object's own key handling comes first; the keys below move the thumb only if it returns
// false and the bar survived it.
bool QVScrollbar::KeyDown(QVStringRef text, uint32_t key) {
    if (IsOwnBar()) return QVControl::KeyDown(text, key);
    QVHeldObjectHandle self(GetHandle());
    if (QVObject::KeyDown(text, key)) return true;
    if (!self.IsLive()) return false;
    switch (key) {
        case kKeyHome:
            SetThumbPosition(start_value_, gQVNameScrollbarBeginning);
            break;
        // Both pairs of arrow keys work in either orientation.
        case kKeyLeft:
        case kKeyUp:
            SetThumbPosition(thumb_position_ - line_increment_, gQVNameScrollbarLineDec);
            break;
        case kKeyRight:
        case kKeyDown:
            SetThumbPosition(thumb_position_ + line_increment_, gQVNameScrollbarLineInc);
            break;
        case kKeyPageUp:
            // The keyboard moves by the full page increment, without the line that Timer holds
            // back.
            SetThumbPosition(thumb_position_ - page_increment_, gQVNameScrollbarPageDec);
            break;
        case kKeyPageDown:
            SetThumbPosition(thumb_position_ + page_increment_, gQVNameScrollbarPageInc);
            break;
        case kKeyEnd:
            // SetThumbPosition pulls this back by the thumb size: 0 to 100 with a thumb of 20 ends
            // at 80.
            SetThumbPosition(end_value_, gQVNameScrollbarEnd);
            break;
        default:
            return false;
    }
    // A key move ends like a click, with mouseUp for button 1, even if the position was already at
    // its limit.
    if (self.IsLive()) SendMessageWithNumber(gQVNameMouseUp, 1);
    return true;
}
