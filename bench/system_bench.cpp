/*
 * Times the system layer: replacing and reading whole files, converting a path, and drawing random
 * data and reals. Each benchmark brings the layer up for itself and takes it down on return, so
 * the strings and data it makes, which are released by hand, must be gone by then. The file
 * benchmarks work on real files in the temporary directory, so their figures depend on the disk
 * and file system there, and they remove the file after the loop.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_check.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"

namespace {

struct SystemLayer {
    SystemLayer() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVSInitialize());
    }
    ~SystemLayer() {
        QVSFinalize();
        QVFinalize();
    }
};

// The generic form gives forward slashes and UTF-8 on every platform. The caller owns the returned
// string and must release it.
QVStringRef PathString(const std::filesystem::path& path) {
    std::u8string text = path.generic_u8string();
    QVStringRef string = nullptr;
    ZQ_BENCH_CHECK(
        QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8, false, string));
    return string;
}

// Whole-file replacement: a temporary file beside the target, written, synced and renamed.
void BM_FileSetContents(benchmark::State& state) {
    SystemLayer layer;
    auto target = std::filesystem::temp_directory_path() / "zq-system-bench.bin";
    QVStringRef path = PathString(target);
    QVDataRef data;
    ZQ_BENCH_CHECK(QVDataCreateMutable(uint32_t(state.range(0)), data));
    for (auto _ : state)
        if (!QVSFileSetContents(path, data)) state.SkipWithError("write failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    std::filesystem::remove(target);
    QVValueRelease(data);
    QVValueRelease(path);
}
BENCHMARK(BM_FileSetContents)->Arg(1 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_FileGetContents(benchmark::State& state) {
    SystemLayer layer;
    auto target = std::filesystem::temp_directory_path() / "zq-system-bench-read.bin";
    QVStringRef path = PathString(target);
    QVDataRef data;
    ZQ_BENCH_CHECK(QVDataCreateMutable(uint32_t(state.range(0)), data));
    // The file is written once, ahead of the loop, so later passes will usually be served from the
    // operating system's file cache.
    ZQ_BENCH_CHECK(QVSFileSetContents(path, data));
    for (auto _ : state) {
        QVDataRef read;
        if (!QVSFileGetContents(path, read)) state.SkipWithError("read failed");
        QVValueRelease(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    std::filesystem::remove(target);
    QVValueRelease(data);
    QVValueRelease(path);
}
BENCHMARK(BM_FileGetContents)->Arg(1 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// The checks and conversion every file operation makes of its path.
void BM_FilePathToNative(benchmark::State& state) {
    SystemLayer layer;
    // Made outside the loop, so the time covers the conversion and the release of its result.
    QVStringRef path = PathString("/home/user/Documents/projects/stack files/main.stack");
    for (auto _ : state) {
        QVStringRef native;
        ZQ_BENCH_CHECK(QVSFilePathToNative(path, native));
        QVValueRelease(native);
    }
    QVValueRelease(path);
}
BENCHMARK(BM_FilePathToNative);

void BM_RandomData(benchmark::State& state) {
    SystemLayer layer;
    for (auto _ : state) {
        QVDataRef data;
        ZQ_BENCH_CHECK(QVSRandomData(uint32_t(state.range(0)), data));
        QVValueRelease(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// At 16 bytes the fixed cost of a call dominates; at 1 MB the cost per byte does.
BENCHMARK(BM_RandomData)->Arg(16)->Arg(1 << 20);

void BM_RandomReal(benchmark::State& state) {
    SystemLayer layer;
    for (auto _ : state)
        benchmark::DoNotOptimize(QVSRandomReal());
}
BENCHMARK(BM_RandomReal);

}  // namespace
