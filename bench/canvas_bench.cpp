// Canvas values: reading SVG path data into a path value, in bytes of data a second, from a
// generated text of about 1 MB (every command, absolute and relative, with packed numbers).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench/bench_check.h"
#include "engine/canvas/canvas.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

// Generates the path text once, wraps it in a string value, and in each iteration builds a path
// value from it and releases it, so the time covers both. The struct starts the foundation,
// graphics and canvas layers in that order and ends them in reverse. The benchmark declares it
// first and releases the string before it goes out of scope.
struct Canvas {
    Canvas() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
        ZQ_BENCH_CHECK(QVCanvasModuleInitialize());
    }
    ~Canvas() {
        QVCanvasModuleFinalize();
        QVGFinalize();
        QVFinalize();
    }
};

std::string PathData(size_t size) {
    // The fixed seed repeats the same sequence of numbers, which keeps runs comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> number(-500, 500);
    std::string text = "M0 0";
    char piece[160];
    const char* const kForms[] = {"L%.3f %.3f",
                                  "l%.2f,%.2f",
                                  "H%.1f",
                                  "v%.1f",
                                  "C%.2f %.2f %.2f %.2f %.2f %.2f",
                                  "s%.2f %.2f %.2f %.2f",
                                  "Q%.2f %.2f %.2f %.2f",
                                  "t%.2f %.2f",
                                  "A20 30 15 0 1 %.2f %.2f",
                                  "Z M%.1f %.1f"};
    // The size is tested only between rounds of all ten forms, so the text ends on a whole command
    // and somewhat above the size asked for.
    while (text.size() < size) {
        for (const char* form : kForms) {
            double n[6];
            for (double& each : n)
                each = number(random);
            // Every form is given six numbers and printf ignores those it has no place for. The
            // longest, the C form, needs at most 48 characters.
            std::snprintf(piece, sizeof piece, form, n[0], n[1], n[2], n[3], n[4], n[5]);
            text += piece;
        }
    }
    return text;
}

void BM_ReadPathData(benchmark::State& state) {
    Canvas canvas;
    std::string data = PathData(1 << 20);
    QVStringRef text = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(data.data(), data.size(), text));
    for (auto _ : state) {
        // Set to null in each iteration, so a failed read shows in the check below.
        QVValueRef path = nullptr;
        QVCanvasPathMakeWithInstructionsAsString(text, &path);
        ZQ_BENCH_CHECK(path != nullptr);
        QVValueRelease(path);
    }
    QVValueRelease(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ReadPathData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
