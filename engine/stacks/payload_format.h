// What the payload reader and writer share: the encoding of a section header and the chaining
// of the stored words.
#pragma once

#include <cstdint>

// A header is one big-endian word, or two when the type or the length does not fit the first.
constexpr uint32_t kQVPayloadShortHeaderSize = 4;
constexpr uint32_t kQVPayloadLongHeaderSize = 8;
// The largest type a header holds (31 bits).
constexpr uint32_t kQVPayloadLargestType = 0x7FFFFFFF;

enum class QVPayloadChaining : uint8_t {
    // Stored words to the words inflated, first word first.
    kUnchain,
    // Words to deflate to stored words, last word first (the last word only partners).
    kChain,
};

extern "C" {

// Writes the header of the section and answers its size (4 or 8); 0 for a type beyond 31 bits.
uint32_t QVPayloadEncodeSectionHeader(uint32_t type, uint32_t length, uint8_t r_bytes[8]);
// Whether a second word follows the first of a header.
bool QVPayloadHeaderIsLong(const uint8_t first[4]);
// The type and length of a header; second is read only for a long header.
void QVPayloadDecodeSectionHeader(const uint8_t first[4], const uint8_t* second, uint32_t& r_type,
                                  uint32_t& r_length);
// Each of the count words takes the exclusive-or of the word after it; the last word of the
// range stays as it is. Unchaining goes forward (each partner still as stored), chaining
// backward (each partner already stored).
void QVPayloadChainWords(uint8_t* words, uint32_t count, QVPayloadChaining direction);

}  // extern "C"
