// Fill patterns.
#include "engine/images/pattern.h"

#include <new>

#include "engine/images/image_rep.h"

namespace {

QVPattern* NewPattern() {
    return new (std::nothrow) QVPattern{nullptr, {}, 0, nullptr, nullptr, {}, 0, 0, 1};
}

}  // namespace

extern "C" {

bool QVPatternCreateWithRaster(const QVGRaster& raster, float scale, int32_t filter,
                               QVPatternRef& r_pattern) {
    QVPattern* pattern = NewPattern();
    if (pattern == nullptr) return false;
    QVGImageRef image = nullptr;
    if (!QVGImageCreateWithRaster(raster, image)) {
        delete pattern;
        return false;
    }
    pattern->image = QVGImageRetain(image);
    QVGImageRelease(image);
    pattern->transform = QVGAffineTransformMakeScale(scale, scale);
    pattern->filter = filter;
    r_pattern = pattern;
    return true;
}

bool QVPatternCreateWithImageRep(QVImageRep* rep, const QVGAffineTransform& transform,
                                 int32_t filter, QVPatternRef& r_pattern) {
    QVPattern* pattern = NewPattern();
    if (pattern == nullptr) return false;
    pattern->image_rep = rep != nullptr ? rep->Retain() : nullptr;
    pattern->transform = transform;
    pattern->filter = filter;
    r_pattern = pattern;
    return true;
}

QVPatternRef QVPatternRetain(QVPatternRef pattern) {
    if (pattern != nullptr) pattern->references += 1;
    return pattern;
}

void QVPatternRelease(QVPatternRef pattern) {
    if (pattern == nullptr || --pattern->references > 0) return;
    QVGImageRelease(pattern->image);
    QVGImageRelease(pattern->cached_image);
    if (pattern->image_rep != nullptr) pattern->image_rep->Release();
    delete pattern;
}

}  // extern "C"
