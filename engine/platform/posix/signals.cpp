// SIGUSR1 and SIGUSR2 counted for the main loop's "signal" messages.
#include <pthread.h>
#include <signal.h>

#include "engine/platform/display.h"

namespace {

pthread_t sMainThread;
bool sInstalled = false;

void Count(int number) {
    // The engine runs on the thread that installed the handler; a signal another thread takes
    // goes on to it, so that its wait ends.
    if (sInstalled && !pthread_equal(pthread_self(), sMainThread)) {
        pthread_kill(sMainThread, number);
        return;
    }
    gQVPendingSignals[number == SIGUSR1 ? 0 : 1].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void QVSignalsInstall(void) {
    sMainThread = pthread_self();
    sInstalled = true;
    struct sigaction action = {};
    action.sa_handler = Count;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
}

}  // extern "C"
