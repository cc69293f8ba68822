// Character-level converters between native text (Windows-1252), UTF-16 and UTF-8, over
// caller-owned buffers: no allocation, no values, no errors.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

char16_t QVNativeCharToUnicode(char native);
void QVNativeCharsToUnicode(const char* chars, size_t count, char16_t* r_units);
[[nodiscard]] bool QVNativeCharFromUnicode(char16_t unit, char& r_native);
char QVNativeCharFromUnicodeLossy(char16_t unit);
[[nodiscard]] bool QVNativeCharsFromUnicode(const char16_t* units, size_t count, char* r_chars,
                                            size_t& r_count, char replacement);

// Capacities of 0 only measure: nothing is written and the full size is returned.
size_t QVUTF8ToUTF16(const char* bytes, size_t byte_count, char16_t* r_units,
                     size_t capacity_in_bytes);
size_t QVUTF8ToUTF16Units(const char* bytes, size_t byte_count, char16_t* r_units,
                          size_t capacity_in_units);
size_t QVUTF16ToUTF8(const char16_t* units, size_t length_in_bytes, char* r_bytes, size_t capacity);
size_t QVUTF16UnitsToUTF8(const char16_t* units, size_t unit_count, char* r_bytes, size_t capacity);

}  // extern "C"
