// The engine's stacks are threads of the asked-for size; the first thread only waits.
#include "engine/platform/neutral/program_entry.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "engine/platform/notify.h"

namespace {

struct Start {
    QVStackBody body;
    void* context;
};

// The counted signals are blocked on every thread but the engine's, so that they end its wait.
void SetCountedSignals(int how) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    pthread_sigmask(how, &signals, nullptr);
}

void* Run(void* argument) {
    auto start = static_cast<Start*>(argument);
    SetCountedSignals(SIG_UNBLOCK);
    QVNotifyAdoptCurrentThread();
    start->body(start->context);
    return nullptr;
}

}  // namespace

extern "C" {

bool QVPlatformRunOnStack(uint32_t reserve, QVStackBody body, void* context) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    Start start{body, context};
    pthread_t thread;
    SetCountedSignals(SIG_BLOCK);
    bool made = pthread_attr_setstacksize(&attributes, reserve) == 0 &&
                pthread_create(&thread, &attributes, Run, &start) == 0;
    pthread_attr_destroy(&attributes);
    if (made) pthread_join(thread, nullptr);
    QVNotifyAdoptCurrentThread();
    return made;
}

void QVAttachParentConsole(void) {}

void QVPlatformShowStartupError(const char* caption, const char* text) {
    std::fprintf(stderr, "ERROR: %s: %s\n", caption, text);
}

}  // extern "C"
