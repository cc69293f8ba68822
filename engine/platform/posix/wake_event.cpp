// The wake-up object as an eventfd, so a wait can poll it with other descriptors.
#include "engine/platform/wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <new>

// Wraps an eventfd counter: a signal adds one, which makes the descriptor readable, and a wait
// polls for that and then drains the counter to zero. Signals sent before a wait are therefore
// kept, but several of them merge into a single wake-up.
struct QVWakeEvent {
    int descriptor;
};

namespace {

// One read empties the whole counter. Because the descriptor is non-blocking, draining an
// unsignalled event returns at once, and only an interrupted read is repeated.
void Drain(QVWakeEvent* event) {
    eventfd_t value;
    while (eventfd_read(event->descriptor, &value) != 0 && errno == EINTR) {
    }
}

}  // namespace

extern "C" {

QVWakeEvent* QVWakeEventCreate(void) {
    int descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor < 0) return nullptr;
    auto* event = new (std::nothrow) QVWakeEvent{descriptor};
    if (event == nullptr) close(descriptor);
    return event;
}

void QVWakeEventDestroy(QVWakeEvent* event) {
    if (event == nullptr) return;
    close(event->descriptor);
    delete event;
}

void QVWakeEventSignal(QVWakeEvent* event) {
    if (event != nullptr) eventfd_write(event->descriptor, 1);
}

void QVWakeEventReset(QVWakeEvent* event) {
    if (event != nullptr) Drain(event);
}

bool QVWakeEventWait(QVWakeEvent* event, double seconds) {
    // Rounding up keeps a short wait from becoming a mere check: 0.0004 seconds gives 1 ms, not 0.
    int timeout = seconds <= 0 ? 0 : int(std::fmin(std::ceil(seconds * 1000), 2147483647.0));
    // poll ignores a negative descriptor, so a null event just sleeps out the timeout.
    pollfd entry = {event != nullptr ? event->descriptor : -1, POLLIN, 0};
    int ready = poll(&entry, 1, timeout);
    if (ready <= 0 || (entry.revents & POLLIN) == 0) return false;
    Drain(event);
    return true;
}

void* QVWakeEventGetHandle(QVWakeEvent* event) {
    return event != nullptr ? reinterpret_cast<void*>(intptr_t(event->descriptor)) : nullptr;
}

}  // extern "C"
