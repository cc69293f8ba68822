// Strings out of the foundation: byte buffers in an encoding, C and wide strings, COM BSTRs,
// console text and data values; data into strings; the four normalised copies; line endings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

// Line-ending kinds, detected and asked for.
enum QVLineEndingKind : uint32_t {
    kQVLineEndingLineFeed = 0,
    kQVLineEndingCarriageReturn = 1,
    kQVLineEndingCarriageReturnLineFeed = 2,
};

enum : uint32_t {
    kQVLineEndingParagraphSeparatorToLineFeed = 1,  // U+2029 becomes 0x0A
    kQVLineEndingLineSeparatorToVerticalTab = 2,    // U+2028 becomes 0x0B
};

// The console's UTF-8 code page number.
constexpr uint32_t kQVCodePageUTF8 = 65001;

extern "C" {

// ---- Conversions out of a string ------------------------------------------------------------
// Each buffer comes from QVMemoryAllocate, zero-filled with room for one terminating unit past
// the count, and belongs to the caller. Failure hands nothing out: a failed allocation leaves
// the out-of-memory error pending, the other failures throw nothing.

// Fails for the encodings without an output form (Mac OS Roman, ISO 8859-1, unknown codes).
// The boolean is accepted for symmetry with creation and ignored.
[[nodiscard]] bool QVStringConvertToBytes(QVStringRef string, QVStringEncoding encoding,
                                          bool is_external_rep, void*& r_bytes,
                                          size_t& r_byte_count);
// Native bytes with every byte from 0x80 up replaced by "?".
[[nodiscard]] bool QVStringConvertToAscii(QVStringRef string, char*& r_bytes, uint32_t& r_count);
// Native bytes, "?" for characters without a native form.
[[nodiscard]] bool QVStringConvertToNative(QVStringRef string, char*& r_bytes, uint32_t& r_count);
[[nodiscard]] bool QVStringNormalizeAndConvertToNative(QVStringRef string, char*& r_bytes,
                                                       uint32_t& r_count);
[[nodiscard]] bool QVStringConvertToUnicode(QVStringRef string, char16_t*& r_units,
                                            uint32_t& r_count);
// Surrogate pairs joined; a lone surrogate becomes its own three-byte sequence.
[[nodiscard]] bool QVStringConvertToUTF8(QVStringRef string, char*& r_bytes, size_t& r_byte_count);
[[nodiscard]] bool QVStringConvertToUTF8String(QVStringRef string, char*& r_bytes);
// Host order. Fails when a high surrogate is followed by anything but a low one; a high
// surrogate at the very end and lone low surrogates pass through as their own values.
[[nodiscard]] bool QVStringConvertToUTF32(QVStringRef string, uint32_t*& r_codepoints,
                                          uint32_t& r_count);
[[nodiscard]] bool QVStringConvertToCString(QVStringRef string, char*& r_cstring);
[[nodiscard]] bool QVStringNormalizeAndConvertToCString(QVStringRef string, char*& r_cstring);
[[nodiscard]] bool QVStringConvertToWString(QVStringRef string, char16_t*& r_wstring);
// A COM BSTR from the system layer (free it with QVSBSTRFree); it ends at the first U+0000.
[[nodiscard]] bool QVStringConvertToBSTR(QVStringRef string, char16_t*& r_bstr);
// The text in the console's output code page, after composing (characters without a form in
// the code page become "?"); zero-terminated, the count excluding the terminator.
[[nodiscard]] bool QVStringConvertToSysString(QVStringRef string, char*& r_bytes,
                                              size_t& r_byte_count);
// The same for a given code page number; false for a code page without a converter.
[[nodiscard]] bool QVStringConvertToCodePage(QVStringRef string, uint32_t code_page, char*& r_bytes,
                                             size_t& r_byte_count);
// Bytes of a Windows code page to UTF-16 units and back, into the caller's buffer; without one
// only the count is given. False for a code page without a converter or a buffer too small
// (the count is then what is needed); characters without a form become "?".
[[nodiscard]] bool QVCodePageBytesToUnicode(uint32_t code_page, const char* bytes, uint32_t count,
                                            char16_t* units, uint32_t capacity, uint32_t& r_count);
[[nodiscard]] bool QVUnicodeToCodePageBytes(uint32_t code_page, const char16_t* units,
                                            uint32_t count, char* bytes, uint32_t capacity,
                                            uint32_t& r_count);

// ---- Data -----------------------------------------------------------------------------------

[[nodiscard]] bool QVStringEncode(QVStringRef string, QVStringEncoding encoding,
                                  bool is_external_rep, QVDataRef& r_data);
[[nodiscard]] bool QVStringEncodeAndRelease(QVStringRef string, QVStringEncoding encoding,
                                            bool is_external_rep, QVDataRef& r_data);
[[nodiscard]] bool QVStringDecode(QVDataRef data, QVStringEncoding encoding, bool is_external_rep,
                                  QVStringRef& r_string);
[[nodiscard]] bool QVStringDecodeAndRelease(QVDataRef data, QVStringEncoding encoding,
                                            bool is_external_rep, QVStringRef& r_string);
// Each byte becomes the code unit of the same value.
[[nodiscard]] bool QVStringCreateWithLatin1Data(QVDataRef data, QVStringRef& r_string);

// ---- Normalisation --------------------------------------------------------------------------
// Each gives a new immutable string and leaves the source as it is.

[[nodiscard]] bool QVStringNormalizedCopyNFC(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringNormalizedCopyNFD(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringNormalizedCopyNFKC(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringNormalizedCopyNFKD(QVStringRef string, QVStringRef& r_copy);

// Rewrites CR LF pairs and lone CRs as the target kind (QVLineEndingKind), after the optional
// separator rewrites (option bits above). r_detected (may be null) receives the kind the text
// used: that of its first carriage return, or line feeds when a line feed comes first or there
// is no carriage return.
[[nodiscard]] bool QVStringNormalizeLineEndings(QVStringRef string, uint32_t target_kind,
                                                uint32_t options, QVStringRef& r_string,
                                                uint32_t* r_detected);

// ---- Supplied by the system layer -----------------------------------------------------------

// The console's output code page number (kQVCodePageUTF8 on POSIX).
uint32_t QVSGetConsoleOutputCodePage(void);
// A BSTR holding the zero-terminated units, or null when it cannot be made; QVSBSTRFree frees
// it (null is accepted).
char16_t* QVSBSTRAllocate(const char16_t* wstring);
void QVSBSTRFree(char16_t* bstr);

}  // extern "C"
