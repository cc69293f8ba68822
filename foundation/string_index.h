// Index mapping of strings: ranges counted in code points, characters (grapheme clusters),
// true words or sentences converted to and from ranges of UTF-16 code units, the grapheme
// boundary walks behind them, surrogate helpers, the word-part test and the left-to-right test.
//
// Ranges in code units are clamped as every string function clamps them. Ranges in the other
// units are clamped by the walk: a start beyond the text gives the empty range at its end, an
// end beyond it stops at the end. Native text, and UTF-16 text whose facts say every code unit
// is a whole character (or code point), only has its range clamped.
#pragma once

#include <cstdint>

#include "foundation/string.h"

// Unit codes of QVStringMapIndices and QVStringUnmapIndices.
enum QVStringIndexUnit : uint32_t {
    kQVStringIndexCodeunits = 0,
    kQVStringIndexCodepoints = 1,
    kQVStringIndexGraphemes = 2,  // and any higher code
};

extern "C" {

// Both always succeed, except an unmapping of code points that must walk the text and is given
// a range that ends beyond it.
[[nodiscard]] bool QVStringMapIndices(QVStringRef string, uint32_t unit, QVRange range,
                                      QVRange& r_range);
[[nodiscard]] bool QVStringUnmapIndices(QVStringRef string, uint32_t unit, QVRange range,
                                        QVRange& r_range);

[[nodiscard]] bool QVStringMapCodepointIndices(QVStringRef string, QVRange range, QVRange& r_range);
// False when the text has to be walked and the range ends beyond it.
[[nodiscard]] bool QVStringUnmapCodepointIndices(QVStringRef string, QVRange range,
                                                 QVRange& r_range);
[[nodiscard]] bool QVStringMapGraphemeIndices(QVStringRef string, QVRange range, QVRange& r_range);
[[nodiscard]] bool QVStringUnmapGraphemeIndices(QVStringRef string, QVRange range,
                                                QVRange& r_range);

// True words are word-break segments holding a letter or a decimal digit; sentences are the
// segments between sentence boundaries. False when the locale's break iterator cannot be made
// or given the text; the unmapping forms also fail for a range that ends beyond the text.
[[nodiscard]] bool QVStringMapTrueWordIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                              QVRange& r_range);
[[nodiscard]] bool QVStringUnmapTrueWordIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                                QVRange& r_range);
[[nodiscard]] bool QVStringMapSentenceIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                              QVRange& r_range);
[[nodiscard]] bool QVStringUnmapSentenceIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                                QVRange& r_range);

// Character boundaries, as code-unit indices.
[[nodiscard]] bool QVStringIsGraphemeClusterBoundary(QVStringRef string, uint32_t index);
// The first boundary after the index; -1 when that would be the end of the text (or beyond).
int32_t QVStringNextGraphemeClusterBoundary(QVStringRef string, uint32_t index);
// The last boundary before the index (0 inside the first character); -1 for index 0.
int32_t QVStringPreviousGraphemeClusterBoundary(QVStringRef string, uint32_t index);
// The number of characters that begin inside the clamped range.
uint32_t QVStringCountGraphemes(QVStringRef string, QVRange range);

// The code point that ends just before the index: a low surrogate preceded by a high one gives
// the joined code point, a lone surrogate itself; 0 for index 0.
uint32_t QVStringCodepointBefore(QVStringRef string, uint32_t index);

// Letters (Alphabetic) and decimal digits.
[[nodiscard]] bool QVStringCodepointIsWordPart(uint32_t codepoint);

// Surrogates: the units are not validated.
uint32_t QVStringSurrogatesToCodepoint(char16_t high, char16_t low);
// Writes one unit below U+10000 (returns 1), else a surrogate pair (returns 2).
uint32_t QVStringCodepointToSurrogates(uint32_t codepoint, char16_t* r_units);
// A UTF-16 stored string with a high surrogate at the index and a low one after it.
[[nodiscard]] bool QVStringIsValidSurrogatePair(QVStringRef string, uint32_t index);

// True for text that can be native, else unless the first strong character outside isolates
// is right-to-left.
[[nodiscard]] bool QVStringResolvesLeftToRight(QVStringRef string);

}  // extern "C"
