// Widget controls: binding to a module, the record, the life cycle that the control's own
// changes drive, and the handler calls of its widgets.
#include "engine/controls/widget.h"

#include <cmath>
#include <iterator>
#include <new>

#include "engine/canvas/canvas.h"
#include "engine/controls/control_copy.h"
#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/controls/widget_event_manager.h"
#include "engine/images/context.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/record_state.h"
#include "engine/objects/selection.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/native_layer.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/script_host.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/extensions.h"
#include "engine/vm/widget_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "vm/script.h"

namespace {

// The first format that holds widgets.
constexpr uint32_t kWidgetVersion = 8000;
constexpr uint32_t kKindProperty = 734;
// The kind of a context that draws for a printer.
constexpr uint32_t kPrintingContextKind = 2;

enum : uint32_t { kBrowseTool = 1 };

// The casts here check nothing: a target must carry a QVWidget. That holds because
// QVWidget::GetPropertyTable is what hands out the table with these accessors.
struct QVWidgetPropertyAccess {
    static QVWidget* Of(void* target) {
        return static_cast<QVWidget*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // The name is retained before it goes out, so the caller receives a reference of its own and
    // must release it.
    static void GetKind(QVExecContext&, void* target, QVNameRef& r_value) {
        r_value = static_cast<QVNameRef>(QVValueRetain(Of(target)->GetKind()));
    }
};

using A = QVWidgetPropertyAccess;

const QVPropertyEntry kWidgetEntries[] = {
    QVPropertyRow<kQVPropertyTypeName>(kKindProperty, A::GetKind, nullptr),
};

// The host the widget's handlers run for: the control of the tree, while it exists.
QVObject* HostOf(QVValueRef widget) {
    return QVWidgetGetHost(widget);
}

void ReportAgainst(QVObject* host) {
    QVWidgetReportError(host);
}

// Every child, each after its parent, in list order; the length is read again after each child
// so that children placed meanwhile are reached.
bool DispatchChildren(QVValueRef widget, QVNameRef handler) {
    bool all = true;
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(widget);
    for (uint32_t i = 0;
         implementation->children != nullptr && i < QVProperListGetLength(implementation->children);
         ++i) {
        QVValueRef child = QVProperListFetchElementAtIndex(implementation->children, i);
        if (!QVWidgetDispatchTree(child, handler)) all = false;
    }
    return all;
}

// Looks at the pending flag but not at the host's open count, because QVWidgetClose must still
// cancel on a host whose count has already dropped to zero. Both timer flags go together once the
// queued message is gone.
void CancelPendingTimer(QVValueRef widget) {
    QVObject* host = HostOf(widget);
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(widget);
    if (host == nullptr || gQVDisplay == nullptr ||
        (implementation->flags & kQVWidgetFlagTimerPending) == 0)
        return;
    gQVDisplay->CancelPendingMessages(host, gQVNameInternal, widget);
    implementation->flags &= ~(kQVWidgetFlagTimerPending | kQVWidgetFlagTimerDeferred);
}

// The host's native layer, none without a host or a layer.
QVNativeLayer* LayerOf(QVValueRef widget) {
    QVObject* host = HostOf(widget);
    return host != nullptr ? host->GetNativeLayer() : nullptr;
}

bool AttachWidget(QVValueRef widget) {
    return QVWidgetAttach(widget);
}

// The cast holds for placed or placeable children alone: a root has no owner, child frame or child
// flags of this kind, hence the assertion before it.
QVChildWidgetImplementation* ChildOf(QVValueRef widget) {
    QV_ASSERT(!QVWidgetIsRoot(widget));
    return static_cast<QVChildWidgetImplementation*>(QVWidgetGetImplementation(widget));
}

constexpr uint32_t kPropertyOfWidgets = 361;

// Raises the control's use count while its widgets' handlers run, so it is not deleted under
// them.
class WidgetControlHost : public QVWidgetControlHost {
public:
    void BeginUse(QVObject* control) override { control->BeginScriptUse(); }
    void EndUse(QVObject* control) override { control->EndScriptUse(); }
    // Runs a handler of the owner on behalf of its child. While it runs, the event manager's
    // target is the child, and the earlier target comes back afterwards whether or not the call
    // succeeded. A child without an owner has no one to call, which counts as success.
    bool CallOwnerHandler(QVValueRef child, QVNameRef handler, QVProperListRef arguments) override {
        QVValueRef owner = QVWidgetGetOwner(child);
        if (owner == nullptr) return true;
        QVValueRef previous =
            gQVWidgetEventManager != nullptr ? gQVWidgetEventManager->SetTarget(child) : nullptr;
        bool done = QVWidgetCallHandlerWithList(owner, handler, arguments);
        if (gQVWidgetEventManager != nullptr) (void)gQVWidgetEventManager->SetTarget(previous);
        return done;
    }
};

WidgetControlHost sWidgetControlHost;

}  // namespace

extern "C" {

const QVPropertyTable kQVWidgetPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kWidgetEntries)), kWidgetEntries};

// For calls that report their own failure: the error goes to the host, or is dropped when there is
// no host, and the caller learns of it through the false result alone. TryBind goes to
// QVWidgetCallPlainKeepingError directly instead, since it needs the error to survive.
bool QVWidgetCallHandlerPlain(QVValueRef widget, QVNameRef handler, QVValueRef* x_arguments,
                              uint32_t count, QVValueRef* r_result) {
    if (QVWidgetCallPlainKeepingError(widget, handler, x_arguments, count, r_result)) return true;
    if (QVObject* host = HostOf(widget))
        ReportAgainst(host);
    else
        QVErrorReset();
    return false;
}

// Runs a handler in the surroundings its script expects. A widget without a module instance
// answers with null and success, so tree walks pass over it. With a host, a failure is reported
// here; without one the error is left for the caller.
bool QVWidgetCallHandler(QVValueRef widget, QVNameRef handler, QVValueRef* x_arguments,
                         uint32_t count, QVValueRef* r_result) {
    auto instance =
        static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
    if (instance == nullptr) {
        if (r_result != nullptr) *r_result = QVValueRetain(kQVNull);
        return true;
    }
    QVObject* host = HostOf(widget);
    if (host == nullptr) {
        // With no host there is no control to run for, so engine script access is blocked for the
        // length of the call. It is a count and not a flag, so nested calls each undo their own
        // step; no return may be added between the two changes.
        QVEngineScriptAccessBlockCount += 1;
        bool done =
            QVScriptCallHandlerOfInstanceIfFound(instance, handler, x_arguments, count, r_result);
        QVEngineScriptAccessBlockCount -= 1;
        return done;
    }
    // The handler runs as the host's: the host is the target and its stack the default one.
    QVObjectPartRef target(host, 0);
    // The swap leaves the earlier target in the local variable, and the second swap puts it back.
    // Both must stay paired around the call, or later scripts would run with this host as their
    // target.
    gQVTarget.Swap(target);
    // The earlier default stack is held by handle, not by pointer, because the handler may delete
    // it. If it is gone afterwards, the host's stack stays the default rather than a dead object
    // being restored.
    QVHeldObjectHandle kept(gQVDefaultStack);
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(host->GetStackHandle());
    QVObjectHandle::AssignFromObject(gQVDefaultStack, stack.Get());
    bool done =
        QVScriptCallHandlerOfInstanceIfFound(instance, handler, x_arguments, count, r_result);
    gQVTarget.Swap(target);
    // A handler that chose another default stack keeps its choice.
    if (gQVDefaultStack != nullptr && gQVDefaultStack->Get() == stack.Get() &&
        kept.Get() != nullptr)
        QVObjectHandle::AssignFromObject(gQVDefaultStack, kept.Get());
    if (!done) ReportAgainst(host);
    return done;
}

// Copies the list into a plain array of at most eight slots, as the handler call takes its
// arguments in place. Each slot is retained, and what it holds after the call is released, so a
// handler may replace an argument without upsetting the list's own references.
bool QVWidgetCallHandlerWithList(QVValueRef widget, QVNameRef handler, QVProperListRef arguments) {
    uint32_t count = QVProperListGetLength(arguments);
    QVValueRef values[8] = {};
    if (count > std::size(values)) count = std::size(values);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = QVValueRetain(QVProperListFetchElementAtIndex(arguments, i));
    bool done = QVWidgetCallHandler(widget, handler, values, count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        if (values[i] != nullptr) QVValueRelease(values[i]);
    return done;
}

// Paints a widget and then its children into one context. The frame is in the owner's coordinates,
// so clipping comes before the move of the origin; after the move the widget draws from 0,0.
// Children painted inside the same saved state are therefore clipped to their owner as well.
bool QVWidgetPaint(QVValueRef widget, QVGContextRef context) {
    // The canvas module starts when it is read, and a widget draws on its canvas.
    if (QVCanvasTypeInfo() == nullptr) {
        // A canvas module that cannot be had ends the paint before anything is pushed or saved, so
        // this early return has nothing to undo. The error is dropped and only the false result
        // remains.
        QVScriptModule* canvas = nullptr;
        if (!QVScriptLookupModule(QVNAME("com.tessaly.canvas"), canvas) ||
            !QVScriptEnsureModuleIsUsable(canvas)) {
            QVErrorReset();
            return false;
        }
    }
    QVCanvasValueRef previous = QVCanvasPushCurrent(context);
    QVGContextSave(context);
    QVWidgetFrame frame = QVWidgetGetFrame(widget);
    QVGContextClipToRect(context, QVGRectangle{frame.x, frame.y, frame.width, frame.height});
    QVGContextTranslateCTM(context, frame.x, frame.y);
    bool all = true;
    if (QVNativeLayer* layer = LayerOf(widget)) {
        // In browse and help the platform view shows itself; elsewhere it draws into the
        // context when it can.
        QVObject* host = HostOf(widget);
        if (!QVWidgetTakesEvents(host)) {
            if (layer->GetCanRenderToContext())
                layer->OnPaint(context);
            else
                all = QVWidgetCallHandlerPlain(widget, QVNAME("OnPaint"), nullptr, 0, nullptr);
        }
    } else {
        all = QVWidgetCallHandlerPlain(widget, QVNAME("OnPaint"), nullptr, 0, nullptr);
    }
    // Children paint in list order, each in the coordinates of its owner.
    QVProperListRef children = QVWidgetGetImplementation(widget)->children;
    // A child that fails to paint does not stop its later siblings, and the restore and pop below
    // are reached in either case. They undo the push and the save in reverse order.
    for (uint32_t i = 0; children != nullptr && i < QVProperListGetLength(children); ++i)
        if (!QVWidgetPaint(QVProperListFetchElementAtIndex(children, i), context)) all = false;
    QVGContextRestore(context);
    QVCanvasPopCurrent(previous);
    return all;
}

// Owner first, then children. Both results are stored before they are combined, so the children
// are still reached when the owner's handler fails; joining the two calls directly with a logical
// and would skip them.
bool QVWidgetDispatchTree(QVValueRef widget, QVNameRef handler) {
    bool self = QVWidgetCallHandler(widget, handler, nullptr, 0, nullptr);
    bool children = DispatchChildren(widget, handler);
    return self && children;
}

// The argument is retained for the call and released from the same variable afterwards, since the
// slot belongs to the handler while it runs.
bool QVWidgetLoad(QVValueRef widget, QVValueRef state) {
    QVValueRef argument = QVValueRetain(state);
    bool done = QVWidgetCallHandlerPlain(widget, QVNAME("OnLoad"), &argument, 1, nullptr);
    QVValueRelease(argument);
    return done;
}

// The state comes back through the argument slot. On failure whatever the handler had already put
// there is released and r_state is left alone. On success the state may still be a null pointer,
// which is why callers test for it as well as for the result.
bool QVWidgetSave(QVValueRef widget, QVValueRef& r_state) {
    QVValueRef argument = nullptr;
    if (!QVWidgetCallHandlerPlain(widget, QVNAME("OnSave"), &argument, 1, nullptr)) {
        if (argument != nullptr) QVValueRelease(argument);
        return false;
    }
    r_state = argument;
    return true;
}

// The whole tree hears "OnOpen" before this widget is attached. If any handler in the tree fails,
// the attach is skipped and false comes back.
bool QVWidgetOpen(QVValueRef widget) {
    return QVWidgetDispatchTree(widget, QVNAME("OnOpen")) && AttachWidget(widget);
}

// The widget itself travels as the message's value, which is how QVWidget::Timer later knows which
// widget of the tree to wake. A new request replaces the pending one. Seconds become whole
// milliseconds with the rest cut off: 0.0125 gives 12. On a closed or absent host nothing is
// queued and the call still succeeds.
bool QVWidgetScheduleTimer(QVValueRef widget, double seconds) {
    QVObject* host = HostOf(widget);
    if (host == nullptr || host->GetOpenCount() == 0 || gQVDisplay == nullptr) return true;
    if (!gQVDisplay->ReplacePendingMessageWithValue(host, widget, gQVNameInternal,
                                                    std::trunc(seconds * 1000)))
        return QVErrorThrowOutOfMemory();
    // The flags change once the message is really queued, so a failed request leaves them as they
    // were. The deferred mark goes because the new message takes its place.
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(widget);
    implementation->flags |= kQVWidgetFlagTimerPending;
    implementation->flags &= ~kQVWidgetFlagTimerDeferred;
    return true;
}

void QVWidgetCancelTimer(QVValueRef widget) {
    QVObject* host = HostOf(widget);
    if (host != nullptr && host->GetOpenCount() != 0) CancelPendingTimer(widget);
}

// The pending flag is cleared before the handler runs, so an "OnTimer" that schedules the next
// tick sets it afresh and keeps it. Clearing it afterwards would make that new timer impossible to
// cancel.
bool QVWidgetTimerFired(QVValueRef widget) {
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(widget);
    implementation->flags &= ~kQVWidgetFlagTimerPending;
    QVObject* host = HostOf(widget);
    if (host != nullptr && host->GetType() == kQVObjectKindWidget &&
        static_cast<QVWidget*>(host)->GetTool() != kBrowseTool) {
        // Delivered when the browse tool returns.
        implementation->flags |= kQVWidgetFlagTimerDeferred;
        return true;
    }
    return QVWidgetCallHandler(widget, QVNAME("OnTimer"), nullptr, 0, nullptr);
}

// Inserts a new child or moves one that this owner already has. Without a relative widget the
// child goes to the front of the list when before is set and to the end otherwise. The front is
// the bottom of the stacking order, as painting runs forwards and hit testing backwards.
bool QVWidgetPlaceChild(QVValueRef owner, QVValueRef child, QVValueRef relative, bool before) {
    QV_ASSERT(!QVWidgetIsRoot(child));
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(owner);
    if (implementation->children == nullptr && !QVProperListCreateMutable(implementation->children))
        return false;
    QVProperListRef children = implementation->children;
    uint32_t target = before ? 0 : QVProperListGetLength(children);
    if (relative != nullptr) {
        if (!QVProperListFirstIndexOfElement(children, relative, 0, target))
            return QVErrorThrowGenericWithMessage(
                QVSTR("Relative widget is not a child of this widget"), nullptr);
        // The lookup gave the relative widget's own index. Inserting there puts the child before
        // it, one further puts it after.
        if (!before) target += 1;
    }
    auto placed = static_cast<QVChildWidgetImplementation*>(QVWidgetGetImplementation(child));
    bool had_owner = placed->owner != nullptr;
    if (had_owner) {
        if (placed->owner != owner)
            return QVErrorThrowGenericWithMessage(
                QVSTR("Widget is already placed inside another widget"), nullptr);
        if (child == relative) return true;
        // Taking the child out shifts everything behind it down by one. In a list A, B, C, moving
        // A after C starts with target 3; A leaves index 0, the target becomes 2, and the
        // insertion into B, C gives B, C, A.
        uint32_t index = 0;
        if (QVProperListFirstIndexOfElement(children, child, 0, index)) {
            // The list keeps its reference while the child moves.
            QVValueRef held = QVValueRetain(child);
            bool removed = QVProperListRemoveElement(children, index);
            if (removed && index < target) target -= 1;
            bool inserted = removed && QVProperListInsertElement(children, child, target);
            QVValueRelease(held);
            if (!inserted) return false;
        }
    } else {
        // The owner is recorded once the insertion has succeeded, so a failure leaves the child
        // free to be placed again.
        if (!QVProperListInsertElement(children, child, target)) return false;
        placed->owner = owner;
    }
    // A failing open does not undo the placement. The manager is still told and the child redrawn,
    // and the failure comes back as the result.
    QVObject* host = HostOf(owner);
    bool opened = true;
    if (host != nullptr && host->GetOpenCount() != 0) opened = QVWidgetOpen(child);
    if (gQVWidgetEventManager != nullptr) gQVWidgetEventManager->WidgetPlaced(child);
    QVWidgetRedraw(child);
    return opened;
}

// On an open host the child closes before it leaves the list, while its handlers can still reach
// the control through its owner. A failed close is remembered but does not keep the child in
// place.
bool QVWidgetUnplaceChild(QVValueRef owner, QVValueRef child) {
    QVObject* host = HostOf(owner);
    bool closed = true;
    if (host != nullptr && host->GetOpenCount() != 0) closed = QVWidgetClose(child);
    QVProperListRef children = QVWidgetGetImplementation(owner)->children;
    uint32_t index = 0;
    if (children == nullptr || !QVProperListFirstIndexOfElement(children, child, 0, index))
        return QVErrorThrowGenericWithMessage(QVSTR("Widget is not a child of this widget"),
                                              nullptr);
    auto placed = static_cast<QVChildWidgetImplementation*>(QVWidgetGetImplementation(child));
    // The list's reference may be the last: the child is held until it has been let go.
    QVValueRef held = QVValueRetain(child);
    // Three steps depend on this order: the list lets go, the manager and the redraw run, and then
    // the owner is cleared. Clearing it earlier would end QVWidgetRedraw's climb to the root, and
    // the area the child covered would not be redrawn.
    bool removed = QVProperListRemoveElement(children, index);
    if (removed) {
        // Still owned, the child finds its control for the manager and the redraw.
        if (gQVWidgetEventManager != nullptr) gQVWidgetEventManager->WidgetUnplaced(child);
        QVWidgetRedraw(child);
        placed->owner = nullptr;
    }
    QVValueRelease(held);
    return removed && closed;
}

// Takes a tree down from the outside in: the native layer, this widget's "OnDetach", the children
// from last to first, and then its "OnClose". An owner therefore hears "OnClose" after its
// children have been through theirs.
bool QVWidgetClose(QVValueRef widget) {
    if (QVNativeLayer* layer = LayerOf(widget)) layer->OnClose();
    if (!QVWidgetCallHandler(widget, QVNAME("OnDetach"), nullptr, 0, nullptr)) return false;
    bool all = true;
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(widget);
    if (implementation->children != nullptr) {
        for (uint32_t i = QVProperListGetLength(implementation->children); i > 0; --i) {
            QVValueRef child = QVProperListFetchElementAtIndex(implementation->children, i - 1);
            if (!QVWidgetClose(child)) all = false;
        }
    }
    if (!QVWidgetCallHandler(widget, QVNAME("OnClose"), nullptr, 0, nullptr)) all = false;
    // The host's last close has already counted itself closed.
    CancelPendingTimer(widget);
    return all;
}

// Any tool other than browse sends "OnStartEditing" through the whole tree. The return to browse
// sends no handler of its own; it releases the timers that QVWidgetTimerFired held back.
bool QVWidgetToolChanged(QVValueRef widget, uint32_t tool) {
    if (tool != kBrowseTool) return QVWidgetDispatchTree(widget, QVNAME("OnStartEditing"));
    // Timers that fell due meanwhile come again at once, each child's after its owner's.
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(widget);
    bool all = true;
    if ((implementation->flags & kQVWidgetFlagTimerDeferred) != 0) {
        // The mark is cleared before scheduling, and a delay of 0 sends the tick through the
        // message queue instead of calling "OnTimer" from here. If the host cannot take a timer
        // any more, the held tick is simply gone.
        implementation->flags &= ~kQVWidgetFlagTimerDeferred;
        if (!QVWidgetScheduleTimer(widget, 0)) all = false;
    }
    for (uint32_t i = 0;
         implementation->children != nullptr && i < QVProperListGetLength(implementation->children);
         ++i)
        if (!QVWidgetToolChanged(QVProperListFetchElementAtIndex(implementation->children, i),
                                 tool))
            all = false;
    return all;
}

// Needs a host, which it uses without a check. The caught error is turned into the engine's own
// report first. The host becomes the error object if none has been set, so an object named by an
// earlier failure keeps its place in the dialog.
void QVWidgetReportError(QVObject* host) {
    QVExecContext context(host, nullptr, nullptr);
    QVExtensionReportCaughtError(context);
    if (gQVErrorObject == nullptr || gQVErrorObject->Get() == nullptr)
        QVObjectHandleAssign(gQVErrorObject, host);
    host->PostErrorDialog();
}

// Reads the name from the module the instance runs, not from what the control was asked to bind.
// No reference is added for the caller. A widget without an instance gives the empty name, never a
// null pointer.
QVNameRef QVWidgetGetKind(QVValueRef widget) {
    auto instance =
        static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
    return instance != nullptr ? QVScriptGetNameOfModule(QVScriptGetModuleOfInstance(instance))
                               : kQVEmptyName;
}

// The layer is attached again after every attached widget (it takes repeated calls).
bool QVWidgetAttach(QVValueRef widget) {
    // A failing "OnAttach" leaves the layer unopened. The layer is looked up after the handler has
    // run, so one that came into being during the handler is opened too.
    if (!QVWidgetCallHandler(widget, QVNAME("OnAttach"), nullptr, 0, nullptr)) return false;
    if (QVNativeLayer* layer = LayerOf(widget)) layer->OnOpen();
    return true;
}

bool QVWidgetSetFrame(QVValueRef widget, float x, float y, float width, float height) {
    QVChildWidgetImplementation* child = ChildOf(widget);
    const QVWidgetFrame& old = child->frame;
    // Comparisons with a NaN are false, so a NaN always counts as a change.
    if (old.x == x && old.y == y && old.width == width && old.height == height) return true;
    // The new frame is stored before the handler runs, so "OnGeometryChanged" already reads the
    // new place and size. Nothing is redrawn from here.
    child->frame = {x, y, width, height};
    return QVWidgetGeometryChanged(widget);
}

// The disabled state is bit 0 of the child's flags and the other bits are kept: flags 2 become 3
// when disabled and 2 again when enabled. A real change is announced to the whole subtree; setting
// the same state again runs no handler.
bool QVWidgetSetDisabled(QVValueRef widget, bool disabled) {
    QVChildWidgetImplementation* child = ChildOf(widget);
    if (((child->child_flags & 1) != 0) == disabled) return true;
    child->child_flags = uint8_t(disabled ? child->child_flags | 1 : child->child_flags & ~1);
    return QVWidgetParentPropertyChanged(widget);
}

// Either way the caller gets a reference it must release. An annotation that was never set reads
// as the null value, so it cannot be told from one set to null.
QVValueRef QVWidgetGetAnnotation(QVValueRef widget, QVNameRef name) {
    QVArrayRef annotations = QVWidgetGetImplementation(widget)->annotations;
    QVValueRef value = nullptr;
    if (annotations != nullptr && QVArrayFetchValue(annotations, true, name, value))
        return QVValueRetain(value);
    return QVValueRetain(kQVNull);
}

// The array is made at the first store, so widgets without annotations carry none. If it cannot be
// made, nothing is stored and false comes back.
bool QVWidgetSetAnnotation(QVValueRef widget, QVNameRef name, QVValueRef value) {
    QVWidgetImplementation* implementation = QVWidgetGetImplementation(widget);
    if (implementation->annotations == nullptr &&
        !QVArrayCreateMutable(implementation->annotations))
        return false;
    return QVArrayStoreValue(implementation->annotations, true, name, value);
}

// Adds the frame origin of the widget and of each owner up to the root. With a child at 5,5 inside
// a root at 100,50, the child's point 1,2 becomes 106,57.
QVGPoint QVWidgetMapPointToHost(QVValueRef widget, QVGPoint point) {
    for (QVValueRef at = widget; at != nullptr; at = QVWidgetGetOwner(at)) {
        QVWidgetFrame frame = QVWidgetGetFrame(at);
        point.x += frame.x;
        point.y += frame.y;
    }
    return point;
}

// The exact reverse of QVWidgetMapPointToHost: 106,57 becomes 1,2 for a child at 5,5 in a root at
// 100,50. Both must walk the same chain, the root's own frame included, or events would land
// beside what was painted.
QVGPoint QVWidgetMapPointToLocal(QVValueRef widget, QVGPoint point) {
    for (QVValueRef at = widget; at != nullptr; at = QVWidgetGetOwner(at)) {
        QVWidgetFrame frame = QVWidgetGetFrame(at);
        point.x -= frame.x;
        point.y -= frame.y;
    }
    return point;
}

// The caller gets a list of its own, so placing or removing children while going through it does
// not disturb the walk. A widget that never had children gives an empty list, not a null one.
bool QVWidgetCopyChildren(QVValueRef widget, QVProperListRef& r_children) {
    QVProperListRef children = QVWidgetGetImplementation(widget)->children;
    if (children == nullptr) return QVProperListCreateMutable(r_children);
    return QVProperListCopy(children, r_children);
}

// The signal belongs to the control, so the climb goes to the root first. A widget that is not
// placed runs out of owners before it meets a root, and nothing is signalled.
void QVWidgetTriggerAll(QVValueRef widget) {
    QVValueRef root = widget;
    while (root != nullptr && !QVWidgetIsRoot(root))
        root = QVWidgetGetOwner(root);
    if (root == nullptr) return;
    if (QVObject* host = HostOf(root)) host->SignalChanged(kPropertyOfWidgets);
}

bool QVWidgetGeometryChanged(QVValueRef widget) {
    return QVWidgetCallHandler(widget, QVNAME("OnGeometryChanged"), nullptr, 0, nullptr);
}

bool QVWidgetLayerChanged(QVValueRef widget) {
    return QVWidgetCallHandler(widget, QVNAME("OnLayerChanged"), nullptr, 0, nullptr);
}

// Goes to the whole tree, unlike the geometry and layer changes, because what a widget takes from
// its parents reaches its children too.
bool QVWidgetParentPropertyChanged(QVValueRef widget) {
    return QVWidgetDispatchTree(widget, QVNAME("OnParentPropertyChanged"));
}

bool QVWidgetVisibilityChanged(QVValueRef widget, bool visible) {
    QVValueRef argument = QVValueRetain(visible ? kQVTrue : kQVFalse);
    bool done = QVWidgetCallHandler(widget, QVNAME("OnVisibilityChanged"), &argument, 1, nullptr);
    QVValueRelease(argument);
    return done;
}

// The point is in the owner's coordinates. The frame is half open: at x 10 and width 20, 29.9 hits
// and 30 misses, so neighbours that touch never both claim a point. The test is written as a
// negation so that a NaN misses. Children are asked only inside their owner's frame, which matches
// the clipping in QVWidgetPaint.
QVValueRef QVWidgetHitTest(QVValueRef widget, float x, float y) {
    QVWidgetFrame frame = QVWidgetGetFrame(widget);
    if (!(x >= frame.x && y >= frame.y && x < frame.x + frame.width && y < frame.y + frame.height))
        return nullptr;
    x -= frame.x;
    y -= frame.y;
    // The top of the stacking order first.
    QVProperListRef children = QVWidgetGetImplementation(widget)->children;
    for (uint32_t i = children != nullptr ? QVProperListGetLength(children) : 0; i > 0; --i)
        if (QVValueRef hit =
                QVWidgetHitTest(QVProperListFetchElementAtIndex(children, i - 1), x, y))
            return hit;
    return widget;
}

bool QVWidgetHasHandler(QVValueRef widget, QVNameRef handler) {
    auto instance =
        static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
    if (instance == nullptr) return false;
    QVTypeInfoRef signature = nullptr;
    return QVScriptQueryHandlerSignatureOfModule(QVScriptGetModuleOfInstance(instance), handler,
                                                 signature);
}

// Tells the caller whether the event should go on. It passes when there is no handler or when the
// handler returns true; any other result, none included, stops it. If the handler fails, r_pass is
// left as it was, so the result must be checked first.
bool QVWidgetDispatchEvent(QVValueRef widget, QVNameRef handler, QVValueRef* x_arguments,
                           uint32_t count, bool& r_pass) {
    if (!QVWidgetHasHandler(widget, handler)) {
        r_pass = true;
        return true;
    }
    QVValueRef result = nullptr;
    if (!QVWidgetCallHandler(widget, handler, x_arguments, count, &result)) return false;
    // Compared by identity with the shared true value, so a number or string that merely reads as
    // true does not pass the event on.
    r_pass = result == kQVTrue;
    if (result != nullptr) QVValueRelease(result);
    return true;
}

// A widget counts as its own ancestor here: equal arguments give true. A null second argument
// gives false.
bool QVWidgetIsSelfOrAncestorOf(QVValueRef a, QVValueRef b) {
    for (QVValueRef at = b; at != nullptr; at = QVWidgetGetOwner(at))
        if (at == a) return true;
    return false;
}

// One of the four handlers, on the widget or on any of its owners, is enough.
bool QVWidgetHandlesTouch(QVValueRef widget) {
    for (QVValueRef at = widget; at != nullptr; at = QVWidgetGetOwner(at))
        for (const char* handler :
             {"OnTouchStart", "OnTouchMove", "OnTouchFinish", "OnTouchCancel"})
            if (QVWidgetHasHandler(at, QVNAME(handler))) return true;
    return false;
}

// With no host, no manager or a host that is not taking events, the scroll is ignored and counts
// as done; false is kept for real failures.
bool QVWidgetMouseScroll(QVValueRef widget, double dx, double dy) {
    QVObject* host = HostOf(widget);
    if (host == nullptr || !QVWidgetTakesEvents(host) || gQVWidgetEventManager == nullptr)
        return true;
    QVNumberRef numbers[2] = {};
    // The second number is made only after the first succeeded, so on failure the first is the one
    // reference that may need releasing.
    if (!QVNumberCreateWithReal(dx, numbers[0]) || !QVNumberCreateWithReal(dy, numbers[1])) {
        if (numbers[0] != nullptr) QVValueRelease(numbers[0]);
        return false;
    }
    QVValueRef arguments[2] = {numbers[0], numbers[1]};
    QVWidgetHandlerEvent event(QVNAME("OnMouseScroll"), arguments, 2);
    bool done = gQVWidgetEventManager->DispatchUntilHandled(widget, event);
    // The release goes through the argument slots and not the numbers they started from, since a
    // handler may have replaced what a slot holds.
    for (QVValueRef argument : arguments)
        if (argument != nullptr) QVValueRelease(argument);
    return done;
}

// Redraws the root's whole frame, so a child that moved or left needs no record of its old place.
// A widget without a root above it, or without a host, has nothing on screen and the call does
// nothing.
void QVWidgetRedraw(QVValueRef widget) {
    // A child's owner is asked for all of itself, up to the root.
    QVValueRef root = widget;
    while (!QVWidgetIsRoot(root)) {
        root = QVWidgetGetOwner(root);
        if (root == nullptr) return;
    }
    QVObject* host = HostOf(root);
    if (host == nullptr) return;
    static_cast<QVControl*>(host)->RedrawRect(QVFrameToRect(QVWidgetGetFrame(root)));
}

// Clearing takes effect only while the control is still the recorded one. If the pointer has
// already gone from A to B, a late clear from A leaves B in place.
void QVWidgetSetMouseControl(QVObject* control, bool set) {
    if (set)
        QVObjectHandleAssign(gQVHoverControl, control);
    else if (gQVHoverControl != nullptr && gQVHoverControl->Get() == control)
        QVObjectHandleClear(gQVHoverControl);
}

}  // extern "C"

// Gives the smallest whole-pixel rectangle that covers the frame: x 10.5 and width 20 reach from
// 10 to 31, so the width is 21, where rounding the width alone would lose the last column. The
// values are clamped before the casts because converting a floating value outside the target
// type's range is undefined in C++.
QVRectangle QVFrameToRect(const QVWidgetFrame& frame) {
    double left = std::floor(double(frame.x));
    double top = std::floor(double(frame.y));
    double width = std::ceil(double(frame.x) + double(frame.width)) - left;
    double height = std::ceil(double(frame.y) + double(frame.height)) - top;
    auto clamp = [](double value, double low, double high) {
        // A NaN frame gives the low end.
        return value >= low ? (value <= high ? value : high) : low;
    };
    return QVRectangle{int16_t(clamp(left, -32768, 32767)), int16_t(clamp(top, -32768, 32767)),
                       uint16_t(clamp(width, 0, 65535)), uint16_t(clamp(height, 0, 65535))};
}

// Copies the control part alone. The root belongs to one control, and TryBind requires that no
// kind is set yet, so Clone binds the copy as a separate step.
QVWidget::QVWidget(const QVWidget& source) : QVControl(source) {}

QVWidget::~QVWidget() {
    if (root_ != nullptr) QVValueRelease(root_);
    if (kind_ != nullptr) QVValueRelease(kind_);
    if (saved_state_ != nullptr) QVValueRelease(saved_state_);
}

uint32_t QVWidget::GetType() const {
    return kQVObjectKindWidget;
}

const char* QVWidget::GetTypeName() const {
    return "widget";
}

const QVPropertyTable* QVWidget::GetPropertyTable() const {
    return &kQVWidgetPropertyTable;
}

bool QVWidget::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnWidget(this);
}

// For loading, copying and undo, where a missing module must not stop the work. The control is
// then left unbound, still holding its kind and any state it was given.
void QVWidget::Bind(QVNameRef kind, QVValueRef state) {
    if (!TryBind(kind, state)) QVErrorReset();
}

// Leaves the control in one of two conditions. Bound, it has a root and the module has accepted
// the state. Unbound, it has no root, keeps the kind and the state, and the error is pending for
// the caller. The kind must not be set beforehand, so a second binding has to clear it first.
bool QVWidget::TryBind(QVNameRef kind, QVValueRef state) {
    QVWidgetInstallCallHooks();
    gQVWidgetControlHost = &sWidgetControlHost;
    QVValueRef root = nullptr;
    bool bound = QVWidgetCreateRoot(this, kind, root);
    if (bound) root_ = root;
    if (bound && state != nullptr) {
        // A state the module refuses fails the binding with the module's error, for the caller
        // to report or drop, like a failing "OnCreate".
        QVValueRef argument = QVValueRetain(state);
        bound = QVWidgetCallPlainKeepingError(root_, QVNAME("OnLoad"), &argument, 1, nullptr);
        QVValueRelease(argument);
    }
    // A control that opened while unbound was passed over by NativeLayerOpen, so the manager hears
    // of it now.
    if (bound && GetOpenCount() != 0 && gQVWidgetEventManager != nullptr)
        gQVWidgetEventManager->WidgetOpened(this);
    QV_ASSERT(kind_ == nullptr);
    kind_ = static_cast<QVNameRef>(QVValueRetain(kind));
    if (bound) return true;
    // The root's last release runs its module's handlers: the binding's error waits it out.
    QVErrorRef error = nullptr;
    // The error is taken out, the root is released, whatever its handlers raised is cleared, and
    // the first error is thrown again. Without this the caller could report a failure from the
    // cleanup instead of the cause.
    bool caught = QVErrorCatch(error);
    if (root_ != nullptr) QVValueRelease(root_);
    root_ = nullptr;
    QVErrorReset();
    if (caught) {
        QVErrorThrow(error);
        QVValueRelease(error);
    }
    if (state != nullptr) {
        // The refused state is kept so that saving writes it out again: a document opened where
        // the module is absent does not lose the widget's data.
        if (saved_state_ != nullptr) QVValueRelease(saved_state_);
        saved_state_ = QVValueRetain(state);
    }
    return false;
}

// The result is a reference for the caller to release and never a null pointer. An unbound control
// gives back the state it was keeping; a module that fails to save, or gives nothing, yields the
// null value.
QVValueRef QVWidget::CopyStateToSave() {
    if (root_ == nullptr)
        return QVValueRetain(saved_state_ != nullptr ? saved_state_ : QVValueRef(kQVNull));
    QVValueRef state = nullptr;
    if (QVWidgetSave(root_, state) && state != nullptr) return state;
    return QVValueRetain(kQVNull);
}

// For scripts, so no state reads as an empty array. The conversion works on the state in place; on
// success that reference passes to r_value, and on failure it is released and the error goes to
// the context.
bool QVWidget::GetStateValue(QVExecContext& context, QVValueRef& r_value) {
    QVValueRef state = nullptr;
    if (root_ != nullptr) {
        if (!QVWidgetSave(root_, state)) state = nullptr;
    } else if (saved_state_ != nullptr) {
        state = QVValueRetain(saved_state_);
    }
    if (state == nullptr) {
        QVArrayRef empty = nullptr;
        if (!QVArrayCreateMutable(empty)) {
            context.Throw(kQVExecErrorNoMemory);
            return false;
        }
        r_value = empty;
        return true;
    }
    if (!QVExtensionConvertToScriptValue(context, state)) {
        QVValueRelease(state);
        QVExtensionReportCaughtError(context);
        return false;
    }
    r_value = state;
    return true;
}

QVControl* QVWidget::Clone(QVObject* owner) {
    auto copy = static_cast<QVWidget*>(QVControlCopyFor(*this, owner));
    if (copy == nullptr) return nullptr;
    // A state an unbound source keeps is not the copy's: it starts from null.
    QVValueRef state = QVValueRetain(kQVNull);
    if (root_ != nullptr) {
        QVValueRef saved = nullptr;
        if (QVWidgetSave(root_, saved) && saved != nullptr) {
            QVValueRelease(state);
            state = saved;
        }
    }
    // The state is never a null pointer here, so the copy's "OnLoad" runs even when it gets the
    // null value. Load differs: there a stored null skips "OnLoad".
    copy->Bind(GetKind(), state);
    QVValueRelease(state);
    return copy;
}

// The order written is the tag, the object's own record, the kind, the state and the property
// sets. Load reads the same order from the object's record on, so a change to one must be made in
// the other.
QVIOStatus QVWidget::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                          uint32_t version, QVStackWriteState& x_state) {
    // Dropping the widget would lose it without a word: the save fails instead.
    if (version < kWidgetVersion) return kQVIOStatusError;
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagWidget, stream));
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended, version, x_state));
    QV_TRY_IO(QVIOWriteName(GetKind(), stream, true, 2));
    QVValueRef state = CopyStateToSave();
    // The status is held back until the state is released, because the macro may return at once
    // and the reference would be lost.
    QVIOStatus status = QVIOWriteValue(state, stream);
    QVValueRelease(state);
    QV_TRY_IO(status);
    return SavePropertySets(stream, version);
}

QVIOStatus QVWidget::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    QVNameRef kind = nullptr;
    QV_TRY_IO(QVIOReadName(kind, stream, true, 2, false));
    QVValueRef state = nullptr;
    QVIOStatus status = QVIOReadValue(state, stream);
    if (status != kQVIOStatusOk) {
        QVValueRelease(kind);
        return status;
    }
    // A kind from before has to go first, as TryBind asserts that there is none. A binding that
    // fails does not fail the load: the stream has been read this far either way, and the property
    // sets still follow.
    if (kind_ != nullptr) QVValueRelease(kind_);
    kind_ = nullptr;
    // A stored null is no state.
    Bind(kind, state != kQVNull ? state : nullptr);
    QVValueRelease(kind);
    QVValueRelease(state);
    return LoadPropertySets(stream, version, x_state);
}

uint32_t QVWidget::GetMinimumFileVersion() const {
    return kWidgetVersion;
}

// The manager hears of the opening before the control's own part runs, and NativeLayerClose goes
// the other way round, so the widgets are open for the whole time between the two.
void QVWidget::NativeLayerOpen() {
    if (root_ != nullptr && gQVWidgetEventManager != nullptr)
        gQVWidgetEventManager->WidgetOpened(this);
    QVControl::NativeLayerOpen();
}

void QVWidget::NativeLayerClose() {
    QVControl::NativeLayerClose();
    if (root_ != nullptr && gQVWidgetEventManager != nullptr)
        gQVWidgetEventManager->WidgetClosed(this);
}

void QVWidget::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    QVRectangle area = dirty;
    // An isolated draw is made into a layer the caller provides, so it neither sets the blend nor
    // begins or ends a layer here. A sprite begins its layer but leaves opacity and ink as they
    // are. Blend level 40 gives opacity 60 * 255 / 100 = 153, and level 0 gives 255.
    if (!isolated) {
        if (!sprite) {
            // The blend level is how transparent the control is: none is opaque.
            context.SetOpacity(uint8_t(uint32_t(100 - GetBlendLevel()) * 255 / 100));
            context.SetFunction(GetInk());
        }
        if (effects_ == nullptr) {
            context.Begin(true);
        } else {
            // The effects are shaped around the control with its focus border: a 100 by 20 control
            // with a border of 3 gives a shape of 106 by 26, starting 3 further left and up.
            uint16_t grow = GetFocusBorderWidth();
            QVRectangle shape = {int16_t(rect_.x - grow), int16_t(rect_.y - grow),
                                 uint16_t(rect_.width + 2 * grow),
                                 uint16_t(rect_.height + 2 * grow)};
            // A layer the effects cannot have draws nothing at all.
            if (!context.BeginWithEffects(*effects_, shape)) return;
        }
        // What the layer lets through is what is drawn.
        area = context.GetClip();
    }
    if (root_ != nullptr) {
        if (QVGContextRef graphics = context.GetGraphicsContext()) {
            if (context.GetKind() == kPrintingContextKind)
                DrawForPrinting(graphics, area);
            else if (gQVWidgetEventManager != nullptr)
                (void)gQVWidgetEventManager->Paint(this, graphics);
        }
    } else {
        // Unbound: the area stippled in the back colour over white, so the control can still be
        // found and chosen.
        SetForeground(context, 1, false, false, false);
        context.SetBackground(QVContext::GetWhiteColor());
        context.SetFillStyle(kQVFillStyleOpaqueStippled, nullptr, 0, 0);
        context.FillRect(area);
        context.SetBackground(QVContext::GetBlackColor());
        // Background and fill style are put back to black and solid, so that the stipple does not
        // carry over into whatever is drawn next in this context.
        context.SetFillStyle(kQVFillStyleSolid, nullptr, 0, 0);
    }
    if (!isolated) context.End();
}

void QVWidget::DrawForPrinting(QVGContextRef graphics, const QVRectangle& dirty) {
    // A printer takes no layers of its own: the tree paints into premultiplied pixels cleared to
    // nothing, which are drawn back where they belong at scale 1.
    if (dirty.width == 0 || dirty.height == 0 || gQVWidgetEventManager == nullptr) return;
    QVGContextRef offscreen = nullptr;
    if (!QVGContextCreate(dirty.width, dirty.height, true, offscreen)) return;
    QVGContextSave(offscreen);
    // The tree paints in the card's coordinates, while the offscreen pixels start at the corner of
    // the dirty area. With that corner at 30,40, a point at 30,40 lands on pixel 0,0, and the
    // image is later drawn back at 30,40.
    QVGContextTranslateCTM(offscreen, -float(dirty.x), -float(dirty.y));
    (void)gQVWidgetEventManager->Paint(this, offscreen);
    QVGContextRestore(offscreen);
    QVGImageRef image = nullptr;
    if (QVGContextCreateImage(offscreen, image)) {
        QVGContextDrawImage(
            graphics, image,
            QVGRectangle{float(dirty.x), float(dirty.y), float(dirty.width), float(dirty.height)},
            kQVGImageFilterNone);
        QVGImageRelease(image);
    }
    QVGContextRelease(offscreen);
}

// The far end of QVWidgetScheduleTimer: the internal message carries the widget to wake, which may
// be any in the tree. Other messages go to the control. The value's type is checked before use, as
// the parameter could hold something else, and anything unexpected is ignored.
void QVWidget::Timer(QVNameRef message, QVParameter* parameters) {
    if (message != gQVNameInternal) {
        QVControl::Timer(message, parameters);
        return;
    }
    // Without a root widget the message has no one to reach.
    if (root_ == nullptr || parameters == nullptr) return;
    const QVExecValue& value = parameters->GetValue();
    if (value.kind != kQVExecValueKindValueRef || value.valueref_value == nullptr ||
        QVValueGetTypeInfo(value.valueref_value) != kQVWidgetTypeInfo)
        return;
    (void)QVWidgetTimerFired(value.valueref_value);
}

// A disabled control ignores the pointer in the browse tool but still answers in the others, so it
// can be edited. Moves during a drag go to the control, not to the widgets.
bool QVWidget::MouseMove(int16_t x, int16_t y) {
    uint32_t tool = GetEffectiveTool();
    if (!IsShownForHitTest()) return false;
    if ((flags_ & kQVObjectFlagDisabled) != 0 && tool == kQVToolBrowse) return false;
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (tool != kQVToolBrowse || (dispatcher != nullptr && dispatcher->IsDragging()))
        return QVControl::MouseMove(x, y);
    // Recorded even when there are no widgets to tell, since MouseUp uses this position to decide
    // whether the release fell outside.
    mouse_x_ = x;
    mouse_y_ = y;
    if (root_ == nullptr || gQVWidgetEventManager == nullptr) return false;
    return gQVWidgetEventManager->MouseMove(this, x, y);
}

bool QVWidget::MouseDown(uint16_t button) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    uint32_t tool = GetEffectiveTool();
    if (tool == kQVToolBrowse) {
        // The widgets have the press; the control sends no message of its own.
        if (root_ != nullptr && gQVWidgetEventManager != nullptr)
            (void)gQVWidgetEventManager->MouseDown(this, button);
        return true;
    }
    if (tool == kQVToolPointer) {
        // The pressed flag pairs one press with one release: a second press before the release is
        // turned away here, and MouseUp refuses a release that no press came before. Button 1
        // edits the control; the other buttons go on to the message below.
        if ((state_ & kQVControlStatePressed) != 0) return false;
        state_ |= kQVControlStatePressed;
        if (button == 1) {
            EditMouseDown(true);
            return true;
        }
    }
    SendMessageWithNumber(gQVNameMouseDown, button);
    return true;
}

bool QVWidget::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    uint32_t tool = GetEffectiveTool();
    if (tool == kQVToolBrowse) {
        // Outside as for any control: said so, or the pointer's last place is off the control.
        bool outside = release || !HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1});
        if (root_ != nullptr && gQVWidgetEventManager != nullptr)
            (void)gQVWidgetEventManager->MouseUp(this, button, outside);
        return true;
    }
    if (tool == kQVToolPointer) {
        if ((state_ & kQVControlStatePressed) == 0) return false;
        state_ &= ~kQVControlStatePressed;
        if (button == 1) EditMouseUp(true, release);
    }
    return true;
}

bool QVWidget::DoubleDown(uint16_t button) {
    if (root_ == nullptr || gQVWidgetEventManager == nullptr) return false;
    return gQVWidgetEventManager->DoubleDown(this, button);
}

bool QVWidget::DoubleUp(uint16_t button) {
    if (root_ == nullptr || gQVWidgetEventManager == nullptr) return false;
    return gQVWidgetEventManager->DoubleUp(this, button);
}

// The widgets are told in two cases: in the browse tool with no drag under way, or when this
// control is the source of the drag, whatever the tool. A drag that started elsewhere is left to
// the control's own handling.
void QVWidget::LoseMouseFocus() {
    QVDispatcher* dispatcher = QVDispatcherGet();
    bool dragging = dispatcher != nullptr && dispatcher->IsDragging();
    // A drag starting on the control takes the mouse from its widgets too.
    bool drag_source = dragging && gQVDragSource != nullptr &&
                       gQVDragSource->Get() == static_cast<QVObject*>(this);
    if (root_ != nullptr && gQVWidgetEventManager != nullptr &&
        ((GetEffectiveTool() == kQVToolBrowse && !dragging) || drag_source)) {
        gQVWidgetEventManager->LoseMouseFocus(this);
        return;
    }
    QVControl::LoseMouseFocus();
}

bool QVWidget::KeyDown(QVStringRef text, uint32_t key) {
    if (root_ != nullptr && gQVWidgetEventManager != nullptr &&
        GetEffectiveTool() == kQVToolBrowse) {
        // A key handler may delete this very control. The handle outlives it, and once it is no
        // longer live the key counts as handled, because calling on into QVControl would use a
        // deleted object.
        QVHeldObjectHandle self(GetHandle());
        if (gQVWidgetEventManager->KeyDown(this, text, key)) return true;
        if (!self.IsLive()) return true;
    }
    return QVControl::KeyDown(text, key);
}

// The manager decides by the widgets, but the answer is this control: callers never see which
// widget was hit.
QVControl* QVWidget::FindControlAt(int16_t x, int16_t y) {
    if (!IsShownForHitTest()) return nullptr;
    if ((flags_ & kQVObjectFlagDisabled) != 0 && GetEffectiveTool() == kQVToolBrowse)
        return nullptr;
    if (root_ == nullptr || gQVWidgetEventManager == nullptr) return nullptr;
    return gQVWidgetEventManager->FindControlAt(this, x, y) != nullptr ? this : nullptr;
}

// The control's own part comes first, so that the widget's handler sees the rectangle already in
// force. The layer, visibility and tool changes below keep the same order.
void QVWidget::GeometryChanged(const QVRectangle& rectangle) {
    QVControl::GeometryChanged(rectangle);
    if (root_ != nullptr) (void)QVWidgetGeometryChanged(root_);
}

void QVWidget::LayerOrderChanged() {
    QVControl::LayerOrderChanged();
    if (root_ != nullptr) (void)QVWidgetLayerChanged(root_);
}

void QVWidget::VisibilityChanged(bool visible) {
    QVControl::VisibilityChanged(visible);
    if (root_ == nullptr) return;
    if (!visible && gQVWidgetEventManager != nullptr) gQVWidgetEventManager->CancelTouches(root_);
    // The root is tested again because cancelling touches can run handlers, and these may have
    // taken it away since the first test.
    if (root_ != nullptr) (void)QVWidgetVisibilityChanged(root_, visible);
}

void QVWidget::Recompute() {
    QVControl::Recompute();
    if (root_ != nullptr) (void)QVWidgetParentPropertyChanged(root_);
}

void QVWidget::SetNameProperty(QVExecContext& context, QVStringRef value) {
    // The old name is retained, as setting the new one may release it. Two missing names count as
    // equal by identity, and otherwise the comparison is exact, so going from "Field" to "field"
    // does notify the widgets.
    QVNameRef before = GetName() != nullptr ? QVNameRef(QVValueRetain(GetName())) : nullptr;
    QVControl::SetNameProperty(context, value);
    QVNameRef after = GetName();
    bool same = before == after || (before != nullptr && after != nullptr &&
                                    QVNameIsEqualTo(before, after, kQVStringCompareExact));
    if (before != nullptr) QVValueRelease(before);
    if (!same) Recompute();
}

void QVWidget::SetDisabled(QVExecContext& context, bool value) {
    // The flag is compared before and after instead of with the value asked for, so a refused or
    // repeated setting causes no notification.
    uint32_t before = flags_ & kQVObjectFlagDisabled;
    QVControl::SetDisabled(context, value);
    if ((flags_ & kQVObjectFlagDisabled) != before) Recompute();
}

void QVWidget::ToolChanged(uint32_t tool) {
    QVControl::ToolChanged(tool);
    if (root_ != nullptr) (void)QVWidgetToolChanged(root_, tool);
}

// The state has to be taken before the control goes, while the module can still answer "OnSave",
// but it is stored only once the deletion has succeeded. A state the control already holds is not
// taken again. The kind stays as well, and from these two Undo builds the widget anew.
bool QVWidget::Delete() {
    QVValueRef taken = saved_state_ == nullptr ? CopyStateToSave() : nullptr;
    if (!QVControl::Delete()) {
        if (taken != nullptr) QVValueRelease(taken);
        return false;
    }
    if (taken != nullptr) saved_state_ = taken;
    if (root_ != nullptr) QVValueRelease(root_);
    root_ = nullptr;
    return true;
}

void QVWidget::Undo(QVUndoRecord* record) {
    QVControl::Undo(record);
    if (record->kind != kQVUndoRecreated) return;
    // Kind and state are moved out before binding: TryBind demands an empty kind and takes
    // references of its own. The old references are released afterwards, and if the binding fails,
    // TryBind has already put the state back in its place.
    QVNameRef kind = kind_;
    QVValueRef state = saved_state_;
    kind_ = nullptr;
    saved_state_ = nullptr;
    Bind(kind != nullptr ? kind : kQVEmptyName, state);
    if (kind != nullptr) QVValueRelease(kind);
    if (state != nullptr) QVValueRelease(state);
}

void QVWidgetRegisterRecordClass() {
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagWidget, []() -> QVControl* { return new (std::nothrow) QVWidget; }, nullptr,
        kWidgetVersion});
}

// Peeking leaves the error pending, so the first path can still hand it to the usual report. The
// second path writes the two entries itself and therefore has to clear the error itself.
void QVWidgetReportPendingError(QVExecContext& context) {
    QVErrorRef error = QVErrorPeek();
    if (error == nullptr || QVErrorGetDepth(error) != 0) {
        QVExtensionReportCaughtError(context);
        return;
    }
    // Raised before any handler ran, it has no levels to report: its domain and message say it.
    context.Throw(kQVExecErrorExtensionDomain, QVErrorGetDomain(error));
    context.Throw(kQVExecErrorExtensionMessage, QVErrorGetMessage(error));
    QVErrorReset();
}

// The container's stack is the one tested, or the default stack when no container is named. Having
// no stack at all is not refused here: QVWidgetMakeNew then finds no owner and throws the
// container error.
void QVExecCreateWidget(QVExecContext& context, QVStringRef name, QVNameRef kind,
                        QVObject* container, bool invisible) {
    QVObject* stack =
        container != nullptr ? QVHost().GetStack(container) : QVInterfaceDefaultStack();
    if (stack != nullptr && (stack->GetFlags() & kQVStackFlagCantModify) != 0) {
        context.Throw(kQVExecErrorCreateCantModify);
        return;
    }
    QVWidgetMakeNew(context, stack, container, name, kind, nullptr, invisible);
}

void QVWidgetMakeNew(QVExecContext& context, QVObject* stack, QVObject* container, QVStringRef name,
                     QVNameRef kind, QVValueRef state, bool invisible) {
    QVObject* owner = container;
    if (owner == nullptr && QVInterfaceAsStack(stack) != nullptr)
        owner = QVInterfaceAsStack(stack)->GetCurrentCard();
    if (owner == nullptr) {
        context.Throw(kQVExecErrorCreateContainer);
        return;
    }
    auto widget = new (std::nothrow) QVWidget;
    if (widget == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // The owner is set before binding, because the module's handlers may already run during it and
    // need to find the control in its place.
    widget->SetOwner(owner);
    // A kind no loaded module answers makes no widget: the binding says why.
    if (!widget->TryBind(kind, state)) {
        // The control has not been placed yet, so nothing else lists it and it can be deleted
        // outright. The pending error outlasts the deletion and is reported after it.
        delete widget;
        QVWidgetReportPendingError(context);
        return;
    }
    // Hidden before it is placed, so it does not appear for a moment first.
    if (invisible) widget->SetFlags(false, kQVObjectFlagVisible);
    // Placing the control may run scripts that delete it. The handle shows whether it is still
    // there before it is named and finished.
    QVHeldObjectHandle held(widget->GetHandle());
    widget->PlaceNew(3, false);
    if (!held.IsLive()) return;
    QVInterfaceFinishNew(context, widget, name, true);
}

// A null argument means a call with no arguments, not a call with one empty argument. The list
// holds what it was given for the length of the call and lets go on every way out.
void QVEngineScriptHost::CallWidgetHandler(QVExecContext& context, QVObject* widget,
                                           QVNameRef handler, QVStringRef argument) {
    QV_ASSERT(widget->GetType() == kQVObjectKindWidget);
    QVValueRef root = static_cast<QVWidget*>(widget)->GetWidget();
    // An unbound widget has no handlers to run.
    if (root == nullptr) return;
    QVAutoProperListRef arguments;
    QVValueRef element = argument;
    if (!QVProperListCreate(argument != nullptr ? &element : nullptr, argument != nullptr ? 1 : 0,
                            arguments.Out())) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // A failure is reported against the widget itself.
    (void)QVWidgetCallHandlerWithList(root, handler, arguments);
}

void QVEngineScriptHost::CreateWidget(QVExecContext& context, QVStringRef name, QVNameRef kind,
                                      QVObject* container, bool invisible) {
    QVExecCreateWidget(context, name, kind, container, invisible);
}
