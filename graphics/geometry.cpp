/*
 * Computes with rectangles and affine transforms passed and returned by value, so no state is
 * shared and calls may come in any order. Concat sets the convention for the rest: the right-hand
 * transform acts first, so each Post function adds its step after t and each Pre function before
 * it. The rotations go through Concat, while the other Post and Pre functions write out the same
 * product with the constant terms dropped. Mapping a rectangle builds on mapping points, and the
 * integer mapping builds on the float one and then rounds outward to whole pixels.
 */
#include "graphics/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

float QVGDegreesToRadians(float degrees) {
    return static_cast<float>(degrees * std::numbers::pi / 180.0);
}

namespace {

// Truncation of a whole float to 32 bits, saturating instead of overflowing (NaN gives 0).
int64_t Truncate(float value, int64_t low, int64_t high) {
    // Only NaN differs from itself, and it would pass both range tests below and reach a cast that
    // is undefined for it.
    if (!(value == value)) return 0;
    if (value <= static_cast<float>(low)) return low;
    // INT32_MAX rounds up to 2147483648.0 as a float, so the test needs >=: that very value no
    // longer fits 32 bits and has to saturate.
    if (value >= static_cast<float>(high)) return high;
    return static_cast<int64_t>(value);
}

}  // namespace

extern "C" {

QVGRectangle QVGRectangleIntersection(QVGRectangle r1, QVGRectangle r2) {
    QVGRectangle r;
    r.x = std::max(r1.x, r2.x);
    r.y = std::max(r1.y, r2.y);
    // Rectangles that don't meet get extent 0 instead of a negative one: x 0 to 10 against x 20 to
    // 25 gives x = 20, width = 0.
    r.width = std::max(0.0f, std::min(r1.x + r1.width, r2.x + r2.width) - r.x);
    r.height = std::max(0.0f, std::min(r1.y + r1.height, r2.y + r2.height) - r.y);
    return r;
}

QVGRectangle QVGRectangleUnion(QVGRectangle r1, QVGRectangle r2) {
    // An empty operand is dropped together with its position; otherwise an empty rectangle at the
    // origin would stretch the union to (0, 0). When both are empty the result is r2.
    if (r1.width == 0 || r1.height == 0) return r2;
    if (r2.width == 0 || r2.height == 0) return r1;
    float left = std::min(r1.x, r2.x);
    float top = std::min(r1.y, r2.y);
    float right = std::max(r1.x + r1.width, r2.x + r2.width);
    float bottom = std::max(r1.y + r1.height, r2.y + r2.height);
    return {left, top, right - left, bottom - top};
}

QVGIntegerRectangle QVGIntegerRectangleIntersection(QVGIntegerRectangle r1,
                                                    QVGIntegerRectangle r2) {
    // 64-bit so that far edges beyond the 32-bit range clamp instead of wrapping.
    int64_t left = std::max(r1.x, r2.x);
    int64_t top = std::max(r1.y, r2.y);
    int64_t right = std::min(int64_t{r1.x} + r1.width, int64_t{r2.x} + r2.width);
    int64_t bottom = std::min(int64_t{r1.y} + r1.height, int64_t{r2.y} + r2.height);
    return {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<uint32_t>(std::max<int64_t>(0, right - left)),
            static_cast<uint32_t>(std::max<int64_t>(0, bottom - top))};
}

// Floors the near edge and ceils the far one, so partly covered pixels count: x = 1.5 with width 2
// runs to 3.5 and gives x = 1, width = 3.
QVGIntegerRectangle QVGRectangleGetIntegerBounds(QVGRectangle r) {
    float left = std::floor(r.x);
    float top = std::floor(r.y);
    QVGIntegerRectangle out{static_cast<int32_t>(Truncate(left, INT32_MIN, INT32_MAX)),
                            static_cast<int32_t>(Truncate(top, INT32_MIN, INT32_MAX)), 0, 0};
    // An empty rectangle keeps its floored position but covers nothing; without this exit, x = 1.5
    // with width 0 would come out one pixel wide.
    if (r.width == 0 || r.height == 0) return out;
    // A negative extent has no pixels: 0 rather than a wrapped unsigned width.
    out.width = static_cast<uint32_t>(Truncate(std::ceil(r.x + r.width) - left, 0, UINT32_MAX));
    out.height = static_cast<uint32_t>(Truncate(std::ceil(r.y + r.height) - top, 0, UINT32_MAX));
    return out;
}

QVGAffineTransform QVGAffineTransformMakeIdentity(void) {
    return {1, 0, 0, 1, 0, 0};
}

QVGAffineTransform QVGAffineTransformMakeTranslation(float dx, float dy) {
    return {1, 0, 0, 1, dx, dy};
}

QVGAffineTransform QVGAffineTransformMakeScale(float sx, float sy) {
    return {sx, 0, 0, sy, 0, 0};
}

QVGAffineTransform QVGAffineTransformMakeRotation(float angle) {
    float radians = QVGDegreesToRadians(angle);
    float c = std::cos(radians);
    float s = std::sin(radians);
    // With y pointing down this turns clockwise: at 90 degrees (1, 0) goes to about (0, 1), which
    // is below the origin.
    return {c, s, -s, c, 0, 0};
}

// The arguments are plain factors, not angles: x gains skew_x · y and y gains skew_y · x.
QVGAffineTransform QVGAffineTransformMakeSkew(float skew_x, float skew_y) {
    return {1, skew_y, skew_x, 1, 0, 0};
}

QVGAffineTransform QVGAffineTransformConcat(QVGAffineTransform t1, QVGAffineTransform t2) {
    return {t1.a * t2.a + t1.c * t2.b,           t1.b * t2.a + t1.d * t2.b,
            t1.a * t2.c + t1.c * t2.d,           t1.b * t2.c + t1.d * t2.d,
            t1.a * t2.tx + t1.c * t2.ty + t1.tx, t1.b * t2.tx + t1.d * t2.ty + t1.ty};
}

// With t a translation by (10, 0), a rotation by 90 degrees after it swings the offset to about
// (0, 10); PreRotate leaves the offset at (10, 0).
QVGAffineTransform QVGAffineTransformPostRotate(QVGAffineTransform t, float angle) {
    return QVGAffineTransformConcat(QVGAffineTransformMakeRotation(angle), t);
}

QVGAffineTransform QVGAffineTransformPreRotate(QVGAffineTransform t, float angle) {
    return QVGAffineTransformConcat(t, QVGAffineTransformMakeRotation(angle));
}

QVGAffineTransform QVGAffineTransformPostTranslate(QVGAffineTransform t, float dx, float dy) {
    t.tx += dx;
    t.ty += dy;
    return t;
}

QVGAffineTransform QVGAffineTransformPreTranslate(QVGAffineTransform t, float dx, float dy) {
    // The offset is given in the space before t, so it passes through the linear part: under a
    // scale of 2, dx = 5 moves tx by 10.
    t.tx += t.a * dx + t.c * dy;
    t.ty += t.b * dx + t.d * dy;
    return t;
}

QVGAffineTransform QVGAffineTransformPostScale(QVGAffineTransform t, float sx, float sy) {
    // Scaling after t also scales the translation; PreScale leaves it alone.
    return {t.a * sx, t.b * sy, t.c * sx, t.d * sy, t.tx * sx, t.ty * sy};
}

QVGAffineTransform QVGAffineTransformPreScale(QVGAffineTransform t, float sx, float sy) {
    return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

QVGAffineTransform QVGAffineTransformPostSkew(QVGAffineTransform t, float skew_x, float skew_y) {
    return {t.a + t.b * skew_x, t.b + t.a * skew_y,   t.c + t.d * skew_x,
            t.d + t.c * skew_y, t.tx + t.ty * skew_x, t.ty + t.tx * skew_y};
}

QVGAffineTransform QVGAffineTransformPreSkew(QVGAffineTransform t, float skew_x, float skew_y) {
    return {
        t.a + t.c * skew_y, t.b + t.d * skew_y, t.c + t.a * skew_x, t.d + t.b * skew_x, t.tx, t.ty};
}

QVGAffineTransform QVGAffineTransformInvert(QVGAffineTransform t) {
    // The inverse divides the swapped linear part by this: for {2, 0, 0, 2, 10, 0} it is 4, which
    // gives {0.5, 0, 0, 0.5, -5, 0}.
    float det = t.a * t.d - t.b * t.c;
    // A singular transform has no inverse; NaN coordinates would follow from dividing by it.
    if (det == 0 || !std::isfinite(det)) return QVGAffineTransformMakeIdentity();
    return {t.d / det,
            -t.b / det,
            -t.c / det,
            t.a / det,
            (t.c * t.ty - t.d * t.tx) / det,
            (t.b * t.tx - t.a * t.ty) / det};
}

QVGPoint QVGPointApplyAffineTransform(QVGPoint p, QVGAffineTransform t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

QVGSize QVGSizeApplyAffineTransform(QVGSize s, QVGAffineTransform t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

QVGRectangle QVGRectangleApplyAffineTransform(QVGRectangle r, QVGAffineTransform t) {
    // Without rotation or skew the edges stay parallel to the axes, and a negative scale shows as
    // a negative extent: x = 2, width = 3 scaled by -1 gives x = -2, width = -3.
    if (t.b == 0 && t.c == 0)
        return {t.a * r.x + t.tx, t.d * r.y + t.ty, t.a * r.width, t.d * r.height};
    // Otherwise the result is the box around the four mapped corners, larger than the mapped shape
    // when that is tilted, and its extents are not negative.
    QVGPoint corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
    QVGPoint first = QVGPointApplyAffineTransform(corners[0], t);
    float left = first.x, right = first.x, top = first.y, bottom = first.y;
    for (int i = 1; i < 4; ++i) {
        QVGPoint p = QVGPointApplyAffineTransform(corners[i], t);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

QVGIntegerRectangle QVGIntegerRectangleApplyAffineTransform(QVGIntegerRectangle r,
                                                            QVGAffineTransform t) {
    QVGRectangle f{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                   static_cast<float>(r.height)};
    QVGRectangle m = QVGRectangleApplyAffineTransform(f, t);
    // A mirroring scale gives negative extents: the same pixels lie on the other side.
    if (m.width < 0) {
        // x = -2, width = -3 becomes x = -5, width = 3. QVGRectangleGetIntegerBounds would turn
        // the negative extent into 0 pixels.
        m.x += m.width;
        m.width = -m.width;
    }
    if (m.height < 0) {
        m.y += m.height;
        m.height = -m.height;
    }
    return QVGRectangleGetIntegerBounds(m);
}

}  // extern "C"
