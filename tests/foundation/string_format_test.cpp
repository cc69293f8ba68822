// String formatting: C directives as the C library prints them, the value directives and the
// failures.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation_fixture.h"

namespace {

using StringFormatTest = FoundationTest;

// The range asks for UINT32_MAX units although the buffer holds exactly the string's length, so
// this relies on QVStringGetChars clamping the range to the text.
std::u16string Units(QVStringRef string) {
    if (Missing(string)) return {};
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, UINT32_MAX}, units.data());
    return units;
}

// Reads the text back as one byte per unit, so it suits results that have a native form. Text
// without one, such as the Greek result further down, is compared through Units instead.
std::string NativeText(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, QVRange{0, UINT32_MAX}, text.data());
    return text;
}

// Copies the text out before releasing the string, so a test may call this inside an expression
// without owning anything. A failed format comes back as "<failed>" and shows up as an ordinary
// mismatch.
template <typename... Args>
std::string Formatted(const char* format, Args... args) {
    QVStringRef string = nullptr;
    if (!QVStringFormat(string, format, args...)) return "<failed>";
    std::string text = NativeText(string);
    QVValueRelease(string);
    return text;
}

// The expected text must stay under 4096 bytes: snprintf returns the length the full output would
// have, and the copy uses that length.
template <typename... Args>
std::string Printed(const char* format, Args... args) {
    static char buffer[4096];
    int length = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, size_t(length));
}

// The arguments are expanded twice, once for each formatter, so they must not have side effects.
// At least one argument has to follow the format.
#define EXPECT_LIKE_PRINTF(format, ...) \
    EXPECT_EQ(Formatted(format, __VA_ARGS__), Printed(format, __VA_ARGS__)) << format

TEST_F(StringFormatTest, CDirectivesMatchTheCLibrary) {
    EXPECT_LIKE_PRINTF("%d", 42);
    EXPECT_LIKE_PRINTF("%d,%d,%d", 1, -2, 3);
    EXPECT_LIKE_PRINTF("%5d|%-5d|%05d|%+d|% d", 7, 7, 7, 7, 7);
    EXPECT_LIKE_PRINTF("%+05d %#x %#o", 42, 255u, 8u);
    EXPECT_LIKE_PRINTF("%i %u %x %X %o", -9, 4000000000u, 0xBEEFu, 0xBEEFu, 511u);
    EXPECT_LIKE_PRINTF("%08x %02X %2.2X %04x", 0x1234u, 5u, 0xAu, 0xFFu);
    EXPECT_LIKE_PRINTF("%ld %lu %08lx", -123456789L, 123456789UL, 0xABCDUL);
    EXPECT_LIKE_PRINTF("%lld %llu", -1234567890123LL, 18446744073709551615ULL);
    EXPECT_LIKE_PRINTF("%zu %zd", size_t(77), ptrdiff_t(-77));
    // The values are too wide for their modifiers on purpose: 70000 cut to 16 bits is 4464, and
    // 300 cut to 8 bits is 44.
    EXPECT_LIKE_PRINTF("%hd %hhd %hu %hhu", 70000, 300, 70000, 300);
    EXPECT_LIKE_PRINTF("%jd %td", intmax_t(-5), ptrdiff_t(6));
    // 2.5 with no decimals is a tie, so the rounding rule must agree with the C library too, not
    // just the digits.
    EXPECT_LIKE_PRINTF("%f %.0f %1.0f %.5f", 3.14159, 2.5, 0.4, 1.0 / 3);
    EXPECT_LIKE_PRINTF("%e %E %g %G %a", 12345.678, 0.000123, 1e20, 1e-5, 1.5);
    EXPECT_LIKE_PRINTF("%10.3f|%-10.2e|%0.16g|%lf|%.10lf", -2.5, 1234.5, 0.1, 2.0, 1.0 / 7);
    EXPECT_LIKE_PRINTF("%Lf", 1.25L);
    EXPECT_LIKE_PRINTF("%c%c% c", 'a', 'b', 'c');
    EXPECT_LIKE_PRINTF("%s|%5s|%-5s|%.2s|%4.4s", "abc", "ab", "ab", "abcdef", "abcdefgh");
    // Each star takes an int ahead of the value, the width before the precision: 8, 3, 2.5 gives
    // "0002.500".
    EXPECT_LIKE_PRINTF("%*d|%-*d|%.*f|%0*.*f", 6, 42, 4, 42, 2, 3.14159, 8, 3, 2.5);
    // A negative star width means left alignment in a field of its absolute size, so the result is
    // "7" and three spaces.
    EXPECT_LIKE_PRINTF("%*d", -4, 7);
    EXPECT_LIKE_PRINTF("%.*s", 3, "abcdef");
    EXPECT_LIKE_PRINTF("%p", static_cast<void*>(&kQVEmptyString));
    EXPECT_LIKE_PRINTF("%d%%", 50);
    // Bytes above 0x7F have to survive the way into the string and back out through NativeText
    // unchanged.
    EXPECT_LIKE_PRINTF("%s", "caf\xE9 \x80");
}

TEST_F(StringFormatTest, MicrosoftLengthModifiers) {
    // Each reads an argument of its own width; a wrong width would shift the later arguments.
    EXPECT_EQ(Formatted("%I64d|%d", int64_t(-1) << 40, 5), "-1099511627776|5");
    EXPECT_EQ(Formatted("%I64u %I64x", uint64_t(1) << 63, uint64_t(0xFFFFFFFFFFull)),
              "9223372036854775808 ffffffffff");
    EXPECT_EQ(Formatted("%I32d|%I32u|%d", int32_t(-7), uint32_t(4000000000u), 9),
              "-7|4000000000|9");
    // "%Id" and "%Iu" have the width of a pointer, hence the comparison with "%td" and "%zu". The
    // shifts need a 64-bit build.
    EXPECT_EQ(Formatted("%Id|%Iu|%d", ptrdiff_t(-1) << 35, size_t(1) << 36, 3),
              Printed("%td|%zu|%d", ptrdiff_t(-1) << 35, size_t(1) << 36, 3));
}

TEST_F(StringFormatTest, WideCharacters) {
    // Wide text becomes native text; a character without a native form becomes "?".
    EXPECT_EQ(
        Formatted("%ls|%.2ls|%lc%lc", L"caf\u00E9\u20AC", L"abc", wint_t(L'x'), wint_t(0x03B1)),
        "caf\xE9\x80|ab|x?");
    EXPECT_EQ(Formatted("%5ls|", L"ab"), "   ab|");
}

TEST_F(StringFormatTest, Literals) {
    Owned<QVStringRef> empty;
    ASSERT_TRUE(QVStringFormat(empty.out(), ""));
    // This compares references, not text: an empty result is the shared empty string itself.
    EXPECT_EQ(empty.get(), kQVEmptyString);
    EXPECT_EQ(Formatted("no directives here"), "no directives here");
    EXPECT_EQ(Formatted("100%% sure"), "100% sure");
    // A doubled percent sign consumes nothing.
    EXPECT_EQ(Formatted("%%%d", 3), "%3");
    Owned<QVStringRef> result;
    ASSERT_TRUE(QVStringFormat(result.out(), "x"));
    EXPECT_FALSE(QVStringIsMutable(result));
}

TEST_F(StringFormatTest, ValueDirectives) {
    Owned<QVStringRef> abcdef, xyz, greek;
    ASSERT_TRUE(QVStringCreateWithCString("abcdef", abcdef.out()));
    ASSERT_TRUE(QVStringCreateWithCString("xyz", xyz.out()));
    ASSERT_TRUE(QVStringCreateWithChars(u"\u03B1\u03B2", 2, greek.out()));
    Owned<QVNumberRef> number;
    ASSERT_TRUE(QVNumberCreateWithInteger(12, number.out()));

    EXPECT_EQ(Formatted("[%@]", static_cast<QVValueRef>(abcdef.get())), "[abcdef]");
    EXPECT_EQ(Formatted("%@", static_cast<QVValueRef>(nullptr)), "(null)");
    EXPECT_EQ(Formatted("n=%@", static_cast<QVValueRef>(number.get())), "n=12");
    EXPECT_EQ(Formatted("%@", static_cast<QVValueRef>(kQVTrue)), "true");
    QVRange first_three = {0, 3};
    // "%*@" takes two arguments, a pointer to a range and then the value. The range covers that
    // one directive, so "xyz" is printed whole.
    EXPECT_EQ(Formatted("%*@/%@", &first_three, static_cast<QVValueRef>(abcdef.get()),
                        static_cast<QVValueRef>(xyz.get())),
              "abc/xyz");
    // The range is clamped to the value's six units: offset 4 leaves two of them, "ef".
    QVRange past_end = {4, 100};
    EXPECT_EQ(Formatted("%*@", &past_end, static_cast<QVValueRef>(abcdef.get())), "ef");
    // Flags, a width and a precision with "@" change nothing; "*" precision takes nothing.
    EXPECT_EQ(Formatted("%-10@|%5.2@|%.*@|%d", static_cast<QVValueRef>(xyz.get()),
                        static_cast<QVValueRef>(xyz.get()), static_cast<QVValueRef>(xyz.get()), 4),
              "xyz|xyz|xyz|4");
    EXPECT_EQ(Formatted("%d,%d,%d,%@", 1, 2, 3, static_cast<QVValueRef>(xyz.get())), "1,2,3,xyz");

    Owned<QVStringRef> wide;
    ASSERT_TRUE(QVStringFormat(wide.out(), "<%@>", static_cast<QVValueRef>(greek.get())));
    // One value without a native form makes the whole result non-native, the plain "<" and ">"
    // included.
    EXPECT_FALSE(QVStringIsNative(wide));
    EXPECT_EQ(Units(wide), u"<\u03B1\u03B2>");
}

// Each allocation that formatting a null value needs fails in turn: the text is either made or
// fails with the error pending, never crashes.
TEST_F(StringFormatTest, ANullValueFailsCleanlyWhenMemoryRunsOut) {
    for (uint64_t n = 1; n <= 4; ++n) {
        QVMemoryFailAllocation(n, false);
        Owned<QVStringRef> string;
        bool made = QVStringFormat(string.out(), "%@", static_cast<QVValueRef>(nullptr));
        // Fault injection is switched off before the checks, so that copying the text for the
        // comparison cannot be hit by it.
        QVMemoryFailAllocation(0, false);
        if (made) {
            EXPECT_EQ(NativeText(string), "(null)") << n;
        } else {
            EXPECT_TRUE(QVErrorIsPending()) << n;
            // The pending error is cleared so that the next round starts clean and its check sees
            // its own error.
            QVErrorReset();
        }
    }
}

TEST_F(StringFormatTest, UnknownDirectivesFail) {
    // Besides unknown letters, the list holds directives that stop after a flag, width, precision
    // or length modifier.
    const char* formats[] = {"%n", "%b", "%S", "abc %", "%-", "%5", "%.3", "%l", "%I64", "%y"};
    for (const char* format : formats) {
        QVStringRef string = nullptr;
        // Passing a real int gives "%n" a valid target, so a formatter that did accept it would
        // fail the expectation instead of writing to a stray address.
        int sink = 0;
        EXPECT_FALSE(QVStringFormat(string, format, &sink)) << format;
        EXPECT_EQ(string, nullptr) << format;
        // A bad format is reported by the return value alone, unlike running out of memory, which
        // leaves an error pending.
        EXPECT_FALSE(QVErrorIsPending()) << format;
    }
}

TEST_F(StringFormatTest, AppendFormat) {
    Owned<QVStringRef> builder;
    ASSERT_TRUE(QVStringCreateMutable(0, builder.out()));
    ASSERT_TRUE(QVStringAppendFormat(builder, "%s=%d", "a", 1));
    ASSERT_TRUE(QVStringAppendFormat(builder, ";%s=%d", "b", 2));
    EXPECT_EQ(NativeText(builder), "a=1;b=2");
    // A failing format leaves the target as it was.
    EXPECT_FALSE(QVStringAppendFormat(builder, "%d %q", 3));
    EXPECT_EQ(NativeText(builder), "a=1;b=2");
}

TEST_F(StringFormatTest, LongOutput) {
    std::string wide(2000, 'w');
    EXPECT_EQ(Formatted("[%s]", wide.c_str()), "[" + wide + "]");
    // The width stays well inside the 4096 bytes that Printed has for its expected text.
    EXPECT_EQ(Formatted("%1000d", 1), Printed("%1000d", 1));
}

void NativeFormat(const char* format, char*& r_buffer, size_t& r_length, bool& r_ok, ...) {
    va_list args;
    va_start(args, r_ok);
    r_ok = QVNativeFormatV(format, args, r_buffer, r_length);
    va_end(args);
}

TEST_F(StringFormatTest, NativeFormat) {
    char* buffer = nullptr;
    size_t length = 0;
    bool ok = false;
    NativeFormat("%s-%I64d", buffer, length, ok, "n", int64_t(1) << 33);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(buffer, "n-8589934592");
    // The length leaves out the terminator: two characters for "n-" and ten digits for 1 << 33.
    EXPECT_EQ(length, 12u);
    // The buffer belongs to the caller, who gives it back through QVMemoryDeallocate.
    QVMemoryDeallocate(buffer);
}

}  // namespace
