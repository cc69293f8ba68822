// Integers and reals scanned out of native text by the script language's rules (one sign,
// "0x" for hexadecimal, an optional leading "0" for octal, a fraction that is rounded or must
// be zeros, a delimiter), the whole-text conversions built on them, and small helpers of native
// text, units and raw arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include "engine/script/object_kinds.h"

#include "foundation/value.h"

extern "C" {

// One integer from the cursor, which advances with the remaining length. Blanks (the C space
// class) around it are skipped; a blank or the delimiter (0 for none) ends it, one delimiter
// after blanks is consumed too. A "." ends the digits: with round the first digit after it
// rounds half away from zero and the rest are skipped, without it only zeros may follow; then
// the next character must be the delimiter or a blank. Decimal and octal values stop at
// 2147483640; hexadecimal ones keep 32 bits, so 0xFFFFFFFF is -1, and more fail. No exponent.
int32_t QVTextScanInteger(const char*& x_text, uint32_t& x_length, char delimiter, bool round,
                          bool octal, bool& r_ok);
// The integer scanner without rounding, else the C library's decimal conversion of at most 383
// characters (never hexadecimal); blanks and one delimiter after it are consumed.
double QVTextScanReal(const char*& x_text, uint32_t& x_length, char delimiter, bool octal,
                      bool& r_ok);

// The whole string as one integer, no fraction but zeros; false when anything but blanks
// follows.
[[nodiscard]] bool QVStringToInt32(QVStringRef string, int32_t& r_integer);
// One integer at the start of the string; text after a blank may follow.
[[nodiscard]] bool QVStringScanInteger(QVStringRef string, int32_t& r_value);
// The whole string, fractions rounded; out of the 16-bit range fails.
[[nodiscard]] bool QVStringToInt16(QVStringRef string, int16_t& r_value);
[[nodiscard]] bool QVStringToUInt16(QVStringRef string, uint16_t& r_value);

// 65535 is 1.
double QVUInt16ToUnit(uint16_t value);
uint16_t QVUnitToUInt16(double unit);
// A 10-byte big-endian IEEE 754 extended value, as sound files store their rates.
double QVExtendedToDouble(const uint8_t* bytes);

// Upper-case ASCII letters lowered; the others copied.
void QVNativeCharsLowercase(const char* chars, size_t count, char* r_lowered);
// The block grown or shrunk to the element count, the elements that fit kept; a count of 0
// frees it (none afterwards). False when memory runs out, the block untouched.
[[nodiscard]] bool QVRawArrayResize(void*& x_block, size_t element_size, uint32_t count);

// Whether the candidate names the object of that kind and name: equal caselessly, or the
// kind's type word followed by the name in double quotes.
[[nodiscard]] bool QVNameMatchesObjectReference(QVStringRef name, uint32_t kind,
                                                QVStringRef candidate);

}  // extern "C"

// The C library's space class: what the scanners skip around numbers.
[[nodiscard]] inline bool QVCharIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The native text of a string in a buffer of its own; none when memory runs out.
std::unique_ptr<char[]> QVStringCopyNativeText(QVStringRef string, uint32_t& r_length);

// A run of characters in someone else's text.
template <typename Char>
struct QVCharsView {
    const Char* chars = nullptr;
    uint32_t length = 0;

    // The whole view as one integer: no fraction but zeros, no rounding.
    [[nodiscard]] bool ToUInt32(uint32_t& r_value) const;
    // The first offset of the needle, exactly or with ASCII case folded; false for an empty
    // needle or one longer than the view.
    [[nodiscard]] bool Find(QVCharsView needle, bool caseless, uint32_t& r_offset) const;
    // Views of the lines split at line feeds (a final one opens no empty line), in a block of
    // QVMemoryAllocate the caller frees; none for an empty view.
    [[nodiscard]] bool SplitLines(QVCharsView*& r_lines, uint32_t& r_count) const;

    // The native view only. The view of a C string (length 0 for a null or empty one); the
    // Assign form answers true.
    void SetCString(const char* text);
    [[nodiscard]] bool AssignCString(const char* text);
    // The bytes of a data value.
    void SetData(QVDataRef data);
    [[nodiscard]] bool CreateString(QVStringRef& r_string) const;
    // A NUL-terminated copy in a block of QVMemoryAllocate (free it with QVMemoryDeallocate);
    // null when memory runs out.
    char* CloneCString() const;
    // Equal lengths, and the same characters or ASCII case folded.
    [[nodiscard]] bool EqualsCaseless(QVCharsView other) const;
    // Steps over 8-bit units (16-bit with wide) until one equals the character: the pointer then
    // points at it and the length is the bytes left from there. False, with both unchanged, when
    // none does.
    [[nodiscard]] static bool SkipToChar(const char*& x_chars, uint32_t& x_length,
                                         uint16_t character, bool wide);
};

using QVNativeCharsView = QVCharsView<char>;
using QVUnicodeCharsView = QVCharsView<char16_t>;
