// The native theme: what the platform's visual styles give a kind of control (colours, fonts)
// and draw (menu backgrounds), loaded and reloaded as a whole.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

struct QVGContext;
typedef QVGContext* QVGContextRef;

// One part of a visual-styles class: its part and state ids over a rectangle, painted only
// inside the clip.
struct QVThemePart {
    int32_t part;
    int32_t state;
    QVRectangle rect;
    QVRectangle clip;
    // Left unpainted (a group box's label); empty leaves nothing out.
    QVRectangle excluded = {0, 0, 0, 0};
};

// What a theme hands a context's DrawTheme: one part of one of its classes.
struct QVThemePartRecord {
    void* theme;
    int32_t part;
    int32_t state;
    QVRectangle rect;
    QVRectangle clip;
    uint8_t exclude;
    QVRectangle excluded;
};

// Widget kinds the styles may draw for a control: the group frames, plain (56) or holding the
// background (57), each inside a bordered group (58, 59).
enum : uint32_t {
    kQVThemeWidgetGroupFrame = 56,
    kQVThemeWidgetGroupBackground = 57,
    kQVThemeWidgetNestedGroupFrame = 58,
    kQVThemeWidgetNestedGroupBackground = 59,
};

extern "C" {

// Loads the visual styles (nothing to do when loaded); false when the platform has none or
// they are switched off, and then nothing stays loaded.
[[nodiscard]] bool QVThemeLoad(void);
// Closes every class and lets the styles go.
void QVThemeUnload(void);
// Loaded styles are unloaded and loaded again (the system's theme or colours changed); false
// when none were loaded, or they cannot be loaded again.
[[nodiscard]] bool QVThemeReload(void);
// Whether a native theme draws controls; the neutral platform has none.
[[nodiscard]] bool QVThemeIsActive(void);
// Whether the loaded styles draw menus (their menu class opened).
[[nodiscard]] bool QVThemeDrawsMenus(void);
// A menu's background over the rectangle, drawn only inside the clip (both in the context's
// user space); false when the styles draw no menus.
[[nodiscard]] bool QVThemeDrawMenuBackground(QVGContextRef context, const QVRectangle& clip,
                                             const QVRectangle& rect, bool gutter);
// The parts of a menu's background: the borders over the whole rectangle, the background within
// them (3 pixels in), and with a gutter the strip of check marks; the count.
uint32_t QVThemeMenuBackgroundParts(const QVRectangle& clip, const QVRectangle& rect, bool gutter,
                                    QVThemePart (&r_parts)[3]);
// The menu bar part of the menu class over the rectangle within the clip: active for the menu
// bar in use, else inactive.
QVThemePart QVThemeMenubarPart(const QVRectangle& clip, const QVRectangle& rect, bool active);
// A menu bar group's background; false when the styles draw no menus.
[[nodiscard]] bool QVThemeDrawMenubarBackground(QVGContextRef context, const QVRectangle& clip,
                                                const QVRectangle& rect, bool active);
// A window's background behind an object; false: the styles draw none, on every platform.
[[nodiscard]] bool QVThemeDrawWindowBackground(QVGContextRef context, const QVRectangle& clip,
                                               const QVRectangle& rect);
// The part of the "Button" class that draws the widget kind over the rectangle within the clip,
// disabled or not, leaving out the excluded rectangle; false for a kind no part draws.
[[nodiscard]] bool QVThemeWidgetPart(uint32_t widget_kind, bool disabled, const QVRectangle& clip,
                                     const QVRectangle& rect, const QVRectangle& excluded,
                                     QVThemePart& r_part);
// Whether the loaded styles draw the widget kind; the neutral platform draws none.
[[nodiscard]] bool QVThemeIsSupported(uint32_t widget_kind);
// The widget kind drawn by the styles as QVThemeWidgetPart places it; false when the kind is
// not supported.
[[nodiscard]] bool QVThemeDrawWidget(QVGContextRef context, uint32_t widget_kind, bool disabled,
                                     const QVRectangle& clip, const QVRectangle& rect,
                                     const QVRectangle& excluded);
// The visual-styles classes a theme draws widgets with, each opened on its first use and kept
// until the styles are unloaded.
enum : uint32_t {
    kQVThemeClassButton,
    kQVThemeClassCombobox,
    kQVThemeClassEdit,
    kQVThemeClassTab,
    kQVThemeClassSpin,
    kQVThemeClassScrollbar,
    kQVThemeClassHeader,
    kQVThemeClassListview,
    kQVThemeClassProgress,
    kQVThemeClassTrackbar,
    kQVThemeClassTooltip,
    // A second handle of the spin class, for the parts named in a record.
    kQVThemeClassSpinParts,
    kQVThemeClassMenu,
    kQVThemeClassCount,
};
// The class's handle; none when the styles are not loaded or the class does not open.
void* QVThemeGetClass(uint32_t theme_class);
// The part drawn by the class handle into the graphics context (QVWindowsThemeDrawPart); false
// when nothing could be drawn.
[[nodiscard]] bool QVThemeDrawClassPart(QVGContextRef context, void* theme,
                                        const QVThemePart& part);
// A part's size (kind 0 minimum, 1 true, 2 drawing) or its background's content rectangle;
// false, leaving the output as it was, when the call is not bound or fails.
[[nodiscard]] bool QVThemeGetPartSize(void* theme, int32_t part, int32_t state,
                                      const QVRectangle& rect, int32_t size_kind,
                                      QVRectangle& x_size);
[[nodiscard]] bool QVThemeGetContentRect(void* theme, int32_t part, int32_t state,
                                         const QVRectangle& rect, QVRectangle& x_content);
// Gives the tip's native window the region of the tooltip class's background over the
// rectangle (stack coordinates, scaled to device pixels); false when the styles give none.
[[nodiscard]] bool QVThemeShapeTooltipWindow(void* window, const QVRectangle& rect);
// Whether the platform is Windows 6.0 or later (the menu class, option menus, tooltips).
[[nodiscard]] bool QVThemeIsRecentPlatform(void);
// The theme colour for a control type, part, state and colour index; false without a theme.
[[nodiscard]] bool QVWindowsGetThemeColor(uint32_t control_type, uint32_t part, uint32_t state,
                                          uint32_t property_index, QVColor& r_color);

}  // extern "C"
