// The keys of a field: the key tables, the focus and each key action.
#include "engine/text/field_keys.h"

#include <algorithm>
#include <string>

#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/look.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

// ---- The key tables -----------------------------------------------------------------------

// The rows every table begins with up to the letters, and the virtual keys and the wheel.
#define QV_FIELD_KEY_WHEEL_ROWS                                                                  \
    {268762986, {10, 10, 10, 10}}, {268762883, {12, 12, 12, 12}}, {268762882, {14, 14, 14, 14}}, \
        {268762884, {15, 15, 15, 15}}, {268762981, {11, 11, 11, 11}}, {65309, {49, 0, 0, 0}},    \
        {65308, {50, 0, 0, 0}}, {65310, {51, 0, 0, 0}}, {                                        \
        65311, {                                                                                 \
            52, 0, 0, 0                                                                          \
        }                                                                                        \
    }

// A row gives a key code and four actions, picked by the control and option keys: neither,
// control, option, both. So 'c' gives 14 with control and 0 in the other three cases. Letters have
// a row for each case because QVFieldKeyAction compares codes exactly. The row with key 0 ends the
// search, so a new row must stand before it.
const QVFieldKeyRow kQVFieldStandardKeys[] = {
    {65360, {39, 42, 42, 17}}, {65361, {23, 25, 23, 20}}, {65362, {33, 42, 33, 20}},
    {65363, {28, 30, 28, 19}}, {65364, {34, 46, 34, 19}}, {65365, {35, 35, 35, 35}},
    {65366, {36, 36, 36, 36}}, {65376, {38, 18, 38, 18}}, {65367, {43, 46, 46, 18}},
    {65288, {1, 3, 11, 0}},    {65535, {4, 5, 11, 0}},    {65379, {0, 14, 0, 0}},
    {65289, {16, 16, 16, 16}}, {65293, {21, 19, 21, 19}}, {65421, {21, 19, 21, 19}},
    {'A', {0, 58, 0, 0}},      {'a', {0, 58, 0, 0}},      {'C', {0, 14, 0, 0}},
    {'c', {0, 14, 0, 0}},      {'V', {0, 15, 0, 0}},      {'v', {0, 15, 0, 0}},
    {'X', {0, 12, 0, 0}},      {'x', {0, 12, 0, 0}},      {'Z', {0, 11, 0, 0}},
    {'z', {0, 11, 0, 0}},      QV_FIELD_KEY_WHEEL_ROWS,   {0, {0, 0, 0, 0}},
};

// Same row layout as the standard table, but here the option columns of the letters are in use:
// 'a' gives 39 with control, 40 with option and 27 with both. The closing row with key 0 is needed
// here too.
const QVFieldKeyRow kQVFieldEmacsKeys[] = {
    {65360, {37, 17, 37, 17}}, {65361, {23, 25, 23, 20}}, {65362, {33, 20, 33, 20}},
    {65363, {28, 30, 28, 19}}, {65364, {34, 19, 34, 19}}, {65365, {35, 35, 35, 35}},
    {65366, {36, 36, 36, 36}}, {65376, {38, 18, 38, 18}}, {65367, {38, 18, 38, 18}},
    {65288, {1, 3, 11, 0}},    {65535, {1, 3, 11, 0}},    {65379, {0, 14, 0, 0}},
    {65289, {16, 16, 16, 16}}, {65417, {16, 16, 16, 16}}, {65293, {21, 19, 21, 19}},
    {65421, {21, 19, 21, 19}}, {'A', {0, 39, 40, 27}},    {'a', {0, 39, 40, 27}},
    {'V', {0, 36, 35, 42}},    {'v', {0, 36, 35, 42}},    {'B', {0, 23, 0, 25}},
    {'b', {0, 23, 0, 25}},     {'D', {0, 4, 5, 0}},       {'d', {0, 4, 5, 0}},
    {'E', {0, 43, 44, 32}},    {'e', {0, 43, 44, 32}},    {'F', {0, 28, 0, 30}},
    {'f', {0, 28, 0, 30}},     {'H', {0, 1, 0, 3}},       {'h', {0, 1, 0, 3}},
    {'K', {0, 13, 0, 0}},      {'k', {0, 13, 0, 0}},      {'L', {0, 47, 0, 0}},
    {'l', {0, 47, 0, 0}},      {'N', {0, 34, 0, 34}},     {'n', {0, 34, 0, 34}},
    {'P', {0, 33, 0, 33}},     {'p', {0, 33, 0, 33}},     {'Y', {0, 15, 0, 0}},
    {'y', {0, 15, 0, 0}},      {'[', {0, 39, 27, 42}},    {']', {0, 43, 32, 46}},
    QV_FIELD_KEY_WHEEL_ROWS,   {0, {0, 0, 0, 0}},
};

#undef QV_FIELD_KEY_WHEEL_ROWS

namespace {

// Bits of gQVModifierState, so they are tested with & and can be set together: control with option
// is 6.
constexpr uint32_t kModifierShift = 1;
constexpr uint32_t kModifierControl = 2;
constexpr uint32_t kModifierOption = 4;
constexpr uint16_t kFocusBorderWidth = 2;
constexpr uint32_t kHilitedLinesProperty = 584;

bool Shift() {
    return (gQVModifierState & kModifierShift) != 0;
}

// Both ends belong to the range. KeyDown lets these keys through to a field that is not the active
// one.
bool IsWheel(uint32_t key) {
    return key >= kQVFieldKeyWheelFirst && key <= kQVFieldKeyWheelLast;
}

bool IsActive(const QVField* field) {
    return gQVActiveField != nullptr && gQVActiveField->Get() == field;
}

// A range test, which relies on the four arrow codes being consecutive from left to down.
bool IsArrow(uint32_t key) {
    return key >= kQVFieldKeyLeft && key <= kQVFieldKeyDown;
}

// Edits refused while lockText is on.
bool IsEditAction(uint8_t action) {
    // Tab is not tested here, because in a locked field it can still move the focus; TabKey checks
    // lockText itself before it types a tab. Actions up to 9 take in the deletions that DeleteKey
    // handles, 1 to 9.
    return action <= 9 || (action >= kQVFieldActionUndo && action <= kQVFieldActionPaste) ||
           action == kQVFieldActionReturn;
}

// Null when the object has no stack, the stack has no current card, or that object is of another
// kind, so callers must test the result. The stack handle is held just for the length of this
// call, so the card is borrowed: use it at once and do not keep it.
QVCard* CurrentCard(QVObject& object) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object.GetStackHandle());
    QVStackBase* as_stack = QVAsStack(stack.Get());
    QVObject* card = as_stack != nullptr ? as_stack->GetCurrentCard() : nullptr;
    return card != nullptr && card->GetType() == kQVObjectKindCard ? static_cast<QVCard*>(card)
                                                                   : nullptr;
}

void QueueTimer(QVObject* object, const char* name, uint32_t delay) {
    // A timer that cannot be queued leaves the cursor as it is.
    if (gQVDisplay != nullptr)
        (void)gQVDisplay->ReplacePendingMessage(object, QVNAME(name), double(delay));
}

}  // namespace

// The tables have no column for shift, so shift with Insert is settled before the search, whatever
// other modifiers are down. Control adds 1 to the column and option adds 2: control with option
// reads column 3, which for 'a' in the Emacs table is 27.
uint8_t QVFieldKeyAction(const QVFieldKeyRow* table, uint32_t key, uint32_t modifiers) {
    if ((modifiers & kModifierShift) != 0 && key == kQVFieldKeyInsert) return kQVFieldActionPaste;
    uint32_t index = ((modifiers & kModifierControl) != 0 ? 1u : 0u) |
                     ((modifiers & kModifierOption) != 0 ? 2u : 0u);
    // The first row with the key wins. A key without a row falls out of the loop and counts as
    // typing, which is how ordinary characters reach TypeText.
    for (const QVFieldKeyRow* row = table; row->key != 0; ++row)
        if (row->key == key) return row->actions[index];
    return kQVFieldActionType;
}

// KeyDown asks for the table at each key, so a change of gQVEmacsKeyBindings works from the next
// key on.
const QVFieldKeyRow* QVFieldKeyTable() {
    return gQVEmacsKeyBindings ? kQVFieldEmacsKeys : kQVFieldStandardKeys;
}

// ---- The focus ----------------------------------------------------------------------------

uint16_t QVField::GetFocusBorderWidth() const {
    // The answer depends on the focused bit. KeyFocusIn therefore asks after setting the bit and
    // KeyFocusOut before clearing it; asked the other way round, both would get 0 and redraw
    // without the margin the focus border takes.
    if ((state_ & kQVObjectStateFocused) == 0 || gQVLookAndFeel == QVLook::kLookWindows ||
        border_width_ == 0 || (extra_flags_ & kQVObjectExtraHideFocusBorder) != 0)
        return 0;
    return kFocusBorderWidth;
}

void QVField::KeyFocusIn() {
    // A field that is closed, already focused or not open to traversal ignores the call, so a
    // repeated focus sends no second message.
    if (open_count_ == 0 || (state_ & kQVObjectStateFocused) != 0 ||
        (flags_ & kQVFieldFlagTraversalOn) == 0)
        return;
    // The messages sent below run scripts, which may delete this field. The held handle outlives
    // it, and IsLive tells whether members may still be touched.
    QVHeldObjectHandle self(GetHandle());
    state_ |= kQVObjectStateFocused;
    // Taken with the focus set, so that the border it makes is drawn.
    const uint16_t width = GetFocusBorderWidth();
    // The field that held the selection until now drops it before the global handle moves to this
    // one; afterwards it could no longer be found through gQVActiveField.
    QVObject* active = gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr;
    if (active != nullptr && active != this && active->GetType() == kQVObjectKindField)
        static_cast<QVField*>(active)->Unselect(true, true);
    QVObjectHandleAssignObject(gQVActiveField, this);
    ClearFound();
    // Kept in a local because it is read again after the messages, when the field itself may be
    // gone.
    const bool locked = (flags_ & kQVFieldFlagLockText) != 0;
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        QVParagraph* focused = ParagraphAt(selection_end_.paragraph);
        // In a ring of one paragraph, Next leads back to the same paragraph. That single line is
        // left alone when it is already hilited or has no text, so an empty list does not show a
        // hilite on focus. With toggled hilites the focus changes no line at all.
        const bool single = focused != nullptr && focused->Next() == focused;
        if ((flags_ & kQVFieldFlagToggleHilites) == 0 && focused != nullptr &&
            !(single && (focused->IsWholeSelected() || focused->GetLength() == 0))) {
            focused->SetWholeSelected(true);
            HiliteSelectedLines();
        }
        RedrawWithMargin(width);
        UpdateCursor(false, false);
        SendMessage(QVNAME("focusIn"), nullptr);
    } else {
        RedrawWithMargin(width);
        // Starts the blinking of the cursor through the "internal" message; KeyFocusOut cancels
        // the same message by that name.
        QueueTimer(this, "internal", gQVBlinkRate);
        // Focus that arrives without a mouse press, such as by Tab, selects the whole text of an
        // autoTab field. During a press the selection is left to the click.
        if ((state_ & kQVControlStatePressed) == 0 && (flags_ & kQVFieldFlagAutoTab) != 0)
            SelectRange(0, CountChars(), true, false);
        if (!self.IsLive()) return;
        SendMessage(QVNAME(locked ? "focusIn" : "openField"), nullptr);
        if (!self.IsLive()) return;
        UpdateCursor(false, false);
    }
    // Reads just the local and a global, since the field may have been deleted by the message
    // before. A locked field takes no typing, so text input stays as it was.
    if (!locked && gQVDisplay != nullptr) gQVDisplay->SetTextInputActive(true);
}

void QVField::KeyFocusOut() {
    // Without the focus there is nothing to give up, so a second call sends no second closing
    // message.
    if ((state_ & kQVObjectStateFocused) == 0) return;
    QVHeldObjectHandle self(GetHandle());
    // Done before anything else, while the field still has its focus. The composed text stays in
    // the field as typed, and the stack is asked to end its side of the composition.
    StopComposition(false, true);
    if (gQVDisplay != nullptr) gQVDisplay->SetTextInputActive(false);
    // Taken while the focused bit is still set, so that the redraw further down covers the border
    // that is about to vanish.
    const uint16_t width = GetFocusBorderWidth();
    state_ &= ~kQVObjectStateFocused;
    const bool active = gQVActiveField != nullptr && gQVActiveField->Get() == this;
    if ((flags_ & kQVFieldFlagListBehavior) != 0) {
        if (active) Unselect(false, false);
        RedrawWithMargin(width);
        HideCursor();
        SendMessage(QVNAME("focusOut"), nullptr);
    } else {
        if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, QVNAME("internal"));
        HideCursor();
        RedrawWithMargin(width);
        // One message goes out, by what happened during the focus: "focusOut" for a locked field,
        // "closeField" when the text was changed, "exitField" when it was not.
        if ((flags_ & kQVFieldFlagLockText) != 0) {
            SendMessage(QVNAME("focusOut"), nullptr);
        } else if ((state_ & kQVFieldStateChanged) != 0) {
            SendMessage(QVNAME("closeField"), nullptr);
            // The changed mark goes only if the field still exists and its closeField handler did
            // not give it the focus again. If it did, the mark stays, so the next loss of focus
            // sends "closeField" once more.
            if (self.IsLive() && (state_ & kQVObjectStateFocused) == 0)
                state_ &= ~kQVFieldStateChanged;
        } else {
            SendMessage(QVNAME("exitField"), nullptr);
        }
        if (!self.IsLive()) return;
        // A bare cursor is no selection worth keeping readable.
        if ((state_ & kQVObjectStateFocused) == 0 && gQVActiveField != nullptr &&
            gQVActiveField->Get() == this && !HasSelection())
            QVObjectHandleClear(gQVActiveField);
    }
    // Asked again because the list branch arrives here straight from sending "focusOut", which may
    // have deleted the field.
    if (self.IsLive() && (state_ & kQVObjectStateSelected) != 0) relayout_pending_ = false;
}

// ---- Keys ---------------------------------------------------------------------------------

bool QVField::KeyDown(QVStringRef text, uint32_t key) {
    // The result tells whether the key is used up. Scripts see the key first, then the field must
    // be able to take it, and then the table turns it into an action for DoKeyAction. During an
    // import the key is refused before any message is sent.
    if (importing_) return false;
    QVHeldObjectHandle self(GetHandle());
    if (text == nullptr) text = kQVEmptyString;
    // These three keys go out as "rawKeyDown" with the code in decimal, so key 65289 arrives as
    // "65289". A handler that ends normally uses up the key. Return and Enter then get a second
    // message of their own; Tab gets its "tabKey" later, in TabKey.
    if (key == kQVFieldKeyTab || key == kQVFieldKeyReturn || key == kQVFieldKeyEnter) {
        QVAutoStringRef code;
        if (QVStringFormat(code.Out(), "%u", key) &&
            SendMessageWithValue(QVNAME("rawKeyDown"), code) == kQVExecStatusNormal)
            return true;
        if (!self.IsLive()) return false;
        if (key != kQVFieldKeyTab) {
            uint32_t status = SendMessage(
                QVNAME(key == kQVFieldKeyReturn ? "returnInField" : "enterInField"), nullptr);
            // An error in the handler also uses up the key, so a failing script does not get a
            // line break added on top.
            if (status == kQVExecStatusNormal || status == kQVExecStatusError || !self.IsLive())
                return true;
        }
    } else {
        // The arrows belong to the card and the stack while textArrows is off.
        if (IsArrow(key) && !gQVTextArrows) return QVObject::KeyDown(text, key);
        // The base class has the first say on other keys. Even when it leaves the key to the
        // field, a script may have deleted the field meanwhile, hence the check that follows.
        if (QVObject::KeyDown(text, key)) return true;
        if (!self.IsLive()) return false;
    }
    // Keys other than the wheel need a field that can use them: the active one with its paragraphs
    // present, a menu's list, or a list field. A wheel key scrolls a field without making it
    // active.
    if (!IsWheel(key)) {
        const bool active = gQVActiveField != nullptr && gQVActiveField->Get() == this;
        if (!(active && GetParagraphs() != nullptr) && (state_ & kQVFieldStateMenuList) == 0 &&
            (flags_ & kQVFieldFlagListBehavior) == 0)
            return false;
    }
    // Copied once, after the scripts have run, so that the table lookup and the test for control
    // and option below see the same state.
    const uint32_t modifiers = gQVModifierState;
    const uint8_t action = QVFieldKeyAction(QVFieldKeyTable(), key, modifiers);
    const bool empty = QVStringIsEmpty(text);
    // A key that acts or brings text ends a running composition and leaves the composed text in
    // place. One with neither, such as an unlisted key without text, does not disturb it.
    if (action != kQVFieldActionType || !empty) StopComposition(false, true);
    // A control or option combination without an action in the table is no text for the field;
    // false leaves it to the caller.
    if (action == kQVFieldActionType && (modifiers & (kModifierControl | kModifierOption)) != 0)
        return false;
    if (key == kQVFieldKeyEscape) return false;
    const bool locked = (flags_ & kQVFieldFlagLockText) != 0;
    // A refused edit still counts as used, so the caller does not go on to treat the key as its
    // own.
    if (locked && IsEditAction(action)) return true;
    if (action == kQVFieldActionType && empty) return false;
    (void)DoKeyAction(action, text, key);
    // True whatever the action achieved: a cut without a selection, for one, still uses up the
    // key.
    return true;
}

// Named actions are handled in the switch; deletions, cursor moves and wheel steps are told apart
// by number range after it. An action in none of these does nothing and still returns true.
bool QVField::DoKeyAction(uint8_t action, QVStringRef text, uint32_t key) {
    (void)key;
    switch (action) {
        case kQVFieldActionType:
            if (gQVDisplay != nullptr) gQVDisplay->HidePointerWhileTyping();
            TypeText(text);
            return true;
        case kQVFieldActionHelp:
            SendMessage(QVNAME("help"), nullptr);
            return true;
        case kQVFieldActionUndo:
            (void)QVUndoListUndoAll(gQVUndoList);
            return true;
        case kQVFieldActionCut:
            (void)CutSelection();
            return true;
        case kQVFieldActionCopy:
            (void)CopySelection();
            return true;
        case kQVFieldActionPaste: {
            QVParagraph* ring = nullptr;
            if (gQVClipboard != nullptr && gQVClipboard->CopyAsParagraphs(this, ring))
                (void)PasteParagraphs(ring, true);
            return true;
        }
        case kQVFieldActionTab:
            TabKey(text);
            return true;
        case kQVFieldActionFocusFirst:
        case kQVFieldActionFocusLast:
        case kQVFieldActionFocusNext:
        case kQVFieldActionFocusPrevious:
            FocusKey(action);
            return true;
        case kQVFieldActionReturn:
            ReturnKey();
            return true;
        case kQVFieldActionCentre:
            CentreCursorLine();
            return true;
        case kQVFieldActionSelectAll:
            SelectRange(0, CountChars(), true, true);
            return true;
        default:
            break;
    }
    // These tests rely on the order of the action constants: each family must stay one unbroken
    // run, from its first name to its last. A new action placed inside a run would be sent to that
    // family's method.
    if (action >= 1 && action <= 9) {
        DeleteKey(action);
    } else if (action >= kQVFieldActionCharLeft && action <= kQVFieldActionTextEnd) {
        MoveKey(action);
    } else if (action >= kQVFieldActionWheelUp && action <= kQVFieldActionWheelLeft) {
        ScrollKey(action);
    }
    return true;
}

// ---- Editing keys -------------------------------------------------------------------------

void QVField::TypeText(QVStringRef text) {
    if (text == nullptr || QVStringIsEmpty(text)) return;
    // The lock spans hiding the cursor, removing the selection, inserting and laying out, so that
    // the screen shows one change. InsertText sends "textChanged" before the lock is lifted, and a
    // script may delete the field there; nothing after it touches a member.
    QVRedrawLockScreen();
    HideCursor();
    InsertText(text);
    QVRedrawUnlockScreen();
}

// Text that comes in as if typed. Short text is offered to scripts unit by unit, and what they do
// not take is inserted in one go by TypeText.
void QVField::InsertTypedText(QVStringRef text) {
    if (text == nullptr || QVStringIsEmpty(text)) return;
    QVHeldObjectHandle self(GetHandle());
    if (IsActive(this)) Unselect(false, true);
    const uint32_t length = QVStringGetLength(text);
    std::u16string kept;
    // Under 32 units, each gets a "keyDown" and a "keyUp". A unit whose "keyDown" ends normally
    // was taken by the script and is dropped: for "abc" with a handler that takes "b", the field
    // gets "ac" after the last message. From 32 units on, the text goes in whole, without these
    // messages.
    if (length < 32) {
        for (uint32_t i = 0; i < length; ++i) {
            char16_t unit = QVStringGetCharAtIndex(text, i);
            QVAutoStringRef one;
            if (!QVStringCreateWithChars(&unit, 1, one.Out())) return;
            if (SendMessageWithValue(QVNAME("keyDown"), one) != kQVExecStatusNormal) kept += unit;
            // The loop works on a local string, but TypeText needs the field, so the work is given
            // up as soon as a handler has deleted it.
            if (!self.IsLive()) return;
            SendMessageWithValue(QVNAME("keyUp"), one);
            if (!self.IsLive()) return;
        }
        QVAutoStringRef typed;
        if (!QVStringCreateWithChars(kept.data(), kept.size(), typed.Out())) return;
        TypeText(typed);
    } else {
        TypeText(text);
    }
}

// A selection is removed whatever the action. Without one, the paragraph at the cursor deletes a
// unit, and where the deletion runs into the paragraph's edge, two paragraphs are joined instead.
void QVField::DeleteKey(uint8_t action) {
    EnsureText();
    if (GetParagraphs() == nullptr) return;
    QVHeldObjectHandle self(GetHandle());
    QVRedrawLockScreen();
    HideCursor();
    if (HasSelection()) {
        (void)DeleteSelection();
    } else {
        ForgetPositions();
        QVParagraph* paragraph = ParagraphAt(selection_end_.paragraph);
        paragraph->DeleteEmptyBlocks(nullptr);
        paragraph->SetCursor(selection_end_.offset);
        QVParagraph* deleted = nullptr;
        bool failed = false;
        // The result steers the branches below: negative means the deletion ran off the front of
        // the paragraph, positive off its end, and 0 that it stayed inside and handed the removed
        // text over in deleted.
        const int32_t edge = paragraph->DeleteUnit(action, deleted, failed);
        // Offset of the paragraph's first character in the whole field. With paragraphs "abc" and
        // "de" and the cursor before "d", this is 4, as the break after "abc" counts as one.
        const int32_t start = OffsetOf(selection_end_) - selection_end_.offset;
        // Takes over the text: it goes into the undo step, or is deleted when there is no memory
        // for one. The old undo steps are cleared first in either case, since their offsets belong
        // to the text before this edit.
        auto record = [&](int32_t offset, QVParagraph* text, bool joined) {
            QVUndoListClear();
            auto* step = new (std::nothrow) QVUndoRecord{kQVUndoTextRemoved, 0, 0, {}, 0};
            if (step == nullptr) {
                QVRingListDeleteAll(text);
                return;
            }
            step->offset = offset;
            step->flag = joined ? 1 : 0;
            step->paragraphs = text;
            (void)QVUndoListPush(gQVUndoList, this, step);
        };
        // Both are found before any join, because joining changes the ring. The paragraph after
        // the last is the first one again, which is how the end is recognised.
        const bool first = paragraph == GetParagraphs();
        const bool last = paragraph->Next() == GetParagraphs();
        if (edge < 0 && !first) {
            QVParagraph* previous = paragraph->Prev();
            // Taken before the join makes the paragraph longer, as this is where the cursor must
            // land. Joining "de" to "abc" puts it at offset 3 of the previous paragraph, and the
            // removed break is recorded at 4 - 1 = 3.
            const int32_t at = previous->GetLength();
            if (previous->JoinNext(true)) {
                selection_end_ = TextPosition{selection_end_.paragraph - 1, at};
                record(start - 1, nullptr, true);
            }
        } else if (edge > 0 && !last) {
            if (paragraph->JoinNext(true)) record(start + paragraph->GetLength(), nullptr, true);
        } else if (edge == 0 && !failed && deleted != nullptr) {
            // The paragraph's own cursor tells where the removed text began. Deleting "b"
            // backwards in "abc" moves it from 2 to 1, and the step is recorded at start + 1.
            selection_end_.offset = paragraph->GetCursor();
            record(start + selection_end_.offset, deleted, false);
        } else {
            // Reached at the outer edges of the text, after a failure, or when nothing was
            // removed; a ring that was handed over has no other owner here.
            QVRingListDeleteAll(deleted);
        }
        // The cursor must be a bare one again before it is redrawn, so both ends are set alike.
        // Offsets were asked for since the first ForgetPositions, so what was remembered then is
        // dropped as well.
        selection_start_ = selection_end_;
        ForgetPositions();
    }
    state_ |= kQVFieldStateChanged;
    RelayoutEdited();
    UpdateCursor(true, true);
    QVRedrawUnlockScreen();
    if (self.IsLive()) SendTextChanged();
}

// A script may take the key through "tabKey". After that, a tab is typed in an unlocked field that
// has tab stops; in other fields the key moves the focus, backwards with shift.
void QVField::TabKey(QVStringRef text) {
    QVHeldObjectHandle self(GetHandle());
    if (SendMessageWithValue(QVNAME("tabKey"), text) == kQVExecStatusNormal || !self.IsLive())
        return;
    if (CountTabStops() != 0 && (flags_ & kQVFieldFlagLockText) == 0) {
        TypeText(QVSTR("\t"));
        return;
    }
    if (QVCard* card = CurrentCard(*this)) {
        if (Shift())
            (void)card->FocusPrevious(false);
        else
            (void)card->FocusNext(false);
    }
}

void QVField::FocusKey(uint8_t action) {
    QVCard* card = CurrentCard(*this);
    if (card == nullptr) return;
    // From the first control of the card: the first, or the last one that takes the focus.
    const bool restart = action == kQVFieldActionFocusFirst || action == kQVFieldActionFocusLast;
    // The direction comes from the action and the starting point from restart. The last control is
    // thus found by going backwards from the first one.
    if (action == kQVFieldActionFocusFirst || action == kQVFieldActionFocusNext)
        (void)card->FocusNext(restart);
    else
        (void)card->FocusPrevious(restart);
}

// Return splits the paragraph at the cursor. In an open autoTab field without room for one more
// line it moves the focus on instead, and the text and selection stay as they are.
void QVField::ReturnKey() {
    EnsureText();
    if (GetParagraphs() == nullptr) return;
    QVHeldObjectHandle self(GetHandle());
    if ((flags_ & kQVFieldFlagAutoTab) != 0 && open_count_ > 0) {
        const QVRectangle content = GetContentRect();
        const QVParagraphMark& mark = MarkParagraph(selection_end_.paragraph);
        QVRectangle cursor{};
        if (mark.paragraph != nullptr &&
            mark.paragraph->GetCursorRect(cursor, selection_end_.offset, line_height_, false, 0)) {
            // The cursor's rectangle is relative to its paragraph, so the paragraph's top and the
            // text origin are added to compare it with the content. With the content's bottom at
            // 110 and a cursor 16 high, a line at 78 needs 78 + 32 = 110 and still fits; at 80 it
            // needs 112 and the focus moves on.
            const int32_t top = GetTextOriginY() + GetParagraphTop(selection_end_.paragraph);
            // No room below for another line: the next control takes the focus instead.
            if (content.y + int32_t(content.height) < top + cursor.y + 2 * int32_t(cursor.height)) {
                if (QVCard* card = CurrentCard(*this)) (void)card->FocusNext(false);
                return;
            }
        }
    }
    QVRedrawLockScreen();
    HideCursor();
    if (!DeleteSelection()) ParagraphAt(selection_end_.paragraph)->DeleteEmptyBlocks(nullptr);
    ForgetPositions();
    // Looked up only after the selection is gone, since that deletion can remove paragraphs and
    // move the cursor to another one.
    QVParagraph* paragraph = ParagraphAt(selection_end_.paragraph);
    if (paragraph->Split(selection_end_.offset) != nullptr) {
        // The cursor goes to the start of the new paragraph: from offset 3 of paragraph 2 to
        // offset 0 of paragraph 3. If the split fails, it stays where it was.
        selection_end_ = TextPosition{selection_end_.paragraph + 1, 0};
        selection_start_ = selection_end_;
    }
    ForgetPositions();
    state_ |= kQVFieldStateChanged;
    RelayoutEdited();
    UpdateCursor(true, true);
    QVRedrawUnlockScreen();
    if (self.IsLive()) SendTextChanged();
}

// ---- Moving and scrolling -----------------------------------------------------------------

namespace {

// The visible text height: the field less its border, shadow and horizontal bar.
int32_t VisibleHeight(const QVField& field) {
    return std::max<int32_t>(0, field.GetContentRect().height);
}

}  // namespace

void QVField::CentreCursorLine() {
    if (open_count_ == 0) return;
    const QVParagraphMark& mark = MarkParagraph(selection_end_.paragraph);
    QVRectangle cursor{};
    if (mark.paragraph == nullptr ||
        !mark.paragraph->GetCursorRect(cursor, selection_end_.offset, line_height_, false, 0))
        return;
    const int32_t y = cursor.y + GetParagraphTop(selection_end_.paragraph);
    const int32_t height = VisibleHeight(*this);
    // A visible height of 201 gives 100. A height outside 1 to 65534 counts as 0, so that y is
    // then used as it is.
    const int32_t half = height >= 1 && height <= 65534 ? height / 2 : 0;
    (void)ScrollVertically(y - half, true);
    UpdateScrollbarRanges(true);
}

// A list field moves its hilited line and returns early. In other fields the action becomes a
// target offset, which then either becomes the cursor or, with shift, the moving end of the
// selection.
void QVField::MoveKey(uint8_t action) {
    EnsureText();
    if (GetParagraphs() == nullptr) return;
    QVHeldObjectHandle self(GetHandle());
    HideCursor();
    const bool list = (flags_ & kQVFieldFlagListBehavior) != 0;
    // The number of paragraphs, at least 1 because an empty ring has returned above. The clamps to
    // count - 1 below depend on that.
    int32_t count = 0;
    (void)QVRingListEach(GetParagraphs(), [&](QVParagraph*) { return ++count != 0; });
    if (list) {
        // A list moves its hilite a line at a time, or to its first or last line.
        int32_t line = selection_end_.paragraph;
        // A page is one line less than fits, so a line stays in view: 100 high with lines of 20
        // gives 5 - 1 = 4. Without a line height 16 is used, and the result is at least 1, so that
        // a very low field still moves.
        const int32_t page = std::max(
            1,
            VisibleHeight(*this) / std::max(1, int32_t(line_height_ > 0 ? line_height_ : 16)) - 1);
        switch (action) {
            case kQVFieldActionCharLeft:
            case kQVFieldActionLineUp:
                line -= 1;
                break;
            case kQVFieldActionCharRight:
            case kQVFieldActionLineDown:
                line += 1;
                break;
            case kQVFieldActionPageUp:
                line -= page;
                break;
            case kQVFieldActionPageDown:
                line += page;
                break;
            case kQVFieldActionLineStart:
                line = 0;
                break;
            case kQVFieldActionLineEnd:
                line = count - 1;
                break;
            default:
                return;
        }
        line = std::clamp(line, 0, count - 1);
        (void)ClearListHilites();
        // The old hilites are cleared first, so that one line remains hilited. The range covers
        // the line's text without the break after it.
        const int32_t start = OffsetOf(TextPosition{line, 0});
        SelectRange(start, start + ParagraphAt(line)->GetLength());
        state_ &= ~kQVFieldStateSelecting;
        RedrawAll();
        UpdateCursor(false, false);
        SignalChanged(kHilitedLinesProperty);
        SendMessage(QVNAME("selectionChanged"), nullptr);
        return;
    }
    const bool extend = Shift();
    // The moving end is the start of a selection made backwards, and the end otherwise. After
    // shift and left twice from offset 5, the selection is 3 to 5 and backward: 3 moves and 5
    // stays, so shift and right then gives 4 to 5.
    TextPosition moving = selection_backward_ ? selection_start_ : selection_end_;
    const TextPosition anchor = selection_backward_ ? selection_end_ : selection_start_;
    if (!extend && HasSelection() &&
        (action == kQVFieldActionCharLeft || action == kQVFieldActionCharRight)) {
        // A selection collapses to the side the arrow points to.
        TextPosition at = action == kQVFieldActionCharLeft ? selection_start_ : selection_end_;
        selection_start_ = selection_end_ = at;
        selection_backward_ = false;
    } else {
        if (!extend) moving = selection_end_;
        int32_t target = OffsetOf(moving);
        const bool vertical = action == kQVFieldActionLineUp || action == kQVFieldActionLineDown ||
                              action == kQVFieldActionPageUp || action == kQVFieldActionPageDown;
        if (action == kQVFieldActionTextStart) {
            target = 0;
        } else if (action == kQVFieldActionTextEnd) {
            target = CountChars() - 1;
        } else if (vertical || action == kQVFieldActionLineStart ||
                   action == kQVFieldActionLineStart2 || action == kQVFieldActionLineEnd ||
                   action == kQVFieldActionLineEnd2) {
            QVParagraph* paragraph = ParagraphAt(moving.paragraph);
            // Goes in as the cursor's offset and comes back as the start of the line that holds
            // it.
            int32_t line_start = moving.offset, line_end = 0;
            paragraph->GetLineRange(line_start, line_end);
            if (action == kQVFieldActionLineStart || action == kQVFieldActionLineStart2) {
                target = OffsetOf(TextPosition{moving.paragraph, line_start});
            } else if (action == kQVFieldActionLineEnd || action == kQVFieldActionLineEnd2) {
                // The end of a wrapped line stands before the space it broke at.
                int32_t end = line_end;
                // A line from 0 to 6 that wraps after "hello " ends at 5. The paragraph's last
                // line keeps its full end, and the end never moves before the line's start.
                if (end < paragraph->GetLength() && end > line_start) end -= 1;
                target = OffsetOf(TextPosition{moving.paragraph, end});
            } else if (open_count_ > 0) {
                QVRectangle cursor{};
                if (paragraph->GetCursorRect(cursor, moving.offset, line_height_, false, 0)) {
                    const int32_t top = GetTextOriginY() + GetParagraphTop(moving.paragraph);
                    const int32_t page = std::max(1, VisibleHeight(*this) - int32_t(cursor.height));
                    // The target is found by point: 4 above the cursor's top reaches into the line
                    // before, 4 below its bottom into the next. A cursor at 100 and 16 high gives
                    // 96 and 120. A page moves by the visible height less one cursor height.
                    // Without a cursor rectangle the target stays at the present offset.
                    int32_t y = action == kQVFieldActionLineUp ? top + cursor.y - 4
                                : action == kQVFieldActionLineDown
                                    ? top + cursor.y + cursor.height + 4
                                : action == kQVFieldActionPageUp ? top + cursor.y - page
                                                                 : top + cursor.y + page;
                    target = OffsetAtPoint(gQVTextCursor.goal_x + GetTextOriginX(), y);
                }
            } else {
                // A closed field is not measured by points here, so line and page moves both go
                // one paragraph up or down. Offset 10 becomes 4 in a neighbour of length 4.
                const int32_t step =
                    action == kQVFieldActionLineUp || action == kQVFieldActionPageUp ? -1 : 1;
                const int32_t to = std::clamp(moving.paragraph + step, 0, count - 1);
                target = OffsetOf(
                    TextPosition{to, std::min(moving.offset, ParagraphAt(to)->GetLength())});
            }
        } else {
            // Inside the paragraph, into the neighbour when the move falls off its edge.
            QVParagraph* paragraph = ParagraphAt(moving.paragraph);
            paragraph->SetCursor(moving.offset);
            // A result of 0 means the move ended inside this paragraph. Any other value is the
            // action still to be carried out in the neighbour.
            int32_t rest = (cursor_movement_ == 1) ? paragraph->MoveCursorVisually(action)
                                                   : paragraph->MoveCursor(action, false);
            TextPosition at{moving.paragraph, paragraph->GetCursor()};
            if (rest != 0) {
                // Going back enters the previous paragraph at its end, going on enters the next at
                // 0. With 24 or 29 the cursor stops right there; with other values the neighbour
                // carries the move further. From offset 0 of paragraph 1, a rest of 24 ends at the
                // end of paragraph 0. At the first or last paragraph the cursor stays at the edge.
                const bool back = rest == 24 || rest == 26 || rest == 27 || rest == 40;
                if (back && at.paragraph > 0) {
                    QVParagraph* previous = paragraph->Prev();
                    previous->SetCursor(previous->GetLength());
                    if (rest != 24) (void)previous->MoveCursor(rest, true);
                    at = TextPosition{moving.paragraph - 1, previous->GetCursor()};
                } else if (!back && at.paragraph < count - 1) {
                    QVParagraph* next = paragraph->Next();
                    next->SetCursor(0);
                    if (rest != 29) (void)next->MoveCursor(rest, true);
                    at = TextPosition{moving.paragraph + 1, next->GetCursor()};
                }
            }
            target = OffsetOf(at);
        }
        if (extend) {
            const int32_t from = OffsetOf(anchor);
            // Noted from the offsets before they are put in order as a range; the next move with
            // shift needs it to know which end to move.
            const bool backward = target < from;
            SelectRange(from, target);
            selection_backward_ = backward;
        } else {
            SelectRange(target, target);
            selection_backward_ = false;
        }
        // Line moves leave gQVTextCursor.goal_x alone, so that going down through a short line and
        // on to a long one returns to the same column. Other moves set it anew.
        const bool keep_goal = action == kQVFieldActionLineUp || action == kQVFieldActionLineDown;
        UpdateCursor(true, !keep_goal);
        if (!self.IsLive()) return;
        SendMessage(QVNAME("selectionChanged"), nullptr);
        return;
    }
    // Just the collapsing of a selection gets here, as the other paths have returned.
    UpdateCursor(true, true);
    RedrawAll();
    SendMessage(QVNAME("selectionChanged"), nullptr);
}

void QVField::ScrollKey(uint8_t action) {
    const bool down_or_up = action == kQVFieldActionWheelUp || action == kQVFieldActionWheelDown;
    if (down_or_up ? scroll_bars_.v == nullptr : scroll_bars_.h == nullptr) return;
    // Shift swaps the axis: the up and down wheel actions then scroll sideways, and the left and
    // right ones scroll up and down.
    const bool horizontal =
        (action == kQVFieldActionWheelRight || action == kQVFieldActionWheelLeft) != Shift();
    const QVRectangle content = GetContentRect();
    // A step is 15 percent of the visible size along the axis, rounded down: 30 for a height of
    // 200. Up and left make it negative.
    int32_t amount = int32_t((horizontal ? content.width : content.height) * 15 / 100);
    if (action == kQVFieldActionWheelUp || action == kQVFieldActionWheelLeft) amount = -amount;
    // The scroll sends "scrollbarDrag" with the new offset.
    if (horizontal)
        (void)ScrollHorizontally(amount, true);
    else
        (void)ScrollVertically(amount, true);
    UpdateScrollbarRanges(true);
}
