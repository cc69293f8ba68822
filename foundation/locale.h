// Locales: a language and region with what the foundation takes from it — locale-sensitive
// case mapping, text boundaries of five kinds and collation for international sorting.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/unicode.h"

// A reference-counted locale object (not a foundation value); `struct QVLocale` is declared by
// foundation/string.h.

// A walk over the boundaries of one text. Each iterator owns its own copy of the locale's
// cached ICU iterator, so walks of the same kind and locale never disturb one another; it
// holds no reference to its locale and must be released before the locale is destroyed.
struct QVBreakIterator;

// An ICU collator, opaque to callers.
struct QVCollator;

enum QVBreakIteratorKind : uint32_t {
    kQVBreakIteratorCharacter = 0,
    kQVBreakIteratorWord = 1,
    kQVBreakIteratorLine = 2,
    kQVBreakIteratorSentence = 3,
    kQVBreakIteratorTitle = 4,
};

// Collator flags: bits 0-3 the strength (any other value leaves ICU's default), then options.
enum : uint32_t {
    kQVCollatorStrengthMask = 0x0F,
    kQVCollatorStrengthPrimary = 1,
    kQVCollatorStrengthSecondary = 2,
    kQVCollatorStrengthTertiary = 3,
    kQVCollatorStrengthQuaternary = 4,
    kQVCollatorStrengthIdentical = 15,
    kQVCollatorNormalization = 0x10,
    kQVCollatorNumeric = 0x20,           // digit runs compare by value
    kQVCollatorAlternateShifted = 0x40,  // punctuation and spaces ignorable at levels 1-3
};

// Layout of lines and characters.
enum QVLocaleOrientation : uint32_t {
    kQVLocaleOrientationLeftToRight = 0,
    kQVLocaleOrientationRightToLeft = 1,
    kQVLocaleOrientationTopToBottom = 2,
    kQVLocaleOrientationBottomToTop = 3,
    kQVLocaleOrientationUnknown = 4,
};

extern "C" {

// The "en_US" locale, alive from start-up to shut-down.
extern QVLocale* QVBasicLocale;

// ---- Locale objects -------------------------------------------------------------------------

// Any name is accepted: names ICU does not know fall back to its root data.
[[nodiscard]] bool QVLocaleCreate(QVStringRef name, QVLocale*& r_locale);
[[nodiscard]] bool QVLocaleCreateWithLCID(uint32_t lcid, QVLocale*& r_locale);
QVLocale* QVLocaleRetain(QVLocale* locale);
void QVLocaleRelease(QVLocale* locale);

// Cached strings, borrowed: not retained for the caller.
QVStringRef QVLocaleGetName(QVLocale* locale);
QVStringRef QVLocaleGetLanguage(QVLocale* locale);
QVStringRef QVLocaleGetCountry(QVLocale* locale);
QVStringRef QVLocaleGetScript(QVLocale* locale);

// Names as shown to users of the display locale.
[[nodiscard]] bool QVLocaleCopyDisplayName(QVLocale* locale, QVLocale* display_locale,
                                           QVStringRef& r_name);
[[nodiscard]] bool QVLocaleCopyDisplayLanguage(QVLocale* locale, QVLocale* display_locale,
                                               QVStringRef& r_name);
[[nodiscard]] bool QVLocaleCopyDisplayCountry(QVLocale* locale, QVLocale* display_locale,
                                              QVStringRef& r_name);
[[nodiscard]] bool QVLocaleCopyDisplayScript(QVLocale* locale, QVLocale* display_locale,
                                             QVStringRef& r_name);

QVLocaleOrientation QVLocaleGetLineOrientation(QVLocale* locale);
QVLocaleOrientation QVLocaleGetCharacterOrientation(QVLocale* locale);

// Borrowed, for the case mapping of the Unicode layer; null gives null (the root locale).
QVUnicodeLocaleRef QVLocaleGetUnicodeLocale(QVLocale* locale);

// The locale of the process environment (LC_ALL, then LC_CTYPE, then LANG on POSIX; "en_US"
// when none names one).
[[nodiscard]] bool QVLocaleCreateSystem(QVLocale*& r_locale);

// ---- Break iteration ------------------------------------------------------------------------
// Offsets count UTF-16 code units; -1 stands for "no boundary".

[[nodiscard]] bool QVLocaleCreateBreakIterator(QVLocale* locale, uint32_t kind,
                                               QVBreakIterator*& r_iterator);
void QVBreakIteratorRelease(QVBreakIterator* iterator);
// Copies the string's text; the position starts at 0.
[[nodiscard]] bool QVBreakIteratorSetText(QVBreakIterator* iterator, QVStringRef string);
int32_t QVBreakIteratorAdvance(QVBreakIterator* iterator);
// Moves n boundaries on, back when n is negative.
int32_t QVBreakIteratorAdvanceBy(QVBreakIterator* iterator, int32_t n);
int32_t QVBreakIteratorFollowing(QVBreakIterator* iterator, uint32_t offset);
int32_t QVBreakIteratorPreceding(QVBreakIterator* iterator, uint32_t offset);
// Moves the position to the offset, or to the next boundary after it.
[[nodiscard]] bool QVBreakIteratorIsBoundary(QVBreakIterator* iterator, uint32_t offset);
// The word iterator must have the string as its text and stand at the end of the previous true
// word, whose range x_range holds ({0, 0} before the first). A true word is a word segment with
// at least one letter or decimal digit.
[[nodiscard]] bool QVBreakIteratorNextTrueWord(QVStringRef string, QVBreakIterator* iterator,
                                               QVRange& x_range);

// ---- Collation ------------------------------------------------------------------------------

[[nodiscard]] bool QVLocaleCreateCollator(QVLocale* locale, uint32_t flags,
                                          QVCollator*& r_collator);
void QVCollatorRelease(QVCollator* collator);
// -1, 0 or 1 as left collates before, equal to or after right.
int32_t QVCollatorCompare(QVCollator* collator, const char16_t* left, uint32_t left_count,
                          const char16_t* right, uint32_t right_count);
// 0 when no collator can be made.
int32_t QVLocaleCompareChars(QVLocale* locale, uint32_t flags, const char16_t* left,
                             uint32_t left_count, const char16_t* right, uint32_t right_count);
// A key that compares bytewise in collation order, in a QVMemoryAllocate block.
[[nodiscard]] bool QVCollatorCreateSortKey(QVCollator* collator, const char16_t* units,
                                           uint32_t count, uint8_t*& r_key, uint32_t& r_length);
[[nodiscard]] bool QVLocaleCreateSortKey(QVLocale* locale, uint32_t flags, const char16_t* units,
                                         uint32_t count, uint8_t*& r_key, uint32_t& r_length);
uint32_t QVLocaleCollateFlagsForCompareOption(QVStringCompareOption option);

}  // extern "C"
