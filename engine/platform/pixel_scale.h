// Logical and device pixels: the scale a screen's DPI gives, and points and rectangles converted
// between the two with the rounding that keeps a window covering what it must.
#pragma once

#include <cstdint>

#include "engine/platform/display.h"
#include "engine/platform/geometry.h"
#include "graphics/geometry.h"

extern "C" {

// The larger DPI over 96 (120 by 96 gives 1.25); 1 for no DPI.
float QVPixelScaleFromDpi(uint32_t dpi_x, uint32_t dpi_y);

// Each component rounded up (or down) on its own, x and y clamped to the 16-bit signed range
// and width and height to 0..65535.
QVRectangle QVRectFromGRectangleRoundUp(QVGRectangle rectangle);
QVRectangle QVRectFromGRectangleRoundDown(QVGRectangle rectangle);
// The rectangle scaled by the factor, then rounded.
QVRectangle QVRectangleScaleCeil(QVRectangle rectangle, float factor);
QVRectangle QVRectangleScaleFloor(QVRectangle rectangle, float factor);

// Logical to device pixels and back at the scale: points multiplied or divided, clamped and
// truncated; rectangles rounded down to the screen and up to logical pixels.
QVPoint QVPixelLogicalToScreenPoint(QVPoint point, float scale);
QVPoint QVPixelScreenToLogicalPoint(QVPoint point, float scale);
QVRectangle QVPixelLogicalToScreenRect(QVRectangle rectangle, float scale);
QVRectangle QVPixelScreenToLogicalRect(QVRectangle rectangle, float scale);

// One monitor as the system enumerates it; both rectangles already logical.
struct QVMonitorReading {
    bool readable;
    bool primary;
    QVRectangle viewport;
    QVRectangle work_area;
    float pixel_scale;
};

// The display records of the monitors, `count` of them zero-filled first: the primary monitor
// at index 0 and the others from 1 in enumeration order, unreadable ones and those past the
// count skipped; while the taskbar is hidden every work area is its viewport.
void QVDisplayListFromMonitors(const QVMonitorReading* monitors, uint32_t monitor_count,
                               uint32_t count, bool taskbar_hidden, QVDisplayInfo* r_displays);

// Scripts cannot switch pixel scaling or set the scale on this platform.
[[nodiscard]] bool QVPlatformCanSetPixelScaling(void);
[[nodiscard]] bool QVPlatformCanSetPixelScale(void);
double QVPlatformGetSystemPixelScale(void);

}  // extern "C"
