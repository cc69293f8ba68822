// Scanning numbers out of native text, and helpers of native text, units and raw arrays.
#include "engine/script/number_scan.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/string.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives -1 for the decimal digits as well, so callers test IsDigit first.
int HexLetter(char c) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Moves pointer and length together. The length may reach 0 with the pointer just past the text,
// so callers check it before reading a character.
void SkipBlanks(const char*& x_text, uint32_t& x_length) {
    while (x_length > 0 && QVCharIsBlank(*x_text)) {
        ++x_text;
        --x_length;
    }
}

// The whole string as one integer, rounded or not.
bool WholeInteger(QVStringRef string, bool round, int32_t& r_value) {
    // Native text is scanned where it lies: every lookup of an object by name asks first
    // whether the name is a number.
    const char* text = string != nullptr ? QVStringGetNativeCharPtr(string) : nullptr;
    // A null native pointer sends the string through a copy, which `chars` keeps alive while
    // `text` points into it.
    uint32_t length = text != nullptr ? QVStringGetLength(string) : 0;
    std::unique_ptr<char[]> chars;
    if (text == nullptr) {
        chars = QVStringCopyNativeText(string, length);
        if (chars == nullptr) return false;
        text = chars.get();
    }
    bool ok;
    int32_t value = QVTextScanInteger(text, length, 0, round, false, ok);
    // Leftover text fails the conversion: "12 a" scans as 12 but leaves "a". The caller's value is
    // then untouched.
    if (!ok || length != 0) return false;
    r_value = value;
    return true;
}

// The type word of each object kind that has one.
const char* TypeWord(uint32_t kind) {
    // A kind without a word gives null, and QVNameMatchesObjectReference then accepts only the
    // bare name.
    switch (kind) {
        case 41:
            return "stack";
        case 43:
            return "audioclip";
        case 44:
            return "videoclip";
        case 45:
            return "background";
        case 46:
            return "card";
        case 48:
            return "group";
        case 50:
            return "button";
        case 52:
            return "scrollbar";
        case 53:
            return "player";
        case 54:
            return "image";
        case 55:
            return "graphic";
        case 56:
            return "EPS";
        case 57:
            return "magnifier";
        case 58:
            return "colorPalette";
        case 59:
            return "widget";
        case 60:
            return "field";
        default:
            return nullptr;
    }
}

// Works for 8-bit and 16-bit characters alike; letters outside A to Z, accented ones included,
// stay as they are.
template <typename Char>
Char FoldAscii(Char c) {
    return c >= 'A' && c <= 'Z' ? Char(c + ('a' - 'A')) : c;
}

}  // namespace

// The buffer has no room for a terminator, so readers must go by r_length. An empty string still
// gets one character of storage, and null means only that memory ran out.
std::unique_ptr<char[]> QVStringCopyNativeText(QVStringRef string, uint32_t& r_length) {
    r_length = QVStringGetLength(string);
    std::unique_ptr<char[]> chars(new (std::nothrow) char[r_length != 0 ? r_length : 1]);
    if (chars != nullptr) QVStringGetNativeChars(string, QVRange{0, r_length}, chars.get());
    return chars;
}

extern "C" {

int32_t QVTextScanInteger(const char*& x_text, uint32_t& x_length, char delimiter, bool round,
                          bool octal, bool& r_ok) {
    r_ok = false;
    // The scan runs on copies and stores them back only at the end, so a failure leaves the
    // caller's cursor where it was.
    const char* p = x_text;
    uint32_t n = x_length;
    SkipBlanks(p, n);
    if (n == 0) return 0;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        --n;
        if (n == 0) return 0;
    }
    uint32_t base = 10;
    // At least one character must follow the prefix. A bare "0x" stays decimal and fails at the
    // "x".
    if (*p == '0' && n > 2 && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        n -= 2;
    } else if (*p == '0' && octal) {
        base = 8;
        ++p;
        --n;
    }
    const char* digits_start = p;
    uint64_t value = 0;
    while (n > 0) {
        char c = *p;
        int digit = IsDigit(c) ? c - '0' : base == 16 ? HexLetter(c) : -1;
        if (digit >= 0) {
            if (base == 16) {
                // More than 32 bits of digits would wrap: refused.
                if (value * 16 + uint32_t(digit) > 0xFFFFFFFFu) return 0;
            } else if (value > 2147483647u / base - uint32_t(digit)) {
                return 0;
            }
            value = value * base + uint32_t(digit);
            ++p;
            --n;
            continue;
        }
        if (QVCharIsBlank(c)) {
            SkipBlanks(p, n);
            if (n > 0 && delimiter != 0 && *p == delimiter) {
                ++p;
                --n;
            }
            break;
        }
        if (delimiter != 0 && c == delimiter) {
            ++p;
            --n;
            break;
        }
        if (c == '.') {
            if (p == digits_start && n == 1) return 0;  // nothing but the point
            ++p;
            --n;
            if (round) {
                // Only the magnitude is rounded and the sign is applied last, so "-2.5" becomes 3
                // and then -3. "2.49" looks at the 4 alone and stays 2.
                if (n > 0 && *p > '4') ++value;
                while (n > 0 && IsDigit(*p)) {
                    ++p;
                    --n;
                }
            } else {
                // "7.00" is 7, but "7.05" stops at the 5, which is neither delimiter nor blank,
                // and fails. QVTextScanReal relies on that failure to go on to the real
                // conversion.
                while (n > 0 && *p == '0') {
                    ++p;
                    --n;
                }
            }
            if (n > 0) {
                if (*p != delimiter && !QVCharIsBlank(*p)) return 0;
                ++p;
                --n;
            }
            break;
        }
        return 0;  // any other character, an exponent included
    }
    SkipBlanks(p, n);
    x_text = p;
    x_length = n;
    r_ok = true;
    uint32_t bits = uint32_t(value);
    // Negation is done unsigned so that it wraps instead of overflowing: "-0xFFFFFFFF" gives 1.
    return negative ? int32_t(0u - bits) : int32_t(bits);
}

double QVTextScanReal(const char*& x_text, uint32_t& x_length, char delimiter, bool octal,
                      bool& r_ok) {
    const char* p = x_text;
    uint32_t n = x_length;
    // Whole numbers are settled here, hexadecimal and octal ones included. On failure r_ok is
    // already false, so the early returns below need not set it.
    int32_t integer = QVTextScanInteger(p, n, delimiter, false, octal, r_ok);
    if (r_ok) {
        x_text = p;
        x_length = n;
        return integer;
    }
    p = x_text;
    n = x_length;
    SkipBlanks(p, n);
    // Text the integer scanner refused must not be partly accepted by strtod. "0x1.8" would be
    // read as a hexadecimal fraction, and "5-3" as 5 with the rest left over.
    if (n >= 2) {
        char second = p[1];
        if ((second == 'x' || second == 'X') && (n == 2 || IsDigit(p[2]) || HexLetter(p[2]) >= 0))
            return 0;
        if (second == '+' || second == '-') return 0;
    }
    // strtod needs a terminator, which the scanned text may not have. "2e3" gets here because the
    // integer scanner refuses exponents, and comes out as 2000.
    char buffer[384];
    uint32_t count = n < 383 ? n : 383;
    std::memcpy(buffer, p, count);
    buffer[count] = '\0';
    char* end;
    double real = std::strtod(buffer, &end);
    if (end == buffer) return 0;
    // The offset in the buffer equals the offset from `p`, as the copy began there. Text right
    // after the number is no error: "1.5abc" gives 1.5 with the cursor at "abc", so callers check
    // the remaining length.
    uint32_t used = uint32_t(end - buffer);
    p += used;
    n -= used;
    SkipBlanks(p, n);
    if (n > 0 && delimiter != 0 && *p == delimiter) {
        ++p;
        --n;
    }
    x_text = p;
    x_length = n;
    r_ok = true;
    return real;
}

bool QVStringToInt32(QVStringRef string, int32_t& r_integer) {
    return WholeInteger(string, false, r_integer);
}

bool QVStringScanInteger(QVStringRef string, int32_t& r_value) {
    uint32_t length;
    std::unique_ptr<char[]> chars = QVStringCopyNativeText(string, length);
    if (chars == nullptr) return false;
    const char* text = chars.get();
    bool ok;
    // The remaining length is not checked, unlike in WholeInteger: "12 abc" gives 12. "12abc"
    // still fails, as a letter does not end a number.
    int32_t value = QVTextScanInteger(text, length, 0, false, false, ok);
    if (ok) r_value = value;
    return ok;
}

bool QVStringToInt16(QVStringRef string, int16_t& r_value) {
    int32_t value;
    // Rounding comes before the range test: "32767.4" passes as 32767, "32767.5" becomes 32768 and
    // fails.
    if (!WholeInteger(string, true, value) || value < INT16_MIN || value > INT16_MAX) return false;
    r_value = int16_t(value);
    return true;
}

bool QVStringToUInt16(QVStringRef string, uint16_t& r_value) {
    int32_t value;
    // "-0.4" rounds to 0 and passes, while "-0.5" becomes -1 and fails.
    if (!WholeInteger(string, true, value) || value < 0 || value > UINT16_MAX) return false;
    r_value = uint16_t(value);
    return true;
}

double QVUInt16ToUnit(uint16_t value) {
    return value / 65535.0;
}

uint16_t QVUnitToUInt16(double unit) {
    // Truncates, so 0.5 gives 32767 from 32767.5. Nothing is clamped: the unit must lie from 0 to
    // 1.
    return uint16_t(std::trunc(unit * 65535));
}

// Reads ten bytes: a sign bit, 15 bits of exponent and a 64-bit mantissa with an explicit integer
// bit. The mantissa is scaled in two halves, the exponent bias 16383 plus 31 or 63 giving 16414
// and 16446. For exponent 0x400E and a high half of 0xAC440000 the shift is -16 and the value
// 44100. The top exponent gives infinity whatever the mantissa.
double QVExtendedToDouble(const uint8_t* bytes) {
    bool negative = (bytes[0] & 0x80) != 0;
    int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    uint32_t high =
        uint32_t(bytes[2]) << 24 | uint32_t(bytes[3]) << 16 | uint32_t(bytes[4]) << 8 | bytes[5];
    uint32_t low =
        uint32_t(bytes[6]) << 24 | uint32_t(bytes[7]) << 16 | uint32_t(bytes[8]) << 8 | bytes[9];
    double value;
    if (exponent == 0x7FFF)
        value = HUGE_VAL;
    else if (exponent == 0 && high == 0 && low == 0)
        value = 0;
    else
        value =
            std::ldexp(double(high), exponent - 16414) + std::ldexp(double(low), exponent - 16446);
    return negative ? -value : value;
}

// Each character is read before its own slot is written, so both pointers may be the same buffer.
// No terminator is added.
void QVNativeCharsLowercase(const char* chars, size_t count, char* r_lowered) {
    for (size_t i = 0; i < count; ++i)
        r_lowered[i] = FoldAscii(chars[i]);
}

bool QVRawArrayResize(void*& x_block, size_t element_size, uint32_t count) {
    if (count == 0) {
        QVMemoryDeallocate(x_block);
        x_block = nullptr;
        return true;
    }
    // Refuses a byte size that would wrap and yield a block too small for the count.
    if (element_size != 0 && count > SIZE_MAX / element_size) return false;
    void* block;
    if (!QVMemoryReallocate(x_block, element_size * count, block)) return false;
    x_block = block;
    return true;
}

bool QVNameMatchesObjectReference(QVStringRef name, uint32_t kind, QVStringRef candidate) {
    if (QVStringIsEmpty(name) || QVStringIsEmpty(candidate)) return false;
    if (QVStringIsEqualTo(name, candidate, kQVStringCompareCaseless)) return true;
    uint32_t quote;
    if (!QVStringFirstIndexOfChar(candidate, '"', 0, kQVStringCompareExact, quote)) return false;
    uint32_t name_length = QVStringGetLength(name);
    // For the name Foo and the candidate `button "Foo"` the quote is at 7 and the closing one must
    // be at 7 + 1 + 3 = 11. Text after it is not looked at, so `button "Foo" of card 1` matches
    // too.
    uint32_t closing = quote + 1 + name_length;
    if (closing >= QVStringGetLength(candidate) ||
        QVStringGetCharAtIndex(candidate, closing) != u'"' ||
        !QVStringSubstringIsEqualTo(candidate, QVRange{quote + 1, name_length}, name,
                                    kQVStringCompareCaseless))
        return false;
    const char* word = TypeWord(kind);
    if (word == nullptr) return false;
    uint32_t word_length = uint32_t(std::strlen(word));
    // The word must fit before the quote, and only the start of the candidate is compared with it.
    return word_length <= quote &&
           QVStringSubstringIsEqualToCString(candidate, QVRange{0, word_length}, word,
                                             kQVStringCompareCaseless);
}

}  // extern "C"

// ---- Character views --------------------------------------------------------------------------

template <>
bool QVCharsView<char>::ToUInt32(uint32_t& r_value) const {
    const char* text = chars;
    uint32_t n = length;
    // An unsigned value takes no minus sign.
    const char* first = text;
    uint32_t rest = n;
    SkipBlanks(first, rest);
    bool ok;
    int32_t value = QVTextScanInteger(text, n, 0, false, false, ok);
    if (!ok || n != 0) return false;
    // The sign is looked for in the text because the value cannot tell: "0xFFFFFFFF" scans as -1
    // and is the valid 4294967295. "-0" passes as 0, "-5" fails.
    if (rest > 0 && *first == '-' && value != 0) return false;
    r_value = uint32_t(value);
    return true;
}

template <typename Char>
bool QVCharsView<Char>::Find(QVCharsView needle, bool caseless, uint32_t& r_offset) const {
    if (needle.length == 0 || needle.length > length) return false;
    // Tries each offset in turn and stops at the first full match; r_offset is written only then.
    for (uint32_t at = 0; at + needle.length <= length; ++at) {
        uint32_t i = 0;
        while (i < needle.length &&
               (caseless ? FoldAscii(chars[at + i]) == FoldAscii(needle.chars[i])
                         : chars[at + i] == needle.chars[i]))
            ++i;
        if (i == needle.length) {
            r_offset = at;
            return true;
        }
    }
    return false;
}

template <typename Char>
bool QVCharsView<Char>::SplitLines(QVCharsView*& r_lines, uint32_t& r_count) const {
    r_lines = nullptr;
    r_count = 0;
    if (length == 0) return true;
    uint32_t count = 1;
    // The last character is left out, so a final line feed adds no line: "a\nb\n" counts 2, as
    // does "a\nb".
    for (uint32_t i = 0; i + 1 < length; ++i)
        if (chars[i] == '\n') ++count;
    void* block = nullptr;
    if (!QVRawArrayResize(block, sizeof(QVCharsView), count)) return false;
    auto lines = static_cast<QVCharsView*>(block);
    uint32_t start = 0, line = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (chars[i] != '\n') continue;
        // The views point into the original text and are valid only as long as it is. A carriage
        // return before the line feed stays in the line.
        lines[line++] = QVCharsView{chars + start, i - start};
        start = i + 1;
    }
    if (start < length) lines[line++] = QVCharsView{chars + start, length - start};
    r_lines = lines;
    r_count = line;
    return true;
}

// The template bodies live in this source file, so other files can link only to the character
// types instantiated here.
template bool QVCharsView<char>::Find(QVCharsView, bool, uint32_t&) const;
template bool QVCharsView<char16_t>::Find(QVCharsView, bool, uint32_t&) const;
template bool QVCharsView<char>::SplitLines(QVCharsView*&, uint32_t&) const;
template bool QVCharsView<char16_t>::SplitLines(QVCharsView*&, uint32_t&) const;
