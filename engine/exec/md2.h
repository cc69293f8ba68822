// The MD2 digest (RFC 1319), which stack passwords are digested with.
#pragma once

#include <cstdint>

struct QVMd2Context {
    uint8_t state[48];
    uint8_t checksum[16];
    uint8_t buffer[16];
    uint32_t fill;
};

extern "C" {

void QVMd2Init(QVMd2Context& context);
void QVMd2Update(QVMd2Context& context, const void* bytes, uint32_t count);
// The 16-byte digest; the context is wiped afterwards.
void QVMd2Final(QVMd2Context& context, uint8_t r_digest[16]);
void QVMd2Digest(const void* bytes, uint32_t count, uint8_t r_digest[16]);

}  // extern "C"
