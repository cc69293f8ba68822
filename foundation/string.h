// String values: native (Windows-1252, one byte per character) or UTF-16 storage, immutable
// unless created mutable. Creation, copies and storage queries; formatting; comparison, search
// and hashing under the four compare options; in-place editing of mutable strings.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

// A run of a string or of data: code units for strings, bytes for data. Every function clamps
// it the same way: start = min(offset, length); end = min(offset + length saturated, length).
struct QVRange {
    uint32_t offset;
    uint32_t length;
};

// How two texts are matched by every comparison, search, hash and fold.
enum QVStringCompareOption : uint32_t {
    kQVStringCompareExact = 0,
    kQVStringCompareNormalized = 1,  // both sides NFC before comparing
    kQVStringCompareCaseless = 2,    // both sides simple-case-folded
    kQVStringCompareCaselessNormalized = 3,
};

// The encodings of creation from bytes and of conversion to bytes; scripts name them.
enum QVStringEncoding : uint32_t {
    kQVStringEncodingASCII = 0,      // "ascii"
    kQVStringEncodingNative = 1,     // "native", "cp1252"
    kQVStringEncodingMacRoman = 2,   // "macroman"
    kQVStringEncodingISO8859_1 = 3,  // "iso88591"
    kQVStringEncodingUTF8 = 4,       // "utf8"
    kQVStringEncodingUTF16LE = 5,    // "utf16le"
    kQVStringEncodingUTF16BE = 6,    // "utf16be"
    kQVStringEncodingUTF32LE = 7,    // "utf32le"
    kQVStringEncodingUTF32BE = 8,    // "utf32be"
    kQVStringEncodingUTF16 = 9,      // "utf16", host order
    kQVStringEncodingUTF32 = 10,     // "utf32", host order
};

// A locale of the locale layer; case changes of UTF-16 text take one.
struct QVLocale;

// The longest string, in code units.
constexpr uint32_t kQVStringMaximumLength = 0x7FFFFFFE;

extern "C" {

// Constants alive from start-up to shut-down; all native.
extern QVStringRef kQVEmptyString;
extern QVStringRef kQVTrueString;
extern QVStringRef kQVFalseString;
extern QVStringRef kQVMixedString;
extern QVStringRef kQVCommaString;
extern QVStringRef kQVLineEndString;
extern QVStringRef kQVTabString;
extern QVStringRef kQVNulString;

// ---- Creation -------------------------------------------------------------------------------
// Creators hand over one reference. Zero characters always give kQVEmptyString, retained.
// An "AndRelease" creator takes over its buffer (a block of the QVMemoryAllocate family, unless
// stated) only when it succeeds.

[[nodiscard]] bool QVStringCreateWithBytes(const void* bytes, size_t byte_count,
                                           QVStringEncoding encoding, bool is_external_rep,
                                           QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithBytesAndRelease(void* bytes, size_t byte_count,
                                                     QVStringEncoding encoding,
                                                     bool is_external_rep, QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithChars(const char16_t* units, size_t count,
                                           QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithCharsAndRelease(char16_t* units, size_t count,
                                                     QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateUnicodeWithChars(const char16_t* units, size_t count,
                                                  QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithWString(const char16_t* wstring, QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithWStringAndRelease(char16_t* wstring, QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithNativeChars(const char* chars, size_t count,
                                                 QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithNativeCharsAndRelease(char* chars, size_t count,
                                                           QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithNativeCharBufferAndRelease(char* chars, size_t count,
                                                                size_t buffer_size,
                                                                QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithCString(const char* cstring, QVStringRef& r_string);
// The C string is freed with delete[] (it was made with new char[]).
[[nodiscard]] bool QVStringCreateWithCStringAndRelease(char* cstring, QVStringRef& r_string);
// One length byte, then that many native characters, all within the available bytes; false
// when the length runs past them.
[[nodiscard]] bool QVStringCreateWithPascalString(const unsigned char* pstring, size_t available,
                                                  QVStringRef& r_string);
// A COM BSTR: UTF-16 units preceded by their 32-bit byte length; null is the empty string.
[[nodiscard]] bool QVStringCreateWithBSTR(const char16_t* bstr, QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithStrings(QVStringRef& r_string, QVStringRef left,
                                             QVStringRef right);
// The count strings one after another.
[[nodiscard]] bool QVStringCreateWithStringList(const QVStringRef* strings, uint32_t count,
                                                QVStringRef& r_string);
// A piece of a join: `string`, or when it is null `length` native characters at `chars`.
struct QVStringPiece {
    QVStringRef string;
    const char* chars;
    uint32_t length;
};
// The pieces one after another.
[[nodiscard]] bool QVStringCreateWithPieces(const QVStringPiece* pieces, uint32_t count,
                                            QVStringRef& r_string);
[[nodiscard]] bool QVStringCreateWithStringsAndSeparator(QVStringRef& r_string, char16_t separator,
                                                         QVStringRef left, QVStringRef right);
// An empty mutable native string with room for `capacity` units by the capacity rule.
[[nodiscard]] bool QVStringCreateMutable(uint32_t capacity, QVStringRef& r_string);

// ---- Copies ---------------------------------------------------------------------------------

[[nodiscard]] bool QVStringCopy(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringCopyAndRelease(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringMutableCopy(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringMutableCopyAndRelease(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringCopySubstring(QVStringRef string, QVRange range, QVStringRef& r_copy);
[[nodiscard]] bool QVStringCopySubstringAndRelease(QVStringRef string, QVRange range,
                                                   QVStringRef& r_copy);
[[nodiscard]] bool QVStringMutableCopySubstring(QVStringRef string, QVRange range,
                                                QVStringRef& r_copy);
[[nodiscard]] bool QVStringMutableCopySubstringAndRelease(QVStringRef string, QVRange range,
                                                          QVStringRef& r_copy);
// Reversed by grapheme: a combining sequence keeps its inner order. The result is mutable.
[[nodiscard]] bool QVStringCopyReversed(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringNativeCopy(QVStringRef string, QVStringRef& r_copy);
[[nodiscard]] bool QVStringUnicodeCopy(QVStringRef string, QVStringRef& r_copy);

// ---- Storage queries and accessors ----------------------------------------------------------

[[nodiscard]] bool QVStringIsMutable(QVStringRef string);
[[nodiscard]] bool QVStringIsEmpty(QVStringRef string);
uint32_t QVStringGetLength(QVStringRef string);
[[nodiscard]] bool QVStringIsNative(QVStringRef string);
[[nodiscard]] bool QVStringCanBeNative(QVStringRef string);
[[nodiscard]] bool QVStringIsBasic(QVStringRef string);
[[nodiscard]] bool QVStringIsTrivial(QVStringRef string);
// True when the string cannot equal any native text under the option: UTF-16 text with a
// character that has no native form, under exact comparison only (folding can map such a
// character onto a native one's fold, and composing can make a native character).
[[nodiscard]] bool QVStringCantBeEqualToNative(QVStringRef string, QVStringCompareOption option);
[[nodiscard]] bool QVStringIsInteger(QVStringRef string);
char16_t QVStringGetCharAtIndex(QVStringRef string, uint32_t index);
char QVStringGetNativeCharAtIndex(QVStringRef string, uint32_t index);
uint32_t QVStringGetCodepointAtIndex(QVStringRef string, uint32_t index);
uint32_t QVStringGetChars(QVStringRef string, QVRange range, char16_t* r_units);
uint32_t QVStringGetNativeChars(QVStringRef string, QVRange range, char* r_chars);
// The native bytes when the text is stored native, else null; never converts.
const char* QVStringGetNativeCharPtr(QVStringRef string);

// Views that may need the storage changed. The change is made in place only when no one else
// can hold a pointer into the current buffer (a mutable string, or an immutable one with a
// single reference). A shared immutable string is left as it is and the view comes in a new
// zero-terminated buffer that r_owned also receives: the caller frees it with
// QVMemoryDeallocate. r_owned is null whenever the view belongs to the string. Null on failure.
const char16_t* QVStringGetCharPtr(QVStringRef string, char16_t*& r_owned);
const char* QVStringGetNativeCharPtrAndLength(QVStringRef string, uint32_t& r_length,
                                              char*& r_owned);
const char* QVStringGetCString(QVStringRef string, char*& r_owned);
// Makes the storage native (lossy: a character without a native form becomes "?"). A shared
// immutable string keeps its storage and its native text comes in r_owned (null otherwise).
[[nodiscard]] bool QVStringNativize(QVStringRef string, char*& r_owned);

// The number cache of immutable strings.
[[nodiscard]] bool QVStringSetNumericValue(QVStringRef string, double value);
[[nodiscard]] bool QVStringGetNumericValue(QVStringRef string, double& r_value);

// ---- Formatting -----------------------------------------------------------------------------
// printf directives plus "%@" (a value: a string's text, "(null)", or the value's description)
// and "%*@" (a QVRange pointer, then a value: that range of its text). An unknown directive
// fails the call with no error pending. The Microsoft length modifiers I64, I32 and I are
// accepted.

[[nodiscard]] bool QVStringFormat(QVStringRef& r_string, const char* format, ...);
[[nodiscard]] bool QVStringFormatV(QVStringRef& r_string, const char* format, va_list args);
[[nodiscard]] bool QVStringAppendFormat(QVStringRef string, const char* format, ...);
[[nodiscard]] bool QVStringAppendFormatV(QVStringRef string, const char* format, va_list args);
// printf into a new zero-terminated native buffer (QVMemoryAllocate family).
[[nodiscard]] bool QVNativeFormatV(const char* format, va_list args, char*& r_buffer,
                                   size_t& r_length);

// ---- Comparison, search and hashing ---------------------------------------------------------

[[nodiscard]] bool QVStringIsEqualTo(QVStringRef left, QVStringRef right,
                                     QVStringCompareOption option);
[[nodiscard]] bool QVStringIsEqualToCString(QVStringRef string, const char* cstring,
                                            QVStringCompareOption option);
[[nodiscard]] bool QVStringIsEqualToNativeChars(QVStringRef string, const char* chars, size_t count,
                                                QVStringCompareOption option);
[[nodiscard]] bool QVStringSubstringIsEqualTo(QVStringRef string, QVRange range, QVStringRef other,
                                              QVStringCompareOption option);
[[nodiscard]] bool QVStringSubstringIsEqualToCString(QVStringRef string, QVRange range,
                                                     const char* cstring,
                                                     QVStringCompareOption option);
[[nodiscard]] bool QVStringSubstringIsEqualToNativeChars(QVStringRef string, QVRange range,
                                                         const char* chars, size_t count,
                                                         QVStringCompareOption option);
[[nodiscard]] bool QVStringSubstringIsEqualToSubstring(QVStringRef string, QVRange range,
                                                       QVStringRef other, QVRange other_range,
                                                       QVStringCompareOption option);
// Negative, zero or positive as left sorts before, with or after right.
int32_t QVStringCompareTo(QVStringRef left, QVStringRef right, QVStringCompareOption option);
// r_matched (may be null) receives the code units of the string the prefix or suffix covered.
[[nodiscard]] bool QVStringBeginsWith(QVStringRef string, QVStringRef prefix,
                                      QVStringCompareOption option, uint32_t* r_matched);
[[nodiscard]] bool QVStringBeginsWithCString(QVStringRef string, const char* prefix,
                                             QVStringCompareOption option);
[[nodiscard]] bool QVStringEndsWith(QVStringRef string, QVStringRef suffix,
                                    QVStringCompareOption option, uint32_t* r_matched);
[[nodiscard]] bool QVStringEndsWithCString(QVStringRef string, const char* suffix,
                                           QVStringCompareOption option);
// r_length always receives the units of the range that match; true when all of other matched.
[[nodiscard]] bool QVStringSharedPrefix(QVStringRef string, QVRange range, QVStringRef other,
                                        QVStringCompareOption option, uint32_t& r_length);
[[nodiscard]] bool QVStringSharedSuffix(QVStringRef string, QVRange range, QVStringRef other,
                                        QVStringCompareOption option, uint32_t& r_length);
[[nodiscard]] bool QVStringContains(QVStringRef string, QVStringRef needle,
                                    QVStringCompareOption option);
[[nodiscard]] bool QVStringSubstringContains(QVStringRef string, QVRange range, QVStringRef needle,
                                             QVStringCompareOption option);
// Indices count code units from the start of the string; an empty needle is never found.
[[nodiscard]] bool QVStringFirstIndexOf(QVStringRef string, QVStringRef needle, uint32_t start,
                                        QVStringCompareOption option, uint32_t& r_index);
[[nodiscard]] bool QVStringFirstIndexOfStringInRange(QVStringRef string, QVStringRef needle,
                                                     QVRange range, QVStringCompareOption option,
                                                     uint32_t& r_index);
[[nodiscard]] bool QVStringFirstIndexOfChar(QVStringRef string, uint32_t codepoint, uint32_t start,
                                            QVStringCompareOption option, uint32_t& r_index);
[[nodiscard]] bool QVStringFirstIndexOfCharInRange(QVStringRef string, uint32_t codepoint,
                                                   QVRange range, QVStringCompareOption option,
                                                   uint32_t& r_index);
[[nodiscard]] bool QVStringLastIndexOf(QVStringRef string, QVStringRef needle, uint32_t end,
                                       QVStringCompareOption option, uint32_t& r_index);
[[nodiscard]] bool QVStringLastIndexOfStringInRange(QVStringRef string, QVStringRef needle,
                                                    QVRange range, QVStringCompareOption option,
                                                    uint32_t& r_index);
[[nodiscard]] bool QVStringLastIndexOfChar(QVStringRef string, uint32_t codepoint, uint32_t end,
                                           QVStringCompareOption option, uint32_t& r_index);
// The first occurrence in the range, as the range of the string it covers (its length may
// differ from the needle's under options 1-3).
[[nodiscard]] bool QVStringFind(QVStringRef string, QVRange range, QVStringRef needle,
                                QVStringCompareOption option, QVRange& r_found);
[[nodiscard]] bool QVStringFindInRange(QVStringRef string, QVRange range, QVStringRef needle,
                                       QVStringCompareOption option, QVRange& r_found);
// The n-th (from 1) non-overlapping occurrence in the range.
[[nodiscard]] bool QVStringFindNth(QVStringRef string, QVRange range, QVStringRef needle,
                                   uint32_t n, QVStringCompareOption option, QVRange& r_found);
uint32_t QVStringCount(QVStringRef string, QVRange range, QVStringRef needle,
                       QVStringCompareOption option);
uint32_t QVStringCountChar(QVStringRef string, QVRange range, uint32_t codepoint,
                           QVStringCompareOption option);
[[nodiscard]] bool QVStringWildcardMatch(QVStringRef string, QVRange range, QVStringRef pattern,
                                         QVStringCompareOption option);
// FNV-1a over the text's UTF-16 form under the option: strings equal under an option hash
// alike under it, whatever their storage.
uint32_t QVStringHash(QVStringRef string, QVStringCompareOption option);

// Native runs, byte by byte through the Windows-1252 tables.
char QVNativeCharFold(char native);
char QVNativeCharUppercase(char native);
void QVNativeCharsFold(char* chars, size_t count);
void QVNativeCharsUppercase(char* chars, size_t count);
[[nodiscard]] bool QVNativeCharsEqual(const char* left, size_t left_count, const char* right,
                                      size_t right_count, QVStringCompareOption option);
int32_t QVNativeCharsCompare(const char* left, size_t left_count, const char* right,
                             size_t right_count, QVStringCompareOption option);
uint32_t QVNativeCharsHash(const char* chars, size_t count, QVStringCompareOption option);

// ---- Editing mutable strings ----------------------------------------------------------------
// Every edit takes a mutable string, fails only when memory runs out (the out-of-memory error
// pending) and then leaves the string as it was. Indices and ranges are clamped to the length.
// Code points above U+FFFF become surrogate pairs.

[[nodiscard]] bool QVStringAppend(QVStringRef string, QVStringRef other);
[[nodiscard]] bool QVStringAppendSubstring(QVStringRef string, QVStringRef other, QVRange range);
[[nodiscard]] bool QVStringAppendChars(QVStringRef string, const char16_t* units, size_t count);
[[nodiscard]] bool QVStringAppendNativeChars(QVStringRef string, const char* chars, size_t count);
// The pieces appended as their join would be, all of them or (memory running out) none.
[[nodiscard]] bool QVStringAppendPieces(QVStringRef string, const QVStringPiece* pieces,
                                        uint32_t count);
[[nodiscard]] bool QVStringAppendChar(QVStringRef string, char16_t unit);
[[nodiscard]] bool QVStringAppendNativeChar(QVStringRef string, char native);
[[nodiscard]] bool QVStringAppendCodepoint(QVStringRef string, uint32_t codepoint);

[[nodiscard]] bool QVStringPrepend(QVStringRef string, QVStringRef other);
[[nodiscard]] bool QVStringPrependSubstring(QVStringRef string, QVStringRef other, QVRange range);
[[nodiscard]] bool QVStringPrependChars(QVStringRef string, const char16_t* units, size_t count);
[[nodiscard]] bool QVStringPrependNativeChars(QVStringRef string, const char* chars, size_t count);
[[nodiscard]] bool QVStringPrependChar(QVStringRef string, char16_t unit);
[[nodiscard]] bool QVStringPrependNativeChar(QVStringRef string, char native);
[[nodiscard]] bool QVStringPrependCodepoint(QVStringRef string, uint32_t codepoint);

[[nodiscard]] bool QVStringInsert(QVStringRef string, uint32_t index, QVStringRef other);
[[nodiscard]] bool QVStringInsertSubstring(QVStringRef string, uint32_t index, QVStringRef other,
                                           QVRange range);
[[nodiscard]] bool QVStringInsertChars(QVStringRef string, uint32_t index, const char16_t* units,
                                       size_t count);
[[nodiscard]] bool QVStringInsertNativeChars(QVStringRef string, uint32_t index, const char* chars,
                                             size_t count);
[[nodiscard]] bool QVStringInsertChar(QVStringRef string, uint32_t index, char16_t unit);
[[nodiscard]] bool QVStringInsertNativeChar(QVStringRef string, uint32_t index, char native);
[[nodiscard]] bool QVStringInsertCodepoint(QVStringRef string, uint32_t index, uint32_t codepoint);

[[nodiscard]] bool QVStringRemove(QVStringRef string, QVRange range);
// Keeps only the range.
[[nodiscard]] bool QVStringSubstring(QVStringRef string, QVRange range);
[[nodiscard]] bool QVStringReplace(QVStringRef string, QVRange range, QVStringRef replacement);
// Inserts the pad text `count` times at the index.
[[nodiscard]] bool QVStringPad(QVStringRef string, uint32_t index, uint32_t count, QVStringRef pad);
// Replaces every non-overlapping occurrence of the pattern under the option.
[[nodiscard]] bool QVStringFindAndReplace(QVStringRef string, QVStringRef pattern,
                                          QVStringRef replacement, QVStringCompareOption option);
[[nodiscard]] bool QVStringFindAndReplaceChar(QVStringRef string, uint32_t codepoint,
                                              uint32_t replacement, QVStringCompareOption option);
// Case-folds for caseless comparison (options 2 and 3; 0 and 1 change nothing).
[[nodiscard]] bool QVStringFold(QVStringRef string, QVStringCompareOption option);
// Native text through the Windows-1252 tables; UTF-16 text by the locale's full mapping.
[[nodiscard]] bool QVStringLowercase(QVStringRef string, QVLocale* locale);
[[nodiscard]] bool QVStringUppercase(QVStringRef string, QVLocale* locale);

}  // extern "C"
