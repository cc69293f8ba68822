// Image streams and stored records: the first byte chooses. Even: the rest is a stream that the
// import path takes apart (every loader, by its first bytes), and whose stored record, when one
// comes, a representation then decodes; with bit 1 set too, the rest's second half is the mask
// file of a NetPBM picture. A decoded bitmap is exported again: an opaque one must read back
// from its BMP and PPM as the same pixels. Odd: a legacy run-length record, its parts cut from
// the rest: width, height, colour count (16 bits), mask length (16 bits), then for 1 to 8
// colours each plane behind its 16-bit length, the data, and the mask at the end.
#include <algorithm>
#include <cstring>

#include "engine/images/codecs/image_export.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/legacy_storage.h"
#include "engine/images/image_rep.h"
#include "engine/platform/io_handle.h"
#include "fuzz/fuzz_input.h"
#include "graphics/library.h"

namespace {

// The pixels one decode may make here: a short input may name a huge picture, which the
// fuzzer's memory limit would report before the decoder finds the data missing.
constexpr uint64_t kPixelLimit = uint64_t{1} << 18;

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// What a PNG or GIF header names; JPEGs are left to the byte limit of their decoder.
bool Small(const QVImageCompressedBitmap* record) {
    const uint8_t* b = record->data;
    uint32_t n = record->size;
    if (n >= 10 && std::memcmp(b, "GIF8", 4) == 0)
        return uint64_t(b[6] | b[7] << 8) * (b[8] | b[9] << 8) <= kPixelLimit;
    if (n >= 24 && b[0] == 0x89)
        return uint64_t{BigEndian32(b + 16)} * BigEndian32(b + 20) <= kPixelLimit;
    return record->kind != kQVImageCompressionJPEG || n < 4096;
}

void Show(QVImageRepRef rep) {
    QVImageBitmap* bitmap = nullptr;
    if (QVImageRepLockBitmap(rep, 0, 1, bitmap)) QVImageRepUnlockBitmap(rep, 0, bitmap);
    QVImageRepRelease(rep);
}

// Whether the bytes decode to exactly the bitmap's pixels.
bool ReadsBackAs(QVMemoryIOHandle& written, const QVImageBitmap* bitmap) {
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    if (!QVImageDecodeFramesFromData(static_cast<const uint8_t*>(written.GetBuffer()),
                                     uint32_t(written.GetLength()), frames, count))
        return false;
    const QVImageBitmap* back = count == 1 ? frames[0].bitmap : nullptr;
    bool same = back != nullptr && back->width == bitmap->width && back->height == bitmap->height;
    for (uint32_t y = 0; same && y < bitmap->height; ++y)
        same = std::memcmp(
                   reinterpret_cast<const uint8_t*>(back->data) + uint64_t{y} * back->stride,
                   reinterpret_cast<const uint8_t*>(bitmap->data) + uint64_t{y} * bitmap->stride,
                   size_t{bitmap->width} * 4) == 0;
    QVImageFramesFree(frames, count);
    return same;
}

void Export(const QVImageBitmap* bitmap) {
    if (uint64_t{bitmap->width} * bitmap->height > kPixelLimit) return;
    QVImageExportMetadata metadata = {0, 0};
    for (uint32_t format :
         {kQVExportFormatBMP, kQVExportFormatPaint, kQVExportFormatIndexes, kQVExportFormatRGBA}) {
        QVMemoryIOHandle out, mask;
        bool written = QVImageExport(bitmap, format, nullptr, false, metadata, &out, &mask);
        if (written && !bitmap->has_transparency && format != kQVExportFormatIndexes &&
            format != kQVExportFormatRGBA && !ReadsBackAs(out, bitmap))
            std::abort();
    }
}

void Stream(const uint8_t* data, size_t size, bool with_mask) {
    size_t picture = with_mask ? size / 2 : size;
    QVMemoryIOHandle stream(data, picture);
    QVMemoryIOHandle mask_stream(data + picture, size - picture);
    int32_t hot_x = 0, hot_y = 0;
    QVStringRef name = nullptr;
    QVImageCompressedBitmap* record = nullptr;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageDecodeStream(&stream, with_mask ? &mask_stream : nullptr, hot_x, hot_y, name,
                             record, bitmap))
        return;
    QVValueRelease(name);
    if (bitmap != nullptr) Export(bitmap);
    QVImageBitmapDestroy(bitmap);
    if (record == nullptr) return;
    QVImageRepRef rep = nullptr;
    if (Small(record) && QVImageRepCreateWithBytes(record->data, record->size, rep)) Show(rep);
    QVImageCompressedBitmapDestroy(record);
}

uint32_t Take16(const uint8_t*& x_data, size_t& x_size) {
    if (x_size < 2) return 0;
    uint32_t value = x_data[0] | x_data[1] << 8;
    x_data += 2;
    x_size -= 2;
    return value;
}

void Record(const uint8_t* data, size_t size) {
    if (size < 6) return;
    QVImageCompressedBitmap* record = nullptr;
    if (!QVImageCompressedBitmapCreate(kQVImageCompressionRunLength, record)) return;
    record->width = data[0];
    record->height = data[1];
    data += 2;
    size -= 2;
    uint32_t colours = Take16(data, size) % 300;
    uint32_t mask = Take16(data, size);
    bool made = true;
    auto copy = [&](uint32_t length, uint8_t*& r_bytes, uint32_t& r_length) {
        length = uint32_t(std::min<size_t>(length, size));
        void* block = nullptr;
        if (!QVMemoryAllocate(length == 0 ? 1 : length, block)) return false;
        std::memcpy(block, data, length);
        r_bytes = static_cast<uint8_t*>(block);
        r_length = length;
        data += length;
        size -= length;
        return true;
    };
    void* table = nullptr;
    made = QVMemoryAllocate(size_t{colours == 0 ? 1 : colours} * sizeof(QVColor), table);
    if (made) {
        record->colors = static_cast<QVColor*>(table);
        record->color_count = colours;
        for (uint32_t i = 0; i < colours; ++i)
            record->colors[i] = {uint16_t(i * 257), uint16_t(0xFFFF - i), uint16_t(i * 97)};
    }
    if (made && colours >= 1 && colours <= 8) {
        void* planes = nullptr;
        void* sizes = nullptr;
        made = QVMemoryNewArrayNoCount(colours, sizeof(uint8_t*), planes) &&
               QVMemoryNewArrayNoCount(colours, sizeof(uint32_t), sizes);
        if (made) {
            record->planes = static_cast<uint8_t**>(planes);
            record->plane_sizes = static_cast<uint32_t*>(sizes);
            std::memset(planes, 0, colours * sizeof(uint8_t*));
            for (uint32_t i = 0; made && i < colours; ++i)
                made = copy(Take16(data, size), record->planes[i], record->plane_sizes[i]);
        } else {
            QVMemoryDeleteArray(planes);
        }
    }
    size_t data_length = size > mask ? size - mask : 0;
    if (made) made = copy(uint32_t(data_length), record->data, record->size);
    if (made && mask > 0) made = copy(mask, record->mask, record->mask_size);
    QVImageBitmap* bitmap = nullptr;
    if (made && QVImageCompressedBitmapDecodeRunLength(record, bitmap)) {
        // What decodes encodes again and decodes to the same pixels.
        QVImageCompressedBitmap* again = nullptr;
        QVImageBitmap* back = nullptr;
        if (QVImageBitmapCompressRunLength(bitmap, again) &&
            QVImageCompressedBitmapDecodeRunLength(again, back) &&
            std::memcmp(back->data, bitmap->data, size_t{bitmap->width} * 4 * bitmap->height) != 0)
            std::abort();
        QVImageBitmapDestroy(back);
        QVImageCompressedBitmapDestroy(again);
        QVImageBitmapDestroy(bitmap);
    }
    QVImageCompressedBitmapDestroy(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    static const bool graphics = QVGInitialize();
    if (!graphics) std::abort();
    if (size == 0) return 0;
    if ((data[0] & 1) == 0)
        Stream(data + 1, size - 1, (data[0] & 2) != 0);
    else
        Record(data + 1, size - 1);
    QVErrorReset();
    return 0;
}
