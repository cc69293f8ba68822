/*
 * Decodes an X window dump into one 32-bit bitmap in two steps on one stream. LoadHeader reads and
 * checks the fixed fields and the window name and keeps the fields in m_header. LoadFrames then
 * goes on from where the stream stands, reading the colour table and the rows, so it needs a
 * LoadHeader that succeeded. Pixels of 4 and 8 bits go through the table, wider ones through
 * Channel and the header's masks, and 1-bit ones become plain black or white.
 */
#include "engine/images/codecs/xwd_codec.h"

#include <cstring>
#include <vector>

#include "engine/images/codecs/pixel_masks.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"
#include "foundation/string.h"

namespace {

uint32_t Big32(const uint8_t* b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// A mask's channel as 8 bits: narrow ones move up, wide ones down, a zero mask is 0.
struct Channel {
    // The mask 0xF800 has shift 11 and width 5: the value 0xFFFF gives 31, moved up by 3 to 248. A
    // 10-bit channel's 1023 moves down by 2 to 255.
    uint32_t mask;
    uint16_t shift, width;
    explicit Channel(uint32_t m) : mask(m), shift(0), width(0) {
        QVMaskGetShiftAndWidth(m, shift, width);
    }
    uint32_t Get(uint32_t value) const {
        if (width == 0) return 0;
        uint32_t v = (value & mask) >> shift;
        return (width > 8 ? v >> (width - 8) : v << (8 - width)) & 0xFF;
    }
};

}  // namespace

bool QVXWDImageLoader::LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                  int32_t& r_hot_y, QVStringRef& r_name, uint32_t& r_frame_count,
                                  QVImageMetadata&) {
    uint8_t bytes[100];
    if (QVIOReadExact(bytes, 100, GetStream()) != kQVIOStatusOk) return false;
    uint32_t f[25];
    for (int i = 0; i < 25; ++i)
        f[i] = Big32(bytes + 4 * i);
    // The braces fill QVXWDHeader by position, so this list and the order of the struct's fields
    // must change together.
    QVXWDHeader h = {f[0], f[1], f[3], f[4], f[5], f[7], f[11], f[12], f[14], f[15], f[16], f[19]};
    // A header_size under 100 wraps round to a huge length, which the name_length test below turns
    // away along with names that are really too long.
    uint32_t name_length = h.header_size - 100;
    if (h.version != 7 || h.color_count > 256 || name_length > 256) return false;
    switch (h.bits_per_pixel) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    // The bytes_per_line test keeps LoadFrames inside a row: 10 pixels of 4 bits need (40 + 7) / 8
    // = 5 bytes.
    if (h.width == 0 || h.height == 0 ||
        uint64_t{h.width} * 4 * h.height > kQVImageDecodeByteLimit ||
        h.bytes_per_line < (uint64_t{h.bits_per_pixel} * h.width + 7) / 8)
        return false;
    // One byte more than the longest name, so a zero always ends it and strlen stops in the array.
    char name[257] = {};
    if (name_length > 0 && QVIOReadExact(name, name_length, GetStream()) != kQVIOStatusOk)
        return false;
    // The last step that can fail, so a false return leaves no name string behind, and m_header
    // changes only on success.
    if (!QVStringCreateWithNativeChars(name, std::strlen(name), r_name)) return false;
    m_header = h;
    r_width = h.width;
    r_height = h.height;
    r_hot_x = 0;
    r_hot_y = 0;
    r_frame_count = 1;
    return true;
}

bool QVXWDImageLoader::LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    QVIOHandle* stream = GetStream();
    const QVXWDHeader& h = m_header;
    std::vector<uint8_t> entries(size_t{h.color_count} * 12);
    if (!entries.empty() &&
        QVIOReadExact(entries.data(), uint32_t(entries.size()), stream) != kQVIOStatusOk)
        return false;
    // Index beyond the file's colours: opaque black.
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = 0xFF000000u;
    for (uint32_t i = 0; i < h.color_count; ++i) {
        const uint8_t* e = entries.data() + size_t{i} * 12;
        // Entries are 12 bytes, with red, green and blue as big-endian 16-bit values at 4, 6 and
        // 8. Only the high byte of each is taken: 0x8040 becomes 0x80.
        table[i] = 0xFF000000u | uint32_t{e[4]} << 16 | uint32_t{e[6]} << 8 | e[8];
    }
    // A 1-bit dump holds a block a plane; only the first is drawn, but all must be there.
    uint64_t planes = h.bits_per_pixel == 1 ? (h.depth == 24 ? 32 : h.depth == 0 ? 1 : h.depth) : 1;
    uint64_t block = uint64_t{h.bytes_per_line} * h.height;
    // Measured after the colour table is read, so length - at is what is left for pixels. The
    // sizes are checked before the buffer is allocated, and length < at comes before the
    // subtraction that would otherwise wrap.
    uint64_t length = QVIOGetLength(stream), at = QVIOTell(stream);
    if (block > kQVImageDecodeByteLimit || planes > kQVImageDecodeByteLimit / (block | 1) ||
        length < at || block * planes > length - at)
        return false;
    std::vector<uint8_t> data(block);
    if (QVIOReadExact(data.data(), uint32_t(block), stream) != kQVIOStatusOk) return false;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(h.width, h.height, bitmap)) return false;
    Channel red(h.red_mask), green(h.green_mask), blue(h.blue_mask);
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* row = data.data() + size_t{y} * h.bytes_per_line;
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                                    size_t{y} * bitmap->stride);
        for (uint32_t k = 0; k < h.width; ++k) {
            uint32_t pixel = 0;
            switch (h.bits_per_pixel) {
                case 1:
                    // The leftmost pixel is the top bit: k = 10 tests byte 1 with 0x20. The colour
                    // table is not used here.
                    pixel = row[k / 8] & (0x80 >> (k % 8)) ? 0xFFFFFFFFu : 0xFF000000u;
                    break;
                case 4:
                    pixel = table[k % 2 == 1 ? row[k / 2] >> 4 : row[k / 2] & 15];
                    break;
                case 8:
                    pixel = table[row[k]];
                    break;
                default: {
                    // Bytes 12 34 56 (hex) give 0x123456 with the high byte first and 0x563412
                    // otherwise; the masks are applied to that number.
                    uint32_t value = 0, step = h.bits_per_pixel / 8;
                    const uint8_t* b = row + size_t{k} * step;
                    // 16 bits are little-endian whatever the header says.
                    bool high_first = step > 2 && h.byte_order == 1;
                    for (uint32_t i = 0; i < step; ++i)
                        value |= uint32_t{b[i]} << (8 * (high_first ? step - 1 - i : i));
                    pixel = 0xFF000000u | red.Get(value) << 16 | green.Get(value) << 8 |
                            blue.Get(value);
                }
            }
            out[k] = pixel;
        }
    }
    void* frames_block = nullptr;
    if (!QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), frames_block)) {
        // The bitmap belongs to no frame yet, so it has to be destroyed here; after success the
        // caller holds both.
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    auto* frames = static_cast<QVImageFrame*>(frames_block);
    frames[0] = {bitmap, 0, 1, 1};
    r_frames = frames;
    r_count = 1;
    return true;
}
