// GDI regions beside the graphics library's: conversions both ways, a window's shape, a device
// context's clip, and the region of an image's opaque pixels.
#pragma once

#include <windows.h>

#include "engine/platform/geometry.h"
#include "graphics/raster.h"
#include "graphics/region.h"

typedef bool (*QVWinRegionRectCallback)(void* context, const QVRectangle& rectangle);

[[nodiscard]] bool QVWinRegionCreateEmpty(HRGN& r_region);
void QVWinRegionDestroy(HRGN region);
[[nodiscard]] bool QVWinRegionOffset(HRGN region, int32_t dx, int32_t dy);
[[nodiscard]] bool QVWinRegionAddRect(HRGN region, const QVRectangle& rectangle);
// Each rectangle until the callback answers false (the last answer; true for none); false
// when the region's data cannot be read.
[[nodiscard]] bool QVWinRegionForEachRect(HRGN region, QVWinRegionRectCallback callback,
                                          void* context);
[[nodiscard]] bool QVWinRegionToGraphicsRegion(HRGN region, QVGRegionRef& r_region);
// Coordinates clamped to the 16-bit ranges.
[[nodiscard]] bool QVGraphicsRegionToWinRegion(QVGRegionRef region, HRGN& r_region);
// The window owns the region afterwards.
[[nodiscard]] bool QVWinSetWindowShape(HRGN region, HWND window);
// The region through the context's logical-to-device mapping as its clip; none clears it.
[[nodiscard]] bool QVWinSelectClipRegion(QVGRegionRef region, HDC context);
// The runs of pixels whose alpha is not 0, one pixel high, combined every 2000 rectangles;
// none for no pixels or when memory runs out.
HRGN QVWinCreateRegionFromImage(const QVGRaster& image);
