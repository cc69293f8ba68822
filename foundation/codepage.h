// Single-character mappings between Unicode and the code pages the foundation knows: the native
// code page (Windows-1252), Mac OS Roman and ISO 8859-15. These lookups only report whether a
// mapping exists; what replaces an unmappable character is the string layer's business.
#pragma once

#include <cstdint>

extern "C" {

// Windows-1252. Bytes outside 0x80-0x9F map to the code point of the same value; the five bytes
// Windows-1252 leaves undefined map to the C1 controls of the same value.
uint32_t QVUnicodeMapFromNativeChar(char native);
// True only for the 27 characters Windows-1252 places at 0x80-0x9F.
[[nodiscard]] bool QVUnicodeMapToNativeChar(uint32_t codepoint, char& r_native);
// A base character followed by one combining mark, to the precomposed native byte.
[[nodiscard]] bool QVUnicodeMapPairToNativeChar(uint32_t base, uint32_t mark, char& r_native);
// The same, by the name the platform layer's key input uses.
[[nodiscard]] bool QVUnicodeComposeToNativeChar(uint32_t base, uint32_t mark, char& r_native);

// Mac OS Roman. Bytes below 0x80 map to the code point of the same value.
uint32_t QVUnicodeMapFromMacRomanChar(char byte);
// True when the code point has a Mac OS Roman byte in 0x80-0xFF.
[[nodiscard]] bool QVUnicodeMapToMacRomanChar(uint32_t codepoint, char& r_byte);
[[nodiscard]] bool QVUnicodeMapPairToMacRomanChar(uint32_t base, uint32_t mark, char& r_byte);

// ISO 8859-15. True for the 27 characters whose byte lies in 0xA4-0xBE.
[[nodiscard]] bool QVUnicodeMapToLatin9Char(uint32_t codepoint, char& r_byte);
[[nodiscard]] bool QVUnicodeMapPairToLatin9Char(uint32_t base, uint32_t mark, char& r_byte);

}  // extern "C"
