/*
 * Recognises an image stream by its first bytes, creates the matching loader and hands out decoded
 * frames. The base loader works in two lazy stages: the getters first make sure the header is
 * loaded, and the frame calls then make sure the frames are, with each stage's result cached in
 * the object. Subclasses supply only the two load steps. Frames belong to the loader until they
 * are taken, after which the taker frees them. A separate function reads a PNG's density straight
 * from its chunks without any loader.
 */
#include "engine/images/codecs/image_loader.h"

#include <png.h>

#include <cstring>
#include <new>

#include "engine/images/codecs/bmp_codec.h"
#include "engine/images/codecs/gif_codec.h"
#include "engine/images/codecs/jpeg_codec.h"
#include "engine/images/codecs/netpbm_codec.h"
#include "engine/images/codecs/png_codec.h"
#include "engine/images/codecs/x_codecs.h"
#include "engine/images/codecs/xwd_codec.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"
#include "foundation/string.h"

namespace {

// The rest of the stream, refused when it holds more than one decode may make.
bool ReadRest(QVIOHandle* stream, uint8_t*& r_bytes, uint32_t& r_length) {
    // The stream may already be past its start, so only the bytes from the current position count.
    // The limit is checked before the difference is narrowed to 32 bits.
    uint64_t size = stream->GetLength();
    uint64_t at = stream->Tell();
    if (size < at || size - at > kQVImageDecodeByteLimit) return false;
    uint32_t length = static_cast<uint32_t>(size - at);
    void* block = nullptr;
    // An empty remainder still gets one byte, so success always yields a block to free and never
    // depends on a zero-sized allocation.
    if (!QVMemoryAllocate(length == 0 ? 1 : length, block)) return false;
    if (length > 0 && QVIOReadExact(block, length, stream) != kQVIOStatusOk) {
        QVMemoryDeallocate(block);
        return false;
    }
    r_bytes = static_cast<uint8_t*>(block);
    r_length = length;
    return true;
}

// Each byte is widened before its shift, since shifting a promoted byte of 0x80 or more by 24
// would overflow a signed int. Bytes 00 00 0B 13 give 2835.
uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The count is known only once every image is read: the header gives the logical screen and no
// frames, and asking for the count decodes the file.
class GIFLoader : public QVImageLoader {
public:
    using QVImageLoader::QVImageLoader;
    ~GIFLoader() override { QVMemoryDeallocate(m_bytes); }
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatGIF; }
    bool GetFrameCount(uint32_t& r_count) override {
        // The frames must be loaded first, because that step replaces the header's count of 0 with
        // the real one.
        return EnsureFrames() && QVImageLoader::GetFrameCount(r_count);
    }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef&, uint32_t& r_frame_count, QVImageMetadata&) override {
        // The whole file is kept in `m_bytes` from here, since the frame step decodes from this
        // buffer and not from the stream.
        if (!ReadRest(GetStream(), m_bytes, m_length) ||
            !QVImageGIFReadScreen(m_bytes, m_length, r_width, r_height))
            return false;
        r_hot_x = 0;
        r_hot_y = 0;
        r_frame_count = 0;
        return true;
    }
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override {
        bool decoded = m_bytes != nullptr && QVImageDecodeGIF(m_bytes, m_length, r_frames, r_count);
        // Freed whether or not decoding worked. The null pointer makes a further call fail instead
        // of reading freed memory, and keeps the destructor from freeing the block twice.
        QVMemoryDeallocate(m_bytes);
        m_bytes = nullptr;
        return decoded;
    }

private:
    uint8_t* m_bytes = nullptr;
    uint32_t m_length = 0;
};

// Builds a loader in a block from QVMemoryNew, so it must be ended with QVImageLoaderDestroy and
// not with `delete`. `r_loader` is left alone when the allocation fails.
template <typename T, typename... Arguments>
bool New(QVImageLoader*& r_loader, Arguments... arguments) {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(T), block)) return false;
    r_loader = new (block) T(arguments...);
    return true;
}

}  // namespace

QVImageLoader::~QVImageLoader() {
    QVImageFramesFree(m_frames, m_frame_count);
    QVValueRelease(m_name);
}

bool QVImageLoader::GetFrameCount(uint32_t& r_count) {
    if (!EnsureHeader()) return false;
    r_count = m_frame_count;
    return true;
}

bool QVImageLoader::EnsureHeader() {
    if (m_header_loaded) return true;
    // After a failed header load `m_valid` is false, so later calls stop here without reading the
    // stream again.
    if (!m_valid) return false;
    uint32_t width = 0, height = 0, count = 0;
    int32_t hot_x = 0, hot_y = 0;
    QVStringRef name = nullptr;
    QVImageMetadata metadata = {0, 0};
    // Results go into locals, so a load that fails halfway leaves the cached members as they were.
    m_header_loaded = LoadHeader(width, height, hot_x, hot_y, name, count, metadata);
    m_valid = m_header_loaded;
    if (!m_header_loaded) {
        QVValueRelease(name);
        return false;
    }
    m_width = width;
    m_height = height;
    m_hot_x = hot_x;
    m_hot_y = hot_y;
    m_frame_count = count;
    m_metadata = metadata;
    // LoadHeader hands over a reference with `name`, and each path settles it: a new or different
    // name replaces the held one, while an equal one is released and the held object kept.
    if (name != nullptr &&
        (m_name == nullptr || !QVStringIsEqualTo(name, m_name, kQVStringCompareExact))) {
        QVValueRelease(m_name);
        m_name = name;
    } else {
        QVValueRelease(name);
    }
    return true;
}

bool QVImageLoader::EnsureFrames() {
    if (m_frames_loaded) return true;
    if (!EnsureHeader()) return false;
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    m_frames_loaded = LoadFrames(frames, count);
    m_valid = m_frames_loaded;
    if (m_frames_loaded) {
        m_frames = frames;
        // The decoded count overrides the one from the header, so that it matches the array the
        // destructor will free.
        m_frame_count = count;
    }
    return m_frames_loaded;
}

bool QVImageLoader::GetGeometry(uint32_t& r_width, uint32_t& r_height) {
    if (!EnsureHeader()) return false;
    r_width = m_width;
    r_height = m_height;
    return true;
}

bool QVImageLoader::GetHotSpot(int32_t& r_x, int32_t& r_y) {
    if (!EnsureHeader()) return false;
    r_x = m_hot_x;
    r_y = m_hot_y;
    return true;
}

bool QVImageLoader::GetName(QVStringRef& r_name) {
    if (!EnsureHeader()) return false;
    // Either branch adds a reference, which the caller must release; an image without a name gives
    // the empty string, not null.
    r_name = m_name != nullptr ? QVValueRetain(m_name) : QVValueRetain(kQVEmptyString);
    return true;
}

bool QVImageLoader::GetMetadata(QVImageMetadata& r_metadata) {
    if (!EnsureHeader()) return false;
    r_metadata = m_metadata;
    return true;
}

bool QVImageLoader::GetFrames(const QVImageFrame*& r_frames, uint32_t& r_count) {
    if (!EnsureFrames()) return false;
    // Lent, not given: the array stays the loader's and goes when the loader is destroyed.
    r_frames = m_frames;
    r_count = m_frame_count;
    return true;
}

bool QVImageLoader::TakeFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    if (!EnsureFrames()) return false;
    r_frames = m_frames;
    r_count = m_frame_count;
    // Ownership moves to the caller, who frees the array with QVImageFramesFree. `m_frames_loaded`
    // stays true, so a later request yields null and a count of 0 rather than decoding again.
    m_frames = nullptr;
    m_frame_count = 0;
    return true;
}

extern "C" {

bool QVImageIdentifyFormat(QVIOHandle* stream, QVImageLoaderFormat& r_format) {
    if (stream == nullptr) return false;
    uint8_t b[8];
    if (QVIOReadExact(b, 8, stream) != kQVIOStatusOk) return false;
    // Steps back over the signature so that the loader starts at the first byte. A stream with
    // fewer than 8 bytes left has already failed above.
    if (QVIOSeekRelative(-8, stream) != kQVIOStatusOk) return false;
    if (std::memcmp(b, "GIF8", 4) == 0 &&
        (std::memcmp(b + 4, "7a", 2) == 0 || std::memcmp(b + 4, "9a", 2) == 0))
        r_format = kQVImageFormatGIF;
    else if (b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0)
        r_format = kQVImageFormatPNG;
    else if (b[0] == 0xFF && b[1] == 0xD8)
        r_format = kQVImageFormatJPEG;
    else if (std::memcmp(b, "XJD\0", 4) == 0) {
        // A drawing needs its 12-byte header; a shorter stream does not match.
        uint8_t header[12];
        // The position is saved because a short read may stop anywhere within the 12 bytes, where
        // a fixed step back would land wrongly.
        uint64_t at = QVIOTell(stream);
        bool whole = QVIOReadExact(header, 12, stream) == kQVIOStatusOk;
        if (QVIOSeekSet(int64_t(at), stream) != kQVIOStatusOk) return false;
        r_format = whole ? kQVImageFormatDrawing : kQVImageFormatUnknown;
    } else if (b[0] == 'B' && b[1] == 'M')
        r_format = kQVImageFormatBMP;
    else if (std::memcmp(b, "#define", 7) == 0)
        r_format = kQVImageFormatXBM;
    else if (std::memcmp(b, "/* XPM", 6) == 0)
        r_format = kQVImageFormatXPM;
    else if (b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        r_format = kQVImageFormatNetPBM;
    else
        r_format = kQVImageFormatUnknown;
    return true;
}

bool QVImageLoaderCreateForFormat(QVIOHandle* stream, QVImageLoaderFormat format,
                                  QVImageLoader*& r_loader) {
    switch (format) {
        case kQVImageFormatGIF:
            return New<GIFLoader>(r_loader, stream);
        case kQVImageFormatPNG:
            return New<QVPNGImageLoader>(r_loader, stream);
        case kQVImageFormatJPEG:
            return New<QVJPEGImageLoader>(r_loader, stream);
        // XWD has no signature test in QVImageIdentifyFormat, so an unrecognised stream is tried
        // as XWD and any rejection comes from that loader. Drawings have no loader and fall to the
        // default.
        case kQVImageFormatUnknown:
        case kQVImageFormatXWD:
            return New<QVXWDImageLoader>(r_loader, stream);
        case kQVImageFormatBMP:
            return New<QVBMPImageLoader>(r_loader, stream);
        case kQVImageFormatNetPBM:
            return New<QVNetPBMImageLoader>(r_loader, stream);
        case kQVImageFormatXBM:
            return New<QVXBMImageLoader>(r_loader, stream);
        case kQVImageFormatXPM:
            return New<QVXPMImageLoader>(r_loader, stream);
        default:
            return false;
    }
}

bool QVImageLoaderCreateForStream(QVIOHandle* stream, QVImageLoader*& r_loader) {
    QVImageLoaderFormat format = kQVImageFormatUnknown;
    return QVImageIdentifyFormat(stream, format) &&
           QVImageLoaderCreateForFormat(stream, format, r_loader);
}

void QVImageLoaderDestroy(QVImageLoader* loader) {
    if (loader == nullptr) return;
    // The object was constructed in place, so its destructor is run by hand before the block is
    // returned. The call is virtual and also releases what the subclass holds.
    loader->~QVImageLoader();
    QVMemoryDelete(loader);
}

bool QVImageFormatToCompression(QVImageLoaderFormat format, uint32_t& r_compression) {
    switch (format) {
        case kQVImageFormatGIF:
            r_compression = kQVImageCompressionGIF;
            return true;
        case kQVImageFormatPNG:
            r_compression = kQVImageCompressionPNG;
            return true;
        case kQVImageFormatJPEG:
            r_compression = kQVImageCompressionJPEG;
            return true;
        case kQVImageFormatDrawing:
            r_compression = kQVImageCompressionDrawing;
            return true;
        // Formats without a compression code leave `r_compression` unchanged.
        default:
            return false;
    }
}

bool QVImageDecodeFrames(QVIOHandle* stream, QVImageFrame*& r_frames, uint32_t& r_count) {
    QVImageLoader* loader = nullptr;
    if (!QVImageLoaderCreateForStream(stream, loader)) return false;
    // Taking the frames, rather than borrowing them, lets them outlive the loader destroyed on the
    // next line.
    bool decoded = loader->TakeFrames(r_frames, r_count);
    QVImageLoaderDestroy(loader);
    return decoded;
}

bool QVImageDecodeFramesFromData(const uint8_t* bytes, uint32_t length, QVImageFrame*& r_frames,
                                 uint32_t& r_count) {
    // The stream lives on this stack frame, which is enough because the loader reading it is
    // destroyed before the call below returns.
    QVMemoryIOHandle stream(bytes, length);
    return QVImageDecodeFrames(&stream, r_frames, r_count);
}

void QVImageFramesFree(QVImageFrame* frames, uint32_t count) {
    if (frames == nullptr) return;
    // `count` must be the one delivered with the array, as each entry's bitmap is destroyed before
    // the array itself.
    for (uint32_t i = 0; i < count; ++i)
        QVImageBitmapDestroy(frames[i].bitmap);
    QVMemoryDeleteArray(frames);
}

bool QVImagePNGDensity(const uint8_t* bytes, uint32_t length, double& r_density) {
    if (!QVImageDataIsPNG(bytes, length)) return false;
    // Chunks start after the 8-byte signature. The position is 64 bits wide so that a huge chunk
    // size cannot wrap it round to an earlier offset.
    uint64_t at = 8;
    while (at + 8 <= length) {
        uint32_t size = BigEndian32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        // The density chunk has to precede the image data, so the search ends at the first IDAT.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "pHYs", 4) == 0) {
            // The 9 data bytes are two 4-byte densities and a unit, which sits at 8 + 8 = 16 from
            // the chunk's start. Only unit 1, the metre, can be turned into dots per inch.
            if (size != 9 || at + 8 + 9 > length || bytes[at + 16] != 1) return false;
            // Pixels per metre across; 0.0254 metres to the inch.
            uint32_t per_metre = BigEndian32(bytes + at + 8);
            if (per_metre == 0) return false;
            // For example, 2835 pixels per metre × 0.0254 gives about 72 per inch.
            r_density = per_metre * 0.0254;
            return true;
        }
        // The 12 extra bytes are the length, type and checksum fields: a 13-byte IHDR at 8 puts
        // the next chunk at 33.
        at += uint64_t{size} + 12;
    }
    return false;
}

}  // extern "C"
