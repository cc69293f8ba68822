/*
 * Creates, copies, converts and masks bitmaps of 32-bit pixels with alpha in the top byte, and
 * turns them into indexed bitmaps, rasters and images. Two flags travel with a bitmap:
 * has_transparency for alpha below 255, and has_alpha for alpha strictly between 0 and 255. The
 * conversions skip their work when has_transparency is false, so code that changes alpha has to
 * keep the flags true to the pixels, directly or through QVImageBitmapCheckTransparency. Nothing
 * in the record says whether the pixels are premultiplied; callers keep track of that. A bitmap
 * may also borrow its pixels, which owns_data tells.
 */
#include "engine/images/image_bitmap.h"

#include <algorithm>
#include <cstring>

#include "engine/images/image_codecs.h"
#include "foundation/value.h"

namespace {

bool NewRecord(size_t size, void*& r_block) {
    if (!QVMemoryNew(size, r_block)) return false;
    std::memset(r_block, 0, size);
    return true;
}

uint8_t* RowBytes(const QVImageBitmap* bitmap, uint32_t y) {
    // The stride is in bytes and may exceed width × 4, so rows are stepped through as bytes. The
    // product is taken in 64 bits.
    return reinterpret_cast<uint8_t*>(bitmap->data) + uint64_t{y} * bitmap->stride;
}

uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(RowBytes(bitmap, y));
}

// round(c × alpha / 255) of each colour channel, red and blue together in one word.
inline uint32_t PremultiplyWord(uint32_t pixel, uint32_t alpha) {
    // Red and blue sit 16 bits apart, and a product plus the rounding 128 is at most 255 × 255 +
    // 128 = 65153, so blue cannot carry into red. Adding the high byte back before the last shift
    // divides by 255 rather than 256: 200 at alpha 128 gives 25728, then 25728 + 100 = 25828, and
    // 25828 >> 8 = 100.
    uint32_t rb = (pixel & 0x00FF00FF) * alpha + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    // Green is worked on in place, 8 bits up, so its rounding term is 128 << 8.
    uint32_t g = (pixel & 0x0000FF00) * alpha + 0x00008000;
    g = ((g + ((g >> 8) & 0x0000FF00)) >> 8) & 0x0000FF00;
    return rb | g;
}

inline uint32_t PremultiplyPixel(uint32_t pixel) {
    uint32_t alpha = pixel >> 24;
    if (alpha == 255) return pixel;
    // The colour under alpha 0 is dropped here, and unpremultiplying cannot bring it back.
    if (alpha == 0) return 0;
    return (alpha << 24) | PremultiplyWord(pixel, alpha);
}

inline uint32_t UnpremultiplyChannel(uint32_t c, uint32_t alpha) {
    // The fraction is dropped: 64 at alpha 128 gives 16320 / 128 = 127. The first test caps
    // channels above their alpha and also keeps a zero alpha away from the division.
    return c >= alpha ? 255 : c * 255 / alpha;
}

inline uint32_t UnpremultiplyPixel(uint32_t pixel) {
    uint32_t alpha = pixel >> 24;
    if (alpha == 255) return pixel;
    if (alpha == 0) return 0;
    return (alpha << 24) | (UnpremultiplyChannel((pixel >> 16) & 0xFF, alpha) << 16) |
           (UnpremultiplyChannel((pixel >> 8) & 0xFF, alpha) << 8) |
           UnpremultiplyChannel(pixel & 0xFF, alpha);
}

// Rewrites width pixels in each row and leaves any stride padding alone. The flags are not
// touched, so a caller whose op changes alpha must set them itself.
template <typename Op>
void EachPixel(QVImageBitmap* bitmap, Op op) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = op(row[x]);
    }
}

// A rectangle clipped to width × height, as unsigned bounds; false when nothing is left.
bool Clip(const QVRectangle& rect, uint32_t width, uint32_t height, uint32_t& r_left,
          uint32_t& r_top, uint32_t& r_right, uint32_t& r_bottom) {
    // The edges are computed in 64 bits so that x + width cannot overflow. With x = -5 and width
    // 20 on a bitmap 10 wide, left is 0 and right is min(15, 10) = 10.
    int64_t left = std::max<int64_t>(rect.x, 0);
    int64_t top = std::max<int64_t>(rect.y, 0);
    int64_t right = std::min<int64_t>(int64_t{rect.x} + rect.width, width);
    int64_t bottom = std::min<int64_t>(int64_t{rect.y} + rect.height, height);
    // Covers a rectangle that was empty from the start as well as one wholly outside. The outputs
    // are left unset then, so callers must test the result first.
    if (left >= right || top >= bottom) return false;
    r_left = uint32_t(left);
    r_top = uint32_t(top);
    r_right = uint32_t(right);
    r_bottom = uint32_t(bottom);
    return true;
}

}  // namespace

extern "C" {

bool QVImageBitmapCreate(uint32_t width, uint32_t height, QVImageBitmap*& r_bitmap) {
    uint64_t bytes = uint64_t{width} * 4 * height;
    // A row's bytes must fit the 32-bit stride. That test also vouches for the product above: with
    // a row below 2^32 bytes, multiplying by a 32-bit height cannot wrap 64 bits.
    if (uint64_t{width} * 4 > UINT32_MAX || bytes > kQVImageDecodeByteLimit) return false;
    void* record = nullptr;
    if (!NewRecord(sizeof(QVImageBitmap), record)) return false;
    void* pixels = nullptr;
    // An empty bitmap still gets a block, so that data is never none.
    if (!QVMemoryAllocate(bytes == 0 ? 4 : size_t(bytes), pixels)) {
        QVMemoryDelete(record);
        return false;
    }
    std::memset(pixels, 0, bytes == 0 ? 4 : size_t(bytes));
    // The pixels start as transparent black while both flags start false. Whoever fills the bitmap
    // sets the flags or rescans.
    QVImageBitmap* bitmap = static_cast<QVImageBitmap*>(record);
    *bitmap = {width, height, width * 4, static_cast<uint32_t*>(pixels), false, false, true};
    r_bitmap = bitmap;
    return true;
}

void QVImageBitmapDestroy(QVImageBitmap* bitmap) {
    if (bitmap == nullptr) return;
    // A bitmap wrapped around a raster borrows its pixels, so only the record is freed for it.
    if (bitmap->owns_data) QVMemoryDeallocate(bitmap->data);
    QVMemoryDelete(bitmap);
}

bool QVImageBitmapCopy(const QVImageBitmap* bitmap, QVImageBitmap*& r_copy) {
    if (bitmap == nullptr) return false;
    QVImageBitmap* copy = nullptr;
    if (!QVImageBitmapCreate(bitmap->width, bitmap->height, copy)) return false;
    // Equal strides allow one block copy, padding included. Otherwise the rows are packed to the
    // copy's own stride of width × 4. Either way the copy owns its pixels, even if the source
    // borrows them.
    if (bitmap->stride == copy->stride)
        std::memcpy(copy->data, bitmap->data, uint64_t{bitmap->stride} * bitmap->height);
    else
        QVImageRowsCopy(copy->data, copy->stride, bitmap->data, bitmap->stride, bitmap->width,
                        bitmap->height);
    // The same pixels need no rescan, so the flags are carried over as they stand.
    copy->has_transparency = bitmap->has_transparency;
    copy->has_alpha = bitmap->has_alpha;
    r_copy = copy;
    return true;
}

bool QVImageBitmapCopyRect(const QVImageBitmap* bitmap, const QVRectangle& rect,
                           QVImageBitmap*& r_copy) {
    if (bitmap == nullptr) return false;
    if (rect.x == 0 && rect.y == 0 && rect.width == bitmap->width && rect.height == bitmap->height)
        return QVImageBitmapCopy(bitmap, r_copy);
    QVImageBitmap* copy = nullptr;
    // Created cleared: the part outside the source reads as transparent black.
    if (!QVImageBitmapCreate(rect.width, rect.height, copy)) return false;
    QVImageBitmapCopyRegion(bitmap, copy, rect.x, rect.y, 0, 0, rect.width, rect.height);
    if (bitmap->has_transparency) QVImageBitmapCheckTransparency(copy);
    r_copy = copy;
    return true;
}

void QVImageBitmapCopyRegion(const QVImageBitmap* source, QVImageBitmap* target, int32_t source_x,
                             int32_t source_y, int32_t target_x, int32_t target_y, int32_t width,
                             int32_t height) {
    if (source == nullptr || target == nullptr) return;
    // A negative coordinate moves the region; it does not shorten it.
    int64_t sx = std::max(source_x, 0), sy = std::max(source_y, 0);
    int64_t tx = std::max(target_x, 0), ty = std::max(target_y, 0);
    // The size is cut first to what the source has left, then to what the target has left: width
    // 10 from source x 6 in a source 8 wide leaves 2. A negative remainder becomes 0, which makes
    // the copy do nothing.
    int64_t w = std::max<int64_t>(std::min<int64_t>(width, int64_t{source->width} - sx), 0);
    int64_t h = std::max<int64_t>(std::min<int64_t>(height, int64_t{source->height} - sy), 0);
    w = std::max<int64_t>(std::min<int64_t>(w, int64_t{target->width} - tx), 0);
    h = std::max<int64_t>(std::min<int64_t>(h, int64_t{target->height} - ty), 0);
    // Each row goes through memcpy, so source and target pixels must not overlap.
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(RowBytes(target, uint32_t(ty + y)) + tx * 4,
                    RowBytes(source, uint32_t(sy + y)) + sx * 4, size_t(w) * 4);
    // Opaque pixels copied onto an opaque target change neither flag, so the scan is spared.
    // Otherwise the whole target is scanned, since the copy may have covered its last transparent
    // pixel.
    if (source->has_transparency || target->has_transparency)
        QVImageBitmapCheckTransparency(target);
}

void QVImageBitmapCopyRectAt(const QVImageBitmap* source, const QVRectangle& rect,
                             QVImageBitmap* target, int32_t x, int32_t y) {
    if (source == nullptr || target == nullptr) return;
    uint32_t left, top, right, bottom;
    if (!Clip(rect, source->width, source->height, left, top, right, bottom)) return;
    // What clipping took off the left and top moves the target position by as much, so each pixel
    // keeps its place relative to the rectangle. With rect.x = -3 and x = 10, source column 0
    // lands at target column 13.
    int64_t tx = int64_t{x} + (left - int64_t{rect.x});
    int64_t ty = int64_t{y} + (top - int64_t{rect.y});
    int64_t sx = left, sy = top, w = right - left, h = bottom - top;
    // A target start left of the edge skips as many source columns: tx = -4 moves sx from 0 to 4
    // and takes w from 10 to 6.
    if (tx < 0) {
        sx -= tx;
        w += tx;
        tx = 0;
    }
    if (ty < 0) {
        sy -= ty;
        h += ty;
        ty = 0;
    }
    w = std::min<int64_t>(w, int64_t{target->width} - tx);
    h = std::min<int64_t>(h, int64_t{target->height} - ty);
    for (int64_t row = 0; row < h; ++row)
        std::memcpy(RowBytes(target, uint32_t(ty + row)) + tx * 4,
                    RowBytes(source, uint32_t(sy + row)) + sx * 4, size_t(w) * 4);
    if (source->has_transparency || target->has_transparency)
        QVImageBitmapCheckTransparency(target);
}

void QVImageBitmapClear(QVImageBitmap* bitmap) {
    if (bitmap == nullptr) return;
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::memset(RowBytes(bitmap, y), 0, size_t{bitmap->width} * 4);
    bitmap->has_transparency = true;
}

void QVImageBitmapClearRect(QVImageBitmap* bitmap, const QVRectangle& rect) {
    if (bitmap == nullptr) return;
    uint32_t left, top, right, bottom;
    if (!Clip(rect, bitmap->width, bitmap->height, left, top, right, bottom)) return;
    for (uint32_t y = top; y < bottom; ++y)
        std::memset(Row(bitmap, y) + left, 0, size_t{right - left} * 4);
    // Clip has already turned away an empty rectangle, so at least one pixel is transparent now
    // and no scan is needed.
    bitmap->has_transparency = true;
}

// Stores the pixel exactly as given, with no premultiplying, and does not recompute the flags.
// QVImageBitmapCheckTransparency brings them up to date when the new alpha calls for it.
void QVImageBitmapFill(QVImageBitmap* bitmap, uint32_t pixel) {
    if (bitmap == nullptr) return;
    EachPixel(bitmap, [pixel](uint32_t) { return pixel; });
}

uint32_t QVImageBitmapGetPixel(const QVImageBitmap* bitmap, uint32_t x, uint32_t y) {
    // Outside the bitmap the answer is 0, which cannot be told from a transparent black pixel.
    if (bitmap == nullptr || x >= bitmap->width || y >= bitmap->height) return 0;
    return Row(bitmap, y)[x];
}

void QVImageBitmapSetPixel(QVImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t pixel) {
    if (bitmap == nullptr || x >= bitmap->width || y >= bitmap->height) return;
    Row(bitmap, y)[x] = pixel;
}

void QVImageBitmapReadRect(const QVImageBitmap* bitmap, const QVRectangle& rect, void* buffer,
                           uint32_t stride) {
    QVImageRowsCopy(buffer, stride, Row(bitmap, uint32_t(rect.y)) + rect.x, bitmap->stride,
                    rect.width, rect.height);
}

// The counterpart of QVImageBitmapReadRect, with the same demand that the rectangle lie inside the
// bitmap.
void QVImageBitmapWriteRect(QVImageBitmap* bitmap, const QVRectangle& rect, const void* buffer,
                            uint32_t stride) {
    QVImageRowsCopy(Row(bitmap, uint32_t(rect.y)) + rect.x, bitmap->stride, buffer, stride,
                    rect.width, rect.height);
    // The new pixels can add transparency or cover the last of it, so the whole bitmap is
    // rescanned, not just the rectangle.
    QVImageBitmapCheckTransparency(bitmap);
}

// Width counts pixels while both strides count bytes, so either side may have its own padding,
// which is neither read nor written. The two blocks must not overlap.
void QVImageRowsCopy(void* target, uint32_t target_stride, const void* source,
                     uint32_t source_stride, uint32_t width, uint32_t rows) {
    auto* to = static_cast<uint8_t*>(target);
    auto* from = static_cast<const uint8_t*>(source);
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(to + uint64_t{y} * target_stride, from + uint64_t{y} * source_stride,
                    size_t{width} * 4);
}

void QVImageBitmapCheckTransparency(QVImageBitmap* bitmap) {
    if (bitmap == nullptr) return;
    bitmap->has_transparency = false;
    bitmap->has_alpha = false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            uint32_t alpha = row[x] >> 24;
            if (alpha == 255) continue;
            bitmap->has_transparency = true;
            // Partial alpha makes both flags true, and nothing later could change them, so the
            // scan ends here. A wholly transparent pixel sets only the first flag, so the search
            // goes on.
            if (alpha != 0) {
                bitmap->has_alpha = true;
                return;
            }
        }
    }
}

bool QVImageBitmapHasTransparency(const QVImageBitmap* bitmap) {
    return bitmap != nullptr && bitmap->has_transparency;
}

// Answers two questions at once: the result says whether some pixel is not opaque, and r_has_alpha
// whether some pixel is partly so. With no bitmap, r_has_alpha keeps its old value.
bool QVImageBitmapGetTransparency(const QVImageBitmap* bitmap, bool& r_has_alpha) {
    if (bitmap == nullptr) return false;
    r_has_alpha = bitmap->has_alpha;
    return bitmap->has_transparency;
}

bool QVImageBitmapHasMask(const QVImageBitmap* bitmap, bool& r_has_alpha) {
    return QVImageBitmapGetTransparency(bitmap, r_has_alpha);
}

// Opaque pixels are the same in both forms, so a bitmap flagged opaque is skipped. Run it once
// only: 0x80FF0000 becomes 0x80800000, and a second pass would darken that to 0x80400000.
void QVImageBitmapPremultiply(QVImageBitmap* bitmap) {
    if (bitmap == nullptr || !bitmap->has_transparency) return;
    EachPixel(bitmap, PremultiplyPixel);
}

void QVImageBitmapUnpremultiply(QVImageBitmap* bitmap) {
    if (bitmap == nullptr || !bitmap->has_transparency) return;
    EachPixel(bitmap, UnpremultiplyPixel);
}

void QVImageBitmapUnpremultiplyClamped(QVImageBitmap* bitmap) {
    // The channel conversion already answers 255 for a channel above its alpha.
    QVImageBitmapUnpremultiply(bitmap);
}

// Restores the rule of premultiplied pixels that no channel exceeds its alpha, without rescaling
// the others: 0x80FF4010 becomes 0x80804010.
void QVImageBitmapClampToAlpha(QVImageBitmap* bitmap) {
    if (bitmap == nullptr || !bitmap->has_transparency) return;
    EachPixel(bitmap, [](uint32_t pixel) {
        uint32_t alpha = pixel >> 24;
        if (alpha == 0) return uint32_t{0};
        uint32_t r = std::min((pixel >> 16) & 0xFF, alpha);
        uint32_t g = std::min((pixel >> 8) & 0xFF, alpha);
        uint32_t b = std::min(pixel & 0xFF, alpha);
        return (alpha << 24) | (r << 16) | (g << 8) | b;
    });
}

// Leaves the bitmap itself unchanged and ignores its flags, testing each pixel's alpha instead.
// The first pixel of the buffer stands for (x, y) even when that lies outside the bitmap.
void QVImageBitmapPremultiplyRectInto(const QVImageBitmap* bitmap, int32_t x, int32_t y,
                                      uint32_t width, uint32_t height, uint32_t* buffer,
                                      uint32_t stride) {
    if (bitmap == nullptr || buffer == nullptr) return;
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t{x} + width, bitmap->width);
    int64_t bottom = std::min<int64_t>(int64_t{y} + height, bitmap->height);
    // Only the overlap is written. With x = -2, source column 0 goes to buffer column 2, and
    // columns 0 and 1 keep what they held, so a caller who needs them clear must clear them
    // beforehand.
    for (int64_t row = top; row < bottom; ++row) {
        const uint32_t* from = Row(bitmap, uint32_t(row));
        auto* to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(buffer) +
                                               uint64_t(row - y) * stride);
        for (int64_t column = left; column < right; ++column)
            to[column - x] = PremultiplyPixel(from[column]);
    }
}

void QVImageBitmapSetAlpha(QVImageBitmap* bitmap, uint8_t alpha) {
    if (bitmap == nullptr) return;
    uint32_t high = uint32_t{alpha} << 24;
    EachPixel(bitmap, [high](uint32_t pixel) { return (pixel & 0x00FFFFFF) | high; });
    // One alpha for all pixels settles both flags without a scan: 0 gives transparency only, 128
    // gives both, 255 neither. The colours are not rescaled to the new alpha.
    bitmap->has_transparency = alpha < 255;
    bitmap->has_alpha = alpha > 0 && alpha < 255;
}

// Makes partly transparent pixels opaque by blending straight colour onto black: 0x80FF0000
// becomes 0xFF800000. With keep, wholly transparent pixels stay transparent; without it they
// become opaque black.
void QVImageBitmapFlattenAlpha(QVImageBitmap* bitmap, bool keep) {
    // With keep and no partial alpha, each pixel would map to an equivalent one, so the pass is
    // skipped.
    if (bitmap == nullptr || !bitmap->has_transparency || (!bitmap->has_alpha && keep)) return;
    uint32_t clear = keep ? 0 : 0xFF000000;
    EachPixel(bitmap, [clear](uint32_t pixel) {
        uint32_t alpha = pixel >> 24;
        if (alpha == 255) return pixel;
        if (alpha == 0) return clear;
        return 0xFF000000 | PremultiplyWord(pixel, alpha);
    });
    // With keep this stays true even if no wholly transparent pixel was present, as no scan is
    // made to find out.
    bitmap->has_transparency = keep && bitmap->has_alpha;
    bitmap->has_alpha = false;
}

bool QVImageIndexedBitmapCreate(uint32_t width, uint32_t height, QVImageIndexedBitmap*& r_indexed) {
    // One byte a pixel with no row padding, so the stride is simply the width.
    uint64_t bytes = uint64_t{width} * height;
    if (bytes > kQVImageDecodeByteLimit) return false;
    void* record = nullptr;
    if (!NewRecord(sizeof(QVImageIndexedBitmap), record)) return false;
    void* indices = nullptr;
    void* palette = nullptr;
    // The palette gets room for 256 entries, as many as a byte can index, while its count starts
    // at 0. Colours can then be appended to a new bitmap without growing the block.
    if (!QVMemoryAllocate(bytes == 0 ? 1 : size_t(bytes), indices) ||
        !QVMemoryAllocate(256 * sizeof(QVColor), palette)) {
        QVMemoryDeallocate(indices);
        QVMemoryDelete(record);
        return false;
    }
    std::memset(indices, 0, bytes == 0 ? 1 : size_t(bytes));
    std::memset(palette, 0, 256 * sizeof(QVColor));
    auto* indexed = static_cast<QVImageIndexedBitmap*>(record);
    *indexed = {width,
                height,
                width,
                static_cast<uint8_t*>(indices),
                0,
                kQVImageNoTransparentIndex,
                static_cast<QVColor*>(palette)};
    r_indexed = indexed;
    return true;
}

void QVImageIndexedBitmapDestroy(QVImageIndexedBitmap* indexed) {
    if (indexed == nullptr) return;
    QVMemoryDeallocate(indexed->palette);
    QVMemoryDeallocate(indexed->data);
    QVMemoryDelete(indexed);
}

bool QVImageIndexedBitmapHasTransparentIndex(const QVImageIndexedBitmap* indexed) {
    // An index counts only if it is within the palette in use. On a fresh record the count is 0,
    // so this is false.
    return indexed != nullptr && indexed->transparent_index < indexed->palette_count;
}

bool QVImageIndexedBitmapAddTransparentIndex(QVImageIndexedBitmap* indexed) {
    if (QVImageIndexedBitmapHasTransparentIndex(indexed)) return true;
    if (indexed == nullptr || indexed->palette_count >= 256) return false;
    // The index is the old count, so it becomes valid only when the next line raises the count.
    indexed->transparent_index = indexed->palette_count;
    indexed->palette[indexed->palette_count++] = {0xFFFF, 0xFFFF, 0xFFFF};
    return true;
}

bool QVImageIndexedBitmapToBitmap(const QVImageIndexedBitmap* indexed, QVImageBitmap*& r_bitmap) {
    if (indexed == nullptr) return false;
    uint32_t colours[256];
    // The table covers each value a byte can hold, so the pixel loop needs no range check. Indices
    // past the palette's count and the transparent index both read as 0. Palette channels are 16
    // bits wide and keep their high byte: 0x1234 becomes 0x12.
    for (uint32_t i = 0; i < 256; ++i) {
        const QVColor& c = indexed->palette[i];
        colours[i] = i >= indexed->palette_count || i == indexed->transparent_index
                         ? 0
                         : 0xFF000000 | (uint32_t(c.red >> 8) << 16) |
                               (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
    }
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(indexed->width, indexed->height, bitmap)) return false;
    bool transparent = false;
    for (uint32_t y = 0; y < indexed->height; ++y) {
        const uint8_t* from = indexed->data + uint64_t{y} * indexed->stride;
        uint32_t* to = Row(bitmap, y);
        for (uint32_t x = 0; x < indexed->width; ++x) {
            to[x] = colours[from[x]];
            // Palette colours carry alpha 255, so a zero pixel can only be a transparent one.
            // Partial alpha cannot arise, and has_alpha stays false from creation.
            transparent |= to[x] == 0;
        }
    }
    bitmap->has_transparency = transparent;
    r_bitmap = bitmap;
    return true;
}

// Converts without loss or not at all: it fails on partial alpha, or when the colours plus one
// shared transparent entry need more than 256 places. On failure the unfinished result is
// destroyed and r_indexed is left alone.
bool QVImageBitmapToIndexed(const QVImageBitmap* bitmap, QVImageIndexedBitmap*& r_indexed) {
    if (bitmap == nullptr) return false;
    QVImageIndexedBitmap* indexed = nullptr;
    if (!QVImageIndexedBitmapCreate(bitmap->width, bitmap->height, indexed)) return false;
    // 719 chains by the pixel value; an entry per palette colour, new ones at the front.
    constexpr uint32_t kChains = 719;
    int16_t heads[kChains];
    std::fill(heads, heads + kChains, int16_t{-1});
    struct Entry {
        uint32_t pixel;
        int16_t next;
        uint8_t index;
    } entries[256];
    uint32_t used = 0;
    bool failed = false;
    for (uint32_t y = 0; y < bitmap->height && !failed; ++y) {
        const uint32_t* row = Row(bitmap, y);
        uint8_t* out = indexed->data + uint64_t{y} * indexed->stride;
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            uint32_t pixel = row[x];
            uint32_t alpha = pixel >> 24;
            // All wholly transparent pixels share one index, whatever colour lies under them. It
            // takes a palette place but no hash entry, so an entry's position and its palette
            // index can differ, and each entry stores its index.
            if (alpha == 0) {
                if (!QVImageIndexedBitmapAddTransparentIndex(indexed)) {
                    failed = true;
                    break;
                }
                out[x] = uint8_t(indexed->transparent_index);
                continue;
            }
            if (alpha != 255) {
                failed = true;
                break;
            }
            uint32_t chain = pixel % kChains;
            int16_t at = heads[chain];
            // Pixels whose values differ by a multiple of 719 share a chain, so the full value is
            // compared. An end of -1 means the colour is new.
            while (at >= 0 && entries[at].pixel != pixel)
                at = entries[at].next;
            if (at < 0) {
                if (indexed->palette_count >= 256) {
                    failed = true;
                    break;
                }
                uint32_t index = indexed->palette_count++;
                // Multiplying by 257 repeats the byte, 0xAB becoming 0xABAB, so 255 reaches the
                // full 0xFFFF and taking the high byte later gives back the same value.
                indexed->palette[index] = {uint16_t(((pixel >> 16) & 0xFF) * 257),
                                           uint16_t(((pixel >> 8) & 0xFF) * 257),
                                           uint16_t((pixel & 0xFF) * 257)};
                // The old head becomes this entry's successor before the head is replaced; the
                // other way round the chain would be lost. There are never more entries than
                // palette colours, so the 256 places suffice.
                entries[used] = {pixel, heads[chain], uint8_t(index)};
                heads[chain] = int16_t(used++);
                at = heads[chain];
            }
            out[x] = entries[at].index;
        }
    }
    if (failed) {
        QVImageIndexedBitmapDestroy(indexed);
        return false;
    }
    void* shrunk = nullptr;
    if (indexed->palette_count > 0 &&
        QVMemoryReallocate(indexed->palette, indexed->palette_count * sizeof(QVColor), shrunk))
        indexed->palette = static_cast<QVColor*>(shrunk);
    r_indexed = indexed;
    return true;
}

// The raster points at the bitmap's own pixels, so it must not be used after they are freed. An
// opaque bitmap is reported as opaque whatever the caller says of premultiplication, since both
// forms agree there.
void QVImageBitmapGetRaster(const QVImageBitmap* bitmap, bool premultiplied, QVGRaster& r_raster) {
    QVGRasterFormat format = !bitmap->has_transparency ? kQVGRasterFormatOpaque
                             : premultiplied           ? kQVGRasterFormatPremultiplied
                                                       : kQVGRasterFormatUnpremultiplied;
    r_raster = {format, bitmap->width, bitmap->height, bitmap->stride, bitmap->data};
}

bool QVImageBitmapFromRaster(const QVGRaster& raster, QVImageBitmap*& r_bitmap) {
    // The two format comparisons rely on the opaque and unpremultiplied constants being the ends
    // of the accepted range. A stride shorter than a row would make rows overlap.
    if (raster.pixels == nullptr || raster.format < kQVGRasterFormatOpaque ||
        raster.format > kQVGRasterFormatUnpremultiplied ||
        raster.stride < uint64_t{raster.width} * 4)
        return false;
    void* record = nullptr;
    if (!NewRecord(sizeof(QVImageBitmap), record)) return false;
    // Both flags follow the format without looking at the pixels, so they may claim more
    // transparency than there is. QVImageBitmapCheckTransparency narrows them.
    bool transparent = raster.format != kQVGRasterFormatOpaque;
    // The pixels are borrowed: the raster's memory must outlive this bitmap, and writes to the
    // bitmap show in the raster.
    auto* bitmap = static_cast<QVImageBitmap*>(record);
    *bitmap = {raster.width, raster.height, raster.stride, static_cast<uint32_t*>(raster.pixels),
               transparent,  transparent,   false};
    r_bitmap = bitmap;
    return true;
}

bool QVImageBitmapCopyToImage(const QVImageBitmap* bitmap, bool premultiplied,
                              QVGImageRef& r_image) {
    if (bitmap == nullptr) return false;
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, premultiplied, raster);
    return QVGImageCreateWithRaster(raster, r_image);
}

bool QVImageFrameConvertToImage(QVImageFrame& x_frame, bool premultiplied, QVGImageRef& r_image) {
    // A copy rather than handing the buffer over: the graphics library frees a buffer it was
    // given even when it fails, and the frame must stay whole then.
    if (!QVImageBitmapCopyToImage(x_frame.bitmap, premultiplied, r_image)) return false;
    QVImageBitmapDestroy(x_frame.bitmap);
    // The frame outlives its bitmap here, so the pointer is cleared to keep it from being used or
    // freed again.
    x_frame.bitmap = nullptr;
    return true;
}

void QVImageMaskPackRows(const void* rows, uint32_t stride, uint8_t* bits, uint32_t bit_stride,
                         uint32_t width, uint32_t height, uint8_t threshold) {
    for (uint32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rows) +
                                                      uint64_t{y} * stride);
        uint8_t* out = bits + uint64_t{y} * bit_stride;
        // Clears just the bytes the width needs, 2 for a width of 10, so spare bits in the last
        // byte end up 0 and the rest of the stride is left alone.
        std::memset(out, 0, (size_t{width} + 7) / 8);
        // The leftmost pixel takes the top bit: x = 10 goes to byte 1, bit 0x20. The comparison is
        // strict, so threshold 127 sets pixels from alpha 128 up, and threshold 255 sets none.
        for (uint32_t x = 0; x < width; ++x)
            if ((row[x] >> 24) > threshold) out[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
}

void QVImageBitmapToMask(const QVImageBitmap* bitmap, uint8_t* bits, uint32_t bit_stride,
                         uint8_t threshold) {
    QVImageMaskPackRows(bitmap->data, bitmap->stride, bits, bit_stride, bitmap->width,
                        bitmap->height, threshold);
}

void QVImageMaskExpandRows(const uint8_t* bits, uint32_t bit_stride, uint32_t first_bit, void* rows,
                           uint32_t stride, uint32_t width, uint32_t height) {
    // Rounded down to a multiple of 4 so that each row starts on a whole pixel.
    stride &= ~uint32_t{3};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = bits + uint64_t{y} * bit_stride;
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rows) + uint64_t{y} * stride);
        for (uint32_t x = 0; x < width; ++x) {
            // Counting from first_bit lets a row begin in the middle of a byte: with first_bit 5,
            // x = 4 is bit 9, which is byte 1, mask 0x40.
            uint64_t bit = uint64_t{first_bit} + x;
            // A set bit keeps the colour already in the row and makes it opaque, so the colours
            // must be in place beforehand. A clear bit wipes the colour too.
            if (in[bit / 8] & (0x80 >> (bit % 8)))
                row[x] |= 0xFF000000;
            else
                row[x] = 0;
        }
    }
}

// Takes straight colour and leaves premultiplied pixels. The mask byte replaces whatever alpha was
// there rather than scaling it: mask 128 on 0x00FF0000 gives 0x80800000.
void QVImageMaskApplyRows(const uint8_t* mask, uint32_t mask_stride, void* rows, uint32_t stride,
                          uint32_t width, uint32_t height) {
    stride &= ~uint32_t{3};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = mask + uint64_t{y} * mask_stride;
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rows) + uint64_t{y} * stride);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t m = in[x];
            row[x] = m == 0     ? 0
                     : m == 255 ? row[x] | 0xFF000000
                                : (m << 24) | PremultiplyWord(row[x], m);
        }
    }
}

void QVImageAlphaExtractRows(const void* rows, uint32_t stride, uint8_t* alpha,
                             uint32_t alpha_stride, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rows) +
                                                      uint64_t{y} * stride);
        uint8_t* out = alpha + uint64_t{y} * alpha_stride;
        for (uint32_t x = 0; x < width; ++x)
            out[x] = uint8_t(row[x] >> 24);
    }
}

// Bits run from the top of each byte, as in QVImageMaskPackRows. Only the alpha byte is replaced,
// so a masked-out pixel keeps its colour under alpha 0.
void QVImageBitmapApplyMask(QVImageBitmap* bitmap, const uint8_t* bits, uint32_t bit_stride) {
    if (bitmap == nullptr) return;
    bool clear = false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* in = bits + uint64_t{y} * bit_stride;
        uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            bool set = in[x / 8] & (0x80 >> (x % 8));
            row[x] = (row[x] & 0x00FFFFFF) | (set ? 0xFF000000 : 0);
            clear |= !set;
        }
    }
    // A one-bit mask yields only alpha 0 or 255, so the loop's own tally settles both flags
    // without a rescan.
    bitmap->has_transparency = clear;
    bitmap->has_alpha = false;
}

}  // extern "C"
