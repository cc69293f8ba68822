// The screen lock: while its count is not 0 the stacks' updates are not pushed to the windows.
#pragma once

#include <cstdint>

extern "C" {

// The nesting depth of the screen locks (0 unlocked).
extern uint16_t gQVScreenLockCount;
// Some update waits for the screen to be pushed.
extern bool gQVScreenDirty;

// One lock more; the count wraps at 16 bits, and 0 counts as unlocked.
void QVRedrawLockScreen(void);
// One lock less; answers the new count (0 when the screen was not locked).
uint16_t QVRedrawUnlockScreen(void);
bool QVRedrawIsScreenLocked(void);
// Unlocks fully (after an event and at the end of a top-level script run).
void QVRedrawResetScreenLock(void);

}  // extern "C"
