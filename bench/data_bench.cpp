/*
 * Times the foundation's byte values, its gzip and Base64 filters, and the stable sort of its
 * property list. Each benchmark holds the foundation open with a scoped object, prepares its input
 * before the loop, and releases what it made before that object closes the library. Inputs come
 * from generators with fixed seeds, so each run does the same work. Where a byte rate is reported
 * it counts the plain input, not the encoded output.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "foundation/foundation.h"

namespace {

// Must be the first local in a benchmark, since the values made after it need the library open.
struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

// Repeatable text from a linear congruential generator. The letter comes from bits 16 to 18, as
// the lowest bits of such a generator repeat after a few steps. The first seed becomes 1103527590,
// whose bits give 6, the letter g. Eight letters carry three bits a byte, so gzip has something to
// shrink.
std::string Letters(size_t count) {
    std::string bytes(count, '\0');
    uint32_t seed = 1;
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = "abcdefgh"[(seed >> 16) & 7];
    }
    return bytes;
}

// Byte-at-a-time appends: the growth rule keeps them amortised constant.
void BM_DataAppendByte(benchmark::State& state) {
    Foundation foundation;
    const uint32_t count = uint32_t(state.range(0));
    for (auto _ : state) {
        // A new value in each iteration, so the whole growth from empty is timed every time.
        QVDataRef data;
        ZQ_BENCH_CHECK(QVDataCreateMutable(0, data));
        for (uint32_t i = 0; i < count; ++i)
            ZQ_BENCH_CHECK(QVDataAppendByte(data, uint8_t(i)));
        QVValueRelease(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_DataAppendByte)->Arg(1 << 10)->Arg(1 << 20);

// A copy of a mutable value, then a change: one trim and one copy of the bytes.
void BM_DataCopyOnWrite(benchmark::State& state) {
    Foundation foundation;
    std::string bytes = Letters(size_t(state.range(0)));
    QVDataRef data;
    ZQ_BENCH_CHECK(QVDataCreateMutable(0, data));
    ZQ_BENCH_CHECK(QVDataAppendBytes(data, bytes.data(), uint32_t(bytes.size())));
    for (auto _ : state) {
        QVDataRef copy;
        ZQ_BENCH_CHECK(QVDataCopy(data, copy));
        // The copy must still be held here, as it is what makes this append separate the bytes.
        // data keeps the added byte, so it grows by one each iteration: after 1024 of them the 1
        // KiB case holds 2 KiB.
        ZQ_BENCH_CHECK(QVDataAppendByte(data, 'x'));
        QVValueRelease(copy);
    }
    QVValueRelease(data);
}
BENCHMARK(BM_DataCopyOnWrite)->Arg(1 << 10)->Arg(1 << 20);

void BM_GzipRoundTrip(benchmark::State& state) {
    Foundation foundation;
    std::string bytes = Letters(size_t(state.range(0)));
    QVDataRef data;
    ZQ_BENCH_CHECK(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    for (auto _ : state) {
        QVDataRef member, output;
        ZQ_BENCH_CHECK(QVFiltersCompressGzip(data, member));
        ZQ_BENCH_CHECK(QVFiltersDecompressGzip(member, output));
        QVValueRelease(member);
        QVValueRelease(output);
    }
    // The plain size is counted once, though each iteration both compresses and decompresses it.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    QVValueRelease(data);
}
BENCHMARK(BM_GzipRoundTrip)->Arg(1 << 16)->Arg(1 << 22);

void BM_Base64Encode(benchmark::State& state) {
    Foundation foundation;
    std::string bytes = Letters(size_t(state.range(0)));
    QVDataRef data;
    ZQ_BENCH_CHECK(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    for (auto _ : state) {
        QVStringRef text;
        ZQ_BENCH_CHECK(QVFiltersBase64Encode(data, text));
        QVValueRelease(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    QVValueRelease(data);
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 20);

// The casts are unchecked, so this may only sort lists that hold nothing but numbers.
int32_t CompareNumbers(void*, QVValueRef left, QVValueRef right) {
    return QVNumberCompareTo(static_cast<QVNumberRef>(left), static_cast<QVNumberRef>(right));
}

void BM_ProperListStableSort(benchmark::State& state) {
    Foundation foundation;
    const uint32_t count = uint32_t(state.range(0));
    std::vector<QVValueRef> numbers;
    uint32_t seed = 7;
    for (uint32_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        QVNumberRef number;
        // The shift leaves 24 bits, so values run from 0 to 16777215 and never turn negative.
        ZQ_BENCH_CHECK(QVNumberCreateWithInteger(int32_t(seed >> 8), number));
        numbers.push_back(number);
    }
    for (auto _ : state) {
        // Sorting changes the list in place, so each iteration needs a new unsorted one. Building
        // and releasing it are kept off the clock.
        state.PauseTiming();
        QVProperListRef list;
        ZQ_BENCH_CHECK(QVProperListCreateMutable(list));
        ZQ_BENCH_CHECK(QVProperListPushElementsOntoBack(list, numbers.data(), count));
        state.ResumeTiming();
        ZQ_BENCH_CHECK(QVProperListStableSort(list, false, CompareNumbers, nullptr));
        state.PauseTiming();
        QVValueRelease(list);
        state.ResumeTiming();
    }
    // The vector's own references last until here, because each iteration pushes the same numbers
    // again.
    for (QVValueRef number : numbers)
        QVValueRelease(number);
}
BENCHMARK(BM_ProperListStableSort)->Arg(1 << 10)->Arg(1 << 16);

}  // namespace
