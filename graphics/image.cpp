/*
 * Wraps a cairo image surface in a reference-counted object and hands its pixels back as a raster.
 * The three raster constructors differ only in the pixel mode they give Create, which gets a
 * surface made and then goes through QVGImageCreateWithBitmap. Readers test QVGImageIsValid first,
 * so a null image answers false, 0 or null. QVGImageGetRaster is the shared way to the pixels for
 * both the transparency test and the single-pixel read.
 */
#include "graphics/image.h"

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/value.h"
#include "graphics/backend.h"

struct QVGImage {
    cairo_surface_t* bitmap;
    bool valid;
    std::atomic<int32_t> references;
};

namespace {

bool Create(const QVGRaster& raster, QVGPixelMode mode, QVGImageRef& r_image) {
    cairo_surface_t* bitmap = nullptr;
    if (!QVGRasterToBitmap(raster, mode, bitmap)) return false;
    bool made = QVGImageCreateWithBitmap(bitmap, r_image);
    // The image took its own reference, so this gives back only the one held here; it is needed
    // whether or not an image was made.
    cairo_surface_destroy(bitmap);
    return made;
}

QVGRasterFormat FormatOf(cairo_surface_t* bitmap) {
    switch (cairo_image_surface_get_format(bitmap)) {
        case CAIRO_FORMAT_RGB24:
            return kQVGRasterFormatOpaque;
        case CAIRO_FORMAT_ARGB32:
            return kQVGRasterFormatPremultiplied;
        // Any format but the two above counts as a mask, and QVGImageGetPixel then reads one byte
        // per pixel instead of four.
        default:
            return kQVGRasterFormatAlphaMask;
    }
}

}  // namespace

bool QVGImageCreateWithBitmap(cairo_surface_t* bitmap, QVGImageRef& r_image) {
    // Only image surfaces pass, because the size, stride and data calls used on the bitmap later
    // work on that type alone.
    if (bitmap == nullptr || cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(bitmap) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(QVGImage), block)) return false;
    // The image adds a reference to the surface, so the caller keeps its own and must still
    // destroy it.
    QVGImage* image = new (block) QVGImage{cairo_surface_reference(bitmap), true, 1};
    r_image = image;
    return true;
}

cairo_surface_t* QVGImageGetBitmap(QVGImageRef image) {
    return QVGImageIsValid(image) ? image->bitmap : nullptr;
}

extern "C" {

bool QVGImageCreateWithRaster(const QVGRaster& raster, QVGImageRef& r_image) {
    return Create(raster, kQVGPixelModeCopy, r_image);
}

bool QVGImageCreateWithRasterNoCopy(const QVGRaster& raster, QVGImageRef& r_image) {
    return Create(raster, kQVGPixelModeInPlace, r_image);
}

bool QVGImageCreateWithRasterAndRelease(const QVGRaster& raster, QVGImageRef& r_image) {
    return Create(raster, kQVGPixelModeAdopt, r_image);
}

QVGImageRef QVGImageRetain(QVGImageRef image) {
    // Relaxed order is enough here: the caller already holds a reference, so the count cannot
    // reach 0 meanwhile.
    if (image != nullptr) image->references.fetch_add(1, std::memory_order_relaxed);
    return image;
}

void QVGImageRelease(QVGImageRef image) {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire and release order makes other threads' earlier use of the image finish before it
    // is torn down.
    if (image == nullptr || image->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    cairo_surface_destroy(image->bitmap);
    image->~QVGImage();
    QVMemoryDelete(image);
}

bool QVGImageIsValid(QVGImageRef image) {
    return image != nullptr && image->valid;
}

uint32_t QVGImageGetWidth(QVGImageRef image) {
    return QVGImageIsValid(image)
               ? static_cast<uint32_t>(cairo_image_surface_get_width(image->bitmap))
               : 0;
}

uint32_t QVGImageGetHeight(QVGImageRef image) {
    return QVGImageIsValid(image)
               ? static_cast<uint32_t>(cairo_image_surface_get_height(image->bitmap))
               : 0;
}

bool QVGImageIsOpaque(QVGImageRef image) {
    return QVGImageIsValid(image) && FormatOf(image->bitmap) == kQVGRasterFormatOpaque;
}

bool QVGImageHasPartialTransparency(QVGImageRef image) {
    if (!QVGImageIsValid(image)) return false;
    QVGRaster raster;
    (void)QVGImageGetRaster(image, raster);  // a valid image always has one
    if (raster.format == kQVGRasterFormatOpaque) return false;
    if (raster.format == kQVGRasterFormatAlphaMask) return true;
    // Only premultiplied 32-bit pixels get this far, so each takes four bytes, and the first alpha
    // between the two extremes ends the scan.
    for (uint32_t y = 0; y < raster.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(raster.pixels) + size_t{y} * raster.stride;
        for (uint32_t x = 0; x < raster.width; ++x) {
            uint8_t alpha = row[4 * size_t{x} + 3];  // the top byte of a little-endian word
            if (alpha != 0 && alpha != 255) return true;
        }
    }
    return false;
}

bool QVGImageGetRaster(QVGImageRef image, QVGRaster& r_raster) {
    if (!QVGImageIsValid(image)) return false;
    // Drawing still pending on the surface must reach its memory before the data pointer is read
    // directly.
    cairo_surface_flush(image->bitmap);
    r_raster = {FormatOf(image->bitmap), QVGImageGetWidth(image), QVGImageGetHeight(image),
                static_cast<uint32_t>(cairo_image_surface_get_stride(image->bitmap)),
                cairo_image_surface_get_data(image->bitmap)};
    return true;
}

bool QVGImageGetPixel(QVGImageRef image, uint32_t x, uint32_t y, uint32_t& r_pixel) {
    QVGRaster raster;
    // The order matters: the raster's size is filled in only when QVGImageGetRaster succeeds.
    if (!QVGImageGetRaster(image, raster) || x >= raster.width || y >= raster.height) return false;
    const uint8_t* row = static_cast<const uint8_t*>(raster.pixels) + size_t{y} * raster.stride;
    if (raster.format == kQVGRasterFormatAlphaMask) {
        r_pixel = row[x];
    } else {
        std::memcpy(&r_pixel, row + 4 * size_t{x}, 4);
    }
    return true;
}

}  // extern "C"
