/*
 * Turns paints into cairo patterns and creates the paints and the colour ramps they share. Each
 * Apply either stores a pattern in the raster paint, returns true without one when there is
 * nothing to draw, or returns false on failure. Plain gradients become cairo gradients through
 * FinishPattern, while sweeps and generalized ones are shaded into a bitmap by ShadeIntoPattern.
 * Paints and ramps are reference counted, and a gradient paint holds its own reference to its
 * ramp.
 */
#include "graphics/paint.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/value.h"
#include "graphics/backend.h"
#include "graphics/gradient_shader.h"

namespace {

// Shared by all users of the default paint; set by QVGPaintsInitialize and null again after
// QVGPaintsFinalize.
QVGPaintRef s_default_paint = nullptr;

// Takes memory from the QVMemory functions and constructs in place, so the object has to go back
// through Delete and not the delete operator. When memory runs out the constructor does not run,
// yet the arguments have already been evaluated.
template <typename T, typename... Arguments>
T* New(Arguments&&... arguments) {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(T), block)) return nullptr;
    return new (block) T(std::forward<Arguments>(arguments)...);
}

template <typename T>
void Delete(T* object) {
    object->~T();
    QVMemoryDelete(object);
}

// A ramp of `count` stops whose arrays the caller fills; none when memory runs out.
QVGGradientRampRef NewRamp(uint32_t count) {
    QVGGradientRamp* ramp = New<QVGGradientRamp>();
    if (ramp == nullptr) return nullptr;
    if (count == 0) return ramp;
    void* offsets = nullptr;
    void* colors = nullptr;
    if (!QVMemoryNewArrayNoCount(count, sizeof(float), offsets) ||
        !QVMemoryNewArrayNoCount(count, sizeof(QVGColor), colors)) {
        // The ramp does not know the arrays yet, so its release cannot free offsets a second time.
        QVMemoryDeleteArray(offsets);
        ramp->Release();
        return nullptr;
    }
    ramp->offsets = static_cast<float*>(offsets);
    ramp->colors = static_cast<QVGColor*>(colors);
    ramp->count = count;
    return ramp;
}

double ByteToUnit(uint32_t byte) {
    return byte / 255.0;
}

cairo_extend_t SpreadToRaster(QVGGradientSpread spread) {
    if (spread == kQVGGradientSpreadReflect) return CAIRO_EXTEND_REFLECT;
    if (spread == kQVGGradientSpreadRepeat) return CAIRO_EXTEND_REPEAT;
    // Any unrecognised spread falls back to extending the end colours.
    return CAIRO_EXTEND_PAD;
}

bool IsFinite(double value) {
    return std::isfinite(value);
}

// A pattern for the caller, or none with success when the gradient cannot draw (a transform
// that cannot be inverted, geometry that is not finite).
bool FinishPattern(cairo_pattern_t* pattern, const QVGGradientPaint& paint,
                   QVGRasterPaint& r_paint) {
    // The pattern belongs to this function from here on: it is destroyed on failure and handed to
    // r_paint on success. cairo reports a failed creation through the status and not through a
    // null pointer.
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return false;
    }
    const QVGGradientRamp* ramp = paint.ramp;
    for (uint32_t i = 0; ramp != nullptr && i < ramp->count; ++i) {
        float offset = ramp->offsets[i];
        QVGColor color = ramp->colors[i];
        // A NaN offset is placed at 0. The colour is unpacked from 0xAARRGGBB into the separate
        // red, green, blue and alpha that cairo expects.
        cairo_pattern_add_color_stop_rgba(
            pattern, std::isnan(offset) ? 0.0 : offset, ByteToUnit((color >> 16) & 0xFF),
            ByteToUnit((color >> 8) & 0xFF), ByteToUnit(color & 0xFF), ByteToUnit(color >> 24));
    }
    cairo_pattern_set_extend(pattern, SpreadToRaster(paint.spread));
    cairo_matrix_t matrix = QVGTransformToRaster(paint.transform);
    // cairo wants the matrix from user space to pattern space, the reverse of the paint's
    // transform. With a transform that scales by 100, the point 50 must map to 0.5 on the
    // gradient.
    cairo_matrix_invert(&matrix);
    cairo_pattern_set_matrix(pattern, &matrix);
    // Catches a failed colour stop or an unusable matrix, since cairo keeps the first error in the
    // pattern.
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return false;
    }
    r_paint.pattern = pattern;
    return true;
}

// A device-space surface of the shaded gradient over the area, as a pattern in user space.
bool ShadeIntoPattern(const QVGGeneralizedGradientPaint& paint, QVGRasterPaint& r_paint) {
    // An empty area or a device transform that cannot draw counts as success without a pattern.
    if (r_paint.area.width == 0 || r_paint.area.height == 0 ||
        !QVGTransformIsDrawable(r_paint.device))
        return true;
    cairo_surface_t* bitmap = nullptr;
    if (!QVGGradientShadeBitmap(paint, r_paint.device, r_paint.area, bitmap)) return false;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap);
    // The pattern holds its own reference to the surface.
    cairo_surface_destroy(bitmap);
    // The bitmap's first pixel is the area's corner, so user points go through the device
    // transform and are then shifted back by that corner. With an identity device and an area at
    // (100, 40), the point (105, 42) reads pixel (5, 2). This already runs from user space to
    // pattern space, so nothing is inverted.
    cairo_matrix_t matrix = QVGTransformToRaster(QVGAffineTransformConcat(
        QVGAffineTransformMakeTranslation(-float(r_paint.area.x), -float(r_paint.area.y)),
        r_paint.device));
    cairo_pattern_set_matrix(pattern, &matrix);
    // Bitmap pixels line up one to one with device pixels, so blending neighbours would only
    // soften the result.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return false;
    }
    r_paint.pattern = pattern;
    return true;
}

// The common part of creating a gradient paint; the caller fills in the geometry afterwards. A
// null ramp is refused here, so the Apply methods of paints made this way can count on having one.
template <typename T>
bool MakeGradient(QVGGradientRampRef ramp, QVGGradientSpread spread, QVGAffineTransform transform,
                  T*& r_paint) {
    if (ramp == nullptr) return false;
    T* paint = New<T>(ramp->Retain(), spread, transform);
    if (paint == nullptr) {
        // The reference was added while the arguments were evaluated, and without a paint to own
        // it, it must be dropped here.
        ramp->Release();
        return false;
    }
    r_paint = paint;
    return true;
}

}  // namespace

// Scales 0..1 to a byte by truncation, so 0.5 gives 127 and only 1 or more gives 255. The negated
// comparison sends NaN to 0 along with negatives, before a cast that could not represent them.
uint8_t QVGColorComponentToByte(float component) {
    float scaled = component * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return static_cast<uint8_t>(scaled);
}

QVGPaintRef QVGGetDefaultPaint(void) {
    return s_default_paint;
}

bool QVGPaintsInitialize(void) {
    // A repeated call keeps the existing paint instead of leaking it.
    if (s_default_paint != nullptr) return true;
    return QVGSolidPaintCreateWithRGBA(0, 0, 0, 1, s_default_paint);
}

void QVGPaintsFinalize(void) {
    QVGPaintRelease(s_default_paint);
    // Cleared so that a later QVGPaintsInitialize makes a new paint.
    s_default_paint = nullptr;
}

QVGGradientRamp::~QVGGradientRamp() {
    QVMemoryDeleteArray(offsets);
    QVMemoryDeleteArray(colors);
}

QVGGradientRamp* QVGGradientRamp::Retain() {
    ++m_references;
    return this;
}

// The last release destroys the object itself, so a caller must not touch the ramp afterwards
// unless it holds another reference.
void QVGGradientRamp::Release() {
    if (--m_references == 0) Delete(this);
}

QVGPaint::~QVGPaint() = default;

QVGPaint* QVGPaint::Retain() {
    ++m_references;
    return this;
}

void QVGPaint::Release() {
    if (--m_references == 0) Delete(this);
}

// The packed colour is 0xAARRGGBB, and its alpha is passed on separately without multiplying the
// channels by it.
bool QVGSolidPaint::Apply(QVGRasterPaint& r_paint) const {
    cairo_pattern_t* pattern =
        cairo_pattern_create_rgba(ByteToUnit((color >> 16) & 0xFF), ByteToUnit((color >> 8) & 0xFF),
                                  ByteToUnit(color & 0xFF), ByteToUnit(color >> 24));
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return false;
    }
    r_paint.pattern = pattern;
    return true;
}

// The paint keeps the image alive until it is destroyed. A null image is accepted, and such a
// paint later draws nothing.
QVGPatternPaint::QVGPatternPaint(QVGImageRef image, QVGAffineTransform transform, int32_t filter)
    : image(QVGImageRetain(image)), transform(transform), filter(filter) {}

QVGPatternPaint::~QVGPatternPaint() {
    QVGImageRelease(image);
}

bool QVGPatternPaint::Apply(QVGRasterPaint& r_paint) const {
    cairo_surface_t* bitmap = QVGImageGetBitmap(image);
    // Without a usable bitmap or transform there is nothing to draw, which is not an error.
    if (bitmap == nullptr || !QVGTransformIsDrawable(transform)) return true;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // A filter outside the known range leaves cairo's default in place.
    if (filter >= kQVGImageFilterNone && filter <= kQVGImageFilterHigh)
        cairo_pattern_set_filter(pattern, QVGImageFilterToRaster(filter));
    cairo_matrix_t matrix = QVGTransformToRaster(transform);
    // The transform places the image in user space, while cairo looks up in the other direction,
    // from user space into the image.
    cairo_matrix_invert(&matrix);
    cairo_pattern_set_matrix(pattern, &matrix);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return false;
    }
    r_paint.pattern = pattern;
    return true;
}

// Takes over the reference it is given without adding one, so callers pass ramp->Retain(); the
// destructor gives it back.
QVGGradientPaint::QVGGradientPaint(QVGGradientRampRef ramp, QVGGradientSpread spread,
                                   QVGAffineTransform transform)
    : ramp(ramp), spread(spread), transform(transform) {}

QVGGradientPaint::~QVGGradientPaint() {
    if (ramp != nullptr) ramp->Release();
}

bool QVGLinearGradientPaint::Apply(QVGRasterPaint& r_paint) const {
    // Points that are not finite are stopped here and make the gradient draw nothing, instead of
    // putting a cairo pattern into an error state.
    if (!QVGTransformIsDrawable(transform) ||
        !(IsFinite(start.x) && IsFinite(start.y) && IsFinite(end.x) && IsFinite(end.y)))
        return true;
    return FinishPattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), *this,
                         r_paint);
}

bool QVGRadialGradientPaint::Apply(QVGRasterPaint& r_paint) const {
    if (!QVGTransformIsDrawable(transform) ||
        !(IsFinite(centre.x) && IsFinite(centre.y) && IsFinite(radius) && radius >= 0))
        return true;
    return FinishPattern(
        cairo_pattern_create_radial(centre.x, centre.y, 0, centre.x, centre.y, radius), *this,
        r_paint);
}

bool QVGConicalGradientPaint::Apply(QVGRasterPaint& r_paint) const {
    // Either circle may be the larger one; only negative or non-finite values rule the gradient
    // out.
    if (!QVGTransformIsDrawable(transform) ||
        !(IsFinite(start_centre.x) && IsFinite(start_centre.y) && IsFinite(start_radius) &&
          IsFinite(end_centre.x) && IsFinite(end_centre.y) && IsFinite(end_radius) &&
          start_radius >= 0 && end_radius >= 0))
        return true;
    return FinishPattern(cairo_pattern_create_radial(start_centre.x, start_centre.y, start_radius,
                                                     end_centre.x, end_centre.y, end_radius),
                         *this, r_paint);
}

bool QVGSweepGradientPaint::Apply(QVGRasterPaint& r_paint) const {
    // The angle around the centre is the generalized shader's conical parameter.
    QVGGeneralizedGradientPaint sweep(
        ramp->Retain(), kQVGGradientSpreadPad,
        QVGAffineTransformConcat(transform, QVGAffineTransformMakeTranslation(centre.x, centre.y)));
    sweep.kind = kQVGGradientKindConical;
    return ShadeIntoPattern(sweep, r_paint);
}

bool QVGGeneralizedGradientPaint::Apply(QVGRasterPaint& r_paint) const {
    return ShadeIntoPattern(*this, r_paint);
}

extern "C" {

bool QVGSolidPaintCreateWithRGBA(float red, float green, float blue, float alpha,
                                 QVGPaintRef& r_paint) {
    // Packs the bytes as 0xAARRGGBB, so red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF7F00.
    QVGColor color = (QVGColor{QVGColorComponentToByte(alpha)} << 24) |
                     (QVGColor{QVGColorComponentToByte(red)} << 16) |
                     (QVGColor{QVGColorComponentToByte(green)} << 8) |
                     QVGColorComponentToByte(blue);
    QVGSolidPaint* paint = New<QVGSolidPaint>(color);
    if (paint == nullptr) return false;
    r_paint = paint;
    return true;
}

bool QVGPatternPaintCreate(QVGImageRef image, QVGAffineTransform transform, int32_t filter,
                           QVGPaintRef& r_paint) {
    QVGPatternPaint* paint = New<QVGPatternPaint>(image, transform, filter);
    if (paint == nullptr) return false;
    r_paint = paint;
    return true;
}

bool QVGGradientRampCreate(const float* offsets, const QVGColor* colors, uint32_t count,
                           QVGGradientRampRef& r_ramp) {
    if (count > 0 && (offsets == nullptr || colors == nullptr)) return false;
    QVGGradientRampRef ramp = NewRamp(count);
    if (ramp == nullptr) return false;
    // An empty ramp may come with null arrays, which memcpy must not be given even for a size of
    // 0.
    if (count > 0) {
        std::memcpy(ramp->offsets, offsets, sizeof(float) * count);
        std::memcpy(ramp->colors, colors, sizeof(QVGColor) * count);
    }
    r_ramp = ramp;
    return true;
}

bool QVGGradientRampCreateWithFloatColors(const float* offsets, const float* colors, uint32_t count,
                                          QVGGradientRampRef& r_ramp) {
    if (count > 0 && (offsets == nullptr || colors == nullptr)) return false;
    QVGGradientRampRef ramp = NewRamp(count);
    if (ramp == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Four floats per stop in the order red, green, blue, alpha, packed below with alpha on
        // top.
        const float* c = colors + 4 * size_t{i};
        ramp->offsets[i] = offsets[i];
        ramp->colors[i] = (QVGColor{QVGColorComponentToByte(c[3])} << 24) |
                          (QVGColor{QVGColorComponentToByte(c[0])} << 16) |
                          (QVGColor{QVGColorComponentToByte(c[1])} << 8) |
                          QVGColorComponentToByte(c[2]);
    }
    r_ramp = ramp;
    return true;
}

bool QVGGradientPaintCreate(QVGGradientKind kind, const float* offsets, const QVGColor* colors,
                            uint32_t count, bool mirror, bool wrap, int32_t repeat_count,
                            QVGAffineTransform transform, int32_t filter, QVGPaintRef& r_paint) {
    // A negative kind means no gradient: the call succeeds and hands back a null paint, so callers
    // must check the paint as well as the result.
    if (kind < 0) {
        r_paint = nullptr;
        return true;
    }
    // A negative count would wrap the expanded ramp's size into a small allocation.
    if (repeat_count < 0 || (count > 0 && (offsets == nullptr || colors == nullptr))) return false;

    // These go to the generalized shader, which gets the stops as given, with repeat, mirror and
    // wrap as settings. The rest below is expressed through cairo's spread and, where needed, an
    // expanded ramp.
    if (kind > kQVGGradientKindConical || filter != 0) {
        QVGGradientRampRef ramp = nullptr;
        QVGGeneralizedGradientPaint* paint = nullptr;
        if (!QVGGradientRampCreate(offsets, colors, count, ramp)) return false;
        bool made = MakeGradient(ramp, kQVGGradientSpreadPad, transform, paint);
        // The paint holds its own reference by now; if none was made, this drops the one left over
        // from creation.
        ramp->Release();
        if (!made) return false;
        paint->kind = kind;
        paint->repeat_count = repeat_count;
        paint->filter = filter;
        paint->mirror = mirror;
        paint->wrap = wrap;
        r_paint = paint;
        return true;
    }

    QVGGradientSpread spread = wrap ? kQVGGradientSpreadRepeat : kQVGGradientSpreadPad;
    // The length of the gradient in its own space, shortened or lengthened when two copies stand
    // in for all the repeats.
    float axis = 1;
    QVGGradientRampRef ramp = nullptr;
    if (repeat_count > 1 || mirror) {
        uint32_t copies = repeat_count == 0 ? 1 : static_cast<uint32_t>(repeat_count);
        // With wrapping, one forward and one mirrored copy are enough, as cairo repeats the pair.
        // For a repeat count of 4 the axis becomes 0.5 and each copy still covers 0.25. A sweep
        // has no length to adjust, so it gets every copy written out.
        if (wrap && mirror && kind != kQVGGradientKindConical) {
            axis = 2.0f / float(copies);
            copies = 2;
        }
        // Multiplied in 64 bits so that a product too large for the ramp's 32-bit count is refused
        // instead of wrapped.
        uint64_t stops = uint64_t{copies} * count;
        if (stops > UINT32_MAX) return false;
        ramp = NewRamp(static_cast<uint32_t>(stops));
        if (ramp == nullptr) return false;
        uint32_t k = 0;
        for (uint32_t i = 0; i < copies; ++i) {
            float start = float(i) / float(copies);
            bool mirrored = mirror && (i & 1) != 0;
            for (uint32_t j = 0; j < count; ++j, ++k) {
                // A mirrored copy reads the stops backwards and flips their offsets, which keeps
                // the ramp ascending. Offsets 0, 0.25 and 1 in two copies become 0, 0.125, 0.5 and
                // then 0.5, 0.875, 1.
                uint32_t from = mirrored ? count - 1 - j : j;
                float offset = mirrored ? 1 - offsets[from] : offsets[from];
                ramp->offsets[k] = start + offset / float(copies);
                ramp->colors[k] = colors[from];
            }
        }
    } else if (!QVGGradientRampCreate(offsets, colors, count, ramp)) {
        return false;
    }

    QVGPaintRef made = nullptr;
    if (kind == kQVGGradientKindLinear) {
        QVGLinearGradientPaint* paint = nullptr;
        if (MakeGradient(ramp, spread, transform, paint)) {
            // The gradient runs along x in its own space, and the caller's transform puts it in
            // place.
            paint->end = {axis, 0};
            made = paint;
        }
    } else if (kind == kQVGGradientKindRadial) {
        QVGRadialGradientPaint* paint = nullptr;
        if (MakeGradient(ramp, spread, transform, paint)) {
            paint->radius = axis;
            made = paint;
        }
    } else {
        QVGSweepGradientPaint* paint = nullptr;
        if (MakeGradient(ramp, spread, transform, paint)) made = paint;
    }
    // Drops the reference held here on both outcomes; a paint that was made has its own.
    ramp->Release();
    if (made == nullptr) return false;
    r_paint = made;
    return true;
}

// The caller keeps its reference to the ramp, so one ramp can serve several paints. The points are
// stored unchecked, since Apply tests them.
bool QVGLinearGradientPaintCreate(QVGPoint start, QVGPoint end, QVGGradientRampRef ramp,
                                  QVGGradientSpread spread, QVGAffineTransform transform,
                                  QVGPaintRef& r_paint) {
    QVGLinearGradientPaint* paint = nullptr;
    if (!MakeGradient(ramp, spread, transform, paint)) return false;
    paint->start = start;
    paint->end = end;
    r_paint = paint;
    return true;
}

bool QVGRadialGradientPaintCreate(QVGPoint centre, float radius, QVGGradientRampRef ramp,
                                  QVGGradientSpread spread, QVGAffineTransform transform,
                                  QVGPaintRef& r_paint) {
    // A negative or non-finite radius is accepted here and shows up only as a paint that draws
    // nothing.
    QVGRadialGradientPaint* paint = nullptr;
    if (!MakeGradient(ramp, spread, transform, paint)) return false;
    paint->centre = centre;
    paint->radius = radius;
    r_paint = paint;
    return true;
}

bool QVGConicalGradientPaintCreate(QVGPoint start_centre, float start_radius, QVGPoint end_centre,
                                   float end_radius, QVGGradientRampRef ramp,
                                   QVGGradientSpread spread, QVGAffineTransform transform,
                                   QVGPaintRef& r_paint) {
    QVGConicalGradientPaint* paint = nullptr;
    // On failure r_paint keeps its old value, as it is assigned only after the paint is complete.
    if (!MakeGradient(ramp, spread, transform, paint)) return false;
    paint->start_centre = start_centre;
    paint->start_radius = start_radius;
    paint->end_centre = end_centre;
    paint->end_radius = end_radius;
    r_paint = paint;
    return true;
}

void QVGPaintRelease(QVGPaintRef paint) {
    // Accepting null lets QVGPaintsFinalize run without a default paint, and lets callers release
    // the null paint that a negative gradient kind gives.
    if (paint != nullptr) paint->Release();
}

}  // extern "C"
