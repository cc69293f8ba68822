// The software compositor: tiles as plain pixel blocks, blended into the locked surface.
#include "engine/images/software_compositor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/images/context.h"
#include "engine/images/tile_cache.h"
#include "graphics/legacy_inks.h"

namespace {

int16_t ClampCoordinate(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

uint16_t ClampExtent(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

QVRectangle Intersect(const QVRectangle& a, const QVRectangle& b) {
    int64_t left = std::max<int64_t>(a.x, b.x), top = std::max<int64_t>(a.y, b.y);
    int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (right <= left || bottom <= top) return QVRectangle{0, 0, 0, 0};
    return QVRectangle{int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

// Source over at the opacity, premultiplied.
uint32_t Over(uint32_t source, uint32_t destination, uint32_t opacity) {
    uint32_t alpha = QVGDivide255((source >> 24) * opacity);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = QVGDivide255(((source >> shift) & 0xFF) * opacity);
        uint32_t d = (destination >> shift) & 0xFF;
        out |= std::min<uint32_t>(s + QVGDivide255(d * (255 - alpha)), 255) << shift;
    }
    return out;
}

// The copy at the opacity: the source replaces the destination in proportion.
uint32_t Copy(uint32_t source, uint32_t destination, uint32_t opacity) {
    if (opacity >= 255) return source;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = (source >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        out |= QVGDivide255(s * opacity + d * (255 - opacity)) << shift;
    }
    return out;
}

}  // namespace

void QVSurfaceCombineStraightOver(uint32_t* destination, int32_t destination_stride,
                                  const uint32_t* source, uint32_t source_stride, uint32_t width,
                                  uint32_t height, uint8_t opacity) {
    // Two channels a word: blue and red in the low lanes, green and alpha in the high ones.
    auto divide = [](uint32_t lanes) {
        lanes += 0x00800080;
        return ((lanes + ((lanes >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    };
    int32_t out_step = destination_stride >> 2;
    uint32_t in_step = source_stride >> 2;
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t* out = destination + int64_t(row) * out_step;
        const uint32_t* in = source + size_t(row) * in_step;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t s = in[x];
            uint32_t sa = s >> 24;
            if (sa == 0) continue;
            uint32_t a = opacity == 255 ? sa : QVGDivide255(sa * opacity);
            uint32_t d = out[x];
            // The source's alpha lane weighs 255: the result's alpha is a + Da·(255 − a) / 255.
            uint32_t s_ag = ((s >> 8) & 0x000000FF) | 0x00FF0000;
            uint32_t rb = divide((d & 0x00FF00FF) * (255 - a) + (s & 0x00FF00FF) * a);
            uint32_t ag = divide(((d >> 8) & 0x00FF00FF) * (255 - a) + s_ag * a);
            out[x] = rb | (ag << 8);
        }
    }
}

void QVPixelCombine(uint32_t ink, uint8_t* destination, int32_t destination_stride,
                    const uint8_t* source, int32_t source_stride, uint32_t width, uint32_t height,
                    uint8_t opacity) {
    if (ink == kQVInkSrcCopy && opacity == 255) {
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(destination + int64_t(row) * destination_stride,
                        source + int64_t(row) * source_stride, size_t(width) * 4);
        return;
    }
    QVGBlendMode mode = QVContextInkBlendMode(ink);
    for (uint32_t row = 0; row < height; ++row) {
        auto out = reinterpret_cast<uint32_t*>(destination + int64_t(row) * destination_stride);
        auto in = reinterpret_cast<const uint32_t*>(source + int64_t(row) * source_stride);
        for (uint32_t x = 0; x < width; ++x) {
            if (ink == kQVInkSrcCopy)
                out[x] = Copy(in[x], out[x], opacity);
            else if (QVGBlendModeIsLegacy(mode))
                out[x] = QVGLegacyInkCombineAt(mode, in[x], out[x], opacity);
            else
                // STAND-IN(loose-ends): the pixel combiners of the raster library's blend modes
                // other than the copy blend as source over until the images layer has them.
                out[x] = Over(in[x], out[x], opacity);
        }
    }
}

QVSoftwareCompositor::~QVSoftwareCompositor() {
    delete[] solid_row_;
}

bool QVSoftwareCompositor::CreateTile(uint32_t size, const void* pixels, int32_t stride,
                                      void*& r_tile) {
    r_tile = nullptr;
    auto tile = new (std::nothrow) uint32_t[size_t(size) * size];
    if (tile == nullptr) return false;
    for (uint32_t row = 0; row < size; ++row)
        std::memcpy(tile + size_t(row) * size,
                    static_cast<const uint8_t*>(pixels) + int64_t(row) * stride, size * 4);
    r_tile = tile;
    return true;
}

void QVSoftwareCompositor::FreeTile(void* tile) {
    delete[] static_cast<uint32_t*>(tile);
}

bool QVSoftwareCompositor::BeginFrame(QVStackSurface& surface,
                                      const QVGIntegerRectangle& region_bounds) {
    QVCompositorRaster raster;
    QVGIntegerRectangle locked;
    if (!surface.LockPixels(region_bounds, raster, locked)) return false;
    raster_ = raster;
    solid_valid_ = false;
    tile_size_ = cache_.GetTileSize();
    // Clamped as every rectangle of the engine is.
    frame_ = QVRectangle{ClampCoordinate(locked.x), ClampCoordinate(locked.y),
                         ClampExtent(locked.width), ClampExtent(locked.height)};
    clip_ = frame_;
    opacity_ = 255;
    ink_ = kQVInkSrcCopy;
    return true;
}

void QVSoftwareCompositor::EndFrame(QVStackSurface& surface) {
    surface.UnlockPixels(QVGIntegerRectangle{frame_.x, frame_.y, frame_.width, frame_.height},
                         raster_);
    raster_ = QVCompositorRaster{0, 0, 0, nullptr};
}

void QVSoftwareCompositor::BeginLayer(const QVRectangle& clip, uint8_t opacity, uint32_t ink) {
    clip_ = Intersect(frame_, clip);
    opacity_ = opacity;
    ink_ = ink;
}

void QVSoftwareCompositor::EndLayer() {
    clip_ = frame_;
    opacity_ = 255;
    ink_ = kQVInkSrcCopy;
}

bool QVSoftwareCompositor::ClipSquare(int32_t x, int32_t y, QVRectangle& r_part) const {
    QVRectangle square = {ClampCoordinate(x), ClampCoordinate(y), ClampExtent(tile_size_),
                          ClampExtent(tile_size_)};
    r_part = Intersect(square, clip_);
    return r_part.width != 0 && r_part.height != 0 && raster_.pixels != nullptr;
}

bool QVSoftwareCompositor::CompositeTile(int32_t x, int32_t y, void* tile) {
    QVRectangle part;
    if (!ClipSquare(x, y, part)) return true;
    uint8_t* destination = raster_.pixels + int64_t(part.x - frame_.x) * 4 +
                           int64_t(part.y - frame_.y) * raster_.stride;
    auto source = static_cast<const uint8_t*>(tile) + int64_t(part.x - x) * 4 +
                  int64_t(part.y - y) * tile_size_ * 4;
    QVPixelCombine(ink_, destination, raster_.stride, source, int32_t(tile_size_ * 4), part.width,
                   part.height, opacity_);
    return true;
}

bool QVSoftwareCompositor::FillTile(int32_t x, int32_t y, uint32_t color) {
    QVRectangle part;
    if (!ClipSquare(x, y, part)) return true;
    if (solid_row_ == nullptr || solid_width_ < tile_size_) {
        auto row = new (std::nothrow) uint32_t[tile_size_];
        if (row == nullptr) return false;
        delete[] solid_row_;
        solid_row_ = row;
        solid_width_ = tile_size_;
        solid_valid_ = false;
    }
    if (!solid_valid_ || solid_color_ != color) {
        std::fill(solid_row_, solid_row_ + solid_width_, color);
        solid_color_ = color;
        solid_valid_ = true;
        ++solid_fills_;
    }
    uint8_t* destination = raster_.pixels + int64_t(part.x - frame_.x) * 4 +
                           int64_t(part.y - frame_.y) * raster_.stride;
    for (uint32_t row = 0; row < part.height; ++row)
        QVPixelCombine(ink_, destination + int64_t(row) * raster_.stride, raster_.stride,
                       reinterpret_cast<const uint8_t*>(solid_row_), 0, part.width, 1, opacity_);
    return true;
}

extern "C" {

bool QVSoftwareCompositorInstall(QVTileCache& cache, QVTileCompositor*& r_compositor) {
    r_compositor = new (std::nothrow) QVSoftwareCompositor(cache);
    return r_compositor != nullptr;
}

}  // extern "C"
