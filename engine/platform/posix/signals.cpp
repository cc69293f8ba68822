// SIGUSR1 and SIGUSR2 counted for the main loop's "signal" messages.
#include <signal.h>

#include "engine/platform/display.h"

namespace {

void Count(int number) {
    gQVPendingSignals[number == SIGUSR1 ? 0 : 1].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void QVSignalsInstall(void) {
    struct sigaction action = {};
    action.sa_handler = Count;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
}

}  // extern "C"
