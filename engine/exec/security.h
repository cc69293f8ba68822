// The script's ciphers, RSA, cipher list and random bytes over the security bridge, the
// certificate setting, and the memory and number functions.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"

class QVExecContext;

enum : uint32_t {
    kQVExecErrorRandomBytesLibrary = 720,
};

extern "C" {

// The result is cleared first. On success "it" holds the output as native text of its bytes;
// on failure "it" is emptied and the result holds the bridge's text (error 1 when memory ran
// out). Salt and iv may be null; key_bits 0 keeps the cipher's own key length.
void QVExecEncrypt(QVExecContext& context, QVStringRef cipher_name, QVStringRef data,
                   QVStringRef key, bool password, QVStringRef salt, QVStringRef iv,
                   uint32_t key_bits);
void QVExecDecrypt(QVExecContext& context, QVStringRef cipher_name, QVStringRef data,
                   QVStringRef key, bool password, QVStringRef salt, QVStringRef iv,
                   uint32_t key_bits);
void QVExecRsaEncrypt(QVExecContext& context, QVStringRef data, bool public_key, QVStringRef key,
                      QVStringRef passphrase);
void QVExecRsaDecrypt(QVExecContext& context, QVStringRef data, bool public_key, QVStringRef key,
                      QVStringRef passphrase);
// A refused key size: the result says so and "it" is emptied.
void QVExecRefuseKeySize(QVExecContext& context);

// "%s,%d" a line; empty with the bridge's text in the result without the library.
[[nodiscard]] bool QVExecCipherNames(QVExecContext& context, QVStringRef& r_list);
// 720 without the library; "error: could not get random bytes" in the result (and empty
// data) when the system has none, the result cleared otherwise.
[[nodiscard]] bool QVExecRandomBytes(QVExecContext& context, uint32_t count, QVDataRef& r_data);

// Whether a block of that many bytes can be had now (allocated and freed untouched).
[[nodiscard]] bool QVExecHasMemory(QVExecContext& context, uint32_t count);
int32_t QVExecHeapSpace(QVExecContext& context);
int32_t QVExecStackSpace(QVExecContext& context);
// Whether the text reads as a real number.
[[nodiscard]] bool QVExecIsNumber(QVExecContext& context, QVStringRef text);

// The "sslcertificates" setting: a native copy of the text.
void QVExecGetSslCertificates(QVExecContext& context, void*, QVStringRef& r_value);
void QVExecSetSslCertificates(QVExecContext& context, void*, QVStringRef value);
void QVExecResetSslCertificates(void);
// The setting as text, for the socket layer.
[[nodiscard]] bool QVExecCopySslCertificates(QVStringRef& r_text);

}  // extern "C"
