#include "engine/stacks/payload_format.h"

#include <cstring>

namespace {

uint32_t BigEndianWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

void PutBigEndianWord(uint32_t word, uint8_t* bytes) {
    bytes[0] = uint8_t(word >> 24);
    bytes[1] = uint8_t(word >> 16);
    bytes[2] = uint8_t(word >> 8);
    bytes[3] = uint8_t(word);
}

void ChainWord(uint8_t* words, uint32_t index) {
    uint32_t word, next;
    std::memcpy(&word, words + index * 4, 4);
    std::memcpy(&next, words + index * 4 + 4, 4);
    word ^= next;
    std::memcpy(words + index * 4, &word, 4);
}

}  // namespace

extern "C" {

uint32_t QVPayloadEncodeSectionHeader(uint32_t type, uint32_t length, uint8_t r_bytes[8]) {
    if (type > kQVPayloadLargestType) return 0;
    uint32_t first = (type & 0x7F) << 24 | (length & 0xFFFFFF);
    if (type < 0x80 && length < 0x1000000) {
        PutBigEndianWord(first, r_bytes);
        return kQVPayloadShortHeaderSize;
    }
    PutBigEndianWord(first | 0x80000000, r_bytes);
    PutBigEndianWord((type >> 7) << 8 | length >> 24, r_bytes + 4);
    return kQVPayloadLongHeaderSize;
}

bool QVPayloadHeaderIsLong(const uint8_t first[4]) {
    return (first[0] & 0x80) != 0;
}

void QVPayloadDecodeSectionHeader(const uint8_t first[4], const uint8_t* second, uint32_t& r_type,
                                  uint32_t& r_length) {
    uint32_t word = BigEndianWord(first);
    r_type = (word >> 24) & 0x7F;
    r_length = word & 0xFFFFFF;
    if (!QVPayloadHeaderIsLong(first)) return;
    uint32_t more = BigEndianWord(second);
    r_type |= (more >> 8) << 7;
    r_length |= (more & 0xFF) << 24;
}

void QVPayloadChainWords(uint8_t* words, uint32_t count, QVPayloadChaining direction) {
    if (count < 2) return;
    if (direction == QVPayloadChaining::kUnchain) {
        for (uint32_t index = 0; index + 1 < count; ++index)
            ChainWord(words, index);
    } else {
        for (uint32_t index = count - 1; index-- != 0;)
            ChainWord(words, index);
    }
}

}  // extern "C"
