// What a run does inside a laid-out line: fitting into a width, hit testing, the x of an
// offset, and its neighbours in visual order.
#include <cmath>

#include "engine/text/block.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "engine/text/segment.h"
#include "foundation/assert.h"
#include "foundation/unicode.h"

namespace {

// The code point after a run: none at the paragraph's end (a break), and a marker for an
// empty run after it (no break).
constexpr uint32_t kNoCodepoint = 0xFFFFFFFF;
constexpr uint32_t kEmptyRunMarker = 0xFFFFFFFE;

// Length in UTF-16 units: U+0041 takes 1, while U+1F600 is above 0xFFFF and takes 2.
int32_t UnitsOf(uint32_t codepoint) {
    return codepoint > 0xFFFF ? 2 : 1;
}

}  // namespace

// The runs form a ring, so the last one is followed by the head. A run without a paragraph counts
// as last too.
bool QVBlock::IsLastOfParagraph() const {
    return paragraph_ == nullptr || Next() == paragraph_->GetBlocks();
}

// Adds up chunk widths until one overflows or the run ends. With chunks of 30, 30 and 30 and 70
// available, the sums are 60, then 90: break_offset falls after the second chunk, something_fits
// is true and fits_whole false.
void QVBlock::Fit(float available, QVBlockFit& r_fit) const {
    r_fit = QVBlockFit();
    int32_t end = GetEnd();
    if (size_ == 0) {
        r_fit.fits_whole = true;
        r_fit.break_offset = index_;
        r_fit.something_fits = IsLastOfParagraph();
        return;
    }
    // A resolved image cannot be split: it fits whole or not at all, and the break offset is its
    // end either way.
    if (IsImage() && GetResolvedImage() != nullptr) {
        r_fit.break_offset = end;
        r_fit.fits_whole = r_fit.something_fits = available >= MeasureRange(index_, size_);
        return;
    }
    QV_ASSERT(paragraph_ != nullptr);
    // Whether a break may fall at the run's end depends on the code point that follows, which
    // belongs to the next run.
    uint32_t after_run = kNoCodepoint;
    if (!IsLastOfParagraph())
        after_run = Next()->GetSize() == 0 ? kEmptyRunMarker : Next()->GetCodepointAt(0);

    // -1 means no break opportunity was met; the offset then falls back to the run's start.
    int32_t last_break = -1;
    // After a tab the segment may start on the next line: an empty chunk that fits.
    if (segment_ != nullptr && segment_->GetFirstBlock() == this &&
        segment_->GetLine()->GetFirstSegment() != segment_ && index_ > 0 &&
        paragraph_->GetCodepointAt(paragraph_->PreviousCodepoint(index_)) == '\t') {
        r_fit.something_fits = true;
        last_break = index_;
    }
    float sum = 0;
    int32_t start = index_;
    while (start < end) {
        // One chunk: up to the next break opportunity or the run's end.
        int32_t at = start;
        bool breaks = false;
        // Each code point is read once: the one after a pair is the first of the next.
        uint32_t codepoint = paragraph_->GetCodepointAt(at);
        for (;;) {
            at += UnitsOf(codepoint);
            if (at >= end) {
                at = end;
                breaks = after_run == kNoCodepoint || (after_run != kEmptyRunMarker &&
                                                       QVTextCanBreakBetween(codepoint, after_run));
                break;
            }
            uint32_t next = paragraph_->GetCodepointAt(at);
            if (QVTextCanBreakBetween(codepoint, next)) {
                breaks = true;
                break;
            }
            codepoint = next;
        }
        sum += MeasureRange(start, at - start);
        // Tested before last_break moves, so an overflowing chunk leaves the earlier break in
        // place. A first chunk that is too wide gets past this test, because nothing fits yet, and
        // can still set last_break to its own end.
        if (r_fit.something_fits && sum > available) break;
        if (sum <= available) {
            r_fit.something_fits = true;
            r_fit.fits_whole = at == end;
        }
        if (breaks) last_break = at;
        if (sum >= available || at == end) break;
        start = at;
    }
    int32_t offset = last_break < 0 ? index_ : last_break;
    // Spaces after the break stay on this side of it, whatever their width, but only up to the
    // run's end.
    while (offset < end && QVTextIsSpace(paragraph_->GetCodepointAt(offset)))
        offset = paragraph_->NextCodepoint(offset);
    r_fit.break_offset = offset;
}

// Walks the run character by character and returns the offset whose boundary matches x. With
// trailing, the character that contains x is chosen instead of the nearer boundary.
int32_t QVBlock::GetIndexAtX(float x, bool trailing, bool last_of_line, bool skip_zero_width) {
    x -= x_;
    int32_t end = GetEnd();
    if (IsImage() && GetResolvedImage() != nullptr)
        return !trailing && x >= GetWidth(false) / 2 ? index_ + 1 : index_;
    QV_ASSERT(paragraph_ != nullptr);
    bool rtl = IsRightToLeft();
    float width = GetWidth(false);
    bool tab_to_edge = segment_ != nullptr && segment_->GetLastBlock() == this && size_ > 0 &&
                       paragraph_->GetCodepointAt(paragraph_->PreviousCodepoint(end)) == '\t';
    // Each boundary is measured from the run's start, not summed from single characters. Right to
    // left mirrors it: a piece of 20 in a width of 50 gives 30.
    auto x_of = [&](int32_t boundary) {
        if (boundary == end && tab_to_edge)
            return float(segment_->GetRight()) - segment_->GetContentLeft() - x_;
        float piece = MeasureRange(index_, boundary - index_);
        return rtl ? width - piece : piece;
    };
    int32_t previous = index_;
    float previous_x = x_of(index_);
    int32_t answer = -1;
    while (previous < end) {
        int32_t boundary = paragraph_->NextCharacter(previous);
        // A character may reach beyond the run's end, so its boundary is cut back to it.
        if (boundary > end) boundary = end;
        float boundary_x = x_of(boundary);
        // For characters 10 wide and x at 14, the midpoints are 5 and 15, so the second
        // character's start is the answer; at 16 it is the third's.
        float decision = trailing ? boundary_x : (previous_x + boundary_x) / 2;
        if (rtl ? decision <= x : decision > x) {
            answer = previous;
            break;
        }
        previous = boundary;
        previous_x = boundary_x;
    }
    if (answer < 0) {
        // Past the end of a wrapped line lands before its last character.
        if (end != paragraph_->GetLength() && last_of_line && size_ > 0)
            return paragraph_->PreviousCharacter(end);
        return end;
    }
    float at_x = x_of(answer);
    // Several offsets can share one x. Skipping moves to the last of them, otherwise the first is
    // taken; the comparison is exact.
    if (skip_zero_width) {
        while (answer < end && x_of(answer + 1) == at_x)
            ++answer;
    } else {
        while (answer > index_ && x_of(answer - 1) == at_x)
            --answer;
    }
    return answer;
}

// Expects an offset within the run. With x_ at 100, a width of 50 and a piece of 20, the result is
// 120 left to right and 130 right to left.
float QVBlock::GetXOfIndex(int32_t offset) {
    int32_t end = GetEnd();
    if (offset == end && size_ > 0 && segment_ != nullptr && segment_->GetLastBlock() == this &&
        paragraph_->GetCodepointAt(paragraph_->PreviousCodepoint(end)) == '\t')
        return float(segment_->GetRight() - segment_->GetLeft());
    float piece = MeasureRange(index_, offset - index_);
    return IsRightToLeft() ? x_ + GetWidth(false) - piece : x_ + piece;
}

// Looks for the run one visual place lower in the same segment, then goes on to the visually last
// run of the segment before. The paragraph's first segment has none before it.
QVBlock* QVBlock::FindVisualPrevious() const {
    if (segment_ == nullptr) return nullptr;
    for (QVBlock* block = segment_->GetFirstBlock();; block = block->Next()) {
        if (block->visual_index_ + 1 == visual_index_) return block;
        if (block == segment_->GetLastBlock()) break;
    }
    QVParagraph* paragraph = segment_->GetParagraph();
    if (segment_ == paragraph->GetSegments()) return nullptr;
    return segment_->Prev()->GetVisualLast();
}

QVBlock* QVBlock::FindVisualNext() const {
    if (segment_ == nullptr) return nullptr;
    // The end test follows the visit, because the last run must be examined too and Next() would
    // carry on past the segment.
    for (QVBlock* block = segment_->GetFirstBlock();; block = block->Next()) {
        if (block->visual_index_ == visual_index_ + 1 && block->size_ > 0) return block;
        if (block == segment_->GetLastBlock()) break;
    }
    QVParagraph* paragraph = segment_->GetParagraph();
    // Segments form a ring as well, so the one before the head is the last.
    QVSegment* last = paragraph->GetSegments()->Prev();
    if (segment_ == last) return nullptr;
    QVBlock* next_first = segment_->Next()->GetVisualFirst();
    QVBlock* last_first = last->GetVisualFirst();
    if (next_first != nullptr && next_first->size_ > 0 && last_first != nullptr &&
        last_first->size_ == 0)
        return next_first;
    return nullptr;
}
