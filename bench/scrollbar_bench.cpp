// Scrollbars: a thumb drag of 1,000 moves (each a new position, its redraw request and its
// message), and a bar of each style drawn 10,000 times into an offscreen context.
#include <benchmark/benchmark.h>

#include "bench/bench_check.h"
#include "engine/controls/scrollbar.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/script/static_names.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"

namespace {

constexpr int kMoves = 1000;
constexpr int kDraws = 10000;

struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~Fixture() {
        QVEngineClose();
        QVFinalize();
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_ThumbDrag(benchmark::State& state) {
    Get();
    QVScrollbar bar;
    bar.SetRect({0, 0, 400, 20});
    (void)bar.Open();
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i)
            bar.SetThumbPosition(double(i % 500) * 100, gQVNameScrollbarDrag);
        benchmark::DoNotOptimize(bar.GetThumbPosition());
    }
    bar.Close();
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_ThumbDrag)->Unit(benchmark::kMillisecond);

// Argument: the style (scroll bar, scale, progress bar); the look is Windows 95.
void BM_DrawStyle(benchmark::State& state) {
    Get();
    uint32_t look = gQVLookAndFeel;
    gQVLookAndFeel = 5;
    QVScrollbar bar;
    bar.SetStyle(uint32_t(state.range(0)));
    bar.SetRect({0, 0, 300, 24});
    bar.SetThumbPosition(20000, gQVNameScrollbarDrag);
    QVContext context(320, 32, true);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i)
            bar.Draw(context, bar.GetRect(), false, false);
    gQVLookAndFeel = look;
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawStyle)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
