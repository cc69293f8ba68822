// The zone rule library beside the C library: conversions of random instants in ten zones, and
// loading a zone file. bench/timezone-ratios prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "apps/tzdump/zone_library.h"

namespace {

// The benchmarks pick a zone by its index here, and the registrations below run the indices 0 to
// 9, so a zone added or taken out needs those ranges changed with it.
const char* const kZones[] = {"Europe/Paris",        "America/New_York", "Asia/Tokyo",
                              "Australia/Lord_Howe", "Pacific/Chatham",  "America/Sao_Paulo",
                              "Africa/Casablanca",   "Asia/Kolkata",     "Europe/London",
                              "America/Los_Angeles"};
// Each timed loop cycles through the instants or their readings with i++ % kInstants: iteration
// 4095 takes the last one and iteration 4096 starts again at index 0.
constexpr size_t kInstants = 4096;

// Binds the library once, on the first call, and hands the same table to each benchmark. The
// directory is set through the table itself, so it must come after a successful bind; if either
// step fails the process aborts and nothing is timed.
QVTzEntryPoints& Entries() {
    static QVTzEntryPoints entries = [] {
        QVTzEntryPoints made;
        const char* reason = nullptr;
        if (!QVTzBindEntryPoints(made, reason) || made.set_dir("/usr/share/zoneinfo") == 0)
            std::abort();
        return made;
    }();
    return entries;
}

const std::vector<int64_t>& Instants() {
    static const std::vector<int64_t> instants = [] {
        // The fixed seed makes the library and the C library convert the same instants, and
        // repeats them from run to run with the same standard library.
        std::mt19937_64 random(20261229);
        std::uniform_int_distribution<int64_t> range(-2208988800, 4102444800);  // 1900 to 2100
        std::vector<int64_t> made(kInstants);
        for (int64_t& t : made)
            t = range(random);
        return made;
    }();
    return instants;
}

// Changes the zone of the whole process, replacing any TZ already set. The tzset call is needed
// because localtime_r is not required to look at TZ again by itself.
void SetSystemZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

void BM_LibraryLocalTime(benchmark::State& state) {
    QVTzEntryPoints& entries = Entries();
    const char* zone = kZones[state.range(0)];
    // Chosen before the loop, so that loading the zone is not part of the time per conversion.
    entries.set_local(zone);
    const std::vector<int64_t>& instants = Instants();
    size_t i = 0;
    QVTzTm record{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(entries.local_time(&instants[i++ % kInstants], &record));
    }
    state.SetLabel(zone);
    state.SetItemsProcessed(state.iterations());
}

void BM_SystemLocalTime(benchmark::State& state) {
    const char* zone = kZones[state.range(0)];
    SetSystemZone(zone);
    const std::vector<int64_t>& instants = Instants();
    size_t i = 0;
    std::tm record{};
    for (auto _ : state) {
        std::time_t t = std::time_t(instants[i++ % kInstants]);
        benchmark::DoNotOptimize(::localtime_r(&t, &record));
    }
    state.SetLabel(zone);
    state.SetItemsProcessed(state.iterations());
}

// Readings of the instants in the zone, turned back into times.
void BM_LibraryMakeTime(benchmark::State& state) {
    QVTzEntryPoints& entries = Entries();
    const char* zone = kZones[state.range(0)];
    entries.set_local(zone);
    std::vector<QVTzTm> readings(kInstants);
    for (size_t n = 0; n < kInstants; ++n) {
        entries.local_time(&Instants()[n], &readings[n]);
        // Drops the daylight flag that local_time may have set, as BM_SystemMakeTime does, so that
        // both sides convert the same kind of reading.
        readings[n].tm_isdst = -1;
    }
    size_t i = 0;
    for (auto _ : state) {
        QVTzTm record = readings[i++ % kInstants];
        benchmark::DoNotOptimize(entries.make_time(&record));
    }
    state.SetLabel(zone);
    state.SetItemsProcessed(state.iterations());
}

void BM_SystemMakeTime(benchmark::State& state) {
    const char* zone = kZones[state.range(0)];
    SetSystemZone(zone);
    std::vector<std::tm> readings(kInstants);
    for (size_t n = 0; n < kInstants; ++n) {
        std::time_t t = std::time_t(Instants()[n]);
        ::localtime_r(&t, &readings[n]);
        // With -1 mktime has to work out for itself whether daylight time applies.
        readings[n].tm_isdst = -1;
    }
    size_t i = 0;
    for (auto _ : state) {
        // mktime normalises its argument in place, so it gets a copy and later passes meet the
        // reading unchanged. The library's loop copies too, which keeps the two timings
        // comparable.
        std::tm record = readings[i++ % kInstants];
        benchmark::DoNotOptimize(std::mktime(&record));
    }
    state.SetLabel(zone);
    state.SetItemsProcessed(state.iterations());
}

// The fat Europe/Paris file read and checked, its footer expanded: UT in between, so that the
// same name is read again each time.
void BM_LibraryLoadZone(benchmark::State& state) {
    QVTzEntryPoints& entries = Entries();
    for (auto _ : state) {
        entries.set_local("Europe/Paris");
        entries.set_local("");
    }
    // One item is one iteration, which includes both set_local calls.
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LibraryLocalTime)->DenseRange(0, 9);
BENCHMARK(BM_SystemLocalTime)->DenseRange(0, 9);
BENCHMARK(BM_LibraryMakeTime)->DenseRange(0, 9);
BENCHMARK(BM_SystemMakeTime)->DenseRange(0, 9);
BENCHMARK(BM_LibraryLoadZone);

}  // namespace

BENCHMARK_MAIN();
