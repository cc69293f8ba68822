/*
 * Reads a picture's width or height from text and writes a drawing context to a PNG file. The
 * pixels go into a bitmap, the bitmap is encoded in memory, and only a complete encoding reaches
 * the file.
 */
#include "apps/common/picture_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/images/codecs/image_export.h"
#include "engine/images/image_bitmap.h"
#include "engine/platform/io_handle.h"
#include "foundation/value.h"

bool ParsePictureSize(const char* text, uint32_t& r_size) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    // "12px" stops at the p and is refused, as is text without digits. A number too large for
    // strtoul comes back as its maximum and fails the upper limit.
    if (end == text || *end != '\0' || value == 0 || value > 16384) return false;
    r_size = uint32_t(value);
    return true;
}

bool WriteContextAsPng(QVGContextRef context, const char* path) {
    uint32_t width = QVGContextGetWidth(context), height = QVGContextGetHeight(context);
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(width, height, bitmap)) return false;
    const uint8_t* pixels = static_cast<const uint8_t*>(QVGContextGetPixels(context));
    // Copied row by row: the context's rows are packed, while the bitmap's start a stride apart.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(bitmap->data) + size_t(y) * bitmap->stride,
                    pixels + size_t(y) * width * 4, size_t(width) * 4);
    QVIOHandle* stream = QVIOCreateMemoryWriter();
    QVImageExportMetadata metadata = {0, 0};
    bool written =
        stream != nullptr && QVImageBitmapExportFormat(bitmap, 7, false, metadata, stream);
    QVImageBitmapDestroy(bitmap);
    void* bytes = nullptr;
    uint64_t length = 0;
    // Taking the contents closes the stream.
    if (stream != nullptr && QVIOTakeMemoryContents(stream, bytes, length) != kQVIOStatusOk)
        written = false;
    if (!written) return false;
    std::FILE* file = std::fopen(path, "wb");
    written = file != nullptr && std::fwrite(bytes, 1, size_t(length), file) == length;
    // Buffered bytes may fail to reach the file only at closing, so that result counts too.
    if (file != nullptr && std::fclose(file) != 0) written = false;
    QVMemoryDeallocate(bytes);
    return written;
}
