/*
 * Reads Netpbm pictures, kinds P1 to P6, into one opaque bitmap, and writes bitmaps as PPM, PBM
 * masks, raw pixel bytes or packed palette indexes. The reader takes header tokens through a small
 * buffer and then either parses samples as text or copies whole binary rows past it. LoadHeader
 * has to succeed before LoadFrames, which relies on the format, size and maximum left in the
 * members and on the buffer standing just behind the last header token. The writers fill one row
 * at a time in a QVCodecOutput and report the size only after the last row is written.
 */
#include "engine/images/codecs/netpbm_codec.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/images/codecs/codec_output.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"

namespace {

bool IsWhitespace(uint8_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

// Makes n unread bytes available in one piece. Only the missing bytes are requested, so the stream
// is never read further ahead than asked. A failed read leaves m_filled unchanged, which the token
// loops use as the end of input.
bool QVNetPBMBuffer::Ensure(uint32_t n) {
    if (m_filled - m_position >= n) return true;
    if (n > kCapacity) return false;
    // Too little room is left behind m_position, so the unread bytes move to the front. The two
    // ranges may overlap, hence memmove.
    if (kCapacity - m_position < n) {
        std::memmove(m_bytes, m_bytes + m_position, m_filled - m_position);
        m_filled -= m_position;
        m_position = 0;
    }
    uint32_t missing = n - (m_filled - m_position);
    if (QVIOReadExact(m_bytes + m_filled, missing, m_stream) != kQVIOStatusOk) return false;
    m_filled += missing;
    return true;
}

// Buffered bytes come first in the stream, so they are handed out before the rest is read directly
// into out. With 1 byte buffered and 10 wanted, 1 is copied and 9 are read.
bool QVNetPBMBuffer::ReadBlock(uint8_t* out, uint32_t count) {
    uint32_t buffered = m_filled - m_position;
    if (buffered > count) buffered = count;
    std::memcpy(out, m_bytes + m_position, buffered);
    m_position += buffered;
    count -= buffered;
    return count == 0 || QVIOReadExact(out + buffered, count, m_stream) == kQVIOStatusOk;
}

uint64_t QVNetPBMBuffer::Remaining() const {
    uint64_t length = QVIOGetLength(m_stream), at = QVIOTell(m_stream);
    // Bytes in the buffer have already left the stream but are not consumed yet, so they are
    // added. A position past the length counts as nothing left instead of wrapping.
    return (length > at ? length - at : 0) + (m_filled - m_position);
}

// The line end is consumed with the comment. After a CR LF pair the LF stays behind and is skipped
// as whitespace.
void QVNetPBMBuffer::SkipComment() {
    while (Ensure(1)) {
        uint8_t c = Peek();
        Skip(1);
        if (c == '\n' || c == '\r') return;
    }
}

// Skips whitespace and comments, then collects characters up to the next whitespace, which stays
// unread; LoadFrames depends on that. A comment inside a token does not end it, because its line
// end goes with it: 1#x, a newline and 2 read as 12. At the end of input the token is empty and
// the call fails.
bool QVNetPBMBuffer::ReadToken(char (&r_token)[kCapacity + 1], uint32_t& r_length) {
    while (Ensure(1) && (IsWhitespace(Peek()) || Peek() == '#')) {
        if (Peek() == '#')
            SkipComment();
        else
            Skip(1);
    }
    uint32_t length = 0;
    while (Ensure(1) && !IsWhitespace(Peek())) {
        if (Peek() == '#') {
            SkipComment();
            continue;
        }
        // The array has one place more than kCapacity, kept for the closing zero.
        if (length == kCapacity) return false;
        r_token[length++] = char(Peek());
        Skip(1);
    }
    r_token[length] = '\0';
    r_length = length;
    return length > 0;
}

bool QVNetPBMBuffer::ReadNumber(uint32_t& r_value) {
    char token[kCapacity + 1];
    uint32_t length = 0;
    if (!ReadToken(token, length)) return false;
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (token[i] < '0' || token[i] > '9') return false;
        value = value * 10 + uint32_t(token[i] - '0');
        // Tested after each digit, so the 64-bit value never overflows however long the token is.
        // 4294967295 passes and 4294967296 fails; a sign fails as a non-digit.
        if (value > UINT32_MAX) return false;
    }
    r_value = uint32_t(value);
    return true;
}

bool QVNetPBMImageLoader::LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                     int32_t& r_hot_y, QVStringRef&, uint32_t& r_frame_count,
                                     QVImageMetadata&) {
    char magic[QVNetPBMBuffer::kCapacity + 1];
    uint32_t length = 0;
    if (!m_buffer.ReadToken(magic, length) || length != 2 || magic[0] != 'P' || magic[1] < '1' ||
        magic[1] > '6')
        return false;
    m_format = uint32_t(magic[1] - '0');
    if (!m_buffer.ReadNumber(m_width) || !m_buffer.ReadNumber(m_height)) return false;
    // P1 and P4 have no maximum in their header. For them m_maximum keeps the value it already
    // has, which must pass the checks below as well.
    if (m_format != 1 && m_format != 4 && !m_buffer.ReadNumber(m_maximum)) return false;
    // A zero maximum would divide the scaling by zero.
    if (m_width == 0 || m_height == 0 || m_maximum == 0 || m_maximum >= 65536 ||
        uint64_t{m_width} * 4 * m_height > kQVImageDecodeByteLimit)
        return false;
    r_width = m_width;
    r_height = m_height;
    r_hot_x = 0;
    r_hot_y = 0;
    r_frame_count = 1;
    return true;
}

bool QVNetPBMImageLoader::LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    bool bitmap_kind = m_format == 1 || m_format == 4;
    bool binary = m_format >= 4;
    uint32_t samples = m_format == 3 || m_format == 6 ? 3 : 1;
    bool wide = m_maximum >= 256;
    uint64_t values = uint64_t{samples} * m_width;
    // A P4 row of 10 pixels is 2 bytes, each row starting on a new byte. A P6 row of 10 pixels
    // with maximum 65535 is 30 values in 60 bytes.
    uint64_t row_bytes = m_format == 4 ? (uint64_t{m_width} + 7) / 8 : values * (wide ? 2 : 1);
    // Exactly one byte separates the header from binary data. Skipping more whitespace would eat
    // samples that happen to have the value of a space or newline.
    if (binary && !m_buffer.Ensure(1)) return false;
    if (binary) m_buffer.Skip(1);
    // Every row must be there (a plain sample takes a byte at least) before the bitmap is made.
    uint64_t needed = binary ? row_bytes * m_height : values * m_height;
    if (needed > m_buffer.Remaining()) return false;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(m_width, m_height, bitmap)) return false;
    std::vector<uint8_t> row(row_bytes);
    std::vector<uint32_t> row_values(values);
    // Each value's 0-255 form, worked out once rather than divided a sample at a time; a file
    // bit or plain bit of 1 is black. A binary sample above the maximum is as bright as it.
    std::vector<uint8_t> scale(wide ? 65536 : 256, 255);
    // With maximum 15, a sample of 7 becomes 7 * 255 / 15 = 119. Entries above the maximum keep
    // the 255 they were filled with.
    for (uint32_t v = 0; v <= m_maximum; ++v)
        scale[v] = bitmap_kind ? ((v & 1) != 0 ? 0 : 255) : uint8_t(uint64_t{v} * 255 / m_maximum);
    // One-byte samples can index the table straight from the row, so the copy into row_values is
    // left out for them.
    bool narrow = binary && m_format != 4 && !wide;
    bool decoded = true;
    for (uint32_t y = 0; decoded && y < m_height; ++y) {
        if (binary) {
            decoded = m_buffer.ReadBlock(row.data(), uint32_t(row.size()));
            for (uint64_t i = 0; decoded && !narrow && i < values; ++i) {
                // The leftmost pixel is the highest bit. Wide samples have their high byte first:
                // 01 2C is 300.
                if (m_format == 4)
                    row_values[i] = (row[i / 8] >> (7 - i % 8)) & 1;
                else if (wide)
                    row_values[i] = uint32_t{row[2 * i]} << 8 | row[2 * i + 1];
                else
                    row_values[i] = row[i];
            }
        } else {
            // In the plain kinds a sample above the maximum fails the picture, unlike in the
            // binary ones.
            for (uint64_t i = 0; decoded && i < values; ++i)
                decoded = m_buffer.ReadNumber(row_values[i]) && row_values[i] <= m_maximum;
        }
        if (!decoded) break;
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                                    size_t{y} * bitmap->stride);
        const uint8_t* bytes = row.data();
        const uint32_t* wide_values = row_values.data();
        auto value = [&](size_t i) -> uint32_t { return narrow ? bytes[i] : wide_values[i]; };
        for (uint32_t x = 0; x < m_width; ++x) {
            uint32_t s[3];
            for (uint32_t k = 0; k < samples; ++k)
                s[k] = scale[value(size_t{x} * samples + k)];
            // A single grey or black and white sample serves as red, green and blue.
            if (samples == 1) s[1] = s[2] = s[0];
            out[x] = 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2];
        }
    }
    void* block = nullptr;
    // Until the frame array exists the bitmap belongs to this function, so both failures drop it
    // here, along with any rows already decoded.
    if (!decoded || !QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    auto* frames = static_cast<QVImageFrame*>(block);
    frames[0] = {bitmap, 0, 1, 1};
    r_frames = frames;
    r_count = 1;
    return true;
}

extern "C" {

bool QVNetPBMDecode(QVIOHandle* stream, QVImageBitmap*& r_bitmap) {
    QVNetPBMImageLoader loader(stream);
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    if (!loader.TakeFrames(frames, count)) return false;
    r_bitmap = frames[0].bitmap;
    // The bitmap now belongs to the caller; clearing the pointer keeps it from being freed with
    // the frames.
    frames[0].bitmap = nullptr;
    QVImageFramesFree(frames, count);
    return true;
}

namespace {

bool WriteHeader(QVCodecOutput& out, const char* magic, const QVImageBitmap* bitmap, bool maximum) {
    char text[64];
    // The bit kind has no maximum line, so the flag selects the shorter text. Even two 10-digit
    // sizes need fewer than 30 characters.
    int length = std::snprintf(text, sizeof text, maximum ? "%s\n%u %u\n255\n" : "%s\n%u %u\n",
                               magic, bitmap->width, bitmap->height);
    return length > 0 && out.Write(text, uint32_t(length));
}

}  // namespace

// Writes three bytes a pixel in the order red, green, blue and leaves the alpha out. After a
// failed write r_size is unchanged, though earlier rows may already be in the stream.
bool QVImageBitmapExportPPM(const QVImageBitmap* bitmap, QVIOHandle* stream, uint64_t& r_size) {
    if (bitmap == nullptr) return false;
    QVCodecOutput out(stream);
    if (!out.MakeRow(uint64_t{bitmap->width} * 3) || !WriteHeader(out, "P6", bitmap, true))
        return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* pixels = QVImageBitmapRow(bitmap, y);
        uint8_t* row = out.Row();
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            uint32_t p = pixels[x];
            row[3 * x] = uint8_t(p >> 16);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p);
        }
        if (!out.WriteRow()) return false;
    }
    r_size = out.GetWritten();
    return true;
}

bool QVImageBitmapExportPBMMask(const QVImageBitmap* bitmap, QVIOHandle* stream, uint64_t& r_size) {
    if (bitmap == nullptr) return false;
    QVCodecOutput out(stream);
    // Rows are padded to whole bytes only: 10 pixels take 2 bytes.
    uint32_t row_bytes = (bitmap->width + 7) / 8;
    if (!out.MakeRow(row_bytes) || !WriteHeader(out, "P4", bitmap, false)) return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        QVImageMaskPackRows(QVImageBitmapRow(bitmap, y), bitmap->stride, out.Row(), row_bytes,
                            bitmap->width, 1, 0);
        if (!out.WriteRow()) return false;
    }
    r_size = out.GetWritten();
    return true;
}

bool QVImageBitmapExportRawPixels(const QVImageBitmap* bitmap, uint32_t order, QVIOHandle* stream,
                                  uint64_t& r_size) {
    if (bitmap == nullptr || order < kQVImageRawARGB || order > kQVImageRawBGRA) return false;
    // Which byte of the pixel word goes first, second, third and fourth.
    static const uint8_t kShifts[4][4] = {
        {24, 16, 8, 0}, {24, 0, 8, 16}, {16, 8, 0, 24}, {0, 8, 16, 24}};
    // The range check above keeps the index within the four rows of the table, so the order
    // constants must stay consecutive. For pixel 0x80112233 the first row gives 80 11 22 33 and
    // the last gives 33 22 11 80.
    const uint8_t* shifts = kShifts[order - kQVImageRawARGB];
    QVCodecOutput out(stream);
    if (!out.MakeRow(uint64_t{bitmap->width} * 4)) return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* pixels = QVImageBitmapRow(bitmap, y);
        uint8_t* row = out.Row();
        for (uint32_t x = 0; x < bitmap->width; ++x)
            for (uint32_t k = 0; k < 4; ++k)
                row[4 * x + k] = uint8_t(pixels[x] >> shifts[k]);
        if (!out.WriteRow()) return false;
    }
    r_size = out.GetWritten();
    return true;
}

bool QVImageIndexedBitmapExportIndexes(const QVImageIndexedBitmap* indexed, QVIOHandle* stream,
                                       uint64_t& r_size) {
    if (indexed == nullptr) return false;
    uint32_t count = indexed->palette_count;
    // The smallest of 1, 2, 4 or 8 bits that can hold the highest index. A palette of 5 colours
    // takes 4 bits, so a row of 3 pixels is 12 bits, stored in 2 bytes.
    uint32_t bits = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    uint64_t row_bytes = (uint64_t{bits} * indexed->width + 7) / 8;
    QVCodecOutput out(stream);
    if (!out.MakeRow(row_bytes)) return false;
    for (uint32_t y = 0; y < indexed->height; ++y) {
        QVPackIndexes(indexed->data + uint64_t{y} * indexed->stride, indexed->width, bits,
                      out.Row(), uint32_t(row_bytes));
        if (!out.WriteRow()) return false;
    }
    r_size = out.GetWritten();
    return true;
}

bool QVImageBitmapExportPaletteIndexes(const QVImageBitmap* bitmap, QVIOHandle* stream,
                                       uint64_t& r_size) {
    QVImageIndexedBitmap* indexed = nullptr;
    // Fails without writing when the bitmap does not convert to an indexed one. The temporary one
    // is freed whether or not the export works.
    if (bitmap == nullptr || !QVImageBitmapToIndexed(bitmap, indexed)) return false;
    bool written = QVImageIndexedBitmapExportIndexes(indexed, stream, r_size);
    QVImageIndexedBitmapDestroy(indexed);
    return written;
}

}  // extern "C"
