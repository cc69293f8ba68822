/*
 * Flips 32-bit bitmaps in place or into new copies, measures their visible area and packs them as
 * device-independent bitmaps. All of these reach pixels through Row, which steps by the stride, so
 * padding at the end of a row is neither moved nor exported. The copying functions and the encoder
 * set their result only on success and leave it to the caller to free.
 */
#include "engine/images/paint/bitmap_flip.h"

#include <algorithm>
#include <cstring>

#include "foundation/data.h"

namespace {

// The stride counts bytes, so the offset is added to a byte pointer before the cast to pixels.
// Widening y first keeps the product from wrapping at 32 bits where size_t is larger.
uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// Writes the lowest byte first whatever the byte order of the machine, and needs no alignment:
// 0x00FF0000 becomes 00 00 FF 00.
void Put32(uint8_t* at, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void Put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

bool NewLike(const QVImageBitmap* bitmap, QVImageBitmap*& r_copy) {
    // Only the size and the two flags are taken over; the caller has to write every pixel.
    if (!QVImageBitmapCreate(bitmap->width, bitmap->height, r_copy)) return false;
    r_copy->has_transparency = bitmap->has_transparency;
    r_copy->has_alpha = bitmap->has_alpha;
    return true;
}

}  // namespace

extern "C" {

void QVImageBitmapFlip(QVImageBitmap* bitmap, bool horizontal, bool vertical) {
    if (bitmap == nullptr) return;
    if (horizontal && vertical)
        QVImageBitmapFlipBoth(bitmap);
    else if (horizontal)
        QVImageBitmapFlipHorizontal(bitmap);
    else if (vertical)
        QVImageBitmapFlipVertical(bitmap);
}

void QVImageBitmapFlipHorizontal(QVImageBitmap* bitmap) {
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::reverse(Row(bitmap, y), Row(bitmap, y) + bitmap->width);
}

void QVImageBitmapFlipVertical(QVImageBitmap* bitmap) {
    // Half the height is enough because each step swaps two rows. With 5 rows, 0 and 4 then 1 and
    // 3 change places and row 2 stays; going on to the full height would swap them all back.
    for (uint32_t y = 0; y < bitmap->height / 2; ++y)
        std::swap_ranges(Row(bitmap, y), Row(bitmap, y) + bitmap->width,
                         Row(bitmap, bitmap->height - 1 - y));
}

void QVImageBitmapFlipBoth(QVImageBitmap* bitmap) {
    // Reversing the rows and then each row turns the picture by 180 degrees; the order of the two
    // passes does not matter.
    QVImageBitmapFlipVertical(bitmap);
    QVImageBitmapFlipHorizontal(bitmap);
}

bool QVImageBitmapCopyMirrored(const QVImageBitmap* bitmap, QVImageBitmap*& r_copy) {
    QVImageBitmap* copy = nullptr;
    if (!NewLike(bitmap, copy)) return false;
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::reverse_copy(Row(bitmap, y), Row(bitmap, y) + bitmap->width, Row(copy, y));
    r_copy = copy;
    return true;
}

bool QVImageBitmapCopyUpsideDown(const QVImageBitmap* bitmap, QVImageBitmap*& r_copy) {
    QVImageBitmap* copy = nullptr;
    if (!NewLike(bitmap, copy)) return false;
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::memcpy(Row(copy, bitmap->height - 1 - y), Row(bitmap, y), size_t{bitmap->width} * 4);
    r_copy = copy;
    return true;
}

QVRectangle QVImageBitmapGetOpaqueBounds(const QVImageBitmap* bitmap, uint8_t threshold) {
    if (!bitmap->has_transparency) return {0, 0, uint16_t(bitmap->width), uint16_t(bitmap->height)};
    // The box starts inside out, so the first qualifying pixel sets all four sides and left >=
    // right afterwards means that none was found. Right and bottom are exclusive: visible pixels
    // at x 3 and 5 give left 3, right 6 and width 3.
    uint32_t left = bitmap->width, right = 0, top = bitmap->height, bottom = 0;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            if (row[x] >> 24 <= threshold) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (left >= right) return {0, 0, 0, 0};
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

bool QVImageBitmapEncodeAsDIB(const QVImageBitmap* bitmap, bool old_form, QVDataRef& r_data) {
    uint32_t header = old_form ? 40 : 108;
    uint32_t stride = bitmap->width * 4;
    // Computed in 64 bits so that the limit can be tested before the size is narrowed to 32 bits
    // for the data object.
    uint64_t size = header + uint64_t{stride} * bitmap->height;
    if (size > UINT32_MAX) return false;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(size), block)) return false;
    auto* bytes = static_cast<uint8_t*>(block);
    std::memset(bytes, 0, header);
    Put32(bytes, header);
    Put32(bytes + 4, bitmap->width);
    Put32(bytes + 8, uint32_t(-int64_t{bitmap->height}));  // rows run top-down
    Put16(bytes + 12, 1);
    Put16(bytes + 14, 32);
    // These fields lie beyond the 40 bytes of the old header; writing them there would run into
    // the pixels.
    if (!old_form) {
        Put32(bytes + 40, 0x00FF0000);
        Put32(bytes + 44, 0x0000FF00);
        Put32(bytes + 48, 0x000000FF);
        Put32(bytes + 52, 0xFF000000);
        Put32(bytes + 56, 0x57696E20);
    }
    uint8_t* out = bytes + header;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x, out += 4) {
            uint32_t pixel = row[x];
            // Premultiplied colour over white is colour + 255 - alpha in each channel. Subtracting
            // alpha from all three and then 1 does this at once, since -1 is 0xFFFFFF in 24 bits.
            // For 0x80800000 the result is 0xFF7F7F. No channel borrows for good as long as colour
            // does not exceed alpha.
            if (old_form) {
                uint32_t alpha = pixel >> 24;
                // Onto white; the key colour is kept for pixels that show nothing.
                pixel = alpha == 0 ? 0x010101 : (pixel - alpha * 0x010101 - 1) & 0xFFFFFF;
                // A visible pixel that happens to equal the key would vanish, so opaque 0xFF010101
                // is stored as 0x020202.
                if (alpha != 0 && pixel == 0x010101) pixel = 0x020202;
            }
            Put32(out, pixel);
        }
    }
    // On success the data object owns the block; on failure it is still ours and has to be freed
    // here.
    if (!QVDataCreateWithBytesAndRelease(block, uint32_t(size), r_data)) {
        QVMemoryDeallocate(block);
        return false;
    }
    return true;
}

}  // extern "C"
