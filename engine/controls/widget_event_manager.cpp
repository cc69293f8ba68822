// The widget event manager: it opens and closes the widget trees of controls; the mouse and
// touches do not reach widgets yet.
#include "engine/controls/widget_event_manager.h"

#include <cfloat>

#include "engine/controls/widget.h"
#include "engine/objects/event_queue.h"
#include "foundation/assert.h"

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

void QVWidgetEventManager::WidgetOpened(QVObject* widget) {
    QV_ASSERT(widget->GetType() == kQVObjectKindWidget);
    auto control = static_cast<QVWidget*>(widget);
    QVValueRef root = control->GetWidget();
    if (root == nullptr || !QVWidgetOpen(root)) return;
    uint32_t tool = control->GetTool();
    if (tool != 1) (void)QVWidgetToolChanged(root, tool);
}

void QVWidgetEventManager::WidgetClosed(QVObject* widget) {
    QV_ASSERT(widget->GetType() == kQVObjectKindWidget);
    QVValueRef root = static_cast<QVWidget*>(widget)->GetWidget();
    if (root != nullptr) (void)QVWidgetClose(root);
}
