// The dispatcher's window input: each event of a stack window goes to the stack that owns the
// window, or to the object whose pop-up menu is open; drags from and onto stack windows, paste,
// and the choice of the tool.
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/image_base.h"
#include "engine/objects/input_state.h"
#include "engine/objects/interface_properties.h"
#include "engine/objects/redraw.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"

namespace {

// Turns window events into calls on objects: each window is mapped to its stack, and the owner of
// an open menu takes key and mouse events ahead of that stack. A press empties the drag board,
// DragStart may fill it, and DoDragDrop runs the drag, while DragEnter, DragMove, DragLeave and
// DragDrop follow a drag over a stack window. FinishDrop settles the text and closing messages
// through the shared drag globals and drag_ended_. Messages can delete objects, so pointers are
// read again from handles afterwards. Paste and ChooseTool act on the focused field, the edited
// image or the stacks.
constexpr uint32_t kModifierAlt = 0x4;
constexpr uint32_t kDragActionNone = 0;
constexpr uint32_t kDragActionMove = 1;
constexpr uint32_t kDragActionsCopy = 0x2;
constexpr uint32_t kExecErrorNoSuchTool = 61;
// The index of "select" in kToolNames, so the two have to change together.
constexpr uint32_t kToolSelect = 24;
constexpr uint32_t kStackEventToolChanged = 3;

// The tool names in the order the choice searches them, from 0.
const char* const kToolNames[] = {"undefined",
                                  "browse",
                                  "brush",
                                  "bucket",
                                  "button",
                                  "curve",
                                  "dropper",
                                  "eraser",
                                  "field",
                                  "graphic",
                                  "help",
                                  "image",
                                  "lasso",
                                  "line",
                                  "oval",
                                  "pencil",
                                  "pointer",
                                  "polygon",
                                  "rectangle",
                                  "regular polygon",
                                  "rounded rectangle",
                                  "scrollbar",
                                  "player",
                                  "browser",
                                  "select",
                                  "spray",
                                  "text"};
// 27 entries, so the valid numbers are 0 to 26. ChooseTool also uses the count itself to mean that
// no name matched.
constexpr uint32_t kToolCount = sizeof kToolNames / sizeof kToolNames[0];

constexpr uint32_t kDeferredRedraw = 0x1;

// The card a control is shown on, or none.
QVCard* CardOf(QVObject* object) {
    // A card gives itself. The climb stops only at a card or at the end of the owners, which is
    // what makes the cast below valid.
    while (object != nullptr && object->GetType() != kQVObjectKindCard)
        object = object->GetOwner();
    return static_cast<QVCard*>(object);
}

// Copes with both a handle never assigned and one whose object is gone; either gives null.
QVObject* Alive(QVObjectHandle* handle) {
    return handle != nullptr ? handle->Get() : nullptr;
}

bool IsField(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindField;
}

void ResetCursorOf(QVObject* object) {
    if (object == nullptr) return;
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    if (stack.Get() != nullptr) QVStackResetCursor(stack.Get(), false);
}

// The field with the keyboard focus on the current card of the focused stack, or none.
QVObject* FocusedField() {
    QVStackService* service = QVStackServiceGet();
    QVObject* stack = service != nullptr ? service->GetFocusedStack() : nullptr;
    QVObject* card = stack != nullptr ? QVStackCurrentCard(stack) : nullptr;
    // The current card comes back as a plain object, so its kind is checked before the cast.
    if (card == nullptr || card->GetType() != kQVObjectKindCard) return nullptr;
    QVObject* control = static_cast<QVCard*>(card)->GetFocusedControl();
    return IsField(control) ? control : nullptr;
}

// The field stops showing where dropped text goes and stops dragging its text.
void EndFieldDrop(QVObject* field) {
    field->SetStateFlags(false, kQVControlStateTextDrop);
    QVToField(field)->EndTextDrag();
    ResetCursorOf(field);
}

// The drag board's text into the field at the index, selected when the field recorded it.
void InsertDraggedText(QVObject* field, int32_t index, bool move) {
    QVAutoDataRef text;
    // The text is fetched before the screen is locked, so this early return leaves no lock behind.
    if (gQVDragboard == nullptr || !gQVDragboard->CopyAsStyledText(text.Out())) return;
    QVRedrawLockScreen();
    if (move) {
        QVToField(field)->MoveSelection(index);
    } else {
        // An empty range at the index makes the replacement a pure insertion: nothing already in
        // the field is overwritten.
        QVToField(field)->SelectRange(index, index);
        QVToField(field)->ReplaceSelection(text.Get());
    }
    // The field's newest undo step says where the text ended up.
    QVUndoRecord* record = QVUndoListGetFirstRecord(gQVUndoList);
    uint32_t kind = move ? kQVUndoTextMoved : kQVUndoTextInserted;
    // The kind and the object must both match, or the record belongs to some other step and its
    // range means nothing here. A record with offset 12 and length 5 selects 12 to 17.
    if (record != nullptr && record->kind == kind && QVUndoListGetFirstObject(gQVUndoList) == field)
        QVToField(field)->SelectRange(record->offset, record->offset + record->length);
    QVRedrawUnlockScreen();
}

// The image of the id found from the object's stack, else from the open stacks.
QVObject* ResolveImageById(QVObject* object, uint32_t id) {
    QVHeldObjectHandle held = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    // When the object has a stack, that stack's answer is final, even if it is null. The
    // dispatcher is asked only when there is no stack to ask.
    if (QVStackBase* stack = QVAsStack(held.Get())) return stack->ResolveImageById(id);
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->FindObjectById(kQVObjectKindImage, id) : nullptr;
}

}  // namespace

// ---- Window events ------------------------------------------------------------------------

void QVDispatcher::Configure(QVWindow* window) {
    QVObject* stack = FindStackByWindow(window);
    if (stack == nullptr) return;
    // The stack takes in the window's rectangle first, so the deferred redraw run below works from
    // the new one.
    if (QVStackBase* as_stack = QVAsStack(stack)) as_stack->ReadWindowRect();
    QVRedrawResetScreenLock();
    QVEngineRunDeferredActions(kDeferredRedraw);
}

// The current card can keep the stack open by handling the request: only a message that was passed
// on or not handled lets the close go ahead. A stack with no card counts as not handled.
void QVDispatcher::CloseRequest(QVWindow* window) {
    QVObject* stack = FindStackByWindow(window);
    QVStackBase* as_stack = QVAsStack(stack);
    if (stack == nullptr || (as_stack != nullptr && as_stack->IsWindowDisabled())) return;
    QVHeldObjectHandle held(stack->GetHandle());
    QVObject* card = QVStackCurrentCard(stack);
    uint32_t status = card != nullptr ? card->SendMessage(gQVNameCloseStackRequest, nullptr)
                                      : kQVExecStatusNotHandled;
    if (status != kQVExecStatusPass && status != kQVExecStatusNotHandled) return;
    // The message may have deleted the stack, and so may the loss of focus below, so the pointer
    // is taken again from the handle before each further step.
    if ((stack = held.Get()) == nullptr) return;
    stack->KeyFocusOut();
    if ((stack = held.Get()) == nullptr) return;
    stack->Close();
    if (QVStackBase* closed = QVAsStack(held.Get())) closed->QueueDestroyIfClosed();
}

void QVDispatcher::FocusIn(QVWindow* window) {
    if (QVObject* stack = FindStackByWindow(window)) stack->KeyFocusIn();
}

void QVDispatcher::FocusOut(QVWindow* window) {
    if (QVObject* stack = FindStackByWindow(window)) stack->KeyFocusOut();
}

// The owner of an open menu gets the key and its answer is final. Otherwise the stack is tried
// first, and an accelerator only if Alt is down and the stack did not take the key; this holds for
// a window without a stack too.
bool QVDispatcher::KeyDown(QVWindow* window, QVStringRef text, uint32_t key) {
    bool alt = (gQVModifierState & kModifierAlt) != 0;
    // alt_down_ remembers that Alt was already seen, so holding it through several key events
    // redraws the stacks once, not on each event.
    if (alt && alt_down_ == 0) {
        alt_down_ = 1;
        QVRedrawAllStacks();
    }
    if (QVObject* owner = GetMenuOwner()) return owner->KeyDown(text, key);
    QVObject* stack = FindStackByWindow(window);
    if (stack != nullptr && stack->KeyDown(text, key)) return true;
    return alt && QVStackHandleAccelerator(key);
}

void QVDispatcher::KeyUp(QVWindow* window, QVStringRef text, uint32_t key) {
    // Release is judged by the modifier state rather than by the key, so the first key-up that
    // finds Alt no longer held resets the mark, whichever key it is for.
    if ((gQVModifierState & kModifierAlt) == 0 && alt_down_ != 0) {
        alt_down_ = 0;
        QVRedrawAllStacks();
    }
    if (QVObject* owner = GetMenuOwner()) {
        owner->KeyUp(text, key);
        return;
    }
    if (QVObject* stack = FindStackByWindow(window)) stack->KeyUp(text, key);
}

void QVDispatcher::MouseMove(QVWindow* window, int16_t x, int16_t y) {
    QVObject* stack = FindStackByWindow(window);
    QVPoint at = {x, y};
    // From here on the point is in the stack's coordinates, and the owner of an open menu gets it
    // in that form too. Without a stack it stays in the window's.
    if (stack != nullptr) at = gQVPlatformClients.display->WindowToStack(stack, at);
    MouseMoveInStack(stack, at.x, at.y);
}

void QVDispatcher::MouseMoveInStack(QVObject* stack, int16_t x, int16_t y) {
    if (QVObject* owner = GetMenuOwner())
        owner->MouseMove(x, y);
    else if (stack != nullptr)
        stack->MouseMove(x, y);
}

void QVDispatcher::MouseDown(QVWindow* window, uint16_t button) {
    MouseDownInStack(FindStackByWindow(window), button);
}

void QVDispatcher::MouseDownInStack(QVObject* stack, uint16_t button) {
    if (QVObject* owner = GetMenuOwner()) {
        owner->MouseDown(button);
        return;
    }
    // Each press outside a drag starts with an empty board, no image and copying alone allowed.
    // This has to come before the stack sees the press, so that whatever its handling puts on the
    // board is still there for DoDragDrop. During a drag the state is in use and is left alone.
    if (dragging_ == 0) {
        gQVDragAction = kDragActionNone;
        gQVDragImage = 0;
        gQVDragImageOffset = {0, 0};
        gQVAllowableDragActions = kDragActionsCopy;
        if (gQVDragboard != nullptr) (void)gQVDragboard->Clear();  // the drag board never publishes
    }
    if (stack != nullptr) stack->MouseDown(button);
}

void QVDispatcher::MouseUp(QVWindow* window, uint16_t button) {
    MouseUpInStack(FindStackByWindow(window), button);
}

void QVDispatcher::MouseUpInStack(QVObject* stack, uint16_t button) {
    if (QVObject* owner = GetMenuOwner())
        owner->MouseUp(button, false);
    else if (stack != nullptr)
        stack->MouseUp(button, false);
}

void QVDispatcher::DoubleDown(QVWindow* window, uint16_t button) {
    if (QVObject* owner = GetMenuOwner())
        owner->DoubleDown(button);
    else if (QVObject* stack = FindStackByWindow(window))
        stack->DoubleDown(button);
}

void QVDispatcher::DoubleUp(QVWindow* window, uint16_t button) {
    if (QVObject* owner = GetMenuOwner())
        owner->DoubleUp(button);
    else if (QVObject* stack = FindStackByWindow(window))
        stack->DoubleUp(button);
}

// ---- Drag and drop ------------------------------------------------------------------------

void QVDispatcher::DoDragDrop(QVWindow* window, uint16_t) {
    // Drags do not nest: a second request during a drag is ignored.
    if (dragging_ != 0) return;
    if (QVObject* stack = FindStackByWindow(window)) stack->DragStart();
    QVObject* source = Alive(gQVDragSourceCandidate);
    // DragStart gives the stack its chance to fill the board. With nothing on it, or no live
    // candidate to be the source, there is no drag, and the candidate is forgotten so that it
    // cannot serve a later one.
    if (gQVDragboard == nullptr || gQVDragboard->IsEmpty() || source == nullptr) {
        if (gQVDragboard != nullptr) (void)gQVDragboard->Clear();  // the drag board never publishes
        QVObjectHandleClear(gQVDragSourceCandidate);
        return;
    }
    dragging_ = 1;
    // Cleared here, not in DragEnter, because one drag of ours may enter several windows and must
    // still send its end message through this mark only once.
    drag_ended_ = 0;
    QVObject* image = gQVDragImage != 0 ? ResolveImageById(source, gQVDragImage) : nullptr;
    // From here the source is followed through this handle, since losing the mouse focus below may
    // delete it.
    QVObjectHandleAssign(gQVDragSource, source);
    if (source->GetType() > kQVObjectKindCard) {
        source->LoseMouseFocus();
        if ((source = Alive(gQVDragSource)) != nullptr)
            if (QVCard* card = CardOf(source)) card->SetPressed(false);
    }
    if ((source = Alive(gQVDragSource)) != nullptr) {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(source->GetStackHandle());
        if (QVObject* owner = stack.Get()) {
            QVStackResetCursor(owner, false);
            owner->LoseMouseFocus();
        }
    }
    // The drag runs inside this call, and its result replaces the action that the handlers had
    // set. Without a display the action stays as it was.
    if (gQVDisplay != nullptr)
        gQVDragAction =
            gQVDisplay->RunDragDrop(window, gQVAllowableDragActions, image, gQVDragImageOffset);
    // Covers a drag that no stack accepted, such as one let go elsewhere or given up: the source
    // still gets its end message.
    FinishDrop(true);
    if (gQVDragboard != nullptr) (void)gQVDragboard->Clear();  // the drag board never publishes
    QVObjectHandleClear(gQVDragSource);
    QVObjectHandleClear(gQVDropTarget);
    QVObjectHandleClear(gQVDropField);
    QVObjectHandleClear(gQVDragSourceCandidate);
    // Reset last, so that neither a new drag nor the clearing in MouseDownInStack can come in
    // while the drag's handles are still set.
    dragging_ = 0;
}

void QVDispatcher::DragEnter(QVWindow* window) {
    drop_target_active_ = 1;
    // A drag from outside starts afresh; one of ours cleared the flag when it began.
    if (dragging_ == 0) drag_ended_ = 0;
    // The last drag's point says nothing of this one.
    drag_point_set_ = 0;
    if (gQVDragboard != nullptr) gQVDragboard->Refresh();
    QVObject* stack = FindStackByWindow(window);
    QVPoint at;
    QVObject* mouse_stack =
        gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(at) : nullptr;
    // The stack that had the mouse is told it lost it before this one takes over; the old point is
    // kept until DragMove brings a new one.
    if (mouse_stack != nullptr && mouse_stack != stack) mouse_stack->LoseMouseFocus();
    if (gQVDisplay != nullptr) gQVDisplay->SetMouseStackAndLocation(stack, at);
}

uint32_t QVDispatcher::DragMove(QVWindow* window, int16_t x, int16_t y) {
    QVObject* stack = FindStackByWindow(window);
    QVPoint at = {x, y};
    if (stack != nullptr) at = gQVPlatformClients.display->WindowToStack(stack, at);
    // A repeated report with the same point and modifiers, say (40, 25) twice, returns the last
    // action without another mouse move to the stack. A changed modifier at the same point does go
    // through, as it may change the action.
    if (drag_point_set_ != 0 && at.x == drag_point_.x && at.y == drag_point_.y &&
        gQVModifierState == drag_modifiers_)
        return gQVDragAction;
    drag_point_set_ = 1;
    drag_point_ = at;
    drag_modifiers_ = gQVModifierState;
    if (gQVDisplay != nullptr) gQVDisplay->SetMousePosition(at);
    if (stack != nullptr) stack->MouseMove(at.x, at.y);
    return gQVDragAction;
}

void QVDispatcher::DragLeave(QVWindow* window) {
    QVObject* stack = FindStackByWindow(window);
    QVPoint at;
    // The mouse is given up only if this stack still has it. If DragEnter has already handed it to
    // another stack, that stack must keep it.
    if (stack != nullptr && gQVDisplay != nullptr &&
        gQVDisplay->GetMouseStackAndLocation(at) == stack) {
        stack->LoseMouseFocus();
        gQVDisplay->SetMouseStackAndLocation(nullptr, at);
    }
    // Data that came with a drag from elsewhere goes with it.
    if (gQVDragboard != nullptr) gQVDragboard->ClearIfForeign();
    drop_target_active_ = 0;
}

uint32_t QVDispatcher::DragDrop(QVWindow* window) {
    // With no action nothing is dropped here. For a drag of ours the end message then comes from
    // the second call of FinishDrop, in DoDragDrop.
    if (gQVDragAction != kDragActionNone) FinishDrop(false);
    QVPoint at;
    if (gQVDisplay != nullptr) {
        // Called only for the point, which is passed back unchanged with the new stack.
        gQVDisplay->GetMouseStackAndLocation(at);
        gQVDisplay->SetMouseStackAndLocation(FindStackByWindow(window), at);
    }
    if (gQVDragboard != nullptr) (void)gQVDragboard->Clear();  // the drag board never publishes
    drop_target_active_ = 0;
    return gQVDragAction;
}

// A drag that starts and ends in our own windows gets here twice: from DragDrop with false, then
// from DoDragDrop with true. The source side only ever sends the end message of a drag that
// dropped nothing; moving text is left to the first call.
void QVDispatcher::FinishDrop(bool source_side) {
    QVObject* source = Alive(gQVDragSource);
    QVObject* target = Alive(gQVDropTarget);
    // No target or no action means that nothing was dropped, so the source gets only its end
    // message, and a source field leaves its drag display.
    if (drag_ended_ == 0 && source != nullptr &&
        (target == nullptr || gQVDragAction == kDragActionNone)) {
        drag_ended_ = 1;
        QVHeldObjectHandle held(source->GetHandle());
        source->SendMessage(gQVNameDragEnd, nullptr);
        if (IsField(held.Get())) EndFieldDrop(held.Get());
        return;
    }
    if (source_side) return;
    QVObjectHandleClear(gQVDropField);
    gQVDropPosition = 0;
    if (IsField(target)) {
        QVObjectHandleAssign(gQVDropField, target);
        // The index under the mouse is asked for only while the field shows a text drop; otherwise
        // the position stays 0.
        if ((target->GetState() & kQVControlStateTextDrop) != 0)
            gQVDropPosition = QVToField(target)->GetIndexAtMouse();
    }
    QVHeldObjectHandle held_source(gQVDragSource);
    QVHeldObjectHandle held_target(gQVDropTarget);
    // Both answers are taken before any message is sent, so a handler that changes the field's
    // state cannot switch the drop to another route halfway.
    bool text_source = IsField(source) && (source->GetState() & kQVControlStateTextDrag) != 0;
    bool text_target = IsField(target) && (target->GetState() & kQVControlStateTextDrop) != 0;
    int32_t start = 0, end = 0;
    if (text_source && text_target && source == target) {
        QVToField(source)->GetSelectedRange(start, end);
        // The end is exclusive. With 5 to 9 selected, a drop at 4 or 9 moves or copies the text,
        // while a drop at 7 falls inside the selection and changes nothing by itself.
        if (gQVDropPosition < start || gQVDropPosition >= end) {
            // A handler that deals with the drop itself returns the normal status, and the
            // built-in insertion is then skipped.
            if (source->SendMessage(gQVNameDragDrop, nullptr) != kQVExecStatusNormal &&
                held_source.IsLive())
                InsertDraggedText(source, gQVDropPosition, gQVDragAction == kDragActionMove);
            if (held_source.IsLive()) ResetCursorOf(source);
        } else {
            source->SendMessage(gQVNameDragDrop, nullptr);
            if (held_source.IsLive()) source->SendMessage(gQVNameDragEnd, nullptr);
            if (held_source.IsLive()) EndFieldDrop(source);
        }
        return;
    }
    // Read before the messages, because the handlers may change the selection and the removal at
    // the end needs the range that was dragged.
    if (text_source) QVToField(source)->GetSelectedRange(start, end);
    bool handled = false;
    if (target != nullptr)
        handled = target->SendMessage(gQVNameDragDrop, nullptr) == kQVExecStatusNormal;
    QVObject* drop_field = Alive(gQVDropField);
    // The drop field is looked up again after the message. The text goes in as a plain insertion
    // even for a move, since the original sits in another object and is removed separately below.
    if (text_target && !handled && gQVDragboard != nullptr && drop_field != nullptr)
        InsertDraggedText(drop_field, gQVDropPosition, false);
    // A drag from outside has no source here, so it ends at this point.
    if ((source = held_source.Get()) == nullptr) return;
    // Set before the message goes out, so that the later call from DoDragDrop does not send it
    // again.
    drag_ended_ = 1;
    bool end_handled = source->SendMessage(gQVNameDragEnd, nullptr) == kQVExecStatusNormal;
    // The second half of a move between objects. A source that handles the end message keeps its
    // text, and so does a copy.
    if (text_source && !end_handled && (source = held_source.Get()) != nullptr &&
        gQVDragAction == kDragActionMove) {
        QVRedrawLockScreen();
        QVToField(source)->DeleteRange(start, end);
        QVRedrawUnlockScreen();
    }
}

// ---- Paste --------------------------------------------------------------------------------

bool QVDispatcher::Paste(QVObject*& r_object, bool force) {
    r_object = nullptr;
    if (gQVClipboard == nullptr) return false;
    QVObject* field = FocusedField();
    QVAutoDataRef data;
    if (field != nullptr && gQVClipboard->CopyAsStyledText(data.Out())) {
        QVRedrawLockScreen();
        QVToField(field)->ReplaceSelection(data.Get());
        QVRedrawUnlockScreen();
        QVToField(field)->ShowSelection();
        return true;
    }
    if (QVImageBase* image = QVGetEditedImage(); image != nullptr && gQVClipboard->HasImage()) {
        // Once an image is being edited and the clipboard has one, a failure ends the paste; it
        // does not fall back to making a new object.
        if (!gQVClipboard->CopyAsImage(data.Out())) return false;
        return image->Paste(data.Get());
    }
    // The tool in effect for what the objects are pasted onto.
    QVObject* stack = Alive(gQVDefaultStack);
    QVObject* card = stack != nullptr ? QVStackCurrentCard(stack) : nullptr;
    // Objects are pasted only under the pointer tool unless the caller forces it. Forcing also
    // does without a current card, but never without a stack.
    if (stack == nullptr ||
        (!force && (card == nullptr || QVStackEffectiveTool(stack, card) != kQVToolPointer)))
        return false;
    QVObject* ring = nullptr;
    (void)gQVClipboard->Lock();  // a failed pull is balanced all the same
    QVAutoDataRef pickles;
    // Pickled objects win over a plain image, so the image becomes a new object only when there
    // are none.
    if (gQVClipboard->CopyAsObjects(pickles.Out())) {
        QVStackService* service = QVStackServiceGet();
        ring = service != nullptr ? service->Unpickle(pickles.Get(), stack) : nullptr;
    } else if (gQVClipboard->CopyAsImage(data.Out())) {
        ring = NewImage(data.Take(), kQVEmptyString);
    }
    (void)gQVClipboard->Unlock();  // best effort: nobody to tell of the publish
    if (ring == nullptr) return false;
    gQVSelection.Clear(false);
    // Stays locked for the whole loop. There is no return before the unlock, and one added there
    // would leave the selection locked.
    gQVSelection.SetLocked(true);
    // A handle rather than a pointer, because pasting a later object could delete this one; the
    // result is then null instead of dangling.
    QVObjectHandle* last = nullptr;
    while (ring != nullptr) {
        // Takes the first object out and moves the ring on to the rest; it becomes null after the
        // last, which ends the loop.
        QVObject* object = QVRingListRemove(ring, ring);
        object->Paste();
        // A behaviour that does not resolve leaves none, as for a loaded object.
        (void)object->ResolveBehavior();
        // An object that gained no owner from its paste belongs nowhere, so it is deleted rather
        // than returned.
        if (object->GetOwner() != nullptr)
            QVObjectHandleAssign(last, object);
        else
            object->ScheduleDelete(false);
    }
    gQVSelection.SetLocked(false);
    r_object = Alive(last);
    QVObjectHandleClear(last);
    return true;
}

// ---- The tool -----------------------------------------------------------------------------

const char* QVToolGetName(uint32_t tool) {
    // A number outside the table gives "undefined" instead of reading past its end.
    return kToolNames[tool < kToolCount ? tool : 0];
}

// A number of 0 means choose by name; 1 to 26 choose directly, and anything higher throws. Both
// routes then share the steps that leave the old tool and announce the new one.
void QVExecContext::ChooseTool(QVStringRef name, uint32_t number) {
    gQVPreviousTool = gQVCurrentTool;
    if (number == 0) {
        // The first entry whose first three letters are the name's, exactly; "undefined" is no
        // tool to choose.
        uint32_t found = kToolCount;
        // Shorter names are never compared, so the three characters read below are always there.
        if (name != nullptr && QVStringGetLength(name) > 2)
            for (uint32_t i = 0; i < kToolCount && found == kToolCount; ++i) {
                const char* candidate = kToolNames[i];
                bool same = true;
                for (uint32_t at = 0; at < 3 && same; ++at)
                    same = char16_t(uint8_t(candidate[at])) == QVStringGetCharAtIndex(name, at);
                if (same) found = i;
            }
        if (found == 0 || found == kToolCount) {
            Throw(kExecErrorNoSuchTool, name);
            return;
        }
        number = found;
    } else if (number >= kToolCount) {
        ThrowWithNumber(kExecErrorNoSuchTool, number);
        return;
    }
    // Choosing the tool already in use changes nothing: the undo list and the selection stay, and
    // no message is sent.
    if (number == gQVCurrentTool) return;
    // STAND-IN(graphic-objects): no graphic's points are edited until graphics edit them.
    if (QVImageBase* image = QVGetEditedImage()) image->EndPaintAction();
    gQVCurrentTool = number;
    // Undo steps do not survive a change of tool.
    QVUndoListClear();
    if (number != kQVToolPointer) gQVSelection.Clear(true);
    // The edited image is asked for again, since the tool and perhaps the selection have changed
    // since the call above.
    if (QVImageBase* image = QVGetEditedImage(); image != nullptr && number != kToolSelect)
        image->EndSelection();
    if (QVObject* field = FocusedField()) {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(field->GetStackHandle());
        // A field may keep the keyboard focus only while the browse tool is in effect for it. The
        // effective tool is asked for because it belongs to the stack and need not be the one just
        // chosen.
        if (stack.Get() != nullptr && QVStackEffectiveTool(stack.Get(), field) != kQVToolBrowse)
            stack.Get()->KeyFocusOut();
    }
    ResetCursorOf(GetObject());
    if (QVStackService* service = QVStackServiceGet();
        service != nullptr && number == kQVToolBrowse)
        service->RestartIdle();
    for (QVObject* stack = QVStackNextOpen(nullptr); stack != nullptr;
         stack = QVStackNextOpen(stack))
        stack->ToolChanged(number);
    if (QVDispatcher* dispatcher = QVDispatcherGet())
        dispatcher->VisitStacks(
            [](QVObject* stack, void*) {
                if (QVStackBase* as_stack = QVAsStack(stack)) as_stack->NotifyToolChanged();
                return true;
            },
            nullptr);
    // The object is fetched again, as telling the stacks may have removed it.
    QVObject* object = GetObject();
    QVAutoStringRef tool_name;
    if (object == nullptr || !QVStringCreateWithCString(kToolNames[number], tool_name.Out()))
        return;
    // Sends the full name from the table, whatever the caller gave: "reg" arrives as "regular
    // polygon".
    object->SendMessageWithValue(gQVNameNewTool, tool_name.Get());
}
