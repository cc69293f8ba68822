// The object model's entries in the window display's calls up: stacks by native window, the
// message lock and the settings the window procedure follows.
#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/register_calls.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/theme.h"
#include "engine/platform/window_input.h"
#include "engine/script/debugger.h"

namespace {

QVObject* FindStack(void* native_window) {
    auto* dispatcher = static_cast<QVDispatcher*>(gQVDispatcher);
    return dispatcher != nullptr ? dispatcher->FindStackByNativeWindow(native_window) : nullptr;
}

QVDispatcher* Dispatcher() {
    return static_cast<QVDispatcher*>(gQVDispatcher);
}

// Each input operation goes to the dispatcher, dropped without one.
template <typename... Arguments>
void Forward(void (QVDispatcher::*operation)(QVWindow*, Arguments...), QVWindow* window,
             Arguments... arguments) {
    if (QVDispatcher* dispatcher = Dispatcher()) (dispatcher->*operation)(window, arguments...);
}

bool KeyDown(QVWindow* window, QVStringRef text, uint32_t code) {
    QVDispatcher* dispatcher = Dispatcher();
    return dispatcher != nullptr && dispatcher->KeyDown(window, text, code);
}

bool KeyUp(QVWindow* window, QVStringRef text, uint32_t code) {
    Forward(&QVDispatcher::KeyUp, window, text, code);
    return true;
}

uint32_t DragMove(QVWindow* window, int16_t x, int16_t y) {
    QVDispatcher* dispatcher = Dispatcher();
    return dispatcher != nullptr ? dispatcher->DragMove(window, x, y) : 0;
}

uint32_t DragDrop(QVWindow* window) {
    QVDispatcher* dispatcher = Dispatcher();
    return dispatcher != nullptr ? dispatcher->DragDrop(window) : 0;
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
    // The stacks add the default stack's "cantabort".
    r_settings.cant_abort = false;
}

// An object with an open menu holds the mouse.
bool MouseGrabbed() {
    QVDispatcher* dispatcher = Dispatcher();
    return dispatcher != nullptr && dispatcher->GetMenuOwner() != nullptr;
}

// The stack the debugger stopped in, while it is stopped; the debugger's own stack takes input.
QVObject* DebuggedStack() {
    QVObject* stopped = gQVTraceWindow != nullptr ? gQVTraceWindow->Get() : nullptr;
    QVObject* debugger = gQVTraceStack != nullptr ? gQVTraceStack->Get() : nullptr;
    return stopped != debugger ? stopped : nullptr;
}

void RecomputeFonts() {
    if (QVDispatcher* dispatcher = Dispatcher()) dispatcher->RecomputeFonts(nullptr, true);
}

// Loaded visual styles load again; every stack is drawn anew even when they no longer load, so
// no stack keeps the look of styles that are gone.
void ThemeChanged() {
    if (!QVThemeIsActive()) return;
    (void)QVThemeReload();  // unloaded styles draw plainly
    QVRedrawAllStacks();
}

}  // namespace

extern "C" void QVObjectsRegisterWindowInputCalls(void) {
    QVWindowInputCalls& calls = gQVWindowInputCalls;
    calls.find_stack = FindStack;
    calls.key_down = KeyDown;
    calls.key_up = KeyUp;
    calls.mouse_move = [](QVWindow* w, int16_t x, int16_t y) {
        Forward(&QVDispatcher::MouseMove, w, x, y);
    };
    calls.mouse_down = [](QVWindow* w, uint16_t b) { Forward(&QVDispatcher::MouseDown, w, b); };
    calls.mouse_up = [](QVWindow* w, uint16_t b) { Forward(&QVDispatcher::MouseUp, w, b); };
    calls.double_down = [](QVWindow* w, uint16_t b) { Forward(&QVDispatcher::DoubleDown, w, b); };
    calls.double_up = [](QVWindow* w, uint16_t b) { Forward(&QVDispatcher::DoubleUp, w, b); };
    calls.focus_in = [](QVWindow* w) { Forward(&QVDispatcher::FocusIn, w); };
    calls.focus_out = [](QVWindow* w) { Forward(&QVDispatcher::FocusOut, w); };
    calls.close_request = [](QVWindow* w) { Forward(&QVDispatcher::CloseRequest, w); };
    calls.configure = [](QVWindow* w) { Forward(&QVDispatcher::Configure, w); };
    calls.start_drag = [](QVWindow* w, uint16_t b) { Forward(&QVDispatcher::DoDragDrop, w, b); };
    calls.drag_enter = [](QVWindow* w) { Forward(&QVDispatcher::DragEnter, w); };
    calls.drag_move = DragMove;
    calls.drag_leave = [](QVWindow* w) { Forward(&QVDispatcher::DragLeave, w); };
    calls.drag_drop = DragDrop;
    calls.lock_messages = LockMessages;
    calls.read_settings = ReadSettings;
    calls.mouse_grabbed = MouseGrabbed;
    calls.debugged_stack = DebuggedStack;
    calls.recompute_fonts = RecomputeFonts;
    calls.theme_changed = ThemeChanged;
}

extern "C" bool QVWaitFor(double seconds, bool flag) {
    return gQVDisplay != nullptr && gQVDisplay->Wait(seconds, !flag, false);
}

extern "C" void QVWakeWait(void) {
    if (gQVDisplay != nullptr) gQVDisplay->PingWait();
}
