/*
 * Prepares the bitmap a cursor is built from. The source is only read: a scaled copy is made and,
 * where the settings call for dithering or black and white, turned to straight colour, changed,
 * then premultiplied again. The outputs are written only after each needed step has succeeded; a
 * failed reduction destroys the copy.
 */
#include "engine/images/cursor_bitmap.h"

#include <algorithm>

#include "graphics/raster.h"

namespace {

uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

uint32_t Unpremultiply(uint32_t pixel) {
    uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    if (alpha == 255) return pixel;
    auto channel = [alpha](uint32_t c) {
        // Adding half of alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The cap holds a channel larger than its alpha at 255.
        return std::min<uint32_t>((c * 255 + alpha / 2) / alpha, 255);
    };
    return alpha << 24 | channel((pixel >> 16) & 0xFF) << 16 | channel((pixel >> 8) & 0xFF) << 8 |
           channel(pixel & 0xFF);
}

void ForEachPixel(QVImageBitmap* bitmap, uint32_t (*change)(uint32_t)) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = change(row[x]);
    }
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

extern "C" {

bool QVImageBitmapPrepareCursor(const QVImageBitmap* bitmap, int32_t hot_x, int32_t hot_y,
                                const QVCursorSettings& settings, QVImageBitmap*& r_bitmap,
                                int32_t& r_hot_x, int32_t& r_hot_y) {
    // An empty picture makes no cursor.
    if (bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0) return false;
    uint32_t width = bitmap->width, height = bitmap->height;
    uint32_t largest = std::max(width, height);
    // A limit of zero or less counts as 1.
    auto limit = uint32_t(std::max(settings.size_limit, 1));
    if (limit < largest) {
        // At least a pixel each way, however narrow the image.
        width = std::max<uint32_t>(uint32_t(uint64_t{width} * limit / largest), 1);
        height = std::max<uint32_t>(uint32_t(uint64_t{height} * limit / largest), 1);
        // The hot spot shrinks by the image's ratio: with limit 32, a 64 × 32 image becomes 32 ×
        // 16 and x 40 becomes 20.
        hot_x = int32_t(int64_t{hot_x} * limit / largest);
        hot_y = int32_t(int64_t{hot_y} * limit / largest);
    }
    QVImageBitmap* copy = nullptr;
    if (!QVImageBitmapScale(bitmap, width, height, 3, copy)) return false;
    bool straight = !settings.color_allowed || !settings.full_color;
    if (straight) ForEachPixel(copy, Unpremultiply);
    bool made = true;
    if (!settings.color_allowed && copy->has_alpha) made = QVImageBitmapDitherAlpha(copy);
    if (made && !settings.full_color) made = QVImageBitmapReduceToBlackAndWhite(copy);
    if (!made) {
        QVImageBitmapDestroy(copy);
        return false;
    }
    if (straight) ForEachPixel(copy, QVGPremultiplyPixel);
    r_bitmap = copy;
    // Both sides are at least 1 by now, so the range is never empty.
    r_hot_x = Clamp(hot_x, 0, int32_t(width) - 1);
    r_hot_y = Clamp(hot_y, 0, int32_t(height) - 1);
    return true;
}

}  // extern "C"
