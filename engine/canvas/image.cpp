// Image values: one image representation each, from a file beside the current stack, the
// resources folder, data or raw pixels.
#include <cstdlib>

#include "engine/canvas/canvas_private.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/image_rep.h"
#include "engine/objects/engine_exports.h"
#include "engine/objects/object.h"
#include "engine/script/object_handle.h"

namespace {

// The payload keeps the reference and this returns it borrowed, so the result is good only while
// the image value lives.
QVImageRepRef RepOf(QVValueRef image) {
    return QVCanvasPayloadOf<QVCanvasImagePayload>(image).rep;
}

// Takes over the representation's reference; the error of the type when there is none.
void GiveRep(bool made, QVImageRepRef rep, QVTypeInfoRef error, QVValueRef* r_image) {
    if (!made || rep == nullptr) {
        QVCanvasThrowError(error);
        return;
    }
    QVValueRef image = nullptr;
    // The new value takes a reference of its own, so the one handed in is dropped below whether or
    // not the value was made. On failure r_image is left untouched.
    if (QVCanvasImageCreateWithImageRep(rep, image)) *r_image = image;
    QVImageRepRelease(rep);
}

}  // namespace

extern "C" {

// Retains the representation for the payload; DestroyImage gives that reference back. The caller
// still owns the reference it passed in.
bool QVCanvasImageCreateWithImageRep(QVImageRepRef rep, QVCanvasValueRef& r_image) {
    return QVCanvasValueMake(kQVCanvasImageTypeInfo, QVCanvasImagePayload{QVImageRepRetain(rep)},
                             r_image);
}

// Hands out a borrowed reference; a caller that outlives the image has to retain it.
QVImageRepRef QVCanvasImageGetImageRep(QVCanvasValueRef image) {
    return RepOf(image);
}

void QVCanvasImageMakeWithPath(QVStringRef path, QVCanvasValueRef* r_image) {
    // Without an object the lookup's own error stays pending.
    QVObject* object = QVEngineGetCurrentObject();
    if (object == nullptr) return;
    QVObjectHandle* handle = object->GetStackHandle();
    // The stack may end up null here, and the path lookup is then made without one.
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    QVImageRepRef rep = nullptr;
    bool made = QVImageRepCreateWithStackPath(path, stack, rep);
    // Released only after the lookup, because the stack object was reached through this handle.
    if (handle != nullptr) handle->Release();
    GiveRep(made, rep, kQVCanvasImageRepReferencedErrorTypeInfo, r_image);
}

void QVCanvasImageMakeWithResourceFile(QVStringRef path, QVCanvasValueRef* r_image) {
    QVImageRepRef rep = nullptr;
    bool made = QVImageRepCreateWithResourcePath(path, rep);
    GiveRep(made, rep, kQVCanvasImageRepReferencedErrorTypeInfo, r_image);
}

void QVCanvasImageMakeWithData(QVDataRef data, QVCanvasValueRef* r_image) {
    QVImageRepRef rep = nullptr;
    bool made = QVImageRepCreateWithData(data, rep);
    GiveRep(made, rep, kQVCanvasImageRepDataErrorTypeInfo, r_image);
}

void QVCanvasImageMakeWithPixelsInFormat(int32_t width, int32_t height, QVDataRef pixels,
                                         int32_t format, QVCanvasValueRef* r_image) {
    QVImageRepRef rep = nullptr;
    // The representation refuses sizes of 0 or below and byte counts that overflow.
    bool made = QVImageRepCreateWithPixels(pixels, width, height, format, false, rep);
    GiveRep(made, rep, kQVCanvasImageRepPixelsErrorTypeInfo, r_image);
}

void QVCanvasImageMakeWithPixels(int32_t width, int32_t height, QVDataRef pixels,
                                 QVCanvasValueRef* r_image) {
    // Uses the same format code as the size-list variant below, so both read the pixel data alike.
    QVCanvasImageMakeWithPixelsInFormat(width, height, pixels, 3, r_image);
}

void QVCanvasImageMakeWithPixelsWithSizeAsList(QVProperListRef size, QVDataRef pixels,
                                               QVCanvasValueRef* r_image) {
    int32_t extent[2] = {};
    // The fetch rounds before the sign is tested: a size of 0.4,10 becomes 0,10 and is refused,
    // while 99.5,10 becomes 100,10 and passes.
    if (!QVCanvasProperListFetchIntegers(size, 2, extent) || extent[0] <= 0 || extent[1] <= 0) {
        QVCanvasThrowError(kQVCanvasImageSizeListFormatErrorTypeInfo);
        return;
    }
    QVCanvasImageMakeWithPixelsInFormat(extent[0], extent[1], pixels, 3, r_image);
}

void QVCanvasImageGetWidth(QVCanvasValueRef image, uint32_t* r_width) {
    uint32_t width = 0, height = 0;
    // The geometry call yields both sides at once; the height is simply not used here. On failure
    // r_width keeps its old content.
    if (!QVImageRepGetGeometry(RepOf(image), width, height)) {
        QVCanvasThrowError(kQVCanvasImageRepGetGeometryErrorTypeInfo);
        return;
    }
    *r_width = width;
}

void QVCanvasImageGetHeight(QVCanvasValueRef image, uint32_t* r_height) {
    uint32_t width = 0, height = 0;
    if (!QVImageRepGetGeometry(RepOf(image), width, height)) {
        QVCanvasThrowError(kQVCanvasImageRepGetGeometryErrorTypeInfo);
        return;
    }
    *r_height = height;
}

void QVCanvasImageGetMetadata(QVCanvasValueRef image, QVArrayRef* r_metadata) {
    QVArrayRef metadata = nullptr;
    if (!QVImageRepGetMetadataArray(RepOf(image), metadata)) {
        QVCanvasThrowError(kQVCanvasImageRepGetMetadataErrorTypeInfo);
        return;
    }
    *r_metadata = metadata;
}

void QVCanvasImageGetDensity(QVCanvasValueRef image, double* r_density) {
    float density = 72;
    // A missing density is no error: the value falls back to 72, whatever the failed call left in
    // the variable.
    if (!QVImageRepGetDensity(RepOf(image), density)) density = 72;
    *r_density = density;
}

// Copies the locked bitmap into a tightly packed buffer of 4 bytes a pixel, which the new data
// value then takes over. r_pixels is written only on full success.
void QVCanvasImageGetPixels(QVCanvasValueRef image, QVDataRef* r_pixels) {
    QVImageRepRef rep = RepOf(image);
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageRepLockBitmap(rep, 0, 1, bitmap)) {
        QVCanvasThrowError(kQVCanvasImageRepLockErrorTypeInfo);
        return;
    }
    // Computed in 64 bits so that the limit of a 32-bit data length can be tested before
    // narrowing. A bitmap of 100 by 50 needs 20000 bytes; an empty one still allocates 1 byte.
    uint64_t bytes = uint64_t(bitmap->width) * 4 * bitmap->height;
    void* buffer = nullptr;
    if (bytes <= 0xFFFFFFFFu && QVMemoryAllocate(size_t(bytes == 0 ? 1 : bytes), buffer)) {
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            // Rows are found through the stride, in bytes, so any padding at a row's end stays out
            // of the result.
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const uint8_t*>(bitmap->data) + size_t(y) * bitmap->stride);
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                // Shifting writes the highest byte first whatever the machine's byte order:
                // 0x11223344 comes out as 11, 22, 33, 44.
                uint32_t pixel = row[x];
                *out++ = uint8_t(pixel >> 24);
                *out++ = uint8_t(pixel >> 16);
                *out++ = uint8_t(pixel >> 8);
                *out++ = uint8_t(pixel);
            }
        }
        QVDataRef data = nullptr;
        // On success the data owns the buffer; on failure it is still ours and is freed here.
        if (QVDataCreateWithBytesAndRelease(buffer, uint32_t(bytes), data))
            *r_pixels = data;
        else
            QVMemoryDeallocate(buffer);
    }
    // Reached on each path after a successful lock, also when the size limit or the allocation
    // stopped the copy.
    QVImageRepUnlockBitmap(rep, 0, bitmap);
}

}  // extern "C"
