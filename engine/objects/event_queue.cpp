// The engine event queue: posting, coalescing, removal and delivery by kind.
#include "engine/objects/event_queue.h"

#include <cstring>
#include <new>

#include "engine/exec/quit.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/text_helpers.h"
#include "engine/platform/display.h"
#include "engine/script/debug_state.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// A point of the stack's window in its coordinates; the same point without a stack.
QVPoint WindowToStack(QVObject* stack, QVPoint point) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->WindowToStackPoint(point) : point;
}

// The wheel goes to the control under the mouse on the stack's current card, else that card,
// else the stack.
QVObject* MouseTarget(QVObject* stack) {
    QVObject* card = QVStackCurrentCard(stack);
    // The kind is checked before the cast to QVCard; anything else leaves the stack itself as the
    // target.
    if (card == nullptr || card->GetType() != kQVObjectKindCard) return stack;
    QVControl* control = static_cast<QVCard*>(card)->GetMouseControl();
    return control != nullptr ? static_cast<QVObject*>(control) : card;
}

// The queue is a singly linked list that owns its events. Both pointers are null when it is empty,
// and the tail's next is null.
QVEvent* sHead = nullptr;
QVEvent* sTail = nullptr;
// Event time of the last button event that was not a press; the next press is measured against it.
uint32_t sLastReleaseTime = 0;
// Presses in the current run, counted from 0: a single press is 0, the second of a double click 1,
// a third 2.
uint32_t sClickCount = 0;

// Tests an inclusive range, so it depends on the order of the kind values. The kinds inside it
// carry a stack handle in mouse.stack, which GetStackHandle and Free count on.
bool IsWindowEvent(uint32_t kind) {
    return kind >= kQVEventWindowReshape && kind <= kQVEventImeCompose;
}

// Also depends on the order of the kind values. Coalescing of positions and QVEventQueueTakeClick
// use it to tell mouse events from the rest.
bool IsMouseEvent(uint32_t kind) {
    return kind >= kQVEventMouseFocus && kind <= kQVEventMousePosition;
}

QVEvent* NewEvent(uint32_t kind) {
    auto* event = new (std::nothrow) QVEvent;
    if (event == nullptr) return nullptr;
    // Zeroing leaves the pointers null until a poster fills them, and Free tests handles and text
    // for null before it releases them.
    std::memset(static_cast<void*>(event), 0, sizeof *event);
    event->kind = kind;
    return event;
}

void Append(QVEvent* event) {
    event->next = nullptr;
    if (sTail != nullptr)
        sTail->next = event;
    else
        sHead = event;
    sTail = event;
    // The display is pinged once the event is linked, so whatever the ping wakes finds it in the
    // list. Without a display the event is still queued.
    if (gQVDisplay != nullptr) gQVDisplay->PingWait();
}

void Prepend(QVEvent* event) {
    event->next = sHead;
    sHead = event;
    // The tail changes only when the list was empty; otherwise the last event stays last.
    if (sTail == nullptr) sTail = event;
    if (gQVDisplay != nullptr) gQVDisplay->PingWait();
}

// Unlinks the event, given the one before it (none for the head).
void Unlink(QVEvent* previous, QVEvent* event) {
    // The given predecessor must be the direct one, or the events between would be lost. The event
    // is not freed here: the caller owns it from now on.
    if (previous == nullptr)
        sHead = event->next;
    else
        previous->next = event->next;
    // Removing the last event moves the tail back to its predecessor, which is null when the event
    // was the only one.
    if (sTail == event) sTail = previous;
    event->next = nullptr;
}

// The stack's own handle, retained; none without one.
QVObjectHandle* StackHandle(QVObject* stack) {
    QVObjectHandle* handle = stack != nullptr ? stack->GetHandle() : nullptr;
    // This reference belongs to the event that stores the handle, and QVEvent::Free gives it back.
    if (handle != nullptr) handle->Retain();
    return handle;
}

QVEvent* NewWindowEvent(uint32_t kind, QVObject* stack) {
    QVEvent* event = NewEvent(kind);
    if (event == nullptr) return nullptr;
    // Key, reshape and compose events keep their handle in mouse.stack too, since GetStackHandle
    // reads it from there for all window kinds.
    event->mouse.stack = StackHandle(stack);
    return event;
}

// The last queued event of the stack that the test picks, with the one before it.
template <typename Test>
QVEvent* FindLast(QVObject* stack, Test test, QVEvent*& r_previous) {
    QVEvent* found = nullptr;
    QVEvent* previous = nullptr;
    // The links run forward only, so the whole list is walked and the latest match wins.
    // r_previous is written only on a match, and events whose handle is no longer valid are passed
    // over.
    for (QVEvent* event = sHead; event != nullptr; previous = event, event = event->next) {
        if (!test(event->kind)) continue;
        QVObjectHandle* handle = event->GetStackHandle();
        if (handle == nullptr || !handle->IsValid() || handle->Get() != stack) continue;
        found = event;
        r_previous = previous;
    }
    return found;
}

// Drops the last queued event of the stack that the test picks when `replaced` says so of it.
template <typename Test, typename Replaced>
void DropLast(QVObject* stack, Test test, Replaced replaced) {
    QVEvent* previous = nullptr;
    QVEvent* last = FindLast(stack, test, previous);
    // Only the last pick is considered. If it is not replaceable, earlier events stay as well,
    // which preserves their order around it.
    if (last == nullptr || !replaced(*last)) return;
    Unlink(previous, last);
    QVEvent::Free(last);
}

// A mouse event of the stack with its two values (the button and its state, the scroll
// steps, or the position).
QVEvent* NewMouseEvent(uint32_t kind, QVObject* stack, uint32_t time, uint32_t modifiers,
                       int32_t first, int32_t second) {
    QVEvent* event = NewWindowEvent(kind, stack);
    if (event == nullptr) return nullptr;
    event->mouse.time = time;
    event->mouse.modifiers = modifiers;
    event->mouse.first = first;
    event->mouse.second = second;
    return event;
}

// Queues a made event; false when it could not be made.
bool Queue(QVEvent* event) {
    if (event == nullptr) return false;
    Append(event);
    return true;
}

QVObject* MenuOwner() {
    return gQVOpenMenuObject != nullptr ? gQVOpenMenuObject->Get() : nullptr;
}

QVObject* MouseStack() {
    QVPoint ignored;
    return gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(ignored) : nullptr;
}

QVPoint MousePosition() {
    return gQVDisplay != nullptr ? gQVDisplay->GetMousePosition() : QVPoint{0, 0};
}

uint32_t Send(QVObject* object, QVNameRef message, QVValueRef value) {
    QVParameter parameter;
    // A null value sends the message without parameters; any other value is its single parameter,
    // which lives on this frame for the length of the call.
    if (value != nullptr) parameter.SetValueRef(value);
    return object->HandleMessage(kQVHandlerKindMessage, message,
                                 value != nullptr ? &parameter : nullptr, object);
}

void SendToCurrentCard(QVNameRef message, uint32_t* r_status) {
    QVObject* card = QVDefaultStackCurrentCard();
    // Without a current card nothing is sent and the status is the same as for a message no
    // handler took.
    uint32_t status = card != nullptr ? Send(card, message, nullptr) : kQVExecStatusNotHandled;
    if (r_status != nullptr) *r_status = status;
}

void DispatchQuit() {
    // The card may refuse the system's quit; the loop then just goes on.
    (void)QVEngineQuit(QVDefaultStackCurrentCard(), false, 0);
}

void DispatchMouseFocus(const QVEvent& event, QVObject* stack) {
    // On entry the display learns the new stack before the move is sent, because MouseStack below
    // reads it back from the display. An open menu's owner gets the move instead of the stack.
    if (event.mouse.entered) {
        if (stack != MouseStack()) {
            gQVDisplay->SetMouseStackAndLocation(stack, MousePosition());
            if (QVStackBase* entered = QVAsStack(stack)) entered->MouseEnterWindow();
        }
        QVObject* target = MenuOwner() != nullptr ? MenuOwner() : MouseStack();
        QVPoint at = MousePosition();
        if (target != nullptr) target->MouseMove(at.x, at.y);
    } else if (stack != nullptr && stack == MouseStack()) {
        // A leave event counts only for the stack the display still holds. If entering B is
        // delivered before leaving A, the late leave is ignored and B keeps the mouse. The stack
        // loses focus before the display forgets it.
        stack->LoseMouseFocus();
        gQVDisplay->SetMouseStackAndLocation(nullptr, MousePosition());
    }
}

void DispatchMousePress(const QVEvent& event, QVObject* stack) {
    // While a menu is open, presses on other stacks are let through as well, since the menu's
    // owner receives them.
    if (stack != MouseStack() && MenuOwner() == nullptr) return;
    // State 1 is a press, 0 a release, and any other value a release that ends the press without a
    // normal mouse up message.
    int32_t state = event.mouse.first;
    int32_t index = event.mouse.second;
    // Events count buttons from 0 and objects from 1: index 0 is button 1 and uses bit 0 of
    // gQVButtonsDown. An index outside 0 to 15 gets an empty bit and leaves the mask as it was.
    uint16_t button = uint16_t(index + 1);
    uint16_t bit = index >= 0 && index < 16 ? uint16_t(1u << index) : 0;
    if (state == 1)
        gQVButtonsDown |= bit;
    else
        gQVButtonsDown &= uint16_t(~bit);
    QVPoint at = MousePosition();
    if (state == 1) {
        QVPoint click = gQVDisplay->GetClickPosition();
        int32_t dx = click.x - at.x, dy = click.y - at.y;
        // Both distances must be below the limit: with the default of 4, a press 3 away on each
        // axis is near and one 4 away on either axis is not.
        bool near = uint32_t(dx < 0 ? -dx : dx) < gQVDoubleClickDelta &&
                    uint32_t(dy < 0 ? -dy : dy) < gQVDoubleClickDelta;
        // Time runs from the last release to this press. The unsigned difference survives a wrap
        // of the clock: a release at 0xFFFFFFF0 and a press at 0x10 are 32 apart. With the default
        // interval, 249 continues the run and 250 starts a new one.
        if (event.mouse.time - sLastReleaseTime < gQVDoubleClickInterval && near)
            sClickCount += 1;
        else
            sClickCount = 0;
        // Set only after the comparison above, which needs the position of the previous press.
        gQVDisplay->SetClickPosition(at);
    } else {
        sLastReleaseTime = event.mouse.time;
    }
    gQVLastMessageTime = event.mouse.time;
    gQVModifierState = event.mouse.modifiers & 0xFFFF;
    QVObject* mouse_stack = MouseStack();
    QVPoint click = gQVDisplay->GetClickPosition();
    gQVDisplay->SetClickStackAndLocation(mouse_stack, click);
    gQVDisplay->SetClickPosition(click);
    QVObject* target = MenuOwner() != nullptr ? MenuOwner() : mouse_stack;
    if (target == nullptr) return;
    if (state == 1) {
        // Three quick presses arrive as MouseDown, DoubleDown and MouseDown again, the last with
        // gQVWasDoubleClick set. Releases leave the count alone, so each is paired with its press
        // below.
        if (sClickCount == 2) gQVWasDoubleClick = true;
        if (sClickCount == 1)
            target->DoubleDown(button);
        else
            target->MouseDown(button);
    } else if (state == 0) {
        if (sClickCount == 1)
            target->DoubleUp(button);
        else
            target->MouseUp(button, false);
    } else {
        // Messages are locked around MouseUp so that the object can end its press quietly; the
        // mouseRelease message then goes out under the former lock state, which is restored and
        // not simply cleared.
        bool locked = gQVLockMessages;
        gQVLockMessages = true;
        gQVWasDoubleClick = false;
        sClickCount = 0;
        target->MouseUp(button, false);
        gQVLockMessages = locked;
        QVAutoStringRef number;
        // The button travels as text, such as "1" for index 0. If the text cannot be made, no
        // message is sent.
        if (QVStringFormat(number.Out(), "%u", unsigned(button)))
            Send(target, gQVNameMouseRelease, number.Get());
    }
}

void DispatchScroll(const QVEvent& event, QVObject* stack) {
    // Unlike presses and positions, the wheel is not passed on for an open menu: only the stack
    // under the mouse takes it.
    if (stack == nullptr || stack != MouseStack()) return;
    gQVLastMessageTime = event.mouse.time;
    gQVModifierState = event.mouse.modifiers & 0xFFFF;
    int32_t horizontal = event.mouse.first, vertical = event.mouse.second;
    // The wheel is delivered as a key press without text. Only the sign counts: -1 and -3 both
    // give one KeyDown with the same key.
    if (vertical != 0) {
        if (QVObject* target = MouseTarget(stack))
            target->KeyDown(kQVEmptyString, vertical < 0 ? 0xFF1C : 0xFF1D);
    }
    if (horizontal != 0) {
        // The target is looked up again, so a change of card or control made by the vertical
        // KeyDown is respected.
        if (QVObject* target = MouseTarget(stack))
            target->KeyDown(kQVEmptyString, horizontal < 0 ? 0xFF1E : 0xFF1F);
    }
}

void DispatchPosition(const QVEvent& event, QVObject* stack) {
    if (stack != MouseStack() && MenuOwner() == nullptr) return;
    gQVLastMessageTime = event.mouse.time;
    gQVModifierState = event.mouse.modifiers & 0xFFFF;
    QVPoint window{int16_t(event.mouse.first), int16_t(event.mouse.second)};
    QVObject* mouse_stack = MouseStack();
    // The point is converted by the stack under the mouse, which can differ from the event's stack
    // while a menu is open. The display must hold the converted point before the move is sent, as
    // later handlers ask it for the position.
    QVPoint at = WindowToStack(mouse_stack, window);
    gQVDisplay->SetMousePosition(at);
    QVObject* target = MenuOwner() != nullptr ? MenuOwner() : mouse_stack;
    if (target != nullptr) target->MouseMove(at.x, at.y);
}

void DispatchKey(const QVEvent& event, QVObject* stack) {
    QVObject* target = MenuOwner() != nullptr ? MenuOwner() : stack;
    // Recorded before the target test, so the modifier state follows the keyboard even when nobody
    // takes the key.
    gQVModifierState = event.key.modifiers & 0xFFFF;
    if (target == nullptr) return;
    QVAutoStringRef text;
    uint32_t character = event.key.character;
    // Character 0 stands for a key without text; the key code is still delivered.
    if (character == 0) {
        text.Out() = QVValueRetain(kQVEmptyString);
    } else {
        uint16_t lead, trail;
        bool pair = QVCodepointToUTF16Pair(character, lead, trail);
        const char16_t units[2] = {char16_t(lead), char16_t(trail)};
        // A code point above 0xFFFF needs two units: U+1F600 becomes 0xD83D 0xDE00 and a string of
        // length 2.
        if (!QVStringCreateWithChars(units, pair ? 2 : 1, text.Out())) return;
    }
    // State 0 is down, 1 is up and 2 is both in a row. Mouse presses number the first two the
    // other way round.
    int32_t state = event.key.state;
    if (state == 0 || state == 2) target->KeyDown(text.Get(), event.key.key);
    if (state == 1 || state == 2) target->KeyUp(text.Get(), event.key.key);
}

// The text goes to the active field, whatever stack the event was posted for.
void DispatchCompose(const QVEvent& event) {
    QVAutoStringRef text;
    if (!QVStringCreateWithChars(event.compose.text, event.compose.length, text.Out())) return;
    // Nothing takes the text without an active field.
    QVFieldBase* field = QVAsField(gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr);
    if (field != nullptr)
        field->ComposeText(event.compose.ongoing, event.compose.cursor, text.Get());
}

}  // namespace

extern "C" {

// In the units of the posted event times; the gap from release to press must be smaller than this.
uint32_t gQVDoubleClickInterval = 250;
// Exclusive limit, per axis, on the distance between two presses of one run.
uint32_t gQVDoubleClickDelta = 4;
// Time of the last button, wheel or position event that was acted on; events dropped for belonging
// to another stack do not change it.
uint32_t gQVLastMessageTime = 0;
bool gQVWasDoubleClick = false;

// Events still queued are forgotten, not freed, so the queue should be empty or finalized before
// this is called.
void QVEventQueueInitialize(void) {
    sHead = sTail = nullptr;
}

void QVEventQueueFinalize(void) {
    // The head is read afresh each time round, so events that a callback posts while the queue
    // drains are drained too.
    while (QVEvent* event = sHead) {
        Unlink(nullptr, event);
        // A waiting callback is still called, with false in place of the true of a normal
        // delivery, which lets it dispose of its context. Other kinds are freed undelivered.
        if (event->kind == kQVEventCallback)
            event->callback.function(event->callback.context, false);
        QVEvent::Free(event);
    }
}

// The event stays owned by the queue; the pointer is good only until the event is dispatched or
// removed.
QVEvent* QVEventQueueGetHead(void) {
    return sHead;
}

bool QVEventQueueDispatchNext(void) {
    QVEvent* event = sHead;
    if (event == nullptr) return false;
    // Unlinked before delivery, because a handler may post, remove or dispatch events itself. Were
    // it still in the list, a nested call could deliver or free it a second time.
    Unlink(nullptr, event);
    QVEvent::Dispatch(event);
    QVEvent::Free(event);
    // True means an event was consumed, even if its target was gone and nothing happened.
    return true;
}

bool QVEventQueuePostWindowReshape(QVObject* stack, float scale) {
    QVEvent* event = NewWindowEvent(kQVEventWindowReshape, stack);
    if (event == nullptr) return false;
    event->reshape.scale = scale;
    // The new event exists before the old one is dropped, so running out of memory leaves the
    // earlier reshape queued. The replacement goes to the tail and not to the old place.
    DropLast(
        stack, [](uint32_t kind) { return kind == kQVEventWindowReshape; },
        [](const QVEvent&) { return true; });
    Append(event);
    return true;
}

bool QVEventQueuePostMouseFocus(QVObject* stack, uint32_t time, bool entered) {
    QVEvent* event = NewWindowEvent(kQVEventMouseFocus, stack);
    if (event == nullptr) return false;
    event->mouse.time = time;
    event->mouse.entered = entered;
    Append(event);
    return true;
}

bool QVEventQueuePostMousePress(QVObject* stack, uint32_t time, uint32_t modifiers, int32_t state,
                                int32_t button) {
    // The state is stored as first and the zero-based button as second, the order
    // DispatchMousePress and QVEventQueueTakeClick read them in.
    return Queue(NewMouseEvent(kQVEventMousePress, stack, time, modifiers, state, button));
}

bool QVEventQueuePostMouseScroll(QVObject* stack, uint32_t time, uint32_t modifiers,
                                 int32_t horizontal, int32_t vertical) {
    return Queue(NewMouseEvent(kQVEventMouseScroll, stack, time, modifiers, horizontal, vertical));
}

bool QVEventQueuePostMousePosition(QVObject* stack, uint32_t time, uint32_t modifiers, int32_t x,
                                   int32_t y) {
    QVEvent* event = NewMouseEvent(kQVEventMousePosition, stack, time, modifiers, x, y);
    if (event == nullptr) return false;
    // Replaced only by the next position, when no other mouse event of the stack came between.
    DropLast(stack, IsMouseEvent,
             [](const QVEvent& last) { return last.kind == kQVEventMousePosition; });
    Append(event);
    return true;
}

bool QVEventQueuePostKeyFocus(QVObject* stack, bool gained) {
    QVEvent* event = NewWindowEvent(kQVEventKeyFocus, stack);
    if (event == nullptr) return false;
    event->key.gained = gained;
    Append(event);
    return true;
}

bool QVEventQueuePostKeyPress(QVObject* stack, uint32_t modifiers, uint32_t character, uint32_t key,
                              int32_t state) {
    QVEvent* event = NewWindowEvent(kQVEventKeyPress, stack);
    if (event == nullptr) return false;
    event->key.modifiers = modifiers;
    event->key.character = character;
    event->key.key = key;
    event->key.state = state;
    Append(event);
    return true;
}

bool QVEventQueuePostImeCompose(QVObject* stack, bool ongoing, int32_t cursor, const char16_t* text,
                                uint32_t length) {
    // The byte count must not wrap.
    if (length >= 0x80000000u || (length != 0 && text == nullptr)) return false;
    // The event needs its own copy, since the caller's text may be gone by delivery. At least one
    // unit is allocated, so an empty text has a valid pointer as well.
    auto* copy = new (std::nothrow) char16_t[length != 0 ? length : 1];
    if (copy == nullptr) return false;
    if (length != 0) std::memcpy(copy, text, size_t(length) * 2);
    QVEvent* event = NewWindowEvent(kQVEventImeCompose, stack);
    if (event == nullptr) {
        // No event has taken the copy yet, so it must be freed here.
        delete[] copy;
        return false;
    }
    event->compose.ongoing = ongoing;
    event->compose.cursor = cursor;
    event->compose.length = length;
    event->compose.text = copy;
    Append(event);
    return true;
}

// The context is only passed along, never freed here. On false the function will not be called, so
// the caller keeps the context. An event taken out by QVEventQueueRemoveMatching is freed without
// the call.
bool QVEventQueuePostCallback(QVEventCallback function, void* context) {
    QVEvent* event = NewEvent(kQVEventCallback);
    if (event == nullptr) return false;
    event->callback.function = function;
    event->callback.context = context;
    Append(event);
    return true;
}

namespace {

bool PostPlain(uint32_t kind) {
    QVEvent* event = NewEvent(kind);
    if (event == nullptr) return false;
    Append(event);
    return true;
}

// Takes over the caller's reference to the object, on failure too, so the caller must not release
// it afterwards. The text gets a reference of its own.
bool PostObject(uint32_t kind, QVObjectHandle* object, QVStringRef text) {
    QVEvent* event = NewEvent(kind);
    if (event == nullptr) {
        if (object != nullptr) object->Release();
        return false;
    }
    event->object.object = object;
    if (text != nullptr) event->object.text = QVValueRetain(text);
    Append(event);
    return true;
}

// Owns the notification from the call on: it is deleted on failure here, otherwise by
// QVEvent::Free after it has run or been removed.
bool PostNotification(QVNotification* notification, bool at_head) {
    QVEvent* event = NewEvent(kQVEventNotify);
    if (event == nullptr) {
        delete notification;
        return false;
    }
    event->notification = notification;
    if (at_head)
        Prepend(event);
    else
        Append(event);
    return true;
}

}  // namespace

bool QVEventQueuePostQuit(void) {
    return PostPlain(kQVEventQuit);
}

bool QVEventQueuePostSuspend(void) {
    return PostPlain(kQVEventSuspend);
}

bool QVEventQueuePostResume(void) {
    return PostPlain(kQVEventResume);
}

bool QVEventQueuePostMouseDownToObject(QVObjectHandle* object) {
    return PostObject(kQVEventMouseDownToObject, object, nullptr);
}

bool QVEventQueuePostMenuPick(QVObjectHandle* object, QVStringRef text) {
    // A null text is replaced so that Send always has a value and the menu message carries a
    // parameter.
    return PostObject(kQVEventMenuPick, object, text != nullptr ? text : kQVEmptyString);
}

bool QVEventQueuePostNotify(QVNotification* notification) {
    return PostNotification(notification, false);
}

bool QVEventQueuePostNotifyCopy(QVNotification* notification) {
    // The given notification itself is queued, at the head, and ownership passes just as in
    // QVEventQueuePostNotify.
    return PostNotification(notification, true);
}

void QVEventQueueRemoveForStack(QVObject* stack) {
    QVEventQueueRemoveMatching(
        [](void* data, const QVEvent* event) {
            // True keeps an event. Events of other kinds or without a handle stay; those of this
            // stack go, and so do those whose handle is no longer valid.
            if (!IsWindowEvent(event->kind)) return true;
            QVObjectHandle* handle = event->GetStackHandle();
            if (handle == nullptr) return true;
            return handle->IsValid() && handle->Get() != static_cast<QVObject*>(data);
        },
        stack);
}

// Keeps the events for which the predicate answers true and frees the others. The predicate must
// not change the queue, because the next event has already been read when it runs.
void QVEventQueueRemoveMatching(bool (*predicate)(void* user_data, const QVEvent* event),
                                void* user_data) {
    QVEvent* previous = nullptr;
    for (QVEvent* event = sHead; event != nullptr;) {
        QVEvent* next = event->next;
        if (predicate(user_data, event)) {
            // Only a kept event can be the predecessor of the next one; a removed one is already
            // freed.
            previous = event;
        } else {
            Unlink(previous, event);
            QVEvent::Free(event);
        }
        event = next;
    }
}

// Takes a press and its later release out of the queue without delivering them. Button 0 accepts
// any button, and 2 matches the stored index 1. The stack is not compared. If either half is
// missing, the answer is false and the queue is untouched.
bool QVEventQueueTakeClick(uint32_t button) {
    auto matches = [button](const QVEvent* event, int32_t state) {
        return event->kind == kQVEventMousePress && event->mouse.first == state &&
               (button == 0 || event->mouse.second == int32_t(button) - 1);
    };
    const QVEvent* position = nullptr;
    QVEvent* press = sHead;
    // Remembers the last position queued before the press, which is where the click took place.
    for (; press != nullptr && !matches(press, 1); press = press->next)
        if (press->kind == kQVEventMousePosition) position = press;
    if (press == nullptr) return false;
    QVEvent* release = press->next;
    while (release != nullptr && !matches(release, 0))
        release = release->next;
    if (release == nullptr) return false;
    gQVModifierState = release->mouse.modifiers & 0xFFFF;
    if (gQVDisplay != nullptr) {
        QVObject* mouse_stack = MouseStack();
        // The display's current position serves when no position was queued before the press or no
        // stack is under the mouse.
        QVPoint click = MousePosition();
        if (position != nullptr && mouse_stack != nullptr)
            click = WindowToStack(mouse_stack, QVPoint{int16_t(position->mouse.first),
                                                       int16_t(position->mouse.second)});
        // The call gets a copy, so the click position set next is the one worked out above.
        QVPoint ignored = click;
        gQVDisplay->SetClickStackAndLocation(mouse_stack, ignored);
        gQVDisplay->SetClickPosition(click);
    }
    QVEvent* previous = nullptr;
    for (QVEvent* event = sHead; event != nullptr;) {
        QVEvent* next = event->next;
        // Decided before the event may be freed, as the pointer must not be used after that.
        bool last = event == release;
        // Everything from the mouse up to and including the release goes, while key, callback and
        // other events in between keep their order. Mouse events after the release stay queued.
        if (IsMouseEvent(event->kind)) {
            Unlink(previous, event);
            QVEvent::Free(event);
        } else {
            previous = event;
        }
        if (last) break;
        event = next;
    }
    return true;
}

}  // extern "C"

QVObjectHandle* QVEvent::GetStackHandle() const {
    // Other kinds never have mouse.stack filled in, so they answer null without reading it.
    return IsWindowEvent(kind) ? mouse.stack : nullptr;
}

// Delivers the event but does not free it; the caller does so afterwards. It must already be off
// the queue.
void QVEvent::Dispatch(QVEvent* event) {
    QVObjectHandle* handle = event->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    switch (event->kind) {
        case kQVEventCallback:
            // True marks a normal delivery, in contrast to the false of QVEventQueueFinalize.
            event->callback.function(event->callback.context, true);
            break;
        case kQVEventQuit:
            DispatchQuit();
            break;
        case kQVEventSuspend:
            SendToCurrentCard(gQVNameSuspend, nullptr);
            break;
        case kQVEventResume:
            SendToCurrentCard(gQVNameResume, nullptr);
            break;
        case kQVEventMouseDownToObject:
        case kQVEventMenuPick:
            if (QVObject* object =
                    event->object.object != nullptr ? event->object.object->Get() : nullptr) {
                // Both kinds share one payload. Mouse down is posted without text, so the
                // parameter is supplied here.
                if (event->kind == kQVEventMouseDownToObject)
                    Send(object, gQVNameMouseDown, kQVEmptyString);
                else
                    Send(object, gQVNameMenuPick, event->object.text);
            }
            break;
        case kQVEventWindowReshape:
            if (QVStackBase* reshaped = QVAsStack(stack))
                reshaped->TakeWindowPixelScale(event->reshape.scale);
            break;
        case kQVEventMouseFocus:
            // The mouse handlers use the display without testing it, so the test here and in the
            // next three cases is required.
            if (gQVDisplay != nullptr) DispatchMouseFocus(*event, stack);
            break;
        case kQVEventMousePress:
            if (gQVDisplay != nullptr) DispatchMousePress(*event, stack);
            break;
        case kQVEventMouseScroll:
            if (gQVDisplay != nullptr) DispatchScroll(*event, stack);
            break;
        case kQVEventMousePosition:
            if (gQVDisplay != nullptr) DispatchPosition(*event, stack);
            break;
        case kQVEventKeyFocus:
            if (stack != nullptr) {
                if (event->key.gained)
                    stack->KeyFocusIn();
                else
                    stack->KeyFocusOut();
            }
            break;
        case kQVEventKeyPress:
            DispatchKey(*event, stack);
            break;
        case kQVEventImeCompose:
            DispatchCompose(*event);
            break;
        case kQVEventNotify:
            event->notification->Run();
            break;
        default:
            break;
    }
}

// Gives back what the posters stored, by kind. A kind with a new owned payload needs its release
// added here, or removal and finalizing would leak it.
void QVEvent::Free(QVEvent* event) {
    if (event == nullptr) return;
    switch (event->kind) {
        case kQVEventMouseDownToObject:
        case kQVEventMenuPick:
            if (event->object.object != nullptr) event->object.object->Release();
            if (event->object.text != nullptr) QVValueRelease(event->object.text);
            break;
        case kQVEventNotify:
            delete event->notification;
            break;
        default:
            // Callback, quit, suspend and resume events also end up here; their handle is null and
            // only the event itself is freed.
            if (QVObjectHandle* handle = event->GetStackHandle()) handle->Release();
            if (event->kind == kQVEventImeCompose) delete[] event->compose.text;
            break;
    }
    delete event;
}
