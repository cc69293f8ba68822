// The pixel work of the paint tools: stroke masks filled by stamps, masks laid onto a
// premultiplied bitmap with a colour or cleared through, and the bucket's flood fill.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "engine/platform/geometry.h"
#include "graphics/raster.h"

// One byte of coverage a pixel, rows of width bytes.
struct QVPaintMask {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t* bytes = nullptr;
};

// The image a brush, eraser or spray stamps with: its pixels (premultiplied, only the alpha
// counts) and its hot spot, 1-based.
struct QVPaintStamp {
    QVGRaster raster;
    int32_t hot_x;
    int32_t hot_y;
};

extern "C" {

// Cleared; false when memory runs out.
[[nodiscard]] bool QVPaintMaskCreate(uint32_t width, uint32_t height, QVPaintMask& r_mask);
void QVPaintMaskDestroy(QVPaintMask& x_mask);

// The stamp laid into the mask with its hot spot on the pixel (x, y), coverage added as source
// over adds alpha; what falls outside the mask is cut off.
void QVPaintStampIntoMask(QVPaintMask& x_mask, const QVPaintStamp& stamp, int32_t x, int32_t y);

// Stamps from one point to the other, one a step along the longer axis, always from the left
// end so that a line stamps the same pixels whichever way it was drawn. The area the stamps may
// have touched comes back, clipped to the mask (empty when nothing of it lies there).
QVRectangle QVPaintStampLine(QVPaintMask& x_mask, const QVPaintStamp& stamp, int32_t x1, int32_t y1,
                             int32_t x2, int32_t y2);

// The mask over the area of the premultiplied bitmap: erasing clears the pixels in proportion
// to the coverage; otherwise the premultiplied colour goes over them in that proportion. The
// transparency flags can only be raised here; QVImageBitmapCheckTransparency settles them.
void QVPaintApplyMask(QVImageBitmap* x_bitmap, const QVPaintMask& mask, const QVRectangle& area,
                      bool erase, uint32_t color);
// The same with the premultiplied pixels of a pattern tiled from the bitmap's corner in place of
// the colour.
void QVPaintApplyMaskWithPattern(QVImageBitmap* x_bitmap, const QVPaintMask& mask,
                                 const QVRectangle& area, const QVGRaster& pattern);

// Marks 255 in the mask (the bitmap's size, cleared) every pixel reached from (x, y) through
// horizontal and vertical neighbours of exactly the seed's value. False, the mask then to be
// thrown away, when memory for the pending runs runs out or the seed lies outside.
[[nodiscard]] bool QVPaintFloodFill(const QVImageBitmap* bitmap, uint32_t x, uint32_t y,
                                    QVPaintMask& x_mask);

}  // extern "C"
