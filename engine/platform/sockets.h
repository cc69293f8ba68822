// The open-socket list and the scans the display and the script layer make over it. The list is
// empty until sockets are opened; the wait reaches socket readiness through QVSocketPoll.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVObject;
struct QVSocket;

extern "C" {

extern QVSocket** gQVOpenSockets;
extern uint32_t gQVOpenSocketCount;

// Removes finished sockets and raises time-outs; the earliest read or write deadline, at most
// now + 60 s.
double QVOpenSocketsCheckTimeouts(double now);
// The first open socket of the name (caseless), after the time-out scan.
bool QVOpenSocketsFind(QVStringRef name, uint32_t& r_index);
// Closes the sockets of the object and of objects that are gone.
void QVOpenSocketsCloseForObject(QVObject* object);
// Sleeps up to the seconds on the sockets and the main thread's wake-up object together; true
// when a socket became ready (a wake-up ends the sleep without counting as activity).
bool QVSocketPoll(double seconds);
// Handles one readiness notification of the socket's descriptor.
void QVSocketHandleNotification(int32_t descriptor, uint32_t events);

}  // extern "C"
