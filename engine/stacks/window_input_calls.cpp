// The stacks' window input client: the window a stack shows in, its
// iconified state, the mouse entering and leaving it, the open-stacks order of the windows and
// the hand-over's "relaunch".
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/window_input.h"
#include "engine/script/exec_context.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "engine/stacks/mode_answers.h"
#include "engine/stacks/platform_clients.h"
#include "engine/stacks/register_calls.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// The gate for objects passed in as a plain QVObject: null, or an object whose kind is not stack,
// gives null, so the callers test one pointer and otherwise do nothing. The kind is compared
// first, so the dynamic_cast runs only on objects that claim to be stacks.
QVStack* AsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? dynamic_cast<QVStack*>(object)
               : nullptr;
}

// Null covers both an object that is no stack and a stack without a window; a caller cannot tell
// the two apart.
void* StackWindow(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetNativeWindowHandle() : nullptr;
}

// A visible stack with a window, its own or the nearest of its parents.
QVStack* ShownAncestor(QVStack* stack) {
    // The walk tests the stack itself first, then up to 63 stacks above it. The bound ends the
    // walk even if the parent links form a loop.
    for (uint32_t depth = 0; stack != nullptr && depth < 64; ++depth) {
        if (stack->IsVisible(false) && stack->GetNativeWindowHandle() != nullptr) return stack;
        stack = stack->GetParentStack();
    }
    return nullptr;
}

// Picks the window to follow this stack's own: the parent's if it shows, else the first suitable
// one in the order of the open-stacks list, else null.
void* SuccessorWindow(QVObject* object) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return nullptr;
    QVStack* parent = stack->GetParentStack();
    // A stack recorded as its own parent is passed over here, or it would be named its own
    // successor.
    if (parent != nullptr && parent != stack && parent->IsVisible(false) &&
        parent->GetNativeWindowHandle() != nullptr)
        return parent->GetNativeWindowHandle();
    if (gQVOpenStacks == nullptr) return nullptr;
    QVObject* top = gQVTopStack != nullptr ? gQVTopStack->Get() : nullptr;
    void* found = nullptr;
    // The callback returns true to go on and false to stop, so the first match in list order wins.
    QVRingListEach(gQVOpenStacks->GetNodes(), [&](QVStackListNode* node) {
        if (node->stack == stack) return true;
        QVStack* shown = ShownAncestor(node->stack);
        // An open stack may resolve to the very stack being succeeded, as when that is its nearest
        // shown ancestor; such a result is refused. Others count only in mode 5 or as the top
        // stack. With no top stack the second test never holds, since shown is not null there.
        if (shown != nullptr && shown != stack && (shown->GetMode() == 5 || shown == top))
            found = shown->GetNativeWindowHandle();
        return found == nullptr;
    });
    return found;
}

void* DefaultStackWindow() {
    return StackWindow(gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr);
}

void Iconify(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->Iconify();
}

void Uniconify(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->Uniconify();
}

bool IsIconified(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && stack->IsIconic();
}

// An object that is no stack reports mode 0.
uint32_t WindowMode(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetMode() : 0;
}

void MouseEnter(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->MouseEnterWindow();
}

void ResetCursor(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->ResetCursor(false);
}

void Paint(QVObject* object, QVGContextRef graphics, QVGRegionRef region) {
    if (QVStack* stack = AsStack(object)) stack->PaintWindow(graphics, region);
}

// Works on any object, not only stacks, because the call is made on QVObject itself; hence the
// plain null test in place of AsStack.
void LoseMouse(QVObject* object) {
    if (object != nullptr) object->LoseMouseFocus();
}

// A wheel step is a key press to the control under the mouse, else the current card.
void Wheel(QVObject* object, uint32_t code) {
    QVStack* stack = AsStack(object);
    QVCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr) return;
    if (QVControl* control = card->GetMouseControl())
        control->KeyDown(kQVEmptyString, code);
    else
        card->KeyDown(kQVEmptyString, code);
}

// Fills r_entries in list order, returns how many were written and puts the index of the window's
// own stack in r_own. Without an open-stacks list both are 0.
uint32_t WindowOrder(void* window, bool activates, QVWindowOrderEntry* r_entries, uint32_t capacity,
                     uint32_t& r_own) {
    uint32_t count = 0;
    r_own = 0;
    if (gQVOpenStacks == nullptr) return 0;
    QVStack* own = nullptr;
    // The stack is found in a pass of its own, so that BringToFront does not reorder the list
    // during a walk and the second pass records the new order.
    QVRingListEach(gQVOpenStacks->GetNodes(), [&](QVStackListNode* node) {
        if (node->stack->GetNativeWindowHandle() == window) own = node->stack;
        return own == nullptr;
    });
    // A window of no stack (the backdrop) still gets the list, to be placed below it.
    if (own != nullptr && activates) gQVOpenStacks->BringToFront(own);
    // Capacity marks "not met yet": an index stored below is always smaller, as the walk stops
    // before count reaches it.
    r_own = capacity;
    QVRingListEach(gQVOpenStacks->GetNodes(), [&](QVStackListNode* node) {
        // Tested before the write, so a full array, or a capacity of 0, is never written past.
        if (count == capacity) return false;
        QVStack* stack = node->stack;
        if (stack == own) r_own = count;
        // Visible and topmost are the window's own, which the display reads.
        r_entries[count++] = {stack->GetNativeWindowHandle(), stack->IsIconic(), true, false};
        return true;
    });
    // With room for 8 and three open stacks, a window whose stack comes second gives r_own 1; a
    // window of no stack gives 3, one past the last entry. A stack cut off by a full array also
    // gives the count.
    if (r_own == capacity) r_own = count;
    return count;
}

// Sends "relaunch" with the arguments as its parameters and tells whether it was handled. The
// early returns leave r_background as the caller set it.
bool Relaunch(const QVStringRef* arguments, uint32_t count, bool& r_background) {
    auto* dispatcher = static_cast<QVDispatcher*>(gQVDispatcher);
    QVObject* stack = dispatcher != nullptr ? dispatcher->GetStacks() : nullptr;
    if (stack == nullptr) return false;
    QVParameterList parameters;
    for (uint32_t i = 0; i < count; ++i)
        if (!parameters.AddValue(arguments[i])) return false;
    uint32_t status = stack->SendMessage(QVNAME("relaunch"), parameters.Get(), true, false, false);
    // Any status but these four counts as handled, so a handler that ends in some other way still
    // does.
    bool handled = status != kQVExecStatusNotHandled && status != kQVExecStatusNotFound &&
                   status != kQVExecStatusPass && status != kQVExecStatusPassAll;
    QVValueRef result = gQVResultVariable != nullptr ? gQVResultVariable->GetValueRef() : nullptr;
    // The type code is checked before the cast because the result may hold a value that is not a
    // string. Case is ignored, so "Background" counts too, and the flag is set whether or not the
    // message was handled.
    r_background = result != nullptr && QVValueGetTypeCode(result) == kQVValueTypeCodeString &&
                   QVStringIsEqualToCString(static_cast<QVStringRef>(result), "background",
                                            kQVStringCompareCaseless);
    return handled;
}

void SetApplicationActive(bool active) {
    if (gQVOpenStacks != nullptr) gQVOpenStacks->SetApplicationActive(active);
}

// The dialog parent is held as a QVWindow, so its native handle is taken out here; no parent gives
// null.
void* DialogOwnerWindow() {
    auto* window = static_cast<QVWindow*>(QVDialogGetParentWindow());
    return window != nullptr ? window->native : nullptr;
}

void RedrawStack(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->DirtyAll();
}

}  // namespace

// The leading :: in this and the following methods reaches the function above. Without it the name
// would find the member itself, which would call itself without end.
void QVStacksWindowInputClient::LoseMouse(QVObject* stack) {
    ::LoseMouse(stack);
}

void QVStacksWindowInputClient::MouseEnter(QVObject* stack) {
    ::MouseEnter(stack);
}

void QVStacksWindowInputClient::ResetCursor(QVObject* stack) {
    ::ResetCursor(stack);
}

void QVStacksWindowInputClient::Iconify(QVObject* stack) {
    ::Iconify(stack);
}

void QVStacksWindowInputClient::Uniconify(QVObject* stack) {
    ::Uniconify(stack);
}

bool QVStacksWindowInputClient::IsIconified(QVObject* stack) {
    return ::IsIconified(stack);
}

uint32_t QVStacksWindowInputClient::WindowMode(QVObject* stack) {
    return ::WindowMode(stack);
}

void QVStacksWindowInputClient::Paint(QVObject* stack, QVGContextRef graphics,
                                      QVGRegionRef region) {
    ::Paint(stack, graphics, region);
}

void QVStacksWindowInputClient::Wheel(QVObject* stack, uint32_t code) {
    ::Wheel(stack, code);
}

void QVStacksWindowInputClient::SetApplicationActive(bool active) {
    ::SetApplicationActive(active);
}

bool QVStacksWindowInputClient::Relaunch(const QVStringRef* arguments, uint32_t count,
                                         bool& r_background) {
    return ::Relaunch(arguments, count, r_background);
}

void* QVStacksWindowInputClient::DefaultStackWindow() {
    return ::DefaultStackWindow();
}

void* QVStacksWindowInputClient::StackWindow(QVObject* stack) {
    return ::StackWindow(stack);
}

void* QVStacksWindowInputClient::DialogOwnerWindow() {
    return ::DialogOwnerWindow();
}

void* QVStacksWindowInputClient::SuccessorWindow(QVObject* stack) {
    return ::SuccessorWindow(stack);
}

uint32_t QVStacksWindowInputClient::WindowOrder(void* window, bool activates,
                                                QVWindowOrderEntry* r_entries, uint32_t capacity,
                                                uint32_t& r_own) {
    return ::WindowOrder(window, activates, r_entries, capacity, r_own);
}

// The base fills the settings first, so the cant_abort set here is the one that stands. It is
// false when there is no default stack or the default object is not a stack.
void QVStacksWindowInputClient::ReadSettings(QVWindowInputSettings& r_settings) {
    QVObjectsWindowInputClient::ReadSettings(r_settings);
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    r_settings.cant_abort =
        AsStack(stack) != nullptr && (stack->GetFlags() & kQVStackFlagCantAbort) != 0;
}

void QVStacksWindowInputClient::RedrawStack(QVObject* stack) {
    ::RedrawStack(stack);
}

namespace {

// constinit has the client ready before any code runs, so registering it does not depend on the
// order of static initialisation.
constinit QVStacksWindowInputClient sWindowInput;

}  // namespace

// The table gets a bare pointer to an object of static storage, so nobody may delete it.
extern "C" void QVStacksRegisterWindowInputCalls(void) {
    gQVPlatformClients.window_input = &sWindowInput;
}
