// The widget event manager: one per engine, it tracks the mouse and the clicks for the widgets.
#pragma once

#include <cstdint>

class QVObject;

class QVWidgetEventManager {
public:
    // The last mouse and click positions lie where no press can be near them; the
    // double-click interval and distance are copied from the global properties.
    QVWidgetEventManager();

    // A widget control opened (or was given its root widget while open): its root widget opens
    // and, outside the browse tool, is told the tool.
    void WidgetOpened(QVObject* widget);
    // A widget control closed for the last time: its tree closes.
    void WidgetClosed(QVObject* widget);

    float GetLastMouseX() const { return last_mouse_x_; }
    float GetLastMouseY() const { return last_mouse_y_; }
    float GetLastClickX() const { return last_click_x_; }
    float GetLastClickY() const { return last_click_y_; }
    uint32_t GetDoubleClickInterval() const { return double_click_interval_; }
    float GetDoubleClickDistance() const { return double_click_distance_; }
    uint32_t GetClickCount() const { return click_count_; }

private:
    float last_mouse_x_;
    float last_mouse_y_;
    float last_click_x_;
    float last_click_y_;
    uint32_t last_click_time_ = 0;
    uint32_t click_count_ = 0;
    uint32_t click_button_ = 0;
    uint32_t buttons_pressed_ = 0;
    QVObject* widget_under_mouse_ = nullptr;
    QVObject* widget_holding_mouse_ = nullptr;
    QVObject* widget_running_ = nullptr;
    uint8_t flags_ = 0;
    void* touches_ = nullptr;
    uint32_t double_click_interval_;
    float double_click_distance_;
};

extern "C" {

extern QVWidgetEventManager* gQVWidgetEventManager;

}  // extern "C"
