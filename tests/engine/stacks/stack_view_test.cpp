// The stack's view: the full-screen fits and the scale factor, the window rectangle that follows
// the view and the stack that follows the window, dirty areas, painting with bars, and the tile
// cache's settings and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/images/context.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "graphics/context.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Both overloads print x,y,width,height in the same form, so rectangles of either type are
// compared with plain literals and a mismatch shows up readably in the test output.
std::string Describe(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string Describe(const QVGIntegerRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// A point mapped through the transform, rounded to whole pixels.
std::string Map(const QVGAffineTransform& t, float x, float y) {
    // Rounding to the nearest pixel hides small float errors: a corner computed as 1679.9999 still
    // compares equal to "1680,1080".
    QVGPoint p = QVGPointApplyAffineTransform({x, y}, t);
    return std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y)));
}

// Scaling by an empty extent gives infinity, or NaN for 0 / 0, and either one in any of the six
// coefficients makes this false.
bool Finite(const QVGAffineTransform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

// A stack whose content is white wherever it is drawn.
class WhiteStack : public QVStack {
public:
    // Fills exactly the area it is handed with opaque white, so a pixel that stays black in the
    // painting test was not covered by the stack's content.
    void Render(QVContext* context, const QVRectangle& area) override {
        QVGContextRef graphics = context->GetGraphicsContext();
        QVGContextSetFillRGBAColor(graphics, 1, 1, 1, 1);
        QVGContextAddRectangle(
            graphics, {float(area.x), float(area.y), float(area.width), float(area.height)});
        QVGContextFill(graphics);
    }
};

class StackViewTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the stack would be built on a half-made fixture.
        if (HasFatalFailure()) return;
        SetScreen({0, 0, 1920, 1080});
        doc = NewMainStack("Doc");
        AddCard(doc, "one");
    }

    void SetScreen(QVRectangle area) {
        // The same rectangle is passed for both areas of the screen, and the scale is 1, so
        // expected window coordinates can be worked out from the screen size directly.
        QVDisplayInfo screen = {0, area, area, 1.0f};
        Made(gQVDisplay->SetNeutralScreens(&screen, 1));
    }

    // Opens doc and leaves it with no view updates pending. The assertions return from Open alone,
    // not from the test that calls it.
    void Open(QVRectangle rect) {
        ASSERT_EQ(doc->OpenInMode(rect, 1, nullptr, 0, 0), 1u);
        doc->SetRect(rect);
        ASSERT_NE(Window(), nullptr);
        doc->ApplyPendingViewUpdates();
        // Opening may itself invalidate the window. Zeroing the counter last, after the pending
        // updates have gone out, lets a test count just the redraws it causes.
        Window()->invalidations = 0;
    }

    // The cast is unchecked, and the record is known to be set only once Open has asserted it, so
    // tests that look at the window call Open first.
    QVWindow* Window() { return static_cast<QVWindow*>(doc->GetWindowRecord()); }

    QVStack* doc = nullptr;
};

TEST_F(StackViewTest, FullscreenFits) {
    // The visible rectangle is in stack coordinates and rounds outward. For noborder the cut is
    // 180 / 4.8 = 37.5, so 37.5 to 262.5 becomes 37 to 263, a height of 226. For showAll the side
    // strips count as visible: 240 / 3.6 = 66.7 gives -67 to 467, a width of 534.
    struct Case {
        const char* what;
        uint32_t mode;
        const char* effective;
        const char* visible;
        // Where the stack's top-left and bottom-right corners land in the window.
        const char* top_left;
        const char* bottom_right;
    } cases[] = {
        {"letterbox", 3, "100,100,400,300", "0,0,400,300", "240,0", "1680,1080"},
        {"noborder", 4, "100,100,400,300", "0,37,400,226", "0,-180", "1920,1260"},
        {"showAll", 6, "100,100,400,300", "-67,0,534,300", "240,0", "1680,1080"},
        {"exactfit", 2, "100,100,400,300", "0,0,400,300", "0,0", "1920,1080"},
        {"noscale", 5, "760,390,400,300", "0,0,400,300", "760,390", "1160,690"},
        {"the viewport", 1, "0,0,1920,1080", "0,0,1920,1080", "0,0", "400,300"},
        {"past the listed modes", 7, "0,0,0,0", "0,0,1920,1080", "0,0", "400,300"},
    };
    doc->SetFullscreen(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->SetFullscreenMode(c.mode);
        // The same stack runs through the modes in turn, so each request has to replace whatever
        // rectangle the previous mode left behind.
        EXPECT_EQ(Describe(doc->SetRequestedRect({100, 100, 400, 300})), c.effective);
        EXPECT_EQ(Describe(doc->GetRect()), c.effective);
        EXPECT_EQ(Describe(doc->GetVisibleRect()), c.visible);
        EXPECT_EQ(Describe(doc->GetWindowRect()), "0,0,1920,1080");
        EXPECT_EQ(Map(doc->GetViewTransform(), 0, 0), c.top_left);
        EXPECT_EQ(Map(doc->GetViewTransform(), 400, 300), c.bottom_right);
    }
    // The two scales of exactfit differ.
    doc->SetFullscreenMode(2);
    // The last case left the effective rectangle empty, yet 4.8 and 3.6 come from 400 by 300. A
    // change of mode therefore has to refit the requested rectangle, not the effective one.
    QVGAffineTransform exact = doc->GetViewTransform();
    EXPECT_FLOAT_EQ(exact.a, 4.8f);
    EXPECT_FLOAT_EQ(exact.d, 3.6f);
}

TEST_F(StackViewTest, ScreensAndScaleFactor) {
    // A second screen right of the first: the stack over it fits into that one.
    QVDisplayInfo screens[] = {{0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1.0f},
                               {1, {1920, 0, 800, 600}, {1920, 0, 800, 600}, 1.0f}};
    Made(gQVDisplay->SetNeutralScreens(screens, 2));
    doc->SetFullscreen(true);
    doc->SetFullscreenMode(1);
    EXPECT_EQ(Describe(doc->SetRequestedRect({2000, 10, 400, 300})), "1920,0,800,600");
    // Both probes lie below both screens, so overlap cannot decide. The first must find the second
    // screen, whose span of 1920 to 2720 lies above it. Choosing by the shortest gap between edges
    // would break this: the first screen is about 1088 away diagonally (580 across, 920 down), the
    // second 1400 straight up.
    EXPECT_EQ(gQVDisplay->FindScreenForRect({2500, 2000, 10, 10}).index, 1u);
    EXPECT_EQ(gQVDisplay->FindScreenForRect({10, 2000, 10, 10}).index, 0u);

    // Out of full screen the scale factor scales position and size of the window alike.
    doc->SetFullscreen(false);
    doc->SetScaleFactor(2);
    // The stack's own rectangle stays unscaled; the factor shows up in the window rectangle, where
    // 100 becomes 200 and 400 by 300 becomes 800 by 600.
    EXPECT_EQ(Describe(doc->SetRequestedRect({100, 100, 400, 300})), "100,100,400,300");
    EXPECT_EQ(Describe(doc->GetWindowRect()), "200,200,800,600");
    EXPECT_EQ(Describe(doc->GetVisibleRect()), "0,0,400,300");
    EXPECT_EQ(Map(doc->GetStackToWindowTransform(), 10, 10), "20,20");
    doc->SetScaleFactor(1);
    EXPECT_EQ(Describe(doc->GetWindowRect()), "100,100,400,300");
}

TEST_F(StackViewTest, EmptyExtentsKeepTheTransformFinite) {
    doc->SetFullscreen(true);
    // No width, no height and neither: each would put a zero under the division in at least one
    // axis of a fit.
    const QVRectangle requests[] = {{10, 10, 0, 300}, {10, 10, 400, 0}, {0, 0, 0, 0}};
    for (uint32_t mode : {2u, 3u, 4u, 6u}) {
        for (const QVRectangle& request : requests) {
            SCOPED_TRACE(std::to_string(mode) + " " + Describe(request));
            doc->SetFullscreenMode(mode);
            doc->SetRequestedRect(request);
            QVGAffineTransform t = doc->GetViewTransform();
            EXPECT_TRUE(Finite(t));
            EXPECT_TRUE(Finite(QVGAffineTransformInvert(t)));
            // The determinant must not be zero, since a transform that flattens an axis has no
            // inverse and window positions could not be mapped back to the stack.
            EXPECT_NE(t.a * t.d - t.b * t.c, 0.0f);
        }
    }
    // A screen without extent as well.
    SetScreen({0, 0, 0, 0});
    doc->SetFullscreenMode(3);
    // With a screen of no size the plain fit is 0 / 400, so the zero is now in the other operand.
    doc->SetRequestedRect({10, 10, 400, 300});
    EXPECT_TRUE(Finite(doc->GetViewTransform()));
}

TEST_F(StackViewTest, TheRedrawFollowsOnlyAChangedView) {
    Open({100, 100, 400, 300});
    doc->SetFullscreen(true);
    doc->SetFullscreenMode(3);
    doc->ApplyPendingViewUpdates();
    // The count is kept as a baseline, because the steps below care whether it grows and not how
    // many invalidations a change of view takes.
    uint32_t invalidations = Window()->invalidations;
    EXPECT_GT(invalidations, 0u);
    EXPECT_EQ(Describe(Window()->rect), "0,0,1920,1080");
    // The same view again: nothing to redraw.
    doc->SetFullscreenMode(3);
    doc->ApplyPendingViewUpdates();
    EXPECT_EQ(Window()->invalidations, invalidations);
    // Going from the letterbox scale of 3.6 to the noborder scale of 4.8 changes the transform
    // while the window rectangle stays the whole screen, so the redraw must follow the view and
    // not just the window's size.
    doc->SetFullscreenMode(4);
    doc->ApplyPendingViewUpdates();
    EXPECT_GT(Window()->invalidations, invalidations);
}

TEST_F(StackViewTest, ALockedScreenDefersTheWindow) {
    Open({100, 100, 400, 300});
    // The lock is undone further down in this test. The checks in between are non-fatal, so a
    // failing one still reaches the unlock and the screen does not stay locked.
    QVRedrawLockScreen();
    doc->SetScaleFactor(2);
    // The computed window rectangle changes at once, while the real window keeps its old one until
    // the pending update is applied.
    EXPECT_EQ(Describe(doc->GetWindowRect()), "200,200,800,600");
    EXPECT_EQ(Describe(Window()->rect), "100,100,400,300");
    EXPECT_TRUE(doc->IsWindowRectPending());
    QVRedrawUnlockScreen();
    doc->ApplyPendingViewUpdates();
    EXPECT_FALSE(doc->IsWindowRectPending());
    EXPECT_EQ(Describe(Window()->rect), "200,200,800,600");
    // Unlocked, the window follows at once.
    doc->SetScaleFactor(1);
    EXPECT_EQ(Describe(Window()->rect), "100,100,400,300");
}

TEST_F(StackViewTest, TheStackFollowsItsWindow) {
    // A scale that makes the mapped size fractional: a move keeps the size exactly.
    Open({100, 100, 401, 301});
    doc->SetScaleFactor(1.3f);
    QVRectangle window = doc->GetWindowRect();
    // 401 * 1.3 = 521.3 and 301 * 1.3 = 391.3; partly covered pixels count, which gives 522 by
    // 392.
    EXPECT_EQ(Describe(window), "130,130,522,392");
    Window()->rect = {200, 211, window.width, window.height};
    doc->SyncWindowRect(true);
    // The position maps back as 200 / 1.3 = 153.8 and 211 / 1.3 = 162.3, giving 154,162. Mapping
    // the size back too would give 522 / 1.3 = 401.5 and let the stack grow with each move, so an
    // unchanged window size must leave 401 by 301 alone.
    EXPECT_EQ(Describe(doc->GetRect()), "154,162,401,301");
    // A resize is taken through the view.
    Window()->rect = {200, 211, 260, 130};
    doc->SyncWindowRect(true);
    // Here the size differs from the last window size, so it is converted: 260 / 1.3 = 200 and 130
    // / 1.3 = 100.
    EXPECT_EQ(Describe(doc->GetRect()), "154,162,200,100");
    EXPECT_EQ(Describe(doc->GetVisibleRect()), "0,0,200,100");

    // In full screen the window's moves change nothing of the stack.
    doc->SetScaleFactor(1);
    doc->SetFullscreen(true);
    doc->SetFullscreenMode(3);
    QVRectangle before = doc->GetRect();
    Window()->rect = {5, 5, 1920, 1080};
    // The window reports 5,5, but in full screen the view dictates the window rectangle, so
    // neither the stack nor the computed rectangle may take the offset over.
    doc->SyncWindowRect(true);
    EXPECT_EQ(Describe(doc->GetRect()), Describe(before));
    EXPECT_EQ(Describe(doc->GetWindowRect()), "0,0,1920,1080");
}

TEST_F(StackViewTest, DirtyAreasArePushedOncePerUpdate) {
    Open({100, 100, 400, 300});
    doc->AddDirtyWindowRect({10, 10, 20, 20});
    doc->AddDirtyWindowRect({50, 10, 20, 20});
    // Outside what the window shows: nothing.
    doc->AddDirtyWindowRect({500, 500, 20, 20});
    EXPECT_EQ(Window()->invalidations, 0u);
    doc->ApplyPendingViewUpdates();
    EXPECT_EQ(Window()->invalidations, 1u);
    // The two areas go out as one bounding rectangle, x from 10 to 70, which includes the gap
    // between them. Had the area at 500,500 been added, the union would reach far beyond that.
    EXPECT_EQ(Describe(Window()->invalid), "10,10,60,20");
    doc->ApplyPendingViewUpdates();
    EXPECT_EQ(Window()->invalidations, 1u);
}

TEST_F(StackViewTest, BarsArePaintedBlack) {
    // The screen matches the 192 by 108 bitmap made below. A 40 by 30 stack scales by 108 / 30 =
    // 3.6 to 144 pixels wide, so the content runs from x 24 to 168 with a bar of 24 on either
    // side.
    SetScreen({0, 0, 192, 108});
    auto white = new WhiteStack;
    EXPECT_TRUE(white->SetNameCString("White"));
    QVDispatcher* dispatcher = QVDispatcherGet();
    white->SetOwner(dispatcher->GetStacks());
    dispatcher->AppendStack(white);
    white->SetFullscreen(true);
    white->SetFullscreenMode(3);
    white->SetRequestedRect({0, 0, 40, 30});
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(192, 108, true, graphics));
    {
        // The inner block ends the drawing context's life before the image is taken from the
        // graphics context and that context is released.
        QVContext context(graphics);
        white->RenderView(&context, {0, 0, 192, 108});
    }
    QVGImageRef image = nullptr;
    ASSERT_TRUE(QVGContextCreateImage(graphics, image));
    QVGContextRelease(graphics);
    uint32_t bar = 0, middle = 0;
    EXPECT_TRUE(QVGImageGetPixel(image, 5, 50, bar));
    // This first read of middle samples the right bar at x 190; the variable is read again at x 96
    // for the content.
    EXPECT_TRUE(QVGImageGetPixel(image, 190, 50, middle));
    EXPECT_EQ(bar, 0xFF000000u);
    EXPECT_EQ(middle, 0xFF000000u);
    // The stack is drawn over the middle, clipped to what it shows.
    EXPECT_TRUE(QVGImageGetPixel(image, 96, 50, middle));
    EXPECT_EQ(middle, 0xFFFFFFFFu);
    QVGImageRelease(image);
}

TEST_F(StackViewTest, TileCacheSettings) {
    uint32_t value = 0;
    EXPECT_FALSE(doc->GetCompositorCacheLimit(value));
    EXPECT_FALSE(doc->GetCompositorTileSize(value));
    EXPECT_EQ(doc->GetCompositorType(), 0u);
    // Without a cache the setters do nothing.
    doc->SetCompositorTileSize(64);
    doc->SetCompositorCacheLimit(100);
    EXPECT_FALSE(doc->HasTileCache());

    doc->SetAcceleratedRendering(true);
    ASSERT_TRUE(doc->HasTileCache());
    EXPECT_EQ(doc->GetCompositorType(), 1u);
    EXPECT_TRUE(doc->GetCompositorCacheLimit(value));
    EXPECT_EQ(value, 33554432u);
    EXPECT_TRUE(doc->GetCompositorTileSize(value));
    // The size is 32 and not the 64 set earlier, so a setter called without a cache is not
    // remembered for a later one.
    EXPECT_EQ(value, 32u);
    uint32_t flushes = doc->GetTileCache()->GetFlushCount();
    doc->SetCompositorTileSize(64);
    EXPECT_TRUE(doc->GetCompositorTileSize(value));
    EXPECT_EQ(value, 64u);
    // Tiles of the old size cannot be reused, so a new size costs exactly one flush.
    EXPECT_EQ(doc->GetTileCache()->GetFlushCount(), flushes + 1);
    doc->SetAcceleratedRendering(false);
    EXPECT_FALSE(doc->HasTileCache());

    // Only the software compositor exists here.
    EXPECT_FALSE(doc->SetCompositorType(2));
    EXPECT_FALSE(doc->SetCompositorType(5));
    EXPECT_FALSE(doc->HasTileCache());
    EXPECT_TRUE(doc->SetCompositorType(1));
    EXPECT_TRUE(doc->GetCompositorCacheLimit(value));
    // Choosing the compositor type directly starts with a smaller limit than turning on
    // accelerated rendering, 4194304 against 33554432.
    EXPECT_EQ(value, 4194304u);
    EXPECT_TRUE(doc->SetCompositorType(0));
    EXPECT_FALSE(doc->HasTileCache());

    // Valid sizes are powers of two from 16 to 256. 24 lies in the range but is no power of two, 8
    // and 512 lie just outside, and 0 would slip through a bare x & (x - 1) test.
    struct Size {
        uint32_t pixels;
        bool valid;
    } sizes[] = {{8, false},  {16, true},   {24, false}, {32, true},
                 {256, true}, {512, false}, {0, false}};
    for (const Size& s : sizes)
        EXPECT_EQ(QVStack::IsValidTileSize(s.pixels), s.valid) << s.pixels;
}

TEST_F(StackViewTest, TileCacheFrames) {
    Open({100, 100, 400, 300});
    doc->SetPixelScale(2);
    doc->SetAcceleratedRendering(true);
    QVTileCache* cache = doc->GetTileCache();
    ASSERT_NE(cache, nullptr);
    // The cache works in device pixels: 400 by 300 at a pixel scale of 2.
    EXPECT_EQ(Describe(cache->GetViewport()), "0,0,800,600");

    doc->RenderTileCacheFrame();
    // This has to be fatal, because with no layers the index count - 1 below would be out of
    // range.
    ASSERT_GT(cache->GetLayerCount(), 0u);
    // The backdrop comes last, below every layer of the card.
    const QVTileCacheLayer& backdrop = cache->GetLayer(cache->GetLayerCount() - 1);
    EXPECT_EQ(Describe(backdrop.region), "0,0,8192,8192");
    EXPECT_EQ(backdrop.opaque, 1);
    EXPECT_EQ(backdrop.opacity, 255u);
    EXPECT_EQ(backdrop.ink, 29u);
    uint32_t id = doc->GetBackdropLayerId();
    EXPECT_NE(id, 0u);
    doc->RenderTileCacheFrame();
    // The backdrop keeps its id from frame to frame; a new id would make it look like a different
    // layer.
    EXPECT_EQ(doc->GetBackdropLayerId(), id);
    EXPECT_EQ(cache->GetFrameCount(), 2u);

    // The software compositor makes no snapshots, so the visual effects get the card drawn
    // (in device pixels) rather than nothing.
    QVGImageRef image = nullptr;
    EXPECT_FALSE(doc->SnapshotTileCache({350, 0, 100, 20}, image));
    EXPECT_EQ(image, nullptr);
    doc->TakeSnapshot({0, 0, 100, 20});
    ASSERT_NE(doc->GetSnapshot(), nullptr);
    EXPECT_EQ(QVGImageGetWidth(doc->GetSnapshot()), 200u);
    EXPECT_EQ(QVGImageGetHeight(doc->GetSnapshot()), 40u);
    doc->ReleaseSnapshot();

    // A new pixel scale flushes and renders again.
    uint32_t flushes = cache->GetFlushCount();
    doc->SetPixelScale(1);
    EXPECT_GT(cache->GetFlushCount(), flushes);
    EXPECT_EQ(Describe(cache->GetViewport()), "0,0,400,300");
    // Two frames were rendered explicitly, so the third comes from SetPixelScale itself, and the
    // snapshot in between did not count as a frame.
    EXPECT_EQ(cache->GetFrameCount(), 3u);
}

TEST_F(StackViewTest, ACopyKeepsTheViewButNotTheCache) {
    doc->SetScaleFactor(2);
    doc->SetFullscreenMode(4);
    doc->SetAcceleratedRendering(true);
    QVStack* copy = nullptr;
    Made(QVStackCreateCopy(*doc, copy));
    EXPECT_FLOAT_EQ(copy->GetScaleFactor(), 2);
    EXPECT_EQ(copy->GetFullscreenMode(), 4u);
    EXPECT_FALSE(copy->HasTileCache());
    // The copy belongs to the caller, so the test deletes it.
    delete copy;
}

}  // namespace
