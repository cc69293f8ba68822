// The OpenSSL 1.1 entry points of the security bridge that OpenSSL 3 keeps only as macros, and
// the providers its ciphers need: the default one and the legacy one for the old ciphers.
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>

#include <cstdlib>

// OpenSSL 3 spells the old names as macros over the new ones.
#undef EVP_CIPHER_key_length
#undef EVP_CIPHER_CTX_key_length
#undef EVP_CIPHER_CTX_block_size
#undef SSL_get_peer_certificate

extern "C" {

__attribute__((visibility("default"))) int EVP_CIPHER_key_length(const EVP_CIPHER* cipher) {
    return EVP_CIPHER_get_key_length(cipher);
}

__attribute__((visibility("default"))) int EVP_CIPHER_CTX_key_length(
    const EVP_CIPHER_CTX* context) {
    return EVP_CIPHER_CTX_get_key_length(context);
}

__attribute__((visibility("default"))) int EVP_CIPHER_CTX_block_size(
    const EVP_CIPHER_CTX* context) {
    return EVP_CIPHER_CTX_get_block_size(context);
}

// The peer's certificate with a reference the caller releases, as OpenSSL 1.1 answered it.
__attribute__((visibility("default"))) X509* SSL_get_peer_certificate(const SSL* connection) {
    return SSL_get1_peer_certificate(connection);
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
__attribute__((visibility("default"))) int zrqsecurity_load_providers(void) {
    if (s_default != nullptr) return 1;
    s_default = OSSL_PROVIDER_load(nullptr, "default");
    if (s_default == nullptr) return 0;
    s_legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    std::atexit(UnloadProviders);
    return 1;
}

}  // extern "C"
