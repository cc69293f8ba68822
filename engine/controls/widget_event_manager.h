// The widget event manager: one per engine, it routes the pointer, the wheel and touches of every
// widget control to the widgets under them, tracking the widget the pointer is over, the one
// pressed, the clicks and the touches, and calls their handlers, each event going on to the
// owners of the widget it reached.
#pragma once

#include <cstdint>

#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/value.h"
#include "graphics/library.h"

class QVObject;

// One step of a dispatch: the call on one widget of the walk from a widget to its root.
class QVWidgetEvent {
public:
    virtual ~QVWidgetEvent() = default;
    // False when the call failed; r_pass says whether the event goes on to the owner.
    [[nodiscard]] virtual bool Call(QVValueRef widget, bool& r_pass) = 0;
};

// The event as a hosted call of a handler of that name: passed on by a module without it, or
// by a handler answering true.
class QVWidgetHandlerEvent : public QVWidgetEvent {
public:
    QVWidgetHandlerEvent(QVNameRef handler, QVValueRef* arguments = nullptr, uint32_t count = 0)
        : handler_(handler), arguments_(arguments), count_(count) {}
    [[nodiscard]] bool Call(QVValueRef widget, bool& r_pass) override;

private:
    QVNameRef handler_;
    QVValueRef* arguments_;
    uint32_t count_;
};

enum QVTouchPhase : uint32_t {
    kQVTouchBegin = 0,
    kQVTouchMove = 1,
    kQVTouchEnd = 2,
    kQVTouchCancel = 3,
};

class QVWidgetEventManager {
public:
    // The mouse and click positions lie where no press can be near them; the double-click
    // interval and distance are copied from the global properties.
    QVWidgetEventManager();
    ~QVWidgetEventManager();
    QVWidgetEventManager(const QVWidgetEventManager&) = delete;
    QVWidgetEventManager& operator=(const QVWidgetEventManager&) = delete;

    // A widget control opened (or was given its root widget while open): its root widget opens
    // and, outside the browse tool, is told the tool.
    void WidgetOpened(QVObject* control);
    // A widget control closed for the last time: its press is cancelled, the pointer leaves its
    // widgets, its touches are cancelled and its tree closes.
    void WidgetClosed(QVObject* control);
    // A child was placed or taken out: the widget under the pointer is found again, and a press
    // or touches inside a removed child are cancelled.
    void WidgetPlaced(QVValueRef child);
    void WidgetUnplaced(QVValueRef child);

    // The control's events, in card coordinates; each answers whether it was handled.
    bool MouseMove(QVObject* control, int16_t x, int16_t y);
    bool MouseDown(QVObject* control, uint16_t button);
    bool MouseUp(QVObject* control, uint16_t button, bool released_outside);
    bool DoubleDown(QVObject* control, uint16_t button);
    bool DoubleUp(QVObject* control, uint16_t button);
    // The wheel keys go to the widget under the pointer; never handled, so the control's own
    // key handling follows.
    bool KeyDown(QVObject* control, QVStringRef text, uint32_t key);
    void LoseMouseFocus(QVObject* control);
    // The control when one of its widgets lies under the point, else none.
    QVObject* FindControlAt(QVObject* control, int16_t x, int16_t y);
    // Phase kQVTouchBegin … kQVTouchCancel of the platform's touch id.
    bool Touch(QVObject* control, int32_t id, uint32_t phase, int16_t x, int16_t y);
    // Every active touch ends as cancelled when the touch target is the widget or lies inside.
    void CancelTouches(QVValueRef widget);
    // The root widget paints its tree.
    [[nodiscard]] bool Paint(QVObject* control, QVGContextRef graphics);

    // The walk from the widget through its owners: until one does not pass the event on, or to
    // the root whatever they answer. During each call the target is the widget the event came
    // up from (none for the first). False when a call failed.
    [[nodiscard]] bool DispatchUntilHandled(QVValueRef widget, QVWidgetEvent& event);
    [[nodiscard]] bool DispatchToAll(QVValueRef widget, QVWidgetEvent& event);

    // What the widget module reads while a handler runs.
    void GetMousePosition(float& r_x, float& r_y) const {
        r_x = mouse_x_;
        r_y = mouse_y_;
    }
    void GetClickPosition(float& r_x, float& r_y) const {
        r_x = click_x_;
        r_y = click_y_;
    }
    uint32_t GetClickButton() const { return click_button_; }
    uint32_t GetClickCount() const { return click_count_; }
    uint32_t GetNumberOfTouches() const { return active_touches_; }
    // The number of the touch being dispatched; false outside a touch dispatch.
    [[nodiscard]] bool GetTouchId(int32_t& r_number) const;
    // The position of the active touch of that number, truncated toward zero.
    [[nodiscard]] bool GetTouchPosition(int32_t number, int16_t& r_x, int16_t& r_y) const;
    // The numbers of the active touches as number values, ascending (a new list).
    [[nodiscard]] bool CopyTouchIds(QVProperListRef& r_ids) const;
    QVValueRef GetTarget() const { return target_; }
    // The previous target.
    QVValueRef SetTarget(QVValueRef target) {
        QVValueRef previous = target_;
        target_ = target;
        return previous;
    }
    QVValueRef GetMouseOverWidget() const { return mouse_over_; }
    QVValueRef GetPressedWidget() const { return pressed_; }
    uint32_t GetPressedButtons() const { return pressed_buttons_; }

    float GetLastMouseX() const { return mouse_x_; }
    float GetLastMouseY() const { return mouse_y_; }
    float GetLastClickX() const { return click_x_; }
    float GetLastClickY() const { return click_y_; }
    uint32_t GetDoubleClickInterval() const { return double_click_interval_; }
    float GetDoubleClickDistance() const { return double_click_distance_; }

private:
    struct TouchRecord {
        bool active;
        int32_t id;
        int32_t number;
        float x, y;
    };

    bool Walk(QVValueRef widget, QVWidgetEvent& event, bool to_all);
    void MouseEnter(QVValueRef widget);
    void MouseLeave(QVValueRef widget);
    bool Press(QVValueRef widget, uint16_t button);
    bool Release(QVValueRef widget, uint16_t button);
    void CancelPress(QVValueRef widget);
    void SendToAll(QVValueRef widget, QVNameRef handler);
    void SendUntilHandled(QVValueRef widget, QVNameRef handler);
    // Whether the widget belongs to the control's tree.
    static bool BelongsTo(QVValueRef widget, QVObject* control);
    // The retained field takes the widget (retained) in place of what it held.
    static void Assign(QVValueRef& x_field, QVValueRef widget);
    TouchRecord* FindTouch(int32_t id);
    const TouchRecord* FindTouchByNumber(int32_t number) const;
    TouchRecord* AllocateTouch();
    void FreeTouch(TouchRecord& touch);

    float mouse_x_;
    float mouse_y_;
    float click_x_;
    float click_y_;
    uint32_t last_click_time_ = 0;
    uint32_t click_count_ = 0;
    uint32_t click_button_ = 0;
    uint32_t pressed_buttons_ = 0;
    QVValueRef mouse_over_ = nullptr;
    QVValueRef pressed_ = nullptr;
    // Not retained: it lives only while a dispatch runs.
    QVValueRef target_ = nullptr;
    uint32_t double_click_interval_;
    float double_click_distance_;
    TouchRecord* touches_ = nullptr;
    uint32_t touch_count_ = 0;
    uint32_t active_touches_ = 0;
    uint32_t touch_sequence_ = 0;
    QVValueRef touch_target_ = nullptr;
    int32_t current_touch_ = 0;
};

// Browse or help: the tools in which widgets take events.
bool QVWidgetTakesEvents(QVObject* object);

extern "C" {

extern QVWidgetEventManager* gQVWidgetEventManager;

}  // extern "C"
