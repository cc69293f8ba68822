// Cursors: the display's table of standard cursors, the neutral cursor record and the engine's
// cursor state.
#pragma once

#include <cstdint>

// Indices of the standard cursor table.
enum : uint32_t {
    kQVCursorNone = 0,
    kQVCursorArrow = 1,
    kQVCursorBrush = 2,
    kQVCursorSpray = 3,
    kQVCursorEraser = 4,
    kQVCursorBucket = 5,
    kQVCursorBusy = 6,
    kQVCursorCross = 7,
    kQVCursorHand = 8,
    kQVCursorIBeam = 9,
    kQVCursorPencil = 11,
    kQVCursorDropper = 12,
    kQVCursorPlus = 13,
    kQVCursorWatch = 14,
    kQVCursorHelp = 15,
    kQVStandardCursorCount = 29,
};

// A cursor of the neutral platform: a standard one by index, or one made from an image.
struct QVCursor {
    uint32_t index;
    bool standard;
};

extern "C" {

// The cursor a script set, none when not set.
extern QVCursor* gQVScriptCursor;
// The defaultCursor, counting only while set.
extern QVCursor* gQVDefaultCursor;
extern bool gQVDefaultCursorSet;
// Fields under the mouse that want the I-beam; never below 0.
extern int16_t gQVTextCursorCount;

// Back to no script or default cursor and no text-cursor requests.
void QVCursorStateReset(void);

}  // extern "C"
