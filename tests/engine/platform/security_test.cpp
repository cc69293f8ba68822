// The security library behind the cipher bridge: where it is loaded from, the entry points TLS
// and the certificate authorities bind from it, and the random pool's feed from window messages.
#include "engine/platform/security.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

using SecurityTest = SystemTest;

// Checks that the security library is loaded from the program's own folder, exports the entry
// points asked of it and still gives fresh salts after window messages were fed to its random
// pool. PathOfModuleAt turns an address into the path of the module holding it, which lets a test
// compare where two functions live. An empty path stands for any failure on the way.
std::string PathOfModuleAt(const void* address) {
    QVAutoRef<QVSLibraryRef> module;
    QVAutoStringRef path;
    if (!QVSLibraryCreateWithAddress(address, module.Out()) ||
        !QVSLibraryCopyPath(module, path.Out()))
        return "";
    // The conversion allocates these characters; they are copied by count and then given back with
    // QVMemoryDeallocate.
    char* chars = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(path, chars, count)) return "";
    std::string text(chars, count);
    QVMemoryDeallocate(chars);
    return text;
}

TEST_F(SecurityTest, LibraryIsTheOneInTheProgramsFolder) {
    // The current folder is the fixture's own, not the program's.
    void* feed = QVSecurityLookupEntry("RAND_event");
    ASSERT_NE(feed, nullptr);
    // QVSecurityLoad is linked into the test program, so its address leads to the program's own
    // path.
    std::string program = PathOfModuleAt(reinterpret_cast<const void*>(&QVSecurityLoad));
    ASSERT_NE(program.rfind('/'), std::string::npos) << program;
#ifdef _WIN32
    const char* name = "zrqsecurity.dll";
#else
    const char* name = "zrqsecurity.so";
#endif
    // The cut keeps the last slash, so /a/b/tests becomes /a/b/ followed by the library's name.
    EXPECT_EQ(PathOfModuleAt(feed), program.substr(0, program.rfind('/') + 1) + name);
    EXPECT_EQ(QVSecurityLookupEntry("no_such_entry_point"), nullptr);
}

TEST_F(SecurityTest, TlsAndAuthorityEntryPointsAreExported) {
    // Under their OpenSSL 1.1 names, the ones OpenSSL 3 has only as macros included.
    const char kNames[] =
        "TLS_method SSL_CTX_new SSL_CTX_free SSL_CTX_ctrl SSL_CTX_set_verify "
        "SSL_CTX_set_verify_depth SSL_new SSL_free SSL_set_fd SSL_set_connect_state "
        "SSL_set_accept_state SSL_ctrl SSL_connect SSL_accept SSL_read SSL_write SSL_get_error "
        "SSL_shutdown SSL_clear SSL_get_peer_certificate SSL_get_verify_result X509_get_ext_d2i "
        "GENERAL_NAMES_free ASN1_STRING_get0_data ASN1_STRING_length X509_get_subject_name "
        "X509_get_issuer_name X509_NAME_get_text_by_NID X509_NAME_oneline X509_free "
        "X509_STORE_CTX_get_current_cert X509_STORE_CTX_get_error X509_STORE_CTX_get_error_depth "
        "X509_verify_cert_error_string ERR_get_error ERR_error_string_n "
        "SSL_CTX_load_verify_locations SSL_CTX_set_default_verify_paths SSL_CTX_get_cert_store "
        "X509_STORE_add_cert X509_STORE_add_crl d2i_X509 d2i_X509_CRL X509_CRL_free "
        "OPENSSL_sk_new OPENSSL_sk_new_null OPENSSL_sk_push OPENSSL_sk_pop OPENSSL_sk_num "
        "OPENSSL_sk_value OPENSSL_sk_free RAND_event RAND_add";
    // Names are split at blanks, so each literal but the last must end in one, or two names would
    // run together.
    std::istringstream names(kNames);
    for (std::string name; names >> name;)
        EXPECT_NE(QVSecurityLookupEntry(name.c_str()), nullptr) << name;
}

TEST_F(SecurityTest, WindowMessagesFeedTheRandomPool) {
    // Pointer-wide parameters at their extremes, as window messages may carry them.
    const struct {
        uint32_t message;
        uintptr_t first;
        intptr_t second;
    } messages[] = {{0x0200, 1, 0x00640032}, {0x0113, ~uintptr_t(0), -1}, {0, 0, 0}};
    // These calls give no result to check, so the entry point is also called directly below, where
    // 1 is expected.
    for (const auto& m : messages)
        QVSecurityFeedWindowMessage(m.message, m.first, m.second);
    // The parameter types must match the entry's real signature, as the cast turns off the
    // compiler's check; the last two are as wide as a pointer.
    auto feed = reinterpret_cast<int (*)(unsigned int, uintptr_t, intptr_t)>(
        QVSecurityLookupEntry("RAND_event"));
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed(0x0201, 2, 3), 1);
    // The pool still gives fresh salts afterwards.
    QVAutoStringRef first, second, error;
    bool out_of_memory = false;
    // Both rounds pass identical inputs, so only a fresh salt can make the outputs differ.
    for (QVAutoStringRef* output : {&first, &second}) {
        ASSERT_TRUE(QVSecurityCipher(false, QVSTR("aes-128-cbc"), QVSTR("same"), QVSTR("p"), true,
                                     nullptr, nullptr, 0, output->Out(), error.Out(),
                                     out_of_memory));
    }
    EXPECT_FALSE(QVStringIsEqualTo(first, second, kQVStringCompareExact));
}

}  // namespace
