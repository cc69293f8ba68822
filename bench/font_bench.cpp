// Text measured through the font records' chunks: cutting 1 MB of text into chunks, and
// measuring it with the measurement cache warm (every chunk a hit) and cold (a new transform
// each time, so every chunk misses). The measuring cases need a platform font system; where
// text measures 0 they report an error instead of timing nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/objects/font.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVFinalize();
    }
};

// 1 MB of UTF-16: prose with a path now and then, so that spaces, slashes and long runs all
// cut chunks.
QVAutoStringRef MegabyteOfText() {
    const std::u16string pieces[] = {
        u"The quick brown fox jumps over the lazy dog. ",
        u"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf ",
        u"Antidisestablishmentarianism-and-floccinaucinihilipilification-run-on-without-a-space ",
    };
    std::u16string text;
    for (size_t i = 0; text.size() < 512 * 1024; ++i)
        text += pieces[i % 3];
    text.resize(512 * 1024);
    QVAutoStringRef string;
    ZQ_BENCH_CHECK(QVStringCreateWithChars(text.data(), text.size(), string.Out()));
    return string;
}

class Counter final : public QVTextChunkVisitor {
public:
    bool Visit(const char16_t*, QVRange) override {
        ++chunks;
        return true;
    }
    uint64_t chunks = 0;
};

void BM_CutMegabyteIntoChunks(benchmark::State& state) {
    OpenEngine engine;
    QVAutoStringRef text = MegabyteOfText();
    uint32_t length = QVStringGetLength(text);
    uint64_t chunks = 0;
    for (auto _ : state) {
        Counter counter;
        ZQ_BENCH_CHECK(QVFontForEachTextChunk(text, QVRange{0, length}, false, counter));
        chunks = counter.chunks;
        benchmark::DoNotOptimize(chunks);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length * 2);
    state.counters["chunks"] = double(chunks);
}
BENCHMARK(BM_CutMegabyteIntoChunks)->Unit(benchmark::kMillisecond);

// The font record of DejaVu Sans Mono at 12 points, or none where text measures 0.
QVFont* MeasuringFont() {
    QVAutoStringRef face;
    QVAutoNameRef name;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("DejaVu Sans Mono", face.Out()));
    ZQ_BENCH_CHECK(QVNameCreate(face, name.Out()));
    QVFont* font = nullptr;
    ZQ_BENCH_CHECK(QVFontCreate(name, 0, 12, font));
    if (QVFontMeasureTextFloat(font, QVSTR("m"), QVGAffineTransformMakeIdentity()) > 0) return font;
    QVFontRelease(font);
    return nullptr;
}

void MeasureMegabyte(benchmark::State& state, bool new_transform_each_time) {
    OpenEngine engine;
    QVFont* font = MeasuringFont();
    if (font == nullptr) {
        state.SkipWithError("text measures 0 without a platform font system");
        return;
    }
    QVAutoStringRef text = MegabyteOfText();
    QVGAffineTransform transform = QVGAffineTransformMakeIdentity();
    benchmark::DoNotOptimize(QVFontMeasureTextFloat(font, text, transform));
    uint64_t counter = 0;
    for (auto _ : state) {
        // Only the linear part keys the cache; a scale this close to 1 measures alike.
        if (new_transform_each_time) transform.a = 1 + float(++counter) * 1e-6f;
        benchmark::DoNotOptimize(QVFontMeasureTextFloat(font, text, transform));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QVStringGetLength(text) * 2);
    QVFontRelease(font);
}

void BM_MeasureMegabyteCacheHits(benchmark::State& state) {
    MeasureMegabyte(state, false);
}
BENCHMARK(BM_MeasureMegabyteCacheHits)->Unit(benchmark::kMillisecond);

void BM_MeasureMegabyteCacheMisses(benchmark::State& state) {
    MeasureMegabyte(state, true);
}
BENCHMARK(BM_MeasureMegabyteCacheMisses)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
