// The sockets scripts open: the socket record, the open-socket list and the scans the display and
// the script layer make over it, opening, listening, accepting, reading, writing, datagrams,
// time-outs and the messages sent to scripts. Everything runs on the main thread; readiness
// comes from the poll of the display's wait (QVSocketPoll), or on Windows with a user interface
// as notifications of the hidden socket window (QVSocketHandleNotification).
#pragma once

#include <cstdint>

#include "engine/platform/network_names.h"
#include "engine/platform/socket_system.h"
#include "foundation/string.h"

class QVDisplay;
class QVObject;
class QVObjectHandle;

// The settings the layer reads, from the global properties; the execution layer's client
// answers them (the base answers a time-out of 10 s, no default interface, no broadcasts and
// the system's certificate authorities).
class QVSocketSettingsClient {
public:
    constexpr QVSocketSettingsClient() = default;
    virtual ~QVSocketSettingsClient() = default;
    // The socket time-out interval in seconds.
    virtual double GetTimeout();
    // The default network interface, none when not set.
    [[nodiscard]] virtual bool CopyDefaultInterface(QVStringRef& r_text);
    [[nodiscard]] virtual bool GetAllowBroadcasts();
    // The "sslcertificates" setting; empty or none for the system's authorities.
    [[nodiscard]] virtual bool CopySslCertificates(QVStringRef& r_text);
};

// One pending read, oldest first.
struct QVSocketRead {
    QVSocketRead* next = nullptr;
    // Bytes asked for (0: whatever is there); once complete, the bytes to take.
    uint32_t count = 0;
    // Up to and including this text; empty: whatever is there; starting with byte 4: the end.
    char* end_text = nullptr;
    uint32_t end_length = 0;
    bool has_end = false;
    // The held bytes searched for the end text already, so each arrival searches only anew.
    uint32_t scanned = 0;
    double deadline = 0;
    QVObjectHandle* object = nullptr;
    // None for a blocking read.
    QVNameRef message = nullptr;
};

// One pending write, oldest first.
struct QVSocketWrite {
    QVSocketWrite* next = nullptr;
    double deadline = 0;
    QVObjectHandle* object = nullptr;
    QVNameRef message = nullptr;
    char* data = nullptr;
    uint32_t size = 0;
    uint32_t sent = 0;
    bool secure = false;
};

struct QVSocket {
    QVNameRef name = nullptr;
    bool closing = false;
    bool blocking = false;
    bool datagram = false;
    bool listening = false;
    bool read_wanted = false;
    bool activity = false;
    bool connected = false;
    bool shared = false;
    // 0 none, 1 resolving, 2 connecting, 3 lookup ended after a close, 4 lookup failed.
    uint32_t resolve_state = 0;
    QVObjectHandle* object = nullptr;
    QVNameRef message = nullptr;
    QVSocketRead* reads = nullptr;
    QVSocketWrite* writes = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;
    // Where the held bytes start: taking a few does not move the rest.
    uint32_t offset = 0;
    char* error = nullptr;
    double connect_deadline = 0;
    QVSocketHandle handle = kQVNoSocket;
    QVNameRef endpoint_name = nullptr;
    QVNameRef from_address = nullptr;
    uint16_t tls_flags = 0;
    bool verify = false;
    bool secure = false;
    void* tls_connection = nullptr;
    void* tls_context = nullptr;
    // The text of the last TLS failure of this socket, until the layer takes it.
    char* tls_error = nullptr;
    // The address a connection goes to (a datagram socket sends there).
    QVSocketAddress address{};
    // "socketClosed" went out once already.
    bool closed_reported = false;
    // The oldest read completed because the socket is closed.
    bool read_eof = false;

    [[nodiscard]] bool HasHandle() const { return handle != kQVNoSocket; }

    void SelectEvents();
    [[nodiscard]] bool Connect(const QVSocketAddress& address);
    void Accept();
    void Close();
    void NotifyErrorOrClosed();
    // Sets the pending error text ("%d" filled with the number when given).
    void SetError(const char* text, int32_t number = 0);
    [[nodiscard]] bool GetLocalAddress(QVStringRef& r_text);
    [[nodiscard]] bool GetPeerAddress(QVStringRef& r_text);

    // Reads by count or up to the end text; with a message the data come with it later and
    // none is answered; blocking, the data or none with the outcome in the result.
    QVDataRef Read(QVObject* object, uint32_t count, QVStringRef end_text, QVNameRef message);
    void Write(QVStringRef text, QVObject* object, QVNameRef message);
    void ReadReady();
    void WriteReady();
    void DeliverReads();
    [[nodiscard]] bool IsReadComplete();
    int64_t Send(const void* bytes, uint32_t count, bool secure);
    int64_t Receive(void* buffer, uint32_t size, bool secure);
    // Room for the bytes after what is held: checked sums, the taken front moved down first;
    // false when memory runs out or the sum does not fit.
    [[nodiscard]] bool Reserve(uint32_t extra);
    // The first bytes of the completed oldest read as data; the carriage return before a
    // missing line feed dropped when the read takes at least the bytes given.
    [[nodiscard]] bool TakeRead(QVSocketRead* read, uint32_t drop_return_from, QVDataRef& r_data);

    // TLS (tls.cpp). Switches an open plain socket to TLS: the client handshake starts at the
    // next readiness; the end-point name is kept only when verifying.
    void Secure(bool verify_peer, QVStringRef endpoint);
    [[nodiscard]] bool InitTLSContext();
    [[nodiscard]] bool StartTLSClient();
    // Before the handle closes: the session ends, the context and connection go.
    void ShutdownTLS();
    // A failed TLS operation: its text becomes the socket's error and the socket closes; the
    // system error then says "try again", so the caller only stops.
    void FailTLS();
    // The handshake or a waiting read goes on when the socket became writable.
    void StepTLS();
    [[nodiscard]] bool WantsWritable() const;
    int64_t SendTLS(const void* bytes, uint32_t count);
    int64_t ReceiveTLS(void* buffer, uint32_t size);
    // The TLS session shut down, then the handle closed.
    void CloseHandle();
};

extern "C" {

extern QVSocket** gQVOpenSockets;
extern uint32_t gQVOpenSocketCount;
// The most sockets open at once (at most 65535; tests lower it).
extern uint32_t gQVOpenSocketLimit;

// Starts the socket library once ("can't find a usable winsock.dll" in the result when it
// cannot); makes the socket window with a user interface. The system error number becomes 0.
[[nodiscard]] bool QVSocketLayerStart(void);
// Starts the layer if needed; whether it is up.
[[nodiscard]] bool QVSocketLayerIsStarted(void);
[[nodiscard]] bool QVSocketLayerInitialize(void);
void QVSocketLayerFinalize(void);

// The socket time-out interval, in seconds.
double QVSocketTimeoutInterval(void);
// One turn of a wait that runs no scripts and ends on any event; true when the wait was broken
// off (the engine quits or the abort key).
[[nodiscard]] bool QVSocketWaitTurn(double seconds);

// A new socket, or none with the reason in the result; the caller adds it to the list.
QVSocket* QVSocketOpen(QVStringRef name, QVStringRef from_address, bool datagram, QVObject* object,
                       QVNameRef message, bool secure, bool verify, QVStringRef endpoint_name);
QVSocket* QVSocketListen(uint16_t port, QVObject* object, QVNameRef message, bool datagram,
                         bool secure);
// Destroys the socket: everything it holds released, its handle closed.
void QVSocketDestroy(QVSocket* socket);

// Appends the socket; false (and nothing added) when the list is full or memory runs out.
[[nodiscard]] bool QVOpenSocketsAdd(QVSocket* socket);
// Destroys the socket at the index and closes the gap.
void QVOpenSocketsRemove(uint32_t index);
// Destroys every socket, last first.
void QVOpenSocketsDestroyAll(void);
// Removes finished sockets and raises time-outs; the earliest read or write deadline, at most
// now + 60 s.
double QVOpenSocketsCheckTimeouts(double now);
// The first open socket of the name (caseless), after the time-out scan.
[[nodiscard]] bool QVOpenSocketsFind(QVStringRef name, uint32_t& r_index);
// Closes the sockets of the object and of objects that are gone.
void QVOpenSocketsCloseForObject(QVObject* object);
// Sleeps up to the seconds on the sockets and the main thread's wake-up object together; true
// when a socket became ready (a wake-up ends the sleep without counting as activity).
bool QVSocketPoll(double seconds);
// Handles one readiness notification of the socket window: the handle, and the event in the low
// word with an error code in the high word.
void QVSocketHandleNotification(int32_t descriptor, uint32_t events);

}  // extern "C"
