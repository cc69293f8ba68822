// The externals' support layer against the tests' small host: a handler call with three typed
// parameters, posts from a worker delivered per second, and stores on a key path of depth 3,
// which must stay linear in the number of stores (compare the time per store of the sizes).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_check.h"
#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"
#include "tests/externals/test_external.h"

namespace {

void BM_HandlerCallThreeParameters(benchmark::State& state) {
    MiniHost host;
    ZQ_BENCH_CHECK(QVExternalInitialize(host.Table()));
    // The first row of the handler table is the one measured, so reordering that table changes
    // what this benchmark calls.
    const QVExternalHandler* row = QVExternalDescribe()->handlers;
    // Arguments and result are made once and reused by each iteration, which keeps the host's
    // value creation out of the timing.
    __QVVariable* argv[] = {host.MakeValue(HostValue::Text("ab")),
                            host.MakeValue(HostValue::Number(2)),
                            host.MakeValue(HostValue::Text("true"))};
    __QVVariable* result = host.MakeValue({});
    for (auto _ : state) {
        ZQ_BENCH_CHECK(row->handler(argv, 3, result));
        // Keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(result->cell->text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandlerCallThreeParameters);

void BM_PostFromWorker(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Each iteration gets a new host, so the delivered count checked below starts afresh;
        // building and destroying it stay outside the timing.
        state.PauseTiming();
        auto host = std::make_unique<MiniHost>();
        // The support layer's interface pointer is set directly and must be set again each time,
        // because the previous host is gone.
        s_interface = host->Table();
        QVExternalObject* card = host->AddObject("card 1");
        state.ResumeTiming();
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            for (int i = 1; i <= count; ++i)
                ZQ_BENCH_CHECK(XJObjectPost(card, "tick", "zi", "tick", i) == 0);
            finished = true;
        });
        // Serves posts while the worker is still making them, so posting and delivery overlap in
        // the measured time.
        while (!finished)
            host->ServeOrdinary();
        // The worker may post between the last serve and setting the flag. Joining first means no
        // more posts can come, so RunPending can deliver the remainder before the count is
        // checked.
        worker.join();
        host->RunPending();
        ZQ_BENCH_CHECK(host->delivered.size() == static_cast<size_t>(count));
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// Real time, because the main thread's processor time would leave out the worker's share.
BENCHMARK(BM_PostFromWorker)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StoreKeyOnPathDepthThree(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // The key texts are made up front so that number formatting is not timed.
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(std::to_string(i));
    // Two path elements plus the key give the depth of 3, as in a, b, 17.
    const char* path[] = {"a", "b"};
    const char* value = "v";
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<MiniHost>();
        s_interface = host->Table();
        HostCell cell = host->NewCell();
        __XJArray* array = host->MakeReference(cell);
        state.ResumeTiming();
        for (const std::string& key : keys)
            ZQ_BENCH_CHECK(XJArrayStoreKeyOnPath(array, 6, path, 2, key.c_str(), &value) == 0);
        state.PauseTiming();
        // Walks from the root through its first element and that one's first element to reach the
        // stored keys. The keys are distinct, so there must be exactly count of them.
        ZQ_BENCH_CHECK(cell->elements[0].second->elements[0].second->elements.size() ==
                       static_cast<size_t>(count));
        host.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StoreKeyOnPathDepthThree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
