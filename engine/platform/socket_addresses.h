// The system's IPv4 address record and ours, which both socket layers convert between. Included
// by the socket files of each system after its own socket headers.
#pragma once

#include <cstring>

#include "engine/platform/socket_system.h"

namespace QVSocketSystemInternal {

inline sockaddr_in ToSystem(const QVSocketAddress& address) {
    sockaddr_in system{};
    std::memcpy(&system, &address, sizeof system);
    system.sin_family = AF_INET;
    return system;
}

inline QVSocketAddress FromSystem(const sockaddr_in& system) {
    QVSocketAddress address{};
    std::memcpy(&address, &system, sizeof address);
    address.family = kQVAddressFamilyInet;
    return address;
}

}  // namespace QVSocketSystemInternal
