// Widget values: the custom values that hold a widget's implementation, either the root widget
// of a widget control (with the control's handle) or a child placed inside another widget
// (with its frame and owner). The implementation lives in the value's payload.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/typeinfo.h"
#include "foundation/value.h"

class QVFont;
class QVObject;
class QVObjectHandle;
class QVWidgetImplementation;

enum : uint8_t {
    // A timer message waits in the display's queue.
    kQVWidgetFlagTimerPending = 0x1,
    // A timer fell due outside the browse tool; it comes again when browse does.
    kQVWidgetFlagTimerDeferred = 0x2,
};

// What widget values ask of the widget control, which sits above them: installed by the
// controls as they register.
class QVWidgetControlHost {
public:
    virtual ~QVWidgetControlHost() = default;
    // The control's script use count, raised while one of its widgets' handlers runs.
    virtual void BeginUse(QVObject* control) = 0;
    virtual void EndUse(QVObject* control) = 0;
    // A child widget's post: its owner's handler runs at once with the list's elements, the
    // child the event target meanwhile. False when it failed (reported against the host).
    [[nodiscard]] virtual bool CallOwnerHandler(QVValueRef child, QVNameRef handler,
                                                QVProperListRef arguments) = 0;
};

extern QVWidgetControlHost* gQVWidgetControlHost;

struct QVWidgetFrame {
    float x, y, width, height;
};

// The seven operations of a form, in slot order.
struct QVWidgetCallbacks {
    // The destructor only: the storage is the value's.
    void (*destroy)(QVWidgetImplementation* widget);
    bool (*is_root)(const QVWidgetImplementation* widget);
    QVObject* (*host)(const QVWidgetImplementation* widget);
    // The owning widget value, not retained; none for a root.
    QVValueRef (*owner)(const QVWidgetImplementation* widget);
    QVWidgetFrame (*frame)(const QVWidgetImplementation* widget);
    bool (*disabled)(const QVWidgetImplementation* widget);
    bool (*font)(const QVWidgetImplementation* widget, QVFont*& r_font);
};

class QVWidgetImplementation {
public:
    // Binds a new implementation to the loaded module of that name; false with the error
    // pending (the implementation keeps no instance then).
    [[nodiscard]] bool Create(QVNameRef kind, QVValueRef self);
    // Gives back what a bound implementation holds; nothing without a module instance.
    void Destroy();

    const QVWidgetCallbacks* callbacks = nullptr;
    void* module_instance = nullptr;
    QVProperListRef children = nullptr;
    QVArrayRef annotations = nullptr;
    // kQVWidgetFlagTimerPending, kQVWidgetFlagTimerDeferred.
    uint8_t flags = 0;
};

class QVRootWidgetImplementation : public QVWidgetImplementation {
public:
    QVObjectHandle* host = nullptr;
};

class QVChildWidgetImplementation : public QVWidgetImplementation {
public:
    QVWidgetFrame frame = {0, 0, 0, 0};
    // Not counted: the owner's teardown clears it.
    QVValueRef owner = nullptr;
    // Bit 0 disabled.
    uint8_t child_flags = 0;
};

extern "C" {

// The widget whose handler runs now; none outside widget handlers.
extern QVValueRef gQVCurrentWidget;

// The machine tells the widgets of every call into a widget module's instance.
void QVWidgetInstallCallHooks(void);
// Calls the handler (none defined: done, with null) without access to script objects; the
// error stays pending on failure.
[[nodiscard]] bool QVWidgetCallPlainKeepingError(QVValueRef widget, QVNameRef handler,
                                                 QVValueRef* x_arguments, uint32_t count,
                                                 QVValueRef* r_result);

// "com.tessaly.widget.Widget", made with the extensions' value types.
extern QVTypeInfoRef kQVWidgetTypeInfo;

[[nodiscard]] bool QVWidgetTypeInfoInitialize(void);
void QVWidgetTypeInfoFinalize(void);

// A new widget bound to the module named by the kind; the root one shows in the host control.
// False with the error pending and the out argument untouched.
[[nodiscard]] bool QVWidgetCreateRoot(QVObject* host, QVNameRef kind, QVValueRef& r_widget);
[[nodiscard]] bool QVWidgetCreateChild(QVNameRef kind, QVValueRef& r_widget);

// The implementation in a widget value's payload.
QVWidgetImplementation* QVWidgetGetImplementation(QVValueRef widget);
[[nodiscard]] bool QVWidgetIsRoot(QVValueRef widget);
QVObject* QVWidgetGetHost(QVValueRef widget);
QVValueRef QVWidgetGetOwner(QVValueRef widget);
QVWidgetFrame QVWidgetGetFrame(QVValueRef widget);
[[nodiscard]] bool QVWidgetIsDisabled(QVValueRef widget);
[[nodiscard]] bool QVWidgetGetFont(QVValueRef widget, QVFont*& r_font);

}  // extern "C"
