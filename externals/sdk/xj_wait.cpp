// Wait records that run the engine's event loop until broken, and the forwarding of callbacks
// to the system thread and the engine thread.
#include <atomic>
#include <cstdlib>
#include <new>

#include "externals/sdk/platform/lock.h"
#include "externals/sdk/xj.h"

// One wait record: broken is the condition waited for, running says whether a run is inside the
// loop, and lock guards the count and changes to both flags. A break is remembered, so one that
// comes before the run makes that run return at once. Only a reset lets the record wait again.
struct XJWait {
    uint32_t references;
    uint32_t options;
    // Read without the lock by a run that refuses a second one.
    std::atomic<bool> running;
    bool broken;
    XJLock* lock;
};

namespace {

QVExternalCallback AsCallback(XJFlaggedCallback callback) {
    // The dispatch slot takes one generic callback type; flag 2 says which it is.
    return reinterpret_cast<QVExternalCallback>(reinterpret_cast<void (*)()>(callback));
}

void InvokeBlock(void* context) {
    static_cast<XJBlock*>(context)->Invoke();
}

}  // namespace

extern "C" {

XJError XJWaitCreate(uint32_t options, XJWaitRef* r_wait) {
    XJWait* wait = new (std::nothrow) XJWait;
    if (wait == nullptr) return kXJErrorOutOfMemory;
    wait->references = 1;
    wait->options = options;
    wait->running = false;
    wait->broken = false;
    wait->lock = XJLockCreate();
    // r_wait is written only on success, so a failed create leaves the caller's variable as it
    // was.
    if (wait->lock == nullptr) {
        delete wait;
        return kXJErrorOutOfMemory;
    }
    *r_wait = wait;
    return kXJErrorNone;
}

XJError XJWaitRetain(XJWaitRef wait) {
    if (wait == nullptr) return kXJErrorNoWait;
    XJLockAcquire(wait->lock);
    ++wait->references;
    XJLockRelease(wait->lock);
    return kXJErrorNone;
}

XJError XJWaitRelease(XJWaitRef wait) {
    if (wait == nullptr) return kXJErrorNoWait;
    XJLockAcquire(wait->lock);
    // The outcome is kept in a local because the lock must be released before it is destroyed
    // together with the record.
    bool last = --wait->references == 0;
    XJLockRelease(wait->lock);
    if (last) {
        XJLockDestroy(wait->lock);
        delete wait;
    }
    return kXJErrorNone;
}

XJError XJWaitIsRunning(XJWaitRef wait, bool* r_running) {
    if (wait == nullptr) return kXJErrorNoWait;
    XJLockAcquire(wait->lock);
    *r_running = wait->running;
    XJLockRelease(wait->lock);
    return kXJErrorNone;
}

XJError XJWaitRun(XJWaitRef wait) {
    if (wait == nullptr) return kXJErrorNoWait;
    if (wait->running) return kXJErrorWaitState;
    XJLockAcquire(wait->lock);
    wait->running = true;
    XJError code = kXJErrorNone;
    // A return from the engine's wait is not taken as a break: the record's own flag is tested
    // again each time. An error from the engine also ends the loop and is handed back.
    while (!wait->broken) {
        // Never held across the engine's wait: a break from another thread takes the lock.
        XJLockRelease(wait->lock);
        code = s_interface->wait_run(nullptr, wait->options & kQVExternalWaitDispatchPending);
        XJLockAcquire(wait->lock);
        if (code != kXJErrorNone) break;
    }
    wait->running = false;
    XJLockRelease(wait->lock);
    return code;
}

XJError XJWaitBreak(XJWaitRef wait) {
    if (wait == nullptr) return kXJErrorNoWait;
    XJLockAcquire(wait->lock);
    // Only the first break wakes the engine. With no run inside the loop the flag alone is enough,
    // since the next run tests it before waiting.
    if (!wait->broken) {
        wait->broken = true;
        if (wait->running) (void)s_interface->wait_break(nullptr);
    }
    XJLockRelease(wait->lock);
    return kXJErrorNone;
}

XJError XJWaitReset(XJWaitRef wait) {
    if (wait == nullptr) return kXJErrorNoWait;
    if (wait->running) return kXJErrorWaitState;
    XJLockAcquire(wait->lock);
    wait->broken = false;
    XJLockRelease(wait->lock);
    return kXJErrorNone;
}

XJError XJRunOnSystemThread(XJCallback callback, void* context) {
    // Below version 4 nothing is dispatched: the callback runs right here, on the caller's thread.
    if (s_interface->version < 4) {
        callback(context);
        return kXJErrorNone;
    }
    return s_interface->dispatch_callback(callback, context, kQVExternalDispatchSystemThreadNow);
}

XJError XJRunOnMainThread(uint32_t options, XJCallback callback, void* context) {
    return s_interface->dispatch_callback(callback, context,
                                          options | kQVExternalDispatchOrdinaryQueue);
}

XJError XJPostOnMainThread(uint32_t, XJFlaggedCallback callback, void* context) {
    return s_interface->dispatch_callback(
        AsCallback(callback), context,
        kQVExternalDispatchPost | kQVExternalDispatchTakesFlags | kQVExternalDispatchMainThread);
}

}  // extern "C"

XJError XJRunBlockOnSystemThread(XJBlock& block) {
    if (s_interface->version < 4) {
        block.Invoke();
        return kXJErrorNone;
    }
    // The context is the block's address, not a copy, so the block must live until InvokeBlock has
    // used it.
    return s_interface->dispatch_callback(InvokeBlock, &block, kQVExternalDispatchSystemThreadNow);
}

XJError XJRunFunctionOnSystemThread(std::function<void()> work) {
    // The block is a local and dies on return, so this relies on the dispatch having run it by
    // then.
    XJFunctionBlock block(std::move(work));
    return XJRunBlockOnSystemThread(block);
}
