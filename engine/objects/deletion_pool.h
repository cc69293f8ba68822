// Deferred deletion. An object that must not be freed at once (a script deleted it, a handler
// may still run on it) is queued in a deletion pool and freed when the pool is drained, pushed
// over or popped. Pools form a stack; each counts the objects bound to it and the pools pushed
// directly inside it, and stays allocated after its pop until that count is 0.
#pragma once

#include <cstdint>

class QVObject;

struct QVDeletionPool {
    // Objects bound to the pool and pools pushed directly inside it.
    uint32_t bound_count;
    // The outer pool.
    QVDeletionPool* next;
    // Objects queued for deletion, a ring through their own links.
    QVObject* queue;
    // Bit 0: popped.
    uint8_t flags;
};

extern "C" {

// The bottom pool (never freed before finalising) and a first pool inside it, which becomes
// current. False when memory runs out.
[[nodiscard]] bool QVDeletionPoolInitialize(void);
// Pops back to the bottom pool, deletes what is queued in it and frees it and the spare record.
void QVDeletionPoolFinalize(void);
// Opens a new innermost pool, unless suspended or not enabled. The objects queued in the
// current pool are deleted first.
void QVDeletionPoolPush(bool enabled);
// Ends the innermost pool, unless suspended or not enabled; deletes the objects queued in it and
// in the pool that becomes current.
void QVDeletionPoolPop(bool enabled);
void QVDeletionPoolSuspend(void);
void QVDeletionPoolResume(void);
// Deletes the objects queued in the current pool.
void QVDeletionPoolDrain(void);

// The innermost pool, or none before initialising.
QVDeletionPool* QVDeletionPoolGetCurrent(void);
// The record kept for the next push, or none.
QVDeletionPool* QVDeletionPoolGetSpare(void);

}  // extern "C"

// Shared with the object: adds a binding to the pool (none does nothing).
void QVDeletionPoolBind(QVDeletionPool* pool);
// Drops a binding and frees the finished pools from there outward.
void QVDeletionPoolUnbind(QVDeletionPool* pool);
// The first pool from this one outward that has not been popped; the current pool for none.
QVDeletionPool* QVDeletionPoolFindUnfinished(QVDeletionPool* pool);
