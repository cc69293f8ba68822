// The pointer in a field: presses place the cursor and start selections, drags extend them, a
// double press selects a word and a triple press a line, lists hilite lines, and the timers
// blink the cursor and scroll a selection dragged outside the text.
#include <algorithm>

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

constexpr uint32_t kModifierShift = 1;
constexpr uint32_t kModifierControl = 2;
constexpr uint32_t kModifierOption = 4;
constexpr uint32_t kDragActionMove = 1;
constexpr uint32_t kDragActionCopy = 2;
constexpr uint32_t kHilitedLinesProperty = 584;

bool Control() {
    return (gQVModifierState & kModifierControl) != 0;
}

bool IsActive(const QVField* field) {
    return gQVActiveField != nullptr && gQVActiveField->Get() == field;
}

// The message is queued for one run only. Timer queues it again for as long as its condition
// holds, so blinking and scrolling stop simply by not being queued again. Without a display
// nothing is queued.
void QueueTimer(QVObject* object, const char* name, uint32_t delay) {
    // A timer that cannot be queued ends the scrolling or the blink.
    if (gQVDisplay != nullptr)
        (void)gQVDisplay->ReplacePendingMessage(object, QVNAME(name), double(delay));
}

// The stack the field lies on, whose cursor the pointer over its text sets.
void SetStackPointer(QVObject& object, QVTextPointer pointer) {
    // GetStackHandle hands over a reference, so each path that gets a handle must release it.
    QVObjectHandle* handle = object.GetStackHandle();
    if (handle == nullptr) return;
    QVStackSetTextPointer(handle->Get(), pointer);
    handle->Release();
}

void ResetStackCursor(QVObject& object) {
    QVObjectHandle* handle = object.GetStackHandle();
    if (handle == nullptr) return;
    if (QVObject* stack = handle->Get()) QVStackResetCursor(stack, false);
    handle->Release();
}

// The press state is shared by all fields, so it has to return to these values when a press is
// over, or the next one would start out extending or selecting words. normal_press is true at
// rest; only a press that toggles a list line sets it to false.
void ResetPress() {
    gQVTextCursor.extend = gQVTextCursor.word = gQVTextCursor.triple = false;
    gQVTextCursor.normal_press = true;
}

}  // namespace

// ---- The selection primitives -------------------------------------------------------------

void QVField::PressAt(int32_t x, int32_t y, bool word) {
    // Starts a selection in one of three ways: shift extends the present one, a list hilites or
    // toggles a line, and other text gets new anchors. Each then lets MoveSelectionTo do the
    // selecting, so a press behaves like a drag of no length. Fields with noAutoHilite are left
    // alone.
    if ((flags_ & kQVFieldFlagNoAutoHilite) != 0 || GetParagraphs() == nullptr) return;
    HideCursor();
    gQVTextCursor.word = word;
    // A press for which the display still reports a double click is the third one, and it selects
    // a line.
    gQVTextCursor.triple = gQVDisplay != nullptr && gQVDisplay->WasDoubleClick();
    QVObject* active = gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr;
    // Only one field shows a selection at a time, so another active field gives up its own first.
    if (active != nullptr && active != this && active->GetType() == kQVObjectKindField)
        static_cast<QVField*>(active)->Unselect(true, true);
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    const bool multiple = (flags_ & kQVFieldFlagMultipleHilites) != 0;
    const bool locked = (flags_ & kQVFieldFlagLockText) != 0;
    const bool shift = (gQVModifierState & kModifierShift) != 0;
    int32_t start = 0, end = 0;
    GetSelectedRange(start, end);
    // A list that allows a single hilite has nothing to extend, so shift is ignored there.
    if (shift && (!list || multiple)) {
        gQVTextCursor.extend = true;
        // The end away from the press stays.
        const int32_t at = OffsetAtPoint(x, y);
        // The half of the selection that was pressed decides which end moves. With 10 to 20
        // selected, a press at 12 is below the middle, 15, so 20 becomes the anchor and the result
        // is 12 to 20. A press at 18 keeps 10 and gives 10 to 18.
        const bool before = at < (start + end) / 2 || (start == end && at < start);
        gQVTextCursor.anchor_start = gQVTextCursor.anchor_end = selection_backward_ ? end : start;
        if (before != selection_backward_) SwapSelectionAnchors();
        state_ |= kQVFieldStateSelecting;
        MoveSelectionTo(x, y);
    } else if (list) {
        // With normal_press false MoveSelectionTo toggles the pressed line and keeps the others.
        // In the other case the earlier hilites are cleared first, so that only the new line
        // remains.
        if ((Control() && (flags_ & kQVFieldFlagNonContiguousHilites) != 0) ||
            (flags_ & kQVFieldFlagToggleHilites) != 0)
            gQVTextCursor.normal_press = false;
        else if (ClearListHilites() > 1)
            RedrawAll();
        state_ |= kQVFieldStateSelecting;
        MoveSelectionTo(x, y);
    } else {
        const int32_t at = OffsetAtPoint(x, y);
        // A press inside the active selection changes nothing yet, since clearing it now would
        // leave nothing to drag. If no drag begins, PointerUp puts the cursor at the click.
        if (!gQVTextCursor.triple && IsActive(this) && !locked && start < end && at >= start &&
            at < end) {
            // A drag of the selection may follow.
            state_ |= kQVControlStateTextDrag;
            return;
        }
        Unselect(true, true);
        int32_t from = at, to = at;
        if (gQVTextCursor.triple) {
            (void)LocateAtPoint(QVPoint{int16_t(x), int16_t(y)}, true, false, false, true, from,
                                to);
        } else if (word) {
            // A failed lookup has overwritten both ends, so they are set back to the pressed
            // offset.
            if (!LocateAtPoint(QVPoint{int16_t(x), int16_t(y)}, false, true, false, false, from,
                               to))
                from = to = at;
        }
        // Both ends of the pressed word or line are kept as anchors, so that a later drag in
        // either direction still contains it.
        gQVTextCursor.anchor_start = from;
        gQVTextCursor.anchor_end = to;
        state_ |= kQVFieldStateSelecting;
        MoveSelectionTo(x, y);
    }
    if ((flags_ & kQVFieldFlagTraversalOn) != 0) QVObjectHandleAssignObject(gQVActiveField, this);
    // Locked text outside a list gets neither a text cursor nor the scroll timer.
    if (locked && !list) return;
    UpdateCursor(true, !(locked && list));
    // Keeps the selection moving while the pointer rests outside the text, where no further moves
    // arrive.
    QueueTimer(this, "internal2", gQVSyncRate);
}

// Brings the selection to the point, using the modes and anchors the press left in the shared text
// cursor. Lists change their hilited lines; other text selects from the anchors to the point.
// PressAt, DragSelectTo and PointerUp all come through here.
void QVField::MoveSelectionTo(int32_t x, int32_t y) {
    if (GetParagraphs() == nullptr) return;
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    const QVPoint point{int16_t(x), int16_t(y)};
    if (list) {
        int32_t from = 0, to = 0;
        if (!LocateAtPoint(point, true, false, false, false, from, to)) return;
        const int32_t line = PositionOf(from).paragraph;
        QVParagraph* paragraph = ParagraphAt(line);
        const bool multiple = (flags_ & kQVFieldFlagMultipleHilites) != 0;
        std::vector<uint32_t> lines = GetHilitedLines();
        // Paragraph indexes count from 0, hilited lines from 1.
        const uint32_t number = uint32_t(line + 1);
        const bool hilited = std::find(lines.begin(), lines.end(), number) != lines.end();
        if (!gQVTextCursor.normal_press && !gQVTextCursor.extend) {
            if (hilited)
                lines.erase(std::find(lines.begin(), lines.end(), number));
            else
                lines.push_back(number);
            std::sort(lines.begin(), lines.end());
            SetHilitedLines(lines.data(), uint32_t(lines.size()));
            selection_start_ = selection_end_ = TextPosition{line, 0};
            if (hilited) {
                // Turning a line off ends the selecting state, so PointerUp will skip its own
                // report of the change. The messages are therefore sent here. When a line is
                // turned on, the state stays and PointerUp reports it.
                state_ &= ~kQVFieldStateSelecting;
                if ((state_ & kQVControlStatePressed) != 0) {
                    SignalChanged(kHilitedLinesProperty);
                    SendMessage(QVNAME("selectionChanged"), nullptr);
                }
            }
            // One press toggles once. Without this reset each further move of the same drag would
            // flip a line again.
            ResetPress();
        } else if (multiple && gQVTextCursor.extend && !lines.empty()) {
            const int32_t anchor = PositionOf(gQVTextCursor.anchor_start).paragraph;
            std::vector<uint32_t> range;
            for (int32_t i = std::min(anchor, line); i <= std::max(anchor, line); ++i)
                range.push_back(uint32_t(i + 1));
            SetHilitedLines(range.data(), uint32_t(range.size()));
            selection_start_ = selection_end_ = TextPosition{line, 0};
        } else {
            // While extending the anchor stays where the press put it, so later moves still
            // measure from the pressed line.
            if (!gQVTextCursor.extend) gQVTextCursor.anchor_start = from;
            SetHilitedLines(&number, 1);
            selection_start_ = selection_end_ = TextPosition{line, 0};
        }
        (void)paragraph;
        RedrawAll();
        return;
    }
    int32_t at = OffsetAtPoint(x, y);
    int32_t from = at, to = at;
    if (gQVTextCursor.triple)
        (void)LocateAtPoint(point, true, false, false, true, from, to);
    else if (gQVTextCursor.word && !LocateAtPoint(point, false, true, false, false, from, to))
        from = to = at;
    // With the word 10 to 15 pressed, a drag to the word 20 to 26 selects 10 to 26, and a drag
    // back to the word 2 to 6 selects 2 to 15. In both cases the pressed word stays selected.
    int32_t start = std::min(gQVTextCursor.anchor_start, from);
    int32_t end = std::max(gQVTextCursor.anchor_end, to);
    const bool backward = from < gQVTextCursor.anchor_start;
    // Text being composed survives only while the selection stays within it, both ends included.
    // For a composition at 5 of length 3, the selection 5 to 8 keeps it and 4 to 6 ends it.
    if (gQVComposition.active && gQVComposition.field == this &&
        (flags_ & kQVFieldFlagLockText) == 0 &&
        (start < gQVComposition.start || end > gQVComposition.start + gQVComposition.length))
        StopComposition(false, true);
    SetSelection(start, end);
    selection_backward_ = backward;
    if (open_count_ > 0) RedrawAll();
}

// Changes which end of the selection moves while the selected range stays the same. For 10 to 20
// going forward, the anchor moves from 10 to 20 and the selection counts as backward.
void QVField::SwapSelectionAnchors() {
    int32_t start = 0, end = 0;
    GetSelectedRange(start, end);
    selection_backward_ = !selection_backward_;
    gQVTextCursor.anchor_start = gQVTextCursor.anchor_end = selection_backward_ ? end : start;
}

// Draws the insertion cursor where a drop would land and chooses the drag action in the same step,
// so the action follows the modifiers each time the pointer moves.
void QVField::ShowDropCursor() {
    HideCursor();
    if (open_count_ == 0 || GetParagraphs() == nullptr) return;
    const TextPosition at = PositionOf(GetIndexAtMouse());
    QVRectangle rectangle{};
    if (ParagraphAt(at.paragraph)
            ->GetCursorRect(rectangle, at.offset, line_height_,
                            (flags_ & kQVFieldFlagListBehavior) != 0, 0))
        PlaceCursor(true, false, rectangle, GetParagraphTop(at.paragraph), true);
    // During a drag and drop control copies; otherwise option moves.
    const bool dragging =
        gQVDispatcher != nullptr && static_cast<QVDispatcher*>(gQVDispatcher)->IsDragging();
    const bool option = (gQVModifierState & kModifierOption) != 0;
    gQVDragAction = kDragActionCopy;
    // A move needs the permission of gQVAllowableDragActions; without it the action stays a copy.
    if ((dragging && !Control()) || (!dragging && option))
        gQVDragAction =
            (gQVAllowableDragActions & kDragActionMove) != 0 ? kDragActionMove : kDragActionCopy;
}

void QVField::ShowDropPosition(bool show) {
    if (show) {
        ShowDropCursor();
        return;
    }
    HideCursor();
    // A focused field's own cursor comes back where its text cursor stands.
    if ((state_ & kQVObjectStateFocused) != 0 && open_count_ != 0) UpdateCursor(false, false);
}

void QVField::DragSelectTo(int32_t x, int32_t y) {
    if ((flags_ & kQVFieldFlagNoAutoHilite) != 0) return;
    HideCursor();
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    // In a list with a single hilite, the hilite follows the pointer instead of growing into a
    // range.
    if (!list || (flags_ & kQVFieldFlagMultipleHilites) != 0) gQVTextCursor.extend = true;
    MoveSelectionTo(x, y);
    UpdateCursor(true, true);
}

// Ends the selecting but tells nobody: callers that need the change reported send the signal and
// selectionChanged themselves afterwards.
void QVField::EndMouseSelection() {
    if ((flags_ & kQVFieldFlagNoAutoHilite) != 0 || open_count_ == 0) return;
    // This also lets the scroll timer run out, as it queues itself again only while selecting or
    // dropping.
    state_ &= ~kQVFieldStateSelecting;
    // A triple click's line already takes its break: the selection reaches the next line.
    ResetPress();
    if ((flags_ & kQVFieldFlagLockText) == 0 && QVRectContainsPoint(GetRect(), QVMousePosition()))
        UpdatePointerShape();
}

void QVField::UpdatePointerShape() {
    const int32_t at = GetIndexAtMouse();
    int32_t start = 0, end = 0;
    GetSelectedRange(start, end);
    // The end is exclusive, so an empty selection always gives the shape for beside it.
    SetStackPointer(*this, at >= start && at < end ? QVTextPointer::kOverSelection
                                                   : QVTextPointer::kBesideSelection);
}

void QVField::LeaveText() {
    // The flag pairs each leaving with an entering, so the stack is not told twice.
    if ((state_ & kQVFieldStatePointerInText) == 0) return;
    state_ &= ~kQVFieldStatePointerInText;
    SetStackPointer(*this, QVTextPointer::kLeaveText);
}

bool QVField::HoldsPressedLink() {
    // A handler may have changed the text since the press: the runs must still be there.
    if (gQVTextCursor.link_first == nullptr || GetParagraphs() == nullptr) return false;
    QVParagraph* paragraph = ParagraphAt(PositionOf(gQVTextCursor.click_start).paragraph);
    bool first = false, last = false;
    (void)QVRingListEach(paragraph->GetBlocks(), [&](QVBlock* block) {
        // The remembered runs are only compared by address here, never followed, because they may
        // no longer exist. Both have to turn up in the paragraph before other code may use them;
        // otherwise the pair is forgotten.
        first = first || block == gQVTextCursor.link_first;
        last = last || block == gQVTextCursor.link_last;
        return true;
    });
    if (first && last) return true;
    gQVTextCursor.link_first = gQVTextCursor.link_last = nullptr;
    return false;
}

void QVField::HiliteLink(bool on, bool visit) {
    if (!HoldsPressedLink()) return;
    QVBlock* block = gQVTextCursor.link_first;
    while (block != nullptr) {
        block->SetLinkHilite(on);
        if (visit) block->SetVisited(true);
        // The runs form a ring, so the walk has to stop at the last run of the link; it would not
        // meet a null at the end of the paragraph.
        if (block == gQVTextCursor.link_last) break;
        block = block->Next();
    }
    RedrawRect(gQVTextCursor.link_rect);
}

// Drops everything a press has begun, without sending a message or changing the selection.
void QVField::EndPointerTracking() {
    LeaveText();
    state_ &= ~kQVFieldStateSelecting;
    gQVTextCursor.link_first = gQVTextCursor.link_last = nullptr;
    ResetPress();
}

// ---- Presses and releases -----------------------------------------------------------------

bool QVField::PointerDown(uint16_t button) {
    // A press outside menu mode is first marked as pressed, then handled by tool: the browse tool
    // follows links, focuses and selects, and the pointer and field tools leave the press to
    // QVControl. A second press before the release is refused.
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    if ((state_ & kQVControlStatePressed) != 0) return false;
    // Focus changes and messages run handlers that may delete this field. The handle outlives it,
    // and IsLive has to be asked before members are touched again.
    QVHeldObjectHandle self(GetHandle());
    state_ &= ~kQVControlStateTextDrag;
    state_ |= kQVControlStatePressed;
    const uint32_t tool = GetEffectiveTool();
    const bool locked = (flags_ & kQVFieldFlagLockText) != 0;
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    const QVPoint mouse = QVMousePosition();
    if (button == 1 && tool == kQVToolBrowse) {
        // Must come before the link lookup: LocateAtPoint puts the click field back after
        // measuring only if it was this field already.
        QVObjectHandleAssignObject(gQVClickField, this);
        const bool control = Control();
        bool link = false;
        // Links answer a plain press only in locked text; in editable text control is needed, as a
        // plain press there places the cursor.
        if (locked || control) {
            int32_t start = 0, end = 0;
            QVRectangle rect{};
            QVBlock* first = nullptr;
            QVBlock* last = nullptr;
            if (LocateAtMouse(false, false, false, true, false, start, end) && end > start &&
                FindLinkAt(rect, first, last)) {
                gQVTextCursor.link_first = first;
                gQVTextCursor.link_last = last;
                gQVTextCursor.link_rect = rect;
                // The click takes in the whole link.
                const int32_t base = start - PositionOf(start).offset;
                // With the paragraph starting at 20 and the link's runs covering 3 to 9 in it, the
                // click range is 23 to 29. It has to be set before HiliteLink, which finds the
                // paragraph of the runs through click_start.
                gQVTextCursor.click_start = base + first->GetIndex();
                gQVTextCursor.click_end = base + last->GetEnd();
                HiliteLink(true, false);
                // Outside a list a press on a link starts no selection. In a list it goes on, so
                // that the line is hilited too.
                if (!list) {
                    SendMessageWithNumber(QVNAME("mouseDown"), 1);
                    return true;
                }
                link = true;
            }
        }
        if ((flags_ & kQVFieldFlagTraversalOn) != 0 || ((locked || control) && list)) {
            if ((flags_ & kQVFieldFlagTraversalOn) != 0 && (state_ & kQVObjectStateFocused) == 0 &&
                (flags_ & kQVFieldFlagNoAutoHilite) == 0) {
                // PointerUp clears this flag. If it is gone once the focus handlers have run, the
                // button is already up, and starting a selection now would leave one that no
                // release ends.
                state_ |= kQVFieldStateFocusingByClick;
                QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
                if (QVStackBase* as_stack = QVAsStack(stack.Get())) as_stack->FocusObject(this);
                if (!self.IsLive()) return true;
                // The focus was not obtained, so the press is undone and reported as not handled.
                if ((state_ & kQVObjectStateFocused) == 0) {
                    state_ &= ~(uint32_t(kQVControlStatePressed) | kQVFieldStateFocusingByClick);
                    return false;
                }
                // The button came up while the focus handlers ran.
                if ((state_ & kQVFieldStateFocusingByClick) == 0) return true;
            }
            QVParagraph* first = GetParagraphs();
            const bool empty =
                first == nullptr || (first->Next() == first && first->GetLength() == 0);
            // With a top margin of 6, a text height of 200 and a scroll of 50, a press more than
            // 156 below the field's top lies under the last line. It must hilite nothing, although
            // LocateAtPoint would answer the last line.
            const bool below = list && mouse.y - rect_.y > top_margin_ + text_height_ - vscroll_;
            if (empty || below) {
                if (locked || control) SendMessageWithNumber(QVNAME("mouseDown"), 1);
                return true;
            }
            PressAt(mouse.x, mouse.y, false);
            // Sent after PressAt so that a handler sees the new selection. Editable text outside a
            // list sends no mouseDown on this path.
            if (self.IsLive() && (locked || list)) SendMessageWithNumber(QVNAME("mouseDown"), 1);
            // Ending the selection at once makes PointerUp skip the selection report and go on to
            // the link.
            if (self.IsLive() && link) EndMouseSelection();
            return true;
        }
        SendMessageWithNumber(QVNAME("mouseDown"), 1);
        return true;
    }
    if (button == 1 && (tool == kQVToolPointer || tool == kQVToolField)) {
        // The tools that edit objects act on the field as a whole, so its text selection and list
        // hilites are dropped first.
        if (IsActive(this)) Unselect(true, true);
        if (list) SetHilitedLines(nullptr, 0);
        state_ &= ~kQVControlStatePressed;
        return QVControl::MouseDown(button);
    }
    if (button == 1) {
        // The field stays marked as pressed, without which PointerUp would refuse the release
        // instead of passing it to QVControl.
        if (tool == kQVToolHelp) return true;
        state_ &= ~kQVControlStatePressed;
        return false;
    }
    // The middle button pastes the transient selection, which no display here offers.
    if (button == 2 && !locked && tool == kQVToolBrowse) return true;
    QVObjectHandleAssignObject(gQVClickField, this);
    SendMessageWithNumber(QVNAME("mouseDown"), button);
    return true;
}

bool QVField::PointerUp(uint16_t button, bool release) {
    // A release counts only after a press taken by this field, or while text is being dropped on
    // it.
    if ((state_ & (kQVControlStatePressed | kQVControlStateTextDrop)) == 0) return false;
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    QVHeldObjectHandle self(GetHandle());
    state_ &= ~(uint32_t(kQVFieldStateFocusingByClick) | kQVControlStatePressed);
    if ((state_ & kQVControlStateGrabbed) != 0) {
        EndGrab(button);
        return true;
    }
    const uint32_t tool = GetEffectiveTool();
    const bool locked = (flags_ & kQVFieldFlagLockText) != 0;
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    const QVPoint mouse = QVMousePosition();
    // A forced release never counts as inside, so it ends in mouseRelease and not in mouseUp.
    const bool inside = !release && HitTest(QVRectangle{mouse.x, mouse.y, 1, 1});
    auto up_or_release = [&]() {
        SendMessageWithNumber(QVNAME(inside ? "mouseUp" : "mouseRelease"), button);
    };
    if (button == 1 && tool == kQVToolBrowse) {
        if ((state_ & kQVControlStateTextDrag) != 0) {
            // Pressed inside the selection and no drag began: the cursor goes to the click.
            state_ &= ~kQVControlStateTextDrag;
            Unselect(false, false);
            const int32_t at = OffsetAtPoint(mouse.x, mouse.y);
            gQVTextCursor.anchor_start = gQVTextCursor.anchor_end = at;
            // Marking the field as selecting sends this case through the next block as well, which
            // ends the selection and reports the change.
            state_ |= kQVFieldStateSelecting;
            MoveSelectionTo(mouse.x, mouse.y);
        }
        if ((state_ & kQVFieldStateSelecting) != 0) {
            EndMouseSelection();
            // A selection made with the pointer discards the undo list.
            QVUndoListClear();
            SignalChanged(kHilitedLinesProperty);
            SendMessage(QVNAME("selectionChanged"), nullptr);
            if (!self.IsLive()) return true;
            UpdateCursor(false, true);
        }
        // Editable text stops here: without control its release sends neither mouseUp nor
        // mouseRelease.
        if ((state_ & kQVControlStateTextDrop) != 0 || (!locked && !Control())) return true;
        QVParagraph* first = GetParagraphs();
        const bool empty = first == nullptr || (first->Next() == first && first->GetLength() == 0);
        const bool below = list && mouse.y - rect_.y > top_margin_ + text_height_ - vscroll_;
        // A release on empty text, or below the last line of a list, hit no text, so it is a
        // mouseRelease even though it is inside the field.
        if (inside && (empty || below)) {
            SendMessageWithNumber(QVNAME("mouseRelease"), 1);
        } else if (inside && HoldsPressedLink() &&
                   gQVTextCursor.link_first->HasFlag(kQVBlockFlagLinkHilite)) {
            // The link's own text is sent if it has one, otherwise the characters of the click
            // range. The text is held by a reference of its own because the handler may remove the
            // run.
            QVStringRef own = gQVTextCursor.link_first->GetLinkText();
            QVAutoStringRef text(own != nullptr ? QVValueRetain(own) : nullptr);
            if (text.Get() == nullptr &&
                !GetTextOfParagraphs(GetParagraphs(), gQVTextCursor.click_start,
                                     gQVTextCursor.click_end, text.Out()))
                return true;
            HiliteLink(false, true);
            // Forgotten before the message goes out, so that nothing the handler does meets the
            // old runs.
            gQVTextCursor.link_first = gQVTextCursor.link_last = nullptr;
            // A handler that takes linkClicked uses up the release; mouseUp follows only if none
            // did and the field still exists.
            if (SendMessageWithValue(QVNAME("linkClicked"), text) == kQVExecStatusNormal ||
                !self.IsLive())
                return true;
            up_or_release();
        } else {
            // The link is no longer shown as pressed, or its runs are gone: the hilite is taken
            // off without marking the link as visited.
            if (gQVTextCursor.link_first != nullptr) HiliteLink(false, false);
            gQVTextCursor.link_first = gQVTextCursor.link_last = nullptr;
            up_or_release();
        }
        return true;
    }
    if (button == 1 && (tool == kQVToolPointer || tool == kQVToolField))
        return QVControl::MouseUp(button, release);
    if (button == 1) return tool == kQVToolHelp ? QVControl::MouseUp(button, release) : false;
    if (button == 2 && !locked && tool == kQVToolBrowse) return true;
    up_or_release();
    return true;
}

bool QVField::PointerMove(int16_t x, int16_t y) {
    if (!IsShownForHitTest()) return false;
    const uint32_t tool = GetEffectiveTool();
    if ((flags_ & kQVObjectFlagDisabled) != 0 && tool == kQVToolBrowse) return false;
    const bool locked = (flags_ & kQVFieldFlagLockText) != 0;
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    // An autoArm list hilites the line under the pointer with no button down, as a menu does. The
    // lookup asks for real text, so the space below the last line leaves the hilite alone.
    if (locked && list && (flags_ & kQVFieldFlagAutoArm) != 0 && (x != mouse_x_ || y != mouse_y_) &&
        QVRectContainsPoint(GetContentRect(), QVPoint{x, y})) {
        int32_t from = 0, to = 0;
        if (LocateAtPoint(QVPoint{x, y}, true, false, true, false, from, to)) {
            const uint32_t line = uint32_t(PositionOf(from).paragraph + 1);
            const std::vector<uint32_t> lines = GetHilitedLines();
            // Skips the redraw while the pointer stays on the same line.
            if (lines.size() != 1 || lines.front() != line) {
                SetHilitedLines(&line, 1);
                selection_start_ = selection_end_ = TextPosition{int32_t(line - 1), 0};
                RedrawAll();
            }
        }
        return QVControl::MouseMove(x, y);
    }
    if ((state_ & kQVFieldStateSelecting) != 0 && (state_ & kQVControlStatePressed) != 0) {
        // Reports of an unchanged position are ignored; scrolling under a resting pointer is the
        // timer's work.
        if (x != mouse_x_ || y != mouse_y_) {
            DragSelectTo(x, y);
            mouse_x_ = x;
            mouse_y_ = y;
        }
        if (!locked) return true;
    }
    // The square where the two bars meet belongs to neither the bars nor the text.
    const QVControl* h = scroll_bars_.h;
    const QVControl* v = scroll_bars_.v;
    const bool corner = tool == kQVToolBrowse && h != nullptr && v != nullptr &&
                        (state_ & kQVControlStatePressed) == 0 && x >= v->GetRect().x &&
                        x < v->GetRect().x + v->GetRect().width && y >= h->GetRect().y &&
                        y < h->GetRect().y + h->GetRect().height;
    // QVControl::MouseMove is skipped for the corner, so the position is recorded here.
    if (corner) {
        mouse_x_ = x;
        mouse_y_ = y;
    }
    const bool handled = !corner && QVControl::MouseMove(x, y);
    if (locked && (state_ & kQVControlStatePressed) != 0 && HoldsPressedLink()) {
        // The link shows pressed only while the pointer is over it.
        const bool over = QVRectContainsPoint(gQVTextCursor.link_rect, QVPoint{x, y});
        // PointerUp follows the link only if it is still hilited, so dragging off it cancels the
        // click and dragging back restores it.
        if (over != gQVTextCursor.link_first->HasFlag(kQVBlockFlagLinkHilite))
            HiliteLink(over, false);
    }
    if (locked) return handled;
    // Over the text the stack shows the text cursor; over an active field's selection, the
    // arrow that tells it can be dragged.
    const bool over =
        tool == kQVToolBrowse && !corner && QVRectContainsPoint(GetContentRect(), QVPoint{x, y});
    bool shaped = false;
    // The stack hears of entering and leaving once each, not at every move within the text.
    if (over && (state_ & kQVFieldStatePointerInText) == 0) {
        state_ |= kQVFieldStatePointerInText;
        SetStackPointer(*this, QVTextPointer::kEnterText);
        shaped = true;
    } else if (!over && (state_ & kQVFieldStatePointerInText) != 0) {
        LeaveText();
        shaped = true;
    }
    if (tool == kQVToolBrowse && (state_ & kQVControlStateTextDrop) != 0) ShowDropCursor();
    if (over && IsActive(this) && HasSelection()) {
        UpdatePointerShape();
        shaped = true;
    }
    // No branch above chose a shape, so the stack goes back to its own cursor.
    if (!shaped) ResetStackCursor(*this);
    return handled;
}

bool QVField::PointerDoubleDown(uint16_t button) {
    const uint32_t tool = GetEffectiveTool();
    if (button != 1 || tool != kQVToolBrowse) return QVControl::DoubleDown(button);
    QVObjectHandleAssignObject(gQVClickField, this);
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    // In a toggling list each of two quick presses must flip the line, so the second is handled as
    // an ordinary press before the double press is passed on.
    if (list && (flags_ & kQVFieldFlagToggleHilites) != 0) {
        QVHeldObjectHandle self(GetHandle());
        (void)PointerDown(button);
        if (!self.IsLive()) return true;
        return QVControl::DoubleDown(button);
    }
    const bool traversal = (flags_ & kQVFieldFlagTraversalOn) != 0;
    if ((flags_ & kQVFieldFlagLockText) == 0 && !Control() && (!traversal || IsActive(this))) {
        // PointerDown does not run for this press, and without the flag PointerMove would not
        // extend the word selection.
        state_ |= kQVControlStatePressed;
        const QVPoint mouse = QVMousePosition();
        PressAt(mouse.x, mouse.y, true);
        return true;
    }
    return QVControl::DoubleDown(button);
}

bool QVField::PointerDoubleUp(uint16_t button) {
    const uint32_t tool = GetEffectiveTool();
    if (button == 1 && tool == kQVToolBrowse) {
        // Ends a word selection, or a line toggled on, just as PointerUp does; the double release
        // itself is not passed on.
        if ((state_ & kQVFieldStateSelecting) != 0) {
            state_ &= ~kQVControlStatePressed;
            EndMouseSelection();
            QVUndoListClear();
            SignalChanged(kHilitedLinesProperty);
            SendMessage(QVNAME("selectionChanged"), nullptr);
            return true;
        }
        if ((state_ & kQVControlStateTextDrop) != 0) {
            HideCursor();
            state_ &= ~(kQVControlStateTextDrop | kQVControlStatePressed);
        }
        if ((flags_ & kQVFieldFlagListBehavior) != 0 && (flags_ & kQVFieldFlagToggleHilites) != 0) {
            QVHeldObjectHandle self(GetHandle());
            // Matches the extra PointerDown of a toggling list. PointerUp refuses a release
            // without this flag.
            state_ |= kQVControlStatePressed;
            (void)PointerUp(button, false);
            if (!self.IsLive()) return true;
        }
    }
    return QVControl::DoubleUp(button);
}

// ---- The timers ---------------------------------------------------------------------------

void QVField::Timer(QVNameRef message, QVParameter* parameters) {
    if (QVNameIsEqualToCaseless(message, QVNAME("internal"))) {
        // Returning without queueing the message stops the blink when the field is closed, loses
        // the focus or shows a drop cursor.
        if (open_count_ == 0 || (state_ & kQVObjectStateFocused) == 0 ||
            (state_ & kQVControlStateTextDrop) != 0)
            return;
        // The text cursor is shared between fields, so it is hidden only if it is this field's;
        // otherwise this field's cursor is drawn.
        if (gQVTextCursor.field == this && gQVTextCursor.shown)
            HideCursor();
        else
            UpdateCursor(false, false);
        QueueTimer(this, "internal", gQVBlinkRate);
        return;
    }
    if (QVNameIsEqualToCaseless(message, QVNAME("internal2"))) {
        if (open_count_ == 0) return;
        const bool selecting = (state_ & kQVFieldStateSelecting) != 0;
        const bool dropping = (state_ & kQVControlStateTextDrop) != 0;
        // The scroll timer dies here once the selection or drop is over, and PressAt starts it
        // again.
        if (!selecting && !dropping) return;
        const QVPoint mouse = QVMousePosition();
        // Outside the text the selection, or the drop cursor, follows the pointer, which
        // scrolls.
        const bool outside = !QVRectContainsPoint(GetContentRect(), mouse);
        if (selecting && outside) DragSelectTo(mouse.x, mouse.y);
        if (dropping && outside && (state_ & kQVControlStateTextDrop) != 0) ShowDropCursor();
        // Queued even while the pointer is inside, so that scrolling resumes as soon as it leaves
        // the text again.
        QueueTimer(this, "internal2", gQVSyncRate);
        return;
    }
    QVControl::Timer(message, parameters);
}
