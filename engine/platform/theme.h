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
// The theme colour for a control type, part, state and colour index; false without a theme.
[[nodiscard]] bool QVWindowsGetThemeColor(uint32_t control_type, uint32_t part, uint32_t state,
                                          uint32_t property_index, QVColor& r_color);

}  // extern "C"

// The native theme object engine open makes: the platform's visual styles as a whole, with the
// look and feel they stand for.
class QVNativeStyles {
public:
    virtual ~QVNativeStyles() = default;
    // Loads the styles; false when they cannot be loaded, and then nothing stays loaded.
    [[nodiscard]] virtual bool Load() = 0;
    // The kind of theme and the look and feel it emulates.
    virtual uint32_t GetKind() const = 0;
    virtual uint32_t GetLookAndFeel() const = 0;
};

// The visual-styles theme: kind 6, emulating the "Windows 95" look (5).
class QVWindowsTheme : public QVNativeStyles {
public:
    static constexpr uint32_t kKind = 6;
    static constexpr uint32_t kLookAndFeel = 5;

    // The theme object where the platform has a visual-styles library, else none (the neutral
    // platform has none); whether the styles are on is the load's question.
    static QVWindowsTheme* Create();
    // The styles go with the object.
    ~QVWindowsTheme() override;
    [[nodiscard]] bool Load() override;
    uint32_t GetKind() const override { return kKind; }
    uint32_t GetLookAndFeel() const override { return kLookAndFeel; }
};
