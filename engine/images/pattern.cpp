// Fill patterns.
#include "engine/images/pattern.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/images/image_bitmap.h"
#include "engine/images/image_rep.h"
#include "graphics/context.h"

namespace {

// The values follow the field order of QVPattern, so reordering the struct means changing this
// line too. The last one is the creator's reference; null when memory runs out.
QVPattern* NewPattern() {
    return new (std::nothrow) QVPattern{nullptr, {}, 0, nullptr, nullptr, {}, 0, 0, 1};
}

// The frame's image drawn through the transform into a new image just large enough to hold it.
bool RenderTransformed(QVGImageRef source, const QVGAffineTransform& transform, int32_t filter,
                       QVGImageRef& r_image) {
    QVGRectangle bounds = QVGRectangleApplyAffineTransform(
        {0, 0, float(QVGImageGetWidth(source)), float(QVGImageGetHeight(source))}, transform);
    // At least one pixel each way, so an image flattened to nothing still gets a bitmap. A 10 × 10
    // image turned by 45 degrees has bounds 14.14 wide and takes 15 pixels.
    auto width = uint32_t(std::max(1.0f, std::ceil(bounds.width)));
    auto height = uint32_t(std::max(1.0f, std::ceil(bounds.height)));
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(width, height, bitmap)) return false;
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, true, raster);
    QVGContextRef context = nullptr;
    bool made = QVGContextCreateWithRaster(raster, context);
    // Concat applies its second argument first: the image is transformed, then shifted by the
    // negated corner of its bounds.
    if (made) {
        // Moved so the transformed image starts at the bitmap's origin.
        QVGContextSetTransform(
            context, QVGAffineTransformConcat(
                         QVGAffineTransformMakeTranslation(-bounds.x, -bounds.y), transform));
        QVGContextDrawImage(
            context, source,
            {0, 0, float(QVGImageGetWidth(source)), float(QVGImageGetHeight(source))}, filter);
        // The draw call reports nothing itself, so the context is asked afterwards, before it is
        // released.
        made = QVGContextIsValid(context);
        QVGContextRelease(context);
    }
    // The bitmap goes away on the next line, so the image must hold its own pixels by then.
    made = made && QVGImageCreateWithRaster(raster, r_image);
    QVImageBitmapDestroy(bitmap);
    return made;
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
    // The pattern takes its own reference and the creation reference is dropped, leaving exactly
    // one.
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
    // Without a representation the pattern is still made, but it has no size and cannot be locked.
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
    // The null test must come first, as the count is lowered within the same condition.
    if (pattern == nullptr || --pattern->references > 0) return;
    QVGImageRelease(pattern->image);
    QVGImageRelease(pattern->cached_image);
    if (pattern->image_rep != nullptr) pattern->image_rep->Release();
    delete pattern;
}

// A pattern over a representation answers false even when its frames are opaque, so false means no
// more than not known to be opaque.
bool QVPatternIsOpaque(QVPatternRef pattern) {
    return pattern != nullptr && pattern->image != nullptr && QVGImageIsOpaque(pattern->image);
}

QVImageRep* QVPatternGetSource(QVPatternRef pattern) {
    return pattern != nullptr ? pattern->image_rep : nullptr;
}

QVGAffineTransform QVPatternGetTransform(QVPatternRef pattern) {
    return pattern != nullptr ? pattern->transform : QVGAffineTransformMakeIdentity();
}

bool QVPatternGetFilter(QVPatternRef pattern, int32_t& r_filter) {
    if (pattern == nullptr) return false;
    r_filter = pattern->filter;
    return true;
}

bool QVPatternGetSize(QVPatternRef pattern, uint32_t& r_width, uint32_t& r_height) {
    if (pattern == nullptr) return false;
    uint32_t width, height;
    if (pattern->image != nullptr) {
        width = QVGImageGetWidth(pattern->image);
        height = QVGImageGetHeight(pattern->image);
    } else if (pattern->image_rep == nullptr || !pattern->image_rep->GetGeometry(width, height)) {
        return false;
    }
    // A 10 × 10 image at scale 1.5 gives 15 × 15; turned by 45 degrees at scale 1 it gives 15 × 15
    // as well, from 14.14.
    QVGRectangle mapped =
        QVGRectangleApplyAffineTransform({0, 0, float(width), float(height)}, pattern->transform);
    r_width = uint32_t(std::ceil(mapped.width));
    r_height = uint32_t(std::ceil(mapped.height));
    return true;
}

bool QVPatternLockImage(QVPatternRef pattern, const QVGAffineTransform& device,
                        QVGImageRef& r_image, QVGAffineTransform& r_transform) {
    if (pattern == nullptr) return false;
    // A raster pattern is handed out as it is, rotation included, and the device transform plays
    // no part.
    if (pattern->image != nullptr) {
        r_image = QVGImageRetain(pattern->image);
        r_transform = pattern->transform;
        return true;
    }
    if (pattern->image_rep == nullptr) return false;
    QVGAffineTransform total = QVGAffineTransformConcat(device, pattern->transform);
    // The larger row sum of the combined matrix. A plain scale of 2 asks for density 2; the same
    // scale turned by 45 degrees asks for about 2.83.
    float density =
        std::max(std::fabs(total.a) + std::fabs(total.c), std::fabs(total.b) + std::fabs(total.d));
    QVGImageFrame frame{};
    if (!pattern->image_rep->LockImageFrame(0, density, frame)) return false;
    // Brings frame pixels back to image units: a frame with x_scale 2 is drawn at half its pixel
    // width.
    QVGAffineTransform scale = QVGAffineTransformMakeScale(1 / frame.x_scale, 1 / frame.y_scale);
    bool locked = true;
    // With scaling and translation alone the frame can be tiled directly. It gets its own
    // reference because the frame is unlocked before returning.
    if (pattern->transform.b == 0 && pattern->transform.c == 0) {
        r_image = QVGImageRetain(frame.image);
        r_transform = QVGAffineTransformConcat(pattern->transform, scale);
    } else {
        // The cache is keyed by the frame scales alone. That suffices while transform and filter
        // are set just at creation; code that changes them later must also drop the cached image.
        if (pattern->cached_image != nullptr && (pattern->cached_scale_x != frame.x_scale ||
                                                 pattern->cached_scale_y != frame.y_scale)) {
            QVGImageRelease(pattern->cached_image);
            pattern->cached_image = nullptr;
        }
        if (pattern->cached_image == nullptr) {
            // Scale to the frame, the pattern's own rotation or skew, then back to frame pixels.
            QVGAffineTransform through =
                QVGAffineTransformConcat(QVGAffineTransformInvert(scale),
                                         QVGAffineTransformConcat(pattern->transform, scale));
            QVGImageRef rendered = nullptr;
            if (RenderTransformed(frame.image, through, pattern->filter, rendered)) {
                // The creation reference passes to the pattern. If rendering fails the cache stays
                // empty, this lock fails and the next one tries again.
                pattern->cached_image = rendered;
                pattern->cached_transform = scale;
                pattern->cached_scale_x = frame.x_scale;
                pattern->cached_scale_y = frame.y_scale;
            }
        }
        locked = pattern->cached_image != nullptr;
        if (locked) {
            // Rotation or skew is already in the cached pixels, so the transform returned is the
            // frame scale alone.
            r_image = QVGImageRetain(pattern->cached_image);
            r_transform = scale;
        }
    }
    // Failure is carried in a flag rather than returned early, so a locked frame is unlocked on
    // both outcomes.
    pattern->image_rep->UnlockImageFrame(0, frame);
    return locked;
}

// A null pattern never locked an image, so there is nothing to give back. A cached image survives
// this through the pattern's own reference.
void QVPatternUnlockImage(QVPatternRef pattern, QVGImageRef image) {
    if (pattern != nullptr) QVGImageRelease(image);
}

}  // extern "C"
