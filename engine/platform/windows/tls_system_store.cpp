// The system's certificate authorities: the certificates and revocation lists of the "ROOT"
// store that are valid now, decoded once after each load of the security library and added to
// every context from then on.
#include <windows.h>

#include <wincrypt.h>

#include <new>

#include "engine/platform/security.h"
#include "engine/platform/tls_library.h"

namespace {

// Decoded certificates or revocation lists, owned until the next load replaces them.
struct Cache {
    void** items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    bool Push(void* item) {
        if (count == capacity) {
            uint32_t grown_capacity = capacity == 0 ? 64 : capacity * 2;
            auto** grown = new (std::nothrow) void*[grown_capacity];
            if (grown == nullptr) return false;
            for (uint32_t i = 0; i < count; ++i)
                grown[i] = items[i];
            delete[] items;
            items = grown;
            capacity = grown_capacity;
        }
        items[count++] = item;
        return true;
    }
    void Clear(void (*free_item)(void*)) {
        for (uint32_t i = 0; i < count; ++i)
            free_item(items[i]);
        delete[] items;
        items = nullptr;
        count = capacity = 0;
    }
};

Cache sCertificates, sRevocations;
bool sCached = false;
uint32_t sCachedSerial = 0;

// A certificate or list that does not decode is left out: one bad entry must not take every
// TLS connection down with it.
bool Build(const QVTLSInternal::Entries& e) {
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) return false;
    bool ok = true;
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr);
         ok && certificate != nullptr;
         certificate = CertEnumCertificatesInStore(store, certificate)) {
        if (CertVerifyTimeValidity(nullptr, certificate->pCertInfo) != 0) continue;
        const unsigned char* bytes = certificate->pbCertEncoded;
        void* decoded =
            e.d2i_X509(nullptr, &bytes, QVTLSInternal::CLong(certificate->cbCertEncoded));
        if (decoded != nullptr && !sCertificates.Push(decoded)) {
            e.X509_free(decoded);
            ok = false;
            CertFreeCertificateContext(certificate);
        }
    }
    for (PCCRL_CONTEXT revocation = ok ? CertEnumCRLsInStore(store, nullptr) : nullptr;
         ok && revocation != nullptr; revocation = CertEnumCRLsInStore(store, revocation)) {
        if (CertVerifyCRLTimeValidity(nullptr, revocation->pCrlInfo) != 0) continue;
        const unsigned char* bytes = revocation->pbCrlEncoded;
        void* decoded =
            e.d2i_X509_CRL(nullptr, &bytes, QVTLSInternal::CLong(revocation->cbCrlEncoded));
        if (decoded != nullptr && !sRevocations.Push(decoded)) {
            e.X509_CRL_free(decoded);
            ok = false;
            CertFreeCRLContext(revocation);
        }
    }
    e.ERR_clear_error();
    CertCloseStore(store, 0);
    return ok;
}

}  // namespace

namespace QVTLSInternal {

bool LoadSystemAuthorities(const Entries& e, void* context) {
    if (!sCached || sCachedSerial != QVSecurityLoadSerial()) {
        sCertificates.Clear(e.X509_free);
        sRevocations.Clear(e.X509_CRL_free);
        sCached = false;
        if (!Build(e)) {
            sCertificates.Clear(e.X509_free);
            sRevocations.Clear(e.X509_CRL_free);
            return false;
        }
        sCached = true;
        sCachedSerial = QVSecurityLoadSerial();
    }
    void* store = e.SSL_CTX_get_cert_store(context);
    if (store == nullptr) return false;
    // A certificate already in the store is no failure.
    for (uint32_t i = 0; i < sCertificates.count; ++i)
        e.X509_STORE_add_cert(store, sCertificates.items[i]);
    for (uint32_t i = 0; i < sRevocations.count; ++i)
        e.X509_STORE_add_crl(store, sRevocations.items[i]);
    e.ERR_clear_error();
    return true;
}

}  // namespace QVTLSInternal
