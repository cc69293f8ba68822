// Ranges of a field's text for the chunk properties: where a range starts, where it lies on
// the card, and its flagged stretches.
#include "engine/text/field_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/script/property_value.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_index.h"

namespace {

// Turns a range in code units of a card's whole text into paragraphs and offsets within them, then
// measures it or reads and writes its flags. LocateRange does the first step for both the
// measuring and the reading, which then walk on through the ring and take each paragraph's length
// plus one for its break off what remains. Numbers handed to callers count characters from 1 over
// the whole text, so the characters of earlier paragraphs are added up first. Line and character
// numbers need no layout, but positions and sizes do.
constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

// The characters of a paragraph's text, surrogate pairs and clusters counted once.
uint32_t CharactersOf(const QVParagraph& paragraph, int32_t units) {
    QVStringRef text = paragraph.GetText();
    if (text == nullptr || units <= 0) return 0;
    QVRange chars{0, 0};
    units = std::min(units, paragraph.GetLength());
    // If the mapping fails, the count falls back to code units.
    if (!QVStringUnmapIndices(text, kQVStringIndexGraphemes, QVRange{0, uint32_t(units)}, chars))
        return uint32_t(units);
    return chars.length;
}

}  // namespace

// Rewrites both offsets to count from the start of the paragraph returned. x_finish is not cut to
// that paragraph, so a range that runs on keeps its full reach and the caller walks the ring with
// it.
QVParagraph* QVField::LocateRange(uint32_t card_id, int32_t& x_start, int32_t& x_finish,
                                  int32_t* r_index) {
    QVParagraph* ring = GetParagraphsForCard(card_id);
    if (ring == nullptr) return nullptr;
    int64_t base = 0;
    int32_t index = 0;
    int32_t start = std::max(x_start, 0);
    QVParagraph* at = FindParagraphAt(ring, start, base, index);
    int64_t relative = int64_t(start) - base;
    // kWhole means up to the end of the text and is not rebased, so it still reads as unbounded
    // afterwards.
    int64_t finish = x_finish == kWhole ? kWhole : int64_t(x_finish) - base;
    // A start past the paragraph's end becomes an empty range at that end: with a length of 5 and
    // a relative start of 8, both offsets become 5.
    if (relative > at->GetLength()) relative = finish = at->GetLength();
    x_start = int32_t(relative);
    x_finish = int32_t(std::clamp<int64_t>(finish, std::numeric_limits<int32_t>::min(), kWhole));
    if (r_index != nullptr) *r_index = index;
    return at;
}

int32_t QVField::MeasureChunk(QVFieldChunkMeasure measure, uint32_t card_id, int32_t start,
                              int32_t finish, QVRectangle32& r_rect) {
    r_rect = QVRectangle32{0, 0, 0, 0};
    QVParagraph* ring = GetParagraphsForCard(card_id);
    if (ring == nullptr) return 0;
    // A reversed range is measured as an empty one at its start.
    if (finish < start) finish = start;
    int32_t index = 0;
    int32_t relative_start = start, relative_finish = finish;
    QVParagraph* first = LocateRange(card_id, relative_start, relative_finish, &index);
    if (first == nullptr) return 0;
    if (measure == QVFieldChunkMeasure::kLineIndex) return index + 1;
    if (measure == QVFieldChunkMeasure::kCharIndex) {
        uint32_t characters = 0;
        // For "ab" and "cde", unit 4 lies in the second paragraph at offset 1. The first gives 2
        // characters and a break, offset 1 adds one more, and the final 1 makes the number count
        // from 1: character 5, the "d".
        for (QVParagraph* paragraph = ring; paragraph != first; paragraph = paragraph->Next())
            characters += CharactersOf(*paragraph, paragraph->GetLength()) + 1;
        return int32_t(characters + CharactersOf(*first, relative_start) + 1);
    }
    // The layout measures need the shown text laid out.
    if (open_count_ == 0 || ring != paragraphs_) return 0;
    ComputeExtents(false);
    int32_t x = 0, line_top = 0;
    first->GetIndexPosition(relative_start, line_height_, x, line_top);
    int32_t top = GetTextOriginY() + GetParagraphTop(index) + line_top;

    // The leftmost and rightmost x of the range in each line it covers.
    int32_t left = std::numeric_limits<int32_t>::max();
    int32_t right = std::numeric_limits<int32_t>::min();
    int32_t s = relative_start, e = relative_finish;
    for (QVParagraph* paragraph = first;;) {
        // Each paragraph's extent starts afresh at the line that holds its start.
        int32_t own_left = std::numeric_limits<int32_t>::max();
        int32_t own_right = std::numeric_limits<int32_t>::min();
        paragraph->GetRangeExtent(s, e, own_left, own_right);
        // A paragraph that adds no extent leaves own_left above own_right, and its limits must not
        // reach the totals.
        if (own_left <= own_right) {
            left = std::min(left, own_left);
            right = std::max(right, own_right);
        }
        if (e <= 0 || paragraph->Next() == ring) break;
        paragraph = paragraph->Next();
        s = std::max(s, 0);
    }
    int32_t out_left = 0, out_width = 0;
    // If no paragraph gave an extent, left is still above right, so left and width stay 0.
    if (left <= right) {
        out_left = int32_t(std::floor(double(GetTextOriginX()) + left));
        out_width = int32_t(std::ceil(double(right) - left));
    }

    // From the top of the start's line to the bottom of the end's.
    int32_t height = 0;
    // Kept in 64 bits apart from s and e, since this walk needs the finish afresh. With a finish
    // of 10 and paragraphs of 4 and 8 units, the first counts in full, 5 units remain, and the
    // second counts down to the line holding offset 5.
    int64_t remaining = relative_finish;
    for (QVParagraph* paragraph = first;;) {
        auto offset = int32_t(std::min<int64_t>(remaining, paragraph->GetLength()));
        height += paragraph->GetHeightToIndex(offset, line_height_);
        remaining -= int64_t(paragraph->GetLength()) + 1;
        if (remaining < 0 || paragraph->Next() == ring) break;
        paragraph = paragraph->Next();
    }
    // The sum starts at the top of the first paragraph, so the lines above the start's line come
    // off.
    height -= line_top;

    switch (measure) {
        case QVFieldChunkMeasure::kTop:
            return top;
        case QVFieldChunkMeasure::kLeft:
            return out_left;
        case QVFieldChunkMeasure::kWidth:
            return out_width;
        case QVFieldChunkMeasure::kHeight:
            return height;
        default:
            // Only this case fills r_rect; the single measures return their value and leave it
            // zero.
            r_rect = QVRectangle32{out_left, top, out_width, height};
            return 0;
    }
}

bool QVField::GetFlaggedRangesOfRange(uint32_t card_id, int32_t start, int32_t finish,
                                      std::vector<std::pair<uint32_t, uint32_t>>& r_pairs) {
    r_pairs.clear();
    QVParagraph* ring = GetParagraphsForCard(card_id);
    QVParagraph* paragraph = LocateRange(card_id, start, finish);
    if (ring == nullptr || paragraph == nullptr) return false;
    uint32_t base = 0;
    // The pairs are numbered over the card's whole text, so base starts with the characters and
    // breaks before the range.
    for (QVParagraph* before = ring; before != paragraph; before = before->Next())
        base += CharactersOf(*before, before->GetLength()) + 1;
    for (;;) {
        int32_t length = paragraph->GetLength();
        if (!paragraph->GetFlaggedRanges(start, std::min(finish, length), base, r_pairs))
            return false;
        base += CharactersOf(*paragraph, length) + 1;
        // With 10 units left and a length of 4, the next paragraph gets 5; the break takes one.
        // From there on the range begins at offset 0.
        finish -= length + 1;
        start = 0;
        if (finish <= 0 || paragraph->Next() == ring) break;
        paragraph = paragraph->Next();
    }
    return true;
}

bool QVField::SetFlaggedRangesOfRange(QVExecContext& context, uint32_t card_id, int32_t start,
                                      int32_t finish,
                                      const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    using QVFieldRanges::WriteRuns;
    auto flag = [&](int32_t from, int32_t to, bool on) {
        return WriteRuns(context, *this, card_id, from, to, QVRangeUpdateMode::kLocal,
                         [&](QVBlock& run) { return run.SetFlaggedAttribute(context, on); });
    };
    // Old flags in the range are cleared first, so the pairs replace them; text outside the range
    // keeps its flags.
    if (!flag(start, finish, false)) return false;
    QVParagraph* ring = GetParagraphsForCard(card_id);
    QVAutoStringRef text;
    if (ring == nullptr || !GetTextOfParagraphs(ring, 0, kWhole, text.Out())) return false;
    int64_t length = QVStringGetLength(text);
    for (const auto& [first, last] : pairs) {
        if (last < first || last < 1) continue;
        auto from = uint32_t(std::max(first, 1) - 1);
        QVRange units;
        if (!QVStringMapIndices(text, kQVStringIndexGraphemes, QVRange{from, uint32_t(last) - from},
                                units))
            continue;
        // The pairs count from the start of the whole text, not of the range, and are cut to the
        // range. With one unit a character and a range of 10 to 20, the pair 8,14 covers units 7
        // to 14 and flags 10 to 14.
        int64_t a = std::max<int64_t>(units.offset, start);
        int64_t b = std::min<int64_t>({int64_t(units.offset) + units.length, length, finish});
        if (a >= b) continue;
        // A failure here leaves the range cleared, with just the earlier pairs flagged.
        if (!flag(int32_t(a), int32_t(b), true)) return false;
    }
    return true;
}
