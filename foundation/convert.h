// Conversions between text and numbers shared by both script languages, and the byte filters:
// integers in a base, Base64, gzip and URL encoding. None raises an error of its own: false is
// the only report (exhausted memory leaves the out-of-memory error pending).
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// The integer grammar over a run of native characters, never read past `length`: white space,
// a sign, "0x" for hexadecimal (or, with `octal`, a leading "0" for octal), digits, an optional
// fraction of zeros, white space. r_rest receives the offset of what follows. Decimal and octal
// values must fit a signed 32-bit integer; hexadecimal ones must fit 32 bits and keep their bit
// pattern, so "0xFFFFFFFF" is -1.
[[nodiscard]] bool QVTextParseInteger(const char* chars, uint32_t length, bool octal,
                                      int32_t& r_value, uint32_t& r_rest);

// The whole string must be one integer (no octal prefix).
[[nodiscard]] bool QVTypeConvertStringToLongInteger(QVStringRef string, int32_t& r_integer);
// The whole text must be one number: an integer by the grammar above, else a real in the
// C library's strtod grammar (read in the C locale), at most 384 characters. Text that has no
// native form fails.
[[nodiscard]] bool QVTypeConvertStringToReal(QVStringRef string, double& r_real,
                                             bool convert_octals);
[[nodiscard]] bool QVTypeConvertDataToReal(QVDataRef data, double& r_real, bool convert_octals);
// "true" or "false", compared caselessly.
[[nodiscard]] bool QVTypeConvertStringToBool(QVStringRef string, bool& r_bool);

// Digits "0"-"9" then "A"-"Z" in a base from 2 to 36; "-" in front when `negative`.
[[nodiscard]] bool QVStringCreateWithIntegerInBase(uint32_t magnitude, bool negative, uint32_t base,
                                                   QVStringRef& r_string);
// An optional sign, then digits or letters (either case) below the base. The empty text, any
// other character, a base outside 2 to 36 or a magnitude above 4294967295 sets r_error and
// fails; a lone sign reads as 0.
[[nodiscard]] bool QVStringParseIntegerInBase(QVStringRef string, uint32_t base, bool& r_negative,
                                              uint32_t& r_magnitude, bool& r_error);

// Base64 of the standard alphabet with "=" padding; a line feed follows every 72 characters.
[[nodiscard]] bool QVFiltersBase64Encode(QVDataRef data, QVStringRef& r_string);
// Characters outside the alphabet are skipped; "=" (or a NUL) ends the data.
[[nodiscard]] bool QVFiltersBase64Decode(QVStringRef string, QVDataRef& r_data);

// One gzip member: the fixed header, raw deflate at the default level, CRC-32 and length.
[[nodiscard]] bool QVFiltersCompressGzip(QVDataRef data, QVDataRef& r_data);
// At least 10 bytes beginning 1F 8B 08 with a flags byte below 32.
[[nodiscard]] bool QVFiltersIsGzipData(QVDataRef data);
// Every member of the data in turn. Fails for a damaged or truncated stream, or a member whose
// CRC-32 or length does not match what it inflates to.
[[nodiscard]] bool QVFiltersDecompressGzip(QVDataRef data, QVDataRef& r_data);

// The native bytes of the text, or with `utf8` its UTF-8 bytes: letters, digits and "*-._" stay, a
// space becomes "+", a line feed "%0D%0A" and every other byte "%" and two upper-case hexadecimal
// digits.
[[nodiscard]] bool QVStringUrlEncode(QVStringRef string, bool utf8, QVStringRef& r_string);
[[nodiscard]] bool QVFiltersURLEncode(QVStringRef string, QVStringRef& r_string);
// "+" is a space and "%XY" a byte (a non-hexadecimal digit counts as 0); a decoded carriage
// return is dropped and a literal one becomes a line feed (with a line feed after it
// swallowed); a "%" among the last two characters is copied as it is. The bytes are read as
// native text, or with `utf8` as UTF-8.
[[nodiscard]] bool QVStringUrlDecode(QVStringRef string, bool utf8, QVStringRef& r_string);
[[nodiscard]] bool QVFiltersURLDecode(QVStringRef string, QVStringRef& r_string);

}  // extern "C"
