// Image representations: where an image's pixels come from (encoded data decoded on demand, raw
// pixels in one of four byte orders, or a compiled vector drawing), locked as engine bitmaps or
// graphics images for drawing, and rendered into drawing contexts.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "foundation/value.h"
#include "graphics/context.h"

// A frame locked for drawing at a scale.
struct QVGImageFrame {
    QVGImageRef image;
    float x_scale;
    float y_scale;
};

class QVImageRep {
public:
    virtual ~QVImageRep();
    QVImageRep* Retain();
    void Release();

    // The pixel size; false when it cannot tell.
    [[nodiscard]] virtual bool GetGeometry(uint32_t& r_width, uint32_t& r_height) = 0;
    [[nodiscard]] virtual bool LockBitmap(uint32_t frame, float density, QVImageBitmap*& r_bitmap);
    virtual void UnlockBitmap(uint32_t frame, QVImageBitmap* bitmap);
    [[nodiscard]] virtual bool LockFrame(uint32_t frame, float scale, QVGImageFrame& r_frame);
    virtual void UnlockFrame(uint32_t frame, QVGImageFrame& x_frame);
    // The dots per inch the data gives; false when it gives none.
    [[nodiscard]] virtual bool GetDensity(float&) { return false; }

protected:
    // The frames, made on the first lock; false when they cannot be made.
    [[nodiscard]] virtual bool LoadFrames() { return false; }
    QVImageFrame* m_frames = nullptr;
    uint32_t m_frame_count = 0;

private:
    int32_t m_references = 1;
};
typedef QVImageRep* QVImageRepRef;
class QVObject;

extern "C" {

// 'X', 'J', 'D' first: a compiled vector drawing; any other data: encoded image data.
[[nodiscard]] bool QVImageRepCreateWithData(QVDataRef data, QVImageRepRef& r_rep);
// Raw pixels by byte order in memory: 0 blue, green, red, alpha; 1 red, green, blue, alpha; 2
// alpha, blue, green, red; 3 alpha, red, green, blue; any other format transparent black.
// Pixels beyond the data are 0x01000000. Widths or heights of 0 or below, and sizes whose bytes
// overflow, are refused.
[[nodiscard]] bool QVImageRepCreateWithPixels(QVDataRef data, int32_t width, int32_t height,
                                              int32_t format, bool premultiplied,
                                              QVImageRepRef& r_rep);
// The image file at the path: an absolute path as it stands; a relative one in the folder of the
// stack's file when such a file exists, else from the current folder. The file is read at the
// first lock.
[[nodiscard]] bool QVImageRepCreateWithStackPath(QVStringRef path, QVObject* stack,
                                                 QVImageRepRef& r_rep);
// The image file at the path in the application's resources folder; false when there is none.
[[nodiscard]] bool QVImageRepCreateWithResourcePath(QVStringRef path, QVImageRepRef& r_rep);
void QVImageRepRelease(QVImageRepRef rep);
[[nodiscard]] bool QVImageRepGetGeometry(QVImageRepRef rep, uint32_t& r_width, uint32_t& r_height);
// The density the data gives, else 72.
[[nodiscard]] bool QVImageRepGetDensity(QVImageRepRef rep, float& r_density);
// A new array with the key "density" when the data gives one.
[[nodiscard]] bool QVImageRepGetMetadataArray(QVImageRepRef rep, QVArrayRef& r_array);
[[nodiscard]] bool QVImageRepLockBitmap(QVImageRepRef rep, uint32_t frame, float density,
                                        QVImageBitmap*& r_bitmap);
void QVImageRepUnlockBitmap(QVImageRepRef rep, uint32_t frame, QVImageBitmap* bitmap);
// Draws the source rectangle of the frame into the destination.
[[nodiscard]] bool QVImageRepRender(QVImageRepRef rep, QVGContextRef context, uint32_t frame,
                                    QVGRectangle source, QVGRectangle destination,
                                    QVGImageFilter filter, QVGPaintRef paint);

}  // extern "C"
