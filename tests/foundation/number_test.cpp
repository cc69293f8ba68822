/*
 * Tests number values, which are either 32-bit integers or reals: creation, fetching with rounding
 * and clamping, comparison, hashing, description and parsing. Small helpers build owned numbers
 * and strings, with the same text available in native or UTF-16 storage. The parsing tests feed
 * tables of cases to ExpectParsed, which checks the outcome, the kind of number and its value. The
 * last test replaces the hand-written expectations with a reference parse over strtoll and strtod
 * and compares results down to the bits.
 */
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation_fixture.h"

namespace {

using NumberTest = FoundationTest;

// Narrows unit by unit, so descriptions can be compared with C strings whatever their storage.
std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text.push_back(QVNativeCharFromUnicodeLossy(QVStringGetCharAtIndex(string, i)));
    return text;
}

// Goes through the generic value call and not a number function, so it also covers how numbers
// plug into the value core.
std::string Description(QVValueRef value) {
    if (Missing(value)) return {};
    Owned<QVStringRef> description;
    EXPECT_TRUE(QVValueCopyDescription(value, description.out()));
    return Text(description);
}

// The caller owns the result, as with the three helpers that follow.
QVNumberRef Integer(int32_t value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithInteger(value, number));
    return number;
}

QVNumberRef Real(double value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithReal(value, number));
    return number;
}

QVStringRef Native(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

// Widens char by char, which is right for the ASCII texts used here, so one table of cases can be
// run against UTF-16 storage too.
QVStringRef Unicode(const char* text) {
    std::u16string units(text, text + std::strlen(text));
    QVStringRef string = nullptr;
    Made(QVStringCreateUnicodeWithChars(units.data(), units.size(), string));
    return string;
}

// ---- Constants, creation and fetching -------------------------------------------------------

TEST_F(NumberTest, ConstantsAreIntegers) {
    struct Case {
        QVNumberRef constant;
        int32_t value;
    };
    for (const Case& c : {Case{kQVZero, 0}, Case{kQVOne, 1}, Case{kQVMinusOne, -1}}) {
        ASSERT_NE(c.constant, nullptr);
        EXPECT_TRUE(QVNumberIsInteger(c.constant));
        EXPECT_EQ(QVNumberFetchAsInteger(c.constant), c.value);
    }
}

TEST_F(NumberTest, UnsignedCreationSwitchesToRealAtTwoToThe31) {
    // 2147483647 is the last value that fits a signed 32-bit integer. One more is kept as a real,
    // which holds every uint32_t exactly, so UINT32_MAX comes back unchanged.
    Owned<QVNumberRef> below, at, top;
    ASSERT_TRUE(QVNumberCreateWithUnsignedInteger(2147483647u, below.out()));
    ASSERT_TRUE(QVNumberCreateWithUnsignedInteger(2147483648u, at.out()));
    ASSERT_TRUE(QVNumberCreateWithUnsignedInteger(UINT32_MAX, top.out()));
    EXPECT_TRUE(QVNumberIsInteger(below));
    EXPECT_EQ(QVNumberFetchAsInteger(below), INT32_MAX);
    EXPECT_TRUE(QVNumberIsReal(at));
    EXPECT_EQ(QVNumberFetchAsReal(at), 2147483648.0);
    EXPECT_EQ(QVNumberFetchAsUnsignedInteger(top), UINT32_MAX);
}

TEST_F(NumberTest, RealCreationStaysRealForIntegralValues) {
    // The kind is fixed by the creating call; a real is not turned into an integer because its
    // value happens to be whole.
    Owned<QVNumberRef> two(Real(2.0));
    EXPECT_TRUE(QVNumberIsReal(two));
    EXPECT_FALSE(QVNumberIsInteger(two));
}

TEST_F(NumberTest, FetchAsIntegerRoundsHalfAwayFromZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double real;
        int32_t expected;
    };
    // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, while 2.4999 stays at 2.
    // Values beyond the range, infinities included, stop at the nearest limit, and NaN gives 0.
    // 2147483647.4 lies just above the limit and still gives INT32_MAX.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-2.4999, -2},
        {0.0, 0},
        {-0.4, 0},
        {1e12, INT32_MAX},
        {-1e12, INT32_MIN},
        {2147483647.4, INT32_MAX},
        {-2147483648.4, INT32_MIN},
        {nan, 0},
        {INFINITY, INT32_MAX},
        {-INFINITY, INT32_MIN},
    };
    for (const Case& c : cases) {
        Owned<QVNumberRef> number(Real(c.real));
        EXPECT_EQ(QVNumberFetchAsInteger(number), c.expected) << c.real;
    }
    Owned<QVNumberRef> integer(Integer(-17));
    EXPECT_EQ(QVNumberFetchAsInteger(integer), -17);
}

TEST_F(NumberTest, FetchAsUnsignedInteger) {
    Owned<QVNumberRef> minus_one(Integer(-1)), seven(Integer(7));
    // A negative integer becomes 0 and does not wrap round to UINT32_MAX.
    EXPECT_EQ(QVNumberFetchAsUnsignedInteger(minus_one), 0u);
    EXPECT_EQ(QVNumberFetchAsUnsignedInteger(seven), 7u);
    struct Case {
        double real;
        uint32_t expected;
    };
    // The same rounding, followed by clamping to 0 and UINT32_MAX: 4294967294.6 rounds up to
    // exactly UINT32_MAX, and -0.3 rounds to 0.
    const Case cases[] = {
        {-0.3, 0u},
        {1.5, 2u},
        {1.4, 1u},
        {std::numeric_limits<double>::quiet_NaN(), 0u},
        {4294967294.6, UINT32_MAX},
        {1e20, UINT32_MAX},
        {-INFINITY, 0u},
    };
    for (const Case& c : cases) {
        Owned<QVNumberRef> number(Real(c.real));
        EXPECT_EQ(QVNumberFetchAsUnsignedInteger(number), c.expected) << c.real;
    }
}

TEST_F(NumberTest, FetchAsRealConvertsIntegers) {
    Owned<QVNumberRef> integer(Integer(-3)), real(Real(0.25));
    EXPECT_EQ(QVNumberFetchAsReal(integer), -3.0);
    EXPECT_EQ(QVNumberFetchAsReal(real), 0.25);
}

// Only pairs of numbers are read; anything else leaves both reals as they were.
TEST_F(NumberTest, TryFetchBothAsRealsReadsNumbersOnly) {
    Owned<QVNumberRef> integer(Integer(-3)), real(Real(0.25));
    Owned<QVStringRef> text(Native("2"));
    struct Row {
        const char* name;
        QVValueRef value;
        bool read;
        double real;
    };
    // Rows that cannot be read expect 7.0, the value both outputs are preset to. The boolean row
    // shows that a truth value does not count as a number.
    const Row rows[] = {
        {"integer", integer.get(), true, -3.0}, {"real", real.get(), true, 0.25},
        {"string", text.get(), false, 7.0},     {"boolean", kQVTrue, false, 7.0},
        {"null value", kQVNull, false, 7.0},    {"no value", nullptr, false, 7.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Presets that differ from both real values, so an output that was written can be told
        // from one that was left alone.
        double first = 7.0, second = 7.0;
        EXPECT_EQ(QVNumberTryFetchBothAsReals(row.value, real, first, second), row.read);
        EXPECT_EQ(first, row.real);
        EXPECT_EQ(second, row.read ? 0.25 : 7.0);
        first = second = 7.0;
        // Now the doubtful value comes second. The first one is a good integer, and it still must
        // not be stored when its partner fails.
        EXPECT_EQ(QVNumberTryFetchBothAsReals(integer, row.value, first, second), row.read);
        EXPECT_EQ(first, row.read ? -3.0 : 7.0);
        EXPECT_EQ(second, row.real);
    }
}

TEST_F(NumberTest, StrictFetchAsIndex) {
    struct Case {
        double real;
        bool accepted;
        uint32_t index;
    };
    // Accepts whole values in the signed 32-bit range and returns their bits as unsigned, so -1
    // gives 0xFFFFFFFF. That is why 2147483648.0 is refused although it would fit a uint32_t.
    // Nothing is rounded: 3.5 fails.
    const Case cases[] = {
        {3.0, true, 3u},
        {3.5, false, 0},
        {4294967296.0, false, 0},
        {2147483648.0, false, 0},
        {-1.0, true, 0xFFFFFFFFu},
        {-2147483648.0, true, 0x80000000u},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {INFINITY, false, 0},
    };
    for (const Case& c : cases) {
        Owned<QVNumberRef> number(Real(c.real));
        // Preset so that a refusal can be seen to leave the output untouched.
        uint32_t index = 12345;
        EXPECT_EQ(QVNumberStrictFetchAsIndex(number, index), c.accepted) << c.real;
        EXPECT_EQ(index, c.accepted ? c.index : 12345u) << c.real;
    }
    // An integer follows the same rule: -2 gives 0xFFFFFFFE.
    Owned<QVNumberRef> negative(Integer(-2));
    uint32_t index = 0;
    ASSERT_TRUE(QVNumberStrictFetchAsIndex(negative, index));
    EXPECT_EQ(index, 0xFFFFFFFEu);
}

// ---- Comparison, equality and hashing -------------------------------------------------------

TEST_F(NumberTest, CompareTo) {
    Owned<QVNumberRef> max(Integer(INT32_MAX)), minus_one(Integer(-1)), min(Integer(INT32_MIN));
    // Comparing by 32-bit subtraction would go wrong here: INT32_MAX minus -1 wraps to a negative
    // number, and INT32_MIN minus INT32_MAX wraps to 1.
    EXPECT_GT(QVNumberCompareTo(max, minus_one), 0);
    EXPECT_LT(QVNumberCompareTo(min, max), 0);
    EXPECT_EQ(QVNumberCompareTo(max, max), 0);

    Owned<QVNumberRef> half(Real(0.5)), one(Integer(1)), one_real(Real(1.0));
    // An integer and a real are compared by value, so 1 and 1.0 tie.
    EXPECT_EQ(QVNumberCompareTo(half, one), -1);
    EXPECT_EQ(QVNumberCompareTo(one, half), 1);
    EXPECT_EQ(QVNumberCompareTo(one, one_real), 0);
}

TEST_F(NumberTest, IntegerAndRealWithTheSameValueAreEqualAndHashAlike) {
    Owned<QVNumberRef> one(Integer(1)), one_real(Real(1.0)), minus(Integer(-5)),
        minus_real(Real(-5.0));
    EXPECT_TRUE(QVValueIsEqualTo(one, one_real));
    // Pins the hash of 1 to a fixed number, so a change to the hash function shows up here. The
    // real must give the same, because equal values need equal hashes.
    EXPECT_EQ(QVValueHash(one), 2654435761u);
    EXPECT_EQ(QVValueHash(one_real), 2654435761u);
    EXPECT_TRUE(QVValueIsEqualTo(minus, minus_real));
    EXPECT_EQ(QVValueHash(minus), QVValueHash(minus_real));
}

// A NaN equals another NaN and no other number, so equality stays transitive; all NaNs hash
// alike.
TEST_F(NumberTest, NaNEqualsOnlyNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second NaN has its sign flipped and so differs from the first in its bits; equality and
    // hashing must not depend on them.
    Owned<QVNumberRef> a(Real(nan)), b(Real(-nan)), five(Integer(5)), five_real(Real(5.0)),
        infinity(Real(INFINITY));
    EXPECT_TRUE(QVValueIsEqualTo(a, b));
    EXPECT_EQ(QVValueHash(a), QVValueHash(b));
    EXPECT_FALSE(QVValueIsEqualTo(a, five));
    EXPECT_FALSE(QVValueIsEqualTo(five_real, a));
    // A plain pair of less-than and greater-than tests would both be false for a NaN and end in a
    // tie, which would contradict the inequality above.
    EXPECT_NE(QVNumberCompareTo(a, five), 0);
    // NaN sorts after every other number, consistently from both sides.
    EXPECT_GT(QVNumberCompareTo(a, infinity), 0);
    EXPECT_LT(QVNumberCompareTo(infinity, a), 0);
    EXPECT_EQ(QVNumberCompareTo(a, b), 0);
}

TEST_F(NumberTest, NumbersAreCopiedBySharing) {
    Owned<QVNumberRef> number(Integer(9));
    Owned<QVValueRef> copy;
    ASSERT_TRUE(QVValueCopy(number, copy.out()));
    // The copy is the same object with one more reference, not a new number.
    EXPECT_EQ(copy.get(), static_cast<QVValueRef>(number.get()));
    EXPECT_EQ(QVValueGetTypeInfo(number), kQVNumberTypeInfo);
}

// ---- Description ----------------------------------------------------------------------------

TEST_F(NumberTest, DescriptionMatchesTheCFormats) {
    // Covers both zeros, values around the last of the six printed decimals, the longest finite
    // number, the infinities and NaN. The sign of -0.0 is printed too.
    const double reals[] = {1.5,
                            0.0,
                            -0.0,
                            1e300,
                            -1234.5678901,
                            0.0000004,
                            0.0000005,
                            1e-7,
                            2.5e-6,
                            DBL_MAX,
                            INFINITY,
                            -INFINITY,
                            std::numeric_limits<double>::quiet_NaN()};
    for (double real : reals) {
        // DBL_MAX has 309 digits before the point; with the point, six decimals and the terminator
        // that makes 317 characters.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%lf", real);
        Owned<QVNumberRef> number(Real(real));
        EXPECT_EQ(Description(number), expected) << real;
    }
    for (int32_t integer : {0, 42, -7, INT32_MIN, INT32_MAX}) {
        // Integers are described without a decimal part, unlike reals of the same value.
        Owned<QVNumberRef> number(Integer(integer));
        EXPECT_EQ(Description(number), std::to_string(integer));
    }
}

// ---- Parsing --------------------------------------------------------------------------------

enum class Expect { kFails, kInteger, kReal };

// The value is a double for both kinds, since each int32_t fits one exactly. It is not read when
// the text is expected to fail.
struct ParseCase {
    const char* text;
    Expect expect;
    double value;
};

// Checks the outcome first: an ASSERT returns from this helper before the number is read, so a
// failed parse is not fetched from.
void ExpectParsed(bool parsed, QVNumberRef number, const ParseCase& c) {
    switch (c.expect) {
        case Expect::kFails:
            EXPECT_FALSE(parsed) << '"' << c.text << '"';
            // Text that is no number is an ordinary answer, so false must come without a pending
            // error.
            EXPECT_FALSE(QVErrorIsPending()) << c.text;
            return;
        case Expect::kInteger:
            ASSERT_TRUE(parsed) << '"' << c.text << '"';
            EXPECT_TRUE(QVNumberIsInteger(number)) << c.text;
            EXPECT_EQ(QVNumberFetchAsReal(number), c.value) << c.text;
            return;
        case Expect::kReal:
            ASSERT_TRUE(parsed) << '"' << c.text << '"';
            EXPECT_TRUE(QVNumberIsReal(number)) << c.text;
            // NaN compares unequal to itself and so needs a test of its own.
            if (std::isnan(c.value))
                EXPECT_TRUE(std::isnan(QVNumberFetchAsReal(number))) << c.text;
            else
                EXPECT_EQ(QVNumberFetchAsReal(number), c.value) << c.text;
            return;
    }
}

TEST_F(NumberTest, ParseWholeText) {
    // The rules the table fixes: "0x" counts as hexadecimal only at the very start, and such text
    // must be a 32-bit integer or fail. Other text is an integer if it fits, else a real, so
    // "2147483648" changes kind. White space may lead but not trail. An empty text is 0, while
    // blanks alone fail. Reals that overflow or underflow, such as "1e309" and "1e-400", fail.
    const ParseCase cases[] = {
        {"12", Expect::kInteger, 12},
        {"0x1F", Expect::kInteger, 31},
        {"0X1f", Expect::kInteger, 31},
        {"0x10", Expect::kInteger, 16},
        {"0x7FFFFFFF", Expect::kInteger, 2147483647},
        {"0x80000000", Expect::kFails, 0},  // hexadecimal never falls back to a real
        {"0x1p3", Expect::kFails, 0},
        {"0xg", Expect::kFails, 0},
        {"0x", Expect::kFails, 0},
        {"1e3", Expect::kReal, 1000},
        {"2.5", Expect::kReal, 2.5},
        {"2147483647", Expect::kInteger, 2147483647},
        {"2147483648", Expect::kReal, 2147483648.0},
        {"-2147483648", Expect::kInteger, -2147483648.0},
        {"-2147483649", Expect::kReal, -2147483649.0},
        {"99999999999999999999", Expect::kReal, 1e20},
        {" 42", Expect::kInteger, 42},
        {"\t\n 42", Expect::kInteger, 42},
        {"42 ", Expect::kFails, 0},
        {"", Expect::kInteger, 0},
        {"   ", Expect::kFails, 0},
        {"+5", Expect::kInteger, 5},
        {"--5", Expect::kFails, 0},
        {"+-5", Expect::kFails, 0},
        {"-0", Expect::kInteger, 0},
        {"-0.0", Expect::kReal, -0.0},
        {"1.", Expect::kReal, 1},
        {".5", Expect::kReal, 0.5},
        {".", Expect::kFails, 0},
        {"1e309", Expect::kFails, 0},
        {"1e-400", Expect::kFails, 0},
        {"1,5", Expect::kFails, 0},
        {"12abc", Expect::kFails, 0},
        {"abc", Expect::kFails, 0},
        {"inf", Expect::kReal, INFINITY},
        {"-Infinity", Expect::kReal, -INFINITY},
        {"nan", Expect::kReal, NAN},
        {" 0x1p3", Expect::kReal, 8},  // not at the start, so a real in hexadecimal notation
        {"-0x10", Expect::kReal, -16},
    };
    for (const ParseCase& c : cases) {
        Owned<QVStringRef> native(Native(c.text));
        Owned<QVNumberRef> number;
        bool parsed = QVNumberParse(native, number.out());
        ExpectParsed(parsed, number, c);
        // The same text in the other storage must give the same outcome.
        Owned<QVStringRef> unicode(Unicode(c.text));
        Owned<QVNumberRef> from_unicode;
        bool unicode_parsed = QVNumberParse(unicode, from_unicode.out());
        ExpectParsed(unicode_parsed, from_unicode, c);
    }
}

TEST_F(NumberTest, ParseIntegerOnly) {
    // Here nothing falls back to a real: "2147483648" fails where the general parse accepts it,
    // and the hexadecimal prefix is refused as well.
    const ParseCase cases[] = {
        {"12", Expect::kInteger, 12},      {"-7", Expect::kInteger, -7},
        {" 3", Expect::kInteger, 3},       {"0x10", Expect::kFails, 0},
        {"1.5", Expect::kFails, 0},        {"1e3", Expect::kFails, 0},
        {"2147483648", Expect::kFails, 0}, {"-2147483648", Expect::kInteger, -2147483648.0},
    };
    for (const ParseCase& c : cases) {
        Owned<QVStringRef> string(Native(c.text));
        Owned<QVNumberRef> number;
        bool parsed = QVNumberParseInteger(string, number.out());
        ExpectParsed(parsed, number, c);
    }
}

TEST_F(NumberTest, ParsePartialTakesTheLongestNumber) {
    struct Case {
        const char* text;
        uint32_t offset;
        Expect expect;
        double value;
        uint32_t count;
    };
    // The count runs from the offset and includes leading blanks, so "  7;" uses 3. In "3e" the
    // exponent has no digits, so the number ends after "3". "1e999x" fails for its range and is
    // not cut back to "1". "0xz" likewise does not yield the 0 in front.
    const Case cases[] = {
        {"12abc", 0, Expect::kInteger, 12, 2},      {"abc", 0, Expect::kFails, 0, 0},
        {"abc42;", 3, Expect::kInteger, 42, 2},     {"  7;", 0, Expect::kInteger, 7, 3},
        {"12.5x", 0, Expect::kReal, 12.5, 4},       {"1e3 ", 0, Expect::kReal, 1000, 3},
        {"3e", 0, Expect::kInteger, 3, 1},          {"0x1Fz", 0, Expect::kInteger, 31, 4},
        {"0xz", 0, Expect::kFails, 0, 0},           {"1e999x", 0, Expect::kFails, 0, 0},
        {"5000000000 ", 0, Expect::kReal, 5e9, 10}, {"12", 7, Expect::kFails, 0, 0},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Native(c.text));
        Owned<QVNumberRef> number;
        // A preset no case can produce, which shows that a failed parse leaves the count alone.
        uint32_t count = 999;
        bool parsed = QVNumberParseOffsetPartial(string, c.offset, count, number.out());
        ExpectParsed(parsed, number, ParseCase{c.text, c.expect, c.value});
        EXPECT_EQ(count, c.expect == Expect::kFails ? 999u : c.count) << c.text;
    }
}

// A range is parsed alone, whatever the storage of the string: the digits after it are not
// read.
TEST_F(NumberTest, ParseOffsetReadsOnlyItsRange) {
    struct Case {
        uint32_t offset;
        uint32_t length;
        Expect expect;
        double value;
    };
    // Offset and length are clamped to the text: 1 with 5 leaves "23", and 10 with 4 leaves an
    // empty range, which parses as 0 like an empty text. The partial parse differs, failing for an
    // offset past the end.
    const Case cases[] = {
        {0, 2, Expect::kInteger, 12},
        {1, 5, Expect::kInteger, 23},
        {2, 1, Expect::kInteger, 3},
        {10, 4, Expect::kInteger, 0},  // clamped to the empty end of the text
        {0, UINT32_MAX, Expect::kInteger, 123},
    };
    for (const Case& c : cases) {
        for (bool unicode : {false, true}) {
            Owned<QVStringRef> string(unicode ? Unicode("123") : Native("123"));
            Owned<QVNumberRef> number;
            bool parsed = QVNumberParseOffset(string, c.offset, c.length, number.out());
            ExpectParsed(parsed, number, ParseCase{"123", c.expect, c.value});
        }
    }
    // A mutable string, whether it holds its text or shares it, is read the same way.
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateMutable(0, text.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(text, "-45.5", 5));
    Owned<QVStringRef> frozen;
    ASSERT_TRUE(QVStringCopy(text, frozen.out()));  // the mutable one now shares its text
    Owned<QVNumberRef> from_mutable;
    // Skips the minus sign and stops before the point, so only "45" of "-45.5" is read and the
    // result is positive.
    ASSERT_TRUE(QVNumberParseOffset(text, 1, 2, from_mutable.out()));
    EXPECT_EQ(QVNumberFetchAsInteger(from_mutable), 45);
    Owned<QVNumberRef> whole;
    // The whole text is still there after the partial range was read.
    ASSERT_TRUE(QVNumberParse(text, whole.out()));
    EXPECT_EQ(QVNumberFetchAsReal(whole), -45.5);

    Owned<QVStringRef> real(Native("2.5e10"));
    Owned<QVNumberRef> number;
    // The first three characters are "2.5". Reading on into "e10" would give 2.5e10 instead.
    ASSERT_TRUE(QVNumberParseOffset(real, 0, 3, number.out()));
    EXPECT_EQ(QVNumberFetchAsReal(number), 2.5);
    QVNumberRef none = nullptr;
    EXPECT_FALSE(QVNumberParseOffset(real, 0, 4, none));  // "2.5e" is not a whole number
}

TEST_F(NumberTest, ParseUnicodeChars) {
    Owned<QVNumberRef> number;
    ASSERT_TRUE(QVNumberParseUnicodeChars(u"3.25", 4, number.out()));
    EXPECT_EQ(QVNumberFetchAsReal(number), 3.25);
    // A character without a native form reads as "?", which is no part of a number.
    QVNumberRef none = nullptr;
    // The escape takes exactly four hex digits, so this is U+4E00 followed by the digit 5, two
    // units in all.
    EXPECT_FALSE(QVNumberParseUnicodeChars(u"\u4E005", 2, none));
    EXPECT_FALSE(QVNumberParseUnicodeChars(u"5\u2007", 2, none));
    Owned<QVNumberRef> empty;
    ASSERT_TRUE(QVNumberParseUnicodeChars(u"", 0, empty.out()));
    EXPECT_EQ(QVNumberFetchAsInteger(empty), 0);
    // A hundred blanks before the digits: the length of the leading white space must not matter,
    // even when the whole text is long.
    std::u16string long_text(100, u' ');
    long_text += u"-17";
    Owned<QVNumberRef> padded;
    ASSERT_TRUE(QVNumberParseUnicodeChars(long_text.data(), long_text.size(), padded.out()));
    EXPECT_EQ(QVNumberFetchAsInteger(padded), -17);
}

// The whole-text parse computed the reference way, over the C library in the C locale: a
// 32-bit integer by strtoll with the range rule applied, else strtod with no range error.
struct Reference {
    bool parsed;
    bool integer;
    double value;
};

Reference ReferenceParse(const char* text) {
    size_t n = std::strlen(text);
    // Needs at least one character after the prefix, so a bare "0x" is treated as decimal text,
    // where both conversions stop at the "x" and fail.
    bool hex = n >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // Conversion starts after the prefix, and strtoll accepts white space and a sign there. So
    // "0x-5" comes out as the integer -5 and "0x 12" as 18.
    const char* digits = hex ? text + 2 : text;
    // The library sets errno on a range error but does not clear it on success, so it has to be
    // zeroed before each conversion.
    errno = 0;
    char* end;
    long long integer = std::strtoll(digits, &end, hex ? 16 : 10);
    // Conversion must end at the end of the text. For "" nothing is converted and the end is
    // already there, which gives the integer 0; for " " the end pointer stays at the start, so the
    // test fails.
    if (errno == 0 && end == text + n && integer >= INT32_MIN && integer <= INT32_MAX)
        return Reference{true, true, double(integer)};
    // Keeps hexadecimal text away from strtod, so "0xffffffff" fails for being above INT32_MAX
    // instead of becoming a real.
    if (hex) return Reference{false, false, 0};
    errno = 0;
    double real = std::strtod(text, &end);
    if (errno == ERANGE || end != text + n) return Reference{false, false, 0};
    return Reference{true, false, real};
}

// Gives a readable form for failure messages and lets NaN results be compared as text.
std::string Formatted(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

TEST_F(NumberTest, ParsingAgreesWithTheCLibrary) {
    // Among the inputs are numbers that are hard to round: 9007199254740993 is 2 to the 53rd plus
    // 1 and lies halfway between two doubles. Others sit at the edges of the double range. "0012"
    // checks that a leading zero does not mean octal.
    const char* const inputs[] = {
        "1e309",
        "-0",
        "0x10",
        "  12",
        "1.",
        ".5",
        "-.5e-3",
        "+.5e+2",
        "0.1",
        "1e22",
        "1e23",
        "9007199254740993",
        "123456789012345678901234567890",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "2.2250738585072014e-308",
        "1e-310",
        "4.9e-324",
        "2e-324",
        "0.000000000000000000000000000001",
        "-0.0",
        "1e",
        "1e+",
        "1e-",
        "-",
        "+",
        "",
        " ",
        "inf",
        "-inf",
        "INF",
        "infinity",
        "infinit",
        "nan",
        "-nan",
        "nan(1)",
        "nan(",
        "0x1p3",
        " 0x1p3",
        " 0x1P-2",
        " 0x.8p1",
        "-0x10",
        " 0x",
        "0x.8p1",
        "\t\n12",
        "12\n",
        "0012",
        "-2147483648",
        "2147483648",
        "4294967296",
        "0xffffffff",
        "0x-5",
        "0x 12",
        "1_000",
        "1.5.5",
        "3e-5",
        "6.02214076e23",
    };
    for (const char* text : inputs) {
        Reference expected = ReferenceParse(text);
        Owned<QVStringRef> string(Native(text));
        Owned<QVNumberRef> number;
        bool parsed = QVNumberParse(string, number.out());
        // Stops the test at the first disagreement, since number is only meaningful when both
        // sides parsed.
        ASSERT_EQ(parsed, expected.parsed) << '"' << text << '"';
        if (!parsed) continue;
        EXPECT_EQ(QVNumberIsInteger(number), expected.integer) << text;
        double value = QVNumberFetchAsReal(number);
        EXPECT_EQ(Formatted(value), Formatted(expected.value)) << text;
        // NaNs are left out because their sign and payload bits are not part of the comparison.
        if (!std::isnan(value)) {
            // Comparing bytes catches what == lets through, above all -0.0 against 0.0.
            EXPECT_EQ(std::memcmp(&value, &expected.value, sizeof value), 0) << text;
            // An integer prints without decimals, so only reals are held against "%lf".
            if (!expected.integer) {
                char described[400];
                std::snprintf(described, sizeof described, "%lf", expected.value);
                EXPECT_EQ(Description(number), described) << text;
            }
        }
    }
}

}  // namespace
