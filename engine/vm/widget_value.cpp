#include "engine/vm/widget_value.h"

#include <new>
#include <type_traits>

#include "engine/script/object_handle.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "vm/script.h"

namespace {

QVWidgetImplementation* Payload(QVValueRef value) {
    return static_cast<QVWidgetImplementation*>(QVValueGetCustomPayload(value));
}

// ---- The root form: the widget of a widget control ----

const QVRootWidgetImplementation* Root(const QVWidgetImplementation* widget) {
    return static_cast<const QVRootWidgetImplementation*>(widget);
}

void RootDestroy(QVWidgetImplementation* widget) {
    auto root = static_cast<QVRootWidgetImplementation*>(widget);
    if (root->host != nullptr) root->host->Release();
    root->~QVRootWidgetImplementation();
}

bool RootIsRoot(const QVWidgetImplementation*) {
    return true;
}

QVObject* RootHost(const QVWidgetImplementation* widget) {
    return Root(widget)->host != nullptr ? Root(widget)->host->Get() : nullptr;
}

QVValueRef RootOwner(const QVWidgetImplementation*) {
    return nullptr;
}

QVWidgetFrame RootFrame(const QVWidgetImplementation* widget) {
    QVObject* host = RootHost(widget);
    if (host == nullptr || gQVMachineHosts.widget == nullptr) return {0, 0, 0, 0};
    return gQVMachineHosts.widget->GetFrame(host);
}

bool RootDisabled(const QVWidgetImplementation* widget) {
    QVObject* host = RootHost(widget);
    return host != nullptr && gQVMachineHosts.widget != nullptr &&
           gQVMachineHosts.widget->IsDisabled(host);
}

bool RootFont(const QVWidgetImplementation* widget, QVFont*& r_font) {
    QVObject* host = RootHost(widget);
    return host != nullptr && gQVMachineHosts.widget != nullptr &&
           gQVMachineHosts.widget->GetFont(host, r_font);
}

const QVWidgetCallbacks kRootCallbacks = {RootDestroy, RootIsRoot,   RootHost, RootOwner,
                                          RootFrame,   RootDisabled, RootFont};

// ---- The child form: a widget placed inside another ----

const QVChildWidgetImplementation* Child(const QVWidgetImplementation* widget) {
    return static_cast<const QVChildWidgetImplementation*>(widget);
}

void ChildDestroy(QVWidgetImplementation* widget) {
    static_cast<QVChildWidgetImplementation*>(widget)->~QVChildWidgetImplementation();
}

bool ChildIsRoot(const QVWidgetImplementation*) {
    return false;
}

QVObject* ChildHost(const QVWidgetImplementation* widget) {
    QVValueRef owner = Child(widget)->owner;
    return owner != nullptr ? QVWidgetGetHost(owner) : nullptr;
}

QVValueRef ChildOwner(const QVWidgetImplementation* widget) {
    return Child(widget)->owner;
}

QVWidgetFrame ChildFrame(const QVWidgetImplementation* widget) {
    return Child(widget)->frame;
}

bool ChildDisabled(const QVWidgetImplementation* widget) {
    return (Child(widget)->child_flags & 1) != 0;
}

bool ChildFont(const QVWidgetImplementation*, QVFont*&) {
    return false;
}

const QVWidgetCallbacks kChildCallbacks = {ChildDestroy, ChildIsRoot,   ChildHost, ChildOwner,
                                           ChildFrame,   ChildDisabled, ChildFont};

// ---- The custom type ----

void DestroyWidget(QVValueRef value) {
    QVWidgetImplementation* widget = Payload(value);
    widget->Destroy();
    widget->callbacks->destroy(widget);
}

bool CopyWidget(QVValueRef value, bool release, QVValueRef& r_copy) {
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

bool EqualWidgets(QVValueRef left, QVValueRef right) {
    return left == right;
}

uint32_t HashWidget(QVValueRef value) {
    return QVHashPointer(value);
}

bool DescribeWidget(QVValueRef, QVStringRef& r_description) {
    return QVStringCreateWithCString("<widget>", r_description);
}

const QVValueCustomCallbacks kWidgetTypeCallbacks = {
    0, DestroyWidget, CopyWidget, EqualWidgets, HashWidget, DescribeWidget, nullptr, nullptr};

// Makes the value with the form built in its payload, then binds it; on failure the release
// gives back what the form holds.
template <typename Form>
bool CreateWidget(QVNameRef kind, const QVWidgetCallbacks& callbacks, QVObject* host,
                  QVValueRef& r_widget) {
    if (kQVWidgetTypeInfo == nullptr)
        return QVErrorThrowGenericWithMessage(QVSTR("widgets are not available"), nullptr);
    QVValueRef value;
    if (!QVValueCreateCustom(kQVWidgetTypeInfo, sizeof(Form), value)) return false;
    auto form = new (QVValueGetCustomPayload(value)) Form;
    form->callbacks = &callbacks;
    if constexpr (std::is_same_v<Form, QVRootWidgetImplementation>)
        QVObjectHandle::AssignFromObject(form->host, host);
    if (!form->Create(kind, value)) {
        QVValueRelease(value);
        return false;
    }
    r_widget = value;
    return true;
}

}  // namespace

bool QVWidgetImplementation::Create(QVNameRef kind, QVValueRef self) {
    QVScriptModule* module;
    if (!QVScriptLookupModule(kind, module))
        return QVErrorThrowGenericWithMessage(QVSTR("unknown module '%{module}'"), "module", kind,
                                              nullptr);
    if (!QVScriptEnsureModuleIsUsable(module)) return false;
    QVScriptInstance* instance = nullptr;
    if (!QVScriptCreateInstanceOfModule(module, instance)) {
        // A module that is not usable answers false without saying why.
        if (!QVErrorIsPending())
            QVErrorThrowGenericWithMessage(QVSTR("unknown module '%{module}'"), "module", kind,
                                           nullptr);
        return false;
    }
    // Not retained: the instance lives inside the value, so the hooks find the value by it.
    QVScriptSetHostPtrOfInstance(instance, self);
    module_instance = instance;
    if (!QVWidgetCallPlainKeepingError(self, QVNAME("OnCreate"), nullptr, 0, nullptr)) {
        module_instance = nullptr;
        QVScriptReleaseInstance(instance);
        return false;
    }
    return true;
}

void QVWidgetImplementation::Destroy() {
    auto instance = static_cast<QVScriptInstance*>(module_instance);
    if (instance == nullptr) return;
    flags = 0;
    if (children != nullptr) {
        for (uint32_t i = 0; i < QVProperListGetLength(children); ++i) {
            auto child = static_cast<QVChildWidgetImplementation*>(
                QVWidgetGetImplementation(QVProperListFetchElementAtIndex(children, i)));
            child->owner = nullptr;
        }
        QVValueRelease(children);
        children = nullptr;
    }
    // Its errors go nowhere: nobody asked for the destruction.
    QVEngineScriptAccessBlockCount += 1;
    bool done =
        QVScriptCallHandlerOfInstanceIfFound(instance, QVNAME("OnDestroy"), nullptr, 0, nullptr);
    QVEngineScriptAccessBlockCount -= 1;
    if (!done) QVErrorReset();
    module_instance = nullptr;
    QVScriptSetHostPtrOfInstance(instance, nullptr);
    QVScriptReleaseInstance(instance);
    if (annotations != nullptr) QVValueRelease(annotations);
    annotations = nullptr;
}

namespace {

// The widget whose handler runs, so the machine's widget operations know which one they act on.
void* EnterWidget(QVScriptInstance*, void* host, QVValueRef*, uint32_t) {
    QVValueRef previous = gQVCurrentWidget;
    gQVCurrentWidget = static_cast<QVValueRef>(host);
    QVObject* control = gQVCurrentWidget != nullptr ? QVWidgetGetHost(gQVCurrentWidget) : nullptr;
    if (control != nullptr && gQVWidgetControlHost != nullptr)
        gQVWidgetControlHost->BeginUse(control);
    return previous;
}

void LeaveWidget(QVScriptInstance*, void* host, void* token) {
    QVValueRef widget = static_cast<QVValueRef>(host);
    QVObject* control = widget != nullptr ? QVWidgetGetHost(widget) : nullptr;
    if (control != nullptr && gQVWidgetControlHost != nullptr)
        gQVWidgetControlHost->EndUse(control);
    gQVCurrentWidget = static_cast<QVValueRef>(token);
}

}  // namespace

QVWidgetControlHost* gQVWidgetControlHost = nullptr;

extern "C" {

QVValueRef gQVCurrentWidget = nullptr;

void QVWidgetInstallCallHooks(void) {
    QVScriptSetWidgetCallbacks(EnterWidget, LeaveWidget);
}

bool QVWidgetCallPlainKeepingError(QVValueRef widget, QVNameRef handler, QVValueRef* x_arguments,
                                   uint32_t count, QVValueRef* r_result) {
    auto instance = static_cast<QVScriptInstance*>(Payload(widget)->module_instance);
    if (instance == nullptr) {
        if (r_result != nullptr) *r_result = QVValueRetain(kQVNull);
        return true;
    }
    QVEngineScriptAccessBlockCount += 1;
    bool done =
        QVScriptCallHandlerOfInstanceIfFound(instance, handler, x_arguments, count, r_result);
    QVEngineScriptAccessBlockCount -= 1;
    return done;
}

QVTypeInfoRef kQVWidgetTypeInfo = nullptr;

bool QVWidgetTypeInfoInitialize(void) {
    if (kQVWidgetTypeInfo != nullptr) return true;
    QVNameRef name = QVNAME("com.tessaly.widget.Widget");
    return name != nullptr && QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo,
                                                          &kWidgetTypeCallbacks, kQVWidgetTypeInfo);
}

void QVWidgetTypeInfoFinalize(void) {
    if (kQVWidgetTypeInfo != nullptr) QVValueRelease(kQVWidgetTypeInfo);
    kQVWidgetTypeInfo = nullptr;
}

bool QVWidgetCreateRoot(QVObject* host, QVNameRef kind, QVValueRef& r_widget) {
    return CreateWidget<QVRootWidgetImplementation>(kind, kRootCallbacks, host, r_widget);
}

bool QVWidgetCreateChild(QVNameRef kind, QVValueRef& r_widget) {
    return CreateWidget<QVChildWidgetImplementation>(kind, kChildCallbacks, nullptr, r_widget);
}

QVWidgetImplementation* QVWidgetGetImplementation(QVValueRef widget) {
    return Payload(widget);
}

bool QVWidgetIsRoot(QVValueRef widget) {
    return Payload(widget)->callbacks->is_root(Payload(widget));
}

QVObject* QVWidgetGetHost(QVValueRef widget) {
    return Payload(widget)->callbacks->host(Payload(widget));
}

QVValueRef QVWidgetGetOwner(QVValueRef widget) {
    return Payload(widget)->callbacks->owner(Payload(widget));
}

QVWidgetFrame QVWidgetGetFrame(QVValueRef widget) {
    return Payload(widget)->callbacks->frame(Payload(widget));
}

bool QVWidgetIsDisabled(QVValueRef widget) {
    return Payload(widget)->callbacks->disabled(Payload(widget));
}

bool QVWidgetGetFont(QVValueRef widget, QVFont*& r_font) {
    return Payload(widget)->callbacks->font(Payload(widget), r_font);
}

}  // extern "C"
