// A polygon of 3,500 points: drawn into a window-sized raster, hit-tested across its box, and
// resized 1,000 times from its scale source; a ramp of 255 stops parsed and formatted; and a full
// window of tiles composited in software.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/controls/graphic.h"
#include "engine/images/context.h"
#include "engine/images/software_compositor.h"
#include "engine/images/tile_cache.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kPoints = 3500;

// Opens the engine and holds the one polygon that the drawing, hit-testing and resizing benchmarks
// share. A benchmark that changes the polygon has to put it back, or those that run later measure
// something else.
struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
        graphic = new QVGraphic;
        graphic->SetStyleCode(kQVGraphicStylePolygon);
        // A star-like outline that winds round the centre.
        std::vector<QVPoint> points(kPoints);
        // One full turn with 17 lobes, the radius swinging between 50 and 350 about (400, 400), so
        // coordinates stay within 50 to 750. Point 0 has radius 200 and lands at (600, 400). The
        // loop ends one step short of the full turn, so the last point does not repeat the first.
        for (uint32_t i = 0; i < kPoints; ++i) {
            double t = 2 * std::numbers::pi * i / kPoints;
            double r = 200 + 150 * std::sin(17 * t);
            points[i] = QVPoint{int16_t(400 + r * std::cos(t)), int16_t(400 + r * std::sin(t))};
        }
        ZQ_BENCH_CHECK(graphic->SetPoints(points.data(), kPoints, false) ==
                       QVGraphicListResult::kDone);
    }
    ~Fixture() {
        // Undoes the constructor in reverse: the graphic must go while the engine is still open.
        delete graphic;
        QVEngineClose();
        QVFinalize();
    }
    QVGraphic* graphic = nullptr;
};

Fixture& Get() {
    // Built on the first call and destroyed at program exit, so the engine is opened once for all
    // the benchmarks here.
    static Fixture fixture;
    return fixture;
}

void BM_DrawPolygon(benchmark::State& state) {
    QVGraphic* graphic = Get().graphic;
    // 800 by 800 holds the whole outline, whose points reach 750 at most. It is made outside the
    // loop so that only drawing is timed.
    QVContext context(800, 800, true);
    for (auto _ : state)
        graphic->Draw(context, graphic->GetRect(), false, false);
}
BENCHMARK(BM_DrawPolygon);

void BM_HitTestPolygon(benchmark::State& state) {
    QVGraphic* graphic = Get().graphic;
    // Set for this benchmark only and cleared after the loop, because the graphic is shared.
    graphic->SetFlags(true, kQVObjectFlagOpaque);
    QVRectangle r = graphic->GetRect();
    for (auto _ : state) {
        uint32_t hits = 0;
        // Probes a one-pixel square every 16 pixels each way. A box 700 pixels on a side takes 44
        // steps per axis, 1,936 tests an iteration.
        for (int32_t y = r.y; y < r.y + r.height; y += 16)
            for (int32_t x = r.x; x < r.x + r.width; x += 16)
                hits += graphic->HitTest(QVRectangle{int16_t(x), int16_t(y), 1, 1}) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    graphic->SetFlags(false, kQVObjectFlagOpaque);
}
BENCHMARK(BM_HitTestPolygon);

void BM_ParseRamp(benchmark::State& state) {
    std::string text;
    // 37 and 255 share no factor, so i * 37 % 255 takes each value from 0 to 254 once, out of
    // order; dividing by 254 spreads the offsets over 0 to 1. For i = 1 the line is
    // "0.145669,1,12,200,128".
    for (int i = 0; i < 255; ++i)
        text += std::to_string((i * 37 % 255) / 254.0) + "," + std::to_string(i) + ",12,200,128\n";
    QVStringRef ramp_text;
    ZQ_BENCH_CHECK(QVStringCreateWithCString(text.c_str(), ramp_text));
    for (auto _ : state) {
        QVGradientStop* ramp;
        uint32_t count;
        bool parsed;
        // Two answers are checked: the return value, and parsed, which is reported separately. The
        // ramp array then belongs to this function, which frees it with delete[] in every
        // iteration.
        ZQ_BENCH_CHECK(QVGradientParseRamp(ramp_text, ramp, count, parsed) && parsed);
        QVStringRef back;
        ZQ_BENCH_CHECK(QVGradientFormatRamp(ramp, count, back));
        QVValueRelease(back);
        delete[] ramp;
    }
    QVValueRelease(ramp_text);
}
BENCHMARK(BM_ParseRamp);

void BM_ResizePolygon(benchmark::State& state) {
    QVGraphic* graphic = Get().graphic;
    QVRectangle r = graphic->GetRect();
    for (auto _ : state) {
        // Every size is worked out from the saved r and not from the previous step, so the sizes
        // do not drift. Width grows by 0 to 199 and height by 0 to 149; step 350 adds 150 and 50,
        // and the pairs repeat after 600 steps.
        for (int32_t step = 0; step < 1000; ++step)
            graphic->SetRect(QVRectangle{r.x, r.y, uint16_t(r.width + step % 200),
                                         uint16_t(r.height + step % 150)});
        // Restores the original box for the next iteration and for other users of the shared
        // graphic.
        graphic->SetRect(r);
    }
}
BENCHMARK(BM_ResizePolygon);

// A window of 1024 by 768 pixels, its pixels as a surface.
class WindowSurface : public QVStackSurface {
public:
    static constexpr uint32_t kWidth = 1024, kHeight = 768;
    WindowSurface() : pixels(kWidth * kHeight, 0) {}
    bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                    QVGIntegerRectangle& r_locked) override {
        // Grants the whole area asked for and points the raster straight at the first pixel, which
        // fits an area starting at the origin, as BM_CompositeWindow passes. A row is kWidth * 4 =
        // 4096 bytes.
        r_locked = area;
        r_raster = QVCompositorRaster{area.width, area.height, int32_t(kWidth * 4),
                                      reinterpret_cast<uint8_t*>(pixels.data())};
        return true;
    }
    // Nothing to copy back, since the raster is the pixel vector itself.
    void UnlockPixels(const QVGIntegerRectangle&, const QVCompositorRaster&) override {}
    std::vector<uint32_t> pixels;
};

void BM_CompositeWindow(benchmark::State& state) {
    // Called only for its side effect of opening the engine; the polygon is not used.
    Get();
    constexpr uint32_t kTile = 32;
    QVTileCache* cache = nullptr;
    ZQ_BENCH_CHECK(QVTileCache::Create(kTile, 1 << 24, cache));
    QVTileCompositor* compositor = nullptr;
    ZQ_BENCH_CHECK(QVSoftwareCompositorInstall(*cache, compositor));
    std::vector<uint32_t> source(kTile * kTile, 0x80402010);
    void* tile = nullptr;
    // One uniform tile is made before timing and reused at every position; its rows are 32 * 4 =
    // 128 bytes apart.
    ZQ_BENCH_CHECK(compositor->CreateTile(kTile, source.data(), kTile * 4, tile));
    WindowSurface surface;
    for (auto _ : state) {
        ZQ_BENCH_CHECK(compositor->BeginFrame(
            surface, QVGIntegerRectangle{0, 0, WindowSurface::kWidth, WindowSurface::kHeight}));
        // 32 divides both sides of the window exactly, so 32 by 24 whole tiles, 768 in all, cover
        // it with none cut at an edge.
        for (uint32_t y = 0; y < WindowSurface::kHeight; y += kTile)
            for (uint32_t x = 0; x < WindowSurface::kWidth; x += kTile)
                ZQ_BENCH_CHECK(compositor->CompositeTile(int32_t(x), int32_t(y), tile));
        compositor->EndFrame(surface);
    }
    // The tile is given back through the compositor that made it, and the compositor is deleted
    // before the cache it was installed on.
    compositor->FreeTile(tile);
    delete compositor;
    QVTileCache::Destroy(cache);
}
BENCHMARK(BM_CompositeWindow);

}  // namespace

BENCHMARK_MAIN();
