/*
 * Turns bitmaps into PNG data and window shapes, and frees the shapes and the software
 * compositor's record. PNG encoding works on a private copy, so the caller's pixels stay as they
 * were. A shape is chosen by scanning the alpha bytes: a partial one leads to a byte mask,
 * otherwise a wholly transparent one leads to a display region. A half-made shape goes through the
 * same destroy function as a finished one.
 */
#include "engine/images/image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/images/codecs/png_codec.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "foundation/data.h"

extern "C" {

bool QVImageBitmapEncodePNGData(const QVImageBitmap* bitmap, QVDataRef& r_data) {
    return QVImageBitmapEncodePNG(bitmap, true, r_data);
}

bool QVImageBitmapEncodePNG(const QVImageBitmap* bitmap, bool premultiplied, QVDataRef& r_data) {
    if (bitmap == nullptr) return false;
    // PNG holds straight pixels; the copy's flags are rescanned, since they choose between RGB,
    // RGBA and a palette.
    QVImageBitmap* straight = nullptr;
    if (!QVImageBitmapCopy(bitmap, straight)) return false;
    if (premultiplied) {
        for (uint32_t y = 0; y < straight->height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(straight->data) +
                                                        size_t{y} * straight->stride);
            for (uint32_t x = 0; x < straight->width; ++x) {
                uint32_t p = row[x], a = p >> 24;
                // Opaque pixels are the same in both forms, and alpha 0 would divide by zero
                // below.
                if (a == 0 || a == 255) continue;
                auto un = [a](uint32_t c) { return std::min((c * 255 + a / 2) / a, 255u); };
                row[x] =
                    a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
            }
        }
    }
    QVImageBitmapCheckTransparency(straight);
    QVMemoryIOHandle stream;
    uint32_t written = 0;
    void* bytes = nullptr;
    uint64_t length = 0;
    // The buffer is taken from the stream only after a successful export, and its length must
    // match the count the exporter reported.
    bool made = QVImageBitmapExportPNG(straight, nullptr, &stream, written) &&
                stream.TakeBuffer(bytes, length) && length == written;
    QVImageBitmapDestroy(straight);
    // The data owns the buffer only once this call succeeds; on the other paths it is still ours
    // to free.
    if (made && QVDataCreateWithBytesAndRelease(bytes, written, r_data)) return true;
    QVMemoryDeallocate(bytes);
    return false;
}

QVWindowShape* QVWindowShapeCreate(QVDisplay& display, const QVImageBitmap* bitmap) {
    uint32_t width = bitmap->width, height = bitmap->height;
    if (width == 0 || height == 0) return nullptr;
    // The pixels decide, whatever the flags say of them.
    bool transparent = false, partial = false;
    // One partial pixel settles the kind of shape, so both loops stop there. A merely transparent
    // pixel does not, since a partial one may follow.
    for (uint32_t y = 0; y < height && !partial; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(bitmap->data) + size_t{y} * bitmap->stride);
        for (uint32_t x = 0; x < width && !partial; ++x) {
            uint32_t alpha = row[x] >> 24;
            transparent = transparent || alpha != 255;
            partial = alpha != 0 && alpha != 255;
        }
    }
    void* block = nullptr;
    if (!transparent || !QVMemoryNew(sizeof(QVWindowShape), block)) return nullptr;
    QVWindowShape* shape = new (block) QVWindowShape;
    shape->width = width;
    shape->height = height;
    bool made;
    if (partial) {
        // Width 5 gives a stride of 8. A width whose rounding would wrap gives 0, which the next
        // test takes as failure.
        shape->stride = width <= UINT32_MAX - 3 ? (width + 3) & ~3u : 0;
        void* mask = nullptr;
        made = shape->stride != 0 && uint64_t{shape->stride} * height <= SIZE_MAX &&
               QVMemoryAllocate(size_t{shape->stride} * height, mask);
        if (made) {
            shape->mask = static_cast<uint8_t*>(mask);
            for (uint32_t y = 0; y < height; ++y) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(
                    reinterpret_cast<const uint8_t*>(bitmap->data) + size_t{y} * bitmap->stride);
                uint8_t* out = shape->mask + size_t{y} * shape->stride;
                for (uint32_t x = 0; x < width; ++x)
                    out[x] = uint8_t(row[x] >> 24);
                // The allocation is not cleared, so the bytes between the width and the stride are
                // zeroed here.
                std::memset(out + width, 0, shape->stride - width);
            }
        }
    } else {
        shape->flags = kQVWindowShapeIsRegion;
        QVGRaster raster;
        QVImageBitmapGetRaster(bitmap, true, raster);
        shape->region = display.CreateRegionFromImage(raster);
        // Kept because the region has to be given back to the display that created it.
        shape->display = &display;
        made = shape->region != nullptr;
    }
    if (!made) {
        // The fields' initial nulls let this tell which parts were made.
        QVWindowShapeDestroy(shape);
        return nullptr;
    }
    return shape;
}

void QVWindowShapeDestroy(QVWindowShape* shape) {
    if (shape == nullptr) return;
    QVMemoryDeallocate(shape->mask);
    if (shape->region != nullptr && shape->display != nullptr)
        shape->display->DestroyRegion(shape->region);
    // The shape was built by placement new, so its destructor is run by hand before the block is
    // released.
    shape->~QVWindowShape();
    QVMemoryDelete(shape);
}

void QVTileCacheSoftwareCompositorDestroy(void* context) {
    auto* compositor = static_cast<QVTileCacheSoftwareCompositorContext*>(context);
    if (compositor == nullptr) return;
    // The row is reached through the record, so it goes first.
    QVMemoryDeallocate(compositor->solid_row);
    QVMemoryDelete(compositor);
}

}  // extern "C"
