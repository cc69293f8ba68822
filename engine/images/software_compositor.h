// The software compositor of the stack windows' tile cache: tiles kept as square blocks of
// 32-bit pixels in memory, blended row by row into the pixels of the window surface locked for
// a frame.
#pragma once

#include <cstdint>

#include "engine/images/stack_surface.h"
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
    virtual void BeginLayer(const QVRectangle& clip, uint8_t opacity, uint32_t ink) = 0;
    virtual void EndLayer() = 0;
    // The tile square at (x, y) blended inside the layer clip; a square outside draws nothing.
    [[nodiscard]] virtual bool CompositeTile(int32_t x, int32_t y, void* tile) = 0;
    // The square at (x, y) filled with the premultiplied colour inside the layer clip.
    [[nodiscard]] virtual bool FillTile(int32_t x, int32_t y, uint32_t color) = 0;
};

// Blends width x height pixels of the source into the destination by the ink at the opacity.
void QVPixelCombine(uint32_t ink, uint8_t* destination, int32_t destination_stride,
                    const uint8_t* source, int32_t source_stride, uint32_t width, uint32_t height,
                    uint8_t opacity);

// Source over for a source whose colour is not premultiplied, onto premultiplied pixels: the
// source's alpha (scaled by the opacity below 255) weighs its colour against the destination's,
// and the result's alpha is that of a premultiplied source over. Pixels of alpha 0 are skipped.
void QVSurfaceCombineStraightOver(uint32_t* destination, int32_t destination_stride,
                                  const uint32_t* source, uint32_t source_stride, uint32_t width,
                                  uint32_t height, uint8_t opacity);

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
    void BeginLayer(const QVRectangle& clip, uint8_t opacity, uint32_t ink) override;
    void EndLayer() override;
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
    uint32_t ink_ = 3;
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
