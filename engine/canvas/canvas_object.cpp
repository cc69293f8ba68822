// The canvas value: a drawing context with a stack of drawing properties. Setters only mark
// what changed; every drawing operation pushes the marked properties into the context first.
#include <cmath>
#include <cstring>

#include "engine/canvas/canvas_private.h"
#include "engine/images/image_rep.h"
#include "foundation/error.h"
#include "foundation/number.h"

namespace {

// Gives up the level's counted references, skipping null ones, then resets the whole struct. The
// reset matters because popped slots stay in the array: with the pointers cleared, a second call
// on the same slot finds nothing to release.
void ReleaseProperties(QVCanvasProperties& properties) {
    if (properties.paint != nullptr) QVValueRelease(properties.paint);
    if (properties.font != nullptr) QVValueRelease(properties.font);
    if (properties.dashes != nullptr) QVValueRelease(properties.dashes);
    properties = QVCanvasProperties{};
}

// Partner of ReleaseProperties for a level made by plain struct assignment. The assignment
// duplicates three bare pointers without counting them, so each needs its own retain before either
// copy may be released.
void RetainProperties(const QVCanvasProperties& properties) {
    QVValueRetain(properties.paint);
    QVValueRetain(properties.font);
    QVValueRetain(properties.dashes);
}

// The value slot takes the new value (retained) and lets the old one go.
template <typename T>
void StoreValue(T& slot, T value) {
    // Storing the value already held must leave its count alone, so this returns before the
    // retain.
    if (slot == value) return;
    // The new value is retained before the old one is released, because the old value may hold the
    // last other reference to the new one. The slot is also overwritten first, so anything run by
    // the release no longer finds the old pointer there.
    QVValueRetain(value);
    T old = slot;
    slot = value;
    if (old != nullptr) QVValueRelease(old);
}

// Types are compared by the identity of their type info, and null matches no type. Callers can
// therefore test a property or list element without a null check of their own.
bool IsOfType(QVValueRef value, QVTypeInfoRef type) {
    return value != nullptr && QVValueGetTypeInfo(value) == type;
}

// Shared by the string getters. When the lookup has no name for the code, the caller's output
// variable is left untouched rather than set to null.
void GiveName(bool (*lookup)(int32_t, QVStringRef&), int32_t code, QVStringRef* r_name) {
    QVStringRef name = nullptr;
    if (lookup(code, name)) *r_name = name;
}

QVGPaintRef SolidPaint(QVValueRef paint) {
    // Two payloads are read in turn: the paint value holds a reference to a colour value, and that
    // one holds the four components. The paint argument must already be known to be a solid paint,
    // since the payload cast checks nothing.
    const QVCanvasColorPayload& color = QVCanvasPayloadOf<QVCanvasColorPayload>(
        QVCanvasPayloadOf<QVCanvasSolidPaintPayload>(paint).color);
    QVGPaintRef result = nullptr;
    if (!QVGSolidPaintCreateWithRGBA(color.red, color.green, color.blue, color.alpha, result))
        return nullptr;
    return result;
}

// Builds a paint from the image frame that suits the scale of the moment. The result depends on
// the context's device transform and on the filter as well as on the pattern, so it goes stale
// when either of those changes.
QVGPaintRef PatternPaint(QVGContextRef context, QVValueRef paint, QVGImageFilter filter) {
    const QVCanvasPatternPayload& pattern = QVCanvasPayloadOf<QVCanvasPatternPayload>(paint);
    QVGAffineTransform own = QVCanvasTransformGetTransform(pattern.transform);
    // The device transform acts first, the pattern's own second.
    QVGAffineTransform combined =
        QVGAffineTransformConcat(own, QVGContextGetDeviceTransform(context));
    // The larger absolute row sum of the matrix bounds how far a unit step in x and y together can
    // stretch along one axis. A plain scale of 2 by 3 gives max(2, 3) = 3; a 45 degree rotation
    // gives about 0.71 + 0.71 = 1.41. Translation plays no part.
    float scale = std::fmax(std::fabs(combined.a) + std::fabs(combined.c),
                            std::fabs(combined.b) + std::fabs(combined.d));
    QVImageRepRef rep = QVCanvasImageGetImageRep(pattern.image);
    QVGImageFrame frame{};
    // An early return here is right without an unlock, because no frame is held yet. Past this
    // line every path must reach UnlockImageFrame.
    if (rep == nullptr || !rep->LockImageFrame(0, scale, frame)) return nullptr;
    // The frame's pixels back onto pattern units before the pattern's own mapping.
    QVGAffineTransform transform = QVGAffineTransformConcat(
        own, QVGAffineTransformMakeScale(1.0f / frame.x_scale, 1.0f / frame.y_scale));
    QVGPaintRef result = nullptr;
    if (!QVGPatternPaintCreate(frame.image, transform, int32_t(filter), result)) result = nullptr;
    // The unlock follows paint creation, whether or not that succeeded, because frame.image is
    // read from the locked frame.
    rep->UnlockImageFrame(0, frame);
    return result;
}

// Splits the ramp, a list of stop values, into the parallel offset and colour arrays that the
// graphics library takes. Both arrays are temporary and are freed before returning.
QVGPaintRef GradientPaint(QVValueRef paint) {
    const QVCanvasGradientPayload& gradient = QVCanvasPayloadOf<QVCanvasGradientPayload>(paint);
    uint32_t count = QVProperListGetLength(gradient.ramp);
    void* offsets_block = nullptr;
    void* colors_block = nullptr;
    if (!QVMemoryNewArrayNoCount(count, sizeof(float), offsets_block)) return nullptr;
    // If the second array cannot be had, the first must be freed here, since the common cleanup at
    // the end is not reached.
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVGColor), colors_block)) {
        QVMemoryDeleteArray(offsets_block);
        return nullptr;
    }
    float* offsets = static_cast<float*>(offsets_block);
    QVGColor* colors = static_cast<QVGColor*>(colors_block);
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef element = QVProperListFetchElementAtIndex(gradient.ramp, i);
        // What is not a stop leaves its zeros.
        if (!IsOfType(element, kQVCanvasGradientStopTypeInfo)) continue;
        const QVCanvasGradientStopPayload& stop =
            QVCanvasPayloadOf<QVCanvasGradientStopPayload>(element);
        offsets[i] = stop.offset;
        colors[i] = QVCanvasColorToGraphicsColor(stop.color);
    }
    QVGPaintRef result = nullptr;
    // The count passed is the length of the ramp, including elements that were skipped. A ramp of
    // three with a foreign value in the middle still sends three entries, the middle one with
    // offset 0.
    if (!QVGGradientPaintCreate(QVGGradientKind(gradient.function), offsets, colors, count,
                                gradient.mirror, gradient.wrap, gradient.repeats,
                                QVCanvasTransformGetTransform(gradient.transform), gradient.filter,
                                result))
        result = nullptr;
    QVMemoryDeleteArray(offsets_block);
    QVMemoryDeleteArray(colors_block);
    return result;
}

// The dashes as floats; none when one is not a number or the array cannot be had.
void ApplyDashes(QVGContextRef context, const QVCanvasProperties& properties) {
    uint32_t count = QVProperListGetLength(properties.dashes);
    void* block = nullptr;
    if (count > 0 && QVMemoryNewArrayNoCount(count, sizeof(float), block)) {
        float* lengths = static_cast<float*>(block);
        for (uint32_t i = 0; i < count && block != nullptr; ++i) {
            QVNumberRef number = nullptr;
            // One bad element discards the whole array. Clearing block is what tells the code
            // below that there are no dashes, and it also prevents a second delete.
            if (!QVCanvasProperListFetchNumber(properties.dashes, i, number)) {
                QVMemoryDeleteArray(block);
                block = nullptr;
                break;
            }
            lengths[i] = float(QVNumberFetchAsReal(number));
            QVValueRelease(number);
        }
    } else {
        QVErrorReset();
    }
    // Brings the count in line with a missing array, so that a null pointer is not paired with a
    // nonzero length.
    if (block == nullptr) count = 0;
    QVGContextSetStrokeDashes(context, properties.dash_phase, static_cast<float*>(block), count);
    if (block != nullptr) QVMemoryDeleteArray(block);
}

bool ThrowGeneric(const char* reason) {
    QVErrorThrowGeneric(QVSTR(reason));
    return false;
}

// Whether the paint is a pattern, so that the scale or quality it was made at matters.
bool PaintIsPattern(QVValueRef canvas) {
    return IsOfType(QVCanvasCurrentProperties(canvas).paint, kQVCanvasPatternTypeInfo);
}

}  // namespace

QVCanvasPayload& QVCanvasPayloadOfCanvas(QVValueRef canvas) {
    return QVCanvasPayloadOf<QVCanvasPayload>(canvas);
}

// The reference points into the level array, which QVCanvasPushProperties may move when it grows.
// Fetch it again after a push or a pop instead of keeping it.
QVCanvasProperties& QVCanvasCurrentProperties(QVValueRef canvas) {
    QVCanvasPayload& payload = QVCanvasPayloadOfCanvas(canvas);
    return payload.properties[payload.current];
}

// Saves the drawing state by duplicating the current level on top of itself. No dirty bit is
// needed, as the new level equals the old one; bits already set stay set and apply to the copy.
bool QVCanvasPushProperties(QVValueRef canvas) {
    QVCanvasPayload& payload = QVCanvasPayloadOfCanvas(canvas);
    // The next level needs index current + 1. With 5 slots allocated, pushes up to current = 4
    // fit; the one after finds 4 + 1 >= 5 and asks for 6.
    if (payload.current + 1 >= payload.allocated) {
        void* block = payload.properties;
        uint32_t count = payload.allocated;
        // The resize works on local copies, so the payload's pointer and count change only on
        // success. A failed push leaves the level stack as it was.
        if (!QVMemoryResizeArray(count + 1, sizeof(QVCanvasProperties), block, count)) return false;
        payload.properties = static_cast<QVCanvasProperties*>(block);
        payload.allocated = count;
    }
    QVCanvasProperties& next = payload.properties[payload.current + 1];
    next = payload.properties[payload.current];
    RetainProperties(next);
    payload.current += 1;
    return true;
}

bool QVCanvasPopProperties(QVValueRef canvas) {
    QVCanvasPayload& payload = QVCanvasPayloadOfCanvas(canvas);
    // Level 0 is the base that the canvas was created with and cannot be popped, so there is a
    // current level for as long as the canvas lives.
    if (payload.current == 0) return false;
    ReleaseProperties(payload.properties[payload.current]);
    payload.current -= 1;
    // The context still holds the values of the level just dropped, and nothing records which of
    // them differ from the level below. Marking everything makes the next QVCanvasApplyChanges
    // send the restored level in full.
    payload.dirty = kQVCanvasDirtyAll;
    return true;
}

// Chooses the builder by the paint's type. A null paint, a value of another type and a builder
// that fails all give false with r_paint untouched. On success the caller owns the new paint and
// has to release it.
bool QVCanvasPaintToGraphicsPaint(QVValueRef canvas, const QVCanvasProperties& properties,
                                  QVGPaintRef& r_paint) {
    QVValueRef paint = properties.paint;
    QVGPaintRef made = nullptr;
    if (IsOfType(paint, kQVCanvasSolidPaintTypeInfo))
        made = SolidPaint(paint);
    else if (IsOfType(paint, kQVCanvasPatternTypeInfo))
        made = PatternPaint(QVCanvasGetContext(canvas), paint, properties.resize_quality);
    else if (IsOfType(paint, kQVCanvasGradientTypeInfo))
        made = GradientPaint(paint);
    if (made == nullptr) return false;
    r_paint = made;
    return true;
}

// Brings the context up to date with the current level. Properties whose bit is clear are not
// sent, so a value set directly on the context survives until its own bit is marked. A dirty value
// of 0x21, for example, sends the paint and the stroke width and leaves the rest.
void QVCanvasApplyChanges(QVValueRef canvas) {
    QVCanvasPayload& payload = QVCanvasPayloadOfCanvas(canvas);
    const QVCanvasProperties& p = payload.properties[payload.current];
    QVGContextRef context = payload.context;
    uint16_t dirty = payload.dirty;
    if ((dirty & kQVCanvasDirtyPaint) != 0) {
        if (payload.paint != nullptr) QVGPaintRelease(payload.paint);
        // Cleared at once, so that if no new paint can be made the payload does not keep a
        // released pointer for the next push or the destroy to release again.
        payload.paint = nullptr;
        QVGPaintRef made = nullptr;
        if (QVCanvasPaintToGraphicsPaint(canvas, p, made)) {
            payload.paint = made;
            QVGContextSetFillPaint(context, made);
            QVGContextSetStrokePaint(context, made);
        } else {
            // A paint that cannot be made (a pattern whose image will not lock) draws nothing
            // rather than in the paint before it.
            QVErrorReset();
            QVGContextSetFillNone(context);
            QVGContextSetStrokeNone(context);
        }
        // The stipple flag has no bit of its own and travels with the paint bit, for fill and
        // stroke alike.
        QVGPaintStyle style = p.stippled ? kQVGPaintStyleStippled : kQVGPaintStyleOpaque;
        QVGContextSetFillPaintStyle(context, style);
        QVGContextSetStrokePaintStyle(context, style);
    }
    if ((dirty & kQVCanvasDirtyFillRule) != 0) QVGContextSetFillRule(context, p.fill_rule);
    if ((dirty & kQVCanvasDirtyAntialias) != 0) QVGContextSetShouldAntialias(context, p.antialias);
    if ((dirty & kQVCanvasDirtyOpacity) != 0) QVGContextSetOpacity(context, p.opacity);
    if ((dirty & kQVCanvasDirtyBlendMode) != 0) QVGContextSetBlendMode(context, p.blend_mode);
    if ((dirty & kQVCanvasDirtyStrokeWidth) != 0) QVGContextSetStrokeWidth(context, p.stroke_width);
    if ((dirty & kQVCanvasDirtyJoinStyle) != 0) QVGContextSetStrokeJoinStyle(context, p.join_style);
    if ((dirty & kQVCanvasDirtyCapStyle) != 0) QVGContextSetStrokeCapStyle(context, p.cap_style);
    if ((dirty & kQVCanvasDirtyMiterLimit) != 0)
        QVGContextSetStrokeMiterLimit(context, p.miter_limit);
    if ((dirty & kQVCanvasDirtyDashes) != 0) ApplyDashes(context, p);
    // Cleared even when the paint could not be made. Such a paint is not tried again until a
    // setter or a pop marks the paint bit.
    payload.dirty = 0;
}

void QVCanvasDestroyCanvas(QVValueRef canvas) {
    QVCanvasPayload& payload = QVCanvasPayloadOfCanvas(canvas);
    if (payload.properties != nullptr) {
        // The bound is inclusive because current is an index, not a count. Slots above it hold no
        // references: they were either not yet used or emptied by a pop.
        for (uint32_t i = 0; i <= payload.current; ++i)
            ReleaseProperties(payload.properties[i]);
        QVMemoryDeleteArray(payload.properties);
    }
    if (payload.paint != nullptr) QVGPaintRelease(payload.paint);
    if (payload.context != nullptr) QVGContextRelease(payload.context);
}

extern "C" {

// Wraps a context in a new canvas with one level of default properties. The canvas takes its own
// reference to the context, so the caller still has to release the one it came with. On failure
// r_canvas is left as it was.
bool QVCanvasCreate(QVGContextRef context, QVCanvasValueRef& r_canvas) {
    QVValueRef font = nullptr;
    QVValueRef paint = nullptr;
    // The paint is a new reference that each later failure path must release. The font is treated
    // as borrowed from the default font slot, so it is not released on failure and is retained
    // when stored.
    if (!QVCanvasGetDefaultFont(font) ||
        !QVCanvasSolidPaintCreateWithColor(QVCanvasBlackColor(), paint))
        return false;
    void* block = nullptr;
    uint32_t allocated = 0;
    if (!QVMemoryNewArray(5, sizeof(QVCanvasProperties), block, allocated)) {
        QVValueRelease(paint);
        return false;
    }
    QVValueRef value = nullptr;
    // Created directly rather than through QVCanvasValueMake, which interns its values: a canvas
    // is changed in place, so two canvases with equal contents must remain separate.
    if (!QVValueCreateCustom(kQVCanvasTypeInfo, sizeof(QVCanvasPayload), value)) {
        QVMemoryDeleteArray(block);
        QVValueRelease(paint);
        return false;
    }
    QVCanvasProperties* properties = static_cast<QVCanvasProperties*>(block);
    // The paint's reference moves into the level without a retain, while the font and the empty
    // dash list are retained because others own them.
    properties[0] =
        QVCanvasProperties{paint,
                           kQVGFillRuleNonZero,
                           true,
                           1.0f,
                           kQVGBlendModeSourceOver,
                           false,
                           kQVGImageFilterMedium,
                           QVValueRetain(font),
                           0.0f,
                           kQVGJoinStyleBevel,
                           kQVGCapStyleButt,
                           0.0f,
                           static_cast<QVProperListRef>(QVValueRetain(kQVEmptyProperList)),
                           0.0f};
    // With every bit set, the first drawing operation sends all the defaults, so nothing depends
    // on what state the context was in when it was handed over.
    QVCanvasPayloadOfCanvas(value) = QVCanvasPayload{
        kQVCanvasDirtyAll, properties, allocated, 0, QVGContextRetain(context), nullptr};
    r_canvas = value;
    return true;
}

QVGContextRef QVCanvasGetContext(QVCanvasValueRef canvas) {
    return QVCanvasPayloadOfCanvas(canvas).context;
}

// ---- Properties ------------------------------------------------------------------------------

void QVCanvasGetPaint(QVCanvasValueRef canvas, QVCanvasValueRef* r_paint) {
    *r_paint = QVValueRetain(QVCanvasCurrentProperties(canvas).paint);
}

void QVCanvasSetPaint(QVCanvasValueRef paint, QVCanvasValueRef canvas) {
    // The type is not checked here. A value that is not a known paint is stored and read back as
    // given, but QVCanvasApplyChanges then turns fill and stroke off for it.
    StoreValue(QVCanvasCurrentProperties(canvas).paint, paint);
    // Marked even when the same paint is set again, which makes a pattern get rebuilt at the scale
    // then in force.
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyPaint;
}

void QVCanvasGetFillRuleAsString(QVCanvasValueRef canvas, QVStringRef* r_rule) {
    GiveName(QVCanvasFillRuleToString, QVCanvasCurrentProperties(canvas).fill_rule, r_rule);
}

void QVCanvasSetFillRuleAsString(QVStringRef rule, QVCanvasValueRef canvas) {
    int32_t code = 0;
    if (!QVCanvasFillRuleFromString(rule, code)) return;
    QVCanvasCurrentProperties(canvas).fill_rule = QVGFillRule(code);
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyFillRule;
}

void QVCanvasGetAntialias(QVCanvasValueRef canvas, bool* r_antialias) {
    *r_antialias = QVCanvasCurrentProperties(canvas).antialias;
}

void QVCanvasSetAntialias(bool antialias, QVCanvasValueRef canvas) {
    QVCanvasCurrentProperties(canvas).antialias = antialias;
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyAntialias;
}

void QVCanvasGetOpacity(QVCanvasValueRef canvas, float* r_opacity) {
    *r_opacity = QVCanvasCurrentProperties(canvas).opacity;
}

// Stored as given: the context limits it when it draws.
void QVCanvasSetOpacity(float opacity, QVCanvasValueRef canvas) {
    QVCanvasCurrentProperties(canvas).opacity = opacity;
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyOpacity;
}

void QVCanvasGetBlendModeAsString(QVCanvasValueRef canvas, QVStringRef* r_mode) {
    GiveName(QVCanvasBlendModeToString, QVCanvasCurrentProperties(canvas).blend_mode, r_mode);
}

// An unknown name changes nothing, as for every named setter: pushing the unchanged mode again
// would undo a mode the context was given directly.
void QVCanvasSetBlendModeAsString(QVStringRef mode, QVCanvasValueRef canvas) {
    int32_t code = 0;
    if (!QVCanvasBlendModeFromString(mode, code)) return;
    QVCanvasCurrentProperties(canvas).blend_mode = QVGBlendMode(code);
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyBlendMode;
}

void QVCanvasGetStippled(QVCanvasValueRef canvas, bool* r_stippled) {
    *r_stippled = QVCanvasCurrentProperties(canvas).stippled;
}

// Only a solid paint is drawn stippled, so only then is the paint remade.
void QVCanvasSetStippled(bool stippled, QVCanvasValueRef canvas) {
    QVCanvasProperties& properties = QVCanvasCurrentProperties(canvas);
    // Stored for other kinds of paint too: when a solid paint is set later, its paint bit carries
    // this flag to the context.
    properties.stippled = stippled;
    if (IsOfType(properties.paint, kQVCanvasSolidPaintTypeInfo))
        QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyPaint;
}

void QVCanvasGetImageResizeQualityAsString(QVCanvasValueRef canvas, QVStringRef* r_quality) {
    GiveName(QVCanvasResizeQualityToString, QVCanvasCurrentProperties(canvas).resize_quality,
             r_quality);
}

// Only a pattern paint holds the quality it was made with; an unknown name changes nothing, so
// no pattern is remade for it.
void QVCanvasSetImageResizeQualityAsString(QVStringRef quality, QVCanvasValueRef canvas) {
    int32_t code = 0;
    if (!QVCanvasResizeQualityFromString(quality, code)) return;
    // Kept whatever the paint is, so a pattern set afterwards is made with this quality.
    QVCanvasCurrentProperties(canvas).resize_quality = QVGImageFilter(code);
    if (PaintIsPattern(canvas)) QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyPaint;
}

void QVCanvasGetStrokeWidth(QVCanvasValueRef canvas, float* r_width) {
    *r_width = QVCanvasCurrentProperties(canvas).stroke_width;
}

void QVCanvasSetStrokeWidth(float width, QVCanvasValueRef canvas) {
    QVCanvasCurrentProperties(canvas).stroke_width = width;
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyStrokeWidth;
}

void QVCanvasGetFont(QVCanvasValueRef canvas, QVCanvasValueRef* r_font) {
    *r_font = QVValueRetain(QVCanvasCurrentProperties(canvas).font);
}

// Text operations read the font when they run: no bit.
void QVCanvasSetFont(QVCanvasValueRef font, QVCanvasValueRef canvas) {
    StoreValue(QVCanvasCurrentProperties(canvas).font, font);
}

void QVCanvasGetJoinStyleAsString(QVCanvasValueRef canvas, QVStringRef* r_style) {
    GiveName(QVCanvasJoinStyleToString, QVCanvasCurrentProperties(canvas).join_style, r_style);
}

void QVCanvasSetJoinStyleAsString(QVStringRef style, QVCanvasValueRef canvas) {
    int32_t code = 0;
    if (!QVCanvasJoinStyleFromString(style, code)) return;
    QVCanvasCurrentProperties(canvas).join_style = QVGJoinStyle(code);
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyJoinStyle;
}

void QVCanvasGetCapStyleAsString(QVCanvasValueRef canvas, QVStringRef* r_style) {
    GiveName(QVCanvasCapStyleToString, QVCanvasCurrentProperties(canvas).cap_style, r_style);
}

void QVCanvasSetCapStyleAsString(QVStringRef style, QVCanvasValueRef canvas) {
    int32_t code = 0;
    if (!QVCanvasCapStyleFromString(style, code)) return;
    QVCanvasCurrentProperties(canvas).cap_style = QVGCapStyle(code);
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyCapStyle;
}

void QVCanvasGetMiterLimit(QVCanvasValueRef canvas, float* r_limit) {
    *r_limit = QVCanvasCurrentProperties(canvas).miter_limit;
}

void QVCanvasSetMiterLimit(float limit, QVCanvasValueRef canvas) {
    QVCanvasCurrentProperties(canvas).miter_limit = limit;
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyMiterLimit;
}

void QVCanvasGetDashes(QVCanvasValueRef canvas, QVProperListRef* r_dashes) {
    *r_dashes =
        static_cast<QVProperListRef>(QVValueRetain(QVCanvasCurrentProperties(canvas).dashes));
}

// A list holding anything but numbers leaves the dashes as they were, without an error.
void QVCanvasSetDashes(QVProperListRef dashes, QVCanvasValueRef canvas) {
    // The whole list is checked before anything is stored, so a bad element near the end cannot
    // leave a partial change. An empty list passes and turns dashing off.
    for (uint32_t i = 0; i < QVProperListGetLength(dashes); ++i)
        if (!IsOfType(QVProperListFetchElementAtIndex(dashes, i), kQVNumberTypeInfo)) return;
    StoreValue(QVCanvasCurrentProperties(canvas).dashes, dashes);
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyDashes;
}

void QVCanvasGetDashPhase(QVCanvasValueRef canvas, float* r_phase) {
    *r_phase = QVCanvasCurrentProperties(canvas).dash_phase;
}

void QVCanvasSetDashPhase(float phase, QVCanvasValueRef canvas) {
    QVCanvasCurrentProperties(canvas).dash_phase = phase;
    // The phase has no bit of its own; marking the dashes resends the lengths along with it.
    QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyDashes;
}

void QVCanvasGetClipBounds(QVCanvasValueRef canvas, QVCanvasValueRef* r_rect) {
    QVValueRef rect = nullptr;
    // The output is assigned only when a rectangle could be made; otherwise the caller's variable
    // keeps its value.
    if (QVCanvasRectangleCreate(QVGContextGetClipBounds(QVCanvasGetContext(canvas)), rect))
        *r_rect = rect;
}

// ---- Canvases -------------------------------------------------------------------------------

void QVCanvasThisCanvas(QVCanvasValueRef* r_canvas) {
    QVValueRef current = QVCanvasGetCurrent();
    if (current == nullptr) {
        ThrowGeneric("no current canvas");
        return;
    }
    *r_canvas = QVValueRetain(current);
}

// Every drawing operation changes its canvas in place: there is nothing to assign.
void QVCanvasPretendToAssignToThisCanvas(QVCanvasValueRef) {}

void QVCanvasNewCanvasWithSize(QVProperListRef size, QVCanvasValueRef* r_canvas) {
    float sx = 0, sy = 0;
    if (!QVCanvasScaleFromList(size, sx, sy)) return;
    // Fractions round up so that the requested area fits: 100.2 by 50 becomes 101 by 50. Working
    // in double keeps the byte count below from wrapping as a 32-bit product would.
    double width = std::ceil(double(sx)), height = std::ceil(double(sy));
    // What a buffer of 32-bit pixels sized in 32 bits cannot hold is no canvas.
    if (!(width >= 1 && height >= 1 && width * height * 4 <= 4294967295.0)) {
        ThrowGeneric("could not create gcontext");
        return;
    }
    QVGContextRef context = nullptr;
    if (!QVGContextCreate(uint32_t(width), uint32_t(height), false, context)) {
        // Drops the error left by the failed creation, so that the script sees the same message as
        // for a size out of range.
        QVErrorReset();
        ThrowGeneric("could not create gcontext");
        return;
    }
    QVValueRef canvas = nullptr;
    if (QVCanvasCreate(context, canvas)) *r_canvas = canvas;
    // Released on success and failure alike: a canvas that was made holds its own reference, and
    // without one this was the last use here.
    QVGContextRelease(context);
}

void QVCanvasGetPixelWidthOfCanvas(QVCanvasValueRef canvas, uint32_t* r_width) {
    *r_width = QVGContextGetWidth(QVCanvasGetContext(canvas));
}

void QVCanvasGetPixelHeightOfCanvas(QVCanvasValueRef canvas, uint32_t* r_height) {
    *r_height = QVGContextGetHeight(QVCanvasGetContext(canvas));
}

// Alpha, red, green, blue in memory order, whatever the host's byte order.
void QVCanvasGetPixelDataOfCanvas(QVCanvasValueRef canvas, QVDataRef* r_data) {
    QVGContextRef context = QVCanvasGetContext(canvas);
    uint32_t width = QVGContextGetWidth(context), height = QVGContextGetHeight(context);
    const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
    // Widened before multiplying, so that the size test sees the true product and not one wrapped
    // to 32 bits.
    uint64_t count = uint64_t(width) * height;
    // The data's length is passed as 32 bits, so a larger canvas gives no data and r_data is left
    // untouched.
    if (count * 4 > 0xFFFFFFFFu) return;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(count * 4), block)) return;
    uint8_t* bytes = static_cast<uint8_t*>(block);
    for (uint64_t i = 0; pixels != nullptr && i < count; ++i) {
        uint32_t pixel = pixels[i];
        // Shifting the value, rather than copying its memory, fixes the byte order. A pixel of
        // 0x80FF4020 yields 80, FF, 40, 20 on any host.
        bytes[4 * i] = uint8_t(pixel >> 24);
        bytes[4 * i + 1] = uint8_t(pixel >> 16);
        bytes[4 * i + 2] = uint8_t(pixel >> 8);
        bytes[4 * i + 3] = uint8_t(pixel);
    }
    QVDataRef data = nullptr;
    if (QVDataCreateWithBytesAndRelease(block, uint32_t(count * 4), data)) *r_data = data;
}

}  // extern "C"
