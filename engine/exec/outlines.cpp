// Outlines and point-list hit tests.
#include "engine/exec/outlines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/value.h"

namespace {

// Marks a break in a point list only when both coordinates hold it; a point with just one at
// -32768 is ordinary.
constexpr int16_t kBreak = -32768;

bool IsBreak(const QVPoint& point) {
    return point.x == kBreak && point.y == kBreak;
}

// Takes 64 bits so that sums of 16-bit coordinates and 32-bit offsets arrive whole and stop at the
// limits instead of wrapping.
int16_t Clamp16(int64_t value) {
    return int16_t(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value);
}

// Whether the degree is drawn for an arc from start through start + arc.
bool DegreeDrawn(int32_t degree, int32_t start, int32_t arc) {
    // An arc of 0 stands for the whole outline, not for nothing.
    if (arc == 0) return true;
    int32_t end = start + arc;
    // The arc runs past 360 and wraps, so the gap is tested instead: start 300 with arc 120 ends
    // at 420, which leaves out 61 to 299. Both ends of an arc are drawn.
    if (end > 360) return !(degree > end - 360 && degree < start);
    return degree >= start && degree <= end;
}

}  // namespace

extern "C" {

// Constant data, so that start-up computes nothing and the table is never written.
const QVSineTableEntry QVSineTable[91] = {
    {0, 0},         {571, 5},       {1143, 20},     {1714, 45},     {2285, 80},     {2855, 125},
    {3425, 180},    {3993, 245},    {4560, 319},    {5125, 404},    {5689, 498},    {6252, 603},
    {6812, 717},    {7370, 840},    {7927, 974},    {8480, 1117},   {9031, 1270},   {9580, 1432},
    {10125, 1604},  {10667, 1786},  {11206, 1977},  {11742, 2177},  {12274, 2386},  {12803, 2605},
    {13327, 2833},  {13847, 3071},  {14364, 3317},  {14875, 3572},  {15383, 3836},  {15885, 4109},
    {16383, 4390},  {16876, 4681},  {17363, 4980},  {17846, 5287},  {18323, 5602},  {18794, 5926},
    {19259, 6258},  {19719, 6599},  {20173, 6947},  {20620, 7303},  {21062, 7667},  {21497, 8038},
    {21925, 8417},  {22347, 8803},  {22761, 9197},  {23169, 9598},  {23570, 10006}, {23964, 10420},
    {24350, 10842}, {24729, 11270}, {25100, 11705}, {25464, 12147}, {25820, 12594}, {26168, 13048},
    {26509, 13508}, {26841, 13973}, {27165, 14444}, {27480, 14921}, {27787, 15404}, {28086, 15891},
    {28377, 16384}, {28658, 16882}, {28931, 17384}, {29195, 17892}, {29450, 18403}, {29696, 18920},
    {29934, 19440}, {30162, 19964}, {30381, 20493}, {30590, 21025}, {30790, 21561}, {30981, 22100},
    {31163, 22642}, {31335, 23187}, {31497, 23736}, {31650, 24287}, {31793, 24840}, {31927, 25397},
    {32050, 25955}, {32164, 26515}, {32269, 27078}, {32363, 27642}, {32448, 28207}, {32522, 28774},
    {32587, 29342}, {32642, 29912}, {32687, 30482}, {32722, 31053}, {32747, 31624}, {32762, 32196},
    {32767, 32767}};

bool QVRoundRectPoints(QVRectangle r, uint32_t radius, int32_t start_angle, int32_t arc_angle,
                       bool opaque, QVPoint*& r_points, uint32_t& r_count) {
    // The radius stops at half of each side less one pixel, separately per axis, which turns a
    // large radius into an oval. A side of 0 or 1 gives 0, since the division truncates towards
    // zero.
    int64_t rx = std::min<int64_t>(radius, (int64_t(r.width) - 1) / 2);
    int64_t ry = std::min<int64_t>(radius, (int64_t(r.height) - 1) / 2);
    int64_t x0 = r.x, y0 = r.y, w = r.width, h = r.height;
    std::vector<QVPoint> points;
    points.reserve(360);
    for (int32_t j = 0; j < 360; ++j) {
        int64_t x, y;
        if (!DegreeDrawn(j, start_angle, arc_angle)) {
            // Each skipped degree yields the same point here, so the repeat test below folds a run
            // of them into one.
            if (!opaque) continue;
            x = x0 + rx;
            y = y0 + ry;
        } else {
            // The index folds the four quadrants onto the table, running 90 to 1, 1 to 90, 90 to 1
            // and 1 to 90. Sine moves x outwards from the corner's centre, and the cosine column
            // gives the distance from the top or bottom edge. For a 100 by 60 rectangle at 0,0
            // with radius 10, degree 45 gives s = 7 and c = 2, so the point is 96,2.
            int32_t k = j < 90 ? 90 - j : j < 180 ? j - 89 : j < 270 ? 270 - j : j - 269;
            int64_t s = rx * QVSineTable[k].sine / 32767;
            int64_t c = ry * QVSineTable[k].cosine / 32767;
            bool right = j < 90 || j >= 270;
            bool top = j < 180;
            x = right ? x0 + (w - 1) - rx + s : x0 + rx - s;
            y = top ? y0 + c : y0 + (h - 1) - c;
        }
        QVPoint point{Clamp16(x), Clamp16(y)};
        // Only neighbours are compared, so the last point may still equal the first.
        if (!points.empty() && points.back().x == point.x && points.back().y == point.y) continue;
        points.push_back(point);
    }
    // No points, as when no degree falls in the arc of a shape that is not opaque, gives a null
    // list, count 0 and true. When the allocation fails the results stay untouched.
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
        // A moved break would no longer be recognised and would join the pieces it separates.
        if (IsBreak(points[i])) continue;
        points[i].x = Clamp16(int64_t(points[i].x) + dx);
        points[i].y = Clamp16(int64_t(points[i].y) + dy);
    }
}

bool QVPointNearPolyline(const QVPoint* points, uint32_t count, int32_t px, int32_t py,
                         uint32_t line_width) {
    int64_t half = line_width / 2;
    // The slop is added to the square, not to the distance: width 6 gives 9 + 16 = 25, so a hit
    // lies less than 5 pixels away, and width 1 gives less than 4.
    double limit = double(half * half + 16);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        double x1 = points[i].x, y1 = points[i].y;
        double x2 = points[i + 1].x, y2 = points[i + 1].y;
        double dx = x2 - x1, dy = y2 - y1;
        double length = dx * dx + dy * dy;
        double nx = x1, ny = y1;
        // A segment of length zero has no direction to project on, so its start point is measured
        // instead.
        if (length != 0) {
            // The position of the nearest point along the segment: 0 or less keeps the start, 1 or
            // more takes the end, and between them the projection is cut to whole pixels.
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

// Shifts the tested point to the origin and counts the edges that cross the axis to its right; an
// odd count is inside. No edge is added from the last point to the first, so a closed shape has to
// repeat its first point.
bool QVPolygonContainsPoint(const QVPoint* points, uint32_t count, int32_t px, int32_t py) {
    if (count < 2) return false;
    // Break points are not moved but take part as they stand.
    auto x_of = [&](uint32_t i) { return IsBreak(points[i]) ? kBreak : int64_t(points[i].x) - px; };
    auto y_of = [&](uint32_t i) { return IsBreak(points[i]) ? kBreak : int64_t(points[i].y) - py; };
    uint32_t crossings = 0;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        int64_t x1 = x_of(i), y1 = y_of(i), x2 = x_of(i + 1), y2 = y_of(i + 1);
        // A y of 0 counts as not negative, so a vertex level with the point is not counted for
        // both of its edges. It also keeps y2 - y1 below from being zero.
        if ((y1 < 0) == (y2 < 0)) continue;
        if (x1 > 0 && x2 > 0) {
            ++crossings;
        } else if (!(x1 <= 0 && x2 < 0)) {
            // Finds where the edge meets the axis: from -2,-3 to 6,1 it is -2 - 8 * -3 / 4 = 4,
            // right of the point, so it counts. A meeting at exactly 0 does not.
            if (x1 - (x2 - x1) * y1 / (y2 - y1) > 0) ++crossings;
        }
    }
    return (crossings & 1) != 0;
}

}  // extern "C"
