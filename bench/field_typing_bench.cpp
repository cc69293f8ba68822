// Typing into a field of 10,000 paragraphs one key at a time: each key extends the one typing
// undo record and relays out once.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/objects/selection.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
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

void BM_TypeKeys(benchmark::State& state) {
    Get();
    const int keys = int(state.range(0));
    std::string text;
    for (int line = 0; line < 10000; ++line)
        text += "line " + std::to_string(line) + "\n";
    QVAutoStringRef lines;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), lines.Out()));
    QVAutoStringRef key;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("k", key.Out()));
    QVField field;
    field.SetRect(QVRectangle{0, 0, 400, 300});
    (void)field.Open();
    for (auto _ : state) {
        state.PauseTiming();
        QVParagraph* ring = nullptr;
        ZQ_BENCH_CHECK(field.ParagraphsFromText(lines, ring));
        field.SetParagraphs(ring);
        // In the middle of the text, so that every key walks to its paragraph.
        field.SelectRange(int32_t(text.size() / 2), int32_t(text.size() / 2));
        QVUndoListClear();
        state.ResumeTiming();
        for (int i = 0; i < keys; ++i)
            field.TypeText(key);
        state.PauseTiming();
        QVUndoRecord* record = QVUndoListLastRecord(gQVUndoList);
        if (record == nullptr || record->length != keys) state.SkipWithError("not one record");
        state.ResumeTiming();
    }
    field.Close();
    QVUndoListClear();
    state.SetItemsProcessed(int64_t(state.iterations()) * keys);
}
BENCHMARK(BM_TypeKeys)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
