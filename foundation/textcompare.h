// Text comparison, search, hashing and wildcard matching under a compare option, over raw text:
// a pointer, a length and a flag telling native (one Windows-1252 byte per character) from
// UTF-16. Text is read as code points through a chain of filters that decode it and, as the
// option asks, fold its case and compose it to NFC. Offsets and lengths are in the units of the
// text they refer to: bytes for native text, code units for UTF-16.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

// One stage of a code-point chain. A chain is read from its last filter; destroying that filter
// destroys every filter upstream of it.
class QVCodepointFilter {
public:
    QVCodepointFilter() = default;
    QVCodepointFilter(const QVCodepointFilter&) = delete;
    QVCodepointFilter& operator=(const QVCodepointFilter&) = delete;

    // The current code point; the walk does not move.
    virtual uint32_t Current() = 0;
    // Moves past the current code point; true while data remains.
    [[nodiscard]] virtual bool Advance() = 0;
    // True while there is a current code point.
    [[nodiscard]] virtual bool HasMore() = 0;
    // Remembers the position of the current code point (the end, once the walk is over).
    virtual void Mark();
    // The remembered position in units of the source text, counted from the start of the walk
    // (from the end of the text for a reversed walk).
    virtual uint32_t MarkedPosition();
    virtual ~QVCodepointFilter();
    // Makes the given filter read from this one.
    [[nodiscard]] virtual bool AttachDownstream(QVCodepointFilter* filter);
    // Makes this filter read from the given one; sources refuse.
    [[nodiscard]] virtual bool AttachUpstream(QVCodepointFilter* filter);

protected:
    QVCodepointFilter* m_downstream = nullptr;
    QVCodepointFilter* m_upstream = nullptr;
};

extern "C" {

// A chain over the text for the option, owned by the caller (delete it); null when it cannot be
// allocated.
QVCodepointFilter* QVCodepointFilterCreate(const void* chars, uint32_t length, bool native,
                                           QVStringCompareOption option, bool reversed);
QVCodepointFilter* QVCodepointFilterCreateForString(QVStringRef string,
                                                    QVStringCompareOption option);
QVCodepointFilter* QVCodepointFilterCreateForData(QVDataRef data, bool native,
                                                  QVStringCompareOption option);

// Negative, 0 or positive as A sorts before, equal to or after B, by code point.
int32_t QVUnicodeCompareText(const void* a, uint32_t a_length, bool a_native, const void* b,
                             uint32_t b_length, bool b_native, QVStringCompareOption option);

// The lengths, in each text's own units, of the longest common prefix (suffix).
void QVUnicodeCommonPrefix(const void* a, uint32_t a_length, bool a_native, const void* b,
                           uint32_t b_length, bool b_native, QVStringCompareOption option,
                           uint32_t& r_a_length, uint32_t& r_b_length);
void QVUnicodeCommonSuffix(const void* a, uint32_t a_length, bool a_native, const void* b,
                           uint32_t b_length, bool b_native, QVStringCompareOption option,
                           uint32_t& r_a_length, uint32_t& r_b_length);

// True when all of B matches at the start (end) of A; r_a_length, when given, receives the
// length of the part of A that matched.
[[nodiscard]] bool QVUnicodeTextBeginsWith(const void* a, uint32_t a_length, bool a_native,
                                           const void* b, uint32_t b_length, bool b_native,
                                           QVStringCompareOption option, uint32_t* r_a_length);
[[nodiscard]] bool QVUnicodeTextEndsWith(const void* a, uint32_t a_length, bool a_native,
                                         const void* b, uint32_t b_length, bool b_native,
                                         QVStringCompareOption option, uint32_t* r_a_length);

// Searches. An empty text or needle is never found; the outputs are set only on success.
[[nodiscard]] bool QVUnicodeFindFirst(const void* a, uint32_t a_length, bool a_native,
                                      const void* b, uint32_t b_length, bool b_native,
                                      QVStringCompareOption option, uint32_t& r_offset);
[[nodiscard]] bool QVUnicodeTextContains(const void* a, uint32_t a_length, bool a_native,
                                         const void* b, uint32_t b_length, bool b_native,
                                         QVStringCompareOption option);
[[nodiscard]] bool QVUnicodeFindLast(const void* a, uint32_t a_length, bool a_native, const void* b,
                                     uint32_t b_length, bool b_native, QVStringCompareOption option,
                                     uint32_t& r_offset);
[[nodiscard]] bool QVUnicodeFindFirstChar(const char16_t* chars, uint32_t length,
                                          uint32_t codepoint, QVStringCompareOption option,
                                          uint32_t& r_offset);
[[nodiscard]] bool QVUnicodeFindLastChar(const char16_t* chars, uint32_t length, uint32_t codepoint,
                                         QVStringCompareOption option, uint32_t& r_offset);
// The first occurrence and the length of A it covers, which may differ from B's length when
// the option folds or normalises.
[[nodiscard]] bool QVUnicodeFindWithLength(const void* a, uint32_t a_length, bool a_native,
                                           const void* b, uint32_t b_length, bool b_native,
                                           QVStringCompareOption option, uint32_t& r_offset,
                                           uint32_t& r_length);

// 32-bit FNV-1a over the UTF-16LE form of the code points the option's chain yields: texts equal
// under the option hash alike.
uint32_t QVUnicodeHashText(const char16_t* chars, uint32_t length, QVStringCompareOption option);

// True when the pattern matches the whole text: "*" any run, "?" any one code point, "[...]" a
// set ("!" first negates, "x-y" a range), a NUL in the pattern ends it and asks for a NUL in the
// text. Literals and set members are compared under the option.
[[nodiscard]] bool QVUnicodeMatchWildcard(const void* text, uint32_t text_length, bool text_native,
                                          const void* pattern, uint32_t pattern_length,
                                          bool pattern_native, QVStringCompareOption option);

}  // extern "C"
