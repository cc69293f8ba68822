// A field with a megabyte of text: setting it as 10,000 lines and as one line, a replacement in
// each of 10,000 lines, sorting 100,000 lines with their styles, and writing and reading its
// record at 7000 and 8100.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/exec/sort.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "engine/script/exec_context.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;

// The lines of a megabyte of text, each line's words differing from the next.
std::string Text(int lines) {
    std::string text;
    text.reserve(kMegabyte + size_t(lines));
    size_t width = lines > 1 ? kMegabyte / size_t(lines) : kMegabyte;
    for (int line = 0; line < lines; ++line) {
        std::string one = std::to_string((line * 7919) % lines) + " ";
        while (one.size() < width)
            one += "word ";
        one.resize(width);
        if (line != 0) text += '\n';
        text += one;
    }
    return text;
}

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

QVAutoStringRef Native(const std::string& text) {
    QVAutoStringRef string;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
    return string;
}

void BM_SetText(benchmark::State& state) {
    Get();
    QVAutoStringRef text = Native(Text(int(state.range(0))));
    QVField field;
    for (auto _ : state) {
        QVParagraph* ring = nullptr;
        if (!field.ParagraphsFromText(text, ring)) state.SkipWithError("no paragraphs");
        field.SetParagraphs(ring);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}
BENCHMARK(BM_SetText)->Arg(10000)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SortLines(benchmark::State& state) {
    Get();
    QVAutoStringRef text = Native(Text(100000));
    QVField field;
    QVExecContext context;
    for (auto _ : state) {
        state.PauseTiming();
        QVParagraph* ring = nullptr;
        if (!field.ParagraphsFromText(text, ring)) state.SkipWithError("no paragraphs");
        field.SetParagraphs(ring);
        state.ResumeTiming();
        if (!field.SortLines(context, 0, 61, kQVSortAscending, kQVSortTypeText, nullptr))
            state.SkipWithError("sort failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_SortLines)->Unit(benchmark::kMillisecond);

// A put into each line in turn, as "put x before line i" does once the chunk is marked: the
// replacement finds its paragraph from the offset.
void BM_ReplaceInEachLine(benchmark::State& state) {
    Get();
    constexpr int kLines = 10000;
    QVAutoStringRef text = Native(Text(kLines));
    QVAutoStringRef piece = Native("x");
    QVField field;
    int32_t width = int32_t(kMegabyte / kLines) + 1;
    for (auto _ : state) {
        state.PauseTiming();
        QVParagraph* ring = nullptr;
        if (!field.ParagraphsFromText(text, ring)) state.SkipWithError("no paragraphs");
        field.SetParagraphs(ring);
        state.ResumeTiming();
        // Each line has grown by one before the next one's start.
        for (int32_t line = 0; line < kLines; ++line) {
            int32_t at = line * (width + 1);
            if (!field.ReplaceText(0, at, at, piece, kQVDeleteModeStyledBlock))
                state.SkipWithError("replace failed");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_ReplaceInEachLine)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoad(benchmark::State& state) {
    Get();
    uint32_t version = uint32_t(state.range(0));
    QVAutoStringRef text = Native(Text(10000));
    QVField field;
    QVParagraph* ring = nullptr;
    ZQ_BENCH_CHECK(field.ParagraphsFromText(text, ring));
    field.SetParagraphs(ring);
    for (auto _ : state) {
        QVIOHandle* out = QVIOCreateMemoryWriter();
        QVStackWriteState write;
        if (out == nullptr || field.Save(out, 0, false, version, write) != kQVIOStatusOk)
            state.SkipWithError("save failed");
        if (out == nullptr) break;
        // The record after its tag, as the registry reads it.
        QVIOHandle* in = QVIOCreateMemoryReader(static_cast<const uint8_t*>(out->GetBuffer()) + 1,
                                                out->GetLength() - 1);
        QVField read;
        QVStackReadState read_state;
        if (in == nullptr || read.Load(in, version, read_state) != kQVIOStatusOk)
            state.SkipWithError("load failed");
        if (in != nullptr) QVIOClose(in);
        QVIOClose(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}
BENCHMARK(BM_SaveAndLoad)->Arg(7000)->Arg(8100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
