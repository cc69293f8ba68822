/*
 * Checks conversion between UTF-16 and two byte encodings, the native code page and UTF-8, through
 * tables of expected pairs. The native tests go character by character, over all 256 bytes, and
 * against iconv where its header is present. The UTF-8 tests run through Decode and Encode, which
 * measure first and convert second, so each case also checks that both passes agree on the length.
 * A last test covers the capacity limits, where the plain functions count bytes and the Units
 * variants count units.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/native.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
#endif

namespace {

// A first call with capacity 0 returns the number of units needed, and the second fills a string
// of exactly that size. For input that decodes to nothing, the second call measures again and
// gives 0.
std::u16string Decode(const std::string& bytes) {
    size_t units = QVUTF8ToUTF16Units(bytes.data(), bytes.size(), nullptr, 0);
    std::u16string out(units, u'\0');
    EXPECT_EQ(QVUTF8ToUTF16Units(bytes.data(), bytes.size(), out.data(), out.size()), units);
    return out;
}

// The mirror of Decode, measuring in bytes before it writes.
std::string Encode(const std::u16string& units) {
    size_t bytes = QVUTF16UnitsToUTF8(units.data(), units.size(), nullptr, 0);
    std::string out(bytes, '\0');
    EXPECT_EQ(QVUTF16UnitsToUTF8(units.data(), units.size(), out.data(), out.size()), bytes);
    return out;
}

TEST(NativeTextTest, SingleCharacters) {
    struct Case {
        uint8_t byte;
        char16_t unit;
    };
    // Most of the interest lies in 0x80-0x9F: 0x80 becomes U+20AC, while 0x81, 0x8D, 0x8F, 0x90
    // and 0x9D keep their own value. Outside that range the listed bytes equal their units.
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x99, 0x2122}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVNativeCharToUnicode(char(c.byte)), c.unit) << int(c.byte);
        char back = 0;
        ASSERT_TRUE(QVNativeCharFromUnicode(c.unit, back)) << int(c.byte);
        EXPECT_EQ(uint8_t(back), c.byte);
    }
    // Units without a native form: the rest of 0x80-0x9F and anything above 0xFF unlisted.
    for (char16_t unit : {char16_t(0x0080), char16_t(0x0085), char16_t(0x009F), char16_t(0x0100),
                          char16_t(0x4E00), char16_t(0xD83D), char16_t(0xFFFD)}) {
        // A failed conversion must leave the output alone, which this preset value reveals; the
        // lossy variant gives "?" instead.
        char out = 'x';
        EXPECT_FALSE(QVNativeCharFromUnicode(unit, out)) << unsigned(unit);
        EXPECT_EQ(out, 'x');
        EXPECT_EQ(QVNativeCharFromUnicodeLossy(unit), '?');
    }
}

TEST(NativeTextTest, EveryByteRoundTrips) {
    std::vector<char> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    std::vector<char16_t> units(256);
    QVNativeCharsToUnicode(bytes.data(), 256, units.data());
    std::vector<char> back(256);
    // Preset to a wrong value, so the check below passes only if the call writes the count.
    size_t count = 99;
    // The result is true only if no unit had to be replaced, so this shows that the 256 units are
    // distinct and can all be mapped back.
    EXPECT_TRUE(QVNativeCharsFromUnicode(units.data(), 256, back.data(), count, '?'));
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(back, bytes);
}

TEST(NativeTextTest, LossyRunReportsInexact) {
    const char16_t units[] = {u'a', 0x4E00, u'b'};
    char out[3];
    size_t count = 0;
    // The unit U+4E00 is replaced by the given "?", which turns the result false, yet the run is
    // converted to its end and the count covers all three.
    EXPECT_FALSE(QVNativeCharsFromUnicode(units, 3, out, count, '?'));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(out, 3), "a?b");
}

#if __has_include(<iconv.h>)
// Windows-1252 as the C library's iconv knows it. It leaves five bytes undefined, which the
// native code page maps to the controls of the same value instead.
TEST(NativeTextTest, AgreesWithIconvWindows1252) {
    // Naming the byte order keeps iconv from writing a byte order mark, so one character yields
    // exactly two bytes. On a little-endian machine these are the unit as it lies in memory.
    iconv_t converter = iconv_open("UTF-16LE", "CP1252");
    ASSERT_NE(converter, iconv_t(-1));
    const uint8_t undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char16_t unit = 0;
        char* in_pointer = &in;
        char* out_pointer = reinterpret_cast<char*>(&unit);
        size_t in_left = 1, out_left = 2;
        // Null arguments put the converter back into its initial state, so a byte it refused has
        // no effect on the next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        bool converted = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left) == 0;
        bool is_undefined = std::memchr(undefined, b, sizeof undefined) != nullptr;
        // Some iconv versions convert these five bytes and some refuse them. Only a refusal is
        // excused; a converted byte is compared like the others.
        if (is_undefined && !converted) {
            EXPECT_EQ(QVNativeCharToUnicode(char(b)), char16_t(b)) << b;
        } else {
            ASSERT_TRUE(converted) << b;
            EXPECT_EQ(QVNativeCharToUnicode(char(b)), unit) << b;
        }
    }
    iconv_close(converter);
}
#endif

TEST(UTF8Test, Decoding) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string units;
    };
    // Incomplete or malformed bytes are dropped, while a complete sequence for a forbidden value
    // gives one U+FFFD. In E2 82 61 the lead wants two continuations and gets one, so the first
    // two bytes vanish and "a" remains. C0 AF is complete but encodes 0x2F in two bytes, so it is
    // replaced. Literals are split where a following letter would otherwise be read as part of the
    // hex escape.
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"largest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"lone lead at end", "a\xC3", u"a"},
        {"stray continuation", "\x80", u""},
        {"broken sequence",
         "\xE2\x82"
         "a",
         u"a"},
        {"invalid lead",
         "\xFF"
         "b",
         u"b"},
        // Overlong forms, encoded surrogates and values above U+10FFFF are not characters.
        {"overlong slash", "\xC0\xAF", u"\uFFFD"},
        {"overlong nul", "\xC0\x80", u"\uFFFD"},
        {"overlong three", "\xE0\x80\xAF", u"\uFFFD"},
        {"overlong four", "\xF0\x80\x80\xAF", u"\uFFFD"},
        {"surrogate", "\xED\xA0\xBD", u"\uFFFD"},
        {"above range", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"mixed", "x\xC0\xAFy", u"x\uFFFDy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.units) << c.name;
}

TEST(UTF8Test, Encoding) {
    struct Case {
        const char* name;
        std::u16string units;
        std::string bytes;
    };
    // A surrogate without its partner is encoded as three bytes like any other unit: U+D83D gives
    // ED A0 BD. Decoding those bytes gives U+FFFD, so such text does not survive a round trip.
    const Case cases[] = {
        {"ascii", u"abc", "abc"},
        {"two bytes", u"\u00E9", "\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"lone high", u"\xD83D", "\xED\xA0\xBD"},
        {"lone low", u"\xDE00", "\xED\xB8\x80"},
        {"high at end of pair run", u"a\xD83D", "a\xED\xA0\xBD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.units), c.bytes) << c.name;
}

TEST(UTF8Test, CapacityStopsAtWholeSequences) {
    // Six bytes that decode to four units: "a", a surrogate pair and "b".
    const char bytes[] =
        "a\xF0\x9F\x98\x80"
        "b";
    char16_t out[4] = {};
    // Room for "a" and one more unit: the pair does not fit, so conversion stops.
    EXPECT_EQ(QVUTF8ToUTF16(bytes, 6, out, 4), 2u);
    EXPECT_EQ(out[0], u'a');
    // Two more bytes let the pair in, and "b" is left out.
    EXPECT_EQ(QVUTF8ToUTF16(bytes, 6, out, 6), 6u);
    // The same number 4 now means units, which is room for the whole text.
    EXPECT_EQ(QVUTF8ToUTF16Units(bytes, 6, out, 4), 4u);
    // Capacity 0 measures without writing.
    char16_t untouched[2] = {0x1111, 0x1111};
    EXPECT_EQ(QVUTF8ToUTF16(bytes, 6, untouched, 0), 8u);
    EXPECT_EQ(untouched[0], 0x1111);

    const char16_t units[] = {u'a', 0x20AC};
    char encoded[4] = {'x', 'x', 'x', 'x'};
    // The second character needs three bytes and two are left, so nothing of it is written and the
    // byte after "a" keeps its preset value.
    EXPECT_EQ(QVUTF16UnitsToUTF8(units, 2, encoded, 3), 1u);
    EXPECT_EQ(encoded[1], 'x');
    EXPECT_EQ(QVUTF16UnitsToUTF8(units, 2, nullptr, 0), 4u);
    // An odd byte length drops the last byte.
    EXPECT_EQ(QVUTF16ToUTF8(units, 3, encoded, 4), 1u);
}

}  // namespace
