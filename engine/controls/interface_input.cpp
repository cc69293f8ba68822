// Input that scripts simulate (click and drag on the default stack) and the menu items that
// domenu runs.
#include <cmath>

#include "engine/controls/graphic.h"
#include "engine/controls/image.h"
#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object_pointer.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/platform/window_input.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Plays clicks and drags on the default stack by changing the shared mouse, modifier and button
// state, sending the move, press and release, and then putting the state back. Handlers run by
// those messages may destroy the stack, so a held handle is tested between the steps. The menu
// part is separate: it looks the item's name up in a table and runs the script beside it in the
// context's object, or leaves a text in the result when there is no such item.
constexpr double kClickHold = 0.2;
constexpr uint32_t kPolygonTool = 17;

// The handle may be missing, empty or hold an object of another type; all of these give null, so
// the cast is reached only for a stack.
QVStack* DefaultStack() {
    QVObject* object = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

// The bit of a mouse button in the buttons held down (none beyond the sixteenth).
uint16_t ButtonBit(uint32_t button) {
    // Button 1 gives 0x0001, button 3 gives 0x0004 and button 16 gives 0x8000; 0 and 17 give 0,
    // which changes nothing when combined with the buttons held down.
    return button >= 1 && button <= 16 ? uint16_t(1u << (button - 1)) : 0;
}

// A polygon being drawn by the control under the mouse ends only with a double release.
void EndPolygonUnderMouse(QVStack* stack) {
    QVCard* card = stack->GetCurrentCard();
    QVObjectPointer* pointer = card != nullptr ? card->GetMousePointer() : nullptr;
    QVObject* control = pointer != nullptr ? pointer->Get() : nullptr;
    if (control == nullptr) return;
    bool drawing = false;
    // A graphic shows that drawing is under way by a state bit, an image by being editable. The
    // tool test afterwards leaves out work done with other tools.
    if (control->GetType() == kQVObjectKindGraphic)
        drawing = (control->GetState() & kQVGraphicStateCreatingPoints) != 0;
    else if (control->GetType() == kQVObjectKindImage)
        drawing = static_cast<QVImage*>(control)->IsEditable();
    if (drawing && stack->GetEffectiveTool(control) == kPolygonTool) (void)control->DoubleUp(1);
}

// Restores the modifiers and the buttons held down when the simulated input ends.
class InputStateScope {
public:
    // The initialisers save the old values before the body overwrites the globals, which is what
    // the destructor depends on.
    InputStateScope(uint16_t modifiers, uint16_t buttons)
        : modifiers_(gQVModifierState), buttons_(gQVButtonsDown) {
        gQVModifierState = modifiers;
        gQVButtonsDown = buttons;
    }
    ~InputStateScope() {
        gQVModifierState = modifiers_;
        gQVButtonsDown = buttons_;
    }
    InputStateScope(const InputStateScope&) = delete;
    InputStateScope& operator=(const InputStateScope&) = delete;

private:
    uint32_t modifiers_;
    uint16_t buttons_;
};

void FlushWindow(QVStack* stack) {
    if (gQVDisplay != nullptr && stack->HasWindow())
        gQVDisplay->Flush(static_cast<QVWindow*>(stack->GetWindowRecord()));
}

}  // namespace

void QVExecClick(QVExecContext& context, uint32_t button, QVPoint point, uint16_t modifiers) {
    QVStack* stack = DefaultStack();
    QVDispatcher* dispatcher = QVDispatcherGet();
    // A click without an open, windowed stack, a display and a dispatcher is an error, whereas a
    // drag without a stack or display simply returns.
    if (stack == nullptr || stack->GetOpenCount() == 0 || !stack->HasWindow() ||
        gQVDisplay == nullptr || dispatcher == nullptr) {
        context.Throw(kQVExecErrorClickNoWindow);
        return;
    }
    QVHeldObjectHandle held(stack->GetHandle());
    QVPoint window_point = stack->StackToWindowPoint(point);
    QVPoint old_window_point;
    QVObject* old_mouse = gQVDisplay->GetMouseStackAndLocation(old_window_point);
    // Kept by handle, because the click's handlers may delete the old mouse stack before it gets
    // the mouse back.
    QVHeldObjectHandle old_held(old_mouse != nullptr ? old_mouse->GetHandle() : nullptr);
    gQVDisplay->SetMouseStackAndLocation(stack, window_point);
    // A press records where it was, as the window's own presses do.
    gQVDisplay->SetClickStackAndLocation(stack, window_point);
    bool interrupted = false;
    {
        QVSimulatedInputScope simulated(gQVDisplay, modifiers);
        uint16_t bit = ButtonBit(button);
        // The clicked button joins those already down: with button 2 held (0x0002), clicking
        // button 1 gives 0x0003.
        InputStateScope state(modifiers, uint16_t(gQVButtonsDown | bit));
        dispatcher->MouseMoveInStack(stack, point.x, point.y);
        if (held.IsLive()) dispatcher->MouseDownInStack(stack, uint16_t(button));
        if (held.IsLive()) FlushWindow(stack);
        // An interruption is only remembered here. The release is still sent and the state
        // restored before the error is thrown at the end, so no press stays open.
        interrupted = gQVDisplay->Wait(kClickHold, false, false);
        // The bit goes before the release is sent, so a handler that looks at the buttons finds
        // this one up.
        gQVButtonsDown = uint16_t(gQVButtonsDown & ~bit);
        if (held.IsLive()) {
            // Handlers that ran during the press or the wait may have moved the recorded mouse, so
            // the click's point is set again for the release.
            gQVDisplay->SetMouseStackAndLocation(stack, window_point);
            dispatcher->MouseUpInStack(stack, uint16_t(button));
        }
    }
    if (held.IsLive()) EndPolygonUnderMouse(stack);
    // An old stack that was deleted or closed during the click does not get the mouse back.
    QVObject* back = old_held.Get();
    // The pointer did not move: it is back where it was before the click.
    if (back != nullptr && back->GetOpenCount() != 0) {
        gQVDisplay->SetMouseStackAndLocation(back, old_window_point);
        QVPoint at = gQVDisplay->GetMousePosition();
        dispatcher->MouseMoveInStack(back, at.x, at.y);
    }
    if (interrupted) context.Throw(kQVExecErrorClickInterrupted);
}

// Unlike a click, a drag sets the mouse position directly, calls the stack's own mouse methods
// instead of the dispatcher's, and starts with no button down but the dragged one.
void QVExecDrag(QVExecContext& context, uint32_t button, QVPoint start, QVPoint end,
                uint16_t modifiers) {
    QVStack* stack = DefaultStack();
    if (stack == nullptr || gQVDisplay == nullptr) return;
    QVHeldObjectHandle held(stack->GetHandle());
    QVPoint old_position = gQVDisplay->GetMousePosition();
    uint16_t bit = ButtonBit(button);
    bool interrupted = false;
    {
        QVSimulatedInputScope simulated(gQVDisplay, modifiers);
        InputStateScope state(modifiers, bit);
        gQVDisplay->SetMousePosition(start);
        (void)stack->MouseMove(start.x, start.y);
        // The press records where it was, as the window's own presses do.
        gQVDisplay->SetClickStackAndLocation(stack, stack->StackToWindowPoint(start));
        if (held.IsLive()) (void)stack->MouseDown(uint16_t(button));
        // At speed zero the drag is one jump: a single move to the end point, with no waiting.
        if (gQVDragSpeed == 0) {
            gQVDisplay->SetMousePosition(end);
            if (held.IsLive()) (void)stack->MouseMove(end.x, end.y);
        } else if (held.IsLive()) {
            FlushWindow(stack);
            double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
            // The speed is distance per second: from (0, 0) to (30, 40) the distance is 50, so a
            // speed of 100 takes 0.5 seconds.
            double duration = std::sqrt(dx * dx + dy * dy) / gQVDragSpeed;
            gQVHideSelectionHandles = true;
            double start_time = QVSystemGetCurrentTime();
            double end_time = start_time + duration;
            double turn_time = start_time;
            QVPoint at = start;
            // Equal start and end points skip the loop. Otherwise it runs until the end point is
            // reached, the wait is interrupted or the stack is gone.
            while ((at.x != end.x || at.y != end.y) && held.IsLive()) {
                // The part comes from the previous turn's time, so the point trails the clock by
                // one wait. With dx 30, dy 40 and half the duration gone, the candidate is (15,
                // 20); truncation drops fractions towards the start.
                double part = duration > 0 ? (turn_time - start_time) / duration : 1;
                QVPoint candidate = {int16_t(start.x + std::trunc(part * dx)),
                                     int16_t(start.y + std::trunc(part * dy))};
                if (gQVDisplay->Wait(gQVSyncRate / 1000.0, false, true)) {
                    interrupted = true;
                    break;
                }
                double now = QVSystemGetCurrentTime();
                QVPoint next = candidate;
                turn_time = now;
                // Once the time is up the point snaps to the exact end, which also makes the
                // loop's condition false.
                if (now >= end_time) {
                    next = end;
                    turn_time = end_time;
                }
                // A slow drag may spend several turns on the same point. No move is sent for
                // those, but turn_time has already advanced.
                if (next.x == at.x && next.y == at.y) continue;
                at = next;
                gQVDisplay->SetMousePosition(at);
                if (held.IsLive()) (void)stack->MouseMove(at.x, at.y);
            }
            gQVHideSelectionHandles = false;
        }
        // This and the release follow an interrupted drag too, so the stack still gets the end of
        // its press.
        gQVButtonsDown = 0;
        if (held.IsLive()) (void)stack->MouseUp(uint16_t(button), false);
    }
    gQVDisplay->SetMousePosition(old_position);
    if (interrupted) context.Throw(kQVExecErrorDragInterrupted);
}

namespace {

struct MenuItem {
    const char* name;
    const char* script;
};

// Searched from the last row up.
constexpr MenuItem kDoMenuTable[] = {
    {"new stack...",
     "create stack\n   set the mainStack of the topStack to \"Home\"\n   modal \"Stack "
     "Properties\""},
    {"open stack...",
     "answer file \"Choose a stack to open...\"\n   if it is not empty then\n   set the cursor "
     "to watch\n   topLevel it\n   end if"},
    {"close stack", "close this stack"},
    {"compact stack", "compact stack"},
    {"print card", "print this card"},
    {"print stack...", "print this stack"},
    {"quit hypercard", "quit"},
    {"quit", "quit"},
    {"undo", "undo"},
    {"cut", "cut"},
    {"copy", "copy"},
    {"paste", "paste"},
    {"new card", "create card"},
    {"delete card", "delete this card"},
    {"cut card", "cut this card"},
    {"copy card", "copy this card"},
    {"background", "edit background"},
    {"back", "go back"},
    {"home", "go home"},
    {"help", "help"},
    {"recent", "go recent"},
    {"first", "go to first card"},
    {"prev", "go to prev card"},
    {"next", "go to next card"},
    {"last", "go to last card"},
    {"find...", "modeless \"Find\""},
    {"message", "modeless \"Message Box\""},
    {"bring closer", "set the layer of the selobj to the layer of the selobj+1"},
    {"send farther", "set the layer of the selobj to the layer of the selobj-1"},
    {"new button", "create button"},
    {"new field", "create field"},
    {"new background", "create background"},
};

}  // namespace

void QVExecDoMenu(QVExecContext& context, QVStringRef item) {
    for (size_t i = sizeof kDoMenuTable / sizeof kDoMenuTable[0]; i-- > 0;) {
        // Case is ignored but the whole name has to match, the dots included: "Find..." is found
        // and "find" is not.
        if (!QVStringIsEqualToCString(item, kDoMenuTable[i].name, kQVStringCompareCaseless))
            continue;
        QVObject* object = context.GetObject();
        QVAutoStringRef script;
        if (!QVStringCreateWithCString(kDoMenuTable[i].script, script.Out())) {
            context.Throw(kQVExecErrorNoMemory);
            return;
        }
        // Without an object to run in, a known item does nothing and leaves no message.
        if (object != nullptr) (void)object->DoScript(script, nullptr, false);
        return;
    }
    QVAutoStringRef text;
    if (!QVStringFormat(text.Out(), "doMenu \"%@\" not implemented", item)) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // An unknown item throws nothing: for "foo" the result becomes doMenu "foo" not implemented,
    // and the script goes on.
    context.SetTheResultToValue(text);
}

void QVEngineScriptHost::Click(QVExecContext& context, uint32_t button, QVPoint point,
                               uint16_t modifiers) {
    QVExecClick(context, button, point, modifiers);
}

void QVEngineScriptHost::Drag(QVExecContext& context, uint32_t button, QVPoint start, QVPoint end,
                              uint16_t modifiers) {
    QVExecDrag(context, button, start, end, modifiers);
}

void QVEngineScriptHost::DoMenu(QVExecContext& context, QVStringRef item) {
    QVExecDoMenu(context, item);
}
