// Turning a stream into what an image shows: the stored record of an encoded picture, or the
// first frame of a decoded one.
#include <cmath>
#include <cstring>

#include "engine/images/codecs/image_export.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/legacy_storage.h"
#include "engine/images/codecs/netpbm_codec.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"
#include "foundation/string.h"

namespace {

// The rest of the stream into the record, refused past the decode limit.
bool TakeRest(QVIOHandle* stream, QVImageCompressedBitmap* record) {
    uint64_t size = QVIOGetLength(stream), at = QVIOTell(stream);
    if (size < at || size - at > kQVImageDecodeByteLimit) return false;
    uint32_t length = uint32_t(size - at);
    void* block = nullptr;
    if (!QVMemoryAllocate(length == 0 ? 1 : length, block)) return false;
    record->data = static_cast<uint8_t*>(block);
    record->size = length;
    return length == 0 || QVIOReadExact(block, length, stream) == kQVIOStatusOk;
}

// Width and height of a drawing's 12-byte header, each rounded up; the stream put back.
bool DrawingSize(QVIOHandle* stream, uint32_t& r_width, uint32_t& r_height) {
    uint8_t header[12];
    if (QVIOReadExact(header, 12, stream) != kQVIOStatusOk ||
        QVIOSeekRelative(-12, stream) != kQVIOStatusOk)
        return false;
    float size[2];
    std::memcpy(size, header + 4, sizeof size);
    if (!(size[0] >= 0 && size[0] < 1e9f && size[1] >= 0 && size[1] < 1e9f)) return false;
    r_width = uint32_t(std::ceil(size[0]));
    r_height = uint32_t(std::ceil(size[1]));
    return true;
}

}  // namespace

extern "C" {

bool QVImageDecodeStream(QVIOHandle* stream, QVIOHandle* mask_stream, int32_t& x_hot_x,
                         int32_t& x_hot_y, QVStringRef& r_name, QVImageCompressedBitmap*& r_record,
                         QVImageBitmap*& r_bitmap) {
    QVImageLoaderFormat format = kQVImageFormatUnknown;
    if (!QVImageIdentifyFormat(stream, format)) return false;
    uint32_t kind = 0;
    if (QVImageFormatToCompression(format, kind)) {
        QVImageCompressedBitmap* record = nullptr;
        if (!QVImageCompressedBitmapCreate(kind, record)) return false;
        bool taken =
            format != kQVImageFormatDrawing || DrawingSize(stream, record->width, record->height);
        if (!taken || !TakeRest(stream, record)) {
            QVImageCompressedBitmapDestroy(record);
            return false;
        }
        r_name = QVValueRetain(kQVEmptyString);
        r_record = record;
        r_bitmap = nullptr;
        return true;
    }
    QVImageLoader* loader = nullptr;
    if (!QVImageLoaderCreateForFormat(stream, format, loader)) return false;
    int32_t hot_x = 0, hot_y = 0;
    QVStringRef name = nullptr;
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    bool decoded = loader->GetHotSpot(hot_x, hot_y) && loader->GetName(name) &&
                   loader->TakeFrames(frames, count) && count > 0;
    QVImageLoaderDestroy(loader);
    // A NetPBM picture's mask file keeps a pixel only where it is white; a mask that does not
    // read or fit fails the import.
    if (decoded && mask_stream != nullptr && format == kQVImageFormatNetPBM) {
        QVImageBitmap* mask = nullptr;
        decoded = QVNetPBMDecode(mask_stream, mask) &&
                  QVImageBitmapApplyPixelMask(frames[0].bitmap, mask);
        QVImageBitmapDestroy(mask);
    }
    if (!decoded) {
        QVValueRelease(name);
        QVImageFramesFree(frames, count);
        return false;
    }
    r_bitmap = frames[0].bitmap;
    frames[0].bitmap = nullptr;
    QVImageFramesFree(frames, count);
    x_hot_x = hot_x;
    x_hot_y = hot_y;
    r_name = name;
    r_record = nullptr;
    return true;
}

}  // extern "C"
