// What the string files share: the record, its flags and the internal storage operations.
#pragma once

#include <cstring>

#include "foundation/native.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

enum : uint32_t {
    kQVStringFlagIndirect = 0x01,
    kQVStringFlagMutable = 0x02,
    kQVStringFlagUnicode = 0x04,
    kQVStringFlagBasic = 0x08,
    kQVStringFlagFactsKnown = 0x10,
    kQVStringFlagTrivial = 0x20,
    kQVStringFlagNumeric = 0x40,
    kQVStringFlagNativeRepresentable = 0x80,
    // The three facts; for UTF-16 storage they are set or clear together.
    kQVStringFlagFacts =
        kQVStringFlagBasic | kQVStringFlagTrivial | kQVStringFlagNativeRepresentable,
};

struct QVStringRecord {
    QVValueHeader header;
    union {
        struct {
            uint32_t length;
            uint32_t capacity;  // in code units; 0 = exactly length + 1
        } direct;
        QVStringRef target;  // indirect: the immutable string holding the text
    };
    void* chars;  // native bytes or UTF-16 units, always followed by one zero unit
    double numeric;
    // The text of a short immutable string, which then needs no buffer of its own. Such a
    // string never becomes mutable in place and never hands its text to another record.
    char16_t inline_units[8];
};

constexpr uint32_t kQVStringInlineNativeLength = sizeof(QVStringRecord::inline_units) - 1;
constexpr uint32_t kQVStringInlineUnitLength = sizeof(QVStringRecord::inline_units) / 2 - 1;

[[nodiscard]] inline bool QVStringRecordHasInlineText(const QVStringRecord* record) {
    return record->chars == static_cast<const void*>(record->inline_units);
}

// Gives back the record's buffer unless its text lies inside the record.
inline void QVStringRecordFreeChars(QVStringRecord* record) {
    if (!QVStringRecordHasInlineText(record)) QVMemoryDeallocate(record->chars);
}

inline QVStringRecord* QVStringGetRecord(QVStringRef string) {
    return QVValueRecord<QVStringRecord>(string);
}

[[nodiscard]] inline bool QVStringRecordIsIndirect(const QVStringRecord* record) {
    return (record->header.flags & kQVStringFlagIndirect) != 0;
}
[[nodiscard]] inline bool QVStringRecordIsUnicode(const QVStringRecord* record) {
    return (record->header.flags & kQVStringFlagUnicode) != 0;
}
[[nodiscard]] inline bool QVStringRecordIsMutable(const QVStringRecord* record) {
    return (record->header.flags & kQVStringFlagMutable) != 0;
}

// The record that holds the text: the string itself, or the target of an indirect one.
inline QVStringRecord* QVStringGetDirectRecord(QVStringRef string) {
    QVStringRecord* record = QVStringGetRecord(string);
    return QVStringRecordIsIndirect(record) ? QVStringGetRecord(record->target) : record;
}
inline QVStringRef QVStringGetDirect(QVStringRef string) {
    QVStringRecord* record = QVStringGetRecord(string);
    return QVStringRecordIsIndirect(record) ? record->target : string;
}

inline const char* QVStringRecordNative(const QVStringRecord* record) {
    return static_cast<const char*>(record->chars);
}
inline const char16_t* QVStringRecordUnits(const QVStringRecord* record) {
    return static_cast<const char16_t*>(record->chars);
}
inline char16_t QVStringRecordUnitAt(const QVStringRecord* record, uint32_t index) {
    if (QVStringRecordIsUnicode(record)) return QVStringRecordUnits(record)[index];
    char native = QVStringRecordNative(record)[index];
    // The native set agrees with Unicode below 0x80.
    if (static_cast<unsigned char>(native) < 0x80) return char16_t(native);
    return QVNativeCharToUnicode(native);
}

// The clamped form of a range over a text of `length` units.
inline void QVRangeClamp(QVRange range, uint32_t length, uint32_t& r_start, uint32_t& r_end) {
    uint32_t start = range.offset < length ? range.offset : length;
    uint64_t end = uint64_t(range.offset) + range.length;
    if (end > length) end = length;
    r_start = start;
    r_end = end < start ? start : uint32_t(end);
}

// A text as the comparison engines read it: native bytes or UTF-16 units.
struct QVStringText {
    const void* chars;
    uint32_t length;
    bool native;
};

// The clamped range of a string's text (indirection followed).
QVStringText QVStringGetText(QVStringRef string, QVRange range);

extern "C" {

// Buffer size by the capacity rule for a needed length of n units: the allocation in bytes and
// the capacity it gives in units. False (out-of-memory error) past the longest string.
[[nodiscard]] bool QVStringComputeCapacity(uint64_t needed, bool unicode, size_t& r_bytes,
                                           uint32_t& r_capacity);

// Copy on write. MakeIndirect moves a direct mutable string's text into a new immutable string
// that the mutable one then refers to; ResolveIndirect gives a mutable string its own text back.
[[nodiscard]] bool QVStringMakeIndirect(QVStringRef string);
[[nodiscard]] bool QVStringCreateIndirectMutable(QVStringRef target, QVStringRef& r_string);
[[nodiscard]] bool QVStringResolveIndirect(QVStringRef string);

// Computes the facts of a UTF-16 string when they are not known.
void QVStringCheckFacts(QVStringRef string);

// Storage switching in place (indirect strings are resolved first).
[[nodiscard]] bool QVStringMakeUnicode(QVStringRef string);
[[nodiscard]] bool QVStringMakeNative(QVStringRef string);
[[nodiscard]] bool QVStringCopyWithStorage(QVStringRef string, bool native, QVStringRef& r_copy);

// The lossy native form of UTF-16 text, in a new zero-terminated buffer.
[[nodiscard]] bool QVStringNativeFormOfUnits(const char16_t* units, uint32_t count, char*& r_chars,
                                             uint32_t& r_length);

// Whether a code unit pair starts a grapheme; the string layer's view of the Unicode layer.
[[nodiscard]] bool QVStringIsGraphemeBoundary(uint32_t left, uint32_t right);

// Native searching: forward finds up to `wanted` occurrences (0 = all) and reports how many it
// found and where the last one starts; backward reports the last occurrence.
uint32_t QVNativeCharsFind(const char* haystack, uint32_t haystack_length, const char* needle,
                           uint32_t needle_length, uint32_t wanted, QVStringCompareOption option,
                           uint32_t& r_offset);
[[nodiscard]] bool QVNativeCharsFindLast(const char* haystack, uint32_t haystack_length,
                                         const char* needle, uint32_t needle_length,
                                         QVStringCompareOption option, uint32_t& r_offset);
uint32_t QVNativeCharsSharedPrefix(const char* left, uint32_t left_length, const char* right,
                                   uint32_t right_length, QVStringCompareOption option);
uint32_t QVNativeCharsSharedSuffix(const char* left, uint32_t left_length, const char* right,
                                   uint32_t right_length, QVStringCompareOption option);
[[nodiscard]] bool QVNativeCharIsCased(char native);

// Builds the caseless hash table of native bytes; part of the strings' start-up.
[[nodiscard]] bool QVStringCompareInitialize(void);

}  // extern "C"
