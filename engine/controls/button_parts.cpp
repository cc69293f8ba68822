// The glyphs and frames a button's drawing hands on: check box, radio button, option
// indicator, pulldown frame, cascade and combo arrows, push button and the rounded frames of
// the Macintosh look. Each is offered to the theme first when it draws the widget.
#include <algorithm>

#include "engine/controls/button.h"
#include "engine/controls/button_look.h"
#include "engine/controls/image.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/platform/theme_buttons.h"

namespace {

using namespace QVButtonLook;

// N is deduced from the array, so the count passed to DrawLines cannot drift from the point list
// when a glyph gains or loses a point.
template <size_t N>
void Lines(QVContext& context, const QVPoint (&points)[N]) {
    context.DrawLines(points, uint32_t(N), false);
}

// Sets the fill style along with the colour. A bare context.SetForeground, as used elsewhere here,
// leaves the fill style as the previous drawing set it.
void Solid(QVContext& context, const QVColor& color) {
    context.SetForeground(color);
    context.SetFillStyle(kQVFillStyleSolid);
}

}  // namespace

// Tries the theme, then Motif, then the framed Macintosh box, and lets the rest fall through to
// the shared code at the end. autoArm boxes skip the theme and the Macintosh box, but under Motif
// they are drawn like the others. show_armed matters just for the colour of the final mark.
void QVButton::DrawCheckBox(QVContext& context, const QVRectangle& r, bool show_armed) {
    uint32_t look = gQVLookAndFeel;
    bool auto_arm = On(flags_, kQVButtonFlagAutoArm);
    bool hilited = On(state_, kQVButtonStateHilited);
    bool disabled = On(flags_, kQVObjectFlagDisabled);
    bool pressed = IsPressedInside();
    int32_t x = r.x, y = r.y, h = r.height;
    // Centres a 13-pixel box in the height, then lowers it by one: with h = 20 the offset is (20 -
    // 13) / 2 + 1 = 4. The same box goes to the theme and to the later branches, except Motif,
    // which computes its own.
    QVRectangle b = Rect(x + left_margin_ - 2, y + (h - 13) / 2 + 1, 13, 13);
    if (!auto_arm && ThemeSupports(kQVThemeButtonCheckBox) &&
        DrawThemeWidget(context, kQVThemeButtonCheckBox, b, 0, 0))
        return;
    if (look == kLookMotif) {
        // Sits two pixels right of and one above the box computed earlier: y + 3 instead of y + 4
        // when h is 20. No mark is drawn inside; the hilited state shows through the border style
        // and the fill.
        b = Rect(x + left_margin_, y + (h - 13) / 2, 13, 13);
        if (On(flags_, kQVObjectFlagThreeD))
            Draw3DBorder(context, b, hilited ? 2 : 0, 2);
        else
            DrawBorder(context, b, 2);
        SetForeground(context, kBack, hilited, false, hilited);
        context.FillRect(Inset(b, 2), false);
        return;
    }
    if (look == kLookMacintosh && !auto_arm) {
        // The 12-pixel box is shrunk by one on each side, leaving 10 pixels to fill. The black
        // frame at the end grows it back by one, so the frame lies around the filled area and not
        // on it.
        b = Inset(Rect(b.x, b.y, 12, 12), 1);
        // A disabled box is a gray outline without fill or tick, hence the return before both.
        if (disabled) {
            Solid(context, QVContext::GetGrayColor());
            context.DrawRect(b, true);
            return;
        }
        uint32_t border;
        if (pressed) {
            Solid(context, kDarkGray);
            context.FillRect(b, false);
            border = 2;
        } else {
            SetForeground(context, kBack, false, false, false);
            context.FillRect(b, false);
            border = 0;
        }
        Draw3DBorder(context, b, border, 1);
        if (hilited) {
            // Tick coordinates count from the filled area. The stroke ends at u + 11, beyond the
            // 10-pixel interior, so it overhangs the box on the right; the shade strokes follow
            // its lower edge. The frame comes last and therefore crosses over the tick.
            int32_t u = b.x, v = b.y;
            context.SetForeground(QVContext::GetBlackColor());
            const QVPoint check[] = {P(u, v),      P(u + 1, v + 4), P(u + 4, v + 7), P(u + 11, v),
                                     P(u + 10, v), P(u + 4, v + 6), P(u + 2, v + 4)};
            Lines(context, check);
            SetForeground(context, kShadow, false, false, false);
            const QVPoint shade[] = {P(u + 2, v + 6), P(u + 4, v + 8), P(u + 5, v + 8),
                                     P(u + 12, v + 1)};
            Lines(context, shade);
            context.SetForeground(kDarkGray);
            context.DrawLine(int16_t(u + 4), int16_t(v + 8), int16_t(u + 11), int16_t(v + 1));
        }
        context.SetForeground(QVContext::GetBlackColor());
        context.DrawRect(Inset(b, -1), true);
        return;
    }
    // Windows 95, and the Macintosh look's autoArm boxes without their frame.
    if (!auto_arm) {
        // Both branches shrink b by two, so the mark lands on the same pixels whether or not the
        // border was drawn.
        Draw3DBorder(context, b, 2, 2);
        b = Inset(b, 2);
        // A background set on the button itself beats the default field, in which case pressing no
        // longer switches the interior from white to gray.
        if (HasOwnColorOrPattern(kBack))
            SetForeground(context, kBack, false, false, false);
        else
            context.SetForeground(pressed ? QVContext::GetGrayColor() : QVContext::GetWhiteColor());
        // When disabled, the field is left unfilled and whatever was drawn beneath it shows
        // through.
        if (!disabled) context.FillRect(b, false);
    } else {
        b = Inset(b, 2);
    }
    if (hilited) {
        int32_t u = b.x, v = b.y;
        // The first three points are the tick's upper edge; the last three are the same points in
        // reverse order, each three pixels lower, which gives the stroke an even thickness.
        const QVPoint mark[] = {P(u + 1, v + 3), P(u + 3, v + 5), P(u + 8, v),
                                P(u + 8, v + 3), P(u + 3, v + 8), P(u + 1, v + 6)};
        context.SetForeground(show_armed && On(state_, kQVButtonStateArmed)
                                  ? QVContext::GetWhiteColor()
                                  : QVContext::GetBlackColor());
        context.FillPolygon(mark, 6);
    }
}

// Every glyph is placed from xl, near the left margin, and cy, the middle row. Hilited is shown by
// the rim and fill under Motif, by the choice of image for an enabled Macintosh button, and by the
// dot at the end in the remaining cases that get that far.
void QVButton::DrawRadioButton(QVContext& context, const QVRectangle& r, bool show_armed) {
    uint32_t look = gQVLookAndFeel;
    bool auto_arm = On(flags_, kQVButtonFlagAutoArm);
    bool hilited = On(state_, kQVButtonStateHilited);
    bool disabled = On(flags_, kQVObjectFlagDisabled);
    bool pressed = IsPressedInside();
    int32_t xl = r.x + left_margin_ - 1;
    int32_t cy = r.y + r.height / 2;
    if (!auto_arm && ThemeSupports(kQVThemeButtonRadio)) {
        QVRectangle b = Rect(r.x + left_margin_ - 2, r.y + (r.height - 13) / 2 + 1, 13, 13);
        if (DrawThemeWidget(context, kQVThemeButtonRadio, b, 0, 0)) return;
    }
    if (look == kLookMotif) {
        const QVPoint diamond[] = {P(xl + 1, cy - 1), P(xl + 7, cy - 6), P(xl + 13, cy - 1),
                                   P(xl + 7, cy + 5)};
        SetForeground(context, kBack, hilited, false, hilited);
        context.FillPolygon(diamond, 4);
        // Each half is a bent band three pixels high at its tip: cy - 6 down to cy - 3 above, cy +
        // 5 up to cy + 2 below. The diamond is filled first so that these bands lie on top of its
        // edge.
        const QVPoint upper[] = {P(xl + 1, cy - 1),  P(xl + 7, cy - 6), P(xl + 13, cy - 1),
                                 P(xl + 10, cy - 1), P(xl + 7, cy - 3), P(xl + 4, cy - 1)};
        const QVPoint lower[] = {P(xl + 13, cy - 1), P(xl + 7, cy + 5), P(xl + 1, cy - 1),
                                 P(xl + 4, cy - 1),  P(xl + 7, cy + 2), P(xl + 10, cy - 1)};
        // Without the 3D flag both bands take the plain border colour, and hilited changes just
        // the fill.
        bool three_d = On(flags_, kQVObjectFlagThreeD);
        SetForeground(context, three_d ? kTop : kBorder, three_d && hilited, false, false);
        context.FillPolygon(upper, 6);
        SetForeground(context, three_d ? kBottom : kBorder, three_d && hilited, false, false);
        context.FillPolygon(lower, 6);
        return;
    }
    bool outline_only = false;
    if (look == kLookMacintosh && !auto_arm) {
        if (!disabled) {
            // The pressed image must directly follow its unpressed one in the numbering, for both
            // the on and the off pair, because pressed simply adds one. If no image comes back,
            // nothing is drawn and the function still returns.
            uint32_t which = (hilited ? kQVRadioMarkOn : kQVRadioMarkOff) + (pressed ? 1 : 0);
            if (QVImage* mark = QVButtonGetRadioMark(which))
                mark->DrawCentered(context, xl + 5, cy, false);
            return;
        }
        // The gray set here has to survive until the outer ring is drawn, which is why the two
        // colour changes below are skipped for outline_only. The return after the ring leaves out
        // the inner ring, the field and the dot.
        Solid(context, QVContext::GetGrayColor());
        outline_only = true;
    }
    if (!auto_arm) {
        const QVPoint outer_upper[] = {P(xl + 1, cy + 3), P(xl + 1, cy + 2), P(xl, cy + 1),
                                       P(xl, cy - 2),     P(xl + 1, cy - 3), P(xl + 1, cy - 4),
                                       P(xl + 2, cy - 5), P(xl + 3, cy - 5), P(xl + 4, cy - 6),
                                       P(xl + 7, cy - 6), P(xl + 8, cy - 5), P(xl + 9, cy - 5)};
        const QVPoint outer_lower[] = {P(xl + 2, cy + 4),  P(xl + 3, cy + 4),  P(xl + 4, cy + 5),
                                       P(xl + 7, cy + 5),  P(xl + 8, cy + 4),  P(xl + 9, cy + 4),
                                       P(xl + 10, cy + 3), P(xl + 10, cy + 2), P(xl + 11, cy + 1),
                                       P(xl + 11, cy - 2), P(xl + 10, cy - 3), P(xl + 10, cy - 4)};
        // The upper left arc takes kBottom and the lower right kTop, the reverse of the unhilited
        // 3D Motif rim, so the ring reads as sunken. Together the arcs span xl to xl + 11 and cy -
        // 6 to cy + 5.
        if (!outline_only) SetForeground(context, kBottom, false, false, false);
        Lines(context, outer_upper);
        if (!outline_only) SetForeground(context, kTop, false, false, false);
        Lines(context, outer_lower);
        if (outline_only) return;
        const QVPoint inner[] = {P(xl + 2, cy + 2), P(xl + 1, cy + 1), P(xl + 1, cy - 2),
                                 P(xl + 2, cy - 3), P(xl + 2, cy - 4), P(xl + 3, cy - 4),
                                 P(xl + 4, cy - 5), P(xl + 7, cy - 5), P(xl + 8, cy - 4),
                                 P(xl + 9, cy - 4)};
        context.SetForeground(QVContext::GetBlackColor());
        Lines(context, inner);
        // The first point is repeated at the end so that Lines closes the outline. The outline is
        // drawn in the fill's colour to cover the edge pixels as well.
        const QVPoint inside[] = {P(xl + 2, cy + 1), P(xl + 2, cy - 2), P(xl + 4, cy - 4),
                                  P(xl + 7, cy - 4), P(xl + 9, cy - 2), P(xl + 9, cy + 1),
                                  P(xl + 7, cy + 3), P(xl + 4, cy + 3), P(xl + 2, cy + 1)};
        if (HasOwnColorOrPattern(kBack))
            SetForeground(context, kBack, false, false, false);
        else
            context.SetForeground(pressed ? QVContext::GetGrayColor() : QVContext::GetWhiteColor());
        if (!disabled) {
            context.FillPolygon(inside, 9);
            Lines(context, inside);
        }
    }
    // autoArm buttons come straight here outside Motif, so they show a dot without a ring. The
    // colour is settled in order: the button's own hilite, then disabled, then armed if show_armed
    // allows it.
    if (hilited) {
        if (HasOwnColorOrPattern(kHilite))
            SetForeground(context, kHilite, false, false, true);
        else if (disabled)
            SetForeground(context, kBottom, false, false, false);
        else
            context.SetForeground(show_armed && On(state_, kQVButtonStateArmed)
                                      ? QVContext::GetWhiteColor()
                                      : QVContext::GetBlackColor());
        // The two bars cross to make a 4 by 4 dot without its corner pixels, covering xl + 4 to xl
        // + 7, which is centred in the 12-pixel ring.
        context.FillRect(Rect(xl + 4, cy - 1, 4, 2), false);
        context.FillRect(Rect(xl + 5, cy - 2, 2, 4), false);
    }
}

// Besides drawing, this reports through r_label the space left for the label. It starts from the
// whole of rect_, not from r, and each branch then takes off the width its own indicator needs.
void QVButton::DrawOptionIndicator(QVContext& context, const QVRectangle& r, QVRectangle& r_label) {
    uint32_t look = gQVLookAndFeel;
    int32_t bw = GetBorderWidth();
    int32_t x = r.x, y = r.y, w = r.width, h = r.height;
    r_label = rect_;
    // The first argument comes off the width and the second shifts the left edge, so the right
    // edge moves in by their difference. With h = 20, narrow(h + 4, 4) turns a label at 0 of width
    // 100 into one at 4 of width 76, ending at 80.
    auto narrow = [&](int32_t by, int32_t move) {
        r_label = Rect(r_label.x + move, r_label.y, int32_t(r_label.width) - by, r_label.height);
    };
    if (ThemeSupports(kQVThemeButtonOptionMenu) &&
        DrawThemeWidget(context, kQVThemeButtonOptionMenu, rect_, 0, 0)) {
        narrow(QVThemeButtonMetric(12), 0);
        return;
    }
    if (look == kLookMotif) {
        // With w = 100, h = 20 and bw = 2 the 12 by 8 bar starts at x + 82, y + 6. The label gives
        // up 25 + bw = 27 pixels, which keeps it clear of the bar when r and rect_ coincide.
        QVRectangle indicator = Rect(x + w - 6 - bw - 12 + 2, y + (h - 8) / 2, 12, 8);
        if (On(flags_, kQVObjectFlagThreeD)) {
            Draw3DBorder(context, indicator, 0, 2);
            Draw3DBorder(context, r, 0, uint32_t(bw));
        } else {
            DrawBorder(context, indicator, 2);
            DrawBorder(context, r, uint32_t(bw));
        }
        narrow(25 + bw, 0);
        return;
    }
    if (look == kLookMacintosh) {
        QVRectangle f = Inset(r, 1);
        // Splits the inset area into a label part and a square for the arrows: a 100 by 20 button
        // gives 98 by 18, so 80 pixels of label part and an 18-pixel square, inset once more to 16
        // for DrawPopupArrows.
        f = Rect(f.x, f.y, int32_t(f.width) - f.height, f.height);
        if (!On(flags_, kQVObjectFlagDisabled))
            Draw3DBorder(context, f, On(state_, kQVButtonStateArmed) ? 2 : 0, 1);
        DrawRoundedFrame(context, r);
        DrawPopupArrows(context, Inset(Rect(f.x + f.width, f.y, f.height, f.height), 1));
        narrow(h, 0);
        return;
    }
    // DrawComboArrow supplies both the arrow and the border here, and it makes its own offer to
    // the theme as a combo box.
    DrawComboArrow(context, r);
    narrow(h + 4, 4);
}

void QVButton::DrawPulldownFrame(QVContext& context, const QVRectangle& r) {
    int32_t bw = GetBorderWidth();
    // A zero border width suppresses the themed frame too, since the test comes before the theme
    // is asked.
    if (bw == 0) return;
    if (ThemeSupports(kQVThemeButtonPulldownFrame) &&
        DrawThemeWidget(context, kQVThemeButtonPulldownFrame, r, 0, 0))
        return;
    Draw3DBorder(context, r, 0, uint32_t(bw));
}

void QVButton::DrawCascadeArrow(QVContext& context, const QVRectangle& r) {
    int32_t x = r.x, y = r.y, w = r.width, h = r.height;
    if (gQVLookAndFeel == kLookMotif) {
        bool lit = On(state_, kQVButtonStateArmed) || On(state_, kQVObjectStateFocused);
        // The triangle points right with its tip at p0. For w = 100 and h = 20 the tip is at (94,
        // 10) and the back corners at (87, 7) and (87, 13), relative to r.
        QVPoint p0 = P(x + w - h / 4 - 1, y + h / 2);
        QVPoint p1 = P(p0.x - h / 2 + 3, p0.y - h / 4 + 2);
        QVPoint p2 = P(p1.x, p0.y + h / 4 - 2);
        if (lit) {
            const QVPoint triangle[] = {p0, p1, p2};
            SetForeground(context, kHilite, false, false, false);
            context.FillPolygon(triangle, 3);
        }
        // Each pass draws one outline a pixel further out: the tip moves right while the back
        // corners move left and apart. The lit fill above uses the starting points, so it must
        // come before they change. A zero border width draws no outline.
        for (int32_t i = 0, bw = GetBorderWidth(); i < bw; ++i) {
            const QVPoint upper[] = {p0, p1, p2};
            SetForeground(context, kTop, lit, false, false);
            Lines(context, upper);
            SetForeground(context, kBottom, lit, false, false);
            context.DrawLine(p0.x, p0.y, p2.x, p2.y);
            p0.x += 1;
            p1 = P(p1.x - 1, p1.y - 1);
            p2 = P(p2.x - 1, p2.y + 1);
        }
    } else {
        // No colour is set in this branch: the triangle takes the foreground the caller left in
        // the context. Its size is fixed at four pixels each way from the middle row, whatever the
        // height.
        const QVPoint triangle[] = {P(x + w - 9, y + h / 2), P(x + w - 13, y + h / 2 + 4),
                                    P(x + w - 13, y + h / 2 - 4)};
        context.FillPolygon(triangle, 3);
    }
    if (On(flags_, kQVObjectFlagShowBorder)) Draw3DBorder(context, r, 0, GetBorderWidth());
}

void QVButton::DrawComboArrow(QVContext& context, const QVRectangle& r) {
    uint32_t look = gQVLookAndFeel;
    int32_t bw = GetBorderWidth();
    int32_t x = r.x, y = r.y, w = r.width, h = r.height;
    bool hilited = On(state_, kQVButtonStateHilited);
    if (ThemeSupports(kQVThemeButtonComboBox) &&
        DrawThemeWidget(context, kQVThemeButtonComboBox, r, 0, 0))
        return;
    if (look == kLookMotif) {
        SetForeground(context, kBack, false, false, false);
        context.FillRect(Rect(x + w - h, y, h, h), false);
        // The max keeps a very low button from producing a negative size, which the unsigned cast
        // would turn into a huge one. With h = 20 and bw = 2 the size is 10, starting 5 pixels
        // down, so 5 remain below.
        DrawArrow(context, x + w - h + bw, y + 2 * bw + 1, uint32_t(std::max(0, h - 2 * bw - 6)), 1,
                  true, hilited);
        Draw3DBorder(context, r, 2, uint32_t(bw));
        return;
    }
    if (look == kLookMacintosh) {
        // The field's frame stops two pixels short of the arrow square, leaving a gap between the
        // two.
        DrawBorder(context, Rect(x, y, w - h - 2, h), 1);
        QVRectangle square = Rect(x + w - h, y, h, h);
        SetForeground(context, kBack, On(state_, kQVButtonStateMenuOpen), false, false);
        context.FillRect(square, false);
        DrawRoundedFrame(context, square);
        DrawPopupArrows(context, Inset(square, 2));
        return;
    }
    // The arrow fills the height between the borders: h = 20 and bw = 2 give 16, running from x +
    // w - 18 to the inner edge of the right border.
    DrawArrow(context, x + w - h + bw, y + bw, uint32_t(std::max(0, h - 2 * bw)), 1, true, hilited);
    Draw3DBorder(context, r, 2, uint32_t(bw));
}

void QVButton::DrawPushButton(QVContext& context, const QVRectangle& r) {
    uint32_t style = flags_ & kQVButtonFlagStyle;
    uint32_t type = style == kQVButtonStyleRectangle ? kQVThemeButtonRectangle : kQVThemeButtonPush;
    if (ThemeSupports(type) &&
        DrawThemeWidget(
            context, type, r,
            On(state_, kQVButtonStateDefault) ? uint32_t(kQVThemeButtonStateDefault) : 0u, 0))
        return;
    DrawRoundedFrame(context, r);
    if (On(flags_, kQVObjectFlagDisabled)) return;
    bool hilited = On(state_, kQVButtonStateHilited);
    int32_t x = r.x, y = r.y;
    // R and B lie one past the last pixel here, whereas DrawRoundedFrame uses the last pixel
    // itself. The frame is therefore at R - 1, the outer shade at R - 2 and the inner at R - 3.
    int32_t R = x + r.width, B = y + r.height;
    auto shade = [&](bool dark) {
        if (dark)
            context.SetForeground(kDarkGray);
        else
            SetForeground(context, kBottom, false, false, false);
    };
    const QVPoint inner[] = {P(x + 1, B - 3), P(R - 4, B - 3), P(R - 4, B - 4), P(R - 3, B - 4),
                             P(R - 3, y + 1)};
    // The two shades swap with the state: normally kBottom is inside and dark gray outside, and
    // hilited puts the dark line inside. The light edge is dropped when hilited.
    shade(hilited);
    Lines(context, inner);
    if (!hilited) {
        // The detour to (x + 3, y + 3) and back adds one light pixel inside the top left corner.
        const QVPoint light[] = {P(x + 2, B - 3), P(x + 2, y + 2), P(x + 3, y + 3), P(x + 2, y + 2),
                                 P(R - 3, y + 2)};
        SetForeground(context, kTop, false, false, false);
        Lines(context, light);
    }
    const QVPoint outer[] = {P(x + 2, B - 2), P(R - 3, B - 2), P(R - 3, B - 3), P(R - 2, B - 3),
                             P(R - 2, y + 2)};
    shade(!hilited);
    Lines(context, outer);
}

// Draws the outline alone, with corners cut diagonally over two pixels, and leaves the interior
// untouched. Callers that want a background must fill it first, as the Macintosh combo arrow does.
void QVButton::DrawRoundedFrame(QVContext& context, const QVRectangle& r) {
    int32_t x = r.x, y = r.y;
    int32_t R = x + r.width - 1, B = y + r.height - 1;
    const QVPoint frame[] = {P(x + 2, y), P(R - 2, y), P(R, y + 2), P(R, B - 2), P(R - 2, B),
                             P(x + 2, B), P(x, B - 2), P(x, y + 2), P(x + 2, y)};
    Solid(context, On(flags_, kQVObjectFlagDisabled) ? QVContext::GetGrayColor()
                                                     : QVContext::GetBlackColor());
    Lines(context, frame);
}

// Paints outside the rectangle it is given, three pixels on each side, so the caller must have
// that margin free for drawing. Corners are cut by three to run around the two-pixel cut of
// DrawRoundedFrame. A disabled button gets the gray ring without shading.
void QVButton::DrawRoundedDefaultRing(QVContext& context, const QVRectangle& given) {
    QVRectangle r = Inset(given, -3);
    int32_t x = r.x, y = r.y;
    int32_t R = x + r.width - 1, B = y + r.height - 1;
    bool disabled = On(flags_, kQVObjectFlagDisabled);
    const QVPoint ring[] = {P(x + 3, y), P(R - 3, y), P(R, y + 3), P(R, B - 3), P(R - 3, B),
                            P(x + 3, B), P(x, B - 3), P(x, y + 3), P(x + 3, y)};
    Solid(context, disabled ? QVContext::GetGrayColor() : QVContext::GetBlackColor());
    Lines(context, ring);
    if (disabled) return;
    const QVPoint shade[] = {P(x + 4, y + 2), P(R - 4, y + 2), P(R - 4, y + 3), P(R - 3, y + 3),
                             P(R - 3, y + 4), P(R - 2, y + 3), P(R - 2, B - 3), P(R - 3, B - 4),
                             P(R - 3, B - 3), P(R - 4, B - 3), P(R - 3, B - 2), P(x + 2, B - 2),
                             P(x + 4, B - 3), P(x + 3, B - 3), P(x + 3, B - 4), P(x + 2, B - 3),
                             P(x + 2, y + 4), P(x + 3, y + 4), P(x + 3, y + 3), P(x + 4, y + 3)};
    SetForeground(context, kBottom, false, false, false);
    Lines(context, shade);
    // Darkens the line just inside the ring at the bottom and right; the matching line at the top
    // and left is not painted.
    const QVPoint dark[] = {P(x + 3, B - 1), P(R - 3, B - 1), P(R - 1, B - 3), P(R - 1, y + 3)};
    context.SetForeground(kDarkGray);
    Lines(context, dark);
}

void QVButton::DrawPopupArrows(QVContext& context, const QVRectangle& f) {
    bool open = On(state_, kQVButtonStateMenuOpen);
    if (On(flags_, kQVObjectFlagDisabled)) {
        Solid(context, QVContext::GetGrayColor());
        // Replaces the bevel with a single separator. For a 20-pixel option button f starts at y +
        // 2 and is 16 high, so the line runs from y + 1 to y + 18, just inside the rounded frame.
        context.DrawLine(f.x, int16_t(f.y - 1), f.x, int16_t(f.y + f.height));
    } else {
        Draw3DBorder(context, f, On(state_, kQVButtonStateArmed) ? 2 : 0, 1);
        int32_t R = f.x + f.width, B = f.y + f.height;
        // Runs one pixel outside f along the bottom and right, stepping in at the end so that the
        // corner pixel (R, B) stays empty.
        const QVPoint edge[] = {P(f.x, B), P(R - 1, B), P(R - 1, B - 1), P(R, B - 1), P(R, f.y)};
        context.SetForeground(kDarkGray);
        Lines(context, edge);
    }
    // A quarter of the width is split between the two sides: width 16 gives q = 4, arrows of size
    // 12 starting at f.x + 2, the second q + 2 = 6 pixels below the first. An open menu is passed
    // on as the arrows' last argument.
    int32_t q = f.width / 4;
    uint32_t size = uint32_t(std::max(0, int32_t(f.width) - q));
    DrawArrow(context, f.x + q / 2, f.y - 1, size, 0, false, open);
    DrawArrow(context, f.x + q / 2, f.y + q + 1, size, 1, false, open);
}
