// The notification queue's requests, waiters and wake-up object.
#include "engine/platform/notify.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "engine/platform/wake_event.h"

namespace {

// One blocking poster's wait, reused through the pool. Auto-reset: a wait takes the signal.
struct QVNotifyWaiter {
    QVNotifyWaiter* next = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;

    void Signal() {
        std::lock_guard<std::mutex> guard(lock);
        signalled = true;
        changed.notify_one();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return signalled; });
        signalled = false;
    }
};

struct QVNotifyRequest {
    QVNotifyRequest* next = nullptr;
    bool takes_flag = false;
    QVNotifyCallback callback = nullptr;
    void* user_data = nullptr;
    // A blocking request belongs to its poster, which waits on this.
    QVNotifyWaiter* waiter = nullptr;
    bool cancelled = false;
};

struct Queue {
    QVNotifyRequest* head = nullptr;
    QVNotifyRequest* tail = nullptr;

    void Append(QVNotifyRequest* request) {
        if (tail != nullptr)
            tail->next = request;
        else
            head = request;
        tail = request;
    }
    QVNotifyRequest* Pop() {
        QVNotifyRequest* request = head;
        if (request == nullptr) return nullptr;
        head = request->next;
        if (head == nullptr) tail = nullptr;
        request->next = nullptr;
        return request;
    }
};

// Never destroyed, so posters racing the finalisation still find a valid lock.
std::mutex& Lock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

bool sInitialized = false;
bool sFinalized = false;
QVWakeEvent* sWakeEvent = nullptr;
std::thread::id sMainThread;
Queue sOrdinary;
Queue sSafePoint;
QVNotifyWaiter* sPool = nullptr;

void Call(const QVNotifyRequest& request, bool cancelled) {
    if (request.takes_flag)
        // Through the generic function type, which the callback was passed as.
        reinterpret_cast<QVNotifyFlagCallback>(reinterpret_cast<void (*)()>(request.callback))(
            request.user_data, cancelled);
    else
        request.callback(request.user_data);
}

// Under the lock.
QVNotifyWaiter* QVNotifyTakeWaitEvent() {
    if (QVNotifyWaiter* waiter = sPool) {
        sPool = waiter->next;
        waiter->next = nullptr;
        return waiter;
    }
    return new (std::nothrow) QVNotifyWaiter;
}

bool QVNotifyRunQueue(Queue& queue) {
    bool ran = false;
    for (;;) {
        QVNotifyRequest* request;
        {
            std::lock_guard<std::mutex> guard(Lock());
            // A signal given after this pop is the one that wakes the next wait.
            QVWakeEventReset(sWakeEvent);
            request = queue.Pop();
        }
        if (request == nullptr) return ran;
        Call(*request, false);
        ran = true;
        if (request->waiter != nullptr)
            request->waiter->Signal();
        else
            delete request;
    }
}

// Under the lock, at finalisation.
void QVNotifyCancelQueue(Queue& queue) {
    while (QVNotifyRequest* request = queue.Pop()) {
        if (request->takes_flag) Call(*request, true);
        if (request->waiter != nullptr) {
            // The poster owns its waiter and pools or frees it once its wait returns.
            request->cancelled = true;
            request->waiter->Signal();
        } else {
            delete request;
        }
    }
}

}  // namespace

extern "C" {

bool QVNotifyInitialize(void) {
    std::lock_guard<std::mutex> guard(Lock());
    if (sInitialized) return true;
    QVWakeEvent* wake = QVWakeEventCreate();
    if (wake == nullptr) return false;
    sWakeEvent = wake;
    sMainThread = std::this_thread::get_id();
    sInitialized = true;
    sFinalized = false;
    return true;
}

void QVNotifyAdoptCurrentThread(void) {
    std::lock_guard<std::mutex> guard(Lock());
    sMainThread = std::this_thread::get_id();
}

void QVNotifyFinalize(void) {
    std::lock_guard<std::mutex> guard(Lock());
    if (!sInitialized) return;
    sFinalized = true;
    sInitialized = false;
    QVNotifyCancelQueue(sOrdinary);
    QVNotifyCancelQueue(sSafePoint);
    while (QVNotifyWaiter* waiter = sPool) {
        sPool = waiter->next;
        delete waiter;
    }
    QVWakeEventDestroy(sWakeEvent);
    sWakeEvent = nullptr;
}

bool QVNotifyPush(QVNotifyCallback callback, void* user_data, bool blocking, bool safe_point,
                  bool takes_flag) {
    if (callback == nullptr) return false;
    if (blocking && std::this_thread::get_id() == sMainThread) {
        // The main thread cannot wait for itself at a safe point.
        if (safe_point) return false;
        QVNotifyRequest now;
        now.takes_flag = takes_flag;
        now.callback = callback;
        now.user_data = user_data;
        Call(now, false);
        return true;
    }
    auto* request = new (std::nothrow) QVNotifyRequest;
    if (request == nullptr) return false;
    request->takes_flag = takes_flag;
    request->callback = callback;
    request->user_data = user_data;
    {
        std::lock_guard<std::mutex> guard(Lock());
        // Checked under the lock: a request queued after the cancel would never be released.
        if (!sInitialized || sFinalized) {
            delete request;
            return false;
        }
        if (blocking && (request->waiter = QVNotifyTakeWaitEvent()) == nullptr) {
            delete request;
            return false;
        }
        (safe_point ? sSafePoint : sOrdinary).Append(request);
        QVWakeEventSignal(sWakeEvent);
    }
    if (!blocking) return true;
    QVNotifyWaiter* waiter = request->waiter;
    waiter->Wait();
    bool ran = !request->cancelled;
    delete request;
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (sInitialized) {
            waiter->next = sPool;
            sPool = waiter;
            waiter = nullptr;
        }
    }
    delete waiter;
    return ran;
}

bool QVNotifyDispatch(bool safe_point) {
    bool ran = QVNotifyRunQueue(sOrdinary);
    if (!safe_point) return ran;
    if (QVNotifyRunQueue(sSafePoint)) ran = true;
    // The safe-point pass resets the shared wake-up object, which may take the signal of an
    // ordinary request posted after the ordinary pass: signal it again, or the next wait sleeps
    // its whole time with that request queued and its poster blocked.
    std::lock_guard<std::mutex> guard(Lock());
    if (sOrdinary.head != nullptr) QVWakeEventSignal(sWakeEvent);
    return ran;
}

void QVNotifyWake(void) {
    std::lock_guard<std::mutex> guard(Lock());
    QVWakeEventSignal(sWakeEvent);
}

bool QVNotifyHasPending(void) {
    std::lock_guard<std::mutex> guard(Lock());
    return sOrdinary.head != nullptr || sSafePoint.head != nullptr;
}

bool QVNotifyWaitForWake(double seconds) {
    QVWakeEvent* wake;
    {
        std::lock_guard<std::mutex> guard(Lock());
        wake = sWakeEvent;
    }
    return QVWakeEventWait(wake, seconds);
}

void* QVNotifyGetWakeHandle(void) {
    std::lock_guard<std::mutex> guard(Lock());
    return QVWakeEventGetHandle(sWakeEvent);
}

}  // extern "C"
