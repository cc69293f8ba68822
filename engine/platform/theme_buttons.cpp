// The rules of the theme's button parts that do not depend on the platform's styles: which
// class, part and state ids a widget type and its state bits stand for, and where they lie.
#include "engine/platform/theme_buttons.h"

namespace {

// Visual-styles state ids.
constexpr int32_t kNormal = 1;
constexpr int32_t kHot = 2;
constexpr int32_t kPressed = 3;
constexpr int32_t kDisabled = 4;
constexpr int32_t kFocused = 5;

// True when at least one bit of the mask is set, so a mask of several bits that must all be
// present needs a comparison of its own, as the first tab below has.
bool Has(uint32_t state, uint32_t bit) {
    return (state & bit) != 0;
}

// Sizes below zero become 0 before the narrowing: a width of 3 less 4 would otherwise wrap from -1
// to 65535.
QVRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {int16_t(x), int16_t(y), uint16_t(w > 0 ? w : 0), uint16_t(h > 0 ? h : 0)};
}

// Disabled, else pressed, else (with focus) focused, else hot, else normal.
int32_t CommonState(uint32_t state, bool focus) {
    if (Has(state, kQVThemeButtonStateDisabled)) return kDisabled;
    if (Has(state, kQVThemeButtonStatePressed)) return kPressed;
    // Without focus the bit is skipped, not treated as normal: focused and hot together (0x30)
    // give 5 with focus and 2 without.
    if (focus && Has(state, kQVThemeButtonStateFocused)) return kFocused;
    if (Has(state, kQVThemeButtonStateHot)) return kHot;
    return kNormal;
}

// The excluded rectangle stays empty here; callers that need one set it on the result.
QVThemeButtonPart Part(uint32_t theme_class, int32_t part, int32_t state, const QVRectangle& rect,
                       const QVRectangle& clip) {
    return {theme_class, {part, state, rect, clip}};
}

}  // namespace

extern "C" {

uint32_t QVThemeButtonWidgetParts(uint32_t type, uint32_t state, uint32_t attributes,
                                  const QVRectangle& given_clip, const QVRectangle& rect,
                                  bool newer, QVThemeButtonPart (&r_parts)[4]) {
    QVRectangle clip = given_clip.width == 0 && given_clip.height == 0 ? rect : given_clip;
    int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    switch (type) {
        case kQVThemeButtonCheckBox:
        case kQVThemeButtonRadio: {
            // Hilited states follow the four plain ones, so pressed and hilited is 3 + 4 = 7.
            // Focus must stay out: its 5 would read as hilited normal, 1 + 4.
            int32_t id =
                CommonState(state, false) + (Has(state, kQVThemeButtonStateHilited) ? 4 : 0);
            r_parts[0] =
                Part(kQVThemeClassButton, type == kQVThemeButtonCheckBox ? 3 : 2, id, rect, clip);
            return 1;
        }
        case kQVThemeButtonPush: {
            int32_t id = CommonState(state, true);
            // Default shows only on an otherwise normal button; a hot, pressed or disabled one
            // keeps its own state.
            if (id == kNormal && Has(state, kQVThemeButtonStateDefault)) id = kFocused;
            r_parts[0] = Part(kQVThemeClassButton, 1, id, rect, clip);
            return 1;
        }
        case kQVThemeButtonOptionMenu:
            if (!newer) return 0;
            r_parts[0] = Part(kQVThemeClassCombobox, 5, CommonState(state, false), rect, clip);
            // The arrow comes second to lie over the body, and ends 2 pixels before the right
            // edge: with x 10 and w 100 it spans 93 to 108 of 110.
            r_parts[1] = Part(kQVThemeClassCombobox, 6, kNormal, Rect(x + w - 17, y, 15, h), clip);
            return 2;
        case kQVThemeButtonOptionArrow:
            if (!newer) return 0;
            r_parts[0] = Part(kQVThemeClassCombobox, 6, kNormal, rect, clip);
            return 1;
        case kQVThemeButtonOptionBody:
            if (!newer) return 0;
            r_parts[0] = Part(kQVThemeClassCombobox, 5, CommonState(state, false), rect, clip);
            return 1;
        case kQVThemeButtonComboBox: {
            // A square arrow button one pixel inside the frame: for a 100 by 20 rectangle at 0, 0
            // it is 18 wide and high at 81, 1.
            int32_t s = h - 2;
            r_parts[0] = Part(kQVThemeClassCombobox, 1, CommonState(state, false),
                              Rect(x + w - s - 1, y + (h - s - 2) / 2 + 1, s, s), clip);
            // Only the frame of the text: its content, one pixel in from the frame, stays.
            r_parts[1] = Part(kQVThemeClassEdit, 1, CommonState(state, true), rect, clip);
            // The frame is painted after the arrow button, so without this exclusion it would
            // cover it.
            r_parts[1].part.excluded = Rect(x + 2, y + 2, w - 4, h - 4);
            return 2;
        }
        case kQVThemeButtonComboArrow:
            r_parts[0] = Part(kQVThemeClassCombobox, 1, CommonState(state, false), rect, clip);
            return 1;
        case kQVThemeButtonComboText:
            r_parts[0] = Part(kQVThemeClassEdit, 1, CommonState(state, true), rect, clip);
            r_parts[0].part.excluded = Rect(x + 2, y + 2, w - 4, h - 4);
            return 1;
        case kQVThemeButtonTabPane:
            r_parts[0] = Part(kQVThemeClassTab, 9, kNormal, rect, clip);
            return 1;
        case kQVThemeButtonTab: {
            bool selected = Has(state, kQVThemeButtonStateHilited);
            QVRectangle at = rect, within = rect;
            // The first-tab mask has two bits, 0x200000 and 0x8000, and both must be set.
            if (selected && (attributes & kQVThemeTabFirst) == kQVThemeTabFirst) {
                // The part is one row taller than its clip, which cuts off its bottom row.
                at = Rect(x - 2, y, w + 2, h + 1);
                within = Rect(x - 2, y, w + 2, h);
            } else if (!selected) {
                within = Rect(x, y, w, h - 1);
                // The part grows 2 pixels towards the selected tab while the clip stays at the
                // tab's own width, so the edge on that side is not painted. The right-of-selected
                // bit wins if both are set.
                if ((attributes & kQVThemeTabRightOfSelected) != 0)
                    at = Rect(x - 2, y, w + 2, h);
                else if ((attributes & kQVThemeTabLeftOfSelected) != 0)
                    at = Rect(x, y, w + 2, h);
            }
            // A selected tab takes the pressed state whatever its state bits say, disabled
            // included.
            r_parts[0] = Part(kQVThemeClassTab, selected ? 5 : 4,
                              selected ? kPressed : CommonState(state, true), at, within);
            return 1;
        }
        default:
            return 0;
    }
}

int32_t QVThemeButtonMetric(uint32_t id) {
    switch (id) {
        case 0:
        // Here -1 is a metric's value, not a failure; unknown ids give 0.
        case 5:
            return -1;
        case 1:
            return 12;
        case 2:
            return 11;
        case 3:
        case 4:
            return 2;
        case 12:
            return 20;
        default:
            return 0;
    }
}

uint32_t QVThemeMenuBarItemParts(const QVRectangle& clip, const QVRectangle& rect, bool armed,
                                 bool hot, bool disabled, QVThemeButtonPart (&r_parts)[4]) {
    // Armed wins over hot, and disabled shifts the three states by 3: disabled and hot is 2 + 3 =
    // 5.
    int32_t id = armed ? 3 : hot ? 2 : 1;
    r_parts[0] = Part(kQVThemeClassMenu, 8, id + (disabled ? 3 : 0), rect, clip);
    return 1;
}

uint32_t QVThemeMenuItemParts(const QVRectangle& clip, const QVRectangle& rect,
                              const QVThemeMenuItem& item, QVThemeButtonPart (&r_parts)[4]) {
    // A separator ignores the item's other fields; any other role is drawn as an item.
    if (item.role == 2) {
        r_parts[0] = Part(kQVThemeClassMenu, 15, 1, rect, clip);
        return 1;
    }
    int32_t id = item.disabled ? (item.armed ? 4 : 3) : (item.armed ? 2 : 1);
    r_parts[0] = Part(kQVThemeClassMenu, 14, id, rect, clip);
    // Also the next free index. An item with a mark and a cascade fills all four entries, so one
    // more part would need a larger array.
    uint32_t count = 1;
    int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (item.mark != 0) {
        QVRectangle box = Rect(x, y, 22, h);
        r_parts[count++] = Part(kQVThemeClassMenu, 12, item.disabled ? 1 : 2, box, clip);
        // Any mark other than 0 and 1 counts as a radio button. A disabled one gets box state 1
        // and mark state 4.
        int32_t mark = item.mark == 1 ? (item.disabled ? 2 : 1) : (item.disabled ? 4 : 3);
        r_parts[count++] = Part(kQVThemeClassMenu, 11, mark, box, clip);
    }
    if (item.cascade)
        r_parts[count++] =
            Part(kQVThemeClassMenu, 16, item.disabled ? 2 : 1, Rect(x + w - 17, y, 17, h), clip);
    return count;
}

}  // extern "C"
