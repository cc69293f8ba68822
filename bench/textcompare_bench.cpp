// Caseless search through 10 MB of text, native and UTF-16, with the needle at the very end so
// the whole text is walked; and wildcard patterns that would make a backtracking matcher blow up.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/bench_check.h"
#include "foundation/foundation.h"
#include "foundation/textcompare.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

constexpr size_t kTextBytes = 10 * 1024 * 1024;
const char kNeedle[] = "needle in the haystack";

// Words of mixed case with some accented letters, then the needle in upper case.
std::string NativeText() {
    std::mt19937 random(42);
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xE9\xC9\xFC\xDC";
    std::string text;
    text.reserve(kTextBytes);
    const std::string tail = "NEEDLE IN THE HAYSTACK";
    while (text.size() + tail.size() < kTextBytes) {
        for (size_t n = 2 + random() % 8; n > 0; --n)
            text.push_back(letters[random() % (sizeof(letters) - 1)]);
        text.push_back(random() % 10 == 0 ? '\n' : ' ');
    }
    return text + tail;
}

// The same text as UTF-16, with some decomposed accents and a few characters outside the BMP.
std::u16string UTF16Text() {
    std::string native = NativeText();
    std::u16string text;
    text.reserve(native.size() + native.size() / 16);
    size_t i = 0;
    for (char c : native) {
        uint8_t byte = uint8_t(c);
        if (byte == 0xE9 && ++i % 2 == 0)
            text += u"e\u0301";
        else if (byte == ' ' && ++i % 97 == 0)
            text += u" \U0001F600 ";
        else
            text.push_back(QVNativeCharToUnicode(c));
    }
    return text;
}

void BM_CaselessFindNative(benchmark::State& state) {
    Foundation foundation;
    std::string text = NativeText();
    for (auto _ : state) {
        uint32_t offset = 0;
        bool found = QVUnicodeFindFirst(text.data(), uint32_t(text.size()), true, kNeedle,
                                        uint32_t(sizeof(kNeedle) - 1), true,
                                        kQVStringCompareCaseless, offset);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(offset);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CaselessFindNative)->Unit(benchmark::kMillisecond);

void BM_CaselessFindUTF16(benchmark::State& state) {
    Foundation foundation;
    std::u16string text = UTF16Text();
    auto option = QVStringCompareOption(state.range(0));
    for (auto _ : state) {
        uint32_t offset = 0;
        bool found = QVUnicodeFindFirst(text.data(), uint32_t(text.size()), false, kNeedle,
                                        uint32_t(sizeof(kNeedle) - 1), true, option, offset);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(offset);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_CaselessFindUTF16)
    ->Arg(kQVStringCompareCaseless)
    ->Arg(kQVStringCompareCaselessNormalized)
    ->Unit(benchmark::kMillisecond);

// "*a*a*...*b" against a run of "a": the stars' placements grow exponentially with their count.
void BM_WildcardManyStars(benchmark::State& state) {
    Foundation foundation;
    std::u16string text(size_t(state.range(0)), u'a');
    std::u16string pattern;
    for (int i = 0; i < 10; ++i)
        pattern += u"*a";
    pattern += u"*b";
    for (auto _ : state) {
        bool matched =
            QVUnicodeMatchWildcard(text.data(), uint32_t(text.size()), false, pattern.data(),
                                   uint32_t(pattern.size()), false, kQVStringCompareExact);
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_WildcardManyStars)->Arg(100)->Arg(10000);

}  // namespace
