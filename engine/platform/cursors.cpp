#include "engine/platform/cursors.h"

extern "C" {

QVCursor* gQVScriptCursor = nullptr;
QVCursor* gQVDefaultCursor = nullptr;
bool gQVDefaultCursorSet = false;
int16_t gQVTextCursorCount = 0;

void QVCursorStateReset(void) {
    gQVScriptCursor = nullptr;
    gQVDefaultCursor = nullptr;
    gQVDefaultCursorSet = false;
    gQVTextCursorCount = 0;
}

}  // extern "C"
