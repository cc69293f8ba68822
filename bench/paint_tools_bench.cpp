// The paint tools on a large editable bitmap: the bucket filling 4 megapixels (in one piece,
// and through winding one-pixel corridors; the aim is under 100 ms), a brush drag of 1,000
// stamps, and dropping a floating selection of a megapixel.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_check.h"
#include "engine/exec/engine_settings.h"
#include "engine/images/image_rep.h"
#include "engine/images/paint/paint_tools.h"
#include "engine/platform/display.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

// Opaque grey. Its 0x80 channels correspond to the 0x8080 brush colour in BucketFill, so every
// second fill brings the bitmap back to this colour.
constexpr uint32_t kBackground = 0xFF808080;

// The graphics library starts after the foundation and is closed before it.
struct Library {
    Library() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVGInitialize());
    }
    ~Library() {
        QVGFinalize();
        QVFinalize();
    }
};

// Stands in for the owner of the image that the paint tools call back: it supplies the tool and
// the brush stamp, and ignores undo, redraw and snapping requests, so none of that work enters the
// times.
class Client : public QVPaintClient {
public:
    uint32_t GetPaintTool() override { return tool; }
    bool GetPaintStamp(uint32_t, QVPaintStamp& r_stamp) override {
        // A row is 64 bytes, 16 pixels of four bytes. The stamp points into this object's own
        // vector, so the client must outlive its use and the vector must not be resized meanwhile.
        r_stamp = {{kQVGRasterFormatPremultiplied, 16, 16, 64, stamp.data()}, 8, 8};
        return true;
    }
    void PushPaintUndo() override {}
    void RedrawPaintArea(const QVRectangle&) override {}
    void SnapPaintPoint(int16_t&, int16_t&) override {}

    uint32_t tool = kQVPaintToolBucket;
    std::vector<uint32_t> stamp = std::vector<uint32_t>(16 * 16, 0xFF000000);
};

// Makes a mutable image filled with the background, with or without walls. The caller owns it and
// gives it back with QVImageRepRelease.
QVImageRepMutable* Editable(uint32_t width, uint32_t height, bool corridors) {
    QVImageBitmap* start = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCreate(width, height, start));
    QVImageBitmapFill(start, kBackground);
    // Odd columns become black walls with a one-pixel gap, at the bottom for x = 1, at the top for
    // x = 3, at the bottom for x = 5. The even columns thus join into a single winding path that a
    // fill from 0,0 has to follow up and down.
    if (corridors)
        for (uint32_t x = 1; x < width; x += 2)
            for (uint32_t y = 0; y < height; ++y)
                if (!((x / 2) % 2 == 0 ? y == height - 1 : y == 0))
                    QVImageBitmapSetPixel(start, x, y, 0xFF000000);
    QVImageRepRef rep = nullptr;
    ZQ_BENCH_CHECK(QVImageRepCreateMutable(nullptr, start, rep));
    QVImageBitmapDestroy(start);
    // The creator hands back the base type; the cast holds because it was asked for a mutable
    // image.
    auto editable = static_cast<QVImageRepMutable*>(rep);
    editable->SetRect({0, 0, uint16_t(width), uint16_t(height)});
    return editable;
}

// Each fill alternates the colour so that the next one fills the same pixels again.
void BucketFill(benchmark::State& state, bool corridors) {
    Library library;
    QVImageRepMutable* editable = Editable(2048, 2048, corridors);
    Client client;
    // The brush colour is a global that outlives this benchmark, so it is put back after the loop.
    QVColor saved = gQVBrushColor;
    bool flip = false;
    for (auto _ : state) {
        // The first pass paints green over grey, the second grey over green. With one fixed
        // colour, later passes would find the area already filled.
        gQVBrushColor = flip ? QVColor{0x8080, 0x8080, 0x8080} : QVColor{0, 0xFFFF, 0};
        flip = !flip;
        (void)editable->MouseMove(client, 0, 0);
        (void)editable->MouseDown(client, 1);
        (void)editable->MouseUp(client, 1);
        // Drops the undo state before the next pass; this is inside the measured time.
        editable->FreeUndo();
    }
    gQVBrushColor = saved;
    // Counts the whole bitmap in both variants, although with corridors the walls, nearly half the
    // pixels, are not filled.
    state.SetItemsProcessed(int64_t(state.iterations()) * 2048 * 2048);
    QVImageRepRelease(editable);
}

void BM_BucketFillOpen4Megapixels(benchmark::State& state) {
    BucketFill(state, false);
}
BENCHMARK(BM_BucketFillOpen4Megapixels)->Unit(benchmark::kMillisecond);

void BM_BucketFillCorridors4Megapixels(benchmark::State& state) {
    BucketFill(state, true);
}
BENCHMARK(BM_BucketFillCorridors4Megapixels)->Unit(benchmark::kMillisecond);

// A press, 1,000 moves of one pixel along a row and back, a release: 1,001 stamps of 16 × 16.
void BM_BrushDrag1000Stamps(benchmark::State& state) {
    Library library;
    QVImageRepMutable* editable = Editable(1024, 1024, false);
    Client client;
    // Replaces the default bucket and must be set before the first mouse call.
    client.tool = kQVPaintToolBrush;
    for (auto _ : state) {
        (void)editable->MouseMove(client, 12, 500);
        (void)editable->MouseDown(client, 1);
        // x climbs from 12 to 512 at i = 500, then falls back, 511 at i = 501 and 12 at i = 1000.
        for (int16_t i = 1; i <= 1000; ++i)
            (void)editable->MouseMove(client, int16_t(12 + (i <= 500 ? i : 1000 - i)), 500);
        (void)editable->MouseUp(client, 1);
        editable->FreeUndo();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1001);
    QVImageRepRelease(editable);
}
BENCHMARK(BM_BrushDrag1000Stamps)->Unit(benchmark::kMillisecond);

// A half transparent megapixel pasted and dropped into a 2-megapixel bitmap.
void BM_DropFloatingSelection1Megapixel(benchmark::State& state) {
    Library library;
    QVImageRepMutable* editable = Editable(2048, 1024, false);
    QVImageBitmap* pasted = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCreate(1024, 1024, pasted));
    QVImageBitmapFill(pasted, 0x80FF0000);
    // Comes after the fill, since it looks at the pixels the bitmap then holds.
    QVImageBitmapCheckTransparency(pasted);
    for (auto _ : state) {
        // Pasting is preparation and stays out of the time. The same bitmap is pasted in every
        // pass, so it is destroyed only after the loop.
        state.PauseTiming();
        ZQ_BENCH_CHECK(editable->PasteBitmap(pasted));
        state.ResumeTiming();
        editable->DropSelection();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 1024);
    QVImageBitmapDestroy(pasted);
    QVImageRepRelease(editable);
}
BENCHMARK(BM_DropFloatingSelection1Megapixel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
