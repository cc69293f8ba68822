/*
 * Checks the region functions in three ways: small cases against exact rectangles, random
 * operations against a bit-set model, and transformed copies against geometry. OwnedRegion holds
 * the regions, so that a test which returns early from a failed ASSERT still destroys them. Rects
 * reads a region back through the iteration callback, and PixelsOf turns that list into a bit set
 * while checking the order and disjointness of its rectangles. Null regions have a test of their
 * own: questions about them answer as for an empty region, and changes return false.
 */
#include "graphics/region.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <random>
#include <vector>

#include "graphics_fixture.h"

namespace {

using GraphicsRegionTest = GraphicsTest;

struct OwnedRegion {
    QVGRegionRef region = nullptr;
    // ASSERT_TRUE holds a return statement and can't be used in a constructor; EXPECT_TRUE records
    // the failure and goes on.
    OwnedRegion() { EXPECT_TRUE(QVGRegionCreate(region)); }
    // Takes over a region made elsewhere, such as by QVGRegionCopy; the caller must not destroy it
    // as well.
    explicit OwnedRegion(QVGRegionRef adopted) : region(adopted) {}
    ~OwnedRegion() { QVGRegionDestroy(region); }
    operator QVGRegionRef() const { return region; }
};

// The context must be a vector of rectangles. Returning true asks for the next rectangle;
// returning false would end the walk.
bool Collect(void* context, const QVGIntegerRectangle& r) {
    static_cast<std::vector<QVGIntegerRectangle>*>(context)->push_back(r);
    return true;
}

// Keeps the order of the iteration, which PixelsOf checks.
std::vector<QVGIntegerRectangle> Rects(QVGRegionRef region) {
    std::vector<QVGIntegerRectangle> rects;
    EXPECT_TRUE(QVGRegionIterateRects(region, Collect, &rects));
    return rects;
}

// Compares field by field, so that a failure names the field that differs.
void ExpectRect(QVGIntegerRectangle r, QVGIntegerRectangle want) {
    EXPECT_EQ(r.x, want.x);
    EXPECT_EQ(r.y, want.y);
    EXPECT_EQ(r.width, want.width);
    EXPECT_EQ(r.height, want.height);
}

TEST_F(GraphicsRegionTest, Basics) {
    OwnedRegion region;
    EXPECT_TRUE(QVGRegionIsEmpty(region));
    ExpectRect(QVGRegionGetBounds(region), {0, 0, 0, 0});
    ASSERT_TRUE(QVGRegionSetRect(region, {10, 20, 30, 40}));
    ExpectRect(QVGRegionGetBounds(region), {10, 20, 30, 40});
    // Starts at x = 40, where the first rectangle ends (10 + 30), and covers the same rows, so the
    // two must merge into one of width 40.
    ASSERT_TRUE(QVGRegionAddRect(region, {40, 20, 10, 40}));
    ExpectRect(QVGRegionGetBounds(region), {10, 20, 40, 40});
    std::vector<QVGIntegerRectangle> rects = Rects(region);
    ASSERT_EQ(rects.size(), 1u);
    ExpectRect(rects[0], {10, 20, 40, 40});

    ASSERT_TRUE(QVGRegionOffset(region, -10, 5));
    ExpectRect(QVGRegionGetBounds(region), {0, 25, 40, 40});
    // Shares no pixel with the region. The call still succeeds, and the bounds go back to zeros
    // instead of keeping the old position.
    ASSERT_TRUE(QVGRegionIntersectRect(region, {100, 100, 5, 5}));
    EXPECT_TRUE(QVGRegionIsEmpty(region));
    ExpectRect(QVGRegionGetBounds(region), {0, 0, 0, 0});

    // Two separate rectangles; a callback that stops at the first.
    ASSERT_TRUE(QVGRegionSetRect(region, {0, 0, 5, 5}));
    ASSERT_TRUE(QVGRegionAddRect(region, {10, 10, 5, 5}));
    int calls = 0;
    // A walk cut short by its callback returns false, which sets it apart from a full walk.
    EXPECT_FALSE(QVGRegionIterateRects(
        region,
        [](void* context, const QVGIntegerRectangle&) {
            ++*static_cast<int*>(context);
            return false;
        },
        &calls));
    EXPECT_EQ(calls, 1);

    QVGRegionRef copy = nullptr;
    ASSERT_TRUE(QVGRegionCopy(region, copy));
    // From here owned destroys the copy; the plain reference stays usable below because both live
    // to the end of the test.
    OwnedRegion owned(copy);
    EXPECT_EQ(Rects(copy).size(), 2u);
    ASSERT_TRUE(QVGRegionSetEmpty(region));
    EXPECT_TRUE(QVGRegionIsEmpty(region));
    // Collect must not run here: its context is the int counter, not a vector.
    EXPECT_TRUE(QVGRegionIterateRects(region, Collect, &calls)) << "empty: true, no call";
    // The copy still has both rectangles after the source was emptied, so the two share no state.
    ASSERT_TRUE(QVGRegionSetRegion(region, copy));
    EXPECT_EQ(Rects(region).size(), 2u);

    // Rectangles reaching past the 32-bit edge are cut there.
    ASSERT_TRUE(QVGRegionSetRect(region, {INT32_MAX - 10, 0, UINT32_MAX, 1}));
    // The right edge stops at INT32_MAX, which leaves INT32_MAX - (INT32_MAX - 10) = 10 of the
    // width asked for.
    ExpectRect(QVGRegionGetBounds(region), {INT32_MAX - 10, 0, 10, 1});
}

TEST_F(GraphicsRegionTest, MissingRegions) {
    OwnedRegion region;
    QVGRegionRef none = nullptr;
    EXPECT_TRUE(QVGRegionIsEmpty(none));
    ExpectRect(QVGRegionGetBounds(none), {0, 0, 0, 0});
    // Operations on two regions are tried with the null on either side, since each argument needs
    // its own check.
    EXPECT_FALSE(QVGRegionSetEmpty(none));
    EXPECT_FALSE(QVGRegionSetRect(none, {0, 0, 1, 1}));
    EXPECT_FALSE(QVGRegionSetRegion(none, region));
    EXPECT_FALSE(QVGRegionSetRegion(region, none));
    EXPECT_FALSE(QVGRegionAddRect(none, {0, 0, 1, 1}));
    EXPECT_FALSE(QVGRegionAddRegion(none, region));
    EXPECT_FALSE(QVGRegionAddRegion(region, none));
    EXPECT_FALSE(QVGRegionIntersectRect(none, {0, 0, 1, 1}));
    EXPECT_FALSE(QVGRegionIntersectRegion(none, region));
    EXPECT_FALSE(QVGRegionIntersectRegion(region, none));
    EXPECT_FALSE(QVGRegionOffset(none, 1, 1));
    EXPECT_FALSE(QVGRegionIterateRects(none, Collect, nullptr));
    QVGRegionRef copy = nullptr;
    EXPECT_FALSE(QVGRegionCopy(none, copy));
    EXPECT_FALSE(QVGRegionCopyWithTransform(none, QVGAffineTransformMakeIdentity(), copy));
    // Has no result to test; the check is that the call returns.
    QVGRegionDestroy(none);
}

// Random rectangles start at 28 at most and are at most 19 long, so they end by 47 and fit the
// grid.
constexpr int kSide = 48;
using Pixels = std::bitset<kSide * kSide>;

void Fill(Pixels& set, QVGIntegerRectangle r, bool on = true) {
    // The end is summed in 64 bits. In 32 bits the sum would be unsigned, and y = -5 with height 3
    // would end at 4294967294.
    for (int64_t y = r.y; y < int64_t{r.y} + r.height; ++y)
        for (int64_t x = r.x; x < int64_t{r.x} + r.width; ++x)
            if (x >= 0 && y >= 0 && x < kSide && y < kSide) set[y * kSide + x] = on;
}

Pixels Brute(QVGIntegerRectangle r) {
    Pixels set;
    Fill(set, r);
    return set;
}

// The region's pixels; its rectangles must be disjoint and in band order.
Pixels PixelsOf(QVGRegionRef region) {
    Pixels set;
    std::vector<QVGIntegerRectangle> rects = Rects(region);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (i > 0) {
            const QVGIntegerRectangle& p = rects[i - 1];
            bool ordered =
                p.y < rects[i].y || (p.y == rects[i].y && p.x + int64_t{p.width} <= rects[i].x);
            // Touching neighbours are allowed: {0, 0, 5, 5} followed by {5, 0, 3, 5} passes, since
            // 0 + 5 <= 5.
            EXPECT_TRUE(ordered) << "band order at " << i;
        }
        Pixels one = Brute(rects[i]);
        // The order check sees neighbours only and accepts any greater y. {0, 0, 10, 10} followed
        // by {5, 5, 10, 10} passes it and is caught here.
        EXPECT_TRUE((set & one).none()) << "overlap at " << i;
        set |= one;
    }
    return set;
}

TEST_F(GraphicsRegionTest, OperationsAgreeWithSetsOfPixels) {
    // The seed is fixed and mt19937 is fully specified, so a failing trial comes back with the
    // same number on every run.
    std::mt19937 random(53);
    auto rectangle = [&] {
        // Within the grid, so that the sets hold every pixel.
        int32_t x = static_cast<int32_t>(random() % (kSide - 19));
        int32_t y = static_cast<int32_t>(random() % (kSide - 19));
        // Sizes of 0 are wanted: adding such a rectangle must change nothing, and intersecting
        // with it must empty the region.
        return QVGIntegerRectangle{x, y, static_cast<uint32_t>(random() % 20),
                                   static_cast<uint32_t>(random() % 20)};
    };
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        OwnedRegion a, b;
        Pixels pa, pb;
        for (int step = 0; step < 12; ++step) {
            QVGIntegerRectangle r = rectangle();
            switch (random() % 6) {
                case 0:
                    ASSERT_TRUE(QVGRegionAddRect(a, r));
                    Fill(pa, r);
                    break;
                case 1:
                    ASSERT_TRUE(QVGRegionIntersectRect(a, r));
                    pa &= Brute(r);
                    break;
                case 2:
                    ASSERT_TRUE(QVGRegionAddRect(b, r));
                    Fill(pb, r);
                    break;
                case 3:
                    // Both regions are compared after the step, so a source changed by mistake
                    // would show too.
                    ASSERT_TRUE(QVGRegionAddRegion(a, b));
                    pa |= pb;
                    break;
                case 4:
                    ASSERT_TRUE(QVGRegionIntersectRegion(b, a));
                    pb &= pa;
                    break;
                default:
                    ASSERT_TRUE(QVGRegionSetRect(b, r));
                    pb = Brute(r);
                    break;
            }
            EXPECT_EQ(PixelsOf(a), pa);
            EXPECT_EQ(PixelsOf(b), pb);
            EXPECT_EQ(QVGRegionIsEmpty(a), pa.none());
        }
        // A move there and back changes nothing.
        ASSERT_TRUE(QVGRegionOffset(a, 7, -3));
        // The first move took rows 0 to 2 to negative coordinates; they must come back, not be cut
        // at zero.
        ASSERT_TRUE(QVGRegionOffset(a, -7, 3));
        EXPECT_EQ(PixelsOf(a), pa);
    }
}

TEST_F(GraphicsRegionTest, CopiesUnderTransforms) {
    OwnedRegion region;
    ASSERT_TRUE(QVGRegionSetRect(region, {1, 2, 3, 4}));
    ASSERT_TRUE(QVGRegionAddRect(region, {10, 10, 2, 2}));

    // A scale of 2 doubles every rectangle; a mirror keeps them, on the other side.
    QVGRegionRef copy = nullptr;
    ASSERT_TRUE(QVGRegionCopyWithTransform(region, QVGAffineTransformMakeScale(2, 2), copy));
    OwnedRegion doubled(copy);
    std::vector<QVGIntegerRectangle> rects = Rects(doubled);
    ASSERT_EQ(rects.size(), 2u);
    ExpectRect(rects[0], {2, 4, 6, 8});
    ExpectRect(rects[1], {20, 20, 4, 4});
    ASSERT_TRUE(QVGRegionCopyWithTransform(region, {-1, 0, 0, 1, 0, 0}, copy));
    OwnedRegion mirrored(copy);
    // x becomes -x, so the span 1 to 12 turns into -12 to -1, which is 11 wide; y still runs from
    // 2 to 12.
    ExpectRect(QVGRegionGetBounds(mirrored), {-12, 2, 11, 10});

    // Under 45 degrees: every pixel whose centre lies in the rotated square, and only those,
    // within the rotated bounds rounded out.
    OwnedRegion square;
    ASSERT_TRUE(QVGRegionSetRect(square, {0, 0, 20, 20}));
    QVGAffineTransform rotation =
        QVGAffineTransformPostTranslate(QVGAffineTransformMakeRotation(45), 100, 50);
    ASSERT_TRUE(QVGRegionCopyWithTransform(square, rotation, copy));
    OwnedRegion rotated(copy);
    QVGIntegerRectangle bounds = QVGRegionGetBounds(rotated);
    QVGAffineTransform back = QVGAffineTransformInvert(rotation);
    // The corner (0, 0) lands on (100, 50) and the opposite one on about (100, 78.3); the other
    // two lie about 14.1 to either side. Rounded out, that is 85 to 115 and 50 to 79.
    EXPECT_GE(bounds.x, 100 - 15);
    EXPECT_LE(bounds.x + int64_t{bounds.width}, 100 + 15);
    EXPECT_GE(bounds.y, 50);
    EXPECT_LE(bounds.y + int64_t{bounds.height}, 50 + 29);
    OwnedRegion probe;
    int inside = 0;
    for (int y = 40; y < 90; ++y) {
        for (int x = 75; x < 125; ++x) {
            // Maps the pixel's centre back into the square, where being inside is a plain range
            // test.
            QVGPoint p = QVGPointApplyAffineTransform({x + 0.5f, y + 0.5f}, back);
            bool in_shape = p.x > 1e-3f && p.x < 20 - 1e-3f && p.y > 1e-3f && p.y < 20 - 1e-3f;
            bool on_edge =
                !in_shape && p.x > -1e-3f && p.x < 20 + 1e-3f && p.y > -1e-3f && p.y < 20 + 1e-3f;
            // Float rounding may put a centre this close to an edge on either side, so neither
            // answer is demanded.
            if (on_edge) continue;
            // The intersection changes the probe in place, so it is set anew for each pixel.
            ASSERT_TRUE(QVGRegionSetRect(probe, {x, y, 1, 1}));
            ASSERT_TRUE(QVGRegionIntersectRegion(probe, rotated));
            EXPECT_EQ(!QVGRegionIsEmpty(probe), in_shape) << x << "," << y;
            inside += in_shape;
        }
    }
    // Without this count, a loop that found no pixel inside would agree with an empty region.
    EXPECT_GT(inside, 380);  // about 20 × 20

    // Regions of several rectangles keep their shared edges closed.
    OwnedRegion banded;
    ASSERT_TRUE(QVGRegionSetRect(banded, {0, 0, 10, 5}));
    ASSERT_TRUE(QVGRegionAddRect(banded, {0, 5, 20, 5}));
    ASSERT_TRUE(QVGRegionCopyWithTransform(banded, {1, 0, 0.5f, 1, 0, 0}, copy));
    OwnedRegion skewed(copy);
    OwnedRegion seam;
    // Covers rows 4 and 5, on both sides of the shared edge at y = 5. The skew moves x by half of
    // y, so both rows still cover x from 5 to 8; a gap at the edge would leave a height of 1.
    ASSERT_TRUE(QVGRegionSetRect(seam, {5, 4, 3, 2}));
    ASSERT_TRUE(QVGRegionIntersectRegion(seam, skewed));
    EXPECT_EQ(QVGIntegerRectangle(QVGRegionGetBounds(seam)).height, 2u);

    // An empty region stays empty; a transform that is not a number is refused.
    OwnedRegion empty;
    ASSERT_TRUE(QVGRegionCopyWithTransform(empty, rotation, copy));
    OwnedRegion empty_copy(copy);
    EXPECT_TRUE(QVGRegionIsEmpty(empty_copy));
    // copy is not adopted after the refusal; the region it last received belongs to empty_copy.
    EXPECT_FALSE(QVGRegionCopyWithTransform(square, {NAN, 1, 1, 1, 0, 0}, copy));
}

}  // namespace
