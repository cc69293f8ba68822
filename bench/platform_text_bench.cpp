// Linux's platform text: the first font request (loading fontconfig, FreeType and HarfBuzz, reading
// fontconfig's configuration and opening the face) against a later one, and measuring a
// megabyte of text cut into chunks as the font records cut it (at spaces, at most 63 units)
// through the platform measure alone (every chunk a cache miss) and through the measurement
// cache once it knows them (every chunk a hit), beside the whole text measured at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_check.h"
#include "engine/platform/font_list.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/system/system.h"
#include "graphics/font.h"
#include "graphics/library.h"
#include "graphics/posix/font_face.h"

namespace {

struct Fonts {
    Fonts() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVSInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
        QVFontListInit(list);
    }
    QVFontList list;
};

Fonts& Shared() {
    static Fonts fonts;
    return fonts;
}

QVGFont GraphicsFont(const QVPlatformFont* font) {
    return QVGFont{font->handle, font->serial,  font->size,    0,
                   font->ascent, font->descent, font->leading, false};
}

// A megabyte of UTF-16 text, words of a vocabulary of 4000 of 1 to 12 letters (a fixed
// pseudo-random sequence; the measurement cache holds every chunk of them), and the chunks the
// font records cut it into: {first unit, count}.
struct Text {
    std::u16string units;
    std::vector<std::pair<uint32_t, uint32_t>> chunks;
};

const Text& Megabyte() {
    static Text text = [] {
        Text made;
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245 + 12345;
            return (seed >> 16) & 0x7FFF;
        };
        std::vector<std::u16string> words(4000);
        for (std::u16string& word : words) {
            uint32_t length = 1 + next() % 12;
            for (uint32_t i = 0; i < length; ++i)
                word += char16_t(u'a' + next() % 26);
        }
        while (made.units.size() * 2 < (1u << 20)) {
            made.units += words[next() % words.size()];
            made.units += u' ';
        }
        uint32_t start = 0;
        for (uint32_t at = 1; at <= made.units.size(); ++at)
            if (at == made.units.size() || made.units[at] == u' ' || at - start == 63) {
                made.chunks.emplace_back(start, at - start);
                start = at;
            }
        return made;
    }();
    return text;
}

// Runs first: the process's first font request loads the three libraries.
void BM_FirstFontRequest(benchmark::State& state) {
    Fonts& fonts = Shared();
    for (auto _ : state) {
        bool loaded = QVGFontLibrariesAreLoaded();
        QVPlatformFont* font = QVFontListFind(fonts.list, QVNAME("DejaVu Sans"), 12, 0x55, false);
        ZQ_BENCH_CHECK(!loaded && font != nullptr && font->handle != nullptr);
    }
}
BENCHMARK(BM_FirstFontRequest)->Iterations(1)->Unit(benchmark::kMillisecond);

// A font of a size not asked for before: matching and opening the face only.
void BM_LaterFontRequest(benchmark::State& state) {
    Fonts& fonts = Shared();
    uint16_t size = 100;
    for (auto _ : state) {
        QVPlatformFont* font =
            QVFontListFind(fonts.list, QVNAME("DejaVu Sans"), size++, 0x55, false);
        ZQ_BENCH_CHECK(font != nullptr && font->handle != nullptr);
    }
    QVFontListClear(fonts.list);
}
BENCHMARK(BM_LaterFontRequest)->Unit(benchmark::kMicrosecond);

QVGFont MeasuredFont() {
    Fonts& fonts = Shared();
    QVPlatformFont* font = QVFontListFind(fonts.list, QVNAME("DejaVu Sans"), 12, 0x55, false);
    ZQ_BENCH_CHECK(font != nullptr && font->handle != nullptr);
    return GraphicsFont(font);
}

// Every chunk shaped: what a cache miss costs.
void BM_MeasureMegabyteChunksMissing(benchmark::State& state) {
    QVGFont font = MeasuredFont();
    const Text& text = Megabyte();
    for (auto _ : state) {
        float width = 0;
        for (const auto& [start, count] : text.chunks)
            width += QVGMeasureTextUncached(text.units.data() + start, count * 2, font);
        benchmark::DoNotOptimize(width);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.units.size() * 2));
}
BENCHMARK(BM_MeasureMegabyteChunksMissing)->Unit(benchmark::kMillisecond);

// Through the measurement cache after a first pass: every chunk a hit.
void BM_MeasureMegabyteChunksHitting(benchmark::State& state) {
    QVGFont font = MeasuredFont();
    const Text& text = Megabyte();
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    auto measure = [&] {
        float width = 0;
        for (const auto& [start, count] : text.chunks)
            width += QVGMeasureText(nullptr, text.units.data() + start, count * 2, font, identity);
        return width;
    };
    benchmark::DoNotOptimize(measure());
    for (auto _ : state)
        benchmark::DoNotOptimize(measure());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.units.size() * 2));
}
BENCHMARK(BM_MeasureMegabyteChunksHitting)->Unit(benchmark::kMillisecond);

// The whole megabyte shaped at once (too long for the cache).
void BM_MeasureMegabyteWhole(benchmark::State& state) {
    QVGFont font = MeasuredFont();
    const Text& text = Megabyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QVGMeasureTextUncached(text.units.data(), uint32_t(text.units.size() * 2), font));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.units.size() * 2));
}
BENCHMARK(BM_MeasureMegabyteWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
