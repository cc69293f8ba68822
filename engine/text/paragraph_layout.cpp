// Laying a paragraph out into lines and the sizes it reports from them.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "engine/text/segment.h"
#include "foundation/assert.h"
#include "foundation/bidi.h"
#include "foundation/value.h"

namespace {

// The width the field gives its text; a paragraph of no field is as wide as a line may be.
int32_t FieldLayoutWidth(const QVField* field) {
    return field == nullptr ? 65535 : field->GetLayoutWidth();
}

// Whether every character lies below U+0590, where the right-to-left letters, the Arabic digits
// and the explicit direction marks begin: at base level 0 such a text resolves to level 0
// throughout (its numbers follow the paragraph's start, rule W7), so nothing needs resolving.
// Native text is Windows-1252, which has none of them.
bool IsPlainLeftToRight(QVStringRef text) {
    // Null and native text count as plain, so the caller skips the resolver for them when the base
    // level is 0.
    if (text == nullptr || QVStringIsNative(text)) return true;
    const uint32_t length = QVStringGetLength(text);
    char16_t units[256];
    for (uint32_t at = 0; at < length;) {
        // The text is read in pieces of at most 256 units, so its length doesn't matter: 600 units
        // take three reads of 256, 256 and 88.
        uint32_t count =
            QVStringGetChars(text, QVRange{at, std::min<uint32_t>(256, length - at)}, units);
        // A read that yields nothing would loop for ever here; answering false sends the text to
        // the full resolver instead.
        if (count == 0) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (units[i] >= 0x0590) return false;
        at += count;
    }
    return true;
}

}  // namespace

void QVParagraph::DeleteLines() {
    // A field's mark of where this paragraph lies goes with its lines.
    QVFieldForgetParagraph(this);
    // The blocks let go of their segments before the segments are deleted, so that no block is
    // left pointing at a freed one. The blocks themselves stay.
    QVRingListEach(blocks_, [](QVBlock* block) {
        block->SetSegment(nullptr);
        return true;
    });
    QVRingListDeleteAll(segments_);
    QVRingListDeleteAll(lines_);
}

uint32_t QVParagraph::CountLines() const {
    uint32_t count = 0;
    QVRingListEach(lines_, [&](QVLine*) {
        ++count;
        return true;
    });
    return count;
}

bool QVParagraph::IsRightToLeft() const {
    // The paragraph's own direction wins, then the field's. Only when both are -1 does the text
    // decide by its first strong character.
    if (direction_ != -1) return direction_ == 1;
    int32_t field_direction = field_ == nullptr ? -1 : field_->GetTextDirection();
    if (field_direction != -1) return field_direction == 1;
    return QVStringFirstStrongIsRightToLeft(text_, 0);
}

// Sets the level of every block and cuts blocks so that each holds a single level. It runs before
// the lines are built, because both layout methods take the blocks as they stand. On false some
// blocks may already be cut or changed.
bool QVParagraph::ResolveLevels() {
    if (blocks_ == nullptr && !ResetBlocks()) return false;
    int32_t direction = direction_ != -1    ? direction_
                        : field_ == nullptr ? -1
                                            : field_->GetTextDirection();
    uint8_t base = QVBidiBaseLevel(text_, direction);
    uint8_t* levels = nullptr;
    uint32_t count = 0;
    // No levels: every offset takes the base level.
    if ((base != 0 || !IsPlainLeftToRight(text_)) &&
        !QVStringResolveBidiLevels(text_, base, levels, count))
        return false;
    // An offset past the last level takes the last one, which covers an empty block at the end of
    // the text.
    auto level_at = [&](int32_t at) {
        if (count == 0) return base;
        return levels[std::min<uint32_t>(uint32_t(at), count - 1)];
    };
    bool ok = true;
    QVBlock* block = blocks_;
    do {
        uint8_t level = level_at(block->GetIndex());
        // Only the first change of level is cut here; the loop then moves on to the rest as the
        // next block. With levels 0 0 1 1 0 over one block, the first pass cuts at 2 and the
        // second at 4.
        for (int32_t at = block->GetIndex() + 1; count != 0 && at < block->GetEnd(); ++at)
            if (level_at(at) != level) {
                if (!block->Split(at)) ok = false;
                break;
            }
        // Leaves the loop rather than the method, so that the levels are still freed below.
        if (!ok) break;
        // A width measured at another level no longer holds, so it is dropped together with the
        // old level.
        if (block->GetLevel() != level) {
            block->SetLevel(level);
            block->ClearWidth();
        }
        block = block->Next();
    } while (block != blocks_);
    QVMemoryDeallocate(levels);
    return ok;
}

// The answer says only whether the number of lines changed, and only if count_lines asked for it.
// False therefore also covers "nothing to do" and failure; r_failed tells a failure apart.
bool QVParagraph::Layout(bool force, bool count_lines, bool& r_failed) {
    r_failed = false;
    if (!needs_layout_ && !force) return false;
    uint32_t before = count_lines ? CountLines() : 0;
    bool ok = ResolveLevels();
    if (ok) ok = GetEffectiveDontWrap() ? LayoutUnwrapped() : LayoutWrapped() >= 0;
    if (!ok) {
        // A failed layout may leave some lines built. They all go, so that readers find either a
        // full set of lines or none, and needs_layout_ isn't cleared.
        DeleteLines();
        r_failed = true;
        return false;
    }
    needs_layout_ = false;
    return count_lines && CountLines() != before;
}

// A positive first indent narrows the first line only. A negative one is already inside the left
// inset, which widens every line, so the other lines give it back. With a field width of 200 and
// no other insets, an indent of 20 gives 180 and then 200; an indent of -20 makes the insets -20
// and gives 220 and then 200.
void QVParagraph::GetLayoutWidths(int32_t& r_other, int32_t& r_first) const {
    int32_t w = FieldLayoutWidth(field_);
    int32_t insets = GetRightInset() + GetLeftInset();
    if (GetListStyle() != kQVListStyleNone) {
        r_first = r_other = w - GetListHangingIndent() - insets;
    } else {
        int32_t f = GetEffectiveFirstIndent();
        r_first = w - std::max(f, 0) - insets;
        r_other = w + std::min(f, 0) - insets;
    }
    // Insets wider than the field would make these zero or negative; the lines get at least 1.
    if (r_first < 2) r_first = 1;
    if (r_other < 2) r_other = 1;
}

// Answers the width of the lines after the first, or -1 on failure. GetLayoutWidths never gives
// less than 1, so the two can't be confused.
int32_t QVParagraph::LayoutWrapped() {
    // The old lines stay only for their widths.
    QVLine* old = lines_;
    // Detaching the old lines first keeps DeleteLines from freeing them; it still clears the
    // segments and the field's mark. From here on each way out has to delete the old ring itself.
    lines_ = nullptr;
    DeleteLines();
    CoalesceBlocks();
    if (blocks_ == nullptr && !ResetBlocks()) {
        QVRingListDeleteAll(old);
        return -1;
    }
    int32_t other = 0, first = 0;
    GetLayoutWidths(other, first);

    bool ok = true;
    // The first line starts with all the blocks. Each Layout call keeps what fits and hands back
    // the remainder as a new line, until there is none.
    auto line = new (std::nothrow) QVLine(this);
    if (line == nullptr || !line->SetBlocks(blocks_, false)) {
        delete line;
        ok = false;
    }
    int32_t width = first;
    while (ok && line != nullptr) {
        // The line joins the ring before it is laid out, so if Layout fails it is already owned
        // and DeleteLines frees it.
        AppendLine(line);
        QVLine* rest = nullptr;
        if (!line->Layout(true, width, rest)) {
            ok = false;
            break;
        }
        // Old and new lines are paired by position: the new line takes over the redraw state of
        // the one it replaces, which is then deleted. Extra new lines find no partner.
        if (old != nullptr) {
            QVLine* replaced = old;
            QVRingListRemove(replaced, old);
            line->TakeRedrawFrom(*replaced);
            delete replaced;
        }
        line = rest;
        width = other;
    }
    // Old lines left over, when the text now takes fewer lines, are deleted here.
    QVRingListDeleteAll(old);
    state_ &= uint8_t(~kQVParagraphStateBlocksChanged);
    if (!ok) return -1;
    return other;
}

bool QVParagraph::LayoutUnwrapped() {
    CoalesceBlocks();
    if (blocks_ == nullptr && !ResetBlocks()) return false;
    DeleteLines();
    auto line = new (std::nothrow) QVLine(this);
    if (line == nullptr) return false;
    // Appending before SetBlocks means a failure below leaves the line in the ring, where
    // DeleteLines in Layout frees it.
    AppendLine(line);
    QVLine* rest = nullptr;
    if (!line->SetBlocks(blocks_, true) || !line->Layout(false, 0, rest)) return false;
    QV_ASSERT(rest == nullptr);
    // A table's line is as wide as its tab stops say, whatever its text measures. GetLineOffset
    // and ApplyTableWidth rely on this width to align the table.
    if (int32_t table = GetTableWidth(); table != 0) line->SetWidth(int16_t(table));
    state_ &= uint8_t(~kQVParagraphStateBlocksChanged);
    return true;
}

int32_t QVParagraph::GetHeight(int32_t fixed_line_height) const {
    if (IsHidden()) return 0;
    int32_t height = GetTopInset() + GetBottomInset();
    QVRingListEach(lines_, [&](QVLine* line) {
        // Each line is rounded up by itself, not the sum: two lines of 12.3 make 26, not 25.
        // LineHeight rounds in the same way, and the two must agree for offsets and heights to
        // match.
        height +=
            fixed_line_height != 0 ? fixed_line_height : int32_t(std::ceil(line->GetHeight()));
        return true;
    });
    return height;
}

uint16_t QVParagraph::GetWidth() const {
    int16_t width = 0, ascent = 0, descent = 0;
    GetExtents(width, ascent, descent);
    // GetExtents keeps the width within 0 to 32767, so the change of sign loses nothing.
    return uint16_t(width);
}

void QVParagraph::GetExtents(int16_t& r_width, int16_t& r_ascent, int16_t& r_descent) const {
    int32_t indent = GetEffectiveFirstIndent();
    int32_t widest = 0;
    float ascent = 0, descent = 0;
    QVRingListEach(lines_, [&](QVLine* line) {
        // Each line is widened by its own shift from the left edge. With an indent of -18, a first
        // line of 100 counts 100 and a later one of 90 counts 108; the left inset then takes 18
        // off again.
        int32_t width = line == lines_ ? line->GetWidth() + std::max(indent, 0)
                                       : line->GetWidth() - std::min(indent, 0);
        widest = std::max(widest, width);
        ascent = std::max(ascent, std::ceil(line->GetAscent() + line->GetLeading()));
        descent = std::max(descent, std::ceil(line->GetDescent()));
        return true;
    });
    // A hanging indent makes the left inset negative: without lines the sum may be too.
    r_width = int16_t(std::clamp(widest + GetLeftInset() + GetRightInset(), 0, 32767));
    r_ascent = int16_t(ascent);
    r_descent = int16_t(descent);
}

namespace {

int32_t LineHeight(const QVLine& line, int32_t fixed_line_height) {
    return fixed_line_height != 0 ? fixed_line_height : int32_t(std::ceil(line.GetHeight()));
}

}  // namespace

int32_t QVParagraph::GetHeightToIndex(int32_t offset, int32_t fixed_line_height) const {
    int32_t height = GetTopInset();
    bool found = false;
    QVRingListEach(lines_, [&](QVLine* line) {
        height += LineHeight(*line, fixed_line_height);
        int32_t start = 0, length = 0;
        line->GetRange(start, length);
        found = start + length >= offset;
        return !found;
    });
    return found ? height : GetHeight(fixed_line_height);
}

int32_t QVParagraph::GetLineHeightAt(int32_t offset, int32_t fixed_line_height) const {
    int32_t start = offset, end = 0;
    GetLineRange(start, end);
    // A line that holds the offset ends past it, so an end of 0 can only mean that no line was
    // found. This also keeps GetLineOfIndex below from answering null.
    if (end == 0) return 0;
    return LineHeight(*GetLineOfIndex(start), fixed_line_height);
}

// x_offset goes in as any offset and comes out as the start of its line. Both values are 0 if no
// line holds it, which includes the offset at the very end of the text.
void QVParagraph::GetLineRange(int32_t& x_offset, int32_t& r_end) const {
    int32_t offset = x_offset;
    x_offset = r_end = 0;
    QVRingListEach(lines_, [&](QVLine* line) {
        int32_t start = 0, length = 0;
        line->GetRange(start, length);
        if (start <= offset && offset < start + length) {
            x_offset = start;
            r_end = start + length;
            return false;
        }
        return true;
    });
}

QVLine* QVParagraph::GetLineOfIndex(int32_t offset) const {
    if (lines_ == nullptr) return nullptr;
    // The ring's last line is the fallback, so the offset at the end of the text, which no
    // half-open range holds, still gets a line. The answer is null only when there are no lines.
    QVLine* found = lines_->Prev();
    QVRingListEach(lines_, [&](QVLine* line) {
        int32_t start = 0, length = 0;
        line->GetRange(start, length);
        if (start <= offset && offset < start + length) {
            found = line;
            return false;
        }
        return true;
    });
    return found;
}

bool QVParagraph::CountLinesInHeight(int32_t fixed_line_height, int32_t& x_remaining,
                                     QVLine*& x_line) const {
    int32_t characters = 0;
    return FitLinesInHeight(fixed_line_height, x_remaining, x_line, characters);
}

// Takes lines off x_remaining until one doesn't fit. False leaves that line in x_line, ready for a
// later call to go on from; true with a null x_line means the paragraph is used up. With 50
// remaining, a top inset of 5 and lines of 20, two lines fit and the third comes back with 5 left.
// x_characters is added to, so the caller sets its start value.
bool QVParagraph::FitLinesInHeight(int32_t fixed_line_height, int32_t& x_remaining, QVLine*& x_line,
                                   int32_t& x_characters) const {
    if (IsHidden() || lines_ == nullptr) {
        x_line = nullptr;
        return true;
    }
    QVLine* line = x_line;
    // Only a call that starts at the first line pays for the top inset; one that resumes at a
    // later line doesn't.
    if (line == nullptr) {
        line = lines_;
        if (attributes_ != nullptr) x_remaining = std::max(0, x_remaining - GetTopInset());
    }
    for (;;) {
        int32_t height = LineHeight(*line, fixed_line_height);
        if (height > x_remaining) {
            x_line = line;
            return false;
        }
        x_remaining -= height;
        int32_t start = 0, length = 0;
        line->GetRange(start, length);
        x_characters += length;
        line = line->Next();
        if (line == lines_) break;
    }
    x_line = nullptr;
    if (attributes_ != nullptr) x_remaining = std::max(0, x_remaining - GetBottomInset());
    return true;
}

// The line's distance from the left edge of the text box. x_available is lowered by the indent on
// the way, so callers pass a copy they can spare.
int32_t QVParagraph::GetLineOffset(int32_t& x_available, const QVLine& line) const {
    int32_t offset = 0;
    bool first = &line == lines_;
    if (GetListStyle() != kQVListStyleNone) {
        offset = GetListHangingIndent();
        x_available -= offset;
    } else if (!GetEffectiveVGrid()) {
        int32_t indent = GetEffectiveFirstIndent();
        // The left inset already holds a negative indent, so the first line hangs out and the
        // later ones are pushed back by the same amount.
        if (indent < 0 && !first) offset = -indent;
        if (indent > 0 && first) offset = indent;
        x_available -= offset;
    }
    // For wrapped text the line carries its own offset. Grid and unwrapped lines are aligned here
    // instead: with 200 available and a width of 120, centre gives 40 and right gives 80.
    if (!GetEffectiveVGrid() && !GetEffectiveDontWrap()) return offset + line.GetOffset();
    int32_t width = line.GetWidth();
    if (width >= x_available) return offset;
    switch (GetEffectiveTextAlign()) {
        case 1:
            return offset + (x_available - width) / 2;
        case 2:
            return offset + x_available - width;
        default:
            return offset;
    }
}

// Uses the same shift and text width as ComputeBoxes with x at 0, so the line lands inside the
// text box computed there. A change to one has to be made in the other.
int32_t QVParagraph::GetLineLeft(const QVLine& line) const {
    int32_t available = FieldLayoutWidth(field_);
    int32_t own = GetWidth();
    int32_t left = GetLeftInset();
    if (own > available) {
        uint32_t align = GetEffectiveTextAlign();
        if (align == 1) left -= (own - available) / 2;
        if (align == 2) left -= own - available;
    }
    int32_t text_width = std::max(available, own) - GetRightInset() - GetLeftInset();
    return left + GetLineOffset(text_width, line);
}

void QVParagraph::MarkRangeForRedraw(int32_t start, int32_t end) {
    // Once the blocks have changed, the lines no longer match the text, so their ranges can't be
    // used to find what to mark.
    if (lines_ == nullptr || start == kQVTextUnset || end == kQVTextUnset ||
        (state_ & kQVParagraphStateBlocksChanged) != 0)
        return;
    QVLine* first = GetLineOfIndex(start);
    QVLine* last = GetLineOfIndex(end);
    for (QVLine* line = first;; line = line->Next()) {
        line->MarkForRedraw();
        // The second test ends the walk at the last line of the ring, even if the end lies before
        // the start.
        if (line == last || line->Next() == lines_) break;
    }
}

void QVParagraph::MarkLinesClean() {
    QVRingListEach(lines_, [](QVLine* line) {
        line->MarkClean();
        return true;
    });
}

void QVParagraph::GetDirtyRect(QVRectangle& r_rect, int32_t fixed_line_height) {
    r_rect = QVRectangle{0, 0, 0, 0};
    // Lays the paragraph out if that was never done. On failure the rectangle stays empty.
    if (lines_ == nullptr && needs_layout_) {
        bool failed = false;
        Layout(false, false, failed);
        if (failed) return;
    }
    int32_t y = GetTopInset();
    bool any = false;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    QVRingListEach(lines_, [&](QVLine* line) {
        int32_t height = LineHeight(*line, fixed_line_height);
        if (line->GetRedrawWidth() != 0) {
            int32_t origin = GetLineLeft(*line);
            int32_t line_right = origin + int32_t(std::ceil(line->GetRedrawWidth()));
            // The first line's area starts at 0 rather than below the top inset, so the space and
            // border above it are redrawn too. The last line takes in the bottom inset in the same
            // way.
            int32_t line_top = line == lines_ ? 0 : y;
            // A line taller than the fixed height spills above its place.
            int32_t measured = int32_t(std::ceil(line->GetHeight()));
            if (fixed_line_height != 0 && measured > fixed_line_height)
                line_top -= measured - fixed_line_height;
            if (!any) {
                left = origin;
                right = line_right;
                top = line_top;
            }
            left = std::min(left, origin);
            right = std::max(right, line_right);
            top = std::min(top, line_top);
            bottom = y + height + (line->Next() == lines_ ? GetBottomInset() : 0);
            any = true;
        }
        y += height;
        return true;
    });
    if (!any) return;
    r_rect =
        QVRectangle{int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

// With a space above of 5, padding 3, borders of 1 above and below and a height of 40, the text
// starts at 9 and is 27 high; the border box starts at 5 and is 35 high, reaching the bottom at
// 40.
void QVParagraph::ComputeBoxes(int32_t x, int32_t y, int32_t available, int32_t own, int32_t height,
                               QVRectangle& r_border, QVRectangle& r_text) const {
    int32_t left_inset = GetLeftInset(), right_inset = GetRightInset();
    int32_t top_border = GetTopBorderWidth(), bottom_border = GetBottomBorderWidth();
    int32_t padding = int32_t(GetPadding()), grid_padding = GetEffectivePadding();
    int32_t border = int32_t(GetBorderWidth());
    int32_t text_left = x + left_inset;
    int32_t text_top = y + GetSpaceAbove() + padding + top_border;
    int32_t text_width = std::max(available, own) - right_inset - left_inset;
    int32_t text_height = height - GetTopInset() - GetBottomInset();
    int32_t border_left = text_left - border - grid_padding;
    int32_t border_width = text_width + 2 * border + 2 * grid_padding;
    int32_t border_top = text_top - padding - top_border;
    int32_t border_height = text_height + top_border + 2 * padding + bottom_border;
    if (own > available) {
        // A paragraph wider than the field moves left by its alignment.
        uint32_t align = GetEffectiveTextAlign();
        int32_t shift = align == 1 ? (own - available) / 2 : align == 2 ? own - available : 0;
        text_left -= shift;
        border_left -= shift;
    }
    // Insets larger than the space make an extent negative. Cast directly to 16 bits it would turn
    // into a huge size, so it is held at 0.
    auto extent = [](int32_t value) { return uint16_t(std::clamp(value, 0, 65535)); };
    r_text =
        QVRectangle{int16_t(text_left), int16_t(text_top), extent(text_width), extent(text_height)};
    r_border = QVRectangle{int16_t(border_left), int16_t(border_top), extent(border_width),
                           extent(border_height)};
}

// Shrinks or widens both boxes to the table and moves them by its alignment. With a text box of
// 200, a border box of 210 and a centred table of 150, the text becomes 150, the border 160, and
// both move right by 25.
void QVParagraph::ApplyTableWidth(QVRectangle& x_text, QVRectangle& x_border) const {
    int32_t table = GetTableWidth();
    if (table == 0 || lines_ == nullptr) return;
    int32_t available = x_text.width;
    // The offset is worked out against the old text width, so this has to come before x_text.width
    // is replaced.
    int32_t offset = GetLineOffset(available, *lines_);
    x_border.width = uint16_t(std::max(0, x_border.width + table - x_text.width));
    x_border.x = int16_t(x_border.x + offset);
    x_text.x = int16_t(x_text.x + offset);
    x_text.width = uint16_t(table);
}
