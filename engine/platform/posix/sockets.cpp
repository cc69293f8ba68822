// BSD sockets: every handle non-blocking, readiness by poll() over the handles and the main
// thread's wake-up descriptor in one wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <new>

#include "engine/platform/notify.h"
#include "engine/platform/socket_addresses.h"
#include "engine/platform/socket_system.h"

using namespace QVSocketSystemInternal;

namespace {

// A handle is the descriptor number itself in a wider type. kQVNoSocket must not get this far as
// if it were an open socket, which is why QVSocketSystemClose tests for it.
int Descriptor(QVSocketHandle handle) {
    return int(handle);
}

// setsockopt takes these switches as a whole int, so the bool is widened to 1 or 0 first and the
// size passed is that of the int.
bool SetFlag(QVSocketHandle handle, int level, int option, bool on) {
    int value = on ? 1 : 0;
    return setsockopt(Descriptor(handle), level, option, &value, sizeof value) == 0;
}

}  // namespace

extern "C" {

bool QVSocketSystemStart(void) {
    // OpenSSL writes a TLS session with plain writes: a peer that has gone must give an error,
    // not the signal that ends the engine.
    static bool started = false;
    // The setting covers the whole process. The static flag makes it once, so a later call does
    // not undo a SIGPIPE handling chosen in between.
    if (!started) signal(SIGPIPE, SIG_IGN);
    started = true;
    return true;
}

// errno belongs to the calling thread and the next system call may overwrite it, so it has to be
// read on the same thread directly after the call that failed.
int32_t QVSocketSystemGetError(void) {
    return errno;
}

void QVSocketSystemSetError(int32_t error) {
    errno = error;
}

bool QVSocketSystemIsWouldBlock(int32_t error) {
    // EINPROGRESS is in the list because a non-blocking connect reports its normal start that way.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

bool QVSocketSystemIsNotConnected(int32_t error) {
    return error == ENOTCONN;
}

bool QVSocketSystemIsInterrupted(int32_t error) {
    return error == EINTR;
}

// Lets code that finds nothing to do leave the same error a real socket call would, so that
// QVSocketSystemIsWouldBlock answers true for it.
void QVSocketSystemSetWouldBlock(void) {
    errno = EAGAIN;
}

QVSocketHandle QVSocketSystemCreate(bool datagram) {
    // The new socket still blocks: QVSocketSystemSetNonBlocking has to follow. SOCK_CLOEXEC keeps
    // programs the engine starts from inheriting the descriptor and holding the connection open.
    int descriptor = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    return descriptor < 0 ? kQVNoSocket : QVSocketHandle(descriptor);
}

void QVSocketSystemClose(QVSocketHandle handle) {
    if (handle != kQVNoSocket) close(Descriptor(handle));
}

bool QVSocketSystemSetNonBlocking(QVSocketHandle handle) {
    // The flags are read first and O_NONBLOCK is added to them, because F_SETFL replaces the whole
    // set.
    int flags = fcntl(Descriptor(handle), F_GETFL);
    return flags >= 0 && fcntl(Descriptor(handle), F_SETFL, flags | O_NONBLOCK) == 0;
}

bool QVSocketSystemSetReuseAddress(QVSocketHandle handle, bool on) {
    return SetFlag(handle, SOL_SOCKET, SO_REUSEADDR, on);
}

bool QVSocketSystemSetBroadcast(QVSocketHandle handle, bool on) {
    return SetFlag(handle, SOL_SOCKET, SO_BROADCAST, on);
}

bool QVSocketSystemBind(QVSocketHandle handle, const QVSocketAddress& address) {
    sockaddr_in system = ToSystem(address);
    return bind(Descriptor(handle), reinterpret_cast<sockaddr*>(&system), sizeof system) == 0;
}

bool QVSocketSystemListen(QVSocketHandle handle) {
    return listen(Descriptor(handle), SOMAXCONN) == 0;
}

bool QVSocketSystemConnect(QVSocketHandle handle, const QVSocketAddress& address) {
    sockaddr_in system = ToSystem(address);
    if (connect(Descriptor(handle), reinterpret_cast<sockaddr*>(&system), sizeof system) == 0)
        return true;
    // True means connected or under way. After EINPROGRESS or EINTR the handshake goes on in the
    // kernel, and its outcome shows later when the handle polls as writable or failed.
    return errno == EINPROGRESS || errno == EINTR || errno == EAGAIN;
}

QVSocketHandle QVSocketSystemAccept(QVSocketHandle handle, QVSocketAddress& r_peer) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Linux does not pass the listener's non-blocking flag on to the accepted socket, so both
    // flags are asked for here, in the same step that creates the descriptor.
    int descriptor = accept4(Descriptor(handle), reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor < 0) return kQVNoSocket;
    r_peer = FromSystem(peer);
    return QVSocketHandle(descriptor);
}

bool QVSocketSystemGetLocalAddress(QVSocketHandle handle, QVSocketAddress& r_address) {
    sockaddr_in system{};
    socklen_t length = sizeof system;
    if (getsockname(Descriptor(handle), reinterpret_cast<sockaddr*>(&system), &length) != 0)
        return false;
    r_address = FromSystem(system);
    return true;
}

bool QVSocketSystemGetPeerAddress(QVSocketHandle handle, QVSocketAddress& r_address) {
    sockaddr_in system{};
    socklen_t length = sizeof system;
    if (getpeername(Descriptor(handle), reinterpret_cast<sockaddr*>(&system), &length) != 0)
        return false;
    r_address = FromSystem(system);
    return true;
}

int64_t QVSocketSystemSend(QVSocketHandle handle, const void* bytes, uint32_t count) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error for this call, whatever the process
    // does with SIGPIPE. Fewer bytes than count may be taken; the result says how many.
    return send(Descriptor(handle), bytes, count, MSG_NOSIGNAL);
}

int64_t QVSocketSystemReceive(QVSocketHandle handle, void* buffer, uint32_t size) {
    // On a stream 0 means that the peer has closed its side, while -1 with a would-block error
    // means only that nothing has arrived yet.
    return recv(Descriptor(handle), buffer, size, 0);
}

int64_t QVSocketSystemSendTo(QVSocketHandle handle, const void* bytes, uint32_t count,
                             const QVSocketAddress& address) {
    sockaddr_in system = ToSystem(address);
    return sendto(Descriptor(handle), bytes, count, MSG_NOSIGNAL,
                  reinterpret_cast<sockaddr*>(&system), sizeof system);
}

int64_t QVSocketSystemReceiveFrom(QVSocketHandle handle, void* buffer, uint32_t size,
                                  QVSocketAddress& r_sender) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // One call takes one datagram, and whatever does not fit in size is lost. A result of 0 is an
    // empty datagram, not a close.
    ssize_t received = recvfrom(Descriptor(handle), buffer, size, 0,
                                reinterpret_cast<sockaddr*>(&sender), &length);
    // After a failure the sender was never filled in, so the caller's address is left as it was.
    if (received >= 0) r_sender = FromSystem(sender);
    return received;
}

uint32_t QVSocketSystemGetAvailable(QVSocketHandle handle) {
    int available = 0;
    // A failed query also gives 0, so 0 does not prove that the socket is healthy and merely
    // empty.
    if (ioctl(Descriptor(handle), FIONREAD, &available) != 0 || available < 0) return 0;
    return uint32_t(available);
}

bool QVSocketSystemIsReadable(QVSocketHandle handle) {
    pollfd entry = {Descriptor(handle), POLLIN, 0};
    // The timeout of 0 makes this a look without a wait. Hang-up and error count as readable
    // because a receive then returns at once with the close or the error.
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool QVSocketSystemGetHostName(char* r_name, size_t size) {
    if (gethostname(r_name, size) != 0) return false;
    // gethostname may cut a long name without ending it, so the last byte is set here; size must
    // be at least 1.
    r_name[size - 1] = '\0';
    return true;
}

bool QVSocketSystemGetLocalInterfaceAddress(QVSocketAddress& r_address) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    // Takes the first IPv4 address, in the system's order, of an interface that is up and not
    // loopback. An interface without an address has a null ifa_addr, so that test comes first.
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        r_address = FromSystem(*reinterpret_cast<sockaddr_in*>(entry->ifa_addr));
        found = true;
    }
    // The list belongs to this function and is freed whether or not an address was found;
    // r_address already holds its own converted value.
    freeifaddrs(list);
    return found;
}

int32_t QVSocketSystemPoll(QVSocketPollEntry* entries, uint32_t count, double seconds, void* wake,
                           bool& r_woken) {
    r_woken = false;
    // One array of every handle and the wake-up descriptor: no limit on how many.
    auto* waits = new (std::nothrow) pollfd[count + 1];
    if (waits == nullptr) return -1;
    for (uint32_t i = 0; i < count; ++i) {
        short events = 0;
        if (entries[i].want_read) events |= POLLIN;
        if (entries[i].want_write) events |= POLLOUT;
        // An entry that wants neither direction still takes its place, so waits[i] and entries[i]
        // stay paired; poll reports errors and hang-ups on it even with no events asked for.
        waits[i] = {Descriptor(entries[i].handle), events, 0};
    }
    nfds_t used = count;
    // The wake-up descriptor travels as a pointer-sized number and sits directly behind the
    // handles, at waits[count], where it is looked up after the wait.
    if (wake != nullptr) waits[used++] = {int(reinterpret_cast<intptr_t>(wake)), POLLIN, 0};
    // Rounding up keeps a short wait from becoming a busy loop: 0.0004 s is 0.4 ms and waits 1 ms.
    // The upper bound keeps the value within int, and zero or negative seconds only look.
    int timeout = seconds <= 0 ? 0 : int(std::fmin(std::ceil(seconds * 1000), 2147483647.0));
    int ready = poll(waits, used, timeout);
    int32_t answer = 0;
    if (ready < 0) {
        // A signal ends the wait early and counts as nothing ready rather than as a failure. On
        // this path the entries' result flags are not written.
        answer = errno == EINTR ? 0 : -1;
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            short got = waits[i].revents;
            QVSocketPollEntry& entry = entries[i];
            // A peer's close reads as readable: the receive of 0 bytes reports it.
            entry.readable = entry.want_read && (got & (POLLIN | POLLHUP | POLLERR)) != 0;
            entry.writable = entry.want_write && (got & (POLLOUT | POLLHUP | POLLERR)) != 0;
            entry.failed = (got & (POLLERR | POLLNVAL)) != 0;
            // An entry counts once however many of its flags are set, and the wake-up is reported
            // through r_woken alone, so 0 with r_woken true is a normal result.
            if (entry.readable || entry.writable || entry.failed) answer += 1;
        }
        if (wake != nullptr && (waits[count].revents & POLLIN) != 0) {
            r_woken = true;
            // Takes the wake-up so the next wait sleeps again.
            QVNotifyWaitForWake(0);
        }
    }
    delete[] waits;
    return answer;
}

void QVSocketSystemSelectEvents(QVSocketHandle, uint32_t) {}

// Readiness comes from polling here, so there is no notification window: the window and event
// calls answer false or null, and the posting calls do nothing.
bool QVSocketSystemCreateWindow(void) {
    return false;
}

bool QVSocketSystemHasWindow(void) {
    return false;
}

void* QVSocketSystemGetReadinessEvent(void) {
    return nullptr;
}

void QVSocketSystemPostNotification(QVSocketHandle, uint32_t) {}

void QVSocketSystemNoteHandled(void) {}

}  // extern "C"
