// A field's text edits in the engine's undo list, their reversal, and pasted and dropped text.
#include <algorithm>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// Takes over the paragraphs: they go into the record, or are deleted when it can't be allocated,
// so the caller has nothing to free in either case. The length starts at 0.
QVUndoRecord* NewTextRecord(uint32_t kind, int32_t offset, QVRingListNode* paragraphs) {
    auto* record = new (std::nothrow) QVUndoRecord{kind, 0, 0, {}, 0};
    if (record == nullptr) {
        QVRingListDeleteAll(paragraphs);
        return nullptr;
    }
    record->offset = offset;
    record->paragraphs = paragraphs;
    return record;
}

// Text is refused by a locked field, a closed one, or one whose stack can't be modified. A field
// without a live stack is not refused on that account.
bool Refuses(QVField& field) {
    if ((field.GetFlags() & kQVFieldFlagLockText) != 0 || field.GetOpenCount() == 0) return true;
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(field.GetStackHandle());
    QVObject* object = stack.Get();
    return object != nullptr && object->GetType() == kQVObjectKindStack &&
           static_cast<QVStack*>(object)->GetCantModify();
}

}  // namespace

int32_t QVField::RingLength(const QVRingListNode* ring) {
    if (ring == nullptr) return 0;
    // Starting at -1 leaves out the break after the last paragraph: lengths 3 and 5 give 9. A ring
    // of one empty paragraph therefore measures 0, the same as no ring.
    int64_t length = -1;
    const QVRingListNode* node = ring;
    do {
        length += static_cast<const QVParagraph*>(node)->GetLength() + 1;
        node = node->next;
    } while (node != ring);
    return int32_t(std::min<int64_t>(length, INT32_MAX));
}

// Typing that begins where the last record ends extends that record, so a run of keystrokes is
// undone in one step. A record at 10 of length 3 takes a character typed at 13 and becomes length
// 4. Typing elsewhere, or in another object, clears the list and starts a new record.
void QVField::RecordTyping(int32_t start, int32_t added) {
    QVUndoRecord* last = QVUndoListLastRecord(gQVUndoList);
    // The added length is kept whole: a paste of more than 65535 units undoes all of it.
    if (last != nullptr && QVUndoListLastObject(gQVUndoList) == this &&
        ((last->kind == kQVUndoTextRemoved && last->flag == 0) ||
         last->kind == kQVUndoTextInserted) &&
        last->offset + last->length == start) {
        // Typing over text just removed turns the removal into an insertion. The record keeps the
        // removed paragraphs, so undo can take out the typed text and put the old text back. A
        // removed paragraph break, marked by flag, is never merged this way.
        if (last->kind == kQVUndoTextRemoved) {
            last->kind = kQVUndoTextInserted;
            last->length = added;
        } else {
            last->length += added;
        }
        return;
    }
    QVUndoListClear();
    QVUndoRecord* record = NewTextRecord(kQVUndoTextInserted, start, nullptr);
    if (record == nullptr) return;
    record->length = added;
    (void)QVUndoListPush(gQVUndoList, this, record);
}

// The paragraph tops are forgotten even in a closed field, since the edit may have moved them;
// layout, bars and redrawing are left out there.
void QVField::RelayoutEdited() {
    ForgetParagraphTops();
    if (open_count_ == 0) return;
    ComputeExtents(false);
    UpdateScrollbarRanges(false);
    RedrawAll();
}

// Lays out just the edited paragraph and corrects the totals. The caller must measure old_height
// before the edit: from 20 to 34, the text height grows by 14. The whole field is laid out instead
// when it has a given extent, the paragraph is missing or not open, or its layout fails.
void QVField::RelayoutParagraph(int32_t index, int32_t old_height) {
    QVParagraph* paragraph = ParagraphAt(index);
    bool failed = false;
    if (open_count_ == 0 || given_extent_.set || paragraph == nullptr || !paragraph->IsOpen() ||
        (paragraph->Layout(true, false, failed), failed)) {
        RelayoutEdited();
        return;
    }
    const int32_t height = paragraph->GetHeight(line_height_);
    text_height_ += height - old_height;
    // The width only grows here; a paragraph that becomes narrower leaves it as it was.
    text_width_ = std::max<int32_t>(text_width_, paragraph->GetWidth());
    ForgetParagraphTops();
    if (height != old_height) UpdateScrollbarRanges(false);
    RedrawAll();
}

int32_t QVField::OffsetAtPoint(int32_t x, int32_t y) const {
    QVParagraph* first = GetParagraphs();
    if (first == nullptr) return 0;
    if (open_count_ == 0) return 0;
    const int32_t text_top = GetTextOriginY() + top_margin_ - vscroll_;
    int32_t index = 0, above = 0;
    QVParagraph* paragraph = FindParagraphAtHeight(std::max(0, y - text_top), index, above);
    if (paragraph == nullptr) return 0;
    // The height is held to the paragraph's own rows. With the text's top at 10, 40 above the
    // paragraph and a height of 20, a click at y 95 gives 45, which becomes 19, the last row.
    const int32_t inside =
        std::clamp(y - text_top - above, 0, std::max(0, paragraph->GetHeight(line_height_) - 1));
    int32_t start = 0, end = 0;
    paragraph->GetClickRange(std::max(0, x - GetTextOriginX()), inside, line_height_, start, end,
                             false, false);
    return OffsetOf(TextPosition{index, std::min(start, paragraph->GetLength())});
}

void QVField::Unselect(bool clear_always, bool give_up_clipboard) {
    (void)give_up_clipboard;
    // Whether the field is active is read first, because the handle may be cleared below. With
    // clear_always the handle is cleared whichever field it names; otherwise only if it names this
    // field and the field has no focus.
    const bool active = gQVActiveField != nullptr && gQVActiveField->Get() == this;
    state_ &= ~kQVFieldStateSelecting;
    if (clear_always || (active && (state_ & kQVObjectStateFocused) == 0))
        QVObjectHandleClear(gQVActiveField);
    // A list keeps its hilites.
    if ((flags_ & kQVFieldFlagListBehavior) != 0) return;
    // The selection collapses to its end, leaving a bare cursor there.
    if (HasSelection()) {
        selection_start_ = selection_end_;
        selection_backward_ = false;
        if (open_count_ > 0) RedrawAll();
    }
    if (gQVSelectedField != nullptr && gQVSelectedField->Get() == this)
        QVObjectHandleClear(gQVSelectedField);
}

// ---- Undo ---------------------------------------------------------------------------------

void QVField::Undo(QVUndoRecord* record) {
    // The text kinds must stay contiguous from kQVUndoTextRemoved to kQVUndoTextMoved for this
    // test; other kinds go to the base class. Each text case leaves the record ready for the
    // opposite step, so calling Undo again redoes the edit.
    if (record->kind < kQVUndoTextRemoved || record->kind > kQVUndoTextMoved) {
        QVControl::Undo(record);
        return;
    }
    if (open_count_ == 0) return;
    QVHeldObjectHandle self(GetHandle());
    if ((state_ & kQVObjectStateFocused) == 0) {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        if (QVStackBase* as_stack = QVAsStack(stack.Get())) as_stack->FocusObject(this);
        // Focusing may delete the field, so no member is touched until the handle shows it is
        // still there.
        if (!self.IsLive()) return;
    }
    QVRedrawLockScreen();
    HideCursor();
    // Inserts the ring at offset and leaves it selected. The ring stays the caller's: it is
    // measured after the insertion, and the cases below keep or delete it.
    auto insert_at = [&](int32_t offset, QVRingListNode* ring) {
        SelectRange(offset, offset);
        (void)InsertParagraphs(static_cast<QVParagraph*>(ring));
        const int32_t length = RingLength(ring);
        SelectRange(offset, offset + length);
        return length;
    };
    // The range is copied before it is deleted, and the caller owns the copy, which is null if
    // copying failed. The remembered positions are dropped after the deletion, before SelectRange
    // looks up the offset in the changed text.
    auto take_range = [&](int32_t offset, int32_t length) {
        QVParagraph* copy = nullptr;
        if (!CopyRangeAsParagraphs(offset, offset + length, copy)) copy = nullptr;
        (void)DeleteTextRange(offset, offset + length);
        EnsureText();
        ForgetPositions();
        SelectRange(offset, offset);
        return copy;
    };
    switch (record->kind) {
        case kQVUndoTextRemoved:
            if (record->paragraphs != nullptr) {
                (void)insert_at(record->offset, record->paragraphs);
                record->kind = kQVUndoTextRestored;
            } else if (record->flag != 0) {
                // The paragraph break comes back, selected; the next undo joins it again.
                TextPosition at = PositionOf(record->offset);
                ForgetPositions();
                if (ParagraphAt(at.paragraph)->Split(at.offset) != nullptr) {
                    ForgetPositions();
                    SelectRange(record->offset, record->offset + 1);
                    state_ |= kQVFieldStateChanged;
                    record->kind = kQVUndoTextRestored;
                }
            }
            break;
        case kQVUndoTextRestored: {
            // A paragraph break is one unit long and has no paragraphs to measure.
            const int32_t length = record->flag != 0 ? 1 : RingLength(record->paragraphs);
            QVParagraph* copy = take_range(record->offset, length);
            // The copy isn't needed: the record still holds its own paragraphs, or just the flag,
            // for the next undo.
            QVRingListDeleteAll(copy);
            record->kind = kQVUndoTextRemoved;
            break;
        }
        // The text in the field and the text in the record change places. If "horse" was typed
        // over "cat", the record has length 5 and holds "cat"; afterwards it has length 3 and
        // holds "horse", and the kind stays the same.
        case kQVUndoTextInserted: {
            QVParagraph* typed = take_range(record->offset, record->length);
            // Without replaced text the typed text is all that comes back next time.
            record->length =
                record->paragraphs != nullptr ? insert_at(record->offset, record->paragraphs) : 0;
            QVRingListDeleteAll(record->paragraphs);
            record->paragraphs = typed;
            if (typed != nullptr && RingLength(typed) == 0) {
                QVRingListDeleteAll(typed);
                record->paragraphs = nullptr;
            }
            break;
        }
        // The text is taken out at offset before it goes in at second_offset, so second_offset
        // counts the text without it. Swapping the two offsets makes the next undo move it back.
        case kQVUndoTextMoved: {
            QVParagraph* moved = take_range(record->offset, record->length);
            if (record->paragraphs != nullptr) {
                record->length = insert_at(record->second_offset, record->paragraphs);
                QVRingListDeleteAll(record->paragraphs);
            }
            std::swap(record->offset, record->second_offset);
            record->paragraphs = moved;
            break;
        }
        default:
            break;
    }
    RelayoutEdited();
    UpdateCursor(true, true);
    QVRedrawUnlockScreen();
    // The handle is checked again so that the change message is sent only for a field that still
    // exists.
    if (self.IsLive()) SendTextChanged();
}

// ---- Pasted and dropped text --------------------------------------------------------------

QVParagraph* QVField::PasteParagraphs(QVParagraph* ring, bool free_ring) {
    // With free_ring the ring is deleted even when the field refuses the paste, and null is
    // returned; otherwise the ring goes back to the caller.
    if (ring != nullptr && !Refuses(*this)) {
        QVRedrawLockScreen();
        HideCursor();
        QVUndoListClear();
        (void)DeleteSelection();
        // The list was cleared just before, so a record of this field found now comes from
        // deleting the selection. Reusing it keeps the replaced text with the paste, and one undo
        // reverses both.
        QVUndoRecord* record =
            QVUndoListLastObject(gQVUndoList) == this ? QVUndoListLastRecord(gQVUndoList) : nullptr;
        if (record == nullptr) {
            // Where the paste goes, so that undo takes out what it put in.
            int32_t start = 0, end = 0;
            GetSelectedRange(start, end);
            record = NewTextRecord(kQVUndoTextInserted, start, nullptr);
            if (record != nullptr && !QVUndoListPush(gQVUndoList, this, record)) record = nullptr;
        }
        if (record != nullptr) {
            record->kind = kQVUndoTextInserted;
            record->length = RingLength(ring);
        }
        (void)InsertParagraphs(ring);
        state_ |= kQVFieldStateChanged;
        RelayoutEdited();
        UpdateCursor(true, true);
        QVRedrawUnlockScreen();
    }
    if (!free_ring) return ring;
    QVRingListDeleteAll(ring);
    return nullptr;
}

// Owns the ring and deletes it on every path after the null check.
void QVField::MoveDroppedParagraphs(QVParagraph* ring, int32_t offset) {
    if (ring == nullptr) return;
    if (Refuses(*this)) {
        QVRingListDeleteAll(ring);
        return;
    }
    // Offsets past the selection shrink by its length. With 5 to 8 selected, a drop at 12 lands at
    // 9; a drop at 6, inside the selection, lands at 5.
    int32_t start = 0, end = 0;
    GetSelectedRange(start, end);
    // The text before the drop moves away first.
    if (offset > start) offset = std::max(start, offset - (end - start));
    QVRedrawLockScreen();
    HideCursor();
    QVUndoListClear();
    (void)DeleteSelection();
    QVUndoRecord* record =
        QVUndoListLastObject(gQVUndoList) == this ? QVUndoListLastRecord(gQVUndoList) : nullptr;
    if (record == nullptr) {
        record = NewTextRecord(kQVUndoTextMoved, start, nullptr);
        if (record != nullptr && !QVUndoListPush(gQVUndoList, this, record)) record = nullptr;
    }
    if (record != nullptr) {
        record->kind = kQVUndoTextMoved;
        // The old offset, where the text came from, must be saved before the drop's offset
        // replaces it.
        record->second_offset = record->offset;
        record->offset = offset;
        record->length = RingLength(ring);
    }
    SelectRange(offset, offset);
    (void)InsertParagraphs(ring);
    QVRingListDeleteAll(ring);
    state_ |= kQVFieldStateChanged;
    RelayoutEdited();
    UpdateCursor(true, true);
    QVRedrawUnlockScreen();
}

// The copy is made first, and if that fails nothing is deleted. The record's length stays 0, so
// typing at start continues it in RecordTyping and becomes a replacement.
void QVField::DeleteRangeWithUndo(int32_t start, int32_t end) {
    QVParagraph* copy = nullptr;
    if (end <= start || !CopyRangeAsParagraphs(start, end, copy)) return;
    if (copy != nullptr) {
        QVUndoRecord* record = NewTextRecord(kQVUndoTextRemoved, start, copy);
        if (record != nullptr) (void)QVUndoListPush(gQVUndoList, this, record);
    }
    (void)DeleteTextRange(start, end);
    EnsureText();
    ForgetPositions();
    // Set only after the old positions are forgotten, so that start is looked up in the shortened
    // text.
    selection_start_ = selection_end_ = PositionOf(start);
    state_ |= kQVFieldStateChanged;
    RelayoutEdited();
}

void QVField::EndTextDrag() {
    state_ &= ~kQVControlStateTextDrag;
    // A focused field keeps its cursor when the drag ends.
    if ((state_ & kQVObjectStateFocused) == 0) HideCursor();
}

// The message goes out for a locked field or a drag from the selection. The field offers its own
// text only for a drag from the selection whose message did not come back with the normal status.
void QVField::DragStart() {
    QVHeldObjectHandle self(GetHandle());
    const bool in_selection = (state_ & kQVControlStateTextDrag) != 0;
    uint32_t status = kQVExecStatusNotHandled;
    if ((flags_ & kQVFieldFlagLockText) != 0 || in_selection)
        status = SendMessage(QVNAME("dragStart"), nullptr);
    // The message can run a script that deletes the field.
    if (!self.IsLive()) return;
    QVObjectHandleAssign(gQVDragSourceCandidate, this);
    if (status == kQVExecStatusNormal || !in_selection) return;
    QVAutoDataRef styled;
    if (!GetSelectionAsStyledData(styled.Out())) return;
    // Copied or moved; nothing when the drag board will not take the text.
    gQVAllowableDragActions = 3;
    // The board is emptied before the text is added, and a failure of either step withdraws the
    // actions allowed above.
    if (gQVDragboard == nullptr || !gQVDragboard->Clear() || !gQVDragboard->AddStyledText(styled))
        gQVAllowableDragActions = 0;
}
