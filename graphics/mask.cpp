/*
 * Grows, blurs and stipples 8-bit coverage masks. QVGBlurMask splits the requested size into a
 * hard spread and a soft remainder, runs QVGSpreadMask for the first, and approximates a Gaussian
 * for the second with three box passes per axis. Two buffers of the final size take turns as input
 * and output. Result pixels belong to the caller, and the output mask is written only on success.
 */
#include "graphics/mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/value.h"

namespace {

// The spread stays one below kFar, so every distance that can count fits in a byte and kFar is
// left to mean that no set pixel is in reach.
constexpr uint32_t kMaxSpread = 254;
constexpr uint8_t kFar = 255;
// Masks beyond this many pixels a side are refused rather than overflowing their arithmetic.
constexpr int64_t kMaxMaskSide = int64_t{1} << 20;

uint32_t Width(const QVGMaskBounds& b) {
    return static_cast<uint32_t>(b.right - b.left);
}
uint32_t Height(const QVGMaskBounds& b) {
    return static_cast<uint32_t>(b.bottom - b.top);
}

// A whole, non-negative pixel count from a float: NaN and negatives give 0.
int64_t WholePixels(float value) {
    // Written as a negated test so that NaN fails it too.
    if (!(value > 0)) return 0;
    // An infinite or huge blur radius becomes the limit here, and QVGBlurMask then refuses it
    // because the mask would grow by that much on both sides.
    if (value >= static_cast<float>(kMaxMaskSide)) return kMaxMaskSide;
    return static_cast<int64_t>(value);
}

// The three box radii whose passes approximate a Gaussian of the given radius.
void SplitRadius(uint32_t radius, uint32_t r[3]) {
    // The three parts add up to the radius exactly, so the passes grow the mask by just that much:
    // 10 splits into 4, 3 and 3, and 2 into 1, 1 and 0.
    r[0] = (radius + 2) / 3;
    r[1] = (radius - r[0] + 1) / 2;
    r[2] = radius - r[0] - r[1];
}

}  // namespace

uint8_t* QVGMaskAllocatePixels(size_t size) {
    void* block = nullptr;
    if (!QVMemoryAllocate(size, block)) return nullptr;
    return static_cast<uint8_t*>(block);
}

void QVGMaskFreePixels(void* pixels) {
    QVMemoryDeallocate(pixels);
}

extern "C" {

// Keeps a running sum over a sliding window, so the cost per value does not depend on the radius.
// Input and output must be separate buffers, since values are read again when they leave the
// window. A lone 255 with both radii at 1 has a window of 3 and comes out as 84, 84, 84.
uint32_t QVGBoxBlurPass(const uint8_t* input, uint32_t input_row_length, uint8_t* output,
                        uint32_t left_radius, uint32_t right_radius, uint32_t width,
                        uint32_t height, bool transpose) {
    uint32_t diameter = left_radius + right_radius;
    uint32_t window = diameter + 1;
    uint32_t border = std::min(width, diameter);
    // A 24-bit fixed-point reciprocal replaces a division per value. The sum is at most 255 *
    // window, so sum * scale stays within 32 bits; rounding the scale down can cost one level, as
    // a full window of 3 gives 254.
    uint32_t scale = (uint32_t{1} << 24) / window;
    uint32_t out_width = width + 2 * std::max(left_radius, right_radius);
    // When transposing, value x of row y lands at x * height + y, so the output has rows of height
    // values.
    size_t x_step = transpose ? height : 1;
    size_t y_step = transpose ? 1 : out_width;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = input + size_t{y} * input_row_length;
        const uint8_t* entering = row;
        const uint8_t* leaving = row;
        uint8_t* out = output + size_t{y} * y_step;
        uint32_t sum = 0;
        auto put = [&](uint32_t value) {
            *out = static_cast<uint8_t>(value);
            out += x_step;
        };
        // Unequal radii shift the result; the zeros here or at the end of the row pad it to the
        // width returned.
        for (uint32_t x = left_radius; x < right_radius; ++x)
            put(0);
        uint32_t x = 0;
        // The window is still filling, so nothing leaves it yet.
        for (; x < border; ++x) {
            sum += *entering++;
            put((sum * scale) >> 24);
        }
        for (; x < width; ++x) {
            sum += *entering++;
            put((sum * scale) >> 24);
            sum -= *leaving++;
        }
        // Runs only when the row is shorter than the window: all of its values are inside and the
        // sum holds steady.
        for (; x < diameter; ++x)
            put((sum * scale) >> 24);
        // The window runs off the end of the row; once the remaining values have left, the sum is
        // back at 0.
        for (x = 0; x < border; ++x) {
            put((sum * scale) >> 24);
            sum -= *leaving++;
        }
        for (x = right_radius; x < left_radius; ++x)
            put(0);
    }
    return out_width;
}

bool QVGSpreadMask(const uint8_t* input, uint8_t* output, uint32_t sx, uint32_t sy, uint32_t width,
                   uint32_t height, uint32_t row_bytes) {
    size_t out_width = size_t{width} + 2 * sx;
    size_t out_height = size_t{height} + 2 * sy;
    uint8_t* scratch = QVGMaskAllocatePixels(out_width * out_height);
    if (scratch == nullptr) return false;
    // Rows above and below the input keep this value, which marks them as having nothing to spread
    // from.
    std::memset(scratch, kFar, out_width * out_height);

    // Each scratch column's horizontal distance to the nearest set pixel of its input row.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = input + size_t{y} * row_bytes;
        uint8_t* row = scratch + (size_t{y} + sy) * out_width;
        // Starting at kFar means no set pixel has been seen yet. This sweep finds the nearest one
        // to the left, and the backward sweep lowers the result where one to the right is closer.
        uint32_t distance = kFar;
        for (size_t x = 0; x < out_width; ++x) {
            bool set = x >= sx && x - sx < width && in[x - sx] != 0;
            distance = set ? 0 : std::min<uint32_t>(distance + 1, kFar);
            row[x] = static_cast<uint8_t>(distance);
        }
        distance = kFar;
        for (size_t x = out_width; x-- > 0;) {
            distance = row[x] == 0 ? 0 : std::min<uint32_t>(distance + 1, kFar);
            row[x] = static_cast<uint8_t>(std::min<uint32_t>(row[x], distance));
        }
    }

    // Inside the ellipse dy²·sx² + d²·sy² < sx²·sy². A spread of 0 on one axis leaves a line
    // segment along the other (d or dy 0, the other below the spread) instead of nothing.
    uint64_t dx_terms[256], dy_terms[256];
    // Index 255 needs no entry because kFar is turned away first. The row distance runs up to sy,
    // so sy must not exceed kMaxSpread; QVGBlurMask caps it.
    for (uint64_t i = 0; i < 255; ++i) {
        dx_terms[i] = i * i * sy * sy;
        dy_terms[i] = i * i * sx * sx;
    }
    uint64_t limit = uint64_t{sx} * sx * sy * sy;
    auto inside = [&](uint32_t d, uint32_t dy) {
        if (d == kFar) return false;
        if (sx == 0) return d == 0 && dy < sy;
        if (sy == 0) return dy == 0 && d < sx;
        // The comparison is strict, so the rim stays clear. With both spreads at 3 the limit is
        // 81: two across and two down gives 72 and is set, while three straight across gives 81
        // and is not.
        return dy_terms[dy] + dx_terms[d] < limit;
    };
    for (size_t y = 0; y < out_height; ++y) {
        for (size_t x = 0; x < out_width; ++x) {
            bool set = false;
            // Looks up and down from the pixel, combining each row's stored horizontal distance
            // with the vertical one, and stops at the first hit.
            for (uint32_t dy = 0; dy <= sy && !set; ++dy) {
                if (y + dy < out_height) set = inside(scratch[(y + dy) * out_width + x], dy);
                if (!set && dy <= y) set = inside(scratch[(y - dy) * out_width + x], dy);
            }
            output[y * out_width + x] = set ? 255 : 0;
        }
    }
    QVGMaskFreePixels(scratch);
    return true;
}

bool QVGBlurMask(const QVGMask& source, float size_x, float size_y, float spread, QVGMask& r_mask) {
    // The spread takes whole pixels and the blur takes the rest: size 10 at spread 0.25 gives a
    // spread of 2 and a blur radius of 8. What the cap cuts off goes to the blur too, so size 300
    // at spread 1 becomes 254 and 46.
    int64_t sx = std::min<int64_t>(WholePixels(std::floor(size_x * spread)), kMaxSpread);
    int64_t sy = std::min<int64_t>(WholePixels(std::floor(size_y * spread)), kMaxSpread);
    int64_t rx = WholePixels(std::ceil(size_x - static_cast<float>(sx)));
    int64_t ry = WholePixels(std::ceil(size_y - static_cast<float>(sy)));

    int64_t grow_x = sx + rx, grow_y = sy + ry;
    const QVGMaskBounds& in = source.bounds;
    // The sums are made in 64 bits, so the checks below see the true edges before they are
    // narrowed.
    int64_t left = in.left - grow_x, right = int64_t{in.right} + grow_x;
    int64_t top = in.top - grow_y, bottom = int64_t{in.bottom} + grow_y;
    if (in.right < in.left || in.bottom < in.top || right - left > kMaxMaskSide ||
        bottom - top > kMaxMaskSide || left < INT32_MIN || top < INT32_MIN || right > INT32_MAX ||
        bottom > INT32_MAX)
        return false;
    QVGMask out{nullptr,
                {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                 static_cast<int32_t>(bottom)},
                static_cast<uint32_t>(right - left),
                kQVGMaskFormatAlpha8};
    if (source.pixels == nullptr) {
        r_mask = out;
        return true;
    }

    // No intermediate picture is larger than the final one, so this size serves for every step.
    size_t size = size_t{out.row_bytes} * static_cast<size_t>(bottom - top);
    uint8_t* one = QVGMaskAllocatePixels(size);
    uint8_t* two = one == nullptr ? nullptr : QVGMaskAllocatePixels(size);
    if (two == nullptr) {
        QVGMaskFreePixels(one);
        return false;
    }

    uint32_t width = Width(in), height = Height(in);
    const uint8_t* input = source.pixels;
    uint32_t input_row = source.row_bytes;
    if (sx != 0 || sy != 0) {
        if (!QVGSpreadMask(source.pixels, one, static_cast<uint32_t>(sx), static_cast<uint32_t>(sy),
                           width, height, source.row_bytes)) {
            QVGMaskFreePixels(one);
            QVGMaskFreePixels(two);
            return false;
        }
        width += static_cast<uint32_t>(2 * sx);
        height += static_cast<uint32_t>(2 * sy);
        // The spread result is in one, which is why the first blur pass writes to two.
        input = one;
        input_row = width;
    }

    // Rows, then the transposed rows (the columns), each by three boxes; the third pass of each
    // axis transposes, so every pass runs along rows.
    uint32_t r[3];
    SplitRadius(static_cast<uint32_t>(rx), r);
    // The width grows by twice each radius: 10 columns with rx at 3 go through 12 and 14 to 16.
    // After the third pass, two holds w rows of height values.
    uint32_t w = QVGBoxBlurPass(input, input_row, two, r[0], r[0], width, height, false);
    w = QVGBoxBlurPass(two, w, one, r[1], r[1], w, height, false);
    w = QVGBoxBlurPass(one, w, two, r[2], r[2], w, height, true);
    SplitRadius(static_cast<uint32_t>(ry), r);
    uint32_t h = QVGBoxBlurPass(two, height, one, r[0], r[0], height, w, false);
    h = QVGBoxBlurPass(one, h, two, r[1], r[1], h, w, false);
    // Transposes back to normal rows; the sixth pass leaves the result in one, so that buffer is
    // kept and two is freed.
    QVGBoxBlurPass(two, h, one, r[2], r[2], h, w, true);

    QVGMaskFreePixels(two);
    out.pixels = one;
    r_mask = out;
    return true;
}

}  // extern "C"

bool QVGStippleMask(const QVGMask& source, QVGMask& r_mask) {
    if (source.format != kQVGMaskFormatAlpha8 || source.bounds.right < source.bounds.left ||
        source.bounds.bottom < source.bounds.top)
        return false;
    uint32_t width = Width(source.bounds), height = Height(source.bounds);
    QVGMask out{nullptr, source.bounds, width, kQVGMaskFormatAlpha8};
    if (source.pixels != nullptr) {
        out.pixels = QVGMaskAllocatePixels(size_t{width} * height);
        if (out.pixels == nullptr) return false;
        // Output rows are packed to the width, while source rows step by their own row_bytes. A
        // fully covered mask starts 0, 255, 0 and its next row 255, 0, 255.
        for (uint32_t i = 0; i < height; ++i) {
            const uint8_t* in = source.pixels + size_t{i} * source.row_bytes;
            uint8_t* to = out.pixels + size_t{i} * width;
            for (uint32_t j = 0; j < width; ++j)
                to[j] = in[j] != 0 && ((i + j) & 1) ? 255 : 0;
        }
    }
    r_mask = out;
    return true;
}
