// The canvas's drawing operations: each works on the canvas's context, and those that draw push
// the properties changed since the last drawing first.
#include <cmath>

#include "engine/canvas/canvas_private.h"
#include "engine/images/image_rep.h"
#include "engine/objects/font.h"
#include "foundation/error.h"

namespace {

// The pattern's image is chosen at the device scale, so a new transform remakes it.
void TransformChanged(QVValueRef canvas) {
    QVValueRef paint = QVCanvasCurrentProperties(canvas).paint;
    // Only a pattern depends on the device scale, so a solid paint, a gradient or no paint at all
    // leaves the dirty flags as they are.
    if (paint != nullptr && QVValueGetTypeInfo(paint) == kQVCanvasPatternTypeInfo)
        QVCanvasPayloadOfCanvas(canvas).dirty |= kQVCanvasDirtyPaint;
}

// The transform calls below all end up here, so the context's matrix and the pattern's dirty mark
// change together. The pattern itself is remade later, when the next drawing applies the changes.
void Concat(QVValueRef canvas, QVGAffineTransform transform) {
    QVGContextConcatCTM(QVCanvasGetContext(canvas), transform);
    TransformChanged(canvas);
}

// An unforced layer: a real one only when the opacity or the blend mode asks for it, so that
// what is drawn composites once.
template <typename Draw>
void DrawInLayer(QVValueRef canvas, Draw draw) {
    // The opacity and the blend mode must reach the context before the layer opens, because they
    // decide whether the layer is a real one.
    QVCanvasApplyChanges(canvas);
    QVGContextRef context = QVCanvasGetContext(canvas);
    QVGContextBegin(context, false);
    draw(context);
    QVGContextEnd(context);
}

// The angle is in degrees, and the offset is that direction times the distance: an angle of 0 with
// a distance of 10 gives (10, 0), and an angle of 90 gives about (0, 10).
QVGShadowEffect Shadow(const QVCanvasEffectPayload& effect, QVGColor color, float spread) {
    double theta = double(effect.angle) * (3.14159265358979323846 / 180.0);
    return QVGShadowEffect{color,
                           QVGBlendMode(effect.blend_mode),
                           effect.size,
                           spread,
                           float(std::cos(theta) * effect.distance),
                           float(std::sin(theta) * effect.distance),
                           effect.knockout};
}

// Turns one effect value into the context's set of effects, with at most one of them switched on;
// the others stay zeroed by the initializer.
QVGLayerEffects EffectsOf(QVValueRef effect_value, bool effect_only) {
    const QVCanvasEffectPayload& effect = QVCanvasPayloadOf<QVCanvasEffectPayload>(effect_value);
    QVGLayerEffects effects{};
    QVGColor color = QVCanvasColorToGraphicsColor(effect.color);
    QVGBlendMode mode = QVGBlendMode(effect.blend_mode);
    // The spread is held within 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0.
    float spread = std::fmin(std::fmax(effect.spread, 0.0f), 1.0f);
    if (std::isnan(effect.spread)) spread = 0;
    switch (effect.type) {
        case 0:
            effects.has_color_overlay = true;
            effects.color_overlay_color = color;
            effects.color_overlay_blend_mode = mode;
            break;
        case 1:
            effects.has_inner_shadow = true;
            effects.inner_shadow = Shadow(effect, color, spread);
            // Only a drop shadow keeps the effect's knockout, so the value that Shadow copied is
            // cleared again here.
            effects.inner_shadow.knockout = false;
            break;
        case 2:
            effects.has_drop_shadow = true;
            effects.drop_shadow = Shadow(effect, color, spread);
            break;
        case 3:
            effects.has_inner_glow = true;
            // The last flag is true only when the effect's source is 0; an outer glow ignores the
            // source and passes false.
            effects.inner_glow =
                QVGGlowEffect{color, mode, effect.size, spread, effect.source == 0};
            break;
        case 4:
            effects.has_outer_glow = true;
            effects.outer_glow = QVGGlowEffect{color, mode, effect.size, spread, false};
            break;
        default:
            // A type outside 0 to 4 switches no effect on, while source_hidden is still set from
            // the caller's flag.
            break;
    }
    effects.source_hidden = effect_only;
    return effects;
}

void BeginWithEffect(QVValueRef effect, QVValueRef canvas, bool effect_only) {
    // Changes made before the layer are applied while the outer property record is still the
    // current one. The push then starts the layer's own record, which QVCanvasEndLayer pops.
    QVCanvasApplyChanges(canvas);
    // No layer is opened when the push fails, so property records and context states stay in step.
    if (!QVCanvasPushProperties(canvas)) return;
    QVGContextRef context = QVCanvasGetContext(canvas);
    QVGLayerEffects effects = EffectsOf(effect, effect_only);
    QVGContextBeginWithEffects(context, QVGContextGetClipBounds(context), effects);
}

// Images are drawn by their representation, without going through DrawInLayer. The resize quality
// comes from the current record and the paint from the payload, both read after the changes are
// applied.
void Render(QVValueRef image, QVGRectangle source, QVGRectangle destination, QVValueRef canvas) {
    QVCanvasApplyChanges(canvas);
    const QVCanvasPayload& payload = QVCanvasPayloadOfCanvas(canvas);
    QVImageRepRef rep = QVCanvasImageGetImageRep(image);
    // A representation that cannot draw draws nothing; the caller hears of it no other way.
    if (!rep->Render(payload.context, 0, source, destination,
                     payload.properties[payload.current].resize_quality, payload.paint))
        QVErrorReset();
}

QVFont* FontOfCanvas(QVValueRef canvas) {
    return QVCanvasFontGetFont(QVCanvasCurrentProperties(canvas).font);
}

// The point is the start of the baseline, not the top of the text, which is why
// QVCanvasFillTextAligned adds the ascent for text at the top of its box.
void DrawText(QVStringRef text, float x, float y, QVValueRef canvas) {
    QVFont* font = FontOfCanvas(canvas);
    QVCanvasApplyChanges(canvas);
    QVFontDrawText(QVCanvasGetContext(canvas), x, y, text, font, false, false);
}

// When the rectangle cannot be made, r_rect is left untouched.
void GiveRectangle(QVGRectangle rect, QVCanvasValueRef* r_rect) {
    QVValueRef value = nullptr;
    if (QVCanvasRectangleCreate(rect, value)) *r_rect = value;
}

}  // namespace

extern "C" {

// ---- Transforms ------------------------------------------------------------------------------

void QVCanvasTransform(QVCanvasValueRef canvas, QVCanvasValueRef transform) {
    Concat(canvas, QVCanvasTransformGetTransform(transform));
}

void QVCanvasScale(QVCanvasValueRef canvas, float sx, float sy) {
    Concat(canvas, QVGAffineTransformMakeScale(sx, sy));
}

void QVCanvasScaleWithList(QVCanvasValueRef canvas, QVProperListRef list) {
    float sx = 0, sy = 0;
    // A list that yields no scale leaves the canvas as it was; the zeros above are placeholders
    // and do not reach the matrix.
    if (QVCanvasScaleFromList(list, sx, sy)) QVCanvasScale(canvas, sx, sy);
}

void QVCanvasRotate(QVCanvasValueRef canvas, float angle) {
    Concat(canvas, QVGAffineTransformMakeRotation(angle));
}

void QVCanvasTranslate(QVCanvasValueRef canvas, float dx, float dy) {
    Concat(canvas, QVGAffineTransformMakeTranslation(dx, dy));
}

void QVCanvasTranslateWithList(QVCanvasValueRef canvas, QVProperListRef list) {
    float dx = 0, dy = 0;
    if (QVCanvasTranslationFromList(list, dx, dy)) QVCanvasTranslate(canvas, dx, dy);
}

// ---- Saved states and layers -----------------------------------------------------------------

void QVCanvasSaveState(QVCanvasValueRef canvas) {
    // The context is saved only if the property push succeeds, so each saved record is matched by
    // one context state and QVCanvasRestoreState can undo both together.
    if (QVCanvasPushProperties(canvas)) QVGContextSave(QVCanvasGetContext(canvas));
}

// At the bottom record there is no context state of the canvas's own to restore.
void QVCanvasRestoreState(QVCanvasValueRef canvas) {
    if (QVCanvasPopProperties(canvas)) QVGContextRestore(QVCanvasGetContext(canvas));
}

void QVCanvasBeginLayer(QVCanvasValueRef canvas) {
    QVCanvasApplyChanges(canvas);
    // The layer is forced, unlike the one in DrawInLayer, so it is opened whatever the opacity and
    // the blend mode are.
    if (QVCanvasPushProperties(canvas)) QVGContextBegin(QVCanvasGetContext(canvas), true);
}

void QVCanvasBeginLayerWithEffect(QVCanvasValueRef effect, QVCanvasValueRef canvas) {
    BeginWithEffect(effect, canvas, false);
}

void QVCanvasBeginEffectOnlyLayerWithEffect(QVCanvasValueRef effect, QVCanvasValueRef canvas) {
    BeginWithEffect(effect, canvas, true);
}

void QVCanvasEndLayer(QVCanvasValueRef canvas) {
    // At the bottom record the pop fails and no layer is ended, as with QVCanvasRestoreState.
    if (QVCanvasPopProperties(canvas)) QVGContextEnd(QVCanvasGetContext(canvas));
}

// ---- Paths -----------------------------------------------------------------------------------

void QVCanvasFill(QVCanvasValueRef canvas) {
    DrawInLayer(canvas, QVGContextFill);
}

void QVCanvasFillPath(QVCanvasValueRef path, QVCanvasValueRef canvas) {
    // The path joins the context's current path before the fill, so segments already added there
    // and not yet drawn are filled along with it.
    QVGContextAddPath(QVCanvasGetContext(canvas), QVCanvasPathGetPath(path));
    QVCanvasFill(canvas);
}

void QVCanvasStroke(QVCanvasValueRef canvas) {
    DrawInLayer(canvas, QVGContextStroke);
}

void QVCanvasStrokePath(QVCanvasValueRef path, QVCanvasValueRef canvas) {
    QVGContextAddPath(QVCanvasGetContext(canvas), QVCanvasPathGetPath(path));
    QVCanvasStroke(canvas);
}

// Clips take the antialias flag last pushed: they push nothing themselves.
void QVCanvasClipToRect(QVCanvasValueRef rect, QVCanvasValueRef canvas) {
    QVGContextClipToRect(QVCanvasGetContext(canvas), QVCanvasRectangleGetRect(rect));
}

void QVCanvasClipToPath(QVCanvasValueRef path, QVCanvasValueRef canvas) {
    QVGContextClipToPath(QVCanvasGetContext(canvas), QVCanvasPathGetPath(path));
}

void QVCanvasAddPath(QVCanvasValueRef path, QVCanvasValueRef canvas) {
    QVGContextAddPath(QVCanvasGetContext(canvas), QVCanvasPathGetPath(path));
}

void QVCanvasMoveTo(QVCanvasValueRef point, QVCanvasValueRef canvas) {
    QVGContextMoveTo(QVCanvasGetContext(canvas), QVCanvasPointGetPoint(point));
}

void QVCanvasLineTo(QVCanvasValueRef point, QVCanvasValueRef canvas) {
    QVGContextLineTo(QVCanvasGetContext(canvas), QVCanvasPointGetPoint(point));
}

void QVCanvasCurveThroughPoint(QVCanvasValueRef through, QVCanvasValueRef end,
                               QVCanvasValueRef canvas) {
    // The through point goes in as the curve's control point: the curve bends towards it but in
    // general does not pass through it.
    QVGContextQuadraticTo(QVCanvasGetContext(canvas), QVCanvasPointGetPoint(through),
                          QVCanvasPointGetPoint(end));
}

void QVCanvasCurveThroughPoints(QVCanvasValueRef through_1, QVCanvasValueRef through_2,
                                QVCanvasValueRef end, QVCanvasValueRef canvas) {
    QVGContextCubicTo(QVCanvasGetContext(canvas), QVCanvasPointGetPoint(through_1),
                      QVCanvasPointGetPoint(through_2), QVCanvasPointGetPoint(end));
}

void QVCanvasClosePath(QVCanvasValueRef canvas) {
    QVGContextCloseSubpath(QVCanvasGetContext(canvas));
}

// ---- Images ----------------------------------------------------------------------------------

// An image whose size cannot be read raises the error and still draws, at size 0.
void QVCanvasDrawImage(QVCanvasValueRef image, QVCanvasValueRef destination,
                       QVCanvasValueRef canvas) {
    uint32_t width = 0, height = 0;
    if (!QVCanvasImageGetImageRep(image)->GetGeometry(width, height)) {
        width = height = 0;
        QVCanvasThrowError(kQVCanvasImageRepGetGeometryErrorTypeInfo);
    }
    // Render resets the error state when the representation cannot draw, which would also wipe out
    // a size error raised just above. That error is therefore set aside first and thrown again
    // after the drawing.
    QVErrorRef pending = nullptr;
    bool failed = QVErrorCatch(pending);
    Render(image, QVGRectangle{0, 0, float(width), float(height)},
           QVCanvasRectangleGetRect(destination), canvas);
    if (failed) {
        QVErrorThrow(pending);
        // The catch handed over a reference, which is given up once the error has been thrown
        // again.
        QVValueRelease(pending);
    }
}

void QVCanvasDrawRectOfImage(QVCanvasValueRef source, QVCanvasValueRef image,
                             QVCanvasValueRef destination, QVCanvasValueRef canvas) {
    // The source rectangle uses the same units as the image's width and height from GetGeometry,
    // since QVCanvasDrawImage passes the whole image as 0, 0, width, height.
    Render(image, QVCanvasRectangleGetRect(source), QVCanvasRectangleGetRect(destination), canvas);
}

// ---- Text ------------------------------------------------------------------------------------

void QVCanvasFillText(QVStringRef text, QVCanvasValueRef point, QVCanvasValueRef canvas) {
    QVGPoint at = QVCanvasPointGetPoint(point);
    DrawText(text, at.x, at.y, canvas);
}

// Packs two values of -1, 0 or 1 into two bits each after adding 1: horizontal 0 with vertical 1
// gives 1 | (2 << 2) = 9.
void QVCanvasAlignmentEvaluate(int32_t horizontal, int32_t vertical, int32_t* r_alignment) {
    *r_alignment = int32_t(uint32_t(horizontal + 1) | (uint32_t(vertical + 1) << 2));
}

void QVCanvasFillTextAligned(QVStringRef text, int32_t alignment, QVCanvasValueRef rect,
                             QVCanvasValueRef canvas) {
    // Undoes the packing: 9 gives (9 & 3) - 1 = 0 and ((9 >> 2) & 3) - 1 = 1. A bit pair of 3
    // decodes to 2, which is no alignment, and then nothing is drawn.
    int32_t horizontal = (alignment & 3) - 1;
    int32_t vertical = ((alignment >> 2) & 3) - 1;
    if (horizontal > 1 || vertical > 1) return;
    QVFont* font = FontOfCanvas(canvas);
    QVGRectangle box = QVCanvasRectangleGetRect(rect);
    QVGAffineTransform device = QVGContextGetDeviceTransform(QVCanvasGetContext(canvas));
    float width = float(QVFontMeasureText(font, text, device));
    float ascent = QVFontGetAscent(font), descent = QVFontGetDescent(font);
    float x = 0, y = 0;
    if (horizontal == 0) x = (box.width - width) * 0.5f;
    if (horizontal == 1) x = box.width - width;
    // y runs from the top of the box to the baseline. With an ascent of 12, a descent of 4 and a
    // height of 40 it is 12 at the top, 12 + (40 - 16) * 0.5 = 24 in the middle and 36 at the
    // bottom.
    if (vertical == -1) y = ascent;
    if (vertical == 0) y = ascent + (box.height - (ascent + descent)) * 0.5f;
    if (vertical == 1) y = box.height - descent;
    // Only the offset inside the box is cut to a whole number, towards zero: 33.5 becomes 33 and,
    // for text wider than the box, -16.5 becomes -16. A fraction in the box's own origin stays.
    DrawText(text, box.x + std::trunc(x), box.y + std::trunc(y), canvas);
}

void QVCanvasFontMeasureTextTypographicBoundsOnCanvas(QVStringRef text, QVCanvasValueRef canvas,
                                                      QVCanvasValueRef* r_rect) {
    QVFont* font = FontOfCanvas(canvas);
    QVGAffineTransform device = QVGContextGetDeviceTransform(QVCanvasGetContext(canvas));
    float width = QVFontMeasureTextFloat(font, text, device);
    float ascent = QVFontGetAscent(font), descent = QVFontGetDescent(font);
    // The rectangle is relative to the start of the baseline, so its top is negative: an ascent of
    // 12 and a descent of 4 give a y of -12 and a height of 16.
    GiveRectangle(QVGRectangle{0, -ascent, width, ascent + descent}, r_rect);
}

void QVCanvasFontMeasureTextImageBoundsOnCanvas(QVStringRef text, QVCanvasValueRef canvas,
                                                QVCanvasValueRef* r_rect) {
    QVGAffineTransform device = QVGContextGetDeviceTransform(QVCanvasGetContext(canvas));
    QVGRectangle bounds{};
    // Text whose bounds cannot be measured leaves r_rect untouched.
    if (QVFontMeasureTextBounds(FontOfCanvas(canvas), text, device, bounds))
        GiveRectangle(bounds, r_rect);
}

void QVCanvasMeasureText(QVStringRef text, QVCanvasValueRef canvas, QVCanvasValueRef* r_rect) {
    QVCanvasFontMeasureTextTypographicBoundsOnCanvas(text, canvas, r_rect);
}

}  // extern "C"
