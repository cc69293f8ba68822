#include "engine/images/image_bitmap.h"

#include <png.h>

#include <cstring>

#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"
#include "foundation/value.h"

namespace {

bool NewBitmapRecord(QVImageBitmap*& r_bitmap) {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(QVImageBitmap), block)) return false;
    std::memset(block, 0, sizeof(QVImageBitmap));
    r_bitmap = static_cast<QVImageBitmap*>(block);
    return true;
}

uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// The whole stream from its current position, or false.
bool ReadAll(QVIOHandle* stream, uint8_t*& r_bytes, uint32_t& r_length) {
    uint64_t size = stream->GetLength();
    uint64_t at = stream->Tell();
    if (size < at || size - at > UINT32_MAX) return false;
    uint32_t length = static_cast<uint32_t>(size - at);
    void* block = nullptr;
    if (!QVMemoryAllocate(length == 0 ? 1 : length, block)) return false;
    if (length > 0 && QVIOReadExact(block, length, stream) != kQVIOStatusOk) {
        QVMemoryDeallocate(block);
        return false;
    }
    r_bytes = static_cast<uint8_t*>(block);
    r_length = length;
    return true;
}

// A PNG as one frame, premultiplied.
bool DecodePNG(const uint8_t* bytes, uint32_t length, QVImageBitmap*& r_bitmap) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length)) return false;
    image.format = PNG_FORMAT_BGRA;  // the bytes of host-order 0xAARRGGBB words
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(image.width, image.height, bitmap)) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, bitmap->data,
                               static_cast<png_int_32>(bitmap->stride), nullptr)) {
        png_image_free(&image);
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = QVGPremultiplyPixel(row[x]);
    }
    QVImageBitmapCheckTransparency(bitmap);
    r_bitmap = bitmap;
    return true;
}

}  // namespace

extern "C" {

bool QVImageBitmapCreate(uint32_t width, uint32_t height, QVImageBitmap*& r_bitmap) {
    if (width == 0 || height == 0 || width > UINT32_MAX / 4 ||
        uint64_t{width} * 4 * height > UINT32_MAX)
        return false;
    QVImageBitmap* bitmap = nullptr;
    if (!NewBitmapRecord(bitmap)) return false;
    void* pixels = nullptr;
    if (!QVMemoryAllocate(size_t{width} * 4 * height, pixels)) {
        QVMemoryDelete(bitmap);
        return false;
    }
    std::memset(pixels, 0, size_t{width} * 4 * height);
    *bitmap = {width, height, width * 4, static_cast<uint32_t*>(pixels), false, false, true};
    r_bitmap = bitmap;
    return true;
}

void QVImageBitmapDestroy(QVImageBitmap* bitmap) {
    if (bitmap == nullptr) return;
    if (bitmap->owns_data) QVMemoryDeallocate(bitmap->data);
    QVMemoryDelete(bitmap);
}

bool QVImageBitmapFromRaster(const QVGRaster& raster, QVImageBitmap*& r_bitmap) {
    if (raster.pixels == nullptr || raster.format < kQVGRasterFormatOpaque ||
        raster.format > kQVGRasterFormatUnpremultiplied ||
        raster.stride < uint64_t{raster.width} * 4)
        return false;
    QVImageBitmap* bitmap = nullptr;
    if (!NewBitmapRecord(bitmap)) return false;
    *bitmap = {raster.width, raster.height, raster.stride, static_cast<uint32_t*>(raster.pixels),
               false,        false,         false};
    if (raster.format != kQVGRasterFormatOpaque) QVImageBitmapCheckTransparency(bitmap);
    r_bitmap = bitmap;
    return true;
}

void QVImageBitmapGetRaster(const QVImageBitmap* bitmap, QVGRaster& r_raster) {
    r_raster = {bitmap->has_transparency ? kQVGRasterFormatPremultiplied : kQVGRasterFormatOpaque,
                bitmap->width, bitmap->height, bitmap->stride, bitmap->data};
}

bool QVImageBitmapHasMask(const QVImageBitmap* bitmap, bool& r_has_alpha) {
    if (bitmap == nullptr) return false;
    r_has_alpha = bitmap->has_alpha;
    return bitmap->has_transparency;
}

void QVImageBitmapSetAlpha(QVImageBitmap* bitmap, uint8_t alpha) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = (row[x] & 0x00FFFFFF) | (uint32_t{alpha} << 24);
    }
}

void QVImageBitmapCheckTransparency(QVImageBitmap* bitmap) {
    bitmap->has_transparency = false;
    bitmap->has_alpha = false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            uint32_t alpha = row[x] >> 24;
            if (alpha < 255) bitmap->has_transparency = true;
            if (alpha > 0 && alpha < 255) {
                bitmap->has_alpha = true;
                return;
            }
        }
    }
}

void QVImageBitmapBuildMask(const QVImageBitmap* bitmap, uint8_t* mask, uint32_t mask_stride,
                            uint8_t threshold) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        uint8_t* bits = mask + size_t{y} * mask_stride;
        std::memset(bits, 0, (bitmap->width + 7) / 8);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if ((row[x] >> 24) > threshold) bits[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
}

bool QVImageDecodeFrames(QVIOHandle* stream, QVImageFrame*& r_frames, uint32_t& r_count) {
    if (stream == nullptr) return false;
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!ReadAll(stream, bytes, length)) return false;
    if (length >= 8 &&
        (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0)) {
        bool decoded = QVImageDecodeGIF(bytes, length, r_frames, r_count);
        QVMemoryDeallocate(bytes);
        return decoded;
    }
    if (length >= 8 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        bool decoded = QVImageDecodeJPEG(bytes, length, r_frames, r_count);
        QVMemoryDeallocate(bytes);
        return decoded;
    }
    QVImageBitmap* bitmap = nullptr;
    bool decoded = QVImageDataIsPNG(bytes, length) && DecodePNG(bytes, length, bitmap);
    QVMemoryDeallocate(bytes);
    if (!decoded) return false;
    void* block = nullptr;
    if (!QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    QVImageFrame* frames = static_cast<QVImageFrame*>(block);
    frames[0] = {bitmap, 0, 1, 1};
    r_frames = frames;
    r_count = 1;
    return true;
}

void QVImageFramesFree(QVImageFrame* frames, uint32_t count) {
    if (frames == nullptr) return;
    for (uint32_t i = 0; i < count; ++i)
        QVImageBitmapDestroy(frames[i].image);
    QVMemoryDeleteArray(frames);
}

}  // extern "C"
