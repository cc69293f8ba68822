// What the native theme draws of buttons: check boxes, radio buttons, push buttons, option
// menus, combo boxes, tabs and their pane, and the items of menu bars and menu panels.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "engine/platform/theme.h"

// Widget types of buttons.
enum : uint32_t {
    kQVThemeButtonCheckBox = 2,
    kQVThemeButtonPush = 3,
    kQVThemeButtonRectangle = 4,
    kQVThemeButtonRadio = 5,
    kQVThemeButtonOptionMenu = 6,
    kQVThemeButtonOptionArrow = 7,
    kQVThemeButtonOptionBody = 8,
    kQVThemeButtonComboBox = 9,
    kQVThemeButtonComboArrow = 10,
    kQVThemeButtonComboText = 11,
    kQVThemeButtonPulldownFrame = 13,
    kQVThemeButtonTabPane = 14,
    kQVThemeButtonTab = 15,
};

// The state bits a button gives the theme.
enum : uint32_t {
    kQVThemeButtonStateDisabled = 0x1,
    kQVThemeButtonStatePressed = 0x2,
    kQVThemeButtonStateHilited = 0x4,
    kQVThemeButtonStateDefault = 0x8,
    kQVThemeButtonStateHot = 0x10,
    kQVThemeButtonStateFocused = 0x20,
};

// Tab attributes: the neighbours of the selected tab, the first and the last.
enum : uint32_t {
    kQVThemeTabRightOfSelected = 0x2000,
    kQVThemeTabLeftOfSelected = 0x4000,
    kQVThemeTabFirst = 0x208000,
    kQVThemeTabLast = 0x400000,
};

// One part of a button widget and its class (kQVThemeClass…).
struct QVThemeButtonPart {
    uint32_t theme_class;
    QVThemePart part;
};

// A menu item a theme draws: an item (1) or a separator (2) of a menu panel.
struct QVThemeMenuItem {
    uint32_t role;
    bool armed;
    bool disabled;
    // A hilited check box (1) or radio button (2) item; 0 none.
    uint32_t mark;
    bool cascade;
};

extern "C" {

// The parts a widget type of buttons is drawn with, in order, over the rectangle within the
// clip (the clip none: the rectangle); the count, 0 for a type no part draws. With a newer
// system option menus are combo box parts, older ones have none.
uint32_t QVThemeButtonWidgetParts(uint32_t type, uint32_t state, uint32_t attributes,
                                  const QVRectangle& clip, const QVRectangle& rect, bool newer,
                                  QVThemeButtonPart (&r_parts)[4]);
// The theme's tab and option-menu metrics by id: 0 tab overlap -1, 1 right padding 12, 2 left
// padding 11, 3 drop of an unselected tab 2, 4 first-tab indent 2, 5 -1, 12 option arrow 20;
// 0 otherwise.
int32_t QVThemeButtonMetric(uint32_t id);
// The parts of a menu-bar item (armed, under the mouse, disabled) and of a menu-panel item; the
// count.
uint32_t QVThemeMenuBarItemParts(const QVRectangle& clip, const QVRectangle& rect, bool armed,
                                 bool hot, bool disabled, QVThemeButtonPart (&r_parts)[4]);
uint32_t QVThemeMenuItemParts(const QVRectangle& clip, const QVRectangle& rect,
                              const QVThemeMenuItem& item, QVThemeButtonPart (&r_parts)[4]);

// Whether the loaded styles draw the button widget type; the neutral platform draws none.
[[nodiscard]] bool QVThemeSupportsButtonWidget(uint32_t type);
// The widget drawn by the styles into the graphics context; false when it is not supported.
[[nodiscard]] bool QVThemeDrawButtonWidget(QVGContextRef context, uint32_t type, uint32_t state,
                                           uint32_t attributes, const QVRectangle& clip,
                                           const QVRectangle& rect);
// A menu-bar item and a menu-panel item drawn by the styles; false without menu styles.
[[nodiscard]] bool QVThemeDrawMenuBarItem(QVGContextRef context, const QVRectangle& clip,
                                          const QVRectangle& rect, bool armed, bool hot,
                                          bool disabled);
[[nodiscard]] bool QVThemeDrawMenuItem(QVGContextRef context, const QVRectangle& clip,
                                       const QVRectangle& rect, const QVThemeMenuItem& item);

}  // extern "C"
