// Outlines and point-list hit tests.
#include "engine/exec/outlines.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/value.h"

namespace {

constexpr int16_t kBreak = -32768;

bool IsBreak(const QVPoint& point) {
    return point.x == kBreak && point.y == kBreak;
}

int16_t Clamp16(int64_t value) {
    return int16_t(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value);
}

// Whether the degree is drawn for an arc from start through start + arc.
bool DegreeDrawn(int32_t degree, int32_t start, int32_t arc) {
    if (arc == 0) return true;
    int32_t end = start + arc;
    if (end > 360) return !(degree > end - 360 && degree < start);
    return degree >= start && degree <= end;
}

}  // namespace

extern "C" {

QVSineTableEntry QVSineTable[91];

void QVSineTableInitialize(void) {
    double angle = 0;
    for (int32_t d = 0; d <= 90; ++d) {
        QVSineTable[d].sine = int16_t(std::trunc(32767 * std::sin(angle)));
        QVSineTable[d].cosine = int16_t(32767 - int32_t(std::trunc(32767 * std::cos(angle))));
        angle += std::numbers::pi / 180;
    }
}

bool QVRoundRectPoints(QVRectangle r, uint32_t radius, int32_t start_angle, int32_t arc_angle,
                       bool opaque, QVPoint*& r_points, uint32_t& r_count) {
    int64_t rx = std::min<int64_t>(radius, (int64_t(r.width) - 1) / 2);
    int64_t ry = std::min<int64_t>(radius, (int64_t(r.height) - 1) / 2);
    int64_t x0 = r.x, y0 = r.y, w = r.width, h = r.height;
    std::vector<QVPoint> points;
    points.reserve(360);
    for (int32_t j = 0; j < 360; ++j) {
        int64_t x, y;
        if (!DegreeDrawn(j, start_angle, arc_angle)) {
            if (!opaque) continue;
            x = x0 + rx;
            y = y0 + ry;
        } else {
            int32_t k = j < 90 ? 90 - j : j < 180 ? j - 89 : j < 270 ? 270 - j : j - 269;
            int64_t s = rx * QVSineTable[k].sine / 32767;
            int64_t c = ry * QVSineTable[k].cosine / 32767;
            bool right = j < 90 || j >= 270;
            bool top = j < 180;
            x = right ? x0 + (w - 1) - rx + s : x0 + rx - s;
            y = top ? y0 + c : y0 + (h - 1) - c;
        }
        QVPoint point{Clamp16(x), Clamp16(y)};
        if (!points.empty() && points.back().x == point.x && points.back().y == point.y) continue;
        points.push_back(point);
    }
    void* list = nullptr;
    if (!points.empty()) {
        if (!QVMemoryAllocate(points.size() * sizeof(QVPoint), list)) return false;
        std::copy(points.begin(), points.end(), static_cast<QVPoint*>(list));
    }
    r_points = static_cast<QVPoint*>(list);
    r_count = uint32_t(points.size());
    return true;
}

void QVPointsOffset(QVPoint* points, uint32_t count, int32_t dx, int32_t dy) {
    for (uint32_t i = 0; i < count; ++i) {
        if (IsBreak(points[i])) continue;
        points[i].x = Clamp16(int64_t(points[i].x) + dx);
        points[i].y = Clamp16(int64_t(points[i].y) + dy);
    }
}

bool QVPointNearPolyline(const QVPoint* points, uint32_t count, int32_t px, int32_t py,
                         uint32_t line_width) {
    int64_t half = line_width / 2;
    double limit = double(half * half + 16);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        double x1 = points[i].x, y1 = points[i].y;
        double x2 = points[i + 1].x, y2 = points[i + 1].y;
        double dx = x2 - x1, dy = y2 - y1;
        double length = dx * dx + dy * dy;
        double nx = x1, ny = y1;
        if (length != 0) {
            double t = ((px - x1) * dx + (py - y1) * dy) / length;
            if (t >= 1) {
                nx = x2;
                ny = y2;
            } else if (t > 0) {
                nx = std::trunc(x1 + t * dx);
                ny = std::trunc(y1 + t * dy);
            }
        }
        double distance = (px - nx) * (px - nx) + (py - ny) * (py - ny);
        if (distance < limit) return true;
    }
    return false;
}

bool QVPolygonContainsPoint(const QVPoint* points, uint32_t count, int32_t px, int32_t py) {
    if (count < 2) return false;
    // Break points are not moved but take part as they stand.
    auto x_of = [&](uint32_t i) { return IsBreak(points[i]) ? kBreak : int64_t(points[i].x) - px; };
    auto y_of = [&](uint32_t i) { return IsBreak(points[i]) ? kBreak : int64_t(points[i].y) - py; };
    uint32_t crossings = 0;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        int64_t x1 = x_of(i), y1 = y_of(i), x2 = x_of(i + 1), y2 = y_of(i + 1);
        if ((y1 < 0) == (y2 < 0)) continue;
        if (x1 > 0 && x2 > 0) {
            ++crossings;
        } else if (!(x1 <= 0 && x2 < 0)) {
            if (x1 - (x2 - x1) * y1 / (y2 - y1) > 0) ++crossings;
        }
    }
    return (crossings & 1) != 0;
}

}  // extern "C"
