// The native theme's fonts and colours of each control type, from the system's non-client
// metrics and system colours.
#include <windows.h>

#include <algorithm>

#include "engine/platform/fonts.h"
#include "engine/platform/system_text.h"
#include "engine/platform/theme.h"
#include "engine/platform/windows/display.h"

namespace {

constexpr uint32_t kStateDisabled = 0x1;
constexpr uint32_t kStateHilited = 0x100;

bool AtLeastVersion6() {
    return LOBYTE(LOWORD(GetVersion())) >= 6;
}

// The system's font for a control type: the menu font for menus, the status font for tool
// tips, the message font for the rest; none when the metrics are not known.
const LOGFONTW* ThemeLogicalFont(uint32_t control_type) {
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    if (display == nullptr) return nullptr;
    const NONCLIENTMETRICSW& metrics = display->GetNonClientMetrics();
    if (metrics.cbSize == 0) return nullptr;
    if ((control_type >= 9 && control_type <= 12) || control_type == 14) return &metrics.lfMenuFont;
    if (control_type == 20) return &metrics.lfStatusFont;
    return &metrics.lfMessageFont;
}

// Points at 96 dots per inch of the font's height at the screen's scale.
uint16_t ThemeSize(const LOGFONTW& font) {
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    int32_t dpi = std::max(display->GetScreenDpiX(), display->GetScreenDpiY());
    double scale = dpi > 0 ? dpi / 96.0 : 1.0;
    return uint16_t(int32_t(-font.lfHeight / scale));
}

QVColor SystemColor(int index) {
    COLORREF color = GetSysColor(index);
    return QVColor{uint16_t(GetRValue(color) * 257), uint16_t(GetGValue(color) * 257),
                   uint16_t(GetBValue(color) * 257)};
}

bool IsMenuType(uint32_t control_type) {
    return control_type >= 9 && control_type <= 13;
}

}  // namespace

extern "C" {

bool QVWindowsGetThemeFont(uint32_t control_type, uint32_t part, uint32_t, uint32_t use_default,
                           QVStringRef& r_name, uint16_t& r_size) {
    if (use_default != 0) return false;
    const LOGFONTW* font = int32_t(part) >= 0 ? ThemeLogicalFont(control_type) : nullptr;
    if (font == nullptr) {
        bool recent = AtLeastVersion6();
        if (!QVStringCreateWithCString(recent ? "Segoe UI" : "Tahoma", r_name)) return false;
        r_size = recent ? 12 : 11;
        return true;
    }
    if (!qv_system::FromUnits(reinterpret_cast<const char16_t*>(font->lfFaceName), r_name))
        return false;
    r_size = ThemeSize(*font);
    return true;
}

bool QVWindowsGetThemeFontSize(uint32_t control_type, uint32_t, int32_t part, uint32_t which,
                               uint16_t& r_size) {
    if (which != 2) return false;
    const LOGFONTW* font = part >= 0 ? ThemeLogicalFont(control_type) : nullptr;
    r_size = font != nullptr ? ThemeSize(*font) : AtLeastVersion6() ? 12 : 11;
    return true;
}

bool QVWindowsGetThemeColor(uint32_t control_type, uint32_t, uint32_t state, uint32_t color_part,
                            QVColor& r_color) {
    bool hilited = (state & kStateHilited) != 0;
    switch (color_part) {
        case 1:
            if ((state & kStateDisabled) != 0)
                r_color = SystemColor(COLOR_GRAYTEXT);
            else if (hilited)
                r_color = SystemColor(COLOR_HIGHLIGHTTEXT);
            else if (control_type == 1)
                r_color = SystemColor(COLOR_BTNTEXT);
            else if (IsMenuType(control_type))
                r_color = SystemColor(COLOR_MENUTEXT);
            else
                r_color = SystemColor(COLOR_WINDOWTEXT);
            return true;
        case 3:
            if (hilited)
                r_color =
                    SystemColor(IsMenuType(control_type) ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT);
            else if (control_type == 7 || control_type == 8 || control_type == 11 ||
                     control_type == 13)
                r_color = QVColor{0xFFFF, 0xFFFF, 0xFFFF};
            else if (control_type == 10)
                r_color = SystemColor(COLOR_MENU);
            else
                r_color = SystemColor(COLOR_BTNFACE);
            return true;
        case 8:
        case 10:
            r_color = SystemColor(COLOR_BTNHIGHLIGHT);
            return true;
        case 9:
        case 11:
            r_color = SystemColor(COLOR_BTNSHADOW);
            return true;
        default:
            return false;
    }
}

}  // extern "C"
