// The engine-wide input state.
#include "engine/objects/input_state.h"

#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"

extern "C" {

QVObjectHandle* gQVDragSourceCandidate = nullptr;
QVObjectHandle* gQVDropField = nullptr;
int32_t gQVDropPosition = 0;
QVObjectHandle* gQVActiveField = nullptr;
QVObjectHandle* gQVSelectedField = nullptr;
QVObjectHandle* gQVOpenMenuStack = nullptr;
uint8_t gQVMenuDepth = 0;
QVPoint gQVMenuPressPoint = {0, 0};
bool gQVMenuReleasing = false;
QVRectangle gQVRubberBand = {0, 0, 0, 0};
QVPoint gQVRubberBandStart = {0, 0};
QVObjectHandle* gQVClickField = nullptr;
bool gQVHideSelectionHandles = false;
QVPoint gQVResizeOffset = {0, 0};
double gQVResizeAspect = 1.0;

// Goes over the addresses of the handle variables, so each clear works on the variable itself, and
// then puts the plain values back to those in their definitions. A variable added above needs a
// line here too, or it keeps its old value through a reset.
void QVInputStateReset(void) {
    for (QVObjectHandle** handle : {&gQVDragSourceCandidate, &gQVDropField, &gQVActiveField,
                                    &gQVSelectedField, &gQVOpenMenuStack, &gQVClickField})
        QVObjectHandleClear(*handle);
    gQVDropPosition = 0;
    gQVMenuDepth = 0;
    gQVMenuPressPoint = {0, 0};
    gQVMenuReleasing = false;
    gQVRubberBand = {0, 0, 0, 0};
    gQVRubberBandStart = {0, 0};
    gQVHideSelectionHandles = false;
    gQVResizeOffset = {0, 0};
    gQVResizeAspect = 1.0;
}

bool QVMouseButtonIsDown(uint16_t button) {
    // Button 1 is bit 0 and button 16 is bit 15. The range test comes first because button 0 would
    // shift by -1, which is undefined.
    return button >= 1 && button <= 16 && (gQVButtonsDown & (1u << (button - 1))) != 0;
}

QVPoint QVMousePosition(void) {
    return gQVDisplay != nullptr ? gQVDisplay->GetMousePosition() : QVPoint{0, 0};
}

}  // extern "C"
