// Damage and painting of a stack's window: the update region and what reaches the window, the
// paint of a damaged region through a surface, snapshots and the window shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/images/image.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/stack_surface.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "graphics/context.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

std::string Describe(QVGIntegerRectangle r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string Describe(QVRectangle r) {
    return Describe(QVGIntegerRectangle{r.x, r.y, r.width, r.height});
}

// A surface that records what it was asked and can refuse.
class TestSurface : public QVStackSurface {
public:
    bool LockGraphics(QVGIntegerRectangle area, QVContext*& r_context) override {
        asked = Describe(area);
        if (refuse) return false;
        QVGContextRef graphics = nullptr;
        if (!QVGContextCreate(area.width, area.height, true, graphics)) return false;
        r_context = new QVContext(graphics);
        QVGContextRelease(graphics);
        return true;
    }
    void UnlockGraphics(QVContext* context) override {
        unlocked += 1;
        delete context;
    }
    bool refuse = false;
    std::string asked;
    int unlocked = 0;
};

class StackDrawingTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        doc = NewMainStack("Doc");
        AddCard(doc, "one");
    }
    void Open() {
        ASSERT_EQ(doc->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
        doc->SetRect({100, 100, 400, 300});
        Clear();
    }
    void Clear() {
        if (doc->GetUpdateRegion() != nullptr) {
            EXPECT_TRUE(QVGRegionSetEmpty(doc->GetUpdateRegion()));
        }
        gQVScreenDirty = false;
    }
    std::string Dirty() {
        return QVGRegionIsEmpty(doc->GetUpdateRegion())
                   ? "none"
                   : Describe(QVGRegionGetBounds(doc->GetUpdateRegion()));
    }
    QVWindow* Window() { return static_cast<QVWindow*>(doc->GetWindowRecord()); }

    QVStack* doc = nullptr;
};

TEST_F(StackDrawingTest, DirtyRectangles) {
    Open();
    struct Case {
        const char* what;
        int32_t scroll;
        QVRectangle rect;
        const char* dirty;
    };
    const Case cases[] = {
        {"inside", 0, {10, 20, 30, 40}, "10,20,30,40"},
        {"cut to the visible rectangle", 0, {380, 290, 50, 50}, "380,290,20,10"},
        {"moved up by the scroll", 20, {10, 20, 30, 40}, "10,0,30,40"},
        {"above the window after the scroll", 20, {10, 0, 30, 15}, "none"},
        {"outside", 0, {500, 10, 10, 10}, "none"},
        {"empty", 0, {10, 10, 0, 10}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->SetScroll(c.scroll);
        Clear();
        doc->DirtyRect(c.rect);
        EXPECT_EQ(Dirty(), c.dirty);
        EXPECT_EQ(gQVScreenDirty, std::string(c.dirty) != "none");
    }
}

TEST_F(StackDrawingTest, NoDamageWithoutAnOpenVisibleStackWithACard) {
    doc->DirtyRect({0, 0, 10, 10});
    doc->DirtyAll();
    EXPECT_EQ(Dirty(), "none");
    Open();
    doc->SetFlags(false, kQVObjectFlagVisible);
    doc->DirtyRect({0, 0, 10, 10});
    EXPECT_EQ(Dirty(), "none");
    doc->SetFlags(true, kQVObjectFlagVisible);
    doc->DirtyAll();
    EXPECT_EQ(Dirty(), "0,0,400,300");
}

TEST_F(StackDrawingTest, TheUpdateReachesTheWindowInDevicePixels) {
    Open();
    doc->SetPixelScale(2);
    doc->DirtyRect({10, 10, 5, 5});
    doc->DirtyRect({30, 10, 5, 5});
    EXPECT_EQ(Window()->invalidations, 0u);
    doc->ApplyPendingViewUpdates();
    EXPECT_EQ(Describe(Window()->invalid), "20,20,50,10");
    EXPECT_EQ(Window()->invalidations, 1u);
    EXPECT_EQ(Dirty(), "none");
    // Nothing pending: nothing more.
    doc->ApplyPendingViewUpdates();
    EXPECT_EQ(Window()->invalidations, 1u);
}

TEST_F(StackDrawingTest, PaintingThroughASurface) {
    Open();
    doc->SetPixelScale(2);
    TestSurface surface;
    QVGRegionRef region = nullptr;
    ASSERT_TRUE(QVGRegionCreate(region));
    // An empty region asks nothing.
    doc->UpdateWindowContents(&surface, region);
    EXPECT_EQ(surface.asked, "");
    EXPECT_TRUE(QVGRegionAddRect(region, {4, 6, 10, 10}));
    EXPECT_TRUE(QVGRegionAddRect(region, {20, 6, 2, 2}));
    doc->UpdateWindowContents(&surface, region);
    EXPECT_EQ(surface.asked, "4,6,18,10");
    EXPECT_EQ(surface.unlocked, 1);
    // A refusing surface is not told that drawing ended.
    surface.refuse = true;
    doc->UpdateWindowContents(&surface, region);
    EXPECT_EQ(surface.unlocked, 1);
    QVGRegionDestroy(region);
}

TEST_F(StackDrawingTest, APaintDrawsTheCardIntoTheRegionOnly) {
    Open();
    ASSERT_TRUE(doc->SetColor(1, {0xFFFF, 0, 0}, nullptr));
    std::vector<uint32_t> pixels(40 * 30, 0xFF00FF00);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreateWithPixels(40, 30, 40 * 4, pixels.data(), true, graphics));
    QVGRegionRef region = nullptr;
    ASSERT_TRUE(QVGRegionCreate(region));
    EXPECT_TRUE(QVGRegionAddRect(region, {0, 0, 10, 10}));
    EXPECT_TRUE(QVGRegionAddRect(region, {20, 20, 5, 5}));
    QVGContextClipToRect(graphics, {0, 0, 10, 10});
    doc->PaintWindow(graphics, region);
    QVGContextRelease(graphics);
    QVGRegionDestroy(region);
    // The card's back colour over the clipped part, everything else as it was.
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[9 * 40 + 9], 0xFFFF0000u);
    EXPECT_EQ(pixels[10 * 40 + 10], 0xFF00FF00u);
    EXPECT_EQ(pixels[22 * 40 + 22], 0xFF00FF00u);
}

// The neutral display keeps a window's pixels only when asked; an update paints them at once,
// the same through the tile cache as by drawing the card, and a callback can draw instead.
TEST_F(StackDrawingTest, MemorySurfaces) {
    Open();
    doc->DirtyAll();
    doc->ApplyPendingViewUpdates();
    EXPECT_TRUE(Window()->pixels.empty());

    gQVDisplay->SetKeepsWindowPixels(true);
    auto paint = [&](uint16_t red, uint16_t blue) {
        EXPECT_TRUE(doc->SetColor(1, {red, 0, blue}, nullptr));
        doc->DirtyAll();
        doc->ApplyPendingViewUpdates();
        return Window()->pixels;
    };
    std::vector<uint32_t> drawn = paint(0xFFFF, 0);
    ASSERT_EQ(drawn.size(), 400u * 300u);
    EXPECT_EQ(Window()->pixel_width, 400u);
    EXPECT_EQ(drawn[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(drawn[299 * 400 + 399] & 0xFFFFFF, 0xFF0000u);
    std::vector<uint32_t> blue_drawn = paint(0, 0xFFFF);

    doc->SetAcceleratedRendering(true);
    ASSERT_TRUE(doc->HasTileCache());
    std::vector<uint32_t> cached = paint(0xFFFF, 0);
    std::vector<uint32_t> blue_cached = paint(0, 0xFFFF);
    ASSERT_TRUE(doc->GetTileCache()->IsValid());
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(cached[i] & 0xFFFFFF, drawn[i] & 0xFFFFFF) << i;
        ASSERT_EQ(blue_cached[i] & 0xFFFFFF, blue_drawn[i] & 0xFFFFFF) << i;
    }

    // A callback draws onto the surface in place of the stack, within the region.
    struct Seen {
        std::string bounds;
        bool locked = false;
    } seen;
    QVGRegionRef region = nullptr;
    ASSERT_TRUE(QVGRegionCreate(region));
    EXPECT_TRUE(QVGRegionAddRect(region, {10, 20, 30, 40}));
    doc->UpdateWindowWithCallback(
        region,
        [](QVStackSurface* surface, QVGRegionRef area, void* data) {
            auto* seen = static_cast<Seen*>(data);
            seen->bounds = Describe(QVGRegionGetBounds(area));
            QVCompositorRaster raster;
            QVGIntegerRectangle locked;
            seen->locked = surface->LockPixels(QVGRegionGetBounds(area), raster, locked);
            if (!seen->locked) return;
            reinterpret_cast<uint32_t*>(raster.pixels)[0] = 0xFF123456;
            surface->UnlockPixels(locked, raster);
        },
        &seen);
    QVGRegionDestroy(region);
    EXPECT_EQ(seen.bounds, "10,20,30,40");
    EXPECT_TRUE(seen.locked);
    EXPECT_EQ(Window()->pixels[20 * 400 + 10], 0xFF123456u);
    gQVDisplay->SetKeepsWindowPixels(false);
}

TEST_F(StackDrawingTest, Snapshots) {
    doc->TakeSnapshot({0, 0, 100, 100});
    EXPECT_EQ(doc->GetSnapshot(), nullptr);
    Open();
    doc->SetPixelScale(2);
    doc->TakeSnapshot({380, 10, 100, 30});
    ASSERT_NE(doc->GetSnapshot(), nullptr);
    // Cut to the card, in device pixels.
    EXPECT_EQ(QVGImageGetWidth(doc->GetSnapshot()), 40u);
    EXPECT_EQ(QVGImageGetHeight(doc->GetSnapshot()), 60u);
    // Outside the card: the old snapshot goes and none is made.
    doc->TakeSnapshot({500, 500, 10, 10});
    EXPECT_EQ(doc->GetSnapshot(), nullptr);
    doc->TakeSnapshot({0, 0, 10, 10});
    QVStack* other = NewMainStack("Other");
    other->TakeSnapshotFrom(doc);
    EXPECT_EQ(doc->GetSnapshot(), nullptr);
    ASSERT_NE(other->GetSnapshot(), nullptr);
    EXPECT_EQ(QVGImageGetWidth(other->GetSnapshot()), 20u);
}

// A display whose regions are counted records.
class RegionDisplay : public QVDisplay {
public:
    void* CreateRegionFromImage(const QVGRaster& image) override {
        made += 1;
        return new QVGIntegerRectangle{0, 0, image.width, image.height};
    }
    void DestroyRegion(void* region) override {
        delete static_cast<QVGIntegerRectangle*>(region);
        destroyed += 1;
    }
    int made = 0;
    int destroyed = 0;
};

class StackWindowShapeTest : public StackDrawingTest {
protected:
    // An image of the id on the stack's card, 50 by 40, its pixels all of the one value.
    QVImage* AddImage(uint32_t id, uint32_t pixel) {
        QVCard* card = doc->GetCurrentCard() != nullptr ? doc->GetCurrentCard() : doc->GetCards();
        auto* image = Place(card, new QVImage, "shape");
        image->SetId(id);
        image->ApplyRect({0, 0, 50, 40});
        QVImageBitmap* bitmap = nullptr;
        Made(QVImageBitmapCreate(50, 40, bitmap));
        for (uint32_t i = 0; i < 50 * 40; ++i)
            bitmap->data[i] = i % 50 < 25 ? pixel : 0xFF000000;
        QVImageBitmapCheckTransparency(bitmap);
        EXPECT_TRUE(image->SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
        return image;
    }
};

TEST_F(StackWindowShapeTest, TheImageOfTheIdShapesTheWindow) {
    Open();
    // No shape id: nothing; an id without its image leaves no shape.
    doc->LoadWindowShape();
    EXPECT_EQ(doc->GetWindowShape(), nullptr);
    doc->SetWindowShapeId(99);
    doc->LoadWindowShape();
    EXPECT_EQ(doc->GetWindowShape(), nullptr);

    QVImage* image = AddImage(99, 0x80000000);
    Clear();
    doc->LoadWindowShape();
    const QVWindowShape* shape = doc->GetWindowShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->width, 50u);
    EXPECT_EQ(shape->height, 40u);
    EXPECT_EQ(shape->stride, 52u);
    EXPECT_EQ(shape->mask[0], 0x80);
    EXPECT_EQ(shape->mask[49], 0xFF);
    // The image stays buffered while it shapes the window.
    EXPECT_NE(image->GetFlags() & 0x1000000, 0u);
    // The window takes the mask, and the stack is drawn again.
    EXPECT_EQ(Dirty(), "0,0,400,300");
    EXPECT_EQ(Window()->mask_width, 50u);
    EXPECT_EQ(Window()->mask_height, 40u);
    Clear();
    // Damage is cut to the shape's bounds.
    doc->DirtyRect({30, 30, 100, 100});
    EXPECT_EQ(Dirty(), "30,30,20,10");

    // The shape follows the scale factor and the pixel scale, truncated.
    struct Case {
        float scale_factor, pixel_scale;
        uint32_t width, height;
    } scales[] = {{2, 1, 100, 80}, {1.5f, 1, 75, 60}, {1.5f, 1.25f, 93, 75}, {1, 1, 50, 40}};
    for (const Case& c : scales) {
        SCOPED_TRACE(c.scale_factor * 100 + c.pixel_scale);
        doc->SetScaleFactor(c.scale_factor);
        doc->SetPixelScale(c.pixel_scale);
        ASSERT_NE(doc->GetWindowShape(), nullptr);
        EXPECT_EQ(doc->GetWindowShape()->width, c.width);
        EXPECT_EQ(doc->GetWindowShape()->height, c.height);
        EXPECT_EQ(Window()->mask_width, c.width);
    }

    // An opaque image shapes nothing, and the window loses its mask.
    QVImageBitmap* opaque = nullptr;
    Made(QVImageBitmapCreate(50, 40, opaque));
    for (uint32_t i = 0; i < 50 * 40; ++i)
        opaque->data[i] = 0xFF102030;
    QVImageBitmapCheckTransparency(opaque);
    EXPECT_TRUE(image->SetBitmap(opaque, true));
    QVImageBitmapDestroy(opaque);
    doc->LoadWindowShape();
    EXPECT_EQ(doc->GetWindowShape(), nullptr);
    EXPECT_EQ(Window()->mask_width, 0u);
}

// Only whole transparency: a region of the display, which the window gets, and frees with it.
TEST_F(StackWindowShapeTest, WholeTransparencyGivesARegion) {
    RegionDisplay display;
    QVDisplay* neutral = gQVDisplay;
    gQVDisplay = &display;
    AddImage(98, 0x00000000);
    doc->SetWindowShapeId(98);
    // Made with the window, which is made with it.
    Open();
    const QVWindowShape* shape = doc->GetWindowShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->flags, kQVWindowShapeIsRegion);
    EXPECT_EQ(shape->mask, nullptr);
    EXPECT_EQ(display.made, 1);
    EXPECT_TRUE(Window()->region_shaped);
    EXPECT_EQ(Window()->mask_width, 0u);
    // Made again for a new scale: the old region goes.
    doc->SetScaleFactor(2);
    EXPECT_EQ(display.made, 2);
    EXPECT_EQ(display.destroyed, 1);
    EXPECT_EQ(static_cast<QVGIntegerRectangle*>(doc->GetWindowShape()->region)->width, 100u);
    // Taken away when the image turns partly transparent: a mask instead.
    AddImage(97, 0x40000000);
    doc->SetWindowShapeId(97);
    doc->LoadWindowShape();
    ASSERT_NE(doc->GetWindowShape(), nullptr);
    EXPECT_NE(doc->GetWindowShape()->mask, nullptr);
    EXPECT_FALSE(Window()->region_shaped);
    EXPECT_EQ(Window()->mask_width, 100u);
    EXPECT_EQ(display.destroyed, 2);
    doc->SetWindowShape(nullptr);
    EXPECT_EQ(Window()->mask_width, 0u);
    gQVDisplay = neutral;
}

}  // namespace
