// Rectangles, points, colours and transforms, with the transform's decomposition into scale,
// rotation, skew and translation.
#include <cmath>

#include "engine/canvas/canvas_private.h"

namespace {

// Makes rectangle, point, colour and transform values and gives their list, component and matrix
// accessors. Getters read the payload inside a value; setters copy it, change the copy and swap a
// newly made value into the caller's variable. List-based entry points read the numbers into local
// storage first, so a malformed list leaves the target alone. Transforms can be changed in two
// ways: by concatenating another matrix, or by splitting the matrix with Decompose, changing one
// part and rebuilding it with Compose. Those two must stay exact counterparts in order and units
// for the second way to work.
constexpr double kPi = 3.14159265358979323846;

// This and the three accessors below return references into the value's payload. Other variables
// may hold the same value, so setters copy the result before changing it.
QVGRectangle& Rect(QVValueRef value) {
    return QVCanvasPayloadOf<QVGRectangle>(value);
}
QVGPoint& Point(QVValueRef value) {
    return QVCanvasPayloadOf<QVGPoint>(value);
}
QVCanvasColorPayload& Color(QVValueRef value) {
    return QVCanvasPayloadOf<QVCanvasColorPayload>(value);
}
QVGAffineTransform& Matrix(QVValueRef value) {
    return QVCanvasPayloadOf<QVGAffineTransform>(value);
}

// Writes *r_rect only when the value was made, which spares the callers their own failure
// handling.
void MakeRect(QVGRectangle rect, QVValueRef* r_rect) {
    QVValueRef value = nullptr;
    if (QVCanvasRectangleCreate(rect, value)) *r_rect = value;
}

// The new value is made first, so a failure leaves the variable with its old rectangle.
void ReplaceRect(QVGRectangle rect, QVValueRef* x_rect) {
    QVValueRef value = nullptr;
    if (QVCanvasRectangleCreate(rect, value)) QVCanvasValueReplace(x_rect, value);
}

void ReplacePoint(QVGPoint point, QVValueRef* x_point) {
    QVValueRef value = nullptr;
    if (QVCanvasPointCreate(point, value)) QVCanvasValueReplace(x_point, value);
}

void ReplaceColor(QVCanvasColorPayload color, QVValueRef* x_color) {
    QVValueRef value = nullptr;
    if (QVCanvasColorCreateWithRGBA(color.red, color.green, color.blue, color.alpha, value))
        QVCanvasValueReplace(x_color, value);
}

void SetComponent(float QVCanvasColorPayload::*component, float value, QVValueRef* x_color) {
    QVCanvasColorPayload color = Color(*x_color);
    // An unchanged component makes no new value. A NaN compares unequal to itself, so setting one
    // goes on to the replacement.
    if (color.*component == value) return;
    color.*component = value;
    ReplaceColor(color, x_color);
}

void MakeTransform(QVGAffineTransform transform, QVValueRef* r_transform) {
    QVValueRef value = nullptr;
    if (QVCanvasTransformCreate(transform, value)) *r_transform = value;
}

void ReplaceTransform(QVGAffineTransform transform, QVValueRef* x_transform) {
    QVValueRef value = nullptr;
    if (QVCanvasTransformCreate(transform, value)) QVCanvasValueReplace(x_transform, value);
}

// The current matrix is the left operand and the added one the right. Matrix products depend on
// order, so swapping them would change what scaling or rotating an already translated transform
// gives.
void ConcatInPlace(QVValueRef* x_transform, QVGAffineTransform right) {
    // right was passed by value and the product is complete before the variable is replaced, so
    // concatenating a transform with itself works.
    ReplaceTransform(QVGAffineTransformConcat(Matrix(*x_transform), right), x_transform);
}

void GiveList(const double* reals, uint32_t count, QVProperListRef* r_list) {
    QVProperListRef list = nullptr;
    if (QVCanvasProperListCreateWithReals(reals, count, list)) *r_list = list;
}

// The parts of a transform in the form shared by Decompose and Compose. The rotation is in
// degrees, while the skews are plain factors obtained by division, not angles.
struct Components {
    float sx = 1, sy = 1;
    float rotation;  // degrees
    float kx, ky;
    float tx, ty;
};

// The linear part read as a rotation after a skew after a scale; false with the decompose
// error pending when the rotation-free part has a 0 on its diagonal.
bool Decompose(QVGAffineTransform t, Components& r) {
    // Translation is left out so that turning the matrix back affects nothing but its linear part.
    QVGAffineTransform linear = {t.a, t.b, t.c, t.d, 0, 0};
    // The angle of the first axis, (a, b), is taken as the rotation. Using atan2 keeps the
    // quadrant and copes with a being 0.
    float theta = std::atan2(t.b, t.a);
    // Turning back by theta brings b to about 0, so a skew along y is reported as rotation, with
    // ky near 0. A horizontal mirror, a = -1 and d = 1, has theta 180 degrees and becomes a = 1, d
    // = -1, so it reads as scale 1, -1 with rotation 180.
    QVGAffineTransform u = QVGAffineTransformPostRotate(linear, float(-double(theta) * 180 / kPi));
    // Both diagonal entries are divisors below, so a matrix that is flat in one direction can't be
    // split.
    if (u.a == 0 || u.d == 0) return QVCanvasThrowError(kQVCanvasTransformDecomposeErrorTypeInfo);
    r.sx = u.a;
    r.sy = u.d;
    r.rotation = float(double(theta) * 180 / kPi);
    // Compose scales before it skews, which makes c equal to kx times sy and b equal to ky times
    // sx. Dividing takes the scale out again: c = 1 with d = 2 gives kx = 0.5.
    r.kx = u.c / u.d;
    r.ky = u.b / u.a;
    // Translation can be taken over as it stands because Compose applies it last, after all linear
    // steps.
    r.tx = t.tx;
    r.ty = t.ty;
    return true;
}

// The order scale, skew, rotate, translate mirrors Decompose. Changing it in one of the two would
// make a setter disturb parts it wasn't asked to change.
QVGAffineTransform Compose(const Components& c) {
    QVGAffineTransform t = QVGAffineTransformMakeScale(c.sx, c.sy);
    t = QVGAffineTransformPostSkew(t, c.kx, c.ky);
    t = QVGAffineTransformPostRotate(t, c.rotation);
    return QVGAffineTransformPostTranslate(t, c.tx, c.ty);
}

}  // namespace

extern "C" {

bool QVCanvasRectangleCreate(QVGRectangle rect, QVCanvasValueRef& r_rect) {
    return QVCanvasValueMake(kQVCanvasRectangleTypeInfo, rect, r_rect);
}

QVGRectangle QVCanvasRectangleGetRect(QVCanvasValueRef rect) {
    return Rect(rect);
}

bool QVCanvasPointCreate(QVGPoint point, QVCanvasValueRef& r_point) {
    return QVCanvasValueMake(kQVCanvasPointTypeInfo, point, r_point);
}

QVGPoint QVCanvasPointGetPoint(QVCanvasValueRef point) {
    return Point(point);
}

bool QVCanvasColorCreateWithRGBA(float red, float green, float blue, float alpha,
                                 QVCanvasValueRef& r_color) {
    return QVCanvasValueMake(kQVCanvasColorTypeInfo, QVCanvasColorPayload{red, green, blue, alpha},
                             r_color);
}

bool QVCanvasTransformCreate(QVGAffineTransform transform, QVCanvasValueRef& r_transform) {
    return QVCanvasValueMake(kQVCanvasTransformTypeInfo, transform, r_transform);
}

QVGAffineTransform QVCanvasTransformGetTransform(QVCanvasValueRef transform) {
    return Matrix(transform);
}

QVGColor QVCanvasColorToGraphicsColor(QVCanvasValueRef color) {
    const QVCanvasColorPayload& c = Color(color);
    auto byte = [](float component) {
        float scaled = component * 255;
        // Components aren't limited when a colour is made, so they are clamped here, before the
        // cast, since converting an out-of-range float to an integer is undefined.
        if (scaled > 255) scaled = 255;
        // Written as a negated comparison so that NaN, which fails every ordering test, becomes 0
        // along with the negatives.
        if (!(scaled >= 0)) scaled = 0;
        // The cast cuts off the fraction: 0.5 * 255 = 127.5 becomes 127.
        return uint32_t(scaled);
    };
    return byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

// ---- Rectangles ----

void QVCanvasRectangleMakeWithLTRB(float left, float top, float right, float bottom,
                                   QVCanvasValueRef* r_rect) {
    // Rectangles are stored as origin and size, so the edges 10, 20, 110, 70 become x 10, y 20,
    // width 100, height 50. A right edge left of the left one gives a negative width; nothing here
    // reorders the edges.
    MakeRect(QVGRectangle{left, top, right - left, bottom - top}, r_rect);
}

void QVCanvasRectangleMakeWithList(QVProperListRef list, QVCanvasValueRef* r_rect) {
    // The edges are kept as doubles so that the subtraction happens before rounding to float. With
    // left 16777217 and right 16777218 the width is 1; rounding the edges first would give 2.
    double ltrb[4] = {};
    if (!QVCanvasProperListFetchDoubles(list, 4, ltrb)) {
        QVCanvasThrowError(kQVCanvasRectangleListFormatErrorTypeInfo);
        return;
    }
    MakeRect(QVGRectangle{float(ltrb[0]), float(ltrb[1]), float(ltrb[2] - ltrb[0]),
                          float(ltrb[3] - ltrb[1])},
             r_rect);
}

void QVCanvasRectangleGetLeft(QVCanvasValueRef rect, float* r_value) {
    *r_value = Rect(rect).x;
}
void QVCanvasRectangleGetTop(QVCanvasValueRef rect, float* r_value) {
    *r_value = Rect(rect).y;
}
void QVCanvasRectangleGetRight(QVCanvasValueRef rect, float* r_value) {
    *r_value = Rect(rect).x + Rect(rect).width;
}
void QVCanvasRectangleGetBottom(QVCanvasValueRef rect, float* r_value) {
    *r_value = Rect(rect).y + Rect(rect).height;
}
void QVCanvasRectangleGetWidth(QVCanvasValueRef rect, float* r_value) {
    *r_value = Rect(rect).width;
}
void QVCanvasRectangleGetHeight(QVCanvasValueRef rect, float* r_value) {
    *r_value = Rect(rect).height;
}

// Moves the rectangle: the width is kept, so the right edge shifts by the same amount. The top
// setter does the same vertically.
void QVCanvasRectangleSetLeft(float value, QVCanvasValueRef* x_rect) {
    QVGRectangle r = Rect(*x_rect);
    r.x = value;
    ReplaceRect(r, x_rect);
}
void QVCanvasRectangleSetTop(float value, QVCanvasValueRef* x_rect) {
    QVGRectangle r = Rect(*x_rect);
    r.y = value;
    ReplaceRect(r, x_rect);
}
void QVCanvasRectangleSetRight(float value, QVCanvasValueRef* x_rect) {
    QVGRectangle r = Rect(*x_rect);
    // The right edge isn't stored, so the origin moves instead and the width stays. With x 10 and
    // width 100, setting the right edge to 150 gives x 50.
    r.x = value - r.width;
    ReplaceRect(r, x_rect);
}
void QVCanvasRectangleSetBottom(float value, QVCanvasValueRef* x_rect) {
    QVGRectangle r = Rect(*x_rect);
    // Same as for the right edge: the height is kept and y is worked back from the new bottom.
    r.y = value - r.height;
    ReplaceRect(r, x_rect);
}
void QVCanvasRectangleSetWidth(float value, QVCanvasValueRef* x_rect) {
    QVGRectangle r = Rect(*x_rect);
    // Here the origin stays and the right edge moves, unlike the edge setters, which keep the
    // size.
    r.width = value;
    ReplaceRect(r, x_rect);
}
void QVCanvasRectangleSetHeight(float value, QVCanvasValueRef* x_rect) {
    QVGRectangle r = Rect(*x_rect);
    r.height = value;
    ReplaceRect(r, x_rect);
}

// ---- Points ----

void QVCanvasPointMake(float x, float y, QVCanvasValueRef* r_point) {
    QVValueRef value = nullptr;
    if (QVCanvasPointCreate(QVGPoint{x, y}, value)) *r_point = value;
}

void QVCanvasPointMakeWithList(QVProperListRef list, QVCanvasValueRef* r_point) {
    float xy[2] = {};
    // A list that doesn't yield two numbers raises the point list error, and *r_point isn't
    // written.
    if (!QVCanvasProperListFetchFloats(list, 2, xy)) {
        QVCanvasThrowError(kQVCanvasPointListFormatErrorTypeInfo);
        return;
    }
    QVCanvasPointMake(xy[0], xy[1], r_point);
}

void QVCanvasPointGetX(QVCanvasValueRef point, float* r_value) {
    *r_value = Point(point).x;
}
void QVCanvasPointGetY(QVCanvasValueRef point, float* r_value) {
    *r_value = Point(point).y;
}
void QVCanvasPointSetX(float value, QVCanvasValueRef* x_point) {
    QVGPoint p = Point(*x_point);
    p.x = value;
    ReplacePoint(p, x_point);
}
void QVCanvasPointSetY(float value, QVCanvasValueRef* x_point) {
    QVGPoint p = Point(*x_point);
    p.y = value;
    ReplacePoint(p, x_point);
}

// ---- Colours ----

void QVCanvasColorMakeRGBA(float red, float green, float blue, float alpha,
                           QVCanvasValueRef* r_color) {
    QVValueRef value = nullptr;
    if (QVCanvasColorCreateWithRGBA(red, green, blue, alpha, value)) *r_color = value;
}

void QVCanvasColorMakeWithList(QVProperListRef list, QVCanvasValueRef* r_color) {
    // Alpha starts at 1, so a list of three numbers gives an opaque colour.
    float rgba[4] = {0, 0, 0, 1};
    // Three numbers are tried first, then four. This relies on the first fetch refusing a list of
    // four; otherwise its alpha would be dropped and stay at 1. The error is raised only after
    // both attempts fail.
    if (!QVCanvasProperListFetchFloats(list, 3, rgba) &&
        !QVCanvasProperListFetchFloats(list, 4, rgba)) {
        QVCanvasThrowError(kQVCanvasColorListFormatErrorTypeInfo);
        return;
    }
    QVCanvasColorMakeRGBA(rgba[0], rgba[1], rgba[2], rgba[3], r_color);
}

void QVCanvasColorGetRed(QVCanvasValueRef color, float* r_value) {
    *r_value = Color(color).red;
}
void QVCanvasColorGetGreen(QVCanvasValueRef color, float* r_value) {
    *r_value = Color(color).green;
}
void QVCanvasColorGetBlue(QVCanvasValueRef color, float* r_value) {
    *r_value = Color(color).blue;
}
void QVCanvasColorGetAlpha(QVCanvasValueRef color, float* r_value) {
    *r_value = Color(color).alpha;
}
// The four component setters differ just in the member pointer; SetComponent does the comparison,
// copy and replacement.
void QVCanvasColorSetRed(float value, QVCanvasValueRef* x_color) {
    SetComponent(&QVCanvasColorPayload::red, value, x_color);
}
void QVCanvasColorSetGreen(float value, QVCanvasValueRef* x_color) {
    SetComponent(&QVCanvasColorPayload::green, value, x_color);
}
void QVCanvasColorSetBlue(float value, QVCanvasValueRef* x_color) {
    SetComponent(&QVCanvasColorPayload::blue, value, x_color);
}
void QVCanvasColorSetAlpha(float value, QVCanvasValueRef* x_color) {
    SetComponent(&QVCanvasColorPayload::alpha, value, x_color);
}

// ---- Transforms ----

void QVCanvasTransformMakeIdentity(QVCanvasValueRef* r_transform) {
    *r_transform = QVValueRetain(QVCanvasIdentityTransform());
}

void QVCanvasTransformMakeScale(float sx, float sy, QVCanvasValueRef* r_transform) {
    MakeTransform(QVGAffineTransformMakeScale(sx, sy), r_transform);
}

void QVCanvasTransformMakeScaleWithList(QVProperListRef list, QVCanvasValueRef* r_transform) {
    // Starting at 1 makes the factors neutral until the list has been read; the translation
    // counterpart starts at 0 for the same reason.
    float sx = 1, sy = 1;
    if (QVCanvasScaleFromList(list, sx, sy)) QVCanvasTransformMakeScale(sx, sy, r_transform);
}

void QVCanvasTransformMakeRotation(float angle, QVCanvasValueRef* r_transform) {
    MakeTransform(QVGAffineTransformMakeRotation(angle), r_transform);
}

void QVCanvasTransformMakeTranslation(float dx, float dy, QVCanvasValueRef* r_transform) {
    MakeTransform(QVGAffineTransformMakeTranslation(dx, dy), r_transform);
}

void QVCanvasTransformMakeTranslationWithList(QVProperListRef list, QVCanvasValueRef* r_transform) {
    float dx = 0, dy = 0;
    if (QVCanvasTranslationFromList(list, dx, dy))
        QVCanvasTransformMakeTranslation(dx, dy, r_transform);
}

void QVCanvasTransformMakeSkew(float skew_x, float skew_y, QVCanvasValueRef* r_transform) {
    MakeTransform(QVGAffineTransformMakeSkew(skew_x, skew_y), r_transform);
}

void QVCanvasTransformMakeSkewWithList(QVProperListRef list, QVCanvasValueRef* r_transform) {
    float skew[2] = {};
    if (!QVCanvasProperListFetchFloats(list, 2, skew)) {
        QVCanvasThrowError(kQVCanvasSkewListFormatErrorTypeInfo);
        return;
    }
    // The two numbers are the x skew and then the y skew, the order in which
    // QVCanvasTransformGetSkewAsList gives them back.
    QVCanvasTransformMakeSkew(skew[0], skew[1], r_transform);
}

void QVCanvasTransformMakeWithMatrixValues(float a, float b, float c, float d, float tx, float ty,
                                           QVCanvasValueRef* r_transform) {
    MakeTransform(QVGAffineTransform{a, b, c, d, tx, ty}, r_transform);
}

void QVCanvasTransformMakeWithMatrixAsList(QVProperListRef list, QVCanvasValueRef* r_transform) {
    float m[6] = {};
    if (!QVCanvasProperListFetchFloats(list, 6, m)) {
        QVCanvasThrowError(kQVCanvasTransformMatrixListFormatErrorTypeInfo);
        return;
    }
    // The list order is a, b, c, d, tx, ty. The matrix getter and setter use the same order, so a
    // list read from one transform can be used to make another.
    MakeTransform(QVGAffineTransform{m[0], m[1], m[2], m[3], m[4], m[5]}, r_transform);
}

void QVCanvasTransformGetMatrixAsList(QVCanvasValueRef transform, QVProperListRef* r_list) {
    const QVGAffineTransform& t = Matrix(transform);
    // The floats are widened to double because the list is built from reals; no precision is lost
    // in that direction.
    const double m[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    GiveList(m, 6, r_list);
}

void QVCanvasTransformSetMatrixAsList(QVProperListRef list, QVCanvasValueRef* x_transform) {
    float m[6] = {};
    // All six numbers must be read before the variable is touched, so a bad list leaves the old
    // matrix in place. No Decompose is involved, so a matrix that can't be split can still be set
    // or replaced here.
    if (!QVCanvasProperListFetchFloats(list, 6, m)) {
        QVCanvasThrowError(kQVCanvasTransformMatrixListFormatErrorTypeInfo);
        return;
    }
    ReplaceTransform(QVGAffineTransform{m[0], m[1], m[2], m[3], m[4], m[5]}, x_transform);
}

void QVCanvasTransformGetInverse(QVCanvasValueRef transform, QVCanvasValueRef* r_transform) {
    MakeTransform(QVGAffineTransformInvert(Matrix(transform)), r_transform);
}

void QVCanvasTransformGetScaleAsList(QVCanvasValueRef transform, QVProperListRef* r_list) {
    Components c = {};
    // The scale is what remains after the rotation is taken out, so it can differ from a and d. If
    // the matrix can't be split, the error is pending and no list is given.
    if (!Decompose(Matrix(transform), c)) return;
    const double scale[2] = {c.sx, c.sy};
    GiveList(scale, 2, r_list);
}

void QVCanvasTransformSetScaleAsList(QVProperListRef list, QVCanvasValueRef* x_transform) {
    Components c = {};
    // The split comes first, so a matrix that can't be split reports that error even if the list
    // is malformed as well. The fetched factors then overwrite the scale alone.
    if (!Decompose(Matrix(*x_transform), c) || !QVCanvasScaleFromList(list, c.sx, c.sy)) return;
    ReplaceTransform(Compose(c), x_transform);
}

void QVCanvasTransformGetRotation(QVCanvasValueRef transform, float* r_degrees) {
    Components c = {};
    if (Decompose(Matrix(transform), c)) *r_degrees = c.rotation;
}

void QVCanvasTransformSetRotation(float degrees, QVCanvasValueRef* x_transform) {
    Components c = {};
    if (!Decompose(Matrix(*x_transform), c)) return;
    // The angle is passed through a float in radians and back, the same route by which Decompose
    // gets its degrees, so both carry the same rounding.
    float radians = float(double(degrees) * kPi / 180);
    c.rotation = float(double(radians) * 180 / kPi);
    // Scale, skew and translation come from the split and are rebuilt around the new angle. The
    // rotation is set outright, not added; QVCanvasTransformRotate is the call that adds to it.
    ReplaceTransform(Compose(c), x_transform);
}

void QVCanvasTransformGetSkewAsList(QVCanvasValueRef transform, QVProperListRef* r_list) {
    Components c = {};
    if (!Decompose(Matrix(transform), c)) return;
    const double skew[2] = {c.kx, c.ky};
    GiveList(skew, 2, r_list);
}

void QVCanvasTransformSetSkewAsList(QVProperListRef list, QVCanvasValueRef* x_transform) {
    Components c = {};
    if (!Decompose(Matrix(*x_transform), c)) return;
    float skew[2] = {};
    if (!QVCanvasProperListFetchFloats(list, 2, skew)) {
        QVCanvasThrowError(kQVCanvasSkewListFormatErrorTypeInfo);
        return;
    }
    // Both factors are replaced, but a y skew shifts the first axis, which Decompose reads as
    // rotation. Reading the skew back later therefore needn't return the y factor that was set
    // here.
    c.kx = skew[0];
    c.ky = skew[1];
    ReplaceTransform(Compose(c), x_transform);
}

void QVCanvasTransformGetTranslationAsList(QVCanvasValueRef transform, QVProperListRef* r_list) {
    Components c = {};
    // The translation is stored directly in the matrix, yet this getter goes through the split
    // like its siblings, so a matrix with a 0 on the rotation-free diagonal gives the decompose
    // error instead of a list.
    if (!Decompose(Matrix(transform), c)) return;
    const double offset[2] = {c.tx, c.ty};
    GiveList(offset, 2, r_list);
}

void QVCanvasTransformSetTranslationAsList(QVProperListRef list, QVCanvasValueRef* x_transform) {
    Components c = {};
    // On success the new offsets are applied last by Compose, so they become tx and ty unscaled
    // and unrotated. Either failure leaves the variable as it was.
    if (!Decompose(Matrix(*x_transform), c) || !QVCanvasTranslationFromList(list, c.tx, c.ty))
        return;
    ReplaceTransform(Compose(c), x_transform);
}

void QVCanvasTransformConcat(QVCanvasValueRef* x_transform, QVCanvasValueRef other) {
    ConcatInPlace(x_transform, Matrix(other));
}

void QVCanvasTransformScale(QVCanvasValueRef* x_transform, float sx, float sy) {
    ConcatInPlace(x_transform, QVGAffineTransformMakeScale(sx, sy));
}

void QVCanvasTransformScaleWithList(QVCanvasValueRef* x_transform, QVProperListRef list) {
    float sx = 1, sy = 1;
    // Nothing is concatenated when the list can't be read, so the transform stays unchanged and
    // isn't replaced by an equal copy.
    if (QVCanvasScaleFromList(list, sx, sy)) QVCanvasTransformScale(x_transform, sx, sy);
}

void QVCanvasTransformRotate(QVCanvasValueRef* x_transform, float angle) {
    ConcatInPlace(x_transform, QVGAffineTransformMakeRotation(angle));
}

// The offset is concatenated as a matrix of its own, unlike QVCanvasTransformSetTranslationAsList,
// which overwrites the offset the transform already has.
void QVCanvasTransformTranslate(QVCanvasValueRef* x_transform, float dx, float dy) {
    ConcatInPlace(x_transform, QVGAffineTransformMakeTranslation(dx, dy));
}

void QVCanvasTransformTranslateWithList(QVCanvasValueRef* x_transform, QVProperListRef list) {
    float dx = 0, dy = 0;
    if (QVCanvasTranslationFromList(list, dx, dy)) QVCanvasTransformTranslate(x_transform, dx, dy);
}

void QVCanvasTransformSkew(QVCanvasValueRef* x_transform, float skew_x, float skew_y) {
    ConcatInPlace(x_transform, QVGAffineTransformMakeSkew(skew_x, skew_y));
}

void QVCanvasTransformSkewWithList(QVCanvasValueRef* x_transform, QVProperListRef list) {
    float skew[2] = {};
    // The list is read completely before the concatenation, so a list of the wrong form raises the
    // skew error with the transform untouched.
    if (!QVCanvasProperListFetchFloats(list, 2, skew)) {
        QVCanvasThrowError(kQVCanvasSkewListFormatErrorTypeInfo);
        return;
    }
    QVCanvasTransformSkew(x_transform, skew[0], skew[1]);
}

void QVCanvasTransformMultiply(QVCanvasValueRef left, QVCanvasValueRef right,
                               QVCanvasValueRef* r_transform) {
    // Uses the same operand order as ConcatInPlace, so multiplying left by right gives the matrix
    // that concatenating right onto left would, but leaves both inputs alone.
    MakeTransform(QVGAffineTransformConcat(Matrix(left), Matrix(right)), r_transform);
}

}  // extern "C"
