// The network routines of scripts: sockets opened, read, written, secured and closed, listeners,
// the host and address functions, the urls the engine deletes itself or hands to the scripts as
// messages, the proxy script and the network settings behind the global properties.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"

class QVExecContext;

enum : uint32_t {
    kQVExecErrorBadNetworkInterface = 742,
    kQVExecErrorDatagramReadWithoutMessage = 779,
};

extern "C" {

// ---- Sockets: each finds its socket by name, caselessly, after the time-out scan ----

// 680 in secure mode; "socket is already open" when one of the name is; otherwise the socket
// opens (or the reason goes into the result). Verify and end point matter only when secure.
void QVNetworkExecOpenSocket(QVExecContext& context, QVNameRef name, QVNameRef from_address,
                             QVNameRef message, bool datagram, bool secure, bool verify,
                             QVNameRef endpoint);
// "it" becomes the listener's name (its port); the socket layer refuses secure listeners.
void QVNetworkExecAcceptConnections(QVExecContext& context, uint32_t port, QVNameRef message,
                                    bool datagram, bool secure);
// Items, lines and words read up to and including the first ",", line feed or space; other
// units read the count in bytes. Without a message "it" gets the bytes.
void QVNetworkExecReadFromSocketFor(QVExecContext& context, QVNameRef name, uint32_t count,
                                    uint32_t unit, QVNameRef message);
// Up to and including the text; empty: whatever is there; starting with byte 4: the end.
void QVNetworkExecReadFromSocketUntil(QVExecContext& context, QVNameRef name, QVStringRef sentinel,
                                      QVNameRef message);
void QVNetworkExecWriteToSocket(QVExecContext& context, QVNameRef name, QVStringRef data,
                                QVNameRef message);
void QVNetworkExecCloseSocket(QVExecContext& context, QVNameRef name);
// A plain open socket goes over to TLS at its next send or receive.
void QVNetworkExecSecureSocket(QVExecContext& context, QVNameRef name, bool verify,
                               QVNameRef endpoint);

// ---- Functions ----

[[nodiscard]] bool QVNetworkEvalHostName(QVExecContext& context, QVStringRef& r_text);
// "not an open socket" for a name no open socket has.
[[nodiscard]] bool QVNetworkEvalHostAddress(QVExecContext& context, QVNameRef socket,
                                            QVStringRef& r_text);
[[nodiscard]] bool QVNetworkEvalPeerAddress(QVExecContext& context, QVNameRef socket,
                                            QVStringRef& r_text);
[[nodiscard]] bool QVNetworkEvalHostAddressToName(QVExecContext& context, QVStringRef address,
                                                  QVStringRef& r_text);
[[nodiscard]] bool QVNetworkEvalHostNameToAddress(QVExecContext& context, QVStringRef name,
                                                  QVNameRef message, QVStringRef& r_text);
[[nodiscard]] bool QVNetworkEvalOpenSockets(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVNetworkEvalDNSServers(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVNetworkEvalCachedUrls(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVNetworkEvalUrlStatus(QVExecContext& context, QVStringRef url,
                                          QVStringRef& r_text);
// With a script (none: two arguments) the proxy script is replaced first, an empty one removing
// it; then its "__FindProxyForURL" answers for the url and host. Loading needs the alternate
// languages allowed (697).
[[nodiscard]] bool QVNetworkEvalProxyForUrl(QVExecContext& context, QVStringRef url,
                                            QVStringRef host, QVStringRef script,
                                            QVStringRef& r_text);
// Lets the proxy script go (engine open and close).
void QVNetworkReleaseProxyScript(void);

// ---- Urls ----

// Whether the text starts with a letter and has a ":" after two characters or more with two or
// more after it.
[[nodiscard]] bool QVUrlHasScheme(QVStringRef text);
void QVNetworkExecDeleteUrl(QVExecContext& context, QVStringRef url);
void QVNetworkExecLoadUrl(QVExecContext& context, QVStringRef url, QVNameRef message);
void QVNetworkExecUnloadUrl(QVExecContext& context, QVStringRef url);
void QVNetworkExecPostToUrl(QVExecContext& context, QVValueRef data, QVStringRef url);
// The return form with a url result: the first value is returned (the result), the second
// goes into the url result variable, where a url command reads what a handler fetched.
void QVNetworkSetUrlResult(QVExecContext& context, QVValueRef value, QVValueRef url_result);

// ---- Properties ----

void QVNetworkGetSocketTimeout(QVExecContext& context, void*, double& r_milliseconds);
void QVNetworkSetSocketTimeout(QVExecContext& context, void*, double milliseconds);
void QVNetworkGetDefaultInterface(QVExecContext& context, void*, QVStringRef& r_value);
// 742 for a text that holds no dotted IPv4 address.
void QVNetworkSetDefaultInterface(QVExecContext& context, void*, QVStringRef value);
void QVNetworkGetHttpProxy(QVExecContext& context, void*, QVStringRef& r_value);
void QVNetworkSetHttpProxy(QVExecContext& context, void*, QVStringRef value);
void QVNetworkGetHttpHeaders(QVExecContext& context, void*, QVStringRef& r_value);
void QVNetworkSetHttpHeaders(QVExecContext& context, void*, QVStringRef value);
// "host:port", empty without a host.
void QVNetworkGetFtpProxy(QVExecContext& context, void*, QVStringRef& r_value);
// The host before the first ":"; no ":" makes the port 80, a port that is no number up to 65535
// leaves it.
void QVNetworkSetFtpProxy(QVExecContext& context, void*, QVStringRef value);
void QVNetworkGetUrlResponse(QVExecContext& context, void*, QVStringRef& r_value);

}  // extern "C"
