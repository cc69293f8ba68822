// Fonts without a native font system: no native fonts, and the default theme font.
#include <string>

#include "engine/platform/fonts.h"
#include "engine/platform/fonts_native.h"
#include "foundation/string.h"

namespace qv_fonts {

// The default character set.
uint32_t FaceCharset(const std::u16string&) {
    return 1;
}

std::u16string SystemFontFace(QVSystemFontKind) {
    return std::u16string();
}

// Fonts keep no handle: text measures 0 and draws nothing.
void CreateFont(const std::u16string&, uint16_t, uint16_t, bool, QVPlatformFont&) {}

void DestroyFont(QVPlatformFont&) {}

}  // namespace qv_fonts

extern "C" {

// No system metrics: the default of systems from version 6.0.
bool QVWindowsGetThemeFont(uint32_t, uint32_t, uint32_t, uint32_t use_default, QVStringRef& r_name,
                           uint16_t& r_size) {
    if (use_default != 0) return false;
    if (!QVStringCreateWithCString("Segoe UI", r_name)) return false;
    r_size = 12;
    return true;
}

bool QVWindowsGetThemeFontSize(uint32_t, uint32_t, int32_t, uint32_t which, uint16_t& r_size) {
    if (which != 2) return false;
    r_size = 12;
    return true;
}

}  // extern "C"
