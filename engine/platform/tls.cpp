// The TLS side of a socket: the context and its checks, the client handshake at the first
// readiness of the connection, secure sends and receives on the layer's "try again"
// convention, the socket's own error slot and the shutdown before its handle closes.
#include "engine/platform/tls.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/platform/notify.h"
#include "engine/platform/security.h"
#include "engine/platform/socket_layer.h"
#include "engine/platform/sockets.h"
#include "engine/platform/tls_library.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"

using namespace QVSocketInternal;
using namespace QVTLSInternal;

namespace {

constexpr int kVerifyPeer = 1;                      // SSL_VERIFY_PEER
constexpr int kSetServerName = 55;                  // SSL_CTRL_SET_TLSEXT_HOSTNAME
constexpr int kSetMinimumVersion = 123;             // SSL_CTRL_SET_MIN_PROTO_VERSION
constexpr CLong kTLS12 = 0x0303;                    // TLS1_2_VERSION
constexpr uint64_t kIgnoreUnexpectedEOF = 1u << 7;  // SSL_OP_IGNORE_UNEXPECTED_EOF
constexpr int kWantRead = 2, kWantWrite = 3, kZeroReturn = 6;
constexpr int kSubjectAltName = 85, kCommonName = 13;  // NID_subject_alt_name, NID_commonName
constexpr int kDNSName = 2, kIPAddress = 7;            // GEN_DNS, GEN_IPADD
constexpr int kVerifyDepth = 9;
constexpr const char* kNoLibrary = "cannot load SSL library";

#define QV_ENTRY(name) \
    { #name, offsetof(Entries, name) }
const struct {
    const char* name;
    size_t offset;
} kEntries[] = {
    QV_ENTRY(TLS_method),
    QV_ENTRY(SSL_CTX_new),
    QV_ENTRY(SSL_CTX_free),
    QV_ENTRY(SSL_CTX_up_ref),
    QV_ENTRY(SSL_CTX_set1_cert_store),
    QV_ENTRY(SSL_CTX_set_verify),
    QV_ENTRY(SSL_CTX_set_verify_depth),
    QV_ENTRY(SSL_CTX_ctrl),
    QV_ENTRY(SSL_CTX_set_options),
    QV_ENTRY(SSL_CTX_load_verify_locations),
    QV_ENTRY(SSL_CTX_set_default_verify_paths),
    QV_ENTRY(SSL_CTX_get_cert_store),
    QV_ENTRY(SSL_new),
    QV_ENTRY(SSL_free),
    QV_ENTRY(SSL_set_fd),
    QV_ENTRY(SSL_set_connect_state),
    QV_ENTRY(SSL_ctrl),
    QV_ENTRY(SSL_connect),
    QV_ENTRY(SSL_read),
    QV_ENTRY(SSL_write),
    QV_ENTRY(SSL_get_error),
    QV_ENTRY(SSL_shutdown),
    QV_ENTRY(SSL_clear),
    QV_ENTRY(SSL_get_peer_certificate),
    QV_ENTRY(SSL_get_verify_result),
    QV_ENTRY(X509_get_ext_d2i),
    QV_ENTRY(OPENSSL_sk_num),
    QV_ENTRY(OPENSSL_sk_value),
    QV_ENTRY(GENERAL_NAMES_free),
    QV_ENTRY(GENERAL_NAME_get0_value),
    QV_ENTRY(ASN1_STRING_get0_data),
    QV_ENTRY(ASN1_STRING_length),
    QV_ENTRY(X509_get_subject_name),
    QV_ENTRY(X509_get_issuer_name),
    QV_ENTRY(X509_NAME_get_text_by_NID),
    QV_ENTRY(X509_NAME_oneline),
    QV_ENTRY(X509_free),
    QV_ENTRY(X509_STORE_CTX_get_current_cert),
    QV_ENTRY(X509_STORE_CTX_get_error),
    QV_ENTRY(X509_STORE_CTX_get_error_depth),
    QV_ENTRY(X509_verify_cert_error_string),
    QV_ENTRY(X509_STORE_add_cert),
    QV_ENTRY(X509_STORE_add_crl),
    QV_ENTRY(d2i_X509),
    QV_ENTRY(d2i_X509_CRL),
    QV_ENTRY(X509_CRL_free),
    QV_ENTRY(ERR_get_error),
    QV_ENTRY(ERR_error_string_n),
    QV_ENTRY(ERR_clear_error),
};
#undef QV_ENTRY

Entries sEntries;
bool sBound = false;

// The socket whose handshake runs: the verification callback fills its error slot.
QVSocket* sHandshaking = nullptr;

void SetSlot(char*& x_slot, const char* text) {
    char* copy = text != nullptr ? CopyBytes(text, uint32_t(std::strlen(text))) : nullptr;
    delete[] x_slot;
    x_slot = copy;
}

// The host the handshake names: the end-point name, else the socket name's host, cut at the
// first ":" or, without one, at the first "|".
char* CopyHost(const QVSocket& socket) {
    QVStringRef endpoint = NameText(socket.endpoint_name);
    uint32_t count = 0;
    char* host = NativeBytes(QVStringIsEmpty(endpoint) ? NameText(socket.name) : endpoint, count);
    if (host == nullptr) return nullptr;
    char* cut = std::strchr(host, ':');
    if (cut == nullptr) cut = std::strchr(host, '|');
    if (cut != nullptr) *cut = '\0';
    return host;
}

bool MatchesAddress(const Entries& e, const void* octets, const uint8_t address[4]) {
    return e.ASN1_STRING_length(octets) == 4 &&
           std::memcmp(e.ASN1_STRING_get0_data(octets), address, 4) == 0;
}

// The contexts sockets share, one per verify flag, with the key of the authorities they hold
// and the library load they were made under.
struct ContextCache {
    void* contexts[2] = {nullptr, nullptr};
    QVDataRef key = nullptr;
    uint32_t serial = 0;
};
ContextCache sContextCache;

void ForgetContexts(const Entries& e) {
    for (void*& context : sContextCache.contexts) {
        if (context != nullptr) e.SSL_CTX_free(context);
        context = nullptr;
    }
    ReleaseValue(sContextCache.key);
}

bool CacheHolds(QVDataRef key) {
    return sContextCache.key != nullptr && sContextCache.serial == QVSecurityLoadSerial() &&
           QVDataIsEqualTo(sContextCache.key, key);
}

// A reference to the shared context of the flag made from the same authorities; none when
// there is none yet.
void* SharedContext(const Entries& e, bool verify, QVDataRef key) {
    void* context = sContextCache.contexts[verify ? 1 : 0];
    if (context == nullptr || !CacheHolds(key) || e.SSL_CTX_up_ref(context) != 1) return nullptr;
    return context;
}

// Keeps a reference to a new context for the sockets that come next; other authorities than
// the cache's replace what it held.
void KeepContext(const Entries& e, bool verify, QVDataRef key, void* context) {
    if (!CacheHolds(key)) {
        ForgetContexts(e);
        sContextCache.key = QVValueRetain(key);
        sContextCache.serial = QVSecurityLoadSerial();
    }
    void*& slot = sContextCache.contexts[verify ? 1 : 0];
    if (slot != nullptr || e.SSL_CTX_up_ref(context) != 1) return;
    slot = context;
}

}  // namespace

namespace QVTLSInternal {

const Entries* Bind() {
    if (!QVSecurityLoad()) return nullptr;
    if (sBound) return &sEntries;
    Entries entries = {};
    for (const auto& entry : kEntries) {
        void* address = QVSecurityLookupEntry(entry.name);
        if (address == nullptr) {
            QVErrorReset();
            return nullptr;
        }
        std::memcpy(reinterpret_cast<char*>(&entries) + entry.offset, &address, sizeof address);
    }
    sEntries = entries;
    sBound = true;
    return &sEntries;
}

}  // namespace QVTLSInternal

extern "C" {

int QVSocketVerifyCallback(int preverified, void* store) {
    if (preverified != 0) return preverified;
    const Entries& e = sEntries;
    void* certificate = e.X509_STORE_CTX_get_current_cert(store);
    int code = e.X509_STORE_CTX_get_error(store);
    char issuer[256] = "", subject[256] = "";
    if (certificate != nullptr) {
        e.X509_NAME_oneline(e.X509_get_issuer_name(certificate), issuer, sizeof issuer);
        e.X509_NAME_oneline(e.X509_get_subject_name(certificate), subject, sizeof subject);
    }
    const char* reason = e.X509_verify_cert_error_string(code);
    char report[1024];
    std::snprintf(report, sizeof report,
                  "-Error with certificate at depth: %i\n  issuer   = %s\n  subject  = %s\n"
                  "  err %i:%s\n",
                  e.X509_STORE_CTX_get_error_depth(store), issuer, subject, code,
                  reason != nullptr ? reason : "");
    if (sHandshaking != nullptr) SetSlot(sHandshaking->tls_error, report);
    return 0;
}

int32_t QVSocketCheckPeerName(void* connection, const char* host) {
    const Entries* e = Bind();
    if (e == nullptr || connection == nullptr || host == nullptr || *host == '\0')
        return kQVTLSNameMismatch;
    void* certificate = e->SSL_get_peer_certificate(connection);
    if (certificate == nullptr) return kQVTLSNameMismatch;
    uint8_t address[4];
    bool is_address = QVHostIsIPv4Address(host, address);
    bool matched = false, has_dns_names = false;
    if (void* names = e->X509_get_ext_d2i(certificate, kSubjectAltName, nullptr, nullptr)) {
        int count = e->OPENSSL_sk_num(names);
        for (int i = 0; i < count && !matched; ++i) {
            int type = 0;
            void* value = e->GENERAL_NAME_get0_value(e->OPENSSL_sk_value(names, i), &type);
            if (value == nullptr) continue;
            if (type == kDNSName) {
                has_dns_names = true;
                matched = !is_address &&
                          QVHostNameMatches(
                              reinterpret_cast<const char*>(e->ASN1_STRING_get0_data(value)),
                              size_t(e->ASN1_STRING_length(value)), host);
            } else if (type == kIPAddress) {
                matched = is_address && MatchesAddress(*e, value, address);
            }
        }
        e->GENERAL_NAMES_free(names);
    }
    if (!matched && !has_dns_names && !is_address) {
        char common_name[256];
        int length = e->X509_NAME_get_text_by_NID(e->X509_get_subject_name(certificate),
                                                  kCommonName, common_name, sizeof common_name);
        matched = length > 0 && QVHostNameMatches(common_name, size_t(length), host);
    }
    e->X509_free(certificate);
    return matched ? int32_t(e->SSL_get_verify_result(connection)) : kQVTLSNameMismatch;
}

char* QVSocketTakeTLSError(QVSocket* socket) {
    const Entries* e = Bind();
    if (e == nullptr) return CopyBytes(kNoLibrary, uint32_t(std::strlen(kNoLibrary)));
    if (socket != nullptr && socket->tls_error != nullptr) {
        char* text = socket->tls_error;
        socket->tls_error = nullptr;
        e->ERR_clear_error();
        return text;
    }
    ErrorCode first = e->ERR_get_error();
    e->ERR_clear_error();
    if (first == 0) return nullptr;
    char text[256];
    e->ERR_error_string_n(first, text, sizeof text);
    return CopyBytes(text, uint32_t(std::strlen(text)));
}

}  // extern "C"

// ---- The socket's TLS side ----------------------------------------------------------------------

void QVSocket::Secure(bool verify_peer, QVStringRef endpoint) {
    // TLS runs over one stream connection: not over datagrams, not on a listener.
    if (secure || datagram || listening) return;
    tls_flags |= kQVTLSClientHandshakeDue;
    secure = true;
    verify = verify_peer;
    QVNameRef name_of_endpoint = nullptr;
    if (verify_peer && endpoint != nullptr && !QVStringIsEmpty(endpoint) &&
        QVNameCreate(endpoint, name_of_endpoint)) {
        ReleaseValue(endpoint_name);
        endpoint_name = name_of_endpoint;
    }
    SelectEvents();
}

bool QVSocket::InitTLSContext() {
    const Entries* e = Bind();
    if (e == nullptr) return false;
    if (tls_context != nullptr) return true;
    // Sockets share a context per verify flag while the authorities stay the same: making one
    // and parsing its authorities costs more than the handshake it serves.
    QVAutoDataRef key;
    bool shareable = QVSecurityCopyCertificateAuthoritiesKey(key.Out());
    if (shareable) {
        if (void* shared = SharedContext(*e, verify, key)) {
            tls_context = shared;
            return true;
        }
    }
    void* context = e->SSL_CTX_new(e->TLS_method());
    if (context == nullptr) return false;
    void* sibling = shareable ? SharedContext(*e, !verify, key) : nullptr;
    if (sibling != nullptr) {
        // The same authorities already loaded: their store serves both.
        e->SSL_CTX_set1_cert_store(context, e->SSL_CTX_get_cert_store(sibling));
        e->SSL_CTX_free(sibling);
    } else {
        QVAutoStringRef failure;
        if (!QVSecurityLoadCertificateAuthorities(context, failure.Out())) {
            char* text = nullptr;
            uint32_t count = 0;
            if (failure) text = NativeBytes(failure, count);
            delete[] tls_error;
            tls_error = text;
            e->SSL_CTX_free(context);
            return false;
        }
    }
    // Nothing older than TLS 1.2 is spoken.
    e->SSL_CTX_ctrl(context, kSetMinimumVersion, kTLS12, nullptr);
    // A peer that drops the connection without a closing alert reads as closed, as it always
    // did before OpenSSL 3.
    e->SSL_CTX_set_options(context, kIgnoreUnexpectedEOF);
    e->SSL_CTX_set_verify(context, verify ? kVerifyPeer : 0,
                          verify ? QVSocketVerifyCallback : nullptr);
    e->SSL_CTX_set_verify_depth(context, kVerifyDepth);
    if (shareable) KeepContext(*e, verify, key, context);
    tls_context = context;
    return true;
}

bool QVSocket::StartTLSClient() {
    tls_flags &= uint16_t(~(kQVTLSClientHandshakeDue | kQVTLSWantsWritable));
    if (!InitTLSContext()) return false;
    const Entries& e = sEntries;
    char* host = CopyHost(*this);
    if (host == nullptr) return false;
    QVScopeExit free_host([&] { delete[] host; });
    if (tls_connection == nullptr) {
        void* connection = e.SSL_new(tls_context);
        if (connection == nullptr) return false;
        e.SSL_set_connect_state(connection);
        if (e.SSL_set_fd(connection, int(handle)) != 1) {
            e.SSL_free(connection);
            return false;
        }
        // No server name for an address: RFC 6066 allows only host names.
        uint8_t address[4];
        if (*host != '\0' && !QVHostIsIPv4Address(host, address))
            e.SSL_ctrl(connection, kSetServerName, 0, host);
        tls_connection = connection;
    }
    e.ERR_clear_error();
    sHandshaking = this;
    int result = e.SSL_connect(tls_connection);
    sHandshaking = nullptr;
    if (result == 1) {
        if (verify) {
            int32_t code = QVSocketCheckPeerName(tls_connection, host);
            if (code != 0) {
                SetSlot(tls_error, e.X509_verify_cert_error_string(code));
                return false;
            }
        }
        tls_flags |= kQVTLSHandshakeDone;
        // Writes queued meanwhile go now; a socket window reports no new writability.
        if (writes != nullptr) QVSocketSystemPostNotification(handle, kQVSocketEventWrite);
    } else {
        int failure = e.SSL_get_error(tls_connection, result);
        if (failure != kWantRead && failure != kWantWrite) return false;
        tls_flags |= kQVTLSClientHandshakeDue;
        if (failure == kWantWrite) tls_flags |= kQVTLSWantsWritable;
    }
    SelectEvents();
    return true;
}

void QVSocket::ShutdownTLS() {
    if (tls_context == nullptr && tls_connection == nullptr) return;
    const Entries& e = sEntries;
    if (tls_connection != nullptr) {
        if ((tls_flags & kQVTLSHandshakeDone) != 0)
            e.SSL_shutdown(tls_connection);
        else
            e.SSL_clear(tls_connection);
        e.SSL_free(tls_connection);
    }
    if (tls_context != nullptr) e.SSL_CTX_free(tls_context);
    tls_connection = nullptr;
    tls_context = nullptr;
    tls_flags = 0;
}

void QVSocket::FailTLS() {
    char* text = QVSocketTakeTLSError(this);
    if (text != nullptr && error == nullptr) {
        error = text;
    } else {
        delete[] text;
    }
    NotifyErrorOrClosed();
    QVSocketSystemSetWouldBlock();
}

bool QVSocket::WantsWritable() const {
    if (!connected) return true;
    if (!secure) return writes != nullptr;
    if ((tls_flags & kQVTLSWantsWritable) != 0) return true;
    // A plain write queued before the switch goes first.
    if (writes != nullptr && !writes->secure) return true;
    // A handshake not begun yet starts at the next writability; one under way waits for the
    // peer, as does a write that wants to read.
    if ((tls_flags & kQVTLSClientHandshakeDue) != 0) return tls_connection == nullptr;
    if ((tls_flags & kQVTLSWriteWantsReadable) != 0) return false;
    return writes != nullptr;
}

void QVSocket::StepTLS() {
    if (!secure || !connected || !HasHandle() || (writes != nullptr && !writes->secure)) return;
    if ((tls_flags & kQVTLSClientHandshakeDue) != 0) {
        if (!StartTLSClient()) FailTLS();
        return;
    }
    if ((tls_flags & kQVTLSWantsWritable) != 0) {
        // A read waited for the socket to become writable: it runs again.
        tls_flags &= uint16_t(~kQVTLSWantsWritable);
        if (QVSocketSystemHasWindow()) {
            QVSocketSystemPostNotification(handle, kQVSocketEventOutOfBand);
        } else {
            read_wanted = true;
            QVNotifyWake();
        }
    }
}

int64_t QVSocket::SendTLS(const void* bytes, uint32_t count) {
    tls_flags &= uint16_t(~(kQVTLSWriteWaits | kQVTLSWriteWantsReadable));
    if ((tls_flags & kQVTLSClientHandshakeDue) != 0) {
        if (connected && !StartTLSClient()) FailTLS();
        QVSocketSystemSetWouldBlock();
        return -1;
    }
    if (tls_connection == nullptr || count == 0) return 0;
    const Entries& e = sEntries;
    e.ERR_clear_error();
    int sent = e.SSL_write(tls_connection, bytes, int(std::min<uint32_t>(count, 0x7FFFFFFF)));
    if (sent > 0) return sent;
    int failure = e.SSL_get_error(tls_connection, sent);
    if (failure != kWantRead && failure != kWantWrite) {
        FailTLS();
        return -1;
    }
    tls_flags |= kQVTLSWriteWaits;
    if (failure == kWantRead) tls_flags |= kQVTLSWriteWantsReadable;
    SelectEvents();
    QVSocketSystemSetWouldBlock();
    return -1;
}

int64_t QVSocket::ReceiveTLS(void* into, uint32_t size) {
    tls_flags &= uint16_t(~kQVTLSReadWaits);
    if ((tls_flags & kQVTLSClientHandshakeDue) != 0) {
        // Not before the connection is made, nor before a plain write queued ahead of the
        // switch has gone.
        if (connected && (writes == nullptr || writes->secure) && !StartTLSClient()) {
            FailTLS();
            return -1;
        }
        QVSocketSystemSetWouldBlock();
        return -1;
    }
    if (tls_connection == nullptr) return 0;
    const Entries& e = sEntries;
    e.ERR_clear_error();
    int received = e.SSL_read(tls_connection, into, int(std::min<uint32_t>(size, 0x7FFFFFFF)));
    if (received > 0) {
        // A read that had waited for writability is done with it.
        tls_flags &= uint16_t(~kQVTLSWantsWritable);
        return received;
    }
    int failure = e.SSL_get_error(tls_connection, received);
    if (failure == kZeroReturn) return 0;
    if (failure != kWantRead && failure != kWantWrite) {
        FailTLS();
        return -1;
    }
    tls_flags |= kQVTLSReadWaits;
    if (failure == kWantWrite) tls_flags |= kQVTLSWantsWritable;
    SelectEvents();
    QVSocketSystemSetWouldBlock();
    return -1;
}

void QVSocket::CloseHandle() {
    ShutdownTLS();
    if (HasHandle() && !shared) QVSocketSystemClose(handle);
    handle = kQVNoSocket;
}
