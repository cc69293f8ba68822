// Scanning integers and reals out of native text, the whole-text conversions and the helpers of
// native text, units and raw arrays.
#include "engine/script/number_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/script/number_lists.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/engine/script/script_fixture.h"

namespace {

// Table-driven tests run native text through the integer and real scanners, then through the
// whole-string, pair and quad conversions built for 16 and 32 bits. The scanners take the text
// pointer and length by reference and advance both, so a test reads what is left straight from its
// own variables. The conversions return success and write through output parameters, which count
// only on success. Later tests cover unit scaling, lowercasing, searching, line splitting, raw
// array resizing and name matching. Arrays from the line splitter and the resizer belong to the
// caller, who frees them.
class NumberScanTest : public FoundationTest {};

// A failing row's value and rest are mere fillers: the loop compares them only when success was
// both expected and reported.
struct ScanCase {
    const char* text;
    char delimiter;
    bool round, octal;
    bool ok;
    int32_t value;
    const char* rest;  // what is left after the scan
};

// Decimal and hexadecimal have different limits. Decimal stops at 2147483640 for either sign, so
// 2147483641 fails although it fits in int32_t, while hexadecimal may fill all 32 bits and
// 0xFFFFFFFF reads as -1. In octal "019" gives 1 * 8 + 9 = 17. Halves round away from zero: 2.5 to
// 3, -2.5 to -3. With a delimiter given, white space ends a number too, so "12 34" leaves "34".
TEST_F(NumberScanTest, ScanningIntegers) {
    const ScanCase cases[] = {
        {"0x1F", 0, false, false, true, 31, ""},
        {"0x", 0, false, false, false, 0, ""},
        {"010", 0, false, false, true, 10, ""},
        {"010", 0, false, true, true, 8, ""},
        {"019", 0, false, true, true, 17, ""},  // 8 and 9 count in octal too
        {"2147483640", 0, false, false, true, 2147483640, ""},
        {"2147483641", 0, false, false, false, 0, ""},
        {"-2147483640", 0, false, false, true, -2147483640, ""},
        {"0xFFFFFFFF", 0, false, false, true, -1, ""},
        {"0x7fffffff", 0, false, false, true, 2147483647, ""},
        // More than 32 bits of hexadecimal digits fail instead of wrapping.
        {"0x100000000", 0, false, false, false, 0, ""},
        {"0x000000001", 0, false, false, true, 1, ""},
        {"  +12  ", 0, false, false, true, 12, ""},
        {"+", 0, false, false, false, 0, ""},
        {"", 0, false, false, false, 0, ""},
        {"   ", 0, false, false, false, 0, ""},
        {"+-1", 0, false, false, false, 0, ""},
        {"1e3", 0, false, false, false, 0, ""},
        {"12abc", 0, false, false, false, 0, ""},
        // Rounding.
        {"1.5", 0, true, false, true, 2, ""},
        {"-1.5", 0, true, false, true, -2, ""},
        {"2.5", 0, true, false, true, 3, ""},
        {"-2.5", 0, true, false, true, -3, ""},
        {"1.49", 0, true, false, true, 1, ""},
        {"2.49", 0, true, false, true, 2, ""},
        {".5", 0, true, false, true, 1, ""},
        {".", 0, true, false, false, 0, ""},
        {"-.", 0, true, false, false, 0, ""},
        // Without rounding only zeros may follow the point.
        {"1.0", 0, false, false, true, 1, ""},
        {"12.000", 0, false, false, true, 12, ""},
        {"1.5", 0, false, false, false, 0, ""},
        {"1.", 0, false, false, true, 1, ""},
        // Delimiters end the number and are consumed.
        {"12,34", ',', false, false, true, 12, "34"},
        {" 12 , 34", ',', false, false, true, 12, "34"},
        {"12 34", ',', false, false, true, 12, "34"},
        {"1.5,2", ',', true, false, true, 2, "2"},
        {"1.5x", ',', true, false, false, 0, ""},
        {"12,", ',', false, false, true, 12, ""},
        {"12,34", 0, false, false, false, 0, ""},
    };
    for (const auto& c : cases) {
        const char* text = c.text;
        uint32_t length = uint32_t(std::strlen(c.text));
        // Starts as the opposite of the expected result, so a scan that returned without writing
        // it would fail the next check.
        bool ok = !c.ok;
        // Both text and length move past what was read: after "12,34" with a comma, text points at
        // "34" and length is 2.
        int32_t value = QVTextScanInteger(text, length, c.delimiter, c.round, c.octal, ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!c.ok || !ok) continue;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(std::string(text, length), c.rest) << c.text;
    }
}

TEST_F(NumberScanTest, WholeIntegersAgainstPythonInt) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/math/scan.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first bar splits the line, so the text may hold further bars. The left part is
        // the expected number, the right part the text to scan.
        size_t bar = line.find('|');
        // Read as 64 bits and then narrowed, so an expected 4294967295 becomes -1, the same wrap
        // that the scanner gives full-width hexadecimal.
        int32_t expected = int32_t(std::stoll(line.substr(0, bar)));
        std::string text = line.substr(bar + 1);
        const char* cursor = text.c_str();
        uint32_t length = uint32_t(text.size());
        bool ok;
        EXPECT_EQ(QVTextScanInteger(cursor, length, 0, false, false, ok), expected) << text;
        EXPECT_TRUE(ok) << text;
        // With no delimiter the scan has to use up the whole text, trailing white space included.
        EXPECT_EQ(length, 0u) << text;
        Owned<QVStringRef> string(Text(text.c_str()));
        int32_t whole;
        EXPECT_TRUE(QVStringToInt32(string, whole)) << text;
        EXPECT_EQ(whole, expected) << text;
        ++checked;
    }
    // Keeps the test from passing on an empty or cut-down data file, where the loop would check
    // little or nothing.
    EXPECT_GT(checked, 200);
}

// The conversions differ in strictness. The 16-bit ones round, so "12.5" gives 13, while the
// 32-bit ones and the scan refuse a fraction other than zeros. Only the scan accepts "12 abc",
// stopping at the space. "0xFFFFFFFF" is -1 to the signed conversions, which fits int16_t, yet it
// is out of range for uint16_t.
TEST_F(NumberScanTest, WholeTextConversions) {
    const struct {
        const char* text;
        bool int16, uint16, int32, uint32, scan;  // which succeed
        int32_t value;
    } cases[] = {
        {"12", true, true, true, true, true, 12},
        {"12.5", true, true, false, false, false, 13},
        {"12.000", true, true, true, true, true, 12},
        {"-5", true, false, true, false, true, -5},
        {"40000", false, true, true, true, true, 40000},
        {"70000", false, false, true, true, true, 70000},
        {"-32768", true, false, true, false, true, -32768},
        {"0xFFFFFFFF", true, false, true, true, true, -1},
        {"-0x1", true, false, true, false, true, -1},
        {"12 abc", false, false, false, false, true, 12},
        {"abc", false, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        Owned<QVStringRef> text(Text(c.text));
        int16_t i16 = 0;
        uint16_t u16 = 0;
        int32_t i32 = 0, scanned = 0;
        uint32_t u32 = 0;
        EXPECT_EQ(QVStringToInt16(text, i16), c.int16) << c.text;
        EXPECT_EQ(QVStringToUInt16(text, u16), c.uint16) << c.text;
        EXPECT_EQ(QVStringToInt32(text, i32), c.int32) << c.text;
        // The unsigned conversion is a method of the view, so this one reads the native characters
        // directly rather than the string object.
        QVNativeCharsView view{c.text, uint32_t(std::strlen(c.text))};
        EXPECT_EQ(view.ToUInt32(u32), c.uint32) << c.text;
        EXPECT_EQ(QVStringScanInteger(text, scanned), c.scan) << c.text;
        if (c.int16) {
            EXPECT_EQ(i16, c.value) << c.text;
        }
        if (c.uint16) {
            EXPECT_EQ(u16, c.value) << c.text;
        }
        if (c.int32) {
            EXPECT_EQ(i32, c.value) << c.text;
        }
        if (c.uint32) {
            // The table holds signed values; the cast turns the -1 expected for "0xFFFFFFFF" into
            // 4294967295.
            EXPECT_EQ(u32, uint32_t(c.value)) << c.text;
        }
        if (c.scan) {
            EXPECT_EQ(scanned, c.value) << c.text;
        }
    }
}

// A pair needs exactly one comma with a number on each side: a space does not separate the two,
// and a trailing comma fails. Fractions round as in the rounding scan, so "1.5,-2.5" gives 2 and
// -3.
TEST_F(NumberScanTest, PairsAndQuads) {
    const struct {
        const char* text;
        bool ok;
        int32_t x, y;
    } pairs[] = {
        {" 12 ,34", true, 12, 34},
        {"12,34,", false, 0, 0},
        {"12", false, 0, 0},
        {"1.5,-2.5", true, 2, -3},
        {"12 34", false, 0, 0},
        {"12,", false, 0, 0},
        // A coordinate out of the 16-bit range fails rather than keeping its low bits.
        {"70000,5", false, 0, 0},
    };
    for (const auto& c : pairs) {
        Owned<QVStringRef> text(Text(c.text));
        int16_t x = 0, y = 0;
        EXPECT_EQ(QVStringToInt16Pair(text, x, y), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(x, c.x) << c.text;
            EXPECT_EQ(y, c.y) << c.text;
        }
    }
    // The same 70000 that the 16-bit pair refuses is in range here, and -5.5 still rounds away
    // from zero to -6.
    Owned<QVStringRef> wide(Text("70000,-5.5"));
    int32_t x, y;
    ASSERT_TRUE(QVStringToInt32Pair(wide, x, y));
    EXPECT_EQ(x, 70000);
    EXPECT_EQ(y, -6);
    // A quad writes its outputs only when all four are read.
    Owned<QVStringRef> bad(Text("1,2,3,x"));
    // The text breaks only at its fourth number. Writing each output as it was read would leave 1
    // + 2 + 3 + 7 = 13 instead of the untouched 4 * 7 = 28.
    int16_t a = 7, b = 7, c = 7, d = 7;
    EXPECT_FALSE(QVStringToInt16Quad(bad, a, b, c, d));
    EXPECT_EQ(a + b + c + d, 28);
}

// A hexadecimal integer is accepted as a real, but a hexadecimal exponent such as "0x1p3" is not.
// A sign in the middle, as in "1-2", fails the scan rather than ending the number.
TEST_F(NumberScanTest, ScanningReals) {
    const struct {
        const char* text;
        char delimiter;
        bool ok;
        double value;
        const char* rest;
    } cases[] = {
        {"12", 0, true, 12, ""},    {"1.25", 0, true, 1.25, ""},
        {"1e3", 0, true, 1000, ""}, {" -2.5e-1 ,7", ',', true, -0.25, "7"},
        {"0x1F", 0, true, 31, ""},  {"0x1p3", 0, false, 0, ""},
        {"0x", 0, false, 0, ""},    {"1-2", 0, false, 0, ""},
        {"abc", 0, false, 0, ""},   {"", 0, false, 0, ""},
    };
    for (const auto& c : cases) {
        const char* text = c.text;
        uint32_t length = uint32_t(std::strlen(c.text));
        bool ok;
        double value = QVTextScanReal(text, length, c.delimiter, false, ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok || !c.ok) continue;
        // Exact comparison works because every expected value, such as 1.25 or -0.25, has an exact
        // binary form.
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(std::string(text, length), c.rest) << c.text;
    }
}

TEST_F(NumberScanTest, UnitsAndExtendedValues) {
    EXPECT_EQ(QVUInt16ToUnit(65535), 1.0);
    EXPECT_EQ(QVUInt16ToUnit(0), 0.0);
    EXPECT_EQ(QVUnitToUInt16(1.0), 65535);
    // Scaling truncates: 0.5 * 65535 is 32767.5 and gives 32767, not 32768.
    EXPECT_EQ(QVUnitToUInt16(0.5), 32767);
    const struct {
        uint8_t bytes[10];
        double value;
    } cases[] = {
        {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
        {{0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, -2},
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, INFINITY},
        {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, -INFINITY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVExtendedToDouble(c.bytes), c.value) << c.value;
}

TEST_F(NumberScanTest, NativeTextHelpers) {
    char lowered[8];
    // Only ASCII letters change; the byte 0xC9 must come through as it is. The buffer starts
    // uninitialized, so the check reads just the five bytes written.
    QVNativeCharsLowercase("AbC\xC9z", 5, lowered);
    EXPECT_EQ(std::string(lowered, 5), "abc\xC9z");

    QVNativeCharsView hay{"Hello World", 11};
    uint32_t at = 99;
    EXPECT_TRUE(hay.Find({"World", 5}, false, at));
    EXPECT_EQ(at, 6u);
    EXPECT_FALSE(hay.Find({"world", 5}, false, at));
    EXPECT_TRUE(hay.Find({"WORLD", 5}, true, at));
    EXPECT_EQ(at, 6u);
    // An empty needle counts as not found, rather than as a match at position 0.
    EXPECT_FALSE(hay.Find({"", 0}, true, at));
    QVNativeCharsView short_view{"ab", 2};
    // A needle longer than the text must be handled apart from the search: 2 - 3 in uint32_t wraps
    // to a huge number of start positions.
    EXPECT_FALSE(short_view.Find({"abc", 3}, false, at));

    const struct {
        const char* text;
        std::string lines;  // joined by "|"
    } splits[] = {
        {"a\nb", "a|b"}, {"a\n", "a"}, {"a\n\nb\n", "a||b"}, {"", ""}, {"\n", ""},
    };
    for (const auto& c : splits) {
        // SplitLines allocates this array and the caller frees it, once per row.
        QVNativeCharsView* lines;
        uint32_t count;
        QVNativeCharsView view{c.text, uint32_t(std::strlen(c.text))};
        ASSERT_TRUE(view.SplitLines(lines, count));
        std::string joined;
        for (uint32_t i = 0; i < count; ++i)
            joined += (i ? "|" : "") + std::string(lines[i].chars, lines[i].length);
        EXPECT_EQ(joined, c.lines) << c.text;
        // A newline ends a line and does not open an empty one after it. "a\n\nb\n" joins to
        // "a||b", two bars and so three lines. The empty text and "\n" both join to nothing, and
        // only the count tells them apart: 0 and 1.
        EXPECT_EQ(count, uint32_t(std::count(c.lines.begin(), c.lines.end(), '|') +
                                  (std::strlen(c.text) != 0 ? 1 : 0)))
            << c.text;
        QVMemoryDeallocate(lines);
    }
    const char16_t units[] = u"x\ny";
    QVUnicodeCharsView* wide;
    uint32_t count;
    QVUnicodeCharsView wide_view{units, 3};
    ASSERT_TRUE(wide_view.SplitLines(wide, count));
    // Has to stop the test on failure, since the next line reads the second element.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(wide[1].chars[0], u'y');
    QVMemoryDeallocate(wide);

    void* block = nullptr;
    // Captures the pointer by reference, so an ASSERT that returns early still frees the block at
    // its latest address. After the final resize the pointer is null.
    QVScopeExit free_block([&] { QVMemoryDeallocate(block); });
    ASSERT_TRUE(QVRawArrayResize(block, sizeof(int32_t), 4));
    static_cast<int32_t*>(block)[3] = 42;
    // Growing may move the block, so the pointer is cast afresh afterwards; the 42 in the last of
    // the four old elements has to survive.
    ASSERT_TRUE(QVRawArrayResize(block, sizeof(int32_t), 100));
    EXPECT_EQ(static_cast<int32_t*>(block)[3], 42);
    // A count of zero releases the block and sets the pointer to null.
    ASSERT_TRUE(QVRawArrayResize(block, sizeof(int32_t), 0));
    EXPECT_EQ(block, nullptr);
}

// A candidate matches as the bare name or as a type word followed by the name in quotes, ignoring
// case. The word must suit the kind: 41 goes with "stack", 60 with "field" and 56 with "eps". A
// shortened word or a missing closing quote fails, and an empty name does not match even an empty
// quoted one.
TEST_F(NumberScanTest, NamesMatchingObjectReferences) {
    const struct {
        const char* name;
        uint32_t kind;
        const char* candidate;
        bool matches;
    } cases[] = {
        {"Main", 41, "main", true},
        {"Main", 41, "stack \"MAIN\"", true},
        {"Main", 41, "Stack \"Main\"", true},
        {"Main", 60, "stack \"Main\"", false},
        {"Main", 60, "field \"Main\"", true},
        {"Main", 56, "eps \"Main\"", true},
        {"Main", 41, "stack \"Main", false},
        {"Main", 41, "st\"Main\"", false},
        {"", 41, "stack \"\"", false},
        {"Main", 41, "", false},
        {"Main", 99, "stack \"Main\"", false},
    };
    for (const auto& c : cases) {
        Owned<QVStringRef> name(Text(c.name));
        Owned<QVStringRef> candidate(Text(c.candidate));
        EXPECT_EQ(QVNameMatchesObjectReference(name, c.kind, candidate), c.matches)
            << c.name << " / " << c.candidate;
    }
}

}  // namespace
