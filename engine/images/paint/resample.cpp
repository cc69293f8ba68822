#include "engine/images/paint/resample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/value.h"

namespace {

uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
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

// Output column k takes source column (k × step) >> 16, the step in 16.16 fixed point.
void ScaleNearest(const QVImageBitmap* from, QVImageBitmap* to) {
    // In 64 bits: a source wider than 65535 pixels would wrap the 32-bit step.
    uint64_t column_step = (uint64_t{from->width} << 16) / to->width;
    uint64_t row_step = (uint64_t{from->height} << 16) / to->height;
    for (uint32_t y = 0; y < to->height; ++y) {
        const uint32_t* source = Row(from, uint32_t((y * row_step) >> 16));
        uint32_t* row = Row(to, y);
        for (uint32_t x = 0; x < to->width; ++x)
            row[x] = source[(x * column_step) >> 16];
    }
}

// x / 255 rounded, for x up to 255 × 255.
uint32_t DivideBy255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// Positions in 1/256 pixel, stepped exactly: the whole part and the fraction of each.
struct Steps {
    uint32_t whole;
    uint32_t fraction;
};

void StepsOf(uint32_t from, uint32_t to, Steps* steps) {
    uint64_t span = uint64_t{from} * 256;
    uint64_t quotient = span / to, remainder = span % to, position = 0, carried = 0;
    for (uint32_t k = 0; k < to; ++k) {
        steps[k] = {uint32_t(position >> 8), uint32_t(position & 255)};
        position += quotient;
        carried += remainder;
        if (carried >= to) {
            carried -= to;
            position += 1;
        }
    }
}

// Each channel from the four neighbours, weighted by the fractions; the last column and row
// are their own neighbours.
bool ScaleBilinear(const QVImageBitmap* from, QVImageBitmap* to) {
    std::unique_ptr<Steps[]> columns(new (std::nothrow) Steps[to->width]);
    std::unique_ptr<Steps[]> rows(new (std::nothrow) Steps[to->height]);
    if (columns == nullptr || rows == nullptr) return false;
    StepsOf(from->width, to->width, columns.get());
    StepsOf(from->height, to->height, rows.get());
    for (uint32_t j = 0; j < to->height; ++j) {
        uint32_t y = rows[j].whole, g = rows[j].fraction;
        const uint32_t* upper = Row(from, y);
        const uint32_t* lower = Row(from, y + 1 < from->height ? y + 1 : y);
        uint32_t* out = Row(to, j);
        for (uint32_t k = 0; k < to->width; ++k) {
            uint32_t x = columns[k].whole, f = columns[k].fraction;
            uint32_t x1 = x + 1 < from->width ? x + 1 : x;
            uint32_t w11 = DivideBy255(f * g);
            uint32_t w10 = f - w11, w01 = g - w11, w00 = 255 - f - g + w11;
            uint32_t pixel = 0;
            for (uint32_t shift = 0; shift < 32; shift += 8) {
                auto c = [shift](uint32_t word) { return (word >> shift) & 0xFF; };
                uint32_t sum =
                    w00 * c(upper[x]) + w10 * c(upper[x1]) + w01 * c(lower[x]) + w11 * c(lower[x1]);
                pixel |= DivideBy255(sum) << shift;
            }
            out[k] = pixel;
        }
    }
    return true;
}

// A natural cubic spline through the values, one segment between each two of them; the slopes
// solve its tridiagonal system, eliminated from the last row up and substituted from the first.
class Spline {
public:
    // The slopes go into `slopes`; `right` is scratch of the same length.
    Spline(const double* values, double* slopes, double* right, uint32_t count)
        : v_(values), d_(slopes), n_(count) {
        // Each row's diagonal left by the elimination, in the slopes until they replace it.
        double* diagonal = slopes;
        auto Right = [&](uint32_t i) {
            if (i == 0) return 3 * (v_[1] - v_[0]);
            if (i + 1 == count) return 3 * (v_[count - 1] - v_[count - 2]);
            return 3 * (v_[i + 1] - v_[i - 1]);
        };
        diagonal[count - 1] = 2;
        right[count - 1] = Right(count - 1);
        for (uint32_t i = count - 1; i-- > 0;) {
            double own = i == 0 ? 2 : 4;
            // Row i's coefficient of slope i + 1 is 1, and row i + 1's of slope i is 1.
            double factor = 1 / diagonal[i + 1];
            diagonal[i] = own - factor;
            right[i] = Right(i) - factor * right[i + 1];
        }
        double previous = right[0] / diagonal[0];
        for (uint32_t i = 0; i < count; ++i) {
            double slope = i == 0 ? previous : (right[i] - previous) / diagonal[i];
            diagonal[i] = slope;
            previous = slope;
        }
    }
    // The value on segment i at s in 0..1 (and beyond, for the last).
    double At(uint32_t i, double s) const {
        double c2 = 3 * (v_[i + 1] - v_[i]) - 2 * d_[i] - d_[i + 1];
        double c3 = 2 * (v_[i] - v_[i + 1]) + d_[i] + d_[i + 1];
        return v_[i] + s * (d_[i] + s * (c2 + s * c3));
    }
    // The integral of the spline from position a to position b.
    double Integral(double a, double b) const {
        auto Whole = [](double position) {
            double nearest = std::floor(position + 0.5);
            return std::fabs(position - nearest) <= 1e-8 ? nearest : position;
        };
        a = Whole(a);
        b = Whole(b);
        auto last = double(n_ - 2);
        auto first_segment = uint32_t(std::min(std::floor(a), last));
        auto last_segment = uint32_t(std::min(std::floor(b), last));
        if (first_segment == last_segment)
            return Antiderivative(first_segment, b - first_segment) -
                   Antiderivative(first_segment, a - first_segment);
        double sum =
            Antiderivative(first_segment, 1) - Antiderivative(first_segment, a - first_segment);
        for (uint32_t i = first_segment + 1; i < last_segment; ++i)
            sum += Antiderivative(i, 1);
        return sum + Antiderivative(last_segment, b - last_segment);
    }

private:
    double Antiderivative(uint32_t i, double s) const {
        double c2 = 3 * (v_[i + 1] - v_[i]) - 2 * d_[i] - d_[i + 1];
        double c3 = 2 * (v_[i] - v_[i + 1]) + d_[i] + d_[i + 1];
        return s * (v_[i] + s * (d_[i] / 2 + s * (c2 / 3 + s * c3 / 4)));
    }

    const double* v_;
    const double* d_;
    uint32_t n_;
};

// The byte of the channel at the shift within a host-order word.
constexpr size_t kChannelOffset[4] = {std::endian::native == std::endian::little ? 0u : 3u,
                                      std::endian::native == std::endian::little ? 1u : 2u,
                                      std::endian::native == std::endian::little ? 2u : 1u,
                                      std::endian::native == std::endian::little ? 3u : 0u};
uint8_t* Channel(uint32_t* word, uint32_t shift) {
    return reinterpret_cast<uint8_t*>(word) + kChannelOffset[shift / 8];
}

// Rows to the new width into a buffer, then its columns to the new height, a channel at a time.
bool ScaleSpline(const QVImageBitmap* from, QVImageBitmap* to) {
    uint32_t longest = std::max(from->width, from->height);
    std::unique_ptr<double[]> scratch(new (std::nothrow) double[size_t{longest} * 3]);
    std::unique_ptr<uint32_t[]> middle(new (std::nothrow)
                                           uint32_t[size_t{to->width} * from->height]());
    if (scratch == nullptr || middle == nullptr) return false;
    for (uint32_t y = 0; y < to->height; ++y)
        std::memset(Row(to, y), 0, size_t{to->width} * 4);
    const uint32_t red = 16, green = 8, blue = 0, alpha = 24;
    for (uint32_t shift : {red, green, blue, alpha}) {
        for (uint32_t y = 0; y < from->height; ++y)
            QVImageResampleLine(Channel(Row(from, y), shift), from->width, 4,
                                Channel(&middle[size_t{y} * to->width], shift), to->width, 4,
                                scratch.get());
        for (uint32_t x = 0; x < to->width; ++x)
            QVImageResampleLine(Channel(&middle[x], shift), from->height, to->width * 4,
                                Channel(Row(to, 0) + x, shift), to->height, to->stride,
                                scratch.get());
    }
    return true;
}

}  // namespace

extern "C" {

bool QVImageBitmapScale(const QVImageBitmap* bitmap, uint32_t width, uint32_t height,
                        uint32_t quality, QVImageBitmap*& r_bitmap) {
    if (bitmap == nullptr || quality > 3) return false;
    QVImageBitmap* scaled = nullptr;
    if (!QVImageBitmapCreate(width, height, scaled)) return false;
    // Nothing to sample for an empty result, and nothing to sample from an empty source.
    if (width == 0 || height == 0 || bitmap->width == 0 || bitmap->height == 0) {
        r_bitmap = scaled;
        return true;
    }
    bool made = true;
    if (quality == 1)
        made = ScaleBilinear(bitmap, scaled);
    else if (quality == 2)
        made = ScaleSpline(bitmap, scaled);
    else
        ScaleNearest(bitmap, scaled);
    if (!made) {
        QVImageBitmapDestroy(scaled);
        return false;
    }
    scaled->has_transparency = bitmap->has_transparency;
    // Blending makes partial alpha wherever there was transparency.
    scaled->has_alpha = quality == 1 || quality == 2 ? bitmap->has_transparency : bitmap->has_alpha;
    r_bitmap = scaled;
    return true;
}

void QVImageResampleLine(const uint8_t* from, uint32_t from_count, uint32_t from_step, uint8_t* to,
                         uint32_t to_count, uint32_t to_step, double* scratch) {
    double* values = scratch;
    auto Write = [](double value) {
        return uint8_t(std::floor(std::clamp(value, 0.0, 1.0) * 255 + 0.5));
    };
    auto In = [&](uint32_t i) { return from[size_t{i} * from_step]; };
    auto Out = [&](uint32_t k) -> uint8_t& { return to[size_t{k} * to_step]; };
    if (from_count == 0 || to_count == 0) return;
    if (from_count == to_count) {
        for (uint32_t k = 0; k < to_count; ++k)
            Out(k) = In(k);
        return;
    }
    if (from_count == 1) {
        for (uint32_t k = 0; k < to_count; ++k)
            Out(k) = In(0);
        return;
    }
    for (uint32_t i = 0; i < from_count; ++i)
        values[i] = In(i) / 255.0;
    if (to_count == 1) {
        double sum = 0;
        for (uint32_t i = 0; i < from_count; ++i)
            sum += values[i];
        Out(0) = Write(sum / from_count);
        return;
    }
    if (from_count == 2) {
        double step = (values[1] - values[0]) / (to_count - 1);
        for (uint32_t k = 0; k < to_count; ++k)
            Out(k) = Write(values[0] + k * step);
        return;
    }
    Spline spline(values, scratch + from_count, scratch + 2 * size_t{from_count}, from_count);
    double step = double(from_count - 1) / to_count;
    if (from_count < to_count) {
        double position = 0;
        for (uint32_t k = 0; k < to_count; ++k, position += step) {
            auto segment = uint32_t(position);
            double fraction = position - segment;
            if (fraction >= 0.99999999) {
                segment += 1;
                fraction = 0;
            }
            // Past the last segment its polynomial goes on.
            if (segment > from_count - 2) {
                fraction += segment - (from_count - 2);
                segment = from_count - 2;
            }
            Out(k) = Write(spline.At(segment, fraction));
        }
        return;
    }
    for (uint32_t k = 0; k < to_count; ++k)
        Out(k) = Write(spline.Integral(k * step, (k + 1) * step) / step);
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

}  // extern "C"
