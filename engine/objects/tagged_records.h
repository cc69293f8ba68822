// Binary records keyed by four-character codes, and their checksummed "QDCT" blob: the printer
// settings are kept in one. Blob numbers are big-endian; records follow the 12-byte header in
// list order (the record added last first), each a key, a length, the data and zero padding to
// a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>

struct QVTaggedRecord {
    QVTaggedRecord* next;
    uint32_t key;
    uint32_t length;
    uint8_t* data;
};

// The record added last comes first; keys are unique.
struct QVTaggedRecords {
    QVTaggedRecord* first;
};

extern "C" {

// Two sums modulo 2^32 reduced modulo 65521 only when they pass 0xFFFFFF00: Adler-32 for short
// input, but not for long, and blobs are written and read with this one.
uint32_t QVBlobChecksum(const uint8_t* bytes, size_t length);
// Adler-32 exactly: start 1, both sums kept below 65521, whatever the length.
uint32_t QVAdler32(const uint8_t* bytes, size_t length);

// The checksum a blob's header carries over its body.
using QVBlobChecksumRoutine = uint32_t (*)(const uint8_t* bytes, size_t length);

void QVTaggedRecordsInit(QVTaggedRecords& list);
void QVTaggedRecordsFree(QVTaggedRecords& list);
// Replaces the data of the key's record by a copy, or adds a record first; false when memory
// runs out (the list unchanged).
[[nodiscard]] bool QVTaggedRecordsSet(QVTaggedRecords& list, uint32_t key, const void* bytes,
                                      uint32_t length);
[[nodiscard]] bool QVTaggedRecordsGet(const QVTaggedRecords& list, uint32_t key,
                                      const uint8_t*& r_bytes, uint32_t& r_length);
// The records of a blob join the list; false for a blob that is not whole and sound. What was
// read before a failure stays in the list.
[[nodiscard]] bool QVTaggedRecordsParse(QVTaggedRecords& list, const void* bytes, size_t length);
// A new block (QVMemoryDelete) with the blob; false when memory runs out or the list is too
// large for its 32-bit lengths.
[[nodiscard]] bool QVTaggedRecordsSerialize(const QVTaggedRecords& list, void*& r_block,
                                            uint32_t& r_length);

// The same blob with its checksum routine chosen by the caller: the printer settings carry
// Adler-32, so their driver's long private bytes keep a checksum other programs can verify.
[[nodiscard]] bool QVTaggedBlobAddRecord(QVTaggedRecords& list, uint32_t key, const void* bytes,
                                         uint32_t length);
[[nodiscard]] bool QVTaggedBlobFindRecord(const QVTaggedRecords& list, uint32_t key,
                                          const uint8_t*& r_bytes, uint32_t& r_length);
[[nodiscard]] bool QVTaggedBlobDecode(QVTaggedRecords& list, const void* bytes, size_t length,
                                      QVBlobChecksumRoutine checksum);
[[nodiscard]] bool QVTaggedBlobEncode(const QVTaggedRecords& list, QVBlobChecksumRoutine checksum,
                                      void*& r_block, uint32_t& r_length);
void QVTaggedBlobFree(QVTaggedRecords& list);

}  // extern "C"
