// UTF-8 and UTF-16 conversion of counted and zero-terminated texts. Blocks come from
// QVMemoryAllocate, so that the allocation failure hook reaches them, and are freed with
// QVMemoryDeallocate.
#pragma once

#include <cstdint>

extern "C" {

// The UTF-16 byte count that the UTF-8 gives; with a buffer, the units are written until the
// next unit or pair would not fit the capacity (in bytes). Bytes of a malformed sequence
// (overlong forms, surrogates and code points past U+10FFFF included) are skipped one at a time.
uint32_t QVUtf8ToUtf16(const uint8_t* bytes, uint32_t byte_count, char16_t* buffer,
                       uint32_t capacity);
// The UTF-8 byte count of the units (an odd last byte ignored); pairs join, unpaired
// surrogates are written as code points of their own.
uint32_t QVUtf16ToUtf8(const char16_t* units, uint32_t byte_count, uint8_t* buffer,
                       uint32_t capacity);
// Zero-terminated conversions into new blocks; null input fails.
[[nodiscard]] bool QVUtf8CStringToWide(const char* text, char16_t*& r_units);
[[nodiscard]] bool QVWideCharsToUtf8(const char16_t* units, uint32_t count, char*& r_text);
[[nodiscard]] bool QVWideCStringToUtf8(const char16_t* units, char*& r_text);

}  // extern "C"
