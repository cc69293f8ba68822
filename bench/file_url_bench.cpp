// Whole-file loads through "binfile:" (mapped and read), beside the C library reading the same
// 100 MB file. Bytes per second are reported for each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/platform/system.h"
#include "engine/script/file_urls.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"

namespace {

// A decimal 100 MB, which is no multiple of the 1 MiB block used to write the file: 95 full blocks
// make 99,614,720 bytes and a last write of 385,280 completes it.
constexpr size_t kFileSize = 100 * 1000 * 1000;

// Makes the file on the first call and returns the same path afterwards. The file stays in the
// temporary directory, so a later run can use it again.
const std::string& TestFile() {
    static const std::string path = [] {
        std::filesystem::path file =
            std::filesystem::temp_directory_path() / "zq-file-url-bench.bin";
        // Existence is tested first because file_size throws for a missing file. Only the size is
        // compared, so after a change to the byte pattern an old file has to be deleted by hand.
        if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != kFileSize) {
            std::vector<char> bytes(1 << 20);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = char(i * 131 + 7);
            FILE* stream = std::fopen(file.string().c_str(), "wb");
            for (size_t done = 0; done < kFileSize; done += bytes.size())
                std::fwrite(bytes.data(), 1, std::min(bytes.size(), kFileSize - done), stream);
            std::fclose(stream);
        }
        return file.string();
    }();
    return path;
}

// The static runs the start-up once for both "binfile:" benchmarks. The chain stops at the first
// step that fails, and that failure is remembered for later calls.
bool Started() {
    static const bool started = QVInitialize() && QVSInitialize() && QVSystemServicesStart() &&
                                QVEngineOpen(0, nullptr, nullptr);
    return started;
}

void BinaryUrl(benchmark::State& state, bool map) {
    if (!Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    QVAutoStringRef path;
    ZQ_BENCH_CHECK(QVStringCreateWithCString(TestFile().c_str(), path.Out()));
    // This switch is global, so it is set before the first read and put back to true after the
    // loop.
    gQVMemoryMapFiles = map;
    for (auto _ : state) {
        // Declared inside the loop so that each iteration loads the file anew and the release of
        // the data is timed too.
        QVAutoDataRef data;
        ZQ_BENCH_CHECK(QVFileReadBinary(path, data.Out()));
        if (QVDataGetLength(data) != kFileSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(QVDataGetBytePtr(data));
    }
    gQVMemoryMapFiles = true;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_BinfileMapped(benchmark::State& state) {
    BinaryUrl(state, true);
}
BENCHMARK(BM_BinfileMapped)->Unit(benchmark::kMillisecond);

void BM_BinfileRead(benchmark::State& state) {
    BinaryUrl(state, false);
}
BENCHMARK(BM_BinfileRead)->Unit(benchmark::kMillisecond);

void BM_CLibraryFread(benchmark::State& state) {
    const std::string& path = TestFile();
    // Allocated and zeroed before timing, so unlike the "binfile:" cases this baseline reuses one
    // buffer throughout.
    std::vector<char> buffer(kFileSize);
    for (auto _ : state) {
        FILE* stream = std::fopen(path.c_str(), "rb");
        size_t read = std::fread(buffer.data(), 1, buffer.size(), stream);
        std::fclose(stream);
        if (read != kFileSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(BM_CLibraryFread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
