// Winsock: every handle non-blocking. With a user interface readiness arrives as WM_USER
// messages to the hidden socket window; without one each handle signals the layer's event, on
// which the poll sleeps together with the main thread's wake-up object.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
// The display's own CreateWindow is no Windows call.
#undef CreateWindow

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/platform/notify.h"
#include "engine/platform/socket_addresses.h"
#include "engine/platform/socket_system.h"
#include "engine/platform/windows/display.h"

using namespace QVSocketSystemInternal;

namespace {

bool sStarted = false;
HWND sWindow = nullptr;
HANDLE sEvent = nullptr;

SOCKET Native(QVSocketHandle handle) {
    return SOCKET(handle);
}

bool SetFlag(QVSocketHandle handle, int option, bool on) {
    BOOL value = on ? TRUE : FALSE;
    return setsockopt(Native(handle), SOL_SOCKET, option, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

int32_t Clamp(uint32_t count) {
    return int32_t(std::min<uint32_t>(count, 0x7FFFFFFF));
}

}  // namespace

extern "C" {

bool QVSocketSystemStart(void) {
    if (sStarted) return true;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    sStarted = true;
    return true;
}

int32_t QVSocketSystemGetError(void) {
    return WSAGetLastError();
}

void QVSocketSystemSetError(int32_t error) {
    WSASetLastError(error);
}

bool QVSocketSystemIsWouldBlock(int32_t error) {
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

bool QVSocketSystemIsNotConnected(int32_t error) {
    return error == WSAENOTCONN;
}

bool QVSocketSystemIsInterrupted(int32_t error) {
    return error == WSAEINTR;
}

void QVSocketSystemSetWouldBlock(void) {
    WSASetLastError(WSAEWOULDBLOCK);
}

QVSocketHandle QVSocketSystemCreate(bool datagram) {
    SOCKET handle = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (handle == INVALID_SOCKET) return kQVNoSocket;
    SetHandleInformation(HANDLE(handle), HANDLE_FLAG_INHERIT, 0);
    return QVSocketHandle(handle);
}

void QVSocketSystemClose(QVSocketHandle handle) {
    if (handle != kQVNoSocket) closesocket(Native(handle));
}

bool QVSocketSystemSetNonBlocking(QVSocketHandle handle) {
    u_long on = 1;
    return ioctlsocket(Native(handle), FIONBIO, &on) == 0;
}

bool QVSocketSystemSetReuseAddress(QVSocketHandle handle, bool on) {
    return SetFlag(handle, SO_REUSEADDR, on);
}

bool QVSocketSystemSetBroadcast(QVSocketHandle handle, bool on) {
    return SetFlag(handle, SO_BROADCAST, on);
}

bool QVSocketSystemBind(QVSocketHandle handle, const QVSocketAddress& address) {
    sockaddr_in system = ToSystem(address);
    return bind(Native(handle), reinterpret_cast<sockaddr*>(&system), sizeof system) == 0;
}

bool QVSocketSystemListen(QVSocketHandle handle) {
    return listen(Native(handle), SOMAXCONN) == 0;
}

bool QVSocketSystemConnect(QVSocketHandle handle, const QVSocketAddress& address) {
    sockaddr_in system = ToSystem(address);
    if (connect(Native(handle), reinterpret_cast<sockaddr*>(&system), sizeof system) == 0)
        return true;
    int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
}

QVSocketHandle QVSocketSystemAccept(QVSocketHandle handle, QVSocketAddress& r_peer) {
    sockaddr_in peer{};
    int length = sizeof peer;
    SOCKET accepted = accept(Native(handle), reinterpret_cast<sockaddr*>(&peer), &length);
    if (accepted == INVALID_SOCKET) return kQVNoSocket;
    SetHandleInformation(HANDLE(accepted), HANDLE_FLAG_INHERIT, 0);
    r_peer = FromSystem(peer);
    return QVSocketHandle(accepted);
}

bool QVSocketSystemGetLocalAddress(QVSocketHandle handle, QVSocketAddress& r_address) {
    sockaddr_in system{};
    int length = sizeof system;
    if (getsockname(Native(handle), reinterpret_cast<sockaddr*>(&system), &length) != 0)
        return false;
    r_address = FromSystem(system);
    return true;
}

bool QVSocketSystemGetPeerAddress(QVSocketHandle handle, QVSocketAddress& r_address) {
    sockaddr_in system{};
    int length = sizeof system;
    if (getpeername(Native(handle), reinterpret_cast<sockaddr*>(&system), &length) != 0)
        return false;
    r_address = FromSystem(system);
    return true;
}

int64_t QVSocketSystemSend(QVSocketHandle handle, const void* bytes, uint32_t count) {
    int sent = send(Native(handle), static_cast<const char*>(bytes), Clamp(count), 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

int64_t QVSocketSystemReceive(QVSocketHandle handle, void* buffer, uint32_t size) {
    int received = recv(Native(handle), static_cast<char*>(buffer), Clamp(size), 0);
    return received == SOCKET_ERROR ? -1 : received;
}

int64_t QVSocketSystemSendTo(QVSocketHandle handle, const void* bytes, uint32_t count,
                             const QVSocketAddress& address) {
    sockaddr_in system = ToSystem(address);
    int sent = sendto(Native(handle), static_cast<const char*>(bytes), Clamp(count), 0,
                      reinterpret_cast<sockaddr*>(&system), sizeof system);
    return sent == SOCKET_ERROR ? -1 : sent;
}

int64_t QVSocketSystemReceiveFrom(QVSocketHandle handle, void* buffer, uint32_t size,
                                  QVSocketAddress& r_sender) {
    sockaddr_in sender{};
    int length = sizeof sender;
    int received = recvfrom(Native(handle), static_cast<char*>(buffer), Clamp(size), 0,
                            reinterpret_cast<sockaddr*>(&sender), &length);
    if (received == SOCKET_ERROR) return -1;
    r_sender = FromSystem(sender);
    return received;
}

uint32_t QVSocketSystemGetAvailable(QVSocketHandle handle) {
    u_long available = 0;
    if (ioctlsocket(Native(handle), FIONREAD, &available) != 0) return 0;
    return uint32_t(available);
}

bool QVSocketSystemIsReadable(QVSocketHandle handle) {
    WSAPOLLFD entry = {Native(handle), POLLRDNORM, 0};
    return WSAPoll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
}

bool QVSocketSystemGetHostName(char* r_name, size_t size) {
    if (gethostname(r_name, int(size)) != 0) return false;
    r_name[size - 1] = '\0';
    return true;
}

bool QVSocketSystemGetLocalInterfaceAddress(QVSocketAddress& r_address) {
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe == INVALID_SOCKET) return false;
    // At most 32 entries of 76 bytes, as the system lists them.
    INTERFACE_INFO entries[32];
    DWORD used = 0;
    bool found = false;
    if (WSAIoctl(probe, SIO_GET_INTERFACE_LIST, nullptr, 0, entries, sizeof entries, &used, nullptr,
                 nullptr) == 0) {
        for (DWORD i = 0; i < used / sizeof(INTERFACE_INFO) && !found; ++i) {
            const INTERFACE_INFO& entry = entries[i];
            if ((entry.iiFlags & IFF_UP) == 0 || (entry.iiFlags & IFF_LOOPBACK) != 0) continue;
            if (entry.iiAddress.Address.sa_family != AF_INET) continue;
            r_address = FromSystem(entry.iiAddress.AddressIn);
            found = true;
        }
    }
    closesocket(probe);
    return found;
}

int32_t QVSocketSystemPoll(QVSocketPollEntry* entries, uint32_t count, double seconds, void* wake,
                           bool& r_woken) {
    r_woken = false;
    auto* waits = new (std::nothrow) WSAPOLLFD[count + 1];
    if (waits == nullptr) return -1;
    for (uint32_t i = 0; i < count; ++i) {
        SHORT events = 0;
        if (entries[i].want_read) events |= POLLRDNORM;
        if (entries[i].want_write) events |= POLLWRNORM;
        waits[i] = {Native(entries[i].handle), events, 0};
    }
    if (sEvent == nullptr) sEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int32_t answer = 0;
    for (int turn = 0; turn < 2; ++turn) {
        if (sEvent != nullptr) ResetEvent(sEvent);
        int ready = count == 0 ? 0 : WSAPoll(waits, ULONG(count), 0);
        if (ready < 0) {
            answer = -1;
            break;
        }
        if (ready > 0 || turn == 1 || seconds <= 0) {
            for (uint32_t i = 0; i < count; ++i) {
                SHORT got = waits[i].revents;
                QVSocketPollEntry& entry = entries[i];
                entry.readable = entry.want_read && (got & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
                entry.writable = entry.want_write && (got & (POLLWRNORM | POLLHUP | POLLERR)) != 0;
                entry.failed = (got & (POLLERR | POLLNVAL)) != 0;
                if (entry.readable || entry.writable || entry.failed) answer += 1;
            }
            break;
        }
        // Nothing ready: sleep on the handles' event and the wake-up object together.
        HANDLE handles[2];
        DWORD used = 0;
        if (wake != nullptr) handles[used++] = static_cast<HANDLE>(wake);
        if (sEvent != nullptr) handles[used++] = sEvent;
        auto milliseconds = DWORD(std::fmin(std::ceil(seconds * 1000), 4294967294.0));
        DWORD woke = used == 0 ? (Sleep(milliseconds), WAIT_TIMEOUT)
                               : WaitForMultipleObjects(used, handles, FALSE, milliseconds);
        if (wake != nullptr && woke == WAIT_OBJECT_0) {
            r_woken = true;
            break;
        }
        if (woke == WAIT_TIMEOUT) break;
    }
    delete[] waits;
    return answer;
}

void QVSocketSystemSelectEvents(QVSocketHandle handle, uint32_t events) {
    if (sWindow != nullptr) {
        WSAAsyncSelect(Native(handle), sWindow, WM_USER, long(events));
        return;
    }
    if (sEvent == nullptr) sEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (sEvent != nullptr) WSAEventSelect(Native(handle), sEvent, long(events));
}

bool QVSocketSystemCreateWindow(void) {
    if (sWindow == nullptr)
        sWindow = CreateWindowExA(0, "QVWinClass", "QVsocket", WS_POPUP, 0, 0, 8, 8, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    return sWindow != nullptr;
}

bool QVSocketSystemHasWindow(void) {
    return sWindow != nullptr;
}

void* QVSocketSystemGetReadinessEvent(void) {
    if (sEvent == nullptr) sEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return sEvent;
}

void QVSocketSystemPostNotification(QVSocketHandle handle, uint32_t event) {
    if (sWindow != nullptr) PostMessageW(sWindow, WM_USER, WPARAM(handle), LPARAM(event));
}

void QVSocketSystemNoteHandled(void) {
    QVWindowsDisplay::CurrentContext().handled = true;
}

}  // extern "C"
