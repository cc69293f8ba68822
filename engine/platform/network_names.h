// Names of network peers: "host", "host:port" or "host:port|endpoint" split and resolved into
// IPv4 socket addresses, forward and reverse lookups on threads of their own whose answers reach
// the main thread through the notification queue, and addresses made text again.
#pragma once

#include <cstdint>

#include "engine/platform/socket_system.h"
#include "foundation/string.h"

class QVObject;

// Called on the main thread once per address of a forward lookup, in the resolver's order;
// answers whether more are wanted. A failed lookup calls it once with no address.
typedef bool (*QVHostLookupCallback)(void* context, bool success, bool is_last,
                                     const QVSocketAddress* address, uint32_t length);
// The outcome of resolving a name, on the main thread.
typedef void (*QVResolveCallback)(void* context, bool success, const QVSocketAddress* address);
// The outcome of a reverse lookup or a numeric conversion.
typedef void (*QVAddressNameCallback)(void* context, bool success, const char* name);

// A text without room for a name's end: what the lookups copy host names into.
constexpr uint32_t kQVHostNameSize = 64;

extern "C" {

// Forward and reverse lookups whose completion has not run yet.
extern int32_t gQVNetworkLookupsInProgress;

// Host and port: the host (none when empty or absent) and the port (-1 when absent). Errors
// go into the result: "not a valid host:port string", "not a valid port", "can't set port".
[[nodiscard]] bool QVNetworkSplitHostAndPort(QVStringRef text, QVStringRef& r_host,
                                             int32_t& r_port);
// The port of a service name from the service table, first match; false when not there.
[[nodiscard]] bool QVNetworkLookupService(const char* name, uint16_t& r_port);
// Host, port and end point of "host:port|endpoint", unchecked; absent parts are empty.
[[nodiscard]] bool QVNetworkSplitEndpoint(QVStringRef text, QVStringRef& r_host,
                                          QVStringRef& r_port, QVStringRef& r_endpoint);
[[nodiscard]] bool QVNetworkGetHostPart(QVStringRef text, QVStringRef& r_host);

// Resolves "host[:port][|endpoint]" (port 80 when none). Without a callback it waits and fills
// the address; with one it answers at once and the callback gets the outcome.
[[nodiscard]] bool QVNetworkResolve(QVStringRef text, QVSocketAddress& r_address,
                                    QVResolveCallback callback, void* context);
[[nodiscard]] bool QVNetworkResolveNow(QVStringRef text, QVSocketAddress& r_address);
[[nodiscard]] bool QVNetworkResolveHostAndPort(QVStringRef host, uint16_t port,
                                               QVSocketAddress& r_address,
                                               QVResolveCallback callback, void* context);
[[nodiscard]] bool QVNetworkResolveHostAndPortNow(QVStringRef host, uint16_t port,
                                                  QVSocketAddress& r_address);

// A forward lookup on a thread; waiting, the caller runs a non-dispatching wait of at most the
// socket time-out a turn until the answer is in.
[[nodiscard]] bool QVNetworkLookupHost(const char* host, const char* service, int32_t socket_type,
                                       bool wait, QVHostLookupCallback callback, void* context);
// With the flag a reverse lookup on a thread, else the numeric text at once.
[[nodiscard]] bool QVNetworkAddressToName(const QVSocketAddress& address, uint32_t length,
                                          bool lookup, bool wait, QVAddressNameCallback callback,
                                          void* context);
[[nodiscard]] bool QVNetworkAddressToString(const QVSocketAddress& address, uint32_t length,
                                            bool lookup, QVStringRef& r_string);
// The dotted text of the address.
void QVNetworkFormatAddress(const QVSocketAddress& address, char (&r_text)[16]);
// Parses a dotted IPv4 address (four decimal parts of 0 to 255), nothing else.
[[nodiscard]] bool QVNetworkParseDottedAddress(const char* text, uint32_t length,
                                               uint8_t (&r_bytes)[4]);

// Runs the function with the argument on a detached thread.
[[nodiscard]] bool QVResolverStartThread(void (*function)(void*), void* argument);

// The first address of the name now, as dotted text.
[[nodiscard]] bool QVNetworkResolveToAddressText(QVStringRef name, QVStringRef& r_text);
// The first interface that is up and no loopback, as dotted text; empty when none.
[[nodiscard]] bool QVNetworkGetLocalIPAddress(QVStringRef& r_text);
// The machine's name; empty when the socket layer cannot start.
[[nodiscard]] bool QVNetworkGetHostName(QVStringRef& r_text);
// "hostaddresstoname": the name of the text's host; empty with "invalid host address" in the
// result on any failure.
[[nodiscard]] bool QVNetworkHostAddressToName(QVStringRef text, QVStringRef& r_name);
// "hostnametoaddress": every address of the text's host, one a line; with a message the list
// comes later, queued to the object with the host text.
[[nodiscard]] bool QVNetworkHostNameToAddress(QVStringRef text, QVObject* object, QVNameRef message,
                                              QVStringRef& r_list);

}  // extern "C"
