// Character sets of the script's language words against Windows language ids and code pages.
#pragma once

#include <cstdint>

// The character-set code of UTF-16 text.
constexpr uint8_t kQVTextConvertUnicode = 17;

extern "C" {

// The engine's character-set code of a keyboard language id (0 for one in no row), and the
// language id of a code (0, the neutral language, for one in no row).
uint8_t QVKeyboardLanguageToCharset(uint16_t language);
uint16_t QVCharsetToKeyboardLanguage(uint8_t charset);
// The Windows code page of a conversion code: below 1024 none (0), from 1024 on the Mac code
// pages (1024 is 10000), from 65536 on the code page plus 65536.
uint32_t QVConversionCodePage(uint32_t code);

}  // extern "C"

// The longest leading run of UTF-16 text that has native (Windows-1252) bytes, converted into
// r_bytes (room for count bytes): characters below 256 but 128 to 159, the Windows-1252 ones
// above, and a letter followed by one combining mark from U+0300 to U+0327 as the precomposed
// native letter. When the text starts with characters that have none, nothing is produced and
// r_consumed covers that leading run of them.
void QVUnicodeToNativeRun(const char16_t* units, uint32_t count, char* r_bytes,
                          uint32_t& r_consumed, uint32_t& r_produced);

// The default ANSI code page of a language on a system without Windows locales.
uint32_t QVLanguageAnsiCodePage(uint16_t language);
