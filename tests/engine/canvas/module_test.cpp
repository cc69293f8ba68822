// The frame: name tables, interning, equality by bits, descriptions, the list readers and the
// module's life.
#include <cmath>

#include "foundation/foreign.h"

#include "tests/engine/canvas/canvas_fixture.h"

namespace {

// Case is ignored but spacing is not: a missing or doubled space is no match, and neither is empty
// text. The lookup reports this by returning false and raises no error.
TEST_F(CanvasTest, BlendModeNamesLookUpCaselesslyAndOnlyNamedSlots) {
    struct Case {
        const char* text;
        int32_t code;  // -1: no match
    } cases[] = {
        {"source over", 2}, {"Source Over", 2}, {"SOURCE OVER", 2}, {"sourceover", -1},
        {"clear", 0},       {"luminosity", 27}, {"", -1},           {"source  over", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(c.text, text.Out()));
        // What the variable holds after a failed lookup is not fixed, so it is compared only for
        // names that match.
        int32_t code = -1;
        EXPECT_EQ(QVCanvasBlendModeFromString(text, code), c.code >= 0);
        if (c.code >= 0) {
            EXPECT_EQ(code, c.code);
        }
    }
    // Codes below zero and from 28 on, just after the last name tested, must be refused without
    // reading outside the table.
    for (int32_t code : {-1, 28, 53, 54}) {
        QVStringRef name = nullptr;
        EXPECT_FALSE(QVCanvasBlendModeToString(code, name)) << code;
    }
    QVAutoStringRef name;
    ASSERT_TRUE(QVCanvasBlendModeToString(27, name.Out()));
    EXPECT_EQ(Text(name), "luminosity");
    EXPECT_EQ(PendingType(), "");
}

// The tables share one signature, so a row can hold the function itself. The rows without a name
// use the first code after the last entry, such as 5 where 4 is "outer glow", to catch a bound
// that is off by one.
TEST_F(CanvasTest, EveryTableNamesItsCodes) {
    struct Case {
        bool (*to_string)(int32_t, QVStringRef&);
        int32_t code;
        const char* name;  // none: past the table
    } cases[] = {
        {QVCanvasEffectTypeToString, 4, "outer glow"},
        {QVCanvasEffectTypeToString, 5, nullptr},
        {QVCanvasEffectPropertyToString, 1, "blend mode"},
        {QVCanvasEffectSourceToString, 1, "center"},
        {QVCanvasGradientTypeToString, 6, "sqrtxy"},
        {QVCanvasGradientTypeToString, 7, nullptr},
        {QVCanvasFillRuleToString, 1, "even odd"},
        {QVCanvasResizeQualityToString, 3, "high"},
        {QVCanvasJoinStyleToString, 2, "miter"},
        {QVCanvasCapStyleToString, 2, "square"},
        {QVCanvasCapStyleToString, 3, nullptr},
    };
    for (const Case& c : cases) {
        QVAutoStringRef name;
        EXPECT_EQ(c.to_string(c.code, name.Out()), c.name != nullptr) << c.code;
        if (c.name != nullptr) {
            EXPECT_EQ(Text(name), c.name);
        }
    }
    int32_t code = -1;
    // The other direction ignores case too.
    EXPECT_TRUE(QVCanvasJoinStyleFromString(QVSTR("ROUND"), code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(QVCanvasCapStyleFromString(QVSTR("Round"), code));
    EXPECT_EQ(code, 1);
}

// Equality goes by the stored bits, not by float comparison. Zero and minus zero compare equal as
// floats but differ in the sign bit, so they make two values. A NaN is unequal to itself as a
// float, but the same bits make equal values.
TEST_F(CanvasTest, EqualValuesAreOneValueAndBitsDecide) {
    QVAutoRef<QVValueRef> a = Rect(0, 0, 1, 1), b = Rect(0, 0, 1, 1);
    EXPECT_EQ(a.Get(), b.Get());
    QVAutoRef<QVValueRef> zero, negative_zero;
    ASSERT_TRUE(QVCanvasRectangleCreate(QVGRectangle{0, 0, 1, 1}, zero.Out()));
    ASSERT_TRUE(QVCanvasRectangleCreate(QVGRectangle{-0.0f, 0, 1, 1}, negative_zero.Out()));
    EXPECT_NE(zero.Get(), negative_zero.Get());
    EXPECT_FALSE(QVValueIsEqualTo(zero, negative_zero));
    QVAutoRef<QVValueRef> nan_1 = Point(NAN, 0), nan_2 = Point(NAN, 0);
    EXPECT_TRUE(QVValueIsEqualTo(nan_1, nan_2));
}

// Only the geometric values and colours have a description. A colour leaves its alpha out when it
// is 1 and shows it otherwise.
TEST_F(CanvasTest, DescriptionsOfTheGeometricValuesOnly) {
    struct Case {
        QVAutoRef<QVValueRef> value;
        const char* description;  // none: describing fails
    };
    // These are made outside the table because their calls write through a pointer. The rows own
    // their values, so the references are moved in.
    QVAutoRef<QVValueRef> identity;
    QVCanvasTransformMakeIdentity(&identity.Out());
    QVAutoRef<QVValueRef> paint;
    QVCanvasSolidPaintMakeWithColor(Color(1, 0, 0), &paint.Out());
    QVAutoRef<QVValueRef> path;
    QVCanvasPathMakeEmpty(&path.Out());
    Case cases[] = {
        {Rect(1, 2, 4, 6), "<rectangle (1, 2) - (4, 6)>"},
        {Point(0.5, -3), "(0.5, -3)"},
        {Color(1, 0, 0, 1), "<color: 1, 0, 0>"},
        {Color(1, 0, 0, 0.5), "<color: 1, 0, 0, 0.5>"},
        {std::move(identity), nullptr},
        {std::move(paint), nullptr},
        {std::move(path), nullptr},
    };
    for (const Case& c : cases) {
        QVAutoStringRef text;
        // Describing transforms, paints and paths returns false, and that is not an error for the
        // script.
        bool described = QVValueCopyDescription(c.value, text.Out());
        EXPECT_EQ(described, c.description != nullptr);
        if (c.description != nullptr) {
            EXPECT_EQ(Text(text), c.description);
        }
        // Failing leaves nothing pending.
        EXPECT_EQ(PendingType(), "");
    }
}

TEST_F(CanvasTest, ListNumbersAreNumbersOnly) {
    QVNumberRef number = nullptr;
    QVAutoRef<QVProperListRef> numbers = Numbers({3});
    // A successful fetch hands over a reference, which the caller releases.
    ASSERT_TRUE(QVCanvasProperListFetchNumber(numbers, 0, number));
    EXPECT_EQ(QVNumberFetchAsReal(number), 3);
    QVValueRelease(number);
    // An index past the end is an ordinary false and raises nothing, so it is up to the caller to
    // choose the error that fits its list.
    EXPECT_FALSE(QVCanvasProperListFetchNumber(numbers, 1, number));
    QVStringRef three = nullptr;
    ASSERT_TRUE(QVStringCreateWithCString("3", three));
    QVAutoRef<QVProperListRef> strings = Values({three});
    EXPECT_FALSE(QVCanvasProperListFetchNumber(strings, 0, number));
    EXPECT_EQ(PendingType(), "");
}

// A foreign number converts; a foreign value of another kind does not.
TEST_F(CanvasTest, ForeignNumbersInListsConvert) {
    float half = 2.5f;
    bool yes = true;
    QVValueRef foreign_float = nullptr, foreign_bool = nullptr;
    ASSERT_TRUE(QVForeignValueCreate(kQVFloatTypeInfo, &half, foreign_float));
    ASSERT_TRUE(QVForeignValueCreate(kQVBoolTypeInfo, &yes, foreign_bool));
    QVNumberRef three = nullptr;
    ASSERT_TRUE(QVNumberCreateWithInteger(3, three));
    // The foreign bool comes last so that the first two elements form a list of numbers only.
    QVAutoRef<QVProperListRef> list = Values({foreign_float, three, foreign_bool});
    QVNumberRef number = nullptr;
    ASSERT_TRUE(QVCanvasProperListFetchNumber(list, 0, number));
    EXPECT_EQ(QVNumberFetchAsReal(number), 2.5);
    QVValueRelease(number);
    EXPECT_FALSE(QVCanvasProperListFetchNumber(list, 2, number));
    EXPECT_EQ(PendingType(), "");
    float floats[2] = {};
    QVAutoRef<QVProperListRef> pair;
    // The range is an offset and a length, so this takes elements 0 and 1. The fetch below then
    // gets as many elements as it asks for, one foreign and one plain.
    ASSERT_TRUE(QVProperListCopySublist(list, QVRange{0, 2}, pair.Out()));
    ASSERT_TRUE(QVCanvasProperListFetchFloats(pair, 2, floats));
    EXPECT_EQ(floats[0], 2.5f);
    EXPECT_EQ(floats[1], 3.0f);
}

TEST_F(CanvasTest, ErrorsCarryTheirMessages) {
    // Throwing returns false, so a failing function can return the result of this call directly.
    EXPECT_FALSE(QVCanvasThrowError(kQVCanvasRectangleListFormatErrorTypeInfo));
    EXPECT_EQ(PendingMessage(), "Rectangle parameter must be a list of 4 numbers.");
    // Names are unique objects, so comparing the pointers compares the text.
    EXPECT_EQ(QVNamedTypeInfoGetName(kQVCanvasSolidPaintTypeInfo),
              QVNAME("com.tessaly.canvas.SolidPaint"));
    // A gradient type derives from the paint type, which lets a gradient stand where a paint is
    // expected.
    EXPECT_EQ(QVCustomTypeInfoGetBaseTypeInfo(kQVCanvasGradientTypeInfo), kQVCanvasPaintTypeInfo);
    EXPECT_EQ(QVCanvasTypeInfo(), kQVCanvasTypeInfo);
}

// Two canvases over the same context stay distinct, unlike the geometric values, since drawing
// through a canvas changes its state.
TEST_F(CanvasTest, CanvasValuesAreNeverShared) {
    QVGContextRef context = nullptr;
    ASSERT_TRUE(QVGContextCreate(4, 4, true, context));
    QVAutoRef<QVValueRef> a, b;
    ASSERT_TRUE(QVCanvasCreate(context, a.Out()));
    ASSERT_TRUE(QVCanvasCreate(context, b.Out()));
    EXPECT_FALSE(QVValueIsEqualTo(a, b));
    // Push returns what was current before, and pop needs it back to restore it. Nested pushes
    // must therefore be undone in reverse order. Here nothing was current, so the pop ends with
    // none.
    QVValueRef previous = QVCanvasPushCurrent(context);
    EXPECT_EQ(previous, nullptr);
    EXPECT_NE(QVCanvasGetCurrent(), nullptr);
    QVCanvasPopCurrent(previous);
    EXPECT_EQ(QVCanvasGetCurrent(), nullptr);
    QVGContextRelease(context);
}

// A second start after a finalise makes every type anew: the first released them all.
TEST_F(CanvasTest, FinalisingReleasesWhatInitialisingMade) {
    QVCanvasModuleFinalize();
    // The globals must be cleared and not only released, or later code would find pointers to
    // types that are gone.
    EXPECT_EQ(kQVCanvasRectangleTypeInfo, nullptr);
    EXPECT_EQ(kQVCanvasSVGPathParseErrorTypeInfo, nullptr);
    ASSERT_TRUE(QVCanvasModuleInitialize()) << PendingMessage();
    // Making a value proves that the new types work, not merely that the start reported success.
    QVAutoRef<QVValueRef> rect = Rect(0, 0, 1, 1);
    EXPECT_NE(rect.Get(), nullptr);
}

}  // namespace
