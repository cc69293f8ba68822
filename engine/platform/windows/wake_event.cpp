// The wake-up object as an auto-reset event.
#include "engine/platform/wake_event.h"

#include <windows.h>

#include <cmath>
#include <new>

// Wraps a Win32 event that starts unsignalled: a signal is held until one wait takes it, and
// signals sent before that wait merge into one.
struct QVWakeEvent {
    HANDLE handle;
};

extern "C" {

QVWakeEvent* QVWakeEventCreate(void) {
    HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (handle == nullptr) return nullptr;
    auto* event = new (std::nothrow) QVWakeEvent{handle};
    if (event == nullptr) CloseHandle(handle);
    return event;
}

void QVWakeEventDestroy(QVWakeEvent* event) {
    if (event == nullptr) return;
    CloseHandle(event->handle);
    delete event;
}

void QVWakeEventSignal(QVWakeEvent* event) {
    if (event != nullptr) SetEvent(event->handle);
}

void QVWakeEventReset(QVWakeEvent* event) {
    if (event != nullptr) ResetEvent(event->handle);
}

bool QVWakeEventWait(QVWakeEvent* event, double seconds) {
    // Rounded up, so 0.0004 s waits 1 ms instead of merely polling. The cap 4294967294 is one
    // below INFINITE, so a huge timeout still ends.
    DWORD timeout = seconds <= 0 ? 0 : DWORD(std::fmin(std::ceil(seconds * 1000), 4294967294.0));
    if (event == nullptr) {
        Sleep(timeout);
        return false;
    }
    return WaitForSingleObject(event->handle, timeout) == WAIT_OBJECT_0;
}

void* QVWakeEventGetHandle(QVWakeEvent* event) {
    return event != nullptr ? event->handle : nullptr;
}

}  // extern "C"
