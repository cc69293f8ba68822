// The stack's tile cache: the window split into square tiles whose composites of scenery layers
// are kept as cells and reused while none of their layers changed; sprite layers keep cells of
// their own in their own tile space and are blended separately with their clip, opacity and
// ink. A compositor holds the cells' pixels and blends them onto the window's surface.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/context.h"
#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/region.h"

class QVStackSurface;
class QVTileCompositor;

// Redraws the layer into the graphics context, whose clip already holds the tiles being made;
// the area is their bounding box. Scenery draws in window pixels, a sprite in its own (its
// rectangle's top-left is (0, 0)). False fails the frame.
typedef bool (*QVTileCacheLayerCallback)(void* context, QVGContextRef graphics,
                                         const QVGIntegerRectangle& region);

struct QVTileCacheLayer {
    // Scenery: in, the number from the last frame (0 new or changed); out, this frame's.
    // Sprite: the sprite number (0 none yet), set when one is made.
    uint32_t id;
    // The layer in window pixels.
    QVGIntegerRectangle region;
    // 1 when the layer covers its whole region with opaque pixels.
    uint8_t opaque;
    // Sprites: the visible part in window pixels.
    QVGIntegerRectangle clip;
    // 0 to 255.
    uint32_t opacity;
    // Sprites: the ink they are blended with.
    uint32_t ink;
    QVTileCacheLayerCallback callback;
    void* context;
};

// Compositor types.
enum : uint32_t {
    kQVCompositorNone = 0,
    kQVCompositorSoftware = 1,
    kQVCompositorCoreGraphics = 2,
    kQVCompositorOpenGL = 3,
    kQVCompositorStaticOpenGL = 4,
    kQVCompositorDynamicOpenGL = 5,
};

// Cells are found through 16-bit ids, links and display-list entries; a failure of any kind
// clears the valid flag, and the next frame's flush makes the cache usable again. Tests derive
// recording forms from it.
class QVTileCache {
public:
    QVTileCache() = default;
    virtual ~QVTileCache();
    QVTileCache(const QVTileCache&) = delete;
    QVTileCache& operator=(const QVTileCache&) = delete;

    // A valid cache with the tile size and the limit (bytes), no compositor and an empty
    // viewport; false when memory runs out.
    [[nodiscard]] static bool Create(uint32_t tile_size, uint32_t cache_limit,
                                     QVTileCache*& r_cache);
    static void Destroy(QVTileCache* cache) { delete cache; }
    // Types 0 (none) and 1 (software) only.
    [[nodiscard]] static bool IsValidCompositorType(uint32_t type);
    [[nodiscard]] static bool IsCompositorTypeSupported(uint32_t type) {
        return IsValidCompositorType(type);
    }

    [[nodiscard]] virtual bool IsValid() const { return valid_; }
    // Every number given before the flush is void.
    [[nodiscard]] virtual bool WasFlushed() const { return flushed_; }
    [[nodiscard]] bool IsFlushed() const { return WasFlushed(); }
    void MarkInvalid() { valid_ = false; }

    virtual void BeginFrame();
    // Layers come front to back; each call writes the number to keep into the record.
    virtual void RenderScenery(QVTileCacheLayer& x_layer);
    virtual void RenderSprite(QVTileCacheLayer& x_layer);
    virtual void EndFrame();
    virtual void Flush();
    // Evicts every cell the last frame did not use.
    void Compact();

    // The display list blended onto the surface within the region's bounds; false without a
    // whole frame, when the compositor could not lock the surface or a callback failed.
    [[nodiscard]] bool Composite(QVStackSurface& surface, QVGRegionRef region);
    // The rectangle composited into a new image; false without the compositor's snapshots.
    [[nodiscard]] bool Snapshot(const QVGIntegerRectangle& rectangle, QVGImageRef& r_image);

    // The cells of scenery layer n in the window rectangle.
    virtual void UpdateScenery(uint32_t n, const QVGIntegerRectangle& rectangle);
    void RemoveScenery(uint32_t n, const QVGIntegerRectangle& rectangle) {
        UpdateScenery(n, rectangle);
    }
    // A layer comes between n - 1 and n: the cells spanning both in the rectangle.
    virtual void InsertScenery(uint32_t n, const QVGIntegerRectangle& rectangle);
    // Layer n's cells in the old rectangle and, for n other than 0, those spanning n and n + 1
    // in the new one.
    virtual void ReshapeScenery(uint32_t n, const QVGIntegerRectangle& old_rectangle,
                                const QVGIntegerRectangle& new_rectangle);
    // Every cell of the sprite; its number is not used again.
    virtual void InvalidateSprite(uint32_t sprite);
    // The sprite's cells that the rectangle (the sprite's own pixels) touches.
    virtual void InvalidateSpriteRect(uint32_t sprite, const QVGIntegerRectangle& rectangle);
    // The sprite's content moved by (dx, dy): its cells move with it.
    virtual void ScrollSprite(uint32_t sprite, int32_t dx, int32_t dy);

    // ---- Settings ----
    // Flushes and installs the type's compositor; false for a type other than 0 and 1.
    [[nodiscard]] bool SetCompositor(uint32_t type);
    // Takes over a compositor the caller made (a test's), as the type's.
    void InstallCompositor(uint32_t type, QVTileCompositor* compositor);
    uint32_t GetCompositorType() const { return compositor_type_; }
    QVTileCompositor* GetCompositor() const { return compositor_; }
    // The compositor made again and the cache valid.
    void Activate();
    // Flushed, without a compositor and invalid until Activate or SetCompositor.
    void Deactivate();
    void SetViewport(const QVGIntegerRectangle& viewport);
    QVGIntegerRectangle GetViewport() const { return viewport_; }
    // Flushes when the new limit is below the bytes in use.
    void SetCacheLimit(uint32_t bytes);
    uint32_t GetCacheLimit() const { return cache_limit_; }
    // The bytes of the cells' tile surfaces.
    uint32_t GetCacheUsage() const { return bytes_in_use_; }
    // Flushes when the size changes; every scenery cell is dropped either way.
    void SetTileSize(uint32_t pixels);
    uint32_t GetTileSize() const { return tile_size_; }

    // ---- What the last frame held ----
    // The scenery layers of the frame, front to back.
    uint32_t GetLayerCount() const { return uint32_t(layers_.size()); }
    const QVTileCacheLayer& GetLayer(uint32_t index) const { return layers_[index]; }
    uint32_t GetFrameCount() const { return frames_; }
    uint32_t GetFlushCount() const { return flushes_; }
    // Cells holding content, and of those the solid ones.
    uint32_t GetUsedCellCount() const;
    uint32_t GetSolidCellCount() const;
    // Cells made by the last frame (scenery and sprite).
    uint32_t GetNewCellCount() const { return new_cells_made_; }

private:
    struct Cell {
        uint16_t lower;
        uint16_t upper;
        uint16_t next;
        uint16_t previous;
        uint8_t column;
        uint8_t row;
        uint8_t opacity;
        uint8_t solid;
        uint32_t color;
        void* surface;
    };
    struct List {
        uint16_t head;
        uint16_t tail;
    };
    struct Sprite {
        QVTileCacheLayerCallback callback;
        void* context;
        uint32_t offset_x;
        uint32_t offset_y;
        uint8_t left, top, right, bottom;
        std::vector<uint16_t> map;
    };
    struct FrameTile {
        uint16_t lower;
        uint16_t upper;
        uint16_t previous_lower;
        uint16_t previous_upper;
    };
    struct Range {
        int32_t left, top, right, bottom;
    };

    void Unlink(List& list, uint16_t id);
    void PushHead(List& list, uint16_t id);
    void AdvanceCursor(uint16_t id);
    [[nodiscard]] bool AllocateCell(uint16_t& r_id);
    void TouchCell(uint16_t id);
    void OrphanCell(uint16_t id);
    void FreeSurface(Cell& cell);
    [[nodiscard]] bool MakeRoom();
    void Evict(uint16_t id);
    void RemoveFromTile(uint16_t id);
    Range OuterTiles(const QVGIntegerRectangle& rectangle) const;
    Range InnerTiles(const QVGIntegerRectangle& rectangle) const;
    template <typename Test>
    void OrphanSceneryIn(const QVGIntegerRectangle& rectangle, Test test);
    void EmitSceneryCell(uint32_t tile, bool known_opaque);
    void EmitSpriteCell(uint32_t sprite, uint32_t column, uint32_t row, bool opaque);
    [[nodiscard]] bool GrowSpriteTiles(uint32_t sprite, Range& x_needed);
    void StoreCellPixels(uint16_t id, const uint32_t* bitmap, uint32_t bitmap_width, int32_t x,
                         int32_t y);
    void RenderSpriteCells();
    void RenderSceneryCells();
    [[nodiscard]] bool CompositeDisplayList();
    void DestroyCompositor();
    void InstallTypeCompositor();
    void AppendDisplay(uint16_t entry);
    void AppendDisplay32(uint32_t value);
    Sprite* SpriteOf(uint32_t sprite);

    uint32_t tile_size_ = 32;
    uint32_t cache_limit_ = 0;
    uint32_t bytes_in_use_ = 0;
    uint32_t compositor_type_ = kQVCompositorNone;
    QVTileCompositor* compositor_ = nullptr;
    bool valid_ = false;
    bool flushed_ = false;
    QVGIntegerRectangle viewport_ = {0, 0, 0, 0};
    int32_t grid_width_ = 0;
    int32_t grid_height_ = 0;
    std::vector<std::vector<uint16_t>> grid_;
    std::vector<Sprite> sprites_;
    // Index 0 is never used.
    std::vector<Cell> cells_;
    uint32_t next_id_ = 1;
    List used_ = {0, 0};
    List orphans_ = {0, 0};
    List free_ = {0, 0};
    uint16_t cursor_ = 0;
    std::vector<uint16_t> display_;
    // This frame's scenery layers (number n at n - 1) and the numbers of the last frame's mapped
    // to this frame's.
    std::vector<QVTileCacheLayer> layers_;
    uint32_t previous_layer_count_ = 0;
    std::vector<uint16_t> layer_map_;
    std::vector<uint16_t> new_scenery_;
    std::vector<uint16_t> new_sprites_;
    std::vector<FrameTile> frame_tiles_;
    bool in_frame_ = false;
    // The display list holds a whole frame built since the last flush.
    bool frame_ready_ = false;
    uint32_t frames_ = 0;
    uint32_t flushes_ = 0;
    uint32_t new_cells_made_ = 0;
};
