// Engine regions over the graphics library's.
#include "engine/objects/regions.h"

#include <algorithm>

extern "C" {

QVGIntegerRectangle QVRegionRectToLibrary(QVRectangle rectangle) {
    return {int32_t(rectangle.x), int32_t(rectangle.y), uint32_t(rectangle.width),
            uint32_t(rectangle.height)};
}

QVRectangle QVRegionRectFromLibrary(QVGIntegerRectangle rectangle) {
    int32_t x = std::clamp<int32_t>(rectangle.x, -32768, 32767);
    int32_t y = std::clamp<int32_t>(rectangle.y, -32768, 32767);
    return {int16_t(x), int16_t(y), uint16_t(std::min<uint32_t>(rectangle.width, 65535)),
            uint16_t(std::min<uint32_t>(rectangle.height, 65535))};
}

bool QVRegionCreate(QVRegionRef& r_region) {
    QVGRegionRef region = nullptr;
    if (!QVGRegionCreate(region)) return false;
    r_region = region;
    return true;
}

void QVRegionDelete(QVRegionRef region) {
    if (region != nullptr) QVGRegionDestroy(region);
}

bool QVRegionSetEmpty(QVRegionRef region) {
    return QVGRegionSetEmpty(region);
}

bool QVRegionSetRect(QVRegionRef region, QVRectangle rectangle) {
    return QVGRegionSetRect(region, QVRegionRectToLibrary(rectangle));
}

bool QVRegionAddRect(QVRegionRef region, QVRectangle rectangle) {
    return QVGRegionAddRect(region, QVRegionRectToLibrary(rectangle));
}

bool QVRegionCopyWithTransform(QVRegionRef region, QVGAffineTransform transform,
                               QVRegionRef& r_copy) {
    QVGRegionRef copy = nullptr;
    if (!QVGRegionCopyWithTransform(region, transform, copy)) return false;
    r_copy = copy;
    return true;
}

QVRectangle QVRegionGetBounds(QVRegionRef region) {
    return QVRegionRectFromLibrary(QVGRegionGetBounds(region));
}

}  // extern "C"
