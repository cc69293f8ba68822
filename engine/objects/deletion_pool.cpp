// Deletion pools.
#include "engine/objects/deletion_pool.h"

#include <new>

#include "engine/objects/object.h"

namespace {

enum : uint8_t { kPoolFinished = 1 };

QVDeletionPool* s_current = nullptr;
QVDeletionPool* s_bottom = nullptr;
QVDeletionPool* s_spare = nullptr;
uint32_t s_suspended = 0;

void Reset(QVDeletionPool* pool, QVDeletionPool* next) {
    pool->bound_count = 0;
    pool->next = next;
    pool->queue = nullptr;
    pool->flags = 0;
}

void DeleteQueued(QVDeletionPool* pool) {
    // A destructor may queue more objects here; the loop takes them too.
    while (pool->queue != nullptr)
        delete QVRingListRemove(pool->queue, pool->queue);
}

void FreeFinished(QVDeletionPool* pool) {
    while (pool != nullptr && (pool->flags & kPoolFinished) != 0 && pool->bound_count == 0) {
        QVDeletionPool* outer = pool->next;
        if (outer != nullptr) outer->bound_count -= 1;
        // After finalising no record is kept.
        if (s_spare == nullptr && s_bottom != nullptr)
            s_spare = pool;
        else
            delete pool;
        pool = outer;
    }
}

}  // namespace

void QVDeletionPoolBind(QVDeletionPool* pool) {
    if (pool != nullptr) pool->bound_count += 1;
}

void QVDeletionPoolUnbind(QVDeletionPool* pool) {
    if (pool == nullptr) return;
    pool->bound_count -= 1;
    FreeFinished(pool);
}

QVDeletionPool* QVDeletionPoolFindUnfinished(QVDeletionPool* pool) {
    if (pool == nullptr) pool = s_current;
    while (pool != nullptr && (pool->flags & kPoolFinished) != 0)
        pool = pool->next;
    return pool;
}

extern "C" {

bool QVDeletionPoolInitialize(void) {
    if (s_bottom != nullptr) return true;
    auto* bottom = new (std::nothrow) QVDeletionPool;
    auto* first = new (std::nothrow) QVDeletionPool;
    if (bottom == nullptr || first == nullptr) {
        delete bottom;
        delete first;
        return false;
    }
    Reset(bottom, nullptr);
    // The first pool's binding and one that only finalising drops, so no pop frees it.
    bottom->bound_count = 2;
    Reset(first, bottom);
    s_bottom = bottom;
    s_current = first;
    s_suspended = 0;
    return true;
}

void QVDeletionPoolFinalize(void) {
    if (s_bottom == nullptr) return;
    s_suspended = 0;
    while (s_current != s_bottom)
        QVDeletionPoolPop(true);
    QVDeletionPool* bottom = s_bottom;
    DeleteQueued(bottom);
    delete s_spare;
    s_bottom = s_current = s_spare = nullptr;
    // Objects still alive keep their pools until they go; the last of them frees the bottom.
    // Of its two starting bindings one was the first pool's: the other goes now.
    bottom->bound_count -= 1;
    bottom->flags |= kPoolFinished;
    FreeFinished(bottom);
}

void QVDeletionPoolPush(bool enabled) {
    if (s_suspended != 0 || !enabled || s_current == nullptr) return;
    DeleteQueued(s_current);
    QVDeletionPool* pool = s_spare;
    if (pool != nullptr)
        s_spare = nullptr;
    else
        pool = new (std::nothrow) QVDeletionPool;
    if (pool == nullptr) return;
    Reset(pool, s_current);
    s_current->bound_count += 1;
    s_current = pool;
}

void QVDeletionPoolPop(bool enabled) {
    if (s_suspended != 0 || !enabled || s_current == nullptr || s_current->next == nullptr) return;
    QVDeletionPool* popped = s_current;
    DeleteQueued(popped);
    s_current = popped->next;
    popped->flags |= kPoolFinished;
    FreeFinished(popped);
    DeleteQueued(s_current);
}

void QVDeletionPoolSuspend(void) {
    s_suspended += 1;
}

void QVDeletionPoolResume(void) {
    if (s_suspended != 0) s_suspended -= 1;
}

void QVDeletionPoolDrain(void) {
    if (s_current != nullptr) DeleteQueued(s_current);
}

QVDeletionPool* QVDeletionPoolGetCurrent(void) {
    return s_current;
}

QVDeletionPool* QVDeletionPoolGetSpare(void) {
    return s_spare;
}

}  // extern "C"
