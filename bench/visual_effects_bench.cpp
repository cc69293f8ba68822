// One frame of each visual effect at 1920 × 1080, drawn into a window's pixels in memory,
// halfway through its second; 60 frames a second leave each about 16 ms.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "bench/bench_check.h"
#include "engine/images/context.h"
#include "engine/images/stack_surface.h"
#include "engine/stacks/visual_effect_frames.h"
#include "foundation/foundation.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/library.h"
#include "graphics/raster.h"

namespace {

// Float, integer and uint16_t coordinates are all made from these two; both must stay within 65535
// for the casts in Frame to keep their value.
constexpr uint32_t kWidth = 1920, kHeight = 1080;

// Each lock wraps the same graphics_, so what one frame draws is still in pixels_ when the next
// one starts.
class Window : public QVStackSurface {
public:
    // A row is 1920 * 4 = 7680 bytes without padding, so the vector's elements fill the raster
    // exactly. The raster points into the vector's storage, so pixels_ must not be resized
    // afterwards.
    Window() : pixels_(size_t(kWidth) * kHeight, 0xFF000000) {
        QVGRaster raster = {kQVGRasterFormatOpaque, kWidth, kHeight, kWidth * 4, pixels_.data()};
        ZQ_BENCH_CHECK(QVGContextCreateWithRaster(raster, graphics_));
    }
    // This body runs before the members are destroyed, so the context goes while its pixels still
    // exist.
    ~Window() override { QVGContextRelease(graphics_); }
    bool LockGraphics(QVGIntegerRectangle, QVContext*& r_context) override {
        // The wrapper lasts from this lock to the matching unlock, which deletes it. A failed
        // allocation gives null and so false. The requested rectangle is ignored.
        r_context = new (std::nothrow) QVContext(graphics_);
        return r_context != nullptr;
    }
    void UnlockGraphics(QVContext* context) override {
        delete context;
        (void)QVGContextGetPixels(graphics_);
    }

private:
    std::vector<uint32_t> pixels_;
    QVGContextRef graphics_ = nullptr;
};

// The caller owns the image. Level 0 fills with (0, 0.4, 1) and level 1 with (1, 0.4, 0), so the
// two images differ only in the colour behind the stripes.
QVGImageRef Striped(float level) {
    QVGContextRef graphics = nullptr;
    ZQ_BENCH_CHECK(QVGContextCreate(kWidth, kHeight, false, graphics));
    QVGContextSetFillRGBAColor(graphics, level, 0.4f, 1 - level, 1);
    QVGContextAddRectangle(graphics, {0, 0, float(kWidth), float(kHeight)});
    QVGContextFill(graphics);
    QVGContextSetFillRGBAColor(graphics, 1, 1, 1, 1);
    // Stripes 2 wide start at 0, 9, 18 and so on up to 1917: 214 rectangles in one path, filled by
    // one call.
    for (uint32_t x = 0; x < kWidth; x += 9)
        QVGContextAddRectangle(graphics, {float(x), 0, 2, float(kHeight)});
    QVGContextFill(graphics);
    QVGImageRef image = nullptr;
    ZQ_BENCH_CHECK(QVGContextCreateImage(graphics, image));
    QVGContextRelease(graphics);
    return image;
}

using Renderer = bool (*)(const QVRectangle&, QVStackSurface&, QVGImageRef, QVGImageRef, uint32_t,
                          uint32_t, uint32_t);

void Frame(benchmark::State& state, Renderer renderer, uint32_t direction) {
    // A static local, so the libraries start once however many benchmarks run, and the second only
    // if the first succeeded.
    static const bool started = QVInitialize() && QVGInitialize();
    ZQ_BENCH_CHECK(started);
    Window window;
    QVGImageRef from = Striped(0), to = Striped(1);
    const QVRectangle area = {0, 0, uint16_t(kWidth), uint16_t(kHeight)};
    // The window and both images are made before the loop, so only the renderer and its check are
    // timed.
    for (auto _ : state)
        ZQ_BENCH_CHECK(renderer(area, window, from, to, direction, 500, 1000));
    QVGImageRelease(from);
    QVGImageRelease(to);
}

}  // namespace

BENCHMARK_CAPTURE(Frame, BarnDoor, QVVisualEffectBarnDoor, kQVEffectDirectionOpen);
// The effects listed without a direction constant pass 0.
BENCHMARK_CAPTURE(Frame, Checkerboard, QVVisualEffectCheckerboard, 0);
BENCHMARK_CAPTURE(Frame, Dissolve, QVVisualEffectDissolve, 0);
BENCHMARK_CAPTURE(Frame, Iris, QVVisualEffectIris, kQVEffectDirectionOpen);
BENCHMARK_CAPTURE(Frame, Push, QVVisualEffectPush, kQVEffectDirectionLeft);
BENCHMARK_CAPTURE(Frame, Reveal, QVVisualEffectReveal, kQVEffectDirectionLeft);
BENCHMARK_CAPTURE(Frame, Scroll, QVVisualEffectScroll, kQVEffectDirectionLeft);
BENCHMARK_CAPTURE(Frame, Shrink, QVVisualEffectShrink, kQVEffectDirectionCenter);
BENCHMARK_CAPTURE(Frame, Stretch, QVVisualEffectStretch, kQVEffectDirectionCenter);
BENCHMARK_CAPTURE(Frame, VenetianBlinds, QVVisualEffectVenetianBlinds, 0);
BENCHMARK_CAPTURE(Frame, Wipe, QVVisualEffectWipe, kQVEffectDirectionLeft);
BENCHMARK_CAPTURE(Frame, Zoom, QVVisualEffectZoom, kQVEffectDirectionOpen);

BENCHMARK_MAIN();
