// The surface of a stack window: what the window layer paints through, either a drawing context
// over an area of device pixels or, for the software compositor, the pixels themselves. A
// surface answers the locks it can give; the others fail.
#pragma once

#include <cstdint>

#include "graphics/codes.h"
#include "graphics/geometry.h"

class QVContext;
struct QVGImage;
typedef QVGImage* QVGImageRef;

// The pixels of a surface locked for a frame: 32-bit premultiplied, rows of stride bytes.
struct QVCompositorRaster {
    uint32_t width;
    uint32_t height;
    int32_t stride;
    uint8_t* pixels;
};

class QVStackSurface {
public:
    virtual ~QVStackSurface() = default;
    // A drawing context over the area; false when the surface cannot draw there now.
    [[nodiscard]] virtual bool LockGraphics(QVGIntegerRectangle, QVContext*&) { return false; }
    virtual void UnlockGraphics(QVContext*) {}
    // The pixels of the area; false when they cannot be locked. The locked rectangle says where
    // the raster lies.
    [[nodiscard]] virtual bool LockPixels(const QVGIntegerRectangle&, QVCompositorRaster&,
                                          QVGIntegerRectangle&) {
        return false;
    }
    virtual void UnlockPixels(const QVGIntegerRectangle&, const QVCompositorRaster&) {}
    // The source rectangle of the image drawn into the destination (device pixels) with the
    // opacity and blend mode, through a drawing context of the surface; false when it cannot
    // draw.
    [[nodiscard]] virtual bool CompositeImage(const QVGRectangle& destination, QVGImageRef image,
                                              const QVGRectangle& source, float opacity,
                                              QVGBlendMode mode);
};
