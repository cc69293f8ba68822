// Vector paths: reference-counted records of contours (move, line, quadratic, conic, cubic and
// close segments) with a fill rule, built by shapes and pen operations and read back through
// instruction codes. An operation on a missing or invalid path does nothing; one that would
// change an immutable path changes nothing and makes it invalid; invalid paths stay invalid.
#pragma once

#include <cstdint>

#include "graphics/geometry.h"

struct QVGPath;
typedef QVGPath* QVGPathRef;

typedef uint32_t QVGPathInstruction;
enum : QVGPathInstruction {
    kQVGPathInstructionEnd = 0,
    kQVGPathInstructionMoveTo = 1,       // 1 point
    kQVGPathInstructionLineTo = 2,       // 1 point
    kQVGPathInstructionCubicTo = 3,      // 2 control points, end point
    kQVGPathInstructionQuadraticTo = 4,  // control point, end point
    kQVGPathInstructionCloseSubpath = 5,
};

typedef bool (*QVGPathIterateCallback)(void* context, QVGPathInstruction instruction,
                                       const QVGPoint* points, uint32_t point_count);

extern "C" {

[[nodiscard]] bool QVGPathCreateMutable(QVGPathRef& r_path);
void QVGPathRelease(QVGPathRef path);
[[nodiscard]] bool QVGPathIsValid(QVGPathRef path);
[[nodiscard]] bool QVGPathIsEmpty(QVGPathRef path);
// Same fill rule, segments, points and weights.
[[nodiscard]] bool QVGPathIsEqualTo(QVGPathRef path, QVGPathRef other);

// An immutable path of the same geometry: an immutable one shared, a mutable one copied. None
// for a missing or invalid path or when memory runs out.
void QVGPathCopy(QVGPathRef path, QVGPathRef& r_copy);
void QVGPathMutableCopy(QVGPathRef path, QVGPathRef& r_copy);
// A new mutable path of the subpaths first..last, numbered from 0 by their moves.
[[nodiscard]] bool QVGPathCopySubpaths(QVGPathRef path, uint32_t first, uint32_t last,
                                       QVGPathRef& r_copy);

// Shapes; angles in degrees, clockwise on screen.
void QVGPathAddRectangle(QVGPathRef path, QVGRectangle rectangle);
void QVGPathAddRoundedRectangle(QVGPathRef path, QVGRectangle rectangle, QVGSize radii);
void QVGPathAddEllipse(QVGPathRef path, QVGPoint centre, QVGSize radii, float rotation);
void QVGPathAddArc(QVGPathRef path, QVGPoint centre, QVGSize radii, float rotation, float start,
                   float end);
void QVGPathAddSector(QVGPathRef path, QVGPoint centre, QVGSize radii, float rotation, float start,
                      float end);
void QVGPathAddLine(QVGPathRef path, QVGPoint from, QVGPoint to);
void QVGPathAddPolygon(QVGPathRef path, const QVGPoint* points, uint32_t count);
void QVGPathAddPolyline(QVGPathRef path, const QVGPoint* points, uint32_t count);
void QVGPathAddPath(QVGPathRef path, QVGPathRef other);

// Pen operations; without a current point (0, 0) is used.
void QVGPathMoveTo(QVGPathRef path, QVGPoint point);
void QVGPathLineTo(QVGPathRef path, QVGPoint point);
void QVGPathQuadraticTo(QVGPathRef path, QVGPoint control, QVGPoint end);
void QVGPathCubicTo(QVGPathRef path, QVGPoint control_1, QVGPoint control_2, QVGPoint end);
// The elliptic arc of SVG path data.
void QVGPathEllipticArcTo(QVGPathRef path, QVGSize radii, float rotation, bool large_arc,
                          bool sweep, QVGPoint end);
// The elliptic arc that leaves the current point in its incoming direction.
void QVGPathSmoothEllipticArcTo(QVGPathRef path, QVGSize radii, float rotation, QVGPoint end);
// A circular arc tangent to the lines from the current point to the tangent point and from
// there to the end point, then a line to the end point.
void QVGPathArcTo(QVGPathRef path, QVGPoint tangent, QVGPoint end, float radius);
void QVGPathCloseSubpath(QVGPathRef path);

// The bounds of every point, control points included; {0, 0, 0, 0} for an empty path.
[[nodiscard]] bool QVGPathGetBounds(QVGPathRef path, QVGRectangle& r_bounds);
// Maps a valid mutable path in place; false for any other, which stays as it was.
[[nodiscard]] bool QVGPathTransform(QVGPathRef path, QVGAffineTransform transform);
// Calls back for each segment, then once with code 0, whose answer is the result; false when
// the callback stops the walk or at a conic (which has no code).
[[nodiscard]] bool QVGPathIterate(QVGPathRef path, QVGPathIterateCallback callback, void* context);

}  // extern "C"
