// The tile cache's settings and its record of the frame being built.
#include "engine/images/tile_cache.h"

#include <algorithm>
#include <new>

namespace {

bool IsEmpty(const QVGIntegerRectangle& rectangle) {
    return rectangle.width == 0 || rectangle.height == 0;
}

bool SameRect(const QVGIntegerRectangle& a, const QVGIntegerRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

QVTileCache::~QVTileCache() {
    delete[] layers_;
}

bool QVTileCache::Create(uint32_t tile_size, uint32_t cache_limit, QVTileCache*& r_cache) {
    auto cache = new (std::nothrow) QVTileCache;
    if (cache == nullptr) return false;
    cache->valid_ = cache->created_ = true;
    cache->tile_size_ = tile_size;
    cache->cache_limit_ = cache_limit;
    r_cache = cache;
    return true;
}

bool QVTileCache::IsCompositorTypeSupported(uint32_t type) {
    return type == kQVCompositorNone || type == kQVCompositorSoftware;
}

void QVTileCache::BeginFrame() {
    if (!IsValid()) return;
    in_frame_ = true;
    layer_count_ = 0;
}

void QVTileCache::EndFrame() {
    if (!in_frame_) return;
    in_frame_ = false;
    frames_ += 1;
    flushed_ = false;
}

void QVTileCache::Flush() {
    layer_count_ = 0;
    next_id_ = 1;
    flushed_ = true;
    flushes_ += 1;
    // A cache that ran out of memory is usable again once flushed.
    valid_ = created_;
}

void QVTileCache::Deactivate() {
    delete[] layers_;
    layers_ = nullptr;
    layer_count_ = layer_capacity_ = 0;
    in_frame_ = false;
    next_id_ = 1;
    flushed_ = true;
}

void QVTileCache::RenderScenery(QVTileCacheLayer& x_layer) {
    Record(x_layer);
}

void QVTileCache::RenderSprite(QVTileCacheLayer& x_layer) {
    Record(x_layer);
}

void QVTileCache::Record(QVTileCacheLayer& x_layer) {
    if (!IsValid() || !in_frame_) {
        x_layer.id = 0;
        return;
    }
    // Ids of a flushed cache are void.
    if (x_layer.id == 0 || flushed_ || x_layer.id >= next_id_) x_layer.id = next_id_++;
    if (layer_count_ == layer_capacity_) {
        uint32_t capacity = std::max<uint32_t>(8, layer_capacity_ * 2);
        auto grown = new (std::nothrow) QVTileCacheLayer[capacity];
        if (grown == nullptr) {
            // Without room for the frame the cache cannot composite it.
            valid_ = false;
            in_frame_ = false;
            return;
        }
        std::copy(layers_, layers_ + layer_count_, grown);
        delete[] layers_;
        layers_ = grown;
        layer_capacity_ = capacity;
    }
    layers_[layer_count_++] = x_layer;
}

bool QVTileCache::SetCompositor(uint32_t type) {
    if (!IsCompositorTypeSupported(type)) return false;
    compositor_ = type;
    return true;
}

void QVTileCache::SetViewport(const QVGIntegerRectangle& viewport) {
    if (SameRect(viewport, viewport_)) return;
    bool grid_changed = viewport.width != viewport_.width || viewport.height != viewport_.height;
    viewport_ = viewport;
    if (grid_changed) Flush();
}

uint32_t QVTileCache::GetCacheUsage() const {
    // Each tile of 4-byte pixels that a recorded layer touches within the viewport.
    if (tile_size_ == 0 || IsEmpty(viewport_)) return 0;
    uint64_t columns = (uint64_t(viewport_.width) + tile_size_ - 1) / tile_size_;
    uint64_t rows = (uint64_t(viewport_.height) + tile_size_ - 1) / tile_size_;
    uint64_t tiles = layer_count_ == 0 ? 0 : columns * rows * layer_count_;
    uint64_t bytes = tiles * tile_size_ * tile_size_ * 4;
    return uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
}

void QVTileCache::SetCacheLimit(uint32_t bytes) {
    if (bytes < GetCacheUsage()) Flush();
    cache_limit_ = bytes;
}

void QVTileCache::SetTileSize(uint32_t pixels) {
    if (pixels == tile_size_) return;
    tile_size_ = pixels;
    Flush();
}

bool QVTileCache::Snapshot(const QVGIntegerRectangle& rectangle, QVGImageRef& r_image) {
    if (!IsValid() || IsEmpty(rectangle)) return false;
    QVGContextRef graphics = nullptr;
    if (!QVGContextCreate(rectangle.width, rectangle.height, true, graphics)) return false;
    bool drawn = true;
    for (uint32_t i = layer_count_; drawn && i-- > 0;) {
        const QVTileCacheLayer& layer = layers_[i];
        QVGIntegerRectangle area = QVGIntegerRectangleIntersection(
            QVGIntegerRectangleIntersection(layer.region, layer.clip), rectangle);
        if (IsEmpty(area) || layer.callback == nullptr) continue;
        QVGContextSave(graphics);
        QVGContextTranslateCTM(graphics, -float(rectangle.x), -float(rectangle.y));
        QVGContextClipToRect(graphics,
                             {float(area.x), float(area.y), float(area.width), float(area.height)});
        drawn = layer.callback(layer.context, graphics, area);
        QVGContextRestore(graphics);
    }
    QVGImageRef image = nullptr;
    bool made = drawn && QVGContextCreateImage(graphics, image);
    QVGContextRelease(graphics);
    if (!made) return false;
    r_image = image;
    return true;
}
