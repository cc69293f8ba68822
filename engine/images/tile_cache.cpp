// The tile cache: frames built from the layers front to back, new cells rendered with each layer
// drawn once, cells reused by renumbering, and the display list composited back to front.
#include "engine/images/tile_cache.h"

#include <algorithm>
#include <new>

#include "engine/images/software_compositor.h"
#include "engine/images/stack_surface.h"
#include "foundation/assert.h"

namespace {

constexpr uint32_t kIdLimit = 65536;
constexpr uint16_t kHidden = 65535;

bool IsEmpty(const QVGIntegerRectangle& rectangle) {
    return rectangle.width == 0 || rectangle.height == 0;
}

bool SameRect(const QVGIntegerRectangle& a, const QVGIntegerRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

int16_t ClampCoordinate(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

uint16_t ClampExtent(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

// Allocation failures of the cache's arrays fail the operation; the cache turns invalid.
template <typename Operation>
bool Guarded(Operation operation) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

QVTileCache::~QVTileCache() {
    Flush();
    DestroyCompositor();
}

bool QVTileCache::Create(uint32_t tile_size, uint32_t cache_limit, QVTileCache*& r_cache) {
    auto cache = new (std::nothrow) QVTileCache;
    if (cache == nullptr) return false;
    cache->valid_ = true;
    cache->tile_size_ = tile_size;
    cache->cache_limit_ = cache_limit;
    r_cache = cache;
    return true;
}

bool QVTileCache::IsValidCompositorType(uint32_t type) {
    return type == kQVCompositorNone || type == kQVCompositorSoftware;
}

// ---- Cell lists ---------------------------------------------------------------------------

void QVTileCache::Unlink(List& list, uint16_t id) {
    Cell& cell = cells_[id];
    if (cell.previous != 0)
        cells_[cell.previous].next = cell.next;
    else
        list.head = cell.next;
    if (cell.next != 0)
        cells_[cell.next].previous = cell.previous;
    else
        list.tail = cell.previous;
    cell.next = cell.previous = 0;
}

void QVTileCache::PushHead(List& list, uint16_t id) {
    Cell& cell = cells_[id];
    cell.previous = 0;
    cell.next = list.head;
    if (list.head != 0)
        cells_[list.head].previous = id;
    else
        list.tail = id;
    list.head = id;
}

void QVTileCache::AdvanceCursor(uint16_t id) {
    if (cursor_ == id) cursor_ = cells_[id].next;
}

bool QVTileCache::AllocateCell(uint16_t& r_id) {
    uint16_t id = free_.tail;
    if (id != 0) {
        Unlink(free_, id);
    } else {
        if (next_id_ >= kIdLimit) return false;
        if (next_id_ >= cells_.size()) {
            size_t capacity = std::min<size_t>(std::max<size_t>(4, cells_.size() * 2), kIdLimit);
            if (!Guarded([&] {
                    cells_.resize(capacity, Cell{});
                    return true;
                }))
                return false;
        }
        id = uint16_t(next_id_++);
    }
    cells_[id] = Cell{};
    PushHead(used_, id);
    new_cells_made_ += 1;
    r_id = id;
    return true;
}

void QVTileCache::TouchCell(uint16_t id) {
    AdvanceCursor(id);
    Unlink(used_, id);
    PushHead(used_, id);
}

void QVTileCache::OrphanCell(uint16_t id) {
    AdvanceCursor(id);
    Unlink(used_, id);
    PushHead(orphans_, id);
}

void QVTileCache::FreeSurface(Cell& cell) {
    if (cell.solid != 0 || cell.surface == nullptr) return;
    bytes_in_use_ -= tile_size_ * tile_size_ * 4;
    if (compositor_ != nullptr) compositor_->FreeTile(cell.surface);
    cell.surface = nullptr;
}

void QVTileCache::RemoveFromTile(uint16_t id) {
    Cell& cell = cells_[id];
    if (cell.upper != 0) {
        uint32_t tile = uint32_t(cell.row) * uint32_t(grid_width_) + cell.column;
        if (tile >= grid_.size()) return;
        std::vector<uint16_t>& list = grid_[tile];
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        if (list.empty()) std::vector<uint16_t>().swap(list);
        return;
    }
    Sprite* sprite = SpriteOf(cell.lower);
    if (sprite == nullptr || cell.column < sprite->left || cell.column >= sprite->right ||
        cell.row < sprite->top || cell.row >= sprite->bottom)
        return;
    uint16_t& entry = sprite->map[size_t(cell.row - sprite->top) * (sprite->right - sprite->left) +
                                  (cell.column - sprite->left)];
    if (entry == id) entry = 0;
}

void QVTileCache::Evict(uint16_t id) {
    RemoveFromTile(id);
    FreeSurface(cells_[id]);
    AdvanceCursor(id);
    Unlink(used_, id);
    PushHead(free_, id);
}

bool QVTileCache::MakeRoom() {
    uint64_t tile_bytes = uint64_t(tile_size_) * tile_size_ * 4;
    while (uint64_t(bytes_in_use_) + tile_bytes > cache_limit_) {
        // Every cell left is one this frame uses.
        if (cursor_ == 0 || used_.tail == 0) {
            valid_ = false;
            return false;
        }
        Evict(used_.tail);
    }
    return true;
}

// ---- Tile ranges --------------------------------------------------------------------------

QVTileCache::Range QVTileCache::OuterTiles(const QVGIntegerRectangle& rectangle) const {
    // The viewport's origin is (0, 0) as the stack sets it; another counts as (0, 0).
    int64_t s = tile_size_ == 0 ? 1 : tile_size_;
    int64_t x = rectangle.x, y = rectangle.y;
    Range range = {int32_t(std::clamp<int64_t>(FloorDiv(x, s), 0, grid_width_)),
                   int32_t(std::clamp<int64_t>(FloorDiv(y, s), 0, grid_height_)),
                   int32_t(std::clamp<int64_t>(CeilDiv(x + rectangle.width, s), 0, grid_width_)),
                   int32_t(std::clamp<int64_t>(CeilDiv(y + rectangle.height, s), 0, grid_height_))};
    return range;
}

QVTileCache::Range QVTileCache::InnerTiles(const QVGIntegerRectangle& rectangle) const {
    int64_t s = tile_size_ == 0 ? 1 : tile_size_;
    int64_t x = rectangle.x, y = rectangle.y;
    Range range = {
        int32_t(std::clamp<int64_t>(CeilDiv(x, s), 0, grid_width_)),
        int32_t(std::clamp<int64_t>(CeilDiv(y, s), 0, grid_height_)),
        int32_t(std::clamp<int64_t>(FloorDiv(x + rectangle.width, s), 0, grid_width_)),
        int32_t(std::clamp<int64_t>(FloorDiv(y + rectangle.height, s), 0, grid_height_))};
    return range;
}

// ---- Settings -----------------------------------------------------------------------------

void QVTileCache::DestroyCompositor() {
    delete compositor_;
    compositor_ = nullptr;
}

void QVTileCache::InstallTypeCompositor() {
    if (compositor_type_ != kQVCompositorSoftware) return;
    if (!QVSoftwareCompositorInstall(*this, compositor_)) {
        compositor_ = nullptr;
        valid_ = false;
    }
}

bool QVTileCache::SetCompositor(uint32_t type) {
    if (!IsValidCompositorType(type)) return false;
    Flush();
    compositor_type_ = type;
    DestroyCompositor();
    InstallTypeCompositor();
    return true;
}

void QVTileCache::InstallCompositor(uint32_t type, QVTileCompositor* compositor) {
    Flush();
    compositor_type_ = type;
    DestroyCompositor();
    compositor_ = compositor;
}

void QVTileCache::Activate() {
    DestroyCompositor();
    valid_ = true;
    InstallTypeCompositor();
}

void QVTileCache::Deactivate() {
    Flush();
    DestroyCompositor();
    valid_ = false;
}

void QVTileCache::SetCacheLimit(uint32_t bytes) {
    if (bytes < bytes_in_use_) Flush();
    cache_limit_ = bytes;
}

void QVTileCache::SetTileSize(uint32_t pixels) {
    if (pixels != tile_size_) Flush();
    tile_size_ = pixels;
    QVGIntegerRectangle old = viewport_;
    SetViewport({0, 0, 0, 0});
    SetViewport(old);
}

void QVTileCache::SetViewport(const QVGIntegerRectangle& viewport) {
    if (!valid_) Flush();
    if (SameRect(viewport, viewport_)) return;
    QV_ASSERT(IsEmpty(viewport) || (viewport.x == 0 && viewport.y == 0));
    int64_t s = tile_size_ == 0 ? 1 : tile_size_;
    int32_t columns = int32_t(CeilDiv(viewport.width, s)),
            rows = int32_t(CeilDiv(viewport.height, s));
    std::vector<std::vector<uint16_t>> grid;
    if (!Guarded([&] {
            grid.resize(size_t(columns) * size_t(rows));
            return true;
        })) {
        valid_ = false;
        return;
    }
    bool same_origin = viewport.x == viewport_.x && viewport.y == viewport_.y;
    int32_t keep_columns =
        same_origin ? std::min<int32_t>(int32_t(viewport_.width / s), columns) : 0;
    int32_t keep_rows = same_origin ? std::min<int32_t>(int32_t(viewport_.height / s), rows) : 0;
    for (int32_t row = 0; row < grid_height_; ++row)
        for (int32_t column = 0; column < grid_width_; ++column) {
            std::vector<uint16_t>& list = grid_[size_t(row) * grid_width_ + column];
            if (row < keep_rows && column < keep_columns) {
                grid[size_t(row) * columns + column].swap(list);
                continue;
            }
            for (uint16_t id : list)
                OrphanCell(id);
            list.clear();
        }
    grid_.swap(grid);
    grid_width_ = columns;
    grid_height_ = rows;
    viewport_ = viewport;
}

void QVTileCache::Flush() {
    for (std::vector<uint16_t>& list : grid_)
        std::vector<uint16_t>().swap(list);
    sprites_.clear();
    for (uint32_t id = 1; id < next_id_ && id < cells_.size(); ++id)
        FreeSurface(cells_[id]);
    if (compositor_ != nullptr) compositor_->Flush();
    std::fill(cells_.begin(), cells_.end(), Cell{});
    bytes_in_use_ = 0;
    next_id_ = 1;
    used_ = orphans_ = free_ = List{0, 0};
    cursor_ = 0;
    display_.clear();
    new_scenery_.clear();
    new_sprites_.clear();
    frame_ready_ = false;
    valid_ = true;
    flushed_ = true;
    flushes_ += 1;
}

void QVTileCache::Compact() {
    while (cursor_ != 0 && used_.tail != 0)
        Evict(used_.tail);
    if (compositor_ != nullptr) compositor_->Flush();
}

// ---- Frames -------------------------------------------------------------------------------

void QVTileCache::BeginFrame() {
    if (!valid_) return;
    if (!Guarded([&] {
            layer_map_.assign(flushed_ ? 1 : previous_layer_count_ + 1, 0);
            frame_tiles_.assign(grid_.size(), FrameTile{0, 0, 0, 0});
            return true;
        })) {
        valid_ = false;
        return;
    }
    while (orphans_.tail != 0) {
        uint16_t id = orphans_.tail;
        Unlink(orphans_, id);
        FreeSurface(cells_[id]);
        PushHead(free_, id);
    }
    cursor_ = used_.head;
    display_.clear();
    new_scenery_.clear();
    new_sprites_.clear();
    layers_.clear();
    new_cells_made_ = 0;
    frame_ready_ = false;
    in_frame_ = true;
}

void QVTileCache::AppendDisplay(uint16_t entry) {
    display_.push_back(entry);
}

void QVTileCache::AppendDisplay32(uint32_t value) {
    display_.push_back(uint16_t(value >> 16));
    display_.push_back(uint16_t(value & 0xFFFF));
}

void QVTileCache::EmitSceneryCell(uint32_t tile, bool known_opaque) {
    FrameTile& frame = frame_tiles_[tile];
    uint16_t found = 0;
    if (frame.previous_lower != 0 && frame.previous_upper != 0)
        for (uint16_t id : grid_[tile])
            if (cells_[id].lower == frame.previous_lower &&
                cells_[id].upper == frame.previous_upper) {
                found = id;
                break;
            }
    if (found != 0) {
        TouchCell(found);
    } else {
        if (!AllocateCell(found)) {
            valid_ = false;
            return;
        }
        Cell& cell = cells_[found];
        cell.lower = frame.lower;
        cell.upper = frame.upper;
        cell.column = uint8_t(tile % uint32_t(grid_width_));
        cell.row = uint8_t(tile / uint32_t(grid_width_));
        cell.opacity = known_opaque ? 255 : 127;
        new_scenery_.push_back(found);
    }
    if (cells_[found].opacity != 0) AppendDisplay(found);
    frame = cells_[found].opacity == 255 ? FrameTile{0, kHidden, 0, 0} : FrameTile{0, 0, 0, 0};
}

void QVTileCache::RenderScenery(QVTileCacheLayer& x_layer) {
    if (!valid_ || !in_frame_) return;
    bool done = Guarded([&] {
        uint32_t previous = flushed_ || x_layer.id >= layer_map_.size() ? 0 : x_layer.id;
        uint32_t n = uint32_t(layers_.size()) + 1;
        if (n >= kHidden) return false;
        layers_.push_back(x_layer);
        if (previous != 0) layer_map_[previous] = uint16_t(n);
        Range outer = OuterTiles(x_layer.region);
        bool closes = x_layer.opaque != 0 && x_layer.opacity >= 255;
        Range inner = closes ? InnerTiles(x_layer.region) : Range{0, 0, 0, 0};
        for (int32_t row = outer.top; row < outer.bottom && valid_; ++row)
            for (int32_t column = outer.left; column < outer.right && valid_; ++column) {
                uint32_t tile = uint32_t(row) * uint32_t(grid_width_) + uint32_t(column);
                FrameTile& frame = frame_tiles_[tile];
                if (frame.lower == 0 && frame.upper == kHidden) continue;
                if (frame.lower == 0 && frame.upper == 0) {
                    frame.lower = uint16_t(n);
                    frame.previous_lower = uint16_t(previous);
                }
                frame.upper = uint16_t(n);
                frame.previous_upper = uint16_t(previous);
                if (closes && column >= inner.left && column < inner.right && row >= inner.top &&
                    row < inner.bottom)
                    EmitSceneryCell(tile, true);
            }
        x_layer.id = n;
        return valid_;
    });
    if (!done) valid_ = false;
}

QVTileCache::Sprite* QVTileCache::SpriteOf(uint32_t sprite) {
    if (sprite == 0 || sprite > sprites_.size() || sprites_[sprite - 1].callback == nullptr)
        return nullptr;
    return &sprites_[sprite - 1];
}

bool QVTileCache::GrowSpriteTiles(uint32_t number, Range& x_needed) {
    Sprite& sprite = sprites_[number - 1];
    Range wanted = x_needed;
    uint32_t map_width = uint32_t(sprite.right - sprite.left);
    for (size_t i = 0; i < sprite.map.size(); ++i) {
        if (sprite.map[i] == 0) continue;
        int32_t column = sprite.left + int32_t(i % map_width),
                row = sprite.top + int32_t(i / map_width);
        wanted.left = std::min(wanted.left, column);
        wanted.top = std::min(wanted.top, row);
        wanted.right = std::max(wanted.right, column + 1);
        wanted.bottom = std::max(wanted.bottom, row + 1);
    }
    if (wanted.left == sprite.left && wanted.top == sprite.top && wanted.right == sprite.right &&
        wanted.bottom == sprite.bottom)
        return true;
    int32_t m = 0, o = 0;
    if (wanted.left < 0) {
        m = -wanted.left;
        wanted.right = std::min(wanted.right + m, 255);
        wanted.left = 0;
    } else if (wanted.right > 255) {
        m = 255 - wanted.right;
        wanted.left = std::max(0, wanted.left + m);
        wanted.right = 255;
    }
    if (wanted.top < 0) {
        o = -wanted.top;
        wanted.bottom = std::min(wanted.bottom + o, 255);
        wanted.top = 0;
    } else if (wanted.bottom > 255) {
        o = 255 - wanted.bottom;
        wanted.top = std::max(0, wanted.top + o);
        wanted.bottom = 255;
    }
    std::vector<uint16_t> map;
    uint32_t width = uint32_t(wanted.right - wanted.left);
    if (!Guarded([&] {
            map.assign(size_t(width) * uint32_t(wanted.bottom - wanted.top), 0);
            return true;
        })) {
        valid_ = false;
        return false;
    }
    for (size_t i = 0; i < sprite.map.size(); ++i) {
        uint16_t id = sprite.map[i];
        if (id == 0) continue;
        int32_t column = sprite.left + int32_t(i % map_width) + m;
        int32_t row = sprite.top + int32_t(i / map_width) + o;
        if (column < 0 || column > 254 || row < 0 || row > 254 || column < wanted.left ||
            column >= wanted.right || row < wanted.top || row >= wanted.bottom) {
            OrphanCell(id);
            continue;
        }
        cells_[id].column = uint8_t(column);
        cells_[id].row = uint8_t(row);
        map[size_t(row - wanted.top) * width + uint32_t(column - wanted.left)] = id;
    }
    sprite.map.swap(map);
    sprite.left = uint8_t(wanted.left);
    sprite.top = uint8_t(wanted.top);
    sprite.right = uint8_t(wanted.right);
    sprite.bottom = uint8_t(wanted.bottom);
    sprite.offset_x += uint32_t(m * int32_t(tile_size_));
    sprite.offset_y += uint32_t(o * int32_t(tile_size_));
    x_needed = {std::clamp(x_needed.left + m, 0, 255), std::clamp(x_needed.top + o, 0, 255),
                std::clamp(x_needed.right + m, 0, 255), std::clamp(x_needed.bottom + o, 0, 255)};
    return true;
}

void QVTileCache::EmitSpriteCell(uint32_t number, uint32_t column, uint32_t row, bool opaque) {
    Sprite& sprite = sprites_[number - 1];
    uint16_t id = 0;
    if (column >= sprite.left && column < sprite.right && row >= sprite.top && row < sprite.bottom)
        id = sprite.map[size_t(row - sprite.top) * (sprite.right - sprite.left) +
                        (column - sprite.left)];
    if (id != 0) {
        TouchCell(id);
    } else {
        if (!AllocateCell(id)) {
            valid_ = false;
            return;
        }
        Cell& cell = cells_[id];
        cell.lower = uint16_t(number);
        cell.upper = 0;
        cell.column = uint8_t(column);
        cell.row = uint8_t(row);
        cell.opacity = opaque ? 255 : 127;
        new_sprites_.push_back(id);
    }
    if (cells_[id].opacity != 0) AppendDisplay(id);
}

void QVTileCache::RenderSprite(QVTileCacheLayer& x_layer) {
    if (!valid_ || !in_frame_) return;
    bool done = Guarded([&] {
        if (flushed_ || SpriteOf(x_layer.id) == nullptr) {
            uint32_t slot = 0;
            while (slot < sprites_.size() && sprites_[slot].callback != nullptr)
                ++slot;
            if (slot >= kIdLimit) return false;
            if (slot == sprites_.size()) sprites_.emplace_back();
            Sprite& fresh = sprites_[slot];
            fresh = Sprite{};
            fresh.offset_x = fresh.offset_y = tile_size_ * (tile_size_ >= 256 ? 64 : 128);
            x_layer.id = slot + 1;
        }
        uint32_t number = x_layer.id;
        Sprite& sprite = sprites_[number - 1];
        // A callback is what marks the slot taken.
        sprite.callback =
            x_layer.callback != nullptr
                ? x_layer.callback
                : +[](void*, QVGContextRef, const QVGIntegerRectangle&) { return true; };
        sprite.context = x_layer.context;
        QVGIntegerRectangle visible = QVGIntegerRectangleIntersection(
            QVGIntegerRectangleIntersection(x_layer.region, x_layer.clip), viewport_);
        if (IsEmpty(visible)) return true;
        Range outer = OuterTiles(visible);
        for (int32_t row = outer.top; row < outer.bottom && valid_; ++row)
            for (int32_t column = outer.left; column < outer.right && valid_; ++column) {
                uint32_t tile = uint32_t(row) * uint32_t(grid_width_) + uint32_t(column);
                const FrameTile& frame = frame_tiles_[tile];
                bool pending = frame.upper != 0 && !(frame.lower == 0 && frame.upper == kHidden);
                if (pending) EmitSceneryCell(tile, false);
            }
        if (!valid_) return false;
        int64_t s = tile_size_;
        int64_t local_x = int64_t(visible.x) - x_layer.region.x + sprite.offset_x;
        int64_t local_y = int64_t(visible.y) - x_layer.region.y + sprite.offset_y;
        Range needed = {int32_t(FloorDiv(local_x, s)), int32_t(FloorDiv(local_y, s)),
                        int32_t(CeilDiv(local_x + visible.width, s)),
                        int32_t(CeilDiv(local_y + visible.height, s))};
        if (!GrowSpriteTiles(number, needed)) return false;
        Sprite& grown = sprites_[number - 1];
        bool any = false;
        int64_t last_column = std::max(grid_width_ - 1, 0),
                last_row = std::max(grid_height_ - 1, 0);
        for (int32_t row = needed.top; row < needed.bottom && valid_; ++row)
            for (int32_t column = needed.left; column < needed.right && valid_; ++column) {
                int64_t x = int64_t(x_layer.region.x) - grown.offset_x + int64_t(column) * s;
                int64_t y = int64_t(x_layer.region.y) - grown.offset_y + int64_t(row) * s;
                int64_t xs[2] = {std::clamp<int64_t>(FloorDiv(x, s), 0, last_column),
                                 std::clamp<int64_t>(CeilDiv(x, s), 0, last_column)};
                int64_t ys[2] = {std::clamp<int64_t>(FloorDiv(y, s), 0, last_row),
                                 std::clamp<int64_t>(CeilDiv(y, s), 0, last_row)};
                bool shows = false;
                for (int64_t gy : ys)
                    for (int64_t gx : xs) {
                        const FrameTile& frame = frame_tiles_[size_t(gy * grid_width_ + gx)];
                        if (!(frame.lower == 0 && frame.upper == kHidden)) shows = true;
                    }
                if (!shows) continue;
                if (!any) AppendDisplay(0);
                any = true;
                EmitSpriteCell(number, uint32_t(column), uint32_t(row), x_layer.opaque != 0);
            }
        if (!valid_) return false;
        if (any) {
            uint32_t opacity = std::min<uint32_t>(x_layer.opacity, 255);
            uint32_t ink = std::min<uint32_t>(x_layer.ink, 255);
            AppendDisplay(uint16_t(ink | (opacity << 8)));
            AppendDisplay32(x_layer.clip.height);
            AppendDisplay32(x_layer.clip.width);
            AppendDisplay32(uint32_t(x_layer.clip.y));
            AppendDisplay32(uint32_t(x_layer.clip.x));
            AppendDisplay32(uint32_t(int64_t(x_layer.region.y) - viewport_.y - grown.offset_y));
            AppendDisplay32(uint32_t(int64_t(x_layer.region.x) - viewport_.x - grown.offset_x));
            AppendDisplay(0);
        }
        if (x_layer.opaque != 0 && x_layer.opacity >= 255) {
            Range inner = InnerTiles(visible);
            for (int32_t row = inner.top; row < inner.bottom; ++row)
                for (int32_t column = inner.left; column < inner.right; ++column)
                    frame_tiles_[size_t(row) * grid_width_ + column] = FrameTile{0, kHidden, 0, 0};
        }
        return true;
    });
    if (!done) valid_ = false;
}

void QVTileCache::StoreCellPixels(uint16_t id, const uint32_t* bitmap, uint32_t bitmap_width,
                                  int32_t x, int32_t y) {
    uint32_t s = tile_size_;
    const uint32_t* pixels = bitmap + size_t(y) * bitmap_width + uint32_t(x);
    uint32_t any = 0, all = 0xFFFFFFFF;
    for (uint32_t row = 0; row < s; ++row) {
        const uint32_t* line = pixels + size_t(row) * bitmap_width;
        for (uint32_t column = 0; column < s; ++column) {
            any |= line[column];
            all &= line[column];
        }
    }
    Cell& cell = cells_[id];
    if (any == all) {
        cell.solid = 1;
        cell.opacity = uint8_t(all >> 24);
        cell.color = all;
        cell.surface = nullptr;
        return;
    }
    if (!MakeRoom()) return;
    Cell& room = cells_[id];
    room.solid = 0;
    room.opacity = (all >> 24) == 0xFF ? 255 : 127;
    void* surface = nullptr;
    if (compositor_ == nullptr ||
        !compositor_->CreateTile(s, pixels, int32_t(bitmap_width * 4), surface)) {
        valid_ = false;
        return;
    }
    room.surface = surface;
    bytes_in_use_ += s * s * 4;
}

namespace {

// A cleared bitmap of 32-bit premultiplied pixels with a drawing context over it, clipped to a
// region and placed at the region's bounds.
class CellBitmap {
public:
    ~CellBitmap() {
        QVGContextRelease(graphics_);
        QVGRegionDestroy(region_);
    }
    [[nodiscard]] bool Make(QVGRegionRef region) {
        region_ = region;
        bounds_ = QVGRegionGetBounds(region);
        if (IsEmpty(bounds_)) return false;
        pixels_.assign(size_t(bounds_.width) * bounds_.height, 0);
        if (!QVGContextCreateWithPixels(bounds_.width, bounds_.height, bounds_.width * 4,
                                        pixels_.data(), true, graphics_))
            return false;
        QVGContextTranslateCTM(graphics_, -float(bounds_.x), -float(bounds_.y));
        QVGContextClipToRegion(graphics_, region);
        return true;
    }
    // Pixels written through the context are read back in place.
    const uint32_t* Pixels() {
        (void)QVGContextGetPixels(graphics_);
        return pixels_.data();
    }
    uint32_t* MutablePixels() {
        (void)QVGContextGetPixels(graphics_);
        return pixels_.data();
    }
    QVGContextRef graphics_ = nullptr;
    QVGRegionRef region_ = nullptr;
    QVGIntegerRectangle bounds_ = {0, 0, 0, 0};
    std::vector<uint32_t> pixels_;
};

bool DrawLayer(QVTileCacheLayerCallback callback, void* context, QVGContextRef graphics,
               const QVGIntegerRectangle& area) {
    if (callback == nullptr) return true;
    QVGContextSave(graphics);
    bool drawn = callback(context, graphics, area);
    QVGContextRestore(graphics);
    return drawn;
}

}  // namespace

void QVTileCache::RenderSpriteCells() {
    int64_t s = tile_size_;
    size_t at = 0;
    while (at < new_sprites_.size() && valid_) {
        uint32_t number = cells_[new_sprites_[at]].lower;
        size_t end = at;
        while (end < new_sprites_.size() && cells_[new_sprites_[end]].lower == number)
            ++end;
        Sprite* sprite = SpriteOf(number);
        QVGRegionRef region = nullptr;
        if (sprite == nullptr || !QVGRegionCreate(region)) {
            valid_ = false;
            return;
        }
        CellBitmap bitmap;
        bool made = true;
        for (size_t i = at; i < end && made; ++i) {
            const Cell& cell = cells_[new_sprites_[i]];
            made = QVGRegionAddRect(
                region, {int32_t(cell.column * s - sprite->offset_x),
                         int32_t(cell.row * s - sprite->offset_y), uint32_t(s), uint32_t(s)});
        }
        if (!made || !bitmap.Make(region) ||
            !DrawLayer(sprite->callback, sprite->context, bitmap.graphics_, bitmap.bounds_)) {
            if (!made) QVGRegionDestroy(region);
            valid_ = false;
            return;
        }
        const uint32_t* pixels = bitmap.Pixels();
        for (size_t i = at; i < end && valid_; ++i) {
            uint16_t id = new_sprites_[i];
            const Cell& cell = cells_[id];
            if (cell.column >= sprite->left && cell.column < sprite->right &&
                cell.row >= sprite->top && cell.row < sprite->bottom)
                sprite->map[size_t(cell.row - sprite->top) * (sprite->right - sprite->left) +
                            (cell.column - sprite->left)] = id;
            StoreCellPixels(id, pixels, bitmap.bounds_.width,
                            int32_t(cell.column * s - sprite->offset_x - bitmap.bounds_.x),
                            int32_t(cell.row * s - sprite->offset_y - bitmap.bounds_.y));
        }
        at = end;
    }
}

void QVTileCache::RenderSceneryCells() {
    int64_t s = tile_size_;
    if (!new_scenery_.empty()) {
        std::vector<uint16_t> finish = new_scenery_, start = new_scenery_;
        std::stable_sort(finish.begin(), finish.end(),
                         [&](uint16_t a, uint16_t b) { return cells_[a].lower > cells_[b].lower; });
        std::stable_sort(start.begin(), start.end(),
                         [&](uint16_t a, uint16_t b) { return cells_[a].upper < cells_[b].upper; });
        QVGRegionRef region = nullptr;
        if (!QVGRegionCreate(region)) {
            valid_ = false;
            return;
        }
        int32_t left = 255, top = 255, right = 0, bottom = 0;
        bool made = true;
        for (uint16_t id : new_scenery_) {
            const Cell& cell = cells_[id];
            made =
                made && QVGRegionAddRect(region, {int32_t(cell.column * s), int32_t(cell.row * s),
                                                  uint32_t(s), uint32_t(s)});
            left = std::min<int32_t>(left, cell.column);
            top = std::min<int32_t>(top, cell.row);
            right = std::max<int32_t>(right, cell.column + 1);
            bottom = std::max<int32_t>(bottom, cell.row + 1);
        }
        CellBitmap bitmap;
        if (!made || !bitmap.Make(region)) {
            if (!made) QVGRegionDestroy(region);
            valid_ = false;
            return;
        }
        uint32_t box_width = uint32_t(right - left);
        std::vector<uint8_t> states(size_t(box_width) * uint32_t(bottom - top), 0);
        size_t finished = 0;
        uint32_t i = cells_[start.back()].upper;
        while (finished < finish.size() && valid_) {
            while (!start.empty() && cells_[start.back()].upper == i) {
                const Cell& cell = cells_[start.back()];
                uint8_t& state = states[size_t(cell.row - top) * box_width + (cell.column - left)];
                if (state < 2) {
                    uint32_t* pixels = bitmap.MutablePixels();
                    int64_t x = cell.column * s - bitmap.bounds_.x,
                            y = cell.row * s - bitmap.bounds_.y;
                    for (int64_t row = 0; row < s; ++row)
                        std::fill_n(pixels + size_t(y + row) * bitmap.bounds_.width + size_t(x),
                                    size_t(s), 0u);
                    state = 2;
                }
                start.pop_back();
            }
            uint32_t g = start.empty() ? 0 : cells_[start.back()].upper;
            for (uint32_t layer = i; layer > g && finished < finish.size() && valid_; --layer) {
                if (layer - 1 < layers_.size()) {
                    const QVTileCacheLayer& record = layers_[layer - 1];
                    if (!DrawLayer(record.callback, record.context, bitmap.graphics_,
                                   bitmap.bounds_)) {
                        valid_ = false;
                        break;
                    }
                }
                const uint32_t* pixels = nullptr;
                while (finished < finish.size() && cells_[finish[finished]].lower == layer &&
                       valid_) {
                    uint16_t id = finish[finished++];
                    if (pixels == nullptr) pixels = bitmap.Pixels();
                    const Cell& cell = cells_[id];
                    StoreCellPixels(id, pixels, bitmap.bounds_.width,
                                    int32_t(cell.column * s - bitmap.bounds_.x),
                                    int32_t(cell.row * s - bitmap.bounds_.y));
                    states[size_t(cell.row - top) * box_width + (cell.column - left)] = 1;
                }
            }
            i = g;
            if (i == 0) break;
        }
    }
    if (!valid_) return;
    // The cells kept take this frame's numbers; the new ones join their tiles after them.
    for (std::vector<uint16_t>& list : grid_)
        for (uint16_t id : list) {
            Cell& cell = cells_[id];
            cell.lower = cell.lower < layer_map_.size() ? layer_map_[cell.lower] : 0;
            cell.upper = cell.upper < layer_map_.size() ? layer_map_[cell.upper] : 0;
        }
    std::vector<uint16_t> ordered = new_scenery_;
    std::stable_sort(ordered.begin(), ordered.end(), [&](uint16_t a, uint16_t b) {
        return cells_[a].row != cells_[b].row ? cells_[a].row < cells_[b].row
                                              : cells_[a].column < cells_[b].column;
    });
    for (uint16_t id : ordered) {
        const Cell& cell = cells_[id];
        grid_[size_t(cell.row) * grid_width_ + cell.column].push_back(id);
    }
}

void QVTileCache::EndFrame() {
    if (!in_frame_) return;
    in_frame_ = false;
    frame_tiles_.clear();
    if (valid_) {
        bool done = Guarded([&] {
            if (compositor_ != nullptr && !compositor_->BeginTiling()) valid_ = false;
            if (valid_) RenderSpriteCells();
            if (valid_) RenderSceneryCells();
            if (valid_ && compositor_ != nullptr && !compositor_->EndTiling()) valid_ = false;
            return true;
        });
        if (!done) valid_ = false;
    }
    previous_layer_count_ = uint32_t(layers_.size());
    frame_ready_ = valid_;
    flushed_ = false;
    frames_ += 1;
}

// ---- Compositing --------------------------------------------------------------------------

bool QVTileCache::CompositeDisplayList() {
    int64_t s = tile_size_;
    int64_t base_x = 0, base_y = 0;
    bool in_sprite = false;
    auto word = [&](size_t at) { return (uint32_t(display_[at]) << 16) | display_[at + 1]; };
    for (size_t k = display_.size(); k-- > 0;) {
        uint16_t entry = display_[k];
        if (entry != 0) {
            const Cell& cell = cells_[entry];
            int32_t x = int32_t(base_x + cell.column * s), y = int32_t(base_y + cell.row * s);
            if (cell.solid == 0) {
                if (cell.surface != nullptr && !compositor_->CompositeTile(x, y, cell.surface))
                    return false;
            } else if (cell.opacity != 0 && !compositor_->FillTile(x, y, cell.color)) {
                return false;
            }
            continue;
        }
        if (in_sprite) {
            if (!compositor_->EndLayer()) return false;
            base_x = base_y = 0;
            in_sprite = false;
            continue;
        }
        if (k < 13) return false;
        base_x = int32_t(word(k - 2));
        base_y = int32_t(word(k - 4));
        QVRectangle clip = {ClampCoordinate(int32_t(word(k - 6))),
                            ClampCoordinate(int32_t(word(k - 8))), ClampExtent(word(k - 10)),
                            ClampExtent(word(k - 12))};
        uint16_t attributes = display_[k - 13];
        k -= 13;
        if (!compositor_->BeginLayer(clip, uint8_t(attributes >> 8), attributes & 0xFF))
            return false;
        in_sprite = true;
    }
    return true;
}

bool QVTileCache::Composite(QVStackSurface& surface, QVGRegionRef region) {
    if (!valid_ || !frame_ready_ || compositor_ == nullptr) return false;
    QVGIntegerRectangle bounds = QVGRegionGetBounds(region);
    if (IsEmpty(bounds)) return true;
    if (!compositor_->BeginFrame(surface, bounds)) return false;
    bool done = CompositeDisplayList();
    // The surface is unlocked however the blending went.
    compositor_->EndFrame(surface);
    return done;
}

bool QVTileCache::Snapshot(const QVGIntegerRectangle& rectangle, QVGImageRef& r_image) {
    if (!valid_ || !frame_ready_ || compositor_ == nullptr || !compositor_->HasSnapshots() ||
        IsEmpty(rectangle))
        return false;
    std::vector<uint32_t> pixels;
    if (!Guarded([&] {
            pixels.assign(size_t(rectangle.width) * rectangle.height, 0);
            return true;
        }))
        return false;
    QVCompositorRaster raster = {rectangle.width, rectangle.height, int32_t(rectangle.width * 4),
                                 reinterpret_cast<uint8_t*>(pixels.data())};
    if (!compositor_->BeginSnapshot(rectangle, raster)) return false;
    bool done = CompositeDisplayList();
    done = compositor_->EndSnapshot(rectangle, raster) && done;
    if (!done) return false;
    QVGRaster image = {kQVGRasterFormatOpaque, rectangle.width, rectangle.height,
                       rectangle.width * 4, pixels.data()};
    return QVGImageCreateWithRaster(image, r_image);
}

// ---- Invalidation -------------------------------------------------------------------------

template <typename Test>
void QVTileCache::OrphanSceneryIn(const QVGIntegerRectangle& rectangle, Test test) {
    if (!valid_) return;
    Range range = OuterTiles(rectangle);
    for (int32_t row = range.top; row < range.bottom; ++row)
        for (int32_t column = range.left; column < range.right; ++column) {
            std::vector<uint16_t>& list = grid_[size_t(row) * grid_width_ + column];
            auto kept = std::remove_if(list.begin(), list.end(), [&](uint16_t id) {
                if (!test(cells_[id])) return false;
                OrphanCell(id);
                return true;
            });
            list.erase(kept, list.end());
        }
}

void QVTileCache::UpdateScenery(uint32_t n, const QVGIntegerRectangle& rectangle) {
    OrphanSceneryIn(rectangle,
                    [n](const Cell& cell) { return cell.lower <= n && n <= cell.upper; });
}

void QVTileCache::InsertScenery(uint32_t n, const QVGIntegerRectangle& rectangle) {
    if (n <= 1) return;
    OrphanSceneryIn(rectangle,
                    [n](const Cell& cell) { return cell.lower <= n - 1 && cell.upper >= n; });
}

void QVTileCache::ReshapeScenery(uint32_t n, const QVGIntegerRectangle& old_rectangle,
                                 const QVGIntegerRectangle& new_rectangle) {
    UpdateScenery(n, old_rectangle);
    if (n == 0) return;
    OrphanSceneryIn(new_rectangle,
                    [n](const Cell& cell) { return cell.lower <= n && cell.upper >= n + 1; });
}

void QVTileCache::InvalidateSprite(uint32_t number) {
    if (!valid_ || flushed_) return;
    Sprite* sprite = SpriteOf(number);
    if (sprite == nullptr) return;
    for (uint16_t& id : sprite->map)
        if (id != 0) {
            OrphanCell(id);
            id = 0;
        }
}

void QVTileCache::InvalidateSpriteRect(uint32_t number, const QVGIntegerRectangle& rectangle) {
    if (!valid_ || flushed_) return;
    Sprite* sprite = SpriteOf(number);
    if (sprite == nullptr || IsEmpty(rectangle)) return;
    int64_t s = tile_size_;
    int64_t x = int64_t(rectangle.x) + sprite->offset_x,
            y = int64_t(rectangle.y) + sprite->offset_y;
    int64_t left = std::max<int64_t>(FloorDiv(x, s), sprite->left);
    int64_t top = std::max<int64_t>(FloorDiv(y, s), sprite->top);
    int64_t right = std::min<int64_t>(CeilDiv(x + rectangle.width, s), sprite->right);
    int64_t bottom = std::min<int64_t>(CeilDiv(y + rectangle.height, s), sprite->bottom);
    for (int64_t row = top; row < bottom; ++row)
        for (int64_t column = left; column < right; ++column) {
            uint16_t& id = sprite->map[size_t(row - sprite->top) * (sprite->right - sprite->left) +
                                       size_t(column - sprite->left)];
            if (id == 0) continue;
            OrphanCell(id);
            id = 0;
        }
}

void QVTileCache::ScrollSprite(uint32_t number, int32_t dx, int32_t dy) {
    if (!valid_ || flushed_) return;
    Sprite* sprite = SpriteOf(number);
    if (sprite == nullptr) return;
    sprite->offset_x -= uint32_t(dx);
    sprite->offset_y -= uint32_t(dy);
}

// ---- Counts -------------------------------------------------------------------------------

uint32_t QVTileCache::GetUsedCellCount() const {
    uint32_t count = 0;
    for (uint16_t id = used_.head; id != 0; id = cells_[id].next)
        ++count;
    return count;
}

uint32_t QVTileCache::GetSolidCellCount() const {
    uint32_t count = 0;
    for (uint16_t id = used_.head; id != 0; id = cells_[id].next)
        count += cells_[id].solid;
    return count;
}
