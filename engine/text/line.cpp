// Lines: cutting the runs into segments at tabs, tab stops and alignments, placing and breaking
// segments, hit testing and positions, and the redraw bookkeeping.
#include "engine/text/line.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/objects/font.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/text/block.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "engine/text/segment.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"

namespace {

// The field's one stop without stops of its own: eight spaces of its font, or 64.
uint16_t DefaultTabStop(const QVField* field) {
    QVFont* font = field == nullptr ? nullptr : field->GetFont();
    if (font == nullptr) return 64;
    QVAutoRef<QVStringRef> space;
    if (!QVStringCreateWithNativeChars(" ", 1, space.Out())) return 64;
    float width = QVFontMeasureTextFloat(
        font, space, QVStackDeviceTransform(QVRedrawStackOf(const_cast<QVField*>(field))));
    // A space 3.5 wide gives 28. A font whose space measures nothing falls back to 64, and the
    // upper bound keeps the value inside uint16_t.
    int32_t stop = int32_t(8 * width);
    return stop <= 0 ? 64 : uint16_t(std::min(stop, 65535));
}

}  // namespace

// The runs form a ring, so the run before the first is the last one, and the line starts out
// holding them all. An unwrapped line gets its visual order here; Layout resolves it again for the
// segments that stay after breaking.
bool QVLine::SetBlocks(QVBlock* first, bool unwrapped) {
    first_block_ = first;
    last_block_ = first->Prev();
    if (!SplitIntoSegments()) return false;
    if (unwrapped)
        for (QVSegment* segment = first_segment_;; segment = segment->Next()) {
            segment->ResolveVisualOrder();
            if (segment == last_segment_) break;
        }
    return true;
}

// A segment closed by a tab ends with the run holding that tab. With one run over a, tab, b, the
// tab is at 1, the run splits at 2, the first segment takes [0,2) and the final one [2,3). A line
// without tabs still gets one segment, and the loops over segments count on that, as they read
// first_segment_ unchecked.
bool QVLine::SplitIntoSegments() {
    QVParagraph* paragraph = paragraph_;
    QVBlock* start = first_block_;
    for (QVBlock* block = first_block_;; block = block->Next()) {
        bool last = block == last_block_;
        int32_t tab = -1;
        for (int32_t at = block->GetIndex(); at < block->GetEnd(); ++at)
            if (paragraph->GetCodepointAt(at) == '\t') {
                tab = at;
                break;
            }
        if (tab >= 0) {
            // Every tab closes a segment; after a last tab an empty run starts the final one.
            if (tab + 1 < block->GetEnd() || last) {
                if (!block->Split(tab + 1)) return false;
                // The split put the remainder behind this run, so the line's end moves to it and
                // the loop goes on to look for further tabs there.
                if (last) last_block_ = block->Next();
                last = false;
            }
            auto segment = new (std::nothrow) QVSegment(this);
            if (segment == nullptr) return false;
            segment->SetBlocks(start, block);
            paragraph->AppendSegment(segment);
            if (first_segment_ == nullptr) first_segment_ = segment;
            last_segment_ = segment;
            start = block->Next();
        }
        if (last) break;
    }
    if (start != first_block_ || last_segment_ == nullptr ||
        last_segment_->GetLastBlock() != last_block_) {
        auto segment = new (std::nothrow) QVSegment(this);
        if (segment == nullptr) return false;
        segment->SetBlocks(start, last_block_);
        paragraph->AppendSegment(segment);
        if (first_segment_ == nullptr) first_segment_ = segment;
        last_segment_ = segment;
    }
    return true;
}

void QVLine::SetSegments(QVSegment* first, QVSegment* last) {
    first_segment_ = first;
    last_segment_ = last;
    first_block_ = first->GetFirstBlock();
    last_block_ = last->GetLastBlock();
    for (QVSegment* segment = first;; segment = segment->Next()) {
        segment->SetLine(this);
        if (segment == last) break;
    }
    width_ = ascent_ = descent_ = leading_ = 0;
    redraw_width_ = 0;
}

bool QVLine::IsRightToLeft() const {
    return paragraph_->IsRightToLeft();
}

// Segment 0 starts at 0. On a grid, stop n is taken by its number whatever the position; otherwise
// the first stop beyond the position counts. Past the listed stops the last interval repeats: with
// 50 and 120, position 130 gives 120 + (10 / 70 + 1) * 70 = 190, and stop 3 on a grid is also 190.
int32_t QVLine::GetTabStop(uint32_t n, int32_t position) const {
    if (n == 0) return 0;
    uint16_t count = 0;
    bool grid = false;
    const uint16_t* stops = paragraph_->GetEffectiveTabStops(count, grid);
    uint16_t fallback = 0;
    if (count == 0) {
        fallback = DefaultTabStop(paragraph_->GetParent());
        stops = &fallback;
        count = 1;
    }
    int32_t last = stops[count - 1];
    // A lone stop is its own interval, so 64 repeats at 128, 192 and on.
    int32_t interval = count == 1 ? stops[0] : last - int32_t(stops[count - 2]);
    int32_t stop;
    if (grid) {
        stop = n <= count ? int32_t(stops[n - 1]) : last + int32_t(n - count) * interval;
    } else {
        stop = -1;
        for (uint16_t i = 0; i < count; ++i)
            if (int32_t(stops[i]) > position) {
                stop = stops[i];
                break;
            }
        if (stop < 0)
            stop = interval <= 0 ? position : last + ((position - last) / interval + 1) * interval;
    }
    // Equal stops leave no positive interval, and a grid stop can coincide with the position; the
    // extra unit keeps the result different from the position.
    return stop == position ? stop + 1 : stop;
}

uint8_t QVLine::GetTabAlignment(uint32_t n) const {
    uint16_t count = 0;
    const uint32_t* alignments = paragraph_->GetEffectiveTabAlignments(count);
    if (count > 0) return uint8_t(alignments[std::min<uint32_t>(n, count - 1u)]);
    // Without its own, the field's.
    const QVField* field = paragraph_->GetParent();
    if (field != nullptr && field->CountTabAlignments() > 0)
        return uint8_t(
            field->GetTabAlignments()[std::min<uint32_t>(n, field->CountTabAlignments() - 1u)]);
    return IsRightToLeft() ? kQVSegmentAlignRight : kQVSegmentAlignLeft;
}

// p is where the previous content ended. A segment's right is the stop its successor gets as left,
// since both calls use the same n and the same rounded position, so neighbouring cells touch.
// Breaking in Fit can end the line early, and the loop then stops once r_rest is set.
bool QVLine::Layout(bool wrap, int32_t width, QVLine*& r_rest) {
    r_rest = nullptr;
    bool grid = paragraph_->GetEffectiveVGrid();
    bool rtl = IsRightToLeft();
    width_ = ascent_ = descent_ = leading_ = 0;
    float p = 0;
    uint32_t n = 0;
    for (QVSegment* segment = first_segment_;; segment = segment->Next()) {
        int32_t left = GetTabStop(n, int32_t(std::ceil(p)));
        segment->SetLeft(int16_t(left));
        segment->SetAlignment(GetTabAlignment(n));
        segment->ClearWidth();
        if (wrap) {
            if (!segment->Fit(float(width - left), r_rest)) return false;
            // A segment that overflowed went to the next line whole.
            if (r_rest != nullptr && r_rest->GetFirstSegment() == segment) break;
        }
        float c = segment->GetWidth();
        n += 1;
        float right = float(GetTabStop(n, int32_t(std::ceil(c)) + left));
        // The final segment needs no room up to a further stop: with left 64 and content 30.5,
        // right is 94.5 instead of 128. Content aligned to the far side keeps the whole cell,
        // because it sits against that edge.
        if (!grid && segment == last_segment_ && !segment->EndsWithTab()) {
            uint8_t alignment = segment->GetAlignment();
            if ((!rtl && alignment != kQVSegmentAlignRight) ||
                (rtl && alignment != kQVSegmentAlignLeft))
                right = left + c;
        }
        width_ += right - left;
        segment->SetRight(int16_t(std::ceil(right)));
        if (r_rest != nullptr || segment == last_segment_) break;
        p = left + c;
    }
    if (rtl) {
        // Against the width rounded up, as the rights are, so that the segments tile it.
        int32_t whole = GetWidth();
        for (QVSegment* segment = first_segment_;; segment = segment->Next()) {
            int16_t left = segment->GetLeft();
            segment->SetLeft(int16_t(whole - segment->GetRight()));
            segment->SetRight(int16_t(whole - left));
            if (segment == last_segment_) break;
        }
    }
    offset_ = 0;
    // Free space is shared out only when there is a wrapping width to measure against. For width
    // 300 and a line of 200, align 1 gives 50 and align 2 gives 100; a line wider than the width
    // gets a negative offset.
    if (wrap && !grid) {
        uint32_t align = paragraph_->GetEffectiveTextAlign();
        if (align == 1) offset_ = int16_t((width - width_) * 0.5f);
        if (align == 2) offset_ = int16_t(width - width_);
    }
    redraw_width_ = width_;
    for (QVSegment* segment = first_segment_;; segment = segment->Next()) {
        segment->ResolveVisualOrder();
        if (segment == last_segment_) break;
    }
    return true;
}

void QVLine::GetRange(int32_t& r_index, int32_t& r_length) const {
    r_index = first_block_->GetIndex();
    r_length = last_block_->GetEnd() - r_index;
}

int32_t QVLine::GetWidth() const {
    return int32_t(std::ceil(width_));
}

// The maxima are taken separately, so runs of 10 over 2 and 8 over 4 make a line of ascent 10 and
// descent 4, taller than either.
void QVLine::AddBlockMetrics(const QVBlock& block) {
    ascent_ = std::max(ascent_, block.GetAscent());
    descent_ = std::max(descent_, block.GetDescent());
    leading_ = std::max(leading_, block.GetLeading());
}

int32_t QVLine::GetIndexAtX(int32_t x, bool trailing, bool skip_zero_width) {
    QVBlock* found = nullptr;
    QVSegment* found_segment = nullptr;
    for (QVSegment* segment = first_segment_;; segment = segment->Next()) {
        float content_left = segment->GetContentLeft();
        for (QVBlock* block = segment->GetFirstBlock();; block = block->Next()) {
            float left = content_left + block->GetX();
            if (left <= x && x <= left + block->GetWidth(false)) {
                found = block;
                break;
            }
            if (block == segment->GetLastBlock()) break;
        }
        found_segment = segment;
        if (found == nullptr && x > segment->GetLeft() && x <= segment->GetRight()) {
            // x lies in the cell but beside its content, so the nearer content wins. If the
            // previous content ends at 60 and this one starts at 100, the middle is 80: x 70 goes
            // to the previous segment's visual last run, x 85 to this one's visual first.
            if (x < content_left) {
                found = segment->GetVisualFirst();
                if (segment != first_segment_ &&
                    x < (segment->Prev()->GetContentRight() + content_left) / 2) {
                    found_segment = segment->Prev();
                    found = found_segment->GetVisualLast();
                }
            } else {
                found = segment->GetVisualLast();
                if (segment != last_segment_ &&
                    x >= (segment->GetContentRight() + segment->Next()->GetContentLeft()) / 2) {
                    found_segment = segment->Next();
                    found = found_segment->GetVisualFirst();
                }
            }
        }
        if (found != nullptr || segment == last_segment_) break;
    }
    // x beyond the last segment falls to the last run. The segment is then read from the chosen
    // run, and x is passed relative to that segment's content, the origin that run positions use.
    if (found == nullptr) found = last_block_;
    found_segment = found->GetSegment();
    QV_ASSERT(found_segment != nullptr);
    return found->GetIndexAtX(float(x) - found_segment->GetContentLeft(), trailing,
                              found == last_block_, skip_zero_width);
}

// An offset between two runs belongs to both. It stays with the earlier one unless the next side
// is asked for or that run is visually last in its segment; then the next run answers, which after
// a tab lies in the next segment. The walk does not go past the line's last run.
float QVLine::GetXOfIndex(int32_t offset, bool next_run_side) {
    QVBlock* block = first_block_;
    for (;;) {
        if (block == last_block_) break;
        if (block->GetEnd() > offset) break;
        if (block->GetEnd() == offset) {
            QVSegment* segment = block->GetSegment();
            bool visual_last = segment != nullptr && segment->GetVisualLast() == block;
            if (!next_run_side && !visual_last) break;
        }
        block = block->Next();
    }
    return block->GetXOfIndex(offset) + block->GetSegment()->GetContentLeft();
}

void QVLine::MarkForRedraw() {
    // At least 1, so an empty line still differs from a clean one, whose value is 0.
    redraw_width_ = std::max(width_, 1.0f);
}

void QVLine::TakeRedrawFrom(const QVLine& old) {
    // Going from 120 to 80 yields 120, so the strip the old line covered is repainted too.
    redraw_width_ = old.width_ != width_ ? std::max(old.width_, width_) : width_;
}

void QVLine::Draw(QVContext& context, int32_t x, int32_t baseline, int32_t selection_start,
                  int32_t selection_end, uint16_t paragraph_style) {
    for (QVSegment* segment = first_segment_;; segment = segment->Next()) {
        segment->Draw(context, x, baseline, selection_start, selection_end, paragraph_style);
        if (segment == last_segment_) break;
    }
}
