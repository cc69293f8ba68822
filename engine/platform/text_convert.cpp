// Character sets of the script's language words against Windows language ids and code pages.
#include "engine/platform/text_convert.h"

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
