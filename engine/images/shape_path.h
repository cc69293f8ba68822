// Engine shape paths: a compact, counted list of drawing commands over 24.8 fixed-point
// coordinates, and the builders that turn the engine's integer shapes into them. Graphics and
// the printing context describe their shapes this way; the drawing context strokes and fills
// them.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

// Command bytes; the list ends with kQVPathEnd.
enum : uint8_t {
    kQVPathEnd = 0,
    kQVPathMoveTo = 1,
    kQVPathLineTo = 2,
    kQVPathCubicTo = 3,
    kQVPathQuadraticTo = 4,
    kQVPathClose = 5,
};

// A point x of -32768 breaks a polygon: the next point starts a new outline.
constexpr int16_t kQVPathBreakX = -32768;

// One line of a list of segments; the text layer owns the name QVSegment.
struct QVLineSegment {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
};

// One heap block: this header, the command bytes, then the coordinate pairs. The count is a
// plain one: paths live on the main thread.
struct QVPath {
    uint32_t references;
    uint8_t* commands;
    // Pairs (x, y) in 1/256 pixel.
    int32_t* coordinates;

    // The commands with the end mark, and the coordinate pairs they use.
    void GetLengths(uint32_t& r_commands, uint32_t& r_points) const;
};

QVPath* QVPathRetain(QVPath* path);
void QVPathRelease(QVPath* path);

// Every builder hands the caller one reference, released with QVPathRelease. An empty
// rectangle or an arc of angle 0 gives the shared empty path. Builders fail only when memory
// runs out.
[[nodiscard]] bool QVPathCreateStorage(uint32_t command_capacity, uint32_t point_capacity,
                                       QVPath*& r_path);
// Copies of both lists; the count of coordinates is of pairs. An end mark is added when the
// commands lack one.
[[nodiscard]] bool QVPathCreateFromLists(const uint8_t* commands, uint32_t command_count,
                                         const int32_t* coordinates, uint32_t pair_count,
                                         QVPath*& r_path);
[[nodiscard]] bool QVPathCreateEmpty(QVPath*& r_path);
// Centring moves integer coordinates to pixel centres, so that one-pixel strokes cover whole
// pixels.
[[nodiscard]] bool QVPathCreateLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool centre,
                                    QVPath*& r_path);
[[nodiscard]] bool QVPathCreatePolyline(const QVPoint* points, uint32_t count, bool centre,
                                        QVPath*& r_path);
[[nodiscard]] bool QVPathCreatePolygon(const QVPoint* points, uint32_t count, bool centre,
                                       QVPath*& r_path);
[[nodiscard]] bool QVPathCreatePolygonWithBreaks(const QVPoint* points, uint32_t count, bool centre,
                                                 QVPath*& r_path);
[[nodiscard]] bool QVPathCreateSegments(const QVLineSegment* segments, uint32_t count, bool centre,
                                        QVPath*& r_path);
// A stroke two 256ths of a pixel long across the pixel's centre.
[[nodiscard]] bool QVPathCreateDot(int16_t x, int16_t y, QVPath*& r_path);
[[nodiscard]] bool QVRectToPath(const QVRectangle& rectangle, bool centre, QVPath*& r_path);
[[nodiscard]] bool QVRectToRoundRectPath(const QVRectangle& rectangle, uint32_t radius, bool centre,
                                         QVPath*& r_path);
// Angles in degrees, counter-clockwise from three o'clock; the arc is of the ellipse inscribed
// in the rectangle.
[[nodiscard]] bool QVRectToArcPath(const QVRectangle& rectangle, int32_t start, uint32_t angle,
                                   bool centre, QVPath*& r_path);
// The arc closed through the centre: a pie slice.
[[nodiscard]] bool QVRectToSegmentPath(const QVRectangle& rectangle, int32_t start, uint32_t angle,
                                       bool centre, QVPath*& r_path);
