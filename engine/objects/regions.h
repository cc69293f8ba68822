// The engine's regions: the graphics library's regions taken and given as the engine's 16-bit
// rectangles. Stack windows keep their pending update areas in them.
#pragma once

#include "engine/platform/geometry.h"
#include "graphics/geometry.h"
#include "graphics/region.h"

typedef QVGRegionRef QVRegionRef;

extern "C" {

// Left and top sign-extended, width and height zero-extended: never a negative extent.
QVGIntegerRectangle QVRegionRectToLibrary(QVRectangle rectangle);
// Left and top clamped to -32768..32767, width and height to 0..65535.
QVRectangle QVRegionRectFromLibrary(QVGIntegerRectangle rectangle);

// A failed creation leaves no region.
[[nodiscard]] bool QVRegionCreate(QVRegionRef& r_region);
// Nothing for none.
void QVRegionDelete(QVRegionRef region);
[[nodiscard]] bool QVRegionSetEmpty(QVRegionRef region);
[[nodiscard]] bool QVRegionSetRect(QVRegionRef region, QVRectangle rectangle);
// An empty rectangle leaves the region as it is.
[[nodiscard]] bool QVRegionAddRect(QVRegionRef region, QVRectangle rectangle);
// A new region: the region mapped through the transform.
[[nodiscard]] bool QVRegionCopyWithTransform(QVRegionRef region, QVGAffineTransform transform,
                                             QVRegionRef& r_copy);
// The bounds of the region as an engine rectangle.
QVRectangle QVRegionGetBounds(QVRegionRef region);

}  // extern "C"
