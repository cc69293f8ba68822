// The engine's SHA-1 (FIPS 180-4): a plain streaming digest over bytes, for the digest functions
// and the name-based UUIDs of version 5.
#pragma once

#include <cstdint>

struct QVSha1Context {
    uint32_t state[5];
    uint32_t bit_count_low;
    uint32_t bit_count_high;
    uint8_t block[64];
};

extern "C" {

void QVSha1Init(QVSha1Context& context);
// Updates may be split anywhere and read from any address.
void QVSha1Update(QVSha1Context& context, const void* bytes, uint32_t count);
void QVSha1Final(QVSha1Context& context, uint8_t r_digest[20]);
// The compression function over one 64-byte block.
void QVSha1Transform(QVSha1Context& context, const uint8_t block[64]);

}  // extern "C"
