// What the graphics library's own code shares about its raster back end, cairo: the codes as
// cairo's, and rasters as cairo image surfaces. Callers outside the library never see these.
#pragma once

#include <cairo.h>

#include "graphics/codes.h"
#include "graphics/geometry.h"
#include "graphics/raster.h"

// How QVGRasterToBitmap holds the raster's pixels.
enum QVGPixelMode : int32_t {
    kQVGPixelModeInPlace = 0,  // the caller keeps the pixels alive
    kQVGPixelModeAdopt = 1,    // freed (QVMemoryDeallocate) when the surface goes
    kQVGPixelModeCopy = 2,
};

extern "C" {

cairo_operator_t QVGBlendModeToRasterMode(QVGBlendMode mode);

// A cairo image surface over the raster: RGB24 for format 0, ARGB32 (premultiplied) for 1 and
// 2, A8 for any other format. Unpremultiplied pixels are premultiplied into new pixels (in
// place when adopted); masks whose row bytes are not a multiple of 4 are copied, since cairo's
// strides are. Pixels the surface owns are freed with it. False when memory runs out or cairo
// refuses the size; an adopted buffer is freed then too.
[[nodiscard]] bool QVGRasterToBitmap(const QVGRaster& raster, QVGPixelMode mode,
                                     cairo_surface_t*& r_bitmap);

}  // extern "C"

cairo_fill_rule_t QVGFillRuleToRaster(QVGFillRule rule);
cairo_line_join_t QVGJoinStyleToRaster(QVGJoinStyle join);
cairo_line_cap_t QVGCapStyleToRaster(QVGCapStyle cap);
cairo_filter_t QVGImageFilterToRaster(QVGImageFilter filter);
[[nodiscard]] bool QVGPaintStyleIsStippled(QVGPaintStyle style);

// A path as it is drawn: conics as the cubics that match them. The walk of QVGPathIterate
// without its stop at conics, and the path as cairo's current path.
struct QVGPath;
[[nodiscard]] bool QVGPathIterateAsCubics(QVGPath* path,
                                          bool (*callback)(void* context, uint32_t instruction,
                                                           const QVGPoint* points,
                                                           uint32_t point_count),
                                          void* context);
void QVGPathAddToRaster(QVGPath* path, cairo_t* cr);
void QVGPathSetFillRule(QVGPath* path, QVGFillRule rule);
QVGFillRule QVGPathGetFillRule(QVGPath* path);

// An image sharing a cairo image surface's pixels (one more reference to the surface).
struct QVGImage;
[[nodiscard]] bool QVGImageCreateWithBitmap(cairo_surface_t* bitmap, QVGImage*& r_image);
// The image's surface (not a new reference), or none.
cairo_surface_t* QVGImageGetBitmap(QVGImage* image);

// Where a paint is about to draw (user space to the pixels of the surface drawn into, and the
// pixels the drawing may touch), and the source pattern in user space that Apply leaves for
// the caller to destroy.
struct QVGRasterPaint {
    QVGAffineTransform device;
    QVGIntegerRectangle area;
    cairo_pattern_t* pattern;
};

// The generalized gradient shaded over `area` of the device into a new premultiplied surface.
class QVGGeneralizedGradientPaint;
[[nodiscard]] bool QVGGradientShadeBitmap(const QVGGeneralizedGradientPaint& paint,
                                          QVGAffineTransform device, QVGIntegerRectangle area,
                                          cairo_surface_t*& r_bitmap);
// cairo's matrix of a transform, and whether it can be handed to cairo (finite, invertible).
cairo_matrix_t QVGTransformToRaster(QVGAffineTransform transform);
[[nodiscard]] bool QVGTransformIsDrawable(QVGAffineTransform transform);

// Fills glyphs of a face at a size (positions in user space) with the context's fill paint, its
// opacity and style; nothing without a fill paint.
struct QVGContext;
void QVGContextFillGlyphs(QVGContext* context, cairo_font_face_t* face, double size,
                          const cairo_glyph_t* glyphs, int count);
