// A polygon of 3,500 points: drawn into a window-sized raster, hit-tested across its box, and
// resized 1,000 times from its scale source.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/bench_check.h"
#include "engine/controls/graphic.h"
#include "engine/images/context.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"

namespace {

constexpr uint32_t kPoints = 3500;

struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
        graphic = new QVGraphic;
        graphic->SetStyleCode(kQVGraphicStylePolygon);
        // A star-like outline that winds round the centre.
        std::vector<QVPoint> points(kPoints);
        for (uint32_t i = 0; i < kPoints; ++i) {
            double t = 2 * std::numbers::pi * i / kPoints;
            double r = 200 + 150 * std::sin(17 * t);
            points[i] = QVPoint{int16_t(400 + r * std::cos(t)), int16_t(400 + r * std::sin(t))};
        }
        ZQ_BENCH_CHECK(graphic->SetPoints(points.data(), kPoints, false));
    }
    ~Fixture() {
        delete graphic;
        QVEngineClose();
        QVFinalize();
    }
    QVGraphic* graphic = nullptr;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_DrawPolygon(benchmark::State& state) {
    QVGraphic* graphic = Get().graphic;
    QVContext context(800, 800, true);
    for (auto _ : state)
        graphic->Draw(context, graphic->GetRect(), false, false);
}
BENCHMARK(BM_DrawPolygon);

void BM_HitTestPolygon(benchmark::State& state) {
    QVGraphic* graphic = Get().graphic;
    graphic->SetFlags(true, kQVObjectFlagOpaque);
    QVRectangle r = graphic->GetRect();
    for (auto _ : state) {
        uint32_t hits = 0;
        for (int32_t y = r.y; y < r.y + r.height; y += 16)
            for (int32_t x = r.x; x < r.x + r.width; x += 16)
                hits += graphic->HitTest(QVRectangle{int16_t(x), int16_t(y), 1, 1}) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    graphic->SetFlags(false, kQVObjectFlagOpaque);
}
BENCHMARK(BM_HitTestPolygon);

void BM_ResizePolygon(benchmark::State& state) {
    QVGraphic* graphic = Get().graphic;
    QVRectangle r = graphic->GetRect();
    for (auto _ : state) {
        for (int32_t step = 0; step < 1000; ++step)
            graphic->SetRect(QVRectangle{r.x, r.y, uint16_t(r.width + step % 200),
                                         uint16_t(r.height + step % 150)});
        graphic->SetRect(r);
    }
}
BENCHMARK(BM_ResizePolygon);

}  // namespace

BENCHMARK_MAIN();
