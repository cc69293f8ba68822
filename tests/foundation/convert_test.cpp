/*
 * Checks number parsing and formatting, Base64, gzip and URL encoding through tables of cases,
 * round trips and fixture files. Small helpers turn a std::string or std::u16string into a library
 * string or data object and back, so that the tests compare plain standard values; the tests hold
 * each created object in an Owned. The filter helpers are built on these, and a round trip such as
 * Unbase64(Base64(x)) passes through both layers. The three test names alias one fixture class,
 * which puts the tests that write files in a suite of their own that can be selected by name.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "foundation/convert.h"
#include "foundation_fixture.h"

namespace {

using ConvertTest = FoundationTest;
using FilterTest = FoundationTest;
using FilterToolOutputTest = FoundationTest;

// The size is passed along with the pointer, so a zero byte inside the text becomes part of the
// string instead of ending it; the tests of embedded zeros depend on this.
QVStringRef Native(const std::string& text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithNativeChars(text.data(), text.size(), string));
    return string;
}

// Takes UTF-16 units, which lets a test build text such as U+4E00 that has no native form.
QVStringRef Unicode(const std::u16string& text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateUnicodeWithChars(text.data(), text.size(), string));
    return string;
}

QVDataRef Data(const std::string& bytes) {
    QVDataRef data = nullptr;
    Made(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    return data;
}

// The length comes from the data object and not from a terminator, so binary results with zero
// bytes compare in full.
std::string Bytes(QVDataRef data) {
    if (Missing(data)) return {};
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

// The buffer gets its full size first, because the copy writes straight into it. Meant for text
// that has a native form; Units serves the rest.
std::string NativeText(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, QVRange{0, uint32_t(text.size())}, text.data());
    return text;
}

// Compares by UTF-16 unit, so the expected text can be written as a u"" literal whichever way the
// string is stored.
std::u16string Units(QVStringRef string) {
    if (Missing(string)) return {};
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, uint32_t(units.size())}, units.data());
    return units;
}

// Binary mode keeps line ends and zero bytes as they are on disk. A missing file records a failure
// but does not stop the caller, which goes on with an empty string.
std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/filters/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Bytes that follow a fixed pattern, for inputs larger than the fixtures.
std::string Patterned(size_t count, uint32_t seed, bool compressible) {
    // The same count, seed and flag give the same bytes on each run, so a failure can be repeated.
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        // A linear congruential step; the unsigned product wraps modulo 2^32, which is well
        // defined.
        seed = seed * 1103515245u + 12345u;
        // Bits from 16 up are used because the low bits of such a generator repeat after short
        // periods. The compressible form picks one of eight letters, about three bits of
        // information per byte, so deflate can shrink it; the other form uses eight bits and
        // hardly shrinks.
        bytes[i] = compressible ? char("abcdefgh"[(seed >> 16) & 7]) : char(seed >> 16);
    }
    return bytes;
}

// ---- Numbers --------------------------------------------------------------------------------

TEST_F(ConvertTest, StringToLongInteger) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Decimal text must fit the signed 32-bit range, while hexadecimal text may fill all 32 bits
    // and is taken as a bit pattern: 0xFFFFFFFF gives -1. A fraction passes if it is empty or
    // zeros, so "12.000" is 12 and "12.5" fails, and a digit must stand before the point. A
    // leading zero does not mean octal here: "010" is 10.
    const Case cases[] = {
        {" 42 ", true, 42},
        {"-0x10", true, -16},
        {"0x1f", true, 31},
        {"0XaB", true, 171},
        {"0xFFFFFFFF", true, -1},
        {"0x80000000", true, INT32_MIN},
        {"\t7\n", true, 7},
        {"12.000", true, 12},
        {"12.", true, 12},
        {"1.0 ", true, 1},
        {"010", true, 10},
        {"+5", true, 5},
        {"2147483640", true, 2147483640},
        // The whole signed 32-bit range is accepted, and nothing past it.
        {"2147483641", true, 2147483641},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999", false, 0},
        {"0x100000000", false, 0},
        {"12abc", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"- 5", false, 0},
        {"-  ", false, 0},
        {"1 2", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"12.5", false, 0},
        {"12.0 3", false, 0},
        {"1.0x", false, 0},
        {".", false, 0},
        {".0", false, 0},
        {"0x", false, 0},
        {"0x ", false, 0},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Native(c.text));
        // No row expects 12345, so a conversion that reports success without storing a value is
        // caught.
        int32_t value = 12345;
        EXPECT_EQ(QVTypeConvertStringToLongInteger(string, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // The explicit size of 2 keeps the zero byte. The conversion has to refuse it as a stray
    // character, not stop there and return 1.
    Owned<QVStringRef> nul(Native(std::string("1\0", 2)));
    int32_t ignored;
    EXPECT_FALSE(QVTypeConvertStringToLongInteger(nul, ignored));
    // Text stored as UTF-16 converts through its native form; text with no native form fails.
    Owned<QVStringRef> wide(Unicode(u" -17 ")), foreign(Unicode(u"4\u4e00"));
    int32_t value = 0;
    ASSERT_TRUE(QVTypeConvertStringToLongInteger(wide, value));
    EXPECT_EQ(value, -17);
    EXPECT_FALSE(QVTypeConvertStringToLongInteger(foreign, value));
}

TEST_F(ConvertTest, IntegerGrammarReportsTheRest) {
    int32_t value = 0;
    uint32_t rest = 0;
    const char text[] = "  12  abc";
    // The number ends at offset 4, and the two spaces after it are skipped as well, so the rest
    // starts at offset 6, on the "a". Text left over is not an error at this level, unlike in the
    // string conversion.
    ASSERT_TRUE(QVTextParseInteger(text, 9, false, value, rest));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(rest, 6u);
    // The length bounds the text: the digits past it are never read.
    ASSERT_TRUE(QVTextParseInteger("123456", 3, false, value, rest));
    EXPECT_EQ(value, 123);
    // With the octal flag set, a leading zero selects base 8: 017 is 8 + 7 = 15.
    ASSERT_TRUE(QVTextParseInteger("017", 3, true, value, rest));
    EXPECT_EQ(value, 15);
    // A lone zero is a complete number even though it is also the octal prefix.
    ASSERT_TRUE(QVTextParseInteger("0", 1, true, value, rest));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(QVTextParseInteger("-0377", 5, true, value, rest));
    EXPECT_EQ(value, -255);
    // This is 2 * 8^10 = 2^31, one past INT32_MAX. Octal text is held to the signed range and is
    // not taken as a bit pattern the way hexadecimal is.
    EXPECT_FALSE(QVTextParseInteger("020000000000", 12, true, value, rest));
    ASSERT_TRUE(QVTextParseInteger("017777777777", 12, true, value, rest));
    EXPECT_EQ(value, INT32_MAX);
}

TEST_F(ConvertTest, StringToReal) {
    // The value that overflowing text must produce; the comparison below is exact and works for
    // infinities too.
    const double inf = HUGE_VAL;
    struct Case {
        const char* text;
        bool octal;
        bool ok;
        double value;
    };
    // Overflow and underflow count as success: 1e999 gives infinity and 1e-999 gives zero. A
    // hexadecimal real needs a digit right after the prefix, and its exponent is a power of two,
    // so 0x1.8P1 is 1.5 * 2 = 3. The octal flag changes "010" from 10 to 8. An exponent mark with
    // no digits, as in "1e", fails the whole text.
    const Case cases[] = {
        {"1.5", false, true, 1.5},
        {"1e3", false, true, 1000},
        {"010", false, true, 10},
        {"010", true, true, 8},
        {" -2.5e-3 ", false, true, -0.0025},
        {".5", false, true, 0.5},
        {"5.", false, true, 5},
        {"+.5e1", false, true, 5},
        {"-0x10", false, true, -16},
        {"0x1p3", false, true, 8},
        {"0x1.8P1", false, true, 3},
        {"2147483648", false, true, 2147483648.0},
        {"0x100000000", false, true, 4294967296.0},
        {"inf", false, true, inf},
        {"-Infinity", false, true, -inf},
        {"1e999", false, true, inf},
        {"-1e999", false, true, -inf},
        {"1e-999", false, true, 0},
        {"5e-324", false, true, 4.9406564584124654e-324},
        {"7\t", false, true, 7},
        {"1 2", false, false, 0},
        {"--5", false, false, 0},
        {"+-5", false, false, 0},
        {"0x", false, false, 0},
        {"0xg", false, false, 0},
        {"0x.8p1", false, false, 0},
        {"", false, false, 0},
        {"  ", false, false, 0},
        {"1,5", false, false, 0},
        {"1e", false, false, 0},
        {"x", false, false, 0},
        {"12.0 3", false, false, 0},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Native(c.text));
        // No row expects -99, so a success that leaves the output alone shows up.
        double value = -99;
        EXPECT_EQ(QVTypeConvertStringToReal(string, value, c.octal), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // The same rows run through the data converter, which must accept, refuse and compute
        // exactly as the string converter does.
        Owned<QVDataRef> data(Data(c.text));
        value = -99;
        EXPECT_EQ(QVTypeConvertDataToReal(data, value, c.octal), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // Kept out of the table because NaN compares unequal even to itself and would fail EXPECT_EQ.
    Owned<QVStringRef> nan(Native("nan"));
    double value = 0;
    ASSERT_TRUE(QVTypeConvertStringToReal(nan, value, false));
    EXPECT_TRUE(std::isnan(value));

    // At most 384 characters are read as a real.
    std::string longest = std::string(381, '0') + "1.5";
    // 381 zeros and "1.5" make exactly 384 characters. The added "0" would not change the value,
    // so the second string can fail only by its length.
    Owned<QVStringRef> fits(Native(longest)), too_long(Native(longest + "0"));
    ASSERT_TRUE(QVTypeConvertStringToReal(fits, value, false));
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(QVTypeConvertStringToReal(too_long, value, false));

    Owned<QVStringRef> foreign(Unicode(u"1.5\u4e00"));
    EXPECT_FALSE(QVTypeConvertStringToReal(foreign, value, false));
}

TEST_F(ConvertTest, StringToBool) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    // Letter case is ignored, but blanks are not trimmed as they are for numbers: "true " is
    // refused.
    const Case cases[] = {
        {"true", true, true},  {"TRUE", true, true},    {"False", true, false},
        {"yes", false, false}, {"true ", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Native(c.text));
        // Starts as the opposite of the expected value, so success without a store fails the
        // check.
        bool value = !c.value;
        EXPECT_EQ(QVTypeConvertStringToBool(string, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(ConvertTest, IntegersInABase) {
    // The sign travels apart from an unsigned magnitude, so -2147483648 is written as 0x80000000
    // with the negative flag.
    struct Out {
        uint32_t magnitude;
        bool negative;
        uint32_t base;
        const char* expected;
    };
    const Out outs[] = {
        {255, false, 16, "FF"},
        {5, true, 2, "-101"},
        {0, false, 10, "0"},
        {0xFFFFFFFF, false, 36, "1Z141Z3"},
        {0x80000000, true, 10, "-2147483648"},
        {35, false, 36, "Z"},
    };
    for (const Out& c : outs) {
        Owned<QVStringRef> string;
        ASSERT_TRUE(QVStringCreateWithIntegerInBase(c.magnitude, c.negative, c.base, string.out()));
        EXPECT_EQ(NativeText(string), c.expected);
    }
    QVStringRef none = nullptr;
    // Bases 1 and 37 lie just outside the accepted span, whose ends, 2 and 36, are covered by the
    // rows above.
    EXPECT_FALSE(QVStringCreateWithIntegerInBase(7, false, 1, none));
    EXPECT_FALSE(QVStringCreateWithIntegerInBase(7, false, 37, none));

    struct In {
        const char* text;
        uint32_t base;
        bool ok;
        bool negative;
        uint32_t magnitude;
    };
    // Letters of either case are digits, so "zz" in base 36 is 35 * 36 + 35 = 1295. A sign alone
    // parses as zero and "-" still sets the negative flag, yet empty text is an error. Blanks are
    // refused, not skipped.
    const In ins[] = {
        {"-ff", 16, true, true, 255},
        {"+1010", 2, true, false, 10},
        {"zz", 36, true, false, 1295},
        {"FFFFFFFF", 16, true, false, 0xFFFFFFFF},
        {"+", 10, true, false, 0},
        {"-", 10, true, true, 0},
        {"19", 8, false, false, 0},
        {"", 10, false, false, 0},
        {"1 ", 10, false, false, 0},
        {"g", 16, false, false, 0},
        {"-+1", 10, false, false, 0},
        // A magnitude past 32 bits is refused rather than wrapped.
        {"100000000", 16, false, false, 0},
        {"4294967296", 10, false, false, 0},
        {"7", 0, false, false, 0},
        {"7", 37, false, false, 0},
    };
    for (const In& c : ins) {
        Owned<QVStringRef> string(Native(c.text));
        bool negative = false, error = false;
        uint32_t magnitude = 0;
        EXPECT_EQ(QVStringParseIntegerInBase(string, c.base, negative, magnitude, error), c.ok)
            << c.text;
        // The error output has to agree with the return value in both directions, so callers may
        // test either one.
        EXPECT_EQ(error, !c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(negative, c.negative) << c.text;
            EXPECT_EQ(magnitude, c.magnitude) << c.text;
        }
    }
}

// ---- Base64 ---------------------------------------------------------------------------------

std::string Base64(const std::string& bytes) {
    Owned<QVDataRef> data(Data(bytes));
    Owned<QVStringRef> text;
    if (!QVFiltersBase64Encode(data, text.out())) {
        ADD_FAILURE() << "no encoding";
        return {};
    }
    // Encoded text must be stored in native form, not as UTF-16.
    EXPECT_TRUE(QVStringIsNative(text));
    return NativeText(text);
}

std::string Unbase64(const std::string& text) {
    Owned<QVStringRef> string(Native(text));
    Owned<QVDataRef> data;
    EXPECT_TRUE(QVFiltersBase64Decode(string, data.out()));
    return Bytes(data);
}

TEST_F(FilterTest, Base64Encoding) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string line(72, 'A');
    // A line holds 72 characters, which is 54 input bytes in 18 groups of three. The line feed
    // follows each full line, even the last one: 54 bytes end in a line feed, while 55 bytes end
    // in "AA==" with none.
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {std::string(54, '\0'), line + "\n"},
        {std::string(55, '\0'), line + "\nAA=="},
        {std::string(108, '\0'), line + "\n" + line + "\n"},
        {"\xFF\xFE\xFD", "//79"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64(c.bytes), c.text) << c.bytes.size();
}

TEST_F(FilterTest, Base64Decoding) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    // Characters outside the alphabet are skipped, but the first "=" or zero byte ends the input:
    // "YWI=YWJj" gives just "ab". Missing padding is accepted, and a trailing group yields its
    // whole bytes, so "YQ" gives one byte while "Y", with six bits, gives none.
    const Case cases[] = {
        {"YW Jj", "abc"},
        {"YQ==garbage", "a"},
        {"YQ", "a"},
        {"Y", ""},
        {"", ""},
        {"YWJj\nYWJj", "abcabc"},
        {"YWJjZA=", "abcd"},
        {"YWI=YWJj", "ab"},
        {"=YWJj", ""},
        {"*Y*W*J*j*", "abc"},
        {std::string("YW\0Jj", 5), "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unbase64(c.text), c.bytes) << c.text;

    Owned<QVStringRef> empty(Native(""));
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVFiltersBase64Decode(empty, data.out()));
    // Compares the pointer, not the contents: decoding nothing must return the shared empty
    // constant.
    EXPECT_EQ(data.get(), kQVEmptyData);

    std::string bytes = Patterned(1000, 7, false);
    EXPECT_EQ(Unbase64(Base64(bytes)), bytes);
}

// The system tool ends its output with a line feed; the filter only ends a full line.
TEST_F(FilterTest, Base64MatchesTheSystemTool) {
    for (const char* name : {"text.txt", "binary.bin", "empty.bin", "lines.bin"}) {
        std::string input = ReadFixture(name);
        std::string expected = ReadFixture(std::string(name) + ".b64");
        if (!expected.empty()) {
            // The search starts before the final line feed, so it finds the one that ends the line
            // before the last, if there is one.
            size_t previous = expected.rfind('\n', expected.size() - 2);
            size_t line_start = previous == std::string::npos ? 0 : previous + 1;
            // The last line's length, without its line feed. At 72 the filter writes that line
            // feed too, so it stays; for a shorter line such as "YQ==" it is dropped.
            if (expected.size() - 1 - line_start != 72) expected.pop_back();
        }
        EXPECT_EQ(Base64(input), expected) << name;
        EXPECT_EQ(Unbase64(ReadFixture(std::string(name) + ".b64")), input) << name;
    }
}

// ---- gzip -----------------------------------------------------------------------------------

std::string Gzip(const std::string& bytes) {
    Owned<QVDataRef> data(Data(bytes));
    Owned<QVDataRef> member;
    Made(QVFiltersCompressGzip(data, member.out()));
    return Bytes(member);
}

// On failure r_bytes keeps what it held before, so a test that expects failure looks at the return
// value alone.
bool Gunzip(const std::string& member, std::string& r_bytes) {
    Owned<QVDataRef> data(Data(member));
    Owned<QVDataRef> bytes;
    if (!QVFiltersDecompressGzip(data, bytes.out())) return false;
    r_bytes = Bytes(bytes);
    return true;
}

TEST_F(FilterTest, GzipOfEmptyData) {
    // Ten header bytes, two bytes of deflate data for an empty stream, then eight trailer bytes:
    // CRC-32 and length, both zero. The time field in the header is zero too, so the output does
    // not vary from run to run.
    const std::string expected("\x1F\x8B\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20);
    std::string member = Gzip("");
    EXPECT_EQ(member, expected);
    Owned<QVDataRef> data(Data(member));
    Owned<QVDataRef> bytes;
    ASSERT_TRUE(QVFiltersDecompressGzip(data, bytes.out()));
    EXPECT_EQ(bytes.get(), kQVEmptyData);
}

TEST_F(FilterTest, GzipRoundTrips) {
    const std::string inputs[] = {
        "a",
        "hello, hello, hello",
        Patterned(1000, 1, false),
        Patterned(3 << 20, 2, true),
        std::string(1 << 20, '\0'),
        Patterned(200000, 3, false),
    };
    for (const std::string& input : inputs) {
        std::string member = Gzip(input);
        // The explicit count of 10 is needed because the expected header contains zero bytes.
        EXPECT_EQ(member.compare(0, 10, "\x1F\x8B\x08\0\0\0\0\0\0\x03", 10), 0);
        std::string output;
        ASSERT_TRUE(Gunzip(member, output)) << input.size();
        EXPECT_EQ(output, input);
    }
}

TEST_F(FilterTest, GzipMembersOfTheSystemTool) {
    for (const char* name : {"text.txt", "binary.bin", "empty.bin"}) {
        std::string input = ReadFixture(name);
        for (const char* suffix : {".gz", ".named.gz"}) {
            std::string output;
            ASSERT_TRUE(Gunzip(ReadFixture(std::string(name) + suffix), output)) << name << suffix;
            EXPECT_EQ(output, input) << name << suffix;
        }
    }
}

// A member with every optional header field: extra, name, comment and header CRC.
std::string WithHeaderFields(const std::string& member, bool good_crc) {
    std::string header = member.substr(0, 10);
    // Flag bits in the fourth header byte: 2 header CRC, 4 extra field, 8 name, 16 comment. The
    // format fixes the order in which the fields follow, so the appends below must keep it.
    header[3] = 2 | 4 | 8 | 16;
    // The extra field's two-byte length, low byte first, is 4, and four bytes follow. The literal
    // is split because A and B are hexadecimal digits and would otherwise be read as part of the
    // \x00 escape.
    header += std::string(
        "\x04\x00"
        "AB\x02\x00",
        6);
    // The counts 9 and 10 include the zero byte that ends each field; without the count the
    // constructor would stop before it.
    header += std::string("name.txt\0", 9);
    header += std::string("a comment\0", 10);
    // The header CRC is the low 16 bits of the CRC-32 over every header byte before it, so it can
    // be computed only once the flags and fields are in place.
    uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(header.data()), uInt(header.size()))) &
        0xFFFF;
    if (!good_crc) crc ^= 1;
    header += char(crc & 0xFF);
    header += char(crc >> 8);
    return header + member.substr(10);
}

TEST_F(FilterTest, GzipHeaderFields) {
    std::string member = Gzip("payload");
    std::string output;
    ASSERT_TRUE(Gunzip(WithHeaderFields(member, true), output));
    EXPECT_EQ(output, "payload");
    EXPECT_FALSE(Gunzip(WithHeaderFields(member, false), output));

    std::string extra = member.substr(0, 10) + std::string("\x04\x00wxyz", 6) + member.substr(10);
    extra[3] = 4;
    ASSERT_TRUE(Gunzip(extra, output));
    EXPECT_EQ(output, "payload");
    // An extra field longer than the member, and a name with no end.
    std::string overlong = member.substr(0, 10) + std::string("\xFF\x7F", 2) + member.substr(10);
    // The flag announces an extra field of 0x7FFF = 32767 bytes, far more than the member holds.
    overlong[3] = 4;
    EXPECT_FALSE(Gunzip(overlong, output));
    std::string unterminated = member.substr(0, 10) + "name";
    unterminated[3] = 8;
    EXPECT_FALSE(Gunzip(unterminated, output));
}

TEST_F(FilterTest, GzipRejectsDamagedMembers) {
    const std::string input = Patterned(5000, 9, true);
    const std::string member = Gzip(input);
    std::string output;
    // Every truncation fails, down to the bare header.
    for (size_t length = 10; length < member.size(); ++length)
        EXPECT_FALSE(Gunzip(member.substr(0, length), output)) << length;

    // The last eight bytes of a member are the CRC-32 and then the length, each low byte first, so
    // offsets 8 to 5 from the end hit the CRC and 4 to 1 the length. Changing the last byte by
    // 0x40 turns the length 5000 into 1073746824.
    struct Damage {
        size_t offset_from_end;
        char change;
    };
    const Damage damages[] = {
        {8, 1},  // CRC-32
        {5, 1},  // CRC-32, high byte
        {4, 1},  // length
        {1, 0x40},
    };
    for (const Damage& d : damages) {
        std::string damaged = member;
        // XOR with a nonzero value is sure to change the byte, whatever it held.
        damaged[damaged.size() - d.offset_from_end] ^= d.change;
        EXPECT_FALSE(Gunzip(damaged, output)) << d.offset_from_end;
    }
    // A stored length that is far too large is not trusted for the buffer.
    std::string huge = member;
    for (size_t i = huge.size() - 4; i < huge.size(); ++i)
        huge[i] = '\xFF';
    EXPECT_FALSE(Gunzip(huge, output));
    // Corrupt deflate data.
    std::string corrupt = member;
    // The header that Gzip writes is ten bytes long, so offsets 12 and 13 fall inside the deflate
    // data.
    corrupt[12] = '\xFF';
    corrupt[13] = '\xFF';
    EXPECT_FALSE(Gunzip(corrupt, output));
    // Not gzip at all.
    EXPECT_FALSE(Gunzip("plain text, not compressed", output));
    EXPECT_FALSE(Gunzip("", output));
}

TEST_F(FilterTest, GzipMemberSequences) {
    std::string output;
    // Members placed end to end decompress to their contents joined together, and the empty one in
    // the middle adds nothing and does not end the sequence.
    ASSERT_TRUE(Gunzip(Gzip("first ") + Gzip("") + Gzip("second"), output));
    EXPECT_EQ(output, "first second");
    // Bytes after the last member that start no member are ignored.
    ASSERT_TRUE(Gunzip(Gzip("only") + std::string(3, '\0'), output));
    EXPECT_EQ(output, "only");
    // A damaged later member fails the whole.
    std::string second = Gzip("second");
    // Eight bytes from the end is the low byte of the CRC-32. The intact first member does not
    // turn the result into a partial success.
    second[second.size() - 8] ^= 1;
    EXPECT_FALSE(Gunzip(Gzip("first") + second, output));
}

TEST_F(FilterTest, IsGzipData) {
    struct Case {
        std::string bytes;
        bool expected;
    };
    // Ten header bytes are enough for a yes, with no deflate data behind them, and nine are too
    // few. Flags up to 0x1F are the five defined ones; 0x20 is a reserved bit and is refused, as
    // is any method other than 8 shown here.
    const Case cases[] = {
        {std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10), true},
        {std::string("\x1F\x8B\x08\x1F\0\0\0\0\0\x03", 10), true},
        {std::string("\x1F\x8B\x08\x20\0\0\0\0\0\x03", 10), false},
        {std::string("\x1F\x8B\x07\0\0\0\0\0\0\x03", 10), false},
        {std::string("\x1F\x8C\x08\0\0\0\0\0\0\x03", 10), false},
        {std::string("\x1F\x8B\x08\0\0\0\0\0\0", 9), false},
    };
    for (const Case& c : cases) {
        Owned<QVDataRef> data(Data(c.bytes));
        EXPECT_EQ(QVFiltersIsGzipData(data), c.expected);
    }
}

// Run by scripts/check-filters-with-tools, which checks these members with gzip and zcat.
TEST_F(FilterToolOutputTest, WritesMembersForTheSystemTools) {
    const char* directory = std::getenv("ZQ_FILTER_OUTPUT_DIR");
    if (directory == nullptr) GTEST_SKIP() << "ZQ_FILTER_OUTPUT_DIR names no directory";
    struct Sample {
        const char* name;
        std::string bytes;
    };
    const Sample samples[] = {
        {"empty", ""},
        {"short", "abc"},
        {"text", ReadFixture("text.txt")},
        {"binary", ReadFixture("binary.bin")},
        {"noise", Patterned(300000, 5, false)},
        {"letters", Patterned(2 << 20, 6, true)},
    };
    for (const Sample& sample : samples) {
        // The directory must already exist, since opening a file stream does not create one.
        std::string base = std::string(directory) + "/" + sample.name;
        // Each temporary stream closes at the end of its statement, so the input and its
        // compressed form are both written out before the next sample starts.
        std::ofstream(base + ".in", std::ios::binary) << sample.bytes;
        std::ofstream(base + ".gz", std::ios::binary) << Gzip(sample.bytes);
    }
}

// ---- URL encoding ---------------------------------------------------------------------------

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Reads two digits per byte, so "41e9" becomes 0x41, 0xE9. The bound i + 1 leaves out an
    // unpaired last digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text. Replacing "%0A" with "%0D%0A" would otherwise
    // find its own output again and never finish. The text searched for must not be empty, as that
    // would match at every step.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

QVStringRef FromUTF8(const std::string& bytes) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithBytes(bytes.data(), bytes.size(), kQVStringEncodingUTF8, false, string));
    return string;
}

// Against urllib.parse.quote_plus, which differs in three ways: it encodes "*" (kept here),
// keeps "~" (encoded here) and writes a line feed as "%0A" (here "%0D%0A").
TEST_F(FilterTest, URLEncodingMatchesPython) {
    std::istringstream lines(ReadFixture("url.tsv"));
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        // Input is stored as hexadecimal, so tabs and line feeds in it cannot break the
        // one-case-per-line layout.
        std::string input = FromHex(line.substr(0, tab));
        std::string expected = line.substr(tab + 1);
        // A literal percent sign appears as "%25" in the expected text, so input "%2A" reads
        // "%252A" and is not mistaken for an encoded "*".
        expected = ReplaceAll(expected, "%2A", "*");
        expected = ReplaceAll(expected, "~", "%7E");
        expected = ReplaceAll(expected, "%0A", "%0D%0A");

        Owned<QVStringRef> string(FromUTF8(input));
        Owned<QVStringRef> encoded;
        ASSERT_TRUE(QVFiltersURLEncode(string, encoded.out()));
        EXPECT_EQ(NativeText(encoded), expected) << line;
        Owned<QVStringRef> decoded;
        ASSERT_TRUE(QVFiltersURLDecode(encoded, decoded.out()));
        EXPECT_EQ(Units(decoded), Units(string)) << line;
        ++checked;
    }
    // A fixture with nothing but comments would run no checks at all and pass without this.
    EXPECT_GT(checked, 0);
}

TEST_F(FilterTest, URLDecoding) {
    struct Case {
        std::string text;
        std::u16string expected;
    };
    // Escapes are decoded to bytes and read as UTF-8, so two escapes can make one unit. CR LF and
    // a lone CR both become one line feed, whether escaped or plain: "\r\r\n" gives two. An escape
    // cut short by the end stays as text, while in "%4G" the G counts as zero, giving 0x40, "@".
    const Case cases[] = {
        {"a+b%2Fc", u"a b/c"},
        {"%0D%0A", u"\n"},
        {"a\r\nb", u"a\nb"},
        {"a\rb", u"a\nb"},
        {"a\r\r\nb", u"a\n\nb"},
        {"%41%42c", u"ABc"},
        {"%c3%A9", u"\u00e9"},
        {"%E2%82%AC", u"\u20ac"},
        {"%4", u"%4"},
        {"%4G", u"@"},
        {"%", u"%"},
        {"100%", u"100%"},
        {"plain", u"plain"},
        {"", u""},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Native(c.text));
        Owned<QVStringRef> decoded;
        ASSERT_TRUE(QVFiltersURLDecode(string, decoded.out())) << c.text;
        EXPECT_EQ(Units(decoded), c.expected) << c.text;
    }
    // The encoder turns a line feed into "%0D%0A" and a space into "+", but a tab gets an ordinary
    // escape.
    Owned<QVStringRef> spaced(Native("a b\tc\n")), encoded;
    ASSERT_TRUE(QVFiltersURLEncode(spaced, encoded.out()));
    EXPECT_EQ(NativeText(encoded), "a+b%09c%0D%0A");
}

}  // namespace
