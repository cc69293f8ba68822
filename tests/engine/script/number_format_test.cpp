// Numbers as text under a number format, and comma-separated integers.
#include "engine/script/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/number_lists.h"
#include "foundation/string.h"
#include "tests/engine/script/script_fixture.h"

namespace {

// Checks the text a number gets under a width, a decimal count and a forced decimal count, and the
// parsing of integers separated by commas. Fixed cases pin the texts; a sweep then holds the
// whole-number path and its buffer version against the general conversion, which serves as the
// reference. The class adds nothing to its base and gives the tests their suite name.
class NumberTextTest : public FoundationTest {};

TEST_F(NumberTextTest, NumberFormat) {
    const struct {
        double number;
        // In these cases width is the least length before trailing zeros are dropped, filled with
        // zeros in front; decimals is the most places shown and forced the places that stay. So
        // 2.5 with 6, 3, 1 goes from 02.500 to 02.5, and with 8, 6, 0 from 2.500000 to 2.5.
        int16_t width, decimals, forced;
        const char* text;
    } cases[] = {
        {2.5, 8, 6, 0, "2.5"},      {1.0 / 3.0, 8, 6, 0, "0.333333"},
        {3.0, 8, 6, 0, "3"},        {-2.5, 8, 6, 0, "-2.5"},
        {0.1, 8, 6, 0, "0.1"},      {2.5, 4, 2, 2, "2.50"},
        {2.5, 6, 3, 1, "02.5"},     {2.0, 6, 3, 1, "02.0"},
        {123.456, 0, 0, 0, "123"},  {-1e-16, 8, 6, 0, "0"},
        {-0.0000001, 8, 6, 0, "0"}, {-0.0000001, 8, 6, 2, "0.00"},
        {-2.3e-15, 8, 6, 0, "0"},   {1e20, 8, 6, 0, "100000000000000000000"},
        {INFINITY, 8, 6, 0, "inf"}, {-INFINITY, 8, 6, 0, "-inf"},
    };
    for (const auto& c : cases) {
        QVStringRef text;
        ASSERT_TRUE(QVNumberFormatAsString(c.number, c.width, c.decimals, c.forced, text));
        EXPECT_EQ(Native(text), c.text) << c.number;
        double cached;
        ASSERT_TRUE(QVStringGetNumericValue(text, cached));
        // The number itself, not what its text reads as.
        if (std::isfinite(c.number)) {
            // One third has the text 0.333333 yet carries the full double, and -1e-16 keeps its
            // value behind the text 0.
            EXPECT_EQ(cached, c.number);
        }
        QVValueRelease(text);
    }
}

// Whole numbers take a path of their own; it must print what the general conversion prints under
// every width, decimals and forced decimals.
TEST_F(NumberTextTest, WholeNumbersPrintAsTheGeneralConversion) {
    // Holds both zeros, the end of the exact integers at 2^53, values on both sides of 2^63 and
    // three numbers that are not whole.
    std::vector<double> numbers = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   7.0,
                                   -7.0,
                                   42.0,
                                   123456789.0,
                                   -2147483648.0,
                                   4294967296.0,
                                   9007199254740992.0,
                                   9007199254740994.0,
                                   -9007199254740993.0,
                                   9.1e18,
                                   -9.1e18,
                                   9.3e18,
                                   1e19,
                                   2.5,
                                   -0.5,
                                   -1e-16};
    // Visits the places where the digit count changes, such as 99, 100 and 101. The first round
    // also yields 0 and, negated, -0.0. From 1e16 on, a step of 1 rounds back to the power itself
    // and just repeats it.
    for (double p = 1; p < 1e18; p *= 10) {
        for (double d : {-1.0, 0.0, 1.0}) {
            numbers.push_back(p + d);
            numbers.push_back(-(p + d));
        }
    }
    std::vector<int16_t> widths = {-1, 30, 64, 300};
    for (int16_t w = 0; w <= 24; ++w)
        widths.push_back(w);
    // Serves for the forced count as well, so the sweep includes negative and very large counts
    // and forced counts above the decimals.
    std::vector<int16_t> decimals = {-1, 30, 300};
    for (int16_t d = 0; d <= 12; ++d)
        decimals.push_back(d);
    for (double number : numbers) {
        for (int16_t width : widths) {
            for (int16_t places : decimals) {
                for (int16_t forced : decimals) {
                    Owned<QVStringRef> fast, general;
                    ASSERT_TRUE(QVNumberFormatAsString(number, width, places, forced, fast.out()));
                    ASSERT_TRUE(QVNumberFormatAsStringInGeneral(number, width, places, forced,
                                                                general.out()));
                    ASSERT_EQ(Native(fast), Native(general))
                        << number << " " << width << " " << places << " " << forced;
                    // Written into a caller's buffer: the same text, or nothing for numbers
                    // that are not whole below 2^63 and for a buffer one character too short.
                    char chars[400];
                    int length = QVNumberFormatWholeIntoChars(number, width, places, forced, chars,
                                                              sizeof chars);
                    // The limit 9.2e18 is a little below 2^63, about 9.223e18, and agrees with it
                    // because no number in the list lies between the two. Negative zero counts as
                    // not whole here.
                    bool whole = number == std::trunc(number) && std::fabs(number) < 9.2e18 &&
                                 !(number == 0 && std::signbit(number));
                    ASSERT_EQ(length >= 0, whole)
                        << number << " " << width << " " << places << " " << forced;
                    if (length < 0) continue;
                    ASSERT_EQ(std::string(chars, size_t(length)), Native(general))
                        << number << " " << width << " " << places << " " << forced;
                    ASSERT_EQ(chars[length], '\0');
                    char exact[400];
                    // The size includes the terminator: the text 42 has length 2 and needs 3
                    // bytes, and with 2 the next call has to answer -1.
                    ASSERT_EQ(QVNumberFormatWholeIntoChars(number, width, places, forced, exact,
                                                           size_t(length) + 1),
                              length);
                    ASSERT_EQ(QVNumberFormatWholeIntoChars(number, width, places, forced, exact,
                                                           size_t(length)),
                              -1);
                }
            }
        }
    }
}

// The item count must match exactly, so four numbers are no pair. Spaces, a fraction and a
// hexadecimal number pass; an empty item fails, and so does 40000, which is above 32767.
TEST_F(NumberTextTest, CommaSeparatedIntegers) {
    const struct {
        const char* text;
        bool pair, quad;
    } cases[] = {
        {"1,2", true, false},    {" -3 , 4 ", true, false},   {"1,2,3,4", false, true},
        {"1,2,", false, false},  {",1,2", false, false},      {"1,,2", false, false},
        {"1.5,2", true, false},  {"40000,1", false, false},   {"", false, false},
        {"0x10,2", true, false}, {"1,2,3,4,5", false, false},
    };
    for (const auto& c : cases) {
        QVStringRef text = Text(c.text);
        int16_t a, b, d, e;
        EXPECT_EQ(QVStringToInt16Pair(text, a, b), c.pair) << c.text;
        EXPECT_EQ(QVStringToInt16Quad(text, a, b, d, e), c.quad) << c.text;
        QVValueRelease(text);
    }
    // The first two numbers are outside the 16-bit range and have to come through the 32-bit
    // version unchanged.
    Owned<QVStringRef> big(Text("40000,-70000,1,2"));
    int32_t w, x, y, z;
    ASSERT_TRUE(QVStringToInt32Quad(big, w, x, y, z));
    EXPECT_EQ(w, 40000);
    EXPECT_EQ(x, -70000);
    Owned<QVStringRef> one(Text(" 12 "));
    int32_t value;
    ASSERT_TRUE(QVStringToInt32(one, value));
    EXPECT_EQ(value, 12);
}

}  // namespace
