// Values to byte layouts and back: binaryEncode and binaryDecode with their format language,
// URL encoding, the Latin-1 and Mac Roman byte maps, UTF-16 and character sets by language,
// gzip and Base64.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"

class QVExecContext;

enum : uint32_t {
    kQVExecErrorBinaryDecodeSlot = 45,
    kQVExecErrorBinaryDecodeLetter = 46,
    kQVExecErrorBinaryDecodeData = 47,
    kQVExecErrorBinaryDecodeFormat = 48,
    kQVExecErrorBinaryEncodeValue = 49,
    kQVExecErrorBinaryEncodeArgument = 50,
    kQVExecErrorBinaryEncodeFormat = 51,
    kQVExecErrorCompress = 115,
    kQVExecErrorDecompressNotGzip = 141,
    kQVExecErrorDecompress = 142,
};

// The character-set codes of the language words.
enum : uint8_t {
    kQVCharsetAnsi = 0,
    kQVCharsetRoman = 1,
    kQVCharsetUnicode = 17,
    kQVCharsetUtf8 = 18,
};

extern "C" {

// 256 bytes each: byte i maps to entry i.
extern const uint8_t* const QVIsoToMacTable;
extern const uint8_t* const QVMacToIsoTable;

// The values in order; the data of the layouts the format gives. 49 and 50, or the status
// alone for a bad encoding name or a value that is no text.
[[nodiscard]] bool QVStringsEvalBinaryEncode(QVExecContext& context, QVStringRef format,
                                             const QVValueRef* values, uint32_t count,
                                             QVDataRef& r_data);
// Fills slots (nulls on entry; a slot stays null when nothing is stored in it) and answers in
// r_count the values produced, "x" included, and in r_skipped the slots "x" left empty. 45,
// 46 and 47, or the status alone.
[[nodiscard]] bool QVStringsEvalBinaryDecode(QVExecContext& context, QVStringRef format,
                                             QVDataRef data, QVValueRef* r_slots,
                                             uint32_t slot_count, uint32_t& r_count,
                                             uint32_t& r_skipped);

// Native text through the URL table (foundation/convert.h), and back.
[[nodiscard]] bool QVStringsEvalUrlEncode(QVExecContext& context, QVStringRef text,
                                          QVStringRef& r_text);
[[nodiscard]] bool QVStringsEvalUrlDecode(QVExecContext& context, QVStringRef text,
                                          QVStringRef& r_text);

[[nodiscard]] bool QVStringsEvalIsoToMac(QVExecContext& context, QVDataRef data, QVDataRef& r_data);
[[nodiscard]] bool QVStringsEvalMacToIso(QVExecContext& context, QVDataRef data, QVDataRef& r_data);

// The code of the first language word equal to the name caselessly, 0 for none.
uint8_t QVCharsetFromString(QVStringRef name);
uint8_t QVCharsetFromName(QVNameRef name);
// The first word of the code ("ansi" for 0, "unicode" for 17), the empty name for none; not
// retained.
QVNameRef QVCharsetToName(uint8_t charset);
// The code of a Windows font character-set number, 0 for one no pair holds.
uint8_t QVCharsetFromWindowsCharset(uint32_t windows_charset);
// Bytes in the character set to UTF-16 data in host order, and back.
[[nodiscard]] bool QVCharsetConvertToUnicode(QVDataRef data, uint8_t charset, QVDataRef& r_data);
[[nodiscard]] bool QVCharsetConvertFromUnicode(QVDataRef data, uint8_t charset, QVDataRef& r_data);

// Without a language: text to UTF-16 data and back; with one: bytes in its character set to
// UTF-16 data and back.
[[nodiscard]] bool QVStringsEvalUniEncode(QVExecContext& context, QVValueRef value,
                                          QVNameRef language, QVDataRef& r_data);
[[nodiscard]] bool QVStringsEvalUniDecode(QVExecContext& context, QVDataRef data,
                                          QVNameRef language, QVValueRef& r_value);

[[nodiscard]] bool QVStringsEvalCompress(QVExecContext& context, QVDataRef data, QVDataRef& r_data);
[[nodiscard]] bool QVStringsEvalDecompress(QVExecContext& context, QVDataRef data,
                                           QVDataRef& r_data);
// The Base64 steps of the two functions: the text or the bytes, none (with the status an
// error) when the filter fails.
QVStringRef QVExecBase64Encode(QVExecContext& context, QVDataRef data);
QVDataRef QVExecBase64Decode(QVExecContext& context, QVStringRef text);
[[nodiscard]] bool QVStringsEvalBase64Encode(QVExecContext& context, QVDataRef data,
                                             QVStringRef& r_text);
[[nodiscard]] bool QVStringsEvalBase64Decode(QVExecContext& context, QVStringRef text,
                                             QVDataRef& r_data);

}  // extern "C"
