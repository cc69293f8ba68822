/*
 * Shows a widget or a menu in a popup, waits for the user in a nested event loop and hands back
 * what was chosen. A caller's point is turned into screen coordinates; QVWidgetPopupRun then
 * builds a stack with one widget control, opens it and turns LoopStep() until the stack closes. A
 * handler inside the popup ends this by storing a result and closing the stack, and the result is
 * read before the stack is discarded. sRunning names the innermost popup and is put back when its
 * loop ends, so popups can nest. Scripts run during each wait, so stacks, hosts and buttons are
 * watched through handles.
 */
#include "engine/controls/widget_popup.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/canvas/canvas.h"
#include "engine/controls/button.h"
#include "engine/controls/menu_text.h"
#include "engine/controls/widget.h"
#include "engine/controls/widget_module.h"
#include "engine/images/context.h"
#include "engine/objects/card.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/templates.h"
#include "engine/platform/display.h"
#include "engine/script/debug_state.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/extensions.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// Mode of OpenInMode for a popup window, placed at the rectangle given.
constexpr uint32_t kModePopup = 8;
constexpr uint32_t kPlaceAtRectangle = 1;
// The ink that clears to full transparency.
constexpr uint32_t kInkClear = 0;
// A popup without a target object or a mouse stack to place it by.
constexpr uint32_t kExecErrorPopupNoTarget = 583;

// The popup widget stack whose loop runs, by handle: a script may delete it during the wait.
QVObjectHandle* sRunning = nullptr;

// Null when no popup runs or its stack has been deleted. The cast holds because sRunning is only
// ever assigned from a QVPopupWidgetStack or restored to an earlier such handle.
QVPopupWidgetStack* Running() {
    QVObject* stack = sRunning != nullptr ? sRunning->Get() : nullptr;
    return static_cast<QVPopupWidgetStack*>(stack);
}

bool ThrowNoCurrentWidget() {
    return QVErrorCreateAndThrow(kQVWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
}

int16_t Clamp16(float value) {
    // NaN is the one value unequal to itself. It is caught first because clamp would let it
    // through and its conversion to an integer is undefined.
    if (!(value == value)) return 0;
    // Clamping precedes the cast because a float outside the range has no defined int16_t value:
    // 40000 becomes 32767. Fractions are cut towards zero, so 12.9 becomes 12.
    return int16_t(std::clamp(value, -32768.0f, 32767.0f));
}

// The host's stack when it and the host (with its groups) are shown, else none.
QVStack* ShownStackOf(QVObject* host) {
    QVHeldObjectHandle handle = QVHeldObjectHandle::Adopt(host->GetStackHandle());
    QVObject* stack = handle.Get();
    // All three must hold: the stack is open, the stack is visible and the host is visible. The
    // stack returned is borrowed, since the handle is let go on return.
    if (stack == nullptr || stack->GetOpenCount() == 0 || !stack->IsVisible(true) ||
        !host->IsVisible(true))
        return nullptr;
    return static_cast<QVStack*>(stack);
}

// The current widget's point in its host's coordinates, each clamped to 16 bits.
QVPoint HostPoint(QVValueRef current, QVValueRef point) {
    // A missing or null point means the widget's own origin, not the pointer's position.
    QVGPoint local =
        point != nullptr && point != kQVNull ? QVCanvasPointGetPoint(point) : QVGPoint{0, 0};
    QVGPoint mapped = QVWidgetMapPointToHost(current, local);
    return QVPoint{Clamp16(mapped.x), Clamp16(mapped.y)};
}

// Sets the named property on the control as the engine module would; the error stays pending.
bool SetProperty(QVValueRef object, QVNameRef key, QVValueRef value) {
    QVStringRef name = QVNameGetString(key);
    QVEngineExecSetPropertyOfScriptObject(value, name, object);
    // The setter returns nothing, so a pending error is the only sign of failure. It must start
    // with no error pending.
    return !QVErrorIsPending();
}

// Null and the empty string count as empty; a number such as 0 or an empty list does not. This
// decides both whether a preferred size was given and whether a popup's result means cancel.
bool IsEmpty(QVValueRef value) {
    if (value == nullptr || QVValueGetTypeCode(value) == kQVValueTypeCodeNull) return true;
    return QVValueGetTypeCode(value) == kQVValueTypeCodeString &&
           QVStringGetLength(QVStringRef(value)) == 0;
}

// Returns true with the control's own size when there is no readable preference, and false, with
// an error thrown, only when there is one of the wrong form.
bool ReadSize(QVValueRef object, QVWidget* control, uint32_t& r_width, uint32_t& r_height) {
    r_width = control->GetRect().width;
    r_height = control->GetRect().height;
    QVAutoValueRef size;
    QVEngineExecGetPropertyOfScriptObject(QVSTR("preferredSize"), object, &size.Out());
    if (QVErrorIsPending()) {
        // An unreadable size keeps the control's own.
        QVErrorRef error = nullptr;
        // The error must be taken off here: left pending, it would make a later step look failed.
        if (QVErrorCatch(error)) QVValueRelease(error);
        return true;
    }
    if (IsEmpty(size.Get())) return true;
    QVValueRef first = nullptr, second = nullptr;
    // Array indexes start at 1. Both elements must already be numbers; a string of digits is
    // refused, not converted.
    bool sized = QVValueGetTypeCode(size.Get()) == kQVValueTypeCodeArray &&
                 QVArrayGetCount(QVArrayRef(size.Get())) == 2 &&
                 QVArrayFetchValueAtIndex(QVArrayRef(size.Get()), 1, first) &&
                 QVArrayFetchValueAtIndex(QVArrayRef(size.Get()), 2, second) &&
                 QVValueGetTypeCode(first) == kQVValueTypeCodeNumber &&
                 QVValueGetTypeCode(second) == kQVValueTypeCodeNumber;
    if (!sized) {
        (void)QVErrorCreateAndThrow(kQVWidgetSizeFormatErrorTypeInfo, nullptr);
        return false;
    }
    // The sizes end up in 16-bit rectangle fields, so they are limited first: 120.7 gives 120, -5
    // gives 0 and 70000 gives 65535, where a plain cast to 16 bits would wrap to 4464.
    r_width = uint32_t(std::clamp(QVNumberFetchAsReal(QVNumberRef(first)), 0.0, 65535.0));
    r_height = uint32_t(std::clamp(QVNumberFetchAsReal(QVNumberRef(second)), 0.0, 65535.0));
    return true;
}

// One turn of a popup's nested loop.
void LoopStep() {
    QVResetExecutionGlobals();
    QVEngineRunDeferredActions(1);
    // Deferred actions have run by now even without a display; only the signals and the wait need
    // one.
    if (gQVDisplay == nullptr) return;
    gQVDisplay->DeliverPendingSignals();
    (void)gQVDisplay->Wait(10.0, true, true);
}

// Fills the stack with a control of the given kind and opens its window. On false the error is
// pending and the caller must still close and discard the stack, which may be partly set up.
bool Open(QVPopupWidgetStack* stack, QVNameRef kind, QVArrayRef properties, QVPoint at) {
    QVCard* card = stack->GetCards();
    auto* control = new (std::nothrow) QVWidget();
    // The card is missing when the stack's constructor could not make one from the template.
    // Deleting a null control does nothing, so one branch serves both failures.
    if (card == nullptr || control == nullptr) {
        delete control;
        return QVErrorThrowOutOfMemory();
    }
    control->SetOwner(card);
    // A kind that cannot be bound would open an empty window that takes the next press: the
    // binding's error fails the opening instead.
    if (!control->TryBind(kind, nullptr)) {
        // The control is neither placed on the card nor known to the stack yet, so nobody else
        // would delete it. After SetControl the later failures leave it to the stack.
        delete control;
        return false;
    }
    control->PlaceNew(0, false);
    stack->SetControl(control);
    QVAutoValueRef object;
    if (!QVEngineScriptObjectCreate(control, 0, object.Out())) return false;
    uintptr_t position = 0;
    QVNameRef key = nullptr;
    QVValueRef value = nullptr;
    // Properties are set before the size is read, so a widget can work out its preferred size from
    // them. The first failure ends the loop and the opening.
    while (properties != nullptr && QVArrayIterate(properties, position, key, value))
        if (!SetProperty(object.Get(), key, value)) return false;
    uint32_t width = 0, height = 0;
    if (!ReadSize(object.Get(), control, width, height)) return false;
    // As menu owner the stack is also sent presses made in other windows, which MouseDown() needs
    // to dismiss the popup. Close() gives this up again.
    if (QVDispatcher* dispatcher = QVDispatcherGet()) (void)dispatcher->SetMenuOwner(stack);
    // The control sits at 0,0 and has the window's size, so it covers the window exactly.
    control->ApplyRect(QVRectangle{0, 0, uint16_t(width), uint16_t(height)});
    // The window's corner is the point itself, not the pointer.
    return stack->OpenInMode(QVRectangle{at.x, at.y, uint16_t(width), uint16_t(height)}, kModePopup,
                             nullptr, kPlaceAtRectangle, 0) != 0;
}

// Takes the stack off the dispatcher's list before its deletion is scheduled. The caller must have
// read anything it needs, the result above all.
void Discard(QVPopupWidgetStack* stack) {
    if (QVDispatcher* dispatcher = QVDispatcherGet()) (void)dispatcher->RemoveInternalStack(stack);
    stack->ScheduleDelete(false);
}

// Keeps the last item a popup menu's button reports instead of sending "menuPick".
class MenuPickListener : public QVMenuPickObserver {
public:
    // The listener owns one reference to the last pick; GetPick() only lends it, so a user must be
    // done with it before the listener goes out of scope.
    ~MenuPickListener() override {
        if (pick_ != nullptr) QVValueRelease(pick_);
    }
    bool MenuPicked(QVButton&, QVStringRef pick, QVStringRef) override {
        // The new pick is retained before the old one is released, so picking the same string
        // twice cannot free it in between.
        QVValueRef old = pick_;
        pick_ = QVValueRetain(pick);
        if (old != nullptr) QVValueRelease(old);
        return true;
    }
    QVValueRef GetPick() const { return pick_; }

private:
    QVValueRef pick_ = nullptr;
};

}  // namespace

// The result starts as the null value, never as a null pointer, so a popup dismissed at once has a
// result to hand out and SetResult() can release the old one untested.
QVPopupWidgetStack::QVPopupWidgetStack() : result_(QVValueRetain(kQVNull)) {
    (void)SetNameCString("Popup Widget");
    if (QVCard* card = NewCardFromTemplate()) AppendCard(card);
}

QVPopupWidgetStack::~QVPopupWidgetStack() {
    QVValueRelease(result_);
}

void QVPopupWidgetStack::Close() {
    QVStack::Close();
    // Also runs when opening failed half way, where the menu owner may already have been set.
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->ClearMenuOwner();
}

bool QVPopupWidgetStack::MouseDown(uint16_t button) {
    // The popup owns the menus, so presses in the other stacks' windows come here too: their
    // points are in those stacks' coordinates and are outside whatever they are.
    QVPoint unused;
    // The point delivered here is ignored; only the stack under the pointer matters, and it must
    // be this one before the mouse position is compared with the control.
    QVObject* over = gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(unused) : nullptr;
    QVPoint mouse = QVMousePosition();
    if (control_ != nullptr && over == this) {
        const QVRectangle& rect = control_->GetRect();
        // Right and bottom edges are outside: with a control of 200 by 100 at 0,0 a press at
        // 199,99 goes to the widget and one at 200,50 closes the popup.
        if (mouse.x >= rect.x && mouse.y >= rect.y && mouse.x < rect.x + rect.width &&
            mouse.y < rect.y + rect.height)
            return QVStack::MouseDown(button);
    }
    // No result is set on this path, so the caller sees null unless one was stored earlier.
    // Returning true marks the press as handled.
    Close();
    return true;
}

void QVPopupWidgetStack::Render(QVContext* context, const QVRectangle& rectangle) {
    // The ink is saved and put back before the control draws; left on clear, it would apply to the
    // widget's drawing too. Clearing first lets the desktop show wherever the widget paints
    // nothing.
    uint32_t ink = context->GetFunction();
    context->SetFunction(kInkClear);
    context->FillRect(rectangle, false);
    context->SetFunction(ink);
    if (control_ != nullptr) control_->Draw(*context, rectangle, true, false);
}

void QVPopupWidgetStack::SetResult(QVValueRef value) {
    QVValueRef old = result_;
    // Retain before release, since the value may be the very one already held.
    result_ = QVValueRetain(value);
    QVValueRelease(old);
}

// Blocks until the popup ends. False means that it could not open and an error is pending. True
// can still leave r_result null, when the host or the stack was deleted meanwhile; otherwise the
// caller owns one reference to the result.
bool QVWidgetPopupRun(QVNameRef kind, QVPoint screen, QVArrayRef properties, QVObject* host,
                      QVValueRef& r_result) {
    r_result = nullptr;
    auto* stack = new (std::nothrow) QVPopupWidgetStack();
    if (stack == nullptr) return QVErrorThrowOutOfMemory();
    // Kept for popups opened from within a popup. sRunning is emptied before the assignment so
    // that the outer popup's handle stays whole for restore.
    QVObjectHandle* previous = sRunning;
    sRunning = nullptr;
    QVObjectHandle::AssignFromObject(sRunning, stack);
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher != nullptr) {
        stack->SetOwner(dispatcher);
        dispatcher->AppendInternalStack(stack);
    }
    // Must run on each way out after this point, or Running() would go on naming this popup
    // instead of the outer one.
    auto restore = [&] {
        if (sRunning != nullptr) sRunning->Release();
        sRunning = previous;
    };
    if (!Open(stack, kind, properties, screen)) {
        stack->Close();
        Discard(stack);
        restore();
        return false;
    }
    // A script may delete the popup's stack or the host control during a wait.
    QVHeldObjectHandle held_stack(stack->GetHandle());
    QVHeldObjectHandle held_host(host != nullptr ? host->GetHandle() : nullptr);
    // No host given counts as live, so such a popup never ends on that account.
    auto host_live = [&] { return host == nullptr || held_host.IsLive(); };
    // Ends when the stack is deleted, the host is deleted, the popup is closed or the engine
    // quits. The handle is tested first because the later tests read the stack.
    while (held_stack.IsLive() && host_live() && held_stack.Get()->GetOpenCount() != 0 &&
           gQVQuitting == 0)
        LoopStep();
    if (held_stack.IsLive()) {
        // The result is retained before Discard() lets the stack go. For a host that has been
        // deleted it is dropped, as nobody is left to receive it.
        if (host_live()) r_result = QVValueRetain(stack->GetResult());
        // Still open only when the loop ended for another reason, such as quitting or the loss of
        // the host.
        if (stack->GetOpenCount() != 0) stack->Close();
        Discard(stack);
    }
    restore();
    return true;
}

// The script command's form: the outcome goes to "the result" and "it". A chosen value empties the
// result and fills it; a dismissal gives "Cancel" and an empty it.
void QVExecPopupWidget(QVExecContext& context, QVNameRef kind, const QVPoint* at,
                       QVArrayRef properties) {
    QVPoint screen = {0, 0};
    if (at != nullptr) {
        QVObject* target = context.GetObject();
        QVHeldObjectHandle handle =
            QVHeldObjectHandle::Adopt(target != nullptr ? target->GetStackHandle() : nullptr);
        // The point given is in the coordinates of the target's stack, so without that stack it
        // cannot be placed on the screen.
        if (!handle.IsLive()) {
            context.Throw(kExecErrorPopupNoTarget);
            return;
        }
        screen = static_cast<QVStack*>(handle.Get())->StackToScreenPoint(*at);
    } else {
        QVPoint window = {0, 0};
        // With no point given the popup opens at the pointer, taken in the coordinates of the
        // stack below it; with no stack there the command fails.
        QVObject* mouse_stack =
            gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(window) : nullptr;
        if (mouse_stack == nullptr) {
            context.Throw(kExecErrorPopupNoTarget);
            return;
        }
        screen = static_cast<QVStack*>(mouse_stack)->StackToScreenPoint(window);
    }
    QVValueRef result = nullptr;
    // No host is passed, so the popup's life does not depend on any control.
    bool ran = QVWidgetPopupRun(kind, screen, properties, nullptr, result);
    QVAutoValueRef held(result);
    if (!ran || IsEmpty(result)) {
        // A popup dismissed without a result is no error; one that failed reports its own.
        if (QVErrorIsPending()) QVWidgetReportPendingError(context);
        context.SetTheResultToStaticCString("Cancel");
        (void)context.SetItToEmpty();
        return;
    }
    // Builder values become the script's own (a list an array) before "it" holds them.
    QVValueRef value = held.Take();
    if (!QVExtensionConvertToScriptValue(context, value)) {
        held.Reset(value);
        QVExtensionReportCaughtError(context);
        context.SetTheResultToStaticCString("Cancel");
        (void)context.SetItToEmpty();
        return;
    }
    held.Reset(value);
    context.SetTheResultToEmpty();
    (void)context.SetItToValue(held.Get());
}

extern "C" {

bool QVWidgetPopupInitialize(void) {
    return true;
}

void QVWidgetPopupFinalize(void) {}

// Runs a menu through a temporary button copied from the template. *r_pick is written only when an
// item was picked, so it stays as it was after a dismissal.
void QVWidgetExecPopupMenuAtLocation(QVStringRef menu, QVValueRef point, QVValueRef* r_pick) {
    QVValueRef current = gQVCurrentWidget;
    if (current == nullptr) {
        (void)ThrowNoCurrentWidget();
        return;
    }
    QVObject* host = QVWidgetGetHost(current);
    QVObject* prototype = gQVTemplates[kQVTemplateButton];
    // A host that is not shown ends the call without an error and without a pick; there is nowhere
    // to place a menu.
    if (host == nullptr || ShownStackOf(host) == nullptr) return;
    QVControl* copy = prototype != nullptr && prototype->GetType() == kQVObjectKindButton
                          ? static_cast<QVButton*>(prototype)->Clone(host->GetOwner())
                          : nullptr;
    if (copy == nullptr) {
        (void)QVErrorThrowOutOfMemory();
        return;
    }
    // Kept out of the card's lists: no script finds it and it draws nowhere.
    auto* button = static_cast<QVButton*>(copy);
    MenuPickListener listener;
    // Set before the menu opens so that no pick is missed. The listener is a local, so it must be
    // detached before this function returns.
    button->SetPickObserver(&listener);
    button->SetStyle(kQVButtonStyleMenu);
    button->SetMenuMode(kQVMenuModePopup);
    button->SetMenuText(menu);
    (void)button->Open();
    // OpenMenu() takes no position, so the wanted point is made the mouse position beforehand.
    // With no point the pointer stays where it is.
    if (point != nullptr && point != kQVNull && gQVDisplay != nullptr)
        gQVDisplay->SetMousePosition(HostPoint(current, point));
    button->OpenMenu(true);
    // The host may be deleted by a script during a wait.
    QVHeldObjectHandle held_host(host->GetHandle());
    QVHeldObjectHandle held_button(button->GetHandle());
    // The button is watched too, because it can be deleted during the wait as well as the host.
    while (held_host.IsLive() && held_button.IsLive() && button->HasOpenMenuStack() &&
           gQVQuitting == 0)
        LoopStep();
    if (held_button.IsLive()) {
        // The menu is still open when quitting ended the loop, and is then closed without waiting
        // for a pick.
        if (held_host.IsLive() && button->HasOpenMenuStack()) button->CloseMenu(false, true);
        // The button outlives this call until its scheduled deletion, while the listener does not.
        button->SetPickObserver(nullptr);
        (void)button->ChangeFlags(false, kQVObjectFlagVisible);
        if (held_host.IsLive()) button->Close();
        // Detached from the host's owner before the deletion is scheduled, so the button no longer
        // refers to an owner that may go first.
        button->SetOwner(nullptr);
        button->ScheduleDelete(false);
    }
    QVStringRef pick = nullptr;
    // A pick is passed on only while the host lives; otherwise the listener releases it on return.
    if (held_host.IsLive() && listener.GetPick() != nullptr) {
        QVExecContext context;
        context.InitWithHandler(nullptr, nullptr, nullptr);
        if (context.ConvertToString(listener.GetPick(), pick)) *r_pick = pick;
    }
}

// Opens a widget kind at a point of the current widget and waits. *r_result is written only if the
// popup ran to its end with its host alive; a plain dismissal then gives the null value.
void QVWidgetExecPopupAtLocationWithProperties(QVStringRef kind, QVValueRef point,
                                               QVArrayRef properties, QVValueRef* r_result) {
    QVValueRef current = gQVCurrentWidget;
    if (current == nullptr) {
        (void)ThrowNoCurrentWidget();
        return;
    }
    QVObject* host = QVWidgetGetHost(current);
    QVStack* host_stack = host != nullptr ? ShownStackOf(host) : nullptr;
    if (host_stack == nullptr) return;
    // The point passes through three spaces: the current widget, its host's stack, then the
    // screen. It is worked out before the wait, as a script may delete the stack during it.
    QVPoint screen = host_stack->StackToScreenPoint(HostPoint(current, point));
    QVAutoNameRef kind_name;
    if (!QVNameCreate(kind, kind_name.Out())) return;
    QVValueRef result = nullptr;
    // The host is handed on so that the wait ends if it is deleted.
    if (QVWidgetPopupRun(kind_name.Get(), screen, properties, host, result) && result != nullptr)
        *r_result = result;
}

void QVWidgetExecPopupAtLocation(QVStringRef kind, QVValueRef point, QVValueRef* r_result) {
    QVWidgetExecPopupAtLocationWithProperties(kind, point, nullptr, r_result);
}

// True only for the innermost popup: while a second popup runs, a widget in the first one reads
// false.
void QVWidgetEvalIsPopup(bool* r_popup) {
    if (gQVCurrentWidget == nullptr) {
        (void)ThrowNoCurrentWidget();
        return;
    }
    QVPopupWidgetStack* running = Running();
    *r_popup = running != nullptr && running->GetControl() != nullptr &&
               running->GetControl() == QVWidgetGetHost(gQVCurrentWidget);
}

void QVWidgetExecClosePopupWithResult(QVValueRef value) {
    // Starts false because the query leaves it alone when it throws for want of a current widget;
    // the call then ends with that error pending.
    bool popup = false;
    QVWidgetEvalIsPopup(&popup);
    if (!popup) return;
    QVPopupWidgetStack* running = Running();
    // The result is stored before the stack closes. Closing does not return to the opener at once:
    // the loop in QVWidgetPopupRun notices it at its next test, after this handler has finished.
    running->SetResult(value != nullptr ? value : kQVNull);
    running->Close();
}

void QVWidgetExecClosePopup(void) {
    // Overwrites any earlier result with null, which the script command reports as "Cancel".
    QVWidgetExecClosePopupWithResult(kQVNull);
}

}  // extern "C"
