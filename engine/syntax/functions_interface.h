// The functions that ask about objects, stacks and the screen: each hands its evaluated
// arguments to the interface routines, which the object model answers.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/value.h"

class QVExecContext;
class QVExpression;
struct QVObjectRef;

extern "C" {

[[nodiscard]] bool QVEvalScreenColors(QVExecContext& context, double& r_value);
[[nodiscard]] bool QVEvalScreenDepth(QVExecContext& context, int32_t& r_value);
[[nodiscard]] bool QVEvalScreenName(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalScreenRect(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalScreenRects(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalScreenLoc(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMainStacks(QVExecContext& context, QVStringRef& r_value);
// The audio clip now playing, "done" for none.
[[nodiscard]] bool QVEvalSound(QVExecContext& context, QVStringRef& r_value);
// The long ids of the drag source and destination and the chunk dropped on; empty for none.
[[nodiscard]] bool QVEvalDragSource(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalDragDestination(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalDropChunk(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalOpenStacks(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalStacks(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalTopStack(QVExecContext& context, const uint32_t* number,
                                  QVStringRef& r_value);
[[nodiscard]] bool QVEvalFocusedObject(QVExecContext& context, QVStringRef& r_value);
// The objects under the pointer, found or selected: "field 2", "control 3", a stack's name;
// empty when there is none.
[[nodiscard]] bool QVEvalClickField(QVExecContext& context, QVStringRef& r_value);
// What lies at the click or the mouse in its field, and the found range: empty without one.
[[nodiscard]] bool QVEvalClickChar(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalClickCharChunk(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalClickChunk(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalClickLine(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalClickText(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalFoundChunk(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalFoundLine(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalFoundLoc(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalFoundText(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseChar(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseCharChunk(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseChunk(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseLine(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseText(QVExecContext& context, QVStringRef& r_value);
// The stacks and objects under the pointer or found.
[[nodiscard]] bool QVEvalClickStack(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalFoundField(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseControl(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseStack(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalSelectedField(QVExecContext& context, QVStringRef& r_value);
// The selected chunk, line and text of the object (a field, or a combo box through its entry
// field), else of the field that holds the text selection.
[[nodiscard]] bool QVEvalSelectedChunk(QVExecContext& context, const QVObjectRef* object,
                                       QVStringRef& r_value);
[[nodiscard]] bool QVEvalSelectedLine(QVExecContext& context, const QVObjectRef* object,
                                      QVStringRef& r_value);
[[nodiscard]] bool QVEvalSelectedLoc(QVExecContext& context, const QVObjectRef* object,
                                     QVStringRef& r_value);
[[nodiscard]] bool QVEvalSelectedText(QVExecContext& context, const QVObjectRef* object,
                                      QVStringRef& r_value);
[[nodiscard]] bool QVEvalSelectedImage(QVExecContext& context, QVStringRef& r_value);
// The long ids of the selected objects that still exist, in selection order, one a line.
[[nodiscard]] bool QVEvalSelectedObjects(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalColorNames(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMovingControls(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVExecFlushEvents(QVExecContext& context, QVNameRef name, QVStringRef& r_value);
[[nodiscard]] bool QVEvalGlobalLoc(QVExecContext& context, QVPoint point, QVPoint& r_value);
[[nodiscard]] bool QVEvalLocalLoc(QVExecContext& context, QVPoint point, QVPoint& r_value);
[[nodiscard]] bool QVEvalWaitDepth(QVExecContext& context, int32_t& r_value);
// The threshold is a number from 0 to 255 or "bounds", "pixels" or "opaque pixels" (748
// otherwise); none is 0.
[[nodiscard]] bool QVEvalIntersect(QVExecContext& context, const QVObjectRef* first,
                                   const QVObjectRef* second, QVStringRef threshold, bool& r_value);
[[nodiscard]] bool QVEvalWithin(QVExecContext& context, const QVObjectRef* object, QVPoint point,
                                bool& r_value);
// Whether the chunk names an object; a reference that does not resolve is false, no error.
[[nodiscard]] bool QVEvalThereIs(QVExecContext& context, QVExpression* chunk, bool& r_value);
// The name of the object's owner.
[[nodiscard]] bool QVEvalOwner(QVExecContext& context, const QVObjectRef* object,
                               QVStringRef& r_value);
// Where the last click was and where the mouse is, in stack coordinates: the click as the
// window input recorded it, the mouse from the display's query mapped from the screen into the
// default stack's coordinates (its recorded position when the display cannot tell).
[[nodiscard]] bool QVEvalClickH(QVExecContext& context, int32_t& r_value);
[[nodiscard]] bool QVEvalClickV(QVExecContext& context, int32_t& r_value);
[[nodiscard]] bool QVEvalClickLoc(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalMouseH(QVExecContext& context, int32_t& r_value);
[[nodiscard]] bool QVEvalMouseV(QVExecContext& context, int32_t& r_value);
[[nodiscard]] bool QVEvalMouseLoc(QVExecContext& context, QVStringRef& r_value);
// "down" or "up" for the mouse button (0 and 1 are the first); whether a click of the first
// button is waiting. A query the abort key interrupts raises 624.
[[nodiscard]] bool QVEvalMouse(QVExecContext& context, uint32_t button, QVNameRef& r_value);
[[nodiscard]] bool QVEvalMouseClick(QVExecContext& context, bool& r_value);
// The colour of the screen's pixel under the mouse (black where the display shows none).
[[nodiscard]] bool QVEvalMouseColor(QVExecContext& context, QVColor& r_value);
// "down" or "up" for a modifier key: the display's keys now, or those of the event handled.
[[nodiscard]] bool QVEvalCapsLockKey(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalCommandKey(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalOptionKey(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalShiftKey(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalEventCapsLockKey(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalEventCommandKey(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalEventOptionKey(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalEventShiftKey(QVExecContext& context, QVNameRef& r_value);
// The keys held down, as the display lists them.
[[nodiscard]] bool QVEvalKeysDown(QVExecContext& context, QVStringRef& r_value);
// The display's visual class by name ("TrueColor" ...; empty for a class beyond the six), its
// vendor's name, and the menus, which no menu bar of this run-time lists.
[[nodiscard]] bool QVEvalScreenType(QVExecContext& context, QVNameRef& r_value);
[[nodiscard]] bool QVEvalScreenVendor(QVExecContext& context, QVNameRef& r_value);
// The name of the button whose menu is open, or empty.
[[nodiscard]] bool QVEvalMenuButton(QVExecContext& context, QVStringRef& r_value);
// The object's formatted height.
[[nodiscard]] bool QVEvalTextHeightSum(QVExecContext& context, const QVObjectRef* object,
                                       int32_t& r_value);
[[nodiscard]] bool QVEvalMenus(QVExecContext& context, QVStringRef& r_value);
[[nodiscard]] bool QVEvalControlAtLoc(QVExecContext& context, QVPoint point, QVStringRef& r_value);
[[nodiscard]] bool QVEvalControlAtScreenLoc(QVExecContext& context, QVPoint point,
                                            QVStringRef& r_value);

}  // extern "C"
