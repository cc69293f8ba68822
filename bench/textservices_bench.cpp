// Text services on 1 MB texts: walking lines with a chunk iterator, and mapping character
// ranges to code units (and back) in UTF-16 text with combining marks, where every mapping
// walks the grapheme boundaries from the start of the text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_check.h"
#include "foundation/chunk.h"
#include "foundation/foundation.h"
#include "foundation/string_index.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

constexpr size_t kMegabyte = 1024 * 1024;

// Lines of prose of varying length, one line feed each, to the given number of code units;
// with `wide` one Greek word per line keeps the text UTF-16.
std::u16string Lines(size_t units, bool wide) {
    const std::u16string words[] = {u"alpha", u"bravo", u"charlie", u"delta", u"echo", u"fox"};
    std::u16string text;
    text.reserve(units + 128);
    for (size_t line = 0; text.size() < units; ++line) {
        if (wide) text += u"\u03BB\u03CC\u03B3\u03BF\u03C2 ";
        for (size_t word = 0; word < 4 + line % 9; ++word) {
            text += words[(line + word) % std::size(words)];
            text += u' ';
        }
        text += u'\n';
    }
    text.resize(units);
    return text;
}

// Decomposed Latin, Vietnamese and Devanagari: about one character in three has marks.
std::u16string MarkedText(size_t units) {
    const std::u16string pieces[] = {
        u"cafe\u0301 na\u0131\u0308ve ",
        u"Vie\u0302\u0323t Nam ",
        u"\u0928\u092E\u0938\u094D\u0924\u0947 ",
        u"plain words here ",
    };
    std::u16string text;
    text.reserve(units + 64);
    for (size_t i = 0; text.size() < units; ++i)
        text += pieces[i % std::size(pieces)];
    text.resize(units);
    return text;
}

QVStringRef Make(const std::u16string& text) {
    QVStringRef string = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithChars(text.data(), text.size(), string));
    return string;
}

void BM_IterateLines1MB(benchmark::State& state) {
    Foundation foundation;
    bool wide = state.range(0) != 0;
    std::u16string text = Lines(wide ? kMegabyte / 2 : kMegabyte, wide);
    QVStringRef string = Make(text);
    size_t lines = 0;
    for (auto _ : state) {
        std::unique_ptr<QVTextChunkIterator> iterator(
            QVTextChunkIteratorCreate(string, nullptr, kQVTextChunkLine, kQVLineEndString,
                                      kQVCommaString, kQVStringCompareExact));
        if (!iterator) {
            state.SkipWithError("no iterator");
            break;
        }
        lines = 0;
        while (iterator->Next())
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
    state.SetLabel(wide ? "UTF-16" : "native");
    QVValueRelease(string);
}
BENCHMARK(BM_IterateLines1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A range of 100 characters that starts at the given fraction (in percent) of the text.
void BM_MapCharRange1MB(benchmark::State& state) {
    Foundation foundation;
    std::u16string text = MarkedText(kMegabyte / 2);
    QVStringRef string = Make(text);
    QVRange all;
    ZQ_BENCH_CHECK(QVStringUnmapGraphemeIndices(string, QVRange{0, UINT32_MAX}, all));
    uint32_t start = uint32_t(uint64_t(all.length) * uint64_t(state.range(0)) / 100);
    for (auto _ : state) {
        QVRange units;
        ZQ_BENCH_CHECK(QVStringMapGraphemeIndices(string, QVRange{start, 100}, units));
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte) * state.range(0) /
                            100);
    QVValueRelease(string);
}
BENCHMARK(BM_MapCharRange1MB)->Arg(1)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_UnmapCharRange1MB(benchmark::State& state) {
    Foundation foundation;
    std::u16string text = MarkedText(kMegabyte / 2);
    QVStringRef string = Make(text);
    uint32_t start = uint32_t(text.size() * size_t(state.range(0)) / 100);
    for (auto _ : state) {
        QVRange chars;
        ZQ_BENCH_CHECK(QVStringUnmapGraphemeIndices(string, QVRange{start, 300}, chars));
        benchmark::DoNotOptimize(chars);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte) * state.range(0) /
                            100);
    QVValueRelease(string);
}
BENCHMARK(BM_UnmapCharRange1MB)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
