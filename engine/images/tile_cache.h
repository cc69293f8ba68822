// The stack's tile cache as the object model meets it: the layer record a card or control hands
// over when a frame is rendered, and the operations that drop cached tiles when something
// changes. A stack renders through one only when it has one.
#pragma once

#include <cstdint>

#include "graphics/context.h"
#include "graphics/geometry.h"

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

// STAND-IN(images): no stack makes a tile cache until the compositor exists, so every stack
// renders without one; the operations here are the interface a cache answers.
class QVTileCache {
public:
    virtual ~QVTileCache() = default;

    virtual bool IsValid() const { return false; }
    // Every id given before the flush is void.
    virtual bool WasFlushed() const { return false; }
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual void Flush() {}
    // Layers come front to back; each call writes the id to keep into the record.
    virtual void RenderScenery(QVTileCacheLayer& x_layer) { x_layer.id = 0; }
    virtual void RenderSprite(QVTileCacheLayer& x_layer) { x_layer.id = 0; }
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
};
