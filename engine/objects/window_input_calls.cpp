// The object model's entries in the window display's calls up: stacks by native window, the
// message lock and the settings the window procedure follows.
#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/register_calls.h"
#include "engine/platform/window_input.h"

namespace {

QVObject* FindStack(void* native_window) {
    auto* dispatcher = static_cast<QVDispatcher*>(gQVDispatcher);
    return dispatcher != nullptr ? dispatcher->FindStackByNativeWindow(native_window) : nullptr;
}

bool LockMessages(bool locked) {
    bool was = gQVLockMessages;
    gQVLockMessages = locked;
    return was;
}

void ReadSettings(QVWindowInputSettings& r_settings) {
    r_settings.double_click_interval = gQVDoubleClickInterval;
    r_settings.double_click_delta = gQVDoubleClickDelta;
    r_settings.drag_delta = gQVDragDelta;
    r_settings.allow_inline_input = gQVAllowInlineInput;
    r_settings.activate_palettes = gQVActivatePalettes;
    r_settings.raise_windows = gQVRaiseWindows;
    r_settings.hide_backdrop = gQVHideBackdrop;
    r_settings.hide_palettes = gQVHidePalettes;
    r_settings.allow_interrupts = gQVAllowInterrupts;
    // STAND-IN(stacks): no default stack forbids aborting until its "cantabort" is read here.
    r_settings.cant_abort = false;
}

}  // namespace

extern "C" void QVObjectsRegisterWindowInputCalls(void) {
    gQVWindowInputCalls.find_stack = FindStack;
    gQVWindowInputCalls.lock_messages = LockMessages;
    gQVWindowInputCalls.read_settings = ReadSettings;
}

extern "C" bool QVWaitFor(double seconds, bool flag) {
    return gQVDisplay != nullptr && gQVDisplay->Wait(seconds, !flag, false);
}

extern "C" void QVWakeWait(void) {
    if (gQVDisplay != nullptr) gQVDisplay->PingWait();
}
