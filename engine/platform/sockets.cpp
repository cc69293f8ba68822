// The socket layer over the system's non-blocking sockets: the open-socket list and its scans,
// opening, connecting, listening and accepting, the events each socket asks for, reads, writes,
// datagrams and the messages scripts receive.
#include "engine/platform/sockets.h"

#include "engine/platform/socket_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"

using namespace QVSocketInternal;

namespace {

bool sLayerUp = false;
uint32_t sOpenSocketCapacity = 0;

// The record a lookup with a callback completes through; the socket forgets it when destroyed.
struct PendingResolve {
    QVSocket* socket;
};

PendingResolve** sPendingResolves = nullptr;
uint32_t sPendingResolveCount = 0;

void ForgetResolvesOf(QVSocket* socket) {
    for (uint32_t i = 0; i < sPendingResolveCount; ++i)
        if (sPendingResolves[i]->socket == socket) sPendingResolves[i]->socket = nullptr;
}

bool TrackResolve(PendingResolve* record) {
    auto** grown = new (std::nothrow) PendingResolve*[sPendingResolveCount + 1];
    if (grown == nullptr) return false;
    std::copy(sPendingResolves, sPendingResolves + sPendingResolveCount, grown);
    grown[sPendingResolveCount++] = record;
    delete[] sPendingResolves;
    sPendingResolves = grown;
    return true;
}

void UntrackResolve(PendingResolve* record) {
    for (uint32_t i = 0; i < sPendingResolveCount; ++i) {
        if (sPendingResolves[i] == record) {
            sPendingResolves[i] = sPendingResolves[--sPendingResolveCount];
            break;
        }
    }
    delete record;
}

void ResolveCompleted(void* context, bool success, const QVSocketAddress* address) {
    auto* record = static_cast<PendingResolve*>(context);
    QVSocket* socket = record->socket;
    UntrackResolve(record);
    if (socket == nullptr) return;
    if (socket->closing) {
        socket->resolve_state = 3;
        return;
    }
    if (success && address != nullptr) {
        socket->address = *address;
        (void)socket->Connect(*address);  // a failure is reported on the socket
        return;
    }
    socket->resolve_state = 4;
    socket->SetError("can't resolve hostname");
    socket->NotifyErrorOrClosed();
}

}  // namespace

double QVSocketSettingsClient::GetTimeout() {
    QVPlatformClientMissing();
    return 10;
}

bool QVSocketSettingsClient::CopyDefaultInterface(QVStringRef& r_text) {
    QVPlatformClientMissing();
    r_text = nullptr;
    return true;
}

bool QVSocketSettingsClient::GetAllowBroadcasts() {
    QVPlatformClientMissing();
    return false;
}

bool QVSocketSettingsClient::CopySslCertificates(QVStringRef& r_text) {
    QVPlatformClientMissing();
    r_text = nullptr;
    return true;
}

extern "C" {

QVSocket** gQVOpenSockets = nullptr;
uint32_t gQVOpenSocketCount = 0;
uint32_t gQVOpenSocketLimit = 65535;

double QVSocketTimeoutInterval(void) {
    double seconds = gQVPlatformClients.socket_settings->GetTimeout();
    return seconds > 0.001 ? seconds : 0.001;
}

bool QVSocketWaitTurn(double seconds) {
    if (QVDisplay* display = QVDisplay::GetCurrent()) return display->Wait(seconds, false, true);
    QVSocketPoll(seconds);
    QVNotifyDispatch(false);
    return gQVQuitting != 0;
}

bool QVSocketLayerStart(void) {
    QVSystemSetErrno(0);
    if (sLayerUp) return true;
    if (!QVSocketSystemStart()) {
        QVSystemSetResultText("can't find a usable winsock.dll");
        return false;
    }
    sLayerUp = true;
    QVSystemSetResultText(nullptr);
    // Without the window the sockets are polled instead.
    if (!gQVNoUserInterface) (void)QVSocketSystemCreateWindow();
    return true;
}

bool QVSocketLayerIsStarted(void) {
    return QVSocketLayerStart();
}

bool QVSocketLayerInitialize(void) {
    return true;
}

void QVSocketLayerFinalize(void) {}

QVSocket* QVSocketOpen(QVStringRef name, QVStringRef from_address, bool datagram, QVObject* object,
                       QVNameRef message, bool secure, bool verify, QVStringRef endpoint_name) {
    if (!QVSocketLayerStart()) return nullptr;
    QVSocketAddress address{};
    if (message == nullptr && !QVNetworkResolveNow(name, address)) return nullptr;
    if (ListIsFull()) {
        QVSystemSetResultText("can't create socket");
        return nullptr;
    }
    QVSocketHandle handle = QVSocketSystemCreate(datagram);
    if (handle == kQVNoSocket) {
        QVSystemSetErrno(QVSocketSystemGetError());
        QVSystemSetResultText("can't create socket");
        return nullptr;
    }
    // Options of a new, valid handle: the system refuses them only for a bad one.
    if (datagram)
        (void)QVSocketSystemSetBroadcast(handle,
                                         gQVPlatformClients.socket_settings->GetAllowBroadcasts());
    (void)QVSocketSystemSetNonBlocking(handle);
    QVSocket* socket = NewSocket(object, handle);
    if (socket == nullptr) {
        QVSocketSystemClose(handle);
        QVSystemSetResultText("can't create socket");
        return nullptr;
    }
    socket->address = address;
    if (!QVNameCreate(name, socket->name) ||
        (from_address != nullptr && !QVStringIsEmpty(from_address) &&
         !QVNameCreate(from_address, socket->from_address))) {
        QVSocketDestroy(socket);
        QVSystemSetResultText("can't create socket");
        return nullptr;
    }
    if (message != nullptr) socket->message = QVValueRetain(message);
    socket->datagram = datagram;
    socket->connected = datagram;
    socket->SelectEvents();
    if (secure) socket->Secure(verify, endpoint_name);
    if (message == nullptr) {
        if (!socket->Connect(address)) {
            QVSystemSetResultText(socket->error != nullptr ? socket->error
                                                           : "can't connect to host");
            QVSocketDestroy(socket);
            return nullptr;
        }
        return socket;
    }
    // The name is checked first, so that a malformed one leaves the parser's text.
    QVAutoStringRef host;
    int32_t port = -1;
    QVAutoStringRef before_bar;
    uint32_t bar = 0;
    if (QVStringFirstIndexOfChar(name, u'|', 0, kQVStringCompareExact, bar)
            ? !QVStringCopySubstring(name, QVRange{0, bar}, before_bar.Out())
            : !QVStringCopy(name, before_bar.Out())) {
        QVSocketDestroy(socket);
        QVSystemSetResultText("can't resolve hostname");
        return nullptr;
    }
    if (!QVNetworkSplitHostAndPort(before_bar, host.Out(), port)) {
        QVSocketDestroy(socket);
        return nullptr;
    }
    socket->resolve_state = 1;
    auto* record = new (std::nothrow) PendingResolve{socket};
    if (record == nullptr || !TrackResolve(record)) {
        delete record;
        QVSocketDestroy(socket);
        QVSystemSetResultText("can't resolve hostname");
        return nullptr;
    }
    if (!QVNetworkResolve(name, address, ResolveCompleted, record)) {
        UntrackResolve(record);
        QVSocketDestroy(socket);
        QVSystemSetResultText("can't resolve hostname");
        return nullptr;
    }
    return socket;
}

QVSocket* QVSocketListen(uint16_t port, QVObject* object, QVNameRef message, bool datagram,
                         bool secure) {
    // Nothing gives a server certificate: a listener that promised TLS would serve in the clear.
    if (secure) {
        QVSystemSetResultText("can't accept secure connections");
        return nullptr;
    }
    if (!QVSocketLayerStart()) return nullptr;
    if (ListIsFull()) {
        QVSystemSetResultText("can't create socket");
        return nullptr;
    }
    QVSocketHandle handle = QVSocketSystemCreate(datagram);
    if (handle == kQVNoSocket) {
        QVSystemSetErrno(QVSocketSystemGetError());
        QVSystemSetResultText("can't create socket");
        return nullptr;
    }
    // Options of a new, valid handle: the system refuses them only for a bad one.
    (void)QVSocketSystemSetNonBlocking(handle);
    (void)QVSocketSystemSetReuseAddress(handle, true);
    QVSocketAddress local{};
    local.family = kQVAddressFamilyInet;
    local.port_network = uint16_t((port >> 8) | (port << 8));
    QVAutoStringRef interface_text;
    if (!gQVPlatformClients.socket_settings->CopyDefaultInterface(interface_text.Out())) {
        QVSocketSystemClose(handle);
        QVSystemSetResultText("can't resolve network interface");
        return nullptr;
    }
    if (interface_text && !QVStringIsEmpty(interface_text) &&
        !QVNetworkResolveHostAndPortNow(interface_text, port, local)) {
        QVSocketSystemClose(handle);
        QVSystemSetResultText("can't resolve network interface");
        return nullptr;
    }
    if (!QVSocketSystemBind(handle, local) || (!datagram && !QVSocketSystemListen(handle))) {
        int32_t error = QVSocketSystemGetError();
        QVSystemSetErrno(error);
        char text[48];
        std::snprintf(text, sizeof text, "Error %d on socket", int(error));
        QVSystemSetResultText(text);
        QVSocketSystemClose(handle);
        return nullptr;
    }
    if (port == 0) {
        QVSocketAddress bound{};
        if (!QVSocketSystemGetLocalAddress(handle, bound)) {
            QVSocketSystemClose(handle);
            QVSystemSetResultText("can't get bound port");
            return nullptr;
        }
        port = uint16_t((bound.port_network >> 8) | (bound.port_network << 8));
    }
    QVSocket* socket = NewSocket(object, handle);
    char name[8];
    std::snprintf(name, sizeof name, "%u", unsigned(port));
    if (socket == nullptr || !MakeName(name, socket->name)) {
        if (socket != nullptr)
            QVSocketDestroy(socket);
        else
            QVSocketSystemClose(handle);
        QVSystemSetResultText("can't create socket");
        return nullptr;
    }
    if (message != nullptr) socket->message = QVValueRetain(message);
    socket->listening = true;
    socket->datagram = datagram;
    // A listener never connects: it waits for connections or datagrams from the start.
    socket->connected = true;
    socket->address = local;
    socket->SelectEvents();
    return socket;
}

void QVSocketDestroy(QVSocket* socket) {
    if (socket == nullptr) return;
    ForgetResolvesOf(socket);
    ReleaseValue(socket->name);
    ReleaseValue(socket->message);
    ReleaseValue(socket->endpoint_name);
    ReleaseValue(socket->from_address);
    while (QVSocketRead* read = socket->reads) {
        socket->reads = read->next;
        DestroyRead(read);
    }
    while (QVSocketWrite* write = socket->writes) {
        socket->writes = write->next;
        DestroyWrite(write);
    }
    socket->CloseHandle();
    ReleaseHandle(socket->object);
    QVMemoryDeallocate(socket->buffer);
    delete[] socket->error;
    delete[] socket->tls_error;
    delete socket;
}

bool QVOpenSocketsAdd(QVSocket* socket) {
    if (socket == nullptr || ListIsFull()) return false;
    if (gQVOpenSocketCount == sOpenSocketCapacity) {
        uint32_t capacity = std::max<uint32_t>(16, sOpenSocketCapacity * 2);
        auto** grown = new (std::nothrow) QVSocket*[capacity];
        if (grown == nullptr) return false;
        std::copy(gQVOpenSockets, gQVOpenSockets + gQVOpenSocketCount, grown);
        delete[] gQVOpenSockets;
        gQVOpenSockets = grown;
        sOpenSocketCapacity = capacity;
    }
    gQVOpenSockets[gQVOpenSocketCount++] = socket;
    return true;
}

void QVOpenSocketsRemove(uint32_t index) {
    if (index >= gQVOpenSocketCount) return;
    QVSocket* socket = gQVOpenSockets[index];
    std::copy(gQVOpenSockets + index + 1, gQVOpenSockets + gQVOpenSocketCount,
              gQVOpenSockets + index);
    gQVOpenSocketCount -= 1;
    QVSocketDestroy(socket);
}

void QVOpenSocketsDestroyAll(void) {
    while (gQVOpenSocketCount != 0)
        QVOpenSocketsRemove(gQVOpenSocketCount - 1);
    delete[] gQVOpenSockets;
    gQVOpenSockets = nullptr;
    sOpenSocketCapacity = 0;
}

double QVOpenSocketsCheckTimeouts(double now) {
    double next = now + kLongestSocketWait;
    for (uint32_t i = 0; i < gQVOpenSocketCount;) {
        QVSocket* socket = gQVOpenSockets[i];
        if (!socket->blocking && !socket->HasHandle() && socket->length == 0 &&
            socket->resolve_state != 1) {
            QVOpenSocketsRemove(i);
            continue;
        }
        if (!socket->blocking && !socket->listening) {
            bool timed_out = (!socket->connected && now > socket->connect_deadline) ||
                             (socket->writes != nullptr && now > socket->writes->deadline) ||
                             (socket->reads != nullptr && now > socket->reads->deadline);
            if (timed_out) {
                double deadline = now + QVSocketTimeoutInterval();
                if (!socket->connected) socket->connect_deadline = deadline;
                if (socket->reads != nullptr) socket->reads->deadline = deadline;
                if (socket->writes != nullptr) socket->writes->deadline = deadline;
                Queue(socket->object, QVNAME("socketTimeout"), NameText(socket->name));
            }
            if (!socket->connected && socket->HasHandle())
                next = std::min(next, socket->connect_deadline);
        }
        // A blocking operation watches its own deadline.
        if (!socket->blocking && socket->reads != nullptr)
            next = std::min(next, socket->reads->deadline);
        if (!socket->blocking && socket->writes != nullptr)
            next = std::min(next, socket->writes->deadline);
        i += 1;
    }
    return std::max(next, now);
}

bool QVOpenSocketsFind(QVStringRef name, uint32_t& r_index) {
    QVOpenSocketsCheckTimeouts(Now());
    for (uint32_t i = 0; i < gQVOpenSocketCount; ++i) {
        if (QVStringIsEqualTo(NameText(gQVOpenSockets[i]->name), name, kQVStringCompareCaseless)) {
            r_index = i;
            return true;
        }
    }
    return false;
}

void QVOpenSocketsCloseForObject(QVObject* object) {
    // Every object deleted comes here: with no socket open there is nothing to time out, and
    // reading the clock would be most of the cost.
    if (gQVOpenSocketCount == 0) return;
    QVOpenSocketsCheckTimeouts(Now());
    for (uint32_t i = 0; i < gQVOpenSocketCount; ++i) {
        QVSocket* socket = gQVOpenSockets[i];
        QVObject* owner = ObjectOf(socket->object);
        if ((owner == object || owner == nullptr) && socket->HasHandle())
            socket->NotifyErrorOrClosed();
    }
}

bool QVSocketPoll(double seconds) {
    // Sockets that asked for a read attempt first; the list may change, so start again after
    // each.
    for (uint32_t i = 0; i < gQVOpenSocketCount;) {
        QVSocket* socket = gQVOpenSockets[i];
        if (!socket->read_wanted) {
            i += 1;
            continue;
        }
        socket->read_wanted = false;
        socket->ReadReady();
        i = 0;
    }
    void* wake = QVNotifyGetWakeHandle();
    if (gQVOpenSocketCount == 0) {
        QVNotifyWaitForWake(std::max(seconds, 0.0));
        return false;
    }
    uint32_t count = gQVOpenSocketCount;
    auto* entries = new (std::nothrow) QVSocketPollEntry[count];
    auto** sockets = new (std::nothrow) QVSocket*[count];
    if (entries == nullptr || sockets == nullptr) {
        delete[] entries;
        delete[] sockets;
        QVNotifyWaitForWake(std::max(seconds, 0.0));
        return false;
    }
    bool activity = false;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        QVSocket* socket = gQVOpenSockets[i];
        if (socket->activity) {
            socket->activity = false;
            activity = true;
        }
        if (!socket->HasHandle() || socket->shared || socket->resolve_state == 1 ||
            socket->resolve_state == 4)
            continue;
        bool want_read = (socket->connected && !socket->closing) || socket->listening;
        if (want_read && !socket->listening && !socket->datagram && socket->reads == nullptr &&
            socket->length >= kUnrequestedLimit)
            want_read = false;
        bool want_write = socket->WantsWritable();
        if (!want_read && !want_write) continue;
        entries[used] = {socket->handle, want_read, want_write, false, false, false};
        sockets[used++] = socket;
    }
    bool woken = false;
    int32_t ready = QVSocketSystemPoll(entries, used, activity ? 0 : seconds, wake, woken);
    if (ready > 0) {
        for (uint32_t i = 0; i < used; ++i) {
            QVSocket* socket = sockets[i];
            const QVSocketPollEntry& entry = entries[i];
            if (entry.failed && !socket->blocking && !entry.readable) {
                socket->SetError("select error");
                socket->NotifyErrorOrClosed();
                continue;
            }
            if (entry.readable && !socket->shared) socket->ReadReady();
            if (entry.writable && socket->HasHandle()) socket->WriteReady();
        }
    }
    delete[] entries;
    delete[] sockets;
    return ready > 0 || activity;
}

void QVSocketHandleNotification(int32_t descriptor, uint32_t events) {
    auto handle = QVSocketHandle(uint32_t(descriptor));
    uint32_t event = events & 0xFFFF, error = events >> 16;
    QVSocket* target = nullptr;
    for (uint32_t i = 0; i < gQVOpenSocketCount; ++i) {
        QVSocket* socket = gQVOpenSockets[i];
        if (!socket->HasHandle()) {
            // Bytes left in its buffer still reach waiting reads.
            socket->ReadReady();
            continue;
        }
        if (socket->handle == handle && !socket->shared) {
            target = socket;
            break;
        }
    }
    if (target != nullptr && error != 0) {
        target->SetError("Error %d on socket", int32_t(error));
        target->NotifyErrorOrClosed();
    } else if (target != nullptr) {
        bool readable = QVSocketSystemIsReadable(handle);
        switch (event) {
            case kQVSocketEventRead:
            case kQVSocketEventOutOfBand:
                if (readable) target->ReadReady();
                break;
            case kQVSocketEventWrite:
                target->WriteReady();
                target->SelectEvents();
                break;
            case kQVSocketEventAccept:
                target->Accept();
                break;
            case kQVSocketEventConnect:
                target->WriteReady();
                target->ReadReady();
                target->SelectEvents();
                break;
            case kQVSocketEventClose:
                // What the peer sent before closing is read first.
                for (uint32_t turn = 0;
                     turn < 64 && target->HasHandle() && QVSocketSystemIsReadable(target->handle);
                     ++turn)
                    target->ReadReady();
                if (target->HasHandle() && !target->secure) target->NotifyErrorOrClosed();
                break;
            default:
                break;
        }
    }
    QVSocketSystemNoteHandled();
}

}  // extern "C"

// ---- The socket record --------------------------------------------------------------------------

void QVSocket::SetError(const char* text, int32_t number) {
    char formatted[96];
    std::snprintf(formatted, sizeof formatted, text, int(number));
    char* copy = CopyBytes(formatted, uint32_t(std::strlen(formatted)));
    delete[] error;
    error = copy;
}

void QVSocket::SelectEvents() {
    if (!HasHandle() || shared) return;
    uint32_t events = kQVSocketEventClose;
    if (listening) {
        events |= datagram ? kQVSocketEventRead : kQVSocketEventAccept;
    } else {
        if (!connected) events |= kQVSocketEventConnect;
        if (WantsWritable()) events |= kQVSocketEventWrite;
        // A TLS session reads for itself too: the handshake and the peer's session records.
        if (connected && !closing && (reads != nullptr || datagram || secure))
            events |= kQVSocketEventRead;
    }
    QVSocketSystemSelectEvents(handle, events);
}

bool QVSocket::Connect(const QVSocketAddress& to) {
    resolve_state = 2;
    if (!HasHandle()) return true;
    auto fail = [this](const char* text) {
        SetError(text);
        NotifyErrorOrClosed();
        return false;
    };
    QVAutoStringRef host;
    int32_t port = -1;
    if (from_address != nullptr &&
        !QVNetworkSplitHostAndPort(QVNameGetString(from_address), host.Out(), port))
        return fail("error parsing the local host and port");
    if (!host && !gQVPlatformClients.socket_settings->CopyDefaultInterface(host.Out()))
        return fail("error parsing the network interface address");
    if (host && QVStringIsEmpty(host)) host.Reset();
    if (host || port >= 0) {
        if (!host && !QVStringCreateWithCString("0.0.0.0", host.Out()))
            return fail("error setting the default local host");
        if (port < 0) port = 0;
        QVSocketAddress local{};
        if (!QVNetworkResolveHostAndPortNow(host, uint16_t(port), local))
            return fail("can't resolve local host and port");
        if (!QVSocketSystemSetReuseAddress(handle, true)) return fail("can't use the local port");
        if (!QVSocketSystemBind(handle, local)) return fail("can't bind to local host and port");
    }
    SelectEvents();
    if (!QVSocketSystemConnect(handle, to)) return fail("can't connect to host");
    return true;
}

void QVSocket::Accept() {
    QVSocketAddress peer{};
    QVSocketHandle accepted = QVSocketSystemAccept(handle, peer);
    if (accepted == kQVNoSocket) return;
    QVObject* owner = ObjectOf(object);
    if (owner == nullptr || ListIsFull()) {
        QVSocketSystemClose(accepted);
        return;
    }
    (void)QVSocketSystemSetNonBlocking(accepted);  // a new, valid handle
    char address_text[16];
    QVNetworkFormatAddress(peer, address_text);
    // Handle numbers come back as soon as they are free, while a closed socket may stay listed
    // for its unread bytes: a taken name moves on to the next free number.
    char peer_name[40];
    uint64_t number = accepted;
    for (;; ++number) {
        std::snprintf(peer_name, sizeof peer_name, "%s:%llu", address_text,
                      static_cast<unsigned long long>(number));
        QVAutoStringRef text(MakeText(peer_name));
        if (!text) {
            QVSocketSystemClose(accepted);
            return;
        }
        if (FindByName(text) == nullptr) break;
    }
    QVSocket* socket = NewSocket(owner, accepted);
    if (socket == nullptr || !MakeName(peer_name, socket->name) || !QVOpenSocketsAdd(socket)) {
        if (socket != nullptr)
            QVSocketDestroy(socket);
        else
            QVSocketSystemClose(accepted);
        return;
    }
    socket->connected = true;
    socket->address = peer;
    socket->SelectEvents();
    Queue(object, message, NameText(socket->name), NameText(name));
    activity = true;
}

void QVSocket::NotifyErrorOrClosed() {
    while (QVSocketWrite* write = writes) {
        writes = write->next;
        DestroyWrite(write);
    }
    CloseHandle();
    if (blocking) return;
    if (error != nullptr) {
        QVAutoStringRef text(MakeText(error));
        Queue(object, QVNAME("socketError"), NameText(name), text);
    } else {
        if (length != 0) return;
        if (!closed_reported) {
            closed_reported = true;
            Queue(object, QVNAME("socketClosed"), NameText(name));
        }
    }
    activity = true;
}

void QVSocket::Close() {
    while (QVSocketRead* read = reads) {
        reads = read->next;
        DestroyRead(read);
    }
    length = 0;
    offset = 0;
    if (writes == nullptr) CloseHandle();
    closing = true;
    SelectEvents();
}

bool QVSocket::GetLocalAddress(QVStringRef& r_text) {
    QVSocketAddress local{};
    (void)QVSocketSystemGetLocalAddress(handle, local);  // unbound: 0.0.0.0:0
    char text[16];
    QVNetworkFormatAddress(local, text);
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_text);
}

bool QVSocket::GetPeerAddress(QVStringRef& r_text) {
    QVSocketAddress peer{};
    if (!HasHandle() || !QVSocketSystemGetPeerAddress(handle, peer)) {
        (void)QVStringCopy(kQVEmptyString, r_text);  // a constant: only retained
        return false;
    }
    char text[16];
    QVNetworkFormatAddress(peer, text);
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_text);
}
