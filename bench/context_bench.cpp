// Drawing contexts against raw cairo on a 1024 × 1024 ARGB surface: 10,000 random antialiased
// cubic paths filled and stroked, dashed strokes, images under each filter, and generalized
// gradient spans beside cairo's linear gradient over the same area.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "foundation/foundation.h"
#include "graphics/context.h"
#include "graphics/gradient_shader.h"

namespace {

// Both sides draw on a square surface of this size, and the random start points, the image
// placement and the gradient length are read against it.
constexpr int kSide = 1024;
constexpr int kPaths = 10000;

// Holds the libraries open for one benchmark. The graphics library starts after the foundation and
// ends before it, and a benchmark releases its context and image before this object goes out of
// scope.
struct Graphics {
    Graphics() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
    }
    ~Graphics() {
        QVGFinalize();
        QVFinalize();
    }
};

// p[0] is the start, p[1] and p[2] are the control points and p[3] is the end, in the order both
// drawing functions pass them.
struct Cubic {
    QVGPoint p[4];
};

// The fixed seed gives the context and cairo the same paths, so their times can be compared. Each
// later point lies within 40 of the start on both axes, which keeps the shapes small; a start at x
// = 1020 can still reach past the right edge at 1024, so some paths are clipped.
std::vector<Cubic> RandomCubics() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0, kSide);
    std::uniform_real_distribution<float> step(-40, 40);
    std::vector<Cubic> cubics(kPaths);
    for (Cubic& c : cubics) {
        c.p[0] = {coordinate(random), coordinate(random)};
        for (int i = 1; i < 4; ++i)
            c.p[i] = {c.p[0].x + step(random), c.p[0].y + step(random)};
    }
    return cubics;
}

// Only the path calls and the draw fall inside the timed loop; the context, the colours and the
// dashes are set once before it. dashed has an effect only together with stroke, since a fill
// ignores dashes.
void ContextPaths(benchmark::State& state, bool stroke, bool dashed) {
    Graphics graphics;
    std::vector<Cubic> cubics = RandomCubics();
    QVGContextRef context = nullptr;
    ZQ_BENCH_CHECK(QVGContextCreate(kSide, kSide, true, context));
    QVGContextSetShouldAntialias(context, true);
    QVGContextSetFillRGBAColor(context, 0.2f, 0.4f, 0.8f, 1);
    QVGContextSetStrokeRGBAColor(context, 0.8f, 0.1f, 0.1f, 1);
    QVGContextSetStrokeWidth(context, 2);
    const float dashes[2] = {4, 3};
    if (dashed) QVGContextSetStrokeDashes(context, 0, dashes, 2);
    for (auto _ : state) {
        for (const Cubic& c : cubics) {
            QVGContextMoveTo(context, c.p[0]);
            QVGContextCubicTo(context, c.p[1], c.p[2], c.p[3]);
            QVGContextCloseSubpath(context);
            if (stroke)
                QVGContextStroke(context);
            else
                QVGContextFill(context);
        }
    }
    QVGContextRelease(context);
}

void CairoPaths(benchmark::State& state, bool stroke, bool dashed) {
    std::vector<Cubic> cubics = RandomCubics();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 2);
    // cairo joins with mitres unless told otherwise. Each path is closed, so even a single curve
    // has a join where the closing line meets it, and this setting shows in the stroke cases.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    const double dashes[2] = {4, 3};
    if (dashed) cairo_set_dash(cr, dashes, 2, 0);
    for (auto _ : state) {
        for (const Cubic& c : cubics) {
            // cairo_fill and cairo_stroke clear the current path, so each cubic starts from an
            // empty one and the work does not pile up.
            cairo_move_to(cr, c.p[0].x, c.p[0].y);
            cairo_curve_to(cr, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y, c.p[3].x, c.p[3].y);
            cairo_close_path(cr);
            if (stroke) {
                // cairo has one source for fills and strokes alike, where the context keeps a
                // colour for each, so here the source is set before each draw and its cost is
                // timed.
                cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
                cairo_stroke(cr);
            } else {
                cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
                cairo_fill(cr);
            }
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_ContextFillCubics(benchmark::State& state) {
    ContextPaths(state, false, false);
}
void BM_CairoFillCubics(benchmark::State& state) {
    CairoPaths(state, false, false);
}
void BM_ContextStrokeCubics(benchmark::State& state) {
    ContextPaths(state, true, false);
}
void BM_CairoStrokeCubics(benchmark::State& state) {
    CairoPaths(state, true, false);
}
void BM_ContextDashedStrokeCubics(benchmark::State& state) {
    ContextPaths(state, true, true);
}
void BM_CairoDashedStrokeCubics(benchmark::State& state) {
    CairoPaths(state, true, true);
}
// One iteration draws all 10,000 paths, so 50 ms means 5 µs a path. Each context case is
// registered next to its cairo twin, which puts the two beside each other in the report.
BENCHMARK(BM_ContextFillCubics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFillCubics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContextStrokeCubics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStrokeCubics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContextDashedStrokeCubics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoDashedStrokeCubics)->Unit(benchmark::kMillisecond);

// A 256 × 256 image scaled by 3.3 onto the surface under the filter in the argument.
void BM_ContextDrawImageFiltered(benchmark::State& state) {
    Graphics graphics;
    std::vector<uint32_t> pixels(256 * 256);
    // Setting the top byte makes every pixel opaque, so any colour bits are valid premultiplied
    // values. The product is cut to its low 32 bits: i = 1 gives 0xFF3779B1.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    // The row stride is in bytes: 256 pixels of 4 bytes make 1024. pixels stays alive until after
    // the image is released.
    QVGRaster raster{kQVGRasterFormatPremultiplied, 256, 256, 1024, pixels.data()};
    QVGImageRef image = nullptr;
    ZQ_BENCH_CHECK(QVGImageCreateWithRaster(raster, image));
    QVGContextRef context = nullptr;
    ZQ_BENCH_CHECK(QVGContextCreate(kSide, kSide, true, context));
    // 845 is 256 × 3.3 = 844.8 rounded up.
    for (auto _ : state)
        QVGContextDrawImage(context, image, {0, 0, 845, 845},
                            static_cast<QVGImageFilter>(state.range(0)));
    QVGContextRelease(context);
    QVGImageRelease(image);
}
// DenseRange includes both ends, so the filter values 0, 1, 2 and 3 each get a run.
BENCHMARK(BM_ContextDrawImageFiltered)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The whole surface shaded by the generalized linear gradient, and by cairo's.
void BM_GeneralizedGradientSpans(benchmark::State& state) {
    Graphics graphics;
    const float offsets[3] = {0, 0.5f, 1};
    // Red, green and blue at 0, 0.5 and 1, the same stops as the cairo pattern below.
    const QVGColor colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    QVGGradientRampRef ramp = nullptr;
    ZQ_BENCH_CHECK(QVGGradientRampCreate(offsets, colors, 3, ramp));
    // The scale stretches the unit gradient to 1024 pixels, so the middle stop falls at x = 512,
    // as in cairo's.
    QVGGeneralizedGradientPaint paint(ramp, 0, QVGAffineTransformMakeScale(kSide, kSide));
    paint.filter = static_cast<int32_t>(state.range(0));
    // One row of 4 KB is overwritten for each y, so this case writes no full surface, where
    // cairo's paints all 4 MB of its own.
    std::vector<uint32_t> row(kSide);
    for (auto _ : state) {
        // Built inside the loop, so the shader's set-up is timed too, spread over 1024 spans.
        QVGGeneralizedGradientShaderContext context(paint, QVGAffineTransformMakeIdentity());
        for (int y = 0; y < kSide; ++y)
            context.ShadeSpan(0, y, row.data(), kSide);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_GeneralizedGradientSpans)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CairoLinearGradient(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, kSide, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 0.5, 0, 1, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 1, 0, 0, 1);
    // The context takes its own reference to the pattern; the destroy after the loop drops only
    // the one held here.
    cairo_set_source(cr, pattern);
    for (auto _ : state)
        cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoLinearGradient)->Unit(benchmark::kMillisecond);

}  // namespace
