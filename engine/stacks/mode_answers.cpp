#include "engine/stacks/mode_answers.h"

#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"

namespace {

QVStack* StackOf(QVObjectHandle* handle) {
    return handle != nullptr ? static_cast<QVStack*>(handle->Get()) : nullptr;
}

QVWindow* WindowOf(QVStack* stack) {
    return static_cast<QVWindow*>(stack->GetWindowRecord());
}

}  // namespace

// ---- The window answers of a stack -----------------------------------------------------------

bool QVStack::QueryWindowRect(QVRectangle& r_rectangle) {
    return window_ != nullptr && gQVDisplay != nullptr &&
           gQVDisplay->GetWindowGeometry(WindowOf(this), r_rectangle);
}

void QVStack::FocusWindow() {
    if (window_ != nullptr && gQVDisplay != nullptr) gQVDisplay->SetInputFocus(WindowOf(this));
}

void* QVStack::GetNativeWindowHandle() {
    if (window_ == nullptr || gQVDisplay == nullptr) return nullptr;
    return gQVDisplay->GetNativeWindowHandle(WindowOf(this));
}

void QVStack::ActivateTextInput(bool active) {
    if (window_ != nullptr && gQVDisplay != nullptr) gQVDisplay->SetTextInputActive(active);
}

void QVStack::EndTextComposition(bool everywhere) {
    if (gQVDisplay == nullptr) return;
    if (everywhere)
        gQVDisplay->EndCompositionForAll(nullptr, nullptr);
    else if (window_ != nullptr)
        gQVDisplay->CancelComposition(WindowOf(this));
}

extern "C" {

bool QVModeShouldRelaunch(QVStringRef& r_name) {
    r_name = nullptr;
    QVStack* stack = StackOf(gQVDefaultStack);
    if (stack == nullptr || !stack->HasMessageHandler(gQVNameRelaunch)) return false;
    return QVStringCopy(QVNameGetString(stack->GetName()), r_name);
}

bool QVModeGetStartupErrorText(QVStringRef& r_caption, QVStringRef& r_text) {
    QVAutoStringRef caption, text;
    if (!QVStringCreateWithCString("Initialization Error", caption.Out())) return false;
    if (gQVResultVariable != nullptr && !gQVResultVariable->HasNoValue()) {
        QVExecContext context;
        QVAutoStringRef result;
        if (context.ConvertToString(gQVResultVariable->GetValueRef(), result.Out()) &&
            !QVStringIsEmpty(result))
            text = std::move(result);
    }
    if (text == nullptr && !QVStringCreateWithCString("unknown reason", text.Out())) return false;
    r_caption = caption.Take();
    r_text = text.Take();
    return true;
}

uint32_t QVModeRefuseSaveIntoStandalone(QVStack* stack) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (stack == nullptr || dispatcher == nullptr || dispatcher->GetStacks() != stack ||
        !dispatcher->IsProjectStack(stack))
        return kQVIOStatusOk;
    QVAutoStringRef message;
    if (gQVResultVariable != nullptr &&
        QVStringCreateWithCString("can't save into standalone", message.Out()))
        gQVResultVariable->SetValue(message);
    return kQVIOStatusError;
}

void QVModeResetCursors(void) {
    if (gQVDisplay != nullptr) gQVDisplay->ResetCursors();
}

void* QVDialogGetParentWindow(void) {
    QVStack* stack = StackOf(gQVDefaultStack);
    if (stack == nullptr || !stack->HasWindow()) stack = StackOf(gQVTopStack);
    return stack != nullptr && stack->HasWindow() ? stack->GetWindowRecord() : nullptr;
}

void QVModeStackBodyLoading(QVStack*) {}
void QVModeStackRectChanging(QVStack*) {}
void QVModeWindowTakenOver(QVStack*, QVStack*) {}
void QVModeTooltipShown(QVStack*) {}
void QVModeTooltipClosing(QVStack*) {}

}  // extern "C"
