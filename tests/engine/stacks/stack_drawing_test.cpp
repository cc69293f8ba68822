// Damage and painting of a stack's window: the update region and what reaches the window, the
// paint of a damaged region through a surface, snapshots and the window shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/image.h"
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
        if (doc->GetUpdateRegion() != nullptr) QVGRegionSetEmpty(doc->GetUpdateRegion());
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
    QVGRegionAddRect(region, {4, 6, 10, 10});
    QVGRegionAddRect(region, {20, 6, 2, 2});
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
    QVGRegionAddRect(region, {0, 0, 10, 10});
    QVGRegionAddRect(region, {20, 20, 5, 5});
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

TEST_F(StackDrawingTest, WindowShape) {
    Open();
    // No shape id: nothing; an id without its image leaves no shape.
    doc->LoadWindowShape();
    EXPECT_EQ(doc->GetWindowShape(), nullptr);
    auto shape = new QVStackWindowShape;
    shape->width = 50;
    shape->height = 40;
    shape->mask = new uint8_t[50 * 40]();
    doc->SetWindowShape(shape);
    // Setting it redraws the stack, whose window takes the mask.
    EXPECT_EQ(Dirty(), "0,0,400,300");
    auto* window = static_cast<QVWindow*>(doc->GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->mask_width, 50u);
    EXPECT_EQ(window->mask_height, 40u);
    Clear();
    // Damage is cut to the shape's bounds.
    doc->DirtyRect({30, 30, 100, 100});
    EXPECT_EQ(Dirty(), "30,30,20,10");
    doc->SetWindowShapeId(99);
    doc->LoadWindowShape();
    EXPECT_EQ(doc->GetWindowShape(), nullptr);
    EXPECT_EQ(window->mask_width, 0u);
}

}  // namespace
