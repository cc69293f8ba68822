// The engine-wide state of window input: the drag in progress, the open pop-up menu, the rubber
// band of the pointer tool and what an edit in the pointer tool keeps between its steps.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

class QVObjectHandle;

extern "C" {

// The object a drag start named as the source, and where dropped text goes (the field and the
// offset into its text).
extern QVObjectHandle* gQVDragSourceCandidate;
extern QVObjectHandle* gQVDropField;
extern int32_t gQVDropPosition;
// The field that takes typed and composed text, and the field that holds the text selection.
extern QVObjectHandle* gQVActiveField;
extern QVObjectHandle* gQVSelectedField;
// The stack shown as the open pop-up menu, how many menus are open and the mouse position when
// the menu opened; the flag is raised while a release chooses a menu item.
extern QVObjectHandle* gQVOpenMenuStack;
extern uint8_t gQVMenuDepth;
extern QVPoint gQVMenuPressPoint;
extern bool gQVMenuReleasing;
// The pointer tool's rubber band and the point it started from.
extern QVRectangle gQVRubberBand;
extern QVPoint gQVRubberBandStart;
// The field that took the last click.
extern QVObjectHandle* gQVClickField;
// While set (a simulated drag runs) no selection handles are drawn.
extern bool gQVHideSelectionHandles;
// The distance from the pointer to the dragged edges when a resize began, and the control's
// height over its width then.
extern QVPoint gQVResizeOffset;
extern double gQVResizeAspect;

void QVInputStateReset(void);
// Whether the window procedure has the button (1 to 16) down.
bool QVMouseButtonIsDown(uint16_t button);
// The last mouse position, in the coordinates of the stack under the mouse.
QVPoint QVMousePosition(void);

}  // extern "C"
