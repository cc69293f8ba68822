// Drawing contexts: reference-counted surfaces over 32-bit pixels with a stack of drawing
// states, a stack of layers composited back when they end (plainly or with effects), a clip and
// a current path. A context that meets a failure stays invalid, and every operation but the
// readers then does nothing.
#pragma once

#include <cstdint>

#include "graphics/codes.h"
#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/library.h"
#include "graphics/paint.h"
#include "graphics/path.h"
#include "graphics/raster.h"
#include "graphics/region.h"

struct QVGDashes {
    float phase;
    float* lengths;  // owned
    uint32_t count;
    int32_t references;
};

struct QVGContextState {
    QVGAffineTransform base_transform;
    QVGAffineTransform transform;
    float opacity;
    QVGBlendMode blend_mode;
    float flatness;
    bool antialias;
    QVGPaintRef fill_paint;
    float fill_opacity;
    QVGFillRule fill_rule;
    QVGPaintStyle fill_paint_style;
    QVGPaintRef stroke_paint;
    float stroke_opacity;
    float stroke_width;
    QVGJoinStyle join_style;
    QVGCapStyle cap_style;
    float miter_limit;
    QVGDashes* dashes;
    QVGPaintStyle stroke_paint_style;
    bool is_layer_base;
    QVGContextState* previous;
};

struct QVGGlowEffect {
    QVGColor color;
    QVGBlendMode blend_mode;
    float size;
    float spread;
    bool source_is_edge;
};

struct QVGShadowEffect {
    QVGColor color;
    QVGBlendMode blend_mode;
    float size;
    float spread;
    float x_offset;
    float y_offset;
    bool knockout;
};

struct QVGLayerEffects {
    QVGColor color_overlay_color;
    QVGBlendMode color_overlay_blend_mode;
    QVGGlowEffect inner_glow;
    QVGShadowEffect inner_shadow;
    QVGGlowEffect outer_glow;  // source is edge is not read
    QVGShadowEffect drop_shadow;
    bool has_color_overlay;
    bool has_inner_glow;
    bool has_inner_shadow;
    bool has_outer_glow;
    bool has_drop_shadow;
    bool source_hidden;
};

extern "C" {

// A new buffer cleared to 0, premultiplied with the alpha flag, opaque without.
[[nodiscard]] bool QVGContextCreate(uint32_t width, uint32_t height, bool alpha,
                                    QVGContextRef& r_context);
// The caller's 32-bit pixels in place; they stay alive while the context lives.
[[nodiscard]] bool QVGContextCreateWithPixels(uint32_t width, uint32_t height, uint32_t stride,
                                              void* pixels, bool alpha, QVGContextRef& r_context);
// The raster's pixels in place; an unpremultiplied raster through a premultiplied copy.
[[nodiscard]] bool QVGContextCreateWithRaster(const QVGRaster& raster, QVGContextRef& r_context);
QVGContextRef QVGContextRetain(QVGContextRef context);
void QVGContextRelease(QVGContextRef context);
[[nodiscard]] bool QVGContextIsValid(QVGContextRef context);
[[nodiscard]] bool QVGContextIsOpaque(QVGContextRef context);
// The base layer's pixels and size.
void* QVGContextGetPixels(QVGContextRef context);
uint32_t QVGContextGetWidth(QVGContextRef context);
uint32_t QVGContextGetHeight(QVGContextRef context);

void QVGContextSave(QVGContextRef context);
void QVGContextRestore(QVGContextRef context);
void QVGContextSetFlatness(QVGContextRef context, float flatness);
void QVGContextSetShouldAntialias(QVGContextRef context, bool antialias);
void QVGContextSetOpacity(QVGContextRef context, float opacity);
void QVGContextSetBlendMode(QVGContextRef context, QVGBlendMode mode);
void QVGContextSetFillRule(QVGContextRef context, QVGFillRule rule);
void QVGContextSetFillPaintStyle(QVGContextRef context, QVGPaintStyle style);
void QVGContextSetFillOpacity(QVGContextRef context, float opacity);
void QVGContextSetStrokeOpacity(QVGContextRef context, float opacity);
void QVGContextSetStrokeWidth(QVGContextRef context, float width);
void QVGContextSetStrokeMiterLimit(QVGContextRef context, float limit);
void QVGContextSetStrokeJoinStyle(QVGContextRef context, QVGJoinStyle style);
void QVGContextSetStrokeCapStyle(QVGContextRef context, QVGCapStyle style);
void QVGContextSetStrokePaintStyle(QVGContextRef context, QVGPaintStyle style);
// Retain the new paint and release the old one.
void QVGContextSetFillPaint(QVGContextRef context, QVGPaintRef paint);
void QVGContextSetStrokePaint(QVGContextRef context, QVGPaintRef paint);
void QVGContextSetFillNone(QVGContextRef context);
void QVGContextSetStrokeNone(QVGContextRef context);
void QVGContextSetFillRGBAColor(QVGContextRef context, float red, float green, float blue,
                                float alpha);
void QVGContextSetStrokeRGBAColor(QVGContextRef context, float red, float green, float blue,
                                  float alpha);
void QVGContextSetFillPattern(QVGContextRef context, QVGImageRef image,
                              QVGAffineTransform transform, QVGImageFilter filter);
void QVGContextSetStrokePattern(QVGContextRef context, QVGImageRef image,
                                QVGAffineTransform transform, QVGImageFilter filter);
void QVGContextSetFillGradient(QVGContextRef context, QVGGradientKind kind, const float* offsets,
                               const QVGColor* colors, uint32_t count, bool mirror, bool wrap,
                               int32_t repeats, QVGAffineTransform transform, int32_t filter);
void QVGContextSetStrokeGradient(QVGContextRef context, QVGGradientKind kind, const float* offsets,
                                 const QVGColor* colors, uint32_t count, bool mirror, bool wrap,
                                 int32_t repeats, QVGAffineTransform transform, int32_t filter);
void QVGContextSetStrokeDashes(QVGContextRef context, float phase, const float* lengths,
                               uint32_t count);
void QVGContextSetStrokeDashPhase(QVGContextRef context, float phase);
void QVGContextSetStrokeDashLengths(QVGContextRef context, const float* lengths, uint32_t count);

void QVGContextSetTransform(QVGContextRef context, QVGAffineTransform transform);
void QVGContextConcatCTM(QVGContextRef context, QVGAffineTransform transform);
void QVGContextRotateCTM(QVGContextRef context, float angle);
void QVGContextTranslateCTM(QVGContextRef context, float dx, float dy);
void QVGContextScaleCTM(QVGContextRef context, float sx, float sy);
void QVGContextResetCTM(QVGContextRef context);
// The whole transform to the current layer's pixels; no validity test.
QVGAffineTransform QVGContextGetDeviceTransform(QVGContextRef context);

void QVGContextClipToRect(QVGContextRef context, QVGRectangle rectangle);
void QVGContextSetClipToRect(QVGContextRef context, QVGRectangle rectangle);
void QVGContextClipToPath(QVGContextRef context, QVGPathRef path);
void QVGContextClipToRegion(QVGContextRef context, QVGRegionRef region);
// The device clip bounds in user space; no validity test.
QVGRectangle QVGContextGetClipBounds(QVGContextRef context);

void QVGContextBegin(QVGContextRef context, bool force);
void QVGContextBeginWithEffects(QVGContextRef context, QVGRectangle shape,
                                const QVGLayerEffects& effects);
void QVGContextEnd(QVGContextRef context);

void QVGContextBeginPath(QVGContextRef context);
void QVGContextAddRectangle(QVGContextRef context, QVGRectangle rectangle);
void QVGContextAddRoundedRectangle(QVGContextRef context, QVGRectangle rectangle, QVGSize radii);
void QVGContextAddEllipse(QVGContextRef context, QVGPoint centre, QVGSize radii, float rotation);
void QVGContextAddArc(QVGContextRef context, QVGPoint centre, QVGSize radii, float rotation,
                      float start, float end);
void QVGContextAddLine(QVGContextRef context, QVGPoint from, QVGPoint to);
void QVGContextAddPolygon(QVGContextRef context, const QVGPoint* points, uint32_t count);
void QVGContextAddPolyline(QVGContextRef context, const QVGPoint* points, uint32_t count);
void QVGContextAddDot(QVGContextRef context, QVGPoint point);
void QVGContextAddPath(QVGContextRef context, QVGPathRef path);
void QVGContextMoveTo(QVGContextRef context, QVGPoint point);
void QVGContextLineTo(QVGContextRef context, QVGPoint point);
void QVGContextQuadraticTo(QVGContextRef context, QVGPoint control, QVGPoint end);
void QVGContextCubicTo(QVGContextRef context, QVGPoint control_1, QVGPoint control_2, QVGPoint end);
void QVGContextEllipticArcTo(QVGContextRef context, QVGSize radii, float rotation, bool large_arc,
                             bool sweep, QVGPoint end);
void QVGContextCloseSubpath(QVGContextRef context);
void QVGContextCopyPath(QVGContextRef context, QVGPathRef& r_path);

void QVGContextFill(QVGContextRef context);
void QVGContextStroke(QVGContextRef context);
void QVGContextFillAndStroke(QVGContextRef context);

void QVGContextDrawImage(QVGContextRef context, QVGImageRef image, QVGRectangle destination,
                         QVGImageFilter filter);
void QVGContextDrawRectOfImage(QVGContextRef context, QVGImageRef image, QVGRectangle source,
                               QVGRectangle destination, QVGImageFilter filter);
void QVGContextDrawPixels(QVGContextRef context, const QVGRaster& raster, QVGRectangle destination,
                          QVGImageFilter filter);
// An image sharing the current layer's pixels.
[[nodiscard]] bool QVGContextCreateImage(QVGContextRef context, QVGImageRef& r_image);

}  // extern "C"

// The current state, for readers of its attributes; none for a missing context.
const QVGContextState* QVGContextGetState(QVGContextRef context);
