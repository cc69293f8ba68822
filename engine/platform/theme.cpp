// The rules of the native theme that do not depend on the platform's styles.
#include "engine/platform/theme.h"

namespace {

// Parts of the system's menu class.
constexpr int32_t kMenuPopupBackground = 9;
constexpr int32_t kMenuPopupBorders = 10;
constexpr int32_t kMenuPopupGutter = 13;
constexpr int32_t kMenuBarBackground = 7;
constexpr int32_t kMenuBarActive = 1;
constexpr int32_t kMenuBarInactive = 2;
// The borders' width on every side, where the background starts.
constexpr int32_t kMenuBorder = 3;
constexpr int32_t kMenuGutterWidth = 28;

// The group box part of the button class and its states.
constexpr int32_t kButtonGroupBox = 4;
constexpr int32_t kGroupBoxNormal = 1;
constexpr int32_t kGroupBoxDisabled = 4;

QVRectangle Inset(const QVRectangle& r, int32_t by) {
    int32_t width = int32_t(r.width) - 2 * by;
    int32_t height = int32_t(r.height) - 2 * by;
    return {int16_t(r.x + by), int16_t(r.y + by), uint16_t(width > 0 ? width : 0),
            uint16_t(height > 0 ? height : 0)};
}

}  // namespace

extern "C" {

uint32_t QVThemeMenuBackgroundParts(const QVRectangle& clip, const QVRectangle& rect, bool gutter,
                                    QVThemePart (&r_parts)[3]) {
    // The background and the gutter have no states of their own.
    r_parts[0] = {kMenuPopupBorders, 1, rect, clip};
    r_parts[1] = {kMenuPopupBackground, 0, Inset(rect, kMenuBorder), clip};
    if (!gutter) return 2;
    int32_t height = int32_t(rect.height) - 2 * kMenuBorder;
    r_parts[2] = {kMenuPopupGutter,
                  0,
                  {int16_t(rect.x + kMenuBorder), int16_t(rect.y + kMenuBorder),
                   uint16_t(kMenuGutterWidth), uint16_t(height > 0 ? height : 0)},
                  clip};
    return 3;
}

QVThemePart QVThemeMenubarPart(const QVRectangle& clip, const QVRectangle& rect, bool active) {
    return {kMenuBarBackground, active ? kMenuBarActive : kMenuBarInactive, rect, clip};
}

bool QVThemeDrawWindowBackground(QVGContextRef, const QVRectangle&, const QVRectangle&) {
    return false;
}

bool QVThemeWidgetPart(uint32_t widget_kind, bool disabled, const QVRectangle& clip,
                       const QVRectangle& rect, const QVRectangle& excluded, QVThemePart& r_part) {
    if (widget_kind < kQVThemeWidgetGroupFrame || widget_kind > kQVThemeWidgetNestedGroupBackground)
        return false;
    r_part = {kButtonGroupBox, disabled ? kGroupBoxDisabled : kGroupBoxNormal, rect, clip,
              excluded};
    return true;
}

}  // extern "C"
