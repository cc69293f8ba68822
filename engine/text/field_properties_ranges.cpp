// A list field's hilited lines and the flagged stretches of a field's text.
#include <algorithm>
#include <limits>
#include <new>

#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_index.h"

namespace {

// Keeps a list field's hilited lines as a sorted set of line numbers counted from 1, and reads and
// writes the flags on its runs of text. The hilites sit in a use state made on first need, so a
// field without one reads as having none. Callers number flagged ranges in characters of the
// card's whole text, while blocks are cut in code units of one paragraph. Both flag methods
// therefore walk the paragraph ring with a running base that gains one for each line break.
constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

bool IsOpenList(const QVField& field) {
    return field.GetOpenCount() != 0 && (field.GetFlags() & kQVFieldFlagListBehavior) != 0;
}

uint32_t CountParagraphs(QVParagraph* ring) {
    uint32_t count = 0;
    (void)QVRingListEach(ring, [&](QVParagraph*) {
        ++count;
        return true;
    });
    return count;
}

// The runs of [start, end) of a paragraph cut at both ends and flagged or not.
bool FlagPieceOf(QVParagraph& paragraph, int32_t start, int32_t end, bool on) {
    // An empty piece counts as success, so a range that only touches a paragraph's edge cuts
    // nothing.
    if (start >= end) return true;
    QVBlock* first = paragraph.GetBlockForIndex(start, false, false);
    if (first == nullptr) return false;
    QVBlock* block = first;
    // The blocks form a ring, so the test comes after the body: first must be handled once before
    // meeting it again can end the walk. With one block 0 to 10 and a piece 3 to 6, the block is
    // split at 3, the walk moves to 3 to 10, splits that at 6 and flags just 3 to 6.
    do {
        if (block->GetEnd() > start && block->GetIndex() < end) {
            if (block->GetIndex() < start) {
                if (!block->Split(start)) return false;
                // The part before start keeps its old flag; the part to flag is the block after
                // it.
                block = block->Next();
            }
            // A failed split leaves the blocks flagged so far as they are and reports false.
            if (block->GetEnd() > end && !block->Split(end)) return false;
            block->SetFlagged(on);
        }
        if (block->GetEnd() >= end) break;
        block = block->Next();
    } while (block != first);
    return true;
}

}  // namespace

std::vector<uint32_t> QVField::GetHilitedLines() const {
    // Stored lines are not dropped when the field closes or stops being a list; they are just not
    // reported here.
    if (!IsOpenList(*this)) return {};
    return HilitedLines();
}

// Returns null when memory runs out, so callers check the result before using it.
QVField::UseState* QVField::EnsureUseState() {
    if (use_state_ == nullptr) use_state_.reset(new (std::nothrow) UseState);
    return use_state_.get();
}

// The reference is to the stored vector itself, so a later store or clear shows through it; a
// caller that needs the lines beyond that takes a copy.
const std::vector<uint32_t>& QVField::HilitedLines() const {
    static const std::vector<uint32_t> kNone;
    return use_state_ != nullptr ? use_state_->hilited_lines : kNone;
}

void QVField::StoreHilites(const uint32_t* lines, uint32_t count) {
    uint32_t paragraphs = CountParagraphs(GetParagraphs());
    std::vector<uint32_t> hilited;
    for (uint32_t i = 0; i < count; ++i)
        if (lines[i] >= 1 && lines[i] <= paragraphs) hilited.push_back(lines[i]);
    std::sort(hilited.begin(), hilited.end());
    // std::unique removes only neighbouring duplicates, so the sort has to come first.
    hilited.erase(std::unique(hilited.begin(), hilited.end()), hilited.end());
    // None to keep needs no state; without memory for one the lines stay as they were.
    if (!hilited.empty() || use_state_ != nullptr) {
        UseState* state = EnsureUseState();
        if (state == nullptr) return;
        state->hilited_lines = std::move(hilited);
    }
    RedrawAll();
}

// A count of zero clears the hilites and leaves the selection alone, and lines is then not read.
void QVField::SetHilitedLines(const uint32_t* lines, uint32_t count, bool show) {
    if (!IsOpenList(*this)) return;
    StoreHilites(lines, count);
    // The first line named, not the first in order, takes the focus frame.
    if (count == 0 || lines[0] < 1 || lines[0] > CountParagraphs(GetParagraphs())) return;
    StopComposition(false, true);
    selection_start_ = selection_end_ = TextPosition{int32_t(lines[0] - 1), 0};
    // Up and Down keep to the x they had unless this list shows the cursor.
    const int16_t goal_x = gQVTextCursor.goal_x;
    UpdateCursor(show, true);
    if (gQVTextCursor.field != this) gQVTextCursor.goal_x = goal_x;
}

// Hilites every paragraph the selection touches, the one holding its end included, even when the
// end lies at offset 0.
void QVField::HiliteSelectedLines() {
    if (!IsOpenList(*this)) return;
    std::vector<uint32_t> lines;
    for (int32_t i = selection_start_.paragraph; i <= selection_end_.paragraph; ++i)
        lines.push_back(uint32_t(i + 1));
    StoreHilites(lines.data(), uint32_t(lines.size()));
}

uint32_t QVField::GetFirstHilitedLine() const {
    // A menu made of a list field picks its first hilited line; with none, the last line.
    std::vector<uint32_t> lines = GetHilitedLines();
    // front() is the lowest line because the stored set is sorted. A closed field comes here with
    // an empty list and so yields its last line, whatever it has stored.
    return !lines.empty() ? lines.front() : CountParagraphs(GetParagraphs());
}

uint16_t QVField::ClearListHilites() {
    // The count is taken before the clearing, from the stored lines, so it also covers a field
    // that is closed or not a list. It stops at 65535: 70000 lines would otherwise wrap to 4464.
    auto count = uint16_t(std::min<size_t>(HilitedLines().size(), 0xFFFF));
    ClearHilitedLines();
    return count;
}

bool QVField::GetFlaggedRanges(uint32_t card_id,
                               std::vector<std::pair<uint32_t, uint32_t>>& r_ranges) {
    r_ranges.clear();
    uint32_t base = 0;
    bool ok = true;
    (void)QVRingListEach(GetParagraphsForCard(card_id), [&](QVParagraph* paragraph) {
        ok = paragraph->GetFlaggedRanges(0, paragraph->GetLength(), base, r_ranges);
        QVStringRef text = paragraph->GetText();
        QVRange chars{0, 0};
        if (text != nullptr && paragraph->GetLength() > 0)
            (void)QVStringUnmapIndices(text, kQVStringIndexGraphemes,
                                       QVRange{0, uint32_t(paragraph->GetLength())}, chars);
        // Each paragraph's line break is one character more.
        base += chars.length + 1;
        // The first paragraph that fails ends the walk, and r_ranges keeps the ranges found before
        // it.
        return ok;
    });
    return ok;
}

// The given ranges replace the flags the card's text had, so an empty list just clears them.
bool QVField::SetFlaggedRanges(uint32_t card_id,
                               const std::vector<std::pair<int32_t, int32_t>>& ranges) {
    QVParagraph* ring = GetParagraphsForCard(card_id);
    if (ring == nullptr) return false;
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        if (QVBlock* first = paragraph->GetBlockForIndex(0, false, false)) {
            QVBlock* block = first;
            do {
                block->SetFlagged(false);
                block = block->Next();
            } while (block != first);
        }
        return true;
    });
    // Character numbers from 1, both ends included, become code units of the whole text.
    QVAutoStringRef text;
    if (!GetTextOfParagraphs(ring, 0, kWhole, text.Out())) return false;
    uint32_t length = QVStringGetLength(text);
    bool ok = true;
    for (const auto& [first, last] : ranges) {
        // A reversed range such as 5,4 or one wholly before the first character is skipped. A
        // range 0,3 is kept and read as 1,3, which gives from 0 and a length of 3.
        if (last < first || last < 1) continue;
        auto from = uint32_t(std::max(first, 1) - 1);
        QVRange units;
        if (!QVStringMapIndices(text, kQVStringIndexGraphemes, QVRange{from, uint32_t(last) - from},
                                units))
            continue;
        int64_t start = units.offset, end = std::min<int64_t>(units.offset + units.length, length);
        int64_t base = 0;
        (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
            int64_t paragraph_end = base + paragraph->GetLength();
            // Offsets here count a line break as one unit that belongs to no paragraph. For "abc"
            // and "defg" the range 3,6 is units 2 to 6: the first paragraph gets 2 to 3, base
            // moves to 4, and the second gets 0 to 2, its "de".
            if (end > base && start < paragraph_end)
                ok = FlagPieceOf(*paragraph, int32_t(std::max(start, base) - base),
                                 int32_t(std::min(end, paragraph_end) - base), true) &&
                     ok;
            base = paragraph_end + 1;
            return base < end;
        });
    }
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        paragraph->CoalesceBlocks();
        return true;
    });
    // Another card's paragraphs are not the ones on show, so changing them needs no redraw.
    if (GetOpenCount() != 0 && ring == paragraphs_) RedrawAll();
    return ok;
}
