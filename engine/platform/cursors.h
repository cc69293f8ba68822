// Cursors: the display's table of standard cursors, the neutral cursor record and the engine's
// cursor state, with the rules a windowing display follows for cursors and mouse buttons.
#pragma once

#include <cstdint>

struct QVGRaster;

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

// What a windowing display shows for a cursor record.
enum : uint32_t {
    kQVCursorKindHidden = 0,
    kQVCursorKindSystem = 1,
    kQVCursorKindMade = 2,
};

// A cursor: a standard one by index, or one made from an image. A windowing display adds what
// it shows: a hidden pointer, a system cursor by id, or a cursor handle of its own.
struct QVCursor {
    uint32_t index;
    bool standard;
    uint32_t kind = kQVCursorKindSystem;
    uintptr_t value = 0;
};

// What a windowing display settles when it makes its cursors again.
struct QVCursorSettings {
    // The largest width or height of a cursor made from an image.
    int32_t size_limit;
    bool color_allowed;
    // False: the image object reduces an image's colours before a cursor is made from it.
    bool full_color;
};

// A mouse message held back for a later look: button 1 left, 2 middle, 3 right.
enum : uint8_t {
    kQVHeldMousePress = 0,
    kQVHeldMouseDoublePress = 1,
    kQVHeldMouseRelease = 2,
    kQVHeldMouseOther = 3,
};
struct QVHeldMouse {
    uint16_t button;
    uint8_t kind;
};

extern "C" {

// The cursor a script set, none when not set.
extern QVCursor* gQVScriptCursor;
// The defaultCursor, counting only while set.
extern QVCursor* gQVDefaultCursor;
extern bool gQVDefaultCursorSet;
// Fields under the mouse that want the I-beam; never below 0.
extern int16_t gQVTextCursorCount;
// Settled by the display each time it makes its cursors; the image object reads them.
extern QVCursorSettings gQVCursorSettings;

// Back to no script or default cursor and no text-cursor requests.
void QVCursorStateReset(void);

// The system cursor id a standard cursor falls back to without an image of its number; 0 hides
// the pointer.
uint32_t QVCursorFallbackSystemId(uint32_t number);
// For the system version (major × 65536 + minor × 256), the screen's bits per pixel and the
// system cursor's width.
QVCursorSettings QVCursorChooseSettings(uint32_t version, int32_t screen_bits,
                                        int32_t system_cursor_width);
// The one-bit mask of a cursor from a 32-bit raster: rows of `stride` bytes, most significant
// bit first, a bit set where the pixel is fully transparent (the screen shows through).
void QVCursorBuildMask(const QVGRaster& raster, uint8_t* mask, uint32_t stride);
// Whether a pixel of 0xAARRGGBB reads as white in a cursor without colour.
[[nodiscard]] bool QVCursorPixelIsLight(uint32_t pixel);

// The seconds a poll of the mouse buttons waits: polls closer than 9 ms apart are slowed.
double QVMouseButtonPollDelay(double now, double last_poll);
// The physical button a script's button reads (0 left, 1 middle, 2 right, 3 any of them):
// 1 left and 3 right trade places when the system swaps the buttons.
uint32_t QVMouseButtonPhysical(uint16_t button, bool swapped);
// A click of the button (0 any) among the held messages: the first press of it and the first
// release of the same kind after it. r_pressed tells whether a press was found; true only
// when its release was found too.
[[nodiscard]] bool QVHeldMouseFindClick(const QVHeldMouse* held, uint32_t count, uint16_t button,
                                        bool& r_pressed, uint32_t& r_press, uint32_t& r_release);

}  // extern "C"
