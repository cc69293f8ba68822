// Drawing a run of a laid-out line: its colours (links, selection, its own), its decorations and
// its box.
#include <algorithm>
#include <cmath>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/objects/redraw.h"
#include "engine/objects/text_style.h"
#include "engine/stacks/stack.h"
#include "engine/text/block.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "engine/text/segment.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"

namespace {

using QVLook::kLookWindows;
// Bit of the field's flags word that Draw tests when it picks the colour of selected text; a field
// with it set keeps its selected-text colour even where highlight and foreground match.
constexpr uint32_t kFieldFlagAutoArm = 0x80000000;
// Colour indexes passed to FieldColor; the look in force decides which of the two is asked for.
enum : uint32_t {
    kColorSelectedTextWindows = 10,
    kColorSelectedText = 11,
};

// Falls back to black when there is no field or the lookup fails, so callers need no check of
// their own. The pattern and its origin are required outputs and are dropped.
QVColor FieldColor(const QVField* field, uint32_t index) {
    QVColor color{0, 0, 0};
    QVPatternRef pattern = nullptr;
    int32_t x = 0, y = 0;
    if (field == nullptr ||
        !field->GetColorOrPattern(index, false, color, pattern, x, y, field, false))
        return QVColor{0, 0, 0};
    return color;
}

// Compares the high byte of each channel only, so 0x12FF and 0x1200 count as equal: differences
// that vanish at 8 bits per channel are ignored.
bool SameAt8Bits(const QVColor& a, const QVColor& b) {
    return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
           (a.blue >> 8) == (b.blue >> 8);
}

void SetFieldForeground(QVContext& context, const QVField* field) {
    if (field != nullptr)
        field->SetForeground(context, QVLook::kFore, false, false, false);
    else
        context.SetForeground(QVContext::GetBlackColor());
}

}  // namespace

// The offset counts from the start of the paragraph, not of the run, and x is the left edge of the
// piece in either direction. The caller sets the foreground first: text, underline and strikeout
// all take it. The segment edges matter only in a grid, where they bound the cell.
void QVBlock::DrawText(QVContext& context, int32_t x, int32_t segment_left, int32_t segment_right,
                       int32_t baseline, int32_t offset, int32_t length, uint32_t decorations) {
    if (paragraph_ == nullptr || length <= 0) return;
    QVStringRef text = paragraph_->GetText();
    auto unit = [&](int32_t at) { return QVStringGetCharAtIndex(text, uint32_t(at)); };
    float ascent = QVFontGetAscent(font_);
    // Line thickness grows with the font and is rounded up: an ascent of 12 gives 1, an ascent of
    // 20 gives 2.
    int32_t thickness = int32_t(std::ceil(ascent / 16));
    bool grid = paragraph_->GetEffectiveVGrid();
    // A vertical tab or U+2028 that ends the piece is not drawn, so a piece of 3 units ending in
    // one is drawn as 2. The length may reach 0 here, hence the checks before later look-ups.
    if (!grid && (unit(offset + length - 1) == 11 || unit(offset + length - 1) == 0x2028)) --length;
    int32_t width = int32_t(std::ceil(MeasureRange(offset, length)));
    if (length > 0 && unit(offset + length - 1) == '\t') --length;
    // Text in a grid is clipped to its cell. With segment edges 100 and 300, padding 4 and a run
    // at 20, the clip starts at 119 and is 172 wide. The floor of 0 matters because a negative
    // width would turn into a huge one in the unsigned 16-bit field.
    if (grid) {
        context.Save();
        int32_t cell_right = segment_right;
        int32_t padding = segment_ != nullptr ? segment_->GetPadding() : 0;
        int32_t clip_left = int32_t(x_) + segment_left - 1;
        int32_t clip_width = std::max(0, cell_right - 2 * padding - segment_left - int32_t(x_));
        context.ClipToRect(QVRectangle{int16_t(clip_left), int16_t(baseline - ascent - 1),
                                       uint16_t(clip_width),
                                       uint16_t(std::ceil(ascent + GetDescent()) + 2)});
    }
    QVColor background;
    // The fill borrows the foreground, so the text colour is saved and put back before the text is
    // drawn over it.
    if (GetBackgroundColor(background) && !grid) {
        QVColor foreground = context.GetForeground();
        context.SetForeground(background);
        context.FillRect(QVRectangle{int16_t(x), int16_t(baseline - std::ceil(ascent)),
                                     uint16_t(width), uint16_t(std::ceil(ascent + GetDescent()))});
        context.SetForeground(foreground);
    }
    if (length > 0) {
        // Holds the copied substring for the length of this block. If the copy fails, the text is
        // skipped but the decorations are still drawn.
        QVAutoRef<QVStringRef> piece;
        if (QVStringCopySubstring(text, QVRange{uint32_t(offset), uint32_t(length)}, piece.Out()))
            context.DrawText(x, baseline, piece, font_, IsRightToLeft());
    }
    if ((decorations & kQVTextStyleUnderline) != 0)
        context.FillRect(QVRectangle{int16_t(x), int16_t(baseline + thickness), uint16_t(width),
                                     uint16_t(thickness)});
    // The bar is centred on half the x-height: with an x-height of 8 and a thickness of 2 it
    // starts 5 above the baseline and ends 3 above it.
    if ((decorations & kQVTextStyleStrikeout) != 0) {
        float x_height = QVFontGetXHeight(font_);
        context.FillRect(QVRectangle{int16_t(x),
                                     int16_t(baseline - int32_t(x_height / 2) - thickness / 2),
                                     uint16_t(width), uint16_t(thickness)});
    }
    // Grid boxes are drawn here, per piece and still inside the cell's clip; Draw boxes the run
    // itself only outside a grid.
    if (grid) {
        QVField* field = paragraph_->GetParent();
        int32_t top = baseline - int32_t(std::ceil(GetAscent()));
        int32_t height = int32_t(std::ceil(GetAscent() + GetDescent()));
        if ((decorations & kQVTextStyleBox) != 0 && field != nullptr) {
            field->SetForeground(context, QVLook::kBorder, false, false, false);
            context.DrawRect(
                QVRectangle{int16_t(x - 1), int16_t(top), uint16_t(width + 3), uint16_t(height)},
                true);
        }
        if ((decorations & kQVTextStyleThreeDBox) != 0 && field != nullptr)
            field->Draw3DBorder(
                context,
                QVRectangle{int16_t(x - 1), int16_t(top), uint16_t(width + 2), uint16_t(height)}, 1,
                1);
        context.Restore();
    }
}

// Sets up the colours, draws the text in up to three pieces around the selection, then the box,
// and last registers the link area. The selection bounds are paragraph offsets, like the run's own
// range.
void QVBlock::Draw(QVContext& context, int32_t x, int32_t segment_left, int32_t segment_right,
                   int32_t baseline, int32_t selection_start, int32_t selection_end,
                   uint16_t paragraph_style, uint32_t box_edges) {
    QV_ASSERT(paragraph_ != nullptr);
    // Stays 0 when the run has no shift of its own. A positive shift moves the text down, since y
    // grows downwards.
    int16_t shift = 0;
    GetTextShift(shift);
    baseline += shift;
    // Only the position is recorded for a resolved image; text, box and link area are all skipped.
    // An image run whose source resolved to nothing goes on as text.
    if (IsImage() && GetResolvedImage() != nullptr) {
        // The field draws the image where the run last stood.
        attributes_->image_x = int16_t(x);
        attributes_->image_y = int16_t(baseline);
        return;
    }
    QVField* field = paragraph_->GetParent();
    uint16_t style = paragraph_style;
    // Overwrites the paragraph's style only when the run has one of its own.
    GetTextStyle(style);

    bool underline_links = gQVUnderlineLinks;
    bool has_color = false;
    QVColor color{0, 0, 0};
    if ((style & kQVTextStyleLink) != 0) {
        auto* stack = field == nullptr ? nullptr : static_cast<QVStack*>(QVRedrawStackOf(field));
        // A stack with link colours replaces the global three and the underline setting together.
        // Hilite wins over visited, and visited over the plain link colour.
        const QVStackLinkColors* own = stack != nullptr ? stack->GetLinkColors() : nullptr;
        const QVColor& link = own != nullptr ? own->colors[0] : gQVLinkColor;
        const QVColor& hilite = own != nullptr ? own->colors[1] : gQVLinkHiliteColor;
        const QVColor& visited = own != nullptr ? own->colors[2] : gQVLinkVisitedColor;
        if (own != nullptr) underline_links = own->underline;
        color = HasFlag(kQVBlockFlagLinkHilite) ? hilite : IsVisited() ? visited : link;
        has_color = true;
    }
    QVColor own_color;
    bool own_text_color = GetTextColor(own_color);
    // Comes after the link colours so that the run's own colour overrides them.
    if (own_text_color) {
        color = own_color;
        has_color = true;
    }
    auto set_text_color = [&]() {
        if (has_color)
            context.SetForeground(color);
        else
            SetFieldForeground(context, field);
    };
    set_text_color();

    uint32_t decorations = style & (kQVTextStyleUnderline | kQVTextStyleStrikeout |
                                    kQVTextStyleBox | kQVTextStyleThreeDBox);
    if ((style & kQVTextStyleLink) != 0 && underline_links) decorations |= kQVTextStyleUnderline;

    int32_t end = GetEnd();
    float width = GetWidth(false);
    bool rtl = IsRightToLeft();
    // The x of a piece of the run: a right-to-left run's head lies at its right.
    auto piece_x = [&](int32_t from, int32_t to) {
        // In a right-to-left run, the text up to the end of the piece lies to its right. With a
        // width of 100 and 30 measured up to that end, the piece starts at x + 70.
        if (rtl) return x + int32_t(width - MeasureRange(index_, to - index_));
        return x + int32_t(MeasureRange(index_, from - index_));
    };
    // An empty selection, or one that merely touches an end of the run, takes the plain path. For
    // a run 10 to 20 and a selection 15 to 30, 10 to 15 is drawn normally and 15 to 20 as
    // selected.
    if (selection_start < end && selection_end > index_ && selection_start != selection_end) {
        int32_t from = std::max(selection_start, index_);
        int32_t to = std::min(selection_end, end);
        if (from > index_)
            DrawText(context, piece_x(index_, from), segment_left, segment_right, baseline, index_,
                     from - index_, decorations);
        if (to < end)
            DrawText(context, piece_x(to, end), segment_left, segment_right, baseline, to, end - to,
                     decorations);
        uint32_t look = gQVLookAndFeel;
        uint32_t selected_index =
            look == kLookWindows ? kColorSelectedTextWindows : kColorSelectedText;
        QVColor selected = FieldColor(field, selected_index);
        // The run's own colour holds even when selected; a link colour does not. In the Windows
        // look, where highlight and foreground coincide, the background colour keeps the text
        // readable.
        if (own_text_color) {
            selected = own_color;
        } else if (look == kLookWindows && field != nullptr &&
                   (field->GetFlags() & kFieldFlagAutoArm) == 0 &&
                   SameAt8Bits(FieldColor(field, QVLook::kHilite),
                               FieldColor(field, QVLook::kFore))) {
            selected = FieldColor(field, QVLook::kBack);
        }
        context.SetForeground(selected);
        DrawText(context, piece_x(from, to), segment_left, segment_right, baseline, from, to - from,
                 decorations);
        // A box drawn without a field takes the current foreground, so the selected colour must
        // not linger.
        set_text_color();
    } else {
        DrawText(context, x, segment_left, segment_right, baseline, index_, size_, decorations);
    }

    if (!paragraph_->GetEffectiveVGrid() &&
        (decorations & (kQVTextStyleBox | kQVTextStyleThreeDBox)) != 0) {
        int32_t top = baseline - int32_t(std::ceil(GetAscent()));
        int32_t height = int32_t(std::ceil(GetAscent() + GetDescent()));
        QVRectangle box{int16_t(x - 1), int16_t(top), uint16_t(int32_t(width) + 2),
                        uint16_t(height)};
        // Neighbours with the same box share one: only the outer edges show.
        QVRectangle clip = box;
        // The full rectangle is still drawn and the clip hides the shared edges. A box at 99 of
        // width 52 with neither edge bit set is clipped to 100 and width 50.
        if ((box_edges & 1) == 0) {
            clip.x += 1;
            clip.width -= 1;
        }
        if ((box_edges & 2) == 0) clip.width -= 1;
        context.Save();
        context.ClipToRect(clip);
        if ((decorations & kQVTextStyleBox) != 0) {
            if (field != nullptr)
                field->SetForeground(context, QVLook::kBorder, false, false, false);
            context.SetLineAttributes(1, 0, 0, 0);
            context.DrawRect(box, true);
        } else if (field != nullptr) {
            field->Draw3DBorder(context, box, 1, 1);
        }
        context.Restore();
    }

    // Leaves the field's foreground in the context, so the run's colours do not carry over into
    // later drawing.
    SetFieldForeground(context, field);
    QVStringRef link_text = GetLinkText();
    if ((style & kQVTextStyleLink) != 0 && link_text != nullptr)
        context.AddLink(link_text, QVRectangle{int16_t(x - 1),
                                               int16_t(baseline - int32_t(std::ceil(GetAscent()))),
                                               uint16_t(int32_t(width) + 3),
                                               uint16_t(std::ceil(GetAscent() + GetDescent()))});
}
