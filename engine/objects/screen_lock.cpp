// The screen-lock counter and the deferred redraw of the stacks.
#include "engine/objects/screen_lock.h"

#include "engine/objects/deferred_actions.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visual_effects.h"

namespace {

// An unlocked screen pushes the updates that wait after the statement.
void RequestRedrawWhenUnlocked() {
    if (gQVScreenLockCount == 0 && gQVScreenDirty) QVEnginePendingActions |= kQVEngineActionRedraw;
}

}  // namespace

extern "C" {

uint16_t gQVScreenLockCount = 0;
bool gQVScreenDirty = false;

void QVRedrawLockScreen(void) {
    if (gQVScreenLockCount != UINT16_MAX) gQVScreenLockCount += 1;
}

uint16_t QVRedrawUnlockScreen(void) {
    if (gQVScreenLockCount == 0) return 0;
    gQVScreenLockCount -= 1;
    RequestRedrawWhenUnlocked();
    return gQVScreenLockCount;
}

uint16_t QVRedrawUnlockScreenWithEffect(void) {
    if (gQVScreenLockCount == 0) return 0;
    if (gQVScreenLockCount == 1 && QVVisualEffectsPending()) {
        QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        QVVisualEffectsPlay(stack, gQVVisualEffectRect);
        gQVVisualEffectRect = QVRectangle{0, 0, 0, 0};
    }
    return QVRedrawUnlockScreen();
}

bool QVRedrawIsScreenLocked(void) {
    return gQVScreenLockCount != 0;
}

void QVRedrawResetScreenLock(void) {
    gQVScreenLockCount = 0;
    RequestRedrawWhenUnlocked();
}

void QVRedrawSaveScreenLock(QVExecutionGlobals& x_globals) {
    x_globals.screen_lock_count = gQVScreenLockCount;
}

void QVRedrawRestoreScreenLock(const QVExecutionGlobals& globals) {
    gQVScreenLockCount = globals.screen_lock_count;
    RequestRedrawWhenUnlocked();
}

void QVRedrawRequestUpdate(void) {
    gQVScreenDirty = true;
    RequestRedrawWhenUnlocked();
}

void QVRedrawUpdateStacks(void) {
    if (gQVScreenLockCount != 0 || !gQVScreenDirty) return;
    for (QVObject* stack = QVStackNextOpen(nullptr); stack != nullptr;
         stack = QVStackNextOpen(stack)) {
        QVStackBase* as_stack = QVAsStack(stack);
        if (as_stack == nullptr) continue;
        if (as_stack->ReshowAfterUnlock()) {
            // Showing the window again may have grown update regions: start over.
            RequestRedrawWhenUnlocked();
            if ((QVEnginePendingActions & kQVEngineActionRedraw) != 0)
                QVEngineRunDeferredActions(kQVEngineActionRedraw);
            return;
        }
        as_stack->PushUpdates();
    }
    gQVScreenDirty = false;
}

void QVRedrawAllStacks(void) {
    for (QVObject* stack = QVStackNextOpen(nullptr); stack != nullptr;
         stack = QVStackNextOpen(stack))
        QVStackRequestRedrawAll(stack);
}

bool QVRedrawIsEnabled(void) {
    return true;
}

}  // extern "C"
