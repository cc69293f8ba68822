// The location external's distance through its handler table (the tests' small host calling
// the stub, the coordinates read and the geodesic solved), beside GeodSolve over the same pairs
// in one run of the tool. Items are distances.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

// C linkage makes these declarations match the external's unmangled entry points when the program
// is linked.
extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

// Pairs over the globe, short and long, as "lat,lon" texts.
std::vector<std::pair<std::string, std::string>> Pairs() {
    // The pairs come from modular steps, not a random source, so every call returns the same 1000
    // and both benchmarks work on equal input. Latitudes stay within 80 degrees of the equator and
    // longitudes within 179 of zero. For i = 1 the pair is "-42.877000,-125.544000" and
    // "-8.211000,-149.679000".
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < 1000; ++i) {
        char from[64], to[64];
        snprintf(from, sizeof from, "%f,%f", -80 + (i * 37) % 160 + 0.123,
                 -179 + (i * 53) % 358 + 0.456);
        snprintf(to, sizeof to, "%f,%f", -80 + (i * 71) % 160 + 0.789,
                 -179 + (i * 29) % 358 + 0.321);
        pairs.emplace_back(from, to);
    }
    return pairs;
}

// Searches the table up to the row whose name is null; an unknown name gives null, which the
// caller must check.
const QVExternalHandler* Handler(const char* name) {
    for (const QVExternalHandler* row = QVExternalDescribe()->handlers; row->name != nullptr; ++row)
        if (strcmp(row->name, name) == 0) return row;
    return nullptr;
}

void BM_DistanceBetweenThroughTheExternal(benchmark::State& state) {
    MiniHost host;
    ZQ_BENCH_CHECK(QVExternalInitialize(host.Table()));
    const QVExternalHandler* row = Handler("tambCLDistanceBetween");
    ZQ_BENCH_CHECK(row != nullptr);
    // The argument values are made ahead of the loop, so the time covers the handler with its
    // reading of the texts, but not the making of them.
    std::vector<std::pair<__QVVariable*, __QVVariable*>> arguments;
    for (const auto& [from, to] : Pairs())
        arguments.emplace_back(host.MakeValue(HostValue::Text(from)),
                               host.MakeValue(HostValue::Text(to)));
    __QVVariable* result = host.MakeValue({});
    size_t next = 0;
    for (auto _ : state) {
        __QVVariable* argv[] = {arguments[next].first, arguments[next].second};
        ZQ_BENCH_CHECK(row->handler(argv, 2, result));
        // Wraps after the last pair, so any number of iterations cycles through all 1000.
        next = (next + 1) % arguments.size();
    }
    state.SetItemsProcessed(state.iterations());
    QVExternalFinalize();
}
BENCHMARK(BM_DistanceBetweenThroughTheExternal);

// One run of GeodSolve over the 1000 pairs, its start-up included.
void BM_GeodSolveSamePairs(benchmark::State& state) {
    // mkstemp writes the real file name over the six X's, so this has to be a writable array; the
    // command and the removal below use the changed name.
    char path[] = "/tmp/zq-geodsolve-XXXXXX";
    int fd = mkstemp(path);
    ZQ_BENCH_CHECK(fd >= 0);
    FILE* file = fdopen(fd, "w");
    size_t count = 0;
    for (const auto& [from, to] : Pairs()) {
        double a = 0, b = 0, c = 0, d = 0;
        // Reading the numbers back from the texts gives the tool the same six-decimal values that
        // the external parses.
        ZQ_BENCH_CHECK(sscanf(from.c_str(), "%lf,%lf", &a, &b) == 2 &&
                       sscanf(to.c_str(), "%lf,%lf", &c, &d) == 2);
        fprintf(file, "%f %f %f %f\n", a, b, c, d);
        ++count;
    }
    // Flushes the buffered lines and closes the descriptor too; the command must not read the file
    // before this.
    fclose(file);
    std::string command = std::string("GeodSolve -i -p 6 < ") + path + " > /dev/null";
    for (auto _ : state)
        ZQ_BENCH_CHECK(system(command.c_str()) == 0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    remove(path);
}
// The work happens in a child process, which this process's CPU time leaves out, so wall-clock
// time is used.
BENCHMARK(BM_GeodSolveSamePairs)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
