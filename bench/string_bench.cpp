// Strings: the appends of "put x after", caseless comparison and formatting a typical line.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "foundation/foundation.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

// 10^7 appends of two characters to one variable, as a script's loop of "put x after v" does.
void BM_StringAppendTwoNativeChars(benchmark::State& state) {
    Foundation foundation;
    for (auto _ : state) {
        QVStringRef text;
        ZQ_BENCH_CHECK(QVStringCreateMutable(0, text));
        for (int i = 0; i < 10000000; ++i)
            ZQ_BENCH_CHECK(QVStringAppendNativeChars(text, "xy", 2));
        benchmark::DoNotOptimize(QVStringGetLength(text));
        QVValueRelease(text);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000000);
}
BENCHMARK(BM_StringAppendTwoNativeChars)->Unit(benchmark::kMillisecond);

// The same with the appended text a string value, the usual case for a script.
void BM_StringAppendTwoCharString(benchmark::State& state) {
    Foundation foundation;
    QVStringRef piece;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("xy", piece));
    for (auto _ : state) {
        QVStringRef text;
        ZQ_BENCH_CHECK(QVStringCreateMutable(0, text));
        for (int i = 0; i < 10000000; ++i)
            ZQ_BENCH_CHECK(QVStringAppend(text, piece));
        benchmark::DoNotOptimize(QVStringGetLength(text));
        QVValueRelease(text);
    }
    QVValueRelease(piece);
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000000);
}
BENCHMARK(BM_StringAppendTwoCharString)->Unit(benchmark::kMillisecond);

// Caseless equality of two texts that differ only in case: 0 native/native, 1 UTF-16/UTF-16,
// 2 native/UTF-16, all under the script engine's default option.
void BM_StringCaselessEqual(benchmark::State& state) {
    Foundation foundation;
    const char* lower = "the quick brown fox jumps over the lazy dog, caf\xE9";
    const char* upper = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, CAF\xC9";
    QVStringRef a, b, wide_a, wide_b;
    ZQ_BENCH_CHECK(QVStringCreateWithCString(lower, a));
    ZQ_BENCH_CHECK(QVStringCreateWithCString(upper, b));
    ZQ_BENCH_CHECK(QVStringUnicodeCopy(a, wide_a));
    ZQ_BENCH_CHECK(QVStringUnicodeCopy(b, wide_b));
    QVStringRef left = state.range(0) == 1 ? wide_a : a;
    QVStringRef right = state.range(0) == 0 ? b : wide_b;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QVStringIsEqualTo(left, right, kQVStringCompareCaselessNormalized));
    for (QVStringRef s : {a, b, wide_a, wide_b})
        QVValueRelease(s);
}
BENCHMARK(BM_StringCaselessEqual)->Arg(0)->Arg(1)->Arg(2);

void BM_StringCaselessCompare(benchmark::State& state) {
    Foundation foundation;
    QVStringRef a, b;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("Alpha Beta Gamma Delta Epsilon", a));
    ZQ_BENCH_CHECK(QVStringCreateWithCString("alpha beta gamma delta epsilox", b));
    for (auto _ : state)
        benchmark::DoNotOptimize(QVStringCompareTo(a, b, kQVStringCompareCaseless));
    QVValueRelease(a);
    QVValueRelease(b);
}
BENCHMARK(BM_StringCaselessCompare);

// An execution-error line and a path with a range, as the engine formats them.
void BM_StringFormatLine(benchmark::State& state) {
    Foundation foundation;
    QVStringRef hint, folder, file;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("mouseUp", hint));
    ZQ_BENCH_CHECK(QVStringCreateWithCString("/Users/someone/Documents", folder));
    ZQ_BENCH_CHECK(QVStringCreateWithCString("stack.zqs.backup", file));
    QVRange name = {0, 9};
    for (auto _ : state) {
        QVStringRef line;
        ZQ_BENCH_CHECK(QVStringFormat(
            line, "%d,%d,%d,%@ %@/%*@ (%s %5.2f%%)", 219, 12, 4, static_cast<QVValueRef>(hint),
            static_cast<QVValueRef>(folder), &name, static_cast<QVValueRef>(file), "done", 99.5));
        benchmark::DoNotOptimize(line);
        QVValueRelease(line);
    }
    for (QVStringRef s : {hint, folder, file})
        QVValueRelease(s);
}
BENCHMARK(BM_StringFormatLine);

}  // namespace
