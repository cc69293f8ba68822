/*
 * Reads and writes Windows bitmap files. LoadHeader checks the headers, brings their variants into
 * one m_info record and leaves the stream at the colour table. LoadFrames must follow it, since it
 * reads the table from there, then moves to the pixels and picks the plain, run-length or
 * bit-field decoder. The decoders place pixels through Row, which hides whether the file starts at
 * the top or the bottom row. Export writes a palette with 1, 4 or 8 bits when the bitmap can be
 * indexed and 24 bits otherwise.
 */
#include "engine/images/codecs/bmp_codec.h"

#include <climits>
#include <cstring>
#include <vector>

#include "engine/images/codecs/codec_output.h"
#include "engine/images/codecs/pixel_masks.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"

namespace {

uint16_t Little16(const uint8_t* b) {
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t Little32(const uint8_t* b) {
    // Each byte is widened before its shift; as an int, a top byte of 128 or more would not fit
    // when shifted by 24.
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

bool Read(QVIOHandle* stream, void* buffer, uint32_t count) {
    return count == 0 || QVIOReadExact(buffer, count, stream) == kQVIOStatusOk;
}

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes.
uint64_t RowBytes(uint32_t bit_count, uint32_t width) {
    return (uint64_t{bit_count} * width + 31) / 32 * 4;
}

// The channel a mask selects, scaled to 0-255; a zero mask has no lowest bit and gives 0.
struct Channel {
    uint32_t mask = 0;
    uint16_t shift = 0;
    // The largest value the shifted channel can have; it is at least 1, so the division in Get is
    // always defined.
    uint32_t maximum = 1;

    explicit Channel(uint32_t m) : mask(m) {
        uint16_t width = 0;
        QVMaskGetShiftAndWidth(mask, shift, width);
        if (mask != 0) maximum = mask >> shift;
    }
    uint32_t Get(uint32_t pixel) const {
        if (mask == 0) return 0;
        // Mask 0x7C00 has shift 10 and maximum 31, so 31 gives 255 and 16 gives 131. The product
        // is 64-bit because a wide mask times 255 overflows 32 bits.
        return uint32_t(uint64_t{(pixel & mask) >> shift} * 255 / maximum);
    }
};

}  // namespace

// Fills m_info and the two stream positions only once every check has passed. The hot spot comes
// from the words at offsets 6 and 8 of the file header, which ordinary bitmaps leave at zero.
bool QVBMPImageLoader::LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                  int32_t& r_hot_y, QVStringRef&, uint32_t& r_frame_count,
                                  QVImageMetadata&) {
    QVIOHandle* stream = GetStream();
    uint8_t file[14];
    uint8_t info[124];
    if (!Read(stream, file, 14) || !Read(stream, info, 4)) return false;
    QVBMPInfoHeader h = {};
    h.header_size = Little32(info);
    // Only these sizes pass, which keeps the read below inside the 124-byte buffer and its count
    // from wrapping.
    switch (h.header_size) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 108:
        case 124:
            break;
        default:
            return false;
    }
    if (!Read(stream, info + 4, h.header_size - 4)) return false;
    m_core = h.header_size == 12;
    if (m_core) {
        // The 12-byte header has 16-bit unsigned sizes and no compression field, so compression
        // stays 0 and the rows run bottom up.
        h.width = Little16(info + 4);
        h.height = Little16(info + 6);
        h.planes = Little16(info + 8);
        h.bit_count = Little16(info + 10);
    } else {
        h.width = int32_t(Little32(info + 4));
        h.height = int32_t(Little32(info + 8));
        h.planes = Little16(info + 12);
        h.bit_count = Little16(info + 14);
        h.compression = Little32(info + 16);
        h.colors_used = Little32(info + 32);
        if (h.header_size >= 52) {
            h.red_mask = Little32(info + 40);
            h.green_mask = Little32(info + 44);
            h.blue_mask = Little32(info + 48);
        }
        if (h.header_size >= 56) h.alpha_mask = Little32(info + 52);
    }
    if (h.planes != 1 || h.compression >= 4) return false;
    // A 40-byte header has no room for masks, so they follow it. Reading them here also puts
    // m_table_at past them.
    if (h.compression == 3 && h.header_size == 40) {
        uint8_t masks[12];
        if (!Read(stream, masks, 12)) return false;
        h.red_mask = Little32(masks);
        h.green_mask = Little32(masks + 4);
        h.blue_mask = Little32(masks + 8);
    }
    // Uncompressed 16-bit pixels are 5-5-5. Recasting them as bit fields sends them to
    // DecodeBitFields, so DecodePlain never meets 16 bits.
    if (h.compression == 0 && h.bit_count == 16) {
        h.compression = 3;
        h.red_mask = 0x7C00;
        h.green_mask = 0x3E0;
        h.blue_mask = 0x1F;
        h.alpha_mask = 0;
    }
    // INT_MIN has no positive counterpart, so the negation below would overflow.
    if (h.height == INT_MIN) return false;
    m_top_down = !m_core && h.height < 0;
    if (m_top_down) h.height = -h.height;
    // Bounds the decoded size at 4 bytes a pixel before anything is allocated. The largest
    // product, 4 * (2^31 - 1)^2, still fits 64 bits.
    if (h.width <= 0 || h.height <= 0 ||
        uint64_t(h.width) * 4 * uint64_t(h.height) > kQVImageDecodeByteLimit)
        return false;
    // Only the bit counts each compression can mean; a larger table would overrun.
    bool known = false;
    switch (h.compression) {
        case 0:
            known = h.bit_count == 1 || h.bit_count == 2 || h.bit_count == 4 || h.bit_count == 8 ||
                    h.bit_count == 24 || h.bit_count == 32;
            break;
        case 1:
            known = h.bit_count == 8;
            break;
        case 2:
            known = h.bit_count == 4;
            break;
        case 3:
            known = h.bit_count == 16 || h.bit_count == 24 || h.bit_count == 32;
            break;
    }
    // The cap on colours keeps ReadColorTable's buffer to at most 65536 * 4 bytes.
    if (!known || h.colors_used > 65536) return false;
    m_info = h;
    m_pixel_offset = Little32(file + 10);
    m_table_at = QVIOTell(stream);
    r_width = uint32_t(h.width);
    r_height = uint32_t(h.height);
    r_hot_x = Little16(file + 6);
    r_hot_y = Little16(file + 8);
    r_frame_count = 1;
    return true;
}

// Reads every colour the file declares but stores only the first table_size of them. Entries are
// blue, green, red; a fourth byte is ignored and alpha is set to 255.
bool QVBMPImageLoader::ReadColorTable(uint32_t* table, uint32_t table_size) {
    uint32_t entry = m_core ? 3 : 4;
    std::vector<uint8_t> bytes(size_t{m_info.colors_used} * entry);
    if (!Read(GetStream(), bytes.data(), uint32_t(bytes.size()))) return false;
    for (uint32_t i = 0; i < m_info.colors_used && i < table_size; ++i) {
        const uint8_t* b = bytes.data() + size_t{i} * entry;
        table[i] = 0xFF000000u | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
    }
    return true;
}

// In a bottom-up file of height 10, file row 0 lands in bitmap row 9. y must be below the height,
// or the subtraction wraps.
uint32_t* QVBMPImageLoader::Row(QVImageBitmap* bitmap, uint32_t y) const {
    uint32_t row = m_top_down ? y : bitmap->height - 1 - y;
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{row} * bitmap->stride);
}

bool QVBMPImageLoader::DecodePlain(QVImageBitmap* bitmap, const uint32_t* table) {
    uint32_t bits = m_info.bit_count;
    std::vector<uint8_t> row(RowBytes(bits, bitmap->width));
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        if (!Read(GetStream(), row.data(), uint32_t(row.size()))) return false;
        uint32_t* out = Row(bitmap, y);
        if (bits <= 8) {
            uint32_t mask = (1u << bits) - 1;
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                uint64_t bit = uint64_t{x} * bits;
                // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, bit is 12,
                // so byte 1 is shifted by 8 - 4 - 4 = 0 and gives its low half.
                uint32_t shift = 8 - bits - uint32_t(bit % 8);
                out[x] = table[(row[bit / 8] >> shift) & mask];
            }
        } else {
            // 3 or 4 bytes a pixel; the fourth byte of a 32-bit pixel is not taken as alpha.
            uint32_t step = bits / 8;
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                const uint8_t* b = row.data() + size_t{x} * step;
                out[x] = 0xFF000000u | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
            }
        }
    }
    return true;
}

// Succeeds only on reaching the end-of-bitmap code (0, 1); a stream that ends sooner fails the
// decode.
bool QVBMPImageLoader::DecodeRunLength(QVImageBitmap* bitmap, const uint32_t* table) {
    QVIOHandle* stream = GetStream();
    bool four = m_info.compression == 2;
    uint32_t x = 0, y = 0;
    // Pixels outside the bitmap or with an index past the palette are dropped, but x still
    // advances so that the rest of the run keeps its place.
    auto put = [&](uint32_t index) {
        if (index < m_info.colors_used && x < bitmap->width && y < bitmap->height)
            Row(bitmap, y)[x] = table[index];
        ++x;
    };
    std::vector<uint8_t> literal;
    for (;;) {
        uint8_t pair[2];
        if (!Read(stream, pair, 2)) return false;
        uint32_t count = pair[0], value = pair[1];
        if (count > 0) {
            // A 4-bit run alternates the two halves of its byte: count 5 with value 0x3A gives 3,
            // A, 3, A, 3.
            for (uint32_t i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            uint8_t delta[2];
            if (!Read(stream, delta, 2)) return false;
            // The jump moves right and on by whole rows; the pixels it passes over are not
            // written.
            x += delta[0];
            y += delta[1];
        } else {
            uint32_t bytes = four ? (value + 1) / 2 : value;
            // Literal runs are padded to an even byte count: 5 pixels of 4 bits take 3 bytes and
            // are read as 4. Without the pad byte the next pair would be read out of step.
            literal.resize((bytes + 1) / 2 * 2);
            if (!Read(stream, literal.data(), uint32_t(literal.size()))) return false;
            for (uint32_t i = 0; i < value; ++i)
                put(four ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15) : literal[i]);
        }
        // Far beyond the bitmap nothing more can be stored; the counters stay bounded.
        if (y > bitmap->height) y = bitmap->height;
        if (x > bitmap->width) x = bitmap->width;
    }
}

bool QVBMPImageLoader::DecodeBitFields(QVImageBitmap* bitmap) {
    Channel red(m_info.red_mask), green(m_info.green_mask), blue(m_info.blue_mask),
        alpha(m_info.alpha_mask);
    uint32_t step = m_info.bit_count / 8;
    std::vector<uint8_t> row(RowBytes(m_info.bit_count, bitmap->width));
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        if (!Read(GetStream(), row.data(), uint32_t(row.size()))) return false;
        uint32_t* out = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            const uint8_t* b = row.data() + size_t{x} * step;
            uint32_t pixel = 0;
            // Builds the pixel from 2, 3 or 4 bytes, lowest first, so that the masks apply to it.
            for (uint32_t i = 0; i < step; ++i)
                pixel |= uint32_t{b[i]} << (8 * i);
            // Without an alpha mask the channel would give 0, which is fully transparent, so
            // opaque is chosen instead.
            uint32_t a = m_info.alpha_mask == 0 ? 255 : alpha.Get(pixel);
            out[x] = a << 24 | red.Get(pixel) << 16 | green.Get(pixel) << 8 | blue.Get(pixel);
        }
    }
    return true;
}

// On success the caller receives a one-frame array that holds the bitmap; on failure the outputs
// are left alone.
bool QVBMPImageLoader::LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    QVIOHandle* stream = GetStream();
    // A count of 0 stands for the full table, such as 16 colours for 4 bits. DecodeRunLength also
    // tests indexes against this count.
    if (m_info.bit_count <= 8 && m_info.colors_used == 0)
        m_info.colors_used = 1u << m_info.bit_count;
    // Indexes past the colours given but inside the table's reach are opaque black.
    std::vector<uint32_t> table(256, 0xFF000000u);
    if (m_info.bit_count <= 8 && !ReadColorTable(table.data(), uint32_t(table.size())))
        return false;
    // The rows start at the file header's offset when it lies past the table and inside the
    // file: a table of a deeper picture, or a gap, comes before them.
    uint64_t table_end = m_table_at + uint64_t{m_info.colors_used} * (m_core ? 3 : 4);
    uint64_t length = QVIOGetLength(stream);
    // With this check start never exceeds length, so the subtraction below cannot wrap.
    if (table_end > length) return false;
    uint64_t start =
        m_pixel_offset >= table_end && m_pixel_offset < length ? m_pixel_offset : table_end;
    if (QVIOSeekSet(int64_t(start), stream) != kQVIOStatusOk) return false;
    // Plain and bit-field rows must all be there: a short file does not make a huge bitmap.
    bool run_length = m_info.compression == 1 || m_info.compression == 2;
    if (!run_length &&
        RowBytes(m_info.bit_count, uint32_t(m_info.width)) * uint32_t(m_info.height) >
            length - start)
        return false;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(uint32_t(m_info.width), uint32_t(m_info.height), bitmap)) return false;
    bool decoded = false;
    if (run_length)
        decoded = DecodeRunLength(bitmap, table.data());
    else if (m_info.compression == 3)
        decoded = DecodeBitFields(bitmap);
    else
        decoded = DecodePlain(bitmap, table.data());
    void* block = nullptr;
    // The frame block is allocated only after a good decode, so the bitmap is the one thing to
    // release here.
    if (!decoded || !QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    // Run-length pixels never written stay transparent.
    if (run_length || (m_info.compression == 3 && m_info.alpha_mask != 0))
        QVImageBitmapCheckTransparency(bitmap);
    auto* frames = static_cast<QVImageFrame*>(block);
    frames[0] = {bitmap, 0, 1, 1};
    r_frames = frames;
    r_count = 1;
    return true;
}

namespace {

void Store16(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}

void Store32(uint8_t* b, uint32_t v) {
    Store16(b, v & 0xFFFF);
    Store16(b + 2, v >> 16);
}

bool WriteBMP(const QVImageBitmap* bitmap, const QVImageIndexedBitmap* indexed, QVIOHandle* stream,
              uint64_t& r_size) {
    uint32_t count = indexed != nullptr ? indexed->palette_count : 0;
    // The smallest depth that holds the palette: 2 colours take 1 bit, 3 take 4 bits, 17 take 8.
    uint32_t bits = indexed == nullptr ? 24 : count <= 2 ? 1 : count <= 16 ? 4 : 8;
    uint32_t width = bitmap->width, height = bitmap->height;
    uint64_t row_bytes = RowBytes(bits, width);
    uint64_t offset = 54 + uint64_t{4} * count;
    uint64_t size = offset + row_bytes * height;
    // The file's size field has 32 bits and its dimensions are signed, so larger bitmaps are
    // refused before anything is written.
    if (size > UINT32_MAX || width > INT32_MAX || height > INT32_MAX) return false;
    uint8_t header[54] = {'B', 'M'};
    Store32(header + 2, uint32_t(size));
    Store32(header + 10, uint32_t(offset));
    // Size of the info header; fields not stored, compression among them, stay zero from the
    // initialiser.
    Store32(header + 14, 40);
    Store32(header + 18, width);
    Store32(header + 22, height);
    Store16(header + 26, 1);
    Store16(header + 28, bits);
    Store32(header + 34, uint32_t(row_bytes * height));
    Store32(header + 46, count);
    QVCodecOutput out(stream);
    if (!out.MakeRow(row_bytes) || !out.Write(header, 54)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const QVColor& c = indexed->palette[i];
        // Palette entries keep bits 8 to 15 of each component, in blue, green, red order with a
        // zero fourth byte.
        uint8_t entry[4] = {uint8_t(c.blue >> 8), uint8_t(c.green >> 8), uint8_t(c.red >> 8), 0};
        if (!out.Write(entry, 4)) return false;
    }
    // The height is stored as positive, which means bottom row first. Testing before the decrement
    // lets the unsigned y reach 0 and stop.
    for (uint32_t y = height; y-- > 0;) {
        uint8_t* row = out.Row();
        if (indexed != nullptr) {
            QVPackIndexes(indexed->data + uint64_t{y} * indexed->stride, width, bits, row,
                          uint32_t(row_bytes));
        } else {
            const uint32_t* pixels = QVImageBitmapRow(bitmap, y);
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t p = pixels[x];
                // Blue, green, red; the alpha byte is dropped.
                row[3 * x] = uint8_t(p);
                row[3 * x + 1] = uint8_t(p >> 8);
                row[3 * x + 2] = uint8_t(p >> 16);
            }
        }
        if (!out.WriteRow()) return false;
    }
    r_size = out.GetWritten();
    return true;
}

}  // namespace

extern "C" {

bool QVImageBitmapExportBMP(const QVImageBitmap* bitmap, QVIOHandle* stream, uint64_t& r_size) {
    if (bitmap == nullptr) return false;
    QVImageIndexedBitmap* indexed = nullptr;
    // Too many colours or a partial alpha: 24 bits.
    if (!QVImageBitmapToIndexed(bitmap, indexed)) indexed = nullptr;
    bool written = WriteBMP(bitmap, indexed, stream, r_size);
    QVImageIndexedBitmapDestroy(indexed);
    return written;
}

}  // extern "C"
