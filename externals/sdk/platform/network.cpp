/*
 * Wraps POSIX stream sockets: Listen turns a numeric address into a bound, listening socket,
 * Accept waits on it for a connection, and Receive and Send move bytes on the result. A socket
 * object owns its descriptor and closes it when destroyed. Shutdown ends the traffic but leaves
 * the descriptor open, so its number cannot be reused while another thread still waits on it.
 */
#include "externals/sdk/platform/network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

ZPSocket::~ZPSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::unique_ptr<ZPSocket> ZPSocket::Listen(const std::string& address, uint16_t port,
                                           std::string& r_error) {
    // One zeroed buffer large enough for either family; v4 and v6 are two views of it, and length
    // tells bind how much was filled in.
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (address.empty()) {
        // Every address: IPv6 taking IPv4 too.
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_any;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        // No name lookup is done, so a host name such as "localhost" ends here.
        r_error = "not a numeric address: " + address;
        return nullptr;
    }
    int descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0 && address.empty()) {
        // No IPv6 here: every IPv4 address.
        storage = {};
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_ANY);
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
        descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    if (descriptor < 0) {
        r_error = std::strerror(errno);
        return nullptr;
    }
    int on = 1;
    (void)::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Set before bind, since the system may default to IPv6 only and the option cannot change once
    // bound.
    if (storage.ss_family == AF_INET6 && address.empty()) {
        int off = 0;
        (void)::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(descriptor, 16) != 0) {
        // errno is read before close, which could overwrite it.
        r_error = std::strerror(errno);
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<ZPSocket>(descriptor);
}

std::unique_ptr<ZPSocket> ZPSocket::Accept(int32_t timeout_ms) {
    pollfd wanted{descriptor_, POLLIN, 0};
    int ready = ::poll(&wanted, 1, timeout_ms);
    if (ready <= 0 || (wanted.revents & POLLIN) == 0) return nullptr;
    int client = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    // A socket shut down meanwhile may still poll as ready; accept4 then fails and gives none.
    if (client < 0) return nullptr;
    return std::make_unique<ZPSocket>(client);
}

size_t ZPSocket::Receive(char* buffer, size_t size) {
    for (;;) {
        ssize_t got = ::recv(descriptor_, buffer, size, 0);
        if (got >= 0) return size_t(got);
        // A signal that interrupts the wait is no error, so the read is tried again.
        if (errno != EINTR) return 0;
    }
}

bool ZPSocket::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The system may take only a part: of 10 bytes with 4 sent, the loop goes on with 6.
        // MSG_NOSIGNAL turns a closed peer into a false return instead of a SIGPIPE, which by
        // default ends the process.
        ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(sent));
    }
    return true;
}

void ZPSocket::Shutdown() {
    (void)::shutdown(descriptor_, SHUT_RDWR);
}

std::string ZPSocket::LocalAddress() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return "";
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return text;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // A mapped address, ::ffff:a.b.c.d, holds the IPv4 bytes in its last four, from index 12.
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
        ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        return text;
    }
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return text;
}

// After Listen on port 0 this gives the port the system chose; 0 means the query failed.
uint16_t ZPSocket::LocalPort() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}
