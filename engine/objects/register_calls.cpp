// The object model's entries in the tables of upward calls.
#include "engine/objects/register_calls.h"

#include "engine/exec/files.h"
#include "engine/images/clipboard_dib.h"
#include "engine/images/context.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/interface_properties.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/native_layer.h"
#include "engine/platform/notify.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "engine/platform/window_input.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/property.h"
#include "engine/script/statement.h"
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

// A notification (the shell's reader ending) ends the slice at once.
bool ShellWait(double seconds) {
    if (gQVDisplay == nullptr) {
        QVSystemSleep(0.01);
        QVNotifyDispatch(false);
        return QVExecAbortRequested();
    }
    return gQVDisplay->Wait(seconds, true, true) || QVExecAbortRequested();
}

QVObjectHandle* GetHandle(QVObject* object) {
    return object->GetHandle();
}

// A root widget shows in its control's rectangle, with its disabled flag and font.
QVWidgetFrame WidgetHostFrame(QVObject* control) {
    const QVRectangle& rect = control->GetRect();
    return {float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
}

void DrawText(QVGContextRef context, float x, float y, QVStringRef text, const QVFont* font,
              bool right_to_left) {
    QVFontDrawText(context, x, y, text, font, right_to_left, false);
}

bool WidgetHostDisabled(QVObject* control) {
    return (control->GetFlags() & kQVObjectFlagDisabled) != 0;
}

bool WidgetHostFont(QVObject* control, QVFont*& r_font) {
    r_font = control->GetFont();
    return r_font != nullptr;
}

uint32_t HandleMessage(QVObject* object, uint32_t kind, QVNameRef name, QVParameter* parameters,
                       QVObject* passing) {
    return object->HandleMessage(kind, name, parameters, passing);
}

uint32_t RunHandler(QVObject* object, QVHandler* handler, QVParameter* parameters) {
    return object->RunHandler(handler, parameters);
}

uint32_t SendHandlerCall(QVObject* object, uint32_t kind, QVNameRef name, QVParameter* parameters) {
    uint32_t status = QVMessageSendToFrontScripts(kind, name, parameters);
    if (!QVMessageStatusTravelsOn(status)) return status;
    return QVMessageStatusFollow(status, object->HandleMessage(kind, name, parameters, object));
}

QVHandler* DirectHandler(QVObject* object, uint32_t kind, QVNameRef name, uint8_t& r_finish) {
    // Any front script, live or removed, takes the path.
    if (gQVFrontScripts != nullptr) return nullptr;
    return object->GetDirectHandler(kind, name, r_finish);
}

uint32_t FinishDirectCall(QVObject* object, QVHandler* handler, QVNameRef name,
                          QVParameter* parameters, uint32_t result, uint8_t finish) {
    return object->FinishDirectCall(handler, name, parameters, result, finish);
}

QVObject* GetOwner(QVObject* object) {
    return object->GetOwner();
}

bool GetTarget(QVObject*& r_object, uint32_t& r_part_id) {
    return gQVTarget.Get(r_object, r_part_id);
}

QVVariable* BehaviorVariable(QVParentScriptUse* use, uint16_t index) {
    return use != nullptr ? use->GetVariable(index) : nullptr;
}

void ScriptLocalsChanged(QVObject* object, QVHandlerList* list, const uint32_t* mapping,
                         uint16_t old_count) {
    if ((object->GetInternalBits() & kQVObjectInternalBehaviorScript) == 0) return;
    if (mapping == nullptr)
        QVParentScriptClearVariables(object);
    else
        QVParentScriptRemapVariables(object, list, mapping, old_count);
}

uint32_t GetKind(QVObject* object) {
    return object->GetType();
}

uint32_t GetId(QVObject* object) {
    return object->GetId();
}

QVObject* GetDefaultStack() {
    return gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
}

QVObject* GetStack(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    if (handle == nullptr) return nullptr;
    QVObject* stack = handle->Get();
    handle->Release();
    return stack;
}

QVObject* FindChild(QVObject* container, uint32_t kind, uint32_t layer, uint32_t type,
                    QVStringRef text) {
    switch (container->GetType()) {
        case kQVObjectKindCard:
            return static_cast<QVCard*>(container)->GetChild(type, text, kind, layer);
        case kQVObjectKindGroup:
            return gQVControlCalls.group_find_child(container, kind, type, text);
        default:
            return nullptr;
    }
}

uint32_t CountChildren(QVObject* container, uint32_t kind, uint32_t layer) {
    uint32_t count = 0;
    switch (container->GetType()) {
        case kQVObjectKindCard:
            static_cast<QVCard*>(container)->CountObjects(kind, layer, nullptr, count, true);
            break;
        case kQVObjectKindGroup:
            static_cast<QVControl*>(container)->CountOfType(kind, nullptr, count);
            // The group counts itself among groups and controls.
            if ((kind == kQVObjectKindGroup || kind == kQVObjectKindAnyControl) && count != 0)
                count -= 1;
            break;
        default:
            break;
    }
    return count;
}

bool GetProperty(QVExecContext& context, QVObject* object, uint32_t part_id, uint32_t property,
                 QVNameRef key, bool effective, QVExecValue& r_value) {
    return object->GetProperty(context, part_id, property, key, effective, r_value);
}

bool SetProperty(QVExecContext& context, QVObject* object, uint32_t part_id, uint32_t property,
                 QVNameRef key, bool effective, QVExecValue& x_value) {
    if (!object->SetProperty(context, part_id, property, key, effective, x_value)) return false;
    object->SignalChanged(property);
    return true;
}

bool GetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set, QVNameRef property,
                       QVProperListRef key_path, QVExecValue& r_value) {
    return object->GetCustomProperty(context, set, property, key_path, r_value);
}

bool SetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set, QVNameRef property,
                       QVProperListRef key_path, QVExecValue& x_value) {
    if (!object->SetCustomProperty(context, set, property, key_path, x_value)) return false;
    object->SignalChanged(kQVPropertyCustom);
    return true;
}

QVNameRef GetCustomPropertySetName(QVObject* object) {
    return object->GetCustomPropertySetName();
}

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

// Window and stack coordinates are the same until the stacks register their mapping.
QVPoint SamePoint(QVObject*, QVPoint point) {
    return point;
}

// STAND-IN(objects): no menubar group is kept until stacks hold groups of menus.
void NoMenubar() {}

uint32_t EffectiveTool(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    uint32_t tool = QVStackEffectiveTool(stack, object);
    if (handle != nullptr) handle->Release();
    return tool;
}

void Redraw(QVObject* object) {
    object->RedrawAllIfControl();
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

void* LayerStackWindow(QVObject* object) {
    return WithStack<void*>(
        object, nullptr, [](QVObject* stack) { return gQVWindowInputCalls.stack_window(stack); });
}

QVRectangle LayerToDevice(QVObject* object, const QVRectangle& rectangle) {
    return WithStack<QVRectangle>(object, rectangle, [&](QVObject* stack) {
        return QVRectApplyAffineTransform(rectangle, QVStackDeviceTransform(stack));
    });
}

QVNativeLayer* LayerBelow(QVObject* object) {
    QVObject* below = object->FindPreviousNativeLayerObject();
    return below != nullptr ? below->GetNativeLayer() : nullptr;
}

}  // namespace

namespace {

bool TakeClick(uint16_t button) {
    return QVEventQueueTakeClick(button);
}

void ResetStackCursors() {
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->ResetCursors();
}

// Images belong to the controls, which answer once they are registered.
bool NoCursorImage(uint32_t, void (*)(const QVGRaster&, int32_t, int32_t, void*), void*) {
    return false;
}

// Image objects are the controls'.
bool NoDragImage(QVObject*, uint32_t, QVDataRef&) {
    return false;
}

QVCursor* NoImageCursor(uint32_t) {
    return nullptr;
}

}  // namespace

extern "C" {

void QVObjectsRegisterCalls(void) {
    QVObjectsRegisterDebuggerCalls();
    QVObjectsRegisterMessageSend();
    QVObjectsRegisterMessageCalls();
    QVObjectsRegisterScriptAccess();
    QVObjectsRegisterIntrospection();
    QVObjectsRegisterWindowInputCalls();
    QVObjectsRegisterInterfaceProperties();
    gQVExecWait = DisplayWait;
    gQVShellWait = ShellWait;
    gQVWidgetHostCalls = {WidgetHostFrame, WidgetHostDisabled, WidgetHostFont};
    gQVObjectCalls = {GetHandle,
                      HandleMessage,
                      RunHandler,
                      &QVEnginePendingActions,
                      QVEngineRunDeferredActions,
                      QVObjectGlobalsReset,
                      GetProperty,
                      SetProperty,
                      GetCustomProperty,
                      SetCustomProperty,
                      GetCustomPropertySetName,
                      SendHandlerCall,
                      QVCommandHookHandlesName,
                      QVCommandHookExecute,
                      GetOwner,
                      GetTarget,
                      BehaviorVariable,
                      ScriptLocalsChanged,
                      GetKind,
                      GetId,
                      GetDefaultStack,
                      GetStack,
                      FindChild,
                      CountChildren,
                      DirectHandler,
                      FinishDirectCall};
    gQVDisplayObjectCalls = {GetHandle,
                             RetainHandle,
                             ReleaseHandle,
                             GetObject,
                             Deliver,
                             QVDeletionPoolPush,
                             QVDeletionPoolPop,
                             CopyLongId,
                             FormatNumber,
                             SendMessage,
                             QVDefaultStackCurrentCard,
                             MessagesLocked,
                             QVEventQueueDispatchNext,
                             IsStack,
                             GetRect,
                             ApplyRect,
                             RunDeferredRedraw,
                             SamePoint,
                             SamePoint,
                             NoMenubar,
                             TakeClick,
                             ResetStackCursors,
                             NoCursorImage,
                             NoDragImage,
                             NoImageCursor};
    gQVNativeLayerObjectCalls = {EffectiveTool, Redraw, LayerStackWindow, LayerToDevice,
                                 LayerBelow};
    gQVClipboardImageCalls = {QVImageDataCopyDIB};
    gQVContextTextDrawer = DrawText;
}

}  // extern "C"
