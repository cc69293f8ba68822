// Rectangles, points, colours and transforms through the exported routines.
#include <cmath>

#include "tests/engine/canvas/canvas_fixture.h"

namespace {

using Floats = std::vector<float>;

// Every edge setter moves the rectangle and leaves its size alone, while the width and height
// setters leave its origin alone. From x 10 and width 30, setting right to 100 gives x = 100 - 30
// = 70. From y 20 and height 40, setting bottom to 100 gives y = 100 - 40 = 60. A height of -1 is
// stored as given.
TEST_F(CanvasTest, RectangleSettersKeepTheRest) {
    struct Case {
        void (*set)(float, QVValueRef*);
        float value;
        Floats edges;  // x, y, width, height afterwards
    } cases[] = {
        {QVCanvasRectangleSetRight, 100, {70, 20, 30, 40}},
        {QVCanvasRectangleSetLeft, 0, {0, 20, 30, 40}},
        {QVCanvasRectangleSetWidth, 5, {10, 20, 5, 40}},
        {QVCanvasRectangleSetBottom, 100, {10, 60, 30, 40}},
        {QVCanvasRectangleSetTop, -5, {10, -5, 30, 40}},
        {QVCanvasRectangleSetHeight, -1, {10, 20, 30, -1}},
    };
    for (const Case& c : cases) {
        QVAutoRef<QVValueRef> rect;
        ASSERT_TRUE(QVCanvasRectangleCreate(QVGRectangle{10, 20, 30, 40}, rect.Out()));
        // The setter replaces the value that rect refers to, so an extra reference keeps the first
        // value alive to be looked at afterwards. It is given back at the end of the round.
        QVValueRef before = QVValueRetain(rect.Get());
        c.set(c.value, &rect.InOut());
        EXPECT_EQ(Edges(rect), c.edges) << c.value;
        // The earlier value is untouched for whoever holds it.
        EXPECT_EQ(Edges(before), (Floats{10, 20, 30, 40}));
        QVValueRelease(before);
    }
    // Rect takes left, top, right and bottom, unlike QVGRectangle above, which takes x, y, width
    // and height. The right edge therefore reads back as 40, not as 10 + 40.
    QVAutoRef<QVValueRef> rect = Rect(10, 20, 40, 60);
    float right = 0, bottom = 0;
    QVCanvasRectangleGetRight(rect, &right);
    QVCanvasRectangleGetBottom(rect, &bottom);
    EXPECT_EQ(right, 40);
    EXPECT_EQ(bottom, 60);
}

// Each list form: the lengths it takes, the error it raises otherwise, and what it makes.
TEST_F(CanvasTest, ListFormsTakeTheirLengthsOnly) {
    // One row is one call. A null error means the list is accepted, and otherwise the row names
    // the exact error type, since each list form raises its own.
    struct Case {
        const char* what;
        void (*make)(QVProperListRef, QVValueRef*);
        std::initializer_list<double> numbers;
        const char* error;  // none: made
    } cases[] = {
        {"rectangle", QVCanvasRectangleMakeWithList, {1, 2, 0, 0}, nullptr},
        {"rectangle",
         QVCanvasRectangleMakeWithList,
         {1, 2, 3},
         "com.tessaly.canvas.RectangleListFormatError"},
        {"point", QVCanvasPointMakeWithList, {1, 2}, nullptr},
        {"point", QVCanvasPointMakeWithList, {1}, "com.tessaly.canvas.PointListFormatError"},
        {"colour", QVCanvasColorMakeWithList, {1, 0, 0}, nullptr},
        {"colour", QVCanvasColorMakeWithList, {2, -1, 0.5, 1}, nullptr},
        {"colour", QVCanvasColorMakeWithList, {1, 0}, "com.tessaly.canvas.ColorListFormatError"},
        {"colour",
         QVCanvasColorMakeWithList,
         {1, 0, 0, 1, 1},
         "com.tessaly.canvas.ColorListFormatError"},
        {"scale", QVCanvasTransformMakeScaleWithList, {3}, nullptr},
        {"scale",
         QVCanvasTransformMakeScaleWithList,
         {},
         "com.tessaly.canvas.ScaleListFormatError"},
        {"translation",
         QVCanvasTransformMakeTranslationWithList,
         {5},
         "com.tessaly.canvas.TranslationListFormatError"},
        {"skew",
         QVCanvasTransformMakeSkewWithList,
         {1, 2, 3},
         "com.tessaly.canvas.SkewListFormatError"},
        {"matrix",
         QVCanvasTransformMakeWithMatrixAsList,
         {1, 0, 0, 1, 0},
         "com.tessaly.canvas.TransformMatrixListFormatError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVAutoRef<QVProperListRef> list = Numbers(c.numbers);
        // Starts as null so that a refused list shows up as a value that was not written.
        QVValueRef made = nullptr;
        c.make(list, &made);
        EXPECT_EQ(made != nullptr, c.error == nullptr);
        // PendingType gives an empty string when no error waits, so this also proves that an
        // accepted list raises nothing.
        EXPECT_EQ(PendingType(), c.error != nullptr ? c.error : "");
        if (made != nullptr) QVValueRelease(made);
    }
    QVAutoRef<QVValueRef> rect;
    // The list holds left, top, right and bottom, so the width is 0 - 1 = -1 and the height 0 - 2
    // = -2. Edges in the wrong order are neither swapped nor raised to zero.
    QVCanvasRectangleMakeWithList(Numbers({1, 2, 0, 0}), &rect.Out());
    EXPECT_EQ(Edges(rect), (Floats{1, 2, -1, -2}));
    // A string that reads as a number is still no number.
    QVStringRef three = nullptr;
    // The list has the right length for a point, so only the kind of its second element can make
    // it fail.
    ASSERT_TRUE(QVStringCreateWithCString("3", three));
    QVNumberRef one = nullptr;
    ASSERT_TRUE(QVNumberCreateWithInteger(1, one));
    QVValueRef point = nullptr;
    QVCanvasPointMakeWithList(Values({one, three}), &point);
    EXPECT_EQ(point, nullptr);
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.PointListFormatError");
}

// Components are kept as given and are limited only when packed into a graphics colour. A list of
// three numbers leaves alpha at 1.
TEST_F(CanvasTest, ColoursAreNotRangeChecked) {
    QVAutoRef<QVValueRef> color;
    QVCanvasColorMakeWithList(Numbers({2, -1, 0.5}), &color.Out());
    float alpha = 0, red = 0;
    QVCanvasColorGetAlpha(color, &alpha);
    QVCanvasColorGetRed(color, &red);
    EXPECT_EQ(alpha, 1);
    EXPECT_EQ(red, 2);
    // Packing limits each component to 0..1 and scales it to a byte: alpha 1 and red 2 both give
    // FF, green -1 gives 00, and blue 0.5 gives 127.5, cut down to 7F.
    EXPECT_EQ(QVCanvasColorToGraphicsColor(color), 0xFFFF007Fu);
    QVAutoRef<QVValueRef> other = Color(0.1f, 0.2f, 0.3f, 0.4f);
    float green = 0, blue = 0;
    QVCanvasColorGetGreen(other, &green);
    QVCanvasColorGetBlue(other, &blue);
    EXPECT_EQ(green, 0.2f);
    EXPECT_EQ(blue, 0.3f);
    // Setting a component to what it already holds leads back to the very same value, because
    // equal colours are one object. The pointer is only compared, so no extra reference is taken.
    QVValueRef same = other.Get();
    QVCanvasColorSetBlue(0.3f, &other.InOut());
    EXPECT_EQ(other.Get(), same);
    // A real change has to land in blue alone. The alpha of 0.4 appears in the description because
    // it is not 1.
    QVCanvasColorSetBlue(1, &other.InOut());
    EXPECT_EQ(Describe(other), "<color: 0.1, 0.2, 1, 0.4>");
}

// A step added later applies to the point first. (1, 1) is scaled to (2, 2) and then moved by 10
// to (12, 2). The other order would move first and give x = (1 + 10) * 2 = 22.
TEST_F(CanvasTest, TransformsConcatenateOnTheRight) {
    QVAutoRef<QVValueRef> t;
    QVCanvasTransformMakeTranslation(10, 0, &t.Out());
    QVCanvasTransformScale(&t.InOut(), 2, 2);
    QVGPoint p = QVGPointApplyAffineTransform(QVGPoint{1, 1}, QVCanvasTransformGetTransform(t));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 2);
    QVAutoRef<QVValueRef> translation, scale, product;
    QVCanvasTransformMakeTranslation(10, 0, &translation.Out());
    QVCanvasTransformMakeScale(2, 2, &scale.Out());
    // Multiply takes its operands in the same order as the in-place calls above. The product has
    // the same entries as t, so it is the same object and comparing pointers is enough.
    QVCanvasTransformMultiply(translation, scale, &product.Out());
    EXPECT_EQ(product.Get(), t.Get());
    QVAutoRef<QVValueRef> both;
    // A single number scales both axes.
    QVCanvasTransformMakeScaleWithList(Numbers({3}), &both.Out());
    EXPECT_EQ(Entries(both), (Floats{3, 0, 0, 3, 0, 0}));
    // A singular transform inverts without an error.
    QVAutoRef<QVValueRef> flat = Matrix({0, 0, 0, 1, 0, 0}), inverse;
    // The matrix has determinant 0 * 1 - 0 * 0 = 0, so it has no true inverse. The test fixes only
    // that some value comes back and no error waits, not which entries it holds.
    QVCanvasTransformGetInverse(flat, &inverse.Out());
    EXPECT_NE(inverse.Get(), nullptr);
    EXPECT_EQ(PendingType(), "");
}

// Setting one part of a transform takes it apart, changes that part and builds it again, so the
// scale must survive the later rotation and no skew may creep in. Angles are in degrees. The
// comparisons allow a small error because the parts pass through float arithmetic.
TEST_F(CanvasTest, DecompositionReadsBackWhatWasSet) {
    QVAutoRef<QVValueRef> t;
    QVCanvasTransformMakeIdentity(&t.Out());
    QVCanvasTransformSetScaleAsList(Numbers({2, 3}), &t.InOut());
    QVCanvasTransformSetRotation(30, &t.InOut());
    QVAutoRef<QVProperListRef> scale, skew;
    QVCanvasTransformGetScaleAsList(t, &scale.Out());
    QVCanvasTransformGetSkewAsList(t, &skew.Out());
    float rotation = 0;
    QVCanvasTransformGetRotation(t, &rotation);
    ASSERT_EQ(Reals(scale).size(), 2u);
    EXPECT_NEAR(Reals(scale)[0], 2, 1e-5);
    EXPECT_NEAR(Reals(scale)[1], 3, 1e-5);
    EXPECT_NEAR(rotation, 30, 1e-4);
    EXPECT_NEAR(Reals(skew)[0], 0, 1e-5);
    EXPECT_NEAR(Reals(skew)[1], 0, 1e-5);

    // A mirror in x reads back as half a turn with a mirror in y. The turn negates both axes, (1,
    // 1) to (-1, -1), and the y scale of -1 turns y back, which leaves (-1, 1).
    QVAutoRef<QVValueRef> mirror;
    QVCanvasTransformMakeScale(-1, 1, &mirror.Out());
    QVCanvasTransformGetRotation(mirror, &rotation);
    // Half a turn either way is the same rotation, so the sign is left open.
    EXPECT_NEAR(std::fabs(rotation), 180, 1e-4);
    QVCanvasTransformGetScaleAsList(mirror, &scale.Out());
    EXPECT_NEAR(Reals(scale)[0], 1, 1e-5);
    EXPECT_NEAR(Reals(scale)[1], -1, 1e-5);

    QVAutoRef<QVValueRef> identity;
    QVCanvasTransformMakeIdentity(&identity.Out());
    // The translation fills the last two of the six entries and leaves the first four as the
    // identity had them.
    QVCanvasTransformSetTranslationAsList(Numbers({5, 6}), &identity.InOut());
    EXPECT_EQ(Entries(identity), (Floats{1, 0, 0, 1, 5, 6}));
    QVValueRef kept = identity.Get();
    // A list of the wrong length raises the error before anything is replaced, so the caller still
    // holds the old transform.
    QVCanvasTransformSetTranslationAsList(Numbers({5}), &identity.InOut());
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.TranslationListFormatError");
    EXPECT_EQ(identity.Get(), kept);
}

// With a zero on the diagonal, every accessor that goes through decomposition fails. That includes
// the translation getter, although the offsets could be read straight from the matrix. Each error
// is collected before the next call, so that it is not taken for that call's result.
TEST_F(CanvasTest, AZeroDiagonalCannotBeDecomposed) {
    QVAutoRef<QVValueRef> flat;
    QVCanvasTransformMakeScale(0, 1, &flat.Out());
    QVProperListRef list = nullptr;
    QVCanvasTransformGetScaleAsList(flat, &list);
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.TransformDecomposeError");
    QVCanvasTransformGetSkewAsList(flat, &list);
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.TransformDecomposeError");
    QVCanvasTransformGetTranslationAsList(flat, &list);
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.TransformDecomposeError");
    // A value no call here would produce, to show that a failing getter leaves its output alone.
    // The null list does the same job for the three getters above.
    float rotation = 99;
    QVCanvasTransformGetRotation(flat, &rotation);
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.TransformDecomposeError");
    EXPECT_EQ(rotation, 99);
    EXPECT_EQ(list, nullptr);
    QVValueRef kept = flat.Get();
    // A setter has to decompose before it can change one part, so it fails in the same way and
    // keeps the transform it was given.
    QVCanvasTransformSetRotation(10, &flat.InOut());
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.TransformDecomposeError");
    EXPECT_EQ(flat.Get(), kept);
    QVAutoRef<QVProperListRef> matrix;
    // Reading the raw entries needs no decomposition, so it still works on this transform.
    QVCanvasTransformGetMatrixAsList(flat, &matrix.Out());
    EXPECT_EQ(Reals(matrix), (std::vector<double>{0, 0, 0, 1, 0, 0}));
}

}  // namespace
