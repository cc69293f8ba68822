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

QVRectangle QVRectScaleRoundUp(QVRectangle rectangle, float factor) {
    return QVRectFromGRectangleRoundUp(Times(rectangle, factor));
}

QVRectangle QVRectScaleRoundDown(QVRectangle rectangle, float factor) {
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
    return QVRectScaleRoundDown(rectangle, scale);
}

QVRectangle QVPixelScreenToLogicalRect(QVRectangle rectangle, float scale) {
    if (Unscaled(scale)) return rectangle;
    return QVRectFromGRectangleRoundUp(Over(rectangle, scale));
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
