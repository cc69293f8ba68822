// Character sets of the script's language words against Windows language ids and code pages.
#include "engine/platform/text_convert.h"

#include "foundation/native.h"

namespace {

// Language id and character-set code, in lookup order: the first row with the key wins.
constexpr struct {
    uint16_t language;
    uint8_t charset;
} kKeyboardLanguages[] = {
    {0x409, 0}, {0x409, 1},  {0x411, 2},  {0x404, 3},  {0x401, 5}, {0x419, 7},
    {0x41F, 8}, {0x402, 9},  {0x415, 11}, {0x422, 10}, {0x40D, 6}, {0x408, 12},
    {0x412, 4}, {0x41E, 14}, {0x804, 13}, {0x400, 17},
};

// The native letters a letter and a combining mark make: the mark, the letters it combines
// with and, in the same order, the letters they make.
constexpr struct {
    char16_t mark;
    const char* letters;
    const char16_t* made;
} kCompositions[] = {
    {0x300, "AEIOUaeiou", u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
    {0x301, "AEIOUYaeiouy",
     u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
    {0x302, "AEIOUaeiou", u"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
    {0x303, "ANOano", u"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
    {0x308, "AEIOUYaeiouy",
     u"\u00C4\u00CB\u00CF\u00D6\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"},
    {0x30A, "Aa", u"\u00C5\u00E5"},
    {0x30C, "SZsz", u"\u0160\u017D\u0161\u017E"},
    {0x327, "Cc", u"\u00C7\u00E7"},
};

// The native byte of a character, false for one without.
bool NativeByteOf(char16_t unit, char& r_byte) {
    if (unit >= 128 && unit < 160) return false;
    return QVNativeCharFromUnicode(unit, r_byte);
}

// The native byte a letter and a combining mark make, false for a pair that makes none.
bool ComposedByteOf(char16_t letter, char16_t mark, char& r_byte) {
    for (const auto& row : kCompositions) {
        if (row.mark != mark) continue;
        for (uint32_t i = 0; row.letters[i] != 0; ++i)
            if (char16_t(row.letters[i]) == letter) return NativeByteOf(row.made[i], r_byte);
    }
    return false;
}

// The primary language of an id.
constexpr uint16_t Primary(uint16_t language) {
    return language & 0x3FF;
}

}  // namespace

extern "C" {

uint8_t QVKeyboardLanguageToCharset(uint16_t language) {
    for (const auto& row : kKeyboardLanguages)
        if (row.language == language) return row.charset;
    return 0;
}

uint16_t QVCharsetToKeyboardLanguage(uint8_t charset) {
    for (const auto& row : kKeyboardLanguages)
        if (row.charset == charset) return row.language;
    return 0;
}

uint32_t QVConversionCodePage(uint32_t code) {
    if (code >= 65536) return code - 65536;
    return code < 1024 ? 0 : code + 8976;
}

}  // extern "C"

void QVUnicodeToNativeRun(const char16_t* units, uint32_t count, char* r_bytes,
                          uint32_t& r_consumed, uint32_t& r_produced) {
    uint32_t at = 0, produced = 0;
    while (at < count) {
        char byte = 0;
        // A letter with its combining mark is one native letter.
        if (at + 1 < count && units[at + 1] >= 0x300 && units[at + 1] <= 0x327 &&
            ComposedByteOf(units[at], units[at + 1], byte)) {
            r_bytes[produced++] = byte;
            at += 2;
            continue;
        }
        if (!NativeByteOf(units[at], byte)) break;
        r_bytes[produced++] = byte;
        ++at;
    }
    if (at == 0) {
        // The leading run of characters without native bytes.
        char byte = 0;
        while (at < count &&
               !(at + 1 < count && units[at + 1] >= 0x300 && units[at + 1] <= 0x327 &&
                 ComposedByteOf(units[at], units[at + 1], byte)) &&
               !NativeByteOf(units[at], byte))
            ++at;
    }
    r_consumed = at;
    r_produced = produced;
}

uint32_t QVLanguageAnsiCodePage(uint16_t language) {
    switch (Primary(language)) {
        case 0x01:
            return 1256;  // Arabic
        case 0x02:        // Bulgarian
        case 0x19:        // Russian
        case 0x22:        // Ukrainian
            return 1251;
        case 0x04:
            return language == 0x404 ? 950 : 936;  // traditional and simplified Chinese
        case 0x05:                                 // Czech
        case 0x0E:                                 // Hungarian
        case 0x15:                                 // Polish
            return 1250;
        case 0x08:
            return 1253;  // Greek
        case 0x0D:
            return 1255;  // Hebrew
        case 0x11:
            return 932;  // Japanese
        case 0x12:
            return 949;  // Korean
        case 0x1E:
            return 874;  // Thai
        case 0x1F:
            return 1254;  // Turkish
        case 0x25:
        case 0x26:
        case 0x27:
            return 1257;  // Estonian, Latvian, Lithuanian
        case 0x2A:
            return 1258;  // Vietnamese
        default:
            return 1252;
    }
}
