// Laying out a paragraph of 10,000 words in DejaVu Sans at three widths, and again after one
// character is typed into it (only the runs the typing touched are measured again).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/objects/text_style.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~Fixture() {
        QVEngineClose();
        QVFinalize();
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

// A field of the width with an open paragraph of 10,000 words of one to nine letters.
struct Wrapped {
    explicit Wrapped(int32_t width) {
        field.SetFlags(false, kQVObjectFlagShowBorder);
        ZQ_BENCH_CHECK(field.SetTextAttributes(QVNAME("DejaVu Sans"), 12, kQVTextStylePlain));
        ZQ_BENCH_CHECK(field.EnsureFont(false));
        QVRectangle rect = field.GetRect();
        rect.width = uint16_t(width + field.GetLeftMargin() + field.GetRightMargin());
        field.SetRect(rect);
        std::string words;
        for (int word = 0; word < 10000; ++word)
            words += std::string(size_t(1 + (word * 7) % 9), char('a' + word % 26)) + " ";
        QVAutoStringRef text;
        ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(words.data(), words.size(), text.Out()));
        paragraph.SetParent(&field);
        ZQ_BENCH_CHECK(paragraph.SetText(text));
        ZQ_BENCH_CHECK(paragraph.ResetBlocks());
        ZQ_BENCH_CHECK(paragraph.Open(field.GetFont()));
    }
    ~Wrapped() {
        paragraph.Close();
        paragraph.SetParent(nullptr);
        field.ReleaseFont();
    }
    QVField field;
    QVParagraph paragraph;
};

void BM_Wrap(benchmark::State& state) {
    Get();
    Wrapped wrapped(int32_t(state.range(0)));
    for (auto _ : state) {
        bool failed = false;
        wrapped.paragraph.Layout(true, false, failed);
        if (failed) state.SkipWithError("layout failed");
    }
    state.counters["lines"] = double(wrapped.paragraph.CountLines());
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_Wrap)->Arg(100)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TypeAndRelayout(benchmark::State& state) {
    Get();
    Wrapped wrapped(400);
    bool failed = false;
    wrapped.paragraph.Layout(true, false, failed);
    ZQ_BENCH_CHECK(!failed);
    QVAutoStringRef typed;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars("x", 1, typed.Out()));
    for (auto _ : state) {
        wrapped.paragraph.SetCursor(wrapped.paragraph.GetLength() / 2);
        if (!wrapped.paragraph.InsertAtCursor(typed, QVRange{0, 1}))
            state.SkipWithError("typing failed");
        wrapped.paragraph.Layout(false, false, failed);
        if (failed) state.SkipWithError("layout failed");
    }
}
BENCHMARK(BM_TypeAndRelayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
