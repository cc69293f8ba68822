// Snapshots of objects into bitmaps and the overlap test by rectangles and pixels, over stand-in
// controls that fill known shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// A button that fills a rectangle (its own by default) in opaque black, and records what the
// context held and how open it and its owners were while it drew.
class FillingButton : public QVButton {
public:
    void Draw(QVContext& context, const QVRectangle&, bool, bool) override {
        drawn += 1;
        opacity = context.GetOpacity();
        ink = context.GetFunction();
        kind = context.GetKind();
        open_counts.clear();
        for (QVObject* at = this; at != nullptr && at != gQVDispatcher; at = at->GetOwner())
            open_counts.push_back(at->GetOpenCount());
        context.SetForeground(QVContext::GetBlackColor());
        context.FillRect(filled.width != 0 ? filled : GetRect());
    }
    uint16_t GetFocusBorderWidth() const override { return 0; }

    QVRectangle filled = {0, 0, 0, 0};
    int drawn = 0;
    uint8_t opacity = 0;
    uint32_t ink = 0;
    uint32_t kind = 0;
    std::vector<uint32_t> open_counts;
};

// An image stand-in: its shape is an alpha mask of its size, every pixel transparent until set.
class MaskedImage : public QVButton {
public:
    ~MaskedImage() override { QVImageBitmapDestroy(mask); }
    bool MakeMask() { return QVImageBitmapCreate(GetRect().width, GetRect().height, mask); }
    // Sets the alpha of the pixel at stack coordinates.
    void SetAlpha(int32_t x, int32_t y, uint8_t alpha) {
        uint32_t& pixel = mask->data[(y - GetRect().y) * mask->width + (x - GetRect().x)];
        pixel = uint32_t(alpha) << 24;
    }
    bool GetShape(QVObjectShape& r_shape) override {
        r_shape = QVObjectShape{};
        r_shape.kind = kQVObjectShapeMask;
        r_shape.rectangle = GetRect();
        r_shape.mask = mask;
        r_shape.mask_x = GetRect().x;
        r_shape.mask_y = GetRect().y;
        return true;
    }
    void ReleaseShape(QVObjectShape&) override { released += 1; }

    QVImageBitmap* mask = nullptr;
    int released = 0;
};

uint8_t Alpha(const QVImageBitmap* bitmap, uint32_t x, uint32_t y) {
    return uint8_t(bitmap->data[y * (bitmap->stride / 4) + x] >> 24);
}

class ObjectSnapshotTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        stack->SetRect({0, 0, 200, 100});
        card = AddCard(stack, "one");
        card->SetRect({0, 0, 200, 100});
    }
    template <typename Control>
    Control* Add(QVRectangle rect, const char* name) {
        auto* control = Place(card, new Control, name);
        control->SetRect(rect);
        return control;
    }

    QVCard* card = nullptr;
};

TEST_F(ObjectSnapshotTest, SizesScaleAndSqueeze) {
    auto* button = Add<FillingButton>({10, 10, 10, 5}, "B");
    QVImageBitmap* doubled = button->Snapshot(nullptr, nullptr, 2, false);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->width, 20u);
    EXPECT_EQ(doubled->height, 10u);
    EXPECT_EQ(Alpha(doubled, 19, 9), 255);
    QVImageBitmapDestroy(doubled);

    // An 8 by 8 area whose left half is filled, squeezed into 4 by 4.
    button->SetRect({0, 0, 8, 8});
    button->filled = {0, 0, 4, 8};
    QVSnapshotSize size{4, 4};
    QVImageBitmap* squeezed = button->Snapshot(nullptr, &size, 1, false);
    ASSERT_NE(squeezed, nullptr);
    EXPECT_EQ(squeezed->width, 4u);
    EXPECT_EQ(squeezed->height, 4u);
    for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(Alpha(squeezed, x, 2), x < 2 ? 255 : 0) << x;
    QVImageBitmapDestroy(squeezed);

    // The area given limits the drawn one.
    QVRectangle part = {4, 0, 20, 20};
    QVImageBitmap* limited = button->Snapshot(&part, nullptr, 1, false);
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->width, 4u);
    EXPECT_EQ(limited->height, 8u);
    EXPECT_EQ(Alpha(limited, 0, 0), 0);
    QVImageBitmapDestroy(limited);
}

// With effects the area grows to cover a drop shadow and the shadow is drawn there; without
// them the snapshot is the control's rectangle alone.
TEST_F(ObjectSnapshotTest, WithEffectsTheShadowIsDrawn) {
    auto* button = Add<FillingButton>({20, 20, 40, 40}, "B");
    auto* effects = new QVBitmapEffects;
    effects->presence = 1;
    // Opaque black, box3pass, size 2, angle 0, distance 10: the shadow lies to the right.
    effects->effects[0] = QVBitmapEffect{0xFF000000u, (3u << 4) | (2u << 7), 10, 1, 0};
    button->AdoptEffects(effects);
    QVImageBitmap* plain = button->Snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 40u);
    QVImageBitmapDestroy(plain);
    QVImageBitmap* shadowed = button->Snapshot(nullptr, nullptr, 1, true);
    ASSERT_NE(shadowed, nullptr);
    // From 20 - 0 to 20 + 10 + 40 + 2, and 2 above and below.
    EXPECT_EQ(shadowed->width, 52u);
    EXPECT_EQ(shadowed->height, 44u);
    // The control at its place, and its shadow right of it, beyond where it drew.
    EXPECT_EQ(Alpha(shadowed, 10, 22), 255);
    EXPECT_GT(Alpha(shadowed, 46, 22), 0);
    QVImageBitmapDestroy(shadowed);
}

TEST_F(ObjectSnapshotTest, NothingToDraw) {
    auto* button = Add<FillingButton>({10, 10, 10, 5}, "B");
    const QVRectangle away = {100, 50, 5, 5};
    EXPECT_EQ(stack->Snapshot(nullptr, nullptr, 1, false), nullptr);
    EXPECT_EQ(button->Snapshot(&away, nullptr, 1, false), nullptr);
    EXPECT_EQ(button->Snapshot(nullptr, nullptr, 0, false), nullptr);
    // A size whose bitmap cannot exist gives none rather than a short buffer.
    EXPECT_EQ(button->Snapshot(nullptr, nullptr, 1e30f, false), nullptr);
    QVSnapshotSize huge{70000, 70000};
    EXPECT_EQ(button->Snapshot(nullptr, &huge, 1, false), nullptr);
    button->SetRect({10, 10, 0, 5});
    EXPECT_EQ(button->Snapshot(nullptr, nullptr, 1, false), nullptr);
    EXPECT_EQ(button->drawn, 0);
}

TEST_F(ObjectSnapshotTest, TheContextCarriesTheBlendLevel) {
    auto* button = Add<FillingButton>({0, 0, 4, 4}, "B");
    QVExecContext context;
    button->SetBlendLevel(context, 50);
    QVImageBitmap* bitmap = button->Snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(button->opacity, 127);
    EXPECT_EQ(button->ink, 29u);
    EXPECT_EQ(button->kind, kQVContextKindSnapshot);
    QVImageBitmapDestroy(bitmap);
    button->SetBlendLevel(context, 0);
    bitmap = button->Snapshot(nullptr, nullptr, 1, false);
    EXPECT_EQ(button->opacity, 255);
    QVImageBitmapDestroy(bitmap);
}

TEST_F(ObjectSnapshotTest, ClosedObjectsAreOpenedForTheDrawingOnly) {
    auto* button = Add<FillingButton>({0, 0, 4, 4}, "B");
    ASSERT_EQ(button->GetOpenCount(), 0u);
    ASSERT_EQ(card->GetOpenCount(), 0u);
    ASSERT_EQ(stack->GetOpenCount(), 0u);
    QVImageBitmap* bitmap = button->Snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(bitmap, nullptr);
    QVImageBitmapDestroy(bitmap);
    // The button, its card and its stack (the card opens its controls too).
    ASSERT_EQ(button->open_counts.size(), 3u);
    for (uint32_t count : button->open_counts)
        EXPECT_NE(count, 0u);
    EXPECT_EQ(button->GetOpenCount(), 0u);
    EXPECT_EQ(card->GetOpenCount(), 0u);
    EXPECT_EQ(stack->GetOpenCount(), 0u);

    // A card draws its background under its controls.
    bitmap = card->Snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 200u);
    EXPECT_EQ(Alpha(bitmap, 150, 50), 255);
    QVImageBitmapDestroy(bitmap);
    EXPECT_EQ(card->GetOpenCount(), 0u);
}

TEST_F(ObjectSnapshotTest, CardsOverlapByTheirRectangles) {
    QVStack* other = NewMainStack("Other");
    other->SetRect({150, 50, 200, 100});
    QVCard* second = AddCard(other, "two");
    second->SetRect({0, 0, 200, 100});
    for (uint32_t threshold : {0u, 1u, 128u, 255u})
        EXPECT_TRUE(QVObject::Intersects(card, second, threshold)) << threshold;
    EXPECT_FALSE(QVObject::Intersects(card, second, 256));
    EXPECT_FALSE(QVObject::Intersects(card, nullptr, 0));
    other->SetRect({300, 50, 200, 100});
    EXPECT_FALSE(QVObject::Intersects(card, second, 0));
}

TEST_F(ObjectSnapshotTest, AMaskAgainstADrawnButton) {
    // The button fills only its left half; the image lies over all of it.
    auto* button = Add<FillingButton>({10, 10, 20, 10}, "B");
    button->filled = {10, 10, 10, 10};
    auto* image = Add<MaskedImage>({10, 10, 20, 10}, "I");
    ASSERT_TRUE(image->MakeMask());
    EXPECT_TRUE(QVObject::Intersects(button, image, 0));
    EXPECT_FALSE(QVObject::Intersects(button, image, 1));
    EXPECT_EQ(image->released, 1);
    image->SetAlpha(25, 15, 1);  // over the unfilled half
    EXPECT_FALSE(QVObject::Intersects(button, image, 1));
    image->SetAlpha(12, 15, 1);  // over the filled half
    EXPECT_TRUE(QVObject::Intersects(image, button, 1));
    EXPECT_FALSE(QVObject::Intersects(image, button, 2));
}

TEST_F(ObjectSnapshotTest, AMaskAgainstTheCard) {
    // The image reaches past the card's right edge.
    auto* image = Add<MaskedImage>({190, 10, 20, 10}, "I");
    ASSERT_TRUE(image->MakeMask());
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x = 190; x < 210; ++x)
            image->SetAlpha(x, y, 128);
    EXPECT_FALSE(QVObject::Intersects(card, image, 128));
    image->SetAlpha(205, 15, 129);  // outside the card
    EXPECT_FALSE(QVObject::Intersects(card, image, 128));
    image->SetAlpha(195, 15, 129);
    EXPECT_TRUE(QVObject::Intersects(image, card, 128));
}

TEST_F(ObjectSnapshotTest, ShapeBounds) {
    QVImageBitmap* mask = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(5, 3, mask));
    struct Case {
        uint32_t kind;
        QVRectangle opaque;
        float scale;
        QVRectangle expected;
    };
    const Case cases[] = {
        {kQVObjectShapeNone, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
        {kQVObjectShapeOpaqueRect, {5, 5, 100, 100}, 0, {5, 5, 15, 15}},
        {kQVObjectShapeMask, {0, 0, 0, 0}, 0, {2, 3, 5, 3}},
        {kQVObjectShapeMask, {0, 0, 0, 0}, 2, {2, 3, 3, 2}},
        {kQVObjectShapeDrawnRect, {0, 0, 0, 0}, 0, {0, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        QVObjectShape shape{};
        shape.kind = c.kind;
        shape.rectangle = {0, 0, 20, 20};
        shape.opaque_rectangle = c.opaque;
        shape.mask = mask;
        shape.mask_x = 2;
        shape.mask_y = 3;
        shape.mask_scale = c.scale;
        QVRectangle bounds = QVObjectShapeGetBounds(shape);
        EXPECT_EQ(bounds.x, c.expected.x) << c.kind;
        EXPECT_EQ(bounds.y, c.expected.y) << c.kind;
        EXPECT_EQ(bounds.width, c.expected.width) << c.kind << " " << c.scale;
        EXPECT_EQ(bounds.height, c.expected.height) << c.kind << " " << c.scale;
    }
    QVImageBitmapDestroy(mask);
}

}  // namespace
