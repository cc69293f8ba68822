// The watch cursor that long operations show.
#include "engine/exec/watch_cursor.h"

#include "engine/exec/engine_settings.h"

extern "C" {

bool gQVWatchCursor = false;

void QVShowWatchCursor(QVObject*) {
    if (gQVLockCursor) return;
    gQVWatchCursor = true;
    // STAND-IN(platform): no stack applies a cursor to its window until cursors exist.
}

void QVHideWatchCursor(QVObject*) {
    if (gQVLockCursor) return;
    gQVWatchCursor = false;
    // STAND-IN(platform): no stack applies a cursor to its window until cursors exist.
}

}  // extern "C"
