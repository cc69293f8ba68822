// A thousand buttons of each style drawn into a 1920 x 1080 context, in each look.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_check.h"
#include "engine/controls/button.h"
#include "engine/controls/menu_text.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"

namespace {

// Times drawing alone: each run builds its buttons first, then draws them all into one context on
// every pass. The three benchmark arguments choose style, menu mode and look. The engine is opened
// on first use and shared by the runs, as is the global look, which each run sets and puts back.
constexpr int kButtons = 1000;

struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~Fixture() {
        // Closes in the reverse order of the constructor.
        QVEngineClose();
        QVFinalize();
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

// The style (or a menu mode with the menu style) and the look of a run.
void BM_DrawButtons(benchmark::State& state) {
    Get();
    auto style = uint32_t(state.range(0));
    auto mode = uint8_t(state.range(1));
    uint32_t saved_look = gQVLookAndFeel;
    gQVLookAndFeel = uint32_t(state.range(2));
    std::vector<std::unique_ptr<QVButton>> buttons;
    QVAutoStringRef lines;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("One\nTwo\nThree", lines.Out()));
    for (int i = 0; i < kButtons; ++i) {
        auto button = std::make_unique<QVButton>();
        button->SetStyle(style);
        // Mode 0 marks the styles without a menu, which get neither mode nor text.
        if (mode != 0) {
            button->SetMenuMode(mode);
            button->SetMenuText(lines);
        }
        // Twenty per row, so nothing overlaps or is clipped: button 999 has column 19 and row 49,
        // starts at 1824, 1029 and ends at 1914, 1049.
        button->SetRect({int16_t((i % 20) * 96), int16_t((i / 20) * 21), 90, 20});
        // Even buttons are hilited, so each pass draws both states equally.
        button->SetStateFlags(i % 2 == 0, kQVButtonStateHilited);
        buttons.push_back(std::move(button));
    }
    QVContext context(1920, 1080, true);
    for (auto _ : state)
        for (auto& button : buttons)
            button->Draw(context, {0, 0, 1920, 1080}, false, false);
    state.SetItemsProcessed(int64_t(state.iterations()) * kButtons);
    gQVLookAndFeel = saved_look;
}
// The first product gives 6 x 1 x 3 = 18 runs, the second 1 x 4 x 3 = 12.
BENCHMARK(BM_DrawButtons)
    ->ArgNames({"style", "mode", "look"})
    ->ArgsProduct({{kQVButtonStyleStandard, kQVButtonStyleRoundRect, kQVButtonStyleCheckBox,
                    kQVButtonStyleRadioButton, kQVButtonStyleOval, kQVButtonStyleRectangle},
                   {0},
                   {2, 4, 5}})
    ->ArgsProduct({{kQVButtonStyleMenu},
                   {kQVMenuModeTabbed, kQVMenuModePulldown, kQVMenuModeOption, kQVMenuModeCascade},
                   {2, 4, 5}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
