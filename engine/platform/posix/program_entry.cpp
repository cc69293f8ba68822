// The engine's stacks are fibers of the first thread: ucontext contexts on stacks of their own,
// mapped without committing them, with a guard page at the low end.
#include "engine/platform/neutral/program_entry.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "engine/platform/notify.h"

#include "foundation/sanitizer.h"
#if defined(ZQ_ADDRESS_SANITIZER)
#define ZQ_FIBERS_ANNOUNCED 1
#endif

#if defined(ZQ_FIBERS_ANNOUNCED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

struct Fiber {
    QVStackBody body;
    void* context;
    ucontext_t own;
    ucontext_t caller;
    // The caller's stack, for the sanitizer's switch back.
    const void* caller_bottom;
    size_t caller_size;
    // The sanitizer's own stack of the caller while the fiber runs.
    void* fake_stack;
};

// The sanitizer keeps its own stacks beside each fiber's: every switch is announced to it.
void StartSwitch(void** fake_stack, const void* bottom, size_t size) {
#if defined(ZQ_FIBERS_ANNOUNCED)
    __sanitizer_start_switch_fiber(fake_stack, bottom, size);
#else
    (void)fake_stack, (void)bottom, (void)size;
#endif
}

void FinishSwitch(void* fake_stack, const void** bottom, size_t* size) {
#if defined(ZQ_FIBERS_ANNOUNCED)
    __sanitizer_finish_switch_fiber(fake_stack, bottom, size);
#else
    (void)fake_stack, (void)bottom, (void)size;
#endif
}

// makecontext passes int arguments only: the fiber's address comes in two halves.
void Run(unsigned high, unsigned low) {
    auto fiber = reinterpret_cast<Fiber*>((uintptr_t(high) << 32) | uintptr_t(low));
    FinishSwitch(nullptr, &fiber->caller_bottom, &fiber->caller_size);
    fiber->body(fiber->context);
    // The fiber ends here and is unmapped by its caller, never by itself.
    StartSwitch(nullptr, fiber->caller_bottom, fiber->caller_size);
    setcontext(&fiber->caller);
}

}  // namespace

extern "C" {

bool QVPlatformRunOnStack(uint32_t reserve, QVStackBody body, void* context) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t size = (size_t(reserve) + page - 1) / page * page;
    if (size == 0) size = page;
    // Address space only: the pages are committed as the stack grows into them.
    void* mapped = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return false;
    auto low = static_cast<char*>(mapped);
    Fiber fiber{body, context, {}, {}, nullptr, 0, nullptr};
    if (mprotect(low, page, PROT_NONE) != 0 || getcontext(&fiber.own) != 0) {
        munmap(mapped, size + page);
        return false;
    }
    fiber.own.uc_stack.ss_sp = low + page;
    fiber.own.uc_stack.ss_size = size;
    fiber.own.uc_link = nullptr;
    auto address = reinterpret_cast<uintptr_t>(&fiber);
    makecontext(&fiber.own, reinterpret_cast<void (*)()>(Run), 2, unsigned(address >> 32),
                unsigned(address & 0xFFFFFFFFu));
    QVNotifyAdoptCurrentThread();
    // getcontext returns a second time when the fiber has ended. (A swap of contexts would do
    // the same, but the sanitizer warns of it however well it is told of the switch.)
    volatile bool started = false;
    getcontext(&fiber.caller);
    if (!started) {
        started = true;
        StartSwitch(&fiber.fake_stack, low + page, size);
        setcontext(&fiber.own);
    }
    FinishSwitch(fiber.fake_stack, nullptr, nullptr);
    munmap(mapped, size + page);
    return true;
}

void QVAttachParentConsole(void) {}

void* gQVInstance = nullptr;

void QVPlatformProcessStart(void* instance) {
    gQVInstance = instance;
}

void QVPlatformServicesStart(void) {}

void QVPlatformServicesFinish(void) {}

void QVPlatformShowStartupError(const char* caption, const char* text) {
    std::fprintf(stderr, "ERROR: %s: %s\n", caption, text);
}

}  // extern "C"
