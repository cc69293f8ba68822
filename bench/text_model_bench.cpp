// The field's text model: setting 1 MB of text as 10,000 paragraphs and as one, typing one
// character into a 100 KB paragraph, and saving and reading 1 MB of styled paragraphs at the
// 7000 and 8100 formats.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "engine/startup/engine.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

constexpr int kMegabyte = 1 << 20;

// Holds the texts and the styled paragraphs that the benchmarks share, so that making them stays
// out of the timed loops.
struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
        // 1,048,576 / 10,000 is 104, less one, so each short line has 103 characters. With one
        // more counted for each paragraph's end, 10,000 of them come to 1,040,000, close to the 1
        // MB used for the rate.
        std::string line(kMegabyte / 10000 - 1, 'a');
        ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(line.data(), line.size(), short_line.Out()));
        std::string whole(kMegabyte, 'a');
        ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(whole.data(), whole.size(), long_line.Out()));
        ZQ_BENCH_CHECK(QVStringCreateWithCString("x", typed.Out()));
        // 1 MB as 1,000 paragraphs of a thousand units, each with ten styled runs.
        std::string text(1000, 'b');
        QVAutoStringRef piece;
        ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), piece.Out()));
        // Integer division makes this 1,048 paragraphs.
        for (int i = 0; i < kMegabyte / 1000; ++i) {
            auto paragraph = new QVParagraph;
            QVRingListAppend(paragraph, styled);
            ZQ_BENCH_CHECK(paragraph->SetPlainText(piece));
            for (int run = 0; run < 10; ++run) {
                // Styles the first half of each hundred units: run 3 sets size 13 on units 300 to
                // 350. The gaps between keep the runs apart, so styled and unstyled stretches
                // alternate along the paragraph.
                ZQ_BENCH_CHECK(paragraph->SetRunPropertyOfRange(
                    run * 100, run * 100 + 50,
                    [&](QVBlock& block) { return block.SetTextSize(uint16_t(10 + run)); }));
            }
        }
    }
    // The paragraphs and strings must go while the engine and foundation are still up. The
    // members' own destructors run after this body, too late for that, hence the explicit resets.
    ~Fixture() {
        QVRingListDeleteAll(styled);
        short_line.Reset();
        long_line.Reset();
        typed.Reset();
        QVEngineClose();
        QVFinalize();
    }

    QVAutoStringRef short_line, long_line, typed;
    QVParagraph* styled = nullptr;
};

// Built on the first call and kept until the program exits; callers ask for it before their timed
// loops begin.
Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_TextSet10000Paragraphs(benchmark::State& state) {
    Fixture& fixture = Get();
    for (auto _ : state) {
        QVParagraph* ring = nullptr;
        for (int i = 0; i < 10000; ++i) {
            // Allocating the paragraphs and linking them into the ring is part of the measured
            // work, while freeing them falls in the pause below.
            auto paragraph = new QVParagraph;
            QVRingListAppend(paragraph, ring);
            if (!paragraph->SetPlainText(fixture.short_line)) state.SkipWithError("set failed");
        }
        state.PauseTiming();
        QVRingListDeleteAll(ring);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_TextSet10000Paragraphs)->Unit(benchmark::kMillisecond);

void BM_TextSetOneParagraph(benchmark::State& state) {
    Fixture& fixture = Get();
    for (auto _ : state) {
        // A local paragraph is destroyed at the end of each pass, so here the teardown is timed,
        // unlike in the benchmark above.
        QVParagraph paragraph;
        if (!paragraph.SetPlainText(fixture.long_line)) state.SkipWithError("set failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_TextSetOneParagraph)->Unit(benchmark::kMillisecond);

void BM_TextTypeIntoLongParagraph(benchmark::State& state) {
    Fixture& fixture = Get();
    QVParagraph paragraph;
    QVAutoStringRef text;
    std::string units(100 * 1024, 'a');
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(units.data(), units.size(), text.Out()));
    ZQ_BENCH_CHECK(paragraph.SetPlainText(text));
    for (auto _ : state) {
        // The cursor is set again on each pass, since the insertion and deletion of the previous
        // one may have moved it. Unit 51,200 is the middle of the 102,400, so half the text lies
        // after the insertion.
        paragraph.SetCursor(50 * 1024);
        if (!paragraph.InsertAtCursor(fixture.typed, QVRange{0, 1}))
            state.SkipWithError("insert failed");
        // Taking the typed character out again, untimed, keeps the paragraph at the same length
        // however many passes are run.
        state.PauseTiming();
        if (!paragraph.DeleteRange(50 * 1024, 50 * 1024 + 1, kQVDeleteModeNothing))
            state.SkipWithError("delete failed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextTypeIntoLongParagraph)->Unit(benchmark::kMicrosecond);

// Saves the ring's paragraphs one after another through a single write state, which starts afresh
// with each call. A failed save comes back as an empty string, which both callers test for. The
// bytes are copied before the writer is closed.
std::string SaveStyled(Fixture& fixture, uint32_t version) {
    QVIOHandle* out = QVIOCreateMemoryWriter();
    QVStackWriteState state;
    bool saved = QVRingListEach(fixture.styled, [&](QVParagraph* paragraph) {
        return paragraph->Save(out, version, state) == kQVIOStatusOk;
    });
    std::string bytes =
        saved ? std::string(static_cast<const char*>(out->GetBuffer()), size_t(out->GetLength()))
              : std::string();
    QVIOClose(out);
    return bytes;
}

void BM_TextSaveStyled(benchmark::State& state) {
    Fixture& fixture = Get();
    uint32_t version = uint32_t(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes = SaveStyled(fixture, version);
        if (bytes.empty()) state.SkipWithError("save failed");
        // Kept from the last pass because the rate needs the saved size, which depends on the
        // format, after the loop has ended.
        size = bytes.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_TextSaveStyled)->Arg(7000)->Arg(8100)->Unit(benchmark::kMillisecond);

void BM_TextLoadStyled(benchmark::State& state) {
    Fixture& fixture = Get();
    uint32_t version = uint32_t(state.range(0));
    // The input is saved once, outside the timing, and Load below must be given the same version
    // it was saved with.
    std::string bytes = SaveStyled(fixture, version);
    ZQ_BENCH_CHECK(!bytes.empty());
    for (auto _ : state) {
        QVIOHandle* in = QVIOCreateMemoryReader(bytes.data(), bytes.size());
        // One read state serves all the paragraphs of a pass, as one write state did when they
        // were saved.
        QVStackReadState read;
        QVParagraph* ring = nullptr;
        uint8_t tag = 0;
        // A tag byte stands ahead of each paragraph and is consumed here, before Load, which
        // learns of it through the comparison with 26. The loop ends when no further byte can be
        // read.
        while (QVIOReadUInt8(tag, in) == kQVIOStatusOk) {
            auto paragraph = new QVParagraph;
            // Linking the paragraph in before loading it means that one whose load fails is still
            // freed with the ring.
            QVRingListAppend(paragraph, ring);
            if (paragraph->Load(in, version, tag == 26, read) != kQVIOStatusOk) {
                state.SkipWithError("load failed");
                break;
            }
        }
        QVIOClose(in);
        state.PauseTiming();
        QVRingListDeleteAll(ring);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_TextLoadStyled)->Arg(7000)->Arg(8100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
