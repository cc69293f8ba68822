// Font families and their character sets through GDI.
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "engine/platform/system_text.h"

namespace {

int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
    auto families = reinterpret_cast<std::vector<std::u16string>*>(data);
    // Vertical forms ("@MS Gothic") are the same families.
    if (font->lfFaceName[0] == L'@') return 1;
    try {
        families->push_back(reinterpret_cast<const char16_t*>(font->lfFaceName));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CALLBACK TakeCharset(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
    *reinterpret_cast<int*>(data) = font->lfCharSet;
    return 0;
}

// Windows character sets as the engine's codes.
uint32_t EngineCharset(int charset) {
    switch (charset) {
        case MAC_CHARSET:
            return 1;
        case SHIFTJIS_CHARSET:
            return 2;
        case CHINESEBIG5_CHARSET:
            return 3;
        case HANGUL_CHARSET:
            return 4;
        case ARABIC_CHARSET:
            return 5;
        case HEBREW_CHARSET:
            return 6;
        case RUSSIAN_CHARSET:
            return 7;
        case TURKISH_CHARSET:
            return 8;
        case EASTEUROPE_CHARSET:
            return 11;
        case GREEK_CHARSET:
            return 12;
        case GB2312_CHARSET:
            return 13;
        case THAI_CHARSET:
            return 14;
        case VIETNAMESE_CHARSET:
            return 15;
        case BALTIC_CHARSET:
            return 16;
        default:
            return 0;
    }
}

}  // namespace

namespace qv_fonts {

bool Families(std::vector<std::u16string>& r_families) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return true;
    LOGFONTW font = {};
    font.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(screen, &font, AddFamily, reinterpret_cast<LPARAM>(&r_families), 0);
    ReleaseDC(nullptr, screen);
    return true;
}

uint32_t FamilyCharset(QVStringRef family) {
    std::u16string name;
    if (!qv_system::Units(family, name) || name.size() >= LF_FACESIZE) return 0;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 0;
    LOGFONTW font = {};
    font.lfCharSet = DEFAULT_CHARSET;
    name.copy(reinterpret_cast<char16_t*>(font.lfFaceName), name.size());
    int charset = ANSI_CHARSET;
    EnumFontFamiliesExW(screen, &font, TakeCharset, reinterpret_cast<LPARAM>(&charset), 0);
    ReleaseDC(nullptr, screen);
    return EngineCharset(charset);
}

}  // namespace qv_fonts
