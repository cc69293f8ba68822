// The engine's exports for externals and builder-language code.
#include "engine/objects/engine_exports.h"

#include <new>

#include "engine/objects/globals.h"
#include "engine/platform/notify.h"
#include "engine/platform/system.h"
#include "foundation/error.h"
#include "foundation/string.h"

namespace {

void Nothing(void*) {}

QVStringRef sLog = nullptr;
bool sLogPosted = false;

// Hands the collected log on once it runs.
class LogNotification : public QVNotification {
public:
    void Run() override {
        QVStringRef text = sLog;
        sLog = nullptr;
        sLogPosted = false;
        if (text == nullptr) return;
        if (gQVEngineLogHandler != nullptr)
            gQVEngineLogHandler(text);
        else if (gQVSystem != nullptr)
            gQVSystem->Debug(text);
        QVValueRelease(text);
    }
    ~LogNotification() override {
        // Dropped without running: what it would have handed on goes with it.
        if (sLogPosted) {
            sLogPosted = false;
            if (sLog != nullptr) QVValueRelease(sLog);
            sLog = nullptr;
        }
    }
};

}  // namespace

extern "C" {

void (*gQVEngineLogHandler)(QVStringRef text) = nullptr;
QVExternalV0TempBlockList* gQVExternalV0TempBlocks = nullptr;

bool QVEngineAddRunloopAction(QVRunloopCallback callback, void* context,
                              QVRunloopAction*& r_action) {
    if (gQVDisplay == nullptr || callback == nullptr) return false;
    QVRunloopAction* action = gQVDisplay->AddRunloopAction(callback, context);
    if (action == nullptr) return QVErrorThrowOutOfMemory();
    r_action = action;
    return true;
}

bool QVEngineRemoveRunloopAction(QVRunloopAction* action) {
    if (gQVDisplay == nullptr || action == nullptr) return false;
    gQVDisplay->RemoveRunloopAction(action);
    return true;
}

bool QVEngineRunloopBreakWait(void) {
    return QVNotifyPush(Nothing, nullptr, false, true, false);
}

bool QVEngineExecPost(QVEventCallback callback, void* context) {
    if (callback == nullptr || !QVEventQueuePostCallback(callback, context)) return false;
    // The callback is queued: a wait that does not end now takes it at its next turn.
    (void)QVEngineRunloopBreakWait();
    return true;
}

bool QVEngineExecLog(QVValueRef value) {
    QVStringRef description = nullptr;
    if (!QVStringFormat(description, "%@", value)) return false;
    bool ok;
    if (sLog == nullptr) {
        sLog = description;
        ok = true;
    } else {
        ok = QVStringAppendFormat(sLog, "\n%@", description);
        QVValueRelease(description);
    }
    if (!ok || sLogPosted) return ok;
    auto* notification = new (std::nothrow) LogNotification;
    if (notification == nullptr) return QVErrorThrowOutOfMemory();
    sLogPosted = true;
    if (!QVEventQueuePostNotify(notification)) {
        sLogPosted = false;
        return false;
    }
    return true;
}

QVObject* QVEngineGetCurrentObject(void) {
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    if (stack == nullptr) QVErrorThrowGeneric(QVSTR("no default stack"));
    return stack;
}

}  // extern "C"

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
    bool posted = QVNotifyPush(reinterpret_cast<QVNotifyCallback>(callback), context,
                               (flags & kDispatchNonBlocking) == 0,
                               (flags & kDispatchOrdinaryQueue) == 0, takes_flag);
    return posted ? 0 : 1;
}

bool QVExternalV0TempBlockList::Append(QVExternalV0TempBlockList* list, char* block) {
    void* blocks = list->blocks;
    uint32_t count = list->count;
    if (!QVMemoryResizeArray(count + 1, sizeof(char*), blocks, count)) return false;
    list->blocks = static_cast<char**>(blocks);
    list->count = count;
    list->blocks[count - 1] = block;
    return true;
}

void QVExternalV0TempBlockList::Destroy(QVExternalV0TempBlockList* list) {
    for (uint32_t i = 0; i < list->count; ++i)
        QVMemoryDeleteArray(list->blocks[i]);
    if (list->blocks != nullptr) QVMemoryDeleteArray(list->blocks);
    delete list;
}
