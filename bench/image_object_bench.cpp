// The image control per call: rebuilding its display transform (turned and flipped, and a
// plain scale), hit testing a point through its pixels, and opening 500 images that show one
// file, whose representation they share by path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/controls/image.h"
#include "engine/images/image_rep.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "graphics/library.h"

namespace {

// Times the image control's transform, its hit test and its opening of a file. Images starts the
// foundation, the system layer and its services, then graphics and the representation lists, and
// closes them in the opposite order. Show gives a control a small picture, which the first three
// benchmarks turn, flip or stretch before their loops start. Controls are always destroyed before
// Images, because they depend on the libraries it holds open.
struct Images {
    Images() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVSInitialize());
        ZQ_BENCH_CHECK(QVSystemServicesStart());
        ZQ_BENCH_CHECK(QVGInitialize());
        ZQ_BENCH_CHECK(QVImageRepListsInit());
    }
    ~Images() {
        QVGFinalize();
        QVSystemShutdown();
        QVSFinalize();
        QVFinalize();
    }
};

// A 64 x 48 picture, its left half transparent.
void Show(QVImage& image) {
    QVImageBitmap* bitmap = nullptr;
    ZQ_BENCH_CHECK(QVImageBitmapCreate(64, 48, bitmap));
    // The remainder is the column, so columns 0 to 31 are clear and 32 to 63 are opaque.
    for (uint32_t i = 0; i < 64 * 48; ++i)
        bitmap->data[i] = i % 64 < 32 ? 0 : 0xFF336699;
    QVImageBitmapCheckTransparency(bitmap);
    image.SetRect({10, 10, 64, 48});
    ZQ_BENCH_CHECK(image.SetBitmap(bitmap, true));
    // Ownership of the bitmap stays here after SetBitmap, so it is destroyed once the image has
    // been given it.
    QVImageBitmapDestroy(bitmap);
}

void UpdateTurned(benchmark::State& state) {
    Images images;
    {
        QVImage image;
        Show(image);
        image.Flip(true);
        ZQ_BENCH_CHECK(image.SetAngle(30));
        for (auto _ : state) {
            image.UpdateTransform();
            benchmark::DoNotOptimize(image.GetTransform().a);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void UpdateScaled(benchmark::State& state) {
    Images images;
    {
        QVImage image;
        Show(image);
        image.SetFlags(true, kQVObjectFlagLockLocation);
        // Twice the 64 by 48 of the picture in both directions, which makes the transform a scale
        // by 2.
        image.SetRect({10, 10, 128, 96});
        for (auto _ : state) {
            image.UpdateTransform();
            benchmark::DoNotOptimize(image.GetTransform().a);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Points alternate between a transparent and an opaque pixel, turned by 30 degrees.
void HitTestPoint(benchmark::State& state) {
    Images images;
    {
        QVImage image;
        Show(image);
        ZQ_BENCH_CHECK(image.SetAngle(int32_t(state.range(0))));
        // The rectangle is read only after the angle is set, so the points follow whatever bounds
        // the turned image has.
        const QVRectangle& rect = image.GetRect();
        int16_t y = int16_t(rect.y + rect.height / 2);
        // A quarter and three quarters of the way across. For the rectangle 10, 10, 64, 48 the
        // points are 26 and 58 at height 34, which are columns 16 and 48, on either side of the
        // edge at 32.
        int16_t xs[2] = {int16_t(rect.x + rect.width / 4), int16_t(rect.x + 3 * rect.width / 4)};
        uint32_t hits = 0, i = 0;
        for (auto _ : state)
            hits += image.HitTest({xs[i++ & 1], y, 1, 1});
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// 500 images naming one file: the first makes its density set, the others find it listed.
void OpenImagesShowingAFile(benchmark::State& state) {
    Images images;
    // The process id in the name keeps benchmarks running at the same time from sharing a file.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("zq-image-bench-" + std::to_string(QVSystemGetProcessId()) + ".png");
    {
        std::ifstream in(std::string(ZQ_BENCH_DATA_DIR) + "/images/rgba8.png", std::ios::binary);
        std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
        ZQ_BENCH_CHECK(!bytes.empty());
        // The temporary stream closes at the end of the statement, so the copy is completely
        // written before an image opens it.
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    QVStringRef path = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithCString(file.generic_string().c_str(), path));
    constexpr int kImages = 500;
    for (auto _ : state) {
        // The controls are made and destroyed inside the loop, so that cost is part of the time
        // for each image.
        std::vector<QVImage> shown(kImages);
        for (QVImage& image : shown) {
            ZQ_BENCH_CHECK(image.SetFileName(path));
            ZQ_BENCH_CHECK(image.OpenRep());
        }
        // The same pointer at both ends shows that the images really share one representation.
        ZQ_BENCH_CHECK(shown.front().GetRep() == shown.back().GetRep());
        // Every OpenRep is matched by a CloseRep before the vector destroys the controls.
        for (QVImage& image : shown)
            image.CloseRep();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kImages);
    QVValueRelease(path);
    std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(UpdateTurned);
BENCHMARK(UpdateScaled);
// The argument is the angle in degrees: upright, then turned by 30.
BENCHMARK(HitTestPoint)->Arg(0)->Arg(30);
BENCHMARK(OpenImagesShowingAFile)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
