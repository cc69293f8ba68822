// Drawing a laid-out paragraph: its box, the selection, the list label, the lines, the found
// frame, the composition marks, its borders and the grid.
#include <algorithm>
#include <cmath>

#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "engine/text/segment.h"
#include "foundation/auto_ref.h"

namespace {

// Top bit of the field's flags. In Draw it decides, on the Windows look, whether a label in
// selected text may keep foreground 0.
constexpr uint32_t kFieldFlagAutoArm = 0x80000000;

// Clamping before the narrowing casts keeps large coordinates from wrapping. A negative width or
// height becomes 0, so callers can pass plain differences such as padded.x - border.x and get an
// empty box when there is nothing to fill.
QVRectangle Box(int32_t x, int32_t y, int32_t width, int32_t height) {
    auto clamp = [](int32_t value, int32_t low, int32_t high) {
        return std::clamp(value, low, high);
    };
    return QVRectangle{int16_t(clamp(x, -32768, 32767)), int16_t(clamp(y, -32768, 32767)),
                       uint16_t(clamp(width, 0, 65535)), uint16_t(clamp(height, 0, 65535))};
}

// Multiplying by 257 copies the byte into both halves of the 16-bit channel, so 0x80 becomes
// 0x8080 and 0xFF becomes 0xFFFF. The top byte of argb is ignored.
QVColor Widened(uint32_t argb) {
    return QVColor{uint16_t(((argb >> 16) & 0xFF) * 257), uint16_t(((argb >> 8) & 0xFF) * 257),
                   uint16_t((argb & 0xFF) * 257)};
}

// Yields black when the lookup fails. A pattern that comes back is dropped, since callers just
// compare colors.
QVColor FieldColor(const QVField* field, uint32_t index) {
    QVColor color{0, 0, 0};
    QVPatternRef pattern = nullptr;
    int32_t x = 0, y = 0;
    if (!field->GetColorOrPattern(index, false, color, pattern, x, y, field, false))
        return QVColor{0, 0, 0};
    return color;
}

// Compares the high byte of each channel, so 0x1234 and 0x12FF count as equal.
bool SameAt8Bits(const QVColor& a, const QVColor& b) {
    return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
           (a.blue >> 8) == (b.blue >> 8);
}

// Without a field, index 1 gives white and every other index black. Drawing code here calls this
// with index 0 after using another color, because the context keeps its foreground between calls.
void FieldForeground(QVContext& context, const QVField* field, uint32_t index) {
    if (field != nullptr)
        field->SetForeground(context, index, false, false, false);
    else
        context.SetForeground(index == 1 ? QVContext::GetWhiteColor() : QVContext::GetBlackColor());
}

// Turns start and length into a half-open range: r_end is the index just past the line.
void LineRangeOf(const QVLine& line, int32_t& r_start, int32_t& r_end) {
    int32_t length = 0;
    line.GetRange(r_start, length);
    r_end = r_start + length;
}

}  // namespace

// The early return comes before Save, so Save and Restore stay paired. Past it lines_ is non-null,
// which the line loop and the tab grid below rely on.
void QVParagraph::Draw(QVContext& context, const QVParagraphDrawing& drawing) {
    if (lines_ == nullptr || IsHidden()) return;
    context.Save();
    int32_t own = GetWidth();
    QVRectangle border, text;
    ComputeBoxes(drawing.x, drawing.y, std::max(drawing.layout_width, own), own, drawing.height,
                 border, text);
    int32_t grid_padding = GetEffectivePadding();
    int32_t padding = int32_t(GetPadding());
    // The text box grown by the grid padding at the sides and the plain padding above and below.
    // The background fills it, and the borders occupy the space between it and the border box.
    QVRectangle padded = Box(text.x - grid_padding, text.y - padding, text.width + 2 * grid_padding,
                             text.height + 2 * padding);
    ApplyTableWidth(padded, border);

    if (HasAttribute(kQVParagraphAttrBackgroundColor)) {
        context.SetForeground(Widened(attributes_->background_color));
        context.FillRect(padded);
        // Without this the text would be drawn in the background color.
        FieldForeground(context, field_, 0);
    }

    int32_t start = selection_start_, end = selection_end_;
    bool whole = (state_ & kQVParagraphStateSelectedFromStart) != 0 &&
                 (state_ & kQVParagraphStateSelectedToEnd) != 0;
    // Both flags together mean the selection passes right through, so the stored offsets are
    // ignored. Otherwise one unset offset collapses the range to the cursor, which selects no
    // text.
    if (whole) {
        start = 0;
        end = GetLength();
    } else if (start == kQVTextUnset || end == kQVTextUnset) {
        start = end = cursor_;
    }
    // The flags count even when the range is empty: an empty paragraph inside a larger selection
    // has start and end at 0, yet its margins must still be filled.
    bool selected =
        start != end ||
        (state_ & (kQVParagraphStateSelectedFromStart | kQVParagraphStateSelectedToEnd)) != 0;

    const QVRectangle& clip = drawing.clip;
    int32_t y = text.y;
    for (QVLine* line = lines_;; line = line->Next()) {
        // Setting either fixed value replaces both metrics and drops the leading. With
        // fixed_ascent 12 and fixed_descent 0, every line is 12 high.
        bool fixed = drawing.fixed_ascent != 0 || drawing.fixed_descent != 0;
        float ascent = fixed ? float(drawing.fixed_ascent) : line->GetAscent();
        float descent = fixed ? float(drawing.fixed_descent) : line->GetDescent();
        float leading = fixed ? 0 : line->GetLeading();
        int32_t height = int32_t(std::ceil(ascent + descent + leading));
        // With y at 100 and an ascent of 10.2 this is ceil(109.2), so the baseline is 110.
        int32_t baseline = int32_t(std::ceil(y + ascent - 1));
        // Lines wholly above or below the clip are skipped, but y still advances for them so that
        // later lines land in the right place. Leading does not count as visible height.
        if (y < clip.y + int32_t(clip.height) && y + ascent + descent > clip.y) {
            int32_t available = text.width;
            int32_t origin = text.x + GetLineOffset(available, *line);
            // The selection is filled before the label and text so that they end up on top of it;
            // the found frame and composition marks follow the text for the same reason.
            if (selected)
                DrawSelection(context, *line, origin, y, height, drawing.area_x, drawing.area_width,
                              start, end);
            uint32_t list = GetListStyle();
            if (line == lines_ && list != kQVListStyleNone && list != kQVListStyleSkip &&
                field_ != nullptr) {
                char label[kQVListLabelBufferSize];
                uint32_t length = 0;
                static const char16_t kBullets[] = {0x2022, 0x25E6, 0x25AA};
                QVAutoRef<QVStringRef> shown;
                bool made = false;
                // Styles up to kQVListStyleSquare index kBullets by list - 1, so they must be
                // numbered from 1 in the array's order. Other styles get their label text from
                // FormatListLabel.
                if (list <= kQVListStyleSquare) {
                    made = QVStringCreateWithChars(&kBullets[list - 1], 1, shown.Out());
                } else {
                    length = FormatListLabel(field_->GetParagraphs(), label);
                    made = QVStringCreateWithNativeChars(label, length, shown.Out());
                }
                // Despite its name, this switches the label to foreground 1 instead of leaving it
                // out. It applies when the selection enters from before this paragraph, except in
                // the field's first paragraph.
                bool hide = (state_ & kQVParagraphStateSelectedFromStart) != 0 &&
                            field_->GetParagraphs() != this;
                // Foreground 2 is what DrawSelection fills with. On this look, if it differs
                // visibly from foreground 0, the label stays readable in its normal color and no
                // switch is made.
                if (hide && gQVLookAndFeel == QVLook::kLookWindows &&
                    (field_->GetFlags() & kFieldFlagAutoArm) == 0 &&
                    !SameAt8Bits(FieldColor(field_, 0), FieldColor(field_, 2)))
                    hide = false;
                if (hide) FieldForeground(context, field_, 1);
                if (made)
                    context.DrawText(origin - GetListHangingIndent(), baseline, shown,
                                     field_->GetFont(), false);
                if (hide) FieldForeground(context, field_, 0);
            }
            line->Draw(context, origin, baseline, start, end, drawing.text_style);
            if (drawing.found_start != kQVTextUnset)
                DrawFoundFrame(context, *line, origin, y, height, drawing.found_start,
                               drawing.found_end);
            if (drawing.composition_start != kQVTextUnset)
                DrawComposition(context, *line, origin, y, height, drawing);
        }
        y += int32_t(std::ceil(ascent + descent + leading));
        // The lines form a ring, so the last one is recognised by its Next being lines_.
        if (line->Next() == lines_) break;
    }
    context.Restore();

    bool hgrid = GetEffectiveHGrid();
    bool grid = GetEffectiveVGrid();
    // Equal boxes leave no border to paint, so without grid lines this whole step can be skipped.
    bool same = border.x == padded.x && border.y == padded.y && border.width == padded.width &&
                border.height == padded.height;
    if (!same || hgrid || grid) {
        if (HasAttribute(kQVParagraphAttrBorderColor))
            context.SetForeground(Widened(attributes_->border_color));
        else
            FieldForeground(context, field_, 3);
        bool field_hgrid = field_ != nullptr && (field_->GetFlags() & kQVFieldFlagHGrid) != 0;
        // False when the horizontal grid comes from the field alone and there is no border width.
        // The paragraph then gets a single one-pixel line below it, across the field's width, in
        // place of top and bottom bands.
        bool top_band =
            !(field_hgrid && !HasAttribute(kQVParagraphAttrHGrid) && GetBorderWidth() == 0);
        int32_t border_bottom = border.y + int32_t(border.height);
        int32_t padded_bottom = padded.y + int32_t(padded.height);
        if (top_band) {
            int32_t left = border.x, right = border.x + int32_t(border.width);
            if (hgrid && JoinsBorderAbove()) {
                // The band shared with the paragraph above spans both.
                QVRectangle above, above_text;
                // Just x and width of the result are used, so a height of 0 will do. If the
                // paragraph above spans 10 to 110 and this one 20 to 200, the band runs from 10 to
                // 200.
                Prev()->ComputeBoxes(drawing.x, drawing.y, std::max(drawing.layout_width, own),
                                     Prev()->GetWidth(), 0, above, above_text);
                left = std::min(left, int32_t(above.x));
                right = std::max(right, above.x + int32_t(above.width));
            }
            // A horizontal grid needs at least a one-pixel line, even where the border has no
            // thickness.
            int32_t band = std::max(padded.y - border.y, hgrid ? 1 : 0);
            context.FillRect(Box(left, border.y, right - left, band));
        }
        context.FillRect(Box(border.x, padded.y, padded.x - border.x, padded.height));
        context.FillRect(Box(padded.x + int32_t(padded.width), padded.y,
                             border.x + int32_t(border.width) - padded.x - int32_t(padded.width),
                             padded.height));
        if (top_band) {
            int32_t band = border_bottom - padded_bottom;
            // When the border joins the paragraph below, the minimum line is not forced here,
            // since that paragraph's top band covers the shared edge.
            if (hgrid && !JoinsBorderBelow()) band = std::max(band, 1);
            context.FillRect(Box(border.x, padded_bottom, border.width, band));
        } else {
            int32_t field_width = field_ != nullptr ? field_->GetRect().width : border.width;
            context.FillRect(Box(drawing.area_x, padded_bottom, field_width, 1));
        }
    }

    if (grid) {
        uint16_t count = 0;
        bool grid_stops = false;
        const uint16_t* stops = GetEffectiveTabStops(count, grid_stops);
        int32_t available = text.width;
        int32_t offset = GetLineOffset(available, *lines_);
        // The -1 puts each grid line on the pixel just left of its tab stop.
        int32_t base = padded.x + offset - 1;
        int32_t field_right = field_ != nullptr ? field_->GetRect().width + drawing.area_x
                                                : padded.x + int32_t(padded.width);
        if (count > 0) {
            // A repeated last stop ends the grid. Stops 100, 250, 250 give lines at 100 and 250
            // and no more, while 100, 250 carries on at 400, 550 and so on up to the field's right
            // edge. A single stop of 100 repeats every 100.
            bool ends = count >= 2 && stops[count - 1] == stops[count - 2];
            int32_t interval =
                count == 1 ? stops[0] : int32_t(stops[count - 1]) - int32_t(stops[count - 2]);
            for (uint16_t i = 0; i < count; ++i)
                if (i == 0 || stops[i] != stops[i - 1])
                    context.FillRect(Box(base + stops[i], padded.y, 1, padded.height));
            // The interval must be positive, or the loop would never reach field_right.
            if (!ends && interval > 0)
                for (int32_t at = stops[count - 1] + interval; base + at < field_right;
                     at += interval)
                    context.FillRect(Box(base + at, padded.y, 1, padded.height));
        }
    }
    FieldForeground(context, field_, 0);
}

void QVParagraph::DrawSelection(QVContext& context, QVLine& line, int32_t x, int32_t top,
                                int32_t height, int32_t area_x, int32_t area_width, int32_t start,
                                int32_t end) {
    int32_t line_start = 0, line_end = 0;
    LineRangeOf(line, line_start, line_end);
    bool first = &line == lines_;
    bool last = line.Next() == lines_;
    int32_t length = GetLength();
    // The first two tests let through lines that overlap no selected text, such as the single line
    // of an empty paragraph, whose margins may still need filling.
    if (!(first && start == 0) && !(last && end == length) &&
        !(start < line_end && end > line_start))
        return;
    bool listing = field_ != nullptr && (field_->GetFlags() & kQVFieldFlagListBehavior) != 0;
    QVParagraph* field_first = field_ != nullptr ? field_->GetParagraphs() : this;
    // Whether the selection is taken to come from before the paragraph, so that its left margin
    // and top inset are filled. The first line of the field's first paragraph is left out unless
    // the field has list behavior; to_right mirrors this at the field's end.
    bool from_left = start == 0 && (listing || field_first != this || !first);
    bool to_right = end == length && (listing || field_first->Prev() != this || !last);
    if (field_ != nullptr) field_->SetForeground(context, 2, false, false, false);

    int32_t padding = int32_t(GetPadding());
    // The first and last lines stretch over the padding, so the fill covers the padded box and not
    // just the text.
    int32_t fill_top = top - (first ? padding : 0);
    int32_t fill_bottom = top + height + (last ? padding : 0);
    if (GetTopBorderWidth() == 0 && GetEffectiveHGrid()) fill_top += 1;
    if (first && from_left) {
        // The part of the top inset beyond the padding is filled across the whole area. An inset
        // of 12 with padding 4 gives a band 8 high directly above the line's fill.
        int32_t band = GetTopInset() - padding;
        if (band > 0) context.FillRect(Box(area_x, fill_top - band, area_width, band));
    }
    // These extreme values mean that no block has been covered yet; the margin fills below test
    // for them.
    int32_t covered_left = 2147483647, covered_right = -2147483647;
    for (QVSegment* segment = line.GetFirstSegment();; segment = segment->Next()) {
        float content_left = segment->GetContentLeft();
        for (QVBlock* block = segment->GetFirstBlock();; block = block->Next()) {
            int32_t from = std::max(block->GetIndex(), start);
            int32_t to = std::min(block->GetEnd(), end);
            // An empty block lying inside the selection still counts. Its own extent has no width,
            // but the edge rules below can widen it to the whole segment, so an empty segment
            // shows as selected.
            if (from < to || (block->GetSize() == 0 && start <= from && from < end)) {
                float a = block->GetXOfIndex(from) + content_left;
                float b = block->GetXOfIndex(to) + content_left;
                // The x position can fall as the index rises, as in right-to-left text, hence min
                // and max. The right edge is rounded up so a partly covered pixel is filled.
                int32_t left = x + int32_t(std::min(a, b)) - segment->GetPadding();
                int32_t right = x + int32_t(std::ceil(std::max(a, b))) - segment->GetPadding();
                // A selection that runs into or past a segment fills to its edges.
                if (block == segment->GetFirstBlock() && start < block->GetIndex())
                    left = x + segment->GetLeft();
                if (block == segment->GetLastBlock() && end > block->GetEnd())
                    right = x + segment->GetRight();
                context.FillRect(Box(left, fill_top, right - left, fill_bottom - fill_top));
                covered_left = std::min(covered_left, left);
                covered_right = std::max(covered_right, right);
            }
            // The check comes before stepping on, so the walk includes the last block and does not
            // run past it; the segment loop does the same.
            if (block == segment->GetLastBlock()) break;
        }
        if (segment == line.GetLastSegment()) break;
    }
    // The selection began before this line, so the space from the area's left edge to the content
    // is filled too. It stops at the leftmost covered block if that lies further left than the
    // first visual block.
    if (start < line_start || from_left) {
        int32_t first_left = x + int32_t(line.GetFirstSegment()->GetContentLeft() +
                                         line.GetFirstSegment()->GetVisualFirst()->GetX());
        if (covered_left != 2147483647) first_left = std::min(first_left, covered_left);
        context.FillRect(Box(area_x, fill_top, first_left - area_x, fill_bottom - fill_top));
    }
    if (end > line_end || to_right) {
        int32_t content_right = x + int32_t(std::ceil(line.GetLastSegment()->GetContentRight()));
        if (covered_right != -2147483647) content_right = std::max(content_right, covered_right);
        context.FillRect(Box(content_right, fill_top, area_x + area_width - content_right,
                             fill_bottom - fill_top));
        if (last && to_right) {
            int32_t band = GetBottomInset() - padding;
            if (band > 0) context.FillRect(Box(area_x, fill_bottom, area_width, band));
        }
    }
    // The line's text is drawn next and must not inherit the selection color.
    FieldForeground(context, field_, 0);
}

void QVParagraph::DrawFoundFrame(QVContext& context, QVLine& line, int32_t x, int32_t top,
                                 int32_t height, int32_t start, int32_t end) {
    int32_t line_start = 0, line_end = 0;
    LineRangeOf(line, line_start, line_end);
    if (end <= line_start || start >= line_end) return;
    FieldForeground(context, field_, 0);
    // A match that starts on an earlier line runs from the line's origin, and one that goes on to
    // a later line runs to the line's full width.
    int32_t left = start < line_start ? x : x + int32_t(line.GetXOfIndex(start, false));
    int32_t right =
        end > line_end ? x + line.GetWidth() : x + int32_t(line.GetXOfIndex(end, false));
    bool starts = start >= line_start, ends = end <= line_end;
    if (starts && ends) {
        context.DrawRect(Box(left, top, right - left, height), true);
        return;
    }
    context.FillRect(Box(left, top, right - left, 1));
    context.FillRect(Box(left, top + height - 1, right - left, 1));
    if (starts) context.FillRect(Box(left, top, 1, height));
    if (ends) context.FillRect(Box(right - 1, top, 1, height));
}

void QVParagraph::DrawComposition(QVContext& context, QVLine& line, int32_t x, int32_t top,
                                  int32_t height, const QVParagraphDrawing& drawing) {
    int32_t line_start = 0, line_end = 0;
    LineRangeOf(line, line_start, line_end);
    int32_t start = drawing.composition_start, end = drawing.composition_end;
    if (end <= line_start || start >= line_end) return;
    // Clamping to the line lets a composition or clause that wraps be underlined piece by piece,
    // one line at a time.
    auto x_of = [&](int32_t offset) {
        offset = std::clamp(offset, line_start, line_end);
        return x + int32_t(line.GetXOfIndex(offset, false));
    };
    int32_t y = top + height - 1;
    context.SetForeground(QVContext::GetGrayColor());
    context.SetLineAttributes(1, 0, 0, 0);
    QVPoint under[2] = {{int16_t(x_of(start)), int16_t(y)}, {int16_t(x_of(end)), int16_t(y)}};
    context.DrawLines(under, 2, false);
    if (drawing.clause_start != kQVTextUnset && drawing.clause_end != kQVTextUnset &&
        drawing.clause_start < drawing.clause_end) {
        // Clause offsets count from the start of the composition: with a composition at 10, a
        // clause of 2 to 5 covers 12 to 15. Its thicker black line is drawn over the gray one, so
        // it must come second.
        int32_t from = start + drawing.clause_start, to = start + drawing.clause_end;
        if (to > line_start && from < line_end) {
            context.SetForeground(QVContext::GetBlackColor());
            context.SetLineAttributes(2, 0, 0, 0);
            QVPoint clause[2] = {{int16_t(x_of(from)), int16_t(y)},
                                 {int16_t(x_of(to)), int16_t(y)}};
            context.DrawLines(clause, 2, false);
        }
    }
    // Puts the line width back to 0 so that later drawing does not pick up the underline's
    // thickness.
    context.SetLineAttributes(0, 0, 0, 0);
    FieldForeground(context, field_, 0);
}
