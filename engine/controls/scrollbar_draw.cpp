// A scrollbar drawn in the classic looks: the track by look, the arrows, the thumb with its
// edge, the scale's channel, pointer and ticks, the progress bar's blocks and the frame.
#include <algorithm>
#include <cmath>

#include "engine/controls/scrollbar.h"
#include "engine/controls/theme/theme.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/platform/display.h"
#include "foundation/auto_ref.h"

namespace {

using QVLook::kLookMacintosh;
using QVLook::kLookMotif;
using QVLook::kLookWindows;

// Directions handed to DrawArrow. Up and left go to the arrow at the start of the bar, the one
// shown pressed during a line decrement; down and right go to the one at its end.
enum : uint32_t {
    kArrowUp = 0,
    kArrowDown = 1,
    kArrowLeft = 2,
    kArrowRight = 3,
};

// The classic Macintosh shades and the inactive track.
constexpr QVColor kMacShades[6] = {
    {0x7070, 0x7070, 0x7070}, {0xcccc, 0xcccc, 0xffff}, {0x9999, 0x9999, 0xffff},
    {0x6666, 0x6666, 0xcccc}, {0x3333, 0x3333, 0x9999}, {0, 0, 0x5555},
};
// Fills the whole track of an inactive Macintosh scroll bar or progress bar, in place of the
// shadow colour and the 3D edge an active one gets.
constexpr QVColor kMacInactiveTrack = {0xe8e8, 0xe8e8, 0xe8e8};

// The callers work in 32 bits, so sums and products of sizes don't overflow on the way; the cut to
// the context's 16-bit coordinates is made here.
void Line(QVContext& context, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    context.DrawLine(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
}

// Negative sizes become 0, because a cast of -1 to uint16_t would give a width of 65535. A track
// 30 long with arrows of 20 comes to 30 - 40 - 2 = -12 and so is drawn empty.
QVRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return QVRectangle{int16_t(x), int16_t(y), uint16_t(std::max(0, w)), uint16_t(std::max(0, h))};
}

}  // namespace

// Sets up the layer, then hands the drawing to the theme or to DrawClassic. It can't be const,
// since it refreshes the direction flag that IsHorizontal reads further down.
void QVScrollbar::DrawScript(QVContext& context, const QVRectangle& dirty, bool isolated,
                             bool sprite) {
    // The direction is taken from the shape at each draw, before anything asks for it. The
    // comparison is strict, so a square bar counts as vertical.
    flags_ = rect_.height < rect_.width ? flags_ | kQVScrollbarFlagHorizontal
                                        : flags_ & ~kQVScrollbarFlagHorizontal;
    // Snapshots draw without a layer of the bar's own.
    if (!isolated) {
        // Blend and ink are set for the layer about to begin. A sprite skips them and keeps what
        // the context already holds.
        if (!sprite) {
            // Blend level 0 gives opacity 255, 25 gives 75 * 255 / 100 = 191, and 100 gives 0.
            context.SetOpacity(uint8_t(uint32_t(100 - GetBlendLevel()) * 255 / 100));
            context.SetFunction(GetInk());
        }
        // When BeginWithEffects returns false the method leaves at once, past the End below, which
        // must pair only with a layer that was begun.
        if (effects_ == nullptr)
            context.Begin(true);
        else if (!context.BeginWithEffects(*effects_, rect_))
            return;
    }
    if (IsThemed()) {
        QVThemeDrawInfo info;
        FillThemeInfo(info);
        // The theme draws the bar but not the number, so the value is added on top, and only after
        // DrawWidget reports success.
        if (gQVTheme->DrawWidget(context, info, rect_) && (flags_ & kQVScrollbarFlagShowValue) != 0)
            DrawValue(context, ComputeThumbRect(thumb_position_));
    } else {
        DrawClassic(context, dirty);
    }
    if (!isolated) context.End();
}

// Paints from back to front: focus border, track, arrows, then the progress fill or the thumb, and
// the frame last so that it lies over whatever reaches the edge.
void QVScrollbar::DrawClassic(QVContext& context, const QVRectangle& dirty) {
    bool horizontal = IsHorizontal();
    bool mac = gQVLookAndFeel == kLookMacintosh;
    bool motif = gQVLookAndFeel == kLookMotif;
    bool active = !IsInactive();
    bool opaque = (flags_ & kQVObjectFlagOpaque) != 0;
    bool scrollbar_style = !IsScale() && !IsProgress();
    // The frame leaves out the value label's room, so track, arrows and border stay clear of the
    // number.
    QVRectangle frame = GetBarRect();
    if (motif && (state_ & kQVObjectStateFocused) != 0) DrawFocusBorder(context, dirty);
    // The Macintosh look has a border of 1 whatever border_width_ says. The frame drawn at the end
    // uses the same widths, which keeps the inside and the border flush.
    uint8_t border = mac ? 1 : border_width_;
    QVRectangle inner = QVRectInset(frame, border);

    bool arrows = scrollbar_style;
    if (mac && !active && !IsScale()) {
        context.SetForeground(kMacInactiveTrack);
        context.FillRect(inner);
    } else if (gQVLookAndFeel == kLookWindows && scrollbar_style) {
        // The checkered track: the white under the stipple is painted first, since the stipple
        // leaves its gaps untouched.
        context.SetForeground(QVContext::GetWhiteColor());
        context.FillRect(inner);
        context.SetForeground(QVContext::GetGrayColor());
        context.SetBackground(QVContext::GetWhiteColor());
        context.SetFillStyle(kQVFillStyleOpaqueStippled, nullptr, 0, 0);
        context.FillRect(inner);
        // Background and fill style are put back before the arrows and thumb are drawn; otherwise
        // their fills would come out stippled too.
        context.SetBackground(QVContext::GetBlackColor());
        context.SetFillStyle(kQVFillStyleSolid, nullptr, 0, 0);
    } else if (active && opaque &&
               (motif || IsProgress() || !horizontal || (mac && scrollbar_style))) {
        // A plain horizontal scale outside Motif doesn't get here, because DrawSlider draws a
        // channel of its own. A bar that isn't opaque gets no fill, so what lies behind it shows
        // through.
        SetForeground(context, QVLook::kShadow, false, false, false);
        context.FillRect(inner);
        if (mac && scrollbar_style) {
            // The arrows are squares as long as the bar is thick. An inside of 100 by 14 gives a =
            // 14, separating lines at offsets 14 and 85, and a track between them from 15 with
            // width 100 - 28 - 2 = 70.
            int32_t a = horizontal ? inner.height : inner.width;
            context.SetForeground(QVContext::GetBlackColor());
            QVRectangle track = inner;
            if (horizontal) {
                Line(context, inner.x + a, inner.y, inner.x + a, inner.y + inner.height);
                Line(context, inner.x + inner.width - a - 1, inner.y, inner.x + inner.width - a - 1,
                     inner.y + inner.height);
                track = Rect(inner.x + a + 1, inner.y, inner.width - 2 * a - 2, inner.height);
            } else {
                Line(context, inner.x, inner.y + a, inner.x + inner.width, inner.y + a);
                Line(context, inner.x, inner.y + inner.height - a - 1, inner.x + inner.width,
                     inner.y + inner.height - a - 1);
                track = Rect(inner.x, inner.y + a + 1, inner.width, inner.height - 2 * a - 2);
            }
            Draw3DBorder(context, track, 2, 1);
        }
    }
    if (arrows) {
        // An inactive Macintosh bar keeps its arrows but loses the boxes around them.
        bool boxed = !(mac && !active);
        // The tracking record is shared by all scrollbars, so its mode counts only while this bar
        // is the pressed one. Without the test, holding an arrow on one bar would show the arrows
        // of the others pressed.
        uint32_t mode = IsTracking() ? QVScrollbarGetTracking().mode : kQVScrollbarModeNone;
        if (horizontal) {
            DrawArrow(context, inner.x, inner.y, inner.height, kArrowLeft, boxed,
                      mode == kQVScrollbarModeLineDec);
            DrawArrow(context, inner.x + inner.width - inner.height, inner.y, inner.height,
                      kArrowRight, boxed, mode == kQVScrollbarModeLineInc);
        } else {
            DrawArrow(context, inner.x, inner.y, inner.width, kArrowUp, boxed,
                      mode == kQVScrollbarModeLineDec);
            DrawArrow(context, inner.x, inner.y + inner.height - inner.width, inner.width,
                      kArrowDown, boxed, mode == kQVScrollbarModeLineInc);
        }
    }
    if (IsProgress()) {
        QVRectangle fill = QVRectInset(inner, 1);
        double range = end_value_ - start_value_;
        // An empty range counts as no progress, which avoids dividing by zero. Both differences
        // keep their sign, so a range from 100 down to 0 at position 75 gives -25 / -100 = 0.25,
        // and a fill 120 wide is then covered for 30 pixels.
        double fraction = range == 0 ? 0 : (thumb_position_ - start_value_) / range;
        int32_t right = fill.x + int32_t(fraction * fill.width);
        if (mac && horizontal)
            DrawClassicMacProgress(context, fill, right);
        else
            DrawProgressBlocks(context, fill, right);
    } else {
        QVRectangle thumb = ComputeThumbRect(thumb_position_);
        // This scale is drawn even when inactive or without room for a thumb, since its channel
        // and ticks must still show. Other bars need to be active and have a thumb that isn't
        // empty.
        if (IsScale() && horizontal && !motif) {
            DrawSlider(context, inner, thumb);
        } else if (active && thumb.width != 0 && thumb.height != 0) {
            if (mac) {
                // The thumb is one shade darker while it is dragged.
                context.SetForeground(kMacShades[dragging_ ? 3 : 2]);
            } else if (motif || !opaque) {
                SetForeground(context, QVLook::kBack, false, false, false);
            } else {
                // A bar owned by a field takes the thumb's colour from the field, so that the two
                // match; other bars use their own.
                QVObject* parent = GetOwner();
                const QVObject* colours =
                    parent != nullptr && parent->GetType() == kQVObjectKindField ? parent : this;
                colours->SetForeground(context, QVLook::kBack, false, false, false);
            }
            context.FillRect(thumb);
            // At a depth of 1 bit the shaded edges can't be told apart, so the thumb stays a flat
            // fill.
            if (context.GetDepth() != 1) {
                if (mac && scrollbar_style)
                    DrawClassicMacThumb(context, thumb);
                else if ((flags_ & kQVObjectFlagThreeD) != 0)
                    Draw3DBorder(context, thumb, 1, 2);
                else
                    DrawBorder(context, thumb, 2);
            }
            if (IsScale()) {
                // A vertical scale, or a horizontal one in Motif, gets a line across the middle of
                // its thumb: a kBottom line directly before a kTop line, which reads as a groove.
                QVRectangle groove = QVRectInset(thumb, 2);
                if (horizontal) {
                    int32_t mid = groove.x + groove.width / 2;
                    SetForeground(context, QVLook::kTop, false, false, false);
                    Line(context, mid, groove.y, mid, groove.y + groove.height);
                    SetForeground(context, QVLook::kBottom, false, false, false);
                    Line(context, mid - 1, groove.y, mid - 1, groove.y + groove.height);
                } else {
                    int32_t mid = groove.y + groove.height / 2;
                    SetForeground(context, QVLook::kTop, false, false, false);
                    Line(context, groove.x, mid, groove.x + groove.width, mid);
                    SetForeground(context, QVLook::kBottom, false, false, false);
                    Line(context, groove.x, mid - 1, groove.x + groove.width, mid - 1);
                }
            }
            // DrawSlider writes the value itself, so this call serves only the bars that didn't go
            // through it.
            if ((flags_ & kQVScrollbarFlagShowValue) != 0) DrawValue(context, thumb);
        }
    }
    if ((flags_ & kQVObjectFlagShowBorder) != 0) {
        // Horizontal scales have no frame in the Macintosh and Windows looks, where the slider's
        // channel stands alone. In Motif they are framed like other bars.
        bool horizontal_scale = IsScale() && horizontal;
        if (mac) {
            if (!horizontal_scale) {
                context.SetForeground(QVContext::GetBlackColor());
                DrawBorder(context, frame, 1);
            }
        } else if (!(horizontal_scale && gQVLookAndFeel == kLookWindows)) {
            if ((flags_ & kQVObjectFlagThreeD) != 0)
                Draw3DBorder(context, frame, 2, border_width_);
            else
                DrawBorder(context, frame, border_width_);
        }
    }
}

void QVScrollbar::DrawProgressBlocks(QVContext& context, const QVRectangle& fill,
                                     int32_t right) const {
    // A hilite pattern is laid down as one unbroken piece up to the position; blocks are used only
    // with a plain colour.
    if (GetPattern(QVLook::kHilite) != nullptr) {
        SetForeground(context, QVLook::kHilite, false, false, false);
        context.FillRect(Rect(fill.x, fill.y, right - fill.x, fill.height));
        return;
    }
    QVColor colour;
    // Without a hilite colour of its own the bar falls back to the global one.
    if (!GetColor(QVLook::kHilite, colour)) colour = gQVHiliteColor;
    context.SetForeground(colour);
    // Blocks are two thirds as wide as they are high, with gaps of 2. A height of 15 gives blocks
    // of 10 starting every 12 pixels. A height of 1 rounds down to 0 and nothing is drawn.
    int32_t width = (2 * fill.height) / 3;
    if (width <= 0) return;
    // A block that starts before the position is drawn whole. With the position at offset 30,
    // blocks of 10 start at 0, 12 and 24, and the last one reaches 34.
    for (int32_t x = fill.x; x < right; x += width + 2)
        context.FillRect(Rect(x, fill.y, width, fill.height));
}

// Shades the filled part with nested one-pixel rings, dark at the rim and light in the middle,
// then closes it with a black line at the position.
void QVScrollbar::DrawClassicMacProgress(QVContext& context, const QVRectangle& fill,
                                         int32_t right) const {
    QVRectangle filled = Rect(fill.x, fill.y, right - fill.x, fill.height);
    // With no progress even the closing line is left out.
    if (filled.width == 0) return;
    if (IsInactive()) {
        context.SetForeground(kMacShades[2]);
        context.FillRect(filled);
        return;
    }
    int32_t h = fill.height;
    int32_t half = h / 2 - 1;
    // Each ring takes a pixel from both sides, so the loop stops at half the shorter side, which
    // ends it early while the fill is still narrow. For a height of 12, half is 5 and k runs from
    // 0 to 5, giving shades 5, 4, 3, 2, 1 and 0; the last is raised to 1 below.
    for (int32_t k = 0; 2 * k < std::min<int32_t>(filled.width, filled.height); ++k) {
        // Bars under 4 pixels have no room for the gradient's steps.
        int32_t shade = half <= 0 ? 5 : 5 - k * 5 / half;
        context.SetForeground(kMacShades[shade > 1 ? shade : 1]);
        QVRectangle ring = QVRectInset(filled, k);
        context.DrawRect(ring, true);
    }
    context.SetForeground(QVContext::GetBlackColor());
    Line(context, right, fill.y, right, fill.y + fill.height);
}

void QVScrollbar::DrawClassicMacThumb(QVContext& context, const QVRectangle& thumb) const {
    bool horizontal = IsHorizontal();
    // The number of ridges, five at most. A horizontal thumb 12 wide gets 12 / 2 - 3 = 3, and a
    // vertical one 10 high gets 10 / 2 - 2 = 3. A horizontal thumb under 7 high gets none, because
    // a line from y + 3 to height - 4 would run backwards.
    int32_t count;
    if (horizontal)
        count = thumb.height < 7 ? 0 : thumb.width >= 16 ? 5 : thumb.width / 2 - 3;
    else
        count = thumb.height < 5 ? 0 : thumb.height >= 14 ? 5 : thumb.height / 2 - 2;
    // Both ridge colours move one shade darker during a drag, in step with the thumb's fill.
    const QVColor& light = kMacShades[dragging_ ? 2 : 1];
    const QVColor& dark = kMacShades[dragging_ ? 5 : 4];
    // Each ridge is a light line and a dark line, so five take 10 pixels and start 5 pixels into a
    // thumb 20 wide. A very narrow thumb can make count negative; it is taken as 0 here, and the
    // loops don't run.
    int32_t span = 2 * std::max(0, count);
    if (horizontal) {
        int32_t x0 = thumb.x + (thumb.width - span) / 2;
        for (int32_t i = 0; i < count; ++i) {
            int32_t x = x0 + 2 * i;
            context.SetForeground(light);
            Line(context, x, thumb.y + 3, x, thumb.y + thumb.height - 4);
            context.SetForeground(dark);
            Line(context, x + 1, thumb.y + 3, x + 1, thumb.y + thumb.height - 4);
        }
    } else {
        int32_t y0 = thumb.y + (thumb.height - span) / 2;
        for (int32_t i = 0; i < count; ++i) {
            int32_t y = y0 + 2 * i;
            context.SetForeground(light);
            Line(context, thumb.x + 3, y, thumb.x + thumb.width - 4, y);
            context.SetForeground(dark);
            Line(context, thumb.x + 3, y + 1, thumb.x + thumb.width - 4, y + 1);
        }
    }
    context.SetForeground(QVContext::GetBlackColor());
    context.DrawRect(thumb, true);
}

// Draws the channel across the full width of the control, the pointer over it, and then either the
// value or the ticks below.
void QVScrollbar::DrawSlider(QVContext& context, const QVRectangle& inner,
                             const QVRectangle& thumb) {
    bool mac = gQVLookAndFeel == kLookMacintosh;
    // The channel lies about a quarter of the way down, less when the inside is under 26 high, and
    // at most 8 pixels from the top. A control 20 high with an inside of 16 gives 5 * 16 / 26, cut
    // to 3, so the channel starts at offset 4.
    int32_t c = int32_t(rect_.height * 0.25 * std::min(1.0, inner.height / 26.0));
    int32_t y = rect_.y + std::min(c + 1, 8);
    int32_t left = rect_.x;
    int32_t right = rect_.x + rect_.width;
    context.SetForeground(QVContext::GetGrayColor());
    Line(context, left, y, right, y);
    context.SetForeground(QVContext::GetBlackColor());
    Line(context, left, y + 1, right, y + 1);
    SetForeground(context, QVLook::kTop, false, false, false);
    Line(context, left, y + 2, right, y + 2);
    Line(context, left, y + 3, right, y + 3);
    // The inset takes 2 pixels from each dimension, so anything smaller would leave no shape to
    // draw.
    if (thumb.width > 2 && thumb.height > 2) {
        // A pointer: the thumb less 2 pixels, its lower half narrowing to the bottom centre.
        QVRectangle t = QVRectInset(thumb, 1);
        int32_t mid = t.x + t.width / 2;
        int32_t half = t.y + t.height / 2;
        // The outline starts at the top left, goes clockwise and repeats its first point to close.
        // A thumb of 12 by 20 becomes 10 by 18, with straight sides down to offset 9 and the tip
        // at (5, 18).
        QVPoint points[6] = {{t.x, t.y},
                             {int16_t(t.x + t.width), t.y},
                             {int16_t(t.x + t.width), int16_t(half)},
                             {int16_t(mid), int16_t(t.y + t.height)},
                             {t.x, int16_t(half)},
                             {t.x, t.y}};
        if (mac)
            context.SetForeground(kMacShades[dragging_ ? 3 : 2]);
        else
            SetForeground(context, IsInactive() ? QVLook::kBack : QVLook::kShadow, false, false,
                          false);
        context.FillPolygon(points, 6);
        // The edges go on after the fill, which would otherwise cover them: light from the top
        // left corner, then black from the lower end of the right side.
        SetForeground(context, QVLook::kTop, false, false, false);
        context.DrawLines(points, 3, false);
        context.SetForeground(QVContext::GetBlackColor());
        context.DrawLines(points + 2, 3, false);
    }
    // Value and ticks share the room below the pointer, so only one of them is drawn.
    if ((flags_ & kQVScrollbarFlagShowValue) != 0)
        DrawValue(context, thumb);
    else
        DrawTicks(context, thumb);
}

void QVScrollbar::DrawTicks(QVContext& context, const QVRectangle& thumb) const {
    bool mac = gQVLookAndFeel == kLookMacintosh;
    // The ticks are inset by half a thumb at both ends, so that they mark where the thumb's centre
    // can stand. The Macintosh look uses a fixed width of 27 for this.
    int32_t thumb_width = mac ? 27 : thumb.width;
    int32_t left = rect_.x + (mac ? 1 : 0);
    int32_t width = rect_.width;
    int32_t top = thumb.y + thumb.height + 2;
    context.SetForeground(QVContext::GetBlackColor());
    // The spacing comes from the page increment less the line increment. Both may be negative for
    // a range that runs downward, hence the absolute values below.
    double step = page_increment_ - line_increment_;
    // Equal increments leave only the end ticks.
    uint32_t n =
        step == 0 ? 1
                  : uint16_t(uint32_t(std::fabs(end_value_ - start_value_) / std::fabs(step)) + 1);
    // A range of 0 to 100 with increments 30 and 5 gives a step of 25 and n = 5, so four ticks
    // divide the bar into five equal parts. The cut to 16 bits can make n 0, but then the loop
    // doesn't run and nothing is divided by it.
    for (uint32_t i = 1; i < n; ++i) {
        int32_t x = left + thumb_width / 2 + (width - thumb_width + 1) * int32_t(i) / int32_t(n);
        Line(context, x, top, x, top + 3);
    }
    // The end ticks are drawn apart from the loop, one pixel longer than the inner ones.
    Line(context, left + thumb_width / 2, top, left + thumb_width / 2, top + 4);
    Line(context, left + width - thumb_width / 2, top, left + width - thumb_width / 2, top + 4);
}

// Writes the formatted position beside the thumb, or nothing at all when there is no font, the
// formatting fails or the text has no room.
void QVScrollbar::DrawValue(QVContext& context, const QVRectangle& thumb) const {
    const QVFont* font = GetFont();
    if (font == nullptr) return;
    QVAutoStringRef text;
    if (!FormatPosition(text.Out())) return;
    int32_t ascent = int32_t(QVFontGetAscent(font));
    int32_t descent = int32_t(QVFontGetDescent(font));
    // The text needs more height than its ascent beyond the thumb's own. In a control 40 high with
    // a thumb of 24, an ascent of 15 is drawn and one of 16 is not.
    if (ascent >= int32_t(rect_.height) - thumb.height) return;
    int32_t w = int32_t(QVFontMeasureText(font, text.Get(), context.GetDeviceTransform()));
    int32_t x, y;
    if (IsHorizontal()) {
        x = thumb.x + ((thumb.width - w) >> 1);
        // The text is centred on the thumb but held inside the control. The left limit is applied
        // last, so a text wider than the control starts at its left edge and runs over on the
        // right.
        x = std::max<int32_t>(rect_.x, std::min<int32_t>(x, rect_.x + rect_.width - w));
        y = gQVLookAndFeel == kLookMotif ? rect_.y + ascent : rect_.y + rect_.height - descent;
    } else {
        // On a vertical bar the text is centred in the space to the right of the thumb and moves
        // with it. An ascent of 10 beside a thumb 20 high puts the baseline at offset 15, so the
        // letters fill offsets 5 to 15.
        x = thumb.x + thumb.width + (rect_.width - thumb.width - w) / 2;
        y = thumb.y + (ascent + thumb.height) / 2;
    }
    SetForeground(context, QVLook::kFore, false, false, false);
    DrawTextRun(context, x, y, text.Get(), font);
}
