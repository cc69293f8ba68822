// The watch cursor that long operations show.
#pragma once

class QVObject;

extern "C" {

// Set while the watch cursor is shown.
extern bool gQVWatchCursor;

// Unless the cursor is locked, shows or hides the watch cursor for the stack (else the stack
// under the mouse, else the default stack).
void QVShowWatchCursor(QVObject* stack);
void QVHideWatchCursor(QVObject* stack);

}  // extern "C"
