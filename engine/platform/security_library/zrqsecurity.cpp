// The OpenSSL 1.1 entry points of the security bridge that OpenSSL 3 keeps only as macros or has
// dropped, and the providers its ciphers need: the default one and the legacy one for the old
// ciphers.
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <cstdlib>

// Linux exports what is marked; the Windows library exports what zrqsecurity.def names.
#ifdef _WIN32
#define ZRQ_EXPORT
#else
#define ZRQ_EXPORT __attribute__((visibility("default")))
#endif

// OpenSSL 3 spells the old names as macros over the new ones.
#undef EVP_CIPHER_key_length
#undef EVP_CIPHER_CTX_key_length
#undef EVP_CIPHER_CTX_block_size
#undef SSL_get_peer_certificate

extern "C" {

ZRQ_EXPORT int EVP_CIPHER_key_length(const EVP_CIPHER* cipher) {
    return EVP_CIPHER_get_key_length(cipher);
}

ZRQ_EXPORT int EVP_CIPHER_CTX_key_length(const EVP_CIPHER_CTX* context) {
    return EVP_CIPHER_CTX_get_key_length(context);
}

ZRQ_EXPORT int EVP_CIPHER_CTX_block_size(const EVP_CIPHER_CTX* context) {
    return EVP_CIPHER_CTX_get_block_size(context);
}

// The caller frees the certificate, as with OpenSSL 1.1.
ZRQ_EXPORT X509* SSL_get_peer_certificate(const SSL* connection) {
    return SSL_get1_peer_certificate(connection);
}

// A window message (its number and both parameters) mixed into the random pool; it is counted as
// no entropy, only as more unpredictable input. The parameters are pointer-sized, as WPARAM and
// LPARAM are.
ZRQ_EXPORT int RAND_event(unsigned int message, uintptr_t first, intptr_t second) {
    struct {
        unsigned int message;
        uintptr_t first;
        intptr_t second;
    } event = {message, first, second};
    RAND_add(&event, int(sizeof event), 0.0);
    return 1;
}

namespace {

OSSL_PROVIDER* s_default = nullptr;
OSSL_PROVIDER* s_legacy = nullptr;

// Registered after OpenSSL's own clean-up, so it runs first: OpenSSL then frees the rest.
void UnloadProviders() {
    if (s_legacy != nullptr) OSSL_PROVIDER_unload(s_legacy);
    if (s_default != nullptr) OSSL_PROVIDER_unload(s_default);
    s_legacy = s_default = nullptr;
}

}  // namespace

// Loads the default provider and, where it is installed, the legacy one, once; 1 when the
// default one is there.
ZRQ_EXPORT int zrqsecurity_load_providers(void) {
    if (s_default != nullptr) return 1;
    s_default = OSSL_PROVIDER_load(nullptr, "default");
    if (s_default == nullptr) return 0;
    s_legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    std::atexit(UnloadProviders);
    return 1;
}

}  // extern "C"
