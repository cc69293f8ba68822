#include "engine/platform/pixel_scale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kBaseDpi = 96;

// NaN counts as 0; the limits keep the conversion to an integer defined.
int32_t Clamp(float value, float low, float high) {
    if (!(value == value)) return 0;
    return int32_t(std::clamp(value, low, high));
}

template <typename Round>
QVRectangle Rounded(QVGRectangle rectangle, Round round) {
    return {int16_t(Clamp(round(rectangle.x), -32768, 32767)),
            int16_t(Clamp(round(rectangle.y), -32768, 32767)),
            uint16_t(Clamp(round(rectangle.width), 0, 65535)),
            uint16_t(Clamp(round(rectangle.height), 0, 65535))};
}

float Up(float value) {
    return std::ceil(value);
}

float Down(float value) {
    return std::floor(value);
}

QVGRectangle Float(QVRectangle rectangle) {
    return {float(rectangle.x), float(rectangle.y), float(rectangle.width),
            float(rectangle.height)};
}

QVGRectangle Times(QVRectangle rectangle, float factor) {
    QVGRectangle scaled = Float(rectangle);
    return {scaled.x * factor, scaled.y * factor, scaled.width * factor, scaled.height * factor};
}

// Division, not a multiplication by the inverse: 3 / 1.5 must stay 2 for the rounding up.
QVGRectangle Over(QVRectangle rectangle, float divisor) {
    QVGRectangle scaled = Float(rectangle);
    return {scaled.x / divisor, scaled.y / divisor, scaled.width / divisor,
            scaled.height / divisor};
}

QVPoint Point(float x, float y) {
    return {int16_t(Clamp(x, -32768, 32767)), int16_t(Clamp(y, -32768, 32767))};
}

bool Unscaled(float scale) {
    return scale == 1 || !(scale > 0);
}

}  // namespace

extern "C" {

float QVPixelScaleFromDpi(uint32_t dpi_x, uint32_t dpi_y) {
    uint32_t dpi = std::max(dpi_x, dpi_y);
    return dpi != 0 ? float(dpi) / kBaseDpi : 1;
}

QVRectangle QVRectFromGRectangleRoundUp(QVGRectangle rectangle) {
    return Rounded(rectangle, Up);
}

QVRectangle QVRectFromGRectangleRoundDown(QVGRectangle rectangle) {
    return Rounded(rectangle, Down);
}

QVRectangle QVRectangleScaleCeil(QVRectangle rectangle, float factor) {
    return QVRectFromGRectangleRoundUp(Times(rectangle, factor));
}

QVRectangle QVRectangleScaleFloor(QVRectangle rectangle, float factor) {
    return QVRectFromGRectangleRoundDown(Times(rectangle, factor));
}

QVPoint QVPixelLogicalToScreenPoint(QVPoint point, float scale) {
    if (Unscaled(scale)) return point;
    return Point(float(point.x) * scale, float(point.y) * scale);
}

QVPoint QVPixelScreenToLogicalPoint(QVPoint point, float scale) {
    if (Unscaled(scale)) return point;
    return Point(float(point.x) / scale, float(point.y) / scale);
}

QVRectangle QVPixelLogicalToScreenRect(QVRectangle rectangle, float scale) {
    if (Unscaled(scale)) return rectangle;
    return QVRectangleScaleFloor(rectangle, scale);
}

QVRectangle QVPixelScreenToLogicalRect(QVRectangle rectangle, float scale) {
    if (Unscaled(scale)) return rectangle;
    return QVRectFromGRectangleRoundUp(Over(rectangle, scale));
}

void QVDisplayListFromMonitors(const QVMonitorReading* monitors, uint32_t monitor_count,
                               uint32_t count, bool taskbar_hidden, QVDisplayInfo* r_displays) {
    for (uint32_t i = 0; i < count; ++i)
        r_displays[i] = {0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    uint32_t next = 1;
    for (uint32_t i = 0; i < monitor_count; ++i) {
        const QVMonitorReading& monitor = monitors[i];
        if (!monitor.readable) continue;
        uint32_t index = monitor.primary ? 0 : next++;
        if (index >= count) continue;
        r_displays[index] = {index, monitor.viewport, monitor.work_area, monitor.pixel_scale};
    }
    if (taskbar_hidden)
        for (uint32_t i = 0; i < count; ++i)
            r_displays[i].work_area = r_displays[i].viewport;
}

bool QVPlatformCanSetPixelScaling(void) {
    return false;
}

bool QVPlatformCanSetPixelScale(void) {
    return false;
}

double QVPlatformGetSystemPixelScale(void) {
    return 1;
}

}  // extern "C"
