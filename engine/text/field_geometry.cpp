// Where a field's text lies: the content rectangle inside the border, the shadow and the bars,
// the width the paragraphs lay out to, the text origin, the tab stops, the extents of the
// laid-out text, and the pattern origin and hilite frame that follow the text.
#include <algorithm>
#include <vector>

#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/images/pattern.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"

namespace {

constexpr uint32_t kFlagShowLines = 0x80000;
constexpr uint32_t kFlagThreeDHilite = 0x40000000;

// What a paragraph's layout tells the field's extents.
struct ParagraphExtents {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A size that only a broken rectangle gives counts as none.
int32_t SizeOrNothing(int32_t size) {
    return size <= 0 || size > 65534 ? 0 : size;
}

}  // namespace

QVRectangle QVField::GetContentRect() const {
    QVRectangle r = QVRectInset(rect_, border_width_);
    int32_t shadow = shadow_offset_;
    if ((flags_ & kQVObjectFlagShadow) != 0 && shadow < r.width && shadow < r.height)
        r = QVRectSet(r.x, r.y, r.width - shadow, r.height - shadow);
    if ((flags_ & kQVFieldFlagHScrollbar) != 0 && scroll_bars_.h != nullptr &&
        scrollbar_width_ < r.height)
        r.height = uint16_t(r.height + 1 - scroll_bars_.h->GetRect().height);
    if ((flags_ & kQVFieldFlagVScrollbar) != 0 && scroll_bars_.v != nullptr &&
        scrollbar_width_ < r.width)
        r.width = uint16_t(r.width + 1 - scroll_bars_.v->GetRect().width);
    return r;
}

int32_t QVField::GetContentWidth() const {
    int32_t width = rect_.width;
    if (border_width_ != 0) width += 4 - 2 * int32_t(border_width_);
    if ((flags_ & kQVObjectFlagShadow) != 0) width -= shadow_offset_;
    if ((flags_ & kQVFieldFlagVScrollbar) != 0)
        width -= scroll_bars_.v != nullptr ? scroll_bars_.v->GetRect().width : scrollbar_width_;
    return SizeOrNothing(width);
}

int32_t QVField::GetContentHeight() const {
    int32_t height = int32_t(rect_.height) - 2 * int32_t(border_width_);
    if ((flags_ & kQVObjectFlagShadow) != 0) height -= shadow_offset_;
    if ((flags_ & kQVFieldFlagHScrollbar) != 0)
        height -= scroll_bars_.h != nullptr ? scroll_bars_.h->GetRect().height : scrollbar_width_;
    return SizeOrNothing(height);
}

int32_t QVField::GetLayoutWidth() const {
    int32_t width = GetContentWidth() - left_margin_ - right_margin_;
    return width < 2 ? 1 : width;
}

int32_t QVField::GetTextOriginX() const {
    return rect_.x + left_margin_ + border_width_ - hscroll_ - 2;
}

int32_t QVField::GetTextOriginY() const {
    return rect_.y + border_width_ - 6;
}

const uint16_t* QVField::GetTabStops(uint16_t& r_count, bool& r_grid) const {
    r_grid = (flags_ & kQVFieldFlagVGrid) != 0;
    if (CountTabStops() != 0) {
        r_count = CountTabStops();
        return GetTabStops();
    }
    default_tab_stop_ = 64;
    QVAutoRef<QVStringRef> space;
    if (open_count_ != 0 && QVStringCreateWithNativeChars(" ", 1, space.Out())) {
        // Measured as the text is, with a font of the moment when none is held yet.
        QVField& self = *const_cast<QVField*>(this);
        bool temporary = font_ == nullptr;
        if (!temporary || self.EnsureFont(false)) {
            float width = QVFontMeasureTextFloat(font_, space,
                                                 QVStackDeviceTransform(QVRedrawStackOf(&self)));
            if (temporary) self.ReleaseFont();
            int32_t stop = int32_t(8 * width);
            if (stop > 0) default_tab_stop_ = uint16_t(std::min(stop, 65535));
        }
    }
    r_count = 1;
    return &default_tab_stop_;
}

void QVField::GetTabInterval(int32_t& r_first, int32_t& r_second) const {
    uint16_t count = 0;
    bool grid = false;
    const uint16_t* stops = GetTabStops(count, grid);
    r_first = stops[0];
    r_second = count > 1 ? stops[1] : 2 * r_first;
}

bool QVField::ShowsLines() const {
    return (flags_ & kFlagShowLines) != 0 || (state_ & kQVControlStateResizing) != 0;
}

namespace {

// Lays a paragraph out (forced, or only when it asks) and reads its extents; a layout that
// fails (memory) leaves the paragraph without lines, which measure nothing.
ParagraphExtents LayOutParagraph(QVParagraph& paragraph, bool force, int32_t line_height) {
    bool failed = false;
    (void)paragraph.Layout(force, false, failed);
    ParagraphExtents extents;
    int16_t width = 0, ascent = 0, descent = 0;
    paragraph.GetExtents(width, ascent, descent);
    extents.width = width;
    extents.ascent = ascent;
    extents.descent = descent;
    extents.height = paragraph.GetHeight(line_height);
    return extents;
}

}  // namespace

void QVField::ComputeExtents(bool force) {
    if (open_count_ == 0) return;
    ForgetParagraphTops();
    int32_t h = GetEffectiveTextHeight();
    int32_t line_height = (flags_ & kQVFieldFlagFixedLineHeight) != 0 ? h : 0;
    fixed_ascent_ = max_descent_ = text_width_ = 0;
    int32_t total = 0;
    (void)QVRingListEach(paragraphs_, [&](QVParagraph* paragraph) {
        // A paragraph the text gained since the field opened opens with it.
        if (!paragraph->IsOpen()) {
            paragraph->SetParent(this);
            (void)paragraph->Open(font_);
        }
        ParagraphExtents extents = LayOutParagraph(*paragraph, force, line_height);
        fixed_ascent_ = std::max(fixed_ascent_, extents.ascent);
        max_descent_ = std::max(max_descent_, extents.descent);
        text_width_ = std::max(text_width_, extents.width);
        total += extents.height;
        return true;
    });
    if (given_extent_.set) {
        // The given extent stands for the whole text, its lines measuring nothing else.
        fixed_ascent_ = max_descent_ = 0;
        text_width_ = given_extent_.width;
        total = given_extent_.height;
    }
    line_height_ = line_height;
    if (line_height != 0) fixed_ascent_ = h - max_descent_;
    text_height_ = total;
    UpdateScrollbarRanges(false);
    if (gQVClickField != nullptr && gQVClickField->Get() == this)
        QVObjectHandleClear(gQVClickField);
    if (gQVTextCursor.field == this) UpdateCursor(false, false);
}

void QVField::Paginate(std::vector<int32_t>& r_heights,
                       std::vector<std::pair<int32_t, int32_t>>& r_ranges) {
    r_heights.clear();
    r_ranges.clear();
    if (open_count_ == 0 || paragraphs_ == nullptr) return;
    ComputeExtents(false);
    const int32_t page = GetContentHeight();
    int32_t remaining = page;
    // Characters are counted from 0 here: where the page began and how far it reached.
    int32_t page_start = 0, at = 0;
    auto close_page = [&](int32_t height, int32_t end) {
        r_heights.push_back(height);
        r_ranges.emplace_back(page_start + 1, end);
        page_start = end;
        remaining = page;
    };
    bool single = paragraphs_->Next() == paragraphs_;
    QVParagraph* paragraph = paragraphs_;
    do {
        QVLine* line = nullptr;
        const int32_t paragraph_start = at;
        const bool last = paragraph->Next() == paragraphs_;
        // The line feed after a paragraph is a character of the page; the last has none.
        const int32_t end = paragraph_start + paragraph->GetLength() + (last ? 0 : 1);
        for (;;) {
            int32_t characters = 0;
            bool fitted = paragraph->FitLinesInHeight(line_height_, remaining, line, characters);
            at += characters;
            if (fitted) {
                at = end;
                break;
            }
            if (remaining == page) {
                // Nothing fits even an empty page: it takes the whole paragraph.
                at = end;
                close_page(paragraph->GetHeight(line_height_), end);
                break;
            }
            close_page(page - remaining, at);
        }
        paragraph = paragraph->Next();
    } while (paragraph != paragraphs_);
    if (remaining != page) close_page(single ? page : page - remaining, at);
}

void QVField::ResetTextState() {
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    std::vector<uint32_t> hilited;
    if (list) hilited = GetHilitedLines();
    const bool active =
        gQVActiveField != nullptr && gQVActiveField->Get() == this && paragraphs_ != nullptr;
    int32_t start = 0, end = 0;
    if (active) {
        GetSelectedRange(start, end);
        if (list) (void)ClearListHilites();
        Unselect();
    }
    ForgetParagraphTops();
    hscroll_ = vscroll_ = 0;
    // The selection comes back over the text as it now lies.
    if (list) {
        if (open_count_ != 0) StoreHilites(hilited.data(), uint32_t(hilited.size()));
    } else if (active && start != end) {
        SelectRange(start, end);
    }
}

void QVField::Relayout(bool force, int32_t h_amount, int32_t v_amount) {
    ComputeExtents(force);
    if (force) ResetTextState();
    (void)ScrollHorizontally(h_amount, false);
    (void)ScrollVertically(v_amount, false);
    UpdateScrollbarRanges(true);
}

void QVField::RelayoutIfOpen(bool force, int32_t h_amount, int32_t v_amount) {
    if (open_count_ == 0) return;
    Relayout(force, h_amount, v_amount);
    RedrawAll();
}

void QVField::RelayoutKeepingScroll() {
    RelayoutIfOpen(true, hscroll_, vscroll_);
}

void QVField::SetBackgroundPatternOrigin(QVContext& context, uint32_t index,
                                         int32_t y_offset) const {
    uint32_t image_id = 0;
    if (!GetPatternId(index, image_id)) return;
    QVPatternRef pattern = GetPattern(index);
    if (pattern == nullptr) pattern = context.GetFillPattern();
    uint32_t width = 0, height = 0;
    int32_t x = context.GetFillPatternOriginX() - hscroll_;
    int32_t y = context.GetFillPatternOriginY() - vscroll_ + y_offset;
    // C++ keeps the sign of the dividend, as the tile's offset must.
    if (QVPatternGetSize(pattern, width, height)) {
        if (width != 0) x %= int32_t(width);
        if (height != 0) y %= int32_t(height);
    }
    context.SetFillStyle(context.GetFillStyle(), context.GetFillPattern(), x, y);
}

void QVField::DrawHiliteFrame(QVContext& context, const QVRectangle& rectangle) const {
    if ((flags_ & kFlagThreeDHilite) == 0) return;
    Draw3DBorder(context, rectangle, 0, border_width_);
    if (QVObject* owner = GetOwner(); owner != nullptr)
        owner->SetForeground(context, 0, false, false, false);
}
