// The byte scrambler of password-protected stacks and of "qvencrypt", and the password digests.
// Keyed mode works over all 256 byte values with an 8-byte key; printable mode over the 95
// printable characters without one. Each step is position-dependent, so a scramble is undone
// only over the same run of bytes from the same start.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"

class QVExecContext;

// The sum of the swap strides of either mode's two sequences is at most this.
constexpr uint32_t kQVScrambleMaximumStrideSum = 192;

extern "C" {

// The build settings (generated).
extern const uint64_t kQVScrambleSeed;
extern const char kQVScrambleProgramKeyText[];
extern const char kQVScrambleDigestText[];

// A new scrambled copy of the bytes (keyed mode with a key, printable mode with none), freed by
// the caller with QVMemoryDeallocate after a wipe; false when memory runs out.
[[nodiscard]] bool QVScrambleBytes(const void* bytes, uint32_t length, QVDataRef key,
                                   void*& r_copy);
// Undoes QVScrambleBytes over the first count bytes, in place.
void QVUnscrambleBytes(void* buffer, QVDataRef key, uint32_t count);
// The keyed mode in place, with the first 8 bytes of the key (missing ones taken as 0).
void QVScrambleWithKey(void* buffer, uint32_t count, const void* key, uint32_t key_length);
void QVUnscrambleWithKey(void* buffer, uint32_t count, const void* key, uint32_t key_length);
// The sum of the twelve swap strides of keyed mode.
uint32_t QVScrambleKeyedStrideSum(void);

// The password's MD2 digest folded to 8 bytes, no byte 0: a text of 8 characters and a 0.
void QVPasswordDigest(const void* bytes, uint32_t length, char r_text[9]);
// The two older forms, mixed from the first 9 characters of the digest text and the password.
void QVPasswordDeriveFormA(const void* bytes, uint32_t length, QVStringRef digest_text,
                           char r_text[9]);
void QVPasswordDeriveFormB(const void* bytes, uint32_t length, QVStringRef digest_text,
                           char r_text[9]);

// The printable-mode scramble of the text's native characters, as a native string of the
// same length; false when memory runs out.
[[nodiscard]] bool QVScrambleString(QVStringRef text, QVStringRef& r_result);
// "qvencrypt": QVScrambleString, failing the function when it fails.
[[nodiscard]] bool QVExecScramble(QVExecContext& context, QVStringRef text, QVStringRef& r_result);

}  // extern "C"
