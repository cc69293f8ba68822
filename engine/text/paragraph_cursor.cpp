// The paragraph's side of the cursor and the selection: selecting from points, the places of the
// cursor and of ranges, the range under a point, moves by key codes and deleting by units.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/objects/text_style.h"
#include "engine/platform/display.h"
#include "engine/text/block.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/locale.h"
#include "foundation/string_convert.h"

namespace {

// Both bits together mean that the whole paragraph is selected, whatever the offsets hold. One bit
// alone marks a selection that runs past that edge into the neighbouring paragraph.
constexpr uint8_t kWholeStart = kQVParagraphStateSelectedFromStart;
constexpr uint8_t kWholeEnd = kQVParagraphStateSelectedToEnd;
constexpr uint32_t kModifierShift = 0x1;

// Heights are rounded up to whole units, so a line of 14.2 counts as 15. Hit testing and cursor
// placement both add up lines through this function; measuring differently in one of them would
// make clicks and cursor drift apart further down the paragraph.
int32_t LineHeight(const QVLine& line, int32_t fixed_line_height) {
    return fixed_line_height != 0 ? fixed_line_height : int32_t(std::ceil(line.GetHeight()));
}

int32_t LineEnd(const QVLine& line) {
    int32_t start = 0, length = 0;
    line.GetRange(start, length);
    return start + length;
}

int32_t LineStart(const QVLine& line) {
    int32_t start = 0, length = 0;
    line.GetRange(start, length);
    return start;
}

}  // namespace

// The whole bits win over the offsets, which SetWholeSelected leaves unset. Without a usable pair
// of offsets the answer is an empty range at the cursor, so callers get a valid position even when
// nothing is selected.
void QVParagraph::GetSelectionRange(int32_t& r_start, int32_t& r_end) const {
    if ((state_ & (kWholeStart | kWholeEnd)) == (kWholeStart | kWholeEnd)) {
        r_start = 0;
        r_end = GetLength();
    } else if (selection_start_ != selection_end_ && selection_start_ != kQVTextUnset &&
               selection_end_ != kQVTextUnset) {
        r_start = selection_start_;
        r_end = selection_end_;
    } else {
        r_start = r_end = cursor_;
    }
}

bool QVParagraph::HasSelection() const {
    return selection_start_ != selection_end_ || IsWholeSelected();
}

void QVParagraph::SetSelection(int32_t start, int32_t end, bool whole_start, bool whole_end) {
    // Marked once before the change and once after it, so that both the area losing its highlight
    // and the area gaining it are redrawn. The first call has to come before the offsets are
    // overwritten.
    MarkSelectionForRedraw();
    selection_start_ = anchor_ = start;
    selection_end_ = end;
    if (end != kQVTextUnset) cursor_ = end;
    SetWholeBits(uint8_t((whole_start ? kWholeStart : 0) | (whole_end ? kWholeEnd : 0)));
    MarkSelectionForRedraw();
}

// Flips the fixed end of the selection: with 3 to 8 selected and the anchor at 3 it becomes 8, and
// a second call brings it back to 3. The range itself does not change.
void QVParagraph::SwapSelectionAnchor() {
    anchor_ = anchor_ == selection_start_ ? selection_end_ : selection_start_;
}

// The offsets are unset in both cases, since a whole selection is carried by the two bits alone.
// Redrawing is asked for only when the state really changed and there are lines to draw.
void QVParagraph::SetWholeSelected(bool whole) {
    uint8_t before = state_;
    SetWholeBits(whole ? kWholeStart | kWholeEnd : 0);
    selection_start_ = selection_end_ = kQVTextUnset;
    if (state_ != before && lines_ != nullptr) lines_->MarkForRedraw();
}

void QVParagraph::MarkSelectionForRedraw() {
    int32_t start = 0, end = 0;
    GetSelectionRange(start, end);
    MarkRangeForRedraw(start, end);
}

QVLine* QVParagraph::FindLineAtY(int32_t y, int32_t fixed_line_height, int32_t& x_x) const {
    if (lines_ == nullptr) return nullptr;
    // Starting from the ring's last line makes a y below everything land there, while a y above
    // the first line falls into the first. With a top inset of 4 and two lines of 15, y 18 finds
    // the first line and y 19 the second.
    QVLine* found = lines_->Prev();
    int32_t top = GetTopInset();
    QVRingListEach(lines_, [&](QVLine* line) {
        int32_t bottom = top + LineHeight(*line, fixed_line_height);
        if (y < bottom) {
            found = line;
            return false;
        }
        top = bottom;
        return true;
    });
    // The caller's x is changed from paragraph to line coordinates here, so it must not be shifted
    // by the line's left again. With the vertical grid on it is left alone.
    if (!GetEffectiveVGrid()) x_x -= GetLineLeft(*found);
    return found;
}

// Answers -1 when the search goes on in the paragraph above, 1 when it goes on below and 0 when it
// ends here. The point is handled in three zones: above the paragraph, below it and inside it. The
// anchor is the end that stays put while cursor_ follows the point.
int32_t QVParagraph::SetSelectionFromPoint(int32_t x, int32_t y, int32_t fixed_line_height,
                                           bool extend, bool word_mode, bool paragraph_mode,
                                           int32_t direction, bool is_first, bool is_last,
                                           bool clear_on_leave) {
    int32_t length = GetLength();
    auto unset = [&] { selection_start_ = selection_end_ = kQVTextUnset; };
    auto is_space_at = [&](int32_t offset) {
        return offset < length && QVTextIsSpace(GetCodepointAt(offset));
    };
    if (y < 0) {
        if (!extend) {
            if (clear_on_leave) {
                MarkSelectionForRedraw();
                SetWholeBits(0);
                unset();
                anchor_ = kQVTextUnset;
            }
            if (!is_first) return -1;
            cursor_ = 0;
            return 0;
        }
        // A paragraph already selected from its start is deselected when the point moves above it,
        // and the search goes on upward. The first paragraph has nothing above it, so it keeps its
        // selection.
        if ((state_ & kWholeStart) != 0) {
            if (is_first) return 0;
            MarkSelectionForRedraw();
            SetWholeBits(0);
            unset();
            return -1;
        }
        // No anchor means that the selection began in another paragraph, here one further down, so
        // this one is taken from its end. An anchor inside the text stays the fixed end instead,
        // and the end bit is dropped.
        if (anchor_ == kQVTextUnset) {
            anchor_ = length;
            state_ |= kWholeEnd;
        } else if (anchor_ != length) {
            state_ &= uint8_t(~kWholeEnd);
            // When the selection turns upward, the unit it began with must stay selected. In word
            // mode an anchor at the start of its word therefore moves to the word's end: in "one
            // two" with anchor 4 and cursor 7, it becomes 7 and the selection 0 to 7.
            if (paragraph_mode)
                anchor_ = length;
            else if (word_mode && cursor_ >= anchor_ && !is_space_at(anchor_))
                anchor_ = NextWordEnd(anchor_);
        }
        state_ |= kWholeStart;
        selection_start_ = cursor_ = 0;
        selection_end_ = anchor_;
        MarkSelectionForRedraw();
        return -1;
    }
    if (y >= GetHeight(fixed_line_height)) {
        if (!extend) {
            if (!clear_on_leave) return is_last ? 0 : 1;
            MarkSelectionForRedraw();
            SetWholeBits(0);
            if (!is_last) {
                unset();
                anchor_ = kQVTextUnset;
                return 1;
            }
            cursor_ = selection_start_ = selection_end_ = anchor_ = length;
            return 0;
        }
        if ((state_ & kWholeEnd) != 0) {
            if (is_last) return 0;
            MarkSelectionForRedraw();
            SetWholeBits(0);
            unset();
            return 1;
        }
        // The mirror of the case above the paragraph: without an anchor the selection came from
        // further up and starts at 0. An anchor at the end of its word moves back to the word's
        // start, so that word stays selected.
        if (anchor_ == kQVTextUnset) {
            anchor_ = 0;
            state_ |= kWholeStart;
        } else if (anchor_ != 0) {
            state_ &= uint8_t(~kWholeStart);
            if (paragraph_mode)
                anchor_ = 0;
            else if (word_mode && cursor_ < anchor_)
                anchor_ = PreviousWordStart(anchor_);
        }
        state_ |= kWholeEnd;
        selection_start_ = anchor_;
        selection_end_ = cursor_ = length;
        MarkSelectionForRedraw();
        // Below the last paragraph there is none to continue in.
        return is_last ? 0 : 1;
    }

    QVLine* line = FindLineAtY(y, fixed_line_height, x);
    if (line == nullptr) return 0;
    // A point left of the line counts as its left edge. The cursor is set before the anchor is
    // examined, and the branches below then widen it to a word or paragraph.
    cursor_ = line->GetIndexAtX(std::max(x, 0), false, affinity_ == 1);
    if (!extend) {
        MarkSelectionForRedraw();
        selection_start_ = selection_end_ = anchor_ = cursor_;
        if (paragraph_mode) {
            selection_start_ = anchor_ = 0;
            selection_end_ = length;
        } else if (word_mode) {
            int32_t at = cursor_;
            if (at != 0) {
                // At the end of the text or on a space, the word is looked for one codepoint back.
                // A click just behind the last word, such as offset 7 in "one two", thus searches
                // from 6, inside that word.
                if (at == length || is_space_at(at)) at = PreviousCodepoint(at);
                selection_start_ = PreviousWordStart(at);
                if (is_space_at(selection_start_))
                    selection_start_ = NextCharacter(selection_start_);
            }
            anchor_ = selection_start_;
            cursor_ = selection_end_ = NextWordEnd(at);
            if (selection_end_ < selection_start_) selection_start_ = selection_end_;
            if (selection_start_ != selection_end_) MarkSelectionForRedraw();
        }
        return 0;
    }
    // The selection entered this paragraph from a neighbour. Moving up, it runs from the point to
    // the end; moving down, from the start to the point. In a paragraph of 20 with the point at 5
    // that gives 5 to 20 or 0 to 5.
    if (anchor_ == kQVTextUnset) {
        if (direction < 0) {
            state_ |= kWholeEnd;
            selection_start_ = cursor_;
            selection_end_ = anchor_ = length;
            MarkSelectionForRedraw();
        } else if (direction > 0) {
            state_ |= kWholeStart;
            selection_start_ = anchor_ = 0;
            selection_end_ = cursor_;
            MarkSelectionForRedraw();
        }
        return 0;
    }
    MarkSelectionForRedraw();
    bool shift = (gQVModifierState & kModifierShift) != 0;
    if (cursor_ < anchor_) {
        if (word_mode) {
            // A word chosen first has its anchor at its start. Going backward from there, the
            // anchor moves to the far end, or the first word would fall out of the selection.
            if (selection_end_ != kQVTextUnset) anchor_ = std::max(anchor_, selection_end_);
            cursor_ = PreviousWordStart(cursor_);
        }
        if (direction > 0 || is_first) state_ &= uint8_t(~kWholeStart);
        if (!paragraph_mode) {
            selection_start_ = cursor_;
            // With shift held, an end beyond the anchor is kept. Take 3 to 9 selected, anchor 3
            // and a new cursor at 1: shift gives 1 to 9, otherwise the selection is 1 to 3.
            if (selection_end_ < anchor_ || !shift) selection_end_ = anchor_;
        } else {
            cursor_ = selection_start_ = 0;
            anchor_ = selection_end_ = length;
        }
        // The end bit survives only while the selection still reaches the end of the text and the
        // direction is not upward.
        if (selection_end_ != length || direction < 0) state_ &= uint8_t(~kWholeEnd);
    } else {
        if (word_mode) {
            if (cursor_ < length && !is_space_at(cursor_)) cursor_ = NextWordEnd(cursor_);
            if (anchor_ != selection_start_) anchor_ = PreviousWordStart(anchor_);
        }
        if (direction < 0 || is_last) state_ &= uint8_t(~kWholeEnd);
        if (!paragraph_mode) {
            // The same shift rule for the other side. With 3 to 9 selected, anchor 9 and a new
            // cursor at 12, shift keeps the start at 3, while without it the selection becomes 9
            // to 12.
            if (anchor_ < selection_start_ || !shift) {
                selection_start_ = anchor_;
                if (word_mode && (state_ & kWholeEnd) != 0) anchor_ = selection_end_;
            }
            selection_end_ = cursor_;
        } else {
            cursor_ = selection_start_ = 0;
            selection_end_ = length;
        }
        if (selection_start_ > selection_end_) selection_start_ = selection_end_;
        if (selection_start_ != 0 || direction > 0) state_ &= uint8_t(~kWholeStart);
    }
    MarkSelectionForRedraw();
    return 0;
}

// A negative offset stands for the cursor. Part 1 is the upper half of the cursor, part 2 the
// lower half, and other values give it whole. On failure the rectangle is empty and the answer
// false.
bool QVParagraph::GetCursorRect(QVRectangle& r_rect, int32_t offset, int32_t fixed_line_height,
                                bool with_insets, int32_t part) {
    r_rect = QVRectangle{0, 0, 0, 0};
    if (lines_ == nullptr && !LayoutUnwrapped()) return false;
    if (offset < 0) offset = cursor_;
    QVLine* line = GetLineOfIndex(offset);
    if (line == nullptr) return false;
    int32_t top_inset = GetTopInset();
    // One unit stays free above and below the cursor, which is why the height loses 2. With a top
    // inset of 4 and lines of 15, a cursor on the second line starts at 5 + 15 = 20 and is 13
    // high.
    int32_t y = top_inset + 1;
    for (QVLine* above = lines_; above != line; above = above->Next())
        y += LineHeight(*above, fixed_line_height);
    int32_t height = LineHeight(*line, fixed_line_height) - 2;
    // The main cursor stands on the other run than the one the affinity names.
    bool next_run_side = part == 2 ? affinity_ != 0 : affinity_ == 0;
    int32_t x = int32_t(std::lround(line->GetXOfIndex(offset, next_run_side)));
    if (!GetEffectiveVGrid()) x += GetLineLeft(*line);
    // The insets are added before the height is halved, so the two parts divide the stretched
    // cursor. A paragraph with a single line gets both insets.
    if (with_insets) {
        if (line == lines_) {
            y -= top_inset;
            height += top_inset;
        }
        if (line == lines_->Prev()) height += GetBottomInset();
    }
    if (part == 1) {
        height /= 2;
    } else if (part == 2) {
        y += height / 2;
        height /= 2;
    }
    // A fixed line height of 1 gives a height of -1, which would become 65535 in the unsigned
    // field without the lower bound of 0.
    r_rect = QVRectangle{int16_t(x), int16_t(y), uint16_t(kQVTextCursorWidth),
                         uint16_t(std::max(height, 0))};
    return true;
}

// Unlike GetCursorRect this makes no layout, and r_top is the true top of the line without the
// free unit. When no line is found the answer is x 0 at the top inset.
void QVParagraph::GetIndexPosition(int32_t offset, int32_t fixed_line_height, int32_t& r_x,
                                   int32_t& r_top) {
    r_x = 0;
    r_top = GetTopInset();
    QVLine* line = GetLineOfIndex(offset);
    if (line == nullptr) return;
    for (QVLine* above = lines_; above != line; above = above->Next())
        r_top += LineHeight(*above, fixed_line_height);
    r_x = int32_t(std::lround(line->GetXOfIndex(offset, affinity_ == 0)));
    if (!GetEffectiveVGrid()) r_x += GetLineLeft(*line);
}

// Meant to be called on successive paragraphs with the same four variables. The left and right
// edges widen as lines are passed, and the two offsets are rebased for the following paragraph
// before returning.
void QVParagraph::GetRangeExtent(int32_t& x_start, int32_t& x_end, int32_t& x_left,
                                 int32_t& x_right) {
    if (lines_ == nullptr) return;
    bool grid = GetEffectiveVGrid();
    int32_t hanging = GetListStyle() != 0 ? GetListHangingIndent() : 0;
    QVRingListEach(lines_, [&](QVLine* line) {
        int32_t start = LineStart(*line);
        int32_t end = LineEnd(*line);
        if (start > x_end) return false;
        auto x_of = [&](int32_t offset) {
            int32_t x = int32_t(std::lround(line->GetXOfIndex(offset, false)));
            return grid ? x : x + GetLineLeft(*line);
        };
        if (x_start < end) {
            // A range that began earlier only widens the left edge to this line's start. One that
            // begins in this line sets both edges afresh. At offset 0 the hanging indent is taken
            // off, so the space of a list label is included.
            if (x_start < start) {
                x_left = std::min(x_left, x_of(start) - (start == 0 ? hanging : 0));
            } else {
                x_left = x_right = x_of(x_start) - (x_start == 0 ? hanging : 0);
            }
            int32_t right_end = x_end;
            if (end < x_end) {
                // A wrapped line's hanging spaces are not part of what the range shows.
                right_end = end;
                while (right_end > start &&
                       QVTextIsSpace(GetCodepointAt(PreviousCodepoint(right_end))))
                    right_end = PreviousCodepoint(right_end);
            }
            x_right = std::max(x_right, x_of(right_end));
        }
        return true;
    });
    // The extra 1 stands for the break between paragraphs. In a text of 10, a range from 4 to 15
    // leaves as -7 to 4; the negative start tells the next paragraph that the range began before
    // it.
    x_start -= GetLength() + 1;
    x_end -= GetLength() + 1;
}

void QVParagraph::GetClickRange(int32_t x, int32_t y, int32_t fixed_line_height, int32_t& r_start,
                                int32_t& r_end, bool word_mode, bool trailing) {
    r_start = r_end = 0;
    QVLine* line = FindLineAtY(y, fixed_line_height, x);
    if (line == nullptr) return;
    r_start = line->GetIndexAtX(x, trailing, true);
    int32_t width = line->GetWidth();
    // Left of the line, or at or past its right edge in trailing mode, nothing is hit and the
    // range is empty at 0. Without trailing, a point past the width takes what lies between its
    // index and the line's end.
    if (x < 0 || (trailing && x >= width)) {
        r_start = r_end = 0;
        return;
    }
    if (x > width) {
        r_end = LineEnd(*line);
        return;
    }
    int32_t length = GetLength();
    if (!word_mode) {
        r_end = NextCharacter(r_start);
        return;
    }
    QVBlock* block = FindBlockAt(r_start);
    uint16_t style = 0;
    // Links are tested before spaces, so a click on a space inside a link still yields the whole
    // link.
    if (block->GetTextStyle(style) && (style & kQVTextStyleLink) != 0) {
        FindLinkStart(block, r_start);
        FindLinkEnd(block, r_end);
        return;
    }
    if (r_start >= length || QVTextIsSpace(GetCodepointAt(r_start))) {
        r_end = r_start;
        return;
    }
    // The word that holds the character at start, one that begins there too.
    r_start = PreviousWordStart(NextCodepoint(r_start));
    r_end = NextWordEnd(r_start);
}

// Answers 0 when the move is done here, and a code when the cursor already stands at the edge it
// would have to cross. Word moves then answer the character codes 24 and 29.
int32_t QVParagraph::MoveCursor(int32_t code, bool logical) {
    if (!logical && field_ != nullptr && field_->GetCursorMovement() == 1)
        return MoveCursorVisually(code);
    QVBlock* block = GetBlockForIndex(cursor_, false, true);
    bool rtl = block != nullptr && block->IsRightToLeft();
    switch (code) {
        // Without visual movement, 23 and 25 go back in the text and 28 and 30 go on, whichever
        // way the run reads. The run's direction only decides what moved_left_ records.
        case 23:
        case 25:
            code = code == 23 ? 24 : 26;
            moved_left_ = rtl ? 0 : 1;
            break;
        case 28:
        case 30:
            code = code == 28 ? 29 : 31;
            moved_left_ = rtl ? 1 : 0;
            break;
        default:
            break;
    }
    int32_t length = GetLength();
    int32_t c = cursor_;
    auto is_space_at = [&](int32_t offset) {
        return offset < length && QVTextIsSpace(GetCodepointAt(offset));
    };
    switch (code) {
        case 24:
            if (c == 0) return 24;
            affinity_ = 0;
            cursor_ = PreviousCharacter(c);
            return 0;
        case 26: {
            if (c == 0) return 24;
            affinity_ = 0;
            int32_t at = PreviousCharacter(c);
            // Spaces next to the cursor are skipped first, so the move ends at the start of a real
            // word. If nothing but spaces lies before the cursor, it ends at 0.
            while (at > 0 && is_space_at(at))
                at = PreviousCodepoint(at);
            cursor_ = is_space_at(at) ? at : PreviousWordStart(NextCodepoint(at));
            return 0;
        }
        case 27:
            if (c == 0) return 27;
            cursor_ = 0;
            return 0;
        case 29:
            if (c == length) return 29;
            affinity_ = 1;
            cursor_ = NextCharacter(c);
            return 0;
        case 31: {
            if (c == length) return 29;
            affinity_ = 1;
            int32_t at = NextCharacter(c);
            while (at < length && is_space_at(at))
                at = NextCodepoint(at);
            cursor_ = at < length ? NextWordEnd(at) : length;
            return 0;
        }
        case 32:
            if (c == length) return 32;
            cursor_ = length;
            return 0;
        case 41:
            cursor_ = 0;
            return 0;
        case 45:
            cursor_ = length;
            return 0;
        case 40: {
            // A negative result means that no boundary was found and is taken as the start of the
            // text. Finding the present position again counts as being at the edge, and the code
            // is answered back.
            int32_t found = c > 0 ? QVTextBoundary(text_, kQVBreakIteratorSentence, c, false) : 0;
            if (found < 0) found = 0;
            if (found == c) return 40;
            cursor_ = found;
            return 0;
        }
        case 44: {
            int32_t found =
                c < length ? QVTextBoundary(text_, kQVBreakIteratorSentence, c, true) : length;
            if (found < 0) found = length;
            if (found == c) return 44;
            cursor_ = found;
            return 0;
        }
        default:
            return 0;
    }
}

int32_t QVParagraph::MoveCursorVisually(int32_t code) {
    bool left = code == 23 || code == 25;
    bool right = code == 28 || code == 30;
    // Passing logical as true keeps MoveCursor from coming straight back here, which would recurse
    // without end.
    if (!left && !right) return MoveCursor(code, true);
    bool word = code == 25 || code == 30;
    moved_left_ = left ? 1 : 0;
    QVBlock* block = GetBlockForIndex(cursor_, false, true);
    if (block == nullptr) return MoveCursor(code, true);
    bool rtl = block->IsRightToLeft();
    int32_t back = word ? 26 : 24;
    int32_t on = word ? 31 : 29;
    // Left in a right-to-left run and right in a left-to-right run both go forward in the text, so
    // the edge to cross is the run's end; in the other two cases it is the run's start. A
    // neighbour is looked up only when the cursor stands on that edge.
    int32_t edge = left == rtl ? block->GetEnd() : block->GetIndex();
    QVBlock* next = cursor_ != edge ? nullptr
                    : left          ? block->FindVisualPrevious()
                                    : block->FindVisualNext();
    if (next == nullptr) return MoveCursor(left == rtl ? on : back, true);
    if (word) return MoveCursor(left == rtl ? on : back, true);
    bool next_rtl = next->IsRightToLeft();
    // Entering the neighbour: the cursor stands one character inside its near edge.
    bool from_end = left ? !next_rtl : next_rtl;
    // Moving left into a left-to-right run from 5 to 9 enters at its end: with single-unit
    // characters the cursor lands on 8 with affinity 1. Were that run right-to-left, it would land
    // on 6 with affinity 0.
    affinity_ = from_end ? 1 : 0;
    cursor_ = from_end ? PreviousCharacter(next->GetEnd()) : NextCharacter(next->GetIndex());
    return 0;
}

// Splits the character before the cursor into its canonical parts, so that DeleteUnit can take off
// one codepoint. U+00E9 becomes an e and a combining accent: the text grows by 1 and the cursor
// moves behind the accent. Having nothing to split also answers true.
bool QVParagraph::DecomposeBeforeCursor() {
    int32_t end = cursor_;
    int32_t start = PreviousCharacter(end);
    if (start >= end) return true;
    QVRange range{uint32_t(start), uint32_t(end - start)};
    QVAutoStringRef piece;
    QVAutoStringRef decomposed;
    if (!QVStringCopySubstring(text_, range, piece.Out()) ||
        !QVStringNormalizedCopyNFD(piece, decomposed.Out()))
        return false;
    int32_t delta = int32_t(QVStringGetLength(decomposed)) - (end - start);
    if (delta == 0) return true;
    if (!EnsureMutableText() || !QVStringReplace(text_, range, decomposed)) return false;
    bool grown = false;
    // The runs must cover the changed text exactly: the one holding the character grows by the
    // difference, and those after it shift by the same amount.
    QVRingListEach(blocks_, [&](QVBlock* block) {
        if (!grown && block->GetIndex() <= start && start < block->GetEnd()) {
            block->MoveRange(0, delta);
            grown = true;
        } else if (grown) {
            block->MoveRange(delta, 0);
        }
        return true;
    });
    for (int32_t* offset : {&cursor_, &selection_start_, &selection_end_, &anchor_})
        if (*offset != kQVTextUnset && *offset >= end) *offset += delta;
    Changed();
    return true;
}

// Answers -1 when there is nothing before the cursor to delete, 1 when there is nothing after it,
// and 0 otherwise. r_deleted receives a copy of the removed text, which the caller must free, and
// stays null when nothing was removed. Failure is told through r_failed, as 0 alone does not show
// it.
int32_t QVParagraph::DeleteUnit(int32_t code, QVParagraph*& r_deleted, bool& r_failed) {
    r_deleted = nullptr;
    r_failed = false;
    int32_t length = GetLength();
    int32_t c = cursor_;
    auto is_space_at = [&](int32_t offset) {
        return offset < length && QVTextIsSpace(GetCodepointAt(offset));
    };
    int32_t from = c;
    int32_t to = c;
    switch (code) {
        case 1:
            if (c == 0) return -1;
            from = PreviousCharacter(c);
            break;
        case 2:
            if (c == 0) return -1;
            if (!DecomposeBeforeCursor()) {
                r_failed = true;
                return 0;
            }
            // Decomposing may have moved the cursor, so the end is read again; c still holds the
            // old offset.
            to = cursor_;
            from = PreviousCodepoint(to);
            break;
        case 3: {
            if (c == 0) return -1;
            int32_t at = PreviousCodepoint(c);
            // Spaces before the cursor go together with the word in front of them: at offset 9 in
            // "one two  " the search stops at 6 and the range becomes 4 to 9.
            while (at > 0 && is_space_at(at))
                at = PreviousCodepoint(at);
            from = is_space_at(at) ? at : PreviousWordStart(NextCodepoint(at));
            break;
        }
        case 4:
            if (c == length) return 1;
            to = NextCharacter(c);
            break;
        case 5: {
            if (c == length) return 1;
            int32_t at = NextCodepoint(c);
            while (at < length && is_space_at(at))
                at = NextCodepoint(at);
            to = at < length ? NextWordEnd(at) : length;
            break;
        }
        case 6: {
            // Without a line found, the deletion reaches back to the start of the paragraph. At
            // the start of a line the range is empty and nothing is deleted.
            QVLine* line = GetLineOfIndex(c);
            from = line != nullptr ? LineStart(*line) : 0;
            break;
        }
        case 9:
            to = length;
            break;
        default:
            break;
    }
    if (from == to) return 0;
    // The copy has to be made while the text is still there. If the deletion then fails, the copy
    // is freed, so the caller gets nothing to release.
    QVParagraph* copy = CopyRange(from, to);
    if (copy == nullptr) {
        r_failed = true;
        return 0;
    }
    if (!DeleteRange(from, to, kQVDeleteModeNothing)) {
        QVRingListDeleteAll(copy);
        r_failed = true;
        return 0;
    }
    cursor_ = from;
    MarkRangeForRedraw(from, from);
    r_deleted = copy;
    return 0;
}
