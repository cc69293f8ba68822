// The software compositor of the stack windows' tile cache: tiles kept as square blocks of
// 32-bit pixels in memory, blended row by row into the pixels of the window surface locked for
// a frame.
#pragma once

#include <cstdint>

#include "engine/images/stack_surface.h"
#include "engine/images/surface_combiners.h"
#include "engine/platform/geometry.h"
#include "graphics/geometry.h"

class QVTileCache;

// What a tile cache draws its tiles and solid areas through; deleting it destroys it.
class QVTileCompositor {
public:
    virtual ~QVTileCompositor() = default;
    // A tile of size x size pixels copied from the source rows; false when memory runs out.
    [[nodiscard]] virtual bool CreateTile(uint32_t size, const void* pixels, int32_t stride,
                                          void*& r_tile) = 0;
    virtual void FreeTile(void* tile) = 0;
    // The surface locked for the bounds of the frame's region; false skips the frame.
    [[nodiscard]] virtual bool BeginFrame(QVStackSurface& surface,
                                          const QVGIntegerRectangle& region_bounds) = 0;
    virtual void EndFrame(QVStackSurface& surface) = 0;
    [[nodiscard]] virtual bool BeginLayer(const QVRectangle& clip, uint8_t opacity,
                                          uint32_t ink) = 0;
    [[nodiscard]] virtual bool EndLayer() = 0;
    // The tile square at (x, y) blended inside the layer clip; a square outside draws nothing.
    [[nodiscard]] virtual bool CompositeTile(int32_t x, int32_t y, void* tile) = 0;
    // The square at (x, y) filled with the premultiplied colour inside the layer clip.
    [[nodiscard]] virtual bool FillTile(int32_t x, int32_t y, uint32_t color) = 0;
    // What a compositor may leave out: these answer as an absent callback does.
    virtual void Flush() {}
    [[nodiscard]] virtual bool BeginTiling() { return true; }
    [[nodiscard]] virtual bool EndTiling() { return true; }
    // Snapshots need both; without them a snapshot fails.
    [[nodiscard]] virtual bool HasSnapshots() const { return false; }
    [[nodiscard]] virtual bool BeginSnapshot(const QVGIntegerRectangle&, QVCompositorRaster&) {
        return false;
    }
    [[nodiscard]] virtual bool EndSnapshot(const QVGIntegerRectangle&, QVCompositorRaster&) {
        return false;
    }
};

class QVSoftwareCompositor : public QVTileCompositor {
public:
    explicit QVSoftwareCompositor(QVTileCache& cache) : cache_(cache) {}
    ~QVSoftwareCompositor() override;
    QVSoftwareCompositor(const QVSoftwareCompositor&) = delete;
    QVSoftwareCompositor& operator=(const QVSoftwareCompositor&) = delete;

    [[nodiscard]] bool CreateTile(uint32_t size, const void* pixels, int32_t stride,
                                  void*& r_tile) override;
    void FreeTile(void* tile) override;
    [[nodiscard]] bool BeginFrame(QVStackSurface& surface,
                                  const QVGIntegerRectangle& region_bounds) override;
    void EndFrame(QVStackSurface& surface) override;
    [[nodiscard]] bool BeginLayer(const QVRectangle& clip, uint8_t opacity, uint32_t ink) override;
    [[nodiscard]] bool EndLayer() override;
    [[nodiscard]] bool CompositeTile(int32_t x, int32_t y, void* tile) override;
    [[nodiscard]] bool FillTile(int32_t x, int32_t y, uint32_t color) override;

    const QVRectangle& GetFrameRect() const { return frame_; }
    const QVRectangle& GetLayerClip() const { return clip_; }
    // How often the solid row was filled with a colour.
    uint32_t GetSolidRowFills() const { return solid_fills_; }

private:
    // The part of the square at (x, y) inside the layer clip; false when none.
    bool ClipSquare(int32_t x, int32_t y, QVRectangle& r_part) const;

    QVTileCache& cache_;
    uint32_t tile_size_ = 0;
    QVRectangle frame_ = {0, 0, 0, 0};
    QVCompositorRaster raster_ = {0, 0, 0, nullptr};
    QVRectangle clip_ = {0, 0, 0, 0};
    QVSurfaceCombiner combiner_ = kQVSurfaceCombinersOpaque[3];
    uint8_t opacity_ = 255;
    uint32_t* solid_row_ = nullptr;
    uint32_t solid_width_ = 0;
    uint32_t solid_color_ = 0;
    bool solid_valid_ = false;
    uint32_t solid_fills_ = 0;
};

extern "C" {

// A software compositor for the cache, which the caller owns; false when memory runs out.
[[nodiscard]] bool QVSoftwareCompositorInstall(QVTileCache& cache, QVTileCompositor*& r_compositor);

}  // extern "C"
