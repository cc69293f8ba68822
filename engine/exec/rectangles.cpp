// Rectangle arithmetic.
#include "engine/exec/rectangles.h"

#include <algorithm>

namespace {

// Positions stop at -32768 and 32767 instead of wrapping, so the callers can do their sums in 64
// bits and narrow once.
int16_t Coordinate(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Negative extents become 0, which lets callers pass right - left for edges that have crossed.
uint16_t Extent(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

bool IsEmpty(const QVRectangle& r) {
    return r.width == 0 || r.height == 0;
}

// The edge is exclusive, one past the last column, and may exceed 16 bits: 32767 + 65535 is 98302.
int64_t Right(const QVRectangle& r) {
    return int64_t(r.x) + r.width;
}

int64_t Bottom(const QVRectangle& r) {
    return int64_t(r.y) + r.height;
}

QVRectangle FromEdges(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return {Coordinate(left), Coordinate(top), Extent(right - left), Extent(bottom - top)};
}

}  // namespace

extern "C" {

QVRectangle QVRectSet(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {Coordinate(x), Coordinate(y), Extent(width), Extent(height)};
}

// A negative amount grows the rectangle. The position moves even when an extent runs out: 10,10
// sized 7 by 20, inset by 4, gives 14,14 sized 0 by 12.
QVRectangle QVRectInset(QVRectangle r, int32_t amount) {
    int64_t twice = int64_t(amount) * 2;
    return {Coordinate(int64_t(r.x) + amount), Coordinate(int64_t(r.y) + amount),
            Extent(r.width < twice ? 0 : r.width - twice),
            Extent(r.height < twice ? 0 : r.height - twice)};
}

QVRectangle QVRectIntersect(QVRectangle first, QVRectangle second) {
    // An empty rectangle comes back unchanged, position included.
    if (IsEmpty(first)) return first;
    if (IsEmpty(second)) return second;
    // Each axis on its own: one that does not meet gets extent 0, the other keeps its overlap.
    int64_t left = std::max<int64_t>(first.x, second.x);
    int64_t top = std::max<int64_t>(first.y, second.y);
    return FromEdges(left, top, std::min(Right(first), Right(second)),
                     std::min(Bottom(first), Bottom(second)));
}

QVRectangle QVRectUnion(QVRectangle first, QVRectangle second) {
    // An empty rectangle adds nothing, not even its position; when both are empty the second is
    // returned.
    if (IsEmpty(first)) return second;
    if (IsEmpty(second)) return first;
    return FromEdges(std::min<int64_t>(first.x, second.x), std::min<int64_t>(first.y, second.y),
                     std::max(Right(first), Right(second)),
                     std::max(Bottom(first), Bottom(second)));
}

bool QVRectContainsPoint(QVRectangle r, QVPoint point) {
    // The right and bottom edges are outside, so x 0 with width 10 holds 0 to 9 and an empty
    // rectangle holds no point.
    return point.x >= r.x && point.x < Right(r) && point.y >= r.y && point.y < Bottom(r);
}

QVRectangle QVRectFromPoints(QVPoint first, QVPoint second) {
    int64_t left = std::min(first.x, second.x);
    int64_t top = std::min(first.y, second.y);
    // The extra 1 puts both points inside, so two equal points give a 1 by 1 rectangle.
    return {Coordinate(left), Coordinate(top), Extent(std::max(first.x, second.x) - left + 1),
            Extent(std::max(first.y, second.y) - top + 1)};
}

QVRectangle QVRectCenterSize(QVRectangle outer, uint32_t width, uint32_t height) {
    // The shift rounds down where a division would round towards zero: width 13 in 10 starts 2 to
    // the left, not 1. A larger size hangs over on both sides.
    return {Coordinate(outer.x + ((int64_t(outer.width) - width) >> 1)),
            Coordinate(outer.y + ((int64_t(outer.height) - height) >> 1)), Extent(width),
            Extent(height)};
}

bool QVRectIsInside(QVRectangle inner, QVRectangle outer) {
    // Shared edges count as inside.
    return inner.x >= outer.x && Right(inner) <= Right(outer) && inner.y >= outer.y &&
           Bottom(inner) <= Bottom(outer);
}

bool QVRectOverlapsWidened(QVRectangle first, QVRectangle second) {
    int64_t x = first.x, y = first.y;
    // An empty first rectangle is tested as one pixel wide or high, so one at the second's top
    // left corner still overlaps it.
    int64_t width = first.width == 0 ? 1 : first.width;
    int64_t height = first.height == 0 ? 1 : first.height;
    if (x < second.x) --x;
    if (y < second.y) --y;
    return x < Right(second) && x + width > second.x && y < Bottom(second) && y + height > second.y;
}

QVRectangle QVRectClipTo(QVRectangle r, int32_t x, int32_t y, int32_t width, int32_t height) {
    int64_t left = std::max<int64_t>(r.x, x);
    int64_t top = std::max<int64_t>(r.y, y);
    // With no overlap the far edge is held at the near one: 0 to 10 clipped to 20 to 25 gives x
    // 20, width 0. Unlike the intersection, an empty rectangle is moved too.
    return FromEdges(left, top, std::max(left, std::min(Right(r), int64_t(x) + width)),
                     std::max(top, std::min(Bottom(r), int64_t(y) + height)));
}

QVRectangle QVRectOffset(QVRectangle r, int32_t dx, int32_t dy) {
    // Only the position is clamped; the size is kept at the limits.
    return {Coordinate(int64_t(r.x) + dx), Coordinate(int64_t(r.y) + dy), r.width, r.height};
}

QVRectangle QVRectMoveInside(QVRectangle r, QVRectangle bounds) {
    int64_t x = r.x;
    int64_t y = r.y;
    // The far edge is handled before the near one, so a rectangle too large for the bounds lines
    // up left and top: width 30 at 5 in 0 to 20 goes to -10, then to 0.
    if (x + r.width > Right(bounds)) x = Right(bounds) - r.width;
    if (x < bounds.x) x = bounds.x;
    if (y + r.height > Bottom(bounds)) y = Bottom(bounds) - r.height;
    if (y < bounds.y) y = bounds.y;
    return {Coordinate(x), Coordinate(y), r.width, r.height};
}

QVRectangle QVRectScaleInteger(QVRectangle r, int32_t factor) {
    // A negative factor divides: -2 makes x -5 into -2 and width 5 into 2, cut towards zero.
    // Factor 0 takes the multiplying branch, so nothing divides by zero.
    if (factor < 0) {
        // Widened before negating, since the lowest 32-bit value has no positive counterpart.
        int64_t divisor = -int64_t(factor);
        return {Coordinate(r.x / divisor), Coordinate(r.y / divisor), Extent(r.width / divisor),
                Extent(r.height / divisor)};
    }
    return {Coordinate(int64_t(r.x) * factor), Coordinate(int64_t(r.y) * factor),
            Extent(int64_t(r.width) * factor), Extent(int64_t(r.height) * factor)};
}

}  // extern "C"
