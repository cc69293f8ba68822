// The object model's window input client: stacks by native window, the dispatcher's input, the
// message lock and the settings the window procedure follows.
#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/platform_clients.h"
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

QVObject* QVObjectsWindowInputClient::FindStack(void* native_window) {
    return ::FindStack(native_window);
}

bool QVObjectsWindowInputClient::KeyDown(QVWindow* window, QVStringRef text, uint32_t code) {
    return ::KeyDown(window, text, code);
}

bool QVObjectsWindowInputClient::KeyUp(QVWindow* window, QVStringRef text, uint32_t code) {
    return ::KeyUp(window, text, code);
}

void QVObjectsWindowInputClient::MouseMove(QVWindow* window, int16_t x, int16_t y) {
    Forward(&QVDispatcher::MouseMove, window, x, y);
}

void QVObjectsWindowInputClient::MouseDown(QVWindow* window, uint16_t button) {
    Forward(&QVDispatcher::MouseDown, window, button);
}

void QVObjectsWindowInputClient::MouseUp(QVWindow* window, uint16_t button) {
    Forward(&QVDispatcher::MouseUp, window, button);
}

void QVObjectsWindowInputClient::DoubleDown(QVWindow* window, uint16_t button) {
    Forward(&QVDispatcher::DoubleDown, window, button);
}

void QVObjectsWindowInputClient::DoubleUp(QVWindow* window, uint16_t button) {
    Forward(&QVDispatcher::DoubleUp, window, button);
}

void QVObjectsWindowInputClient::FocusIn(QVWindow* window) {
    Forward(&QVDispatcher::FocusIn, window);
}

void QVObjectsWindowInputClient::FocusOut(QVWindow* window) {
    Forward(&QVDispatcher::FocusOut, window);
}

void QVObjectsWindowInputClient::CloseRequest(QVWindow* window) {
    Forward(&QVDispatcher::CloseRequest, window);
}

void QVObjectsWindowInputClient::Configure(QVWindow* window) {
    Forward(&QVDispatcher::Configure, window);
}

void QVObjectsWindowInputClient::StartDrag(QVWindow* window, uint16_t button) {
    Forward(&QVDispatcher::DoDragDrop, window, button);
}

void QVObjectsWindowInputClient::DragEnter(QVWindow* window) {
    Forward(&QVDispatcher::DragEnter, window);
}

uint32_t QVObjectsWindowInputClient::DragMove(QVWindow* window, int16_t x, int16_t y) {
    return ::DragMove(window, x, y);
}

void QVObjectsWindowInputClient::DragLeave(QVWindow* window) {
    Forward(&QVDispatcher::DragLeave, window);
}

uint32_t QVObjectsWindowInputClient::DragDrop(QVWindow* window) {
    return ::DragDrop(window);
}

bool QVObjectsWindowInputClient::LockMessages(bool locked) {
    return ::LockMessages(locked);
}

void QVObjectsWindowInputClient::ReadSettings(QVWindowInputSettings& r_settings) {
    ::ReadSettings(r_settings);
}

bool QVObjectsWindowInputClient::MouseGrabbed() {
    return ::MouseGrabbed();
}

QVObject* QVObjectsWindowInputClient::DebuggedStack() {
    return ::DebuggedStack();
}

void QVObjectsWindowInputClient::RecomputeFonts() {
    ::RecomputeFonts();
}

void QVObjectsWindowInputClient::ThemeChanged() {
    ::ThemeChanged();
}

namespace {

constinit QVObjectsWindowInputClient sWindowInput;

}  // namespace

extern "C" void QVObjectsRegisterWindowInputCalls(void) {
    gQVPlatformClients.window_input = &sWindowInput;
}

extern "C" bool QVWaitFor(double seconds, bool flag) {
    return gQVDisplay != nullptr && gQVDisplay->Wait(seconds, !flag, false);
}

extern "C" void QVWakeWait(void) {
    if (gQVDisplay != nullptr) gQVDisplay->PingWait();
}
