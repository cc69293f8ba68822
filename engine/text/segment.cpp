// Tab segments: breaking a line inside one, the content edges by alignment and the visual order
// of the runs.
#include "engine/text/segment.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/images/context.h"
#include "engine/objects/text_style.h"
#include "engine/text/block.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "foundation/assert.h"
#include "foundation/bidi.h"

// Takes padding only where the paragraph shows a vertical grid. A null line is accepted here, but
// GetParagraph needs a line, so such a segment must get one before it is measured or fitted.
QVSegment::QVSegment(QVLine* line) : line_(line) {
    QVParagraph* paragraph = line == nullptr ? nullptr : line->GetParagraph();
    if (paragraph != nullptr && paragraph->GetEffectiveVGrid())
        padding_ = uint16_t(paragraph->GetEffectivePadding());
}

QVParagraph* QVSegment::GetParagraph() const {
    return line_->GetParagraph();
}

// Takes the runs from first to last, both included, and points each back at this segment. Neither
// may be null, and last has to be reachable from first by Next, or the loop does not end.
void QVSegment::SetBlocks(QVBlock* first, QVBlock* last) {
    first_ = first;
    last_ = last;
    for (QVBlock* block = first;; block = block->Next()) {
        block->SetSegment(this);
        if (block == last) break;
    }
}

// Looks at the last code point of the last run. An empty last run counts as no tab, even if the
// run before it ends with one.
bool QVSegment::EndsWithTab() const {
    if (last_ == nullptr || last_->GetSize() == 0) return false;
    QVParagraph* paragraph = GetParagraph();
    return paragraph->GetCodepointAt(paragraph->PreviousCodepoint(last_->GetEnd())) == '\t';
}

float QVSegment::GetWidth() {
    // A width of 0 stands for not measured yet. A segment that really is 0 wide is just summed
    // again on each call; whoever changes the runs has to reset width_, as Fit does.
    if (width_ != 0) return width_;
    float sum = 0;
    for (QVBlock* block = first_;; block = block->Next()) {
        sum += block->GetWidth(false);
        if (block == last_) break;
    }
    width_ = sum;
    return width_;
}

float QVSegment::GetContentLeft() {
    float c = GetWidth();
    bool grid = GetParagraph()->GetEffectiveVGrid();
    float d = padding_;
    switch (alignment_) {
        case kQVSegmentAlignCenter: {
            float at = left_ + (right_ - left_ - c) * 0.5f;
            // In a grid the content never starts left of the padding. With edges 100 and 300,
            // padding 4 and a width of 50, centred content starts at 175; with a width of 250 the
            // sum gives 75, and the limit moves it to 104.
            return grid ? std::max(at, left_ + d) : at;
        }
        case kQVSegmentAlignRight:
            return grid ? std::max(right_ - d - c, left_ + d) : right_ - c;
        default:
            return left_ + d;
    }
}

// Mirrors GetContentLeft: in a grid the right end is held at the right edge less the padding. With
// edges 100 and 300, padding 4 and a width of 250, centred content would end at 325 and is limited
// to 296.
float QVSegment::GetContentRight() {
    float c = GetWidth();
    bool grid = GetParagraph()->GetEffectiveVGrid();
    float d = padding_;
    switch (alignment_) {
        case kQVSegmentAlignCenter: {
            float at = right_ - (right_ - left_ - c) * 0.5f;
            return grid ? std::min(at, right_ - d) : at;
        }
        case kQVSegmentAlignRight:
            return right_ - d;
        default:
            return grid ? std::min(left_ + d + c, right_ - d) : left_ + d + c;
    }
}

// Cuts the segment where it stops fitting. True with a null r_rest means that nothing moved on;
// otherwise r_rest is a new line holding the rest, which passes to the caller. False means that a
// split or an allocation failed.
bool QVSegment::Fit(float available, QVLine*& r_rest) {
    r_rest = nullptr;
    QVParagraph* paragraph = GetParagraph();
    float x = 0;
    QVBlock* candidate = nullptr;
    int32_t at = 0;
    for (QVBlock* block = first_;; block = block->Next()) {
        block->ClearWidth();
        QVBlockFit fit;
        block->Fit(std::max(0.0f, available - x), fit);
        bool last = block == last_;
        if (fit.fits_whole) {
            // A run that fits whole offers its break only if it lies past the run's start. An
            // empty run has no such offset and counts when something_fits says so.
            if (fit.break_offset > block->GetIndex() ||
                (block->GetSize() == 0 && fit.something_fits)) {
                candidate = block;
                at = fit.break_offset;
            }
        } else if (fit.break_offset > block->GetIndex()) {
            // The break in an overflowing run is used if text before it fits or if no earlier
            // break exists. Say run 0 to 6 fits and offers 6, and the next offers 12 but nothing
            // of it fits: the line is cut at 6.
            if (fit.something_fits || candidate == nullptr) {
                candidate = block;
                at = fit.break_offset;
            }
            break;
        } else if (candidate != nullptr) {
            break;
        }
        // A start that cannot break keeps going until a break is found.
        x += block->GetWidth(false);
        if (last) break;
    }
    // No run offered a break, so the segment stays whole even if it is too wide.
    if (candidate == nullptr) {
        candidate = last_;
        at = last_->GetEnd();
    }

    // Spaces at the break hang at the end of the line, into the runs after it too.
    for (;;) {
        // With the runs "one " and " two" and a break at 4, the next run starts with a space, so
        // the break moves to 5 and the new line starts at "two". Empty runs in between are stepped
        // over, but only if a run with a leading space follows them.
        while (at < candidate->GetEnd() && QVTextIsSpace(paragraph->GetCodepointAt(at)))
            at = paragraph->NextCodepoint(at);
        if (at < candidate->GetEnd() || candidate == last_) break;
        QVBlock* next = candidate->Next();
        while (next != last_ && next->GetSize() == 0)
            next = next->Next();
        if (next->GetSize() == 0 || !QVTextIsSpace(paragraph->GetCodepointAt(next->GetIndex())))
            break;
        candidate = next;
        at = next->GetIndex();
    }

    // A vertical tab breaks right after it. Only the text up to the break is searched, so that
    // a long rest is not walked again for every line.
    bool forced = false;
    // The first vertical tab wins over the break found by width, even if it lies in an earlier
    // run.
    for (QVBlock* block = first_;; block = block->Next()) {
        int32_t until = std::min(block->GetEnd(), at);
        int32_t found = -1;
        for (int32_t i = block->GetIndex(); i < until; ++i)
            if (QVStringGetCharAtIndex(paragraph->GetText(), uint32_t(i)) == 11) {
                found = i;
                break;
            }
        if (found >= 0) {
            candidate = block;
            at = found + 1;
            forced = true;
            break;
        }
        if (block == candidate) break;
    }

    bool split = false;
    // A break on a run's boundary needs no split. A vertical tab at the end of a run is split all
    // the same, which leaves an empty run behind it; if it ends the text, that empty run gives the
    // new line something to hold.
    if ((at > candidate->GetIndex() && at < candidate->GetEnd()) ||
        (forced && at == candidate->GetEnd())) {
        if (!candidate->Split(at)) return false;
        // The new half must know its segment, and if the last run was the one cut, last_ has to
        // move on to that half, or the rest would drop out of the segment.
        candidate->Next()->SetSegment(this);
        if (candidate == last_) last_ = candidate->Next();
        split = true;
    }
    // The runs' widths were cleared and measured anew above, so the stored sum no longer holds. It
    // must be reset before GetWidth is asked below.
    width_ = 0;

    QVLine* line = line_;
    bool at_end = candidate == last_ && at == last_->GetEnd();
    // Only a segment that is not the first on its line may move down whole. The first one stays
    // however wide it is; otherwise it would be handed from line to line without end.
    if (at_end) {
        // A segment after a tab that is wider than what is left goes to the next line whole.
        bool overflow = !split && GetWidth() > available && line->GetFirstSegment() != this &&
                        Prev()->EndsWithTab();
        if (!overflow) return true;
        auto rest = new (std::nothrow) QVLine(paragraph);
        if (rest == nullptr) return false;
        // The line's last segment is read before SetEnd shortens the line, so the segments after
        // this one move along with it.
        rest->SetSegments(this, line->GetLastSegment());
        line->SetEnd(Prev(), first_->Prev());
        r_rest = rest;
        return true;
    }

    // The runs after the break start a new segment, and the new line.
    auto segment = new (std::nothrow) QVSegment(line);
    auto rest = new (std::nothrow) QVLine(paragraph);
    // Both objects are made before any link changes, so a failure leaves the segment's own links
    // alone. Deleting the one that is null does nothing.
    if (segment == nullptr || rest == nullptr) {
        delete segment;
        delete rest;
        return false;
    }
    segment->alignment_ = alignment_;
    segment->padding_ = padding_;
    // Uses last_ while it still names the old end; it is set to candidate only further down. Here
    // candidate is never last_, as a break at the segment's end has returned above, so at least
    // one run is left.
    segment->SetBlocks(candidate->Next(), last_);
    QVRingListInsertAfter(this, segment);
    // If this segment ended the line, the new one is now the last; otherwise the segments after it
    // go to the new line too.
    QVSegment* line_last = line->GetLastSegment() == this ? segment : line->GetLastSegment();
    last_ = candidate;
    rest->SetSegments(segment, line_last);
    line->SetEnd(this, candidate);
    r_rest = rest;
    return true;
}

// Places the runs from left to right by their bidi levels. Levels 0, 1, 1, 0 give the order 0, 2,
// 1, 3; with widths 10, 20, 30, 5 the third run then gets x 10, the second 40 and the fourth 60.
// These positions count from the start of the content, not from the line.
void QVSegment::ResolveVisualOrder() {
    std::vector<QVBlock*> blocks;
    std::vector<uint8_t> levels;
    for (QVBlock* block = first_;; block = block->Next()) {
        blocks.push_back(block);
        levels.push_back(block->GetLevel());
        if (block == last_) break;
    }
    std::vector<uint32_t> order(blocks.size());
    QVBidiOrderRuns(levels.data(), uint32_t(levels.size()), order.data());
    float x = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        QVBlock* block = blocks[order[i]];
        line_->AddBlockMetrics(*block);
        block->SetX(x);
        block->SetVisualIndex(uint16_t(i));
        x += block->GetWidth(false);
    }
    visual_first_ = blocks[order.front()];
    visual_last_ = blocks[order.back()];
}

namespace {

// Starts from the paragraph's style, so a run without a style of its own takes the box from there.
uint16_t BoxBits(const QVBlock& block, uint16_t paragraph_style) {
    uint16_t style = paragraph_style;
    block.GetTextStyle(style);
    return style & (kQVTextStyleBox | kQVTextStyleThreeDBox);
}

}  // namespace

void QVSegment::Draw(QVContext& context, int32_t x, int32_t baseline, int32_t selection_start,
                     int32_t selection_end, uint16_t paragraph_style) {
    int32_t c = int32_t(GetWidth());
    // In each alignment, content that fits starts one padding left of what GetContentLeft gives:
    // with edges 100 and 300, padding 4 and a width of 50, right alignment gives 242 here and 246
    // there. The two agree only if the caller's x includes the padding.
    int32_t e = x + left_;
    if (alignment_ == kQVSegmentAlignCenter)
        e = x + left_ + (right_ - 2 * padding_ - left_) / 2 - c / 2;
    else if (alignment_ == kQVSegmentAlignRight)
        e = x + right_ - 2 * padding_ - c;
    for (QVBlock* block = first_;; block = block->Next()) {
        uint32_t edges = 0;
        // Bit 1 is the edge towards the previous run, bit 2 the one towards the next. For the runs
        // plain, boxed, boxed the edges are 0, 1 and 2. The tests for first_ and last_ come first,
        // so a neighbour from another segment is not looked at.
        if (uint16_t box = BoxBits(*block, paragraph_style); box != 0) {
            // A box shared with a neighbour shows no edge between them.
            if (block == first_ || (BoxBits(*block->Prev(), paragraph_style) & box) != box)
                edges |= 1;
            if (block == last_ || (BoxBits(*block->Next(), paragraph_style) & box) != box)
                edges |= 2;
        }
        // Runs are drawn in text order but placed by GetX, so ResolveVisualOrder must have set
        // their positions before.
        block->Draw(context, e + int32_t(block->GetX()), x + left_, x + right_, baseline,
                    selection_start, selection_end, paragraph_style, edges);
        if (block == last_) break;
    }

    // Red dashes under each stretch of flagged runs.
    QVBlock* run_first = nullptr;
    // A second pass, so that no run drawn later can paint over the dashes.
    for (QVBlock* block = first_;; block = block->Next()) {
        bool flagged = block->IsFlagged();
        if (flagged && run_first == nullptr) run_first = block;
        bool ends = run_first != nullptr && (!flagged || block == last_);
        if (ends) {
            // A stretch ends either at an unflagged run, and then the run before it was its last,
            // or at a flagged run that closes the segment.
            QVBlock* run_last = flagged ? block : block->Prev();
            // Rounded outwards to whole pixels, so that a stretch from 10.4 to 25.2 is underlined
            // from 10 to 26.
            int32_t from = int32_t(std::floor(e + run_first->GetX()));
            int32_t to = int32_t(std::ceil(e + run_last->GetX() + run_last->GetWidth(false)));
            static const uint8_t kDashes[2] = {3, 2};
            context.SetForeground(QVColor{0xFF00, 0, 0});
            context.SetAntialias(true);
            context.SetLineAttributes(2, 0, 0, 0);
            context.SetDashes(0, kDashes, 2);
            QVPoint points[2] = {{int16_t(from), int16_t(baseline + 1)},
                                 {int16_t(to), int16_t(baseline + 1)}};
            context.DrawLines(points, 2, false);
            // Dashes, line width, antialiasing and foreground are all put back, since the context
            // is shared with whatever is drawn next. Without a field to supply its foreground,
            // black is used.
            context.SetDashes(0, nullptr, 0);
            context.SetLineAttributes(0, 0, 0, 0);
            context.SetAntialias(false);
            QVField* field = GetParagraph()->GetParent();
            if (field != nullptr)
                field->SetForeground(context, 0, false, false, false);
            else
                context.SetForeground(QVContext::GetBlackColor());
            run_first = nullptr;
        }
        if (block == last_) break;
    }
}
