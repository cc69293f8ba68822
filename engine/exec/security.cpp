/*
 * Carries script requests to the security bridge and turns each outcome into what a script can
 * see: the variable "it", the result, or a thrown error. Encryption and decryption, by cipher or
 * RSA, go through one helper per kind, which clears the result, calls the bridge and hands its
 * output and error texts to a common finishing step. The certificate setting is separate: a native
 * copy held in two statics that the setter replaces, the reset frees and the getters turn back
 * into strings.
 */
#include "engine/exec/security.h"

#include "engine/platform/security.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

namespace {

// The block and its length belong together and change together. The block is owned here, and the
// length is what bounds it.
char* s_ssl_certificates = nullptr;
uint32_t s_ssl_certificates_length = 0;

// "it" holds its own name until something is stored into it.
bool PutIntoIt(QVExecContext& context, QVValueRef value) {
    QVVariableReference* it = context.GetItVariable();
    // The mark has to go before the store, or "it" would still count as holding its own name.
    if (it != nullptr) it->ClearLiteralMark();
    return context.SetItToValue(value);
}

// The output of a bridge operation into "it", or its failure into the result.
void Finish(QVExecContext& context, bool ok, QVStringRef output, QVStringRef error,
            bool out_of_memory) {
    // Takes over both strings from the bridge, so each path below releases them on return.
    QVAutoStringRef owned_output(output), owned_error(error);
    if (ok) {
        if (!PutIntoIt(context, output)) context.Throw(kQVExecErrorNoMemory);
        return;
    }
    PutIntoIt(context, kQVEmptyString);
    // The bridge's own text comes first, then the memory error; the general text serves a failure
    // that gave neither.
    if (error != nullptr) {
        context.SetTheResultToValue(error);
    } else if (out_of_memory) {
        context.Throw(kQVExecErrorNoMemory);
    } else {
        context.SetTheResultToStaticCString("error: SSL operation failed");
    }
}

void Cipher(QVExecContext& context, bool decrypt, QVStringRef cipher_name, QVStringRef data,
            QVStringRef key, bool password, QVStringRef salt, QVStringRef iv, uint32_t key_bits) {
    // Finish leaves the result alone on success, so without this a text from an earlier command
    // would look like this one's failure.
    context.SetTheResultToEmpty();
    QVStringRef output = nullptr, error = nullptr;
    bool out_of_memory = false;
    bool ok = QVSecurityCipher(decrypt, cipher_name, data, key, password, salt, iv, key_bits,
                               output, error, out_of_memory);
    Finish(context, ok, output, error, out_of_memory);
}

// The flag here is true for encryption, while the one of Cipher is true for decryption. The bridge
// call also takes public_key before the data, unlike this function.
void Rsa(QVExecContext& context, bool encrypt, QVStringRef data, bool public_key, QVStringRef key,
         QVStringRef passphrase) {
    context.SetTheResultToEmpty();
    QVStringRef output = nullptr, error = nullptr;
    bool out_of_memory = false;
    bool ok =
        QVSecurityRSA(encrypt, public_key, data, key, passphrase, output, error, out_of_memory);
    Finish(context, ok, output, error, out_of_memory);
}

}  // namespace

extern "C" {

void QVExecEncrypt(QVExecContext& context, QVStringRef cipher_name, QVStringRef data,
                   QVStringRef key, bool password, QVStringRef salt, QVStringRef iv,
                   uint32_t key_bits) {
    Cipher(context, false, cipher_name, data, key, password, salt, iv, key_bits);
}

void QVExecDecrypt(QVExecContext& context, QVStringRef cipher_name, QVStringRef data,
                   QVStringRef key, bool password, QVStringRef salt, QVStringRef iv,
                   uint32_t key_bits) {
    Cipher(context, true, cipher_name, data, key, password, salt, iv, key_bits);
}

void QVExecRsaEncrypt(QVExecContext& context, QVStringRef data, bool public_key, QVStringRef key,
                      QVStringRef passphrase) {
    Rsa(context, true, data, public_key, key, passphrase);
}

void QVExecRsaDecrypt(QVExecContext& context, QVStringRef data, bool public_key, QVStringRef key,
                      QVStringRef passphrase) {
    Rsa(context, false, data, public_key, key, passphrase);
}

// Called in place of a cipher operation: nothing is thrown, so the script goes on and learns of
// the refusal from the result.
void QVExecRefuseKeySize(QVExecContext& context) {
    PutIntoIt(context, kQVEmptyString);
    context.SetTheResultToStaticCString(kQVSecurityInvalidKey);
}

bool QVExecCipherNames(QVExecContext& context, QVStringRef& r_list) {
    QVStringRef error = nullptr;
    if (!QVSecurityListCiphers(r_list, error)) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    // A failure with a text is not fatal: the text goes to the result, the reference is released
    // here, and the call still returns true. False is kept for running out of memory.
    if (error != nullptr) {
        context.SetTheResultToValue(error);
        QVValueRelease(error);
    }
    return true;
}

bool QVExecRandomBytes(QVExecContext& context, uint32_t count, QVDataRef& r_data) {
    // Loading comes first because a missing library stops the script with an error, while a failed
    // draw below only sets the result.
    if (!QVSecurityLoad()) {
        context.Throw(kQVExecErrorRandomBytesLibrary);
        return false;
    }
    if (!QVSRandomData(count, r_data)) {
        // This failure is reported through the result and the function returns true, so the error
        // left by the failed call is cleared.
        QVErrorReset();
        context.SetTheResultToStaticCString("error: could not get random bytes");
        // The caller gets a reference of its own even to the shared empty data, so it can release
        // r_data the same way in both cases.
        r_data = static_cast<QVDataRef>(QVValueRetain(kQVEmptyData));
        return true;
    }
    context.SetTheResultToEmpty();
    return true;
}

bool QVExecHasMemory(QVExecContext&, uint32_t count) {
    return QVMemoryCanAllocate(count);
}

int32_t QVExecHeapSpace(QVExecContext&) {
    return 1000000;
}

int32_t QVExecStackSpace(QVExecContext&) {
    return 1000000;
}

bool QVExecIsNumber(QVExecContext&, QVStringRef text) {
    double real;
    // Only whether the conversion succeeds matters; the number itself is dropped.
    return QVTypeConvertStringToReal(text, real, false);
}

void QVExecGetSslCertificates(QVExecContext& context, void*, QVStringRef& r_value) {
    if (QVStringCreateWithNativeChars(s_ssl_certificates, s_ssl_certificates_length, r_value))
        return;
    r_value = nullptr;
    context.SetStatus(kQVExecStatusError);
}

void QVExecSetSslCertificates(QVExecContext& context, void*, QVStringRef value) {
    char* chars;
    uint32_t count;
    // Converted before the old setting is freed, so a failure leaves the earlier certificates in
    // place. A null value is stored as empty text.
    if (!QVStringConvertToNative(value != nullptr ? value : kQVEmptyString, chars, count)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    QVExecResetSslCertificates();
    // The statics take over the converted buffer, which is why it is not freed here.
    s_ssl_certificates = chars;
    s_ssl_certificates_length = count;
}

bool QVExecCopySslCertificates(QVStringRef& r_text) {
    return QVStringCreateWithNativeChars(s_ssl_certificates, s_ssl_certificates_length, r_text);
}

void QVExecResetSslCertificates(void) {
    QVMemoryDeallocate(s_ssl_certificates);
    // Cleared so that a second reset, or the next set, does not free the same block again.
    s_ssl_certificates = nullptr;
    s_ssl_certificates_length = 0;
}

}  // extern "C"
