// The watch cursor that long operations show.
#include "engine/exec/watch_cursor.h"

#include "engine/exec/engine_settings.h"

extern "C" {

bool gQVWatchCursor = false;

void QVShowWatchCursor(QVObject*) {
    if (gQVLockCursor) return;
    gQVWatchCursor = true;
    // STAND-IN(exec): the stack shows the watch at its next cursor change; nothing here asks it
    // to show it at once.
}

void QVHideWatchCursor(QVObject*) {
    if (gQVLockCursor) return;
    gQVWatchCursor = false;
    // STAND-IN(exec): the stack shows the watch at its next cursor change; nothing here asks it
    // to show it at once.
}

}  // extern "C"
