// Solid paints, patterns, gradient stops and gradients. In-place transforms concatenate on the
// right: the operation's own transform acts first, in the paint's space.
#include "engine/canvas/canvas_private.h"
#include "foundation/error.h"

namespace {

// The reference points into the value's own payload, so it is good only while that value lives.
// Code that replaces the value must build the new one first.
QVCanvasPatternPayload& Pattern(QVValueRef value) {
    return QVCanvasPayloadOf<QVCanvasPatternPayload>(value);
}
QVCanvasGradientStopPayload& Stop(QVValueRef value) {
    return QVCanvasPayloadOf<QVCanvasGradientStopPayload>(value);
}
QVCanvasGradientPayload& Gradient(QVValueRef value) {
    return QVCanvasPayloadOf<QVCanvasGradientPayload>(value);
}

// Used where a new payload stores a value it was lent: the payload gets a reference of its own and
// the caller keeps the one it had.
QVValueRef Retained(QVValueRef value) {
    return QVValueRetain(value);
}

// Getters hand out a new reference through here, so the caller must release the result and may
// keep it after the paint is gone.
void GiveRetained(QVValueRef value, QVValueRef* r_value) {
    *r_value = QVValueRetain(value);
}

// ---- Patterns ----

bool MakePattern(QVValueRef image, QVValueRef transform, QVValueRef& r_pattern) {
    return QVCanvasValueMake(kQVCanvasPatternTypeInfo,
                             QVCanvasPatternPayload{Retained(image), Retained(transform)},
                             r_pattern);
}

// The matrix value exists only to be stored in the pattern. MakePattern retains it, so the
// reference made here is released whether or not the pattern could be made.
void MakePatternWith(QVValueRef image, QVGAffineTransform transform, QVValueRef* r_pattern) {
    QVValueRef matrix = nullptr;
    if (!QVCanvasTransformCreate(transform, matrix)) return;
    QVValueRef pattern = nullptr;
    if (MakePattern(image, matrix, pattern)) *r_pattern = pattern;
    QVValueRelease(matrix);
}

// Setters build a new pattern and swap it in rather than edit the old payload, so other holders of
// the old value see no change. If the new one cannot be made, x_pattern keeps the old one.
void ReplacePattern(QVValueRef image, QVValueRef transform, QVValueRef* x_pattern) {
    QVValueRef pattern = nullptr;
    if (MakePattern(image, transform, pattern)) QVCanvasValueReplace(x_pattern, pattern);
}

void ConcatPattern(QVValueRef* x_pattern, QVGAffineTransform right) {
    QVValueRef matrix = nullptr;
    QVGAffineTransform old = QVCanvasTransformGetTransform(Pattern(*x_pattern).transform);
    // The right-hand transform acts first. With an old scale of 2 and a translation of 10, the x
    // coordinate 1 goes to 11 and then to 22, not to 12.
    if (!QVCanvasTransformCreate(QVGAffineTransformConcat(old, right), matrix)) return;
    // The image is lent by the old pattern, which still holds it while MakePattern takes a new
    // reference; the old pattern is replaced only after that.
    ReplacePattern(Pattern(*x_pattern).image, matrix, x_pattern);
    QVValueRelease(matrix);
}

// ---- Gradients ----

bool MakeGradient(QVCanvasGradientPayload payload, QVValueRef& r_gradient) {
    // The payload arrives by value with borrowed references, often copied from another gradient.
    // Retaining both here gives the new gradient its own, so callers can change one field and pass
    // the rest on without counting references.
    payload.ramp = static_cast<QVProperListRef>(Retained(payload.ramp));
    payload.transform = Retained(payload.transform);
    return QVCanvasValueMake(kQVCanvasGradientTypeInfo, payload, r_gradient);
}

// Each gradient setter ends here: it copies the payload, changes a field and swaps in a new value.
// A failure leaves x_gradient with its old gradient.
void ReplaceGradient(const QVCanvasGradientPayload& payload, QVValueRef* x_gradient) {
    QVValueRef gradient = nullptr;
    if (MakeGradient(payload, gradient)) QVCanvasValueReplace(x_gradient, gradient);
}

// A ramp element that is no stop would otherwise fail the handler with nothing pending.
bool ThrowNotAStop() {
    return QVErrorThrowGenericWithMessage(QVSTR("gradient ramp elements must be gradient stops"),
                                          nullptr);
}

// Accepts stops whose offsets lie within 0 to 1 and never fall. Offsets 0, 0.5, 0.5, 1 pass, since
// equal neighbours are allowed, while 0, 0.6, 0.4 raises the order error at the third stop.
bool CheckRamp(QVProperListRef ramp) {
    uint32_t count = QVProperListGetLength(ramp);
    float previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef element = QVProperListFetchElementAtIndex(ramp, i);
        // The type is checked before Stop reads the element, because the list may hold values of
        // other kinds whose payload is not a stop's.
        if (QVValueGetTypeInfo(element) != kQVCanvasGradientStopTypeInfo) return ThrowNotAStop();
        float offset = Stop(element).offset;
        // Written as a negated range test so that a NaN offset, for which both comparisons are
        // false, is refused too.
        if (!(offset >= 0 && offset <= 1))
            return QVCanvasThrowError(kQVCanvasGradientStopRangeErrorTypeInfo);
        if (i > 0 && offset < previous)
            return QVCanvasThrowError(kQVCanvasGradientStopOrderErrorTypeInfo);
        previous = offset;
    }
    return true;
}

void ReplaceGradientTransform(QVGAffineTransform transform, QVValueRef* x_gradient) {
    QVValueRef matrix = nullptr;
    if (!QVCanvasTransformCreate(transform, matrix)) return;
    // This copy borrows the ramp from the old gradient and the matrix from above; MakeGradient
    // retains both, so the matrix can be released at the end.
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.transform = matrix;
    ReplaceGradient(payload, x_gradient);
    QVValueRelease(matrix);
}

// The from, to and via points are derived from the transform, so concatenating onto it moves them
// as well.
void ConcatGradient(QVValueRef* x_gradient, QVGAffineTransform right) {
    QVGAffineTransform old = QVCanvasTransformGetTransform(Gradient(*x_gradient).transform);
    ReplaceGradientTransform(QVGAffineTransformConcat(old, right), x_gradient);
}

// The three points that fix a gradient's transform: the images of (0, 0), (1, 0) and (0, 1) in the
// gradient's unit space.
enum class GradientPoint { kFrom, kTo, kVia };

// No points are stored. Each is worked out by sending its unit point through the transform, so a
// transform {100, 0, 0, 50, 10, 10} has from (10, 10), to (110, 10) and via (10, 60).
QVGPoint PointOfGradient(QVValueRef gradient, GradientPoint which) {
    QVGAffineTransform g = QVCanvasTransformGetTransform(Gradient(gradient).transform);
    QVGPoint unit = which == GradientPoint::kFrom ? QVGPoint{0, 0}
                    : which == GradientPoint::kTo ? QVGPoint{1, 0}
                                                  : QVGPoint{0, 1};
    return QVGPointApplyAffineTransform(unit, g);
}

void GivePoint(QVGPoint point, QVValueRef* r_point) {
    QVValueRef value = nullptr;
    if (QVCanvasPointCreate(point, value)) *r_point = value;
}

// Moves one point and keeps the other two in place by rebuilding the whole transform from all
// three.
void SetGradientPoint(QVValueRef point, GradientPoint which, QVValueRef* x_gradient) {
    // All three are read before any is changed, because the matrix holds to and via as differences
    // from the from point; a new translation alone would drag them along.
    QVGPoint from = PointOfGradient(*x_gradient, GradientPoint::kFrom);
    QVGPoint to = PointOfGradient(*x_gradient, GradientPoint::kTo);
    QVGPoint via = PointOfGradient(*x_gradient, GradientPoint::kVia);
    QVGPoint& changed = which == GradientPoint::kFrom ? from
                        : which == GradientPoint::kTo ? to
                                                      : via;
    changed = QVCanvasPointGetPoint(point);
    // Moving from (10, 10) to (20, 10), with to at (110, 10) and via at (10, 60), gives {90, 0,
    // -10, 50, 20, 10}, which still sends (1, 0) to (110, 10) and (0, 1) to (10, 60).
    ReplaceGradientTransform(QVGAffineTransform{to.x - from.x, to.y - from.y, via.x - from.x,
                                                via.y - from.y, from.x, from.y},
                             x_gradient);
}

}  // namespace

extern "C" {

// The Create functions report success and return through a reference, for use by other code here;
// the Make functions wrap them and leave the result untouched on failure.
bool QVCanvasSolidPaintCreateWithColor(QVCanvasValueRef color, QVCanvasValueRef& r_paint) {
    return QVCanvasValueMake(kQVCanvasSolidPaintTypeInfo,
                             QVCanvasSolidPaintPayload{Retained(color)}, r_paint);
}

bool QVCanvasPatternCreate(QVCanvasValueRef image, QVCanvasValueRef transform,
                           QVCanvasValueRef& r_pattern) {
    return MakePattern(image, transform, r_pattern);
}

// The offset is stored as given. Its range is checked when the stop goes into a ramp, by CheckRamp
// or QVCanvasGradientAddStop.
bool QVCanvasGradientStopCreate(float offset, QVCanvasValueRef color, QVCanvasValueRef& r_stop) {
    return QVCanvasValueMake(kQVCanvasGradientStopTypeInfo,
                             QVCanvasGradientStopPayload{offset, Retained(color)}, r_stop);
}

// ---- Solid paints ----

void QVCanvasSolidPaintMakeWithColor(QVCanvasValueRef color, QVCanvasValueRef* r_paint) {
    QVValueRef paint = nullptr;
    if (QVCanvasSolidPaintCreateWithColor(color, paint)) *r_paint = paint;
}

void QVCanvasSolidPaintGetColor(QVCanvasValueRef paint, QVCanvasValueRef* r_color) {
    GiveRetained(QVCanvasPayloadOf<QVCanvasSolidPaintPayload>(paint).color, r_color);
}

void QVCanvasSolidPaintSetColor(QVCanvasValueRef color, QVCanvasValueRef* x_paint) {
    QVValueRef paint = nullptr;
    if (QVCanvasSolidPaintCreateWithColor(color, paint)) QVCanvasValueReplace(x_paint, paint);
}

// ---- Patterns ----

void QVCanvasPatternMakeWithImage(QVCanvasValueRef image, QVCanvasValueRef* r_pattern) {
    // The identity transform is only lent here; the new pattern retains it like any other
    // transform.
    QVCanvasPatternMakeWithTransformedImage(image, QVCanvasIdentityTransform(), r_pattern);
}

void QVCanvasPatternMakeWithTransformedImage(QVCanvasValueRef image, QVCanvasValueRef transform,
                                             QVCanvasValueRef* r_pattern) {
    QVValueRef pattern = nullptr;
    if (MakePattern(image, transform, pattern)) *r_pattern = pattern;
}

void QVCanvasPatternMakeWithScaledImage(QVCanvasValueRef image, float sx, float sy,
                                        QVCanvasValueRef* r_pattern) {
    MakePatternWith(image, QVGAffineTransformMakeScale(sx, sy), r_pattern);
}

void QVCanvasPatternMakeWithImageScaledWithList(QVCanvasValueRef image, QVProperListRef list,
                                                QVCanvasValueRef* r_pattern) {
    float sx = 1, sy = 1;
    // The pattern is made only when the list yields a scale; otherwise r_pattern is left
    // untouched.
    if (QVCanvasScaleFromList(list, sx, sy))
        QVCanvasPatternMakeWithScaledImage(image, sx, sy, r_pattern);
}

void QVCanvasPatternMakeWithRotatedImage(QVCanvasValueRef image, float angle,
                                         QVCanvasValueRef* r_pattern) {
    MakePatternWith(image, QVGAffineTransformMakeRotation(angle), r_pattern);
}

void QVCanvasPatternMakeWithTranslatedImage(QVCanvasValueRef image, float dx, float dy,
                                            QVCanvasValueRef* r_pattern) {
    MakePatternWith(image, QVGAffineTransformMakeTranslation(dx, dy), r_pattern);
}

void QVCanvasPatternMakeWithImageTranslatedWithList(QVCanvasValueRef image, QVProperListRef list,
                                                    QVCanvasValueRef* r_pattern) {
    float dx = 0, dy = 0;
    if (QVCanvasTranslationFromList(list, dx, dy))
        QVCanvasPatternMakeWithTranslatedImage(image, dx, dy, r_pattern);
}

void QVCanvasPatternGetImage(QVCanvasValueRef pattern, QVCanvasValueRef* r_image) {
    GiveRetained(Pattern(pattern).image, r_image);
}

void QVCanvasPatternGetTransform(QVCanvasValueRef pattern, QVCanvasValueRef* r_transform) {
    GiveRetained(Pattern(pattern).transform, r_transform);
}

void QVCanvasPatternSetImage(QVCanvasValueRef image, QVCanvasValueRef* x_pattern) {
    // The old pattern's transform is carried over and gains a reference before the old pattern is
    // replaced.
    ReplacePattern(image, Pattern(*x_pattern).transform, x_pattern);
}

// Sets the transform outright, dropping the old one, whereas QVCanvasPatternTransform concatenates
// onto it.
void QVCanvasPatternSetTransform(QVCanvasValueRef transform, QVCanvasValueRef* x_pattern) {
    ReplacePattern(Pattern(*x_pattern).image, transform, x_pattern);
}

void QVCanvasPatternTransform(QVCanvasValueRef* x_pattern, QVCanvasValueRef transform) {
    ConcatPattern(x_pattern, QVCanvasTransformGetTransform(transform));
}

void QVCanvasPatternScale(QVCanvasValueRef* x_pattern, float sx, float sy) {
    ConcatPattern(x_pattern, QVGAffineTransformMakeScale(sx, sy));
}

void QVCanvasPatternScaleWithList(QVCanvasValueRef* x_pattern, QVProperListRef list) {
    float sx = 1, sy = 1;
    if (QVCanvasScaleFromList(list, sx, sy)) QVCanvasPatternScale(x_pattern, sx, sy);
}

void QVCanvasPatternRotate(QVCanvasValueRef* x_pattern, float angle) {
    ConcatPattern(x_pattern, QVGAffineTransformMakeRotation(angle));
}

void QVCanvasPatternTranslate(QVCanvasValueRef* x_pattern, float dx, float dy) {
    // The distance is measured in the pattern's own space, so a pattern already scaled by 2 moves
    // by twice dx and dy.
    ConcatPattern(x_pattern, QVGAffineTransformMakeTranslation(dx, dy));
}

void QVCanvasPatternTranslateWithList(QVCanvasValueRef* x_pattern, QVProperListRef list) {
    float dx = 0, dy = 0;
    if (QVCanvasTranslationFromList(list, dx, dy)) QVCanvasPatternTranslate(x_pattern, dx, dy);
}

// ---- Gradient stops ----

void QVCanvasGradientStopMake(float offset, QVCanvasValueRef color, QVCanvasValueRef* r_stop) {
    QVValueRef stop = nullptr;
    if (QVCanvasGradientStopCreate(offset, color, stop)) *r_stop = stop;
}

void QVCanvasGradientStopGetOffset(QVCanvasValueRef stop, float* r_offset) {
    *r_offset = Stop(stop).offset;
}

void QVCanvasGradientStopGetColor(QVCanvasValueRef stop, QVCanvasValueRef* r_color) {
    GiveRetained(Stop(stop).color, r_color);
}

void QVCanvasGradientStopSetOffset(float offset, QVCanvasValueRef* x_stop) {
    QVValueRef stop = nullptr;
    // The colour is borrowed from the old stop and retained by the new one before the swap, so it
    // outlives the stop it came from.
    if (QVCanvasGradientStopCreate(offset, Stop(*x_stop).color, stop))
        QVCanvasValueReplace(x_stop, stop);
}

void QVCanvasGradientStopSetColor(QVCanvasValueRef color, QVCanvasValueRef* x_stop) {
    QVValueRef stop = nullptr;
    if (QVCanvasGradientStopCreate(Stop(*x_stop).offset, color, stop))
        QVCanvasValueReplace(x_stop, stop);
}

// ---- Gradients ----

void QVCanvasGradientEvaluateType(int32_t type, int32_t* r_type) {
    *r_type = type;
}

void QVCanvasGradientMakeWithRamp(int32_t type, QVProperListRef ramp,
                                  QVCanvasValueRef* r_gradient) {
    // CheckRamp finds nothing to object to in a list without elements, so an empty ramp has to be
    // refused here.
    if (QVProperListIsEmpty(ramp)) {
        QVCanvasThrowError(kQVCanvasGradientInvalidRampErrorTypeInfo);
        return;
    }
    if (!CheckRamp(ramp)) return;
    // A new gradient is neither mirrored nor wrapped, has 1 repeat and starts with the identity
    // transform, which puts from at (0, 0), to at (1, 0) and via at (0, 1). The references are
    // borrowed until MakeGradient retains them.
    QVCanvasGradientPayload payload = {type, ramp, false, false, 1, QVCanvasIdentityTransform(), 0};
    QVValueRef gradient = nullptr;
    if (MakeGradient(payload, gradient)) *r_gradient = gradient;
}

void QVCanvasGradientGetRamp(QVCanvasValueRef gradient, QVProperListRef* r_ramp) {
    *r_ramp = static_cast<QVProperListRef>(QVValueRetain(Gradient(gradient).ramp));
}

void QVCanvasGradientSetRamp(QVProperListRef ramp, QVCanvasValueRef* x_gradient) {
    // The ramp is checked before anything is built, so a bad one raises its error and the gradient
    // keeps its old ramp.
    if (!CheckRamp(ramp)) return;
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.ramp = ramp;
    ReplaceGradient(payload, x_gradient);
}

void QVCanvasGradientGetTypeAsString(QVCanvasValueRef gradient, QVStringRef* r_type) {
    QVStringRef name = nullptr;
    // A type code with no name leaves r_type untouched.
    if (QVCanvasGradientTypeToString(Gradient(gradient).function, name)) *r_type = name;
}

void QVCanvasGradientSetTypeAsString(QVStringRef type, QVCanvasValueRef* x_gradient) {
    int32_t code = 0;
    // An unknown name raises the type error and returns before the gradient is touched.
    if (!QVCanvasGradientTypeFromString(type, code)) {
        QVCanvasThrowError(kQVCanvasGradientTypeErrorTypeInfo);
        return;
    }
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.function = code;
    ReplaceGradient(payload, x_gradient);
}

void QVCanvasGradientGetRepeat(QVCanvasValueRef gradient, int32_t* r_repeat) {
    *r_repeat = Gradient(gradient).repeats;
}

void QVCanvasGradientSetRepeat(int32_t repeat, QVCanvasValueRef* x_gradient) {
    // A plain copy of the payload carries the other fields over unchanged, so only the repeat
    // count differs in the new gradient.
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.repeats = repeat;
    ReplaceGradient(payload, x_gradient);
}

void QVCanvasGradientGetWrap(QVCanvasValueRef gradient, bool* r_wrap) {
    *r_wrap = Gradient(gradient).wrap;
}

void QVCanvasGradientSetWrap(bool wrap, QVCanvasValueRef* x_gradient) {
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.wrap = wrap;
    ReplaceGradient(payload, x_gradient);
}

void QVCanvasGradientGetMirror(QVCanvasValueRef gradient, bool* r_mirror) {
    *r_mirror = Gradient(gradient).mirror;
}

void QVCanvasGradientSetMirror(bool mirror, QVCanvasValueRef* x_gradient) {
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.mirror = mirror;
    ReplaceGradient(payload, x_gradient);
}

void QVCanvasGradientGetFrom(QVCanvasValueRef gradient, QVCanvasValueRef* r_point) {
    GivePoint(PointOfGradient(gradient, GradientPoint::kFrom), r_point);
}

void QVCanvasGradientGetTo(QVCanvasValueRef gradient, QVCanvasValueRef* r_point) {
    GivePoint(PointOfGradient(gradient, GradientPoint::kTo), r_point);
}

void QVCanvasGradientGetVia(QVCanvasValueRef gradient, QVCanvasValueRef* r_point) {
    GivePoint(PointOfGradient(gradient, GradientPoint::kVia), r_point);
}

void QVCanvasGradientSetFrom(QVCanvasValueRef point, QVCanvasValueRef* x_gradient) {
    SetGradientPoint(point, GradientPoint::kFrom, x_gradient);
}

void QVCanvasGradientSetTo(QVCanvasValueRef point, QVCanvasValueRef* x_gradient) {
    SetGradientPoint(point, GradientPoint::kTo, x_gradient);
}

void QVCanvasGradientSetVia(QVCanvasValueRef point, QVCanvasValueRef* x_gradient) {
    SetGradientPoint(point, GradientPoint::kVia, x_gradient);
}

void QVCanvasGradientGetTransform(QVCanvasValueRef gradient, QVCanvasValueRef* r_transform) {
    GiveRetained(Gradient(gradient).transform, r_transform);
}

void QVCanvasGradientSetTransform(QVCanvasValueRef transform, QVCanvasValueRef* x_gradient) {
    // The new transform replaces the old one as a whole, so from, to and via all follow from it
    // afterwards.
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.transform = transform;
    ReplaceGradient(payload, x_gradient);
}

void QVCanvasGradientAddStop(QVCanvasValueRef stop, QVCanvasValueRef* x_gradient) {
    float offset = Stop(stop).offset;
    // The same test as in CheckRamp, NaN included. It comes first because the search below relies
    // on an offset that can be ordered.
    if (!(offset >= 0 && offset <= 1)) {
        QVCanvasThrowError(kQVCanvasGradientStopRangeErrorTypeInfo);
        return;
    }
    QVProperListRef old = Gradient(*x_gradient).ramp;
    // The position starts at the end, so a stop with no larger offset after it, or one added to an
    // empty ramp, is appended.
    uint32_t count = QVProperListGetLength(old), at = count;
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef element = QVProperListFetchElementAtIndex(old, i);
        if (QVValueGetTypeInfo(element) != kQVCanvasGradientStopTypeInfo) {
            ThrowNotAStop();
            return;
        }
        // The strict comparison puts the new stop after those with the same offset: adding 0.5 to
        // 0, 0.5, 1 gives position 2, just before the 1. The ramp stays in the order CheckRamp
        // asks for.
        if (Stop(element).offset > offset) {
            at = i;
            break;
        }
    }
    QVProperListRef ramp = nullptr;
    // The old ramp belongs to the existing gradient and may be shared through
    // QVCanvasGradientGetRamp, so the insertion works on a copy.
    if (!QVProperListMutableCopy(old, ramp)) return;
    QVProperListRef fixed = nullptr;
    // The final copy takes over the mutable list when it succeeds. If the insertion or that copy
    // fails, the list is still owned here and must be released before returning.
    if (!QVProperListInsertElement(ramp, stop, at) || !QVProperListCopyAndRelease(ramp, fixed)) {
        QVValueRelease(ramp);
        return;
    }
    QVCanvasGradientPayload payload = Gradient(*x_gradient);
    payload.ramp = fixed;
    ReplaceGradient(payload, x_gradient);
    // The new gradient has retained the list by now, so the local reference is given up whether or
    // not the replacement worked.
    QVValueRelease(fixed);
}

void QVCanvasGradientTransform(QVCanvasValueRef* x_gradient, QVCanvasValueRef transform) {
    ConcatGradient(x_gradient, QVCanvasTransformGetTransform(transform));
}

void QVCanvasGradientScale(QVCanvasValueRef* x_gradient, float sx, float sy) {
    // Scaling acts in the gradient's unit space, whose origin is the from point, so from stays put
    // while to and via move nearer or farther.
    ConcatGradient(x_gradient, QVGAffineTransformMakeScale(sx, sy));
}

void QVCanvasGradientScaleWithList(QVCanvasValueRef* x_gradient, QVProperListRef list) {
    float sx = 1, sy = 1;
    if (QVCanvasScaleFromList(list, sx, sy)) QVCanvasGradientScale(x_gradient, sx, sy);
}

void QVCanvasGradientRotate(QVCanvasValueRef* x_gradient, float angle) {
    // Like scaling, the rotation turns about the from point, because the unit origin maps to
    // itself before the old transform applies.
    ConcatGradient(x_gradient, QVGAffineTransformMakeRotation(angle));
}

void QVCanvasGradientTranslate(QVCanvasValueRef* x_gradient, float dx, float dy) {
    // The distances are in unit space, where 1 along x is the whole way from from to to: with from
    // (10, 10) and to (110, 10), a dx of 0.5 moves them to (60, 10) and (160, 10).
    ConcatGradient(x_gradient, QVGAffineTransformMakeTranslation(dx, dy));
}

void QVCanvasGradientTranslateWithList(QVCanvasValueRef* x_gradient, QVProperListRef list) {
    float dx = 0, dy = 0;
    // A list that yields no translation leaves the gradient as it was.
    if (QVCanvasTranslationFromList(list, dx, dy)) QVCanvasGradientTranslate(x_gradient, dx, dy);
}

}  // extern "C"
