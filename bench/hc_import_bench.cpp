// Importing HyperCard stacks: TestBitmap (two pictures) and Resources.stak (ten cards with
// their pictures), read in place beside the repository, each read and built into a stack.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/import/hc_stack_import.h"
#include "engine/stacks/stack.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

// Times whole imports of a stack from memory. Each benchmark passes a file name to Import, which
// opens the shared engine through Get, loads the file once before timing, and then in each pass
// wraps the same bytes in a new reader, imports them and deletes the stack.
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

// The function-local static opens the engine on the first call and closes it at process exit, so
// both benchmarks run in one engine.
Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void Import(benchmark::State& state, const char* leaf) {
    Get();
    std::string path = std::string(ZQ_HYPERCARD_DATA_DIR) + "/" + leaf;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // A file that cannot be opened also ends up as an empty vector, so this one test covers both
    // cases.
    if (bytes.empty()) {
        state.SkipWithError("the stack is not there");
        return;
    }
    QVAutoStringRef name;
    ZQ_BENCH_CHECK(QVStringCreateWithCString(path.c_str(), name.Out()));
    QVHcStackImporter importer;
    for (auto _ : state) {
        QVIOHandle* handle = QVIOCreateMemoryReader(bytes.data(), bytes.size());
        QVStack* stack = nullptr;
        ZQ_BENCH_CHECK(importer.Import(name.Get(), handle, stack) == kQVIOStatusOk);
        QVIOClose(handle);
        benchmark::DoNotOptimize(stack);
        // The caller owns the imported stack, and its destruction is part of the measured time.
        delete stack;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_ImportTestBitmap(benchmark::State& state) {
    Import(state, "TestBitmap.stack");
}
BENCHMARK(BM_ImportTestBitmap);

void BM_ImportResources(benchmark::State& state) {
    Import(state, "Resources.stak");
}
BENCHMARK(BM_ImportResources);

}  // namespace

BENCHMARK_MAIN();
