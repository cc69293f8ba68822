#include "engine/images/cursor_bitmap.h"

#include <algorithm>
#include <cstring>

#include "foundation/value.h"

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

// Error rows of `channels` values a pixel, walked in serpentine order: even rows from the left,
// odd rows from the right. Each error goes 7/16 ahead in the row and 3/16, 5/16 and 1/16 to
// the pixels behind, below and ahead in the next one.
class Diffusion {
public:
    Diffusion(uint32_t width, uint32_t channels) : width_(width), channels_(channels) {}
    ~Diffusion() {
        QVMemoryDeallocate(current_);
        QVMemoryDeallocate(next_);
    }
    bool Make() {
        size_t bytes = size_t{width_} * channels_ * sizeof(int32_t);
        void* current = nullptr;
        void* next = nullptr;
        if (!QVMemoryAllocate(bytes, current)) return false;
        if (!QVMemoryAllocate(bytes, next)) {
            QVMemoryDeallocate(current);
            return false;
        }
        std::memset(current, 0, bytes);
        std::memset(next, 0, bytes);
        current_ = static_cast<int32_t*>(current);
        next_ = static_cast<int32_t*>(next);
        return true;
    }
    int32_t Error(uint32_t x, uint32_t channel) const { return current_[x * channels_ + channel]; }
    // Spreads the error of the pixel at step `step` of a row walked in `direction`.
    void Spread(uint32_t x, uint32_t step, int32_t direction, bool last_row, uint32_t channel,
                int32_t error) {
        bool first = step == 0, last = step + 1 == width_;
        auto share = [error](int32_t weight) { return (weight * error + 8) / 16; };
        if (!last) current_[(x + direction) * channels_ + channel] += share(7);
        if (last_row) return;
        if (!first) next_[(x - direction) * channels_ + channel] += share(3);
        next_[x * channels_ + channel] += share(5);
        if (!last) next_[(x + direction) * channels_ + channel] += share(1);
    }
    void NextRow() {
        std::swap(current_, next_);
        std::memset(next_, 0, size_t{width_} * channels_ * sizeof(int32_t));
    }

private:
    uint32_t width_;
    uint32_t channels_;
    int32_t* current_ = nullptr;
    int32_t* next_ = nullptr;
};

// Walks the pixels in the diffusion's order; `visit` gets the pixel, its column and step.
template <typename Visit>
void Serpentine(QVImageBitmap* bitmap, Diffusion& diffusion, Visit visit) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Row(bitmap, y);
        bool forward = y % 2 == 0;
        bool last_row = y + 1 == bitmap->height;
        for (uint32_t step = 0; step < bitmap->width; ++step) {
            uint32_t x = forward ? step : bitmap->width - 1 - step;
            visit(row[x], x, step, forward ? 1 : -1, last_row);
        }
        diffusion.NextRow();
    }
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

extern "C" {

bool QVImageBitmapScale(const QVImageBitmap* bitmap, uint32_t width, uint32_t height,
                        uint32_t quality, QVImageBitmap*& r_bitmap) {
    // STAND-IN(images): the bilinear (1) and spline (2) scalings are not built; they fail.
    if (bitmap == nullptr || (quality != 0 && quality != 3)) return false;
    QVImageBitmap* scaled = nullptr;
    if (!QVImageBitmapCreate(width, height, scaled)) return false;
    // In 64 bits: a source wider than 65535 pixels would wrap the 32-bit step.
    uint64_t column_step = (uint64_t{bitmap->width} << 16) / width;
    uint64_t row_step = (uint64_t{bitmap->height} << 16) / height;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* from = Row(bitmap, uint32_t((y * row_step) >> 16));
        uint32_t* to = Row(scaled, y);
        for (uint32_t x = 0; x < width; ++x)
            to[x] = from[(x * column_step) >> 16];
    }
    scaled->has_transparency = bitmap->has_transparency;
    scaled->has_alpha = bitmap->has_alpha;
    r_bitmap = scaled;
    return true;
}

bool QVImageBitmapDitherAlpha(QVImageBitmap* bitmap) {
    Diffusion diffusion(bitmap->width, 1);
    if (!diffusion.Make()) return false;
    Serpentine(bitmap, diffusion,
               [&](uint32_t& pixel, uint32_t x, uint32_t step, int32_t direction, bool last_row) {
                   int32_t wanted = int32_t(pixel >> 24) + diffusion.Error(x, 0);
                   int32_t alpha = wanted >= 128 ? 255 : 0;
                   pixel = (pixel & 0x00FFFFFF) | uint32_t(alpha) << 24;
                   diffusion.Spread(x, step, direction, last_row, 0, wanted - alpha);
               });
    QVImageBitmapCheckTransparency(bitmap);
    return true;
}

bool QVImageBitmapReduceToBlackAndWhite(QVImageBitmap* bitmap) {
    Diffusion diffusion(bitmap->width, 3);
    if (!diffusion.Make()) return false;
    bool transparent = false;
    Serpentine(bitmap, diffusion,
               [&](uint32_t& pixel, uint32_t x, uint32_t step, int32_t direction, bool last_row) {
                   // A transparent pixel neither takes nor spreads an error.
                   if ((pixel >> 24) == 0) {
                       pixel = 0;
                       transparent = true;
                       return;
                   }
                   int32_t wanted[3];
                   int64_t to_black = 0, to_white = 0;
                   for (uint32_t channel = 0; channel < 3; ++channel) {
                       int32_t value = int32_t((pixel >> (16 - 8 * channel)) & 0xFF);
                       wanted[channel] = Clamp(value + diffusion.Error(x, channel), 0, 255);
                       to_black += int64_t(wanted[channel]) * wanted[channel];
                       to_white += int64_t(255 - wanted[channel]) * (255 - wanted[channel]);
                   }
                   // Black comes first in the palette and wins a tie.
                   int32_t level = to_white < to_black ? 255 : 0;
                   pixel = level == 255 ? 0xFFFFFFFFu : 0xFF000000u;
                   for (uint32_t channel = 0; channel < 3; ++channel)
                       diffusion.Spread(x, step, direction, last_row, channel,
                                        wanted[channel] - level);
               });
    bitmap->has_transparency = transparent;
    bitmap->has_alpha = false;
    return true;
}

bool QVImageBitmapPrepareCursor(const QVImageBitmap* bitmap, int32_t hot_x, int32_t hot_y,
                                const QVCursorSettings& settings, QVImageBitmap*& r_bitmap,
                                int32_t& r_hot_x, int32_t& r_hot_y) {
    if (bitmap == nullptr) return false;
    uint32_t width = bitmap->width, height = bitmap->height;
    uint32_t largest = std::max(width, height);
    auto limit = uint32_t(std::max(settings.size_limit, 1));
    if (limit < largest) {
        // At least a pixel each way, however narrow the image.
        width = std::max<uint32_t>(uint32_t(uint64_t{width} * limit / largest), 1);
        height = std::max<uint32_t>(uint32_t(uint64_t{height} * limit / largest), 1);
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
    r_hot_x = Clamp(hot_x, 0, int32_t(width) - 1);
    r_hot_y = Clamp(hot_y, 0, int32_t(height) - 1);
    return true;
}

}  // extern "C"
