// Adding annotations to the map external's one map view through its handler table, every one
// in sight so that each gets its view: the time per annotation of 1,000 and of 10,000 must stay
// the same (compare the two sizes' items per second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

const QVExternalHandler* Handler(const char* name) {
    for (const QVExternalHandler* row = QVExternalDescribe()->handlers; row->name != nullptr; ++row)
        if (strcmp(row->name, name) == 0) return row;
    return nullptr;
}

void BM_AddAnnotations(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    MiniHost host;
    ZQ_BENCH_CHECK(QVExternalInitialize(host.Table()));
    const QVExternalHandler* create = Handler("tambMKCreate");
    const QVExternalHandler* remove = Handler("tambMKDelete");
    const QVExternalHandler* add = Handler("tambMKAddAnnotation");
    ZQ_BENCH_CHECK(create != nullptr && remove != nullptr && add != nullptr);
    std::vector<__QVVariable*> coordinates;
    for (int i = 0; i < count; ++i) {
        char text[64];
        snprintf(text, sizeof text, "%f,%f", (i % 100) * 0.01, (i / 100) * 0.01);
        coordinates.push_back(host.MakeValue(HostValue::Text(text)));
    }
    __QVVariable* title = host.MakeValue(HostValue::Text("pin"));
    __QVVariable* result = host.MakeValue({});
    for (auto _ : state) {
        state.PauseTiming();
        ZQ_BENCH_CHECK(create->handler(nullptr, 0, result));
        state.ResumeTiming();
        for (__QVVariable* coordinate : coordinates) {
            __QVVariable* argv[] = {coordinate, title};
            ZQ_BENCH_CHECK(add->handler(argv, 2, result));
        }
        state.PauseTiming();
        ZQ_BENCH_CHECK(remove->handler(nullptr, 0, result));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    QVExternalFinalize();
}
BENCHMARK(BM_AddAnnotations)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
