// TLS on sockets: the client handshake over a socket's non-blocking connection, the checks of
// the server's certificate and name, and the certificate authorities a context trusts. OpenSSL
// is reached only through the security library's entry points, bound by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"

struct QVSocket;

// The TLS flags of a socket.
enum : uint16_t {
    kQVTLSHandshakeDone = 2,
    kQVTLSClientHandshakeDue = 4,
    kQVTLSReadWaits = 8,
    kQVTLSWriteWaits = 16,
    kQVTLSServerHandshakeDue = 64,
    // The handshake or a TLS operation waits for the socket to become writable.
    kQVTLSWantsWritable = 128,
    // The last TLS write waits for the socket to become readable.
    kQVTLSWriteWantsReadable = 256,
};

// The verification result a name mismatch reports (X509_V_ERR_APPLICATION_VERIFICATION).
constexpr int32_t kQVTLSNameMismatch = 50;

extern "C" {

// One label of a certificate name against one of the host (RFC 6125): a single "*" in the
// pattern matches any run of the label's characters, letters compare without ASCII case.
[[nodiscard]] bool QVWildcardMatch(const char* pattern, size_t pattern_length, const char* label,
                                   size_t label_length);
// A certificate DNS name against a host name: the same labels, compared without ASCII case; a
// wildcard only in the leftmost label, of a name with at least three labels, never in an
// internationalised label and never for a host that is an address. A name holding a zero byte
// matches nothing.
[[nodiscard]] bool QVHostNameMatches(const char* certificate_name, size_t certificate_length,
                                     const char* host);
// Whether the host is a dotted IPv4 address; its four bytes in network order.
[[nodiscard]] bool QVHostIsIPv4Address(const char* host, uint8_t r_address[4]);

// The verification result for the server of the connection (an SSL object): 0 when its
// certificate names the host and the chain verified, else the code of the failure (50 for the
// name). An address host is matched only against the certificate's IP addresses; the
// commonName only when the certificate has no DNS names.
int32_t QVSocketCheckPeerName(void* connection, const char* host);

// OpenSSL's verification callback (store: an X509_STORE_CTX): a passing result unchanged; a
// failure fills the error slot of the socket whose handshake runs with the four-line report of
// the certificate and fails the handshake.
int QVSocketVerifyCallback(int preverified, void* store);

// The text of the socket's last TLS failure, in a block the caller deletes (delete[]): "cannot
// load SSL library", the certificate report, or OpenSSL's first queued error; none when there
// is nothing to tell. The socket's slot is emptied.
char* QVSocketTakeTLSError(QVSocket* socket);

// Loads the authorities "sslcertificates" names into a context (an SSL_CTX): the system store
// when empty, else each line a file or a folder of ".pem" files. False with the text to report.
[[nodiscard]] bool QVSecurityLoadCertificateAuthorities(void* context, QVStringRef& r_error);
// What the authorities "sslcertificates" names are made of, equal for as long as they stay the
// same: each file's native path and bytes, and empty for the system store (kept as loaded until
// the library's next load). False when a file cannot be read.
[[nodiscard]] bool QVSecurityCopyCertificateAuthoritiesKey(QVDataRef& r_key);

}  // extern "C"
