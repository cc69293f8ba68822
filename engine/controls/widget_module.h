// The widget module's routines: what the handlers of a widget ask about themselves and their
// children while they run. Each hands its answer back through an out parameter and fails by
// leaving an error pending. Operations on "my" widget need a current widget; those on a given
// widget need it to be a root or a child placed in the current widget.
#pragma once

#include <cstdint>

#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value.h"

extern "C" {

extern QVTypeInfoRef kQVWidgetNoCurrentWidgetErrorTypeInfo;
extern QVTypeInfoRef kQVWidgetSizeFormatErrorTypeInfo;

[[nodiscard]] bool QVWidgetModuleInitialize(void);
void QVWidgetModuleFinalize(void);
QVTypeInfoRef QVWidgetTypeInfo(void);

void QVWidgetExecRedrawAll(void);
// Due in whole milliseconds; only while the host control is open.
void QVWidgetExecScheduleTimerIn(double seconds);
void QVWidgetExecCancelTimer(void);
// Whether the tool in effect is not the browse tool.
void QVWidgetEvalInEditMode(bool* r_edit_mode);
void QVWidgetExecTriggerAll(void);
void QVWidgetExecTriggerAllInWidget(QVValueRef widget);
void QVWidgetGetMyScriptObject(QVValueRef* r_object);
void QVWidgetGetMyName(QVStringRef* r_name);
void QVWidgetGetMyRectangle(QVValueRef* r_rect);
void QVWidgetGetMyBounds(QVValueRef* r_rect);
void QVWidgetGetMyWidth(double* r_width);
void QVWidgetGetMyHeight(double* r_height);
void QVWidgetGetMyFont(QVValueRef* r_font);
void QVWidgetGetMyEnabled(bool* r_enabled);
void QVWidgetGetMyDisabled(bool* r_disabled);
// The pixel scale of the host control's stack.
void QVWidgetGetMyPixelScale(float* r_scale);
// With the current flag the present pointer, else what the event being handled recorded; in
// the current widget's coordinates.
void QVWidgetGetMousePosition(bool current, QVValueRef* r_point);
void QVWidgetGetClickPosition(bool current, QVValueRef* r_point);
void QVWidgetGetClickButton(bool current, uint32_t* r_button);
void QVWidgetGetClickCount(bool current, uint32_t* r_count);
// Null when the event is no touch or the touch is gone.
void QVWidgetGetTouchId(QVValueRef* r_id);
void QVWidgetGetTouchPosition(QVValueRef* r_point);
void QVWidgetGetNumberOfTouches(int32_t* r_count);
void QVWidgetGetPositionOfTouch(int32_t id, QVValueRef* r_point);
// The active touches' ids ascending; null when there is none.
void QVWidgetGetTouchIDs(QVValueRef* r_ids);
void QVWidgetGetMouseButtonState(void);
void QVWidgetEvalThisWidget(QVValueRef* r_widget);
void QVWidgetEvalTheTarget(QVValueRef* r_widget);
void QVWidgetEvalMyChildren(QVProperListRef* r_children);
void QVWidgetEvalANewWidget(QVStringRef kind, QVValueRef* r_widget);
void QVWidgetExecPlaceWidget(QVValueRef child);
void QVWidgetExecPlaceWidgetAt(QVValueRef child, bool at_bottom);
void QVWidgetExecPlaceWidgetRelative(QVValueRef child, bool is_below, QVValueRef other);
void QVWidgetExecUnplaceWidget(QVValueRef child);
void QVWidgetGetPropertyOfWidget(QVStringRef property, QVValueRef widget, QVValueRef* r_value);
void QVWidgetSetPropertyOfWidget(QVValueRef value, QVStringRef property, QVValueRef widget);
void QVWidgetGetRectangleOfWidget(QVValueRef widget, QVValueRef* r_rect);
void QVWidgetSetRectangleOfWidget(QVValueRef rect, QVValueRef widget);
// The width keeps the horizontal centre; the height keeps the left edge and the vertical
// centre; the location is the centre and keeps the size.
void QVWidgetGetWidthOfWidget(QVValueRef widget, float* r_width);
void QVWidgetSetWidthOfWidget(float width, QVValueRef widget);
void QVWidgetGetHeightOfWidget(QVValueRef widget, float* r_height);
void QVWidgetSetHeightOfWidget(float height, QVValueRef widget);
void QVWidgetGetLocationOfWidget(QVValueRef widget, QVValueRef* r_point);
void QVWidgetSetLocationOfWidget(QVValueRef point, QVValueRef widget);
void QVWidgetGetEnabledOfWidget(QVValueRef widget, bool* r_enabled);
void QVWidgetSetEnabledOfWidget(bool enabled, QVValueRef widget);
void QVWidgetGetDisabledOfWidget(QVValueRef widget, bool* r_disabled);
void QVWidgetSetDisabledOfWidget(bool disabled, QVValueRef widget);
// Names compare exactly; an absent one reads as null.
void QVWidgetGetAnnotationOfWidget(QVStringRef name, QVValueRef widget, QVValueRef* r_value);
void QVWidgetSetAnnotationOfWidget(QVValueRef value, QVStringRef name, QVValueRef widget);
// The right and bottom edges lie outside.
void QVWidgetEvalIsPointWithinRect(QVValueRef point, QVValueRef rect, bool* r_within);
void QVWidgetEvalIsPointNotWithinRect(QVValueRef point, QVValueRef rect, bool* r_not_within);

}  // extern "C"
