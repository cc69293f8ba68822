// Image loaders: one object per input stream that reads the header on first need, decodes every
// frame on request and hands the frames over; the identification of a stream's format by its
// first bytes and the factory of the loader of a format.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "foundation/value.h"

class QVIOHandle;
struct QVImageCompressedBitmap;

struct QVImageMetadata {
    uint32_t flags;  // kQVImageMetadataHasDensity
    double density;  // pixels per inch
};

constexpr uint32_t kQVImageMetadataHasDensity = 1;

typedef uint32_t QVImageLoaderFormat;
enum : QVImageLoaderFormat {
    kQVImageFormatUnknown = 0,
    kQVImageFormatGIF = 1,
    kQVImageFormatPNG = 2,
    kQVImageFormatJPEG = 3,
    kQVImageFormatDrawing = 4,
    kQVImageFormatBMP = 5,
    kQVImageFormatXBM = 6,
    kQVImageFormatXPM = 7,
    kQVImageFormatNetPBM = 8,
    kQVImageFormatXWD = 9,
};

// The stored kinds of encoded pixels, in the image object's codes.
constexpr uint32_t kQVImageCompressionGIF = 0x20000;
constexpr uint32_t kQVImageCompressionJPEG = 0x40000;
constexpr uint32_t kQVImageCompressionPNG = 0x60000;
constexpr uint32_t kQVImageCompressionDrawing = 0x400000;

class QVImageLoader {
public:
    // The stream stays the creator's, who closes it after destroying the loader.
    explicit QVImageLoader(QVIOHandle* stream) : m_stream(stream) {}
    virtual ~QVImageLoader();
    QVImageLoader(const QVImageLoader&) = delete;
    QVImageLoader& operator=(const QVImageLoader&) = delete;

    virtual QVImageLoaderFormat GetFormat() const = 0;
    // The announced count after the header; a format whose header cannot know it decodes.
    [[nodiscard]] virtual bool GetFrameCount(uint32_t& r_count);

    // A failed header or frame load leaves the loader invalid: every later call fails.
    [[nodiscard]] bool EnsureHeader();
    [[nodiscard]] bool EnsureFrames();
    [[nodiscard]] bool GetGeometry(uint32_t& r_width, uint32_t& r_height);
    [[nodiscard]] bool GetHotSpot(int32_t& r_x, int32_t& r_y);
    // A retained copy of the name the format carries (empty for most).
    [[nodiscard]] bool GetName(QVStringRef& r_name);
    [[nodiscard]] bool GetMetadata(QVImageMetadata& r_metadata);
    // The loader keeps the frames.
    [[nodiscard]] bool GetFrames(const QVImageFrame*& r_frames, uint32_t& r_count);
    // The caller owns them; the loader is left with none.
    [[nodiscard]] bool TakeFrames(QVImageFrame*& r_frames, uint32_t& r_count);
    QVIOHandle* GetStream() const { return m_stream; }

protected:
    // Fills the size, hot spot, name (none keeps the empty one), frame count and metadata,
    // leaving the stream where LoadFrames wants it.
    [[nodiscard]] virtual bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                          int32_t& r_hot_y, QVStringRef& r_name,
                                          uint32_t& r_frame_count, QVImageMetadata& r_metadata) = 0;
    // New straight frames with correct flags; nothing partial on failure.
    [[nodiscard]] virtual bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) = 0;

private:
    QVIOHandle* m_stream;
    bool m_header_loaded = false;
    bool m_frames_loaded = false;
    bool m_valid = true;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int32_t m_hot_x = 0;
    int32_t m_hot_y = 0;
    QVImageFrame* m_frames = nullptr;
    uint32_t m_frame_count = 0;
    QVImageMetadata m_metadata = {0, 0};
    QVStringRef m_name = nullptr;
};

extern "C" {

// By the first 8 bytes at the stream's position, which is restored; false only when 8 bytes
// cannot be read or the position not restored. An unrecognised start is format 0.
[[nodiscard]] bool QVImageIdentifyFormat(QVIOHandle* stream, QVImageLoaderFormat& r_format);
// None for a drawing and for unknown formats; formats 0 and 9 share the fallback loader.
[[nodiscard]] bool QVImageLoaderCreateForFormat(QVIOHandle* stream, QVImageLoaderFormat format,
                                                QVImageLoader*& r_loader);
[[nodiscard]] bool QVImageLoaderCreateForStream(QVIOHandle* stream, QVImageLoader*& r_loader);
void QVImageLoaderDestroy(QVImageLoader* loader);
// GIF, PNG, JPEG and drawings have a stored kind; others fail.
[[nodiscard]] bool QVImageFormatToCompression(QVImageLoaderFormat format, uint32_t& r_compression);
// What a stream holds, as an image imports it: GIF, PNG, JPEG and drawings stay encoded in a
// new record (r_record) of their kind holding the rest of the stream (a drawing's size from its
// header, 0 for the others, the hot spot and name left alone); every other format is decoded by
// its loader into its first frame (r_bitmap), with the hot spot and name the header gives. The
// mask stream is for NetPBM masks; none may be given.
[[nodiscard]] bool QVImageDecodeStream(QVIOHandle* stream, QVIOHandle* mask_stream,
                                       int32_t& x_hot_x, int32_t& x_hot_y, QVStringRef& r_name,
                                       QVImageCompressedBitmap*& r_record,
                                       QVImageBitmap*& r_bitmap);
// Every frame of a buffer's image through the loader of its format.
[[nodiscard]] bool QVImageDecodeFramesFromData(const uint8_t* bytes, uint32_t length,
                                               QVImageFrame*& r_frames, uint32_t& r_count);
// The dots per inch of a PNG's pHYs chunk; false without one or without a unit.
[[nodiscard]] bool QVImagePNGDensity(const uint8_t* bytes, uint32_t length, double& r_density);

}  // extern "C"
