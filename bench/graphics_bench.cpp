// The graphics library: the blur kernel per megapixel at several radii (its cost must not grow
// with the radius), the text-measurement cache's hits and misses, building and bounding cubic
// paths, and region unions.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "foundation/foundation.h"
#include "graphics/library.h"
#include "graphics/mask.h"
#include "graphics/path.h"
#include "graphics/region.h"

namespace {

struct Graphics {
    Graphics() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
    }
    ~Graphics() {
        QVGFinalize();
        QVFinalize();
    }
};

// A 1000 × 1000 mask with a filled disc, blurred by the radius in the argument.
void BM_BlurMaskPerMegapixel(benchmark::State& state) {
    Graphics graphics;
    constexpr int kSide = 1000;
    std::vector<uint8_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            pixels[y * kSide + x] =
                (x - 500) * (x - 500) + (y - 500) * (y - 500) < 400 * 400 ? 255 : 0;
    QVGMask source{pixels.data(), {0, 0, kSide, kSide}, kSide, kQVGMaskFormatAlpha8};
    float radius = static_cast<float>(state.range(0));
    for (auto _ : state) {
        QVGMask out{};
        ZQ_BENCH_CHECK(QVGBlurMask(source, radius, radius, 0, out));
        benchmark::DoNotOptimize(out.pixels);
        QVGMaskFreePixels(out.pixels);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_BlurMaskPerMegapixel)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

float FixedWidth(const char16_t*, uint32_t length, const QVGFont&) {
    return static_cast<float>(length);
}

// The same 20-character run measured again: one hash and one probe.
void BM_MeasureTextCacheHit(benchmark::State& state) {
    Graphics graphics;
    std::u16string text = u"The quick brown fox.";
    QVGFont font{nullptr, QVGFontMakeSerial(), 12, 0, 10, 3, 1, false};
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    uint32_t bytes = static_cast<uint32_t>(text.size() * 2);
    QVGMeasureTextThroughCache(QVGGetMeasureCache(), FixedWidth, text.data(), bytes, font,
                               identity);
    for (auto _ : state)
        benchmark::DoNotOptimize(QVGMeasureTextThroughCache(QVGGetMeasureCache(), FixedWidth,
                                                            text.data(), bytes, font, identity));
}
BENCHMARK(BM_MeasureTextCacheHit);

// A new run every time: the key built, the lookup missed, the width stored (evicting once the
// cache is full).
void BM_MeasureTextCacheMiss(benchmark::State& state) {
    Graphics graphics;
    std::u16string text = u"The quick brown fox.";
    QVGFont font{nullptr, QVGFontMakeSerial(), 12, 0, 10, 3, 1, false};
    QVGAffineTransform transform = QVGAffineTransformMakeIdentity();
    uint32_t bytes = static_cast<uint32_t>(text.size() * 2);
    uint64_t counter = 0;
    for (auto _ : state) {
        ++counter;
        transform.a = static_cast<float>(counter);  // a new key each time
        benchmark::DoNotOptimize(QVGMeasureTextThroughCache(QVGGetMeasureCache(), FixedWidth,
                                                            text.data(), bytes, font, transform));
    }
}
BENCHMARK(BM_MeasureTextCacheMiss);

// 10,000 random cubic paths of 8 segments, each built, bounded and released.
void BM_BuildAndBoundCubicPaths(benchmark::State& state) {
    Graphics graphics;
    std::mt19937 random(1);
    std::uniform_real_distribution<float> coordinate(0, 1024);
    std::vector<QVGPoint> points(10000 * 25);
    for (QVGPoint& p : points)
        p = {coordinate(random), coordinate(random)};
    for (auto _ : state) {
        const QVGPoint* p = points.data();
        for (int i = 0; i < 10000; ++i) {
            QVGPathRef path = nullptr;
            ZQ_BENCH_CHECK(QVGPathCreateMutable(path));
            QVGPathMoveTo(path, *p++);
            for (int k = 0; k < 8; ++k, p += 3)
                QVGPathCubicTo(path, p[0], p[1], p[2]);
            QVGPathCloseSubpath(path);
            QVGRectangle bounds;
            ZQ_BENCH_CHECK(QVGPathGetBounds(path, bounds));
            benchmark::DoNotOptimize(bounds);
            QVGPathRelease(path);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_BuildAndBoundCubicPaths)->Unit(benchmark::kMillisecond);

// 2000 random rectangles added one by one to a region.
void BM_RegionUnionOf2000Rectangles(benchmark::State& state) {
    Graphics graphics;
    std::mt19937 random(2);
    std::vector<QVGIntegerRectangle> rects(2000);
    for (QVGIntegerRectangle& r : rects)
        r = {static_cast<int32_t>(random() % 2000), static_cast<int32_t>(random() % 2000),
             10 + static_cast<uint32_t>(random() % 60), 10 + static_cast<uint32_t>(random() % 60)};
    for (auto _ : state) {
        QVGRegionRef region = nullptr;
        ZQ_BENCH_CHECK(QVGRegionCreate(region));
        for (const QVGIntegerRectangle& r : rects)
            ZQ_BENCH_CHECK(QVGRegionAddRect(region, r));
        benchmark::DoNotOptimize(QVGRegionGetBounds(region));
        QVGRegionDestroy(region);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(BM_RegionUnionOf2000Rectangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
