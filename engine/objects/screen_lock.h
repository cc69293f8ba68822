// The screen lock: while its count is not 0 the stacks' updates are not pushed to the windows.
// The push is the deferred redraw, which runs after every statement and at the end of every
// event once the screen is unlocked and some stack has updates.
#pragma once

#include <cstdint>

struct QVExecutionGlobals;

extern "C" {

// The nesting depth of the screen locks (0 unlocked).
extern uint16_t gQVScreenLockCount;
// Some update waits for the screen to be pushed.
extern bool gQVScreenDirty;

// One lock more; the count stops at 65535, so a deep nest never wraps to unlocked.
void QVRedrawLockScreen(void);
// One lock less; answers the new count (0 when the screen was not locked).
uint16_t QVRedrawUnlockScreen(void);
// As QVRedrawUnlockScreen; reaching 0 plays the visual effects queued meanwhile first.
uint16_t QVRedrawUnlockScreenWithEffect(void);
bool QVRedrawIsScreenLocked(void);
// Unlocks fully (after an event and at the end of a top-level script run).
void QVRedrawResetScreenLock(void);
void QVRedrawSaveScreenLock(QVExecutionGlobals& x_globals);
void QVRedrawRestoreScreenLock(const QVExecutionGlobals& globals);
// A stack's update region grew or its window must change.
void QVRedrawRequestUpdate(void);
// The deferred redraw: every open stack pushes its updates, unless locked or clean.
void QVRedrawUpdateStacks(void);
// Every open stack is redrawn whole (after a change of a global appearance setting).
void QVRedrawAllStacks(void);
// Nothing turns the deferred redraw off.
bool QVRedrawIsEnabled(void);

}  // extern "C"
