// A button's menu of 500 lines with cascades: parsing the text alone, building the stacks of
// item buttons, and moving the menu history across it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/controls/button.h"
#include "engine/controls/menu_text.h"
#include "engine/objects/deletion_pool.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

// Three benchmarks share one engine session and one generated menu text, both made on the first
// call of Get and kept until the process ends. The parse benchmark feeds the text to a builder
// that only adds up numbers. The other two hand it to a button, one building and freeing the menu
// in each iteration, the other moving the history through it. The reported items are menu lines in
// the first two and history moves in the third.
constexpr int kLines = 500;

// Every fifth line opens a cascade of four items, some with marks and accelerators.
std::string MenuText() {
    std::string text;
    for (int line = 0; line < kLines; ++line) {
        if (line % 5 != 0) text += '\t';
        if (line % 7 == 0) text += "!c";
        text += "Item &" + std::to_string(line);
        if (line % 11 == 0) text += "/^" + std::string(1, char('a' + line % 26));
        text += '\n';
    }
    return text;
}

struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
        std::string lines = MenuText();
        ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(lines.data(), lines.size(), text.Out()));
    }
    ~Fixture() {
        // Released by hand, because the member's own destructor would run only after QVFinalize.
        text.Reset();
        QVEngineClose();
        QVFinalize();
    }
    QVAutoStringRef text;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

class Counter : public QVMenuBuilder {
public:
    bool AddItem(const QVMenuItem& item) override {
        // An item of depth 0 adds 1 and one of depth 1 adds 2, so the sum depends on the nesting
        // as well as on the number of items.
        count += item.depth + 1;
        return true;
    }
    void End(bool) override {}
    uint32_t count = 0;
};

void BM_MenuTextParse(benchmark::State& state) {
    Fixture& fixture = Get();
    for (auto _ : state) {
        Counter counter;
        if (!QVMenuParse(fixture.text, counter, kQVMenuModePulldown))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(counter.count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_MenuTextParse)->Unit(benchmark::kMicrosecond);

void BM_MenuBuild(benchmark::State& state) {
    Fixture& fixture = Get();
    QVButton button;
    button.SetStyle(kQVButtonStyleMenu);
    button.SetMenuMode(kQVMenuModePulldown);
    button.SetMenuText(fixture.text);
    for (auto _ : state) {
        if (!button.EnsureMenu(true)) state.SkipWithError("build failed");
        // Freeing the menu and draining the deletion pool stay off the clock, and the next
        // iteration has to build the menu again.
        state.PauseTiming();
        button.FreeMenu(true);
        QVDeletionPoolDrain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_MenuBuild)->Unit(benchmark::kMillisecond);

void BM_MenuHistoryAcross(benchmark::State& state) {
    Fixture& fixture = Get();
    QVButton button;
    button.SetStyle(kQVButtonStyleMenu);
    button.SetMenuText(fixture.text);
    // A pulldown walks the items down to the one asked for; every tenth of them here.
    button.SetMenuMode(kQVMenuModePulldown);
    button.SetStateFlags(true, kQVObjectStateNoMessages);
    for (auto _ : state) {
        // The step is 50, so the numbers run 1, 51, up to 451: ten moves, the factor used for the
        // item count below.
        for (uint32_t number = 1; number <= kLines; number += kLines / 10)
            if (!button.SetMenuHistory(number)) state.SkipWithError("history failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10);
}
BENCHMARK(BM_MenuHistoryAcross)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
