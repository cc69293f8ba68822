// Compiled-drawing playback: instructions (drawing and path opcodes) a second, and the player's
// overhead over the same graphics calls made directly (goal: under 5%), on a scene of small
// shapes and paths in a small context, and on settings alone, where no raster work hides the
// reading of the operands.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "foundation/foundation.h"
#include "graphics/context.h"
#include "graphics/drawing.h"
#include "graphics/library.h"

namespace {

// Also the width and height written into each drawing, which lets Play map it at a scale of 1.
constexpr uint32_t kSide = 64;
constexpr int kUnits = 400;
// A unit's instructions: fill paint, stroke width, rectangle, circle, a path (its opcode, five
// path opcodes and its end).
constexpr int kInstructionsPerUnit = 11;

// The numbers behind one unit, kept so that DrawDirectly can pass the very values that were
// encoded for the player.
struct Unit {
    float color[4];
    float width;
    float rectangle[4];
    float circle[3];
    // Indices 0 and 1 are the move, 2 and 3 the line, 4 to 9 the cubic, and 10 and 11 the
    // quadratic's end; its control point is the move's point again.
    float path[12];  // move, line, cubic (three points), quadratic (two points)... in order
};

// The same content in two forms, units for the direct calls and bytes for the player. A change to
// one needs the same change to the other, or the comparison is no longer of equal work.
struct Scene {
    std::vector<Unit> units;
    std::vector<uint8_t> bytes;
};

// Appends the word low byte first, whatever the machine's byte order: 1.0f is 0x3F800000 and goes
// out as 00 00 80 3F.
void Word(std::vector<uint8_t>& out, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(word >> (8 * i)));
}

// Scalars and opcodes are gathered in two lists, because the format stores all scalars before all
// opcodes. The player pairs them by order alone, so each unit must push its scalars in the order
// its opcodes use them. A unit adds 26 scalars and 12 opcode bytes.
Scene MakeScene() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0, kSide), size(1, 8), unit(0, 1);
    Scene scene;
    std::vector<float> scalars;
    std::vector<uint8_t> opcodes;
    for (int i = 0; i < kUnits; ++i) {
        Unit u;
        for (float& c : u.color)
            c = unit(random);
        // Sizes from 1 to 8 give stroke widths from 0.25 to 2.
        u.width = size(random) / 4;
        u.rectangle[0] = place(random), u.rectangle[1] = place(random);
        u.rectangle[2] = size(random), u.rectangle[3] = size(random);
        u.circle[0] = place(random), u.circle[1] = place(random), u.circle[2] = size(random);
        for (float& p : u.path)
            p = place(random);
        scene.units.push_back(u);
        // The sequence must agree with DrawDirectly and with kInstructionsPerUnit. It has 12 bytes
        // for 11 instructions, since not every byte is an instruction of its own.
        opcodes.insert(opcodes.end(), {2, 1, 7, 13, 15, 20, 1, 2, 5, 7, 13, 0});
        scalars.insert(scalars.end(), u.color, u.color + 4);
        scalars.push_back(u.width);
        scalars.insert(scalars.end(), u.rectangle, u.rectangle + 4);
        scalars.insert(scalars.end(), u.circle, u.circle + 3);
        // Move (2), line (2), cubic (6)... and the quadratic takes the last two with the move's.
        scalars.insert(scalars.end(), u.path, u.path + 10);
        scalars.insert(scalars.end(), {u.path[0], u.path[1], u.path[10], u.path[11]});
    }
    // The zero closing each unit ends its path; this further one ends the drawing.
    opcodes.push_back(0);
    std::vector<uint8_t>& out = scene.bytes;
    // A four-byte tag, the width and height as float bits, the scalar count and scalars, then the
    // opcode count and opcodes. For 400 units that is 10400 scalars and 4801 opcode bytes.
    out = {'X', 'J', 'D', 0};
    Word(out, std::bit_cast<uint32_t>(float(kSide)));
    Word(out, std::bit_cast<uint32_t>(float(kSide)));
    Word(out, uint32_t(scalars.size()));
    for (float s : scalars)
        Word(out, std::bit_cast<uint32_t>(s));
    Word(out, uint32_t(opcodes.size()));
    out.insert(out.end(), opcodes.begin(), opcodes.end());
    return scene;
}

// Settings alone (fill colour, stroke width, join, cap, miter limit), where no raster work
// hides the reading of the operands.
constexpr int kSettings = 20000;
// Must match the calls made for each setting in SetDirectly, as it turns iterations into
// instructions a second.
constexpr int kInstructionsPerSetting = 5;

struct Settings {
    std::vector<float> scalars;  // colour (4), width, miter limit a setting
    std::vector<uint8_t> bytes;
};

// Writes the same layout as MakeScene, with six scalars and eight opcode bytes a setting.
Settings MakeSettings() {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> unit(0, 1);
    Settings settings;
    std::vector<uint8_t> opcodes;
    for (int i = 0; i < kSettings; ++i) {
        for (int j = 0; j < 6; ++j)
            settings.scalars.push_back(unit(random));
        // Join and cap styles sit among the opcodes as bytes rather than scalars, and cycle
        // through 0, 1 and 2.
        opcodes.insert(opcodes.end(), {2, 1, 7, 8, uint8_t(i % 3), 9, uint8_t(i % 3), 12});
    }
    opcodes.push_back(0);
    std::vector<uint8_t>& out = settings.bytes;
    out = {'X', 'J', 'D', 0};
    Word(out, std::bit_cast<uint32_t>(float(kSide)));
    Word(out, std::bit_cast<uint32_t>(float(kSide)));
    Word(out, uint32_t(settings.scalars.size()));
    for (float s : settings.scalars)
        Word(out, std::bit_cast<uint32_t>(s));
    Word(out, uint32_t(opcodes.size()));
    out.insert(out.end(), opcodes.begin(), opcodes.end());
    return settings;
}

// Makes the settings' calls without the player. The saves and restores are paired, so no setting
// carries over into the next iteration.
void SetDirectly(QVGContextRef context, const Settings& settings) {
    QVGContextSave(context);
    // Moving by 0 and scaling by 1 leave the picture as it is, but they are calls the player makes
    // too, and leaving them out would count them as overhead.
    QVGContextTranslateCTM(context, 0, 0);
    QVGContextScaleCTM(context, 1, 1);
    QVGContextTranslateCTM(context, 0, 0);
    QVGContextSetShouldAntialias(context, true);
    QVGContextSave(context);
    const float* s = settings.scalars.data();
    // Six floats a setting, the step MakeSettings writes; the style comes from i % 3 again, as it
    // is not among the scalars.
    for (int i = 0; i < kSettings; ++i, s += 6) {
        QVGContextSetFillRGBAColor(context, s[0], s[1], s[2], s[3]);
        QVGContextSetStrokeWidth(context, s[4]);
        QVGContextSetStrokeJoinStyle(context, i % 3);
        QVGContextSetStrokeCapStyle(context, i % 3);
        QVGContextSetStrokeMiterLimit(context, s[5]);
    }
    QVGContextRestore(context);
    QVGContextRestore(context);
}

// What the player calls for the scene, made directly.
void DrawDirectly(QVGContextRef context, const Scene& scene) {
    QVGContextSave(context);
    QVGContextTranslateCTM(context, 0, 0);
    QVGContextScaleCTM(context, 1, 1);
    QVGContextTranslateCTM(context, 0, 0);
    QVGContextSetShouldAntialias(context, true);
    QVGContextSave(context);
    // Follows the opcode order of MakeScene, with a fill and stroke after each of the three
    // shapes.
    for (const Unit& u : scene.units) {
        QVGContextSetFillRGBAColor(context, u.color[0], u.color[1], u.color[2], u.color[3]);
        QVGContextSetStrokeWidth(context, u.width);
        QVGContextAddRectangle(context,
                               {u.rectangle[0], u.rectangle[1], u.rectangle[2], u.rectangle[3]});
        QVGContextFillAndStroke(context);
        // One radius serves both axes, which makes the ellipse a circle.
        QVGContextAddEllipse(context, {u.circle[0], u.circle[1]}, {u.circle[2], u.circle[2]}, 0);
        QVGContextFillAndStroke(context);
        const float* p = u.path;
        QVGContextBeginPath(context);
        QVGContextMoveTo(context, {p[0], p[1]});
        QVGContextLineTo(context, {p[2], p[3]});
        QVGContextCubicTo(context, {p[4], p[5]}, {p[6], p[7]}, {p[8], p[9]});
        QVGContextQuadraticTo(context, {p[0], p[1]}, {p[10], p[11]});
        QVGContextCloseSubpath(context);
        QVGContextFillAndStroke(context);
    }
    QVGContextRestore(context);
    QVGContextRestore(context);
}

// Keeps one context for the whole benchmark, so the player and the direct calls draw on the same
// surface. It is made after both libraries start and released before they end.
struct Graphics {
    Graphics() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
        ZQ_BENCH_CHECK(QVGContextCreate(kSide, kSide, true, context));
        // The scenes set only a fill colour, so the stroke colour is given once here for both
        // sides.
        QVGContextSetStrokeRGBAColor(context, 0, 0, 0, 1);
    }
    ~Graphics() {
        QVGContextRelease(context);
        QVGFinalize();
        QVFinalize();
    }
    QVGContextRef context = nullptr;
};

// Both rectangles are 64 × 64, the size in the drawing's header, so nothing is scaled. Any status
// but none fails the check, so a malformed drawing is not timed as a fast one.
void Play(QVGContextRef context, const std::vector<uint8_t>& bytes) {
    ZQ_BENCH_CHECK(QVGDrawingPlay(context, bytes.data(), bytes.size(), {0, 0, kSide, kSide},
                                  {0, 0, kSide, kSide}, nullptr) == kQVGDrawingStatusNone);
}

void BM_PlayDrawing(benchmark::State& state) {
    Graphics graphics;
    Scene scene = MakeScene();
    for (auto _ : state)
        Play(graphics.context, scene.bytes);
    // 400 × 11 = 4400 instructions a playback. The direct case counts the same number, so the two
    // rates compare at once.
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits * kInstructionsPerUnit);
}
BENCHMARK(BM_PlayDrawing)->Unit(benchmark::kMicrosecond);

void BM_SameCallsDirectly(benchmark::State& state) {
    Graphics graphics;
    Scene scene = MakeScene();
    for (auto _ : state)
        DrawDirectly(graphics.context, scene);
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits * kInstructionsPerUnit);
}
BENCHMARK(BM_SameCallsDirectly)->Unit(benchmark::kMicrosecond);

// Both in turn, each timed alone, so that the machine's drift falls on both alike: the
// overhead is the player's time over the direct calls' (goal: under 5%).
void BM_PlaybackOverhead(benchmark::State& state) {
    Graphics graphics;
    Scene scene = MakeScene();
    using Clock = std::chrono::steady_clock;
    // The braces matter: a duration without them starts with no defined value.
    Clock::duration played{}, direct{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        Play(graphics.context, scene.bytes);
        // One reading ends the player's time and starts the direct calls', so no gap is left
        // between them.
        Clock::time_point middle = Clock::now();
        DrawDirectly(graphics.context, scene);
        direct += Clock::now() - middle;
        played += middle - start;
    }
    // The ratio of the totals over all iterations: 21 ms played against 20 ms direct gives 5. Zero
    // is reported if the direct calls took no measurable time, which avoids a division by zero.
    state.counters["overhead_percent"] =
        direct.count() > 0 ? (double(played.count()) / double(direct.count()) - 1) * 100 : 0;
}
BENCHMARK(BM_PlaybackOverhead)->Unit(benchmark::kMillisecond);

void BM_PlaySettings(benchmark::State& state) {
    Graphics graphics;
    Settings settings = MakeSettings();
    for (auto _ : state)
        Play(graphics.context, settings.bytes);
    // 20000 × 5 = 100000 instructions a playback.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSettings * kInstructionsPerSetting);
}
BENCHMARK(BM_PlaySettings)->Unit(benchmark::kMicrosecond);

// With no raster work in the direct time, the same cost of reading operands makes a larger
// percentage here than in the scene.
void BM_SettingsOverhead(benchmark::State& state) {
    Graphics graphics;
    Settings settings = MakeSettings();
    using Clock = std::chrono::steady_clock;
    Clock::duration played{}, direct{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        Play(graphics.context, settings.bytes);
        Clock::time_point middle = Clock::now();
        SetDirectly(graphics.context, settings);
        direct += Clock::now() - middle;
        played += middle - start;
    }
    state.counters["overhead_percent"] =
        direct.count() > 0 ? (double(played.count()) / double(direct.count()) - 1) * 100 : 0;
}
BENCHMARK(BM_SettingsOverhead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
