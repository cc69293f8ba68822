/*
 * Converts text one character at a time between a single-byte native form, UTF-16 and UTF-8.
 * Native conversions go through two constant tables, one indexed by byte and one sorted by code
 * point for searching, and the array versions loop over the single-character ones. The UTF
 * converters decode a code point, work out its encoded size, then store it, so measuring and
 * writing share one path. The versions that count in units only rescale sizes around those that
 * count in bytes. No call leaves state behind for the next.
 */
#include "foundation/native.h"

namespace {

// Windows-1252 for 0x80-0x9F; its five undefined bytes stand for the controls of the same value.
constexpr char16_t kNativeHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The same pairs sorted by code point: code point in the low 24 bits, native byte in the top 8.
struct ReverseTable {
    uint32_t entries[32];
    // Runs at compile time: each entry packs its byte above its code point, so 0x80 with 0x20AC
    // becomes 0x800020AC, and an insertion sort then orders the entries. The comparison masks off
    // the top byte, because QVNativeCharFromUnicode searches by code point alone.
    constexpr ReverseTable() : entries() {
        for (uint32_t i = 0; i < 32; ++i)
            entries[i] = ((0x80 + i) << 24) | uint32_t(kNativeHighTable[i]);
        for (uint32_t i = 1; i < 32; ++i)
            for (uint32_t j = i; j > 0 && (entries[j - 1] & 0xFFFFFF) > (entries[j] & 0xFFFFFF);
                 --j) {
                uint32_t t = entries[j];
                entries[j] = entries[j - 1];
                entries[j - 1] = t;
            }
    }
};
constexpr ReverseTable kReverse;
static_assert(kReverse.entries[0] == 0x81000081 && kReverse.entries[5] == 0x8C000152 &&
              kReverse.entries[7] == 0x8A000160 && kReverse.entries[30] == 0x800020AC &&
              kReverse.entries[31] == 0x99002122);

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

extern "C" {

char16_t QVNativeCharToUnicode(char native) {
    // Where char is signed, bytes from 0x80 up would be negative, so the range test and the table
    // index need the unsigned value.
    uint8_t b = uint8_t(native);
    if (b >= 0x80 && b < 0xA0) return kNativeHighTable[b - 0x80];
    return b;
}

void QVNativeCharsToUnicode(const char* chars, size_t count, char16_t* r_units) {
    for (size_t i = 0; i < count; ++i)
        r_units[i] = QVNativeCharToUnicode(chars[i]);
}

// Returns false and leaves r_native untouched when the unit has no native byte. Units 0x80 to 0x9F
// go through the search as well: 0x81 is in the table and succeeds, 0x80 is not and fails.
bool QVNativeCharFromUnicode(char16_t unit, char& r_native) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        r_native = char(unit);
        return true;
    }
    // Binary search over the half-open range [low, high). For 0x20AC the probes are entries 16,
    // 24, 28 and 30, and the last one matches and yields byte 0x80.
    uint32_t low = 0, high = 32;
    while (low < high) {
        uint32_t mid = (low + high) / 2;
        uint32_t code = kReverse.entries[mid] & 0xFFFFFF;
        if (unit < code)
            high = mid;
        else if (unit > code)
            low = mid + 1;
        else {
            r_native = char(kReverse.entries[mid] >> 24);
            return true;
        }
    }
    return false;
}

char QVNativeCharFromUnicodeLossy(char16_t unit) {
    char native;
    return QVNativeCharFromUnicode(unit, native) ? native : '?';
}

// Writes one byte per unit, so r_chars needs room for count bytes. A unit without a native form
// does not stop the loop; it only makes the result false. Units are converted singly, so a
// surrogate pair becomes two replacements.
bool QVNativeCharsFromUnicode(const char16_t* units, size_t count, char* r_chars, size_t& r_count,
                              char replacement) {
    r_count = 0;
    bool exact = true;
    for (size_t i = 0; i < count; ++i) {
        if (!QVNativeCharFromUnicode(units[i], r_chars[i])) {
            r_chars[i] = replacement;
            exact = false;
        }
        r_count = i + 1;
    }
    return exact;
}

size_t QVUTF8ToUTF16(const char* bytes, size_t byte_count, char16_t* r_units,
                     size_t capacity_in_bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    size_t written = 0;  // in bytes
    while (i < byte_count) {
        unsigned char lead = p[i];
        // Each multi-byte branch tests this before it looks at later bytes, so a sequence cut off
        // by the end of the input is never read past; its bytes are skipped instead.
        size_t remaining = byte_count - i;
        char32_t cp;
        size_t length;
        if (lead < 0x80) {
            cp = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0 && remaining >= 2 && IsContinuation(p[i + 1])) {
            cp = (char32_t(lead & 0x1F) << 6) | (p[i + 1] & 0x3F);
            length = 2;
            if (cp < 0x80) cp = kReplacement;  // overlong
        } else if ((lead & 0xF0) == 0xE0 && remaining >= 3 && IsContinuation(p[i + 1]) &&
                   IsContinuation(p[i + 2])) {
            cp = (char32_t(lead & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) |
                 (p[i + 2] & 0x3F);
            length = 3;
            // Overlong forms and encoded surrogates are not characters.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        } else if ((lead & 0xF8) == 0xF0 && remaining >= 4 && IsContinuation(p[i + 1]) &&
                   IsContinuation(p[i + 2]) && IsContinuation(p[i + 3])) {
            cp = (char32_t(lead & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12) |
                 (char32_t(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            length = 4;
            // U+FFFD fits in one unit, so the replacement must be chosen before the size is
            // computed below.
            if (cp < 0x10000 || cp > 0x10FFFF) cp = kReplacement;
        } else {
            // A stray continuation, an invalid lead or a broken sequence: skip one byte.
            ++i;
            continue;
        }
        size_t needed = cp > 0xFFFF ? 4 : 2;
        if (capacity_in_bytes != 0) {
            // Stops ahead of a character that does not fit whole, so a surrogate pair is never
            // split.
            if (written + needed > capacity_in_bytes) break;
            char16_t* out = r_units + written / 2;
            if (cp > 0xFFFF) {
                // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 bias in the same
                // addition. U+1F600 gives 0xD83D here and 0xDE00 below.
                out[0] = char16_t((cp >> 10) + 0xD7C0);
                out[1] = char16_t((cp & 0x3FF) | 0xDC00);
            } else {
                out[0] = char16_t(cp);
            }
        }
        written += needed;
        i += length;
    }
    return written;
}

size_t QVUTF8ToUTF16Units(const char* bytes, size_t byte_count, char16_t* r_units,
                          size_t capacity_in_units) {
    // Doubling keeps a capacity of 0 at 0, so measuring still works, and the byte count is always
    // even, so the halving is exact.
    return QVUTF8ToUTF16(bytes, byte_count, r_units, capacity_in_units * 2) / 2;
}

size_t QVUTF16ToUTF8(const char16_t* units, size_t length_in_bytes, char* r_bytes,
                     size_t capacity) {
    // An odd trailing byte is ignored.
    size_t count = length_in_bytes / 2;
    size_t i = 0;
    size_t written = 0;
    while (i < count) {
        char32_t cp = units[i];
        size_t consumed = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The pair 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            consumed = 2;
        }
        // U+20AC needs three bytes and is stored as E2 82 AC.
        size_t needed = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp <= 0xFFFF ? 3 : 4;
        if (capacity != 0) {
            // Output ends on a whole character and no terminator is added, so the caller must rely
            // on the returned size.
            if (written + needed > capacity) break;
            unsigned char* out = reinterpret_cast<unsigned char*>(r_bytes + written);
            switch (needed) {
                case 1:
                    out[0] = uint8_t(cp);
                    break;
                case 2:
                    out[0] = uint8_t(0xC0 | (cp >> 6));
                    out[1] = uint8_t(0x80 | (cp & 0x3F));
                    break;
                case 3:
                    out[0] = uint8_t(0xE0 | (cp >> 12));
                    out[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
                    out[2] = uint8_t(0x80 | (cp & 0x3F));
                    break;
                default:
                    out[0] = uint8_t(0xF0 | (cp >> 18));
                    out[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
                    out[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
                    out[3] = uint8_t(0x80 | (cp & 0x3F));
                    break;
            }
        }
        written += needed;
        i += consumed;
    }
    return written;
}

size_t QVUTF16UnitsToUTF8(const char16_t* units, size_t unit_count, char* r_bytes,
                          size_t capacity) {
    return QVUTF16ToUTF8(units, unit_count * 2, r_bytes, capacity);
}

}  // extern "C"
