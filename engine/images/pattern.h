// Fill patterns: the shared record a pattern slot of an open object resolves to, made from the
// raster of an image or from an image representation, and reference counted.
#pragma once

#include <cstdint>

#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/raster.h"

class QVImageRep;

struct QVPattern {
    QVImageRep* image_rep;
    QVGAffineTransform transform;
    int32_t filter;
    QVGImageRef image;
    QVGImageRef cached_image;
    QVGAffineTransform cached_transform;
    float cached_scale_x;
    float cached_scale_y;
    int32_t references;
};
typedef QVPattern* QVPatternRef;

extern "C" {

// A pattern over a copy of the raster's pixels at a uniform scale; false (the out pattern left
// alone) when memory runs out.
[[nodiscard]] bool QVPatternCreateWithRaster(const QVGRaster& raster, float scale, int32_t filter,
                                             QVPatternRef& r_pattern);
// A pattern drawing the representation through the transform; false when memory runs out.
[[nodiscard]] bool QVPatternCreateWithImageRep(QVImageRep* rep, const QVGAffineTransform& transform,
                                               int32_t filter, QVPatternRef& r_pattern);
QVPatternRef QVPatternRetain(QVPatternRef pattern);
// At the last reference the images and the representation are released and the record freed.
void QVPatternRelease(QVPatternRef pattern);

// Whether the pattern's raster image is opaque (false without a raster image or a pattern).
[[nodiscard]] bool QVPatternIsOpaque(QVPatternRef pattern);
QVImageRep* QVPatternGetSource(QVPatternRef pattern);
// The identity for none.
QVGAffineTransform QVPatternGetTransform(QVPatternRef pattern);
[[nodiscard]] bool QVPatternGetFilter(QVPatternRef pattern, int32_t& r_filter);
// The image's size mapped through the pattern's transform, each side rounded up; false for no
// pattern or when the image cannot tell its size.
[[nodiscard]] bool QVPatternGetSize(QVPatternRef pattern, uint32_t& r_width, uint32_t& r_height);
// The image to tile and its transform for drawing through the device transform: the raster
// image, else the source's first frame at the density the device needs; a rotated or skewed
// pattern is rendered once per frame scale into a cached image. The image carries one reference
// for the caller, given back with QVPatternUnlockImage.
[[nodiscard]] bool QVPatternLockImage(QVPatternRef pattern, const QVGAffineTransform& device,
                                      QVGImageRef& r_image, QVGAffineTransform& r_transform);
void QVPatternUnlockImage(QVPatternRef pattern, QVGImageRef image);

}  // extern "C"
