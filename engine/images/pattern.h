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
bool QVPatternCreateWithRaster(const QVGRaster& raster, float scale, int32_t filter,
                               QVPatternRef& r_pattern);
// A pattern drawing the representation through the transform; false when memory runs out.
bool QVPatternCreateWithImageRep(QVImageRep* rep, const QVGAffineTransform& transform,
                                 int32_t filter, QVPatternRef& r_pattern);
QVPatternRef QVPatternRetain(QVPatternRef pattern);
// At the last reference the images and the representation are released and the record freed.
void QVPatternRelease(QVPatternRef pattern);

}  // extern "C"
