/*
 * Packs bitmaps into run-length records, unpacks them again, and wraps GIF, JPEG or PNG bytes in
 * the same kind of record. A bitmap that converts to an indexed one is stored as bit planes or
 * palette indexes, any other as 32-bit words; a 1-bit mask beside them tells which pixels show.
 * The number of colours in a record is also the key to its layout, so compressor, decoder, copy
 * and destroy must agree on the same limits of 8 and 16. Records start zeroed and own their
 * blocks, which lets one destroy call clean up a record that was filled only in part. Outputs are
 * handed over on success only.
 */
#include "engine/images/codecs/legacy_storage.h"

#include <algorithm>
#include <cstring>

#include "engine/exec/engine_settings.h"
#include "engine/images/codecs/gif_codec.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/jpeg_codec.h"
#include "engine/images/codecs/png_codec.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"
#include "foundation/data.h"
#include "foundation/value.h"

namespace {

// The count has the low 7 bits of the control byte, so longer runs and literals are split into
// several packets.
constexpr uint32_t kMaxCount = 127;

// A block of the length, or a one-byte block for none.
bool Allocate(uint64_t length, uint8_t*& r_block) {
    // Stream and block lengths are kept in 32 bits, so a larger product is refused here, before it
    // could be cut short.
    if (length > UINT32_MAX) return false;
    void* block = nullptr;
    if (!QVMemoryAllocate(length == 0 ? 1 : size_t(length), block)) return false;
    r_block = static_cast<uint8_t*>(block);
    return true;
}

// Gives back the unused tail of a worst-case block. If reallocation fails the larger block stays
// in use, so this step never makes an encoding fail. A length of 0 is left alone, which keeps the
// block non-null for an empty stream.
void Shrink(uint8_t*& x_block, uint32_t length) {
    void* shrunk = nullptr;
    if (length > 0 && QVMemoryReallocate(x_block, length, shrunk))
        x_block = static_cast<uint8_t*>(shrunk);
}

void PutWord(uint8_t*& x_out, uint32_t word) {
    *x_out++ = uint8_t(word >> 24);
    *x_out++ = uint8_t(word >> 16);
    *x_out++ = uint8_t(word >> 8);
    *x_out++ = uint8_t(word);
}

// Reads the four bytes PutWord wrote, in the same order, so streams do not depend on the byte
// order of the machine.
uint32_t GetWord(const uint8_t* in) {
    return uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | in[3];
}

// Rows of a 1-bit plane padded to a multiple of 4 bytes.
uint32_t PlaneRowBytes(uint32_t width) {
    // Width 33 needs 5 bytes and is padded to 8; width 1 takes 4.
    return ((width + 7) / 8 + 3) & ~uint32_t{3};
}

// One bit a pixel, set where the test holds.
template <typename Test>
bool MakePlane(uint32_t width, uint32_t height, Test test, uint8_t*& r_plane) {
    uint32_t row_bytes = PlaneRowBytes(width);
    // On failure r_plane is untouched, so a caller that starts with null can free it either way.
    // On success the caller owns the plane, also when encoding it fails afterwards.
    if (!Allocate(uint64_t{row_bytes} * height, r_plane)) return false;
    // The loop only sets bits, so the clear ones and the row padding come from this. Pixel 10 of a
    // row is bit 0x20 of byte 1.
    std::memset(r_plane, 0, size_t{row_bytes} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (test(x, y)) r_plane[size_t{y} * row_bytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return true;
}

// The padded plane as one byte stream.
bool EncodePlane(const uint8_t* plane, uint32_t width, uint32_t height, uint8_t*& r_stream,
                 uint32_t& r_length) {
    // Row ends do not break a run: a blank 32 by 32 plane is 128 zero bytes and becomes FF 00 01
    // 00, a run of 127 and a literal of one.
    return QVRunLengthEncodeBytes(plane, PlaneRowBytes(width) * height, r_stream, r_length);
}

// The record gets the two arrays together or not at all, so a non-null planes means plane_sizes is
// there too. The caller must set color_count to the same count, since that is how the planes are
// found again.
bool NewPlanes(QVImageCompressedBitmap* record, uint32_t count) {
    void* planes = nullptr;
    void* sizes = nullptr;
    if (!QVMemoryNewArrayNoCount(count, sizeof(uint8_t*), planes)) return false;
    if (!QVMemoryNewArrayNoCount(count, sizeof(uint32_t), sizes)) {
        QVMemoryDeleteArray(planes);
        return false;
    }
    // Null entries let a record be destroyed while only some of its planes are made.
    std::memset(planes, 0, count * sizeof(uint8_t*));
    std::memset(sizes, 0, count * sizeof(uint32_t));
    record->planes = static_cast<uint8_t**>(planes);
    record->plane_sizes = static_cast<uint32_t*>(sizes);
    return true;
}

// Keeps the high byte of each 16-bit channel: 0x80FF becomes 0x80.
uint32_t OpaquePixel(const QVColor& c) {
    return 0xFF000000 | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 |
           uint32_t(c.blue >> 8);
}

// The number of planes is not stored but follows from the colours: 1 to 8 colours have a plane
// each, while 0 (words) and 9 or more (indexes) have none. A record with planes must therefore
// have its color_count set before it is copied or destroyed.
uint32_t PlaneCount(const QVImageCompressedBitmap* record) {
    return record->color_count >= 1 && record->color_count <= 8 ? record->color_count : 0;
}

}  // namespace

extern "C" {

bool QVImageCompressedBitmapCreate(uint32_t kind, QVImageCompressedBitmap*& r_record) {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(QVImageCompressedBitmap), block)) return false;
    // Every pointer and count starts at zero, so the record can be destroyed at any point while it
    // is being filled.
    std::memset(block, 0, sizeof(QVImageCompressedBitmap));
    r_record = static_cast<QVImageCompressedBitmap*>(block);
    r_record->kind = kind;
    return true;
}

// Frees the record with all it owns. The planes go before the array that holds them, and their
// number is read from color_count.
void QVImageCompressedBitmapDestroy(QVImageCompressedBitmap* record) {
    if (record == nullptr) return;
    if (record->planes != nullptr)
        for (uint32_t i = 0; i < PlaneCount(record); ++i)
            QVMemoryDeallocate(record->planes[i]);
    QVMemoryDeleteArray(record->planes);
    QVMemoryDeleteArray(record->plane_sizes);
    QVMemoryDeallocate(record->data);
    QVMemoryDeallocate(record->colors);
    QVMemoryDeallocate(record->mask);
    QVMemoryDelete(record);
}

bool QVImageCompressedBitmapCopy(const QVImageCompressedBitmap* record,
                                 QVImageCompressedBitmap*& r_copy) {
    if (record == nullptr) return false;
    QVImageCompressedBitmap* copy = nullptr;
    if (!QVImageCompressedBitmapCreate(record->kind, copy)) return false;
    *copy = *record;
    // The assignment above also copied the source's pointers. They are cleared before the first
    // duplication, because a failure destroys the copy and would otherwise free blocks that the
    // source still owns.
    copy->data = nullptr;
    copy->colors = nullptr;
    copy->mask = nullptr;
    copy->planes = nullptr;
    copy->plane_sizes = nullptr;
    auto duplicate = [](const void* from, size_t size, auto*& r_to) {
        // A null source leaves the copy's pointer null and counts as copied, so records without a
        // mask or colours pass through.
        if (from == nullptr) return true;
        void* block = nullptr;
        if (!QVMemoryAllocateCopy(from, size == 0 ? 1 : size, block)) return false;
        r_to = static_cast<std::remove_reference_t<decltype(r_to)>>(block);
        return true;
    };
    bool copied =
        duplicate(record->data, record->size, copy->data) &&
        duplicate(record->colors, size_t{record->color_count} * sizeof(QVColor), copy->colors) &&
        duplicate(record->mask, record->mask_size, copy->mask);
    uint32_t planes = PlaneCount(record);
    if (copied && planes > 0 && record->planes != nullptr) {
        // The color_count already came over with the plain fields, so destroying a half-made copy
        // visits the right number of planes.
        copied = NewPlanes(copy, planes);
        for (uint32_t i = 0; copied && i < planes; ++i) {
            copy->plane_sizes[i] = record->plane_sizes[i];
            copied = duplicate(record->planes[i], record->plane_sizes[i], copy->planes[i]);
        }
    }
    if (!copied) {
        QVImageCompressedBitmapDestroy(copy);
        return false;
    }
    r_copy = copy;
    return true;
}

bool QVRunLengthEncodeWords(const uint32_t* words, uint32_t count, uint8_t*& r_stream,
                            uint32_t& r_length) {
    uint64_t input = uint64_t{count} * 4;
    uint8_t* stream = nullptr;
    // A literal of 127 words costs 509 bytes for 508, and the last word may need a packet of
    // its own: two different words take 10 bytes, past input + input / 127 alone.
    if (!Allocate(input + input / 127 + 2, stream)) return false;
    uint8_t* out = stream;
    uint32_t i = 0;
    while (i < count) {
        // Two equal words are enough for a run: 5 bytes against 8 in a literal. The run ends at a
        // different word, at the end of the input or at 127.
        if (i + 1 < count && words[i] == words[i + 1]) {
            uint32_t run = 2;
            while (i + run < count && run < kMaxCount && words[i + run] == words[i])
                ++run;
            *out++ = uint8_t(0x80 | run);
            PutWord(out, words[i]);
            i += run;
            continue;
        }
        // The last word of the input is never taken into a longer literal.
        uint32_t literal = 1;
        // Looks one word ahead and stops before a pair of equal words, so that the pair can start
        // a run. Words A B C give a literal of two, A B, then a literal of one, C, because the
        // third pass has no word after C to compare with.
        while (literal < kMaxCount && i + literal + 1 < count &&
               words[i + literal] != words[i + literal + 1])
            ++literal;
        *out++ = uint8_t(literal);
        for (uint32_t k = 0; k < literal; ++k)
            PutWord(out, words[i + k]);
        i += literal;
    }
    r_length = uint32_t(out - stream);
    // The block was sized for the worst case, so it is cut to the bytes really written.
    Shrink(stream, r_length);
    r_stream = stream;
    return true;
}

bool QVRunLengthEncodeBytes(const uint8_t* bytes, uint32_t count, uint8_t*& r_stream,
                            uint32_t& r_length) {
    uint8_t* stream = nullptr;
    // The worst growth comes from single bytes between runs: A B B takes 4 bytes, 01 A 82 B, for
    // 3. A lone byte takes 2, which the final 1 makes room for.
    if (!Allocate(uint64_t{count} + count / 2 + 1, stream)) return false;
    uint8_t* out = stream;
    uint32_t i = 0;
    while (i < count) {
        if (i + 1 < count && bytes[i] == bytes[i + 1]) {
            uint32_t run = 2;
            while (i + run < count && run < kMaxCount && bytes[i + run] == bytes[i])
                ++run;
            *out++ = uint8_t(0x80 | run);
            *out++ = bytes[i];
            i += run;
            continue;
        }
        // Unlike words, a literal may end with the last byte.
        uint32_t literal = 1;
        // A byte joins the literal when it is the last one or differs from its successor. Bytes A
        // B C become 03 A B C, while in A B B the literal stops after A and B B follows as a run.
        while (literal < kMaxCount && i + literal < count &&
               (i + literal + 1 == count || bytes[i + literal] != bytes[i + literal + 1]))
            ++literal;
        *out++ = uint8_t(literal);
        std::memcpy(out, bytes + i, literal);
        out += literal;
        i += literal;
    }
    r_length = uint32_t(out - stream);
    Shrink(stream, r_length);
    r_stream = stream;
    return true;
}

bool QVRunLengthEncodeRows(const uint8_t* rows, uint32_t row_bytes, uint32_t row_count,
                           uint8_t*& r_stream, uint32_t& r_length) {
    // Rows of 5 bytes become 8. Rows already a multiple of 4 need no copy and are encoded where
    // they lie.
    uint32_t padded = (row_bytes + 3) & ~uint32_t{3};
    if (padded == row_bytes)
        return QVRunLengthEncodeBytes(rows, row_bytes * row_count, r_stream, r_length);
    uint8_t* block = nullptr;
    if (!Allocate(uint64_t{padded} * row_count, block)) return false;
    // Zeroes the padding, so the stream depends on the row bytes alone.
    std::memset(block, 0, size_t{padded} * row_count);
    for (uint32_t y = 0; y < row_count; ++y)
        std::memcpy(block + size_t{y} * padded, rows + size_t{y} * row_bytes, row_bytes);
    bool encoded = QVRunLengthEncodeBytes(block, padded * row_count, r_stream, r_length);
    QVMemoryDeallocate(block);
    return encoded;
}

// Reads packets until the stream ends, not until the destination is full. A stream that stops
// early on a packet boundary still succeeds and leaves the remaining words as they were, so
// callers clear the destination first when that matters. A count of 0 writes nothing.
bool QVRunLengthDecodeWords(const uint8_t* stream, uint32_t length, uint32_t* words,
                            uint32_t capacity) {
    uint64_t at = 0, filled = 0;
    while (at < length) {
        uint8_t control = stream[at++];
        uint32_t count = control & 0x7F;
        // filled never passes capacity, so the subtraction cannot wrap, and the test comes before
        // anything is written.
        if (count > capacity - filled) return false;
        if (control & 0x80) {
            // The position is 64 bits wide, so adding to it cannot wrap even for a length near the
            // 32-bit limit.
            if (at + 4 > length) return false;
            std::fill(words + filled, words + filled + count, GetWord(stream + at));
            at += 4;
        } else {
            if (at + uint64_t{count} * 4 > length) return false;
            for (uint32_t k = 0; k < count; ++k)
                words[filled + k] = GetWord(stream + at + 4 * k);
            at += uint64_t{count} * 4;
        }
        filled += count;
    }
    return true;
}

// The byte form of the same loop: a run carries one payload byte whatever its count, a literal
// carries count bytes. 83 41 02 42 43 gives 41 41 41 42 43. A short stream leaves the rest of the
// destination unchanged.
bool QVRunLengthDecodeBytes(const uint8_t* stream, uint32_t length, uint8_t* bytes,
                            uint32_t capacity) {
    uint64_t at = 0, filled = 0;
    while (at < length) {
        uint8_t control = stream[at++];
        uint32_t count = control & 0x7F;
        if (count > capacity - filled) return false;
        if (control & 0x80) {
            if (at + 1 > length) return false;
            std::memset(bytes + filled, stream[at], count);
            at += 1;
        } else {
            if (at + count > length) return false;
            std::memcpy(bytes + filled, stream + at, count);
            at += count;
        }
        filled += count;
    }
    return true;
}

bool QVRunLengthDecodeRows(const uint8_t* stream, uint32_t length, uint8_t* rows,
                           uint32_t row_bytes, uint32_t row_count) {
    uint32_t padded = (row_bytes + 3) & ~uint32_t{3};
    // The capacity is passed on in 32 bits; a wrapped product would no longer match the rows.
    if (uint64_t{padded} * row_count > UINT32_MAX) return false;
    if (padded == row_bytes)
        return QVRunLengthDecodeBytes(stream, length, rows, padded * row_count);
    uint8_t* block = nullptr;
    if (!Allocate(uint64_t{padded} * row_count, block)) return false;
    // Rows that a short stream does not reach come out as zeros.
    std::memset(block, 0, size_t{padded} * row_count);
    // The padded rows are decoded aside and copied out without padding only after the whole stream
    // has passed, so in this path a failure leaves the caller's rows untouched.
    bool decoded = QVRunLengthDecodeBytes(stream, length, block, padded * row_count);
    if (decoded)
        for (uint32_t y = 0; y < row_count; ++y)
            std::memcpy(rows + size_t{y} * row_bytes, block + size_t{y} * padded, row_bytes);
    QVMemoryDeallocate(block);
    return decoded;
}

// Clear bits leave the pixel as it is, so several planes can be painted one after another on the
// same bitmap. row_bytes is the step of the bit rows; the bitmap steps by its own stride.
void QVImageBitmapPaintPlane(QVImageBitmap* bitmap, const uint8_t* rows, uint32_t row_bytes,
                             uint32_t pixel) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* bits = rows + size_t{y} * row_bytes;
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                                uint64_t{y} * bitmap->stride);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if (bits[x / 8] & (0x80 >> (x % 8))) row[x] = pixel;
    }
}

// Picks the layout by n, the number of colours without the transparent one: up to 8 become planes,
// up to 16 nibbles, more become bytes. The record has to number its colours 0 to n - 1, so when
// the transparent index t lies among them the last colour moves into its place. With 4 palette
// entries and t = 1, n is 3: pixels of index 3 are stored as colour 1, and pixels of index 1 are
// cleared in the mask.
bool QVImageIndexedBitmapCompressRunLength(const QVImageIndexedBitmap* indexed,
                                           QVImageCompressedBitmap*& r_record) {
    if (indexed == nullptr) return false;
    uint32_t w = indexed->width, h = indexed->height;
    bool has_t = QVImageIndexedBitmapHasTransparentIndex(indexed);
    uint32_t t = indexed->transparent_index;
    uint32_t n = has_t ? indexed->palette_count - 1 : indexed->palette_count;
    auto index = [indexed](uint32_t x, uint32_t y) {
        return uint32_t{indexed->data[size_t{y} * indexed->stride + x]};
    };
    QVImageCompressedBitmap* record = nullptr;
    if (!QVImageCompressedBitmapCreate(kQVImageCompressionRunLength, record)) return false;
    record->width = w;
    record->height = h;
    record->depth = 8;
    uint8_t* plane = nullptr;
    bool made = true;
    // The mask: where the pixel is not the transparent index.
    if (has_t) {
        made = MakePlane(
                   w, h, [&](uint32_t x, uint32_t y) { return index(x, y) != t; }, plane) &&
               EncodePlane(plane, w, h, record->mask, record->mask_size);
        // Freed whether or not the encoding worked, then set to null because the same variable is
        // used for the planes below.
        QVMemoryDeallocate(plane);
        plane = nullptr;
    }
    uint32_t colours = n == 0 ? 1 : n;
    if (made && n == 0) {
        // Only the transparent colour: one plane, equal to the (empty) mask.
        made = NewPlanes(record, 1) &&
               MakePlane(
                   w, h, [](uint32_t, uint32_t) { return false; }, plane) &&
               EncodePlane(plane, w, h, record->planes[0], record->plane_sizes[0]);
        QVMemoryDeallocate(plane);
    } else if (made && n > 8) {
        // Index n is written as t, which takes n's colour below.
        auto stored = [&](uint32_t x, uint32_t y) {
            uint32_t i = index(x, y);
            // Transparent pixels keep a valid index too: t itself, or 0 when t is the last entry.
            // Which colour that names does not matter, as the mask hides them.
            return has_t && i == n ? (t == n ? 0 : t) : i;
        };
        // Index rows are not padded to 4 bytes, unlike planes. With up to 16 colours two pixels
        // share a byte, the left one in the low half: indexes 3 and 10 give A3, and a row of 5
        // pixels takes 3 bytes.
        uint32_t row_bytes = n > 16 ? w : (w + 1) / 2;
        uint8_t* rows = nullptr;
        made = Allocate(uint64_t{row_bytes} * h, rows);
        if (made) {
            std::memset(rows, 0, size_t{row_bytes} * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    uint8_t* at = rows + size_t{y} * row_bytes;
                    if (n > 16)
                        at[x] = uint8_t(stored(x, y));
                    else
                        at[x / 2] |= uint8_t(stored(x, y) << (x % 2 == 0 ? 0 : 4));
                }
            made = QVRunLengthEncodeBytes(rows, row_bytes * h, record->data, record->size);
            QVMemoryDeallocate(rows);
        }
    } else if (made) {
        made = NewPlanes(record, n);
        for (uint32_t c = 0; made && c < n; ++c) {
            // Plane t holds the pixels of the last colour, which takes t's place.
            uint32_t of = has_t && c == t ? n : c;
            made = MakePlane(
                       w, h, [&](uint32_t x, uint32_t y) { return index(x, y) == of; }, plane) &&
                   EncodePlane(plane, w, h, record->planes[c], record->plane_sizes[c]);
            QVMemoryDeallocate(plane);
            plane = nullptr;
        }
    }
    if (made) {
        uint8_t* table = nullptr;
        // An empty picture has no colour at all, yet its record names one.
        uint32_t entries = std::max(indexed->palette_count, colours);
        made = Allocate(uint64_t{entries} * sizeof(QVColor), table);
        if (made) {
            std::memset(table, 0, size_t{entries} * sizeof(QVColor));
            auto* colors = reinterpret_cast<QVColor*>(table);
            std::copy(indexed->palette, indexed->palette + indexed->palette_count, colors);
            // Matches the renumbering of the pixels above: the last colour goes to place t. Both
            // changes must stay together, or those pixels would get the wrong colour.
            if (has_t && t != n) std::swap(colors[t], colors[n]);
            record->colors = colors;
            record->color_count = colours;
        }
    }
    if (!made) {
        // The planes made so far are freed by their count, which is set only on success.
        if (record->planes != nullptr) record->color_count = colours;
        QVImageCompressedBitmapDestroy(record);
        return false;
    }
    r_record = record;
    return true;
}

bool QVImageBitmapCompressRunLength(const QVImageBitmap* bitmap,
                                    QVImageCompressedBitmap*& r_record) {
    if (bitmap == nullptr) return false;
    QVImageIndexedBitmap* indexed = nullptr;
    // The indexed form is tried first, and its result is final: if compressing it fails, the words
    // below are not tried.
    if (QVImageBitmapToIndexed(bitmap, indexed)) {
        bool made = QVImageIndexedBitmapCompressRunLength(indexed, r_record);
        QVImageIndexedBitmapDestroy(indexed);
        return made;
    }
    uint32_t w = bitmap->width, h = bitmap->height;
    QVImageCompressedBitmap* record = nullptr;
    if (!QVImageCompressedBitmapCreate(kQVImageCompressionRunLength, record)) return false;
    record->width = w;
    record->height = h;
    record->depth = 32;
    auto row = [bitmap](uint32_t y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(bitmap->data) +
                                                 uint64_t{y} * bitmap->stride);
    };
    bool made;
    // Rows without a gap can be encoded where they lie, as one run of w * h words.
    if (bitmap->stride == w * 4) {
        made = QVRunLengthEncodeWords(bitmap->data, w * h, record->data, record->size);
    } else {
        // The gap at the end of each row must not get into the stream, so the rows are first
        // copied together. The extra 4 bytes keep the request above zero for an empty picture.
        void* block = nullptr;
        made = QVMemoryAllocate(size_t{w} * h * 4 + 4, block);
        if (made) {
            auto* words = static_cast<uint32_t*>(block);
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(words + size_t{y} * w, row(y), size_t{w} * 4);
            made = QVRunLengthEncodeWords(words, w * h, record->data, record->size);
            QVMemoryDeallocate(block);
        }
    }
    // One bit a pixel can only tell zero alpha from the rest, so an alpha of 1 is marked like 255.
    // Without transparency there is no mask, and its size of 0 tells the decoder so.
    if (made && bitmap->has_transparency) {
        uint8_t* plane = nullptr;
        made = MakePlane(
                   w, h, [&](uint32_t x, uint32_t y) { return (row(y)[x] >> 24) > 0; }, plane) &&
               EncodePlane(plane, w, h, record->mask, record->mask_size);
        QVMemoryDeallocate(plane);
    }
    if (!made) {
        QVImageCompressedBitmapDestroy(record);
        return false;
    }
    r_record = record;
    return true;
}

bool QVImageCompressedBitmapDecodeRunLength(const QVImageCompressedBitmap* record,
                                            QVImageBitmap*& r_bitmap) {
    if (record == nullptr || record->kind != kQVImageCompressionRunLength) return false;
    uint32_t w = record->width, h = record->height;
    // The colour count alone chooses the layout: 0 is words, 1 to 8 planes, 9 to 16 nibbles and 17
    // to 256 bytes. These limits must stay equal to those of the compressor.
    uint32_t count = record->color_count;
    if (count > 256 || (count > 0 && record->colors == nullptr)) return false;
    QVImageBitmap* bitmap = nullptr;
    // Made cleared: what no packet reaches stays transparent black.
    if (!QVImageBitmapCreate(w, h, bitmap)) return false;
    uint32_t plane_bytes = PlaneRowBytes(w);
    bool decoded = true;
    uint8_t* buffer = nullptr;
    if (count == 0) {
        // The words go straight into the bitmap as w * h in a row, which relies on a new bitmap
        // having no gap between its rows.
        decoded = record->data != nullptr &&
                  QVRunLengthDecodeWords(record->data, record->size, bitmap->data, w * h);
    } else if (count > 8) {
        uint32_t row_bytes = count > 16 ? w : (w + 1) / 2;
        // Room for one byte a pixel: nibbles are unpacked in place from the last row.
        decoded = record->data != nullptr && Allocate(uint64_t{w} * h, buffer);
        if (decoded) {
            std::memset(buffer, 0, size_t{w} * h);
            decoded = QVRunLengthDecodeBytes(record->data, record->size, buffer, row_bytes * h);
        }
        if (decoded && count <= 16)
            for (uint32_t y = h; y-- > 0;) {
                // Walking backwards from the last pixel keeps each write at or behind the byte
                // being read. With width 5, row 1 is packed in bytes 3 to 5 and unpacked to bytes
                // 5 to 9: pixel 4 reads byte 5 before pixel 0 overwrites it.
                const uint8_t* packed = buffer + size_t{y} * row_bytes;
                uint8_t* unpacked = buffer + size_t{y} * w;
                for (uint32_t x = w; x-- > 0;)
                    unpacked[x] = uint8_t(x % 2 == 0 ? packed[x / 2] & 0x0F : packed[x / 2] >> 4);
            }
        for (uint32_t y = 0; decoded && y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t i = buffer[size_t{y} * w + x];
                // A stream can hold an index beyond the colours, such as 15 in a record of 9; it
                // gives 0 instead of a read past the table.
                bitmap->data[size_t{y} * w + x] = i < count ? OpaquePixel(record->colors[i]) : 0;
            }
    } else {
        decoded = record->planes != nullptr && record->plane_sizes != nullptr &&
                  Allocate(uint64_t{plane_bytes} * h, buffer);
        for (uint32_t c = 0; decoded && c < count; ++c) {
            // One buffer serves all the planes. Without this, a plane with a short stream would
            // paint bits left by the one before it.
            std::memset(buffer, 0, size_t{plane_bytes} * h);
            decoded = record->planes[c] != nullptr &&
                      QVRunLengthDecodeBytes(record->planes[c], record->plane_sizes[c], buffer,
                                             plane_bytes * h);
            if (decoded)
                QVImageBitmapPaintPlane(bitmap, buffer, plane_bytes,
                                        OpaquePixel(record->colors[c]));
        }
    }
    QVMemoryDeallocate(buffer);
    // The mask step uses the variable again and frees it at its end. If its allocation fails or is
    // never reached, a stale pointer here would be freed twice.
    buffer = nullptr;
    if (decoded && record->mask_size > 0) {
        decoded = record->mask != nullptr && Allocate(uint64_t{plane_bytes} * h, buffer);
        if (decoded) {
            std::memset(buffer, 0, size_t{plane_bytes} * h);
            decoded =
                QVRunLengthDecodeBytes(record->mask, record->mask_size, buffer, plane_bytes * h);
        }
        if (decoded) {
            // The colour steps wrote every found pixel as opaque, so the mask has to be applied
            // after them.
            QVImageMaskExpandRows(buffer, plane_bytes, 0, bitmap->data, bitmap->stride, w, h);
            QVImageBitmapCheckTransparency(bitmap);
        }
        QVMemoryDeallocate(buffer);
    } else if (decoded) {
        // Without a mask the picture is opaque, whatever the stored words had in their alpha byte.
        QVImageBitmapSetAlpha(bitmap, 255);
    }
    if (!decoded) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    r_bitmap = bitmap;
    return true;
}

bool QVImageBitmapCompress(const QVImageBitmap* bitmap, bool dither,
                           QVImageCompressedBitmap*& r_record) {
    if (bitmap == nullptr) return false;
    // The run-length form has only a 1-bit mask, so a bitmap with has_alpha set goes on to the
    // encoders instead. Setting 6 matches neither test below and then ends up as PNG.
    if (gQVPaintCompression == 6 && !bitmap->has_alpha)
        return QVImageBitmapCompressRunLength(bitmap, r_record);
    QVMemoryIOHandle stream;
    uint32_t kind = kQVImageCompressionPNG, written = 0;
    bool encoded = false;
    if (gQVPaintCompression == 4) {
        kind = kQVImageCompressionGIF;
        encoded = QVImageBitmapExportGIF(bitmap, dither, &stream, written);
    } else if (gQVPaintCompression == 5) {
        kind = kQVImageCompressionJPEG;
        encoded = QVImageBitmapExportJPEG(bitmap, nullptr, &stream, written);
    } else {
        encoded = QVImageBitmapExportPNG(bitmap, nullptr, &stream, written);
    }
    void* bytes = nullptr;
    uint64_t length = 0;
    // The buffer leaves the stream here and belongs to this function until the record takes it.
    // The length must equal what the encoder reported, because that count becomes the record's
    // size.
    if (!encoded || !stream.TakeBuffer(bytes, length) || length != written) {
        QVMemoryDeallocate(bytes);
        return false;
    }
    QVImageCompressedBitmap* record = nullptr;
    if (!QVImageCompressedBitmapCreate(kind, record)) {
        // No record exists yet to own the bytes, so they are freed directly.
        QVMemoryDeallocate(bytes);
        return false;
    }
    record->data = static_cast<uint8_t*>(bytes);
    record->size = written;
    record->width = bitmap->width;
    record->height = bitmap->height;
    // Set to 32 for each of the encoded kinds, whatever depth the encoder chose inside its own
    // data.
    record->depth = 32;
    r_record = record;
    return true;
}

}  // extern "C"
