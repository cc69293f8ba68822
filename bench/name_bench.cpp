/*
 * Times the table of unique names and the arrays keyed by names or indexes. The lookup benchmarks
 * first make their names and hold references to them, so the timed loop finds existing entries;
 * the churn benchmark holds none between passes, so it makes and drops its whole set each time.
 * Each benchmark runs inside its own start and shutdown of the foundation, so no name carries over
 * from one to the next. What a benchmark makes itself has to be released before that guard goes
 * out of scope.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "foundation/foundation.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

// Finding the name of a text that already has one: a caseless hash and a short chain walk.
void BM_NameCreateExisting(benchmark::State& state) {
    Foundation foundation;
    QVStringRef text;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("mouseUp", text));
    QVNameRef kept;
    // This reference is held across the loop; without it the release in each pass could drop the
    // last one, and the loop would time creation instead of finding.
    ZQ_BENCH_CHECK(QVNameCreate(text, kept));
    for (auto _ : state) {
        QVNameRef name;
        ZQ_BENCH_CHECK(QVNameCreate(text, name));
        QVValueRelease(name);
    }
    QVValueRelease(kept);
    QVValueRelease(text);
}
BENCHMARK(BM_NameCreateExisting);

// Index names are formatted and found without making a string.
void BM_NameCreateWithIndexExisting(benchmark::State& state) {
    Foundation foundation;
    std::vector<QVNameRef> kept(1000);
    for (int32_t i = 0; i < 1000; ++i)
        ZQ_BENCH_CHECK(QVNameCreateWithIndex(i + 1, kept[i]));
    int32_t i = 0;
    for (auto _ : state) {
        QVNameRef name;
        // Cycles through the held indexes 1 to 1000: i = 0 gives 1, i = 999 gives 1000 and i =
        // 1000 gives 1 again.
        ZQ_BENCH_CHECK(QVNameCreateWithIndex(i++ % 1000 + 1, name));
        QVValueRelease(name);
    }
    for (QVNameRef name : kept)
        QVValueRelease(name);
}
BENCHMARK(BM_NameCreateWithIndexExisting);

// Making and dropping many distinct names, through the table's growth and shrinking.
void BM_NameChurn(benchmark::State& state) {
    Foundation foundation;
    // The texts are formatted beforehand, so the timed loop does no string building.
    std::vector<std::string> texts;
    for (int64_t i = 0; i < state.range(0); ++i)
        texts.push_back("name" + std::to_string(i));
    std::vector<QVNameRef> names(texts.size());
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); ++i)
            ZQ_BENCH_CHECK(QVNameCreateWithNativeChars(texts[i].data(), texts[i].size(), names[i]));
        // Starts only after all names exist, so the table reaches its full size before it empties
        // again.
        for (QVNameRef name : names)
            QVValueRelease(name);
    }
    // One item is one name made and released.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NameChurn)->Arg(1000)->Arg(100000);

void BM_ArrayStoreFetchByIndex(benchmark::State& state) {
    Foundation foundation;
    for (auto _ : state) {
        QVArrayRef array;
        ZQ_BENCH_CHECK(QVArrayCreateMutable(array));
        // Indexes run from 1 to the benchmark's argument, in the store and the fetch alike.
        for (int32_t i = 1; i <= state.range(0); ++i)
            ZQ_BENCH_CHECK(QVArrayStoreValueAtIndex(array, i, kQVTrue));
        QVValueRef value;
        for (int32_t i = 1; i <= state.range(0); ++i)
            benchmark::DoNotOptimize(QVArrayFetchValueAtIndex(array, i, value));
        // Creation and release of the array are timed with its elements, which weighs most on the
        // smallest size.
        QVValueRelease(array);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 10^6 elements: tables far larger than the caches, walked at random.
BENCHMARK(BM_ArrayStoreFetchByIndex)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

void BM_ArrayCaselessFetch(benchmark::State& state) {
    Foundation foundation;
    QVArrayRef array;
    ZQ_BENCH_CHECK(QVArrayCreateMutable(array));
    std::vector<QVNameRef> keys, probes;
    for (int i = 0; i < 64; ++i) {
        std::string key = "Property" + std::to_string(i);
        keys.push_back(QVNAME(key.c_str()));
        ZQ_BENCH_CHECK(QVArrayStoreValue(array, true, keys.back(), kQVTrue));
        // Raises ASCII letters only and leaves digits alone: "Property7" is stored and "PROPERTY7"
        // is looked up, so a hit needs a comparison that ignores case.
        for (char& c : key)
            c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        probes.push_back(QVNAME(key.c_str()));
    }
    size_t i = 0;
    for (auto _ : state) {
        QVValueRef value;
        benchmark::DoNotOptimize(QVArrayFetchValue(array, false, probes[i++ % 64], value));
    }
    QVValueRelease(array);
}
BENCHMARK(BM_ArrayCaselessFetch);

}  // namespace
