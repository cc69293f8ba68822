// The wake-up object of the main thread's waits: set from any thread, it ends a wait at once and
// stays set (once) until a wait or a reset takes it.
#pragma once

#include <cstdint>

struct QVWakeEvent;

extern "C" {

QVWakeEvent* QVWakeEventCreate(void);
void QVWakeEventDestroy(QVWakeEvent* event);
void QVWakeEventSignal(QVWakeEvent* event);
void QVWakeEventReset(QVWakeEvent* event);
// Sleeps until the event is set or the seconds pass; true when the event ended it (and is
// taken). None waits the time out.
[[nodiscard]] bool QVWakeEventWait(QVWakeEvent* event, double seconds);
// The system object a windowing wait sleeps on besides its own input (an event handle on
// Windows, the descriptor as a number elsewhere); none for none.
void* QVWakeEventGetHandle(QVWakeEvent* event);

}  // extern "C"
