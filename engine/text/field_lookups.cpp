// What lies at a point of a field's text (the click and mouse chunks), and the found range.
#include <algorithm>

#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/text_style.h"
#include "engine/platform/display.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

bool IsList(const QVField& field) {
    return (field.GetFlags() & kQVFieldFlagListBehavior) != 0;
}

// Nothing at the point, or nothing found, is not a failure here: the caller gets an empty string
// and true. The constant is retained because r_text carries a reference of its own.
bool Empty(QVStringRef& r_text) {
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

}  // namespace

// Turns a point into a half-open range of field offsets by finding the paragraph at its height and
// then asking that paragraph. It needs an open field with paragraphs. After a false answer the two
// results may be 0 or an empty range elsewhere, so callers that want a position must put in their
// own.
bool QVField::LocateAtPoint(QVPoint point, bool whole_line, bool word, bool on_text,
                            bool include_break, int32_t& r_start, int32_t& r_end) {
    r_start = r_end = 0;
    if (open_count_ == 0 || paragraphs_ == nullptr) return false;
    // A lookup only reads the layout: the click it may be answering for stays this field's.
    const bool clicked = gQVClickField != nullptr && gQVClickField->Get() == this;
    ComputeExtents(false);
    if (clicked) QVObjectHandleAssignObject(gQVClickField, this);
    // With an origin of 100, a top margin of 6 and a scroll of 40 the text begins at 66. A point
    // at 150 is then 84 into the text, and 24 into its paragraph if 60 lies above that.
    const int32_t text_top = GetTextOriginY() + top_margin_ - vscroll_;
    int32_t index = 0, above = 0;
    // Below every paragraph the walk stops at the last.
    QVParagraph* paragraph = FindParagraphAtHeight(point.y - text_top, index, above);
    if (paragraph == nullptr) return false;
    const int32_t x = point.x - GetTextOriginX();
    const int32_t y = point.y - text_top - above;
    // With on_text a point below the last paragraph finds nothing. Without it the last paragraph
    // answers, which lets a press or drag below the text still reach its end.
    if (on_text && y >= paragraph->GetHeight(line_height_)) return false;
    const int32_t base = OffsetOf(TextPosition{index, 0});
    const bool list = IsList(*this);
    // In a list a word lookup answers the whole line.
    if (whole_line || (word && list)) {
        const bool last = paragraph->Next() == paragraphs_;
        r_start = base;
        // The paragraphs form a ring, so the last is the one whose next is the head; it has no
        // break to take in. A paragraph of 5 characters at base 10 gives 10 to 15, or 10 to 16
        // with its break. An empty line still answers true.
        r_end = base + paragraph->GetLength() + (include_break && !list && !last ? 1 : 0);
        return true;
    }
    int32_t start = 0, end = 0;
    paragraph->GetClickRange(x, y, line_height_, start, end, word, false);
    r_start = base + start;
    r_end = base + end;
    return r_end > r_start;
}

bool QVField::LocateAtMouse(bool whole_line, bool word, bool use_click, bool on_text,
                            bool include_break, int32_t& r_start, int32_t& r_end) {
    QVPoint point = QVMousePosition();
    // Without a display the click counts as being at 0, 0.
    if (use_click) point = gQVDisplay != nullptr ? gQVDisplay->GetClickPosition() : QVPoint{0, 0};
    return LocateAtPoint(point, whole_line, word, on_text, include_break, r_start, r_end);
}

bool QVField::GetCharTextAt(bool use_click, QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!LocateAtMouse(false, false, use_click, true, false, start, end)) return Empty(r_text);
    return GetTextOfParagraphs(GetParagraphs(), start, end, r_text);
}

bool QVField::GetCharChunkAt(bool use_click, QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!LocateAtMouse(false, false, use_click, true, false, start, end)) return Empty(r_text);
    // Same lookup as for the text, but the answer is a description of the range instead of its
    // characters.
    return DescribeCharRange(start, end, r_text, false);
}

bool QVField::GetWordTextAt(bool use_click, QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!LocateAtMouse(false, true, use_click, true, true, start, end)) return Empty(r_text);
    return GetTextOfParagraphs(GetParagraphs(), start, end, r_text);
}

bool QVField::GetWordChunkAt(bool use_click, QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!LocateAtMouse(false, true, use_click, true, true, start, end)) return Empty(r_text);
    return DescribeCharRange(start, end, r_text, false);
}

bool QVField::GetLineChunkAt(bool use_click, QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!LocateAtMouse(true, false, use_click, true, true, start, end)) return Empty(r_text);
    return DescribeLineRange(start, end, r_text);
}

// Works from the click position, not the present mouse position. The character there leads to its
// run, and if that run has the link style the search widens to the first and last run of the link.
// The runs stay null on false.
bool QVField::FindLinkAt(QVRectangle& r_rect, QVBlock*& r_first, QVBlock*& r_last) {
    r_rect = QVRectangle{};
    r_first = r_last = nullptr;
    int32_t start = 0, end = 0;
    if (!LocateAtMouse(false, false, true, true, false, start, end)) return false;
    const TextPosition at = PositionOf(start);
    QVParagraph* paragraph = ParagraphAt(at.paragraph);
    if (paragraph == nullptr) return false;
    QVBlock* block = paragraph->GetBlockForIndex(at.offset, false, false);
    uint16_t style = 0;
    if (block == nullptr || !block->GetTextStyle(style) || (style & kQVTextStyleLink) == 0)
        return false;
    int32_t link_start = 0, link_end = 0;
    r_first = paragraph->FindLinkStart(block, link_start);
    r_last = paragraph->FindLinkEnd(block, link_end);
    int32_t x = 0, top = 0;
    paragraph->GetIndexPosition(link_start, line_height_, x, top);
    int32_t from = link_start, to = link_end;
    int32_t left = x, right = x;
    paragraph->GetRangeExtent(from, to, left, right);
    r_rect.x = int16_t(GetTextOriginX() + left);
    r_rect.y = int16_t(GetTextOriginY() + GetParagraphTop(at.paragraph) + top);
    r_rect.width = uint16_t(std::max(0, right - left));
    // The height is that of the line on which the link starts.
    r_rect.height = uint16_t(std::max(0, paragraph->GetLineHeightAt(link_start, line_height_)));
    return true;
}

// A found length of 0 means there is no found range.
bool QVField::GetFoundRange(bool whole_line, bool include_break, int32_t& r_start, int32_t& r_end) {
    r_start = r_end = 0;
    if (found_length_ == 0) return false;
    if (!whole_line) {
        r_start = found_offset_;
        r_end = found_offset_ + found_length_;
        return true;
    }
    const TextPosition at = PositionOf(found_offset_);
    QVParagraph* paragraph = ParagraphAt(at.paragraph);
    if (paragraph == nullptr) return false;
    const bool last = paragraph->Next() == GetParagraphs();
    // Stepping back by the offset within the paragraph gives the paragraph's start. Text found at
    // 12, 3 characters into a paragraph of 7, gives 9 to 16, or 17 with the break. Only the
    // paragraph in which the found text starts counts.
    r_start = found_offset_ - at.offset;
    r_end = r_start + paragraph->GetLength() + (include_break && !last ? 1 : 0);
    return true;
}

bool QVField::GetFoundText(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!GetFoundRange(false, false, start, end)) return Empty(r_text);
    return GetTextOfParagraphs(GetParagraphs(), start, end, r_text);
}

bool QVField::GetFoundChunk(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!GetFoundRange(false, false, start, end)) return Empty(r_text);
    return DescribeCharRange(start, end, r_text, false);
}

bool QVField::GetFoundLine(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!GetFoundRange(false, false, start, end)) return Empty(r_text);
    // The found characters are passed on as they are; they are not widened to the whole line
    // first.
    return DescribeLineRange(start, end, r_text);
}

bool QVField::GetFoundLoc(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!GetFoundRange(false, false, start, end)) return Empty(r_text);
    // A location needs only the start, so the end is dropped.
    return DescribeLocation(start, r_text);
}
