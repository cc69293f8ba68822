// Chunks of a field's text through its chunk rows: the textStyle of each of 10,000 lines set
// one by one, and char i with its textFont read near the start, the middle and the end of a
// megabyte of text (a range is found from the paragraph found last, not from the first).
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "bench/bench_check.h"
#include "engine/objects/property_access.h"
#include "engine/script/exec_context.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;
constexpr int kLines = 10000;
constexpr uint32_t kTextStyle = 661;
constexpr uint32_t kTextFont = 298;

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

// 10,000 lines of words making a megabyte; every line as wide as the others.
std::string Text(int32_t& r_width) {
    std::string text;
    r_width = int32_t(kMegabyte / kLines);
    for (int line = 0; line < kLines; ++line) {
        std::string one;
        while (one.size() < size_t(r_width))
            one += "word ";
        one.resize(size_t(r_width));
        if (line != 0) text += '\n';
        text += one;
    }
    return text;
}

void Fill(QVField& field, int32_t& r_width) {
    std::string text = Text(r_width);
    QVAutoStringRef string;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
    QVParagraph* ring = nullptr;
    ZQ_BENCH_CHECK(field.ParagraphsFromText(string, ring));
    field.SetParagraphs(ring);
}

const QVPropertyEntry* Row(QVField& field, uint32_t id, int32_t kind) {
    return QVPropertyTableFindEntry(field.GetPropertyTable(), id, false, false, kind);
}

void BM_SetTextStyleOfEachLine(benchmark::State& state) {
    Get();
    QVField field;
    int32_t width = 0;
    Fill(field, width);
    const QVPropertyEntry* row = Row(field, kTextStyle, kQVPropertyChunkText);
    ZQ_BENCH_CHECK(row != nullptr);
    QVExecContext context;
    int64_t lines = 0;
    for (auto _ : state) {
        for (int32_t line = 0; line < kLines; ++line) {
            auto start = uint32_t(line * (width + 1));
            QVChunkTarget target{&field, 0, start, start + uint32_t(width), 0, nullptr, nullptr};
            QVAutoStringRef style;
            ZQ_BENCH_CHECK(
                QVStringCreateWithCString(line % 2 == 0 ? "bold" : "italic", style.Out()));
            QVExecValue value;
            QVExecValueAdoptValueRef(value, QVValueRetain(style.Get()));
            QVPropertyStoreValue(context, *row, &target, value);
            if (context.HasError()) state.SkipWithError("set failed");
        }
        lines += kLines;
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_SetTextStyleOfEachLine)->Unit(benchmark::kMillisecond);

// Reads char i and its textFont for 1,000 characters from a place: 0 the start, 1 the middle
// and 2 the end of the text. The time is per chunk.
void BM_CharAndFontAt(benchmark::State& state) {
    Get();
    QVField field;
    int32_t width = 0;
    Fill(field, width);
    const QVPropertyEntry* font = Row(field, kTextFont, kQVPropertyChunkText);
    ZQ_BENCH_CHECK(font != nullptr);
    int32_t length = field.CountChars() - 1;
    int32_t from = state.range(0) == 0 ? 0 : state.range(0) == 1 ? length / 2 : length - 1000;
    QVExecContext context;
    int64_t chunks = 0;
    for (auto _ : state) {
        for (int32_t i = from; i < from + 1000; ++i) {
            QVAutoStringRef text;
            if (state.range(1) != 0 && !field.GetTextOfRange(0, i, i + 1, text.Out()))
                state.SkipWithError("no text");
            QVChunkTarget target{&field, 0, uint32_t(i), uint32_t(i + 1), 0, nullptr, nullptr};
            QVExecValue value = QVExecValueEmpty();
            QVPropertyFetchValue(context, *font, &target, value);
            QVExecValueRelease(value);
            if (context.HasError()) state.SkipWithError("read failed");
        }
        chunks += 1000;
    }
    state.SetItemsProcessed(chunks);
}
BENCHMARK(BM_CharAndFontAt)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
