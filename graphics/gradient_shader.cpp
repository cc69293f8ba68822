/*
 * Shades a gradient into rows of premultiplied 32-bit pixels. The context's constructor copies the
 * colour ramp into fixed point, inverts the gradient-to-device transform into integer steps per
 * pixel, and picks a shading function by kind and supersampling. ShadeSpan moves the row start to
 * the wanted row and calls that function, which takes each position (u, v) through RawParameter,
 * Adjust and ColorOf, then premultiplies and composites. Spans change the context's row start and
 * sample buffer, so one context can't shade two spans at once, though rows may come in any order.
 * QVGGradientShadeBitmap runs the whole path over a new cairo image.
 */
#include "graphics/gradient_shader.h"

#include <cmath>
#include <cstring>

#include "foundation/value.h"
#include "graphics/backend.h"

namespace {

typedef QVGGeneralizedGradientShaderContext Context;

// Integer transforms and device positions are held within these, so that every product of the
// shading fits 64 bits; no surface comes near them.
constexpr int64_t kMaxTransformEntry = int64_t{1} << 24;
constexpr int64_t kMaxDevicePosition = int64_t{1} << 20;
// A step is below 2^40, being at most 65535 · 2^24 over a determinant of at least 1, so a step
// times a position stays below 2^60. The row start, the row part and the column part, each within
// 2^60, then add up without overflow.
constexpr int64_t kMaxRowStart = int64_t{1} << 60;

int64_t Clamp(int64_t value, int64_t limit) {
    return value < -limit ? -limit : value > limit ? limit : value;
}

// Truncated toward zero, NaN as 0.
int64_t TruncateEntry(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -double(kMaxTransformEntry)) return -kMaxTransformEntry;
    if (value >= double(kMaxTransformEntry)) return kMaxTransformEntry;
    return static_cast<int64_t>(value);
}

// The numerators reach about 2^65, hence the 128 bits. The quotient is cut toward zero, and the
// denominator must not be 0, which the constructor checks first.
int64_t DivideSaturated(__int128 numerator, int64_t denominator, int64_t limit) {
    __int128 quotient = numerator / denominator;
    if (quotient < -limit) return -limit;
    if (quotient > limit) return limit;
    return static_cast<int64_t>(quotient);
}

// x·alpha / 255, rounded: t = x·alpha + 128, (t + (t >> 8)) >> 8.
uint32_t Scale255(uint32_t x) {
    // x is the finished product, at most 255 · 255 = 65025: t = 65153, adding 254 gives 65407, and
    // the shift gives 255, so full times full stays full.
    uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// 0x80FF0000 has alpha 128, so its red becomes 255 · 128 / 255 = 128 and the result is 0x80800000.
uint32_t Premultiply(QVGColor color) {
    uint32_t alpha = color >> 24;
    if (alpha == 255) return color;
    return (alpha << 24) | (Scale255(((color >> 16) & 0xFF) * alpha) << 16) |
           (Scale255(((color >> 8) & 0xFF) * alpha) << 8) | Scale255((color & 0xFF) * alpha);
}

// Premultiplied source over destination.
uint32_t Over(uint32_t source, uint32_t destination) {
    uint32_t inverse = 255 - (source >> 24);
    if (inverse == 0 || destination == 0) return source;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t channel =
            ((source >> shift) & 0xFF) + Scale255(((destination >> shift) & 0xFF) * inverse);
        // The cap keeps a channel sum above 255 from carrying into the next channel.
        result |= (channel > 255 ? 255 : channel) << shift;
    }
    return result;
}

int64_t RoundToEven(double value) {
    return static_cast<int64_t>(std::nearbyint(value));
}

// The angle of (u, v) in 1/256 radian, from -804 to 804; a full turn is about 1608 of these units.
int64_t Angle(int64_t u, int64_t v) {
    return RoundToEven(std::atan2(static_cast<double>(v), static_cast<double>(u)) * 256.0);
}

template <int kKind>
int64_t RawParameter(const Context& context, int64_t u, int64_t v) {
    if constexpr (kKind == kQVGGradientKindLinear) {
        return u;
    } else if constexpr (kKind == kQVGGradientKindRadial) {
        double s = double(u) * double(u) + double(v) * double(v);
        // 4294836225 is 65535 squared. Beyond that radius, and without wrapping, the exact
        // distance no longer matters: any value past 65535 lies after the ramp's end, so the
        // square root is saved.
        if ((context.flags & kQVGGradientFlagWrap) != 0 || s <= 4294836225.0)
            return RoundToEven(std::sqrt(s));
        return 65536;
    } else if constexpr (kKind == kQVGGradientKindConical) {
        int64_t a = Angle(u, v);
        if (a < 0) a += 1608;
        // Brings the turn to gradient units: half a turn, 804, gives 804 · 10433 / 256 = 32766.
        return (a * 10433) >> 8;
    } else if constexpr (kKind == kQVGGradientKindDiamond) {
        int64_t au = u < 0 ? -u : u;
        int64_t av = v < 0 ? -v : v;
        return au > av ? au : av;
    } else if constexpr (kKind == kQVGGradientKindSpiral) {
        int64_t a = Angle(u, v);
        // Makes the angle zero or negative, so that subtracting it below adds up to one turn to
        // the radius. The sum is then not negative and the remainder lies in 0 to 65534, with or
        // without the wrap flag.
        if (a > 0) a -= 1608;
        int64_t radius = RoundToEven(std::sqrt(double(u) * double(u) + double(v) * double(v)));
        return (radius - ((a * 10433) >> 8)) % 65535;
    } else if constexpr (kKind == kQVGGradientKindXY) {
        // Far from the gradient the product of two coordinates can exceed 64 bits, so it is formed
        // in 128 and saturated. Inside, u = v = 32768 gives 16384.
        unsigned __int128 product =
            static_cast<unsigned __int128>(u < 0 ? -u : u) * static_cast<uint64_t>(v < 0 ? -v : v);
        product /= 65535;
        return product > uint64_t{INT64_MAX} ? INT64_MAX : static_cast<int64_t>(product);
    } else {
        // The remaining kind takes the geometric mean of the two distances: 16384 and 4096 give
        // 8192.
        double product = double(u < 0 ? -u : u) * double(v < 0 ? -v : v);
        return RoundToEven(std::sqrt(product));
    }
}

template <int kKind>
void ShadeDirect(Context& context, int32_t x, uint32_t* destination, uint32_t count) {
    int64_t u = context.u_row + x * context.du_dx;
    int64_t v = context.v_row + x * context.dv_dx;
    // ColorOf keeps the ramp segment it found here, so the next pixel, usually close by in the
    // ramp, starts its search there.
    uint32_t entry = 0;
    for (uint32_t i = 0; i < count; ++i) {
        QVGColor color = context.ColorOf(context.Adjust(RawParameter<kKind>(context, u, v)), entry);
        destination[i] = Over(Premultiply(color), destination[i]);
        u += context.du_dx;
        v += context.dv_dx;
    }
}

// Takes four samples per pixel, two across in each of two rows half a pixel apart, and averages
// them. The constructor has already put the row start on the first sample, a quarter pixel in from
// the corner.
template <int kKind>
void ShadeSupersampled(Context& context, int32_t x, uint32_t* destination, uint32_t count) {
    int64_t half_du_dx = context.du_dx / 2;
    int64_t half_dv_dx = context.dv_dx / 2;
    // Each sample row needs 2 · count entries, so ShadeSpan must have made the buffer at least 4 ·
    // count long.
    uint32_t* rows[2] = {context.supersample, context.supersample + 2 * size_t{count}};
    for (int row = 0; row < 2; ++row) {
        int64_t u = context.u_row + x * context.du_dx + row * (context.du_dy / 2);
        int64_t v = context.v_row + x * context.dv_dx + row * (context.dv_dy / 2);
        uint32_t entry = 0;
        for (uint32_t k = 0; k < 2 * count; ++k) {
            rows[row][k] =
                context.ColorOf(context.Adjust(RawParameter<kKind>(context, u, v)), entry);
            u += half_du_dx;
            v += half_dv_dx;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t samples[4] = {rows[0][2 * i], rows[0][2 * i + 1], rows[1][2 * i],
                                     rows[1][2 * i + 1]};
        uint32_t average = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sum = 0;
            for (uint32_t sample : samples)
                sum += (sample >> shift) & 0xFF;
            // The unpremultiplied colours are averaged and alpha is applied afterwards. Four
            // channels sum to at most 1020, so the quarter fits 8 bits.
            average |= (sum / 4) << shift;
        }
        destination[i] = Over(Premultiply(average), destination[i]);
    }
}

// Indexed by paint kind, then by supersampling; the template arguments must keep the order of the
// kind numbers that RawParameter tests.
constexpr Context::ShadeFunction kShadeFunctions[7][2] = {
    {ShadeDirect<0>, ShadeSupersampled<0>}, {ShadeDirect<1>, ShadeSupersampled<1>},
    {ShadeDirect<2>, ShadeSupersampled<2>}, {ShadeDirect<3>, ShadeSupersampled<3>},
    {ShadeDirect<4>, ShadeSupersampled<4>}, {ShadeDirect<5>, ShadeSupersampled<5>},
    {ShadeDirect<6>, ShadeSupersampled<6>},
};

int32_t OffsetToFixed(float offset) {
    double scaled = double(offset) * 65535.0;
    // Written as a negated test so that NaN lands on 0 along with negative offsets.
    if (!(scaled > 0)) return 0;
    if (scaled >= 65535.0) return 65535;
    return static_cast<int32_t>(scaled);
}

}  // namespace

QVGGeneralizedGradientShaderContext::QVGGeneralizedGradientShaderContext(
    const QVGGeneralizedGradientPaint& paint, QVGAffineTransform matrix) {
    // Gradient space passes through the paint's transform first and then to device pixels. The
    // entries are cut to whole numbers next, so a scale of 100.7 counts as 100.
    QVGAffineTransform t = QVGAffineTransformConcat(matrix, paint.transform);
    int64_t a = TruncateEntry(t.a), b = TruncateEntry(t.b), c = TruncateEntry(t.c),
            d = TruncateEntry(t.d), x = TruncateEntry(t.tx), y = TruncateEntry(t.ty);

    const QVGGradientRamp* source = paint.ramp;
    void* block = nullptr;
    // With no ramp, an empty one or a failed allocation, ramp stays null; shade then stays null
    // too and ShadeSpan draws nothing.
    if (source != nullptr && source->count > 0 &&
        QVMemoryNewArrayNoCount(source->count, sizeof(QVGGradientRampEntry), block)) {
        ramp = static_cast<QVGGradientRampEntry*>(block);
        ramp_count = source->count;
        std::memset(ramp, 0, sizeof(QVGGradientRampEntry) * ramp_count);
        for (uint32_t i = 0; i < ramp_count; ++i) {
            ramp[i].offset = OffsetToFixed(source->offsets[i]);
            ramp[i].color = source->colors[i];
            if (i >= 1) {
                uint32_t difference = static_cast<uint32_t>(ramp[i].offset - ramp[i - 1].offset);
                // The slope is the blend weight gained per unit, with 24 fraction bits: a segment
                // of 65535 units gets 65280, and halfway, at 32768, ColorOf reads weight 127. Two
                // stops at the same offset would divide by zero, so they take a fixed slope.
                ramp[i - 1].slope = difference == 0 ? 0xFF00u : 0xFF000000u / difference;
            }
        }
        ramp[ramp_count - 1].slope = 0xFF00u;
    }

    bool supersampling = paint.filter != 0;
    flags = (paint.mirror ? kQVGGradientFlagMirror : 0) | (paint.wrap ? kQVGGradientFlagWrap : 0) |
            (supersampling ? kQVGGradientFlagSupersample : 0);
    repeat_count = paint.repeat_count;
    origin_x = static_cast<int32_t>(x);
    origin_y = static_cast<int32_t>(y);

    // All in 64 bits: the 32-bit products overflow for large or strongly scaled gradients.
    int64_t f = c * b - a * d;
    // f is the negated determinant. When it is 0 the steps and row starts stay 0, and the whole
    // area gets a single colour.
    if (f != 0) {
        // For a scale of 100 and tx = 10, f is -10000, du_dx is 655 and u_row is -6553: pixel 60
        // starts at 32747, near the middle of the gradient.
        du_dx = (-65535 * d) / f;
        du_dy = (65535 * c) / f;
        dv_dx = (65535 * b) / f;
        dv_dy = (-65535 * a) / f;
        u_row = DivideSaturated(static_cast<__int128>(x * d - y * c) * 65535, f, kMaxRowStart);
        v_row = DivideSaturated(static_cast<__int128>(x * b - y * a) * -65535, f, kMaxRowStart);
    }
    // Moves the start from the pixel's corner to the sampling point: half a step for the pixel
    // centre, a quarter for the first of the four samples.
    int shift = supersampling ? 2 : 1;
    u_row += (du_dx + du_dy) >> shift;
    v_row += (dv_dx + dv_dy) >> shift;

    if (ramp != nullptr && paint.kind >= 0 && paint.kind <= 6)
        shade = kShadeFunctions[paint.kind][supersampling ? 1 : 0];
}

QVGGeneralizedGradientShaderContext::~QVGGeneralizedGradientShaderContext() {
    QVMemoryDeleteArray(supersample);
    QVMemoryDeleteArray(ramp);
}

int64_t QVGGeneralizedGradientShaderContext::Adjust(int64_t t) const {
    int64_t r = repeat_count;
    bool wrap = (flags & kQVGGradientFlagWrap) != 0;
    if ((flags & kQVGGradientFlagMirror) != 0) {
        if (wrap) {
            // Only the low 17 bits are kept, so the product may wrap.
            if (r > 1)
                t = static_cast<int64_t>(static_cast<uint64_t>(t) * static_cast<uint64_t>(r));
        } else {
            // Past the end the colour is the one the last run finishes on: an odd count ends on
            // the last stop, an even one has come back to the first, which a negative t selects.
            if (t >= 65535) return (r & 1) != 0 ? t : -t;
            if (t <= 0 || r <= 1) return t;
            t *= r;
        }
        t &= 0x1FFFF;
        // The 17 bits hold one rising and one falling run: t = 70000 has low bits 4464 and folds
        // back to 61071.
        if (t > 65535) t = 65535 - (t & 0xFFFF);
        return t;
    }
    if (wrap) t &= 0xFFFF;
    // The repeat folds only the inside: with r = 3, t = 40000 becomes 120000 and then 54464. The
    // ends and anything beyond are left alone so that ColorOf still gives them the end colours.
    if (r > 1 && t > 0 && t < 65535) t = (t * r) & 0xFFFF;
    return t;
}

QVGColor QVGGeneralizedGradientShaderContext::ColorOf(int64_t t, uint32_t& io_entry) const {
    if (t <= ramp[0].offset) return ramp[0].color;
    // With a single ramp entry one of these two tests holds, so ramp_count - 2 below can't wrap
    // around.
    if (t >= ramp[ramp_count - 1].offset) return ramp[ramp_count - 1].color;
    uint32_t i = io_entry > ramp_count - 2 ? ramp_count - 2 : io_entry;
    // Walks back, then forward, from the remembered segment. Afterwards ramp[i].offset is not
    // above t, so the difference in the weight is not negative, and ramp[i + 1] exists.
    while (i > 0 && t < ramp[i].offset)
        --i;
    while (i + 2 < ramp_count && t > ramp[i + 1].offset)
        ++i;
    io_entry = i;
    uint64_t weight = (static_cast<uint64_t>(t - ramp[i].offset) * ramp[i].slope) >> 24;
    if (weight > 255) weight = 255;
    QVGColor from = ramp[i].color;
    QVGColor to = ramp[i + 1].color;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The two weights add up to 255, so the mix stays within 65025, the range Scale255 needs.
        // Alpha is blended like the colours.
        uint32_t mix = uint32_t(weight) * ((to >> shift) & 0xFF) +
                       (255 - uint32_t(weight)) * ((from >> shift) & 0xFF);
        result |= Scale255(mix) << shift;
    }
    return result;
}

void QVGGeneralizedGradientShaderContext::ShadeSpan(int32_t x, int32_t y, uint32_t* destination,
                                                    uint32_t count) {
    if (shade == nullptr || count == 0) return;
    int64_t row = Clamp(y, kMaxDevicePosition);
    // u_row and v_row belong to last_row, so only the signed distance to the new row is added; the
    // three must change together.
    u_row += du_dy * (row - last_row);
    v_row += dv_dy * (row - last_row);
    last_row = static_cast<int32_t>(row);
    std::memset(destination, 0, sizeof(uint32_t) * count);
    // The buffer only grows and is reused by later spans. The comparison is in 64 bits because 4 ·
    // count could wrap in 32.
    if ((flags & kQVGGradientFlagSupersample) != 0 && supersample_length < 4 * uint64_t{count}) {
        void* block = nullptr;
        // On failure the span stays transparent, the old buffer is kept and the row start is
        // already up to date, so later spans are still placed correctly.
        if (count > UINT32_MAX / 4 || !QVMemoryNewArrayNoCount(4 * count, sizeof(uint32_t), block))
            return;
        QVMemoryDeleteArray(supersample);
        supersample = static_cast<uint32_t*>(block);
        supersample_length = 4 * count;
    }
    shade(*this, static_cast<int32_t>(Clamp(x, kMaxDevicePosition)), destination, count);
}

bool QVGGradientShadeBitmap(const QVGGeneralizedGradientPaint& paint, QVGAffineTransform device,
                            QVGIntegerRectangle area, cairo_surface_t*& r_bitmap) {
    cairo_surface_t* bitmap = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(area.width), static_cast<int>(area.height));
    if (cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS) {
        // cairo reports failure through an error surface rather than null, and r_bitmap is left
        // untouched.
        cairo_surface_destroy(bitmap);
        return false;
    }
    cairo_surface_flush(bitmap);
    QVGGeneralizedGradientShaderContext context(paint, device);
    uint8_t* pixels = cairo_image_surface_get_data(bitmap);
    size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(bitmap));
    // The bitmap's first pixel is device position (area.x, area.y). Rows lie stride bytes apart,
    // which may be more than width · 4.
    for (uint32_t row = 0; row < area.height; ++row)
        context.ShadeSpan(area.x, area.y + static_cast<int32_t>(row),
                          reinterpret_cast<uint32_t*>(pixels + row * stride), area.width);
    // cairo must be told that the pixels were written directly, just as it was flushed before the
    // access.
    cairo_surface_mark_dirty(bitmap);
    // The caller now owns the surface and has to destroy it. A gradient without a shading function
    // also gets here, with a transparent bitmap.
    r_bitmap = bitmap;
    return true;
}
