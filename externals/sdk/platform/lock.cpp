// The system's mutexes, the one operating-system service the layer uses itself.
#include "externals/sdk/platform/lock.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>

struct XJLock {
    HANDLE mutex;
};

XJLock* XJLockCreate() {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    if (mutex == nullptr) return nullptr;
    // The nothrow form gives null instead of throwing, so the handle can still be closed below and
    // does not leak.
    XJLock* lock = new (std::nothrow) XJLock{mutex};
    if (lock == nullptr) CloseHandle(mutex);
    return lock;
}

void XJLockDestroy(XJLock* lock) {
    CloseHandle(lock->mutex);
    delete lock;
}

// A thread must not acquire a lock it already holds: Windows lets the owner in again, but a
// default pthread mutex gives no such promise.
void XJLockAcquire(XJLock* lock) {
    WaitForSingleObject(lock->mutex, INFINITE);
}
void XJLockRelease(XJLock* lock) {
    ReleaseMutex(lock->mutex);
}

#else
#include <pthread.h>

struct XJLock {
    pthread_mutex_t mutex;
};

XJLock* XJLockCreate() {
    XJLock* lock = new (std::nothrow) XJLock;
    if (lock == nullptr) return nullptr;
    if (pthread_mutex_init(&lock->mutex, nullptr) != 0) {
        // The mutex was not initialised, so only the memory is freed, without
        // pthread_mutex_destroy.
        delete lock;
        return nullptr;
    }
    return lock;
}

void XJLockDestroy(XJLock* lock) {
    pthread_mutex_destroy(&lock->mutex);
    delete lock;
}

void XJLockAcquire(XJLock* lock) {
    pthread_mutex_lock(&lock->mutex);
}
void XJLockRelease(XJLock* lock) {
    pthread_mutex_unlock(&lock->mutex);
}
#endif
