/*
 * Collects the machine's IPv4 addresses in dotted form into one string, a newline between each
 * two. When the system cannot list its interfaces the string stays empty and is still handed over.
 */
#include "engine/platform/network_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

#include "foundation/auto_ref.h"

extern "C" {

bool QVNetworkListAdapterAddresses(QVStringRef& r_list) {
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    struct ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) == 0) {
        QVScopeExit free_addresses([&] { freeifaddrs(addresses); });
        for (struct ifaddrs* a = addresses; a != nullptr; a = a->ifa_next) {
            // An interface may have no address at all, so the null test comes before the family is
            // read.
            if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN];
            const auto* address = reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
            // The newline goes in front of each address but the first, so the list never ends in
            // one.
            if ((!QVStringIsEmpty(list.Get()) && !QVStringAppendNativeChar(list.Get(), '\n')) ||
                !QVStringAppendNativeChars(list.Get(), text, std::strlen(text)))
                return false;
        }
    }
    return list.HandTo(QVStringCopyAndRelease, r_list);
}

}  // extern "C"
