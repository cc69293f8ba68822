// Outlines of rounded rectangles, ovals and arcs from a table of whole-degree sines, and the hit
// tests of point lists (polylines and polygons) that graphics draw and click.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"

// One entry per whole degree d from 0 to 90: trunc(32767 sin d) and 32767 - trunc(32767 cos d).
struct QVSineTableEntry {
    int16_t sine;
    int16_t cosine;
};

extern "C" {

extern const QVSineTableEntry QVSineTable[91];

// The outline of the rectangle with corners of the radius (an oval when the radius reaches half
// a side), counter-clockwise from the right edge, one point a degree with repeats dropped. With
// an arc angle only the degrees of the arc from the start angle are drawn; the others are left
// out, or for an opaque shape replaced by the centre, which makes a pie wedge. The list is a
// heap array (QVMemoryAllocate) handed to the caller; false when memory runs out.
[[nodiscard]] bool QVRoundRectPoints(QVRectangle rectangle, uint32_t radius, int32_t start_angle,
                                     int32_t arc_angle, bool opaque, QVPoint*& r_points,
                                     uint32_t& r_count);

// Moves every point but the break points.
void QVPointsOffset(QVPoint* points, uint32_t count, int32_t dx, int32_t dy);
// Whether the point lies within half the line width (plus a 4-pixel slop) of a segment.
[[nodiscard]] bool QVPointNearPolyline(const QVPoint* points, uint32_t count, int32_t px,
                                       int32_t py, uint32_t line_width);
// The even-odd crossing test; break points count as ordinary points.
[[nodiscard]] bool QVPolygonContainsPoint(const QVPoint* points, uint32_t count, int32_t px,
                                          int32_t py);

}  // extern "C"
