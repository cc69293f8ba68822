// The HTML and RTF forms of styled text: writing and reading 1 MB of text with a style per
// word, so that a reader's pending text or a writer's output that grew by fixed steps (and
// went quadratic) shows.
#include <benchmark/benchmark.h>

#include <climits>
#include <string>

#include "bench/bench_check.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
#include "engine/text/field_html.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/foundation.h"

namespace {

constexpr int kMegabyte = 1 << 20;
constexpr int kWordsPerParagraph = 200;
// The trailing space is part of the word, and sizeof also counts the terminator, hence the "- 1"
// wherever the length of 5 is needed.
constexpr char kWord[] = "word ";

// Builds the styled text once, then exports it as HTML and RTF to serve as input for the two
// reading benchmarks. 1,048,576 / 5 gives 209,715 words, so there are 1,049 paragraphs, the last
// with 115 words.
struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
        field = new QVField;
        // 1 MB of five-letter words, each its own run: bold, italic, a size or plain in turn.
        int words = kMegabyte / int(sizeof kWord - 1);
        for (int i = 0; i < words; ++i) {
            // The test holds at i = 0, so a paragraph exists before ring->Prev() is first used
            // below.
            if (i % kWordsPerParagraph == 0) ZQ_BENCH_CHECK(field->AppendParagraph(ring, nullptr));
            // A new set for each word keeps the previous word's attributes from carrying over; the
            // default case relies on this to leave its word plain.
            QVCharacterAttributeSet style;
            switch (i % 4) {
                case 0:
                    style.present = kQVCharacterAttributeTextStyle;
                    style.text_style = 0x57;
                    break;
                case 1:
                    style.present = kQVCharacterAttributeTextStyle;
                    style.text_style = 0x155;
                    break;
                case 2:
                    style.present = kQVCharacterAttributeTextSize;
                    // Sizes run from 10 to 16: word 2 gets 12, word 6 gets 16 and word 10 gets 13.
                    style.text_size = uint16_t(10 + i % 7);
                    break;
                default:
                    break;
            }
            // The paragraphs form a ring, so the one before the head is the last, to which the
            // word is added.
            ZQ_BENCH_CHECK(field->AppendRun(*ring->Prev(), style, kWord, sizeof kWord - 1, false));
        }
        // INT32_MAX as the end takes in the whole text without working out its length.
        ZQ_BENCH_CHECK(field->ExportHtmlOf(ring, 0, INT32_MAX, false, html.Out()));
        ZQ_BENCH_CHECK(field->ExportRtfOf(ring, 0, INT32_MAX, rtf.Out()));
    }
    // Members are destroyed after this body has run, which would be after QVFinalize, so the refs
    // are reset by hand while the foundation is still up.
    ~Fixture() {
        QVRingListDeleteAll(ring);
        html.Reset();
        rtf.Reset();
        delete field;
        QVEngineClose();
        QVFinalize();
    }

    QVField* field = nullptr;
    QVParagraph* ring = nullptr;
    QVAutoDataRef html;
    QVAutoStringRef rtf;
};

// The fixture is built on the first call and shared by the benchmarks until the program exits.
// They call this ahead of their loops, so building it isn't timed, and they must leave its text
// unchanged for one another.
Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_HtmlTextGet(benchmark::State& state) {
    Fixture& fixture = Get();
    for (auto _ : state) {
        QVAutoDataRef html;
        if (!fixture.field->ExportHtmlOf(fixture.ring, 0, INT32_MAX, false, html.Out()))
            state.SkipWithError("export failed");
    }
    // Bytes are counted as the 1 MB of plain text, not as the larger HTML with its markup, so the
    // rates of the four benchmarks can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_HtmlTextGet)->Unit(benchmark::kMillisecond);

void BM_HtmlTextSet(benchmark::State& state) {
    Fixture& fixture = Get();
    for (auto _ : state) {
        // The paragraphs are read into a ring local to the pass, which leaves the fixture's own
        // ring as it was.
        QVParagraph* ring = nullptr;
        if (!QVHtmlReadParagraphs(*fixture.field, QVDataGetBytePtr(fixture.html),
                                  QVDataGetLength(fixture.html), false, true, ring))
            state.SkipWithError("import failed");
        // Freeing the paragraphs is kept out of the time, which then covers parsing and building
        // them.
        state.PauseTiming();
        QVRingListDeleteAll(ring);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_HtmlTextSet)->Unit(benchmark::kMillisecond);

void BM_RtfTextGet(benchmark::State& state) {
    Fixture& fixture = Get();
    for (auto _ : state) {
        QVAutoStringRef rtf;
        if (!fixture.field->ExportRtfOf(fixture.ring, 0, INT32_MAX, rtf.Out()))
            state.SkipWithError("export failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_RtfTextGet)->Unit(benchmark::kMillisecond);

void BM_RtfTextSet(benchmark::State& state) {
    Fixture& fixture = Get();
    for (auto _ : state) {
        QVParagraph* ring = nullptr;
        if (!fixture.field->ParagraphsFromRTF(fixture.rtf, ring))
            state.SkipWithError("import failed");
        state.PauseTiming();
        QVRingListDeleteAll(ring);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_RtfTextSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
