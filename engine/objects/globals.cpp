// The object model's engine globals.
#include "engine/objects/globals.h"

#include <initializer_list>

#include "engine/objects/card.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/input_state.h"
#include "engine/objects/native_theme.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/templates.h"
#include "engine/objects/visual_effects.h"
#include "engine/script/layer_calls.h"

QVTheme* gQVTheme = nullptr;

extern "C" {
QVObject* gQVTemplates[kQVTemplateCount] = {};
void (*gQVTemplateRemake)(QVTemplateKind kind) = nullptr;
QVObjectHandle* gQVCurrentAudioClip = nullptr;
QVObjectHandle* gQVPlayStoppedObject = nullptr;
}

extern "C" {

QVObject* gQVDispatcher = nullptr;
QVDisplay* gQVDisplay = nullptr;
QVObjectHandle* gQVDefaultStack = nullptr;
QVObjectHandle* gQVPersistentDefaultStack = nullptr;
QVObjectHandle* gQVTopStack = nullptr;
QVObjectHandle* gQVErrorObject = nullptr;
QVObjectHandle* gQVEditedImage = nullptr;
QVObjectHandle* gQVHoverControl = nullptr;
QVObjectHandle* gQVFoundField = nullptr;
QVObjectHandle* gQVDragSource = nullptr;
QVObjectHandle* gQVDropTarget = nullptr;
QVObjectHandle* gQVOpenMenuObject = nullptr;
QVObjectHandle* gQVPopupMenuOwner = nullptr;
QVObjectHandle* gQVMenubar = nullptr;
QVObjectHandle* gQVDefaultMenubar = nullptr;
bool gQVLockMessages = false;
bool gQVRelayerGroupedControls = false;
uint32_t gQVLookAndFeel = 2;
bool gQVShowInvisibles = false;
uint32_t gQVCurrentTool = 1;
bool gQVEngineChanged = false;
bool gQVSwapBytes = false;

QVObject* QVDefaultStackCurrentCard(void) {
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    return QVStackCurrentCard(stack);
}

void QVObjectGlobalsReset(void) {
    for (QVObjectHandle** handle :
         {&gQVDefaultStack, &gQVPersistentDefaultStack, &gQVTopStack, &gQVErrorObject,
          &gQVHoverControl, &gQVFoundField, &gQVDragSource, &gQVDropTarget, &gQVOpenMenuObject,
          &gQVPopupMenuOwner, &gQVMenubar, &gQVDefaultMenubar, &gQVEditedImage})
        QVObjectHandleClear(*handle);
    QVObjectHandleClear(gQVPlayStoppedObject);
    QVObjectHandleClear(gQVCurrentAudioClip);
    gQVTarget.Clear();
    // The selection keeps handles only; the objects it names are not told.
    gQVSelection.Clear(false);
    gQVLockMessages = false;
    gQVRelayerGroupedControls = false;
    gQVLookAndFeel = 2;
    gQVModifierState = 0;
    gQVShowInvisibles = false;
    gQVCurrentTool = 1;
    gQVDoubleClickInterval = 250;
    gQVDoubleClickDelta = 4;
    QVEnginePendingActions = 0;
    gQVEngineChanged = false;
    gQVSwapBytes = false;
    QVInputStateReset();
    QVVisualEffectsClear();
    gQVVisualEffectRect = QVRectangle{0, 0, 0, 0};
}

}  // extern "C"

QVObjectPartRef gQVTarget;

void QVObjectHandleClear(QVObjectHandle*& x_handle) {
    if (x_handle != nullptr) x_handle->Release();
    x_handle = nullptr;
}

void QVObjectHandleClearIfGoneOrObject(QVObjectHandle*& x_handle, QVObject* object) {
    if (x_handle != nullptr && (x_handle->Get() == nullptr || x_handle->Get() == object))
        QVObjectHandleClear(x_handle);
}
