// The widget event manager: the widget under the pointer, the pressed widget and its clicks, the
// wheel and touches, each event bubbling from the widget it reached through its owners.
#include "engine/controls/widget_event_manager.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "engine/controls/widget.h"
#include "engine/objects/control.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/stack_base.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/vm/widget_value.h"
#include "foundation/assert.h"
#include "foundation/number.h"

extern "C" {
QVWidgetEventManager* gQVWidgetEventManager = nullptr;
}

namespace {

// The wheel as the platform layer turns it into keys.
constexpr uint32_t kWheelDown = 65308;
constexpr uint32_t kWheelUp = 65309;
constexpr uint32_t kWheelLeft = 65310;
constexpr uint32_t kWheelRight = 65311;

// Touch turns away phases above kQVTouchCancel before it asks for a name, so the default branch is
// reached with kQVTouchCancel alone.
QVNameRef TouchHandler(uint32_t phase) {
    switch (phase) {
        case kQVTouchBegin:
            return QVNAME("OnTouchStart");
        case kQVTouchMove:
            return QVNAME("OnTouchMove");
        case kQVTouchEnd:
            return QVNAME("OnTouchFinish");
        default:
            return QVNAME("OnTouchCancel");
    }
}

// The cast is unchecked apart from the assertion, so callers must pass an object of the widget
// kind.
QVWidget* ControlOf(QVObject* object) {
    QV_ASSERT(object->GetType() == kQVObjectKindWidget);
    return static_cast<QVWidget*>(object);
}

// May be null for a control that has no root widget; the callers here test for that before they
// use it.
QVValueRef RootOf(QVObject* control) {
    return ControlOf(control)->GetWidget();
}

// The held widget outlives the handlers that may let its tree go.
class HeldWidget {
public:
    // Null is accepted and simply held as nothing, which lets MouseMove hold a hit test result
    // that found no widget.
    explicit HeldWidget(QVValueRef widget)
        : widget_(widget != nullptr ? QVValueRetain(widget) : nullptr) {}
    ~HeldWidget() {
        if (widget_ != nullptr) QVValueRelease(widget_);
    }
    // A copy would release the same reference a second time, so copying is ruled out.
    HeldWidget(const HeldWidget&) = delete;
    HeldWidget& operator=(const HeldWidget&) = delete;
    QVValueRef Get() const { return widget_; }

private:
    QVValueRef widget_;
};

}  // namespace

// Asks for the effective tool of the object's own stack, so two stacks can answer differently at
// the same moment. An object without a stack counts as being in the browse tool and takes events.
bool QVWidgetTakesEvents(QVObject* object) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    uint32_t tool =
        stack.Get() != nullptr ? QVStackEffectiveTool(stack.Get(), object) : kQVToolBrowse;
    return tool == kQVToolBrowse || tool == kQVToolHelp;
}

bool QVWidgetHandlerEvent::Call(QVValueRef widget, bool& r_pass) {
    return QVWidgetDispatchEvent(widget, handler_, arguments_, count_, r_pass);
}

// The y value does the work for the first press: with the pointer at y 100, the distance to
// FLT_MAX is about 3.4e38, so the press starts a new count however little time the event clock
// shows.
QVWidgetEventManager::QVWidgetEventManager()
    : mouse_x_(FLT_MIN),
      mouse_y_(FLT_MAX),
      click_x_(FLT_MIN),
      click_y_(FLT_MAX),
      double_click_interval_(gQVDoubleClickInterval),
      double_click_distance_(float(gQVDoubleClickDelta)) {}

// Drops the three retained widgets without sending them any leave or cancel event. target_ is not
// retained, so it has nothing to release.
QVWidgetEventManager::~QVWidgetEventManager() {
    Assign(mouse_over_, nullptr);
    Assign(pressed_, nullptr);
    Assign(touch_target_, nullptr);
    delete[] touches_;
}

// The new widget is retained before the old one is released. If both are the same widget and the
// field holds its last reference, the other order would destroy it in between. The field also
// holds its new value by the time a release can have side effects.
void QVWidgetEventManager::Assign(QVValueRef& x_field, QVValueRef widget) {
    QVValueRef old = x_field;
    x_field = widget != nullptr ? QVValueRetain(widget) : nullptr;
    if (old != nullptr) QVValueRelease(old);
}

bool QVWidgetEventManager::BelongsTo(QVValueRef widget, QVObject* control) {
    return widget != nullptr && QVWidgetGetHost(widget) == control;
}

// Shared by both dispatches; to_all makes it ignore a handler that keeps the event. For a button
// in a row in a root, the button's handler sees no target, the row's sees the button and the
// root's sees the row. A failed call turns the result false but does not stop the walk.
bool QVWidgetEventManager::Walk(QVValueRef widget, QVWidgetEvent& event, bool to_all) {
    // Handlers can start another dispatch, so the outer target is saved here and put back at the
    // end, whichever way the loop finishes.
    QVValueRef remembered = target_;
    bool all = true;
    QVValueRef from = nullptr;
    // Each widget is held while its handler runs: a handler may take it out of its owner.
    HeldWidget at_hold(widget);
    QVValueRef at = widget;
    while (at != nullptr) {
        HeldWidget held(at);
        target_ = from;
        bool pass = true;
        // A failed call passes the event on.
        if (!event.Call(at, pass)) {
            all = false;
            pass = true;
        }
        if (!pass && !to_all) break;
        from = at;
        // The owner is read after the handler has run, so the walk follows the tree as the handler
        // left it, not as it was when the event began.
        at = QVWidgetGetOwner(at);
    }
    target_ = remembered;
    return all;
}

bool QVWidgetEventManager::DispatchUntilHandled(QVValueRef widget, QVWidgetEvent& event) {
    return Walk(widget, event, false);
}

bool QVWidgetEventManager::DispatchToAll(QVValueRef widget, QVWidgetEvent& event) {
    return Walk(widget, event, true);
}

// The result is dropped on purpose: a failing handler must not keep the callers from finishing
// their updates of the pointer, press and touch state.
void QVWidgetEventManager::SendToAll(QVValueRef widget, QVNameRef handler) {
    QVWidgetHandlerEvent event(handler);
    (void)DispatchToAll(widget, event);
}

void QVWidgetEventManager::SendUntilHandled(QVValueRef widget, QVNameRef handler) {
    QVWidgetHandlerEvent event(handler);
    (void)DispatchUntilHandled(widget, event);
}

void QVWidgetEventManager::WidgetOpened(QVObject* control) {
    QVValueRef root = RootOf(control);
    // A root that fails to open ends the work here and is not told the tool.
    if (root == nullptr || !QVWidgetOpen(root)) return;
    uint32_t tool = ControlOf(control)->GetTool();
    if (tool != kQVToolBrowse) (void)QVWidgetToolChanged(root, tool);
}

// The press, pointer and touches are wound up before the tree closes, so their cancel and leave
// handlers still run in open widgets.
void QVWidgetEventManager::WidgetClosed(QVObject* control) {
    if (BelongsTo(pressed_, control)) CancelPress(pressed_);
    if (BelongsTo(mouse_over_, control)) {
        HeldWidget left(mouse_over_);
        SendToAll(left.Get(), QVNAME("OnMouseLeave"));
        if (QVWidgetIsRoot(left.Get())) QVWidgetSetMouseControl(control, false);
        // The leave handlers may have caused another move that put a different widget under the
        // pointer. The field is cleared only if it still names the widget that was left.
        if (mouse_over_ == left.Get()) Assign(mouse_over_, nullptr);
    }
    QVValueRef root = RootOf(control);
    if (root == nullptr) return;
    HeldWidget held(root);
    CancelTouches(root);
    (void)QVWidgetClose(root);
}

// Looks again only when the child lies inside the widget now under the pointer. mouse_over_ is set
// after MouseMove has stored a position, so when it is not null the coordinates came from int16_t
// values and convert back exactly.
void QVWidgetEventManager::WidgetPlaced(QVValueRef child) {
    if (mouse_over_ == nullptr || !QVWidgetIsSelfOrAncestorOf(mouse_over_, child)) return;
    if (QVObject* control = QVWidgetGetHost(child))
        (void)MouseMove(control, int16_t(mouse_x_), int16_t(mouse_y_));
}

// The pointer is settled first, while the press still stands. A pressed child that was under the
// pointer can therefore hear OnMouseLeave before OnMouseCancel. The fields are tested again at
// each step because handlers run in between.
void QVWidgetEventManager::WidgetUnplaced(QVValueRef child) {
    HeldWidget held(child);
    QVObject* control = QVWidgetGetHost(child);
    if (mouse_over_ != nullptr && control != nullptr &&
        QVWidgetIsSelfOrAncestorOf(child, mouse_over_))
        (void)MouseMove(control, int16_t(mouse_x_), int16_t(mouse_y_));
    if (pressed_ != nullptr && QVWidgetIsSelfOrAncestorOf(child, pressed_)) CancelPress(pressed_);
    CancelTouches(child);
}

// The host is looked up after the handlers have run, since one of them may have taken the widget
// out of its control; a null host is then skipped.
void QVWidgetEventManager::MouseEnter(QVValueRef widget) {
    HeldWidget held(widget);
    SendToAll(widget, QVNAME("OnMouseEnter"));
    if (QVWidgetIsRoot(widget))
        if (QVObject* control = QVWidgetGetHost(widget)) QVWidgetSetMouseControl(control, true);
}

void QVWidgetEventManager::MouseLeave(QVValueRef widget) {
    HeldWidget held(widget);
    SendToAll(widget, QVNAME("OnMouseLeave"));
    if (QVWidgetIsRoot(widget))
        if (QVObject* control = QVWidgetGetHost(widget)) QVWidgetSetMouseControl(control, false);
}

// Also called by WidgetPlaced and WidgetUnplaced with the stored position, to find the widget
// under a resting pointer again. Enter and leave events can follow from such a call, but
// OnMouseMove does not, because the position is unchanged.
bool QVWidgetEventManager::MouseMove(QVObject* control, int16_t x, int16_t y) {
    if (!QVWidgetTakesEvents(control)) return false;
    QVValueRef root = RootOf(control);
    if (root == nullptr) return false;
    QVValueRef hit = QVWidgetHitTest(root, float(x), float(y));
    // On a selected control the resize handles may lie where no widget is hit. A point on a handle
    // counts as the root, so the pointer is not taken to have left the control.
    if (hit == nullptr && (control->GetState() & kQVObjectStateSelected) != 0 &&
        static_cast<QVControl*>(control)->HitTestHandles(x, y) != 0)
        hit = root;
    // A miss in this control says nothing about a widget hovered or pressed in another one, so the
    // shared state is left alone. It must come before the position is stored.
    if (hit == nullptr && ((mouse_over_ != nullptr && !BelongsTo(mouse_over_, control)) ||
                           (pressed_ != nullptr && !BelongsTo(pressed_, control))))
        return false;
    HeldWidget now(hit);
    bool moved = float(x) != mouse_x_ || float(y) != mouse_y_;
    mouse_x_ = float(x);
    mouse_y_ = float(y);
    // While a press lasts the pressed widget has the pointer: it gets the moves even when another
    // widget or none is hit, and the move counts as handled. mouse_over_ still follows the real
    // hit, so the right widget is known after the release.
    if (pressed_ != nullptr) {
        HeldWidget pressed(pressed_);
        if (hit != mouse_over_) {
            bool was_over = mouse_over_ == pressed.Get();
            Assign(mouse_over_, hit);
            // Only the pressed widget hears of the pointer leaving and coming back.
            if (was_over && hit != pressed.Get())
                MouseLeave(pressed.Get());
            else if (!was_over && hit == pressed.Get())
                MouseEnter(pressed.Get());
        }
        if (moved) SendToAll(pressed.Get(), QVNAME("OnMouseMove"));
        return true;
    }
    if (hit != nullptr) {
        if (hit != mouse_over_) {
            if (mouse_over_ != nullptr) {
                HeldWidget old(mouse_over_);
                MouseLeave(old.Get());
            }
            // The field is set before the enter handlers run, so a handler asking for the widget
            // under the pointer gets the new one.
            Assign(mouse_over_, hit);
            MouseEnter(hit);
            if (ControlOf(control)->GetTool() == kQVToolBrowse)
                QVStackSetTooltipText(control->GetToolTip() != nullptr ? control->GetToolTip()
                                                                       : kQVEmptyString);
        }
        // The enter and leave handlers above may have cleared or changed mouse_over_, so it is
        // read again instead of using hit.
        if (moved && mouse_over_ != nullptr) {
            HeldWidget over(mouse_over_);
            SendToAll(over.Get(), QVNAME("OnMouseMove"));
        }
        return true;
    }
    if (mouse_over_ != nullptr) {
        HeldWidget old(mouse_over_);
        Assign(mouse_over_, nullptr);
        MouseLeave(old.Get());
    }
    return false;
}

bool QVWidgetEventManager::MouseDown(QVObject* control, uint16_t button) {
    // The qualified call runs QVObject's own version and bypasses any override in the control's
    // class.
    if (!QVWidgetTakesEvents(control)) return control->QVObject::MouseDown(button);
    if (!BelongsTo(mouse_over_, control)) return false;
    HeldWidget over(mouse_over_);
    return Press(over.Get(), button);
}

// Goes through Press just like a single press. Press works out repeated clicks from time and
// distance, so the count does not depend on which of the two calls arrived.
bool QVWidgetEventManager::DoubleDown(QVObject* control, uint16_t button) {
    if (!QVWidgetTakesEvents(control))
        return static_cast<QVControl*>(control)->QVControl::DoubleDown(button);
    if (!BelongsTo(mouse_over_, control)) return false;
    HeldWidget over(mouse_over_);
    return Press(over.Get(), button);
}

bool QVWidgetEventManager::Press(QVValueRef widget, uint16_t button) {
    uint32_t mask = button < 32 ? 1u << button : 0;
    // A second down for a button already held is reported as handled, with no new event and no
    // change to the click count.
    if ((pressed_buttons_ & mask) != 0) return true;
    // The first button down fixes the pressed widget and the click button. Buttons added later
    // join the same press, even when they go down over another widget.
    if (pressed_buttons_ == 0) {
        Assign(pressed_, widget);
        click_button_ = button;
    }
    pressed_buttons_ |= mask;
    QVObject* control = QVWidgetGetHost(widget);
    if (control != nullptr) control->SetStateFlags(true, kQVControlStatePressed);
    if (control == nullptr || !QVWidgetTakesEvents(control)) return false;
    // A second button during a click is only counted as down.
    if (button != click_button_) return true;
    // The difference of the times is right across the wrap of the event clock.
    uint32_t now = gQVLastMessageTime;
    // Each press is measured against the one before it, not the first of the series, so three
    // quick presses in place count 1, 2, 3. Across the wrap, a last time of 4294967291 and a now
    // of 5 give a difference of 10.
    if (now - last_click_time_ <= double_click_interval_ &&
        std::fabs(mouse_x_ - click_x_) <= double_click_distance_ &&
        std::fabs(mouse_y_ - click_y_) <= double_click_distance_)
        click_count_ += 1;
    else
        click_count_ = 1;
    click_x_ = mouse_x_;
    click_y_ = mouse_y_;
    last_click_time_ = now;
    click_button_ = button;
    SendUntilHandled(widget, QVNAME("OnMouseDown"));
    return true;
}

bool QVWidgetEventManager::MouseUp(QVObject* control, uint16_t button, bool released_outside) {
    if (!QVWidgetTakesEvents(control)) return control->QVObject::MouseUp(button, released_outside);
    // The release goes by the pressed widget, not the one under the pointer, so it finds its press
    // after the pointer has moved to another widget of the control.
    if (!BelongsTo(pressed_, control)) return false;
    HeldWidget pressed(pressed_);
    // A release outside ends the whole press, including other buttons still held, with
    // OnMouseCancel in place of OnMouseUp and OnClick.
    if (released_outside) {
        CancelPress(pressed.Get());
        return true;
    }
    return Release(pressed.Get(), button);
}

bool QVWidgetEventManager::DoubleUp(QVObject* control, uint16_t button) {
    if (!QVWidgetTakesEvents(control))
        return static_cast<QVControl*>(control)->QVControl::DoubleUp(button);
    if (!BelongsTo(pressed_, control)) return false;
    HeldWidget pressed(pressed_);
    return Release(pressed.Get(), button);
}

// The press ends with the last button up. With buttons 1 and 3 down the mask is 10; releasing 1
// leaves 8 and sends nothing, and releasing 3 leaves 0 and sends OnMouseUp, then OnClick.
bool QVWidgetEventManager::Release(QVValueRef widget, uint16_t button) {
    uint32_t mask = button < 32 ? 1u << button : 0;
    if ((pressed_buttons_ & mask) == 0) return true;
    pressed_buttons_ &= ~mask;
    if (pressed_buttons_ != 0) return true;
    HeldWidget held(widget);
    // Cleared before the handlers run, so they already see no pressed widget. The hold above is
    // needed because this may drop the last reference.
    Assign(pressed_, nullptr);
    QVObject* control = QVWidgetGetHost(widget);
    if (control != nullptr) control->SetStateFlags(false, kQVControlStatePressed);
    if (control == nullptr || !QVWidgetTakesEvents(control)) return false;
    // The pressed widget hears the release wherever the pointer is over its control.
    SendUntilHandled(widget, QVNAME("OnMouseUp"));
    SendUntilHandled(widget, QVNAME("OnClick"));
    // Reset after both events, so that OnMouseUp and OnClick handlers can still read which button
    // was clicked.
    click_button_ = 0;
    return true;
}

// Callers pass pressed_ itself, so the widget is held before that field lets it go. All press
// state is cleared before OnMouseCancel is sent; a handler that causes another cancel finds no
// press left.
void QVWidgetEventManager::CancelPress(QVValueRef widget) {
    HeldWidget held(widget);
    click_button_ = 0;
    pressed_buttons_ = 0;
    Assign(pressed_, nullptr);
    QVObject* control = QVWidgetGetHost(widget);
    if (control != nullptr && QVWidgetTakesEvents(control))
        SendUntilHandled(widget, QVNAME("OnMouseCancel"));
}

// During the leave handlers mouse_over_ still names the old widget. It is cleared afterwards only
// if no handler has changed it.
void QVWidgetEventManager::LoseMouseFocus(QVObject* control) {
    if (BelongsTo(pressed_, control)) CancelPress(pressed_);
    if (BelongsTo(mouse_over_, control)) {
        HeldWidget old(mouse_over_);
        MouseLeave(old.Get());
        if (mouse_over_ == old.Get()) Assign(mouse_over_, nullptr);
    }
}

bool QVWidgetEventManager::KeyDown(QVObject* control, QVStringRef text, uint32_t key) {
    // The control's own key handling follows in every case.
    (void)text;
    if (!QVWidgetTakesEvents(control) || !BelongsTo(mouse_over_, control)) return false;
    double dx = 0, dy = 0;
    switch (key) {
        case kWheelDown:
            dy = 1;
            break;
        case kWheelUp:
            dy = -1;
            break;
        case kWheelLeft:
            dx = 1;
            break;
        case kWheelRight:
            dx = -1;
            break;
        default:
            return false;
    }
    // Reached for the four wheel keys alone, each a scroll of one unit along one axis. The hold
    // keeps the widget through its scroll handlers.
    HeldWidget over(mouse_over_);
    (void)QVWidgetMouseScroll(over.Get(), dx, dy);
    return false;
}

QVObject* QVWidgetEventManager::FindControlAt(QVObject* control, int16_t x, int16_t y) {
    QVValueRef root = RootOf(control);
    if (root == nullptr) return nullptr;
    return QVWidgetHitTest(root, float(x), float(y)) != nullptr ? control : nullptr;
}

bool QVWidgetEventManager::Paint(QVObject* control, QVGContextRef graphics) {
    QVValueRef root = RootOf(control);
    // A control without a root widget has nothing to draw and counts as painted.
    return root == nullptr || QVWidgetPaint(root, graphics);
}

// Looks up by the platform's id, while FindTouchByNumber uses the number given to scripts. Freed
// records keep their old id, so the active test is needed to avoid matching a finished touch.
QVWidgetEventManager::TouchRecord* QVWidgetEventManager::FindTouch(int32_t id) {
    for (uint32_t i = 0; i < touch_count_; ++i)
        if (touches_[i].active && touches_[i].id == id) return &touches_[i];
    return nullptr;
}

const QVWidgetEventManager::TouchRecord* QVWidgetEventManager::FindTouchByNumber(
    int32_t number) const {
    for (uint32_t i = 0; i < touch_count_; ++i)
        if (touches_[i].active && touches_[i].number == number) return &touches_[i];
    return nullptr;
}

// Reuses a freed record before growing the table. The pointer is good only until the next growth,
// which moves every record. The id is left 0 for Touch to fill in.
QVWidgetEventManager::TouchRecord* QVWidgetEventManager::AllocateTouch() {
    TouchRecord* touch = nullptr;
    for (uint32_t i = 0; i < touch_count_ && touch == nullptr; ++i)
        if (!touches_[i].active) touch = &touches_[i];
    if (touch == nullptr) {
        // The table grows by one and never shrinks; without memory the touch is not taken.
        auto grown = new (std::nothrow) TouchRecord[touch_count_ + 1];
        // The old table has not been touched yet, so the touches already active go on as before.
        if (grown == nullptr) return nullptr;
        for (uint32_t i = 0; i < touch_count_; ++i)
            grown[i] = touches_[i];
        delete[] touches_;
        touches_ = grown;
        touch = &touches_[touch_count_++];
    }
    *touch = TouchRecord{true, 0, int32_t(++touch_sequence_), 0, 0};
    active_touches_ += 1;
    return touch;
}

// The record stays in the table for reuse. Touch, not this method, lets go of the target when the
// last touch ends.
void QVWidgetEventManager::FreeTouch(TouchRecord& touch) {
    touch.active = false;
    active_touches_ -= 1;
}

bool QVWidgetEventManager::Touch(QVObject* control, int32_t id, uint32_t phase, int16_t x,
                                 int16_t y) {
    if (phase > kQVTouchCancel || !QVWidgetTakesEvents(control)) return false;
    // The first touch chooses the target by hit test. Until the last one ends, later touches go to
    // that same widget wherever they land.
    QVValueRef target = touch_target_;
    if (target == nullptr) {
        QVValueRef root = RootOf(control);
        if (phase != kQVTouchBegin || root == nullptr) return false;
        target = QVWidgetHitTest(root, float(x), float(y));
        if (target == nullptr) return false;
    }
    if (!QVWidgetHandlesTouch(target)) return false;
    TouchRecord* record = FindTouch(id);
    // A begin needs an id not yet active, and any other phase needs one that is. A second begin
    // for id 7, or a move for an id that never began, is refused.
    if (record != nullptr ? phase == kQVTouchBegin : phase != kQVTouchBegin) return false;
    if (record == nullptr) {
        record = AllocateTouch();
        if (record == nullptr) return false;
        record->id = id;
    }
    HeldWidget held(target);
    Assign(touch_target_, target);
    // Stored before the handler is called, so a handler asking for this touch's position gets the
    // new one.
    record->x = float(x);
    record->y = float(y);
    current_touch_ = id;
    SendUntilHandled(target, TouchHandler(phase));
    current_touch_ = 0;
    // The record is looked up again by id, because a handler may have caused another touch to
    // begin and the table to move, leaving the earlier pointer stale.
    if (phase == kQVTouchEnd || phase == kQVTouchCancel) {
        // A handler may have ended the touch already.
        if (TouchRecord* ended = FindTouch(id)) FreeTouch(*ended);
        // With no touch left the next one may choose a new target, and numbering starts again at
        // 1.
        if (active_touches_ == 0) {
            Assign(touch_target_, nullptr);
            touch_sequence_ = 0;
        }
    }
    return true;
}

void QVWidgetEventManager::CancelTouches(QVValueRef widget) {
    if (touch_target_ == nullptr || !QVWidgetIsSelfOrAncestorOf(widget, touch_target_)) return;
    QVObject* control = QVWidgetGetHost(touch_target_);
    if (control == nullptr) return;
    // A cancel handler may delete the control. The handle is asked before each further touch, so
    // the loop stops instead of using a dead control.
    QVHeldObjectHandle alive(control->GetHandle());
    // The bounds are read afresh on each pass because every cancel runs handlers that can end
    // touches or add records.
    for (uint32_t i = 0; i < touch_count_ && active_touches_ != 0 && alive.IsLive(); ++i) {
        if (!touches_[i].active) continue;
        (void)Touch(control, touches_[i].id, kQVTouchCancel, int16_t(std::lround(touches_[i].x)),
                    int16_t(std::lround(touches_[i].y)));
    }
}

bool QVWidgetEventManager::GetTouchId(int32_t& r_number) const {
    if (current_touch_ == 0) return false;
    for (uint32_t i = 0; i < touch_count_; ++i)
        if (touches_[i].active && touches_[i].id == current_touch_) {
            r_number = touches_[i].number;
            return true;
        }
    return false;
}

bool QVWidgetEventManager::GetTouchPosition(int32_t number, int16_t& r_x, int16_t& r_y) const {
    const TouchRecord* touch = FindTouchByNumber(number);
    if (touch == nullptr) return false;
    r_x = int16_t(std::trunc(touch->x));
    r_y = int16_t(std::trunc(touch->y));
    return true;
}

// r_ids is written only on success, and the caller then owns the list. On failure the partial list
// is released and r_ids keeps its value.
bool QVWidgetEventManager::CopyTouchIds(QVProperListRef& r_ids) const {
    QVProperListRef ids = nullptr;
    if (!QVProperListCreateMutable(ids)) return false;
    // Records are taken again once freed, so the numbers are sorted as they are gathered.
    for (uint32_t i = 0; i < touch_count_; ++i) {
        if (!touches_[i].active) continue;
        uint32_t at = QVProperListGetLength(ids);
        // Steps back past larger numbers to find the place. If touch 1 ends while 2 is down, the
        // next touch takes its record as number 3; the table then reads 3, 2, and 2 is inserted
        // before 3.
        while (at > 0) {
            auto element = static_cast<QVNumberRef>(QVProperListFetchElementAtIndex(ids, at - 1));
            double before = QVNumberFetchAsReal(element);
            if (before < touches_[i].number) break;
            --at;
        }
        QVNumberRef number = nullptr;
        bool added = QVNumberCreateWithInteger(touches_[i].number, number) &&
                     QVProperListInsertElement(ids, number, at);
        if (number != nullptr) QVValueRelease(number);
        if (!added) {
            QVValueRelease(ids);
            return false;
        }
    }
    r_ids = ids;
    return true;
}
