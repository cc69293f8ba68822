/*
 * Answers what a widget's handlers ask while they run, and carries out what they order, by turning
 * each call into calls on the widget value, its host control, the event manager or the canvas.
 * Routines about "my" widget take their subject from gQVCurrentWidget through Current() or
 * CurrentRoot(); routines given a widget pass it through OfAWidget() first. When such a check
 * fails it has already thrown, so the routine just returns and leaves its out parameter untouched.
 * Results come back as new canvas values, retained references or plain numbers, and a missing host
 * or event manager mostly reads as null, zero or empty rather than as an error.
 * QVWidgetModuleInitialize must run first, since it creates the error types that the checks throw.
 */
#include "engine/controls/widget_module.h"

#include "engine/canvas/canvas.h"
#include "engine/controls/widget.h"
#include "engine/controls/widget_event_manager.h"
#include "engine/controls/widget_popup.h"
#include "engine/images/pattern.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object.h"
#include "engine/platform/display.h"
#include "engine/platform/native_layer.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/stack.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "vm/script.h"

namespace {

// Always returns false, so a check can throw and fail in one return statement.
bool ThrowNoCurrentWidget() {
    // The type is null before QVWidgetModuleInitialize and again after QVWidgetModuleFinalize; a
    // generic error with the same text stands in for it then.
    if (kQVWidgetNoCurrentWidgetErrorTypeInfo == nullptr)
        return QVErrorThrowGenericWithMessage(QVSTR("No current widget."), nullptr);
    return QVErrorCreateAndThrow(kQVWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
}

// "current": the widget whose handler runs, else the error and none.
QVValueRef Current() {
    // The false from the throw is dropped because the null returned below already tells the caller
    // to stop.
    if (gQVCurrentWidget == nullptr) (void)ThrowNoCurrentWidget();
    // The reference is borrowed: a routine that hands it to its caller must retain it first, as
    // QVWidgetEvalThisWidget does.
    return gQVCurrentWidget;
}

// "root": the current widget only when it has no owner.
QVValueRef CurrentRoot() {
    QVValueRef current = Current();
    if (current == nullptr) return nullptr;
    // A child fails with the same error as no widget at all, so scripts cannot tell the two cases
    // apart by the error type.
    if (!QVWidgetIsRoot(current)) {
        (void)ThrowNoCurrentWidget();
        return nullptr;
    }
    return current;
}

// "of a widget": a root, or a child placed in the current widget; a widget of another tree
// must not be reached from here.
bool OfAWidget(QVValueRef widget) {
    // The type is compared before any widget call, because scripts can pass a value of another
    // kind here.
    if (widget == nullptr || QVValueGetTypeInfo(widget) != kQVWidgetTypeInfo)
        return ThrowNoCurrentWidget();
    // A root passes before gQVCurrentWidget is looked at, so this check needs no running handler
    // for roots.
    if (QVWidgetIsRoot(widget)) return true;
    QVValueRef owner = QVWidgetGetOwner(widget);
    // Only a direct child passes. With current widget A holding B, and B holding C, a handler of A
    // reaches B, but C is refused because its owner is B.
    if (owner == nullptr || gQVCurrentWidget == nullptr || owner != gQVCurrentWidget)
        return ThrowNoCurrentWidget();
    return true;
}

// Call it only on a widget that OfAWidget() has accepted: the implementation is dereferenced
// without a test.
QVScriptInstance* InstanceOf(QVValueRef widget) {
    return static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
}

// Writes *r_rect only when the rectangle could be created, so after a failure the caller's
// variable still holds what it held before. MakePoint keeps the same rule.
void MakeRect(const QVWidgetFrame& frame, QVValueRef* r_rect) {
    QVValueRef rect = nullptr;
    if (QVCanvasRectangleCreate(QVGRectangle{frame.x, frame.y, frame.width, frame.height}, rect))
        *r_rect = rect;
}

void MakePoint(QVGPoint point, QVValueRef* r_point) {
    QVValueRef value = nullptr;
    if (QVCanvasPointCreate(point, value)) *r_point = value;
}

// A frame change of a child; a root's frame is its host control's, which scripts move.
void SetFrame(QVValueRef widget, const QVWidgetFrame& frame) {
    // A root is skipped without an error, so setting its rectangle, width, height or location
    // through this module has no effect.
    if (QVWidgetIsRoot(widget)) return;
    (void)QVWidgetSetFrame(widget, frame.x, frame.y, frame.width, frame.height);
}

void SetDisabled(QVValueRef widget, bool disabled) {
    // As with the frame, a root's disabled state is left alone without an error.
    if (QVWidgetIsRoot(widget)) return;
    (void)QVWidgetSetDisabled(widget, disabled);
}

// The name lands in the caller's auto reference, which releases it when the calling routine
// returns.
bool NameOf(QVStringRef text, QVAutoNameRef& r_name) {
    return QVNameCreate(text, r_name.Out());
}

// Takes a point in the space that the event manager and the mouse position use, and brings it into
// the widget's own coordinates before wrapping it.
void MappedPoint(QVValueRef widget, float x, float y, QVValueRef* r_point) {
    MakePoint(QVWidgetMapPointToLocal(widget, QVGPoint{x, y}), r_point);
}

// Used both for the touch being handled and for a touch named by its id, so the two give the same
// answer for the same finger.
void TouchPoint(QVValueRef widget, int32_t id, QVValueRef* r_point) {
    int16_t x = 0, y = 0;
    // An id that is not known, such as that of a lifted finger, gives null and no error; scripts
    // can therefore ask about touches that have ended.
    if (gQVWidgetEventManager == nullptr || !gQVWidgetEventManager->GetTouchPosition(id, x, y)) {
        *r_point = QVValueRetain(kQVNull);
        return;
    }
    MappedPoint(widget, x, y, r_point);
}

// The common end of the three placing routines. With no relative widget, before = true stands for
// the bottom of the order and before = false for the top; with one, they mean below and above it.
void Place(QVValueRef child, QVValueRef relative, bool before) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    // Refuses a value that is no widget, a root, and the current widget itself, which would
    // otherwise become its own child.
    if (child == nullptr || QVValueGetTypeInfo(child) != kQVWidgetTypeInfo ||
        QVWidgetIsRoot(child) || child == current) {
        (void)QVErrorThrowGenericWithMessage(
            QVSTR("Widget is already placed inside another widget"), nullptr);
        return;
    }
    (void)QVWidgetPlaceChild(current, child, relative, before);
}

}  // namespace

extern "C" {

QVTypeInfoRef kQVWidgetNoCurrentWidgetErrorTypeInfo = nullptr;
QVTypeInfoRef kQVWidgetSizeFormatErrorTypeInfo = nullptr;

bool QVWidgetModuleInitialize(void) {
    // The steps are chained with &&, so the first failure stops the rest and is reported. The
    // error types come first, ahead of the widget type and the popup part that throws them.
    return QVEngineModuleMakeErrorType("com.tessaly.widget.NoCurrentWidgetError", "widget",
                                       "No current widget.",
                                       kQVWidgetNoCurrentWidgetErrorTypeInfo) &&
           QVEngineModuleMakeErrorType("com.tessaly.widget.WidgetSizeFormatError", "widget",
                                       "Size must be a list of two numbers",
                                       kQVWidgetSizeFormatErrorTypeInfo) &&
           QVWidgetTypeInfoInitialize() && QVWidgetPopupInitialize();
}

void QVWidgetModuleFinalize(void) {
    // The popup part was initialized last and is shut down first, while the error types still
    // exist.
    QVWidgetPopupFinalize();
    // The type stays with the builder extensions, whose values outlive the module's use.
    for (QVTypeInfoRef* type :
         {&kQVWidgetNoCurrentWidgetErrorTypeInfo, &kQVWidgetSizeFormatErrorTypeInfo}) {
        // A type is null here if initialization failed before reaching it. Clearing the variable
        // after the release makes a second finalize harmless and sends ThrowNoCurrentWidget() back
        // to its generic error.
        if (*type != nullptr) QVValueRelease(*type);
        *type = nullptr;
    }
}

QVTypeInfoRef QVWidgetTypeInfo(void) {
    return kQVWidgetTypeInfo;
}

void QVWidgetExecRedrawAll(void) {
    if (QVValueRef current = Current()) QVWidgetRedraw(current);
}

void QVWidgetExecScheduleTimerIn(double seconds) {
    if (QVValueRef current = Current()) (void)QVWidgetScheduleTimer(current, seconds);
}

void QVWidgetExecCancelTimer(void) {
    if (QVValueRef current = Current()) QVWidgetCancelTimer(current);
}

// Unlike its neighbours this throws nothing without a current widget: the global tool answers
// then.
void QVWidgetEvalInEditMode(bool* r_edit_mode) {
    uint32_t tool = gQVCurrentTool;
    if (gQVCurrentWidget != nullptr) {
        QVObject* host = QVWidgetGetHost(gQVCurrentWidget);
        // A host that is a widget control may have a tool of its own in effect, so its answer
        // replaces the global one.
        if (host != nullptr && host->GetType() == kQVObjectKindWidget)
            tool = static_cast<QVWidget*>(host)->GetTool();
    }
    *r_edit_mode = tool != kQVToolBrowse;
}

void QVWidgetExecTriggerAll(void) {
    if (QVValueRef current = Current()) QVWidgetTriggerAll(current);
}

// The widget goes straight through without OfAWidget(), so neither its type nor its place in the
// tree is tested at this level.
void QVWidgetExecTriggerAllInWidget(QVValueRef widget) {
    QVWidgetTriggerAll(widget);
}

void QVWidgetGetMyScriptObject(QVValueRef* r_object) {
    // Only a root may ask for the script object, which is made for the host control; a child gets
    // the error instead.
    QVValueRef current = CurrentRoot();
    if (current == nullptr) return;
    QVValueRef object = nullptr;
    if (QVEngineScriptObjectCreate(QVWidgetGetHost(current), 0, object)) *r_object = object;
}

void QVWidgetGetMyName(QVStringRef* r_name) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    QVObject* host = QVWidgetGetHost(current);
    QVStringRef name = nullptr;
    // A widget without a host reads as having the empty name, not as an error.
    if (QVStringCopy(host != nullptr ? QVNameGetString(host->GetName()) : kQVEmptyString, name))
        *r_name = name;
}

void QVWidgetGetMyRectangle(QVValueRef* r_rect) {
    if (QVValueRef current = Current()) MakeRect(QVWidgetGetFrame(current), r_rect);
}

// The frame moved to the origin: a frame at 40,30 of size 200 by 100 gives 0,0,200,100. Drawing
// code wants this one, while the rectangle above is in the owner's space.
void QVWidgetGetMyBounds(QVValueRef* r_rect) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    QVWidgetFrame frame = QVWidgetGetFrame(current);
    MakeRect({0, 0, frame.width, frame.height}, r_rect);
}

void QVWidgetGetMyWidth(double* r_width) {
    if (QVValueRef current = Current()) *r_width = QVWidgetGetFrame(current).width;
}

void QVWidgetGetMyHeight(double* r_height) {
    if (QVValueRef current = Current()) *r_height = QVWidgetGetFrame(current).height;
}

void QVWidgetGetMyFont(QVValueRef* r_font) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    QVFont* font = nullptr;
    QVValueRef value = nullptr;
    // False means that no font could be had for the widget; the canvas default is used, so a
    // handler still gets a font to draw with.
    if (!QVWidgetGetFont(current, font)) {
        if (QVCanvasGetDefaultFont(value)) *r_font = value;
        return;
    }
    if (QVCanvasFontCreate(font, value)) *r_font = value;
}

void QVWidgetGetMyEnabled(bool* r_enabled) {
    if (QVValueRef current = Current()) *r_enabled = !QVWidgetIsDisabled(current);
}

void QVWidgetGetMyDisabled(bool* r_disabled) {
    if (QVValueRef current = Current()) *r_disabled = QVWidgetIsDisabled(current);
}

// Yields a pattern paint when the host has a usable pattern, otherwise a solid colour, which is
// black when the host gives neither.
void QVWidgetGetMyPaint(uint32_t index, QVValueRef* r_paint) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    QVObject* host = QVWidgetGetHost(current);
    QVColor color = {0, 0, 0};
    QVPatternRef pattern = nullptr;
    int32_t origin_x = 0, origin_y = 0;
    // True means that color was filled in; otherwise pattern and its origin may have been. The
    // index picks which of the host's colours is asked for.
    bool solid = host != nullptr && host->GetColorOrPattern(index, false, color, pattern, origin_x,
                                                            origin_y, host, false);
    QVAutoValueRef paint;
    // The image is tested as well as the pattern, since without it there is nothing to build a
    // canvas image from; that case falls through to black.
    if (host != nullptr && !solid && pattern != nullptr && pattern->image_rep != nullptr) {
        const QVRectangle& rect = host->GetRect();
        // The pattern origin shares the space of the host's rectangle, while the widget draws from
        // its own corner, so the corner is subtracted. With origin 120,80 and a host at 100,50 the
        // pattern is shifted by 20,30.
        QVGAffineTransform placed = QVGAffineTransformPostTranslate(
            pattern->transform, float(origin_x - rect.x), float(origin_y - rect.y));
        // Auto references release the parts on each way out, including when a later step of the
        // chain fails.
        QVAutoValueRef image, transform;
        if (!QVCanvasImageCreateWithImageRep(pattern->image_rep, image.Out()) ||
            !QVCanvasTransformCreate(placed, transform.Out()) ||
            !QVCanvasPatternCreate(image.Get(), transform.Get(), paint.Out()))
            return;
        *r_paint = paint.Take();
        return;
    }
    // Colours left behind by a failed lookup are wiped so that they cannot tint the fallback.
    if (!solid) color = {0, 0, 0};
    QVAutoValueRef colour;
    // Channels are 16-bit, so dividing by 65535 maps 0 to 0.0 and 65535 to 1.0. Alpha is fixed at
    // 1, fully opaque.
    if (QVCanvasColorCreateWithRGBA(color.red / 65535.0f, color.green / 65535.0f,
                                    color.blue / 65535.0f, 1, colour.Out()) &&
        QVCanvasSolidPaintCreateWithColor(colour.Get(), paint.Out()))
        *r_paint = paint.Take();
}

void QVWidgetGetMyPixelScale(float* r_scale) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    QVObject* host = QVWidgetGetHost(current);
    QVObjectHandle* handle = host != nullptr ? host->GetStackHandle() : nullptr;
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    // GetStackHandle hands over a reference, which must be released once the stack pointer has
    // been read. With no host or no live stack the scale is 1.
    if (handle != nullptr) handle->Release();
    *r_scale = stack != nullptr ? static_cast<QVStack*>(stack)->GetPixelScale() : 1;
}

void QVWidgetGetMousePosition(bool current_flag, QVValueRef* r_point) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    float x = 0, y = 0;
    // The two branches can differ: the pointer may have moved on since the event was recorded, and
    // a handler that compares positions within one event should keep to one of them.
    if (current_flag) {
        QVPoint now = QVMousePosition();
        x = now.x;
        y = now.y;
    } else if (gQVWidgetEventManager != nullptr) {
        // Without an event manager x and y stay 0, and that point is still mapped, so the result
        // need not be 0,0 in the widget.
        gQVWidgetEventManager->GetMousePosition(x, y);
    }
    MappedPoint(current, x, y, r_point);
}

void QVWidgetGetClickPosition(bool current_flag, QVValueRef* r_point) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    float x = 0, y = 0;
    if (current_flag) {
        // The engine's last click, whichever event is being handled.
        QVPoint click = gQVDisplay != nullptr ? gQVDisplay->GetClickPosition() : QVPoint{0, 0};
        x = click.x;
        y = click.y;
    } else if (gQVWidgetEventManager != nullptr) {
        // The click recorded for the event being handled, which stays apart from the display's own
        // last click used above.
        gQVWidgetEventManager->GetClickPosition(x, y);
    }
    MappedPoint(current, x, y, r_point);
}

void QVWidgetGetClickButton(bool current_flag, uint32_t* r_button) {
    // The check comes before the flag is looked at, so a missing current widget is the error
    // reported even when the flag is set.
    if (Current() == nullptr) return;
    if (current_flag) {
        (void)QVErrorThrowGenericWithMessage(
            QVSTR("'the current click button' is not implemented yet"), nullptr);
        return;
    }
    *r_button = gQVWidgetEventManager != nullptr ? gQVWidgetEventManager->GetClickButton() : 0;
}

void QVWidgetGetClickCount(bool current_flag, uint32_t* r_count) {
    if (Current() == nullptr) return;
    if (current_flag) {
        (void)QVErrorThrowGenericWithMessage(
            QVSTR("'the current click count' is not implemented yet"), nullptr);
        return;
    }
    *r_count = gQVWidgetEventManager != nullptr ? gQVWidgetEventManager->GetClickCount() : 0;
}

void QVWidgetGetTouchId(QVValueRef* r_id) {
    if (Current() == nullptr) return;
    int32_t id = 0;
    QVNumberRef number = nullptr;
    // Outside a touch event the answer is null, retained because the caller releases what it
    // receives.
    if (gQVWidgetEventManager == nullptr || !gQVWidgetEventManager->GetTouchId(id))
        *r_id = QVValueRetain(kQVNull);
    else if (QVNumberCreateWithInteger(id, number))
        *r_id = number;
}

void QVWidgetGetTouchPosition(QVValueRef* r_point) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    int32_t id = 0;
    // The id belongs to the event being handled; once it is known the lookup is the same as for
    // QVWidgetGetPositionOfTouch.
    if (gQVWidgetEventManager == nullptr || !gQVWidgetEventManager->GetTouchId(id)) {
        *r_point = QVValueRetain(kQVNull);
        return;
    }
    TouchPoint(current, id, r_point);
}

void QVWidgetGetNumberOfTouches(int32_t* r_count) {
    if (Current() == nullptr) return;
    *r_count =
        gQVWidgetEventManager != nullptr ? int32_t(gQVWidgetEventManager->GetNumberOfTouches()) : 0;
}

void QVWidgetGetPositionOfTouch(int32_t id, QVValueRef* r_point) {
    if (QVValueRef current = Current()) TouchPoint(current, id, r_point);
}

void QVWidgetGetTouchIDs(QVValueRef* r_ids) {
    if (Current() == nullptr) return;
    QVProperListRef ids = nullptr;
    if (gQVWidgetEventManager == nullptr || gQVWidgetEventManager->GetNumberOfTouches() == 0) {
        *r_ids = QVValueRetain(kQVNull);
        return;
    }
    // When the copy fails *r_ids is left unset, so that a failure is not mistaken for the null
    // that means no touches.
    if (!gQVWidgetEventManager->CopyTouchIds(ids)) return;
    // The list itself can still come back empty; it is released and replaced by null, so a caller
    // never sees an empty list.
    if (QVProperListGetLength(ids) == 0) {
        QVValueRelease(ids);
        *r_ids = QVValueRetain(kQVNull);
        return;
    }
    *r_ids = ids;
}

void QVWidgetGetMouseButtonState(void) {
    (void)Current();
}

void QVWidgetEvalThisWidget(QVValueRef* r_widget) {
    // Retained because gQVCurrentWidget is only borrowed, while the caller owns what it is given.
    if (QVValueRef current = Current()) *r_widget = QVValueRetain(current);
}

void QVWidgetEvalTheTarget(QVValueRef* r_widget) {
    if (Current() == nullptr) return;
    // Outside event handling there may be no target, which reads as null and not as an error.
    QVValueRef target =
        gQVWidgetEventManager != nullptr ? gQVWidgetEventManager->GetTarget() : nullptr;
    *r_widget = QVValueRetain(target != nullptr ? target : kQVNull);
}

void QVWidgetEvalMyChildren(QVProperListRef* r_children) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    QVProperListRef children = nullptr;
    if (QVWidgetCopyChildren(current, children)) *r_children = children;
}

// Makes a widget of the named kind without placing it. It becomes reachable for the "of widget"
// routines only once a placing routine has made the current widget its owner.
void QVWidgetEvalANewWidget(QVStringRef kind, QVValueRef* r_widget) {
    QVAutoNameRef name;
    QVValueRef widget = nullptr;
    if (NameOf(kind, name) && QVWidgetCreateChild(name, widget)) *r_widget = widget;
}

void QVWidgetExecPlaceWidget(QVValueRef child) {
    // The same arguments as placing at the top: no relative widget and before = false.
    Place(child, nullptr, false);
}

void QVWidgetExecPlaceWidgetAt(QVValueRef child, bool at_bottom) {
    Place(child, nullptr, at_bottom);
}

void QVWidgetExecPlaceWidgetRelative(QVValueRef child, bool is_below, QVValueRef other) {
    Place(child, other, is_below);
}

void QVWidgetExecUnplaceWidget(QVValueRef child) {
    QVValueRef current = Current();
    if (current == nullptr) return;
    // A root has no owner to be taken out of, so it is refused together with null and values of
    // other types.
    if (child == nullptr || QVValueGetTypeInfo(child) != kQVWidgetTypeInfo ||
        QVWidgetIsRoot(child)) {
        (void)QVErrorThrowGenericWithMessage(QVSTR("Widget is not a child of this widget"),
                                             nullptr);
        return;
    }
    (void)QVWidgetUnplaceChild(current, child);
}

void QVWidgetGetPropertyOfWidget(QVStringRef property, QVValueRef widget, QVValueRef* r_value) {
    QVAutoNameRef name;
    QVValueRef value = nullptr;
    // The widget is checked first, so a bad widget is the error reported even when the name would
    // fail too.
    if (!OfAWidget(widget) || !NameOf(property, name)) return;
    if (QVScriptGetPropertyOfInstance(InstanceOf(widget), name, value)) *r_value = value;
}

void QVWidgetSetPropertyOfWidget(QVValueRef value, QVStringRef property, QVValueRef widget) {
    QVAutoNameRef name;
    if (!OfAWidget(widget) || !NameOf(property, name)) return;
    (void)QVScriptSetPropertyOfInstance(InstanceOf(widget), name,
                                        value != nullptr ? value : kQVNull);
}

void QVWidgetGetRectangleOfWidget(QVValueRef widget, QVValueRef* r_rect) {
    if (OfAWidget(widget)) MakeRect(QVWidgetGetFrame(widget), r_rect);
}

void QVWidgetSetRectangleOfWidget(QVValueRef rect, QVValueRef widget) {
    if (!OfAWidget(widget)) return;
    QVGRectangle r = QVCanvasRectangleGetRect(rect);
    // Goes through SetFrame(), so the call is accepted for a root but changes nothing there.
    SetFrame(widget, {r.x, r.y, r.width, r.height});
}

void QVWidgetGetWidthOfWidget(QVValueRef widget, float* r_width) {
    if (OfAWidget(widget)) *r_width = QVWidgetGetFrame(widget).width;
}

void QVWidgetSetWidthOfWidget(float width, QVValueRef widget) {
    if (!OfAWidget(widget)) return;
    QVWidgetFrame frame = QVWidgetGetFrame(widget);
    // The old centre is x + width / 2 and the new left edge lies half the new width before it.
    // With x 10 and width 100, setting 60 gives 10 + 50 - 30 = 30, and the centre stays at 60.
    SetFrame(widget, {frame.x + frame.width / 2 - width / 2, frame.y, width, frame.height});
}

void QVWidgetGetHeightOfWidget(QVValueRef widget, float* r_height) {
    if (OfAWidget(widget)) *r_height = QVWidgetGetFrame(widget).height;
}

void QVWidgetSetHeightOfWidget(float height, QVValueRef widget) {
    if (!OfAWidget(widget)) return;
    QVWidgetFrame frame = QVWidgetGetFrame(widget);
    // The same arithmetic downwards: y 20 and height 40 set to 100 gives 20 + 20 - 50 = -10, so a
    // growing widget may pass the top edge of its owner.
    SetFrame(widget, {frame.x, frame.y + frame.height / 2 - height / 2, frame.width, height});
}

void QVWidgetGetLocationOfWidget(QVValueRef widget, QVValueRef* r_point) {
    if (!OfAWidget(widget)) return;
    QVWidgetFrame frame = QVWidgetGetFrame(widget);
    MakePoint(QVGPoint{frame.x + frame.width / 2, frame.y + frame.height / 2}, r_point);
}

void QVWidgetSetLocationOfWidget(QVValueRef point, QVValueRef widget) {
    if (!OfAWidget(widget)) return;
    QVWidgetFrame frame = QVWidgetGetFrame(widget);
    QVGPoint at = QVCanvasPointGetPoint(point);
    // The inverse of the getter above: a 50 by 20 widget set to 100,100 gets its corner at 75,90,
    // and reading the location back gives 100,100 again.
    SetFrame(widget, {at.x - frame.width / 2, at.y - frame.height / 2, frame.width, frame.height});
}

void QVWidgetGetEnabledOfWidget(QVValueRef widget, bool* r_enabled) {
    if (OfAWidget(widget)) *r_enabled = !QVWidgetIsDisabled(widget);
}

void QVWidgetSetEnabledOfWidget(bool enabled, QVValueRef widget) {
    // Enabled is not stored apart; it is the negation of the one disabled flag, so the two
    // properties cannot disagree.
    if (OfAWidget(widget)) SetDisabled(widget, !enabled);
}

void QVWidgetGetDisabledOfWidget(QVValueRef widget, bool* r_disabled) {
    if (OfAWidget(widget)) *r_disabled = QVWidgetIsDisabled(widget);
}

void QVWidgetSetDisabledOfWidget(bool disabled, QVValueRef widget) {
    if (OfAWidget(widget)) SetDisabled(widget, disabled);
}

void QVWidgetGetAnnotationOfWidget(QVStringRef name, QVValueRef widget, QVValueRef* r_value) {
    QVAutoNameRef key;
    // The annotation is looked up by name object, and nothing is written if either the widget or
    // the name fails.
    if (OfAWidget(widget) && NameOf(name, key)) *r_value = QVWidgetGetAnnotation(widget, key);
}

void QVWidgetSetAnnotationOfWidget(QVValueRef value, QVStringRef name, QVValueRef widget) {
    QVAutoNameRef key;
    if (OfAWidget(widget) && NameOf(name, key))
        (void)QVWidgetSetAnnotation(widget, key, value != nullptr ? value : kQVNull);
}

void QVWidgetEvalIsPointWithinRect(QVValueRef point, QVValueRef rect, bool* r_within) {
    // With a rectangle at 10 of width 20, x = 10 is inside and x = 30 is not, so of two rectangles
    // that share an edge a point on it belongs to one alone. A rectangle of zero width or height
    // contains no point.
    QVGPoint p = QVCanvasPointGetPoint(point);
    QVGRectangle r = QVCanvasRectangleGetRect(rect);
    *r_within = p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void QVWidgetEvalIsPointNotWithinRect(QVValueRef point, QVValueRef rect, bool* r_not_within) {
    bool within = false;
    // Defined by the positive test so that the two stay exact opposites at the edges.
    QVWidgetEvalIsPointWithinRect(point, rect, &within);
    *r_not_within = !within;
}

void QVWidgetGetNativeLayerOfWidget(QVValueRef widget, void** r_view) {
    if (!OfAWidget(widget)) return;
    QVObject* host = QVWidgetGetHost(widget);
    // A host that has no native view, like a missing host, gives a null pointer without an error.
    void* view = nullptr;
    *r_view = host != nullptr && host->GetNativeLayerView(view) ? view : nullptr;
}

void QVWidgetSetNativeLayerOfWidget(void* view, QVValueRef widget) {
    if (!OfAWidget(widget)) return;
    QVObject* host = QVWidgetGetHost(widget);
    // A missing host is passed over in silence; only a host that fails to take the view raises an
    // error.
    if (host != nullptr && !host->SetNativeView(view)) (void)QVErrorThrowOutOfMemory();
}

void QVWidgetGetNativeLayerCanRenderToContext(QVValueRef widget, bool* r_can_render) {
    if (!OfAWidget(widget)) return;
    QVObject* host = QVWidgetGetHost(widget);
    // Without a native layer the answer is false, and the setter below then has nothing to change.
    QVNativeLayer* layer = host != nullptr ? host->GetNativeLayer() : nullptr;
    *r_can_render = layer != nullptr && layer->GetCanRenderToContext();
}

void QVWidgetSetNativeLayerCanRenderToContext(bool can_render, QVValueRef widget) {
    if (!OfAWidget(widget)) return;
    QVObject* host = QVWidgetGetHost(widget);
    if (QVNativeLayer* layer = host != nullptr ? host->GetNativeLayer() : nullptr)
        layer->SetCanRenderToContext(can_render);
}

void QVWidgetGetStackNativeViewOfWidget(QVValueRef widget, void** r_view) {
    if (!OfAWidget(widget)) return;
    QVObject* host = QVWidgetGetHost(widget);
    // Adopt takes over the reference that GetStackHandle gives, so it is released on return. A
    // stack that is gone or not open has its window handle reported as null.
    QVHeldObjectHandle stack =
        QVHeldObjectHandle::Adopt(host != nullptr ? host->GetStackHandle() : nullptr);
    *r_view = stack.IsLive() && stack.Get()->GetOpenCount() != 0
                  ? static_cast<QVStack*>(stack.Get())->GetNativeWindowHandle()
                  : nullptr;
}

void QVWidgetGetStackNativeDisplayOfWidget(QVValueRef widget, void** r_display) {
    if (!OfAWidget(widget)) return;
    // The widget is checked but does not influence the answer: there is one display for all
    // stacks.
    void* display = nullptr;
    *r_display = gQVDisplay != nullptr && gQVDisplay->GetNativeDisplay(display) ? display : nullptr;
}

void QVWidgetGetMyNativeLayer(void** r_view) {
    // Stricter than the routine it forwards to: the layer belongs to the host control, so a child
    // may not speak for it.
    if (QVValueRef current = CurrentRoot()) QVWidgetGetNativeLayerOfWidget(current, r_view);
}

void QVWidgetSetMyNativeLayer(void* view) {
    if (QVValueRef current = CurrentRoot()) QVWidgetSetNativeLayerOfWidget(view, current);
}

void QVWidgetGetMyNativeLayerCanRenderToContext(bool* r_can_render) {
    if (QVValueRef current = Current())
        QVWidgetGetNativeLayerCanRenderToContext(current, r_can_render);
}

void QVWidgetSetMyNativeLayerCanRenderToContext(bool can_render) {
    if (QVValueRef current = Current())
        QVWidgetSetNativeLayerCanRenderToContext(can_render, current);
}

void QVWidgetGetMyStackNativeView(void** r_view) {
    if (QVValueRef current = Current()) QVWidgetGetStackNativeViewOfWidget(current, r_view);
}

void QVWidgetGetMyStackNativeDisplay(void** r_display) {
    if (QVValueRef current = CurrentRoot())
        QVWidgetGetStackNativeDisplayOfWidget(current, r_display);
}

}  // extern "C"
