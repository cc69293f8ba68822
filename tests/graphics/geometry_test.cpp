/*
 * Checks rectangle arithmetic and affine transforms against results worked out by hand. Most tests
 * walk a table of inputs and wanted values, with a scoped trace that names the failing row, and
 * pass each result to helpers that compare it field by field. The composition test first pins down
 * the makers and the order of concatenation, then uses both as the reference for the pre and post
 * operations. These are plain tests without a fixture, so none of them starts the graphics
 * library.
 */
#include "graphics/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

void ExpectRect(QVGRectangle r, QVGRectangle want) {
    EXPECT_FLOAT_EQ(r.x, want.x);
    EXPECT_FLOAT_EQ(r.y, want.y);
    EXPECT_FLOAT_EQ(r.width, want.width);
    EXPECT_FLOAT_EQ(r.height, want.height);
}

// Integer rectangles are compared exactly, since one unit of difference is a whole pixel.
void ExpectIntRect(QVGIntegerRectangle r, QVGIntegerRectangle want) {
    EXPECT_EQ(r.x, want.x);
    EXPECT_EQ(r.y, want.y);
    EXPECT_EQ(r.width, want.width);
    EXPECT_EQ(r.height, want.height);
}

void ExpectTransform(QVGAffineTransform t, QVGAffineTransform want) {
    EXPECT_FLOAT_EQ(t.a, want.a);
    EXPECT_FLOAT_EQ(t.b, want.b);
    EXPECT_FLOAT_EQ(t.c, want.c);
    EXPECT_FLOAT_EQ(t.d, want.d);
    EXPECT_FLOAT_EQ(t.tx, want.tx);
    EXPECT_FLOAT_EQ(t.ty, want.ty);
}

// Maps a point as x' = a*x + c*y + tx and y' = b*x + d*y + ty, so b and c are the cross terms.
QVGPoint Map(QVGAffineTransform t, float x, float y) {
    return QVGPointApplyAffineTransform({x, y}, t);
}

TEST(GraphicsGeometryTest, RectangleUnionAndIntersection) {
    struct Case {
        QVGRectangle r1, r2, want_union, want_intersection;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}},
        // An empty rectangle gives the other, even an empty one.
        {{3, 3, 0, 5}, {1, 2, 3, 4}, {1, 2, 3, 4}, {3, 3, 0, 3}},
        {{1, 2, 3, 4}, {7, 7, 5, 0}, {1, 2, 3, 4}, {7, 7, 0, 0}},
        {{3, 3, 0, 5}, {9, 9, 0, 0}, {9, 9, 0, 0}, {9, 9, 0, 0}},
        // Apart: the intersection clamps at 0.
        {{0, 0, 2, 2}, {5, 6, 1, 1}, {0, 0, 6, 7}, {5, 6, 0, 0}},
    };
    // Even an empty intersection has a defined origin, the greater of the two on each axis, and
    // each extent clamps on its own. For {3, 3, 0, 5} and {1, 2, 3, 4} the x range is 3 to 3,
    // giving width 0, while y runs from 3 to min(8, 6) = 6, giving height 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r1.x << "," << c.r1.y << " " << c.r2.x);
        ExpectRect(QVGRectangleUnion(c.r1, c.r2), c.want_union);
        ExpectRect(QVGRectangleIntersection(c.r1, c.r2), c.want_intersection);
    }
}

TEST(GraphicsGeometryTest, IntegerRectangles) {
    struct Case {
        QVGRectangle r;
        QVGIntegerRectangle want;
    } bounds[] = {
        {{0.5f, 0.5f, 0, 3}, {0, 0, 0, 0}},
        {{0.5f, 0.5f, 1, 1}, {0, 0, 2, 2}},
        {{-0.5f, -1.5f, 1, 1}, {-1, -2, 2, 2}},
        {{2, 3, 4, 5}, {2, 3, 4, 5}},
        {{-3.5f, 7.25f, 0.5f, 0}, {-4, 7, 0, 0}},
        // A negative extent covers no pixel.
        {{0, 0, -10, 10}, {0, 0, 0, 10}},
        {{NAN, 1e20f, 1, 1}, {0, INT32_MAX, 0, 0}},
    };
    // Edges round outwards: x = -0.5 with width 1 spans -0.5 to 0.5, so it becomes -1 to 1, width
    // 2. A zero extent on either axis makes both extents 0, as in the first row, where height 3 is
    // dropped too. A negative width clamps only itself and leaves the height at 10. NaN becomes 0,
    // and 1e20 saturates at INT32_MAX.
    for (const Case& c : bounds) {
        SCOPED_TRACE(testing::Message() << c.r.x << "," << c.r.y << "," << c.r.width);
        ExpectIntRect(QVGRectangleGetIntegerBounds(c.r), c.want);
    }

    ExpectIntRect(QVGIntegerRectangleIntersection({0, 0, 10, 10}, {5, -5, 10, 10}), {5, 0, 5, 5});
    // The x ranges are apart but the y ranges overlap, so only the width becomes 0.
    ExpectIntRect(QVGIntegerRectangleIntersection({0, 0, 10, 10}, {20, 0, 10, 10}), {20, 0, 0, 10});
    // The right edges are 2147483746 and 4294967295, both beyond int32_t. Edges added up in 32
    // signed bits would overflow and lose the width of 100.
    ExpectIntRect(
        QVGIntegerRectangleIntersection({INT32_MAX - 1, 0, 100, 1}, {0, 0, UINT32_MAX, 1}),
        {INT32_MAX - 1, 0, 100, 1});
}

TEST(GraphicsGeometryTest, TransformMakersAndComposition) {
    ExpectTransform(QVGAffineTransformMakeIdentity(), {1, 0, 0, 1, 0, 0});
    ExpectTransform(QVGAffineTransformMakeTranslation(3, 4), {1, 0, 0, 1, 3, 4});
    ExpectTransform(QVGAffineTransformMakeScale(2, 5), {2, 0, 0, 5, 0, 0});
    // The first argument lands in c and the second in b: x gains 0.5 * y, and y gains 0.25 * x.
    ExpectTransform(QVGAffineTransformMakeSkew(0.5f, 0.25f), {1, 0.25f, 0.5f, 1, 0, 0});

    // Concat applies its second operand first.
    QVGAffineTransform translate = QVGAffineTransformMakeTranslation(10, 0);
    QVGAffineTransform scale = QVGAffineTransformMakeScale(2, 2);
    // Scaling comes first here: (1, 1) goes to (2, 2) and then to (12, 2). With the operands
    // swapped below, (1, 1) moves to (11, 1) and is then doubled to (22, 2).
    QVGPoint p = Map(QVGAffineTransformConcat(translate, scale), 1, 1);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 2);
    p = Map(QVGAffineTransformConcat(scale, translate), 1, 1);
    EXPECT_FLOAT_EQ(p.x, 22);
    EXPECT_FLOAT_EQ(p.y, 2);

    // Each pre/post operation equals the concatenation it names.
    QVGAffineTransform t{1.5f, 0.25f, -0.5f, 2, 7, -3};
    // "Post" puts the new operation first in the concatenation, so it acts after t; "pre" puts it
    // second, so it acts before t. The invert row multiplies t by its inverse, which exists
    // because the determinant is 1.5 * 2 + 0.25 * 0.5 = 3.125.
    struct Case {
        const char* name;
        QVGAffineTransform got, want;
    } cases[] = {
        {"post rotate", QVGAffineTransformPostRotate(t, 30),
         QVGAffineTransformConcat(QVGAffineTransformMakeRotation(30), t)},
        {"pre rotate", QVGAffineTransformPreRotate(t, 30),
         QVGAffineTransformConcat(t, QVGAffineTransformMakeRotation(30))},
        {"post translate", QVGAffineTransformPostTranslate(t, 4, 5),
         QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(4, 5), t)},
        {"pre translate", QVGAffineTransformPreTranslate(t, 4, 5),
         QVGAffineTransformConcat(t, QVGAffineTransformMakeTranslation(4, 5))},
        {"post scale", QVGAffineTransformPostScale(t, 3, 0.5f),
         QVGAffineTransformConcat(QVGAffineTransformMakeScale(3, 0.5f), t)},
        {"pre scale", QVGAffineTransformPreScale(t, 3, 0.5f),
         QVGAffineTransformConcat(t, QVGAffineTransformMakeScale(3, 0.5f))},
        {"post skew", QVGAffineTransformPostSkew(t, 0.5f, 0.125f),
         QVGAffineTransformConcat(QVGAffineTransformMakeSkew(0.5f, 0.125f), t)},
        {"pre skew", QVGAffineTransformPreSkew(t, 0.5f, 0.125f),
         QVGAffineTransformConcat(t, QVGAffineTransformMakeSkew(0.5f, 0.125f))},
        {"invert", QVGAffineTransformConcat(t, QVGAffineTransformInvert(t)),
         QVGAffineTransformMakeIdentity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tolerance is needed because the two sides may round at different steps.
        EXPECT_NEAR(c.got.a, c.want.a, 1e-5);
        EXPECT_NEAR(c.got.b, c.want.b, 1e-5);
        EXPECT_NEAR(c.got.c, c.want.c, 1e-5);
        EXPECT_NEAR(c.got.d, c.want.d, 1e-5);
        EXPECT_NEAR(c.got.tx, c.want.tx, 1e-5);
        EXPECT_NEAR(c.got.ty, c.want.ty, 1e-5);
    }

    // A singular or non-finite transform inverts to the identity rather than to NaNs.
    float huge = std::numeric_limits<float>::max();
    // The determinant of {1, 2, 2, 4} is 1 * 4 - 2 * 2 = 0, and huge * huge exceeds the range of
    // float, although each of its elements is finite.
    for (QVGAffineTransform singular :
         {QVGAffineTransform{0, 0, 0, 0, 0, 0}, QVGAffineTransform{1, 2, 2, 4, 5, 6},
          QVGAffineTransform{huge, 0, 0, huge, 0, 0},
          QVGAffineTransform{std::nanf(""), 0, 0, 1, 0, 0}}) {
        QVGAffineTransform inverse = QVGAffineTransformInvert(singular);
        QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
        // Comparing bytes is stricter than ==: it also rejects -0 where the identity has +0.
        EXPECT_EQ(std::memcmp(&inverse, &identity, sizeof inverse), 0);
    }
}

TEST(GraphicsGeometryTest, RotationAnglesAreRoundedToSingleBeforeCosineAndSine) {
    // The product is formed in double, because pi is a double, and narrowed once before the float
    // overloads of cos and sin run. The comparisons are exact, so taking the cosine in double and
    // narrowing afterwards could fail in the last bit.
    for (float angle : {0.0f, 30.0f, 90.0f, 180.0f, 0.001f, -45.0f, 1234.5f}) {
        SCOPED_TRACE(angle);
        float radians = static_cast<float>(angle * std::numbers::pi / 180.0);
        QVGAffineTransform r = QVGAffineTransformMakeRotation(angle);
        EXPECT_EQ(r.a, std::cos(radians));
        EXPECT_EQ(r.b, std::sin(radians));
        EXPECT_EQ(r.c, -std::sin(radians));
        EXPECT_EQ(r.d, std::cos(radians));
    }
    // Clockwise on screen: the x axis turns towards y.
    QVGPoint p = Map(QVGAffineTransformMakeRotation(90), 1, 0);
    // The float nearest to pi / 2 is not exactly pi / 2, so its cosine is a tiny non-zero value
    // and x cannot be compared exactly with 0.
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
}

TEST(GraphicsGeometryTest, Mapping) {
    QVGAffineTransform t{2, 0.5f, -1, 3, 10, 20};
    QVGPoint p = Map(t, 1, 2);
    EXPECT_FLOAT_EQ(p.x, 2 * 1 - 1 * 2 + 10);
    EXPECT_FLOAT_EQ(p.y, 0.5f * 1 + 3 * 2 + 20);
    // A size takes the linear part only: 2 * 1 - 1 * 2 = 0 and 0.5 * 1 + 3 * 2 = 6.5, without the
    // translation of 10 and 20.
    QVGSize s = QVGSizeApplyAffineTransform({1, 2}, t);
    EXPECT_FLOAT_EQ(s.width, 0);
    EXPECT_FLOAT_EQ(s.height, 6.5f);

    struct Case {
        const char* name;
        QVGRectangle r;
        QVGAffineTransform t;
        QVGRectangle want;
    } cases[] = {
        {"mirror keeps the negative width",
         {0, 0, 10, 10},
         QVGAffineTransformMakeScale(-1, 1),
         {0, 0, -10, 10}},
        {"scale and translate", {1, 2, 3, 4}, {2, 0, 0, 3, 5, 6}, {7, 12, 6, 12}},
        {"90 degrees", {0, 0, 10, 20}, QVGAffineTransformMakeRotation(90), {-20, 0, 20, 10}},
        {"skew", {0, 0, 10, 10}, QVGAffineTransformMakeSkew(1, 0), {0, 0, 20, 10}},
    };
    // A mirroring scale leaves the origin and negates the width, but rotation and skew give the
    // box around the mapped corners. At 90 degrees x' = -y and y' = x, so a 10 by 20 rectangle
    // covers x from -20 to 0 and y from 0 to 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGRectangle got = QVGRectangleApplyAffineTransform(c.r, c.t);
        EXPECT_NEAR(got.x, c.want.x, 1e-5);
        EXPECT_NEAR(got.y, c.want.y, 1e-5);
        EXPECT_NEAR(got.width, c.want.width, 1e-5);
        EXPECT_NEAR(got.height, c.want.height, 1e-5);
    }

    // The mapped edges 1.5 and 4.5 round outwards to 1 and 5, hence the extent of 4.
    ExpectIntRect(QVGIntegerRectangleApplyAffineTransform({1, 1, 2, 2}, {1.5f, 0, 0, 1.5f, 0, 0}),
                  {1, 1, 4, 4});
    // Mirrored integer rectangles keep their pixels, on the other side.
    ExpectIntRect(QVGIntegerRectangleApplyAffineTransform({1, 2, 3, 4}, {-1, 0, 0, -2, 0, 0}),
                  {-4, -12, 3, 8});
    // The corners reach x = -7.07 to 7.07 and y = 0 to 14.14, which round outwards to -8 to 8 and
    // 0 to 15.
    ExpectIntRect(
        QVGIntegerRectangleApplyAffineTransform({0, 0, 10, 10}, QVGAffineTransformMakeRotation(45)),
        {-8, 0, 16, 15});
}

}  // namespace
