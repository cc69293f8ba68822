// The base object's input: a key press becomes its script messages, with the shortcuts every
// object shares; the release; tracking the pop-up menu the object opened; due timed messages;
// and the help tool's click.
#include <cstdarg>

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/objects/button_base.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"

namespace {

// Turns input on an object into script messages and steers the one pop-up menu that may be open.
// KeyDown tries the raw message, then the key's own message, then accelerators, control-letter
// shortcuts and last the open menu, stopping at the first that takes the key. OpenPopupMenu
// records the menu in globals and a state bit; the mouse methods act only while both are set, and
// CloseMenu undoes them. Scripts run by a send may delete the object, which is why many methods
// hold its handle across sends.
constexpr uint32_t kModifierShift = 0x1;
constexpr uint32_t kModifierControl = 0x2;
constexpr uint32_t kModifierAlt = 0x4;

enum : uint32_t {
    kKeySpace = 32,
    kKeyBackspace = 65288,
    kKeyTab = 65289,
    kKeyReturn = 65293,
    kKeyEscape = 65307,
    // The four arrow keys are consecutive, left, up, right, down; KeyDown indexes its name table
    // by the distance from this one.
    kKeyLeft = 65361,
    kKeyDown = 65364,
    kKeyInsert = 65379,
    kKeyEnter = 65421,
    kKeyF1 = 65470,
    kKeyF35 = 65504,
    kKeyDelete = 65535,
    kKeypadFirst = 0xFF80,
    kKeypadLast = 0xFFBD,
    kKeyCopy = 0x1004FF02,
    kKeyCut = 0x1004FF03,
    kKeyPaste = 0x1004FF04,
    kKeyUndo = 0x1004FF65,
    kKeyHelp = 0x1004FF6A,
};

constexpr uint32_t kMenuModeCascade = 10;

// Any other status, an error included, counts as unhandled, so KeyDown goes on to its fallbacks.
bool Handled(uint32_t status) {
    return status == kQVExecStatusNormal;
}

// Sends the message with one text parameter made by the format.
uint32_t SendFormatted(QVObject* object, QVNameRef name, const char* format, ...) {
    QVAutoStringRef text;
    va_list arguments;
    va_start(arguments, format);
    bool made = QVStringFormatV(text.Out(), format, arguments);
    va_end(arguments);
    // A text that could not be made becomes an error status, which Handled treats as a message
    // nobody took.
    return made ? object->SendMessageWithValue(name, text.Get()) : kQVExecStatusError;
}

QVCard* AsCard(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindCard
               ? static_cast<QVCard*>(object)
               : nullptr;
}

QVCard* CurrentCardOfStackOf(QVObject* object) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    // The stack is held only until the return and the card not at all, so use the card before
    // running anything that could delete it.
    return stack.Get() != nullptr ? AsCard(QVStackCurrentCard(stack.Get())) : nullptr;
}

QVObject* OpenMenuStack() {
    // Null stands both for no menu and for a recorded menu stack that has since been deleted.
    return gQVOpenMenuStack != nullptr ? gQVOpenMenuStack->Get() : nullptr;
}

// The control under the mouse on the menu's current card when it is a cascade button; its menu
// stack comes out too.
QVObject* CascadeButtonOf(QVObject* menu, QVObject** r_menu = nullptr) {
    QVCard* card = AsCard(QVStackCurrentCard(menu));
    QVObject* control = card != nullptr ? card->GetMouseControl() : nullptr;
    if (control == nullptr || control->GetType() != kQVObjectKindButton) return nullptr;
    QVButtonMenuItem item;
    if (!QVToButton(control)->GetMenuItem(item)) return nullptr;
    // The label comes with a reference that must be given back, though only the mode and the menu
    // stack matter here.
    QVValueRelease(item.label);
    if (item.menu_mode != kMenuModeCascade) return nullptr;
    // May store null for a cascade button without a menu, and is not written at all when the
    // function returns null, so callers initialise it and test both results.
    if (r_menu != nullptr) *r_menu = item.menu_stack;
    return control;
}

QVPoint MouseIn(QVObject* from, QVObject* menu) {
    QVPoint at = QVMousePosition();
    QVStackBase* source = QVAsStack(from);
    QVStackBase* target = QVAsStack(menu);
    // When either object is not a stack there is nothing to map between, and the raw mouse point
    // is used.
    return source != nullptr && target != nullptr ? source->MapPointToStack(target, at) : at;
}

// Whether the point one pixel up and left of the mouse lies on the menu's current card.
bool MouseOnMenuCard(QVObject* from, QVObject* menu) {
    QVObject* card = QVStackCurrentCard(menu);
    if (card == nullptr) return false;
    QVPoint at = MouseIn(from, menu);
    return QVRectContainsPoint(card->GetRect(), QVPoint{int16_t(at.x - 1), int16_t(at.y - 1)});
}

}  // namespace

// ---- Keys ---------------------------------------------------------------------------------

bool QVObject::KeyDown(QVStringRef text, uint32_t key) {
    // Held for the whole method: after each send that did not take the key, IsLive must be asked
    // before a member is touched.
    QVHeldObjectHandle self(GetHandle());
    if (text == nullptr) text = kQVEmptyString;
    // Read once, before any script runs, so that all the branches below judge the key by the same
    // modifiers.
    uint32_t modifiers = gQVModifierState;
    bool shift = (modifiers & kModifierShift) != 0;
    bool control = (modifiers & kModifierControl) != 0;
    bool alt = (modifiers & kModifierAlt) != 0;
    // The raw message goes first, and a script that handles it stops everything below, menu keys
    // included.
    if (Handled(SendFormatted(this, gQVNameRawKeyDown, "%d", int32_t(key)))) return true;
    if (!self.IsLive()) return false;
    if (key >= kKeyF1 && key <= kKeyF35) {
        // Function keys are numbered from 1: key 65474 gives 65474 - 65470 + 1 = 5. Unhandled, the
        // key still goes through the switch and the accelerators.
        if (Handled(SendFormatted(this, gQVNameFunctionKey, "%d", int32_t(key - kKeyF1 + 1))))
            return true;
        if (key == kKeyF1 && self.IsLive() && Handled(SendMessageWithValue(gQVNameHelp, text)))
            return true;
        if (!self.IsLive()) return false;
    }
    bool editing_key = false;
    // Stays so for keys that send nothing, such as Insert without a modifier, which lets them go
    // on to the accelerators and the menu.
    uint32_t status = kQVExecStatusNotHandled;
    switch (key) {
        case kKeyBackspace:
            status = SendMessage(alt ? gQVNameUndoKey : gQVNameBackspaceKey, nullptr);
            break;
        case kKeyTab:
            status = SendMessage(gQVNameTabKey, nullptr);
            // Moving the focus does not change the status, so an unhandled Tab still reaches the
            // accelerators and the open menu afterwards.
            if (!Handled(status) && self.IsLive())
                if (QVCard* card = CurrentCardOfStackOf(this))
                    shift ? card->FocusPrevious(false) : card->FocusNext(false);
            break;
        case kKeyReturn:
            status = SendMessage(gQVNameReturnKey, nullptr);
            break;
        case kKeyEscape:
            status = SendMessage(gQVNameEscapeKey, nullptr);
            break;
        case kKeyLeft:
        case kKeyLeft + 1:
        case kKeyLeft + 2:
        case kKeyDown: {
            static const char* const kArrows[] = {"left", "up", "right", "down"};
            // The case labels keep the index within 0 to 3: key 65364 minus 65361 is 3, "down".
            status = SendFormatted(this, gQVNameArrowKey, "%s", kArrows[key - kKeyLeft]);
            break;
        }
        case kKeyInsert:
            // Control wins when Shift is held as well.
            if (control)
                status = SendMessage(gQVNameCopyKey, nullptr);
            else if (shift)
                status = SendMessage(gQVNamePasteKey, nullptr);
            break;
        case kKeyEnter:
            status = SendMessage(gQVNameEnterKey, nullptr);
            break;
        case kKeyDelete:
            status = SendMessage(shift ? gQVNameCutKey : gQVNameDeleteKey, nullptr);
            break;
        case kKeyCopy:
        case kKeyCut:
        case kKeyPaste:
        case kKeyUndo:
        case kKeyHelp: {
            editing_key = true;
            QVNameRef name = key == kKeyCopy    ? gQVNameCopyKey
                             : key == kKeyCut   ? gQVNameCutKey
                             : key == kKeyPaste ? gQVNamePasteKey
                             : key == kKeyUndo  ? gQVNameUndoKey
                                                : gQVNameHelp;
            status = SendMessage(name, nullptr);
            break;
        }
        default:
            if (control || alt) {
                // With both modifiers down, Control decides the message.
                QVNameRef name = control ? gQVNameCommandKeyDown : gQVNameOptionKeyDown;
                // Keys from 256 up to 2^24, outside the keypad range 65408 to 65469, have no
                // character to send and go as a number: Control with key 65470 sends "65470".
                // Control with key 97 takes the next branch and sends "a".
                if (key >= 256 && key < (1u << 24) && (key < kKeypadFirst || key > kKeypadLast))
                    status = SendFormatted(this, name, "%d", int32_t(key));
                else if (control)
                    status = SendFormatted(this, name, "%c", int(key & 0xFF));
                else
                    status = SendMessageWithValue(name, text);
            } else if (QVStringGetLength(text) != 0) {
                status = SendMessageWithValue(gQVNameKeyDown, text);
            }
            break;
    }
    if (Handled(status)) return true;
    if (!self.IsLive()) return false;
    // A plain character, with or without Shift, is left out, so ordinary typing cannot set off an
    // accelerator.
    if ((editing_key || key > 255 || control || alt) && QVStackHandleAccelerator(key)) return true;
    // The last resort for Control with a letter: Control+C has by now been offered as
    // commandKeyDown with "c" and as an accelerator, and only then becomes copyKey.
    if (!gQVEmacsKeyBindings && control) {
        QVNameRef name = nullptr;
        switch (key) {
            case 'C':
            case 'c':
                name = gQVNameCopyKey;
                break;
            case 'V':
            case 'v':
                name = gQVNamePasteKey;
                break;
            case 'X':
            case 'x':
                name = gQVNameCutKey;
                break;
            case 'Z':
            case 'z':
                name = gQVNameUndoKey;
                break;
            default:
                break;
        }
        if (name != nullptr && Handled(SendMessage(name, nullptr))) return true;
        if (!self.IsLive()) return false;
    }
    // Looked up only now, since a handler run above may have opened or closed a menu. The state
    // bit limits what follows to the object that opened it.
    QVObject* menu = OpenMenuStack();
    if ((state_ & kQVObjectStateMenuOpen) == 0 || menu == nullptr) return false;
    QVHeldObjectHandle held_menu(menu->GetHandle());
    if (key == kKeySpace || key == kKeyReturn || key == kKeyEnter) {
        // Closing clears the global menu handle, so the choice is made through held_menu, and only
        // if the stack outlived the close. Passing false skips the menu's KeyFocusOut.
        CloseMenu(false, true);
        if (QVStackBase* live_menu = QVAsStack(held_menu.Get()))
            live_menu->ChooseMenuItemByKey(text, key);
        if (self.IsLive()) SendMessageWithNumber(gQVNameMouseUp, 1);
        return true;
    }
    if (key == kKeyEscape) {
        // Escape closes the menu without choosing an item and sends no mouseUp.
        CloseMenu(true, true);
        return true;
    }
    QVStackBase* menu_stack = QVAsStack(menu);
    QVObject* button = menu_stack != nullptr ? menu_stack->FindMnemonicButton(key) : nullptr;
    if (button == nullptr) return false;
    // The button is found while the menu is open but activated after the close, whose scripts may
    // delete it; hence the handle.
    QVHeldObjectHandle held_button(button->GetHandle());
    CloseMenu(false, true);
    if (QVStackBase* live_menu = QVAsStack(held_menu.Get()))
        live_menu->ChooseMenuItemByKey(text, key);
    // The mnemonic is taken whether or not the button did anything.
    if (QVButtonBase* activated = QVAsButton(held_button.Get()))
        static_cast<void>(activated->Activate(text));
    if (self.IsLive()) SendMessageWithNumber(gQVNameMouseUp, 1);
    return true;
}

bool QVObject::KeyUp(QVStringRef text, uint32_t key) {
    QVHeldObjectHandle self(GetHandle());
    if (text == nullptr) text = kQVEmptyString;
    if (Handled(SendFormatted(this, gQVNameRawKeyUp, "%d", int32_t(key)))) return true;
    if (!self.IsLive() || QVStringGetLength(text) == 0) return false;
    char16_t first = QVStringGetCharAtIndex(text, 0);
    // Control characters, delete and the arrows send no keyUp: a text starting with character 13
    // stops here, while "a" (97) goes on.
    if (first < 32 || first == 127 || (key >= kKeyLeft && key <= kKeyDown)) return false;
    return Handled(SendMessageWithValue(gQVNameKeyUp, text));
}

// ---- Pop-up menus -------------------------------------------------------------------------

bool QVObject::OpenPopupMenu(QVObject* menu_stack) {
    // Only one menu stack can be open at a time; a second request fails before any state is
    // changed.
    if (menu_stack == nullptr || OpenMenuStack() != nullptr) return false;
    QVObjectHandleAssign(gQVOpenMenuStack, menu_stack);
    if (gQVDisplay != nullptr) {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        QVWindow* window = nullptr;
        if (QVStackBase* as_stack = QVAsStack(stack.Get())) window = as_stack->GetInputWindow();
        gQVDisplay->GrabPointer(window);
    }
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->SetMenuOwner(this);
    // The state bit, the depth and the two global handles belong together; CloseMenu takes all of
    // them back.
    state_ |= kQVObjectStateMenuOpen;
    gQVMenuDepth = uint8_t(gQVMenuDepth + 1);
    QVObjectHandleAssign(gQVOpenMenuObject, this);
    // MouseUp measures from this point to tell the click that opened the menu from a release that
    // chooses an item.
    gQVMenuPressPoint = QVMousePosition();
    return true;
}

// Passes the move on to the open menu, with the point mapped from this object's stack into the
// menu's. False means this object has no menu open.
bool QVObject::MouseMove(int16_t x, int16_t y) {
    QVObject* menu = OpenMenuStack();
    if ((state_ & kQVObjectStateMenuOpen) == 0 || menu == nullptr) return false;
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
    QVPoint at = {x, y};
    QVStackBase* source = QVAsStack(stack.Get());
    QVStackBase* target = QVAsStack(menu);
    if (source != nullptr && target != nullptr) at = source->MapPointToStack(target, at);
    menu->MouseMove(at.x, at.y);
    return true;
}

// A press on the menu's card is forwarded and marked as begun in the menu. One on a cascaded menu
// is only marked and reported as taken. A press elsewhere closes the menu and returns false, so
// that the caller can still act on it.
bool QVObject::MouseDown(uint16_t button) {
    QVObject* menu = OpenMenuStack();
    if ((state_ & kQVObjectStateMenuOpen) == 0 || menu == nullptr) return false;
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
    if (MouseOnMenuCard(stack.Get(), menu)) {
        state_ |= kQVObjectStatePressInMenu;
        menu->MouseDown(button);
        return true;
    }
    // Cascades: the press may land in the menu a cascade button under the mouse opened.
    QVObject* level = menu;
    // Each round goes one cascade deeper; the bound ends the walk even if menus lead back to one
    // another.
    for (uint32_t depth = 0; depth < 64; ++depth) {
        QVObject* cascade_menu = nullptr;
        if (CascadeButtonOf(level, &cascade_menu) == nullptr || cascade_menu == nullptr) break;
        if (MouseOnMenuCard(stack.Get(), cascade_menu)) {
            state_ |= kQVObjectStatePressInMenu;
            return true;
        }
        level = cascade_menu;
    }
    CloseMenu(false, true);
    state_ &= ~kQVObjectStatePressInMenu;
    return false;
}

bool QVObject::MouseUp(uint16_t button, bool release) {
    QVObject* menu = OpenMenuStack();
    if ((state_ & kQVObjectStateMenuOpen) == 0 || menu == nullptr) return false;
    QVPoint at = QVMousePosition();
    int32_t dx = at.x - gQVMenuPressPoint.x, dy = at.y - gQVMenuPressPoint.y;
    // A release near the opening press leaves the menu open. With a delta of 4 and a press at
    // (100, 100), a release at (103, 98) differs by 3 and 2 and is ignored; one at (104, 100) goes
    // on to choose.
    if (uint32_t(dx < 0 ? -dx : dx) < gQVDoubleClickDelta &&
        uint32_t(dy < 0 ? -dy : dy) < gQVDoubleClickDelta)
        return true;
    // Cleared before CloseMenu, which skips the menu's focus-out while this bit is set.
    state_ &= ~kQVObjectStatePressInMenu;
    if (QVObject* cascade = CascadeButtonOf(menu)) {
        cascade->MouseUp(button, release);
        CloseMenu(true, true);
        return true;
    }
    QVHeldObjectHandle held(menu->GetHandle());
    // The flag is up only while the release chooses an item.
    gQVMenuReleasing = true;
    if (QVStackBase* menu_stack = QVAsStack(menu)) menu_stack->ChooseMenuItemByRelease(button);
    gQVMenuReleasing = false;
    CloseMenu(true, true);
    return true;
}

void QVObject::CloseMenu(bool release_focus, bool reset) {
    if ((state_ & kQVObjectStateMenuOpen) == 0) return;
    QVHeldObjectHandle self(GetHandle());
    if (gQVDisplay != nullptr) gQVDisplay->UngrabPointer();
    // Cleared before anything below can run a script, so a nested CloseMenu on this object returns
    // at once.
    state_ &= ~kQVObjectStateMenuOpen;
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->ClearMenuOwner();
    // The cast relies on the kinds numbered above the card being controls.
    if (GetType() > kQVObjectKindCard) static_cast<QVControl*>(this)->RedrawAll();
    QVObject* menu = OpenMenuStack();
    // Losing the focus or closing a cascade may delete the menu, so each later step fetches it
    // again from this handle.
    QVHeldObjectHandle held_menu(menu != nullptr ? menu->GetHandle() : nullptr);
    if (menu != nullptr && release_focus && (state_ & kQVObjectStatePressInMenu) == 0) {
        menu->SetStateFlags(true, kQVObjectStateFocused);
        menu->KeyFocusOut();
    }
    if ((menu = held_menu.Get()) != nullptr)
        if (QVObject* cascade = CascadeButtonOf(menu)) cascade->CloseMenu(release_focus, reset);
    if ((menu = held_menu.Get()) != nullptr) menu->Close();
    // The test keeps the 8-bit depth from wrapping from 0 to 255.
    if (gQVMenuDepth > 0) gQVMenuDepth = uint8_t(gQVMenuDepth - 1);
    QVObjectHandleClear(gQVOpenMenuStack);
    // Another live opener's record is left alone. If this object died during the close, both sides
    // are null and the stale handle is cleared too.
    if (gQVOpenMenuObject != nullptr && gQVOpenMenuObject->Get() == self.Get())
        QVObjectHandleClear(gQVOpenMenuObject);
}

// ---- Drags, timed messages, help ----------------------------------------------------------

void QVObject::DragStart() {
    QVHeldObjectHandle self(GetHandle());
    SendMessage(gQVNameDragStart, nullptr);
    // The object becomes the drag candidate whatever the message returned, provided its handler
    // did not delete it.
    if (self.IsLive()) QVObjectHandleAssign(gQVDragSourceCandidate, this);
}

// Idle keeps itself going by queuing its successor after each run, so every early return in that
// branch ends the chain until something else, such as ParseScript compiling the script of an open
// object, queues it again. Other messages run once and, if nothing takes them, are tried as a
// command.
void QVObject::Timer(QVNameRef message, QVParameter* parameters) {
    QVHeldObjectHandle self(GetHandle());
    if (QVNameIsEqualToCaseless(message, gQVNameIdle)) {
        if (open_count_ == 0 || (handler_presence_ & kQVHandlerPresenceIdle) == 0) return;
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        if (stack.Get() != nullptr && QVStackEffectiveTool(stack.Get(), this) != kQVToolBrowse)
            return;
        // A failure was reported by the send; the idle messages stop.
        if (SendMessage(gQVNameIdle, parameters, true, true) == kQVExecStatusError) return;
        if (self.IsLive() && gQVDisplay != nullptr)
            // A message that cannot be queued is dropped.
            (void)gQVDisplay->ReplacePendingMessage(this, gQVNameIdle, double(gQVIdleRate));
        return;
    }
    // Reset first, so that a pass left over from an earlier message is not taken for this one.
    gQVMessagePassed = 0;
    uint32_t status = SendMessage(message, parameters, true, true);
    if (status != kQVExecStatusNotHandled || gQVMessagePassed != 0 || !self.IsLive()) return;
    // Nothing took it: it runs as a command, unless the script keeps a private handler of it.
    QVHandler* handler = nullptr;
    // The message path skips private handlers and reports the message as not handled, so one is
    // looked for here before the name is run as a command.
    if (ParseScript(false, false) && handlers_ != nullptr &&
        handlers_->FindHandler(kQVHandlerKindMessage, message, handler) == kQVExecStatusNormal &&
        handler->IsPrivate())
        return;
    // The command is the name, followed by the first parameter if there is one: "beep" with 3
    // becomes "beep 3", which DoScript wraps in a handler and compiles.
    QVAutoStringRef command;
    if (parameters == nullptr) {
        command.Out() = QVValueRetain(QVNameGetString(message));
    } else {
        QVExecContext context;
        QVAutoStringRef first;
        QVAutoValueRef value;
        if (!parameters->CopyValue(context, value.Out()) ||
            !context.ConvertToString(value.Get(), first.Out()) ||
            !QVStringFormat(command.Out(), "%@ %@", QVNameGetString(message), first.Get()))
            return;
    }
    // A text that is no command fails quietly.
    DoScript(command.Get(), nullptr, true);
}

void QVObject::SendHelp() {
    QVHeldObjectHandle self(GetHandle());
    SendMessage(gQVNameHelp, nullptr);
    // The tool goes back to the previous one whether or not a script handled the help message, and
    // even if the object is gone; only the cursor reset needs its stack.
    gQVCurrentTool = gQVPreviousTool;
    QVHeldObjectHandle stack =
        QVHeldObjectHandle::Adopt(self.IsLive() ? GetStackHandle() : nullptr);
    if (stack.Get() != nullptr) QVStackResetCursor(stack.Get(), false);
}
