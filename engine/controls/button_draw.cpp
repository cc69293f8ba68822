// A button drawn in its style, menu mode and state, in the look in effect: what the theme
// draws it leaves to the theme, the rest it draws itself in the object's colours.
#include <algorithm>
#include <cmath>

#include "engine/controls/button.h"
#include "engine/controls/button_look.h"
#include "engine/controls/image.h"
#include "engine/controls/menu_text.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/platform/display.h"
#include "engine/platform/theme_buttons.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

using namespace QVButtonLook;

// Set for the dotted focus mark and taken back to kQVInkSrcCopy straight after it, so nothing
// drawn later is affected.
constexpr uint32_t kInkReverse = 10;
// The display's modifier bit of the Alt key.
constexpr uint16_t kAltKey = 4;

// The whole pixels of a metric of the font layer.
int32_t Pixels(float value) {
    // Halves round away from zero: 11.5 gives 12 and -11.5 gives -12.
    return int32_t(std::lround(value));
}

// The width under the identity transform, so in the font's own units. The cast drops any fraction,
// 40.9 giving 40, where Pixels would round.
int32_t Measure(const QVFont* font, QVStringRef text, QVRange range) {
    return int32_t(
        QVFontMeasureTextSubstring(font, text, range, QVGAffineTransform{1, 0, 0, 1, 0, 0}));
}

// The object's stack, or none.
QVStack* StackOf(const QVObject* object) {
    // GetStackHandle hands over a reference, released below as soon as the pointer is read. The
    // result is therefore a borrowed pointer for use at once, not for keeping.
    QVObjectHandle* handle = const_cast<QVObject*>(object)->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    return stack != nullptr && stack->GetType() == kQVObjectKindStack ? static_cast<QVStack*>(stack)
                                                                      : nullptr;
}

}  // namespace

// False whenever no theme is active, so callers may ask about a widget without testing for a theme
// first.
bool QVButton::ThemeSupports(uint32_t type) const {
    return QVThemeIsActive() && QVThemeSupportsButtonWidget(type);
}

// Fills the state from the button, then adds the caller's bits. Since they are only OR-ed in, a
// caller can switch a state on but cannot switch off one that FillThemeInfo has set.
bool QVButton::DrawThemeWidget(QVContext& context, uint32_t type, const QVRectangle& rect,
                               uint32_t extra_state, uint32_t attributes) {
    QVThemeDrawInfo info = {};
    // The type has to be set before FillThemeInfo runs, which treats push buttons differently from
    // the other widgets.
    info.type = type;
    FillThemeInfo(info);
    info.state |= extra_state;
    info.attributes |= attributes;
    if (type == kQVThemeButtonComboBox) {
        info.data_kind = 3;
        info.data = this;
    }
    return QVThemeDrawButtonWidget(context.GetGraphicsContext(), info.type, info.state,
                                   info.attributes, context.GetClip(), rect);
}

// True while the mouse button is held on an object that is not selected and the pointer is still
// over it. The right and bottom edges are outside: x 10 with width 20 covers 10 to 29.
bool QVButton::IsPressedInside() const {
    if (!On(state_, kQVControlStatePressed) || On(state_, kQVObjectStateSelected)) return false;
    return mouse_x_ >= rect_.x && mouse_x_ < rect_.x + int32_t(rect_.width) &&
           mouse_y_ >= rect_.y && mouse_y_ < rect_.y + int32_t(rect_.height);
}

bool QVButton::HasOwnColorOrPattern(uint32_t index) const {
    // The lookups need somewhere to put the slot; only whether one of them succeeds matters here.
    uint32_t slot;
    return FindColor(index, slot) || FindPattern(index, slot);
}

// Gives none at each step that can fail: no icon set, no shown icon, a handle whose object is
// gone, or an object that is not an image. The handle stays with icons_ and is not released here.
QVImage* QVButton::GetShownIconImage() const {
    if (icons_ == nullptr || icons_->shown == nullptr) return nullptr;
    QVObject* image = icons_->shown->Get();
    return image != nullptr && image->GetType() == kQVObjectKindImage ? static_cast<QVImage*>(image)
                                                                      : nullptr;
}

// Works in two stages: the base class sets the state, which may be cleared for a pressed button,
// and then the bits of this class are added. Clearing later would lose the hilite, hover and focus
// bits.
void QVButton::FillThemeInfo(QVThemeDrawInfo& x_info) {
    QVButtonBase::FillThemeInfo(x_info);
    x_info.attributes = 0;
    bool disabled = On(flags_, kQVObjectFlagDisabled);
    bool hilited = On(state_, kQVButtonStateHilited);
    bool inside = IsPressedInside();
    if (!disabled && inside) {
        // Hit-tests the entry field with a one-pixel rectangle at the mouse. The qualified call
        // bypasses any override of HitTest in the field's own class.
        bool in_entry =
            entry_ != nullptr && entry_->QVControl::HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1});
        // A press in the entry field must not make the combo box look pressed, and a push button
        // looks pressed only by its hilite, added below. A push button held down but not hilited
        // thus starts again from state 0.
        if (in_entry || (x_info.type == kQVThemeButtonPush && !hilited)) x_info.state = 0;
    }
    if (hilited) x_info.state |= kQVThemeButtonStateHilited;
    // The same bounds as in IsPressedInside but without the need for a press, so that hovering
    // alone can give the hot state.
    bool mouse_inside = !On(state_, kQVObjectStateSelected) && mouse_x_ >= rect_.x &&
                        mouse_x_ < rect_.x + int32_t(rect_.width) && mouse_y_ >= rect_.y &&
                        mouse_y_ < rect_.y + int32_t(rect_.height);
    if (mouse_inside && hover_) x_info.state |= kQVThemeButtonStateHot;
    if (On(state_, kQVObjectStateFocused)) x_info.state |= kQVThemeButtonStateFocused;
    if (hilited && x_info.type == kQVThemeButtonPush) x_info.state |= kQVThemeButtonStatePressed;
}

// Icon-only buttons (no name, border, fill, shadow or state frame) are hit and redrawn by
// their icon's pixels.
namespace {

// The answer depends on the state as well as the flags: a button that gains a frame when hilited,
// armed or focused stops being icon-only for that time. It must be asked again at each use, not
// stored.
bool IsIconOnly(uint32_t flags, uint32_t state, uint32_t extra, bool combo) {
    if (!On(flags, kQVButtonFlagShowIcon)) return false;
    if (On(flags, uint32_t(kQVButtonFlagShowName) | kQVObjectFlagShowBorder | kQVObjectFlagOpaque |
                      kQVObjectFlagShadow))
        return false;
    if (On(state, kQVButtonStateHilited) && On(flags, kQVButtonFlagHiliteBorder)) return false;
    if (On(state, kQVButtonStateArmed) && On(flags, kQVButtonFlagArmBorder)) return false;
    if (On(state, kQVObjectStateFocused) && !On(extra, kQVObjectExtraHideFocusBorder)) return false;
    return !combo;
}

}  // namespace

// Has three outcomes: the base class's shape for a button that is not icon-only, the icon's mask
// or rectangle for one that is, and false when the icon cannot give its pixels. A mask still
// belongs to the icon and must go back through ReleaseShape.
bool QVButton::GetShape(QVObjectShape& r_shape) {
    bool combo =
        (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu && menu_mode_ == kQVMenuModeComboBox;
    if (!IsIconOnly(flags_, state_, extra_flags_, combo)) return QVButtonBase::GetShape(r_shape);
    r_shape = QVObjectShape{};
    r_shape.rectangle = rect_;
    QVImage* icon = GetShownIconImage();
    if (icon == nullptr) {
        // A missing icon is a valid empty shape, not a failure, hence true.
        r_shape.kind = kQVObjectShapeNone;
        return true;
    }
    QVObjectShape pixels = {};
    if (!icon->GetShapeOfPixels(pixels)) return false;
    // The icon's centre on the centre of the area inside the margins.
    int32_t cx = rect_.x + left_margin_ + (int32_t(rect_.width) - left_margin_ - right_margin_) / 2;
    int32_t cy = rect_.y + top_margin_ + (int32_t(rect_.height) - top_margin_ - bottom_margin_) / 2;
    QVRectangle at = icon->GetRect();
    // Half the icon's size back from the centre. A button at x 10, 100 wide with margins of 4, has
    // cx = 10 + 4 + 92 / 2 = 60, so an icon 32 wide starts at 44.
    int32_t x = cx - at.width / 2, y = cy - at.height / 2;
    if (pixels.kind == kQVObjectShapeMask) {
        r_shape.kind = kQVObjectShapeMask;
        r_shape.mask = pixels.mask;
        r_shape.mask_x = int16_t(x);
        r_shape.mask_y = int16_t(y);
        r_shape.mask_scale = pixels.mask_scale;
        r_shape.rectangle = Rect(x, y, at.width, at.height);
        return true;
    }
    // Without a mask the icon counts as solid over its whole rectangle.
    r_shape.kind = kQVObjectShapeOpaqueRect;
    r_shape.rectangle = Rect(x, y, at.width, at.height);
    r_shape.opaque_rectangle = r_shape.rectangle;
    return true;
}

// Gives a mask back to the icon that lent it. The icon is looked up afresh, so it must still be
// the shown one that GetShape asked. Clearing the pointer keeps a second call from unlocking it
// twice.
void QVButton::ReleaseShape(QVObjectShape& x_shape) {
    if (x_shape.kind == kQVObjectShapeMask && x_shape.mask != nullptr) {
        if (QVImage* icon = GetShownIconImage()) icon->UnlockBitmap(x_shape.mask);
        x_shape.mask = nullptr;
        return;
    }
    QVButtonBase::ReleaseShape(x_shape);
}

// Redraws after a state change, but spares an icon-only button whose picture would stay the same.
// A button that is on no open card or window needs nothing.
void QVButton::RedrawState() {
    if (GetOpenCount() == 0) return;
    bool combo =
        (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu && menu_mode_ == kQVMenuModeComboBox;
    if (!On(flags_, kQVButtonFlagShowIcon) || !IsIconOnly(flags_, state_, extra_flags_, combo)) {
        RedrawAll();
        return;
    }
    bool icons_set = On(flags_, kQVButtonFlagHasIcons);
    // With automatic hiliting only a hilited icon can change the picture, and the hover icon is
    // not consulted. Otherwise only a hover icon matters. With neither set, the icon stays as it
    // is and no redraw is made.
    if (On(flags_, kQVButtonFlagAutoHilite) && icons_set) {
        if (GetIcon(kQVButtonIconHilited) != 0) RedrawAll();
    } else if (icons_set && GetIcon(kQVButtonIconHover) != 0) {
        RedrawAll();
    }
}

// Draws one line with y as its baseline, in the foreground colour the caller has set. The
// accelerator text, if any, goes on the same baseline, so it repeats for each line of a label.
void QVButton::DrawLabelLine(QVContext& context, int32_t x, int32_t y, int32_t width,
                             const QVRectangle& area, QVStringRef text, uint16_t style,
                             uint32_t mnemonic) {
    uint32_t look = gQVLookAndFeel;
    // Changing x itself moves the underline, strikeout and mnemonic mark along with the text.
    if (menu_mode_ == kQVMenuModeOption && look != kLookWindows) x += 2;
    const QVFont* font = GetFont();
    DrawTextRun(context, x, y, text, font);
    if (accelerator_text_ != nullptr && !QVStringIsEmpty(accelerator_text_)) {
        int32_t end = area.x + int32_t(area.width) - right_margin_;
        int32_t at = end;
        // The accelerator ends at the right margin when that margin is 4 or this is a menu item;
        // otherwise it begins there and runs into the margin. In an area 120 wide from 0, a text
        // 30 wide starts at 86 with a margin of 4, and at 80 with a margin of 40.
        if (right_margin_ == 4 || menu_item_kind_ != 0)
            at = end -
                 Measure(font, accelerator_text_, QVRange{0, QVStringGetLength(accelerator_text_)});
        DrawTextRun(context, at, y, accelerator_text_, font);
    }
    if (On(style, kQVTextStyleUnderline))
        context.DrawLine(int16_t(x), int16_t(y + 1), int16_t(x + width), int16_t(y + 1));
    if (On(style, kQVTextStyleStrikeout)) {
        // Half the ascent above the baseline: an ascent of 12 puts the line at y - 6.
        int32_t at = y - Pixels(QVFontGetAscent(font)) / 2;
        context.DrawLine(int16_t(x), int16_t(at), int16_t(x + width), int16_t(at));
    }
    // The mnemonic is a one-based position in this line, with 0 for none. This test also keeps the
    // ranges below inside the text, as mnemonic - 1 would wrap at 0.
    if (look == kLookMacintosh || mnemonic == 0 || mnemonic > QVStringGetLength(text)) return;
    bool alt = gQVDisplay != nullptr && On(gQVDisplay->QueryModifiers(), kAltKey);
    if (!alt) return;
    // For mnemonic 3 the first two characters are measured, then the third alone. With widths 14
    // and 7 the mark runs from x + 13 to x + 19.
    int32_t w1 = Measure(font, text, QVRange{0, mnemonic - 1});
    int32_t w2 = Measure(font, text, QVRange{mnemonic - 1, 1});
    context.DrawLine(int16_t(x + w1 - 1), int16_t(y + 1), int16_t(x + w1 + w2 - 2), int16_t(y + 1));
}

// Paints from back to front: focus border, background, default ring, border, then icon and label
// through DrawContent. When isolated is false this method begins the layer itself, and each way
// out after that has to end it.
void QVButton::Draw(QVContext& context, const QVRectangle& given_dirty, bool isolated,
                    bool sprite) {
    QVRectangle dirty = given_dirty;
    uint32_t look = gQVLookAndFeel;
    bool theme = QVThemeIsActive();
    uint32_t style = flags_ & kQVButtonFlagStyle;
    bool menu = style == kQVButtonStyleMenu;
    bool box = style == kQVButtonStyleCheckBox || style == kQVButtonStyleRadioButton;
    bool tabbed = menu && menu_mode_ == kQVMenuModeTabbed;
    bool option_or_combo =
        menu && (menu_mode_ == kQVMenuModeOption || menu_mode_ == kQVMenuModeComboBox);
    bool show_border = On(flags_, kQVObjectFlagShowBorder);
    bool opaque = On(flags_, kQVObjectFlagOpaque);
    bool shadow = On(flags_, kQVObjectFlagShadow);
    bool three_d = On(flags_, kQVObjectFlagThreeD);
    bool auto_arm = On(flags_, kQVButtonFlagAutoArm);
    bool show_icon = On(flags_, kQVButtonFlagShowIcon);
    bool disabled = On(flags_, kQVObjectFlagDisabled);
    bool hilited = On(state_, kQVButtonStateHilited);
    bool armed = On(state_, kQVButtonStateArmed);
    bool focused = On(state_, kQVObjectStateFocused);
    bool menu_open = On(state_, kQVButtonStateMenuOpen);
    int32_t bw = GetBorderWidth();

    // The layer, with the effects around the focus border.
    if (!isolated) {
        if (!sprite) {
            // The blend level counts transparency: 0 gives 255, 50 gives 127 and 100 gives 0.
            // Levels above 100 are capped first, or the unsigned subtraction would wrap.
            context.SetOpacity(
                uint8_t((100u - std::min<uint32_t>(GetBlendLevel(), 100)) * 255u / 100u));
            context.SetFunction(GetInk());
        }
        if (GetEffects() != nullptr) {
            // The effects must enclose the focus border too, which lies outside the button. A
            // border of 4 turns 100 by 20 into 108 by 28.
            int32_t grow = GetFocusBorderWidth();
            if (!context.BeginWithEffects(
                    *GetEffects(), Rect(rect_.x - grow, rect_.y - grow, rect_.width + 2 * grow,
                                        rect_.height + 2 * grow)))
                return;
            // Inside the effects layer the clip replaces the given dirty area, because effects can
            // need parts of the button that the caller did not ask for.
            dirty = context.GetClip();
        } else {
            context.Begin(false);
        }
    }

    // The content rectangle and its centre.
    QVRectangle r = rect_;
    // The name beside the button takes the left part of rect_; from here on r is the button
    // proper.
    if (label_width_ != 0)
        r = Rect(r.x + label_width_, r.y, int32_t(r.width) - label_width_, r.height);
    int32_t s = GetShadowOffset();
    // The shadow's room is taken out of the button. An offset of 4 leaves 96 by 16 of 100 by 20 at
    // the same corner; an offset of -4 leaves the same size moved by 4 right and down.
    if (shadow && s != 0) {
        int32_t by = std::abs(s);
        if (s < 0) r = Rect(r.x + by, r.y + by, r.width, r.height);
        r = Rect(r.x, r.y, int32_t(r.width) - by, int32_t(r.height) - by);
    }
    int32_t cx = r.x + left_margin_ + (int32_t(r.width) - left_margin_ - right_margin_) / 2;
    int32_t cy = r.y + top_margin_ + (int32_t(r.height) - top_margin_ - bottom_margin_) / 2;

    // Motif focus border.
    if (look == kLookMotif && focused && (show_border || !auto_arm) &&
        !On(extra_flags_, kQVObjectExtraHideFocusBorder) && !tabbed)
        DrawFocusBorder(context, dirty);

    // The native push button.
    bool native_look = (look == kLookMacintosh && !theme) || theme;
    // A standard button is native if the theme has push buttons or, without a theme, in the
    // Macintosh look. A rectangle button is native only through a theme.
    bool push_type = (style == kQVButtonStyleStandard &&
                      (theme ? ThemeSupports(kQVThemeButtonPush) : look == kLookMacintosh)) ||
                     (style == kQVButtonStyleRectangle && ThemeSupports(kQVThemeButtonRectangle));
    bool qualifies = native_look && three_d && show_border && !auto_arm && opaque &&
                     !On(flags_, kQVButtonFlagHiliteBorder) && push_type;
    // A background colour or pattern of its own turns the native look off, and the button is then
    // filled and framed in its own colours.
    bool native_push = qualifies && !HasOwnColorOrPattern(kBack);

    // Whether armed shows, and the offset of a pressed look.
    bool plain_popup = look == kLookMacintosh && !theme && option_or_combo;
    // For option menus and combo boxes this is not tied to the armed state; it takes effect only
    // together with focus and a closed menu. For other buttons it means armed, automatically
    // arming and without a border.
    bool show_armed;
    if (look == kLookMotif || plain_popup)
        show_armed = false;
    else if (theme && option_or_combo && ThemeSupports(kQVThemeButtonOptionMenu))
        show_armed = menu_mode_ == kQVMenuModeComboBox;
    else if (option_or_combo)
        show_armed = true;
    else
        show_armed = auto_arm && armed && !show_border;
    // A pressed button shifts its label and icon by one pixel. The shift stands in for reversed
    // colours, so the background below does not also reverse for hilite or arming while it is 1.
    int32_t press_offset = three_d && look == kLookWindows && hilited &&
                                   (style == kQVButtonStyleStandard || (box && show_icon))
                               ? 1
                               : 0;

    // A combo box with its entry field: the arrow, then the field.
    if (menu && menu_mode_ == kQVMenuModeComboBox && entry_ != nullptr) {
        DrawComboArrow(context, r);
        entry_->Draw(context, dirty, false, false);
        // This early way out has to end the layer as well. With an entry field, no background,
        // border or label is drawn here.
        if (!isolated) context.End();
        return;
    }

    // Items of the menu bar and of menu panels offered to the theme.
    bool theme_drawn = false;
    // The theme's answer decides what follows: if it declines the item, theme_drawn stays false
    // and the button draws its own background and border.
    if (theme) {
        QVGContextRef graphics = context.GetGraphicsContext();
        if (menu && menu_mode_ == kQVMenuModePulldown) {
            QVObject* owner = GetOwner();
            QVStack* stack = StackOf(this);
            // A pulldown is a menu bar item only if its group is the stack's menu bar, matched by
            // name without regard to case. Other pulldowns fall through to the button's own
            // drawing.
            if (owner != nullptr && owner->GetType() == kQVObjectKindGroup && stack != nullptr &&
                stack->GetMenubar() != nullptr &&
                QVStringIsEqualTo(QVNameGetString(owner->GetName()),
                                  QVNameGetString(stack->GetMenubar()), kQVStringCompareCaseless))
                theme_drawn =
                    QVThemeDrawMenuBarItem(graphics, dirty, rect_, armed, hover_, disabled);
        } else if (menu_item_kind_ == 1 || menu_item_kind_ == 2) {
            QVThemeMenuItem item = {menu_item_kind_, armed, disabled, 0,
                                    menu && menu_mode_ == kQVMenuModeCascade};
            if (hilited && style == kQVButtonStyleCheckBox) item.mark = 1;
            if (hilited && style == kQVButtonStyleRadioButton) item.mark = 2;
            theme_drawn = QVThemeDrawMenuItem(graphics, dirty, rect_, item);
        }
    }

    const QVFont* font = GetFont();
    int32_t ascent = Pixels(QVFontGetAscent(font));

    // The background.
    if (opaque && !theme_drawn && !(theme && native_push && show_border && !shadow)) {
        // The fill is pulled in so that it stays under or inside the border: by the full border
        // width in general, by half of it for round rectangles. A native push button is pulled in
        // by 1 further down instead.
        QVRectangle f = r;
        if (style == kQVButtonStyleRoundRect && show_border)
            f = Inset(r, bw / 2);
        else if (show_border && !native_push)
            f = Inset(r, bw);
        // Reversal comes from hilite fill, arm fill or a borderless armed button, but not for a
        // check box or radio button without an icon, whose glyph shows the state. The last two
        // cases are the focused menu look and an open Macintosh popup.
        bool reversed = (((hilited && On(flags_, kQVButtonFlagHiliteFill)) ||
                          (armed && On(flags_, kQVButtonFlagArmFill)) ||
                          (armed && !show_border && look != kLookMotif)) &&
                         press_offset == 0 && (show_icon || !box)) ||
                        (show_armed && focused && !menu_open) || (plain_popup && menu_open);
        bool armed_background = show_armed || (armed && !show_border && !plain_popup);
        // A theme that draws tab panes supplies the background of a tabbed button, so filling here
        // is left out.
        bool skip = theme && tabbed && ThemeSupports(kQVThemeButtonTabPane);
        if (!skip) {
            if (native_push) {
                f = Inset(f, 1);
                if (hilited && HasOwnColorOrPattern(kHilite))
                    SetForeground(context, kHilite, false, false, hilited);
                else if (hilited)
                    context.SetForeground(QVContext::GetGrayColor());
                else
                    SetForeground(context, kBack, reversed, armed_background, hilited);
            } else {
                SetForeground(context, kBack, reversed, armed_background, hilited);
            }
            if (tabbed) {
                // Leaves the row of tabs unfilled above the pane: an ascent of 12 gives 12 + 8 - 1
                // = 19 pixels.
                int32_t drop = ascent + 8 - 1;
                f = Rect(f.x, f.y + drop, f.width, int32_t(f.height) - drop);
            }
            // Style 2 gets no background at all, though it takes part in the general border
            // further down.
            if (style == kQVButtonStyleRoundRect)
                context.FillRoundRect(f, 15, false);
            else if (style == kQVButtonStyleOval)
                context.FillArc(f, 0, 360, false);
            else if (style != 2)
                context.FillRect(f, false);
        }
    }

    // The default-button ring of the looks without a theme.
    if (!theme && On(state_, kQVButtonStateDefault)) {
        // The ring lies outside r, since a negative inset enlarges it: by 4 on each side for
        // Motif, by 1 for the plain border. A button 100 wide gets a Motif ring 108 wide.
        if (look == kLookMotif) {
            QVRectangle ring = Inset(r, -4);
            Draw3DBorder(context, ring, 2, uint32_t(bw / 2));
            DrawBorder(context, ring, uint32_t(bw / 2));
        } else if (look == kLookMacintosh) {
            DrawRoundedDefaultRing(context, r);
        } else {
            DrawBorder(context, Inset(r, -1), 1);
        }
    }

    // The border by style.
    QVRectangle label_area = rect_;
    // These styles share one border routine. A cascade menu joins them only when it arms
    // automatically, and an item the theme has drawn is left out of every border branch.
    bool general = !theme_drawn && (style == kQVButtonStyleStandard || style == 2 || box ||
                                    style == kQVButtonStyleRectangle ||
                                    (menu && menu_mode_ == kQVMenuModeCascade && auto_arm));
    bool hilite_border = hilited && On(flags_, kQVButtonFlagHiliteBorder);
    bool arm_border = On(flags_, kQVButtonFlagArmBorder);
    if (general) {
        // Takes the full rect_, not r, because r has already given up the shadow's room.
        if (shadow) DrawDropShadow(context, rect_, s);
        if (!three_d) {
            if (hilite_border || show_border || ((armed || focused) && arm_border))
                DrawBorder(context, r, uint32_t(bw));
        } else if (hilite_border ||
                   (look == kLookMotif && auto_arm && armed && arm_border && !box)) {
            if (native_push) {
                DrawPushButton(context, r);
            } else if (look != kLookMotif && On(state_, kQVButtonStateDefault) && bw == 2) {
                // A default button with a border of 2 gets a flat frame in the bottom colour
                // instead of a sunken or raised one.
                SetForeground(context, kBottom, false, false, false);
                context.DrawRect(r, true);
            } else {
                Draw3DBorder(context, r, show_border ? 3 : 0, uint32_t(bw));
            }
        } else if (show_border || (look == kLookMotif && arm_border && (armed || focused))) {
            if (native_push)
                DrawPushButton(context, r);
            else
                Draw3DBorder(context, r, bw < int32_t(r.height) ? 0 : 3, uint32_t(bw));
        }
    } else if (theme_drawn) {
    } else if (style == kQVButtonStyleRoundRect) {
        // A width of 0 must be kept out, as bw - 1 would wrap in the unsigned cast. The line width
        // is set back to 0 afterwards for the drawing that follows.
        if (bw != 0) {
            context.SetLineAttributes(uint16_t(bw - 1), 0, 1, 2);
            SetForeground(context, kFore, false, false, false);
            context.DrawRoundRect(r, 15, true);
            context.SetLineAttributes(0, 0, 1, 2);
        }
    } else if (style == kQVButtonStyleOval) {
        if (hilite_border || show_border || ((armed || focused) && arm_border)) {
            SetForeground(context, kFore, false, false, false);
            context.DrawArc(r, 0, 360, true);
        }
    } else if (menu) {
        if (menu_mode_ == kQVMenuModeTabbed)
            DrawTabs(context, r);
        else if (menu_mode_ == kQVMenuModePulldown &&
                 ((armed && !show_border && look == kLookMotif) || show_border))
            DrawPulldownFrame(context, r);
        else if (menu_mode_ == kQVMenuModeOption)
            DrawOptionIndicator(context, r, label_area);
    }

    // Runs inside the layer begun above, and after the option indicator has been given label_area,
    // which clips the label.
    DrawContent(context, dirty, r, cx, cy, native_push, show_armed, press_offset, theme_drawn,
                label_area);
    if (!isolated) context.End();
}

// Draws icon, label, focus mark and glyph over the finished background. The text colour is chosen
// first and the label lines rely on it, so anything that changes the foreground within the loop
// must set it back.
void QVButton::DrawContent(QVContext& context, const QVRectangle&, const QVRectangle& r, int32_t cx,
                           int32_t cy, bool native_push, bool show_armed, int32_t press_offset,
                           bool theme_drawn, const QVRectangle& label_area) {
    uint32_t look = gQVLookAndFeel;
    bool theme = QVThemeIsActive();
    uint32_t style = flags_ & kQVButtonFlagStyle;
    bool menu = style == kQVButtonStyleMenu;
    bool box = style == kQVButtonStyleCheckBox || style == kQVButtonStyleRadioButton;
    bool show_border = On(flags_, kQVObjectFlagShowBorder);
    bool opaque = On(flags_, kQVObjectFlagOpaque);
    bool auto_arm = On(flags_, kQVButtonFlagAutoArm);
    bool show_icon = On(flags_, kQVButtonFlagShowIcon);
    bool disabled = On(flags_, kQVObjectFlagDisabled);
    bool hilited = On(state_, kQVButtonStateHilited);
    bool armed = On(state_, kQVButtonStateArmed);
    bool focused = On(state_, kQVObjectStateFocused);
    bool menu_open = On(state_, kQVButtonStateMenuOpen);
    bool cascade = menu && menu_mode_ == kQVMenuModeCascade;
    bool option_or_combo =
        menu && (menu_mode_ == kQVMenuModeOption || menu_mode_ == kQVMenuModeComboBox);
    int32_t bw = GetBorderWidth();
    // A button printed before it took its font takes it now, or its label would be left off
    // the page.
    if (GetFont() == nullptr && context.GetKind() == kQVContextKindPrinting)
        (void)EnsureFont(false);
    const QVFont* font = GetFont();

    // The text colour.
    bool label_layer = false;
    // Disabled text in the Windows look is drawn twice: in the top colour one pixel right and
    // down, then in the bottom colour in place. The theme's items are not embossed.
    bool embossed = disabled && look == kLookWindows && !theme_drawn;
    // Tested before disabled, so an item on the theme's background keeps the menu text colour even
    // when disabled.
    if (theme_drawn) {
        SetForeground(context, kMenuText, false, false, hilited);
    } else if (disabled) {
        if (look == kLookMotif) {
            SetForeground(context, kFore, false, false, false);
            // Motif fades the content through a layer at 127 of 255, about half. The icon and
            // label fall inside it; it ends before the check or radio glyph is drawn.
            context.SetOpacity(127);
            context.Begin(false);
            label_layer = true;
        } else if (look == kLookMacintosh) {
            context.SetForeground(QVContext::GetGrayColor());
            context.SetFillStyle(kQVFillStyleSolid);
        } else {
            SetForeground(context, kTop, false, false, false);
        }
    } else if ((show_armed && focused && !menu_open) || (native_push && !theme && hilited) ||
               (look != kLookMotif && menu && opaque && armed && !show_border)) {
        SetForeground(context, kHiliteText, false, true, hilited);
    } else {
        SetForeground(context, kFore, false, false, hilited);
    }

    // The opaque hint for the drawing that follows.
    bool hint = true;
    if (opaque) hint = context.SetOpaqueHint(true);

    // The icon placed by its gravity.
    QVImage* icon = show_icon ? GetShownIconImage() : nullptr;
    bool icon_drawn = false;
    if (icon != nullptr && gravity_ != 0) {
        // Measured from rect_ less margins and border, not from r. If these exceed the size, the
        // edges cross: width 20 at x 0, margins of 14 and a border of 2 give left 16 and right 4,
        // and both become 10.
        int32_t left = rect_.x + left_margin_ + bw, top = rect_.y + top_margin_ + bw;
        int32_t right = rect_.x + int32_t(rect_.width) - right_margin_ - bw;
        int32_t bottom = rect_.y + int32_t(rect_.height) - bottom_margin_ - bw;
        // An empty extent is its midpoint.
        if (right < left) left = right = (left + right) / 2;
        if (bottom < top) top = bottom = (top + bottom) / 2;
        icon->DrawAligned(context, Rect(left, top, right - left, bottom - top), gravity_);
        icon_drawn = true;
    }

    // The label lines.
    QVAutoStringRef label;
    bool has_label = On(flags_, kQVButtonFlagShowName) && menu_item_kind_ != 2 &&
                     GetLabel(label.Out()) && !QVStringIsEmpty(label);
    int32_t ascent = Pixels(QVFontGetAscent(font));
    int32_t descent = Pixels(QVFontGetDescent(font));
    int32_t leading = Pixels(QVFontGetLeading(font));
    int32_t first_x = 0, first_y = 0, first_width = 0;
    uint32_t lines = 0;
    if (has_label) {
        uint32_t length = QVStringGetLength(label);
        lines = 1;
        // A line break at the very end counts too, adding an empty last line that takes up height.
        for (uint32_t i = 0; i < length; ++i)
            if (QVStringGetCharAtIndex(label, i) == u'\n') ++lines;
        int32_t n = int32_t(lines);
        int32_t height = ascent + descent + leading;
        int32_t y;
        if (n == 1) {
            // Centres the letters on cy by ascent and descent, halves rounded away from zero. An
            // ascent of 12 and descent of 3 give 4.5, so the baseline is cy + 5.
            double half = (ascent - descent) / 2.0;
            y = cy + int32_t(half < 0 ? -std::floor(-half + 0.5) : std::floor(half + 0.5));
        } else {
            // The first baseline of a centred block. Three lines with ascent 12, descent 3 and
            // leading 1 are 16 high each, so the baselines are cy - 12, cy + 4 and cy + 20.
            y = cy - n * height / 2 + leading / 2 + ascent;
        }
        // The clip applies to the label block alone; the matching Restore lifts it before the name
        // beside the button, the focus mark and the glyph are drawn.
        context.Save();
        context.ClipToRect(label_area);
        // In the code below 0x200 centres the lines, 0x400 sets them against the right margin, and
        // anything else starts them at the left.
        uint32_t align = flags_ & kQVObjectFlagTextAlign;
        // An icon without gravity shares the space with the label: above centred text, at the left
        // of right-aligned text, and at the right of left-aligned text.
        if (icon != nullptr && gravity_ == 0) {
            int32_t width = icon->GetRect().width;
            int32_t ix = cx, iy = cy;
            if (align == 0x200) {
                iy = cy - (n * height / 2 + 1);
                // Centred text moves to the bottom to make room for the icon. With r 60 high from
                // 0, a bottom margin of 4 and one line of 16 (ascent 12, descent 3), the baseline
                // is 48.
                y = r.y + int32_t(r.height) - bottom_margin_ - n * height + ascent - descent - 1;
            } else if (align == 0x400) {
                ix = r.x + left_margin_ + width / 2;
            } else {
                ix = r.x + int32_t(r.width) - width / 2 - right_margin_;
            }
            icon->DrawCentered(context, ix + press_offset, iy + press_offset, hilited);
            icon_drawn = true;
        }
        bool option_label_area =
            menu_mode_ == kQVMenuModeOption &&
            ((look == kLookWindows && !ThemeSupports(kQVThemeButtonOptionMenu)) ||
             look == kLookMacintosh);
        uint16_t text_style = GetEffectiveTextStyle();
        int32_t shift_x = 0, shift_y = 0;
        uint32_t count = 0;
        uint32_t start = 0;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t end = start;
            while (end < length && QVStringGetCharAtIndex(label, end) != u'\n')
                ++end;
            QVRange range = {start, end - start};
            QVAutoStringRef line;
            // Leaves only the loop on failure, so the Restore below still runs.
            if (!QVStringCopySubstring(label, range, line.Out())) break;
            int32_t width = Measure(font, label, range);
            int32_t x;
            if (align == 0x200) {
                if (option_label_area)
                    x = label_area.x + (int32_t(label_area.width) - left_margin_) / 2 - width / 2;
                else
                    x = int32_t(std::floor(cx - width / 2.0));
                // Without a label area of their own, menus keep the text clear of the arrow at the
                // right: 12 pixels for option and combo menus, half the height for a cascade.
                if (!option_label_area && option_or_combo) x -= 12;
                if (cascade) x -= rect_.height / 2;
            } else if (align == 0x400) {
                x = r.x + int32_t(r.width) - right_margin_ - width - (bw - 2);
                if (menu && menu_mode_ == kQVMenuModeOption) x -= 24;
                if (cascade) x -= rect_.height;
            } else {
                // The room for the check or radio glyph is worked out on the first line and kept,
                // so later lines start under the first one's text.
                if (i == 0 && box && !show_icon) {
                    shift_x = left_margin_ + GetCheckWidth();
                    if (look == kLookWindows) {
                        shift_x -= 1;
                        shift_y = 1;
                    }
                }
                x = r.x + left_margin_ + bw - 2 + shift_x;
            }
            int32_t at_y = y + (align == 0x200 || align == 0x400 ? 0 : shift_y);
            uint32_t mnemonic = 0;
            // The mnemonic counts over the whole label without its line breaks. In "Save\nFile" a
            // value of 5 misses the first line, then with count at 4 gives 1, the F.
            if (count < mnemonic_ && mnemonic_ <= count + range.length)
                mnemonic = mnemonic_ - count;
            // Kept for the focus mark and for the name beside the button, which shares the first
            // line's baseline.
            if (i == 0) {
                first_x = x;
                first_y = at_y;
                first_width = width;
            }
            if (embossed) {
                DrawLabelLine(context, x + 1, at_y + 1, width, r, line, text_style, mnemonic);
                if (cascade) DrawCascadeArrow(context, Rect(r.x + 1, r.y + 1, r.width, r.height));
                SetForeground(context, kBottom, false, false, false);
            }
            DrawLabelLine(context, x + press_offset, at_y + press_offset, width, r, line,
                          text_style, mnemonic);
            if (cascade && !theme_drawn) DrawCascadeArrow(context, r);
            // The second embossed pass left the bottom colour set; the next line needs the top
            // colour again for its first pass.
            if (embossed)
                SetForeground(context, kTop, false, false, false);
            else if (theme_drawn)
                SetForeground(context, kMenuText, false, false, hilited);
            y += height;
            count += range.length;
            // Steps over the line break itself, which count leaves out.
            start = end + 1;
        }
        context.Restore();
        if (label_width_ != 0) {
            DrawTextRun(context, rect_.x + left_margin_, first_y, QVNameGetString(GetName()), font);
        }
    }

    // The Windows focus mark.
    if (look == kLookWindows && focused && !auto_arm && !show_armed) {
        QVRectangle mark = Inset(r, 3);
        // A check box or radio button with one line is marked around its text only. Text at x 20,
        // 50 wide, with baseline 15, ascent 12 and descent 3 gives 19, 3, 52 by 15. Several lines
        // or no label mark the whole button.
        if (box && lines == 1)
            mark = Rect(first_x - 1, first_y - ascent, first_width + 2, ascent + descent);
        static const uint8_t kDots[] = {1, 1};
        context.SetForeground(QVContext::GetBlackColor());
        context.SetFillStyle(kQVFillStyleSolid);
        context.SetLineAttributes(1, 1, 1, 2);
        context.SetDashes(0, kDots, 2);
        context.SetFunction(kInkReverse);
        mark = Rect(mark.x, mark.y, int32_t(mark.width) - 1, int32_t(mark.height) - 1);
        context.DrawRect(mark, false);
        // Without this the glyph and a centred icon drawn next would use the focus mark's drawing
        // function.
        context.SetFunction(kQVInkSrcCopy);
        context.SetLineAttributes(0, 0, 1, 2);
    }

    // The end of the faint label's layer.
    if (label_layer) context.End();
    context.SetFillStyle(kQVFillStyleSolid);

    // The glyph of check boxes and radio buttons.
    if (box && !show_icon && !theme_drawn && (hilited || !On(flags_, kQVButtonFlagShowHilite))) {
        if (style == kQVButtonStyleCheckBox)
            DrawCheckBox(context, r, show_armed);
        else
            DrawRadioButton(context, r, show_armed);
    }

    // An icon without a label at the centre.
    if (icon != nullptr && !icon_drawn)
        icon->DrawCentered(context, cx + press_offset, cy + press_offset, hilited);

    if (opaque) (void)context.SetOpaqueHint(hint);  // the hint only restores
}
