// The system's socket calls under one set of names: BSD sockets on Linux, Winsock on Windows.
// Handles are non-blocking; addresses are IPv4 only.
#pragma once

#include <cstddef>
#include <cstdint>

// The platform's IPv4 socket address, laid out as the system lays it out: the family, the port
// in network order, the address bytes in network order and eight bytes of zero.
struct QVSocketAddress {
    uint16_t family;
    uint16_t port_network;
    uint8_t address[4];
    uint8_t zero[8];
};
static_assert(sizeof(QVSocketAddress) == 16, "an IPv4 socket address is 16 bytes");

// A socket handle as a number; kQVNoSocket is no handle.
typedef uint64_t QVSocketHandle;
constexpr QVSocketHandle kQVNoSocket = ~uint64_t(0);

// The readiness events a socket asks for and reports, as the Windows socket window has them.
enum : uint32_t {
    kQVSocketEventRead = 1,
    kQVSocketEventWrite = 2,
    kQVSocketEventOutOfBand = 4,
    kQVSocketEventAccept = 8,
    kQVSocketEventConnect = 16,
    kQVSocketEventClose = 32,
};

// One handle of a readiness poll.
struct QVSocketPollEntry {
    QVSocketHandle handle;
    bool want_read;
    bool want_write;
    bool readable;
    bool writable;
    bool failed;
};

// The family AF_INET has on every system this runs on.
constexpr uint16_t kQVAddressFamilyInet = 2;

extern "C" {

// Starts the system's socket library once; false when it cannot be used.
[[nodiscard]] bool QVSocketSystemStart(void);
// The last socket error of the calling thread (errno, or the Winsock error).
int32_t QVSocketSystemGetError(void);
void QVSocketSystemSetError(int32_t error);
// The error means "try again later" (would block, connect in progress).
[[nodiscard]] bool QVSocketSystemIsWouldBlock(int32_t error);
// The error means "not connected yet".
[[nodiscard]] bool QVSocketSystemIsNotConnected(int32_t error);
[[nodiscard]] bool QVSocketSystemIsInterrupted(int32_t error);
// Sets the calling thread's socket error to "try again later".
void QVSocketSystemSetWouldBlock(void);

QVSocketHandle QVSocketSystemCreate(bool datagram);
void QVSocketSystemClose(QVSocketHandle handle);
[[nodiscard]] bool QVSocketSystemSetNonBlocking(QVSocketHandle handle);
[[nodiscard]] bool QVSocketSystemSetReuseAddress(QVSocketHandle handle, bool on);
[[nodiscard]] bool QVSocketSystemSetBroadcast(QVSocketHandle handle, bool on);
[[nodiscard]] bool QVSocketSystemBind(QVSocketHandle handle, const QVSocketAddress& address);
[[nodiscard]] bool QVSocketSystemListen(QVSocketHandle handle);
// True when connected or started (in progress).
[[nodiscard]] bool QVSocketSystemConnect(QVSocketHandle handle, const QVSocketAddress& address);
// A pending connection of a listener, kQVNoSocket when none.
QVSocketHandle QVSocketSystemAccept(QVSocketHandle handle, QVSocketAddress& r_peer);
[[nodiscard]] bool QVSocketSystemGetLocalAddress(QVSocketHandle handle, QVSocketAddress& r_address);
[[nodiscard]] bool QVSocketSystemGetPeerAddress(QVSocketHandle handle, QVSocketAddress& r_address);
// The bytes sent or received, -1 on failure (the error in QVSocketSystemGetError). A send never
// raises a signal when the peer has gone.
int64_t QVSocketSystemSend(QVSocketHandle handle, const void* bytes, uint32_t count);
int64_t QVSocketSystemReceive(QVSocketHandle handle, void* buffer, uint32_t size);
int64_t QVSocketSystemSendTo(QVSocketHandle handle, const void* bytes, uint32_t count,
                             const QVSocketAddress& address);
int64_t QVSocketSystemReceiveFrom(QVSocketHandle handle, void* buffer, uint32_t size,
                                  QVSocketAddress& r_sender);
// The bytes the handle can give now (FIONREAD); 0 when it cannot tell.
uint32_t QVSocketSystemGetAvailable(QVSocketHandle handle);
// Whether the handle can be read now, without waiting.
[[nodiscard]] bool QVSocketSystemIsReadable(QVSocketHandle handle);

// A forward lookup of IPv4 stream addresses (getaddrinfo); the list, or none with the error
// stored as the socket error. Walked with QVSocketSystemLookupNext, freed with ...Free.
void* QVSocketSystemLookup(const char* host);
[[nodiscard]] bool QVSocketSystemLookupNext(void*& x_cursor, QVSocketAddress& r_address);
void QVSocketSystemLookupFree(void* list);
// A reverse lookup (getnameinfo) into the buffer.
[[nodiscard]] bool QVSocketSystemAddressToName(const QVSocketAddress& address, char* r_name,
                                               size_t size);
// The machine's host name into the buffer.
[[nodiscard]] bool QVSocketSystemGetHostName(char* r_name, size_t size);
// The first interface that is up, not a loopback and has an IPv4 address; false when none.
[[nodiscard]] bool QVSocketSystemGetLocalInterfaceAddress(QVSocketAddress& r_address);

// Waits up to the seconds for the entries and the wake-up object (the main thread's, as
// QVNotifyGetWakeHandle gives it, or none) together; fills the entries' readiness and answers
// how many entries are ready (0 on a time-out or a wake-up, -1 on failure); r_woken tells
// whether the wake-up object ended the wait.
int32_t QVSocketSystemPoll(QVSocketPollEntry* entries, uint32_t count, double seconds, void* wake,
                           bool& r_woken);
// Asks the system to report the events of the handle (the socket window or the poll's event on
// Windows; nothing where the poll is all).
void QVSocketSystemSelectEvents(QVSocketHandle handle, uint32_t events);
// Makes the socket window where the system reports readiness through one; false where there is
// none (the poll then serves every socket).
[[nodiscard]] bool QVSocketSystemCreateWindow(void);
[[nodiscard]] bool QVSocketSystemHasWindow(void);
// The event every handle signals where no socket window takes the reports (Windows, where a
// wait for window messages sleeps on it too); none elsewhere.
void* QVSocketSystemGetReadinessEvent(void);
// Posts a readiness notification of the handle to the socket window.
void QVSocketSystemPostNotification(QVSocketHandle handle, uint32_t event);
// A notification was handled: a wait that ends on any event ends.
void QVSocketSystemNoteHandled(void);

}  // extern "C"
