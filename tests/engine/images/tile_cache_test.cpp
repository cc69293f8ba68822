// The tile cache over scripted frames with a recording compositor (what is allocated, freed and
// composited, and how often each layer draws), its settings, and the software compositor's
// composite of a frame against drawing the same layers directly.
#include "engine/images/tile_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/images/software_compositor.h"
#include "engine/images/stack_surface.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/region.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

constexpr uint32_t kTile = 32;
constexpr uint32_t kTileBytes = kTile * kTile * 4;

// What a layer draws: a solid colour, or a colour with a dot of another in every tile so that
// no tile of it is solid. The draws are counted.
struct Paint {
    uint32_t color;
    bool dotted = false;
    uint32_t draws = 0;
    bool fails = false;
};

void SetColor(QVGContextRef graphics, uint32_t color) {
    QVGContextSetFillRGBAColor(graphics, float((color >> 16) & 0xFF) / 255,
                               float((color >> 8) & 0xFF) / 255, float(color & 0xFF) / 255,
                               float(color >> 24) / 255);
}

// Scenery draws its rectangle (the layer record holds it); a sprite draws from (0, 0).
struct Drawn {
    Paint* paint;
    QVGIntegerRectangle rectangle;
};

bool DrawRectangle(void* context, QVGContextRef graphics, const QVGIntegerRectangle&) {
    auto* drawn = static_cast<Drawn*>(context);
    Paint& paint = *drawn->paint;
    paint.draws += 1;
    if (paint.fails) return false;
    const QVGIntegerRectangle& r = drawn->rectangle;
    SetColor(graphics, paint.color);
    QVGContextAddRectangle(graphics, {float(r.x), float(r.y), float(r.width), float(r.height)});
    QVGContextFill(graphics);
    if (paint.dotted) {
        QVGContextSetFillRGBAColor(graphics, 1, 1, 0, 1);
        for (int64_t y = r.y; y < int64_t(r.y) + r.height; y += 8)
            for (int64_t x = r.x; x < int64_t(r.x) + r.width; x += 8)
                QVGContextAddRectangle(graphics, {float(x), float(y), 1, 1});
        QVGContextFill(graphics);
    }
    return true;
}

// Records every call; tiles are numbered as they are made.
class RecordingCompositor : public QVTileCompositor {
public:
    bool CreateTile(uint32_t size, const void* pixels, int32_t stride, void*& r_tile) override {
        if (refuse_tiles) return false;
        auto* tile = new Tile{++made, {}};
        for (uint32_t row = 0; row < size; ++row) {
            auto* line = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                           int64_t(row) * stride);
            tile->pixels.insert(tile->pixels.end(), line, line + size);
        }
        live += 1;
        r_tile = tile;
        return true;
    }
    void FreeTile(void* tile) override {
        live -= 1;
        freed += 1;
        delete static_cast<Tile*>(tile);
    }
    bool BeginFrame(QVStackSurface&, const QVGIntegerRectangle& bounds) override {
        log.push_back("begin " + Text(bounds));
        return !refuse_frame;
    }
    void EndFrame(QVStackSurface&) override { log.push_back("end"); }
    bool BeginLayer(const QVRectangle& clip, uint8_t opacity, uint32_t ink) override {
        log.push_back("layer " + std::to_string(clip.x) + "," + std::to_string(clip.y) + "," +
                      std::to_string(clip.width) + "," + std::to_string(clip.height) + " " +
                      std::to_string(opacity) + " " + std::to_string(ink));
        return true;
    }
    bool EndLayer() override {
        log.push_back("end layer");
        return true;
    }
    bool CompositeTile(int32_t x, int32_t y, void* tile) override {
        log.push_back("tile " + std::to_string(x) + "," + std::to_string(y) + " #" +
                      std::to_string(static_cast<Tile*>(tile)->number));
        return !refuse_composite;
    }
    bool FillTile(int32_t x, int32_t y, uint32_t color) override {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", color);
        log.push_back("rect " + std::to_string(x) + "," + std::to_string(y) + " " + text);
        return true;
    }
    void Flush() override { flushes += 1; }

    static std::string Text(const QVGIntegerRectangle& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
               "," + std::to_string(r.height);
    }
    struct Tile {
        uint32_t number;
        std::vector<uint32_t> pixels;
    };
    std::vector<std::string> log;
    uint32_t made = 0;
    uint32_t freed = 0;
    int32_t live = 0;
    uint32_t flushes = 0;
    bool refuse_tiles = false;
    bool refuse_frame = false;
    bool refuse_composite = false;
};

struct NoSurface : QVStackSurface {};

// A card of layers front to back, each with the number the last frame gave it.
struct SceneLayer {
    Drawn drawn;
    bool sprite = false;
    uint8_t opaque = 1;
    uint32_t opacity = 255;
    uint32_t ink = 29;
    QVGIntegerRectangle clip = {0, 0, 4096, 4096};
    uint32_t id = 0;
};

class TileCacheTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        if (HasFatalFailure()) return;
        QVTileCache* made = nullptr;
        Made(QVTileCache::Create(kTile, 1 << 20, made));
        cache.reset(made);
        compositor = new RecordingCompositor;
        cache->InstallCompositor(kQVCompositorSoftware, compositor);
        cache->SetViewport({0, 0, 128, 96});
    }
    void TearDown() override {
        cache.reset();
        FoundationTest::TearDown();
    }
    SceneLayer& Add(Paint& paint, QVGIntegerRectangle rectangle, bool sprite = false) {
        scene.push_back(std::make_unique<SceneLayer>());
        SceneLayer& layer = *scene.back();
        layer.drawn = {&paint, sprite ? QVGIntegerRectangle{0, 0, rectangle.width, rectangle.height}
                                      : rectangle};
        layer.sprite = sprite;
        rectangles.push_back(rectangle);
        return layer;
    }
    QVGIntegerRectangle& RectOf(const SceneLayer& layer) {
        for (size_t i = 0; i < scene.size(); ++i)
            if (scene[i].get() == &layer) return rectangles[i];
        return rectangles[0];
    }
    // One frame of the scene, then its composite; the log holds the composite only.
    void Frame() {
        uint32_t before = compositor->made;
        cache->BeginFrame();
        for (size_t i = 0; i < scene.size(); ++i) {
            SceneLayer& layer = *scene[i];
            QVTileCacheLayer record = {layer.id,      rectangles[i], layer.opaque,  layer.clip,
                                       layer.opacity, layer.ink,     DrawRectangle, &layer.drawn};
            if (layer.sprite)
                cache->RenderSprite(record);
            else
                cache->RenderScenery(record);
            layer.id = record.id;
        }
        cache->EndFrame();
        made_last = compositor->made - before;
        compositor->log.clear();
        QVGRegionRef region = nullptr;
        ASSERT_TRUE(QVGRegionCreate(region));
        ASSERT_TRUE(QVGRegionAddRect(region, {0, 0, 128, 96}));
        NoSurface surface;
        composited = cache->Composite(surface, region);
        QVGRegionDestroy(region);
    }
    uint32_t Count(const std::string& prefix) const {
        return uint32_t(std::count_if(
            compositor->log.begin(), compositor->log.end(),
            [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
    }
    bool Logged(const std::string& line) const {
        return std::find(compositor->log.begin(), compositor->log.end(), line) !=
               compositor->log.end();
    }

    std::unique_ptr<QVTileCache> cache;
    RecordingCompositor* compositor = nullptr;
    std::vector<std::unique_ptr<SceneLayer>> scene;
    std::vector<QVGIntegerRectangle> rectangles;
    uint32_t made_last = 0;
    bool composited = false;
};

TEST_F(TileCacheTest, Settings) {
    EXPECT_TRUE(cache->IsValid());
    EXPECT_EQ(cache->GetTileSize(), kTile);
    EXPECT_EQ(cache->GetCompositorType(), 1u);
    struct Type {
        uint32_t type;
        bool valid;
    } types[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {5, false}};
    for (const Type& t : types)
        EXPECT_EQ(QVTileCache::IsValidCompositorType(t.type), t.valid) << t.type;

    // A refused type keeps the compositor; a valid one flushes and installs its own.
    uint32_t flushes = cache->GetFlushCount();
    EXPECT_FALSE(cache->SetCompositor(2));
    EXPECT_EQ(cache->GetCompositor(), compositor);
    EXPECT_EQ(cache->GetFlushCount(), flushes);
    EXPECT_TRUE(cache->SetCompositor(1));
    EXPECT_EQ(cache->GetFlushCount(), flushes + 1);
    EXPECT_NE(dynamic_cast<QVSoftwareCompositor*>(cache->GetCompositor()), nullptr);
    EXPECT_TRUE(cache->SetCompositor(0));
    EXPECT_EQ(cache->GetCompositor(), nullptr);

    cache->Deactivate();
    EXPECT_FALSE(cache->IsValid());
    cache->MarkInvalid();
    cache->Activate();
    EXPECT_TRUE(cache->IsValid());

    // A cache not made by Create is never valid and takes no layers.
    QVTileCache plain;
    EXPECT_FALSE(plain.IsValid());
    plain.BeginFrame();
    QVTileCacheLayer layer = {5, {0, 0, 10, 10}, 1, {0, 0, 10, 10}, 255, 29, nullptr, nullptr};
    plain.RenderScenery(layer);
    EXPECT_EQ(layer.id, 5u);
}

TEST_F(TileCacheTest, CellsAreReusedWhileTheirLayersStay) {
    Paint front{0xFFFF0000, true}, back{0xFF0000FF, true};
    Add(front, {10, 10, 40, 40});
    Add(back, {0, 0, 128, 96});
    Frame();
    ASSERT_TRUE(cache->IsValid());
    EXPECT_TRUE(composited);
    // 4 × 3 tiles, each drawn by both layers at once: one tile each, every layer drawn once.
    EXPECT_EQ(made_last, 12u);
    EXPECT_EQ(front.draws, 1u);
    EXPECT_EQ(back.draws, 1u);
    EXPECT_EQ(cache->GetCacheUsage(), 12 * kTileBytes);
    EXPECT_EQ(Count("tile "), 12u);
    EXPECT_EQ(compositor->log.front(), "begin 0,0,128,96");
    EXPECT_EQ(compositor->log.back(), "end");
    std::vector<std::string> first = compositor->log;

    Frame();
    EXPECT_EQ(made_last, 0u);
    EXPECT_EQ(front.draws, 1u);
    EXPECT_EQ(back.draws, 1u);
    EXPECT_EQ(compositor->log, first);
    EXPECT_FALSE(cache->WasFlushed());

    // A change of the front layer in one tile makes that tile's cell again, nothing else.
    cache->UpdateScenery(scene[0]->id, {40, 40, 5, 5});
    Frame();
    EXPECT_EQ(made_last, 1u);
    EXPECT_EQ(front.draws, 2u);
    EXPECT_EQ(back.draws, 2u);
    EXPECT_EQ(compositor->freed, 1u);
    EXPECT_EQ(Count("tile "), 12u);
}

TEST_F(TileCacheTest, InsertionsRemovalsAndReshapes) {
    Paint a{0xFFFF0000, true}, b{0xFF00FF00, true}, c{0xFF0000FF, true};
    // Not opaque, so its tiles hold ranges of both layers.
    Add(a, {0, 0, 64, 32}).opaque = 0;
    Add(b, {0, 0, 128, 96});
    Frame();
    ASSERT_EQ(made_last, 12u);

    // A layer inserted between 1 and 2 over the first tile breaks only the cells spanning both.
    cache->InsertScenery(2, {0, 0, 10, 10});
    // Inserting in front of the first layer touches no cell.
    cache->InsertScenery(1, {0, 0, 128, 96});
    scene.insert(scene.begin() + 1, std::make_unique<SceneLayer>());
    scene[1]->drawn = {&c, {0, 0, 10, 10}};
    rectangles.insert(rectangles.begin() + 1, {0, 0, 10, 10});
    Frame();
    EXPECT_EQ(made_last, 1u);
    EXPECT_EQ(c.draws, 1u);

    // The middle layer reshaped: the cells holding it where it was, and those spanning it and
    // the layer behind where it went.
    cache->ReshapeScenery(scene[1]->id, {0, 0, 10, 10}, {40, 0, 1, 1});
    Frame();
    EXPECT_EQ(made_last, 2u);

    // A removal drops the cells holding the layer in its rectangle.
    cache->RemoveScenery(scene[0]->id, {0, 0, 64, 32});
    scene.erase(scene.begin());
    rectangles.erase(rectangles.begin());
    Frame();
    EXPECT_EQ(made_last, 2u);
    EXPECT_TRUE(cache->IsValid());
}

TEST_F(TileCacheTest, OpaqueLayersCloseTheirTiles) {
    Paint front{0xFF808080, true}, back{0xFF0000FF, true};
    Add(front, {0, 0, 64, 64});
    SceneLayer& behind = Add(back, {0, 0, 128, 96});
    Frame();
    // The front layer closes the four tiles it covers; the back layer makes the other eight.
    EXPECT_EQ(made_last, 12u);
    // A tile of one pixel colour is solid: a colour, no surface, a rectangle composite.
    Paint plain{0xFF00FF00};
    behind.drawn.paint = &plain;
    cache->UpdateScenery(behind.id, {0, 0, 128, 96});
    Frame();
    EXPECT_EQ(made_last, 0u);
    EXPECT_EQ(Count("rect "), 8u);
    EXPECT_TRUE(Logged("rect 96,64 FF00FF00"));
    EXPECT_EQ(cache->GetSolidCellCount(), 8u);
    EXPECT_EQ(cache->GetCacheUsage(), 4 * kTileBytes);

    // A layer below full opacity closes nothing: the layer behind is drawn in every tile.
    scene[0]->opacity = 128;
    cache->UpdateScenery(scene[0]->id, {0, 0, 64, 64});
    uint32_t draws = plain.draws;
    Frame();
    EXPECT_EQ(plain.draws, draws + 1);
    EXPECT_EQ(made_last, 4u);
}

TEST_F(TileCacheTest, TransparentSolidCellsAreNotComposited) {
    Paint clear{0x00000000}, back{0xFF0000FF};
    SceneLayer& sprite = Add(clear, {0, 0, 32, 32}, true);
    sprite.opaque = 0;
    Add(back, {0, 0, 128, 96});
    Frame();
    EXPECT_EQ(Count("rect "), 12u);
    EXPECT_EQ(Count("layer "), 1u);
    EXPECT_EQ(made_last, 0u);
}

TEST_F(TileCacheTest, SpritesMoveAndScrollWithoutRedrawingWhatLiesBehind) {
    Paint ball{0xFFFF0000, true}, back{0xFF0000FF, true};
    SceneLayer& sprite = Add(ball, {16, 16, 32, 32}, true);
    sprite.opacity = 200;
    sprite.ink = 39;
    Add(back, {0, 0, 128, 96});
    Frame();
    ASSERT_TRUE(cache->IsValid());
    uint32_t number = sprite.id;
    EXPECT_NE(number, 0u);
    // The sprite's tile space starts at its own corner: its 32 × 32 is one tile of it.
    EXPECT_EQ(made_last, 12u + 1u);
    EXPECT_TRUE(Logged("layer 0,0,4096,4096 200 39"));
    EXPECT_EQ(Count("end layer"), 1u);
    uint32_t ball_draws = ball.draws, back_draws = back.draws;

    // Moved: the same cells at the new place, nothing drawn again.
    RectOf(sprite).x += 40;
    Frame();
    EXPECT_EQ(sprite.id, number);
    EXPECT_EQ(made_last, 0u);
    EXPECT_EQ(ball.draws, ball_draws);
    EXPECT_EQ(back.draws, back_draws);
    EXPECT_EQ(Count("tile "), 12u + 1u);

    // Scrolled by a whole tile: the cell stays with the content; the tile that comes into
    // view is drawn.
    cache->ScrollSprite(number, 0, 32);
    Frame();
    EXPECT_EQ(ball.draws, ball_draws + 1);
    EXPECT_EQ(made_last, 1u);

    // A rectangle of the sprite drops the cells it touches; an invalidated sprite is new.
    cache->InvalidateSpriteRect(number, {0, 0, 1, 1});
    Frame();
    EXPECT_EQ(made_last, 1u);
    cache->InvalidateSprite(number);
    sprite.id = 0;
    Frame();
    EXPECT_NE(sprite.id, number);
    EXPECT_EQ(made_last, 1u);
}

TEST_F(TileCacheTest, TheLeastRecentlyUsedCellsGoFirst) {
    Paint left{0xFFFF0000, true}, right{0xFF00FF00, true};
    cache->SetViewport({0, 0, 64, 32});
    cache->SetCacheLimit(2 * kTileBytes);
    SceneLayer& shown = Add(left, {0, 0, 64, 32});
    Frame();
    EXPECT_EQ(made_last, 2u);
    // The other content in the same two tiles: the old cells are evicted to make room.
    shown.drawn.paint = &right;
    shown.id = 0;
    Frame();
    EXPECT_TRUE(cache->IsValid());
    EXPECT_EQ(made_last, 2u);
    EXPECT_EQ(compositor->freed, 2u);
    EXPECT_EQ(cache->GetCacheUsage(), 2 * kTileBytes);

    // A frame needing more than the limit fails; the next one starts flushed.
    cache->SetCacheLimit(kTileBytes);
    EXPECT_EQ(cache->GetCacheUsage(), 0u);
    Frame();
    EXPECT_FALSE(cache->IsValid());
    EXPECT_FALSE(composited);
    cache->Flush();
    EXPECT_TRUE(cache->IsValid());
    EXPECT_TRUE(cache->WasFlushed());
    EXPECT_EQ(compositor->live, 0);
}

TEST_F(TileCacheTest, CompactKeepsOnlyWhatTheLastFrameUsed) {
    Paint first{0xFFFF0000, true}, second{0xFF00FF00, true};
    SceneLayer& layer = Add(first, {0, 0, 128, 96});
    Frame();
    layer.drawn.paint = &second;
    layer.id = 0;
    Frame();
    EXPECT_EQ(cache->GetUsedCellCount(), 24u);
    uint32_t flushes = compositor->flushes;
    cache->Compact();
    EXPECT_EQ(cache->GetUsedCellCount(), 12u);
    EXPECT_EQ(compositor->freed, 12u);
    EXPECT_EQ(compositor->flushes, flushes + 1);
    Frame();
    EXPECT_EQ(made_last, 0u);
}

// Ids are 16 bits and 0 is none: a frame of 65,536 cells cannot be built.
TEST_F(TileCacheTest, TheCellIdsRunOutAt65535) {
    Paint plain{0xFF336699};
    cache->SetTileSize(16);
    struct Case {
        uint32_t height;
        bool valid;
    } cases[] = {{4080, true}, {4096, false}};
    for (const Case& c : cases) {
        cache->Flush();
        cache->SetViewport({0, 0, 4096, c.height});
        scene.clear();
        rectangles.clear();
        Add(plain, {0, 0, 4096, c.height});
        cache->BeginFrame();
        QVTileCacheLayer record = {
            0, rectangles[0], 1, rectangles[0], 255, 29, DrawRectangle, &scene[0]->drawn};
        cache->RenderScenery(record);
        cache->EndFrame();
        EXPECT_EQ(cache->IsValid(), c.valid) << c.height;
        if (c.valid) {
            EXPECT_EQ(cache->GetSolidCellCount(), 65280u);
        }
    }
}

TEST_F(TileCacheTest, TileSizeAndViewportChanges) {
    Paint back{0xFF0000FF, true};
    // Large enough to close every tile at any tile size.
    Add(back, {0, 0, 256, 256});
    Frame();
    uint32_t flushes = cache->GetFlushCount();
    // A viewport that keeps its origin keeps the cells of tiles wholly inside the old one: the
    // narrower one keeps all four columns, the wider one after it only the three whole ones.
    cache->SetViewport({0, 0, 100, 96});
    cache->SetViewport({0, 0, 128, 96});
    EXPECT_EQ(cache->GetFlushCount(), flushes);
    Frame();
    EXPECT_EQ(made_last, 3u);
    // The same tile size orphans every scenery cell; another flushes.
    cache->SetTileSize(kTile);
    EXPECT_EQ(cache->GetFlushCount(), flushes);
    Frame();
    EXPECT_EQ(made_last, 12u);
    cache->SetTileSize(64);
    EXPECT_EQ(cache->GetFlushCount(), flushes + 1);
    EXPECT_EQ(compositor->flushes, 1u);
    Frame();
    EXPECT_EQ(made_last, 4u);
}

TEST_F(TileCacheTest, FailuresInvalidateAndEndTheComposite) {
    Paint back{0xFF0000FF, true};
    Add(back, {0, 0, 128, 96});
    Frame();
    // A composite callback that fails still unlocks the surface.
    compositor->refuse_composite = true;
    Frame();
    EXPECT_FALSE(composited);
    EXPECT_EQ(compositor->log.back(), "end");
    compositor->refuse_composite = false;
    // A surface that cannot be locked is not unlocked.
    compositor->refuse_frame = true;
    Frame();
    EXPECT_FALSE(composited);
    EXPECT_EQ(Count("end"), 0u);
    compositor->refuse_frame = false;

    // A layer that fails to draw and a tile that cannot be made invalidate the cache.
    back.fails = true;
    cache->UpdateScenery(scene[0]->id, {0, 0, 128, 96});
    Frame();
    EXPECT_FALSE(cache->IsValid());
    back.fails = false;
    cache->Flush();
    compositor->refuse_tiles = true;
    Frame();
    EXPECT_FALSE(cache->IsValid());

    // The software compositor has no snapshots.
    compositor->refuse_tiles = false;
    cache->Flush();
    Frame();
    QVGImageRef image = nullptr;
    EXPECT_FALSE(cache->Snapshot({0, 0, 10, 10}, image));
    EXPECT_EQ(image, nullptr);
}

// ---- The software compositor's composite against a direct drawing -------------------------

constexpr uint32_t kWidth = 128, kHeight = 96;

struct MemorySurface : QVStackSurface {
    bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                    QVGIntegerRectangle& r_locked) override {
        QVGIntegerRectangle part = QVGIntegerRectangleIntersection(area, {0, 0, kWidth, kHeight});
        r_locked = part;
        r_raster = {part.width, part.height, int32_t(kWidth * 4),
                    reinterpret_cast<uint8_t*>(pixels.data() + part.y * kWidth + part.x)};
        return part.width != 0;
    }
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, 0xFF000000);
};

TEST_F(TileCacheTest, TheSoftwareCompositeEqualsADirectRedraw) {
    ASSERT_TRUE(cache->SetCompositor(kQVCompositorSoftware));
    cache->SetViewport({0, 0, kWidth, kHeight});
    Paint ball{0xFFFF0000, true}, box{0xFF00FF00, true}, back{0xFF2040C0, true};
    SceneLayer& sprite = Add(ball, {20, 20, 40, 30}, true);
    sprite.opacity = 128;
    Add(box, {50, 10, 50, 60});
    Add(back, {0, 0, kWidth, kHeight});
    auto composite = [&](MemorySurface& surface) {
        cache->BeginFrame();
        for (size_t i = 0; i < scene.size(); ++i) {
            SceneLayer& layer = *scene[i];
            QVTileCacheLayer record = {layer.id,      rectangles[i], layer.opaque,  layer.clip,
                                       layer.opacity, layer.ink,     DrawRectangle, &layer.drawn};
            if (layer.sprite)
                cache->RenderSprite(record);
            else
                cache->RenderScenery(record);
            layer.id = record.id;
        }
        cache->EndFrame();
        QVGRegionRef region = nullptr;
        ASSERT_TRUE(QVGRegionCreate(region));
        ASSERT_TRUE(QVGRegionAddRect(region, {0, 0, kWidth, kHeight}));
        EXPECT_TRUE(cache->Composite(surface, region));
        QVGRegionDestroy(region);
    };
    // The same layers drawn back to front into one context, the sprite at half opacity.
    auto direct = [&](std::vector<uint32_t>& pixels) {
        QVGContextRef graphics = nullptr;
        ASSERT_TRUE(
            QVGContextCreateWithPixels(kWidth, kHeight, kWidth * 4, pixels.data(), true, graphics));
        for (size_t i = scene.size(); i-- > 0;) {
            Drawn drawn = scene[i]->drawn;
            drawn.rectangle = rectangles[i];
            QVGContextSave(graphics);
            if (scene[i]->opacity != 255) {
                QVGContextSetOpacity(graphics, float(scene[i]->opacity) / 255);
                QVGContextBegin(graphics, true);
            }
            DrawRectangle(&drawn, graphics, rectangles[i]);
            if (scene[i]->opacity != 255) QVGContextEnd(graphics);
            QVGContextRestore(graphics);
        }
        (void)QVGContextGetPixels(graphics);
        QVGContextRelease(graphics);
    };
    auto compare = [&](const MemorySurface& surface, const std::vector<uint32_t>& want) {
        for (uint32_t i = 0; i < kWidth * kHeight; ++i)
            for (int shift = 0; shift < 24; shift += 8)
                ASSERT_LE(std::abs(int((surface.pixels[i] >> shift) & 0xFF) -
                                   int((want[i] >> shift) & 0xFF)),
                          1)
                    << i % kWidth << "," << i / kWidth << std::hex << " " << surface.pixels[i]
                    << " " << want[i];
    };
    MemorySurface first;
    composite(first);
    std::vector<uint32_t> want(kWidth * kHeight, 0);
    direct(want);
    compare(first, want);

    // Moved, the sprite leaves what lies behind it at its old place.
    RectOf(sprite).x += 45;
    RectOf(sprite).y += 30;
    MemorySurface second;
    composite(second);
    std::vector<uint32_t> moved(kWidth * kHeight, 0);
    direct(moved);
    compare(second, moved);
    EXPECT_EQ(second.pixels[25 * kWidth + 25] & 0xFFFFFF, 0x2040C0u);
}

}  // namespace
