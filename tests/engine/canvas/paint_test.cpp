// Solid paints, patterns, gradient stops and gradients: ramp checks, stops added in order,
// the gradient's points and the transforms concatenated on the right.
#include "tests/engine/canvas/canvas_fixture.h"

namespace {

using Floats = std::vector<float>;

// Makes paint values through calls that fill or replace a caller's variable, then reads them back
// and compares them. The static helpers build stops, ramps, a two-stop gradient and a one-pixel
// image, and the tests pass these to the make, set and transform calls. A refused change must
// leave an error pending and the variable with the pointer it had, so tests save Get() before the
// call. Values are compared by pointer as well as by content: two equal points or gradients are
// expected to be one and the same object.
class CanvasPaintTest : public CanvasTest {
public:
    // Gives the caller a reference of its own, to hand on to a list or wrap in a QVAutoRef.
    // Offsets outside 0 to 1 are passed on unchanged, because the tests need the gradient calls to
    // be the ones that meet them.
    static QVValueRef Stop(float offset) {
        QVValueRef stop = nullptr;
        QVCanvasGradientStopMake(offset, Color(offset, 0, 0), &stop);
        return stop;
    }
    static QVAutoRef<QVProperListRef> Ramp(std::initializer_list<float> offsets) {
        std::vector<QVValueRef> stops;
        for (float offset : offsets)
            stops.push_back(Stop(offset));
        return Values(stops);
    }
    static std::vector<float> Offsets(QVValueRef gradient) {
        QVAutoRef<QVProperListRef> ramp;
        QVCanvasGradientGetRamp(gradient, &ramp.Out());
        std::vector<float> offsets;
        for (uint32_t i = 0; i < QVProperListGetLength(ramp); ++i) {
            float offset = -1;
            QVCanvasGradientStopGetOffset(QVProperListFetchElementAtIndex(ramp, i), &offset);
            offsets.push_back(offset);
        }
        return offsets;
    }
    // The points of this gradient start as (0,0), (1,0) and (0,1), so its transform is the
    // identity until a test changes it.
    static QVAutoRef<QVValueRef> Gradient() {
        QVAutoRef<QVValueRef> gradient;
        QVCanvasGradientMakeWithRamp(0, Ramp({0, 1}), &gradient.Out());
        return gradient;
    }
    static QVAutoRef<QVValueRef> Image() {
        QVAutoDataRef pixels;
        const uint8_t bytes[4] = {255, 0, 0, 255};
        EXPECT_TRUE(QVDataCreateWithBytes(bytes, 4, pixels.Out()));
        QVAutoRef<QVValueRef> image;
        QVCanvasImageMakeWithPixels(1, 1, pixels, &image.Out());
        return image;
    }
};

TEST_F(CanvasPaintTest, RampsAreCheckedStopByStop) {
    struct Case {
        std::initializer_list<float> offsets;
        const char* error;  // none: made
    } cases[] = {
        {{0, 0.5, 0.5, 1}, nullptr},
        {{0.5, 0.8, 0.6}, "com.tessaly.canvas.GradientStopOrderError"},
        {{1.5}, "com.tessaly.canvas.GradientStopRangeError"},
        // The first failure wins.
        {{0.5, 0.2, -1}, "com.tessaly.canvas.GradientStopOrderError"},
        {{}, "com.tessaly.canvas.GradientInvalidRampError"},
    };
    for (const Case& c : cases) {
        QVValueRef gradient = nullptr;
        // A ramp is checked from its front: in {0.5, 0.2, -1} the step back from 0.5 to 0.2 is met
        // before the -1, so the order error is the one reported.
        QVCanvasGradientMakeWithRamp(1, Ramp(c.offsets), &gradient);
        EXPECT_EQ(gradient != nullptr, c.error == nullptr);
        EXPECT_EQ(PendingType(), c.error != nullptr ? c.error : "");
        if (gradient != nullptr) QVValueRelease(gradient);
    }
    // Setting takes an empty ramp.
    QVAutoRef<QVValueRef> gradient = Gradient();
    QVCanvasGradientSetRamp(Ramp({}), &gradient.InOut());
    EXPECT_EQ(PendingType(), "");
    EXPECT_EQ(Offsets(gradient), Floats{});
}

TEST_F(CanvasPaintTest, AnElementThatIsNoStopLeavesAnError) {
    QVNumberRef number = nullptr;
    ASSERT_TRUE(QVNumberCreateWithInteger(0, number));
    QVValueRef gradient = nullptr;
    QVCanvasGradientMakeWithRamp(0, Values({number}), &gradient);
    EXPECT_EQ(gradient, nullptr);
    EXPECT_EQ(PendingMessage(), "gradient ramp elements must be gradient stops");
    QVAutoRef<QVValueRef> made = Gradient();
    // A borrowed pointer, used only for the comparison below; it stays meaningful because the
    // refused call must not replace the value.
    QVValueRef kept = made.Get();
    ASSERT_TRUE(QVNumberCreateWithInteger(0, number));
    QVCanvasGradientSetRamp(Values({number}), &made.InOut());
    EXPECT_EQ(PendingMessage(), "gradient ramp elements must be gradient stops");
    EXPECT_EQ(made.Get(), kept);
}

TEST_F(CanvasPaintTest, AddedStopsGoAfterEqualOffsets) {
    QVAutoRef<QVValueRef> gradient;
    QVCanvasGradientMakeWithRamp(0, Ramp({0, 0.5, 1}), &gradient.Out());
    QVAutoRef<QVValueRef> added;
    QVCanvasGradientStopMake(0.5, Color(0, 0, 1), &added.Out());
    QVCanvasGradientAddStop(added, &gradient.InOut());
    EXPECT_EQ(Offsets(gradient), (Floats{0, 0.5, 0.5, 1}));
    QVAutoRef<QVProperListRef> ramp;
    QVCanvasGradientGetRamp(gradient, &ramp.Out());
    // The offsets alone read 0.5 twice and cannot tell the two stops apart; the pointer at index 2
    // shows that the new stop went behind the old one.
    EXPECT_EQ(QVProperListFetchElementAtIndex(ramp, 2), added.Get());
    QVValueRef kept = gradient.Get();
    QVAutoRef<QVValueRef> outside(Stop(1.2f));
    QVCanvasGradientAddStop(outside, &gradient.InOut());
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.GradientStopRangeError");
    EXPECT_EQ(gradient.Get(), kept);
}

TEST_F(CanvasPaintTest, ANewGradientAndItsPoints) {
    QVAutoRef<QVValueRef> gradient = Gradient();
    // These start as the opposite of what is expected (0 against 1, true against false), so a
    // getter that writes nothing fails the test.
    int32_t repeat = 0;
    bool mirror = true, wrap = true;
    QVCanvasGradientGetRepeat(gradient, &repeat);
    QVCanvasGradientGetMirror(gradient, &mirror);
    QVCanvasGradientGetWrap(gradient, &wrap);
    EXPECT_EQ(repeat, 1);
    EXPECT_FALSE(mirror);
    EXPECT_FALSE(wrap);
    QVAutoRef<QVValueRef> from, to, via, transform;
    QVCanvasGradientGetFrom(gradient, &from.Out());
    QVCanvasGradientGetTo(gradient, &to.Out());
    QVCanvasGradientGetVia(gradient, &via.Out());
    EXPECT_EQ(from.Get(), Point(0, 0).Get());
    EXPECT_EQ(to.Get(), Point(1, 0).Get());
    EXPECT_EQ(via.Get(), Point(0, 1).Get());
    QVCanvasGradientSetTo(Point(100, 0), &gradient.InOut());
    QVCanvasGradientGetTransform(gradient, &transform.Out());
    // The matrix comes from the three points: to minus from, via minus from, then from itself.
    // With to at (100,0) the first pair is 100, 0 and the others stay as they were.
    EXPECT_EQ(Entries(transform), (Floats{100, 0, 0, 1, 0, 0}));
    QVCanvasGradientSetFrom(Point(50, 50), &gradient.InOut());
    QVCanvasGradientGetTransform(gradient, &transform.Out());
    // Moving from to (50,50) changes the six numbers: (100-50, 0-50), then (0-50, 1-50), then 50,
    // 50.
    EXPECT_EQ(Entries(transform), (Floats{50, -50, -50, -49, 50, 50}));
}

TEST_F(CanvasPaintTest, GradientTypesByCaselessName) {
    QVAutoRef<QVValueRef> gradient = Gradient();
    QVCanvasGradientSetTypeAsString(QVSTR("Radial"), &gradient.InOut());
    QVAutoStringRef type;
    QVCanvasGradientGetTypeAsString(gradient, &type.Out());
    EXPECT_EQ(Text(type), "radial");
    QVValueRef kept = gradient.Get();
    QVCanvasGradientSetTypeAsString(QVSTR("cone"), &gradient.InOut());
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.GradientTypeError");
    EXPECT_EQ(gradient.Get(), kept);
    // The other fields are kept: setting the repeat back gives the first value again.
    QVAutoRef<QVValueRef> first = QVAutoRef<QVValueRef>::Retained(kept);
    // The variable is about to drop the old value; the reference in first keeps that object alive,
    // so that its address can still be compared afterwards.
    QVCanvasGradientSetRepeat(3, &gradient.InOut());
    EXPECT_NE(gradient.Get(), first.Get());
    QVCanvasGradientSetRepeat(1, &gradient.InOut());
    // Only a gradient that is still radial, with the same ramp and points, can be the earlier
    // object again.
    EXPECT_EQ(gradient.Get(), first.Get());
}

TEST_F(CanvasPaintTest, PaintTransformsConcatenateOnTheRight) {
    QVAutoRef<QVValueRef> image = Image();
    ASSERT_NE(image.Get(), nullptr) << PendingMessage();
    QVAutoRef<QVValueRef> pattern, transform, held;
    QVCanvasPatternMakeWithImage(image, &pattern.Out());
    // A list of one number scales both axes: {2} acts as 2, 2.
    QVCanvasPatternScaleWithList(&pattern.InOut(), Numbers({2}));
    QVCanvasPatternTranslateWithList(&pattern.InOut(), Numbers({10, 0}));
    QVCanvasPatternGetTransform(pattern, &transform.Out());
    // With the new transform on the right, the translation is scaled as well: 2 * 10 = 20. Put on
    // the left it would stay 10.
    EXPECT_EQ(Entries(transform), (Floats{2, 0, 0, 2, 20, 0}));
    QVCanvasPatternGetImage(pattern, &held.Out());
    EXPECT_EQ(held.Get(), image.Get());
    QVValueRef kept = pattern.Get();
    QVCanvasPatternTranslateWithList(&pattern.InOut(), Numbers({1}));
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.TranslationListFormatError");
    EXPECT_EQ(pattern.Get(), kept);

    QVAutoRef<QVValueRef> gradient = Gradient();
    QVCanvasGradientScale(&gradient.InOut(), 2, 2);
    QVCanvasGradientTranslate(&gradient.InOut(), 10, 0);
    QVCanvasGradientGetTransform(gradient, &transform.Out());
    EXPECT_EQ(Entries(transform), (Floats{2, 0, 0, 2, 20, 0}));

    QVAutoRef<QVValueRef> paint, color;
    QVCanvasSolidPaintMakeWithColor(Color(1, 0, 0), &paint.Out());
    QVCanvasSolidPaintSetColor(Color(0, 1, 0), &paint.InOut());
    QVCanvasSolidPaintGetColor(paint, &color.Out());
    EXPECT_EQ(color.Get(), Color(0, 1, 0).Get());
    EXPECT_TRUE(QVTypeInfoConforms(QVValueGetTypeInfo(paint), kQVCanvasPaintTypeInfo));
}

}  // namespace
