// Value conversions: values to each wanted form, the tolerant forms, execution values between
// kinds, the number cache of strings and its convert-octals rule, sets and enumerations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/script/exec_context.h"
#include "exec_fixture.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/set.h"
#include "foundation/string.h"

namespace {

class ConversionTest : public ExecTest {
protected:
    // Goes through the context, so number text follows the format set there at the time. A failed
    // conversion gives "<failed>", which differs from the empty text that null converts to.
    std::string AsString(QVValueRef value) {
        Owned<QVStringRef> text;
        if (!context->ConvertToString(value, text.out())) return "<failed>";
        return Utf8(text);
    }
};

// Letter case is ignored, but the whole text must match: " true" with its leading space and "yes"
// are refused. Names and raw bytes are read as text, while null and the number 1 do not convert.
TEST_F(ConversionTest, TextToBoolean) {
    Owned<QVStringRef> upper(Text("TRUE")), title(Text("True")), lower(Text("true")),
        no(Text("false")), spaced(Text(" true")), yes(Text("yes"));
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("FALSE", 5, data.out()));
    const struct {
        QVValueRef value;
        bool converts;
        QVBooleanRef result;
    } cases[] = {
        {upper, true, kQVTrue},    {title, true, kQVTrue},          {lower, true, kQVTrue},
        {no, true, kQVFalse},      {spaced, false, nullptr},        {yes, false, nullptr},
        {kQVTrue, true, kQVTrue},  {Name("False"), true, kQVFalse}, {data, true, kQVFalse},
        {kQVNull, false, nullptr}, {kQVOne, false, nullptr},
    };
    for (const auto& c : cases) {
        Owned<QVBooleanRef> result;
        EXPECT_EQ(context->ConvertToBoolean(c.value, result.out()), c.converts)
            << AsString(c.value);
        if (c.converts) {
            // Compared by reference, so the conversion must hand back the shared constants kQVTrue
            // and kQVFalse.
            EXPECT_EQ(result.get(), c.result) << AsString(c.value);
        }
    }
}

TEST_F(ConversionTest, ValuesToText) {
    // In the starting number format trailing zeros are dropped and 1/3 is cut to six decimals: 4.0
    // gives "4" and 1/3 gives "0.333333". -0.0000001 rounds to zero and must lose its sign as
    // well, giving "0".
    Owned<QVNumberRef> three(Integer(3)), half(Real(2.5)), third(Real(1.0 / 3.0)), whole(Real(4.0)),
        negative(Real(-0.0000001));
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("caf\xE9", 4, data.out()));
    Owned<QVListRef> list;
    ASSERT_TRUE(QVListCreateMutable(',', list.out()));
    ASSERT_TRUE(QVListAppendNativeChars(list.out(), "a", 1));
    ASSERT_TRUE(QVListAppendNativeChars(list.out(), "b", 1));
    const struct {
        QVValueRef value;
        const char* text;
    } cases[] = {
        {three, "3"},        {half, "2.5"},
        {third, "0.333333"}, {whole, "4"},
        {negative, "0"},     {kQVTrue, "true"},
        {kQVFalse, "false"}, {kQVNull, ""},
        {kQVEmptyArray, ""}, {Name("Mixed"), "Mixed"},
        {data, "caf\u00E9"}, {list, "a,b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsString(c.value), c.text);

    Owned<QVSetRef> set;
    ASSERT_TRUE(QVSetCreateSingleton(3, set.out()));
    Owned<QVStringRef> text;
    EXPECT_FALSE(context->ConvertToString(set, text.out()));
}

TEST_F(ConversionTest, NumberTextFollowsTheNumberFormat) {
    // The value three is there both as an integer and as a real, because the format is chosen by
    // the number's type and not by whether it is whole: "3" against "3.00".
    Owned<QVNumberRef> half(Real(2.5)), three(Integer(3)), real_three(Real(3.0));
    context->SetNumberFormat(4, 2, 2);
    EXPECT_EQ(AsString(half), "2.50");
    EXPECT_EQ(AsString(real_three), "3.00");
    // Integers are never formatted.
    EXPECT_EQ(AsString(three), "3");
}

TEST_F(ConversionTest, NumberToTextCachesTheNumber) {
    // The text of 1/3 is "0.333333", yet the number cached on it must be the full 1/3. That is why
    // the cached value is compared exactly with the source and not with the digits shown.
    Owned<QVNumberRef> third(Real(1.0 / 3.0)), seven(Integer(7));
    for (QVNumberRef number : {third.get(), seven.get()}) {
        Owned<QVStringRef> text;
        ASSERT_TRUE(context->ConvertToString(number, text.out()));
        double cached;
        ASSERT_TRUE(QVStringGetNumericValue(text, cached));
        EXPECT_EQ(cached, QVNumberFetchAsReal(number));
    }
}

TEST_F(ConversionTest, TextToNumber) {
    const struct {
        // Empty text counts as zero, blanks around a number are skipped, and 0x is read as
        // hexadecimal without a flag. A leading zero matters only with octals on: "010" is 10
        // without them and 1*8 + 0 = 8 with them.
        const char* text;
        bool octals;
        bool converts;
        double value;
    } cases[] = {
        {"", false, true, 0},       {"abc", false, false, 0},    {"010", false, true, 10},
        {"010", true, true, 8},     {" 12 ", false, true, 12},   {"0x1F", false, true, 31},
        {"2.5e1", false, true, 25}, {"-2.5", false, true, -2.5},
    };
    for (const auto& c : cases) {
        context->SetFlags(c.octals ? kQVExecFlagConvertOctals : 0);
        Owned<QVStringRef> text(Text(c.text));
        Owned<QVNumberRef> number;
        ASSERT_EQ(context->ConvertToNumber(text, number.out()), c.converts) << c.text;
        if (c.converts) {
            EXPECT_EQ(QVNumberFetchAsReal(number), c.value) << c.text;
        }
    }
    Owned<QVNumberRef> number;
    ASSERT_TRUE(context->ConvertToNumber(kQVNull, number.out()));
    EXPECT_TRUE(QVNumberIsInteger(number));
    EXPECT_EQ(QVNumberFetchAsInteger(number), 0);
}

// A cached number belongs to the decimal reading: with octals on the cache is neither written
// nor trusted, so the same text converts the same way whatever was converted before.
TEST_F(ConversionTest, OctalsNeitherWriteNorTrustTheCache) {
    // The cache sits on the string object, so this one object has to serve the whole test; a new
    // string with the same text would start without a cache.
    Owned<QVStringRef> text(Text("010"));
    context->SetFlags(kQVExecFlagConvertOctals);
    Owned<QVNumberRef> octal;
    ASSERT_TRUE(context->ConvertToNumber(text, octal.out()));
    EXPECT_EQ(QVNumberFetchAsReal(octal), 8);
    double cached;
    EXPECT_FALSE(QVStringGetNumericValue(text, cached));

    context->SetFlags(0);
    Owned<QVNumberRef> decimal;
    ASSERT_TRUE(context->ConvertToNumber(text, decimal.out()));
    EXPECT_EQ(QVNumberFetchAsReal(decimal), 10);
    ASSERT_TRUE(QVStringGetNumericValue(text, cached));

    // The decimal reading is cached now; octals still read 8, through both routes.
    context->SetFlags(kQVExecFlagConvertOctals);
    Owned<QVNumberRef> again;
    ASSERT_TRUE(context->ConvertToNumber(text, again.out()));
    EXPECT_EQ(QVNumberFetchAsReal(again), 8);
    int32_t integer = 0;
    ASSERT_TRUE(context->ConvertStringToNumericExecValue(text, kQVExecValueKindInt, &integer));
    EXPECT_EQ(integer, 8);
}

TEST_F(ConversionTest, NumericConversionOfTextTwiceFromOctalText) {
    // Converting to a numeric kind with octals on leaves no cache for a later decimal reading.
    Owned<QVStringRef> text(Text("017"));
    context->SetFlags(kQVExecFlagConvertOctals);
    double real = 0;
    ASSERT_TRUE(context->ConvertStringToNumericExecValue(text, kQVExecValueKindDouble, &real));
    // 1*8 + 7 = 15. Had this conversion cached its result, the next one would read 15 instead of
    // parsing "017" as 17.
    EXPECT_EQ(real, 15);
    context->SetFlags(0);
    ASSERT_TRUE(context->ConvertStringToNumericExecValue(text, kQVExecValueKindDouble, &real));
    EXPECT_EQ(real, 17);
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Results outside the target are
// pulled to its nearest limit: 4e9 to INT32_MAX, and -1 to 0 for the unsigned kind. The parsing
// route and the cached route must agree on this.
TEST_F(ConversionTest, TextToIntegersRoundTheSameWithOrWithoutACache) {
    const struct {
        const char* text;
        uint32_t kind;
        double expected;
    } cases[] = {
        {"2.5", kQVExecValueKindInt, 3},   {"-2.5", kQVExecValueKindInt, -3},
        {"-2.5", kQVExecValueKindUInt, 0}, {"2.5", kQVExecValueKindUInt, 3},
        {"1.7", kQVExecValueKindInt, 2},   {"4e9", kQVExecValueKindInt, INT32_MAX},
        {"-1", kQVExecValueKindUInt, 0},   {"1.25", kQVExecValueKindFloat, 1.25},
    };
    for (const auto& c : cases) {
        Owned<QVStringRef> text(Text(c.text));
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass parses and caches; the second reads the cache.
            double cached;
            EXPECT_EQ(QVStringGetNumericValue(text, cached), pass == 1) << c.text;
            uint32_t u = 0;
            int32_t i = 0;
            float f = 0;
            // The conversion writes through an untyped pointer in the layout of the kind asked
            // for, so the storage must match c.kind.
            void* storage = c.kind == kQVExecValueKindUInt  ? static_cast<void*>(&u)
                            : c.kind == kQVExecValueKindInt ? static_cast<void*>(&i)
                                                            : static_cast<void*>(&f);
            ASSERT_TRUE(context->ConvertStringToNumericExecValue(text, c.kind, storage));
            double got = c.kind == kQVExecValueKindUInt  ? double(u)
                         : c.kind == kQVExecValueKindInt ? double(i)
                                                         : double(f);
            EXPECT_EQ(got, c.expected) << c.text << " pass " << pass;
        }
    }
}

TEST_F(ConversionTest, IntegerConversionKeepsTheRealOnTheString) {
    Owned<QVStringRef> text(Text("1.7"));
    QVExecValue value = QVExecValueEmpty();
    // The conversion uses up the reference held by value, so one is retained for it here and
    // another before the second call; text keeps its own throughout.
    value.stringref_value = QVValueRetain(text.get());
    value.kind = kQVExecValueKindStringRef;
    int32_t integer = 0;
    ASSERT_TRUE(context->ConvertExecValue(value, kQVExecValueKindInt, &integer));
    // The caller gets 1.7 rounded to 2, but the string must go on yielding 1.7. If the rounded
    // integer were cached, the double conversion below would give 2.
    EXPECT_EQ(integer, 2);
    value.stringref_value = QVValueRetain(text.get());
    value.kind = kQVExecValueKindStringRef;
    double real = 0;
    ASSERT_TRUE(context->ConvertExecValue(value, kQVExecValueKindDouble, &real));
    EXPECT_EQ(real, 1.7);
}

TEST_F(ConversionTest, TextThatIsNoNumberSetsStatusError) {
    Owned<QVStringRef> text(Text("abc"));
    int32_t integer = 0;
    EXPECT_FALSE(context->ConvertStringToNumericExecValue(text, kQVExecValueKindInt, &integer));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // No entry: the caller raises its own code.
    EXPECT_EQ(Errors(), "");
}

TEST_F(ConversionTest, NumericKinds) {
    // Fills only the member that belongs to the kind, using plain casts. Casting a double that
    // does not fit an integer type is undefined, so rows with an integer source must hold values
    // in range, as -1 and 7 are.
    auto make = [](uint32_t kind, double value) {
        QVExecValue v = QVExecValueEmpty();
        v.kind = kind;
        switch (kind) {
            case kQVExecValueKindUInt:
                v.uint_value = uint32_t(value);
                break;
            case kQVExecValueKindInt:
                v.int_value = int32_t(value);
                break;
            case kQVExecValueKindDouble:
                v.double_value = value;
                break;
            case kQVExecValueKindFloat:
                v.float_value = float(value);
                break;
        }
        return v;
    };
    // Reals round halves away from zero and stop at the limits: 2147483646.6 rounds up to exactly
    // INT32_MAX, -2147483647.6 to INT32_MIN, and NaN becomes 0. From int to unsigned the bits are
    // kept, so the int -1 turns into 4294967295, unlike the text "-1", which gives 0.
    const struct {
        uint32_t from;
        double value;
        uint32_t to;
        double expected;
    } cases[] = {
        {kQVExecValueKindDouble, -0.4, kQVExecValueKindUInt, 0},
        {kQVExecValueKindDouble, 2.5, kQVExecValueKindUInt, 3},
        {kQVExecValueKindDouble, -2.5, kQVExecValueKindInt, -3},
        {kQVExecValueKindDouble, 2.4, kQVExecValueKindInt, 2},
        {kQVExecValueKindDouble, 1e300, kQVExecValueKindInt, INT32_MAX},
        {kQVExecValueKindDouble, -1e300, kQVExecValueKindInt, INT32_MIN},
        {kQVExecValueKindDouble, NAN, kQVExecValueKindInt, 0},
        {kQVExecValueKindDouble, 20000, kQVExecValueKindInt, 20000},
        {kQVExecValueKindDouble, -0.5, kQVExecValueKindInt, -1},
        {kQVExecValueKindDouble, 2147483646.6, kQVExecValueKindInt, INT32_MAX},
        {kQVExecValueKindDouble, -2147483647.6, kQVExecValueKindInt, INT32_MIN},
        {kQVExecValueKindFloat, 1.5, kQVExecValueKindInt, 2},
        {kQVExecValueKindFloat, 1.5, kQVExecValueKindDouble, 1.5},
        {kQVExecValueKindInt, -1, kQVExecValueKindUInt, 4294967295.0},
        {kQVExecValueKindUInt, 7, kQVExecValueKindDouble, 7},
        {kQVExecValueKindInt, 7, kQVExecValueKindFloat, 7},
    };
    for (const auto& c : cases) {
        QVExecValue source = make(c.from, c.value);
        QVExecValue result = QVExecValueEmpty();
        ASSERT_TRUE(context->ConvertExecValue(source, c.to, &result.bits));
        result.kind = c.to;
        double got = c.to == kQVExecValueKindUInt    ? double(result.uint_value)
                     : c.to == kQVExecValueKindInt   ? double(result.int_value)
                     : c.to == kQVExecValueKindFloat ? double(result.float_value)
                                                     : result.double_value;
        EXPECT_EQ(got, c.expected) << c.from << " " << c.value << " -> " << c.to;
    }
}

TEST_F(ConversionTest, InlineKindsAsText) {
    QVExecValue point = QVExecValueEmpty();
    point.point_value = QVPoint{-3, 4};
    point.kind = kQVExecValueKindPoint;
    QVExecValue rectangle = QVExecValueEmpty();
    // The members are x, y, width and height, while the text lists the edges: right is 10 + 30 =
    // 40 and bottom is 20 + 40 = 60.
    rectangle.rectangle_value = QVRectangle{10, 20, 30, 40};
    rectangle.kind = kQVExecValueKindRectangle;
    QVExecValue color = QVExecValueEmpty();
    // Channels have 16 bits and the text shows the high byte of each: 0xFFFF gives 255, 0x8000
    // gives 128, and 0x00FF gives 0 with no rounding up.
    color.color_value = QVColor{0xFFFF, 0x8000, 0x00FF};
    color.kind = kQVExecValueKindColor;
    QVExecValue character = QVExecValueEmpty();
    character.char_value = '\xE9';
    character.kind = kQVExecValueKindChar;
    QVExecValue flag = QVExecValueEmpty();
    flag.bool_value = true;
    flag.kind = kQVExecValueKindBool;
    QVExecValue third = QVExecValueEmpty();
    third.double_value = 1.0 / 3.0;
    third.kind = kQVExecValueKindDouble;
    QVExecValue none = QVExecValueEmpty();
    const struct {
        QVExecValue value;
        const char* text;
    } cases[] = {
        {point, "-3,4"}, {rectangle, "10,20,40,60"}, {color, "255,128,0"}, {character, "\u00E9"},
        {flag, "true"},  {third, "0.333333"},        {none, ""},
    };
    for (const auto& c : cases) {
        // A copy is converted because the conversion empties its source, as the check of the kind
        // below demands, and the table is const.
        QVExecValue value = c.value;
        Owned<QVStringRef> text;
        ASSERT_TRUE(context->ConvertExecValue(value, kQVExecValueKindStringRef, &text.out()));
        EXPECT_EQ(Utf8(text), c.text);
        EXPECT_EQ(value.kind, kQVExecValueKindNone);
    }
}

TEST_F(ConversionTest, Rectangles) {
    // The right edge 5 lies left of the left edge 10. The strict form turns the width into 1,
    // while the tolerant form keeps 5 - 10 = -5, which is read back through int16_t to regain its
    // sign. The height is 30 - 20 = 10 in both.
    Owned<QVStringRef> text(Text("10,20,5,30"));
    QVRectangle rectangle;
    ASSERT_TRUE(context->ConvertToRectangle(text, rectangle));
    EXPECT_EQ(rectangle.x, 10);
    EXPECT_EQ(rectangle.y, 20);
    EXPECT_EQ(rectangle.width, 1);
    EXPECT_EQ(rectangle.height, 10);
    bool converted = false;
    ASSERT_TRUE(context->TryToConvertToRectangle(text, converted, rectangle));
    EXPECT_TRUE(converted);
    EXPECT_EQ(int16_t(rectangle.width), -5);
    EXPECT_EQ(rectangle.height, 10);

    const char* bad[] = {"1,2,3", "1,2,3,4,5", "a,b,c,d", "1,2,3,99999", ""};
    for (const char* form : bad) {
        Owned<QVStringRef> wrong(Text(form));
        EXPECT_FALSE(context->ConvertToRectangle(wrong, rectangle)) << form;
        // The tolerant form returns true even for bad text; whether a rectangle was found is told
        // by converted alone.
        ASSERT_TRUE(context->TryToConvertToRectangle(wrong, converted, rectangle));
        EXPECT_FALSE(converted) << form;
    }
}

TEST_F(ConversionTest, PointsCharactersAndColors) {
    Owned<QVStringRef> point_text(Text(" -3, 4")), bad_point(Text("3"));
    QVPoint point;
    ASSERT_TRUE(context->ConvertToPoint(point_text, point));
    EXPECT_EQ(point.x, -3);
    EXPECT_EQ(point.y, 4);
    EXPECT_FALSE(context->ConvertToPoint(bad_point, point));

    Owned<QVStringRef> one(Text("x")), two(Text("xy")), omega;
    const char16_t unit = u'\u03A9';
    ASSERT_TRUE(QVStringCreateWithChars(&unit, 1, omega.out()));
    // Empty text converts to the null character, a character outside the native set to '?', and
    // two characters are refused. The starting 'q' is no expected result, so a first call that
    // writes nothing is noticed.
    char character = 'q';
    ASSERT_TRUE(context->ConvertToChar(one, character));
    EXPECT_EQ(character, 'x');
    ASSERT_TRUE(context->ConvertToChar(kQVEmptyString, character));
    EXPECT_EQ(character, '\0');
    ASSERT_TRUE(context->ConvertToChar(omega, character));
    EXPECT_EQ(character, '?');
    EXPECT_FALSE(context->ConvertToChar(two, character));

    // No display exists to parse colours yet.
    QVColor color;
    // Starts as true, so the false below must have been written by the call.
    bool converted = true;
    ASSERT_TRUE(context->TryToConvertToColor(one, converted, color));
    EXPECT_FALSE(converted);
}

TEST_F(ConversionTest, Arrays) {
    Owned<QVStringRef> text(Text("abc"));
    Owned<QVArrayRef> array;
    // The flag selects strict conversion. Without it, text that is no array becomes the shared
    // empty array; with it the same text fails, though empty text still passes. A set fails even
    // without the flag.
    ASSERT_TRUE(context->ConvertToArray(text, false, array.out()));
    EXPECT_EQ(array.get(), kQVEmptyArray);
    Owned<QVArrayRef> strict;
    EXPECT_FALSE(context->ConvertToArray(text, true, strict.out()));
    Owned<QVArrayRef> empty;
    ASSERT_TRUE(context->ConvertToArray(kQVEmptyString, true, empty.out()));
    EXPECT_EQ(empty.get(), kQVEmptyArray);
    Owned<QVSetRef> set;
    ASSERT_TRUE(QVSetCreateSingleton(3, set.out()));
    Owned<QVArrayRef> none;
    EXPECT_FALSE(context->ConvertToArray(set, false, none.out()));
}

TEST_F(ConversionTest, Names) {
    Owned<QVNumberRef> seven(Integer(7)), half(Real(2.5)), whole(Real(12.0));
    const struct {
        QVValueRef value;
        const char* name;
    } cases[] = {{seven, "7"}, {half, "2.5"}, {whole, "12"}, {kQVTrue, "true"}, {kQVNull, ""}};
    for (const auto& c : cases) {
        Owned<QVNameRef> name;
        ASSERT_TRUE(context->ConvertToName(c.value, name.out()));
        EXPECT_EQ(Utf8(QVNameGetString(name)), c.name);
    }
}

// The value is converted in place: an empty value becomes the double 0, numeric text its number,
// and an array stays as it is. A word and a point fail.
TEST_F(ConversionTest, NumberOrArray) {
    Owned<QVStringRef> number_text(Text("4.5")), word(Text("word"));
    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVArrayCreateMutable(array.out()));
    ASSERT_TRUE(QVArrayStoreValue(array, false, Name("k"), kQVOne));

    QVExecValue value = QVExecValueEmpty();
    ASSERT_TRUE(context->ConvertToNumberOrArray(value));
    EXPECT_EQ(value.kind, kQVExecValueKindDouble);
    EXPECT_EQ(value.double_value, 0);

    // Adopting takes over a reference without adding one, so one is retained for the value while
    // the Owned keeps its own.
    QVExecValueAdoptValueRef(value, QVValueRetain(number_text.get()));
    ASSERT_TRUE(context->ConvertToNumberOrArray(value));
    EXPECT_EQ(value.kind, kQVExecValueKindDouble);
    EXPECT_EQ(value.double_value, 4.5);

    QVExecValueAdoptValueRef(value, QVValueRetain(array.get()));
    ASSERT_TRUE(context->ConvertToNumberOrArray(value));
    EXPECT_EQ(value.kind, kQVExecValueKindArrayRef);
    QVExecValueRelease(value);

    QVExecValueAdoptValueRef(value, QVValueRetain(word.get()));
    EXPECT_FALSE(context->ConvertToNumberOrArray(value));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    QVExecValueRelease(value);

    context->SetStatus(kQVExecStatusNormal);
    value.point_value = QVPoint{1, 2};
    value.kind = kQVExecValueKindPoint;
    EXPECT_FALSE(context->ConvertToNumberOrArray(value));
}

// An entry gives a tag, its number, and a flag that hides the tag from enumeration parsing when it
// is 1. The number is the enumeration's value and, for sets, the bit position: "left" is 4 as an
// enumeration and 1 << 4 = 0x10 in a set.
const QVExecEnumEntry kStyleEntries[] = {
    {"plain", 0, 0}, {"bold", 1, 0}, {"italic", 2, 0}, {"secret", 3, 1}, {"left", 4, 0}};
// The 5 must be kept equal to the number of entries in kStyleEntries.
const QVExecEnumDescriptor kStyles = {"Test.Styles", 5, kStyleEntries};

QVExecValue TextValue(const char* text) {
    QVExecValue value;
    // Text returns a reference that the value takes over, so no retain is needed, unlike where an
    // Owned string is adopted.
    QVExecValueAdoptValueRef(value, Text(text));
    return value;
}

// Tags match by exact letter case, so "Italic" is skipped and "bold,Italic" gives just 1 << 1 =
// 0x2. Unknown tags, empty pieces and repeats do no harm, and the hidden tag counts here.
TEST_F(ConversionTest, SetsMatchTagsExactly) {
    const struct {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"bold,Italic", 0x2},   {"bold,italic", 0x6}, {"secret", 0x8}, {"", 0},
        {"nothing,plain", 0x1}, {"bold,,bold", 0x2},
    };
    for (const auto& c : cases) {
        QVExecValue value = TextValue(c.text);
        // Starts with bits set, so empty text has to store 0 and not merely leave the variable
        // alone.
        uint32_t bits = 0xFFFF;
        ASSERT_TRUE(context->ParseSetValue(kStyles, value, bits)) << c.text;
        EXPECT_EQ(bits, c.bits) << c.text;
    }
    QVExecValue formatted;
    // The tags come out in the order of the entries, and the hidden one is written too: 0x2 is
    // bold, 0x8 secret, 0x10 left.
    ASSERT_TRUE(QVExecFormatSetValue(kStyles, 0x2 | 0x8 | 0x10, formatted));
    EXPECT_EQ(formatted.kind, kQVExecValueKindStringRef);
    EXPECT_EQ(Utf8(formatted.stringref_value), "bold,secret,left");
    QVExecValueRelease(formatted);
}

TEST_F(ConversionTest, EnumerationsMatchCaselesslyAndSkipHiddenTags) {
    QVExecValue value = TextValue("LEFT");
    uint32_t result = 0;
    ASSERT_TRUE(context->ParseEnumValue(kStyles, value, result));
    EXPECT_EQ(result, 4u);

    // These numbers come back in the error entry below, which shows that it takes its position
    // from the context.
    context->SetLineAndColumn(3, 9);
    value = TextValue("secret");
    EXPECT_FALSE(context->ParseEnumValue(kStyles, value, result));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "855,3,9");

    QVExecValue formatted = QVExecValueEmpty();
    ASSERT_TRUE(QVExecFormatEnumValue(kStyles, 2, formatted));
    EXPECT_EQ(Utf8(formatted.stringref_value), "italic");
    QVExecValueRelease(formatted);
    // A number without an entry gives false and a value of kind none, so nothing needs releasing
    // afterwards.
    EXPECT_FALSE(QVExecFormatEnumValue(kStyles, 99, formatted));
    EXPECT_EQ(formatted.kind, kQVExecValueKindNone);
}

TEST_F(ConversionTest, ExecValueToValueRefHandsTheReferenceOver) {
    Owned<QVStringRef> text(Text("held"));
    // The retain made for the value raises the count by one. Converting must pass that same
    // reference on without another retain, so the count is still before + 1 and the one release of
    // handed restores it.
    uint32_t before = QVValueGetRetainCount(text);
    QVExecValue value;
    QVExecValueAdoptValueRef(value, QVValueRetain(text.get()));
    QVValueRef handed;
    ASSERT_TRUE(context->ExecValueToValueRef(value, handed));
    EXPECT_EQ(handed, text.get());
    EXPECT_EQ(QVValueGetRetainCount(text), before + 1);
    QVValueRelease(handed);
}

}  // namespace
