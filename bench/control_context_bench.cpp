// The control drawing context over a 1024 × 1024 ARGB graphics context: 10,000 calls each of
// FillRect, DrawLines through 10 points, and DrawImage of a 64 × 64 image, whole and in nine
// parts.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "engine/images/context.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

constexpr int kSide = 1024;
constexpr int kCalls = 10000;

// Each benchmark declares this before its QVContext. Locals are destroyed in reverse order, so the
// drawing context is gone before the libraries are finalised.
struct Library {
    Library() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
    }
    ~Library() {
        QVGFinalize();
        QVFinalize();
    }
};

// limit itself can be drawn, so callers subtract the size of what they place. Limits here stay
// below 1024, which fits int16_t.
std::vector<QVPoint> RandomPoints(uint32_t count, int limit) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, limit);
    std::vector<QVPoint> points(count);
    for (QVPoint& p : points)
        p = {int16_t(coordinate(random)), int16_t(coordinate(random))};
    return points;
}

void BM_FillRect(benchmark::State& state) {
    Library library;
    QVContext context(kSide, kSide, true);
    // Corners reach 984 at most, so a 32 × 24 rectangle ends by 1016 and none is clipped.
    std::vector<QVPoint> corners = RandomPoints(kCalls, kSide - 40);
    context.SetForeground({0xFFFF, 0x8000, 0});
    for (auto _ : state)
        for (const QVPoint& p : corners)
            context.FillRect({p.x, p.y, 32, 24});
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

void BM_DrawLines(benchmark::State& state) {
    Library library;
    QVContext context(kSide, kSide, true);
    // Ten separate points for each call: call i reads from i × 10 to i × 10 + 9. The limit of 1023
    // keeps them all on the surface.
    std::vector<QVPoint> points = RandomPoints(kCalls * 10, kSide - 1);
    context.SetLineAttributes(1, 0, 1, 0);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            context.DrawLines(&points[size_t(i) * 10], 10, false);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DrawLines)->Unit(benchmark::kMillisecond);

// Both cases draw the image at its own 64 × 64 size in the same places, so they differ only in the
// descriptor.
void DrawImages(benchmark::State& state, bool nine) {
    Library library;
    QVContext context(kSide, kSide, true);
    std::vector<uint32_t> pixels(64 * 64, 0xFF336699u);
    QVGRaster raster{kQVGRasterFormatOpaque, 64, 64, 64 * 4, pixels.data()};
    QVImageDescriptor descriptor;
    ZQ_BENCH_CHECK(QVGImageCreateWithRaster(raster, descriptor.image));
    if (nine) {
        descriptor.flags = kQVImageDescriptorCentre;
        // 16 + 32 + 16 = 64 on each axis: the centre leaves a border of 16 on all sides, which
        // gives the nine parts.
        descriptor.centre = {16, 16, 32, 32};
    }
    // A corner at 960 puts the image's far edge exactly at 1024.
    std::vector<QVPoint> places = RandomPoints(kCalls, kSide - 64);
    for (auto _ : state)
        for (const QVPoint& p : places)
            context.DrawImage(descriptor, 0, 0, 64, 64, p.x, p.y);
    state.SetItemsProcessed(state.iterations() * kCalls);
    QVGImageRelease(descriptor.image);
}

void BM_DrawImage(benchmark::State& state) {
    DrawImages(state, false);
}
BENCHMARK(BM_DrawImage)->Unit(benchmark::kMillisecond);

void BM_DrawImageNineParts(benchmark::State& state) {
    DrawImages(state, true);
}
BENCHMARK(BM_DrawImageNineParts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
