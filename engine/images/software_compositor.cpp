// The software compositor: tiles as plain pixel blocks, blended into the locked surface.
#include "engine/images/software_compositor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/images/context.h"
#include "engine/images/tile_cache.h"

namespace {

// Values out of range stop at the limit instead of wrapping: 40000 becomes 32767.
int16_t ClampCoordinate(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

uint16_t ClampExtent(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

// The edges are computed in 64 bits, so position plus extent cannot overflow. Rectangles that only
// touch give the zero rectangle. The casts back lose nothing: the left and top come from one of
// the inputs, and the result is no larger than either.
QVRectangle Intersect(const QVRectangle& a, const QVRectangle& b) {
    int64_t left = std::max<int64_t>(a.x, b.x), top = std::max<int64_t>(a.y, b.y);
    int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (right <= left || bottom <= top) return QVRectangle{0, 0, 0, 0};
    return QVRectangle{int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

}  // namespace

QVSoftwareCompositor::~QVSoftwareCompositor() {
    delete[] solid_row_;
}

bool QVSoftwareCompositor::CreateTile(uint32_t size, const void* pixels, int32_t stride,
                                      void*& r_tile) {
    r_tile = nullptr;
    auto tile = new (std::nothrow) uint32_t[size_t(size) * size];
    if (tile == nullptr) return false;
    // Packs the rows without gaps, whatever the source stride; CompositeTile relies on a tile row
    // being exactly the tile size times 4 bytes. The offset is signed, so a negative stride walks
    // upwards through the source.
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
    // State changes only after the lock succeeds. The tile size is read once here and holds for
    // the whole frame.
    raster_ = raster;
    solid_valid_ = false;
    tile_size_ = cache_.GetTileSize();
    // Clamped as every rectangle of the engine is.
    frame_ = QVRectangle{ClampCoordinate(locked.x), ClampCoordinate(locked.y),
                         ClampExtent(locked.width), ClampExtent(locked.height)};
    // Until a layer begins, drawing covers the whole frame, opaque, with "srcCopy"; EndLayer
    // returns to the same state.
    clip_ = frame_;
    opacity_ = 255;
    combiner_ = kQVSurfaceCombinersOpaque[kQVInkSrcCopy];
    return true;
}

void QVSoftwareCompositor::EndFrame(QVStackSurface& surface) {
    surface.UnlockPixels(QVGIntegerRectangle{frame_.x, frame_.y, frame_.width, frame_.height},
                         raster_);
    // With no pixels, ClipSquare reports nothing visible, so a tile drawn after the frame does not
    // touch the unlocked surface.
    raster_ = QVCompositorRaster{0, 0, 0, nullptr};
}

bool QVSoftwareCompositor::BeginLayer(const QVRectangle& clip, uint8_t opacity, uint32_t ink) {
    // Cutting the layer to the frame keeps every later write inside the locked pixels. Layers do
    // not nest: a second one replaces the first.
    clip_ = Intersect(frame_, clip);
    opacity_ = opacity;
    // Inks come from stack files unchecked: one past the table draws as "srcCopy".
    combiner_ = QVSurfaceCombinerOpaqueForInk(ink);
    return true;
}

bool QVSoftwareCompositor::EndLayer() {
    clip_ = frame_;
    opacity_ = 255;
    combiner_ = kQVSurfaceCombinersOpaque[kQVInkSrcCopy];
    return true;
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
    // The destination is measured from the frame's corner, where the locked pixels begin, and the
    // source from the tile's own corner. A 256-pixel tile at x -10 in a frame at 0 shows 246
    // columns, read from 10 pixels, or 40 bytes, into each tile row.
    uint8_t* destination = raster_.pixels + int64_t(part.x - frame_.x) * 4 +
                           int64_t(part.y - frame_.y) * raster_.stride;
    auto source = static_cast<const uint8_t*>(tile) + int64_t(part.x - x) * 4 +
                  int64_t(part.y - y) * tile_size_ * 4;
    combiner_(reinterpret_cast<uint32_t*>(destination), raster_.stride,
              reinterpret_cast<const uint32_t*>(source), tile_size_ * 4, part.width, part.height,
              opacity_);
    return true;
}

bool QVSoftwareCompositor::FillTile(int32_t x, int32_t y, uint32_t color) {
    QVRectangle part;
    if (!ClipSquare(x, y, part)) return true;
    if (solid_row_ == nullptr || solid_width_ < tile_size_) {
        auto row = new (std::nothrow) uint32_t[tile_size_];
        if (row == nullptr) return false;
        // The old row is freed only after the new one exists, so a failed allocation leaves the
        // compositor's row and width consistent.
        delete[] solid_row_;
        solid_row_ = row;
        solid_width_ = tile_size_;
        solid_valid_ = false;
    }
    // The row is filled over its whole width and kept, so a run of squares in one colour fills it
    // once, even if a later frame has smaller tiles.
    if (!solid_valid_ || solid_color_ != color) {
        std::fill(solid_row_, solid_row_ + solid_width_, color);
        solid_color_ = color;
        solid_valid_ = true;
        ++solid_fills_;
    }
    uint8_t* destination = raster_.pixels + int64_t(part.x - frame_.x) * 4 +
                           int64_t(part.y - frame_.y) * raster_.stride;
    // One row at a time, because the same solid row is the source for each; the source stride of 0
    // is not needed to step for a height of 1.
    for (uint32_t row = 0; row < part.height; ++row)
        combiner_(reinterpret_cast<uint32_t*>(destination + int64_t(row) * raster_.stride),
                  raster_.stride, solid_row_, 0, part.width, 1, opacity_);
    return true;
}

extern "C" {

bool QVSoftwareCompositorInstall(QVTileCache& cache, QVTileCompositor*& r_compositor) {
    // The compositor keeps a reference to the cache and asks it for the tile size at each frame,
    // so the cache must outlive its last frame.
    r_compositor = new (std::nothrow) QVSoftwareCompositor(cache);
    return r_compositor != nullptr;
}

}  // extern "C"
