// What the backdrop window covers and where its presentation image goes: plain rules the
// windowing display follows, tested in every build.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "graphics/geometry.h"

extern "C" {

// The area of the first display the backdrop covers (logical pixels): the whole viewport when
// the taskbar was hidden, else the work area, 2 pixels shorter when it is as tall as the
// viewport so that a taskbar that hides itself can still be reached.
QVRectangle QVBackdropCoveredArea(const QVRectangle& work_area, const QVRectangle& viewport,
                                  bool taskbar_was_hidden);
// Where the presentation image of the size is drawn in the backdrop's rectangle: at its own
// size, its bottom-left corner 32 pixels in from the rectangle's left and bottom edges.
QVGRectangle QVBackdropImageRect(const QVRectangle& backdrop, uint32_t width, uint32_t height);

}  // extern "C"
