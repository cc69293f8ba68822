// Text to number conversions and the byte filters. The parsers read runs of native characters
// with a length and never past it; real numbers are read without the C library's
// locale-dependent conversion, since the engine may set any locale.
#include "foundation/convert.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/error.h"
#include "foundation/native.h"

namespace {

// Compares against fixed characters because the C library's isspace follows the locale, which the
// engine may change. Bytes above 0x7F never count as white space here.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit, so callers test the sign
// before they use the result.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A buffer of the foundation allocator, freed when it goes out of scope unless released.
class Block {
public:
    Block() = default;
    ~Block() { QVMemoryDeallocate(block_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    bool Allocate(size_t size) { return QVMemoryAllocate(size, block_); }
    bool Resize(size_t size) { return QVMemoryReallocate(block_, size, block_); }
    template <typename T>
    T* As() const {
        return static_cast<T*>(block_);
    }
    // Hands the buffer to the caller and forgets it, so the destructor no longer frees it. Callers
    // do this after another object has taken the buffer over.
    void* Release() {
        void* block = block_;
        block_ = nullptr;
        return block;
    }

private:
    void* block_ = nullptr;
};

// The native characters of a string: its own buffer when stored native, otherwise the lossy
// native form of its UTF-16 text. `exact` tells whether every character had a native form.
struct NativeText {
    // Points either into the string's own buffer or into `owned`, so it must not be used after the
    // string or this struct is gone.
    const char* chars = nullptr;
    uint32_t length = 0;
    bool exact = true;
    Block owned;

    bool Load(QVStringRef string) {
        length = QVStringGetLength(string);
        if (QVStringIsNative(string)) {
            // An empty string gets a literal instead of its buffer pointer, so a null pointer here
            // means failure and not merely no text.
            chars = length != 0 ? QVStringGetNativeCharPtr(string) : "";
            return chars != nullptr;
        }
        // The UTF-16 copy is needed only for the conversion and is freed on return; the native
        // result lives on in `owned`.
        Block units;
        if (!units.Allocate(size_t(length) * sizeof(char16_t)) || !owned.Allocate(length))
            return false;
        QVStringGetChars(string, QVRange{0, length}, units.As<char16_t>());
        size_t written;
        // Characters without a native form become '?'. The number conversions refuse such text
        // through `exact`, while the Base64 and URL functions carry on with the replaced
        // characters.
        exact =
            QVNativeCharsFromUnicode(units.As<char16_t>(), length, owned.As<char>(), written, '?');
        chars = owned.As<char>();
        return true;
    }
};

// ---- Real numbers ---------------------------------------------------------------------------

// Whether an out-of-range reading overflowed (true) or underflowed: the order of magnitude of
// the mantissa's first significant digit plus the exponent.
bool Overflows(const char* p, const char* end, bool hex) {
    // Counts decimal digits for a decimal mantissa and bits for a hexadecimal one, to match the
    // exponent, which is a power of ten after "e" and a power of two after "p".
    int64_t order = 0;
    bool significant = false, point = false;
    int digit_bits = hex ? 4 : 1;
    for (; p < end; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        int value = hex ? HexValue(*p) : (IsDigit(*p) ? *p - '0' : -1);
        if (value < 0) break;
        // Set before the two tests below, so the first nonzero digit itself counts when it stands
        // before the point and stops the countdown when it stands after it. "1e400" gives 1 + 400
        // = 401, an overflow; "0.001e-400" gives -2 - 400 = -402, an underflow.
        if (value != 0) significant = true;
        if (!point && significant) order += digit_bits;
        if (point && !significant) order -= digit_bits;
    }
    // In a hexadecimal mantissa "e" is a digit and the loop above has already consumed it, so
    // there only "p" can start the exponent.
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        // The exponent is capped at 2^40 while it is read, so a long run of digits cannot overflow
        // the 64-bit sum.
        int64_t exponent = 0;
        for (; p < end && IsDigit(*p); ++p)
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), int64_t(1) << 40);
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}

// The strtod grammar over the whole text (leading white space already skipped): a sign, then a
// hexadecimal real after "0x", a decimal real, an infinity or a NaN, then only white space.
bool ParseReal(const char* text, uint32_t length, double& r_real) {
    const char* p = text;
    const char* end = text + length;
    bool negative = false;
    // The sign is taken off here because std::from_chars accepts no leading "+". The next line
    // then refuses a second sign, which from_chars would otherwise accept when it is a minus.
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || *p == '+' || *p == '-') return false;
    // The prefix counts only when a hexadecimal digit follows, directly or after a point.
    // Otherwise "0x" reads as the number 0 followed by "x", and the check of the remaining text
    // refuses it.
    bool hex = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
               (HexValue(p[2]) >= 0 || (end - p > 3 && p[2] == '.' && HexValue(p[3]) >= 0));
    // std::from_chars reads hexadecimal digits without a "0x" prefix, so the prefix has to be
    // stepped over first.
    const char* first = hex ? p + 2 : p;
    double value = 0;
    std::from_chars_result result = std::from_chars(
        first, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return false;
    // On this error from_chars leaves `value` unchanged, so the result is chosen here: "1e400"
    // becomes infinity and "1e-400" becomes zero. Neither counts as a failure.
    if (result.ec == std::errc::result_out_of_range)
        value = Overflows(first, result.ptr, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    for (const char* rest = result.ptr; rest < end; ++rest)
        if (!IsSpace(*rest)) return false;
    r_real = negative ? -value : value;
    return true;
}

// Tries the integer grammar first, since that one knows octal and the 32-bit hexadecimal form, and
// turns to the real grammar when it fails. "2147483648" is too large for the integer parser, and
// so is read as a real.
bool ConvertToReal(const char* chars, uint32_t length, bool octal, double& r_real) {
    int32_t integer;
    uint32_t rest;
    if (QVTextParseInteger(chars, length, octal, integer, rest)) {
        // An integer followed by more text, as in "12 7", is refused at once; the real grammar
        // would not accept it either.
        if (rest != length) return false;
        r_real = integer;
        return true;
    }
    uint32_t start = 0;
    while (start < length && IsSpace(chars[start]))
        ++start;
    const char* text = chars + start;
    uint32_t count = length - start;
    if (count == 0) return false;
    // These checks look at the second character after the white space, so they narrow what
    // ParseReal would take: "0x.8" is refused here, while in "-0x.8" the second character is "0"
    // and the text goes on to ParseReal.
    if (count > 1) {
        char second = text[1];
        if (second == '+' || second == '-') return false;
        if ((second == 'x' || second == 'X') && !(count > 2 && HexValue(text[2]) >= 0))
            return false;
    }
    // The count includes trailing white space, so a short number followed by enough blanks is
    // refused too.
    if (count >= 385) return false;
    return ParseReal(text, count, r_real);
}

// ---- gzip -----------------------------------------------------------------------------------

constexpr uint8_t kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x03};
// The optional gzip header fields that have to be stepped over. The remaining defined bit, 1, only
// hints that the content is text and adds no bytes.
enum : uint8_t { kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16 };

// Built byte by byte, so the result does not depend on the machine's byte order or on the
// alignment of the pointer.
uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLE32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// The length test comes first and guards the reads after it. Flag values of 32 and above use bits
// that gzip reserves, so such data is not taken for a member.
bool IsGzipMember(const uint8_t* bytes, size_t length) {
    return length >= 10 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 0x08 &&
           bytes[3] < 32;
}

// The offset of a member's deflate stream, past its optional header fields; false when the
// header runs past the end or its CRC-16 does not match.
bool SkipGzipHeader(const uint8_t* bytes, size_t length, size_t& r_offset) {
    uint8_t flags = bytes[3];
    size_t at = 10;
    if (flags & kFlagExtra) {
        if (length - at < 2) return false;
        size_t extra = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8;
        at += 2;
        if (length - at < extra) return false;
        at += extra;
    }
    // Both fields are zero-terminated and the name comes before the comment in the stream, so the
    // order of this list matters.
    for (uint8_t field : {kFlagName, kFlagComment}) {
        if ((flags & field) == 0) continue;
        const void* zero = std::memchr(bytes + at, 0, length - at);
        if (zero == nullptr) return false;
        at = size_t(static_cast<const uint8_t*>(zero) - bytes) + 1;
    }
    if (flags & kFlagHeaderCrc) {
        if (length - at < 2) return false;
        // The header check is the low 16 bits of a CRC-32 over all header bytes before it, so it
        // has to be computed before `at` moves on.
        uint32_t crc = uint32_t(crc32(0, bytes, uInt(at))) & 0xFFFF;
        if (crc != (uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8)) return false;
        at += 2;
    }
    r_offset = at;
    return true;
}

// Output of an inflation, grown as it fills.
struct Output {
    // Holds the joined output of the members inflated so far; `length` bytes are filled and
    // `capacity` are allocated.
    Block block;
    size_t length = 0;
    size_t capacity = 0;

    bool Reserve(size_t wanted) {
        if (wanted <= capacity) return true;
        // Keeps the total within 32 bits, the width of zlib's counts and of the length later given
        // to the data object.
        if (wanted > 0xFFFFFFFF) return false;
        // At least doubles the buffer, so asking for one byte more, as the inflate loop does, does
        // not cause a reallocation per byte.
        size_t grown = std::max<size_t>(wanted, std::min<size_t>(capacity * 2, 0xFFFFFFFF));
        if (!block.Resize(grown)) return false;
        capacity = grown;
        return true;
    }
};

// Inflates one member from `offset`; r_end receives the offset after its trailer.
bool InflateMember(const uint8_t* bytes, size_t length, size_t offset, Output& output,
                   size_t& r_end) {
    z_stream stream{};
    // Negative window bits ask zlib for a raw deflate stream. The gzip header and trailer are
    // handled by the code around it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    // Earlier members may already have filled part of the output; this marks where the current one
    // begins, for its checksum and size.
    size_t start = output.length;
    // The stored length is only a hint for the first buffer: a damaged trailer must not make
    // it huge, so it is capped by the most that deflate can expand the payload.
    uint64_t hint = ReadLE32(bytes + length - 4);
    // The added 64 keeps the upper bound from falling below the lower bound of 64, which
    // std::clamp requires. With several members the hint comes from the last trailer in the data,
    // which does no harm because the loop grows the buffer as needed.
    uint64_t most = uint64_t(length - offset) * 1032 + 64;
    bool ok = output.Reserve(start + size_t(std::clamp<uint64_t>(hint, 64, most)));
    stream.next_in = const_cast<Bytef*>(bytes + offset);
    stream.avail_in = uInt(length - offset);
    int status = Z_OK;
    while (ok) {
        if (output.length == output.capacity && !output.Reserve(output.capacity + 1)) {
            ok = false;
            break;
        }
        // Worked out anew in each round, because growing the buffer may have moved it.
        stream.next_out = output.block.As<Bytef>() + output.length;
        stream.avail_out = uInt(output.capacity - output.length);
        status = inflate(&stream, Z_NO_FLUSH);
        output.length = output.capacity - stream.avail_out;
        if (status == Z_STREAM_END) break;
        // Out of input before the stream ended: truncated.
        if (status != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) ok = false;
    }
    // The input that zlib did not use begins with this member's trailer, and may go on with
    // further members.
    size_t consumed = length - offset - stream.avail_in;
    inflateEnd(&stream);
    if (!ok) return false;
    size_t trailer = offset + consumed;
    if (length - trailer < 8) return false;
    size_t produced = output.length - start;
    uint32_t crc = uint32_t(crc32(0, output.block.As<Bytef>() + start, uInt(produced)));
    // The trailer holds the CRC-32 and then the size modulo 2^32. Both are checked against this
    // member's bytes alone, not the whole output.
    if (crc != ReadLE32(bytes + trailer) || uint32_t(produced) != ReadLE32(bytes + trailer + 4))
        return false;
    r_end = trailer + 8;
    return true;
}

// ---- Base64 ---------------------------------------------------------------------------------

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kBase64LineLength = 72;

// "=" gives -1 like any other foreign character, so the decoder has to test for padding
// separately.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The replacement text of each byte: letters, digits and "*-._" stand for themselves, a space
// is "+", a line feed "%0D%0A" and any other byte "%" and two upper-case hexadecimal digits.
struct UrlEncodeTable {
    // Six characters for the longest replacement, "%0D%0A", and a terminating zero. The
    // constructor zeroes all entries first, and the encoder relies on that when it measures them
    // with strlen.
    char entries[256][7];
    constexpr UrlEncodeTable() : entries() {
        constexpr char kHex[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            bool safe = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                        (b >= '0' && b <= '9') || b == '*' || b == '-' || b == '.' || b == '_';
            char* e = entries[b];
            if (safe) {
                e[0] = char(b);
            } else if (b == ' ') {
                e[0] = '+';
            } else if (b == '\n') {
                const char* crlf = "%0D%0A";
                for (int k = 0; k < 6; ++k)
                    e[k] = crlf[k];
            } else {
                e[0] = '%';
                // The high four bits come first: byte 0xE9 becomes "%E9".
                e[1] = kHex[b >> 4];
                e[2] = kHex[b & 15];
            }
        }
    }
};
constexpr UrlEncodeTable QVUrlEncodeTable;

}  // namespace

extern "C" {

// ---- Numbers --------------------------------------------------------------------------------

bool QVTextParseInteger(const char* chars, uint32_t length, bool octal, int32_t& r_value,
                        uint32_t& r_rest) {
    // Reads one integer and the white space around it. r_rest receives the index of the next
    // unread character, so "12 7" gives 12 and 3. Callers that want a single number must check
    // that r_rest equals the length. The outputs stay untouched on failure.
    uint32_t i = 0;
    while (i < length && IsSpace(chars[i]))
        ++i;
    if (i == length) return false;
    bool negative = false;
    if (chars[i] == '+' || chars[i] == '-') negative = chars[i++] == '-';
    if (i == length) return false;
    uint32_t base = 10;
    bool digits = false;
    // At least one character must follow the "x". Whether it is a digit is settled later: `digits`
    // stays false until one is read, so "0x" followed by a blank fails.
    if (chars[i] == '0' && i + 2 < length && (chars[i + 1] == 'x' || chars[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (chars[i] == '0' && octal) {
        base = 8;
        // The leading zero is itself a digit, so "0" alone is a valid number in octal mode as
        // well.
        digits = true;
        ++i;
    }
    // Decimal and octal values must fit a signed 32-bit integer; hexadecimal ones 32 bits.
    uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    uint64_t value = 0;
    while (i < length) {
        char c = chars[i];
        int digit = IsDigit(c) ? c - '0' : base == 16 ? HexValue(c) : -1;
        if (digit >= 0) {
            value = value * base + uint32_t(digit);
            // Checked after each digit, so `value` is at most 32 bits wide before the next
            // multiplication and the 64-bit arithmetic cannot overflow.
            if (value > limit) return false;
            digits = true;
            ++i;
            continue;
        }
        if (IsSpace(c)) break;
        // A point is allowed after a digit if only zeros follow it: "12." and "12.00" read as 12,
        // while "12.5" fails here and is left to the real grammar.
        if (c != '.' || !digits) return false;
        ++i;
        while (i < length && chars[i] == '0')
            ++i;
        if (i < length) {
            if (!IsSpace(chars[i])) return false;
            ++i;
        }
        break;
    }
    if (!digits) return false;
    while (i < length && IsSpace(chars[i]))
        ++i;
    uint32_t bits = uint32_t(value);
    // Negating as unsigned avoids signed overflow for -2147483648, whose magnitude does not fit a
    // positive int32_t. Hexadecimal values use all 32 bits, so "0xFFFFFFFF" becomes -1.
    r_value = int32_t(negative ? 0u - bits : bits);
    r_rest = i;
    return true;
}

bool QVTypeConvertStringToLongInteger(QVStringRef string, int32_t& r_integer) {
    NativeText text;
    if (!text.Load(string) || !text.exact) return false;
    int32_t value;
    uint32_t rest;
    // Octal is off, so "010" reads as 10. Text after the number makes the conversion fail.
    if (!QVTextParseInteger(text.chars, text.length, false, value, rest) || rest != text.length)
        return false;
    r_integer = value;
    return true;
}

bool QVTypeConvertStringToReal(QVStringRef string, double& r_real, bool convert_octals) {
    NativeText text;
    if (!text.Load(string) || !text.exact) return false;
    return ConvertToReal(text.chars, text.length, convert_octals, r_real);
}

bool QVTypeConvertDataToReal(QVDataRef data, double& r_real, bool convert_octals) {
    // The bytes are taken as native characters as they stand, without a terminating zero; the
    // parsers stop at the length.
    return ConvertToReal(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                         QVDataGetLength(data), convert_octals, r_real);
}

bool QVTypeConvertStringToBool(QVStringRef string, bool& r_bool) {
    // A false return means the string is neither word, and r_bool is then left as it was. The
    // truth value itself comes back only through r_bool.
    if (QVStringIsEqualToCString(string, "true", kQVStringCompareCaseless)) {
        r_bool = true;
        return true;
    }
    if (QVStringIsEqualToCString(string, "false", kQVStringCompareCaseless)) {
        r_bool = false;
        return true;
    }
    return false;
}

bool QVStringCreateWithIntegerInBase(uint32_t magnitude, bool negative, uint32_t base,
                                     QVStringRef& r_string) {
    if (base < 2 || base > 36) return false;
    // Base 2 needs the most room: 32 digits and a sign, which is 33 characters.
    char digits[34];
    char* p = digits + sizeof digits;
    // Digits come out lowest first, so the buffer is filled from its end. Testing after the first
    // round makes a magnitude of 0 give "0". For 255 in base 16 the remainders 15 and 15 give
    // "FF".
    do {
        uint32_t digit = magnitude % base;
        *--p = char(digit < 10 ? '0' + digit : 'A' + digit - 10);
        magnitude /= base;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    return QVStringCreateWithNativeChars(p, size_t(digits + sizeof digits - p), r_string);
}

bool QVStringParseIntegerInBase(QVStringRef string, uint32_t base, bool& r_negative,
                                uint32_t& r_magnitude, bool& r_error) {
    // Tells the two kinds of failure apart: r_error is true for bad text or a bad base, and stays
    // false when the text could not be loaded.
    r_error = false;
    NativeText text;
    if (!text.Load(string)) return false;
    if (text.length == 0 || base < 2 || base > 36) {
        r_error = true;
        return false;
    }
    uint32_t i = 0;
    bool negative = false;
    if (text.chars[0] == '+' || text.chars[0] == '-') negative = text.chars[i++] == '-';
    uint64_t magnitude = 0;
    for (; i < text.length; ++i) {
        char c = QVNativeCharUppercase(text.chars[i]);
        uint32_t digit;
        if (IsDigit(c))
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'Z')
            digit = uint32_t(c - 'A') + 10;
        else
            digit = base;
        // The magnitude is at most 0xFFFFFFFF before this step and the base at most 36, so 64 bits
        // hold the result. A character that is no digit or letter was given the value `base`,
        // which the next test refuses.
        magnitude = magnitude * base + digit;
        if (digit >= base || magnitude > 0xFFFFFFFF) {
            r_error = true;
            return false;
        }
    }
    r_negative = negative;
    r_magnitude = uint32_t(magnitude);
    return true;
}

// ---- Base64 ---------------------------------------------------------------------------------

bool QVFiltersBase64Encode(QVDataRef data, QVStringRef& r_string) {
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t length = QVDataGetLength(data);
    uint64_t characters = (uint64_t(length) + 2) / 3 * 4;
    // One line feed follows each full line of 72 characters, including a last line that is exactly
    // full: 54 bytes make 72 characters and one line feed, 73 in all.
    uint64_t size = characters + characters / kBase64LineLength;
    if (size > kQVStringMaximumLength) return QVErrorThrowOutOfMemory();
    Block output;
    if (!output.Allocate(size_t(size) + 1)) return false;
    char* out = output.As<char>();
    size_t written = 0;
    uint32_t line = 0;
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t left = std::min<uint32_t>(length - i, 3);
        // Three bytes form a 24-bit group that is cut into four 6-bit values. Missing bytes count
        // as zero bits, and "=" takes the place of the characters that would carry none of the
        // data.
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (left > 1) group |= uint32_t(bytes[i + 1]) << 8;
        if (left > 2) group |= bytes[i + 2];
        out[written++] = kBase64Alphabet[(group >> 18) & 63];
        out[written++] = kBase64Alphabet[(group >> 12) & 63];
        out[written++] = left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out[written++] = left > 2 ? kBase64Alphabet[group & 63] : '=';
        line += 4;
        if (line >= kBase64LineLength) {
            out[written++] = '\n';
            line = 0;
        }
    }
    if (!QVStringCreateWithNativeCharsAndRelease(out, written, r_string)) return false;
    // The block gives up the buffer only after the string was created; on the failure path above
    // it still owns the buffer and frees it.
    output.Release();
    return true;
}

bool QVFiltersBase64Decode(QVStringRef string, QVDataRef& r_data) {
    NativeText text;
    if (!text.Load(string)) return false;
    Block output;
    // Each group of four characters gives at most three bytes, so the text's length is always
    // enough.
    if (!output.Allocate(text.length)) return false;
    uint8_t* out = output.As<uint8_t>();
    uint32_t written = 0;
    uint32_t group[4];
    uint32_t filled = 0;
    bool padded = false;
    // Runs one step past the text, where the end acts like padding. Unpadded input therefore still
    // has its last, incomplete group written out.
    for (uint32_t i = 0; i <= text.length && !padded; ++i) {
        char c = i < text.length ? text.chars[i] : '\0';
        int value = Base64Value(c);
        if (value >= 0) {
            group[filled++] = uint32_t(value);
        } else if (c == '=' || c == '\0') {
            padded = true;
        } else {
            continue;
        }
        if (filled == 4 || padded) {
            // Two characters carry one whole byte and three carry two; a single one carries none
            // and is dropped. "QUI=" has the values 16, 20 and 8, which make the bits 0x414200
            // and, with three characters, the two bytes "AB".
            uint32_t bytes = filled == 4 ? 3 : filled > 1 ? filled - 1 : 0;
            for (uint32_t k = filled; k < 4; ++k)
                group[k] = 0;
            uint32_t bits = group[0] << 18 | group[1] << 12 | group[2] << 6 | group[3];
            for (uint32_t k = 0; k < bytes; ++k)
                out[written++] = uint8_t(bits >> (16 - 8 * k));
            filled = 0;
        }
    }
    if (written == 0) return QVDataCreateWithBytes(nullptr, 0, r_data);
    if (!output.Resize(written) ||
        !QVDataCreateWithBytesAndRelease(output.As<uint8_t>(), written, r_data))
        return false;
    output.Release();
    return true;
}

// ---- gzip -----------------------------------------------------------------------------------

bool QVFiltersCompressGzip(QVDataRef data, QVDataRef& r_data) {
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t length = QVDataGetLength(data);
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return QVErrorThrowOutOfMemory();
    uint64_t size = uint64_t(length) + 30 + (uint64_t(length) + 30) / 999;
    // The output must hold the whole deflate stream plus 18 bytes for header and trailer, because
    // deflate is called once, with Z_FINISH, and anything short of the stream's end counts as
    // failure.
    size = std::max<uint64_t>(size, uint64_t(deflateBound(&stream, length)) + 18);
    Block output;
    bool ok = size <= 0xFFFFFFFF && output.Allocate(size_t(size));
    if (ok) {
        uint8_t* out = output.As<uint8_t>();
        std::memcpy(out, kGzipHeader, sizeof kGzipHeader);
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = length;
        // Compression starts behind the ten header bytes, so total_out counts the deflate stream
        // alone and the trailer goes to 10 + total_out.
        stream.next_out = out + 10;
        stream.avail_out = uInt(size - 18);
        ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    }
    size_t compressed = stream.total_out;
    deflateEnd(&stream);
    if (!ok) return false;
    uint8_t* out = output.As<uint8_t>();
    WriteLE32(out + 10 + compressed, uint32_t(crc32(0, bytes, length)));
    WriteLE32(out + 14 + compressed, length);
    uint32_t total = uint32_t(compressed + 18);
    if (!output.Resize(total) ||
        !QVDataCreateWithBytesAndRelease(output.As<uint8_t>(), total, r_data))
        return false;
    output.Release();
    return true;
}

bool QVFiltersIsGzipData(QVDataRef data) {
    return IsGzipMember(QVDataGetBytePtr(data), QVDataGetLength(data));
}

bool QVFiltersDecompressGzip(QVDataRef data, QVDataRef& r_data) {
    const uint8_t* bytes = QVDataGetBytePtr(data);
    size_t length = QVDataGetLength(data);
    if (!IsGzipMember(bytes, length)) return false;
    Output output;
    size_t at = 0;
    // Members follow one another; bytes after the last one that start no member are ignored.
    do {
        size_t payload;
        // Offsets from here on are relative to the current member, which is why `end` is added to
        // `at` below. A damaged member fails the whole call, even when earlier ones were sound.
        if (!SkipGzipHeader(bytes + at, length - at, payload)) return false;
        // Guarantees room for the trailer, and so for the four-byte size that InflateMember reads
        // from the end before it inflates anything.
        if (length - at - payload < 8) return false;
        size_t end;
        if (!InflateMember(bytes + at, length - at, payload, output, end)) return false;
        at += end;
    } while (IsGzipMember(bytes + at, length - at));
    if (output.length == 0) return QVDataCreateWithBytes(nullptr, 0, r_data);
    uint32_t total = uint32_t(output.length);
    if (!output.block.Resize(total) ||
        !QVDataCreateWithBytesAndRelease(output.block.As<uint8_t>(), total, r_data))
        return false;
    output.block.Release();
    return true;
}

// ---- URL encoding ---------------------------------------------------------------------------

bool QVStringUrlEncode(QVStringRef string, bool utf8, QVStringRef& r_string) {
    uint32_t length = QVStringGetLength(string);
    Block bytes;
    size_t count;
    if (utf8) {
        Block units;
        if (!units.Allocate(size_t(length) * sizeof(char16_t))) return false;
        QVStringGetChars(string, QVRange{0, length}, units.As<char16_t>());
        // The first call has no buffer and only measures; the second writes into a block of
        // exactly that size.
        count = QVUTF16UnitsToUTF8(units.As<char16_t>(), length, nullptr, 0);
        if (!bytes.Allocate(count)) return false;
        QVUTF16UnitsToUTF8(units.As<char16_t>(), length, bytes.As<char>(), count);
    } else {
        NativeText text;
        if (!text.Load(string) || !bytes.Allocate(text.length)) return false;
        if (text.length != 0) std::memcpy(bytes.As<char>(), text.chars, text.length);
        count = text.length;
    }
    // At most six characters per byte ("%0D%0A" for a line feed).
    uint64_t size = uint64_t(count) * 6;
    if (size > kQVStringMaximumLength) return QVErrorThrowOutOfMemory();
    Block output;
    if (!output.Allocate(size_t(size) + 1)) return false;
    char* out = output.As<char>();
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        // The cast to uint8_t is needed because char may be signed, and a byte above 0x7F would
        // then give a negative index.
        const char* replacement = QVUrlEncodeTable.entries[uint8_t(bytes.As<char>()[i])];
        size_t n = std::strlen(replacement);
        std::memcpy(out + written, replacement, n);
        written += n;
    }
    if (!QVStringCreateWithNativeCharsAndRelease(out, written, r_string)) return false;
    output.Release();
    return true;
}

bool QVStringUrlDecode(QVStringRef string, bool utf8, QVStringRef& r_string) {
    NativeText text;
    if (!text.Load(string)) return false;
    Block output;
    // No step of the decoding writes more characters than it reads, so the text's length is
    // enough.
    if (!output.Allocate(text.length)) return false;
    char* out = output.As<char>();
    size_t written = 0;
    const char* chars = text.chars;
    uint32_t length = text.length;
    for (uint32_t i = 0; i < length; ++i) {
        char c = chars[i];
        if (c == '+') {
            out[written++] = ' ';
        } else if (c == '%' && i + 2 < length) {
            // A "%" without two characters after it is copied as it is.
            int value =
                std::max(HexValue(chars[i + 1]), 0) * 16 + std::max(HexValue(chars[i + 2]), 0);
            i += 2;
            // An encoded carriage return is dropped, so "%0D%0A" decodes to a single line feed,
            // the reverse of what the encoder writes.
            if (value != '\r') out[written++] = char(value);
        } else if (c == '\r') {
            // An unencoded carriage return, alone or followed by a line feed, becomes one line
            // feed.
            out[written++] = '\n';
            if (i + 1 < length && chars[i + 1] == '\n') ++i;
        } else {
            out[written++] = c;
        }
    }
    if (!utf8) {
        if (!QVStringCreateWithNativeCharsAndRelease(out, written, r_string)) return false;
        output.Release();
        return true;
    }
    // The decoded bytes are read as UTF-8 only now, since one character may be spread over several
    // "%" groups. The block keeps its buffer here and frees it on return.
    return QVStringCreateWithBytes(out, written, kQVStringEncodingUTF8, false, r_string);
}

bool QVFiltersURLEncode(QVStringRef string, QVStringRef& r_string) {
    return QVStringUrlEncode(string, true, r_string);
}

bool QVFiltersURLDecode(QVStringRef string, QVStringRef& r_string) {
    return QVStringUrlDecode(string, true, r_string);
}

}  // extern "C"
