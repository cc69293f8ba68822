// Turning bitmaps per megapixel (a quarter turn, and 30 degrees nearest and bilinear), and
// exporting a 12-megapixel picture as PNG, JPEG and BMP through the export dispatch.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/bench_check.h"
#include "engine/images/codecs/image_export.h"
#include "engine/images/paint/rotate.h"
#include "engine/platform/io_handle.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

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

// Smooth gradients with a little noise, opaque.
QVImageBitmap* Picture(uint32_t width, uint32_t height) {
    QVImageBitmap* bitmap = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCreate(width, height, bitmap));
    std::mt19937 random(7);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t noise = random() & 7;
            bitmap->data[size_t{y} * width + x] =
                0xFF000000 | ((x * 255 / width + noise) & 0xFF) << 16 |
                ((y * 255 / height + noise) & 0xFF) << 8 | (((x + y) / 8 + noise) & 0xFF);
        }
    QVImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

// Arguments: the angle and whether to blend; items are source megapixels.
void Rotate(benchmark::State& state) {
    Library library;
    QVImageBitmap* bitmap = Picture(1024, 1024);
    for (auto _ : state) {
        QVImageBitmap* turned = nullptr;
        ZQ_BENCH_CHECK(
            QVImageBitmapRotate(bitmap, double(state.range(0)), state.range(1) != 0, 0, turned));
        QVImageBitmapDestroy(turned);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    QVImageBitmapDestroy(bitmap);
}

// Argument: the export format code.
void Export12Megapixels(benchmark::State& state) {
    Library library;
    QVImageBitmap* bitmap = Picture(4000, 3000);
    QVImageExportMetadata metadata = {0, 0};
    for (auto _ : state) {
        QVIOHandle* stream = QVIOCreateMemoryWriter();
        ZQ_BENCH_CHECK(stream != nullptr);
        ZQ_BENCH_CHECK(QVImageExport(bitmap, uint32_t(state.range(0)), nullptr, true, metadata,
                                     stream, nullptr));
        stream->Close();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    QVImageBitmapDestroy(bitmap);
}

}  // namespace

BENCHMARK(Rotate)->Args({90, 0})->Args({30, 0})->Args({30, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Export12Megapixels)
    ->Arg(kQVExportFormatPNG)
    ->Arg(kQVExportFormatJPEG)
    ->Arg(kQVExportFormatBMP)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
