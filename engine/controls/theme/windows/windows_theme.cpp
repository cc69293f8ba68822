// The Windows theme: widget types mapped to the visual-styles classes, parts and states, the
// composites drawn part by part, and the menus and tooltips of the styles.
#include "engine/controls/theme/windows/windows_theme.h"

#include <new>

#include "engine/images/context.h"
#include "engine/platform/system.h"
#include "engine/platform/theme.h"
#include "engine/platform/theme_buttons.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Draws, measures and hit tests widgets by translating each type and its state bits into a
// visual-styles class, part and state through Map. DrawWidget sends a simple type to DrawPart,
// which packs a record for the graphics context; a composite is split into part types that go
// through DrawWidget again. Scroll bars and sliders take their rectangles from the shared bar
// layout, which in turn calls GetWidgetRect for the thumb's size. Load opens the styles and then
// reads the popup list colors, which are kept until Unload. Menus bypass Map and name their parts
// directly.
constexpr int32_t kDisabled = 4;
constexpr int32_t kPressed = 3;
constexpr int32_t kHot = 2;
constexpr int32_t kFocused = 5;
constexpr int32_t kNormal = 1;

// A widget type's class, part and state.
struct PartId {
    uint32_t theme_class;
    int32_t part;
    int32_t state;
};

bool Has(uint32_t state, uint32_t bit) {
    return (state & bit) != 0;
}

// A pressed widget without the hot bit does not count as pressed; the state functions then go on
// to focus, hot or normal.
bool PressedHot(uint32_t s) {
    return Has(s, kQVWidgetStatePressed) && Has(s, kQVWidgetStateHotPart);
}

// Disabled, else pressed and hot, else hot, else normal.
int32_t Dphn(uint32_t s) {
    if (Has(s, kQVWidgetStateDisabled)) return kDisabled;
    if (PressedHot(s)) return kPressed;
    if (Has(s, kQVWidgetStateHotPart)) return kHot;
    return kNormal;
}

// As Dphn with focus between pressed and hot.
int32_t Dpfhn(uint32_t s) {
    if (Has(s, kQVWidgetStateDisabled)) return kDisabled;
    if (PressedHot(s)) return kPressed;
    if (Has(s, kQVWidgetStateFocused)) return kFocused;
    if (Has(s, kQVWidgetStateHotPart)) return kHot;
    return kNormal;
}

// The thumbs' states: pressed alone presses them; a hot widget has its own normal.
int32_t ThumbState(uint32_t s) {
    if (Has(s, kQVWidgetStateDisabled)) return kDisabled;
    // Unlike PressedHot, this does not need the hot bit, so a held thumb stays pressed when the
    // pointer leaves it.
    if (Has(s, kQVWidgetStatePressed)) return kPressed;
    if (Has(s, kQVWidgetStateHotPart)) return kHot;
    return Has(s, kQVWidgetStateHotWidget) ? 5 : kNormal;
}

// Whether the type maps to a class part; composites map to their class with part 0.
bool Map(uint32_t type, uint32_t s, uint32_t record_part, PartId& r_id) {
    // Types 6, 7 and 8 map only on a recent platform. They fill r_id even when the answer is
    // false, so a caller must check the result before using it.
    bool recent = QVThemeIsRecentPlatform();
    switch (type) {
        case 2:
        case 5: {
            // The highlighted states follow the four plain ones in the same order: pressed and hot
            // is 3, and with the highlight 3 + 4 = 7.
            int32_t state = Dphn(s) + (Has(s, kQVWidgetStateHilited) ? 4 : 0);
            r_id = {kQVThemeClassButton, type == 2 ? 3 : 2, state};
            return true;
        }
        case 3: {
            int32_t state = Dpfhn(s);
            // The default look replaces only the normal state, so a default button still shows
            // hot, pressed and disabled.
            if (state == kNormal && Has(s, kQVWidgetStateDefault)) state = 5;
            r_id = {kQVThemeClassButton, 1, state};
            return true;
        }
        case 6:
            r_id = {kQVThemeClassCombobox, 0, 0};
            return recent;
        case 7:
            r_id = {kQVThemeClassCombobox, 6, kNormal};
            return recent;
        case 8:
            r_id = {kQVThemeClassCombobox, 5, Dphn(s)};
            return recent;
        case 9:
            r_id = {kQVThemeClassCombobox, 0, 0};
            return true;
        case 10:
            r_id = {kQVThemeClassCombobox, 1, Dphn(s)};
            return true;
        case 11:
        case 12:
        case 16:
        case 17:
        case 18: {
            // A hot widget comes before focus and pressed here; Dpfhn decides only when the widget
            // as a whole is not hot.
            int32_t state = Has(s, kQVWidgetStateDisabled)    ? kDisabled
                            : Has(s, kQVWidgetStateHotWidget) ? 6
                                                              : Dpfhn(s);
            r_id = {kQVThemeClassEdit, 1, state};
            return true;
        }
        case 14:
            r_id = {kQVThemeClassTab, 9, kNormal};
            return true;
        case 15:
            // A highlighted tab has one fixed part and state, whatever the other bits say, the
            // disabled bit included.
            if (Has(s, kQVWidgetStateHilited))
                r_id = {kQVThemeClassTab, 5, 3};
            else
                r_id = {kQVThemeClassTab, 4, Dpfhn(s)};
            return true;
        case 19:
            r_id = {kQVThemeClassSpin, 0, 0};
            return true;
        case 20:
        case 21:
        case 22:
        case 23: {
            // Indexed by type less 20. The last two are swapped: type 22 is part 4 and type 23 is
            // part 3.
            static const int32_t kParts[] = {1, 2, 4, 3};
            int32_t state = Dphn(s);
            // State 5 is for a part that is not hot itself while its widget is.
            if (state == kNormal && Has(s, kQVWidgetStateHotWidget)) state = 5;
            r_id = {kQVThemeClassSpin, kParts[type - 20], state};
            return true;
        }
        case 24:
            r_id = {kQVThemeClassScrollbar, 0, 0};
            return true;
        case 25:
        case 26: {
            int32_t state = Has(s, kQVWidgetStateDisabled) ? kDisabled
                            : PressedHot(s)                ? kPressed
                                                           : kNormal;
            r_id = {kQVThemeClassScrollbar, type == 25 ? 7 : 4, state};
            return true;
        }
        case 27:
        case 28:
        case 29:
        case 30: {
            // The four arrows share one part, with four states each: the bases for types 27 to 30
            // are 0, 4, 8 and 12. Type 28 pressed and hot gives 4 + 3 = 7. The states for a hot
            // widget lie apart, at 17 to 20, one for each arrow.
            int32_t base = int32_t(type) * 4 - 108;
            int32_t state = Has(s, kQVWidgetStateDisabled)    ? base + 4
                            : PressedHot(s)                   ? base + 3
                            : Has(s, kQVWidgetStateHotPart)   ? base + 2
                            : Has(s, kQVWidgetStateHotWidget) ? int32_t(type) - 10
                                                              : base + 1;
            r_id = {kQVThemeClassScrollbar, 1, state};
            return true;
        }
        case 31:
        case 32:
            r_id = {kQVThemeClassScrollbar, type == 31 ? 3 : 2, ThumbState(s)};
            return true;
        case 33:
        case 34:
            r_id = {kQVThemeClassScrollbar, type == 33 ? 9 : 8, ThumbState(s)};
            return true;
        case 36:
            r_id = {kQVThemeClassHeader, 4, kNormal};
            return true;
        case 37:
        case 41:
            r_id = {kQVThemeClassListview, 1, kNormal};
            return true;
        case 44:
            r_id = {kQVThemeClassProgress, 0, 0};
            return true;
        case 45:
        case 46:
        case 47:
        case 48:
            // Types 45 to 48 are parts 1 to 4, in order.
            r_id = {kQVThemeClassProgress, int32_t(type) - 44,
                    Has(s, kQVWidgetStateDisabled) ? kDisabled : kNormal};
            return true;
        case 49:
            r_id = {kQVThemeClassTrackbar, 0, 0};
            return true;
        case 50:
        case 51: {
            int32_t state = Has(s, kQVWidgetStateDisabled) ? kDisabled
                            : PressedHot(s)                ? kPressed
                                                           : kNormal;
            r_id = {kQVThemeClassTrackbar, type == 50 ? 2 : 1, state};
            return true;
        }
        case 52:
        case 53: {
            // The slider's thumb has its disabled state at 5, not at kDisabled as the scroll bar's
            // has, so ThumbState cannot serve here.
            int32_t state = Has(s, kQVWidgetStateDisabled)  ? 5
                            : Has(s, kQVWidgetStatePressed) ? kPressed
                            : Has(s, kQVWidgetStateHotPart) ? kHot
                                                            : kNormal;
            r_id = {kQVThemeClassTrackbar, type == 52 ? 4 : 8, state};
            return true;
        }
        case 54:
            r_id = {kQVThemeClassTooltip, 1, kNormal};
            return true;
        case 56:
        case 57:
        case 58:
        case 59:
            r_id = {kQVThemeClassButton, 4, Has(s, kQVWidgetStateDisabled) ? 4 : 1};
            return true;
        case 61:
            // The record's part carries the arrow: 11 to 14 become parts 1 to 4. DrawScrollbar
            // passes these numbers for a compact bar.
            r_id = {kQVThemeClassSpinParts, int32_t(record_part) - 10, Dphn(s)};
            return true;
        default:
            return false;
    }
}

// These are the types Map gives part 0 and DrawWidget splits up. A new composite has to be added
// in all three places.
bool IsComposite(uint32_t type) {
    return type == 6 || type == 9 || type == 19 || type == 24 || type == 44 || type == 49;
}

bool IsEmpty(const QVRectangle& r) {
    return r.width == 0 || r.height == 0;
}

// Works in signed 32 bits so that a small rectangle ends up empty: width 1 inset by 1 gives -1 and
// then 0, where unsigned arithmetic would wrap to a huge width.
QVRectangle Inset(const QVRectangle& r, int32_t by) {
    int32_t width = int32_t(r.width) - 2 * by;
    int32_t height = int32_t(r.height) - 2 * by;
    return {int16_t(r.x + by), int16_t(r.y + by), uint16_t(width > 0 ? width : 0),
            uint16_t(height > 0 ? height : 0)};
}

}  // namespace

QVTheme* QVThemeCreateNative() {
    return QVWindowsTheme::Create();
}

QVWindowsTheme* QVWindowsTheme::Create() {
    // A failed allocation gives null instead of throwing, which QVThemeMakeNative checks for.
    return new (std::nothrow) QVWindowsTheme;
}

QVWindowsTheme::~QVWindowsTheme() {
    // Runs after a failed Load too, and a second time when QVThemeRemove has already unloaded, so
    // Unload has to bear both.
    Unload();
}

bool QVWindowsTheme::Load() {
    if (!QVThemeLoad()) return false;
    // Colors that cannot be read do not make loading fail; GetPopupListColor has a default for
    // each.
    ReadListColors();
    return true;
}

void QVWindowsTheme::Unload() {
    ReleaseListColors();
    QVThemeUnload();
}

void QVWindowsTheme::ReadListColors() {
    // The order is that of the which codes in GetPopupListColor and of its defaults, so the two
    // tables must change together.
    static const char* const kPaths[] = {"HKEY_CURRENT_USER\\Control Panel\\Colors\\MenuText",
                                         "HKEY_CURRENT_USER\\Control Panel\\Colors\\MenuHilight",
                                         "HKEY_CURRENT_USER\\Control Panel\\Colors\\Menu",
                                         "HKEY_CURRENT_USER\\Control Panel\\Colors\\ButtonShadow"};
    // Drops the strings of an earlier read, which would otherwise leak when their slots are filled
    // again.
    ReleaseListColors();
    for (uint32_t i = 0; i < 4; ++i) {
        QVAutoStringRef path, type, error;
        QVAutoValueRef value;
        if (!QVStringCreateWithCString(kPaths[i], path.Out())) continue;
        // A failed query, a reported error, a missing value, another type or an empty string
        // leaves the slot null, and the default color is used.
        bool asked = QVSystemQueryRegistry(path, value.Out(), type.Out(), error.Out());
        if (!asked || error != nullptr || value == nullptr ||
            QVValueGetTypeCode(value) != kQVValueTypeCodeString ||
            QVStringIsEmpty(static_cast<QVStringRef>(value.Get())))
            continue;
        // "r g b" becomes "r,g,b".
        QVStringRef color = nullptr;
        // The replacement works in place, so it needs a mutable copy. The plain reference has no
        // automatic release: each path from here must release it or store it.
        if (!QVStringMutableCopy(static_cast<QVStringRef>(value.Get()), color)) continue;
        if (!QVStringFindAndReplaceChar(color, ' ', ',', kQVStringCompareExact)) {
            QVValueRelease(color);
            continue;
        }
        // The slot takes over the reference; ReleaseListColors gives it up.
        list_colors_[i] = color;
    }
}

void QVWindowsTheme::ReleaseListColors() {
    for (QVStringRef& color : list_colors_) {
        if (color != nullptr) QVValueRelease(color);
        // Clearing the slot lets this run again without releasing a string twice.
        color = nullptr;
    }
}

int32_t QVWindowsTheme::GetMetric(uint32_t id) const {
    return QVThemeButtonMetric(id);
}

bool QVWindowsTheme::IsWidgetSupported(uint32_t type) {
    PartId id;
    // Only the class matters here, so state and part can be 0. A type that maps is still
    // unsupported when its class is not available.
    return Map(type, 0, 0, id) && QVThemeGetClass(id.theme_class) != nullptr;
}

// Where there is no answer, r_rect keeps what the caller put in it. Callers here set it to an
// empty rectangle first and take an empty result to mean no size.
void QVWindowsTheme::GetWidgetRect(const QVThemeDrawInfo& info, uint32_t which,
                                   const QVRectangle& rect, QVRectangle& r_rect) {
    // The content of a combo box's text is worked out from the arrow box, as the part requests
    // are, and not asked of the styles.
    bool combo_text = which == kQVThemeRectContent && info.type == kQVThemeTypeComboText &&
                      info.part == kQVThemePartComboText;
    if (which == kQVThemeRectPart || combo_text) {
        if (info.type == kQVThemeTypeComboBox || info.type == kQVThemeTypeComboText) {
            QVRectangle box = QVThemeComboArrowBox(rect);
            if (info.part == kQVThemePartComboArrow) {
                r_rect = box;
            } else if (info.part == kQVThemePartComboText) {
                if (which == kQVThemeRectPart) {
                    r_rect = rect;
                } else {
                    // The text area lies one pixel inside the frame and stops short of the arrow's
                    // width: 100 by 22 becomes 98 by 20, and less the 20 of the arrow box 78 wide.
                    // A box narrower than its arrow gives width 0.
                    r_rect = Inset(rect, 1);
                    r_rect.width =
                        uint16_t(r_rect.width > box.width ? r_rect.width - box.width : 0);
                }
            }
            return;
        }
        if (info.type == kQVThemeTypeScrollbar || info.type == kQVThemeTypeProgressBar ||
            info.type == kQVThemeTypeSlider) {
            QVThemeBarLayout layout;
            // The range check comes first because the part indexes the layout's array of seven.
            // The layout calls back into this method, but for a thumb's true size, which does not
            // come through this branch, so the recursion ends there.
            if (info.part >= kQVThemePartDecrementArrow && info.part <= kQVThemePartThumb &&
                QVThemeLayoutBar(*this, info, rect, layout))
                r_rect = layout.parts[info.part];
        }
        return;
    }
    PartId id;
    // A composite has no single part that could be measured, so the rectangle is left alone.
    if (!Map(info.type, info.state, info.part, id) || IsComposite(info.type)) return;
    void* theme = QVThemeGetClass(id.theme_class);
    if (theme == nullptr) return;
    if (which == kQVThemeRectContent) {
        (void)QVThemeGetContentRect(theme, id.part, id.state, rect, r_rect);  // kept on failure
        return;
    }
    int32_t kind = which == kQVThemeRectTrueSize ? 1 : which == kQVThemeRectDrawSize ? 2 : 0;
    (void)QVThemeGetPartSize(theme, id.part, id.state, rect, kind, r_rect);  // kept on failure
}

bool QVWindowsTheme::DrawPart(QVContext& context, uint32_t draw_type, void* theme, int32_t part,
                              int32_t state, const QVRectangle& rect, const QVRectangle& clip,
                              const QVRectangle* excluded) {
    // The record lives only as long as this call, so the context must not keep the pointer. The
    // flag says whether the last rectangle counts; without an exclusion that one is empty.
    QVThemePartRecord record = {theme,
                                part,
                                state,
                                rect,
                                clip,
                                uint8_t(excluded != nullptr ? 1 : 0),
                                excluded != nullptr ? *excluded : QVRectangle{0, 0, 0, 0}};
    (void)context.DrawTheme(draw_type, &record);  // a part left out is the context's affair
    return true;
}

bool QVWindowsTheme::DrawWidget(QVContext& context, const QVThemeDrawInfo& info,
                                const QVRectangle& rect) {
    PartId id;
    // False means that the type has no mapping or its class is not available. Once a simple part
    // reaches DrawPart the answer is true, whatever the context made of it.
    if (!Map(info.type, info.state, info.part, id)) return false;
    void* theme = QVThemeGetClass(id.theme_class);
    if (theme == nullptr) return false;
    // Composites change only the type in this copy, so state, attributes and data reach their
    // parts.
    QVThemeDrawInfo part_info = info;
    switch (info.type) {
        case 6:
            part_info.type = 8;
            (void)DrawWidget(context, part_info, rect);
            part_info.type = 7;
            // The arrow goes over the body drawn just before. It is 15 wide and starts 17 from the
            // right edge, which leaves 2 pixels free: at width 100 it covers 83 to 98.
            return DrawWidget(context, part_info,
                              {int16_t(rect.x + rect.width - 17), rect.y, 15, rect.height});
        case 9:
            // The arrow comes first. The text frame of type 11 is drawn over the whole rectangle
            // but leaves its middle out, so it does not paint over the arrow there.
            part_info.type = 10;
            (void)DrawWidget(context, part_info, QVThemeComboArrowBox(rect));
            part_info.type = 11;
            return DrawWidget(context, part_info, rect);
        case 19:
        case 24:
            return DrawScrollbar(context, info, rect);
        case 44:
            return DrawProgressBar(context, info, rect);
        case 49:
            return DrawSlider(context, info, rect);
        default:
            break;
    }
    QVRectangle clip = rect;
    QVRectangle excluded = {0, 0, 0, 0};
    bool exclude = false;
    // Types 11 and 17 draw only the frame and leave the inside out; type 18 does the reverse and
    // is clipped to the content.
    if (info.type == 11 || info.type == 17 || info.type == 18) {
        QVRectangle content = rect;
        (void)QVThemeGetContentRect(theme, id.part, id.state, rect, content);  // whole on failure
        if (info.type == 18) {
            clip = content;
        } else {
            // The hole is one pixel smaller than the content on each side, so the frame drawing
            // overlaps the content's edge.
            excluded = Inset(content, 1);
            exclude = true;
        }
    } else if (info.type >= 56 && info.type <= 59 && info.data_kind == kQVThemeDataExcludedRect &&
               info.data != nullptr) {
        // The data is read as a rectangle only because the record's data kind says so; another
        // kind may point at something else.
        excluded = *static_cast<const QVRectangle*>(info.data);
        exclude = true;
    }
    return DrawPart(context, 9, theme, id.part, id.state, rect, clip,
                    exclude ? &excluded : nullptr);
}

bool QVWindowsTheme::DrawScrollbar(QVContext& context, const QVThemeDrawInfo& info,
                                   const QVRectangle& rect) {
    QVThemeBarLayout layout;
    if (!QVThemeLayoutBar(*this, info, rect, layout)) return false;
    bool vertical = Has(info.attributes, kQVThemeAttributeVertical);
    // The disabled bit reaches each part, whichever part the record names.
    uint32_t base = info.state & kQVWidgetStateDisabled;
    // On a recent platform the hot widget bit goes to the unnamed parts as well, and Map then
    // gives arrows and thumb their hot widget states.
    if (QVThemeIsRecentPlatform()) base |= info.state & kQVWidgetStateHotWidget;
    QVThemeDrawInfo part_info = info;
    // A part takes the widget's state when the record names it, else only the base bits.
    auto draw = [&](uint32_t type, uint32_t record_part, uint32_t named, const QVRectangle& where) {
        part_info.type = type;
        // With the thumb named and the pressed bit set, only the thumb and its grip look pressed;
        // arrows and track get the base bits.
        part_info.state = info.part == named ? info.state : base;
        part_info.part = record_part;
        (void)DrawWidget(context, part_info, where);
    };
    auto draw_part = [&](uint32_t type, uint32_t part) {
        draw(type, part, part, layout.parts[part]);
    };
    if (layout.compact) {
        // The arrow number travels in the record's part, from which Map takes 10: the halves of a
        // vertical bar are parts 1 and 2, those of a horizontal one 4 and 3.
        draw(61, vertical ? 11 : 14, kQVThemePartIncrementArrow,
             layout.parts[kQVThemePartIncrementArrow]);
        draw(61, vertical ? 12 : 13, kQVThemePartDecrementArrow,
             layout.parts[kQVThemePartDecrementArrow]);
        return true;
    }
    draw_part(vertical ? 27 : 29, kQVThemePartDecrementArrow);
    draw_part(vertical ? 25 : 26, kQVThemePartTrackBefore);
    const QVRectangle& thumb = layout.parts[kQVThemePartThumb];
    // The layout leaves the thumb empty for a disabled bar, a zero range or a track too short for
    // it.
    if (!IsEmpty(thumb)) {
        draw_part(vertical ? 31 : 32, kQVThemePartThumb);
        QVThemeDrawInfo grip_info = info;
        grip_info.type = vertical ? 33 : 34;
        grip_info.state = 0;
        QVRectangle grip = {0, 0, 0, 0};
        // When the styles give no size, the grip stays empty and is not drawn.
        GetWidgetRect(grip_info, kQVThemeRectTrueSize, thumb, grip);
        int32_t grip_length = vertical ? grip.height : grip.width;
        int32_t thumb_length = vertical ? thumb.height : thumb.width;
        // The grip needs a thumb longer than itself. It is centred on it: a grip of 8 on a thumb
        // of 40 that starts at 100 begins at 116.
        if (!IsEmpty(grip) && thumb_length > grip_length) {
            QVRectangle centred = {int16_t(thumb.x + (thumb.width - grip.width) / 2),
                                   int16_t(thumb.y + (thumb.height - grip.height) / 2), grip.width,
                                   grip.height};
            // The grip is drawn after the thumb and under the thumb's part code, so it lies on top
            // and shares its state.
            draw(vertical ? 33 : 34, kQVThemePartThumb, kQVThemePartThumb, centred);
        }
    }
    draw_part(vertical ? 25 : 26, kQVThemePartTrackAfter);
    draw_part(vertical ? 28 : 30, kQVThemePartIncrementArrow);
    return true;
}

bool QVWindowsTheme::DrawProgressBar(QVContext& context, const QVThemeDrawInfo& info,
                                     const QVRectangle& rect) {
    bool vertical = Has(info.attributes, kQVThemeAttributeVertical);
    QVThemeDrawInfo bar = info;
    bar.type = vertical ? 46 : 45;
    // Pressed and hot bits are dropped: a progress bar differs only between disabled and normal.
    bar.state = info.state & kQVWidgetStateDisabled;
    (void)DrawWidget(context, bar, rect);
    QVRectangle content = {0, 0, 0, 0};
    // Must be asked while bar still has the track's type, since the filled share is laid out
    // inside the track's content.
    GetWidgetRect(bar, kQVThemeRectContent, rect, content);
    // Without a content rectangle, or with nothing filled yet, the track alone is a complete
    // drawing.
    if (IsEmpty(content)) return true;
    QVRectangle chunk = QVThemeProgressChunk(info, content);
    if (IsEmpty(chunk)) return true;
    bar.type = vertical ? 48 : 47;
    return DrawWidget(context, bar, chunk);
}

bool QVWindowsTheme::DrawSlider(QVContext& context, const QVThemeDrawInfo& info,
                                const QVRectangle& rect) {
    QVThemeBarLayout layout;
    if (!QVThemeLayoutBar(*this, info, rect, layout)) return false;
    bool vertical = Has(info.attributes, kQVThemeAttributeVertical);
    uint32_t disabled = info.state & kQVWidgetStateDisabled;
    QVThemeDrawInfo track = info;
    track.type = vertical ? 50 : 51;
    // Either side of the thumb stands for the whole track, which is drawn as one piece and so has
    // one state.
    track.state = info.part == kQVThemePartTrackBefore || info.part == kQVThemePartTrackAfter
                      ? info.state
                      : disabled;
    QVRectangle size = {0, 0, 0, 0};
    // The styles give the track's thickness; its length stays that of the whole rectangle.
    GetWidgetRect(track, kQVThemeRectTrueSize, rect, size);
    const QVRectangle& thumb = layout.parts[kQVThemePartThumb];
    QVRectangle where = rect;
    if (vertical) {
        where.width = size.width;
        where.x = int16_t(thumb.x + (int32_t(thumb.width) - size.width) / 2);
    } else {
        where.height = size.height;
        where.y = int16_t(thumb.y + (int32_t(thumb.height) - size.height) / 2);
    }
    (void)DrawWidget(context, track, where);
    // The knob is drawn after the track so that it lies on top. It takes the full state only when
    // the record names the thumb.
    QVThemeDrawInfo knob = info;
    knob.type = vertical ? 53 : 52;
    knob.state = info.part == kQVThemePartThumb ? info.state : disabled;
    // A zero range leaves the thumb empty, and no knob is drawn.
    if (!IsEmpty(thumb)) (void)DrawWidget(context, knob, thumb);
    return true;
}

uint32_t QVWindowsTheme::HitTestWidget(const QVThemeDrawInfo& info, int16_t x, int16_t y,
                                       const QVRectangle& rect) {
    // Only these types answer with part codes. Others, combo boxes and progress bars among them,
    // answer 1 for a point inside.
    if (info.type == kQVThemeTypeSmallArrows || info.type == kQVThemeTypeScrollbar ||
        info.type == kQVThemeTypeSlider) {
        QVThemeBarLayout layout;
        // A record without scrollbar values has no parts, so no point can hit it.
        if (!QVThemeLayoutBar(*this, info, rect, layout)) return kQVThemePartNone;
        return QVThemeHitTestBar(layout, x, y);
    }
    bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
    return inside ? 1u : uint32_t(kQVThemePartNone);
}

bool QVWindowsTheme::GetPopupListColor(const QVThemeDrawInfo& info, uint32_t which,
                                       QVStringRef& r_color) {
    static const char* const kDefaults[] = {"0,0,0", "255,0,0", "255,255,0", "155,155,155"};
    // The bound keeps which inside both four-entry tables; other types and codes go to the base
    // class.
    if (info.type != kQVThemeTypeField || which > 3)
        return QVTheme::GetPopupListColor(info, which, r_color);
    if (list_colors_[which] != nullptr) {
        // The caller gets a reference of its own here, as it does from the newly created default
        // below, and releases either in the same way. The string itself is shared with the slot
        // and must not be changed.
        r_color = QVValueRetain(list_colors_[which]);
        return true;
    }
    return QVStringCreateWithCString(kDefaults[which], r_color);
}

bool QVWindowsTheme::SetTooltipShape(void* window, const QVRectangle& rect) {
    // On an older platform the window is not touched and the answer is false.
    return QVThemeIsRecentPlatform() && QVThemeShapeTooltipWindow(window, rect);
}

bool QVWindowsTheme::DrawTooltipBackground(QVContext& context, const QVRectangle& rect) {
    if (!QVThemeIsRecentPlatform()) return false;
    // The record carries no state bits and no data; Map gives the tooltip one fixed part and state
    // anyway.
    QVThemeDrawInfo info = {kQVThemeTypeTooltip, 0, 0, 0, kQVThemeDataNone, nullptr, nullptr};
    return DrawWidget(context, info, rect);
}

bool QVWindowsTheme::SetTooltipTextColor(QVContext& context) {
    // False leaves the context's foreground color as it was.
    if (!QVThemeIsRecentPlatform()) return false;
    context.SetForeground({0x0040, 0x0040, 0x0040});
    return true;
}

uint16_t QVWindowsTheme::GetTooltipExtraHeight() const {
    return QVThemeIsRecentPlatform() ? 3 : 2;
}

bool QVWindowsTheme::DrawMenuBackground(QVContext& context, const QVRectangle& clip,
                                        const QVRectangle& rect, bool gutter) {
    void* menu = QVThemeGetClass(kQVThemeClassMenu);
    if (menu == nullptr) return false;
    // QVThemeMenuBackgroundParts fills this array, so it may give back no more than three parts.
    QVThemePart parts[3];
    uint32_t count = QVThemeMenuBackgroundParts(clip, rect, gutter, parts);
    // The parts are drawn in the order given, so a later one covers an earlier one where they
    // overlap.
    for (uint32_t i = 0; i < count; ++i)
        (void)DrawPart(context, 10, menu, parts[i].part, parts[i].state, parts[i].rect, clip,
                       nullptr);
    return true;
}

bool QVWindowsTheme::DrawMenuBarBackground(QVContext& context, const QVRectangle& clip,
                                           const QVRectangle& rect, bool active) {
    void* menu = QVThemeGetClass(kQVThemeClassMenu);
    if (menu == nullptr) return false;
    // The bar is one part in two states, 1 for an active window bar and 2 for an inactive one.
    // Menu parts go out with draw type 10, widgets with 9.
    return DrawPart(context, 10, menu, 7, active ? 1 : 2, rect, clip, nullptr);
}
