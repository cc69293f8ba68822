// The native theme controls ask before drawing themselves: whether it draws a widget type, and
// then its drawing, measuring and hit testing, with the layouts of scroll bars, sliders, progress
// bars and combo boxes that every theme shares. The base answers false, 0 or nothing to all.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/platform/theme.h"
#include "engine/stacks/tooltip.h"
#include "foundation/value.h"

class QVContext;

// Widget types of the draw record.
enum : uint32_t {
    kQVThemeTypeCheckBox = 2,
    kQVThemeTypePushButton = 3,
    kQVThemeTypeRadioButton = 5,
    kQVThemeTypeOptionMenu = 6,
    kQVThemeTypeComboBox = 9,
    kQVThemeTypeComboText = 11,
    kQVThemeTypeSmallArrows = 19,
    kQVThemeTypeScrollbar = 24,
    kQVThemeTypeVerticalThumb = 31,
    kQVThemeTypeHorizontalThumb = 32,
    kQVThemeTypeProgressBar = 44,
    kQVThemeTypeSlider = 49,
    kQVThemeTypeSliderThumbHorizontal = 52,
    kQVThemeTypeSliderThumbVertical = 53,
    kQVThemeTypeTooltip = 54,
    kQVThemeTypeField = 60,
};

// State bits of the draw record.
enum : uint32_t {
    kQVWidgetStateDisabled = 0x1,
    kQVWidgetStatePressed = 0x2,
    kQVWidgetStateHilited = 0x4,
    kQVWidgetStateDefault = 0x8,
    kQVWidgetStateHotPart = 0x10,
    kQVWidgetStateFocused = 0x20,
    kQVWidgetStateHotWidget = 0x40,
};

// Attribute bits of the draw record.
enum : uint32_t {
    kQVThemeAttributeShowValue = 0x2000,
    kQVThemeAttributeVertical = 0x4000,
};

// Parts of scroll bars, sliders and progress bars, and of combo boxes.
enum : uint32_t {
    kQVThemePartNone = 0,
    kQVThemePartDecrementArrow = 2,
    kQVThemePartIncrementArrow = 3,
    kQVThemePartTrackBefore = 4,
    kQVThemePartTrackAfter = 5,
    kQVThemePartThumb = 6,
    kQVThemePartComboArrow = 7,
    kQVThemePartComboText = 8,
};

// "which" codes of GetWidgetRect; any other asks for the minimum size.
enum : uint32_t {
    kQVThemeRectTrueSize = 7,
    kQVThemeRectDrawSize = 8,
    kQVThemeRectContent = 9,
    kQVThemeRectPart = 10,
};

// The data kinds of the draw record.
enum : uint32_t {
    kQVThemeDataNone = 0,
    kQVThemeDataScrollbarValues = 1,
    kQVThemeDataComboBox = 3,
    kQVThemeDataExcludedRect = 4,
};

// The values a scroll bar, slider or progress bar record points at.
struct QVScrollbarThemeValues {
    double start;
    double position;
    double end;
    double thumb_size;
    double page_increment;
    double line_increment;
};

class QVTheme : public QVTooltipTheme {
public:
    ~QVTheme() override = default;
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
        return kQVThemePartNone;
    }
    virtual bool HasFeature(uint32_t) const { return false; }
    // The colour text of a field's list (0 text, 1 hilite, 2 back, 3 border); empty here.
    [[nodiscard]] virtual bool GetPopupListColor(const QVThemeDrawInfo&, uint32_t,
                                                 QVStringRef& r_color);
    virtual uint32_t GetPartRecordSize() const { return 0; }
    [[nodiscard]] bool SetTooltipShape(void*, const QVRectangle&) override { return false; }
    [[nodiscard]] bool DrawTooltipBackground(QVContext&, const QVRectangle&) override {
        return false;
    }
    [[nodiscard]] bool SetTooltipTextColor(QVContext&) override { return false; }
    uint16_t GetTooltipExtraHeight() const override { return 0; }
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

// The current theme, or none: engine open installs the platform's when its styles load.
extern QVTheme* gQVTheme;
// A new theme of the platform's visual styles, not loaded; none where the platform has none.
QVTheme* QVThemeCreateNative();

// Where the parts of a scroll bar (types 19 and 24), slider (49) or progress bar (44) lie, by
// part code; the thumb's least length comes from the theme's true size of its thumb.
struct QVThemeBarLayout {
    QVRectangle parts[7];
    // A bar no longer than twice its thickness: two half arrows, nothing else.
    bool compact;
};
// False for a record without scrollbar values.
[[nodiscard]] bool QVThemeLayoutBar(QVTheme& theme, const QVThemeDrawInfo& info,
                                    const QVRectangle& rect, QVThemeBarLayout& r_layout);
// The part under the point: 3, 5, 6, 4 and 2 tried in that order, right and bottom edges
// excluded; a compact bar's halves answer the other arrow's code.
uint32_t QVThemeHitTestBar(const QVThemeBarLayout& layout, int16_t x, int16_t y);
// A combo box's arrow box: a square of the height less 2 at the right end.
QVRectangle QVThemeComboArrowBox(const QVRectangle& rect);
// The filled share of a progress bar's content rectangle.
QVRectangle QVThemeProgressChunk(const QVThemeDrawInfo& info, const QVRectangle& content);
