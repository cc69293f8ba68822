// A field's text and selection, and its plain form.
#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/property_types.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/text_style.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/text/field.h"
#include "engine/text/field_strings.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

// ---- Strings ------------------------------------------------------------------------------

bool QVFieldUnitsOf(QVStringRef string, std::u16string& r_units) {
    // No string is not an error: the result is emptied, so nothing of an earlier value remains.
    if (string == nullptr) {
        r_units.clear();
        return true;
    }
    uint32_t length = QVStringGetLength(string);
    r_units.resize(length);
    // The range is passed only for a string with units; the buffer already has its full length.
    if (length != 0) QVStringGetChars(string, QVRange{0, length}, r_units.data());
    return true;
}

bool QVFieldNativeOf(QVStringRef string, std::string& r_native) {
    char* bytes = nullptr;
    uint32_t count = 0;
    // On failure the result keeps its earlier content.
    if (!QVStringConvertToNative(string, bytes, count)) return false;
    // The count is given so that zero bytes inside the text are kept. An empty string stands in
    // for a null pointer, and the buffer is freed only after the copy.
    r_native.assign(bytes != nullptr ? bytes : "", count);
    QVMemoryDeallocate(bytes);
    return true;
}

// ---- The text and its selection -----------------------------------------------------------

void QVField::EnsureText() {
    (void)GetParagraphsForCard(0);
}

// Takes the ring over: it goes to the card's node, or is deleted when there is no node. The caller
// must not use or free it afterwards.
void QVField::SetParagraphs(QVParagraph* ring) {
    StopComposition(false, false);
    ForgetPositions();
    // The shown node while open, else the current card's.
    QVCardData* node = open_count_ > 0 && card_data_ != nullptr
                           ? card_data_
                           : FindCardData(card_data_, ShownCardId(), true);
    if (node == nullptr) {
        QVRingListDeleteAll(ring);
        return;
    }
    node->SetParagraphs(ring);
    // While the field is open paragraphs_ mirrors the node's ring, so both have to change
    // together.
    if (open_count_ > 0) paragraphs_ = ring;
    ClearHilitedLines();
    EnsureText();
    (void)QVRingListEach(GetParagraphs(), [&](QVParagraph* paragraph) {
        // The new paragraphs may come from elsewhere, so each gets this field as its parent before
        // anything measures it.
        paragraph->SetParent(this);
        paragraph->CoalesceBlocks();
        return true;
    });
    // The old positions are paragraph indexes and may lie outside the new text.
    selection_start_ = selection_end_ = TextPosition{};
    // A shown text opens and is measured at once, so that scrolling knows its limits.
    if (open_count_ > 0) ComputeExtents(true);
}

// Each paragraph counts one more for its break, the last one too: "ab" and "c" give 3 + 2 = 5. The
// sum is 64 bits wide and is held at the largest 32-bit value.
int32_t QVField::CountChars() const {
    int64_t count = 0;
    (void)QVRingListEach(GetParagraphs(), [&](QVParagraph* paragraph) {
        count += paragraph->GetLength() + 1;
        return true;
    });
    return int32_t(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// An index past the end gives the last paragraph and a negative one the first; the result is null
// only for a field without paragraphs. It walks from the start each time.
QVParagraph* QVField::ParagraphAt(int32_t index) const {
    QVParagraph* first = GetParagraphs();
    QVParagraph* paragraph = first;
    for (int32_t i = 0; paragraph != nullptr && i < index && paragraph->Next() != first; ++i)
        paragraph = paragraph->Next();
    return paragraph;
}

// Turns an offset into the text into a paragraph index and an offset inside it. Out of range
// values are moved to the nearest end.
QVField::TextPosition QVField::PositionOf(int32_t offset) const {
    TextPosition position;
    QVParagraph* first = GetParagraphs();
    if (first == nullptr) return position;
    if (offset < 0) offset = 0;
    QVParagraph* paragraph = first;
    // An offset equal to the length stays at the end of that paragraph. With "ab" and "cd", 2
    // gives paragraph 0, offset 2, while 3 gives paragraph 1, offset 0, and 99 ends at paragraph
    // 1, offset 2.
    while (offset > paragraph->GetLength() && paragraph->Next() != first) {
        offset -= paragraph->GetLength() + 1;
        paragraph = paragraph->Next();
        position.paragraph += 1;
    }
    position.offset = std::min(offset, paragraph->GetLength());
    return position;
}

// The inverse of PositionOf: paragraph 1, offset 1 in "ab" and "cd" gives 3 + 1 = 4. The walk does
// not look for the end of the ring, so the paragraph index has to exist.
int32_t QVField::OffsetOf(TextPosition position) const {
    int32_t offset = 0;
    QVParagraph* paragraph = GetParagraphs();
    for (int32_t i = 0; paragraph != nullptr && i < position.paragraph; ++i) {
        offset += paragraph->GetLength() + 1;
        paragraph = paragraph->Next();
    }
    return offset + position.offset;
}

void QVField::SelectRange(int32_t start, int32_t end) {
    SetSelection(start, end);
    // A list shows its selection as the whole lines the range touches.
    HiliteSelectedLines();
}

// The full form: it can take the focus and bring the selection into view. A closed field, or one
// that cannot be traversed to, is left alone.
void QVField::SelectRange(int32_t start, int32_t end, bool take_focus, bool show) {
    if (open_count_ == 0 || (flags_ & kQVFieldFlagTraversalOn) == 0) return;
    // Changes of focus can run scripts, so the field is watched through a handle and checked
    // before its members are used again.
    QVHeldObjectHandle self(GetHandle());
    const bool focused = (state_ & kQVObjectStateFocused) != 0;
    QVObject* active = gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr;
    if (active != nullptr && active->GetType() == kQVObjectKindField) {
        auto* other = static_cast<QVField*>(active);
        if (other != this && take_focus && !focused) other->KeyFocusOut();
        if (!self.IsLive()) return;
        other->Unselect();
        Unselect();
    }
    if (take_focus && !focused) {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        if (QVStackBase* as_stack = QVAsStack(stack.Get())) as_stack->FocusObject(this);
        // The focus-in messages may have deleted the field.
        if (!self.IsLive() || (state_ & kQVObjectStateFocused) == 0) return;
    }
    HideCursor();
    // The hilited lines of a list may lie far from the new selection, outside the band redrawn
    // below, so the whole field is redrawn.
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        (void)ClearListHilites();
        RedrawAll();
    }
    SetSelection(start, end);
    HiliteSelectedLines();
    // With neither asked for, the selection is set but no band is redrawn and no cursor placed.
    if (!take_focus && !show) return;
    // The band of the paragraphs the selection covers.
    const int32_t top = GetParagraphTop(selection_start_.paragraph);
    const QVParagraphMark& last = MarkParagraph(selection_end_.paragraph);
    const int32_t bottom =
        top_margin_ - vscroll_ + last.above +
        (last.paragraph != nullptr ? last.paragraph->GetHeight(line_height_) : 0);
    const QVRectangle content = GetContentRect();
    // The band is cut to the content. With content from 10 to 110, an origin of 10, a top of -30
    // and a bottom of 20, it runs from 10 to 30. A selection scrolled out of view leaves nothing
    // to redraw.
    const int32_t band_top = std::max<int32_t>(content.y, GetTextOriginY() + top);
    const int32_t band_bottom =
        std::min<int32_t>(content.y + int32_t(content.height), GetTextOriginY() + bottom);
    if (band_bottom > band_top)
        RedrawRect(QVRectangle{content.x, int16_t(band_top), content.width,
                               uint16_t(band_bottom - band_top)});
    UpdateCursor(true, true);
}

// Sets the positions and makes this the selected field, without drawing; the callers redraw.
void QVField::SetSelection(int32_t start, int32_t end) {
    // A new selection ends a composition, whose text stays as typed: its range would no longer
    // be where the next edit deletes.
    StopComposition(false, true);
    // A range may be given backwards; the rest of the code relies on the start not lying after the
    // end.
    if (end < start) std::swap(start, end);
    selection_start_ = PositionOf(start);
    selection_end_ = PositionOf(end);
    // Another field gives its selection up to this one.
    QVObject* selected = gQVSelectedField != nullptr ? gQVSelectedField->Get() : nullptr;
    if (selected != nullptr && selected != this && selected->GetType() == kQVObjectKindField)
        static_cast<QVField*>(selected)->Unselect();
    // Two separate handles: Unselect clears only the selected one, so the field stays the active
    // one, which GetSelectedRange asks for.
    QVObjectHandleAssignObject(gQVActiveField, this);
    QVObjectHandleAssignObject(gQVSelectedField, this);
}

void QVField::GetSelectedRange(int32_t& r_start, int32_t& r_end) const {
    r_start = OffsetOf(selection_start_);
    r_end = OffsetOf(selection_end_);
}

// Gives the selection as offsets, both 0 when it returns false. A list answers from its hilited
// lines, another field from its selection.
bool QVField::GetSelectedRange(bool in_chars, int32_t& r_start, int32_t& r_end,
                               bool any_field) const {
    r_start = r_end = 0;
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        // The first hilited line and those directly after it, the last line break left out.
        const std::vector<uint32_t> lines = GetHilitedLines();
        QVParagraph* ring = GetParagraphs();
        if (ring == nullptr || lines.empty()) return false;
        uint32_t last = lines.front();
        for (size_t i = 1; i < lines.size() && lines[i] == last + 1; ++i)
            last = lines[i];
        int64_t base = 0;
        uint32_t line = 1;
        QVParagraph* paragraph = ring;
        for (; line < lines.front(); ++line, paragraph = paragraph->Next())
            base += paragraph->GetLength() + 1;
        r_start = int32_t(base);
        for (; line <= last; ++line, paragraph = paragraph->Next())
            base += paragraph->GetLength() + 1;
        r_end = int32_t(base - 1);
    } else {
        // Unless any field will do, only the active field answers.
        if (!any_field && (gQVActiveField == nullptr || gQVActiveField->Get() != this))
            return false;
        GetSelectedRange(r_start, r_end);
    }
    // Offsets count stored text units; a caller that wants characters gets both ends converted.
    if (in_chars) {
        r_start = CharsBefore(r_start);
        r_end = CharsBefore(r_end);
    }
    return true;
}

bool QVField::HasSelection() const {
    return selection_start_.paragraph != selection_end_.paragraph ||
           selection_start_.offset != selection_end_.offset;
}

// The caller owns the ring it gets. No text or a reversed range succeeds with no ring, while an
// equal start and end give one empty piece.
bool QVField::CopyRangeAsParagraphs(int32_t start, int32_t end, QVParagraph*& r_ring) const {
    r_ring = nullptr;
    if (GetParagraphs() == nullptr || end < start) return true;
    TextPosition from = PositionOf(start), to = PositionOf(end);
    QVParagraph* ring = nullptr;
    QVParagraph* paragraph = ParagraphAt(from.paragraph);
    for (int32_t i = from.paragraph; i <= to.paragraph; ++i, paragraph = paragraph->Next()) {
        // The first piece starts at the range's start and the last ends at its end; those between
        // are copied whole.
        QVParagraph* piece =
            paragraph->CopyRange(i == from.paragraph ? from.offset : 0,
                                 i == to.paragraph ? to.offset : paragraph->GetLength());
        // The pieces made so far belong to nobody else yet, so they are freed here.
        if (piece == nullptr) {
            QVRingListDeleteAll(ring);
            return false;
        }
        QVRingListAppend(piece, ring);
    }
    r_ring = ring;
    return true;
}

bool QVField::CopySelectedParagraphs(QVParagraph*& r_ring) const {
    r_ring = nullptr;
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        // A list copies its hilited lines whole, those apart as well.
        QVParagraph* ring = nullptr;
        const QVParagraph* first = GetParagraphs();
        const QVParagraph* paragraph = first;
        uint32_t line = 1;
        for (uint32_t hilited : HilitedLines()) {
            // One forward walk serves all the hilited lines, which therefore have to come in
            // ascending order. The pointer becomes null at the end of the ring, so the walk does
            // not wrap round.
            while (paragraph != nullptr && line < hilited) {
                paragraph = paragraph->Next() != first ? paragraph->Next() : nullptr;
                ++line;
            }
            if (paragraph == nullptr) break;
            QVParagraph* piece = paragraph->CopyRange(0, paragraph->GetLength());
            if (piece == nullptr) {
                QVRingListDeleteAll(ring);
                return false;
            }
            QVRingListAppend(piece, ring);
        }
        r_ring = ring;
        return true;
    }
    // An empty selection is a success without a ring.
    if (!HasSelection()) return true;
    int32_t start, end;
    GetSelectedRange(start, end);
    return CopyRangeAsParagraphs(start, end, r_ring);
}

// Deletes without an undo step and leaves the selection positions as they are; DeleteSelection
// takes care of both.
bool QVField::DeleteTextRange(int32_t start, int32_t end) {
    if (GetParagraphs() == nullptr || end <= start) return true;
    ForgetPositions();
    TextPosition from = PositionOf(start), to = PositionOf(end);
    QVParagraph* head = ParagraphAt(from.paragraph);
    if (from.paragraph == to.paragraph)
        return head->DeleteRange(from.offset, to.offset, kQVDeleteModeNothing);
    QVParagraph* tail = ParagraphAt(to.paragraph);
    // Both ends are trimmed before the paragraphs between are removed. In "abc", "x", "def" the
    // range 1 to 7 leaves "a" and "ef", which join to "aef".
    if (!head->DeleteRange(from.offset, head->GetLength(), kQVDeleteModeNothing) ||
        !tail->DeleteRange(0, to.offset, kQVDeleteModeNothing))
        return false;
    // The loop relies on a deleted paragraph leaving the ring, so that next moves on to the one
    // after it.
    while (head->Next() != tail)
        delete head->Next();
    // The paragraph where the range starts keeps its attributes.
    return head->JoinNext(true);
}

bool QVField::DeleteSelection() {
    if (!HasSelection()) return false;
    int32_t start, end;
    GetSelectedRange(start, end);
    // The deletion becomes the one step of the undo list; without memory for its copy the
    // text is deleted all the same, without a step.
    QVParagraph* removed = nullptr;
    // The copy has to be made before the deletion, while the text is still there.
    if (!CopyRangeAsParagraphs(start, end, removed)) removed = nullptr;
    QVUndoListClear();
    if (removed != nullptr) {
        auto* record = new (std::nothrow) QVUndoRecord{kQVUndoTextRemoved, 0, 0, {}, 0};
        if (record != nullptr) {
            record->offset = start;
            // The record takes the copied ring over; without a record the ring is freed below.
            record->paragraphs = removed;
            (void)QVUndoListPush(gQVUndoList, this, record);
        } else {
            QVRingListDeleteAll(removed);
        }
    }
    if (!DeleteTextRange(start, end)) return false;
    selection_backward_ = false;
    state_ |= kQVFieldStateChanged;
    EnsureText();
    // Found again from the offset, since the deletion may have joined paragraphs.
    selection_start_ = selection_end_ = PositionOf(start);
    return true;
}

// Replaces the selection with copies of the given paragraphs; the ring passed in still belongs to
// the caller. The cursor ends up after the inserted text.
bool QVField::InsertParagraphs(const QVParagraph* ring) {
    DeleteSelection();
    ForgetPositions();
    EnsureText();
    if (ring == nullptr || GetParagraphs() == nullptr) return GetParagraphs() != nullptr;
    QVParagraph* copies = nullptr;
    if (!QVParagraphRingCopy(ring, copies)) return false;
    int32_t start = OffsetOf(selection_end_);
    // One less, because the pieces have one break fewer than their number. Inserting "ab" and "c"
    // at 5 gives 4 + 3 + 2 = 9, just after the "c".
    int32_t end = start - 1;
    (void)QVRingListEach(copies, [&](QVParagraph* copy) {
        copy->SetParent(this);
        end += copy->GetLength() + 1;
        return true;
    });
    QVParagraph* target = ParagraphAt(selection_end_.paragraph);
    // Splitting makes the place for the copies: the ring then runs target, copies, tail.
    QVParagraph* tail = target->Split(selection_end_.offset);
    if (tail == nullptr) {
        QVRingListDeleteAll(copies);
        return false;
    }
    // Taken while the copies are still a ring of their own, where the one before the first is the
    // last.
    QVParagraph* last = copies->Prev();
    QVRingListInsertAfter(target, copies);
    // The first piece joins the paragraph there, the last takes the rest of it; both keep
    // their own attributes.
    bool joined = target->JoinNext(true);
    // A single piece has just gone into target, so target is what the tail must join.
    if (last == copies) last = target;
    // The join comes first in the expression so that it runs even when the earlier one failed.
    joined = last->JoinNext(true) && joined;
    selection_start_ = selection_end_ = PositionOf(end);
    return joined;
}

// Collapses the selection to its end. The shared handle is cleared only if it still names this
// field, as another may have taken it.
void QVField::Unselect() {
    selection_start_ = selection_end_;
    if (gQVSelectedField != nullptr && gQVSelectedField->Get() == this)
        QVObjectHandleClear(gQVSelectedField);
}

// Both ways hand the caller a reference of its own, which is why the empty string is retained.
bool QVField::CopySelectedText(QVStringRef& r_text) const {
    if (!HasSelection()) {
        r_text = QVValueRetain(kQVEmptyString);
        return true;
    }
    int32_t start, end;
    GetSelectedRange(start, end);
    return const_cast<QVField*>(this)->GetTextOfParagraphs(GetParagraphs(), start, end, r_text);
}
