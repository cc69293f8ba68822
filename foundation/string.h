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

bool QVStringCreateWithBytes(const void* bytes, size_t byte_count, QVStringEncoding encoding,
                             bool is_external_rep, QVStringRef& r_string);
bool QVStringCreateWithBytesAndRelease(void* bytes, size_t byte_count, QVStringEncoding encoding,
                                       bool is_external_rep, QVStringRef& r_string);
bool QVStringCreateWithChars(const char16_t* units, size_t count, QVStringRef& r_string);
bool QVStringCreateWithCharsAndRelease(char16_t* units, size_t count, QVStringRef& r_string);
bool QVStringCreateUnicodeWithChars(const char16_t* units, size_t count, QVStringRef& r_string);
bool QVStringCreateWithWString(const char16_t* wstring, QVStringRef& r_string);
bool QVStringCreateWithWStringAndRelease(char16_t* wstring, QVStringRef& r_string);
bool QVStringCreateWithNativeChars(const char* chars, size_t count, QVStringRef& r_string);
bool QVStringCreateWithNativeCharsAndRelease(char* chars, size_t count, QVStringRef& r_string);
bool QVStringCreateWithNativeCharBufferAndRelease(char* chars, size_t count, size_t buffer_size,
                                                  QVStringRef& r_string);
bool QVStringCreateWithCString(const char* cstring, QVStringRef& r_string);
// The C string is freed with delete[] (it was made with new char[]).
bool QVStringCreateWithCStringAndRelease(char* cstring, QVStringRef& r_string);
// One length byte, then the characters; only the empty one is accepted.
bool QVStringCreateWithPascalString(const unsigned char* pstring, QVStringRef& r_string);
// A COM BSTR: UTF-16 units preceded by their 32-bit byte length; null is the empty string.
bool QVStringCreateWithBSTR(const char16_t* bstr, QVStringRef& r_string);
bool QVStringCreateWithStrings(QVStringRef& r_string, QVStringRef left, QVStringRef right);
// The count strings one after another.
bool QVStringCreateWithStringList(const QVStringRef* strings, uint32_t count,
                                  QVStringRef& r_string);
// A piece of a join: `string`, or when it is null `length` native characters at `chars`.
struct QVStringPiece {
    QVStringRef string;
    const char* chars;
    uint32_t length;
};
// The pieces one after another.
bool QVStringCreateWithPieces(const QVStringPiece* pieces, uint32_t count, QVStringRef& r_string);
bool QVStringCreateWithStringsAndSeparator(QVStringRef& r_string, char16_t separator,
                                           QVStringRef left, QVStringRef right);
// An empty mutable native string with room for `capacity` units by the capacity rule.
bool QVStringCreateMutable(uint32_t capacity, QVStringRef& r_string);

// ---- Copies ---------------------------------------------------------------------------------

bool QVStringCopy(QVStringRef string, QVStringRef& r_copy);
bool QVStringCopyAndRelease(QVStringRef string, QVStringRef& r_copy);
bool QVStringMutableCopy(QVStringRef string, QVStringRef& r_copy);
bool QVStringMutableCopyAndRelease(QVStringRef string, QVStringRef& r_copy);
bool QVStringCopySubstring(QVStringRef string, QVRange range, QVStringRef& r_copy);
bool QVStringCopySubstringAndRelease(QVStringRef string, QVRange range, QVStringRef& r_copy);
bool QVStringMutableCopySubstring(QVStringRef string, QVRange range, QVStringRef& r_copy);
bool QVStringMutableCopySubstringAndRelease(QVStringRef string, QVRange range, QVStringRef& r_copy);
// Reversed by grapheme: a combining sequence keeps its inner order. The result is mutable.
bool QVStringCopyReversed(QVStringRef string, QVStringRef& r_copy);
bool QVStringNativeCopy(QVStringRef string, QVStringRef& r_copy);
bool QVStringUnicodeCopy(QVStringRef string, QVStringRef& r_copy);

// ---- Storage queries and accessors ----------------------------------------------------------

bool QVStringIsMutable(QVStringRef string);
bool QVStringIsEmpty(QVStringRef string);
uint32_t QVStringGetLength(QVStringRef string);
bool QVStringIsNative(QVStringRef string);
bool QVStringCanBeNative(QVStringRef string);
bool QVStringIsBasic(QVStringRef string);
bool QVStringIsTrivial(QVStringRef string);
// True when the string cannot equal any native text under the option: UTF-16 text with a
// character that has no native form, under exact comparison only (folding can map such a
// character onto a native one's fold, and composing can make a native character).
bool QVStringCantBeEqualToNative(QVStringRef string, QVStringCompareOption option);
bool QVStringIsInteger(QVStringRef string);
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
bool QVStringNativize(QVStringRef string, char*& r_owned);

// The number cache of immutable strings.
bool QVStringSetNumericValue(QVStringRef string, double value);
bool QVStringGetNumericValue(QVStringRef string, double& r_value);

// ---- Formatting -----------------------------------------------------------------------------
// printf directives plus "%@" (a value: a string's text, "(null)", or the value's description)
// and "%*@" (a QVRange pointer, then a value: that range of its text). An unknown directive
// fails the call with no error pending. The Microsoft length modifiers I64, I32 and I are
// accepted.

bool QVStringFormat(QVStringRef& r_string, const char* format, ...);
bool QVStringFormatV(QVStringRef& r_string, const char* format, va_list args);
bool QVStringAppendFormat(QVStringRef string, const char* format, ...);
bool QVStringAppendFormatV(QVStringRef string, const char* format, va_list args);
// printf into a new zero-terminated native buffer (QVMemoryAllocate family).
bool QVNativeFormatV(const char* format, va_list args, char*& r_buffer, size_t& r_length);

// ---- Comparison, search and hashing ---------------------------------------------------------

bool QVStringIsEqualTo(QVStringRef left, QVStringRef right, QVStringCompareOption option);
bool QVStringIsEqualToCString(QVStringRef string, const char* cstring,
                              QVStringCompareOption option);
bool QVStringIsEqualToNativeChars(QVStringRef string, const char* chars, size_t count,
                                  QVStringCompareOption option);
bool QVStringSubstringIsEqualTo(QVStringRef string, QVRange range, QVStringRef other,
                                QVStringCompareOption option);
bool QVStringSubstringIsEqualToCString(QVStringRef string, QVRange range, const char* cstring,
                                       QVStringCompareOption option);
bool QVStringSubstringIsEqualToNativeChars(QVStringRef string, QVRange range, const char* chars,
                                           size_t count, QVStringCompareOption option);
bool QVStringSubstringIsEqualToSubstring(QVStringRef string, QVRange range, QVStringRef other,
                                         QVRange other_range, QVStringCompareOption option);
// Negative, zero or positive as left sorts before, with or after right.
int32_t QVStringCompareTo(QVStringRef left, QVStringRef right, QVStringCompareOption option);
// r_matched (may be null) receives the code units of the string the prefix or suffix covered.
bool QVStringBeginsWith(QVStringRef string, QVStringRef prefix, QVStringCompareOption option,
                        uint32_t* r_matched);
bool QVStringBeginsWithCString(QVStringRef string, const char* prefix,
                               QVStringCompareOption option);
bool QVStringEndsWith(QVStringRef string, QVStringRef suffix, QVStringCompareOption option,
                      uint32_t* r_matched);
bool QVStringEndsWithCString(QVStringRef string, const char* suffix, QVStringCompareOption option);
// r_length always receives the units of the range that match; true when all of other matched.
bool QVStringSharedPrefix(QVStringRef string, QVRange range, QVStringRef other,
                          QVStringCompareOption option, uint32_t& r_length);
bool QVStringSharedSuffix(QVStringRef string, QVRange range, QVStringRef other,
                          QVStringCompareOption option, uint32_t& r_length);
bool QVStringContains(QVStringRef string, QVStringRef needle, QVStringCompareOption option);
bool QVStringSubstringContains(QVStringRef string, QVRange range, QVStringRef needle,
                               QVStringCompareOption option);
// Indices count code units from the start of the string; an empty needle is never found.
bool QVStringFirstIndexOf(QVStringRef string, QVStringRef needle, uint32_t start,
                          QVStringCompareOption option, uint32_t& r_index);
bool QVStringFirstIndexOfStringInRange(QVStringRef string, QVStringRef needle, QVRange range,
                                       QVStringCompareOption option, uint32_t& r_index);
bool QVStringFirstIndexOfChar(QVStringRef string, uint32_t codepoint, uint32_t start,
                              QVStringCompareOption option, uint32_t& r_index);
bool QVStringFirstIndexOfCharInRange(QVStringRef string, uint32_t codepoint, QVRange range,
                                     QVStringCompareOption option, uint32_t& r_index);
bool QVStringLastIndexOf(QVStringRef string, QVStringRef needle, uint32_t end,
                         QVStringCompareOption option, uint32_t& r_index);
bool QVStringLastIndexOfStringInRange(QVStringRef string, QVStringRef needle, QVRange range,
                                      QVStringCompareOption option, uint32_t& r_index);
bool QVStringLastIndexOfChar(QVStringRef string, uint32_t codepoint, uint32_t end,
                             QVStringCompareOption option, uint32_t& r_index);
// The first occurrence in the range, as the range of the string it covers (its length may
// differ from the needle's under options 1-3).
bool QVStringFind(QVStringRef string, QVRange range, QVStringRef needle,
                  QVStringCompareOption option, QVRange& r_found);
bool QVStringFindInRange(QVStringRef string, QVRange range, QVStringRef needle,
                         QVStringCompareOption option, QVRange& r_found);
// The n-th (from 1) non-overlapping occurrence in the range.
bool QVStringFindNth(QVStringRef string, QVRange range, QVStringRef needle, uint32_t n,
                     QVStringCompareOption option, QVRange& r_found);
uint32_t QVStringCount(QVStringRef string, QVRange range, QVStringRef needle,
                       QVStringCompareOption option);
uint32_t QVStringCountChar(QVStringRef string, QVRange range, uint32_t codepoint,
                           QVStringCompareOption option);
bool QVStringWildcardMatch(QVStringRef string, QVRange range, QVStringRef pattern,
                           QVStringCompareOption option);
// FNV-1a over the text's UTF-16 form under the option: strings equal under an option hash
// alike under it, whatever their storage.
uint32_t QVStringHash(QVStringRef string, QVStringCompareOption option);

// Native runs, byte by byte through the Windows-1252 tables.
char QVNativeCharFold(char native);
char QVNativeCharUppercase(char native);
void QVNativeCharsFold(char* chars, size_t count);
void QVNativeCharsUppercase(char* chars, size_t count);
bool QVNativeCharsEqual(const char* left, size_t left_count, const char* right, size_t right_count,
                        QVStringCompareOption option);
int32_t QVNativeCharsCompare(const char* left, size_t left_count, const char* right,
                             size_t right_count, QVStringCompareOption option);
uint32_t QVNativeCharsHash(const char* chars, size_t count, QVStringCompareOption option);

// ---- Editing mutable strings ----------------------------------------------------------------
// Every edit takes a mutable string, fails only when memory runs out (the out-of-memory error
// pending) and then leaves the string as it was. Indices and ranges are clamped to the length.
// Code points above U+FFFF become surrogate pairs.

bool QVStringAppend(QVStringRef string, QVStringRef other);
bool QVStringAppendSubstring(QVStringRef string, QVStringRef other, QVRange range);
bool QVStringAppendChars(QVStringRef string, const char16_t* units, size_t count);
bool QVStringAppendNativeChars(QVStringRef string, const char* chars, size_t count);
// The pieces appended as their join would be, all of them or (memory running out) none.
bool QVStringAppendPieces(QVStringRef string, const QVStringPiece* pieces, uint32_t count);
bool QVStringAppendChar(QVStringRef string, char16_t unit);
bool QVStringAppendNativeChar(QVStringRef string, char native);
bool QVStringAppendCodepoint(QVStringRef string, uint32_t codepoint);

bool QVStringPrepend(QVStringRef string, QVStringRef other);
bool QVStringPrependSubstring(QVStringRef string, QVStringRef other, QVRange range);
bool QVStringPrependChars(QVStringRef string, const char16_t* units, size_t count);
bool QVStringPrependNativeChars(QVStringRef string, const char* chars, size_t count);
bool QVStringPrependChar(QVStringRef string, char16_t unit);
bool QVStringPrependNativeChar(QVStringRef string, char native);
bool QVStringPrependCodepoint(QVStringRef string, uint32_t codepoint);

bool QVStringInsert(QVStringRef string, uint32_t index, QVStringRef other);
bool QVStringInsertSubstring(QVStringRef string, uint32_t index, QVStringRef other, QVRange range);
bool QVStringInsertChars(QVStringRef string, uint32_t index, const char16_t* units, size_t count);
bool QVStringInsertNativeChars(QVStringRef string, uint32_t index, const char* chars, size_t count);
bool QVStringInsertChar(QVStringRef string, uint32_t index, char16_t unit);
bool QVStringInsertNativeChar(QVStringRef string, uint32_t index, char native);
bool QVStringInsertCodepoint(QVStringRef string, uint32_t index, uint32_t codepoint);

bool QVStringRemove(QVStringRef string, QVRange range);
// Keeps only the range.
bool QVStringSubstring(QVStringRef string, QVRange range);
bool QVStringReplace(QVStringRef string, QVRange range, QVStringRef replacement);
// Inserts the pad text `count` times at the index.
bool QVStringPad(QVStringRef string, uint32_t index, uint32_t count, QVStringRef pad);
// Replaces every non-overlapping occurrence of the pattern under the option.
bool QVStringFindAndReplace(QVStringRef string, QVStringRef pattern, QVStringRef replacement,
                            QVStringCompareOption option);
bool QVStringFindAndReplaceChar(QVStringRef string, uint32_t codepoint, uint32_t replacement,
                                QVStringCompareOption option);
// Case-folds for caseless comparison (options 2 and 3; 0 and 1 change nothing).
bool QVStringFold(QVStringRef string, QVStringCompareOption option);
// Native text through the Windows-1252 tables; UTF-16 text by the locale's full mapping.
bool QVStringLowercase(QVStringRef string, QVLocale* locale);
bool QVStringUppercase(QVStringRef string, QVLocale* locale);

}  // extern "C"
