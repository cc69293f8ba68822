// The stack's tile cache as the object model meets it: the layer record a card or control hands
// over when a frame is rendered, the operations that drop cached tiles when something changes,
// and the settings a stack gives it (compositor, viewport, cache limit, tile size).
#pragma once

#include <cstdint>

#include "graphics/context.h"
#include "graphics/geometry.h"
#include "graphics/image.h"

// Redraws a device region of the layer into the graphics context; false fails the frame.
typedef bool (*QVTileCacheLayerCallback)(void* context, QVGContextRef graphics,
                                         const QVGIntegerRectangle& region);

struct QVTileCacheLayer {
    // In: the id from the last frame (0 new); out: the id to keep.
    uint32_t id;
    // The layer in device pixels.
    QVGIntegerRectangle region;
    // 1 when the layer covers its whole region.
    uint8_t opaque;
    // The visible part in device pixels.
    QVGIntegerRectangle clip;
    uint32_t opacity;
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

// A cache made by Create keeps its settings and records the layers of the frame being built
// (the compositor draws no tiles on this platform: a snapshot redraws the recorded layers). A
// cache made otherwise stays invalid; tests derive their own recording forms.
class QVTileCache {
public:
    QVTileCache() = default;
    virtual ~QVTileCache();
    QVTileCache(const QVTileCache&) = delete;
    QVTileCache& operator=(const QVTileCache&) = delete;

    // A valid cache with the tile size and the limit (bytes), compositor type 0 and an empty
    // viewport; false when memory runs out.
    [[nodiscard]] static bool Create(uint32_t tile_size, uint32_t cache_limit,
                                     QVTileCache*& r_cache);
    static void Destroy(QVTileCache* cache) { delete cache; }
    // Types 0 (none) and 1 (software) only.
    [[nodiscard]] static bool IsCompositorTypeSupported(uint32_t type);

    [[nodiscard]] virtual bool IsValid() const { return valid_; }
    // Every id given before the flush is void.
    [[nodiscard]] virtual bool WasFlushed() const { return flushed_; }
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void Flush();
    // Layers come front to back; each call writes the id to keep into the record.
    virtual void RenderScenery(QVTileCacheLayer& x_layer);
    virtual void RenderSprite(QVTileCacheLayer& x_layer);
    // The tiles of the scenery layer in the device region.
    virtual void UpdateScenery(uint32_t, const QVGIntegerRectangle&) {}
    // The tiles spanning the boundary just below the scenery layer in the region.
    virtual void InsertScenery(uint32_t, const QVGIntegerRectangle&) {}
    // The layer's tiles in the old region and, for an id, those spanning it and the next layer
    // in the new one.
    virtual void ReshapeScenery(uint32_t, const QVGIntegerRectangle&, const QVGIntegerRectangle&) {}
    virtual void InvalidateSprite(uint32_t) {}
    // A rectangle in the sprite's own coordinates.
    virtual void InvalidateSpriteRect(uint32_t, const QVGIntegerRectangle&) {}
    // Moves the sprite's content origin by the device offset (subtracted).
    virtual void ScrollSprite(uint32_t, int32_t, int32_t) {}

    // ---- Settings ----
    // False for an unsupported type; the cache keeps its compositor then.
    [[nodiscard]] bool SetCompositor(uint32_t type);
    uint32_t GetCompositorType() const { return compositor_; }
    // Flushes when the grid changes.
    void SetViewport(const QVGIntegerRectangle& viewport);
    QVGIntegerRectangle GetViewport() const { return viewport_; }
    // Flushes when the new limit is below what the cache holds.
    void SetCacheLimit(uint32_t bytes);
    uint32_t GetCacheLimit() const { return cache_limit_; }
    // The bytes the tiles of the recorded frame would take.
    uint32_t GetCacheUsage() const;
    // Flushes when the size changes.
    void SetTileSize(uint32_t pixels);
    uint32_t GetTileSize() const { return tile_size_; }
    // Frees what the cache holds; the next frame starts afresh.
    void Deactivate();

    // ---- The recorded frame ----
    // The layers of the last frame, front to back.
    uint32_t GetLayerCount() const { return layer_count_; }
    const QVTileCacheLayer& GetLayer(uint32_t index) const { return layers_[index]; }
    uint32_t GetFrameCount() const { return frames_; }
    uint32_t GetFlushCount() const { return flushes_; }
    [[nodiscard]] bool IsInFrame() const { return in_frame_; }
    // The device rectangle of the recorded frame drawn into a new image, the layers back to
    // front; false when a layer fails to draw, memory runs out or the rectangle is empty.
    [[nodiscard]] bool Snapshot(const QVGIntegerRectangle& rectangle, QVGImageRef& r_image);

private:
    void Record(QVTileCacheLayer& x_layer);

    bool created_ = false;
    bool valid_ = false;
    bool flushed_ = false;
    bool in_frame_ = false;
    uint32_t compositor_ = kQVCompositorNone;
    uint32_t tile_size_ = 32;
    uint32_t cache_limit_ = 0;
    QVGIntegerRectangle viewport_ = {0, 0, 0, 0};
    QVTileCacheLayer* layers_ = nullptr;
    uint32_t layer_count_ = 0;
    uint32_t layer_capacity_ = 0;
    uint32_t next_id_ = 1;
    uint32_t frames_ = 0;
    uint32_t flushes_ = 0;
};
