// The main-thread notification queue: any thread has a callback run on the main thread at its
// next wait turn. The ordinary queue runs at every turn, the safe-point queue only at turns that
// may run scripts.
#pragma once

#include <cstdint>

extern "C" {

// Without the flag a callback is called with its user data alone; with it, the callback is a
// QVNotifyFlagCallback passed through this type (QVNotifyFlagCallbackCast) and learns whether it
// was cancelled.
typedef void (*QVNotifyCallback)(void* user_data);
typedef void (*QVNotifyFlagCallback)(void* user_data, bool cancelled);

inline QVNotifyCallback QVNotifyFlagCallbackCast(QVNotifyFlagCallback callback) {
    return reinterpret_cast<QVNotifyCallback>(reinterpret_cast<void (*)()>(callback));
}

// Starts the queue on the calling thread, which becomes the main thread; nothing while running.
[[nodiscard]] bool QVNotifyInitialize(void);
// The calling thread becomes the main thread, the one whose blocking posts run at once: the
// program entry runs the engine on threads of its own.
void QVNotifyAdoptCurrentThread(void);
// Every later post fails; queued callbacks that take the flag are called with true, the others
// dropped, and blocking posters are released.
void QVNotifyFinalize(void);
// False when the queue is not running, memory runs out, or the main thread posts a blocking
// request to the safe-point queue. A blocking post returns once the callback ran: true, or false
// when it was cancelled instead.
[[nodiscard]] bool QVNotifyPush(QVNotifyCallback callback, void* user_data, bool blocking,
                                bool safe_point, bool takes_flag);
// Runs the ordinary queue, then the safe-point queue when allowed; true when any callback ran.
bool QVNotifyDispatch(bool safe_point);
void QVNotifyWake(void);
[[nodiscard]] bool QVNotifyHasPending(void);
// Sleeps until a post (or a wake) or the seconds pass; true when woken.
bool QVNotifyWaitForWake(double seconds);
// The wake-up object's system handle (QVWakeEventGetHandle), for a wait that sleeps on it with
// other sources.
void* QVNotifyGetWakeHandle(void);

}  // extern "C"
