/*
 * Times basic operations of the foundation's values: reference counting, interning, making and
 * freeing numbers in bulk, hashing, and converting UTF-8. The benchmarks that make values first
 * set up a Foundation, outside the timed loop, and release what they hold before it is finalized.
 * The hash and conversion benchmarks work on plain buffers and set up none.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_check.h"
#include "foundation/foundation.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

void BM_RetainRelease(benchmark::State& state) {
    Foundation foundation;
    QVNumberRef number;
    ZQ_BENCH_CHECK(QVNumberCreateWithInteger(42, number));
    for (auto _ : state) {
        // The reference from creation is held throughout, so the count never reaches zero here and
        // no free is timed.
        QVValueRetain(number);
        QVValueRelease(number);
    }
    QVValueRelease(number);
}
BENCHMARK(BM_RetainRelease);

void BM_InterExisting(benchmark::State& state) {
    Foundation foundation;
    QVStringRef string;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("a literal that is already interned", string));
    QVValueRef unique;
    // Held until after the loop, so that each timed call finds the string interned already.
    ZQ_BENCH_CHECK(QVValueInter(string, unique));
    for (auto _ : state) {
        QVValueRef again;
        ZQ_BENCH_CHECK(QVValueInter(string, again));
        QVValueRelease(again);
    }
    QVValueRelease(unique);
    QVValueRelease(string);
}
BENCHMARK(BM_InterExisting);

// Many records alive at once, then all freed: what building and dropping a large array costs
// its elements, past what the free lists hold.
void BM_ManyRecordsMadeAndFreed(benchmark::State& state) {
    Foundation foundation;
    // Sized once outside the timing; each iteration overwrites the slots whose records the one
    // before released.
    std::vector<QVValueRef> records(size_t(state.range(0)));
    for (auto _ : state) {
        for (size_t i = 0; i < records.size(); ++i) {
            QVNumberRef number = nullptr;
            ZQ_BENCH_CHECK(QVNumberCreateWithInteger(int32_t(i), number));
            records[i] = number;
        }
        for (QVValueRef record : records)
            QVValueRelease(record);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManyRecordsMadeAndFreed)->Arg(1000)->Arg(100000);

void BM_HashChars(benchmark::State& state) {
    std::vector<char16_t> text(1 << 20);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(u'a' + i % 26);
    for (auto _ : state)
        benchmark::DoNotOptimize(QVHashChars(text.data(), text.size()));
    // Two bytes per code unit: 1,048,576 units count as 2 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_HashChars);

void BM_UTF8ToUTF16(benchmark::State& state) {
    std::string text;
    // Only whole pieces are appended, so the text ends a little past 1 MiB and never inside a
    // multibyte sequence.
    while (text.size() < (1 << 20))
        text += "plain ascii, caf\xC3\xA9, \xE2\x82\xAC, \xF0\x9F\x98\x80; ";
    // One unit per input byte is always enough: the accented letter turns 2 bytes into 1 unit, the
    // euro sign 3 into 1, the emoji 4 into 2.
    std::vector<char16_t> out(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QVUTF8ToUTF16Units(text.data(), text.size(), out.data(), out.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_UTF8ToUTF16);

}  // namespace

BENCHMARK_MAIN();
