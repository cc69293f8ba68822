// The tile cache over a 1920 × 1080 window at tile size 32: a steady frame whose every cell is
// reused, a cold frame after a flush, a moving sprite, and storing a frame of solid tiles; the
// hit rate of the default 32 MiB limit at 3840 × 2160; and the combiners per megapixel for
// "srcCopy", a raster-op ink, "blendMultiply" and "blendSoftLight" at opacities 255 and 128.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_check.h"
#include "engine/images/software_compositor.h"
#include "engine/images/stack_surface.h"
#include "engine/images/surface_combiners.h"
#include "engine/images/tile_cache.h"
#include "foundation/foundation.h"
#include "graphics/context.h"
#include "graphics/library.h"
#include "graphics/region.h"

namespace {

constexpr uint32_t kTile = 32;

struct Window : QVStackSurface {
    Window(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t(w) * h, 0xFF000000) {}
    bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                    QVGIntegerRectangle& r_locked) override {
        r_locked = QVGIntegerRectangleIntersection(area, {0, 0, width, height});
        r_raster = {
            r_locked.width, r_locked.height, int32_t(width * 4),
            reinterpret_cast<uint8_t*>(pixels.data() + size_t(r_locked.y) * width + r_locked.x)};
        return r_locked.width != 0;
    }
    uint32_t width, height;
    std::vector<uint32_t> pixels;
};

// A layer of stripes, so that no tile of it is solid; or a plain colour.
struct Fill {
    QVGIntegerRectangle rectangle;
    bool striped;
    float red;
};

bool DrawFill(void* context, QVGContextRef graphics, const QVGIntegerRectangle&) {
    const Fill& fill = *static_cast<const Fill*>(context);
    const QVGIntegerRectangle& r = fill.rectangle;
    QVGContextSetFillRGBAColor(graphics, fill.red, 0.3f, 0.6f, 1);
    QVGContextAddRectangle(graphics, {float(r.x), float(r.y), float(r.width), float(r.height)});
    QVGContextFill(graphics);
    if (!fill.striped) return true;
    QVGContextSetFillRGBAColor(graphics, 1, 1, 1, 1);
    for (int64_t x = r.x; x < int64_t(r.x) + r.width; x += 7)
        QVGContextAddRectangle(graphics, {float(x), float(r.y), 1, float(r.height)});
    QVGContextFill(graphics);
    return true;
}

struct Scene {
    Scene(uint32_t w, uint32_t h, bool striped, uint32_t limit = 33554432)
        : window(w, h), background{{0, 0, w, h}, striped, 0.2f}, ball{{0, 0, 200, 200}, true, 1} {
        static bool initialized = QVInitialize() && QVGInitialize();
        ZQ_BENCH_CHECK(initialized);
        ZQ_BENCH_CHECK(QVTileCache::Create(kTile, limit, cache));
        ZQ_BENCH_CHECK(cache->SetCompositor(kQVCompositorSoftware));
        cache->SetViewport({0, 0, w, h});
        ZQ_BENCH_CHECK(QVGRegionCreate(region));
        ZQ_BENCH_CHECK(QVGRegionAddRect(region, {0, 0, w, h}));
    }
    ~Scene() {
        QVGRegionDestroy(region);
        QVTileCache::Destroy(cache);
    }
    void Frame(bool with_sprite, int32_t sprite_x) {
        cache->BeginFrame();
        if (with_sprite) {
            QVTileCacheLayer sprite = {
                sprite_id, {sprite_x, 300, 200, 200}, 0, {0, 0, 1920, 1080}, 200, 29, DrawFill,
                &ball};
            cache->RenderSprite(sprite);
            sprite_id = sprite.id;
        }
        QVTileCacheLayer layer = {
            background_id, background.rectangle, 1, background.rectangle, 255, 29,
            DrawFill,      &background};
        cache->RenderScenery(layer);
        background_id = layer.id;
        cache->EndFrame();
        if (cache->IsValid()) ZQ_BENCH_CHECK(cache->Composite(window, region));
    }
    Window window;
    Fill background, ball;
    QVTileCache* cache = nullptr;
    QVGRegionRef region = nullptr;
    uint32_t background_id = 0, sprite_id = 0;
};

// Every cell reused: the frame is the composite, about a copy of the window.
void BM_SteadyFrame(benchmark::State& state) {
    Scene scene(1920, 1080, true);
    scene.Frame(false, 0);
    for (auto _ : state)
        scene.Frame(false, 0);
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond);

// Flushed before each frame: every tile drawn, stored and composited.
void BM_ColdFrame(benchmark::State& state) {
    Scene scene(1920, 1080, true);
    for (auto _ : state) {
        scene.cache->Flush();
        scene.Frame(false, 0);
    }
}
BENCHMARK(BM_ColdFrame)->Unit(benchmark::kMillisecond);

// A 200 × 200 sprite at 200/255 over the steady background, 4 pixels further each frame.
void BM_MovingSprite(benchmark::State& state) {
    Scene scene(1920, 1080, true);
    int32_t x = 0;
    scene.Frame(true, x);
    for (auto _ : state) {
        x = (x + 4) % 1600;
        scene.Frame(true, x);
    }
}
BENCHMARK(BM_MovingSprite)->Unit(benchmark::kMillisecond);

// A plain background: each of the 2,040 tiles is found solid and stored as a colour.
void BM_SolidCells(benchmark::State& state) {
    Scene scene(1920, 1080, false);
    for (auto _ : state) {
        scene.cache->Flush();
        scene.Frame(false, 0);
    }
    state.counters["solid"] = double(scene.cache->GetSolidCellCount());
    state.SetItemsProcessed(state.iterations() * ((1920 + 31) / 32) * ((1080 + 31) / 32));
}
BENCHMARK(BM_SolidCells)->Unit(benchmark::kMillisecond);

// A 3840 × 2160 window is 120 × 68 tiles, 8,160 of the 8,192 non-solid tiles that 32 MiB
// keeps: the share of tiles a steady frame finds cached, and the bytes held, are printed for
// judging the limit.
void BM_HitRate4K(benchmark::State& state) {
    Scene scene(3840, 2160, true);
    scene.Frame(false, 0);
    bool valid = scene.cache->IsValid();
    uint32_t made = 0;
    for (auto _ : state) {
        if (!scene.cache->IsValid()) scene.cache->Flush();
        scene.cache->BeginFrame();
        QVTileCacheLayer layer = {scene.background_id,
                                  scene.background.rectangle,
                                  1,
                                  scene.background.rectangle,
                                  255,
                                  29,
                                  DrawFill,
                                  &scene.background};
        scene.cache->RenderScenery(layer);
        scene.background_id = layer.id;
        scene.cache->EndFrame();
        made = scene.cache->GetNewCellCount();
        valid = scene.cache->IsValid();
    }
    double tiles = double((3840 + kTile - 1) / kTile) * double((2160 + kTile - 1) / kTile);
    state.counters["hit_rate"] = valid ? 1 - made / tiles : 0;
    state.counters["limit_tiles"] = double(33554432 / (kTile * kTile * 4));
    std::printf(
        "tile cache at 3840 x 2160: %s, %u of %.0f tiles made in a steady frame, %u bytes "
        "held\n",
        valid ? "valid" : "over its limit (drawn without the cache)", made, tiles,
        scene.cache->GetCacheUsage());
}
BENCHMARK(BM_HitRate4K)->Unit(benchmark::kMillisecond)->Iterations(3);

// One megapixel through a combiner, a tile's rows at a time as the compositor calls it.
void BM_Combiner(benchmark::State& state) {
    uint32_t ink = uint32_t(state.range(0));
    uint8_t opacity = uint8_t(state.range(1));
    constexpr uint32_t kSide = 1024;
    std::vector<uint32_t> destination(kSide * kSide), source(kSide * kSide);
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        destination[i] = 0xFF000000 | (i * 2654435761u & 0xFFFFFF);
        uint32_t alpha = (i % 3 == 0) ? 255 : (i % 3 == 1 ? 128 : 0);
        uint32_t c = (i * 40503u) & 0xFF;
        c = c * alpha / 255;
        source[i] = (alpha << 24) | (c << 16) | (c << 8) | c;
    }
    QVSurfaceCombiner combine = kQVSurfaceCombinersOpaque[ink];
    for (auto _ : state) {
        combine(destination.data(), int32_t(kSide * 4), source.data(), kSide * 4, kSide, kSide,
                opacity);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
// srcCopy, srcXor, blendMultiply, blendSoftLight.
BENCHMARK(BM_Combiner)->ArgsProduct({{3, 6, 39, 47}, {255, 128}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
