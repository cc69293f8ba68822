// The software compositor: tiles blended into a locked surface equal the pixels they were cut
// from, clipped to the layer; fills reuse their row while the colour stays.
#include "engine/images/software_compositor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/images/tile_cache.h"
#include "foundation/value.h"
#include "graphics/context.h"
#include "graphics/library.h"

namespace {

// The surface is exactly two tiles wide and two high.
constexpr uint32_t kSize = 64;
constexpr uint32_t kTile = 32;

// A window's pixels, locked where asked within its own rectangle at (0, 0).
class Surface : public QVStackSurface {
public:
    Surface() : pixels(kSize * kSize, 0) {}
    bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                    QVGIntegerRectangle& r_locked) override {
        if (refuse) return false;
        ++locks;
        r_locked = area;
        // The raster starts at the area's first pixel but keeps the stride of the whole surface,
        // 256 bytes, so that stepping down a row stays in the same column.
        r_raster =
            QVCompositorRaster{area.width, area.height, int32_t(kSize * 4),
                               reinterpret_cast<uint8_t*>(pixels.data() + area.y * kSize + area.x)};
        return true;
    }
    void UnlockPixels(const QVGIntegerRectangle&, const QVCompositorRaster&) override { ++unlocks; }

    std::vector<uint32_t> pixels;
    // When set, locks fail before they are counted, as if the window's pixels could not be had.
    bool refuse = false;
    uint32_t locks = 0;
    uint32_t unlocks = 0;
};

// Holds a compositor on a tile cache and four tiles cut from one picture. The compositor works on
// the cache, so the cache is made first and destroyed last.
class SoftwareCompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVTileCache::Create(kTile, 1 << 20, cache_));
        QVTileCompositor* made = nullptr;
        ASSERT_TRUE(QVSoftwareCompositorInstall(*cache_, made));
        // The installer hands back the base type; the cast gives access to the counters and
        // rectangles that the tests read. From here the pointer owns the compositor.
        compositor.reset(static_cast<QVSoftwareCompositor*>(made));
        // Opaque pixels replace what they cover, so results can be compared exactly. The
        // multiplier is odd, which makes all 4096 colours differ, and a tile drawn even one pixel
        // off is noticed.
        for (uint32_t i = 0; i < kSize * kSize; ++i)
            source[i] = 0xFF000000u | (i * 2654435761u & 0xFFFFFF);
        // Each tile is read in place from the larger picture, hence the picture's stride: tile 3
        // starts at pixel 32 * 64 + 32 = 2080.
        for (uint32_t ty = 0; ty < 2; ++ty)
            for (uint32_t tx = 0; tx < 2; ++tx)
                ASSERT_TRUE(compositor->CreateTile(kTile, source + ty * kTile * kSize + tx * kTile,
                                                   int32_t(kSize * 4), tiles[ty * 2 + tx]));
    }
    void TearDown() override {
        // Tiles go back through the compositor that made them, so this has to come before the
        // reset.
        for (void* tile : tiles)
            compositor->FreeTile(tile);
        compositor.reset();
        QVTileCache::Destroy(cache_);
    }
    // Every tile at its place.
    void CompositeAll() {
        // Column is the index modulo 2 and row the index divided by 2, matching the order of
        // creation: tile 2 goes to (0, 32).
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(compositor->CompositeTile(int32_t(i % 2 * kTile), int32_t(i / 2 * kTile),
                                                  tiles[i]));
    }

    QVTileCache* cache_ = nullptr;
    std::unique_ptr<QVSoftwareCompositor> compositor;
    uint32_t source[kSize * kSize];
    void* tiles[4] = {};
    Surface surface;
};

TEST_F(SoftwareCompositorTest, TilesRedrawWhatTheyWereCutFrom) {
    ASSERT_TRUE(compositor->BeginFrame(surface, QVGIntegerRectangle{0, 0, kSize, kSize}));
    // No layer is begun here, so the tiles are clipped by the frame alone.
    CompositeAll();
    compositor->EndFrame(surface);
    // One lock serves the whole frame, however many tiles are drawn, and is paired with one
    // unlock.
    EXPECT_EQ(surface.locks, 1u);
    EXPECT_EQ(surface.unlocks, 1u);
    for (uint32_t i = 0; i < kSize * kSize; ++i)
        ASSERT_EQ(surface.pixels[i], source[i]) << i;
}

TEST_F(SoftwareCompositorTest, LayersClipTheirTiles) {
    ASSERT_TRUE(compositor->BeginFrame(surface, QVGIntegerRectangle{0, 0, kSize, kSize}));
    // The clip covers x 10 to 39 and y 20 to 44. It crosses 32 both ways, so each of the four
    // tiles is cut on a different pair of sides.
    compositor->BeginLayer(QVRectangle{10, 20, 30, 25}, 255, 3);
    CompositeAll();
    // A square wholly outside the clip draws nothing and succeeds.
    EXPECT_TRUE(compositor->CompositeTile(200, 200, tiles[0]));
    // This square ends at x = -69, left of the clip; a negative position must not wrap into the
    // surface.
    EXPECT_TRUE(compositor->FillTile(-100, 0, 0xFFFFFFFF));
    compositor->EndLayer();
    compositor->EndFrame(surface);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            bool inside = x >= 10 && x < 40 && y >= 20 && y < 45;
            ASSERT_EQ(surface.pixels[y * kSize + x], inside ? source[y * kSize + x] : 0u)
                << x << "," << y;
        }
}

TEST_F(SoftwareCompositorTest, AHalfOpaqueLayerBlendsHalfway) {
    ASSERT_TRUE(compositor->BeginFrame(surface, QVGIntegerRectangle{0, 0, kSize, kSize}));
    EXPECT_TRUE(compositor->FillTile(0, 0, 0xFF0000FF));
    compositor->BeginLayer(QVRectangle{0, 0, kTile, kTile}, 128, 3);
    EXPECT_TRUE(compositor->FillTile(0, 0, 0xFFFF0000));
    compositor->EndFrame(surface);
    // At opacity 128 red gives 0x80 and the blue beneath keeps 255 - 128 = 127, or 0x7F; the alpha
    // stays full.
    EXPECT_EQ(surface.pixels[0], 0xFF80007Fu);
}

// Inks come from stack files: one past the table draws as "srcCopy" instead of reading past it.
TEST_F(SoftwareCompositorTest, LayersBlendByTheirInk) {
    // The first three cases share one result, which shows that an ink outside the table acts just
    // like ink 3. Ink 26 leaves the pixel at 0, its alpha included.
    struct Case {
        uint32_t ink;
        uint32_t result;
    } cases[] = {{3, 0xFF80007F},
                 {60, 0xFF80007F},
                 {0xFFFFFFFF, 0xFF80007F},
                 // blendMultiply of red over blue: the red's share of blue is gone.
                 {39, 0xFF000000},
                 {26, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(compositor->BeginFrame(surface, QVGIntegerRectangle{0, 0, kSize, kSize}));
        // Drawn before the layer begins, so at full strength: the opaque blue wipes out the result
        // of the case before.
        EXPECT_TRUE(compositor->FillTile(0, 0, 0xFF0000FF));
        // Half opacity makes the ordinary blend differ from both plain blue and plain red, so a
        // skipped layer or an ignored opacity would show. The two special inks run at 255 to give
        // their pure result.
        EXPECT_TRUE(compositor->BeginLayer(QVRectangle{0, 0, kTile, kTile},
                                           c.ink == 39 || c.ink == 26 ? 255 : 128, c.ink));
        EXPECT_TRUE(compositor->FillTile(0, 0, 0xFFFF0000));
        EXPECT_TRUE(compositor->EndLayer());
        compositor->EndFrame(surface);
        EXPECT_EQ(surface.pixels[0], c.result) << c.ink;
    }
}

TEST_F(SoftwareCompositorTest, FillsReuseTheirRowWhileTheColourStays) {
    ASSERT_TRUE(compositor->BeginFrame(surface, QVGIntegerRectangle{0, 0, kSize, kSize}));
    EXPECT_TRUE(compositor->FillTile(0, 0, 0xFF102030));
    EXPECT_TRUE(compositor->FillTile(32, 0, 0xFF102030));
    // The count goes up when the row is filled with a colour, not with each square, so two squares
    // of one colour add 1.
    EXPECT_EQ(compositor->GetSolidRowFills(), 1u);
    EXPECT_TRUE(compositor->FillTile(0, 32, 0xFF405060));
    EXPECT_EQ(compositor->GetSolidRowFills(), 2u);
    compositor->EndFrame(surface);
    EXPECT_EQ(surface.pixels[0], 0xFF102030u);
    // The last pixel of the top row belongs to the second square, so the reused row was really
    // drawn there.
    EXPECT_EQ(surface.pixels[63], 0xFF102030u);
    EXPECT_EQ(surface.pixels[32 * kSize + 5], 0xFF405060u);
    // No fill was asked for in the bottom right quarter, and it stays as it was.
    EXPECT_EQ(surface.pixels[63 * kSize + 63], 0u);
    // A new frame fills its row again.
    ASSERT_TRUE(compositor->BeginFrame(surface, QVGIntegerRectangle{0, 0, kSize, kSize}));
    // This is the colour the last frame ended with, yet the count rises: the row is not carried
    // over between frames.
    EXPECT_TRUE(compositor->FillTile(0, 0, 0xFF405060));
    EXPECT_EQ(compositor->GetSolidRowFills(), 3u);
    compositor->EndFrame(surface);
}

TEST_F(SoftwareCompositorTest, FramesTakeTheLockedRectangle) {
    surface.refuse = true;
    // A refused lock means that no frame has begun, so no end of frame follows.
    EXPECT_FALSE(compositor->BeginFrame(surface, QVGIntegerRectangle{0, 0, kSize, kSize}));
    surface.refuse = false;
    // The lock's rectangle, clamped to 16 bits as every rectangle is, becomes the frame and the
    // layer clip.
    struct LockedTo : Surface {
        bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                        QVGIntegerRectangle& r_locked) override {
            // Locks pixels that exist and then reports the rectangle asked for. Working out an
            // address from (-40000, 40000) would point far outside the surface.
            bool locked =
                Surface::LockPixels(QVGIntegerRectangle{0, 0, kSize, kSize}, r_raster, r_locked);
            r_locked = area;
            return locked;
        }
    } far;
    // Position and size are clamped separately, positions to the signed range and sizes to the
    // unsigned one: -40000 becomes -32768, 40000 becomes 32767 and 70000 becomes 65535. Nothing is
    // drawn in this frame, since the raster behind it is still 64 × 64.
    ASSERT_TRUE(compositor->BeginFrame(far, QVGIntegerRectangle{-40000, 40000, 70000, 5}));
    EXPECT_EQ(compositor->GetFrameRect().x, -32768);
    EXPECT_EQ(compositor->GetFrameRect().y, 32767);
    EXPECT_EQ(compositor->GetFrameRect().width, 65535);
    EXPECT_EQ(compositor->GetLayerClip().x, -32768);
    compositor->EndFrame(far);
}

// A window whose pixels the scene is drawn into directly, or composited into from tiles of the
// same scene drawn one by one.
constexpr uint32_t kWindowWidth = 100, kWindowHeight = 90;

// The offset moves the whole scene, so passing a tile's negated position brings that part of the
// scene to the tile's corner. The rectangle has to come first, because the kite is partly
// transparent and blends over it; the kite's fractional corners give soft edges.
void DrawScene(QVGContextRef graphics, float dx, float dy) {
    QVGContextTranslateCTM(graphics, dx, dy);
    QVGContextSetShouldAntialias(graphics, true);
    QVGContextSetFillRGBAColor(graphics, 0.9f, 0.2f, 0.1f, 1);
    QVGContextBeginPath(graphics);
    QVGContextAddRectangle(graphics, QVGRectangle{5, 7, 60, 41});
    QVGContextFill(graphics);
    QVGContextSetFillRGBAColor(graphics, 0.1f, 0.3f, 0.8f, 0.6f);
    const QVGPoint kite[] = {{20.5f, 30.25f}, {91.75f, 44.5f}, {60.25f, 86.75f}};
    QVGContextBeginPath(graphics);
    QVGContextAddPolygon(graphics, kite, 3);
    QVGContextFill(graphics);
}

// The frame lies off the window's corner, so tiles reach it at an offset from its pixel base,
// cut by the frame where they stick out.
TEST(SoftwareCompositor, CompositedTilesEqualADirectRedraw) {
    // The graphics library is started after the base one and finished before it, below.
    ASSERT_TRUE(QVInitialize());
    ASSERT_TRUE(QVGInitialize());
    std::vector<uint32_t> direct(kWindowWidth * kWindowHeight, 0);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreateWithPixels(kWindowWidth, kWindowHeight, kWindowWidth * 4,
                                           direct.data(), true, graphics));
    DrawScene(graphics, 0, 0);
    QVGContextRelease(graphics);

    // Its base address is that of the frame's corner: for the frame below, pixel 6 * 100 + 13 =
    // 613 of the window, with the window's stride of 400 bytes.
    struct Window : QVStackSurface {
        bool LockPixels(const QVGIntegerRectangle& area, QVCompositorRaster& r_raster,
                        QVGIntegerRectangle& r_locked) override {
            r_locked = area;
            r_raster = QVCompositorRaster{
                area.width, area.height, int32_t(kWindowWidth * 4),
                reinterpret_cast<uint8_t*>(pixels.data() + area.y * kWindowWidth + area.x)};
            return true;
        }
        std::vector<uint32_t> pixels = std::vector<uint32_t>(kWindowWidth * kWindowHeight, 0);
    } window;
    QVTileCache* cache = nullptr;
    ASSERT_TRUE(QVTileCache::Create(kTile, 1 << 20, cache));
    QVTileCompositor* compositor = nullptr;
    ASSERT_TRUE(QVSoftwareCompositorInstall(*cache, compositor));
    // Covers x 13 to 92 and y 6 to 82, so no edge of the frame falls on a tile edge.
    const QVGIntegerRectangle frame = {13, 6, 80, 77};
    ASSERT_TRUE(compositor->BeginFrame(window, frame));
    // Four columns by three rows. The last column starts at 96, beyond the frame, and must still
    // succeed while drawing nothing.
    for (uint32_t y = 0; y < kWindowHeight; y += kTile)
        for (uint32_t x = 0; x < kWindowWidth; x += kTile) {
            std::vector<uint32_t> cut(kTile * kTile, 0);
            QVGContextRef tile_graphics = nullptr;
            ASSERT_TRUE(QVGContextCreateWithPixels(kTile, kTile, kTile * 4, cut.data(), true,
                                                   tile_graphics));
            // Drawing happens in the tile's own 32 × 32 pixels; the scene is cut by the edges of
            // that bitmap.
            DrawScene(tile_graphics, -float(x), -float(y));
            QVGContextRelease(tile_graphics);
            void* tile = nullptr;
            ASSERT_TRUE(compositor->CreateTile(kTile, cut.data(), int32_t(kTile * 4), tile));
            // Positions are the window's, not relative to the frame: the first tile goes to (0, 0)
            // although the frame starts at (13, 6).
            EXPECT_TRUE(compositor->CompositeTile(int32_t(x), int32_t(y), tile));
            // Freed while the frame is still open, so compositing has to be finished with the
            // tile's pixels when it returns.
            compositor->FreeTile(tile);
        }
    compositor->EndFrame(window);
    // Deleted by hand, before the cache that it was installed on.
    delete compositor;
    QVTileCache::Destroy(cache);
    QVGFinalize();
    QVFinalize();

    uint32_t painted = 0;
    for (uint32_t y = 0; y < kWindowHeight; ++y)
        for (uint32_t x = 0; x < kWindowWidth; ++x) {
            bool inside = x >= uint32_t(frame.x) && x < uint32_t(frame.x) + frame.width &&
                          y >= uint32_t(frame.y) && y < uint32_t(frame.y) + frame.height;
            // Outside the frame the window has to keep its zeros, even where the direct drawing
            // has colour.
            uint32_t want = inside ? direct[y * kWindowWidth + x] : 0;
            uint32_t got = window.pixels[y * kWindowWidth + x];
            // Edges drawn in a tile of their own may round their coverage a little otherwise.
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_LE(std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 4)
                    << x << "," << y << " " << std::hex << got << " " << want;
            if (inside && want != 0) ++painted;
        }
    // Guards against two blank pictures passing as equal. The visible part of the rectangle alone
    // is 52 × 41 = 2132 pixels.
    EXPECT_GT(painted, 1000u);
}

}  // namespace

// Straight source over premultiplied pixels: the alpha weighs the straight colour, so a half
// transparent source lands premultiplied on a transparent pixel and blended on an opaque one.
TEST(StraightOverTest, BlendsEachPixel) {
    struct Case {
        const char* what;
        uint32_t source;
        uint32_t destination;
        uint8_t opacity;
        uint32_t expected;
    };
    // Half red over opaque green: red 0x80, green 255 * 127 / 255 = 0x7F, alpha 128 + 127 = 255.
    // In the last case the destination's alpha adds 128 * 127 / 255, about 64, to the source's
    // 128, which gives 0xC0. Opacity scales the source's alpha, so opaque blue at 128 acts like
    // half blue.
    const Case cases[] = {
        {"transparent source skipped", 0x00FFFFFF, 0xFF102030, 255, 0xFF102030},
        {"transparent source over nothing", 0x00FFFFFF, 0x00000000, 255, 0x00000000},
        {"opaque source replaces", 0xFF0000FF, 0xFF00FF00, 255, 0xFF0000FF},
        {"half red over opaque green", 0x80FF0000, 0xFF00FF00, 255, 0xFF807F00},
        {"half red over nothing is premultiplied", 0x80FF0000, 0x00000000, 255, 0x80800000},
        {"opaque blue at opacity 128 over green", 0xFF0000FF, 0xFF00FF00, 128, 0xFF007F80},
        {"opacity 0 leaves the pixel", 0xFF0000FF, 0x80402010, 0, 0x80402010},
        {"half white over half black", 0x80FFFFFF, 0x80000000, 255, 0xC0808080},
    };
    for (const Case& c : cases) {
        // Blending writes in place, so each case works on a copy of its constant.
        uint32_t destination = c.destination;
        QVSurfaceCombineStraightOver(&destination, 4, &c.source, 4, 1, 1, c.opacity);
        EXPECT_EQ(destination, c.expected) << c.what;
    }
}

// Rows advance by their own strides: a padded source onto a destination read bottom up.
TEST(StraightOverTest, FollowsStrides) {
    // The third pixel of each row is padding: two pixels are blended per row, but the stride is 12
    // bytes.
    const uint32_t source[2 * 3] = {0xFF0000FF, 0xFF00FF00, 0xDEADBEEF,
                                    0x00000000, 0xFFFF0000, 0xDEADBEEF};
    uint32_t destination[2 * 2] = {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444};
    // The second destination row first, then the first.
    QVSurfaceCombineStraightOver(destination + 2, -8, source, 12, 2, 2, 255);
    EXPECT_EQ(destination[2], 0xFF0000FFu);
    EXPECT_EQ(destination[3], 0xFF00FF00u);
    // The source pixel here is fully transparent, so the old colour stays.
    EXPECT_EQ(destination[0], 0xFF111111u);
    EXPECT_EQ(destination[1], 0xFFFF0000u);
}
