#include "engine/controls/widget_popup.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/canvas/canvas.h"
#include "engine/controls/widget.h"
#include "engine/controls/widget_module.h"
#include "engine/images/context.h"
#include "engine/objects/card.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/platform/display.h"
#include "engine/script/debug_state.h"
#include "engine/script/object_handle.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// Mode of OpenInMode for a popup window.
constexpr uint32_t kModePopup = 8;
// The ink that clears to full transparency.
constexpr uint32_t kInkClear = 0;

// The popup widget stack whose loop runs, by handle: a script may delete it during the wait.
QVObjectHandle* sRunning = nullptr;

QVPopupWidgetStack* Running() {
    QVObject* stack = sRunning != nullptr ? sRunning->Get() : nullptr;
    return static_cast<QVPopupWidgetStack*>(stack);
}

bool ThrowNoCurrentWidget() {
    return QVErrorCreateAndThrow(kQVWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
}

int16_t Clamp16(float value) {
    if (!(value == value)) return 0;
    return int16_t(std::clamp(value, -32768.0f, 32767.0f));
}

bool HostStackShown(QVObject* host) {
    QVObjectHandle* handle = host->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (stack == nullptr || stack->GetOpenCount() == 0 || !stack->IsVisible(true)) return false;
    return host->IsVisible(true);
}

// Sets the named property on the control as the engine module would; the error stays pending.
bool SetProperty(QVValueRef object, QVNameRef key, QVValueRef value) {
    QVStringRef name = QVNameGetString(key);
    QVEngineExecSetPropertyOfScriptObject(value, name, object);
    return !QVErrorIsPending();
}

bool IsEmpty(QVValueRef value) {
    if (value == nullptr || QVValueGetTypeCode(value) == kQVValueTypeCodeNull) return true;
    return QVValueGetTypeCode(value) == kQVValueTypeCodeString &&
           QVStringGetLength(QVStringRef(value)) == 0;
}

bool ReadSize(QVValueRef object, QVWidget* control, uint32_t& r_width, uint32_t& r_height) {
    r_width = control->GetRect().width;
    r_height = control->GetRect().height;
    QVAutoValueRef size;
    QVEngineExecGetPropertyOfScriptObject(QVSTR("preferredSize"), object, &size.Out());
    if (QVErrorIsPending()) {
        // An unreadable size keeps the control's own.
        QVErrorRef error = nullptr;
        if (QVErrorCatch(error)) QVValueRelease(error);
        return true;
    }
    if (IsEmpty(size.Get())) return true;
    QVValueRef first = nullptr, second = nullptr;
    bool sized = QVValueGetTypeCode(size.Get()) == kQVValueTypeCodeArray &&
                 QVArrayGetCount(QVArrayRef(size.Get())) == 2 &&
                 QVArrayFetchValueAtIndex(QVArrayRef(size.Get()), 1, first) &&
                 QVArrayFetchValueAtIndex(QVArrayRef(size.Get()), 2, second) &&
                 QVValueGetTypeCode(first) == kQVValueTypeCodeNumber &&
                 QVValueGetTypeCode(second) == kQVValueTypeCodeNumber;
    if (!sized) return QVErrorCreateAndThrow(kQVWidgetSizeFormatErrorTypeInfo, nullptr) && false;
    r_width = uint32_t(std::max(0.0, QVNumberFetchAsReal(QVNumberRef(first))));
    r_height = uint32_t(std::max(0.0, QVNumberFetchAsReal(QVNumberRef(second))));
    return true;
}

// One turn of a popup's nested loop.
void LoopStep() {
    QVResetExecutionGlobals();
    QVEngineRunDeferredActions(1);
    if (gQVDisplay == nullptr) return;
    gQVDisplay->DeliverPendingSignals();
    (void)gQVDisplay->Wait(10.0, true, true);
}

bool Open(QVPopupWidgetStack* stack, QVNameRef kind, QVArrayRef properties, QVPoint at) {
    QVCard* card = stack->GetCards();
    auto* control = new (std::nothrow) QVWidget();
    if (card == nullptr || control == nullptr) {
        delete control;
        return QVErrorThrowOutOfMemory();
    }
    control->SetOwner(card);
    control->Bind(kind, nullptr);
    control->PlaceNew(0, false);
    stack->SetControl(control);
    QVAutoValueRef object;
    if (!QVEngineScriptObjectCreate(control, 0, object.Out())) return false;
    uintptr_t position = 0;
    QVNameRef key = nullptr;
    QVValueRef value = nullptr;
    while (properties != nullptr && QVArrayIterate(properties, position, key, value))
        if (!SetProperty(object.Get(), key, value)) return false;
    uint32_t width = 0, height = 0;
    if (!ReadSize(object.Get(), control, width, height)) return false;
    if (QVDispatcher* dispatcher = QVDispatcherGet()) (void)dispatcher->SetMenuOwner(stack);
    control->ApplyRect(QVRectangle{0, 0, uint16_t(width), uint16_t(height)});
    return stack->OpenInMode(QVRectangle{at.x, at.y, uint16_t(width), uint16_t(height)}, kModePopup,
                             nullptr, 0, 0) == 0;
}

void Discard(QVPopupWidgetStack* stack) {
    if (QVDispatcher* dispatcher = QVDispatcherGet()) (void)dispatcher->RemoveInternalStack(stack);
    stack->ScheduleDelete(false);
}

}  // namespace

QVPopupWidgetStack::QVPopupWidgetStack() : result_(QVValueRetain(kQVNull)) {
    (void)SetNameCString("Popup Widget");
    if (QVCard* card = NewCardFromTemplate()) AppendCard(card);
}

QVPopupWidgetStack::~QVPopupWidgetStack() {
    QVValueRelease(result_);
}

void QVPopupWidgetStack::Close() {
    QVStack::Close();
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->ClearMenuOwner();
}

bool QVPopupWidgetStack::MouseDown(uint16_t button) {
    QVPoint mouse = QVMousePosition();
    if (control_ != nullptr) {
        const QVRectangle& rect = control_->GetRect();
        if (mouse.x >= rect.x && mouse.y >= rect.y && mouse.x < rect.x + rect.width &&
            mouse.y < rect.y + rect.height)
            return QVStack::MouseDown(button);
    }
    Close();
    return true;
}

void QVPopupWidgetStack::Render(QVContext* context, const QVRectangle& rectangle) {
    uint32_t ink = context->GetFunction();
    context->SetFunction(kInkClear);
    context->FillRect(rectangle, false);
    context->SetFunction(ink);
    if (control_ != nullptr) control_->Draw(*context, rectangle, true, false);
}

void QVPopupWidgetStack::SetResult(QVValueRef value) {
    QVValueRef old = result_;
    result_ = QVValueRetain(value);
    QVValueRelease(old);
}

extern "C" {

bool QVWidgetPopupInitialize(void) {
    return true;
}

void QVWidgetPopupFinalize(void) {}

void QVWidgetExecPopupAtLocationWithProperties(QVStringRef kind, QVValueRef point,
                                               QVArrayRef properties, QVValueRef* r_result) {
    QVValueRef current = gQVCurrentWidget;
    if (current == nullptr) {
        (void)ThrowNoCurrentWidget();
        return;
    }
    QVObject* host = QVWidgetGetHost(current);
    if (host == nullptr || !HostStackShown(host)) return;
    QVGPoint local = point != nullptr ? QVCanvasPointGetPoint(point) : QVGPoint{0, 0};
    QVGPoint mapped = QVWidgetMapPointToHost(current, local);
    auto* host_stack = static_cast<QVStack*>(host->GetStackHandle()->Get());
    QVPoint at = host_stack->StackToScreenPoint(QVPoint{Clamp16(mapped.x), Clamp16(mapped.y)});
    QVAutoNameRef kind_name;
    if (!QVNameCreate(kind, kind_name.Out())) return;

    auto* stack = new (std::nothrow) QVPopupWidgetStack();
    if (stack == nullptr) {
        (void)QVErrorThrowOutOfMemory();
        return;
    }
    QVObjectHandle* previous = sRunning;
    sRunning = nullptr;
    QVObjectHandle::AssignFromObject(sRunning, stack);
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher != nullptr) {
        stack->SetOwner(dispatcher);
        dispatcher->AppendInternalStack(stack);
    }
    auto restore = [&] {
        if (sRunning != nullptr) sRunning->Release();
        sRunning = previous;
    };
    if (!Open(stack, kind_name.Get(), properties, at)) {
        stack->Close();
        Discard(stack);
        restore();
        return;
    }

    // The host control and the popup stack may be deleted by a script during a wait.
    QVHeldObjectHandle held_host(host->GetHandle());
    QVHeldObjectHandle held_stack(stack->GetHandle());
    while (held_host.IsLive() && held_stack.IsLive() && held_stack.Get()->GetOpenCount() != 0 &&
           gQVQuitting == 0)
        LoopStep();
    if (held_stack.IsLive()) {
        if (held_host.IsLive()) *r_result = QVValueRetain(stack->GetResult());
        if (stack->GetOpenCount() != 0) stack->Close();
        Discard(stack);
    }
    restore();
}

void QVWidgetExecPopupAtLocation(QVStringRef kind, QVValueRef point, QVValueRef* r_result) {
    QVWidgetExecPopupAtLocationWithProperties(kind, point, nullptr, r_result);
}

void QVWidgetEvalIsPopup(bool* r_popup) {
    if (gQVCurrentWidget == nullptr) {
        (void)ThrowNoCurrentWidget();
        return;
    }
    QVPopupWidgetStack* running = Running();
    *r_popup = running != nullptr && running->GetControl() != nullptr &&
               running->GetControl() == QVWidgetGetHost(gQVCurrentWidget);
}

void QVWidgetExecClosePopupWithResult(QVValueRef value) {
    bool popup = false;
    QVWidgetEvalIsPopup(&popup);
    if (!popup) return;
    QVPopupWidgetStack* running = Running();
    running->SetResult(value);
    running->Close();
}

void QVWidgetExecClosePopup(void) {
    QVWidgetExecClosePopupWithResult(kQVNull);
}

}  // extern "C"
