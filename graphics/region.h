// Regions: sets of whole pixels (unions of integer rectangles), kept in bands from top to
// bottom and left to right within a band. Every operation but create accepts a missing region
// and answers false (QVGRegionIsEmpty true, the bounds {0, 0, 0, 0}).
#pragma once

#include <cstdint>

#include "graphics/geometry.h"

struct QVGRegion;
typedef QVGRegion* QVGRegionRef;

typedef bool (*QVGRegionIterateCallback)(void* context, const QVGIntegerRectangle& rectangle);

extern "C" {

[[nodiscard]] bool QVGRegionCreate(QVGRegionRef& r_region);
void QVGRegionDestroy(QVGRegionRef region);
[[nodiscard]] bool QVGRegionIsEmpty(QVGRegionRef region);
QVGIntegerRectangle QVGRegionGetBounds(QVGRegionRef region);
[[nodiscard]] bool QVGRegionSetEmpty(QVGRegionRef region);
[[nodiscard]] bool QVGRegionSetRect(QVGRegionRef region, QVGIntegerRectangle rectangle);
[[nodiscard]] bool QVGRegionSetRegion(QVGRegionRef region, QVGRegionRef other);
[[nodiscard]] bool QVGRegionAddRect(QVGRegionRef region, QVGIntegerRectangle rectangle);
[[nodiscard]] bool QVGRegionAddRegion(QVGRegionRef region, QVGRegionRef other);
[[nodiscard]] bool QVGRegionIntersectRect(QVGRegionRef region, QVGIntegerRectangle rectangle);
[[nodiscard]] bool QVGRegionIntersectRegion(QVGRegionRef region, QVGRegionRef other);
[[nodiscard]] bool QVGRegionOffset(QVGRegionRef region, int32_t dx, int32_t dy);
// Calls back for each rectangle in band order until the callback answers false; the last
// answer is the result (true for an empty region).
[[nodiscard]] bool QVGRegionIterateRects(QVGRegionRef region, QVGRegionIterateCallback callback,
                                         void* context);
[[nodiscard]] bool QVGRegionCopy(QVGRegionRef region, QVGRegionRef& r_copy);
// Under a scale and translation each rectangle is mapped to its integer bounds; under any other
// transform the pixels whose centres fall inside the transformed outline.
[[nodiscard]] bool QVGRegionCopyWithTransform(QVGRegionRef region, QVGAffineTransform transform,
                                              QVGRegionRef& r_copy);

}  // extern "C"
