// Graphics: drawing through the drawing context, hit testing against the shape, and points
// made with the mouse in the drawing tools.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/controls/graphic.h"
#include "engine/exec/engine_settings.h"
#include "engine/exec/outlines.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/text_style.h"
#include "engine/platform/display.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"

namespace {

using QVLook::kLookMotif;
// The bit of gQVModifierState that MouseMove tests to constrain a drawn point to fixed angles.
constexpr uint32_t kModifierShift = 0x1;

// Saturates instead of wrapping, so a coordinate of 40000 becomes 32767 and not a negative number.
// The 64-bit parameter lets callers do their sums in int first.
int16_t Clamp16(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Shrinks on all four sides. The size stops at 0, but the origin still moves by the full amount: a
// 10 by 10 rectangle at 0, 0 inset by 3 gives 3, 3, 4, 4, and inset by 6 gives 6, 6, 0, 0.
QVRectangle Inset(const QVRectangle& r, int32_t by) {
    int32_t width = std::max<int32_t>(int32_t(r.width) - 2 * by, 0);
    int32_t height = std::max<int32_t>(int32_t(r.height) - 2 * by, 0);
    return QVRectangle{Clamp16(int32_t(r.x) + by), Clamp16(int32_t(r.y) + by), uint16_t(width),
                       uint16_t(height)};
}

// Calls visit(first, count) for each run between separators.
template <typename Visit>
void ForEachRun(const QVPoint* points, uint32_t count, Visit visit) {
    for (uint32_t start = 0; start < count;) {
        uint32_t end = start;
        while (end < count && !QVPointIsSeparator(points[end]))
            ++end;
        // Leading, doubled and trailing separators give empty runs, which are skipped, so a
        // visitor can rely on at least one point.
        if (end > start) visit(points + start, end - start);
        // Steps over the separator. After the last run this passes count, which ends the loop.
        start = end + 1;
    }
}

// Tests run by run, since a test over the whole list would treat the separators as points and join
// the runs. ForEachRun cannot stop early, so the flag skips the work once a run is near.
bool NearRuns(const QVPoint* points, uint32_t count, int32_t x, int32_t y, uint32_t width) {
    bool near = false;
    ForEachRun(points, count, [&](const QVPoint* run, uint32_t n) {
        if (!near) near = QVPointNearPolyline(run, n, x, y, width);
    });
    return near;
}

// The crossings of a ray from the point with every run, each run taken as closed.
bool RunsContain(const QVPoint* points, uint32_t count, int32_t px, int32_t py) {
    if (count < 2) return false;
    // One count is shared by all runs, which gives the even-odd rule across them: a point inside
    // an outer run and also inside a run nested in it has two crossings and is outside, so inner
    // runs act as holes.
    uint32_t crossings = 0;
    ForEachRun(points, count, [&](const QVPoint* run, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            const QVPoint& a = run[i];
            // The modulo joins the last point to the first. In a run that already ends on its
            // first point this adds an edge of no length, which the next test skips.
            const QVPoint& b = run[(i + 1) % n];
            // Only edges with one end below py and the other not are counted. A vertex level with
            // the ray is therefore not counted twice as the ray passes through it, and horizontal
            // edges are skipped, so the division below never has a zero divisor.
            if ((a.y > py) == (b.y > py)) continue;
            // The x where the edge meets the ray's height. For an edge from 0, 0 to 10, 10 and py
            // 4 this is 4, so a point at x 3 counts the crossing and one at x 5 does not.
            double cross = a.x + double(py - a.y) * (b.x - a.x) / double(b.y - a.y);
            if (cross > px) ++crossings;
        }
    });
    return (crossings & 1) != 0;
}

// The adopted handle is given up when this returns; only the window pointer leaves. Null when the
// object's stack does not resolve to a stack.
QVWindow* WindowOf(QVObject* object) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    QVStackBase* as_stack = QVAsStack(stack.Get());
    return as_stack != nullptr ? as_stack->GetInputWindow() : nullptr;
}

}  // namespace

// ---- Drawing ---------------------------------------------------------------------------------

void QVGraphic::DrawPolylines(QVContext& context, const QVPoint* points, uint32_t count,
                              uint32_t cap) {
    bool antialiased = (flags_ & kQVGraphicFlagAntialiased) != 0;
    ForEachRun(points, count, [&](const QVPoint* run, uint32_t n) {
        if (antialiased) {
            // With antialiasing, a run whose points all coincide is drawn as a single point or not
            // at all. This covers a run of one point, and also a line just begun, whose two points
            // both lie on the anchor.
            bool same = true;
            for (uint32_t i = 1; i < n && same; ++i)
                same = run[i].x == run[0].x && run[i].y == run[0].y;
            if (same) {
                // Only a cap that reaches past the point shows it.
                if (cap != kQVGraphicCapButt) context.DrawLines(run, 1, false);
                return;
            }
        }
        if (n == 1) {
            context.DrawLines(run, 1, false);
            return;
        }
        // A run that ends on its first point goes without the repeat and is closed by the context,
        // so the ends meet in a join and not in two caps. A triangle stored as A, B, C, A is
        // passed as A, B, C and closed.
        bool closed = run[0].x == run[n - 1].x && run[0].y == run[n - 1].y;
        context.DrawLines(run, closed ? n - 1 : n, closed);
    });
}

void QVGraphic::FillPolygons(QVContext& context, const QVPoint* points, uint32_t count) {
    uint32_t rule = GetFillRule();
    // A fill rule takes effect only with antialiasing. All runs then go into one path, so that
    // overlapping runs act on each other; otherwise each run is filled by itself and an inner run
    // leaves no hole.
    if (rule != kQVGraphicFillRuleNone && (flags_ & kQVGraphicFlagAntialiased) != 0) {
        QVPath* path = nullptr;
        // When no path can be made, nothing is filled. A path that was made is released here once
        // it is drawn.
        if (QVPathCreatePolygonWithBreaks(points, count, false, path)) {
            context.FillPath(path, rule == kQVGraphicFillRuleEvenOdd);
            QVPathRelease(path);
        }
        return;
    }
    ForEachRun(points, count, [&](const QVPoint* run, uint32_t n) {
        // Runs of two points or fewer, and runs lying on one vertical or horizontal line, enclose
        // no area and are not passed on.
        if (n <= 2) return;
        bool vertical = true, horizontal = true;
        for (uint32_t i = 1; i < n; ++i) {
            vertical = vertical && run[i].x == run[0].x;
            horizontal = horizontal && run[i].y == run[0].y;
        }
        if (!vertical && !horizontal) context.FillPolygon(run, n);
    });
}

// Fills a triangle around the end point, in whatever foreground or gradient is current. Draw calls
// it right after the stroke so that the head matches the line.
void QVGraphic::DrawArrowHead(QVContext& context, QVPoint from, QVPoint to) {
    // Two equal points have no direction to aim the head along.
    if (arrow_size_ == 0 || (from.x == to.x && from.y == to.y)) return;
    double t = std::atan2(double(to.y) - from.y, double(to.x) - from.x);
    double length = GetArrowExtent();
    auto at = [&](double angle) {
        return QVPoint{Clamp16(to.x + int32_t(length * std::cos(angle))),
                       Clamp16(to.y + int32_t(length * std::sin(angle)))};
    };
    // The tip lies one extent beyond the end point and the two back corners at 135 degrees to
    // either side of the direction. For a line from 0, 0 to 100, 0 and an extent of 10, the
    // corners are 110, 0 and 93, 7 and 93, -7.
    constexpr double kSpread = 3 * std::numbers::pi / 4;
    QVPoint triangle[3] = {at(t), at(t + kSpread), at(t - kSpread)};
    context.FillPolygon(triangle, 3);
}

// The marker points are offsets from a vertex. They are shifted in place from vertex to vertex
// instead of being copied, so for the length of the loop the stored list is displaced.
void QVGraphic::DrawMarkers(QVContext& context) {
    bool filled = (flags_ & kQVGraphicFlagMarkerFilled) != 0;
    SetForeground(context, QVLook::kHilite, false, false, false);
    context.SetLineAttributes(marker_line_size_, 0, kQVGraphicCapRound, kQVGraphicJoinRound);
    int32_t dx = 0, dy = 0;
    for (uint32_t i = 0; i < points_.count; ++i) {
        const QVPoint& vertex = points_.items[i];
        if (QVPointIsSeparator(vertex)) continue;
        // dx and dy hold the shift now applied, so only the difference is added. For vertices 10,
        // 10 and 30, 15 the list moves by 10, 10, then by 20, 5, and finally back by 30, 15.
        QVPointsOffset(markers_.items, markers_.count, vertex.x - dx, vertex.y - dy);
        dx = vertex.x;
        dy = vertex.y;
        if (filled) {
            // The fill goes first so that the outline lies over it. The outline colour has to be
            // set again afterwards, for this marker's outline.
            SetForeground(context, QVLook::kBorder, false, false, false);
            FillPolygons(context, markers_.items, markers_.count);
            SetForeground(context, QVLook::kHilite, false, false, false);
        }
        if (marker_line_size_ != 0)
            DrawPolylines(context, markers_.items, markers_.count, kQVGraphicCapRound);
    }
    // Brings the offsets back to their stored values. A return from inside the loop would leave
    // the markers displaced for the next draw and for their extent.
    QVPointsOffset(markers_.items, markers_.count, -dx, -dy);
}

void QVGraphic::DrawLabel(QVContext& context, const QVRectangle& shape) {
    QVAutoStringRef text(GetLabelOrName());
    if (QVStringIsEmpty(text)) return;
    const QVFont* font = GetFont();
    SetForeground(context, QVLook::kFore, false, false, false);
    float ascent = QVFontGetAscent(font), descent = QVFontGetDescent(font);
    float leading = QVFontGetLeading(font);
    float line_height = ascent + descent + leading;
    uint32_t length = QVStringGetLength(text);
    uint32_t lines = 1;
    // Each newline starts a line, so text that ends in one has an empty last line that still
    // counts in the vertical centring.
    for (uint32_t i = 0; i < length; ++i)
        if (QVStringGetCharAtIndex(text, i) == '\n') ++lines;
    int32_t border = (flags_ & kQVObjectFlagShowBorder) != 0 ? border_width_ : 0;
    int32_t centre_x =
        shape.x + left_margin_ + (int32_t(shape.width) - right_margin_ - left_margin_) / 2;
    int32_t left_x = shape.x + left_margin_ + border - 2;
    int32_t middle_y =
        shape.y + top_margin_ + (int32_t(shape.height) - bottom_margin_ - top_margin_) / 2;
    // Centres the text between the top and bottom margins. With the middle at 100, ascent 12,
    // descent 4 and leading 2, a single line has its baseline at 104; two lines of height 18 have
    // theirs at 100 - 18 + 1 + 12 = 95 and at 113.
    double baseline = lines == 1 ? std::round(middle_y + (ascent - descent) / 2)
                                 : middle_y - lines * line_height / 2 + leading / 2 + ascent;
    bool disabled = (flags_ & kQVObjectFlagDisabled) != 0 && gQVLookAndFeel != kLookMotif;
    bool focused = (state_ & kQVObjectStateFocused) != 0;
    uint32_t align = flags_ & kQVObjectFlagTextAlign;
    uint16_t style = GetEffectiveTextStyle();
    const QVGAffineTransform identity = {1, 0, 0, 1, 0, 0};
    uint32_t start = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(text, end) != '\n')
            ++end;
        QVAutoStringRef piece;
        // A line whose substring cannot be made is left out, and the lines after it keep their
        // places because start and baseline do not depend on it.
        if (QVStringCopySubstring(text, QVRange{start, end - start}, piece.Out())) {
            int32_t width = int32_t(QVFontMeasureText(font, piece, identity));
            // Alignment 0x200 centres the line and 0x400 sets it against the right margin; any
            // other value sets it against the left. Each line is placed by its own width.
            int32_t x = align == 0x200 ? centre_x - width / 2
                        : align == 0x400
                            ? shape.x + int32_t(shape.width) - right_margin_ - border - width + 2
                            : left_x;
            int32_t y = int32_t(baseline + line * line_height);
            // The copy one pixel right and down is drawn first, so that the text at its true place
            // covers it.
            if (disabled) {
                DrawTextRun(context, x + 1, y + 1, piece, font);
                SetForeground(context, QVLook::kBottom, false, false, false);
            }
            DrawTextRun(context, x, y, piece, font);
            if ((style & (kQVTextStyleUnderline | kQVTextStyleStrikeout)) != 0) {
                context.SetLineAttributes(0, 0, kQVGraphicCapButt, kQVGraphicJoinMiter);
                if ((style & kQVTextStyleUnderline) != 0)
                    context.DrawLine(Clamp16(x), Clamp16(y + 1), Clamp16(x + width),
                                     Clamp16(y + 1));
                if ((style & kQVTextStyleStrikeout) != 0) {
                    int32_t at = y - int32_t(ascent) / 2;
                    context.DrawLine(Clamp16(x), Clamp16(at), Clamp16(x + width), Clamp16(at));
                }
            }
            // The focus rectangle hugs the text of a single line. With more lines it is drawn
            // once, after the loop, just inside the shape.
            if (focused && lines == 1) {
                static const uint8_t kDots[] = {1, 1};
                context.SetDashes(0, kDots, 2);
                context.SetLineAttributes(0, 1, kQVGraphicCapButt, kQVGraphicJoinMiter);
                context.DrawRect(QVRectangle{Clamp16(x - 1), Clamp16(y - int32_t(ascent)),
                                             uint16_t(std::max(width + 2, 0)),
                                             uint16_t(std::max(ascent + descent, 0.0f))},
                                 false);
                // The dash pattern stays set in the context, so it is taken off again before
                // anything else is drawn.
                context.SetDashes(0, nullptr, 0);
            }
        }
        start = end + 1;
    }
    if (focused && lines > 1) {
        static const uint8_t kDots[] = {1, 1};
        context.SetDashes(0, kDots, 2);
        context.SetLineAttributes(0, 1, kQVGraphicCapButt, kQVGraphicJoinMiter);
        context.DrawRect(Inset(shape, 3), false);
        context.SetDashes(0, nullptr, 0);
    }
}

void QVGraphic::DrawSelection(QVContext& context) {
    QVControl::DrawSelection(context);
    if (edit_tool_ != nullptr) edit_tool_->Draw(context);
}

void QVGraphic::PaintGradient(QVContext& context, const QVGradient* gradient) {
    if (gradient == nullptr || gradient->stop_count == 0) return;
    // The ramp has a fixed size, so stop_count must not exceed kQVGradientMaximumStops.
    QVGradientFillStop ramp[kQVGradientMaximumStops];
    for (uint32_t i = 0; i < gradient->stop_count; ++i)
        ramp[i] = QVGradientFillStop{gradient->ramp[i].offset, gradient->ramp[i].device_color};
    // The settings are packed into one word: kind in the low four bits, quality in the next two,
    // then mirror and wrap. Kind 2 with quality 1 and mirror gives 2 + 16 + 64 = 82.
    QVGradientFill fill = {uint32_t(gradient->kind & 15) | uint32_t(gradient->quality & 3) << 4 |
                               (gradient->mirror ? 0x40u : 0) | (gradient->wrap ? 0x80u : 0),
                           gradient->repeat,
                           gradient->from,
                           gradient->to,
                           gradient->via,
                           ramp,
                           gradient->stop_count};
    context.SetGradientFill(&fill);
}

// Paints from back to front: fill, stroke with arrow heads, markers, label, border. An isolated
// draw leaves out ink, opacity, effects and the layer, and so must not call End either.
void QVGraphic::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    context.SetAntialias((flags_ & kQVGraphicFlagAntialiased) != 0);
    if (!isolated) {
        if (!sprite) {
            // A sprite draw leaves ink and opacity as the caller set them. A blend level of 30
            // gives 70 * 255 / 100 = 178, and a level above 100 counts as 100, which keeps the
            // subtraction from wrapping.
            context.SetFunction(GetInk());
            // The blend level is how transparent the graphic is.
            context.SetOpacity(
                uint8_t((100 - std::min<uint32_t>(GetBlendLevel(), 100)) * 255 / 100));
        }
        if (GetEffects() != nullptr) {
            // When this answers false nothing is drawn, and End is not called since no layer was
            // begun.
            if (!context.BeginWithEffects(*GetEffects(), rect_)) return;
        } else {
            // A stroke gradient, and a fill gradient when printing, need a layer of their own.
            context.Begin(stroke_gradient_ != nullptr ||
                          (fill_gradient_ != nullptr && context.GetKind() == 2));
        }
    }
    bool focused = (state_ & kQVObjectStateFocused) != 0;
    if (gQVLookAndFeel == kLookMotif && focused) DrawFocusBorder(context, dirty);
    bool bordered = (flags_ & kQVObjectFlagShowBorder) != 0;
    // The border takes its width from the edges, and the rectangle styles, the oval and the label
    // use what is left. Point styles draw their points where they are.
    QVRectangle shape = bordered ? Inset(rect_, border_width_) : rect_;
    uint32_t style = GetStyle();
    uint32_t vertex_count = 0;
    const QVPoint* vertices =
        style == kQVGraphicStyleRegular ? GetRegularVertices(vertex_count) : nullptr;
    int32_t half_line = line_size_ / 2;
    if ((flags_ & kQVObjectFlagOpaque) != 0) {
        SetForeground(context, QVLook::kBack, false, false, false);
        PaintGradient(context, fill_gradient_);
        // The fill stops half a line width in, under the stroke, so that it does not show past the
        // outer edge: a line size of 5 insets it by 2. Polygons and point styles are filled to
        // their points.
        QVRectangle inside = line_size_ != 0 ? Inset(shape, half_line) : shape;
        switch (style) {
            case kQVGraphicStyleRectangle:
                context.FillRect(inside, false);
                break;
            case kQVGraphicStyleRoundRect:
                context.FillRoundRect(inside, round_radius_, false);
                break;
            case kQVGraphicStyleOval:
                context.FillArc(inside, start_angle_, arc_angle_, false);
                break;
            case kQVGraphicStyleRegular:
                if (vertex_count != 0) context.FillPolygon(vertices, vertex_count);
                break;
            default:
                FillPolygons(context, points_.items, points_.count);
                break;
        }
    }
    if (line_size_ != 0) {
        SetForeground(context, QVLook::kFore, false, false, false);
        PaintGradient(context, stroke_gradient_);
        uint32_t line_style = dash_count_ != 0 ? 1 : 0;
        // Set on every stroke, with null for a solid line, so that an earlier pattern cannot carry
        // over; a pattern set here is cleared again after the stroke.
        context.SetDashes(0, dash_count_ != 0 ? dashes_ : nullptr, dash_count_);
        switch (style) {
            case kQVGraphicStyleRectangle:
                context.SetLineAttributes(line_size_, line_style, kQVGraphicCapButt,
                                          kQVGraphicJoinMiter);
                context.SetMiterLimit(10);
                context.DrawRect(shape, true);
                break;
            case kQVGraphicStyleRoundRect:
                context.SetLineAttributes(line_size_, line_style, kQVGraphicCapButt,
                                          kQVGraphicJoinBevel);
                context.DrawRoundRect(shape, round_radius_, true);
                break;
            case kQVGraphicStyleOval:
                context.SetLineAttributes(line_size_, line_style, kQVGraphicCapButt,
                                          kQVGraphicJoinBevel);
                if ((flags_ & kQVObjectFlagOpaque) != 0 && arc_angle_ != 360)
                    context.DrawSegment(shape, start_angle_, arc_angle_, true);
                else
                    context.DrawArc(shape, start_angle_, arc_angle_, true);
                break;
            case kQVGraphicStyleRegular:
                context.SetLineAttributes(line_size_, line_style, kQVGraphicCapButt,
                                          kQVGraphicJoinRound);
                // As with closed runs in DrawPolylines, the last vertex is left out and the
                // context closes the line.
                if (vertex_count > 1) context.DrawLines(vertices, vertex_count - 1, true);
                break;
            default: {
                bool arrows = (flags_ & (kQVGraphicFlagStartArrow | kQVGraphicFlagEndArrow)) != 0;
                // Without antialiasing, an arrow at either end turns the caps of all runs to butt.
                // DrawPolylines gets the same cap, since it decides whether a lone point shows.
                uint32_t cap = (flags_ & kQVGraphicFlagAntialiased) != 0 || !arrows
                                   ? GetCapStyle()
                                   : kQVGraphicCapButt;
                uint32_t join = GetJoinStyle();
                context.SetLineAttributes(line_size_, line_style, cap, join);
                if (join == kQVGraphicJoinMiter) context.SetMiterLimit(miter_limit_);
                DrawPolylines(context, points_.items, points_.count, cap);
                // The heads take their direction from the first two and the last two entries of
                // the whole list, not of each run.
                if (points_.count >= 2) {
                    if ((flags_ & kQVGraphicFlagStartArrow) != 0)
                        DrawArrowHead(context, points_.items[1], points_.items[0]);
                    if ((flags_ & kQVGraphicFlagEndArrow) != 0)
                        DrawArrowHead(context, points_.items[points_.count - 2],
                                      points_.items[points_.count - 1]);
                }
                break;
            }
        }
        if (dash_count_ != 0) context.SetDashes(0, nullptr, 0);
    }
    // Markers belong to polygons only, and are skipped when neither an outline nor a fill would
    // show.
    if (style == kQVGraphicStylePolygon && (flags_ & kQVGraphicFlagMarkerDrawn) != 0 &&
        points_.count != 0 && markers_.count != 0 &&
        (marker_line_size_ != 0 || (flags_ & kQVGraphicFlagMarkerFilled) != 0))
        DrawMarkers(context);
    if ((flags_ & kQVGraphicFlagShowName) != 0) DrawLabel(context, shape);
    if (bordered) {
        if ((flags_ & kQVObjectFlagThreeD) != 0)
            Draw3DBorder(context, rect_, 0, border_width_);
        else
            DrawBorder(context, rect_, border_width_);
    }
    // Ends the layer begun above, so any new return between the two must end it as well.
    if (!isolated) context.End();
}

// ---- Hit testing -------------------------------------------------------------------------------

bool QVGraphic::HitShape(int16_t x, int16_t y) {
    // Expects a point already known to lie in the rectangle; HitTest sees to that. The frame case
    // below relies on it, as it only asks whether the point is outside the inner part.
    const QVRectangle& r = rect_;
    bool filled = (flags_ & kQVObjectFlagOpaque) != 0;
    switch (GetStyle()) {
        case kQVGraphicStylePolygon:
        case kQVGraphicStyleCurve:
            // With fewer than two points there is no line to hit, so the whole rectangle answers
            // and the graphic can still be picked.
            if (points_.count < 2) return true;
            // A miss of the filled inside still goes on to the line test, because the stroke
            // reaches past the outline.
            if (filled && RunsContain(points_.items, points_.count, x, y)) return true;
            [[fallthrough]];
        case kQVGraphicStyleLine:
            return NearRuns(points_.items, points_.count, x, y, line_size_);
        case kQVGraphicStyleOval: {
            // An oval this small is hit anywhere in its rectangle, as a ring would be too thin to
            // find.
            if (r.width < 5 || r.height < 5) return true;
            double rx = r.width / 2 + 1, ry = r.height / 2 + 1;
            double dx = x - (r.x + rx), dy = y - (r.y + ry);
            if ((dy / ry) * (dy / ry) + (dx / rx) * (dx / rx) > 1) return false;
            if (filled) return true;
            // An unfilled oval is hit between two ellipses, the inner one smaller by the line size
            // plus 2 for easier picking. A width of 20 gives an outer radius of 11 and, with a
            // line size of 1, an inner one of 8.
            double inner_x = rx - (line_size_ + 2), inner_y = ry - (line_size_ + 2);
            // The line is so thick that no hole is left.
            if (inner_x <= 0 || inner_y <= 0) return true;
            return (dy / inner_y) * (dy / inner_y) + (dx / inner_x) * (dx / inner_x) > 1;
        }
        case kQVGraphicStyleRegular: {
            uint32_t count = 0;
            const QVPoint* vertices = GetRegularVertices(count);
            if (QVPointNearPolyline(vertices, count, x, y, line_size_)) return true;
            return filled && RunsContain(vertices, count, x, y);
        }
        default: {
            if (filled) return true;
            int32_t inset = line_size_;
            if ((flags_ & kQVObjectFlagShowBorder) != 0) inset += border_width_;
            // With a line size of 2 and a border of 1 the frame is 3 deep, so in a graphic 20 wide
            // the columns 3 to 16 belong to the inside.
            QVRectangle inside = Inset(r, inset);
            bool in = x >= inside.x && x < inside.x + int32_t(inside.width) && y >= inside.y &&
                      y < inside.y + int32_t(inside.height);
            return !in;
        }
    }
}

bool QVGraphic::HitTest(const QVRectangle& rectangle) {
    if (!QVControl::HitTest(rectangle)) return false;
    // A selected graphic can be picked anywhere in its rectangle, so that it can be dragged by its
    // empty inside.
    if ((state_ & kQVObjectStateSelected) != 0) return true;
    int32_t left = std::max<int32_t>(rectangle.x, rect_.x);
    int32_t top = std::max<int32_t>(rectangle.y, rect_.y);
    int32_t right = std::min<int32_t>(rectangle.x + rectangle.width, rect_.x + rect_.width);
    int32_t bottom = std::min<int32_t>(rectangle.y + rectangle.height, rect_.y + rect_.height);
    // An overlap of more than 2 in either direction counts as a hit without a look at the shape.
    // Only small rectangles, such as one around the mouse, are tested further, by their top left
    // corner.
    if (right - left > 2 || bottom - top > 2) return true;
    // Asked before the shape, because a handle may lie away from the line.
    if (edit_tool_ != nullptr && edit_tool_->HitTest(rectangle.x, rectangle.y) >= 0) return true;
    return HitShape(rectangle.x, rectangle.y);
}

// ---- Creating points with the mouse
// --------------------------------------------------------------

void QVGraphic::EndCreation(bool drop_last) {
    if (gQVDisplay != nullptr) gQVDisplay->UngrabPointer();
    state_ &= ~(uint32_t(kQVGraphicStateCreatingPoints) | uint32_t(kQVControlStatePressed));
    // The last point is the one still following the mouse, not one the user has set. At least one
    // point is kept.
    if (drop_last && points_.count > 1) --points_.count;
    // Taken before the rectangle changes, since FinishGeometryChange redraws the old area too.
    QVRectangle old = GetDrawnRect();
    ComputeRectFromPoints();
    FinishGeometryChange(old);
    EditMouseUp(false, false);
}

bool QVGraphic::MouseMove(int16_t x, int16_t y) {
    if (!IsShownForHitTest()) return false;
    if ((flags_ & kQVObjectFlagDisabled) != 0 && GetEffectiveTool() == kQVToolBrowse) return false;
    // While the graphic is dragged its geometry changes, so cached regular vertices would be out
    // of date.
    if ((state_ & kQVObjectStateDragging) != 0) ClearVertexCache();
    uint32_t style = GetStyle();
    // Creation begins with the first move over an empty list, not with the press. The last test
    // keeps a curve that has no points yet from starting over.
    if ((state_ & kQVGraphicStateCreating) != 0 && points_.count == 0 && HasPointStyle() &&
        (state_ & kQVGraphicStateCreatingPoints) == 0) {
        // Room is made once for the whole drawing and later points never grow the list. At least 2
        // are needed because two are written below. When memory runs out the state bit stays
        // clear, so the next move tries again.
        uint32_t room = gQVDisplay != nullptr ? gQVDisplay->GetMaxPoints() : 3500;
        if (!points_.Reserve(std::max<uint32_t>(room, 2))) return true;
        int16_t left = rect_.x, top = rect_.y;
        QVSnapToGrid(left);
        QVSnapToGrid(top);
        anchor_ = QVPoint{left, top};
        if (style != kQVGraphicStyleCurve) {
            // The first point stays at the anchor and the second follows the mouse. A curve starts
            // empty and collects every position instead.
            points_.items[0] = points_.items[1] = anchor_;
            points_.count = 2;
        }
        // A polygon is drawn over several presses, so it holds the pointer between them.
        // EndCreation lets it go.
        if (style == kQVGraphicStylePolygon && gQVDisplay != nullptr)
            gQVDisplay->GrabPointer(WindowOf(this));
        scale_source_.Clear();
        state_ |= kQVGraphicStateCreatingPoints;
    }
    if ((state_ & kQVGraphicStateCreatingPoints) == 0) {
        if (edit_tool_ != nullptr && edit_tool_->MouseMove(x, y)) {
            // QVControl::MouseMove is not called on this path, so the position is stored here;
            // MouseDown reads it.
            mouse_x_ = x;
            mouse_y_ = y;
            return true;
        }
        return QVControl::MouseMove(x, y);
    }
    mouse_x_ = x;
    mouse_y_ = y;
    QVRectangle old = GetDrawnRect();
    if (style == kQVGraphicStyleCurve) {
        // Once the room is used up, further positions are dropped.
        if (points_.count < points_.capacity) points_.items[points_.count++] = QVPoint{x, y};
    } else if (points_.count != 0) {
        int16_t px = x, py = y;
        QVSnapToGrid(px);
        QVSnapToGrid(py);
        // Shift turns the segment to the nearest multiple of a full turn divided by gQVSlices and
        // keeps its length. With 16 slices a point 100, 30 from the anchor lies at 16.7 degrees
        // and goes to 22.5, which gives 96, 39. This follows the grid snap, so the result may lie
        // off the grid.
        if ((gQVModifierState & kModifierShift) != 0) {
            double dx = double(px) - anchor_.x, dy = double(py) - anchor_.y;
            double r = std::sqrt(dx * dx + dy * dy);
            double step = 2 * std::numbers::pi / std::max<uint16_t>(gQVSlices, 1);
            double t = std::round(std::atan2(dy, dx) / step) * step;
            px = Clamp16(anchor_.x + int32_t(std::cos(t) * r));
            py = Clamp16(anchor_.y + int32_t(std::sin(t) * r));
        }
        points_.items[points_.count - 1] = QVPoint{px, py};
    }
    ComputeRectFromPoints();
    FinishGeometryChange(old);
    SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
    return true;
}

bool QVGraphic::MouseDown(uint16_t button) {
    bool creating = (state_ & kQVGraphicStateCreatingPoints) != 0;
    // While a polygon is drawn a press either ends it or sets a point, and goes neither to the
    // edit tool nor to QVControl.
    if (creating && GetStyle() == kQVGraphicStylePolygon) {
        const QVPoint& first = points_.items[0];
        const QVPoint& last = points_.items[points_.count - 1];
        // Placing the moving point on the first one closes the polygon. The count test is needed
        // because the two starting points are equal.
        if (points_.count > 2 && first.x == last.x && first.y == last.y) {
            EndCreation(false);
            return true;
        }
        if (points_.count < points_.capacity) {
            // The copy becomes the point that follows the mouse, and the original stays where it
            // is. With the room used up no point is added.
            points_.items[points_.count] = points_.items[points_.count - 1];
            ++points_.count;
        }
        anchor_ = QVPoint{mouse_x_, mouse_y_};
        return true;
    }
    if (button == 1 && (state_ & kQVControlStatePressed) == 0 && edit_tool_ != nullptr) {
        // In the browse tool "mouseDown" goes first; in the others the tool may take the press
        // before the pointer tool does.
        if (GetEffectiveTool() == kQVToolBrowse) {
            bool handled = QVControl::MouseDown(button);
            tool_press_ = edit_tool_->MouseDown(mouse_x_, mouse_y_);
            return handled || tool_press_;
        }
        if (edit_tool_->MouseDown(mouse_x_, mouse_y_)) {
            // QVControl::MouseDown is not called here, so the pressed bit is set by hand; without
            // it MouseUp would turn the release away and the tool would not get it.
            state_ |= kQVControlStatePressed;
            tool_press_ = true;
            return true;
        }
    }
    return QVControl::MouseDown(button);
}

bool QVGraphic::MouseUp(uint16_t button, bool release) {
    // Releases between the presses do not end a polygon; only a press on its first point or a
    // double click does.
    if ((state_ & kQVGraphicStateCreatingPoints) != 0 && GetStyle() == kQVGraphicStylePolygon)
        return true;
    if ((state_ & kQVControlStatePressed) == 0 && (state_ & kQVObjectStateMenuOpen) == 0)
        return false;
    // Lines and curves are drawn in one drag, so their creation ends with the release.
    state_ &= ~kQVGraphicStateCreatingPoints;
    if (button == 1 && edit_tool_ != nullptr) (void)edit_tool_->MouseUp();
    if (tool_press_) {
        tool_press_ = false;
        // Outside the browse tool QVControl did not see the press, so it is not given the release
        // and the pressed bit is cleared here. In the browse tool it saw the press and must get
        // the release as well.
        if (GetEffectiveTool() != kQVToolBrowse) {
            state_ &= ~kQVControlStatePressed;
            return true;
        }
    }
    return QVControl::MouseUp(button, release);
}

bool QVGraphic::DoubleUp(uint16_t button) {
    if ((state_ & kQVGraphicStateCreatingPoints) != 0 && GetStyle() == kQVGraphicStylePolygon) {
        // The point still following the mouse is dropped, leaving those set by the presses.
        EndCreation(true);
        return true;
    }
    return QVControl::DoubleUp(button);
}
