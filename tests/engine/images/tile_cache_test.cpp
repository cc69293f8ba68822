// The tile cache's settings, the ids it gives the layers of a frame, and snapshots of the
// recorded frame.
#include "engine/images/tile_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/context.h"
#include "graphics/image.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Fills its region with the colour its context points at.
bool FillLayer(void* context, QVGContextRef graphics, const QVGIntegerRectangle& region) {
    if (context == nullptr) return false;
    float grey = *static_cast<float*>(context);
    QVGContextSetFillRGBAColor(graphics, grey, grey, grey, 1);
    QVGContextAddRectangle(
        graphics, {float(region.x), float(region.y), float(region.width), float(region.height)});
    QVGContextFill(graphics);
    return true;
}

QVTileCacheLayer Layer(uint32_t id, QVGIntegerRectangle region, void* context) {
    return {id, region, 1, region, 255, 29, FillLayer, context};
}

class TileCacheTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        if (HasFatalFailure()) return;
        QVTileCache* made = nullptr;
        Made(QVTileCache::Create(32, 4096, made));
        cache.reset(made);
    }
    void TearDown() override {
        cache.reset();
        FoundationTest::TearDown();
    }
    std::unique_ptr<QVTileCache> cache;
};

TEST_F(TileCacheTest, Settings) {
    EXPECT_TRUE(cache->IsValid());
    EXPECT_EQ(cache->GetTileSize(), 32u);
    EXPECT_EQ(cache->GetCacheLimit(), 4096u);
    EXPECT_EQ(cache->GetCompositorType(), 0u);
    struct Type {
        uint32_t type;
        bool supported;
    } types[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {5, false}};
    for (const Type& t : types) {
        EXPECT_EQ(QVTileCache::IsCompositorTypeSupported(t.type), t.supported) << t.type;
        EXPECT_EQ(cache->SetCompositor(t.type), t.supported) << t.type;
    }
    // A refused type keeps the one installed last.
    EXPECT_EQ(cache->GetCompositorType(), 1u);

    uint32_t flushes = cache->GetFlushCount();
    cache->SetViewport({0, 0, 100, 100});
    EXPECT_EQ(cache->GetFlushCount(), flushes + 1);
    // Only a new size rebuilds the grid.
    cache->SetViewport({10, 10, 100, 100});
    EXPECT_EQ(cache->GetFlushCount(), flushes + 1);
    cache->SetTileSize(32);
    EXPECT_EQ(cache->GetFlushCount(), flushes + 1);
    cache->SetTileSize(64);
    EXPECT_EQ(cache->GetFlushCount(), flushes + 2);

    // A limit below what a frame holds flushes.
    cache->BeginFrame();
    QVTileCacheLayer layer = Layer(0, {0, 0, 100, 100}, nullptr);
    cache->RenderScenery(layer);
    cache->EndFrame();
    ASSERT_GT(cache->GetCacheUsage(), 16u);
    cache->SetCacheLimit(cache->GetCacheUsage());
    EXPECT_EQ(cache->GetFlushCount(), flushes + 2);
    cache->SetCacheLimit(16);
    EXPECT_EQ(cache->GetFlushCount(), flushes + 3);
    EXPECT_EQ(cache->GetCacheLimit(), 16u);

    // A cache not made by Create is never valid.
    QVTileCache plain;
    EXPECT_FALSE(plain.IsValid());
    plain.BeginFrame();
    layer.id = 5;
    plain.RenderScenery(layer);
    EXPECT_EQ(layer.id, 0u);
}

TEST_F(TileCacheTest, LayerIdsLastUntilAFlush) {
    QVTileCacheLayer front = Layer(0, {0, 0, 10, 10}, nullptr);
    QVTileCacheLayer back = Layer(0, {0, 0, 20, 20}, nullptr);
    // Outside a frame nothing is recorded.
    cache->RenderScenery(front);
    EXPECT_EQ(front.id, 0u);

    cache->BeginFrame();
    EXPECT_TRUE(cache->IsInFrame());
    cache->RenderScenery(front);
    cache->RenderSprite(back);
    cache->EndFrame();
    EXPECT_EQ(cache->GetLayerCount(), 2u);
    EXPECT_NE(front.id, 0u);
    EXPECT_NE(back.id, front.id);
    uint32_t kept = front.id;

    cache->BeginFrame();
    cache->RenderScenery(front);
    cache->EndFrame();
    EXPECT_EQ(front.id, kept);
    EXPECT_EQ(cache->GetLayerCount(), 1u);
    EXPECT_FALSE(cache->WasFlushed());

    cache->Flush();
    EXPECT_TRUE(cache->WasFlushed());
    // An id the cache never gave is replaced as well.
    QVTileCacheLayer stranger = Layer(999, {0, 0, 5, 5}, nullptr);
    cache->BeginFrame();
    cache->RenderScenery(stranger);
    cache->EndFrame();
    EXPECT_NE(stranger.id, 999u);
    EXPECT_FALSE(cache->WasFlushed());
    EXPECT_EQ(cache->GetFrameCount(), 3u);
}

TEST_F(TileCacheTest, SnapshotsDrawTheLayersBackToFront) {
    float white = 1, grey = 0.5f;
    QVTileCacheLayer front = Layer(0, {0, 0, 10, 10}, &white);
    QVTileCacheLayer back = Layer(0, {0, 0, 40, 40}, &grey);
    cache->BeginFrame();
    cache->RenderScenery(front);
    cache->RenderScenery(back);
    cache->EndFrame();

    QVGImageRef image = nullptr;
    ASSERT_TRUE(cache->Snapshot({5, 5, 20, 20}, image));
    EXPECT_EQ(QVGImageGetWidth(image), 20u);
    uint32_t pixel = 0;
    ASSERT_TRUE(QVGImageGetPixel(image, 1, 1, pixel));
    EXPECT_EQ(pixel, 0xFFFFFFFFu);
    ASSERT_TRUE(QVGImageGetPixel(image, 10, 10, pixel));
    EXPECT_NE(pixel, 0xFFFFFFFFu);
    EXPECT_EQ(pixel >> 24, 0xFFu);
    QVGImageRelease(image);

    QVGImageRef none = nullptr;
    EXPECT_FALSE(cache->Snapshot({0, 0, 0, 10}, none));
    // A layer that fails to draw fails the snapshot.
    QVTileCacheLayer failing = Layer(0, {0, 0, 10, 10}, nullptr);
    cache->BeginFrame();
    cache->RenderScenery(failing);
    cache->EndFrame();
    EXPECT_FALSE(cache->Snapshot({0, 0, 10, 10}, none));
    EXPECT_EQ(none, nullptr);
}

}  // namespace
