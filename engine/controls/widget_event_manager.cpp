// The widget event manager, so far without widgets.
#include "engine/controls/widget_event_manager.h"

#include <cfloat>

#include "engine/objects/event_queue.h"

extern "C" {
QVWidgetEventManager* gQVWidgetEventManager = nullptr;
}

QVWidgetEventManager::QVWidgetEventManager()
    : last_mouse_x_(FLT_MIN),
      last_mouse_y_(FLT_MAX),
      last_click_x_(FLT_MIN),
      last_click_y_(FLT_MAX),
      double_click_interval_(gQVDoubleClickInterval),
      double_click_distance_(float(gQVDoubleClickDelta)) {}

void QVWidgetEventManager::WidgetOpened(QVObject*) {
    // STAND-IN(widgets): no control has a root widget until widgets exist.
}
