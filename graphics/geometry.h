// Geometry of the graphics library: float and integer rectangles, points, sizes and the affine
// transform, in a y-down system (origin top-left, angles in degrees, clockwise on screen). None
// of the operations fails; negative extents are kept as they are.
#pragma once

#include <cstdint>

struct QVGPoint {
    float x;
    float y;
};

// Also a vector (radii, offsets) that is mapped without translation.
struct QVGSize {
    float width;
    float height;
};

// Empty when width or height is exactly 0.
struct QVGRectangle {
    float x;
    float y;
    float width;
    float height;
};

struct QVGIntegerRectangle {
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct QVGAffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;
};

// 0xAARRGGBB, unpremultiplied.
typedef uint32_t QVGColor;

extern "C" {

QVGRectangle QVGRectangleIntersection(QVGRectangle r1, QVGRectangle r2);
QVGRectangle QVGRectangleUnion(QVGRectangle r1, QVGRectangle r2);
QVGIntegerRectangle QVGIntegerRectangleIntersection(QVGIntegerRectangle r1, QVGIntegerRectangle r2);
QVGIntegerRectangle QVGRectangleGetIntegerBounds(QVGRectangle r);

QVGAffineTransform QVGAffineTransformMakeIdentity(void);
QVGAffineTransform QVGAffineTransformMakeTranslation(float dx, float dy);
QVGAffineTransform QVGAffineTransformMakeScale(float sx, float sy);
QVGAffineTransform QVGAffineTransformMakeRotation(float angle);
QVGAffineTransform QVGAffineTransformMakeSkew(float skew_x, float skew_y);
// Applies t2 first, then t1.
QVGAffineTransform QVGAffineTransformConcat(QVGAffineTransform t1, QVGAffineTransform t2);
QVGAffineTransform QVGAffineTransformPostRotate(QVGAffineTransform t, float angle);
QVGAffineTransform QVGAffineTransformPreRotate(QVGAffineTransform t, float angle);
QVGAffineTransform QVGAffineTransformPostTranslate(QVGAffineTransform t, float dx, float dy);
QVGAffineTransform QVGAffineTransformPreTranslate(QVGAffineTransform t, float dx, float dy);
QVGAffineTransform QVGAffineTransformPostScale(QVGAffineTransform t, float sx, float sy);
QVGAffineTransform QVGAffineTransformPreScale(QVGAffineTransform t, float sx, float sy);
QVGAffineTransform QVGAffineTransformPostSkew(QVGAffineTransform t, float skew_x, float skew_y);
QVGAffineTransform QVGAffineTransformPreSkew(QVGAffineTransform t, float skew_x, float skew_y);
// A transform whose determinant is 0 or not finite inverts to the identity.
QVGAffineTransform QVGAffineTransformInvert(QVGAffineTransform t);

QVGPoint QVGPointApplyAffineTransform(QVGPoint p, QVGAffineTransform t);
// The linear part only.
QVGSize QVGSizeApplyAffineTransform(QVGSize s, QVGAffineTransform t);
QVGRectangle QVGRectangleApplyAffineTransform(QVGRectangle r, QVGAffineTransform t);
QVGIntegerRectangle QVGIntegerRectangleApplyAffineTransform(QVGIntegerRectangle r,
                                                            QVGAffineTransform t);

}  // extern "C"

// Degrees to radians in double precision, rounded to single, as every angle of the library is.
float QVGDegreesToRadians(float degrees);
