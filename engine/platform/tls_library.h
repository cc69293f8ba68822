// The OpenSSL entry points the TLS files bind from the security library, under their OpenSSL 1.1
// names. Shared by the TLS files only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QVTLSInternal {

// OpenSSL's C long and unsigned long, whatever their width on the platform.
using CLong = long;
using ErrorCode = unsigned long;
using VerifyCallback = int (*)(int, void*);

struct Entries {
    const void* (*TLS_method)(void);
    void* (*SSL_CTX_new)(const void*);
    void (*SSL_CTX_free)(void*);
    int (*SSL_CTX_up_ref)(void*);
    void (*SSL_CTX_set1_cert_store)(void*, void*);
    void (*SSL_CTX_set_verify)(void*, int, VerifyCallback);
    void (*SSL_CTX_set_verify_depth)(void*, int);
    CLong (*SSL_CTX_ctrl)(void*, int, CLong, void*);
    uint64_t (*SSL_CTX_set_options)(void*, uint64_t);
    int (*SSL_CTX_load_verify_locations)(void*, const char*, const char*);
    int (*SSL_CTX_set_default_verify_paths)(void*);
    void* (*SSL_CTX_get_cert_store)(const void*);
    void* (*SSL_new)(void*);
    void (*SSL_free)(void*);
    int (*SSL_set_fd)(void*, int);
    void (*SSL_set_connect_state)(void*);
    CLong (*SSL_ctrl)(void*, int, CLong, void*);
    int (*SSL_connect)(void*);
    int (*SSL_read)(void*, void*, int);
    int (*SSL_write)(void*, const void*, int);
    int (*SSL_get_error)(const void*, int);
    int (*SSL_shutdown)(void*);
    int (*SSL_clear)(void*);
    void* (*SSL_get_peer_certificate)(const void*);
    CLong (*SSL_get_verify_result)(const void*);
    void* (*X509_get_ext_d2i)(const void*, int, int*, int*);
    int (*OPENSSL_sk_num)(const void*);
    void* (*OPENSSL_sk_value)(const void*, int);
    void (*GENERAL_NAMES_free)(void*);
    void* (*GENERAL_NAME_get0_value)(const void*, int*);
    const unsigned char* (*ASN1_STRING_get0_data)(const void*);
    int (*ASN1_STRING_length)(const void*);
    void* (*X509_get_subject_name)(const void*);
    void* (*X509_get_issuer_name)(const void*);
    int (*X509_NAME_get_text_by_NID)(void*, int, char*, int);
    char* (*X509_NAME_oneline)(const void*, char*, int);
    void (*X509_free)(void*);
    void* (*X509_STORE_CTX_get_current_cert)(const void*);
    int (*X509_STORE_CTX_get_error)(const void*);
    int (*X509_STORE_CTX_get_error_depth)(const void*);
    const char* (*X509_verify_cert_error_string)(CLong);
    int (*X509_STORE_add_cert)(void*, void*);
    int (*X509_STORE_add_crl)(void*, void*);
    void* (*d2i_X509)(void**, const unsigned char**, CLong);
    void* (*d2i_X509_CRL)(void**, const unsigned char**, CLong);
    void (*X509_CRL_free)(void*);
    ErrorCode (*ERR_get_error)(void);
    void (*ERR_error_string_n)(ErrorCode, char*, size_t);
    void (*ERR_clear_error)(void);
};

// The entries once the security library is loaded and has them all; none otherwise.
const Entries* Bind();

// The system's authorities into the context (an SSL_CTX); false when they cannot be loaded.
[[nodiscard]] bool LoadSystemAuthorities(const Entries& entries, void* context);

}  // namespace QVTLSInternal
