// Rectangle arithmetic.
#include "engine/exec/rectangles.h"

#include <gtest/gtest.h>

namespace {

void ExpectRect(QVRectangle got, QVRectangle want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
}

TEST(RectanglesTest, Arithmetic) {
    struct Case {
        const char* what;
        QVRectangle got;
        QVRectangle want;
    } cases[] = {
        {"set clamps", QVRectSet(40000, -40000, -1, 70000), {32767, -32768, 0, 65535}},
        {"inset", QVRectInset({10, 10, 20, 8}, 2), {12, 12, 16, 4}},
        {"inset past", QVRectInset({10, 10, 20, 3}, 2), {12, 12, 16, 0}},
        {"outset", QVRectInset({10, 10, 20, 8}, -3), {7, 7, 26, 14}},
        {"intersect", QVRectIntersect({0, 0, 10, 10}, {5, 6, 10, 10}), {5, 6, 5, 4}},
        {"intersect apart", QVRectIntersect({0, 0, 10, 10}, {20, 20, 5, 5}), {20, 20, 0, 0}},
        {"intersect empty", QVRectIntersect({0, 0, 0, 10}, {1, 1, 5, 5}), {0, 0, 0, 10}},
        {"union", QVRectUnion({0, 0, 10, 10}, {5, 6, 10, 10}), {0, 0, 15, 16}},
        {"union empty", QVRectUnion({0, 0, 0, 0}, {5, 6, 10, 10}), {5, 6, 10, 10}},
        {"from points", QVRectFromPoints({5, 8}, {2, 3}), {2, 3, 4, 6}},
        {"centre", QVRectCenterSize({0, 0, 100, 50}, 10, 11), {45, 19, 10, 11}},
        {"centre larger", QVRectCenterSize({0, 0, 10, 10}, 13, 13), {-2, -2, 13, 13}},
        {"move inside", QVRectMoveInside({95, -5, 10, 10}, {0, 0, 100, 100}), {90, 0, 10, 10}},
        {"move larger", QVRectMoveInside({5, 5, 200, 10}, {0, 0, 100, 100}), {0, 5, 200, 10}},
        {"scale up", QVRectScaleInteger({-3, 4, 5, 6}, 3), {-9, 12, 15, 18}},
        {"scale down", QVRectScaleInteger({-7, 7, 9, 10}, -2), {-3, 3, 4, 5}},
        {"scale by 1", QVRectScaleInteger({1, 2, 3, 4}, 1), {1, 2, 3, 4}},
        {"scale past the range",
         QVRectScaleInteger({-20000, 20000, 40000, 1}, 2),
         {-32768, 32767, 65535, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRect(c.got, c.want);
    }
}

TEST(RectanglesTest, ContainsPoint) {
    QVRectangle r{10, 20, 5, 5};
    EXPECT_TRUE(QVRectContainsPoint(r, {10, 20}));
    EXPECT_TRUE(QVRectContainsPoint(r, {14, 24}));
    EXPECT_FALSE(QVRectContainsPoint(r, {15, 24}));
    EXPECT_FALSE(QVRectContainsPoint(r, {14, 25}));
    EXPECT_FALSE(QVRectContainsPoint(r, {9, 20}));
}

}  // namespace
