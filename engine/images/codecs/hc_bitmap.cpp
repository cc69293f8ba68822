// HyperCard's compressed bitmaps, icons and cursors.
#include "engine/images/codecs/hc_bitmap.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/exec/rectangles.h"
#include "foundation/name.h"

namespace {

// Output bit i (bit 7 leftmost) is input bit i XOR output bit i + d: every pixel XOR the
// already decoded one d places to its left, within the byte.
constexpr std::array<uint8_t, 256> RunningXorTable(int d) {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        int out = 0;
        // From the left bit down, because each output bit needs the one d places to its left
        // already settled. For d = 1 the input 0x80 gives 0xFF, and 0x81 gives 0xFE; for d = 2,
        // 0x80 gives 0xAA.
        for (int i = 7; i >= 0; --i) {
            int bit = (b >> i) & 1;
            // The first d bits have no neighbour within the byte. RunningXor brings in the
            // neighbours from the byte before.
            if (i + d <= 7) bit ^= (out >> (i + d)) & 1;
            out |= bit << i;
        }
        table[b] = uint8_t(out);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kRunningXor1 = RunningXorTable(1);
constexpr std::array<uint8_t, 256> kRunningXor2 = RunningXorTable(2);

// Big-endian whatever the host. The caller has checked that the bytes are there.
uint16_t ReadU16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

int16_t ReadS16(const uint8_t* p) {
    return int16_t(ReadU16(p));
}

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Bytes of a one-bit row rounded up to whole 32-bit words: width 32 gives 4, width 33 gives 8 and
// width 0 gives 0.
uint32_t RowBytes(uint32_t width) {
    return ((width + 31) / 8) & ~uint32_t{3};
}

// Emptying the plane makes a second call harmless, which lets BuildBitmap free the planes early
// and the destructor free them again.
void FreePlane(QVHcPlane& x_plane) {
    std::free(x_plane.bits);
    x_plane = {};
}

// The plane starts zeroed, which is white. r_plane is overwritten without being freed, so the
// caller must have released what it held.
[[nodiscard]] bool AllocatePlane(uint32_t row_bytes, uint32_t rows, QVHcPlane& r_plane) {
    size_t size = size_t{row_bytes} * rows;
    // calloc of 0 may answer none; a plane of no bytes still is one.
    auto* bits = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (bits == nullptr) return false;
    r_plane = {bits, row_bytes, rows};
    return true;
}

[[nodiscard]] bool CopyPlane(const uint8_t* bytes, uint32_t row_bytes, uint32_t rows,
                             QVHcPlane& r_plane) {
    if (!AllocatePlane(row_bytes, rows, r_plane)) return false;
    std::memcpy(r_plane.bits, bytes, size_t{row_bytes} * rows);
    return true;
}

// A resource's rows are as wide as its pixels; the bitmap's painters take rows of whole words.
[[nodiscard]] bool CopyRowsToPlane(const uint8_t* bytes, uint32_t width, uint32_t rows,
                                   QVHcPlane& r_plane) {
    // For width 16 a source row is 2 bytes and a plane row 4; the other 2 keep the zeros of the
    // allocation.
    uint32_t source_bytes = (width + 7) / 8;
    if (!AllocatePlane(RowBytes(width), rows, r_plane)) return false;
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(r_plane.bits + size_t{row} * r_plane.row_bytes,
                    bytes + size_t{row} * source_bytes, source_bytes);
    return true;
}

// The decoder's plane: every write is clipped to it, every read of a row before the first
// sees white, so that no opcode reaches outside.
class Decoder {
public:
    // Borrows the data, the plane and the sink. The row size must not be 0, since Run divides by
    // it. The pattern is a reference to the caller's eight bytes, so what one bitmap stores there
    // is seen by the next.
    Decoder(const uint8_t* data, uint32_t size, uint8_t* plane, size_t plane_size,
            uint32_t row_bytes, uint8_t (&pattern)[8], QVHcReportSink* sink)
        : m_data(data),
          m_size(size),
          m_plane(plane),
          m_plane_size(plane_size),
          m_row(row_bytes),
          m_pattern(pattern),
          m_sink(sink) {}

    // Each opcode takes at least one byte of input, so the loop ends even when opcodes write
    // nothing. Opcodes 0x80 to 0x8F write whole rows or set the mode, 0xA0 to 0xBF set a repeat
    // count, and the rest write runs of bytes that the current mode transforms once a row is
    // complete.
    void Run() {
        uint32_t repeat = 1;
        uint32_t pattern_index = 0;
        // 0x89 is the mode that leaves rows as they are.
        uint8_t mode = 0x89;
        size_t line = 0;
        while (m_write < m_plane_size) {
            line = m_write / m_row;
            uint8_t opcode = 0;
            // One zero byte ahead of an opcode is skipped. A second zero is taken as an opcode
            // itself, a run of no bytes.
            if (!ReadByte(opcode) || (opcode == 0 && !ReadByte(opcode))) {
                ReportOverrun(line);
                return;
            }
            if (opcode >= 0x80 && opcode <= 0x8F) {
                bool complete = true;
                switch (opcode) {
                    case 0x80:
                        // A row of literal bytes, written once whatever the repeat count.
                        complete = CopyInput(m_row);
                        break;
                    case 0x81:
                    case 0x82:
                        for (uint32_t i = 0; i < repeat; ++i)
                            Fill(m_row, opcode == 0x81 ? 0 : 0xFF);
                        break;
                    case 0x83:
                        // The new byte replaces the current slot of the pattern, then the next
                        // case draws with it. With a repeat of 3 the first row uses the new byte
                        // and the other two use the slots after it.
                        if (!ReadByte(m_pattern[pattern_index])) {
                            complete = false;
                            break;
                        }
                        [[fallthrough]];
                    case 0x84:
                        // The index moves on after each row and wraps at 8, so successive rows
                        // walk through the pattern.
                        for (uint32_t i = 0; i < repeat; ++i) {
                            Fill(m_row, m_pattern[pattern_index]);
                            pattern_index = (pattern_index + 1) % 8;
                        }
                        break;
                    case 0x85:
                    case 0x86:
                        for (uint32_t i = 0; i < repeat; ++i)
                            CopyRowAbove(opcode == 0x85 ? 1 : 2);
                        break;
                    case 0x87:
                        ReportUnknown(opcode, line);
                        return;
                    default:
                        // The mode holds until another opcode changes it.
                        mode = opcode;
                        break;
                }
                if (!complete) {
                    ReportOverrun(line);
                    return;
                }
                // A count serves only the next opcode of this group, including one that merely
                // sets the mode. The continue also keeps these rows from TransformRow, since they
                // are already final.
                repeat = 1;
                continue;
            }
            if (opcode >= 0x90 && opcode <= 0x9F) {
                ReportUnknown(opcode, line);
                return;
            }
            if (opcode >= 0xA0 && opcode <= 0xBF) {
                // The low five bits: 0xA3 followed by 0x82 gives three black rows, and 0xA0 makes
                // the next repeatable opcode write none.
                repeat = opcode & 0x1F;
                continue;
            }
            // Kept to tell whether the opcode wrote anything. An empty run at a row boundary would
            // otherwise transform the finished row a second time.
            size_t start = m_write;
            bool complete = true;
            if (opcode < 0x80) {
                // Zeros first, then literals: 0x23 writes 3 zero bytes and copies 2 from the
                // input.
                Fill(opcode & 0x0F, 0);
                complete = CopyInput(opcode >> 4);
            } else if (opcode < 0xE0) {
                // Literals in groups of eight: 0xC2 copies 16 bytes.
                complete = CopyInput(uint32_t(opcode & 0x1F) * 8);
            } else {
                // Zeros in groups of sixteen: 0xE2 writes 32 bytes.
                Fill(uint32_t(opcode & 0x1F) * 16, 0);
            }
            // Only a write that ends a row completes it: an empty one leaves it as it was.
            if (m_write != start && m_write % m_row == 0) TransformRow(m_write / m_row - 1, mode);
            if (!complete) {
                ReportOverrun(line);
                return;
            }
        }
        // The write position counts clipped bytes too, so a last opcode that wanted more room than
        // the plane had shows up here. The plane keeps the part that fitted.
        if (m_write > m_plane_size) ReportOverrun(line);
    }

private:
    [[nodiscard]] bool ReadByte(uint8_t& r_byte) {
        if (m_read >= m_size) return false;
        r_byte = m_data[m_read++];
        return true;
    }

    void Put(const uint8_t* bytes, size_t count) {
        // A repeated opcode can go on writing after the plane is full, and the subtraction would
        // then wrap.
        if (m_write < m_plane_size)
            std::memcpy(m_plane + m_write, bytes, std::min(count, m_plane_size - m_write));
        m_write += count;
    }

    void Fill(size_t count, uint8_t value) {
        if (m_write < m_plane_size)
            std::memset(m_plane + m_write, value, std::min(count, m_plane_size - m_write));
        m_write += count;
    }

    // False when the data end first: what they held is copied.
    [[nodiscard]] bool CopyInput(uint32_t count) {
        uint32_t available = std::min(count, m_size - m_read);
        Put(m_data + m_read, available);
        m_read += available;
        return available == count;
    }

    // Copies from exactly the given number of rows back, even if the position is in the middle of
    // a row. Above the first row it writes white.
    void CopyRowAbove(uint32_t rows) {
        size_t back = size_t{m_row} * rows;
        for (uint32_t i = 0; i < m_row; ++i) {
            size_t at = m_write + i;
            if (at >= m_plane_size) break;
            m_plane[at] = at >= back ? m_plane[at - back] : 0;
        }
        m_write += m_row;
    }

    // Undoes a difference against an earlier row. That row has to be in its final form, which
    // holds because rows are finished from top to bottom.
    void XorRow(uint8_t* row, size_t r, size_t rows_back) {
        if (r < rows_back) return;  // white above the first row
        const uint8_t* above = row - rows_back * m_row;
        for (uint32_t i = 0; i < m_row; ++i)
            row[i] ^= above[i];
    }

    // Extends the XOR of the table across the whole row. The last d bits of each decoded byte move
    // to the top of the next one before its lookup: with d = 1, the bytes 01 00 decode to 01 FF,
    // since the carry 0x80 looks up 0xFF.
    void RunningXor(uint8_t* row, const std::array<uint8_t, 256>& table, int d) {
        uint8_t carry = 0;
        for (uint32_t i = 0; i < m_row; ++i) {
            row[i] = table[row[i] ^ carry];
            carry = uint8_t(row[i] << (8 - d));
        }
    }

    void TransformRow(size_t r, uint8_t mode) {
        // A run that overshoots the plane can still end on a row boundary further down, and that
        // row does not exist.
        if ((r + 1) * m_row > m_plane_size) return;
        uint8_t* row = m_plane + r * m_row;
        switch (mode) {
            case 0x88:
                // Each byte is XORed with the decoded byte two before it, going left to right so
                // that the change accumulates. Row 0 is left as it was read.
                if (r >= 1)
                    for (uint32_t i = 2; i < m_row; ++i)
                        row[i] ^= row[i - 2];
                break;
            case 0x8A:
                XorRow(row, r, 1);
                break;
            case 0x8B:
                if (r >= 1) XorRow(row, r, 2);
                break;
            case 0x8C:
                RunningXor(row, kRunningXor1, 1);
                break;
            case 0x8D:
                // The order matters: the row is first decoded along itself and then against the
                // row above. The other way round, the row above would be drawn into the running
                // XOR.
                RunningXor(row, kRunningXor1, 1);
                XorRow(row, r, 1);
                break;
            case 0x8E:
                RunningXor(row, kRunningXor2, 2);
                if (r >= 1) XorRow(row, r, 2);
                break;
            case 0x8F:
                // The same as mode 0x88 but against the byte just before, and again not for row 0.
                if (r >= 1)
                    for (uint32_t i = 1; i < m_row; ++i)
                        row[i] ^= row[i - 1];
                break;
            default:
                break;
        }
    }

    void Report(const char* line) {
        // The sink is optional; without one the decoder stops in the same places but says nothing.
        if (m_sink != nullptr) m_sink->Report(line);
    }

    void ReportUnknown(uint8_t opcode, size_t line) {
        char text[96];
        // The offset is the number of input bytes consumed, so it points just past the opcode
        // named.
        std::snprintf(text, sizeof text, "Unknown BMAP opcode %x at offset %u, line %u",
                      unsigned{opcode}, unsigned(m_read), unsigned(line));
        Report(text);
    }

    void ReportOverrun(size_t line) {
        char text[96];
        std::snprintf(text, sizeof text, "Error: ran off end of image at offset %u line %u",
                      unsigned(m_read), unsigned(line));
        Report(text);
    }

    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_read = 0;
    uint8_t* m_plane;
    size_t m_plane_size;
    // Counts the bytes the opcodes asked for, not those stored, so it may pass the plane size.
    // Put, Fill and CopyRowAbove each clip against that size.
    size_t m_write = 0;
    uint32_t m_row;
    uint8_t (&m_pattern)[8];
    QVHcReportSink* m_sink;
};

// A BMAP rectangle {top, left, bottom, right} on 32-pixel boundaries; edges the wrong way
// round give an empty one.
QVRectangle BmapRectangle(const uint8_t* p) {
    int32_t top = ReadS16(p), left = ReadS16(p + 2);
    int32_t bottom = ReadS16(p + 4), right = ReadS16(p + 6);
    // Rounds down to a multiple of 32, for negative values too: 40 gives 32 and -5 gives -32.
    int32_t x = left & ~31;
    if (right < left || bottom < top) return {int16_t(x), int16_t(top), 0, 0};
    // Measured from the rounded left edge and rounded up: left 40 and right 70 give x = 32 and
    // width 64.
    int32_t width = (right - x + 31) & ~31;
    // The widest edges, -32768 to 32767, round up to 65536, which the 16-bit field cannot hold.
    // Such a rectangle becomes an empty one.
    if (width > UINT16_MAX) width = 0;
    return {int16_t(x), int16_t(top), uint16_t(width), uint16_t(bottom - top)};
}

[[nodiscard]] bool IsEmpty(const QVRectangle& r) {
    return r.width == 0 || r.height == 0;
}

[[nodiscard]] bool SameRectangle(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The plane placed into a new one of the union's size at its offset, clipped to it.
[[nodiscard]] bool PlaceInUnion(const QVHcPlane& plane, const QVRectangle& rect,
                                const QVRectangle& u, QVHcPlane& r_placed) {
    if (!AllocatePlane(RowBytes(u.width), u.height, r_placed)) return false;
    // Signed 64-bit offsets, so that a rectangle starting above or left of u gives a negative
    // value for the tests below to catch.
    int64_t first_row = int64_t{rect.y} - u.y;
    // The copy moves whole bytes, which is exact when the two x values differ by a multiple of 8.
    // BMAP rectangles start at multiples of 32: x = 64 in a union at 32 goes 4 bytes in.
    int64_t first_byte = (int64_t{rect.x} - u.x) / 8;
    for (uint32_t i = 0; i < plane.rows && i < rect.height; ++i) {
        int64_t row = first_row + i;
        if (row < 0 || row >= r_placed.rows) continue;
        if (first_byte < 0 || first_byte >= r_placed.row_bytes) continue;
        size_t count = std::min<size_t>(plane.row_bytes, r_placed.row_bytes - first_byte);
        std::memcpy(r_placed.bits + size_t(row) * r_placed.row_bytes + first_byte,
                    plane.bits + size_t{i} * plane.row_bytes, count);
    }
    return true;
}

}  // namespace

// Fails only when the plane cannot be allocated. Data that end early or hold an unknown opcode
// still give a plane, decoded up to that point and white after it. The caller owns the plane.
bool QVHcDecodeBitmap(const uint8_t* data, uint32_t size, uint32_t width, uint32_t height,
                      QVHcBitmapState& x_state, QVHcReportSink* sink, QVHcPlane& r_plane) {
    uint32_t row_bytes = RowBytes(width);
    QVHcPlane plane;
    if (!AllocatePlane(row_bytes, height, plane)) return false;
    size_t image_size = size_t{row_bytes} * height;
    // An empty image has no rows to decode, and a row size of 0 must not reach the decoder.
    if (image_size != 0) {
        Decoder decoder(data, data == nullptr ? 0 : size, plane.bits, image_size, row_bytes,
                        x_state.pattern, sink);
        decoder.Run();
    }
    r_plane = plane;
    return true;
}

// The content owns one reference to the name and the record itself; BuildImage fills in both.
QVHcImageContent::~QVHcImageContent() {
    if (name != nullptr) QVValueRelease(name);
    if (record != nullptr) QVImageCompressedBitmapDestroy(record);
}

// The name starts as the retained empty name and is never null, so the parsers and the destructor
// can release it without a test.
QVHcBitmap::QVHcBitmap() : name(QVValueRetain(kQVEmptyName)) {}

QVHcBitmap::~QVHcBitmap() {
    FreePlane(mask);
    FreePlane(image);
    QVValueRelease(name);
}

bool QVHcBitmap::ParseBmap(const uint8_t* block, uint32_t size, uint32_t version,
                           QVHcBitmapState& x_state, QVHcReportSink* sink) {
    // In version 1 the fields from the rectangles on sit 4 bytes earlier: the mask size is at 52
    // rather than 56 and the data start at 60 rather than 64. The id at 8 does not move.
    uint32_t shift = version == 1 ? 4 : 0;
    uint32_t data_start = 64 - shift;
    // Covers every header field read below and keeps the next subtraction from wrapping.
    if (block == nullptr || size < data_start) return false;
    uint32_t mask_size = ReadU32(block + 56 - shift);
    if (mask_size > size - data_start) return false;
    // Only after the checks, so a refused block leaves the object as it was. The old planes have
    // to go because decoding overwrites the pointers.
    FreePlane(mask);
    FreePlane(image);
    id = ReadU32(block + 8);
    mask_rect = BmapRectangle(block + 32 - shift);
    image_rect = BmapRectangle(block + 40 - shift);
    const uint8_t* mask_data = block + data_start;
    // The mask is decoded before the image because both use the pattern in x_state, and the image
    // starts with whatever the mask left there. A mask size of 0 leaves no mask plane, which
    // BuildBitmap takes as a mask equal to the image.
    if (mask_size != 0 && !IsEmpty(mask_rect) &&
        !QVHcDecodeBitmap(mask_data, mask_size, mask_rect.width, mask_rect.height, x_state, sink,
                          mask))
        mask = {};
    // The image has no size check of its own: its data are what remains of the block after the
    // mask.
    if (!IsEmpty(image_rect) &&
        !QVHcDecodeBitmap(mask_data + mask_size, size - data_start - mask_size, image_rect.width,
                          image_rect.height, x_state, sink, image))
        image = {};
    return true;
}

bool QVHcBitmap::ParseIcon(uint32_t icon_id, QVNameRef icon_name, const uint8_t* bytes,
                           uint32_t size, QVHcBitmapState& x_state) {
    // 32 rows of 4 bytes.
    if (bytes == nullptr || size < 128) return false;
    FreePlane(mask);
    FreePlane(image);
    id = icon_id;
    if (icon_name != nullptr) {
        QVValueRelease(name);
        name = QVValueRetain(icon_name);
    }
    // Icons are laid out on a grid 512 pixels wide, with the next free cell kept in x_state.
    // Starting from 0, sixteen fit in a row and the seventeenth goes to x = 0, y = 32.
    image_rect = {int16_t(x_state.icon_x), int16_t(x_state.icon_y), 32, 32};
    mask_rect = image_rect;
    x_state.icon_x = uint16_t(x_state.icon_x + 32);
    if (x_state.icon_x >= 512) {
        x_state.icon_x = 0;
        x_state.icon_y = uint16_t(x_state.icon_y + 32);
    }
    // No mask plane is made, so BuildBitmap will use the image as its own mask.
    if (!CopyRowsToPlane(bytes, 32, 32, image)) image = {};
    return true;
}

bool QVHcBitmap::ParseCursor(uint32_t cursor_id, QVNameRef cursor_name, const uint8_t* bytes,
                             uint32_t size, QVHcBitmapState& x_state) {
    // 32 bytes of image, 32 of mask and 4 of hot spot.
    if (bytes == nullptr || size < 68) return false;
    FreePlane(mask);
    FreePlane(image);
    id = cursor_id;
    if (cursor_name != nullptr) {
        QVValueRelease(name);
        name = QVValueRetain(cursor_name);
    }
    // The vertical coordinate is stored first.
    y_hot = ReadS16(bytes + 64);
    x_hot = ReadS16(bytes + 66);
    // The same grid as for icons but with its own position and cells of 16, so 32 cursors fit in a
    // row.
    image_rect = {int16_t(x_state.cursor_x), int16_t(x_state.cursor_y), 16, 16};
    mask_rect = image_rect;
    x_state.cursor_x = uint16_t(x_state.cursor_x + 16);
    if (x_state.cursor_x >= 512) {
        x_state.cursor_x = 0;
        x_state.cursor_y = uint16_t(x_state.cursor_y + 16);
    }
    if (!CopyRowsToPlane(bytes, 16, 16, image)) image = {};
    if (!CopyRowsToPlane(bytes + 32, 16, 16, mask)) mask = {};
    return true;
}

// Uses up the planes: they are freed on success and on failure alike, so the object must be parsed
// again before another build. r_bitmap is set only on success and then belongs to the caller.
bool QVHcBitmap::BuildBitmap(QVImageBitmap*& r_bitmap) {
    QVHcPlane white;
    QVImageBitmap* bitmap = nullptr;
    // The bitmap first: a union too large for one leaves the planes unplaced.
    QVRectangle u = mask.bits != nullptr ? QVRectUnion(mask_rect, image_rect) : image_rect;
    bool planes = image.bits != nullptr && QVImageBitmapCreate(u.width, u.height, bitmap);
    if (planes && mask.bits != nullptr) {
        // Brings both planes to the size of the union so that they can be combined byte by byte.
        // An old plane is freed only once its replacement exists.
        for (auto [plane, rect] : {std::pair{&mask, &mask_rect}, {&image, &image_rect}}) {
            if (SameRectangle(*rect, u)) continue;
            QVHcPlane placed;
            planes = PlaceInUnion(*plane, *rect, u, placed);
            if (!planes) break;
            FreePlane(*plane);
            *plane = placed;
            *rect = u;
        }
        size_t bytes = size_t{image.row_bytes} * image.rows;
        // The loop below runs one index over three planes, so their sizes must agree first.
        planes = planes && mask.row_bytes == image.row_bytes && mask.rows == image.rows &&
                 AllocatePlane(image.row_bytes, image.rows, white);
        // Image pixels are added to the mask so that they are covered by it, and white gets the
        // pixels that only the mask has. With image 1100 and mask 1010, the mask becomes 1110 and
        // white 0010.
        for (size_t i = 0; planes && i < bytes; ++i) {
            mask.bits[i] |= image.bits[i];
            white.bits[i] = mask.bits[i] ^ image.bits[i];
        }
    } else if (planes) {
        // The image serves as the mask, so no pixel is in the mask alone and the white plane stays
        // empty.
        mask_rect = image_rect;
        planes = CopyPlane(image.bits, image.row_bytes, image.rows, mask);
    }
    // The planes cover the rectangle: the decoder and the parsers made them of its size.
    planes = planes && image.rows >= u.height && image.row_bytes >= (u.width + 7u) / 8;
    if (planes) {
        QVImageBitmapPaintPlane(bitmap, image.bits, image.row_bytes, 0xFF000000);
        if (white.bits != nullptr)
            QVImageBitmapPaintPlane(bitmap, white.bits, white.row_bytes, 0xFFFFFFFF);
        QVImageBitmapApplyMask(bitmap, mask.bits, mask.row_bytes);
        QVImageBitmapCheckTransparency(bitmap);
        r_bitmap = bitmap;
    } else if (bitmap != nullptr) {
        QVImageBitmapDestroy(bitmap);
    }
    FreePlane(white);
    FreePlane(mask);
    FreePlane(image);
    return planes;
}

bool QVHcBitmap::BuildImage(bool dither, QVHcImageContent& r_content) {
    QVImageBitmap* bitmap = nullptr;
    // Has to come before image_rect is read below, because placing the planes may widen that
    // rectangle to the union.
    if (!BuildBitmap(bitmap)) return false;
    QVImageCompressedBitmap* record = nullptr;
    bool compressed = QVImageBitmapCompress(bitmap, dither, record);
    // The record is all that is needed from here on, so the bitmap goes whether or not the
    // compression worked.
    QVImageBitmapDestroy(bitmap);
    // Nothing in r_content has been touched yet, so a failure leaves its earlier contents whole.
    if (!compressed) return false;
    r_content.id = id;
    r_content.rectangle = image_rect;
    r_content.visible = visible != 0;
    // r_content may be in use a second time, so the name and the record it holds are let go before
    // they are replaced.
    if (r_content.name != nullptr) QVValueRelease(r_content.name);
    r_content.name = QVValueRetain(name);
    r_content.x_hot = x_hot;
    r_content.y_hot = y_hot;
    if (r_content.record != nullptr) QVImageCompressedBitmapDestroy(r_content.record);
    // Ownership passes to r_content, whose destructor destroys the record.
    r_content.record = record;
    return true;
}
