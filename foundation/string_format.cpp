// printf-style formatting into strings. Each directive is parsed here and its argument read
// with exactly the type the directive names (Microsoft length modifiers included), then the C
// library formats that one value; "%@" inserts a foundation value.
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "foundation/error.h"
#include "foundation/string_private.h"

namespace {

struct Directive {
    char flags[8];  // at most one of each flag character
    uint32_t flag_count;
    bool width_star;
    int32_t width;  // -1 when absent
    bool has_precision;
    bool precision_star;
    int32_t precision;
    uint32_t modifier;
    char conversion;
};

// Length modifiers as written.
enum : uint32_t {
    kNone,
    kHH,
    kH,
    kL,
    kLL,
    kLongDouble,  // "L"
    kJ,
    kT,
    kZ,
    kI,
    kI32,
    kI64,
};

bool IsFlag(char c) {
    return c == ' ' || c == '#' || c == '+' || c == '-' || c == '0';
}

// Parses the directive after its "%"; false for an unknown or unfinished one.
bool ParseDirective(const char*& x_cursor, Directive& r_directive) {
    const char* p = x_cursor;
    Directive d = {};
    d.width = -1;
    while (IsFlag(*p)) {
        if (std::memchr(d.flags, *p, d.flag_count) == nullptr && d.flag_count < 7)
            d.flags[d.flag_count++] = *p;
        ++p;
    }
    if (*p == '*') {
        d.width_star = true;
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        int64_t width = 0;
        while (*p >= '0' && *p <= '9') {
            if (width < INT_MAX) width = width * 10 + (*p - '0');
            ++p;
        }
        d.width = int32_t(width < INT_MAX ? width : INT_MAX);
    }
    if (*p == '.') {
        d.has_precision = true;
        ++p;
        if (*p == '*') {
            d.precision_star = true;
            ++p;
        } else {
            int64_t precision = 0;
            while (*p >= '0' && *p <= '9') {
                if (precision < INT_MAX) precision = precision * 10 + (*p - '0');
                ++p;
            }
            d.precision = int32_t(precision < INT_MAX ? precision : INT_MAX);
        }
    }
    switch (*p) {
        case 'h':
            d.modifier = p[1] == 'h' ? kHH : kH;
            p += d.modifier == kHH ? 2 : 1;
            break;
        case 'l':
            d.modifier = p[1] == 'l' ? kLL : kL;
            p += d.modifier == kLL ? 2 : 1;
            break;
        case 'L':
            d.modifier = kLongDouble;
            ++p;
            break;
        case 'j':
            d.modifier = kJ;
            ++p;
            break;
        case 't':
            d.modifier = kT;
            ++p;
            break;
        case 'z':
            d.modifier = kZ;
            ++p;
            break;
        case 'I':
            if (p[1] == '6' && p[2] == '4') {
                d.modifier = kI64;
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                d.modifier = kI32;
                p += 3;
            } else {
                d.modifier = kI;
                ++p;
            }
            break;
        default:
            break;
    }
    switch (*p) {
        case '%':
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
        case 'a':
        case 'A':
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'p':
        case 's':
        case '@':
            d.conversion = *p;
            break;
        default:
            return false;
    }
    x_cursor = p + 1;
    r_directive = d;
    return true;
}

// Where formatted text goes: a mutable string.
struct Output {
    QVStringRef text;
    bool allow_values;
};

bool AppendNative(Output& out, const char* chars, size_t count) {
    return count == 0 || QVStringAppendNativeChars(out.text, chars, count);
}

// The host format for one directive: the flags, the width and precision as numbers (a "*"
// already read), the host's length modifier and the conversion.
void HostFormat(const Directive& d, int32_t width, bool has_precision, int32_t precision,
                const char* modifier, char conversion, char (&r_format)[48]) {
    char* p = r_format;
    *p++ = '%';
    for (uint32_t i = 0; i < d.flag_count; ++i)
        *p++ = d.flags[i];
    if (width >= 0) p += std::snprintf(p, 12, "%d", int(width));
    if (has_precision) p += std::snprintf(p, 13, ".%d", int(precision));
    while (*modifier != 0)
        *p++ = *modifier++;
    *p++ = conversion;
    *p = 0;
}

template <typename T>
bool Print(Output& out, const char* format, T value) {
    char small[256];
    int length = std::snprintf(small, sizeof small, format, value);
    if (length < 0) return false;
    if (size_t(length) < sizeof small) return AppendNative(out, small, size_t(length));
    void* buffer;
    if (!QVMemoryAllocate(size_t(length) + 1, buffer)) return false;
    std::snprintf(static_cast<char*>(buffer), size_t(length) + 1, format, value);
    bool ok = AppendNative(out, static_cast<char*>(buffer), size_t(length));
    QVMemoryDeallocate(buffer);
    return ok;
}

// A wide C string (wchar_t, whatever its width on the host) as native text.
bool NativeOfWide(const wchar_t* wide, bool limited, int32_t limit, char*& r_chars) {
    if (wide == nullptr) wide = L"(null)";
    size_t count = 0;
    while ((!limited || count < size_t(limit)) && wide[count] != 0)
        ++count;
    void* buffer;
    if (!QVMemoryAllocate(count + 1, buffer)) return false;
    auto chars = static_cast<char*>(buffer);
    for (size_t i = 0; i < count; ++i) {
        auto unit = uint32_t(wide[i]);
        chars[i] = unit <= 0xFFFF ? QVNativeCharFromUnicodeLossy(char16_t(unit)) : '?';
    }
    chars[count] = 0;
    r_chars = chars;
    return true;
}

bool AppendValue(Output& out, const QVRange* range, QVValueRef value) {
    QVStringRef text;
    if (value == nullptr) {
        text = QVSTR("(null)");
        if (text == nullptr) return false;
        QVValueRetain(text);
    } else if (QVValueGetTypeCode(value) == kQVValueTypeCodeString) {
        text = QVValueRetain(static_cast<QVStringRef>(value));
    } else if (!QVValueCopyDescription(value, text)) {
        return false;
    }
    bool ok = range != nullptr ? QVStringAppendSubstring(out.text, text, *range)
                               : QVStringAppend(out.text, text);
    QVValueRelease(text);
    return ok;
}

// A directive with no flag, width or precision, whose text needs no C library.
bool IsPlain(const Directive& d, int32_t width, bool has_precision) {
    return d.flag_count == 0 && width < 0 && !has_precision;
}

bool AppendDecimal(Output& out, unsigned long long magnitude, bool negative) {
    char digits[24];
    char* p = digits + sizeof digits;
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    return AppendNative(out, p, size_t(digits + sizeof digits - p));
}

// Formats one standard directive, reading its argument with the directive's own type.
bool FormatDirective(Output& out, const Directive& d, int32_t width, bool has_precision,
                     int32_t precision, va_list* args) {
    char format[48];
    char conversion = d.conversion;
    switch (conversion) {
        case 'd':
        case 'i': {
            long long value;
            if (d.modifier == kHH)
                value = static_cast<signed char>(va_arg(*args, int));
            else if (d.modifier == kH)
                value = static_cast<short>(va_arg(*args, int));
            else if (d.modifier == kL)
                value = va_arg(*args, long);
            else if (d.modifier == kLL || d.modifier == kLongDouble)
                value = va_arg(*args, long long);
            else if (d.modifier == kJ)
                value = va_arg(*args, intmax_t);
            else if (d.modifier == kT || d.modifier == kI)
                value = va_arg(*args, ptrdiff_t);
            else if (d.modifier == kZ)
                value = static_cast<long long>(va_arg(*args, size_t));
            else if (d.modifier == kI64)
                value = va_arg(*args, int64_t);
            else if (d.modifier == kI32)
                value = va_arg(*args, int32_t);
            else
                value = va_arg(*args, int);
            if (IsPlain(d, width, has_precision))
                return AppendDecimal(out,
                                     value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                               : static_cast<unsigned long long>(value),
                                     value < 0);
            HostFormat(d, width, has_precision, precision, "ll", conversion, format);
            return Print(out, format, value);
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long value;
            if (d.modifier == kHH)
                value = static_cast<unsigned char>(va_arg(*args, unsigned int));
            else if (d.modifier == kH)
                value = static_cast<unsigned short>(va_arg(*args, unsigned int));
            else if (d.modifier == kL)
                value = va_arg(*args, unsigned long);
            else if (d.modifier == kLL || d.modifier == kLongDouble)
                value = va_arg(*args, unsigned long long);
            else if (d.modifier == kJ)
                value = va_arg(*args, uintmax_t);
            else if (d.modifier == kT)
                value = static_cast<unsigned long long>(va_arg(*args, ptrdiff_t));
            else if (d.modifier == kZ || d.modifier == kI)
                value = va_arg(*args, size_t);
            else if (d.modifier == kI64)
                value = va_arg(*args, uint64_t);
            else if (d.modifier == kI32)
                value = va_arg(*args, uint32_t);
            else
                value = va_arg(*args, unsigned int);
            if (conversion == 'u' && IsPlain(d, width, has_precision))
                return AppendDecimal(out, value, false);
            HostFormat(d, width, has_precision, precision, "ll", conversion, format);
            return Print(out, format, value);
        }
        case 'c': {
            int value;
            if (d.modifier == kL) {
                // wint_t is promoted to int where it is narrower (16 bits on Windows).
                uint32_t unit;
                if constexpr (sizeof(wint_t) < sizeof(int))
                    unit = uint32_t(va_arg(*args, int));
                else
                    unit = uint32_t(va_arg(*args, wint_t));
                value = static_cast<unsigned char>(
                    unit <= 0xFFFF ? QVNativeCharFromUnicodeLossy(char16_t(unit)) : '?');
            } else
                value = va_arg(*args, int);
            HostFormat(d, width, has_precision, precision, "", 'c', format);
            return Print(out, format, value);
        }
        case 'a':
        case 'A':
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            if (d.modifier == kLongDouble) {
                long double value = va_arg(*args, long double);
                HostFormat(d, width, has_precision, precision, "L", conversion, format);
                return Print(out, format, value);
            } else {
                double value = va_arg(*args, double);
                HostFormat(d, width, has_precision, precision, "", conversion, format);
                return Print(out, format, value);
            }
        case 'p': {
            void* value = va_arg(*args, void*);
            HostFormat(d, width, has_precision, precision, "", 'p', format);
            return Print(out, format, value);
        }
        case 's': {
            HostFormat(d, width, has_precision, precision, "", 's', format);
            if (d.modifier == kL) {
                char* chars;
                if (!NativeOfWide(va_arg(*args, const wchar_t*), has_precision, precision, chars))
                    return false;
                bool ok = Print(out, format, static_cast<const char*>(chars));
                QVMemoryDeallocate(chars);
                return ok;
            }
            const char* value = va_arg(*args, const char*);
            if (value == nullptr) value = "(null)";
            if (IsPlain(d, width, has_precision))
                return AppendNative(out, value, std::strlen(value));
            return Print(out, format, value);
        }
        default:
            return false;
    }
}

bool FormatInto(Output& out, const char* format, va_list* args) {
    const char* p = format;
    while (*p != 0) {
        const char* run = p;
        while (*p != 0 && *p != '%')
            ++p;
        if (!AppendNative(out, run, size_t(p - run))) return false;
        if (*p == 0) break;
        ++p;
        Directive d;
        if (!ParseDirective(p, d)) return false;
        int32_t width = d.width;
        const QVRange* range = nullptr;
        if (d.conversion == '@') {
            // Flags, a width and a precision are accepted and ignored; a "*" width brings the
            // range to insert, a "*" precision nothing.
            if (!out.allow_values) return false;
            if (d.width_star) range = va_arg(*args, const QVRange*);
            if (!AppendValue(out, range, va_arg(*args, QVValueRef))) return false;
            continue;
        }
        if (d.width_star) {
            int value = va_arg(*args, int);
            // A negative "*" width means left adjustment.
            if (value < 0) {
                if (std::memchr(d.flags, '-', d.flag_count) == nullptr && d.flag_count < 7)
                    d.flags[d.flag_count++] = '-';
                width = value == INT_MIN ? INT_MAX : -value;
            } else {
                width = value;
            }
        }
        int32_t precision = d.precision;
        bool has_precision = d.has_precision;
        if (d.precision_star) {
            int value = va_arg(*args, int);
            // A negative "*" precision counts as none.
            if (value < 0)
                has_precision = false;
            else
                precision = value;
        }
        if (d.conversion == '%') {
            if (!AppendNative(out, "%", 1)) return false;
            continue;
        }
        if (!FormatDirective(out, d, width, has_precision, precision, args)) return false;
    }
    return true;
}

bool Format(const char* format, va_list args, bool allow_values, QVStringRef& r_string) {
    Output out{nullptr, allow_values};
    if (!QVStringCreateMutable(0, out.text)) return false;
    va_list copy;
    va_copy(copy, args);
    bool ok = FormatInto(out, format != nullptr ? format : "", &copy);
    va_end(copy);
    if (!ok || !QVStringCopyAndRelease(out.text, r_string)) {
        QVValueRelease(out.text);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

bool QVStringFormatV(QVStringRef& r_string, const char* format, va_list args) {
    return Format(format, args, true, r_string);
}

bool QVStringFormat(QVStringRef& r_string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = QVStringFormatV(r_string, format, args);
    va_end(args);
    return ok;
}

bool QVStringAppendFormatV(QVStringRef string, const char* format, va_list args) {
    QVStringRef text;
    if (!QVStringFormatV(text, format, args)) return false;
    bool ok = QVStringAppend(string, text);
    QVValueRelease(text);
    return ok;
}

bool QVStringAppendFormat(QVStringRef string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = QVStringAppendFormatV(string, format, args);
    va_end(args);
    return ok;
}

bool QVNativeFormatV(const char* format, va_list args, char*& r_buffer, size_t& r_length) {
    QVStringRef text;
    if (!Format(format, args, false, text)) return false;
    uint32_t length = QVStringGetLength(text);
    void* buffer;
    bool ok = QVMemoryAllocate(size_t(length) + 1, buffer);
    if (ok) {
        // Only native bytes were appended, so the text is native.
        std::memcpy(buffer, QVStringGetNativeCharPtr(text), size_t(length) + 1);
        r_buffer = static_cast<char*>(buffer);
        r_length = length;
    }
    QVValueRelease(text);
    return ok;
}

}  // extern "C"
