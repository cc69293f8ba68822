// The security bridge: OpenSSL reached through the security library zrqsecurity, loaded at run
// time from the program's folder and bound by name. Ciphers with OpenSSL's salted format or a
// raw key, RSA with PEM keys, the cipher list and random bytes. Keys, passwords and
// passphrases are never logged, and the buffers that held them are wiped.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"

// The texts the bridge answers.
#define kQVSecurityNotFound "ssl library not found"
#define kQVSecurityInvalidCipher "invalid cipher name"
#define kQVSecurityInvalidKey "invalid keystring for specified keysize"

extern "C" {

// Binds the library once; false when it cannot be loaded.
[[nodiscard]] bool QVSecurityLoad(void);
// At engine close and open: the next operation binds again.
void QVSecurityUnload(void);
void QVSecurityReset(void);
// The address of a named entry point of the library, loading it first; none when the library or
// the name is missing. QVSecurityLoadSerial counts the loads, so a cache made after one load
// knows when another made it stale.
void* QVSecurityLookupEntry(const char* name);
uint32_t QVSecurityLoadSerial(void);

// Mixes a window message into the random pool; the window procedure calls it for every message.
// Until the bridge has loaded the library it does nothing.
void QVSecurityFeedWindowMessage(uint32_t message, uintptr_t first, intptr_t second);

// One line "%s,%d" (name and key bits) per cipher name of the library that begins with a
// lower-case letter, a bare name for one it cannot look up. Without the library the list is
// empty and r_error holds its text.
[[nodiscard]] bool QVSecurityListCiphers(QVStringRef& r_list, QVStringRef& r_error);

// The bytes of data, key, salt and iv are their native characters; so are those of r_output.
// On failure r_error holds the text to report, or nothing with r_out_of_memory telling
// whether memory ran out. Salt and iv may be null; key_bits 0 keeps the cipher's own length.
[[nodiscard]] bool QVSecurityCipher(bool decrypt, QVStringRef cipher_name, QVStringRef data,
                                    QVStringRef key, bool password, QVStringRef salt,
                                    QVStringRef iv, uint32_t key_bits, QVStringRef& r_output,
                                    QVStringRef& r_error, bool& r_out_of_memory);

// PKCS #1 v1.5 with a PEM key: a public key (subject key, RSA key or a certificate's key) or a
// private key opened with the passphrase (null for none).
[[nodiscard]] bool QVSecurityRSA(bool encrypt, bool public_key, QVStringRef data, QVStringRef key,
                                 QVStringRef passphrase, QVStringRef& r_output,
                                 QVStringRef& r_error, bool& r_out_of_memory);

}  // extern "C"
