// The NetPBM reader (P1 to P6): a loader over a small look-ahead buffer that reads the header
// tokens, comments removed wherever they stand, then the rows, plain or binary.
#pragma once

#include <cstdint>

#include "engine/images/codecs/image_loader.h"

// Look-ahead over a stream, never more than its 256 bytes.
class QVNetPBMBuffer {
public:
    static constexpr uint32_t kCapacity = 256;
    explicit QVNetPBMBuffer(QVIOHandle* stream) : m_stream(stream) {}

    // n unread bytes in the buffer, reading exactly the missing ones; false at the end of the
    // stream or when n cannot fit.
    [[nodiscard]] bool Ensure(uint32_t n);
    uint8_t Peek() const { return m_bytes[m_position]; }
    void Skip(uint32_t n) { m_position += n; }
    // The buffered bytes first, then the stream's.
    [[nodiscard]] bool ReadBlock(uint8_t* out, uint32_t count);
    // The bytes left: buffered and in the stream.
    uint64_t Remaining() const;

    // Whitespace and comments skipped, then the bytes up to the next whitespace with comments
    // removed; false for an empty token or one longer than the buffer.
    [[nodiscard]] bool ReadToken(char (&r_token)[kCapacity + 1], uint32_t& r_length);
    [[nodiscard]] bool ReadNumber(uint32_t& r_value);

private:
    void SkipComment();

    QVIOHandle* m_stream;
    uint8_t m_bytes[kCapacity] = {};
    uint32_t m_position = 0;
    uint32_t m_filled = 0;
};

class QVNetPBMImageLoader : public QVImageLoader {
public:
    explicit QVNetPBMImageLoader(QVIOHandle* stream) : QVImageLoader(stream), m_buffer(stream) {}
    QVImageLoaderFormat GetFormat() const override { return kQVImageFormatNetPBM; }

protected:
    bool LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x, int32_t& r_hot_y,
                    QVStringRef& r_name, uint32_t& r_frame_count,
                    QVImageMetadata& r_metadata) override;
    bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) override;

private:
    QVNetPBMBuffer m_buffer;
    uint32_t m_format = 0;  // 1 to 6
    uint32_t m_maximum = 1;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

extern "C" {

// A NetPBM file whatever its first bytes (an import's mask); the caller owns the bitmap.
[[nodiscard]] bool QVNetPBMDecode(QVIOHandle* stream, QVImageBitmap*& r_bitmap);

// The export codes of the raw pixel orders.
enum : uint32_t {
    kQVImageRawARGB = 18,
    kQVImageRawABGR = 19,
    kQVImageRawRGBA = 20,
    kQVImageRawBGRA = 21,
};

// The writers give the bytes written, headers included, in r_size and stop at the first write
// or buffer that fails (what was written stays in the stream).
// "P6" with red, green and blue of each pixel as it stands, alpha dropped.
[[nodiscard]] bool QVImageBitmapExportPPM(const QVImageBitmap* bitmap, QVIOHandle* stream,
                                          uint64_t& r_size);
// "P4" with a 1 bit (black) where a pixel's alpha is above 0.
[[nodiscard]] bool QVImageBitmapExportPBMMask(const QVImageBitmap* bitmap, QVIOHandle* stream,
                                              uint64_t& r_size);
// Four bytes a pixel in the order of the code (18 to 21), no header.
[[nodiscard]] bool QVImageBitmapExportRawPixels(const QVImageBitmap* bitmap, uint32_t order,
                                                QVIOHandle* stream, uint64_t& r_size);
// The exact palette form's indexes packed at 1, 2, 4 or 8 bits, no header and no palette;
// false for more than 256 colours or a partial alpha.
[[nodiscard]] bool QVImageBitmapExportPaletteIndexes(const QVImageBitmap* bitmap,
                                                     QVIOHandle* stream, uint64_t& r_size);
[[nodiscard]] bool QVImageIndexedBitmapExportIndexes(const QVImageIndexedBitmap* indexed,
                                                     QVIOHandle* stream, uint64_t& r_size);

}  // extern "C"
