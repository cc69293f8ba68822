// Stroke masks, stamps and the bucket's flood fill over premultiplied bitmaps.
#include "engine/images/paint/paint_tools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/legacy_inks.h"

namespace {

// Painting happens in two steps: 8-bit coverage is collected in a mask, then a colour or a pattern
// is blended through that mask into a premultiplied bitmap. Strokes build coverage by stamping a
// raster's alpha at each point of a line, and the flood fill marks full coverage while it only
// reads the bitmap. The rectangle that the line function returns bounds its stamps, so it can
// serve as the area for the apply functions. Coverage stays in the mask between calls, since
// neither stamping nor applying clears it.
uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// Right and bottom are exclusive. Edges are 64-bit so that sums of positions and sizes cannot
// overflow before clamping: left -3 and right 5 give x 0 and width 5. An empty overlap gives a
// zero rectangle, which makes the callers' loops do nothing.
QVRectangle Clip(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t width,
                 uint32_t height) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, width);
    bottom = std::min<int64_t>(bottom, height);
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

// Pixels whose runs wait to be filled; grows until memory runs out.
class PendingPoints {
public:
    ~PendingPoints() { std::free(points_); }
    [[nodiscard]] bool Push(uint32_t x, uint32_t y) {
        if (count_ == capacity_) {
            size_t capacity = capacity_ == 0 ? 1024 : capacity_ * 2;
            // The result is held apart from points_ because a failed realloc leaves the old block
            // allocated, and the destructor must still free it.
            void* grown = std::realloc(points_, capacity * sizeof(Point));
            if (grown == nullptr) return false;
            points_ = static_cast<Point*>(grown);
            capacity_ = capacity;
        }
        points_[count_++] = {x, y};
        return true;
    }
    bool Pop(uint32_t& r_x, uint32_t& r_y) {
        if (count_ == 0) return false;
        --count_;
        r_x = points_[count_].x;
        r_y = points_[count_].y;
        return true;
    }

private:
    struct Point {
        uint32_t x;
        uint32_t y;
    };
    Point* points_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

}  // namespace

bool QVPaintMaskCreate(uint32_t width, uint32_t height, QVPaintMask& r_mask) {
    size_t bytes = size_t{width} * height;
    // calloc may return null for zero bytes, which would look like a failure, so an empty mask
    // still asks for one byte. Zeroed bytes mean no coverage.
    auto made = static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
    if (made == nullptr) return false;
    r_mask = {width, height, made};
    return true;
}

void QVPaintMaskDestroy(QVPaintMask& x_mask) {
    std::free(x_mask.bytes);
    x_mask = {};
}

void QVPaintStampIntoMask(QVPaintMask& x_mask, const QVPaintStamp& stamp, int32_t x, int32_t y) {
    const QVGRaster& raster = stamp.raster;
    if (raster.pixels == nullptr) return;
    // The hot spot counts from 1: with x 20 and hot_x 8, left is 13, so the raster's column 7
    // lands on 20.
    int64_t left = int64_t(x) + 1 - stamp.hot_x, top = int64_t(y) + 1 - stamp.hot_y;
    QVRectangle area =
        Clip(left, top, left + raster.width, top + raster.height, x_mask.width, x_mask.height);
    for (uint32_t row = 0; row < area.height; ++row) {
        uint32_t my = uint32_t(area.y) + row;
        // top may be negative: at -3, mask row 0 reads raster row 3.
        auto from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(raster.pixels) +
                                                      size_t(my - top) * raster.stride);
        uint8_t* to = x_mask.bytes + size_t{my} * x_mask.width;
        for (uint32_t column = 0; column < area.width; ++column) {
            uint32_t mx = uint32_t(area.x) + column;
            uint32_t a = from[mx - left] >> 24;
            if (a == 0) continue;
            uint32_t m = to[mx];
            // Coverage adds up as a union, so overlapping stamps never lower it or pass 255: m 155
            // and a 51 give 155 + 51 * 100 / 255 = 175.
            to[mx] = uint8_t(m + QVGDivide255(a * (255 - m)));
        }
    }
}

QVRectangle QVPaintStampLine(QVPaintMask& x_mask, const QVPaintStamp& stamp, int32_t x1, int32_t y1,
                             int32_t x2, int32_t y2) {
    // The left end first; a vertical line from its top.
    if (x2 < x1 || (x2 == x1 && y2 < y1)) {
        // Ordering the ends keeps dx from being negative, so only y needs a signed step, and a
        // line covers the same points whichever end it is drawn from.
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int32_t dx = x2 - x1, dy = std::abs(y2 - y1);
    int32_t step = y2 >= y1 ? 1 : -1;
    int32_t x = x1, y = y1;
    if (dx >= dy) {
        // The error term is doubled to stay in integers. For dx 4 and dy 2, e alternates between 0
        // and 4, and y rises by 0, 0, 1, 1, 2 over the five stamps. Both ends are included, so a
        // single point is stamped once.
        int32_t e = 2 * dy - dx;
        for (int32_t i = 0; i <= dx; ++i) {
            QVPaintStampIntoMask(x_mask, stamp, x, y);
            if (e > 0) {
                y += step;
                e += 2 * dy - 2 * dx;
            } else {
                e += 2 * dy;
            }
            ++x;
        }
    } else {
        // Steep lines step along y instead, so that no row is skipped.
        int32_t e = 2 * dx - dy;
        for (int32_t i = 0; i <= dy; ++i) {
            QVPaintStampIntoMask(x_mask, stamp, x, y);
            if (e > 0) {
                ++x;
                e += 2 * dx - 2 * dy;
            } else {
                e += 2 * dx;
            }
            y += step;
        }
    }
    int64_t left = int64_t(x1) + 1 - stamp.hot_x;
    // The line may run upwards, so the top comes from the smaller y.
    int64_t top = int64_t(std::min(y1, y2)) + 1 - stamp.hot_y;
    return Clip(left, top, left + dx + int64_t(stamp.raster.width),
                top + dy + int64_t(stamp.raster.height), x_mask.width, x_mask.height);
}

namespace {

// The colour of each pixel: one colour, or a pattern's tile.
template <typename ColorAt>
void ApplyMask(QVImageBitmap* x_bitmap, const QVPaintMask& mask, const QVRectangle& area,
               bool erase, ColorAt color_at) {
    // Limiting to the smaller of bitmap and mask keeps both row pointers within their data.
    QVRectangle part =
        Clip(area.x, area.y, int64_t(area.x) + area.width, int64_t(area.y) + area.height,
             std::min(x_bitmap->width, mask.width), std::min(x_bitmap->height, mask.height));
    for (uint32_t row = 0; row < part.height; ++row) {
        uint32_t y = uint32_t(part.y) + row;
        uint32_t* pixels = Row(x_bitmap, y);
        const uint8_t* coverage = mask.bytes + size_t{y} * mask.width;
        for (uint32_t x = uint32_t(part.x); x < uint32_t(part.x) + part.width; ++x) {
            uint32_t m = coverage[x];
            if (m == 0) continue;
            uint32_t d = pixels[x];
            uint32_t color = erase ? 0 : color_at(x, y);
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t dc = (d >> shift) & 0xFF;
                uint32_t sc = (color >> shift) & 0xFF;
                // This interpolates all four channels, alpha included, so full coverage replaces
                // the pixel even with a translucent colour. For example, sc 200 over dc 50 at m 51
                // gives (10200 + 10200) / 255 = 80.
                out |= QVGDivide255(sc * m + dc * (255 - m)) << shift;
            }
            pixels[x] = out;
            // Only the pixels touched are looked at: a stroke step must not scan the bitmap.
            uint32_t alpha = out >> 24;
            // The flags are only ever raised here; painting opaque over a clear pixel does not
            // lower them. A fully erased pixel sets has_transparency alone.
            if (alpha != 255) x_bitmap->has_transparency = true;
            if (alpha != 255 && alpha != 0) x_bitmap->has_alpha = true;
        }
    }
}

}  // namespace

void QVPaintApplyMask(QVImageBitmap* x_bitmap, const QVPaintMask& mask, const QVRectangle& area,
                      bool erase, uint32_t color) {
    ApplyMask(x_bitmap, mask, area, erase, [color](uint32_t, uint32_t) { return color; });
}

void QVPaintApplyMaskWithPattern(QVImageBitmap* x_bitmap, const QVPaintMask& mask,
                                 const QVRectangle& area, const QVGRaster& pattern) {
    // A zero size would make the remainders below divide by zero.
    if (pattern.width == 0 || pattern.height == 0 || pattern.pixels == nullptr) return;
    const auto* base = static_cast<const uint8_t*>(pattern.pixels);
    ApplyMask(x_bitmap, mask, area, false, [&](uint32_t x, uint32_t y) {
        // The tile is anchored at the bitmap's origin, not at the area, so separate strokes line
        // up. With a width of 8, x 19 reads column 3.
        uint32_t pixel = reinterpret_cast<const uint32_t*>(
            base + size_t(y % pattern.height) * pattern.stride)[x % pattern.width];
        // An opaque raster may leave its alpha byte unset.
        if (pattern.format == kQVGRasterFormatOpaque) return pixel | 0xFF000000u;
        if (pattern.format == kQVGRasterFormatUnpremultiplied) return QVGPremultiplyPixel(pixel);
        return pixel;
    });
}

// Fills the pixels joined to the start by their sides whose value equals the start's exactly.
// Marks already in the mask act as walls, and a marked start fills nothing yet returns true. If
// memory runs out midway, false is returned and the marks made so far remain.
bool QVPaintFloodFill(const QVImageBitmap* bitmap, uint32_t x, uint32_t y, QVPaintMask& x_mask) {
    uint32_t width = bitmap->width, height = bitmap->height;
    if (x >= width || y >= height || x_mask.width != width || x_mask.height != height) return false;
    uint32_t seed = Row(bitmap, y)[x];
    PendingPoints pending;
    if (!pending.Push(x, y)) return false;
    uint32_t px = 0, py = 0;
    while (pending.Pop(px, py)) {
        const uint32_t* pixels = Row(bitmap, py);
        uint8_t* marks = x_mask.bytes + size_t{py} * width;
        // Another run may have covered this point since it was pushed.
        if (marks[px] != 0 || pixels[px] != seed) continue;
        uint32_t left = px, right = px;
        while (left > 0 && marks[left - 1] == 0 && pixels[left - 1] == seed)
            --left;
        while (right + 1 < width && marks[right + 1] == 0 && pixels[right + 1] == seed)
            ++right;
        std::memset(marks + left, 255, right - left + 1);
        // One pending point for each run of the fill's value above and below the run.
        for (int32_t next = int32_t(py) - 1; next <= int32_t(py) + 1; next += 2) {
            if (next < 0 || next >= int32_t(height)) continue;
            const uint32_t* near_pixels = Row(bitmap, uint32_t(next));
            const uint8_t* near_marks = x_mask.bytes + size_t(next) * width;
            bool in_run = false;
            for (uint32_t column = left; column <= right; ++column) {
                bool open = near_marks[column] == 0 && near_pixels[column] == seed;
                // Only the first column of an open stretch is pushed: with 3 to 5 and 8 to 9 open,
                // 3 and 8 are. Popping a point widens it both ways, even beyond this run.
                if (open && !in_run && !pending.Push(column, uint32_t(next))) return false;
                in_run = open;
            }
        }
    }
    return true;
}
