// Laying out a paragraph of 10,000 words in DejaVu Sans at three widths, and again after one
// character is typed into it (only the runs the typing touched are measured again); typing into
// one paragraph of a field of 10,000 (that paragraph laid out again, the field's extents taken
// again), drawing a field scrolled to the end of 100,000 paragraphs, and the page heights of a
// field of 1,000 pages.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/bench_check.h"
#include "engine/images/context.h"
#include "engine/objects/text_style.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "graphics/cache_table.h"
#include "graphics/library.h"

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
    // What the measure cache gained: the pieces measured afresh (misses), the first layout's
    // included; every other measure of the run hit it.
    QVGCacheTableRef cache = QVGGetMeasureCache();
    const uint32_t entries = cache != nullptr ? QVGCacheTableGetEntryCount(cache) : 0;
    Wrapped wrapped(int32_t(state.range(0)));
    for (auto _ : state) {
        bool failed = false;
        wrapped.paragraph.Layout(true, false, failed);
        if (failed) state.SkipWithError("layout failed");
    }
    state.counters["lines"] = double(wrapped.paragraph.CountLines());
    if (cache != nullptr)
        state.counters["cache_misses"] = double(QVGCacheTableGetEntryCount(cache) - entries);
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

// An open field 300 by 100 in DejaVu Sans holding the paragraphs "paragraph N", one line each.
struct OpenField {
    explicit OpenField(int32_t paragraphs) {
        field.SetFlags(false, kQVObjectFlagShowBorder);
        ZQ_BENCH_CHECK(field.SetTextAttributes(QVNAME("DejaVu Sans"), 12, kQVTextStylePlain));
        field.SetRect(QVRectangle{0, 0, 300, 100});
        field.Open();
        std::string text;
        for (int32_t i = 0; i < paragraphs; ++i)
            text += "paragraph " + std::to_string(i) + (i + 1 < paragraphs ? "\n" : "");
        QVAutoStringRef string;
        ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
        QVParagraph* ring = nullptr;
        ZQ_BENCH_CHECK(field.ParagraphsFromText(string, ring));
        field.SetParagraphs(ring);
    }
    ~OpenField() { field.Close(); }
    QVField field;
};

void BM_TypeIntoLongField(benchmark::State& state) {
    Get();
    OpenField open(10000);
    QVParagraph* paragraph = open.field.GetParagraphs();
    for (int i = 0; i < 5000; ++i)
        paragraph = paragraph->Next();
    QVAutoStringRef typed;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars("x", 1, typed.Out()));
    for (auto _ : state) {
        paragraph->SetCursor(paragraph->GetLength() / 2);
        if (!paragraph->InsertAtCursor(typed, QVRange{0, 1})) state.SkipWithError("typing failed");
        open.field.ComputeExtents(false);
    }
    state.counters["paragraphs"] = 10000;
}
BENCHMARK(BM_TypeIntoLongField)->Unit(benchmark::kMillisecond);

// Argument 1 forgets where the last pass started before each drawing, as a pass that walked
// from the first paragraph would.
void BM_DrawAtTheEnd(benchmark::State& state) {
    Get();
    OpenField open(100000);
    (void)open.field.ScrollVertically(1 << 30, false);
    ZQ_BENCH_CHECK(open.field.GetVScroll() > 0);
    QVContext context(nullptr);
    const QVRectangle all = open.field.GetRect();
    const bool forget = state.range(0) != 0;
    for (auto _ : state) {
        if (forget) open.field.ForgetParagraphTops();
        open.field.DrawContent(context, all);
    }
    state.counters["vScroll"] = open.field.GetVScroll();
}
BENCHMARK(BM_DrawAtTheEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PageHeights(benchmark::State& state) {
    Get();
    // Six lines of 16 pixels fill a page of the field's 96: 1,000 pages.
    OpenField open(6000);
    std::vector<int32_t> heights;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (auto _ : state)
        open.field.Paginate(heights, ranges);
    state.counters["pages"] = double(heights.size());
}
BENCHMARK(BM_PageHeights)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
