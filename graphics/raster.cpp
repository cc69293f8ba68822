// Codes and rasters handed to cairo.
#include <cmath>
#include <cstring>

#include "foundation/value.h"
#include "graphics/backend.h"

namespace {

// Translates drawing codes into cairo's enums and turns a raster into a cairo image surface.
// QVGRasterToBitmap checks the size, then either uses the given pixels directly or copies them
// into a new block, and ends in MakeSurface, which ties owned pixels to the life of the surface.
// The code translators keep no state and give a default for a value they do not list.
constexpr cairo_operator_t kBlendOperators[28] = {
    CAIRO_OPERATOR_CLEAR,       CAIRO_OPERATOR_OVER,
    CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_IN,
    CAIRO_OPERATOR_OUT,         CAIRO_OPERATOR_ATOP,
    CAIRO_OPERATOR_DEST_OVER,   CAIRO_OPERATOR_DEST_IN,
    CAIRO_OPERATOR_DEST_OUT,    CAIRO_OPERATOR_DEST_ATOP,
    CAIRO_OPERATOR_XOR,         CAIRO_OPERATOR_ADD,
    CAIRO_OPERATOR_ADD,         CAIRO_OPERATOR_MULTIPLY,
    CAIRO_OPERATOR_SCREEN,      CAIRO_OPERATOR_OVERLAY,
    CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
    CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
    CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_HARD_LIGHT,
    CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
    CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION,
    CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY,
};

// cairo tells user data apart by the address of the key; the contents are not read.
const cairo_user_data_key_t kOwnedPixelsKey{};

// cairo's largest image side.
constexpr uint32_t kMaxSide = 32767;

void FreePixels(void* pixels) {
    QVMemoryDeallocate(pixels);
}

// RGB24 still takes four bytes a pixel and ignores the top one. ARGB32 expects premultiplied
// colour, so QVGRasterToBitmap converts unpremultiplied pixels before a surface sees them.
cairo_format_t RasterFormatToCairo(QVGRasterFormat format) {
    switch (format) {
        case kQVGRasterFormatOpaque:
            return CAIRO_FORMAT_RGB24;
        case kQVGRasterFormatPremultiplied:
        case kQVGRasterFormatUnpremultiplied:
            return CAIRO_FORMAT_ARGB32;
        default:
            return CAIRO_FORMAT_A8;
    }
}

// A surface over pixels; with `owned` the surface frees them when it goes (and at once when it
// cannot be made).
bool MakeSurface(void* pixels, cairo_format_t format, uint32_t width, uint32_t height,
                 uint32_t stride, bool owned, cairo_surface_t*& r_surface) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), format, static_cast<int>(width),
        static_cast<int>(height), static_cast<int>(stride));
    // If the pixels cannot be attached, destroying the surface does not free them; the null
    // surface then leads to the release below, so they are freed exactly once.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && owned &&
        cairo_surface_set_user_data(surface, &kOwnedPixelsKey, pixels, FreePixels) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface != nullptr) cairo_surface_destroy(surface);
        if (owned) QVMemoryDeallocate(pixels);
        return false;
    }
    r_surface = surface;
    return true;
}

}  // namespace

cairo_fill_rule_t QVGFillRuleToRaster(QVGFillRule rule) {
    return rule == kQVGFillRuleNonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

cairo_line_join_t QVGJoinStyleToRaster(QVGJoinStyle join) {
    if (join == kQVGJoinStyleBevel) return CAIRO_LINE_JOIN_BEVEL;
    if (join == kQVGJoinStyleRound) return CAIRO_LINE_JOIN_ROUND;
    return CAIRO_LINE_JOIN_MITER;
}

cairo_line_cap_t QVGCapStyleToRaster(QVGCapStyle cap) {
    if (cap == kQVGCapStyleRound) return CAIRO_LINE_CAP_ROUND;
    if (cap == kQVGCapStyleSquare) return CAIRO_LINE_CAP_SQUARE;
    return CAIRO_LINE_CAP_BUTT;
}

cairo_filter_t QVGImageFilterToRaster(QVGImageFilter filter) {
    switch (filter) {
        case kQVGImageFilterLow:
            return CAIRO_FILTER_BILINEAR;
        case kQVGImageFilterMedium:
            return CAIRO_FILTER_GOOD;
        case kQVGImageFilterHigh:
            return CAIRO_FILTER_BEST;
        default:
            return CAIRO_FILTER_NEAREST;
    }
}

bool QVGPaintStyleIsStippled(QVGPaintStyle style) {
    return style == kQVGPaintStyleStippled;
}

extern "C" {

cairo_operator_t QVGBlendModeToRasterMode(QVGBlendMode mode) {
    // The mode itself is the index, so 13 gives CAIRO_OPERATOR_MULTIPLY; a mode out of range must
    // not reach the table.
    if (mode < 0 || mode > kQVGBlendModeLuminosity) return CAIRO_OPERATOR_OVER;
    return kBlendOperators[mode];
}

// With kQVGPixelModeAdopt the raster's pixels are consumed on every path, failures included, so
// the caller must not use or free them afterwards. r_bitmap is set only when the result is true.
bool QVGRasterToBitmap(const QVGRaster& raster, QVGPixelMode mode, cairo_surface_t*& r_bitmap) {
    cairo_format_t format = RasterFormatToCairo(raster.format);
    bool wide = format != CAIRO_FORMAT_A8;
    uint32_t pixel_bytes = wide ? 4 : 1;
    bool premultiply = raster.format == kQVGRasterFormatUnpremultiplied;
    // Widened first, because the side limit is not yet checked: a width of 0x40000000 times 4
    // would wrap to 0 in 32 bits.
    uint64_t row_bytes = uint64_t{raster.width} * pixel_bytes;
    // cairo takes only strides that are multiples of 4; a mask 3 wide with a stride of 3 is copied
    // into rows of 4 instead.
    bool usable = raster.stride % 4 == 0;
    // Rows that overlap, missing pixels, or a size beyond cairo's: nothing to describe.
    bool has_pixels = raster.width > 0 && raster.height > 0;
    if ((has_pixels && (raster.pixels == nullptr || raster.stride < row_bytes)) ||
        raster.width > kMaxSide || raster.height > kMaxSide) {
        if (mode == kQVGPixelModeAdopt) QVMemoryDeallocate(raster.pixels);
        return false;
    }

    if (mode == kQVGPixelModeAdopt && usable) {
        if (premultiply) {
            for (uint32_t y = 0; y < raster.height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(raster.pixels) +
                                                        uint64_t{y} * raster.stride);
                for (uint32_t x = 0; x < raster.width; ++x)
                    row[x] = QVGPremultiplyPixel(row[x]);
            }
        }
        return MakeSurface(raster.pixels, format, raster.width, raster.height, raster.stride, true,
                           r_bitmap);
    }
    // The surface borrows the caller's pixels, which must outlive it. Unpremultiplied pixels go to
    // the copy below, since converting them here would change the caller's data.
    if (mode == kQVGPixelModeInPlace && usable && !premultiply)
        return MakeSurface(raster.pixels, format, raster.width, raster.height, raster.stride, false,
                           r_bitmap);

    // New pixels, filled row by row from the raster.
    int stride = cairo_format_stride_for_width(format, static_cast<int>(raster.width));
    void* pixels = nullptr;
    // A negative stride is a refusal, and must be caught before the cast to unsigned turns it into
    // a huge size.
    if (stride < 0 ||
        !QVMemoryAllocate(uint64_t{static_cast<uint32_t>(stride)} * raster.height, pixels)) {
        if (mode == kQVGPixelModeAdopt) QVMemoryDeallocate(raster.pixels);
        return false;
    }
    for (uint32_t y = 0; y < raster.height; ++y) {
        const uint8_t* from =
            static_cast<const uint8_t*>(raster.pixels) + uint64_t{y} * raster.stride;
        uint8_t* to = static_cast<uint8_t*>(pixels) + uint64_t{y} * static_cast<uint32_t>(stride);
        if (premultiply) {
            for (uint32_t x = 0; x < raster.width; ++x) {
                uint32_t pixel;
                // A row may start at an address unfit for a uint32_t read: with a stride of 10,
                // row 1 starts at byte 10.
                std::memcpy(&pixel, from + 4 * uint64_t{x}, 4);
                pixel = QVGPremultiplyPixel(pixel);
                std::memcpy(to + 4 * uint64_t{x}, &pixel, 4);
            }
        } else {
            // Copies the pixels without the row padding, since the two strides may differ.
            std::memcpy(to, from, row_bytes);
        }
    }
    if (mode == kQVGPixelModeAdopt) QVMemoryDeallocate(raster.pixels);
    return MakeSurface(pixels, format, raster.width, raster.height, static_cast<uint32_t>(stride),
                       true, r_bitmap);
}

}  // extern "C"

// cairo computes x' = a·x + c·y + tx and y' = b·x + d·y + ty from these arguments, so b, not c,
// goes second.
cairo_matrix_t QVGTransformToRaster(QVGAffineTransform t) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return matrix;
}

// A zero determinant means the plane collapses to a line or a point and the matrix has no inverse,
// which cairo requires: a=2, b=4, c=1, d=2 gives 4 - 4 = 0.
bool QVGTransformIsDrawable(QVGAffineTransform t) {
    double determinant = double(t.a) * t.d - double(t.b) * t.c;
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty) && determinant != 0 &&
           std::isfinite(determinant);
}
