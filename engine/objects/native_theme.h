// The native theme as every layer of objects asks it: whether it draws a widget type, and then
// its drawing, measuring and hit testing, its menus and its tool tips. The controls implement it
// over the platform's visual styles (engine/controls/theme/); the base answers false, 0, nothing
// or the empty text to all.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "foundation/value.h"

class QVContext;

class QVTheme {
public:
    virtual ~QVTheme() = default;
    [[nodiscard]] virtual bool Load() { return false; }
    virtual void Unload() {}
    virtual uint16_t GetId() const { return 0; }
    virtual uint16_t GetLookAndFeel() const { return 0; }
    virtual int32_t GetMetric(uint32_t) const { return 0; }
    virtual bool IsWidgetSupported(uint32_t) { return false; }
    virtual int32_t Reserved() { return 0; }
    // The rectangle asked for; r_rect is left as it was when the theme has none.
    virtual void GetWidgetRect(const QVThemeDrawInfo&, uint32_t, const QVRectangle&, QVRectangle&) {
    }
    [[nodiscard]] virtual bool DrawWidget(QVContext&, const QVThemeDrawInfo&, const QVRectangle&) {
        return false;
    }
    virtual uint32_t HitTestWidget(const QVThemeDrawInfo&, int16_t, int16_t, const QVRectangle&) {
        return 0;
    }
    // Feature 0: parts follow the mouse (hover states).
    virtual bool HasFeature(uint32_t) const { return false; }
    // The colour text of a field's list (0 text, 1 hilite, 2 back, 3 border); empty here.
    [[nodiscard]] virtual bool GetPopupListColor(const QVThemeDrawInfo&, uint32_t,
                                                 QVStringRef& r_color) {
        r_color = QVValueRetain(kQVEmptyString);
        return true;
    }
    virtual uint32_t GetPartRecordSize() const { return 0; }
    // The native window of the open tip, whose screen rectangle is given.
    [[nodiscard]] virtual bool SetTooltipShape(void*, const QVRectangle&) { return false; }
    // False: the theme draws no tip, and the tip fills and frames itself.
    [[nodiscard]] virtual bool DrawTooltipBackground(QVContext&, const QVRectangle&) {
        return false;
    }
    [[nodiscard]] virtual bool SetTooltipTextColor(QVContext&) { return false; }
    virtual uint16_t GetTooltipExtraHeight() const { return 0; }
    [[nodiscard]] virtual bool DrawMenuBackground(QVContext&, const QVRectangle&,
                                                  const QVRectangle&, bool) {
        return false;
    }
    [[nodiscard]] virtual bool DrawMenuBarBackground(QVContext&, const QVRectangle&,
                                                     const QVRectangle&, bool) {
        return false;
    }
    [[nodiscard]] virtual bool DrawMenuBarItem(QVContext&, const QVRectangle&, QVObject*) {
        return false;
    }
    [[nodiscard]] virtual bool DrawMenuItem(QVContext&, const QVRectangle&, QVObject*) {
        return false;
    }
    [[nodiscard]] virtual bool DrawFocusRect(QVContext&, const QVRectangle&, const QVRectangle&,
                                             QVRectangle&) {
        return false;
    }
    [[nodiscard]] virtual bool DrawObjectBackground(QVContext&, const QVRectangle&,
                                                    const QVRectangle&, QVObject*) {
        return false;
    }
};

// The current theme, or none: engine open, and "lookandfeel" set to 1, make the platform's when
// its styles load.
extern QVTheme* gQVTheme;

// Whether the current theme shows the part under the pointer (its hover look), so that scroll
// bars get the moves over them.
inline bool QVThemeTracksHover() {
    return gQVTheme != nullptr && gQVTheme->HasFeature(0);
}
