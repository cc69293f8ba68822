// A card's worth of images redrawn: 200 images of 64 x 48 (half transparent) scattered over a
// 1920 × 1080 context, each drawing itself through the control drawing context; the target is
// a whole redraw within 16 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "engine/controls/image.h"
#include "engine/images/context.h"
#include "engine/images/image_rep.h"
#include "engine/platform/system.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"
#include "graphics/library.h"

namespace {

// Builds 200 images at random places, then in each iteration paints the whole context white and
// draws the images over it in the order they were made. One pixel is read back at the end, to
// prove that the drawing took place. The struct brings up the layers that images and contexts rest
// on; it is declared first in the benchmark, so it is destroyed after them.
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

void BM_DrawCardOf200Images(benchmark::State& state) {
    Images library;
    {
        std::mt19937 random(5);
        // Both bounds are inclusive: x reaches 1856 and y 1032, so each image lies wholly inside
        // the context.
        std::uniform_int_distribution<int> x(0, 1920 - 64), y(0, 1080 - 48);
        std::vector<std::unique_ptr<QVImage>> images;
        for (int i = 0; i < 200; ++i) {
            auto image = std::make_unique<QVImage>();
            QVImageBitmap* bitmap = nullptr;
            ZQ_BENCH_CHECK(QVImageBitmapCreate(64, 48, bitmap));
            // p % 64 is the column: columns 0 to 31 are fully transparent, 32 to 63 opaque in a
            // colour that differs from image to image.
            for (uint32_t p = 0; p < 64 * 48; ++p)
                bitmap->data[p] = p % 64 < 32 ? 0 : 0xFF336699u + uint32_t(i);
            QVImageBitmapCheckTransparency(bitmap);
            image->SetRect({int16_t(x(random)), int16_t(y(random)), 64, 48});
            ZQ_BENCH_CHECK(image->SetBitmap(bitmap, true));
            QVImageBitmapDestroy(bitmap);
            images.push_back(std::move(image));
        }
        QVContext context(1920, 1080, false);
        ZQ_BENCH_CHECK(context.GetGContext() != nullptr);
        const QVRectangle card = {0, 0, 1920, 1080};
        for (auto _ : state) {
            // Repainting the ground makes each iteration start from the same pixels.
            context.SetForeground({0xFFFF, 0xFFFF, 0xFFFF});
            context.FillRect(card);
            for (auto& image : images)
                image->Draw(context, card, false, false);
        }
        // The last image drawn shows its right half.
        const QVRectangle& last = images.back()->GetRect();
        auto pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context.GetGContext()));
        // Column 40 is in the opaque half and 199 is the index of the last image, which no later
        // one can cover. Rows are taken to be 1920 pixels apart.
        ZQ_BENCH_CHECK(pixels[size_t(last.y + 10) * 1920 + size_t(last.x + 40)] ==
                       0xFF336699u + 199);
    }
}
BENCHMARK(BM_DrawCardOf200Images)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
