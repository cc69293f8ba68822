// Forward and reverse name lookups over getaddrinfo and getnameinfo, which BSD sockets and
// Winsock spell alike.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#endif

#include "engine/platform/socket_addresses.h"
#include "engine/platform/socket_system.h"

using namespace QVSocketSystemInternal;

namespace {

#ifdef _WIN32
using NameLength = DWORD;

// Winsock's lookup errors are socket errors already.
int32_t LookupError(int error) {
    return error;
}
#else
using NameLength = socklen_t;

int32_t LookupError(int error) {
    return error == EAI_SYSTEM ? errno : EHOSTUNREACH;
}
#endif

}  // namespace

extern "C" {

void* QVSocketSystemLookup(const char* host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int error = getaddrinfo(host, nullptr, &hints, &list);
    if (error != 0) {
        QVSocketSystemSetError(LookupError(error));
        return nullptr;
    }
    return list;
}

bool QVSocketSystemLookupNext(void*& x_cursor, QVSocketAddress& r_address) {
    for (auto* entry = static_cast<addrinfo*>(x_cursor); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
        r_address = FromSystem(*reinterpret_cast<sockaddr_in*>(entry->ai_addr));
        x_cursor = entry->ai_next;
        return true;
    }
    x_cursor = nullptr;
    return false;
}

void QVSocketSystemLookupFree(void* list) {
    if (list != nullptr) freeaddrinfo(static_cast<addrinfo*>(list));
}

bool QVSocketSystemAddressToName(const QVSocketAddress& address, char* r_name, size_t size) {
    sockaddr_in system = ToSystem(address);
    return getnameinfo(reinterpret_cast<sockaddr*>(&system), sizeof system, r_name,
                       NameLength(size), nullptr, 0, 0) == 0;
}

}  // extern "C"
