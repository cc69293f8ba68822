// What window input and pop-up menus ask of stacks, their menus and the tool tip.
#include "engine/objects/input_calls.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/platform/display.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/object_pickle.h"
#include "engine/stacks/register_calls.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/tooltip.h"
#include "foundation/auto_ref.h"

namespace {

// Adapts calls made on plain objects and windows to the stacks, the open-stack list, the
// dispatcher and the tool tip. QVStacksRegisterInputCalls stores these functions in the
// gQVInputCalls table, through which input code reaches them. Most take a QVObject and pass it
// through AsStack, which gives null for null or for another kind of object; the call then does
// nothing or returns null, false or the value it was given. The calls that use the open-stack
// list, the focused stack or the tool tip likewise test that it exists.
QVStack* AsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

// Searches the stack and its family for the open member that shows the window. Null when the
// object is not a stack, the window is null or no member matches.
QVObject* FindStackByWindow(QVObject* object, QVWindow* window) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr || window == nullptr) return nullptr;
    // The callback captures nothing, so the wanted window and the result travel through its data
    // pointer.
    struct Search {
        QVWindow* window;
        QVStack* found;
    } search = {window, nullptr};
    stack->ForEachFamilyStack(
        [](QVStack* member, void* data) {
            auto& search = *static_cast<Search*>(data);
            // A closed stack keeps its hidden window for the next open but takes no events.
            if (!member->HasWindow() || member->GetOpenCount() == 0 ||
                member->GetWindowRecord() != search.window)
                return true;
            // Returning false ends the walk at the first match; true moves on to the next member.
            search.found = member;
            return false;
        },
        &search);
    return search.found;
}

// Null both for an object that is not a stack and for a stack without a window record.
QVWindow* GetWindow(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? static_cast<QVWindow*>(stack->GetWindowRecord()) : nullptr;
}

void SyncWindowRect(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->SyncWindowRect(true);
}

// An object that is not a stack counts as not disabled.
bool IsWindowDisabled(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && stack->IsWindowDisabled();
}

void QueueDestroyIfClosed(QVObject* object) {
    if (QVStack* stack = AsStack(object)) QVStackQueueDestroyIfClosed(stack);
}

// False, meaning the key was not taken, when there is no open-stack list.
bool HandleAccelerator(uint32_t key) {
    return gQVOpenStacks != nullptr && gQVOpenStacks->HandleAccelerator(key);
}

void FocusObject(QVObject* object, QVObject* focused) {
    if (QVStack* stack = AsStack(object)) stack->FocusObject(focused);
}

// The point is this function's own copy. It is handed back unconverted when both objects are the
// same stack or either is not a stack.
QVPoint MapPointToStack(QVObject* from, QVObject* to, QVPoint point) {
    QVStack* source = AsStack(from);
    QVStack* target = AsStack(to);
    if (source != nullptr && target != nullptr && source != target)
        source->MapPointToStack(target, point.x, point.y);
    return point;
}

void NotifyToolChanged(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->NotifyObservers(kQVStackEventToolChanged);
}

void RestartIdle() {
    if (gQVOpenStacks != nullptr) gQVOpenStacks->RestartIdle();
}

// The stack reports the chosen item's text and number, but this caller needs neither: the text is
// released when item goes out of scope and the number is dropped.
void MenuKeyDown(QVObject* object, QVStringRef text, uint32_t key) {
    QVStack* stack = AsStack(object);
    QVAutoStringRef item;
    uint16_t number = 0;
    if (stack != nullptr) stack->MenuKeyDown(text, key, item.Out(), number);
}

// Discards the chosen item in the same way as MenuKeyDown.
void MenuMouseUp(QVObject* object, uint16_t button) {
    QVStack* stack = AsStack(object);
    QVAutoStringRef item;
    uint16_t number = 0;
    if (stack != nullptr) stack->MenuMouseUp(button, item.Out(), number);
}

QVObject* FindMnemonicButton(QVObject* object, uint32_t key) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindMnemonicButton(key) : nullptr;
}

// The focused stack is kept as a handle, so it is looked up afresh at each call.
QVObject* GetFocusedStack() {
    return gQVFocusedStack != nullptr ? gQVFocusedStack->Get() : nullptr;
}

QVObject* Unpickle(QVDataRef pickles, QVObject* stack) {
    return QVObjectUnpickle(pickles, stack);
}

// Asks the object's own stack first, and the dispatcher only when the object has no stack. The
// object must not be null, as it is used before a test.
QVObject* ResolveImageById(QVObject* object, uint32_t id) {
    // Adopt takes over the handle that GetStackHandle returns, so it is let go on each way out.
    QVHeldObjectHandle held = QVHeldObjectHandle::Adopt(object->GetStackHandle());
    QVStack* stack = AsStack(held.Get());
    if (stack != nullptr) return stack->ResolveImageById(id);
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->FindObjectById(kQVObjectKindImage, id) : nullptr;
}

void TooltipHide() {
    if (QVTooltip* tooltip = QVTooltipGet()) tooltip->Hide();
}

void TooltipSetPosition(int16_t x, int16_t y, QVObject* card) {
    if (QVTooltip* tooltip = QVTooltipGet()) tooltip->SetPosition(x, y, card);
}

}  // namespace

extern "C" {

// Must run before input code calls through these entries. The functions above are local to their
// namespace, so a new one needs an entry here to be reached from elsewhere.
void QVStacksRegisterInputCalls(void) {
    gQVInputCalls.find_stack_by_window = FindStackByWindow;
    gQVInputCalls.sync_window_rect = SyncWindowRect;
    gQVInputCalls.get_window = GetWindow;
    gQVInputCalls.is_window_disabled = IsWindowDisabled;
    gQVInputCalls.queue_destroy_if_closed = QueueDestroyIfClosed;
    gQVInputCalls.handle_accelerator = HandleAccelerator;
    gQVInputCalls.focus_object = FocusObject;
    gQVInputCalls.map_point_to_stack = MapPointToStack;
    gQVInputCalls.notify_tool_changed = NotifyToolChanged;
    gQVInputCalls.restart_idle = RestartIdle;
    gQVInputCalls.menu_key_down = MenuKeyDown;
    gQVInputCalls.menu_mouse_up = MenuMouseUp;
    gQVInputCalls.find_mnemonic_button = FindMnemonicButton;
    gQVInputCalls.get_focused_stack = GetFocusedStack;
    gQVInputCalls.unpickle = Unpickle;
    gQVInputCalls.resolve_image_by_id = ResolveImageById;
    gQVInputCalls.tooltip_hide = TooltipHide;
    gQVInputCalls.tooltip_set_position = TooltipSetPosition;
}

}  // extern "C"
