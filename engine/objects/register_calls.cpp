// The object model's entries in the tables of upward calls.
#include "engine/objects/register_calls.h"

#include "engine/objects/engine_exports.h"

#include "engine/exec/files.h"
#include "engine/images/clipboard_dib.h"
#include "engine/images/context.h"
#include "engine/objects/button_base.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/interface_properties.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/platform_clients.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/native_layer.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "engine/platform/window_input.h"
#include "engine/script/exec_context.h"
#include "engine/script/file_urls.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/property.h"
#include "engine/script/statement.h"
#include "engine/vm/machine_hosts.h"
#include "engine/vm/widget_value.h"
#include "foundation/proper_list.h"

namespace {

// Readers and kill wait in the display, so events and timed messages are served meanwhile.
bool DisplayWait(double seconds) {
    if (gQVDisplay == nullptr) {
        QVSystemSleep(seconds);
        return QVExecAbortRequested();
    }
    return gQVDisplay->Wait(seconds, true, false) || QVExecAbortRequested();
}

QVObjectHandle* GetHandle(QVObject* object) {
    return object->GetHandle();
}

// A root widget shows in its control's rectangle, with its disabled flag and font.
// A root widget's host control: its rectangle, disabled flag and font.
class WidgetHost final : public QVWidgetHost {
public:
    QVWidgetFrame GetFrame(QVObject* control) override {
        const QVRectangle& rect = control->GetRect();
        return {float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    }
    bool IsDisabled(QVObject* control) override {
        return (control->GetFlags() & kQVObjectFlagDisabled) != 0;
    }
    bool GetFont(QVObject* control, QVFont*& r_font) override {
        r_font = control->GetFont();
        return r_font != nullptr;
    }
};

constinit WidgetHost sWidgetHost;

// The font layer draws and measures ranges of text for the drawing contexts below it.
class ContextFonts final : public QVContextFonts {
public:
    void DrawTextSubstring(QVGContextRef context, float x, float y, QVStringRef text,
                           uint32_t start, uint32_t length, const QVFont* font, bool right_to_left,
                           bool breaking) override {
        QVFontDrawTextSubstring(context, x, y, text, QVRange{start, length}, font, right_to_left,
                                breaking);
    }
    int32_t MeasureTextSubstring(const QVFont* font, QVStringRef text, uint32_t start,
                                 uint32_t length, const QVGAffineTransform& transform) override {
        return int32_t(QVFontMeasureTextSubstring(font, text, QVRange{start, length}, transform));
    }
    float GetAscent(const QVFont* font) override { return QVFontGetAscent(font); }
    float GetDescent(const QVFont* font) override { return QVFontGetDescent(font); }
};

constinit ContextFonts sContextFonts;

void RetainHandle(QVObjectHandle* handle) {
    handle->Retain();
}

void ReleaseHandle(QVObjectHandle* handle) {
    handle->Release();
}

QVObject* GetObject(QVObjectHandle* handle) {
    return handle->Get();
}

void RunTimer(QVObject* object, QVNameRef message, QVParameter* parameters) {
    QVExecutionGlobals saved;
    saved.Save();
    QVExecutionGlobalsReset(false);
    object->Timer(message, parameters);
    saved.Restore();
}

// A script's message with more than two values holds them in one proper list.
void DeliverValues(QVObject* object, QVNameRef message, QVProperListRef values) {
    QVParameterList parameters;
    uintptr_t position = 0;
    QVValueRef element;
    while (QVProperListIterate(values, position, element))
        if (!parameters.AddValue(element)) return;
    RunTimer(object, message, parameters.Get());
}

// A timed message's parameters become the parameters of the object's Timer, which runs with
// the execution globals of a fresh top-level run.
void Deliver(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second) {
    if (first != nullptr && second == nullptr &&
        QVValueGetTypeCode(first) == kQVValueTypeCodeProperList) {
        DeliverValues(object, message, static_cast<QVProperListRef>(first));
        return;
    }
    QVParameter second_parameter;
    QVParameter first_parameter;
    QVParameter* parameters = nullptr;
    if (second != nullptr) {
        second_parameter.SetValueRef(second);
        first_parameter.next = &second_parameter;
    }
    if (first != nullptr || second != nullptr) {
        first_parameter.SetValueRef(first != nullptr ? first : kQVNull);
        parameters = &first_parameter;
    }
    RunTimer(object, message, parameters);
}

bool CopyLongId(QVObject* object, QVStringRef& r_id) {
    return object->FormatNameOrId(kQVNameFormLongId, r_id);
}

bool FormatNumber(QVExecContext* context, double number, QVStringRef& r_text) {
    if (context != nullptr) return context->FormatReal(number, r_text);
    QVExecContext plain;
    return plain.FormatReal(number, r_text);
}

uint32_t SendMessage(QVObject* object, QVNameRef message, QVValueRef value) {
    QVParameter parameter;
    if (value != nullptr) parameter.SetValueRef(value);
    return object->HandleMessage(kQVHandlerKindMessage, message,
                                 value != nullptr ? &parameter : nullptr, object);
}

bool MessagesLocked() {
    return gQVLockMessages;
}

bool IsStack(QVObject* object) {
    return object->GetType() < kQVObjectKindGroup;
}

QVRectangle GetRect(QVObject* object) {
    return object->GetRect();
}

// A stack's own SetRect takes its window along.
void ApplyRect(QVObject* object, const QVRectangle& rectangle) {
    object->ApplyRect(rectangle);
}

void RunDeferredRedraw() {
    if ((QVEnginePendingActions & kQVEngineActionRedraw) != 0)
        QVEngineRunDeferredActions(kQVEngineActionRedraw);
}

// The object's stack, held while the action runs; none answers the empty value.
template <typename T, typename F>
T WithStack(QVObject* object, T none, F action) {
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    T answer = stack != nullptr ? action(stack) : none;
    if (handle != nullptr) handle->Release();
    return answer;
}

class NativeLayerClient final : public QVNativeLayerClient {
public:
    uint32_t GetEffectiveTool(QVObject* object) override {
        QVObjectHandle* handle = object->GetStackHandle();
        QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
        uint32_t tool = QVStackEffectiveTool(stack, object);
        if (handle != nullptr) handle->Release();
        return tool;
    }
    void Redraw(QVObject* object) override { object->RedrawAllIfControl(); }
    void* GetStackWindow(QVObject* object) override {
        return WithStack<void*>(object, nullptr, [](QVObject* stack) {
            return gQVPlatformClients.window_input->StackWindow(stack);
        });
    }
    QVRectangle StackToDevice(QVObject* object, const QVRectangle& rectangle) override {
        return WithStack<QVRectangle>(object, rectangle, [&](QVObject* stack) {
            return QVRectApplyAffineTransform(rectangle, QVStackDeviceTransform(stack));
        });
    }
    QVNativeLayer* GetLayerBelow(QVObject* object) override {
        QVObject* below = object->FindPreviousNativeLayerObject();
        return below != nullptr ? below->GetNativeLayer() : nullptr;
    }
};

constinit NativeLayerClient sNativeLayerClient;
constinit QVObjectsEngineClient sEngineClient;
constinit QVObjectsDisplayClient sDisplayClient;

}  // namespace

namespace {

bool TakeClick(uint16_t button) {
    return QVEventQueueTakeClick(button);
}

void ResetStackCursors() {
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->ResetCursors();
}

}  // namespace

QVObjectHandle* QVObjectsDisplayClient::HandleOf(QVObject* object) {
    return GetHandle(object);
}

void QVObjectsDisplayClient::Retain(QVObjectHandle* handle) {
    RetainHandle(handle);
}

void QVObjectsDisplayClient::Release(QVObjectHandle* handle) {
    ReleaseHandle(handle);
}

QVObject* QVObjectsDisplayClient::ObjectOf(QVObjectHandle* handle) {
    return GetObject(handle);
}

void QVObjectsDisplayClient::Deliver(QVObject* object, QVNameRef message, QVValueRef first,
                                     QVValueRef second) {
    ::Deliver(object, message, first, second);
}

void QVObjectsDisplayClient::PushDeletionPool(bool enabled) {
    QVDeletionPoolPush(enabled);
}

void QVObjectsDisplayClient::PopDeletionPool(bool enabled) {
    QVDeletionPoolPop(enabled);
}

bool QVObjectsDisplayClient::CopyLongId(QVObject* object, QVStringRef& r_id) {
    return ::CopyLongId(object, r_id);
}

bool QVObjectsDisplayClient::FormatNumber(QVExecContext* context, double number,
                                          QVStringRef& r_text) {
    return ::FormatNumber(context, number, r_text);
}

uint32_t QVObjectsDisplayClient::Send(QVObject* object, QVNameRef message, QVValueRef value) {
    return SendMessage(object, message, value);
}

QVObject* QVObjectsDisplayClient::GetCurrentCard() {
    return QVDefaultStackCurrentCard();
}

bool QVObjectsDisplayClient::MessagesLocked() {
    return ::MessagesLocked();
}

bool QVObjectsDisplayClient::DispatchNextEvent() {
    return QVEventQueueDispatchNext();
}

bool QVObjectsDisplayClient::IsStack(QVObject* object) {
    return ::IsStack(object);
}

QVRectangle QVObjectsDisplayClient::GetRect(QVObject* object) {
    return ::GetRect(object);
}

void QVObjectsDisplayClient::ApplyRect(QVObject* object, const QVRectangle& rectangle) {
    ::ApplyRect(object, rectangle);
}

void QVObjectsDisplayClient::RunDeferredRedraw() {
    ::RunDeferredRedraw();
}

namespace {

// The menu of the number (from 1) among the group's children, at any depth; none.
QVButtonBase* FindMenu(QVGroupBase& group, uint32_t number) {
    QVControl* head = group.GetControls();
    if (head == nullptr || number == 0) return nullptr;
    uint32_t counter = number - 1;
    QVControl* child = head;
    do {
        if (QVControl* found = child->FindByNumber(kQVObjectKindMenu, counter))
            return QVAsButton(found);
        child = static_cast<QVControl*>(child->next);
    } while (child != head);
    return nullptr;
}

}  // namespace

void QVObjectsDisplayClient::UpdateMenubar() {
    QVObject* current = gQVMenubar != nullptr ? gQVMenubar->Get() : nullptr;
    // The default menubar follows the current one once its own group is gone.
    if (current != nullptr && (gQVDefaultMenubar == nullptr || gQVDefaultMenubar->Get() == nullptr))
        QVObjectHandleAssign(gQVDefaultMenubar, current);
    QVObject* group = current != nullptr             ? current
                      : gQVDefaultMenubar != nullptr ? gQVDefaultMenubar->Get()
                                                     : nullptr;
    QVGroupBase* menubar = QVAsGroup(group);
    if (menubar == nullptr) return;
    QVHeldObjectHandle held(group->GetHandle());
    // Each menu, from the first, gets its menu stack ready for the platform's bar.
    for (uint32_t number = 1; held.IsLive(); ++number) {
        QVButtonBase* menu = FindMenu(*menubar, number);
        if (menu == nullptr) break;
        (void)menu->EnsureMenu(false);  // a menu without items shows none
    }
}

bool QVObjectsDisplayClient::TakeClick(uint16_t button) {
    return ::TakeClick(button);
}

void QVObjectsDisplayClient::ResetStackCursors() {
    ::ResetStackCursors();
}

void QVObjectsEngineClient::SetResult(const char* text) {
    QVFileUrlsSetResultText(text);
}

// A notification (the shell's reader ending) ends the slice at once.
bool QVObjectsEngineClient::ShellWait(double seconds) {
    if (gQVDisplay == nullptr) {
        QVSystemSleep(0.01);
        QVNotifyDispatch(false);
        return QVExecAbortRequested();
    }
    return gQVDisplay->Wait(seconds, true, true) || QVExecAbortRequested();
}

extern "C" {

void QVObjectsRegisterCalls(void) {
    QVObjectsRegisterScriptAccess();
    QVObjectsRegisterIntrospection();
    QVObjectsRegisterExtensionCalls();
    QVObjectsRegisterEngineLoop();
    QVObjectsRegisterExternalHost();
    QVObjectsRegisterWindowInputCalls();
    QVObjectsRegisterInterfaceProperties();
    gQVExecWait = DisplayWait;
    gQVPlatformClients.engine = &sEngineClient;
    gQVMachineHosts.widget = &sWidgetHost;
    gQVPlatformClients.display = &sDisplayClient;
    gQVPlatformClients.native_layer = &sNativeLayerClient;
    gQVClipboardConverters.images = QVImageClipboardConverter();
    gQVContextFonts = &sContextFonts;
}

}  // extern "C"
