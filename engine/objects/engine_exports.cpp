// The engine's exports for externals and builder-language code.
#include "engine/objects/engine_exports.h"

#include <new>

#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/error.h"
#include "foundation/string.h"

namespace {

// Calls back once: when the queue runs it, or unrun when the queue drops it.
class EngineNotification final : public QVNotification {
public:
    explicit EngineNotification(void (*callback)(bool)) : callback_(callback) {}
    void Run() override {
        // The pointer is cleared before the call, so the destructor finds null and does not call
        // back a second time with false.
        auto callback = callback_;
        callback_ = nullptr;
        callback(true);
    }
    ~EngineNotification() override {
        // Still set means that Run never happened; the poster learns this through false and can
        // release what it holds.
        if (callback_ != nullptr) callback_(false);
    }

private:
    void (*callback_)(bool);
};

class EngineLoop final : public QVEngineServiceHost {
public:
    QVRunloopAction* AddRunloopAction(QVRunloopCallback callback, void* context) override {
        return gQVDisplay != nullptr ? gQVDisplay->AddRunloopAction(callback, context) : nullptr;
    }
    void RemoveRunloopAction(QVRunloopAction* action) override {
        if (gQVDisplay != nullptr) gQVDisplay->RemoveRunloopAction(action);
    }
    void Wait(double seconds) override {
        // Without a display there is nothing to wait on, so this returns at once.
        if (gQVDisplay != nullptr) (void)gQVDisplay->Wait(seconds, true, true);
    }
    bool PostNotify(void (*callback)(bool ran)) override {
        auto* notification = new (std::nothrow) EngineNotification(callback);
        return notification != nullptr && QVEventQueuePostNotify(notification);
    }
    bool IsMainStack(QVObject* object) override {
        QVDispatcher* dispatcher = QVDispatcherGet();
        return dispatcher != nullptr && dispatcher->IsMainStack(object);
    }
    uint32_t QueryModifiers() override {
        return gQVDisplay != nullptr ? gQVDisplay->QueryModifiers() : 0;
    }
    void LockScreen() override { QVRedrawLockScreen(); }
    void UnlockScreen() override { (void)QVRedrawUnlockScreen(); }
    bool VisitChildren(QVObject* object, uint32_t part_id, bool (*visit)(void*, QVObject*),
                       void* context) override {
        // Wraps the plain function and its context as a visitor. It lives only for this call, so
        // the walk must not keep a reference to it.
        Children children(visit, context);
        return object->VisitChildren(kQVVisitStackWalk, part_id, children);
    }

private:
    class Children final : public QVObjectVisitor {
    public:
        Children(bool (*visit)(void*, QVObject*), void* context)
            : visit_(visit), context_(context) {}
        bool OnObject(QVObject* object) override { return visit_(context_, object); }

    private:
        bool (*visit_)(void*, QVObject*);
        void* context_;
    };
};

// Initialized at compile time, so it can be registered at any point of startup.
constinit EngineLoop sEngineLoop;

}  // namespace

extern "C" {

QVExternalV0TempBlockList* gQVExternalV0TempBlocks = nullptr;

void QVObjectsRegisterEngineLoop(void) {
    gQVMachineHosts.engine_services = &sEngineLoop;
}

QVObject* QVEngineGetCurrentObject(void) {
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    // The error does not leave the function by itself: null is still returned, and callers must
    // check for it.
    if (stack == nullptr) QVErrorThrowGeneric(QVSTR("no default stack"));
    return stack;
}

}  // extern "C"

// Returns 0 when the callback ran or was queued, 1 when queueing failed and 2 when the flags name
// no way to deliver it. Running at once wins over the queue flags. The callback's true signature
// is known only from kDispatchTakesFlag, so a wrong flag calls it with the wrong arguments.
uint32_t QVExternalCallbacks::DispatchCallback(void (*callback)(), void* context, uint32_t flags) {
    bool takes_flag = (flags & kDispatchTakesFlag) != 0;
    if ((flags & (kDispatchNow | kDispatchNowToo)) != 0) {
        if (takes_flag)
            reinterpret_cast<QVNotifyFlagCallback>(callback)(context, false);
        else
            reinterpret_cast<QVNotifyCallback>(callback)(context);
        return 0;
    }
    if ((flags & (kDispatchNonBlocking | kDispatchOrdinaryQueue)) == 0) return 2;
    // The two tests pass on the absence of each flag: kDispatchOrdinaryQueue alone gives true,
    // false and kDispatchNonBlocking alone gives false, true.
    bool posted = QVNotifyPush(reinterpret_cast<QVNotifyCallback>(callback), context,
                               (flags & kDispatchNonBlocking) == 0,
                               (flags & kDispatchOrdinaryQueue) == 0, takes_flag);
    return posted ? 0 : 1;
}

bool QVExternalV0TempBlockList::Append(QVExternalV0TempBlockList* list, char* block) {
    // The resize works on local copies, so on failure the list is unchanged and the block remains
    // the caller's.
    void* blocks = list->blocks;
    uint32_t count = list->count;
    if (!QVMemoryResizeArray(count + 1, sizeof(char*), blocks, count)) return false;
    list->blocks = static_cast<char**>(blocks);
    list->count = count;
    // The resize has already raised the count: a list of 2 now has 3, and the block goes in at
    // index 2.
    list->blocks[count - 1] = block;
    return true;
}

void QVExternalV0TempBlockList::Destroy(QVExternalV0TempBlockList* list) {
    // The list owns its blocks, so they go first, then the array that holds them, then the list
    // itself. The pointer must not be null and is dead afterwards.
    for (uint32_t i = 0; i < list->count; ++i)
        QVMemoryDeleteArray(list->blocks[i]);
    if (list->blocks != nullptr) QVMemoryDeleteArray(list->blocks);
    delete list;
}
