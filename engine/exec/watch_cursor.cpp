// The watch cursor that long operations show.
#include "engine/exec/watch_cursor.h"

#include "engine/exec/engine_settings.h"
#include "engine/script/script_host.h"

namespace {

// The stack given, else the one under the mouse, else the default stack, shows the change at
// once.
void SetWatchCursor(QVObject* stack, bool shown) {
    if (gQVLockCursor) return;
    gQVWatchCursor = shown;
    QVHost().ResetCursor(stack, false);
}

}  // namespace

extern "C" {

bool gQVWatchCursor = false;

void QVShowWatchCursor(QVObject* stack) {
    SetWatchCursor(stack, true);
}

void QVHideWatchCursor(QVObject* stack) {
    SetWatchCursor(stack, false);
}

}  // extern "C"
