// Put and delete churn on the slot tables: a window of live entries slides on, each pair adding
// a new entry and removing the oldest. The time per pair must stay the same as the number of
// pairs grows: items (every store, interning and removal) per second stay flat.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_check.h"
#include "foundation/foundation.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

// Array keys 1 ... live + pairs, made once so that the timing holds only the table's work.
std::vector<QVNameRef> IndexKeys(int64_t count) {
    std::vector<QVNameRef> keys(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        ZQ_BENCH_CHECK(QVNameCreateWithIndex(int32_t(i + 1), keys[size_t(i)]));
    return keys;
}

void BM_ArrayChurn(benchmark::State& state) {
    Foundation foundation;
    int64_t live = state.range(0), pairs = state.range(1);
    std::vector<QVNameRef> keys = IndexKeys(live + pairs);
    for (auto _ : state) {
        QVArrayRef array;
        ZQ_BENCH_CHECK(QVArrayCreateMutable(array));
        for (int64_t i = 0; i < live; ++i)
            ZQ_BENCH_CHECK(QVArrayStoreValue(array, true, keys[size_t(i)], kQVTrue));
        for (int64_t i = 0; i < pairs; ++i) {
            ZQ_BENCH_CHECK(QVArrayStoreValue(array, true, keys[size_t(live + i)], kQVTrue));
            ZQ_BENCH_CHECK(QVArrayRemoveValue(array, true, keys[size_t(i)]));
        }
        benchmark::DoNotOptimize(QVArrayGetCount(array));
        QVValueRelease(array);
    }
    state.SetItemsProcessed(state.iterations() * (live + 2 * pairs));
    for (QVNameRef key : keys)
        QVValueRelease(key);
}
BENCHMARK(BM_ArrayChurn)
    ->ArgsProduct({{1000, 19302, 20000}, {20000, 80000, 320000}})
    ->Unit(benchmark::kMillisecond);

// The uniquing table: interned numbers live while the window holds them.
void BM_UniqueTableChurn(benchmark::State& state) {
    Foundation foundation;
    int64_t live = state.range(0), pairs = state.range(1);
    std::vector<QVValueRef> window(static_cast<size_t>(live));
    for (auto _ : state) {
        int32_t next = 0x40000000;
        for (QVValueRef& slot : window) {
            QVNumberRef number;
            ZQ_BENCH_CHECK(QVNumberCreateWithInteger(next++, number));
            ZQ_BENCH_CHECK(QVValueInterAndRelease(number, slot));
        }
        for (int64_t i = 0; i < pairs; ++i) {
            QVValueRef& slot = window[size_t(i % live)];
            QVValueRelease(slot);
            QVNumberRef number;
            ZQ_BENCH_CHECK(QVNumberCreateWithInteger(next++, number));
            ZQ_BENCH_CHECK(QVValueInterAndRelease(number, slot));
        }
        for (QVValueRef value : window)
            QVValueRelease(value);
    }
    state.SetItemsProcessed(state.iterations() * (live + 2 * pairs));
}
BENCHMARK(BM_UniqueTableChurn)
    ->ArgsProduct({{1000, 19302, 20000}, {20000, 80000, 320000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
