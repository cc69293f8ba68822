// The screen-lock counter.
#include "engine/objects/screen_lock.h"

#include "engine/objects/deferred_actions.h"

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
    gQVScreenLockCount = uint16_t(gQVScreenLockCount + 1);
    RequestRedrawWhenUnlocked();
}

uint16_t QVRedrawUnlockScreen(void) {
    if (gQVScreenLockCount == 0) return 0;
    gQVScreenLockCount -= 1;
    RequestRedrawWhenUnlocked();
    return gQVScreenLockCount;
}

bool QVRedrawIsScreenLocked(void) {
    return gQVScreenLockCount != 0;
}

void QVRedrawResetScreenLock(void) {
    gQVScreenLockCount = 0;
    RequestRedrawWhenUnlocked();
}

}  // extern "C"
