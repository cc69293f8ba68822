// Engine regions: rectangles reach the graphics library and come back unchanged in range, and
// transformed copies cover what the transform maps.
#include "engine/objects/regions.h"

#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

struct RegionDeleter {
    QVRegionRef region = nullptr;
    ~RegionDeleter() { QVRegionDelete(region); }
};

bool Same(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class RegionsTest : public FoundationTest {};

TEST_F(RegionsTest, RectanglesReachTheLibraryWithoutNegativeExtents) {
    QVGIntegerRectangle wide = QVRegionRectToLibrary({-32768, -5, 65535, 65535});
    EXPECT_EQ(wide.x, -32768);
    EXPECT_EQ(wide.y, -5);
    EXPECT_EQ(wide.width, 65535u);
    EXPECT_EQ(wide.height, 65535u);

    struct Case {
        QVGIntegerRectangle library;
        QVRectangle engine;
    } cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
        {{-40000, 40000, 70000, 5}, {-32768, 32767, 65535, 5}},
        {{-32767, 0, 0, 0}, {-32767, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Same(QVRegionRectFromLibrary(c.library), c.engine)) << c.library.x;
}

TEST_F(RegionsTest, SetAddAndEmpty) {
    if (HasFatalFailure()) return;
    RegionDeleter held;
    ASSERT_TRUE(QVRegionCreate(held.region));
    QVRegionRef region = held.region;
    EXPECT_TRUE(QVGRegionIsEmpty(region));

    ASSERT_TRUE(QVRegionSetRect(region, {-32768, 0, 65535, 10}));
    EXPECT_TRUE(Same(QVRegionGetBounds(region), {-32768, 0, 65535, 10}));

    // A rectangle without width adds nothing.
    ASSERT_TRUE(QVRegionAddRect(region, {100, 100, 0, 50}));
    EXPECT_TRUE(Same(QVRegionGetBounds(region), {-32768, 0, 65535, 10}));

    ASSERT_TRUE(QVRegionAddRect(region, {0, 20, 5, 5}));
    EXPECT_TRUE(Same(QVRegionGetBounds(region), {-32768, 0, 65535, 25}));

    ASSERT_TRUE(QVRegionSetEmpty(region));
    EXPECT_TRUE(QVGRegionIsEmpty(region));

    // No region: every operation answers false and deleting it does nothing.
    EXPECT_FALSE(QVRegionSetRect(nullptr, {0, 0, 1, 1}));
    EXPECT_FALSE(QVRegionAddRect(nullptr, {0, 0, 1, 1}));
    EXPECT_FALSE(QVRegionSetEmpty(nullptr));
    QVRegionDelete(nullptr);
}

TEST_F(RegionsTest, CopyThroughAScale) {
    RegionDeleter held;
    ASSERT_TRUE(QVRegionCreate(held.region));
    ASSERT_TRUE(QVRegionSetRect(held.region, {10, 10, 20, 10}));
    ASSERT_TRUE(QVRegionAddRect(held.region, {40, 30, 5, 5}));

    RegionDeleter copy;
    // Scaled, then moved left: the half pixel at 62.5 is covered.
    QVGAffineTransform scale = QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(-5, 0),
                                                        QVGAffineTransformMakeScale(1.5f, 2));
    ASSERT_TRUE(QVRegionCopyWithTransform(held.region, scale, copy.region));
    EXPECT_TRUE(Same(QVRegionGetBounds(copy.region), {10, 20, 53, 50}));
    // The source stays as it was.
    EXPECT_TRUE(Same(QVRegionGetBounds(held.region), {10, 10, 35, 25}));

    QVRegionRef untouched = nullptr;
    EXPECT_FALSE(QVRegionCopyWithTransform(nullptr, scale, untouched));
    EXPECT_EQ(untouched, nullptr);
}

}  // namespace
