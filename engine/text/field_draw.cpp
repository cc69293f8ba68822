// Drawing a field: its layer, frame, interior (background, rules, paragraphs, grid lines, the
// text cursor), shadow, focus border and own bars.
#include <algorithm>

#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/objects/native_theme.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"

namespace {

bool IsEmpty(const QVRectangle& r) {
    return r.width == 0 || r.height == 0;
}

// The part of a range [start, end) of the text (paragraph and offset positions) that lies in
// paragraph index, or unset (2147483647) when none does.
struct Offsets {
    int32_t start = 2147483647;
    int32_t end = 2147483647;
};

// A theme draws the 3-D frame of fields whose border is this wide.
constexpr uint16_t kThemedFrameWidth = 2;
// The theme's kinds of a field's frame: any field's, and a list field's where the theme has it.
constexpr uint32_t kThemeFieldFrame = 17;
constexpr uint32_t kThemeListFrame = 40;

// False when there is no theme or it draws no field frames.
bool DrawThemedFrame(QVField& field, QVContext& context, const QVRectangle& frame, bool list) {
    if (gQVTheme == nullptr || !gQVTheme->IsWidgetSupported(kThemeFieldFrame)) return false;
    QVThemeDrawInfo info = {};
    field.FillThemeInfo(info);
    info.type =
        list && gQVTheme->IsWidgetSupported(kThemeListFrame) ? kThemeListFrame : kThemeFieldFrame;
    return gQVTheme->DrawWidget(context, info, frame);
}

}  // namespace

void QVField::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    // Nothing of the field lies outside its rectangle.
    QVRectangle shown = QVRectIntersect(rect_, dirty);
    if (IsEmpty(shown)) return;
    if (!isolated) {
        if (!sprite) {
            context.SetOpacity(uint8_t(uint32_t(opacity_) * 255 / 100));
            context.SetFunction(ink_);
        }
        const QVBitmapEffects* effects = GetEffects();
        if (effects != nullptr && effects->presence != 0) {
            QVRectangle area = QVRectInset(rect_, -int32_t(GetFocusBorderWidth()));
            if (!context.BeginWithEffects(*effects, area)) return;
            context.ClipToRect(dirty);
        } else {
            context.Begin(false);
        }
    }
    const bool resizing = (state_ & kQVControlStateResizing) != 0;
    if (resizing && (scroll_bars_.h != nullptr || scroll_bars_.v != nullptr)) LayoutScrollbars();
    if (relayout_pending_) {
        // A resize lays everything out at the new width; a selected field that was scrolled
        // comes back to the top.
        if (resizing) {
            ResetTextState();
            ComputeExtents(true);
        } else if ((state_ & kQVObjectStateSelected) != 0 && (hscroll_ != 0 || vscroll_ != 0)) {
            ResetTextState();
            ComputeExtents(false);
        }
        relayout_pending_ = false;
    }
    context.Save();
    context.ClipToRect(dirty);
    if ((flags_ & kQVObjectFlagShowBorder) != 0 && border_width_ != 0) {
        // The frame goes round the content and over the bars, which draw over its inner edge.
        QVRectangle frame = QVRectInset(GetContentRect(), -int32_t(border_width_));
        int32_t grow = scrollbar_width_ - (gQVLookAndFeel == QVLook::kLookMotif ? 0 : 1);
        if ((flags_ & kQVFieldFlagHScrollbar) != 0 && scroll_bars_.h != nullptr &&
            scrollbar_width_ < frame.height)
            frame.height = uint16_t(frame.height + grow);
        if ((flags_ & kQVFieldFlagVScrollbar) != 0 && scroll_bars_.v != nullptr &&
            scrollbar_width_ < frame.width)
            frame.width = uint16_t(frame.width + grow);
        if ((flags_ & kQVObjectFlagThreeD) != 0) {
            if (border_width_ != kThemedFrameWidth ||
                !DrawThemedFrame(*this, context, frame, (flags_ & kQVFieldFlagListBehavior) != 0))
                Draw3DBorder(context, frame, 2, border_width_);
        } else {
            DrawBorder(context, frame, border_width_);
        }
    }
    context.Restore();
    DrawContent(context, dirty);
    if ((flags_ & kQVObjectFlagShadow) != 0) DrawDropShadow(context, rect_, shadow_offset_);
    if ((state_ & kQVObjectStateFocused) != 0 && border_width_ != 0 &&
        (extra_flags_ & kQVObjectExtraHideFocusBorder) == 0 && GetFocusBorderWidth() != 0)
        DrawFocusBorder(context, dirty);
    if (!isolated) context.End();
}

void QVField::DrawContent(QVContext& context, const QVRectangle& dirty) {
    const QVRectangle content = GetContentRect();
    QVRectangle area = (flags_ & kQVObjectFlagShowBorder) != 0 ? content : QVRectInset(content, -2);
    QVRectangle clip = QVRectIntersect(area, dirty);
    if (!IsEmpty(clip)) {
        context.Save();
        context.ClipToRect(clip);
        if ((flags_ & kQVObjectFlagOpaque) != 0) {
            SetForeground(context, 1, false, false, false);
            SetBackgroundPatternOrigin(context, 1, 0);
            context.FillRect(clip);
        }
        int32_t text_width = std::max(0, int32_t(content.width) - left_margin_ - right_margin_);
        QVRectangle text_area =
            QVRectSet(content.x + left_margin_, content.y, text_width, content.height);
        clip = QVRectIntersect(clip, text_area);
        if (!IsEmpty(clip)) {
            DrawRules(context, content, text_area, clip);
            SetForeground(context, 0, false, false, false);
            DrawParagraphs(context, content, clip);
            if (gQVTextCursor.field == this && gQVTextCursor.shown) DrawCursor(context);
        }
        context.Restore();
    }
    for (QVControl* bar : {scroll_bars_.h, scroll_bars_.v}) {
        if (bar == nullptr) continue;
        QVRectangle bar_area = QVRectIntersect(QVRectIntersect(bar->GetRect(), rect_), dirty);
        if (!IsEmpty(bar_area)) bar->DrawClipped(context, bar_area);
    }
}

void QVField::DrawRules(QVContext& context, const QVRectangle& content,
                        const QVRectangle& text_area, const QVRectangle& clip) {
    if ((flags_ & kQVFieldFlagFixedLineHeight) == 0 || !ShowsLines() || line_height_ <= 0) return;
    static const uint8_t kDots[] = {1, 1};
    context.SetForeground(QVContext::GetBlackColor());
    context.SetDashes(0, kDots, 2);
    const int32_t left = text_area.x - hscroll_ - 2;
    const int32_t right = left + std::max(text_width_, int32_t(text_area.width) + 4);
    int32_t y = top_margin_ - vscroll_ + fixed_ascent_ + content.y - 6;
    // The first rule inside the clip, found without walking the ones above it.
    if (y < clip.y) y += (clip.y - y + line_height_ - 1) / line_height_ * line_height_;
    for (const int32_t bottom = clip.y + int32_t(clip.height); y < bottom; y += line_height_) {
        QVPoint rule[2] = {{int16_t(left), int16_t(y)}, {int16_t(right), int16_t(y)}};
        context.DrawLines(rule, 2, false);
    }
    context.SetDashes(0, nullptr, 0);
}

void QVField::DrawParagraphs(QVContext& context, const QVRectangle& content,
                             const QVRectangle& clip) {
    if (paragraphs_ == nullptr || IsEmpty(clip)) return;
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    QVParagraphDrawing drawing;
    drawing.x = GetTextOriginX();
    drawing.fixed_ascent = fixed_ascent_;
    drawing.fixed_descent = max_descent_;
    drawing.layout_width = GetLayoutWidth();
    drawing.area_x = list ? content.x : content.x + left_margin_;
    drawing.area_width = list ? content.width : drawing.layout_width;
    drawing.text_style = GetEffectiveTextStyle();
    drawing.clip = clip;
    // The found range and the composition as positions in the text.
    const bool found = found_length_ > 0;
    const TextPosition found_start = found ? PositionOf(found_offset_) : TextPosition{};
    const TextPosition found_end =
        found ? PositionOf(found_offset_ + found_length_) : TextPosition{};
    const bool composing = IsComposing() && gQVComposition.length > 0;
    const TextPosition composed_start =
        composing ? PositionOf(gQVComposition.start) : TextPosition{};
    const TextPosition composed_end =
        composing ? PositionOf(gQVComposition.start + gQVComposition.length) : TextPosition{};
    auto part_in = [](int32_t index, int32_t length, TextPosition from, TextPosition to) {
        Offsets part;
        if (index < from.paragraph || index > to.paragraph) return part;
        part.start = index == from.paragraph ? from.offset : 0;
        part.end = index == to.paragraph ? to.offset : length;
        return part;
    };

    const int32_t bottom = clip.y + int32_t(clip.height);
    // The first paragraph's top is the top margin less the scroll.
    int32_t text_top = GetTextOriginY() + top_margin_ - vscroll_;
    QVObject* owner = GetOwner();
    if (owner != nullptr && owner->GetType() == kQVObjectKindButton) {
        // A combo box's entry field centres its text.
        int32_t total = text_height_;
        QVLine* lines = paragraphs_->GetLines();
        const bool one_line =
            paragraphs_->Next() == paragraphs_ && lines != nullptr && lines->Next() == lines;
        if (one_line) total -= int32_t(lines->GetLeading());
        if (total < content.height) {
            text_top += (int32_t(content.height) - total) / 2;
            if (one_line) text_top += int32_t(lines->GetAscent() - lines->GetDescent()) / 4;
        }
    }
    // The pass starts at the paragraph that reaches the clip, found from where the last pass
    // started rather than from the first paragraph.
    int32_t index = 0, above = 0;
    QVParagraph* paragraph = FindParagraphAtHeight(clip.y - text_top, index, above);
    int32_t y = text_top + above;
    // Where the last paragraph the pass reached ends, and its height: the grid goes on below.
    int32_t last_end = y;
    int32_t pitch = 0;
    do {
        const int32_t height = paragraph->GetHeight(line_height_);
        if (y + height > clip.y && y < bottom) {
            drawing.y = y;
            drawing.height = height;
            Offsets f =
                found ? part_in(index, paragraph->GetLength(), found_start, found_end) : Offsets{};
            drawing.found_start = f.start;
            drawing.found_end = f.end;
            Offsets c = composing
                            ? part_in(index, paragraph->GetLength(), composed_start, composed_end)
                            : Offsets{};
            drawing.composition_start = c.start;
            drawing.composition_end = c.end;
            DrawParagraphSelected(context, *paragraph, index, drawing);
        }
        last_end = y + height;
        pitch = height;
        y += height;
        index += 1;
        paragraph = paragraph->Next();
    } while (y < bottom && paragraph != paragraphs_);
    DrawGrid(context, content, last_end, pitch != 0 ? pitch : line_height_,
             text_top + text_height_);
}

void QVField::DrawParagraphSelected(QVContext& context, QVParagraph& paragraph, int32_t index,
                                    const QVParagraphDrawing& drawing) {
    // The field keeps its selection and a list its hilited lines: the paragraph draws its part
    // of them, and keeps what it had of its own.
    uint8_t bits = 0;
    int32_t start = kQVTextUnset, end = kQVTextUnset;
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        const std::vector<uint32_t>& hilited = HilitedLines();
        if (std::find(hilited.begin(), hilited.end(), uint32_t(index + 1)) != hilited.end())
            bits = kQVParagraphStateSelectedFromStart | kQVParagraphStateSelectedToEnd;
    } else if (HasSelection() && index >= selection_start_.paragraph &&
               index <= selection_end_.paragraph &&
               // A selection that ends at a paragraph's start takes nothing of it.
               !(index == selection_end_.paragraph && index > selection_start_.paragraph &&
                 selection_end_.offset == 0)) {
        start = index == selection_start_.paragraph ? selection_start_.offset : 0;
        end = index == selection_end_.paragraph ? selection_end_.offset : paragraph.GetLength();
        // Its line break selected too: the paragraph is selected to its end.
        if (index > selection_start_.paragraph) bits |= kQVParagraphStateSelectedFromStart;
        if (index < selection_end_.paragraph) bits |= kQVParagraphStateSelectedToEnd;
    }
    if (bits == 0 && start == end) {
        paragraph.Draw(context, drawing);
        return;
    }
    const int32_t own_start = paragraph.GetSelectionStart();
    const int32_t own_end = paragraph.GetSelectionEnd();
    const uint8_t own_bits = paragraph.GetState() & 3u;
    paragraph.SetSelection(start, end);
    paragraph.SetWholeBits(bits);
    paragraph.Draw(context, drawing);
    paragraph.SetSelection(own_start, own_end);
    paragraph.SetWholeBits(own_bits);
}

void QVField::DrawGrid(QVContext& context, const QVRectangle& content, int32_t last_end,
                       int32_t pitch, int32_t text_end) {
    const int32_t content_bottom = content.y + int32_t(content.height);
    const int32_t content_right = content.x + int32_t(content.width);
    if ((flags_ & kQVFieldFlagHGrid) != 0 && pitch > 0) {
        SetForeground(context, kQVFieldBorderColorIndex, false, false, false);
        SetBackgroundPatternOrigin(context, kQVFieldBorderColorIndex, 0);
        for (int32_t y = last_end + pitch; y < content_bottom; y += pitch)
            context.FillRect(QVRectSet(content.x, y, content.width, 1));
    }
    if ((flags_ & kQVFieldFlagVGrid) != 0 && text_end < content_bottom) {
        SetForeground(context, kQVFieldBorderColorIndex, false, false, false);
        SetBackgroundPatternOrigin(context, kQVFieldBorderColorIndex, 0);
        uint16_t count = 0;
        bool grid = false;
        const uint16_t* stops = GetTabStops(count, grid);
        const int32_t base = rect_.x + left_margin_ + border_width_ - hscroll_ - 3;
        auto line_at = [&](int32_t x) {
            if (x >= content.x && x < content_right)
                context.FillRect(QVRectSet(x, content.y, 1, content.height));
        };
        for (uint16_t i = 0; i < count && base + stops[i] < content_right; ++i)
            line_at(base + stops[i]);
        const bool ends = count >= 2 && stops[count - 1] == stops[count - 2];
        const int32_t interval =
            count == 1 ? stops[0] : int32_t(stops[count - 1]) - int32_t(stops[count - 2]);
        if (!ends && interval > 0)
            for (int32_t x = base + stops[count - 1] + interval; x < content_right; x += interval)
                line_at(x);
    }
    SetForeground(context, 0, false, false, false);
}
