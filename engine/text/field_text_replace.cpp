// Replacing a range of a field's text in place, so that the runs around it keep their styles.
#include <algorithm>
#include <limits>

#include "engine/objects/input_state.h"
#include "engine/script/object_handle.h"
#include "engine/text/field.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kTextProperty = 572;
constexpr int32_t kEndOfText = std::numeric_limits<int32_t>::max();

// Runs emptied by the edit go, neighbours of one style become one.
void TidyRuns(QVParagraph* from, QVParagraph* to) {
    for (QVParagraph* paragraph = from;; paragraph = paragraph->Next()) {
        paragraph->DeleteEmptyBlocks(nullptr);
        paragraph->CoalesceBlocks();
        if (paragraph == to) break;
    }
}

}  // namespace

QVParagraph* QVField::FindParagraphAt(QVParagraph* ring, int64_t offset, int64_t& r_base,
                                      int32_t& r_index) {
    QVParagraph* at = ring;
    int64_t base = 0;
    int32_t index = 0;
    const PositionCache* cache = FoundPosition();
    // From the paragraph found last, unless the offset lies nearer the start of the text.
    if (cache != nullptr && cache->ring == ring && cache->paragraph != nullptr &&
        (offset >= cache->base || cache->base - offset < offset)) {
        at = cache->paragraph;
        base = cache->base;
        index = cache->index;
        while (at != ring && offset < base) {
            at = at->Prev();
            base -= at->GetLength() + 1;
            --index;
        }
    }
    while ((offset == kEndOfText || offset - base > at->GetLength()) && at->Next() != ring) {
        base += at->GetLength() + 1;
        at = at->Next();
        ++index;
    }
    RememberPosition(PositionCache{ring, at, base, index});
    r_base = base;
    r_index = index;
    return at;
}

QVParagraph* QVField::FindParagraphNumbered(QVParagraph* ring, int32_t index, int64_t& r_base) {
    QVParagraph* at = ring;
    int64_t base = 0;
    int32_t at_index = 0;
    const PositionCache* cache = FoundPosition();
    // From the paragraph found last, unless the number lies nearer the first.
    if (cache != nullptr && cache->ring == ring && cache->paragraph != nullptr &&
        (index >= cache->index || cache->index - index < index)) {
        at = cache->paragraph;
        base = cache->base;
        at_index = cache->index;
        while (at != ring && at_index > index) {
            at = at->Prev();
            base -= at->GetLength() + 1;
            --at_index;
        }
    }
    while (at_index < index) {
        base += at->GetLength() + 1;
        at = at->Next();
        ++at_index;
        if (at == ring) return nullptr;
    }
    RememberPosition(PositionCache{ring, at, base, at_index});
    r_base = base;
    return at;
}

bool QVField::FindLines(uint32_t card_id, uint32_t first, uint32_t last, uint32_t& r_start,
                        uint32_t& r_end) {
    if (first == 0 || last < first || first - 1 > uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    QVParagraph* ring = GetParagraphsForCard(card_id);
    if (ring == nullptr) return false;
    int64_t base = 0;
    QVParagraph* at = FindParagraphNumbered(ring, int32_t(first - 1), base);
    if (at == nullptr) return false;
    r_start = uint32_t(base);
    // The range ends with the last line, or with the text.
    for (uint32_t line = first; line < last && at->Next() != ring; ++line) {
        base += at->GetLength() + 1;
        at = at->Next();
    }
    r_end = uint32_t(base + at->GetLength());
    return true;
}

bool QVField::ReplaceText(uint32_t card_id, int32_t start, int32_t end, QVStringRef text,
                          uint32_t delete_mode) {
    auto mode = QVDeleteMode(delete_mode);
    uint32_t id = IsSharedText() ? 0 : card_id;
    bool shown = id == 0 || id == ShownCardId();
    QVParagraph* ring = GetParagraphsForCard(id);
    if (ring == nullptr) return false;
    if (shown) {
        StopComposition(false, false);
        ClearFound();
        ClearHilitedLines();
    }

    // The paragraph that holds the start, the offsets made relative to it; a start past the
    // text is its end.
    if (start < 0) start = 0;
    if (end < start) end = start;
    int64_t base = 0;
    int32_t paragraph_index = 0;
    QVParagraph* first = FindParagraphAt(ring, start, base, paragraph_index);
    // The edit may delete paragraphs after the first: the position is kept again only once it
    // is done.
    ForgetPositions();
    int32_t from = start == kEndOfText
                       ? first->GetLength()
                       : int32_t(std::min<int64_t>(start - base, first->GetLength()));
    int64_t to = end == kEndOfText ? std::numeric_limits<int64_t>::max() : int64_t(end) - base;
    if (start == kEndOfText || start - base > first->GetLength()) to = from;

    if (to > from) {
        int32_t length = first->GetLength();
        if (!first->DeleteRange(from, int32_t(std::min<int64_t>(to, length)), mode)) return false;
        // Past the first paragraph's break: those wholly inside go, the one where the range
        // ends loses its beginning and joins the first.
        int64_t left = to - length - 1;
        if (left >= 0) {
            QVParagraph* next = first->Next();
            while (next != ring && left > next->GetLength()) {
                left -= next->GetLength() + 1;
                delete next;
                next = first->Next();
            }
            if (next != ring && (!next->DeleteRange(0, int32_t(left), kQVDeleteModeNothing) ||
                                 !first->JoinNext(true)))
                return false;
        }
    }

    first->SetParent(this);
    first->SetCursor(from);
    bool split = false;
    bool inserted = first->InsertText(text != nullptr ? text : kQVEmptyString, split);
    // Each line break of the text made one paragraph more.
    int32_t breaks = 0;
    for (uint32_t i = 0, n = text != nullptr ? QVStringGetLength(text) : 0; i < n; ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        if (unit == u'\n' || unit == u'\u2029') ++breaks;
    }
    QVParagraph* last = first;
    for (int32_t i = 0; inserted && i < breaks && last->Next() != ring; ++i) {
        last = last->Next();
        last->SetParent(this);
    }
    TidyRuns(first, last);
    if (!inserted) return false;
    // The first paragraph stays where it began, so the next edit further on starts from it.
    RememberPosition(PositionCache{ring, first, base, paragraph_index});

    if (shown) {
        // The cursor goes after the new text.
        selection_start_ = selection_end_ =
            TextPosition{paragraph_index + breaks, last->GetCursor()};
        if (GetOpenCount() != 0) RedrawAll();
    }
    SignalChanged(kTextProperty);
    return true;
}

void QVField::ReplaceParagraphs(QVParagraph* ring, uint32_t card_id, int32_t start, int32_t end,
                                bool keep_attributes) {
    if (ring == nullptr) return;
    ForgetPositions();
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        paragraph->SetParent(this);
        return true;
    });
    constexpr int32_t kWholeText = std::numeric_limits<int32_t>::min();
    if (start == kWholeText && end == kWholeText) {
        SetParagraphsForCard(card_id, ring);
        RedrawIfOpen();
        SignalChanged(kTextProperty);
        return;
    }
    // The shown text is closed around the edit, so that the new paragraphs open and lay out
    // with the rest as the field shows it again.
    const uint32_t id = IsSharedText() ? 0 : card_id;
    const bool this_text = id == 0 || id == ShownCardId();
    const bool shown = open_count_ != 0 && paragraphs_ != nullptr && this_text;
    // The scroll comes back as it does when a field opens again, within the new text.
    const int32_t h = hscroll_, v = vscroll_;
    if (shown) {
        HideCursor();
        DetachParagraphs(paragraphs_);
    }
    const int32_t at_end = SpliceParagraphs(ring, card_id, start, end, keep_attributes);
    if (shown) {
        AttachParagraphs();
        Relayout(false, h - hscroll_, v - vscroll_);
        RedrawAll();
    }
    if (at_end < 0) return;
    // The cursor goes after the new text.
    if (this_text) selection_start_ = selection_end_ = PositionOf(at_end);
    SignalChanged(kTextProperty);
}

int32_t QVField::SpliceParagraphs(QVParagraph* ring, uint32_t card_id, int32_t start, int32_t end,
                                  bool keep_attributes) {
    // The range goes first; the ring then goes in between the two halves of the paragraph
    // where the range began, each end joined to its neighbour.
    if (!ReplaceText(card_id, start, end, kQVEmptyString, kQVDeleteModeNothing)) {
        QVRingListDeleteAll(ring);
        return -1;
    }
    ForgetPositions();
    QVParagraph* text = GetParagraphsForCard(card_id);
    if (text == nullptr) {
        QVRingListDeleteAll(ring);
        return -1;
    }
    QVParagraph* at = text;
    int64_t base = 0;
    if (start < 0) start = 0;
    while (start - base > at->GetLength() && at->Next() != text) {
        base += at->GetLength() + 1;
        at = at->Next();
    }
    auto offset = int32_t(std::min<int64_t>(start - base, at->GetLength()));
    QVParagraph* tail = at->Split(offset);
    if (tail == nullptr) {
        QVRingListDeleteAll(ring);
        return -1;
    }
    QVParagraph* last = ring->Prev();
    int32_t added = -1;
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        added += paragraph->GetLength() + 1;
        return true;
    });
    QVRingListInsertAfter(at, ring);
    bool joined = at->JoinNext(keep_attributes);
    if (last == ring) last = at;
    joined = last->JoinNext(keep_attributes) && joined;
    at->CoalesceBlocks();
    if (last != at) last->CoalesceBlocks();
    return int32_t(base) + offset + added;
}

QVParagraph* QVField::BeginRangeUpdate(bool relayout_all, uint32_t card_id, int32_t& x_start,
                                       int32_t& x_end, QVFieldRangeUpdate& r_update) {
    r_update = QVFieldRangeUpdate{};
    r_update.hscroll = hscroll_;
    r_update.vscroll = vscroll_;
    r_update.relayout_all = relayout_all;
    QVParagraph* ring = GetParagraphsForCard(card_id);
    if (ring == nullptr) return nullptr;
    r_update.shows_text = open_count_ != 0 && ring == paragraphs_;
    // From the paragraph found last: writers over many chunks one by one do not walk the
    // text from its start each time.
    int64_t base = 0;
    int32_t index = 0;
    QVParagraph* at = FindParagraphAt(ring, std::max(x_start, 0), base, index);
    x_start -= int32_t(base);
    x_end = x_end == kEndOfText ? x_end : x_end - int32_t(base);
    if (!r_update.shows_text) return at;
    if (relayout_all) {
        if (gQVActiveField != nullptr && gQVActiveField->Get() == this) {
            r_update.had_selection = true;
            GetSelectedRange(r_update.selection_start, r_update.selection_end);
            Unselect();
        }
        selection_start_ = selection_end_ = TextPosition{};
        hscroll_ = vscroll_ = 0;
    } else {
        // The band starts where the paragraph lies now; the caller adds the heights it changes.
        ComputeExtents(false);
        r_update.redraw = GetContentRect();
        r_update.redraw.y = int16_t(std::clamp(GetTextOriginY() + GetParagraphTop(index),
                                               int32_t(INT16_MIN), int32_t(INT16_MAX)));
        r_update.redraw.height = 0;
    }
    return at;
}

void QVField::EndRangeUpdate(QVFieldRangeUpdate& x_update) {
    if (!x_update.shows_text) return;
    if (x_update.relayout_all) {
        hscroll_ = x_update.hscroll;
        vscroll_ = x_update.vscroll;
        // The positions come back within what the text leaves, and the field redraws whole.
        RelayoutScrolling();
        // A list's hilites stayed as they were.
        if (x_update.had_selection) SetSelection(x_update.selection_start, x_update.selection_end);
        return;
    }
    // Only the paragraphs that changed are laid out again; the extents and the scroll limits
    // follow them.
    int32_t height = text_height_;
    ComputeExtents(false);
    (void)ScrollHorizontally(0, false);
    (void)ScrollVertically(0, false);
    if (x_update.height_changed || text_height_ != height) x_update.redraw = rect_;
    RedrawRect(x_update.redraw);
}
