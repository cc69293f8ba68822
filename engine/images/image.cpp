#include "engine/images/image.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/platform/display.h"
#include "foundation/data.h"

extern "C" {

bool QVImageBitmapEncodePNGData(const QVImageBitmap* bitmap, QVDataRef& r_data) {
    return QVImageBitmapEncodePNG(bitmap, true, r_data);
}

bool QVImageBitmapEncodePNG(const QVImageBitmap* bitmap, bool premultiplied, QVDataRef& r_data) {
    if (bitmap == nullptr) return false;
    // PNG holds unpremultiplied pixels.
    size_t count = size_t{bitmap->width} * bitmap->height;
    void* block = nullptr;
    if (!QVMemoryAllocate(count * 4, block)) return false;
    uint32_t* pixels = static_cast<uint32_t*>(block);
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(bitmap->data) + size_t{y} * bitmap->stride);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            uint32_t p = row[x], a = p >> 24;
            if (premultiplied && a != 0 && a != 255) {
                auto un = [a](uint32_t c) {
                    return (c * 255 + a / 2) / a > 255 ? 255u : (c * 255 + a / 2) / a;
                };
                p = a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
            }
            pixels[size_t{y} * bitmap->width + x] = p;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = bitmap->width;
    image.height = bitmap->height;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    bool made = png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr) &&
                size <= UINT32_MAX;
    void* encoded = nullptr;
    made = made && QVMemoryAllocate(size, encoded);
    made = made && png_image_write_to_memory(&image, encoded, &size, 0, pixels, 0, nullptr);
    made = made && QVDataCreateWithBytes(encoded, static_cast<uint32_t>(size), r_data);
    QVMemoryDeallocate(encoded);
    QVMemoryDeallocate(block);
    return made;
}

QVWindowShape* QVWindowShapeCreate(QVDisplay& display, const QVImageBitmap* bitmap) {
    uint32_t width = bitmap->width, height = bitmap->height;
    if (width == 0 || height == 0) return nullptr;
    // The pixels decide, whatever the flags say of them.
    bool transparent = false, partial = false;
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
                std::memset(out + width, 0, shape->stride - width);
            }
        }
    } else {
        shape->flags = kQVWindowShapeIsRegion;
        QVGRaster raster;
        QVImageBitmapGetRaster(bitmap, true, raster);
        shape->region = display.CreateRegionFromImage(raster);
        shape->display = &display;
        made = shape->region != nullptr;
    }
    if (!made) {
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
    shape->~QVWindowShape();
    QVMemoryDelete(shape);
}

void QVTileCacheSoftwareCompositorDestroy(void* context) {
    auto* compositor = static_cast<QVTileCacheSoftwareCompositorContext*>(context);
    if (compositor == nullptr) return;
    QVMemoryDeallocate(compositor->solid_row);
    QVMemoryDelete(compositor);
}

}  // extern "C"
