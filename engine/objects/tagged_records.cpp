/*
 * Keeps keyed byte records in a singly linked list and turns the list into one checksummed block
 * and back. Every record enters through QVTaggedRecordsSet, which owns the copying and the
 * one-record-per-key rule; decoding uses it too, so a blob read into a filled list replaces
 * records with equal keys. Parse and Serialize are Decode and Encode with QVBlobChecksum fixed. A
 * list must be initialised before its first use and freed at the end, since it owns its records
 * and their data.
 */
#include "engine/objects/tagged_records.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/value.h"

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'D', 'C', 'T'};
// Four bytes each for the magic, the length of the whole blob and the checksum of what follows the
// header.
constexpr size_t kHeaderSize = 12;

// Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t ReadBig32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

void WriteBig32(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

// 5 gives 8, while 0 and 8 stay as they are. In 64 bits 0xFFFFFFFF rounds up to 2^32 and does not
// wrap to 0.
uint64_t Padded(uint64_t length) {
    return (length + 3) & ~uint64_t(3);
}

QVTaggedRecord* Find(const QVTaggedRecords& list, uint32_t key) {
    for (QVTaggedRecord* record = list.first; record != nullptr; record = record->next)
        if (record->key == key) return record;
    return nullptr;
}

}  // namespace

extern "C" {

uint32_t QVBlobChecksum(const uint8_t* bytes, size_t length) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; ++i) {
        a += bytes[i];
        b += a;
        // One byte adds at most 255, so from 0xFFFFFF00 the sum reaches 0xFFFFFFFF at most and is
        // reduced before it can wrap.
        if (a > 0xFFFFFF00u) a %= 65521;
        if (b > 0xFFFFFF00u) b %= 65521;
    }
    return (b % 65521) << 16 | (a % 65521);
}

// For the bytes 1, 2 the sum a goes 1, 2, 4 and b goes 0, 2, 6, giving 0x00060004. Empty input
// gives 1.
uint32_t QVAdler32(const uint8_t* bytes, size_t length) {
    // 5552 bytes is the longest run whose sums cannot pass 2^32 before they are reduced.
    constexpr size_t kRun = 5552;
    uint32_t a = 1, b = 0;
    while (length > 0) {
        size_t run = length < kRun ? length : kRun;
        length -= run;
        for (; run > 0; --run) {
            a += *bytes++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

// Frees nothing, so a list that holds records must go through QVTaggedRecordsFree first.
void QVTaggedRecordsInit(QVTaggedRecords& list) {
    list.first = nullptr;
}

void QVTaggedRecordsFree(QVTaggedRecords& list) {
    while (list.first != nullptr) {
        QVTaggedRecord* record = list.first;
        // The head moves on before its record is deleted, so the list ends empty and can be filled
        // or freed again.
        list.first = record->next;
        QVMemoryDeallocate(record->data);
        delete record;
    }
}

bool QVTaggedRecordsSet(QVTaggedRecords& list, uint32_t key, const void* bytes, uint32_t length) {
    void* block = nullptr;
    if (!QVMemoryAllocate(length, block)) return false;
    // The copy is complete before the old data is released, so bytes may point into the key's
    // present record. With length 0, bytes is not read.
    auto* copy = static_cast<uint8_t*>(block);
    if (length != 0) std::memcpy(copy, bytes, length);
    QVTaggedRecord* record = Find(list, key);
    if (record == nullptr) {
        record = new (std::nothrow) QVTaggedRecord{list.first, key, 0, nullptr};
        if (record == nullptr) {
            QVMemoryDeallocate(copy);
            return false;
        }
        list.first = record;
    }
    QVMemoryDeallocate(record->data);
    record->data = copy;
    record->length = length;
    return true;
}

// The bytes stay the list's own: the pointer holds until the key is set again or the list is
// freed. On false the results are left untouched.
bool QVTaggedRecordsGet(const QVTaggedRecords& list, uint32_t key, const uint8_t*& r_bytes,
                        uint32_t& r_length) {
    const QVTaggedRecord* record = Find(list, key);
    if (record == nullptr) return false;
    r_bytes = record->data;
    r_length = record->length;
    return true;
}

bool QVTaggedRecordsParse(QVTaggedRecords& list, const void* bytes, size_t length) {
    return QVTaggedBlobDecode(list, bytes, length, QVBlobChecksum);
}

bool QVTaggedRecordsSerialize(const QVTaggedRecords& list, void*& r_block, uint32_t& r_length) {
    return QVTaggedBlobEncode(list, QVBlobChecksum, r_block, r_length);
}

bool QVTaggedBlobAddRecord(QVTaggedRecords& list, uint32_t key, const void* bytes,
                           uint32_t length) {
    return QVTaggedRecordsSet(list, key, bytes, length);
}

bool QVTaggedBlobFindRecord(const QVTaggedRecords& list, uint32_t key, const uint8_t*& r_bytes,
                            uint32_t& r_length) {
    return QVTaggedRecordsGet(list, key, r_bytes, r_length);
}

void QVTaggedBlobFree(QVTaggedRecords& list) {
    QVTaggedRecordsFree(list);
}

bool QVTaggedBlobDecode(QVTaggedRecords& list, const void* bytes, size_t length,
                        QVBlobChecksumRoutine checksum) {
    auto* blob = static_cast<const uint8_t*>(bytes);
    // The length test comes first, as the other tests read the header. The stored length must
    // match exactly, so a blob with even one extra byte is refused.
    if (length < kHeaderSize || std::memcmp(blob, kMagic, 4) != 0 ||
        ReadBig32(blob + 4) != length ||
        ReadBig32(blob + 8) != checksum(blob + kHeaderSize, length - kHeaderSize))
        return false;
    size_t offset = kHeaderSize;
    while (offset < length) {
        // In 64 bits, so a data length near 2^32 cannot wrap into a small read.
        uint64_t remaining = length - offset;
        if (remaining < 8) return false;
        uint32_t data_length = ReadBig32(blob + offset + 4);
        // A record with 5 data bytes takes 8 + 8 = 16, so the first one moves the offset from 12
        // to 28.
        if (8 + Padded(data_length) > remaining) return false;
        // Each new key goes to the front, so a blob holding A then B gives an empty list the order
        // B, A.
        if (!QVTaggedRecordsSet(list, ReadBig32(blob + offset), blob + offset + 8, data_length))
            return false;
        offset += size_t(8 + Padded(data_length));
    }
    return true;
}

bool QVTaggedBlobEncode(const QVTaggedRecords& list, QVBlobChecksumRoutine checksum, void*& r_block,
                        uint32_t& r_length) {
    uint64_t total = kHeaderSize;
    for (const QVTaggedRecord* record = list.first; record != nullptr; record = record->next) {
        total += 8 + Padded(record->length);
        // Tested at every record, so the total fits the header's 32-bit length and the offsets
        // below stay within the block.
        if (total > UINT32_MAX) return false;
    }
    void* block = nullptr;
    if (!QVMemoryNew(size_t(total), block)) return false;
    auto* blob = static_cast<uint8_t*>(block);
    std::memcpy(blob, kMagic, 4);
    WriteBig32(blob + 4, uint32_t(total));
    size_t offset = kHeaderSize;
    for (const QVTaggedRecord* record = list.first; record != nullptr; record = record->next) {
        WriteBig32(blob + offset, record->key);
        WriteBig32(blob + offset + 4, record->length);
        // The padding after the data is not written here, so its zeros have to come from the block
        // as QVMemoryNew gives it.
        if (record->length != 0) std::memcpy(blob + offset + 8, record->data, record->length);
        offset += size_t(8 + Padded(record->length));
    }
    // Comes last because the checksum covers the finished records, their padding included, but not
    // the header.
    WriteBig32(blob + 8, checksum(blob + kHeaderSize, size_t(total) - kHeaderSize));
    r_block = blob;
    r_length = uint32_t(total);
    return true;
}

}  // extern "C"
