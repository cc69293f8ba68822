// The Unicode layer on bulk text: normalising 10 MB and walking grapheme clusters.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "foundation/foundation.h"
#include "foundation/unicode.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

// Mixed text of the given size in bytes: English, decomposed French, Greek, conjoining Hangul
// jamo, CJK, Devanagari with marks and an emoji, repeated.
std::u16string MixedText(size_t bytes) {
    const std::u16string pieces[] = {
        u"The quick brown fox jumps over the lazy dog. ",
        u"E\u0301le\u0300ve, cafe\u0301, na\u0131\u0308ve, garc\u0327on. ",
        u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5. ",
        u"\u1112\u1161\u11AB\u1100\u1173\u11AF \u110B\u1175\u11B8\u1102\u1175\u1103\u1161. ",
        u"\u6F22\u5B57\u3068\u304B\u306A\u3001\u30AB\u30BF\u30AB\u30CA\u3002",
        u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E \U0001F600 ",
    };
    std::u16string text;
    size_t units = bytes / sizeof(char16_t);
    text.reserve(units + 64);
    for (size_t i = 0; text.size() < units; ++i)
        text += pieces[i % std::size(pieces)];
    text.resize(units);
    return text;
}

void BM_NormalizeNFC10MB(benchmark::State& state) {
    Foundation foundation;
    const std::u16string text = MixedText(10 * 1024 * 1024);
    for (auto _ : state) {
        char16_t* result = nullptr;
        uint32_t count = 0;
        if (!QVUnicodeNormalizeNFC(text.data(), uint32_t(text.size()), result, count))
            state.SkipWithError("normalisation failed");
        benchmark::DoNotOptimize(result);
        QVMemoryDeallocate(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_NormalizeNFC10MB)->Unit(benchmark::kMillisecond);

// Counts the clusters of 1 MB of text as the string layer walks them: code point by code point,
// a boundary test between each neighbouring pair.
void BM_GraphemeWalkPerMB(benchmark::State& state) {
    Foundation foundation;
    const std::u16string text = MixedText(1024 * 1024);
    for (auto _ : state) {
        size_t clusters = 0;
        uint32_t previous = 0;
        bool first = true;
        for (size_t i = 0; i < text.size();) {
            uint32_t codepoint = text[i++];
            if (codepoint >= 0xD800 && codepoint < 0xDC00 && i < text.size() && text[i] >= 0xDC00 &&
                text[i] < 0xE000)
                codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (text[i++] - 0xDC00);
            if (first || QVUnicodeIsGraphemeClusterBoundary(previous, codepoint)) ++clusters;
            previous = codepoint;
            first = false;
        }
        benchmark::DoNotOptimize(clusters);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_GraphemeWalkPerMB)->Unit(benchmark::kMillisecond);

}  // namespace
