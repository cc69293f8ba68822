// Engine rectangles through float transforms, covered by whole units.
#include <algorithm>

#include "engine/objects/object.h"

namespace {

QVRectangle CoverCorners(const QVGPoint* corners, int count) {
    float left = corners[0].x, right = corners[0].x;
    float top = corners[0].y, bottom = corners[0].y;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, corners[i].x);
        right = std::max(right, corners[i].x);
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
    }
    return QVRectFromGRectangle({left, top, right - left, bottom - top});
}

}  // namespace

extern "C" {

QVRectangle QVRectApplyAffineTransform(QVRectangle rectangle, QVGAffineTransform transform) {
    float left = rectangle.x;
    float top = rectangle.y;
    float right = left + float(rectangle.width);
    float bottom = top + float(rectangle.height);
    const QVGPoint corners[4] = {
        QVGPointApplyAffineTransform({left, top}, transform),
        QVGPointApplyAffineTransform({right, top}, transform),
        QVGPointApplyAffineTransform({left, bottom}, transform),
        QVGPointApplyAffineTransform({right, bottom}, transform),
    };
    return CoverCorners(corners, 4);
}

QVRectangle QVRectScale(QVRectangle rectangle, float factor) {
    const QVGPoint corners[2] = {
        {float(rectangle.x) * factor, float(rectangle.y) * factor},
        {(float(rectangle.x) + float(rectangle.width)) * factor,
         (float(rectangle.y) + float(rectangle.height)) * factor},
    };
    return CoverCorners(corners, 2);
}

}  // extern "C"
