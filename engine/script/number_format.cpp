// Number formatting under the number format of an execution context.
#include "engine/script/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/string.h"

namespace {

// Negative numbers closer to zero than this are noise of arithmetic and print as zero.
constexpr double kNegativeZeroLimit = -2.220446049250313e-15;

// The longest text: 308 digits of the largest double, a point, up to 32767 decimals, a sign, or
// a width of up to 32767.
constexpr size_t kBufferSize = 32767 * 2 + 320;

// "%0*.*f" of a whole number below 2^63 in magnitude, written without the C library's general
// conversion and with its zero decimals already trimmed to the `kept` forced ones; -0 is left to
// the general path. The text is exact, as "%f" prints every double exactly. -1 when the text
// and its terminator take more than `room` characters.
int PrintWholeFixed(double number, int field, int places, int kept, char* text, size_t room) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const bool negative = number < 0;
    uint64_t magnitude = uint64_t(negative ? -number : number);
    // The digits from the right, two at a time.
    char digits[20];
    char* first = digits + sizeof digits;
    while (magnitude >= 100) {
        const char* pair = kPairs + 2 * (magnitude % 100);
        magnitude /= 100;
        *--first = pair[1];
        *--first = pair[0];
    }
    if (magnitude >= 10) {
        *--first = kPairs[2 * magnitude + 1];
        *--first = kPairs[2 * magnitude];
    } else {
        *--first = char('0' + magnitude);
    }
    const int count = int(digits + sizeof digits - first);
    const int body = int(negative) + count + (places > 0 ? 1 + places : 0);
    const int padding = field > body ? field - body : 0;
    const int zeros = kept < places ? kept : places;
    const int written = int(negative) + padding + count + (zeros > 0 ? 1 + zeros : 0);
    if (size_t(written) >= room) return -1;
    char* out = text;
    if (negative) *out++ = '-';
    for (int i = 0; i < padding; ++i)
        *out++ = '0';
    for (int i = 0; i < count; ++i)
        *out++ = first[i];
    // The padding counted every decimal; only the forced ones are written.
    if (zeros > 0) {
        *out++ = '.';
        for (int i = 0; i < zeros; ++i)
            *out++ = '0';
    }
    *out = '\0';
    return int(out - text);
}

bool IsWholeForFastPath(double number) {
    // Within the range, the conversion to an integer is exact for whole numbers only.
    return std::fabs(number) < 9.2e18 && double(int64_t(number)) == number &&
           !(number == 0 && std::signbit(number));
}

bool FormatAsString(double number, int16_t width, int16_t decimals, int16_t forced_decimals,
                    bool general, QVStringRef& r_string) {
    static char s_buffer[kBufferSize];
    char* text = s_buffer;
    const double original = number;
    int length;
    if (!std::isfinite(number)) {
        // What "%f" prints, spelled out so that every C runtime gives the same text.
        const char* word = std::isnan(number) ? "nan" : number < 0 ? "-inf" : "inf";
        length = int(std::strlen(word));
        std::memcpy(text, word, size_t(length));
    } else {
        if (number < 0 && number > kNegativeZeroLimit) number = 0;
        int field = width < 0 ? 0 : width;
        int places = decimals < 0 ? 0 : decimals;
        int kept = forced_decimals < 0 ? 0 : forced_decimals;
        const bool whole = !general && IsWholeForFastPath(number);
        if (whole)
            length = PrintWholeFixed(number, field, places, kept, text, kBufferSize);
        else
            length = std::snprintf(text, kBufferSize, "%0*.*f", field, places, number);
        if (length < 0 || size_t(length) >= kBufferSize) return false;
        if (const char* point =
                whole ? nullptr
                      : static_cast<const char*>(std::memchr(text, '.', size_t(length)))) {
            int point_at = int(point - text);
            int minimum = point_at + 1 + kept;
            while (length > minimum && text[length - 1] == '0')
                --length;
            if (length == point_at + 1) --length;  // a bare point
        }
        text[length] = '\0';
        // "-0" and "-0.00": a sign before nothing but zeros is dropped.
        if (text[0] == '-' && std::strspn(text + 1, "0.") == size_t(length - 1)) {
            ++text;
            --length;
        }
    }
    if (length < 0 || size_t(length) >= kBufferSize) return false;
    if (!QVStringCreateWithNativeChars(text, size_t(length), r_string)) return false;
    (void)QVStringSetNumericValue(r_string, original);  // a hint: a mutable string keeps none
    return true;
}

}  // namespace

bool QVNumberFormatAsStringInGeneral(double number, int16_t width, int16_t decimals,
                                     int16_t forced_decimals, QVStringRef& r_string) {
    return FormatAsString(number, width, decimals, forced_decimals, true, r_string);
}

extern "C" bool QVNumberFormatAsString(double number, int16_t width, int16_t decimals,
                                       int16_t forced_decimals, QVStringRef& r_string) {
    return FormatAsString(number, width, decimals, forced_decimals, false, r_string);
}

int QVNumberFormatWholeIntoChars(double number, int16_t width, int16_t decimals,
                                 int16_t forced_decimals, char* text, size_t room) {
    if (!IsWholeForFastPath(number)) return -1;
    return PrintWholeFixed(number, width < 0 ? 0 : width, decimals < 0 ? 0 : decimals,
                           forced_decimals < 0 ? 0 : forced_decimals, text, room);
}
