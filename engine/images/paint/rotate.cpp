/*
 * Turns a bitmap in up to two passes: whole quarter turns move pixels unchanged, and the angle
 * left over goes through Resample, which walks the output and looks up the source position of each
 * pixel, so no holes appear. The two entry points with a fixed quality go straight to Resample,
 * even at 90 degrees. Both passes write into a new bitmap, leave the source pixels alone and set
 * the out pointer just when they succeed.
 */
#include "engine/images/paint/rotate.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// The stride counts bytes, so the step is taken on a byte pointer; widening y first keeps the
// product from wrapping at 32 bits. The row is not checked against the height.
uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// Which quarter turn an angle takes: 0 none, 1 a quarter, 2 a half, 3 three quarters.
uint32_t QuarterTurns(double angle) {
    // The angle is not brought into 0 to 360 first: −90 or 450 gives 0 turns and is resampled
    // whole. After a turn the remainder lies above −45 and up to 45, so 100 becomes one turn and
    // 10 degrees.
    if (angle > 45 && angle <= 135) return 1;
    if (angle > 135 && angle <= 225) return 2;
    if (angle > 225 && angle <= 315) return 3;
    return 0;
}

// Expects 1 to 3 turns. For one turn of a 3 × 2 bitmap the output is 2 × 3, and its top left pixel
// comes from input (2, 0), the top right corner.
bool Turn(const QVImageBitmap* bitmap, uint32_t turns, QVImageBitmap*& r_bitmap) {
    uint32_t w = bitmap->width, h = bitmap->height;
    bool swap = turns != 2;
    QVImageBitmap* turned = nullptr;
    if (!QVImageBitmapCreate(swap ? h : w, swap ? w : h, turned)) return false;
    // Written in output order, each output row read down or up one input column.
    for (uint32_t y = 0; y < turned->height; ++y) {
        uint32_t* to = Row(turned, y);
        if (turns == 2) {
            const uint32_t* from = Row(bitmap, h - 1 - y);
            for (uint32_t x = 0; x < w; ++x)
                to[x] = from[w - 1 - x];
            continue;
        }
        // A quarter: output (x, y) is input (W − 1 − y, x); three quarters: (y, H − 1 − x).
        uint32_t column = turns == 1 ? w - 1 - y : y;
        for (uint32_t x = 0; x < turned->width; ++x)
            to[x] = Row(bitmap, turns == 1 ? x : h - 1 - x)[column];
    }
    // No background enters an exact turn, so the flags of the source still hold, unlike after
    // Resample.
    turned->has_transparency = bitmap->has_transparency;
    turned->has_alpha = bitmap->has_alpha;
    r_bitmap = turned;
    return true;
}

// p × (255 − f) + q × f over 255, the pairs red+blue and alpha+green in one word each.
uint32_t Blend(uint32_t p, uint32_t q, uint32_t f) {
    uint32_t g = 255 - f;
    // A channel reaches at most 255 × 255 + 128 = 65153, which fits its 16 bits, so nothing
    // carries into the neighbour. The next line makes this a rounded division by 255: 0 and 255 at
    // f = 128 give 32768, then 128.
    uint32_t rb = (p & 0x00FF00FF) * g + (q & 0x00FF00FF) * f + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = ((p >> 8) & 0x00FF00FF) * g + ((q >> 8) & 0x00FF00FF) * f + 0x00800080;
    ag = ((ag + ((ag >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    return rb | (ag << 8);
}

bool Resample(const QVImageBitmap* bitmap, double angle, bool bilinear, uint32_t background,
              QVImageBitmap*& r_bitmap) {
    if (bitmap == nullptr) return false;
    if (angle == 0) return QVImageBitmapCopy(bitmap, r_bitmap);
    double theta = angle * kPi / 180;
    double cos_t = std::cos(theta), sin_t = std::sin(theta);
    int32_t w = int32_t(bitmap->width), h = int32_t(bitmap->height);
    uint32_t out_w = uint32_t(std::ceil(w * std::fabs(cos_t) + h * std::fabs(sin_t))) & 0xFFFF;
    uint32_t out_h = uint32_t(std::ceil(h * std::fabs(cos_t) + w * std::fabs(sin_t))) & 0xFFFF;
    QVImageBitmap* out = nullptr;
    if (!QVImageBitmapCreate(out_w, out_h, out)) return false;
    // Truncated toward zero: 10 degrees gives c = 252 and s = 44.
    int32_t c = int32_t(cos_t * 256), s = int32_t(sin_t * 256);
    int32_t half_w = int32_t(out_w / 2), half_h = int32_t(out_h / 2);
    // Row starts step by (−s, +c), pixels by (+c, +s), all in 1/256 pixel.
    int32_t row_x = 128 * w + (0 - half_w) * c + (half_h - 0) * s;
    // 128 × size is the source centre in 1/256 pixel. After half_h rows and half_w pixels the
    // steps cancel the offsets, so the output centre lands on it.
    int32_t row_y = 128 * h + (0 - half_w) * s + (0 - half_h) * c;
    for (uint32_t y = 0; y < out_h; ++y, row_x -= s, row_y += c) {
        uint32_t* to = Row(out, y);
        int32_t sx = row_x, sy = row_y;
        for (uint32_t x = 0; x < out_w; ++x, sx += c, sy += s) {
            int32_t ix = sx >> 8, iy = sy >> 8;
            if (sx < 0 || sy < 0 || ix >= w || iy >= h) {
                // Negative positions shift down to −1 and below: outside either way.
                to[x] = background;
                continue;
            }
            const uint32_t* top = Row(bitmap, uint32_t(iy));
            if (!bilinear) {
                to[x] = top[ix];
                continue;
            }
            // Neighbours past the right or bottom edge count as background, so those edges fade.
            // With w = 4 and sx = 832, ix is 3 and fx 64: 191 parts edge pixel, 64 parts
            // background.
            bool right = ix + 1 < w, below = iy + 1 < h;
            const uint32_t* bottom = below ? Row(bitmap, uint32_t(iy + 1)) : nullptr;
            uint32_t p00 = top[ix], p10 = right ? top[ix + 1] : background;
            uint32_t p01 = below ? bottom[ix] : background;
            uint32_t p11 = right && below ? bottom[ix + 1] : background;
            uint32_t fx = uint32_t(sx & 255), fy = uint32_t(sy & 255);
            to[x] = Blend(Blend(p00, p01, fy), Blend(p10, p11, fy), fx);
        }
    }
    // The corners show the background, so even an opaque source is marked as having transparency.
    out->has_transparency = true;
    out->has_alpha = true;
    r_bitmap = out;
    return true;
}

}  // namespace

extern "C" {

bool QVImageBitmapRotate(const QVImageBitmap* bitmap, double angle, bool bilinear,
                         uint32_t background, QVImageBitmap*& r_bitmap) {
    if (bitmap == nullptr) return false;
    uint32_t turns = QuarterTurns(angle);
    QVImageBitmap* turned = nullptr;
    if (turns != 0) {
        if (!Turn(bitmap, turns, turned)) return false;
        // Exactly 90, 180 or 270 leaves 0 here and returns the turned bitmap without any
        // resampling.
        angle -= 90.0 * turns;
        if (angle == 0) {
            r_bitmap = turned;
            return true;
        }
    }
    bool made =
        Resample(turned != nullptr ? turned : bitmap, angle, bilinear, background, r_bitmap);
    // The turned bitmap was just the input of the second pass; the caller gets the resampled one.
    QVImageBitmapDestroy(turned);
    return made;
}

bool QVImageBitmapRotateNearest(const QVImageBitmap* bitmap, double angle, uint32_t background,
                                QVImageBitmap*& r_bitmap) {
    return Resample(bitmap, angle, false, background, r_bitmap);
}

bool QVImageBitmapRotateBilinear(const QVImageBitmap* bitmap, double angle, uint32_t background,
                                 QVImageBitmap*& r_bitmap) {
    return Resample(bitmap, angle, true, background, r_bitmap);
}

// The same box Resample computes: 100 × 50 at 30 degrees gives 111.6 and 93.3, rounded up to 112 ×
// 94.
void QVImageRotatedSize(uint32_t width, uint32_t height, int32_t angle, uint32_t& r_width,
                        uint32_t& r_height) {
    double theta = double(angle) * kPi / 180;
    double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    r_width = uint32_t(std::ceil(width * c + height * s));
    r_height = uint32_t(std::ceil(height * c + width * s));
}

}  // extern "C"
