// The message digests the engine carries (MD5, SHA-1, SHA-2 and SHA-3, no outside library),
// the digest functions of the script language, and UUIDs. Digests
// are raw bytes, never hexadecimal text.
#pragma once

#include <cstdint>

#include "engine/exec/sha1.h"
#include "foundation/data.h"
#include "foundation/string.h"

class QVExecContext;

enum : uint32_t {
    kQVExecErrorUuidNamespace = 787,
    kQVExecErrorUuidRandom = 789,
};

struct QVMd5Context {
    uint32_t bits[2];  // the bit count, low word first
    uint32_t state[4];
    uint8_t buffer[64];
};

struct QVSha256Context {
    uint8_t block[64];
    uint64_t byte_count;
    uint32_t state[8];
    uint32_t digest_length;  // 28 or 32
};

struct QVSha512Context {
    uint8_t block[128];
    uint64_t byte_count;
    uint64_t state[8];
    uint32_t digest_length;  // 48 or 64
};

struct QVSha3Context {
    uint64_t state[25];
    uint32_t rate;   // bytes of a block
    uint32_t count;  // bytes in the current block
    bool finished;   // refuses further input
};

// The RFC 4122 fields.
struct QVUuid {
    uint32_t time_low;
    uint16_t time_mid;
    uint16_t time_hi_and_version;
    uint8_t clock_seq_hi_and_reserved;
    uint8_t clock_seq_low;
    uint8_t node[6];
};

// A digest routine: the data in, a new data value of the digest's length out.
using QVMessageDigestRoutine = bool (*)(QVDataRef data, QVDataRef& r_digest);

struct QVMessageDigestEntry {
    const char* name;  // lower case
    QVMessageDigestRoutine routine;
    uint32_t length;
};

extern "C" {

extern const QVMessageDigestEntry QVMessageDigestTable[10];

void QVMd5Init(QVMd5Context& context);
void QVMd5Update(QVMd5Context& context, const void* bytes, uint32_t count);
void QVMd5Final(QVMd5Context& context, uint8_t r_digest[16]);
void QVMd5Transform(uint32_t state[4], const uint8_t block[64]);
// The digest of what the context has taken so far; the context can take more.
void QVMd5PeekDigest(const QVMd5Context& context, uint8_t r_digest[16]);
void QVMd5Digest(const void* bytes, uint32_t count, uint8_t r_digest[16]);
// The running digest of a stream: a count of 0 or less adds nothing, and a snapshot digests a
// copy, so updating goes on afterwards.
void QVMD5Init(QVMd5Context& context);
void QVMD5Update(QVMd5Context& context, const void* bytes, int32_t count);
void QVMD5Snapshot(const QVMd5Context& context, uint8_t r_digest[16]);

void QVSha256Init(QVSha256Context& context);
void QVSha224Init(QVSha256Context& context);
void QVSha256Update(QVSha256Context& context, const void* bytes, uint32_t count);
// Writes digest_length bytes.
void QVSha256Final(QVSha256Context& context, uint8_t* r_digest);

void QVSha512Init(QVSha512Context& context);
void QVSha384Init(QVSha512Context& context);
void QVSha512Update(QVSha512Context& context, const void* bytes, uint32_t count);
void QVSha512Final(QVSha512Context& context, uint8_t* r_digest);

void QVSha3Init224(QVSha3Context& context);
void QVSha3Init256(QVSha3Context& context);
void QVSha3Init384(QVSha3Context& context);
void QVSha3Init512(QVSha3Context& context);
// False once the context is finished.
[[nodiscard]] bool QVSha3Update(QVSha3Context& context, const void* bytes, uint32_t count);
// Writes 100 - rate / 2 bytes.
void QVSha3Final(QVSha3Context& context, uint8_t* r_digest);

// "md5digest", "sha1digest" and "messagedigest" (the type lowered and compared exactly; an
// unknown type fails with the status only).
[[nodiscard]] bool QVEvalMd5Digest(QVExecContext& context, QVDataRef data, QVDataRef& r_digest);
[[nodiscard]] bool QVEvalSha1Digest(QVExecContext& context, QVDataRef data, QVDataRef& r_digest);
[[nodiscard]] bool QVEvalMessageDigest(QVExecContext& context, QVDataRef data, QVStringRef type,
                                       QVDataRef& r_digest);

// Version 4 from 16 random bytes; false when there are none.
[[nodiscard]] bool QVUuidGenerateRandom(QVUuid& r_uuid);
// Versions 3 and 5: the namespace's bytes and then the name's.
void QVUuidGenerateMd5(const QVUuid& name_space, const char* name, uint32_t length, QVUuid& r_uuid);
void QVUuidGenerateSha1(const QVUuid& name_space, const char* name, uint32_t length,
                        QVUuid& r_uuid);
// 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits of either case elsewhere.
[[nodiscard]] bool QVUuidParse(QVStringRef text, QVUuid& r_uuid);
// Lower-case text with hyphens.
[[nodiscard]] bool QVUuidFormat(const QVUuid& uuid, QVStringRef& r_text);
// The 16 bytes in network order.
void QVUuidToBytes(const QVUuid& uuid, uint8_t r_bytes[16]);
void QVUuidFromBytes(const uint8_t bytes[16], QVUuid& r_uuid);

// The "networkinterfaces" property: the adapter addresses, one a line.
void QVExecGetNetworkInterfaces(QVExecContext& context, void*, QVStringRef& r_value);

}  // extern "C"
