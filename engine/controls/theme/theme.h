// The native theme controls ask before drawing themselves: whether it draws a widget type, and
// then its drawing, measuring and hit testing, with the layouts of scroll bars, sliders, progress
// bars and combo boxes that every theme shares.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/objects/native_theme.h"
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

// A new theme of the platform's visual styles, not loaded; none where the platform has none.
QVTheme* QVThemeCreateNative();
// Makes the platform's theme current when none is, the look and feel becoming the one it draws
// and the tool tip asking it; false, nothing changed, when it does not load.
[[nodiscard]] bool QVThemeMakeNative();
// Unloads and deletes the current theme; the tool tip no longer asks it.
void QVThemeRemove();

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
