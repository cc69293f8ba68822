// The Unicode character layer: properties of single code points, normalisation, case mapping,
// simple folding, grapheme-cluster and word boundaries and the layout range tables. It sits on
// ICU and hides ICU's types: text goes in and out as UTF-16 buffers with a count of code units,
// code points as plain 32-bit values.
//
// Ownership of text results: every function that hands back text allocates a new buffer with
// QVMemoryAllocate and gives it to the caller, who frees it with QVMemoryDeallocate. No result is
// shared with another call or kept by the layer, so a result stays valid until its owner frees
// it. A function that fails returns false, leaves its outputs untouched and keeps nothing; when
// memory runs out the out-of-memory error is pending.
#pragma once

#include <cstdint>

// The ICU locale of a locale object, opaque to everything outside the Unicode and locale
// layers (foundation/unicode_icu.h converts it to and from icu::Locale); null stands for the
// root locale. It is borrowed for the length of a call.
struct QVUnicodeLocaleTag;
typedef const QVUnicodeLocaleTag* QVUnicodeLocaleRef;

// The engine's property index: 0-56 binary properties, 57-78 enumerated properties, 79 the
// general-category mask, 80 the numeric value, 81-86 code-point valued and 87-94 text valued
// properties.
enum QVUnicodeProperty : uint32_t {
    kQVUnicodePropertyAlphabetic = 0,
    kQVUnicodePropertyASCIIHexDigit = 1,
    kQVUnicodePropertyBidiControl = 2,
    kQVUnicodePropertyBidiMirrored = 3,
    kQVUnicodePropertyDash = 4,
    kQVUnicodePropertyDefaultIgnorableCodePoint = 5,
    kQVUnicodePropertyDeprecated = 6,
    kQVUnicodePropertyDiacritic = 7,
    kQVUnicodePropertyExtender = 8,
    kQVUnicodePropertyFullCompositionExclusion = 9,
    kQVUnicodePropertyGraphemeBase = 10,
    kQVUnicodePropertyGraphemeExtend = 11,
    kQVUnicodePropertyGraphemeLink = 12,
    kQVUnicodePropertyHexDigit = 13,
    kQVUnicodePropertyHyphen = 14,
    kQVUnicodePropertyIDContinue = 15,
    kQVUnicodePropertyIDStart = 16,
    kQVUnicodePropertyIdeographic = 17,
    kQVUnicodePropertyIDSBinaryOperator = 18,
    kQVUnicodePropertyIDSTrinaryOperator = 19,
    kQVUnicodePropertyJoinControl = 20,
    kQVUnicodePropertyLogicalOrderException = 21,
    kQVUnicodePropertyLowercase = 22,
    kQVUnicodePropertyMath = 23,
    kQVUnicodePropertyNoncharacterCodePoint = 24,
    kQVUnicodePropertyQuotationMark = 25,
    kQVUnicodePropertyRadical = 26,
    kQVUnicodePropertySoftDotted = 27,
    kQVUnicodePropertyTerminalPunctuation = 28,
    kQVUnicodePropertyUnifiedIdeograph = 29,
    kQVUnicodePropertyUppercase = 30,
    kQVUnicodePropertyWhiteSpace = 31,
    kQVUnicodePropertyXIDContinue = 32,
    kQVUnicodePropertyXIDStart = 33,
    kQVUnicodePropertyCaseSensitive = 34,
    kQVUnicodePropertySentenceTerminal = 35,
    kQVUnicodePropertyVariationSelector = 36,
    kQVUnicodePropertyNFDInert = 37,
    kQVUnicodePropertyNFKDInert = 38,
    kQVUnicodePropertyNFCInert = 39,
    kQVUnicodePropertyNFKCInert = 40,
    kQVUnicodePropertySegmentStarter = 41,
    kQVUnicodePropertyPatternSyntax = 42,
    kQVUnicodePropertyPatternWhiteSpace = 43,
    kQVUnicodePropertyPOSIXAlnum = 44,
    kQVUnicodePropertyPOSIXBlank = 45,
    kQVUnicodePropertyPOSIXGraph = 46,
    kQVUnicodePropertyPOSIXPrint = 47,
    kQVUnicodePropertyPOSIXXDigit = 48,
    kQVUnicodePropertyCased = 49,
    kQVUnicodePropertyCaseIgnorable = 50,
    kQVUnicodePropertyChangesWhenLowercased = 51,
    kQVUnicodePropertyChangesWhenUppercased = 52,
    kQVUnicodePropertyChangesWhenTitlecased = 53,
    kQVUnicodePropertyChangesWhenCasefolded = 54,
    kQVUnicodePropertyChangesWhenCasemapped = 55,
    kQVUnicodePropertyChangesWhenNFKCCasefolded = 56,
    kQVUnicodePropertyBidiClass = 57,
    kQVUnicodePropertyBlock = 58,
    kQVUnicodePropertyCanonicalCombiningClass = 59,
    kQVUnicodePropertyDecompositionType = 60,
    kQVUnicodePropertyEastAsianWidth = 61,
    kQVUnicodePropertyGeneralCategory = 62,
    kQVUnicodePropertyJoiningGroup = 63,
    kQVUnicodePropertyJoiningType = 64,
    kQVUnicodePropertyLineBreak = 65,
    kQVUnicodePropertyNumericType = 66,
    kQVUnicodePropertyScript = 67,
    kQVUnicodePropertyHangulSyllableType = 68,
    kQVUnicodePropertyNFDQuickCheck = 69,
    kQVUnicodePropertyNFKDQuickCheck = 70,
    kQVUnicodePropertyNFCQuickCheck = 71,
    kQVUnicodePropertyNFKCQuickCheck = 72,
    kQVUnicodePropertyLeadCanonicalCombiningClass = 73,
    kQVUnicodePropertyTrailCanonicalCombiningClass = 74,
    kQVUnicodePropertyGraphemeClusterBreak = 75,
    kQVUnicodePropertySentenceBreak = 76,
    kQVUnicodePropertyWordBreak = 77,
    kQVUnicodePropertyBidiPairedBracketType = 78,
    kQVUnicodePropertyGeneralCategoryMask = 79,
    kQVUnicodePropertyNumericValue = 80,
    kQVUnicodePropertyBidiMirroringGlyph = 81,
    kQVUnicodePropertySimpleCaseFolding = 82,
    kQVUnicodePropertySimpleLowercaseMapping = 83,
    kQVUnicodePropertySimpleTitlecaseMapping = 84,
    kQVUnicodePropertySimpleUppercaseMapping = 85,
    kQVUnicodePropertyBidiPairedBracket = 86,
    kQVUnicodePropertyAge = 87,
    kQVUnicodePropertyCaseFolding = 88,
    kQVUnicodePropertyISOComment = 89,
    kQVUnicodePropertyLowercaseMapping = 90,
    kQVUnicodePropertyName = 91,
    kQVUnicodePropertyTitlecaseMapping = 92,
    kQVUnicodePropertyUnicode1Name = 93,
    kQVUnicodePropertyUppercaseMapping = 94,
};

enum : uint32_t {
    kQVUnicodePropertyCount = 95,
    kQVUnicodeLastBinaryProperty = 56,
    kQVUnicodeLastIntegerProperty = 79,
};

// The element type that QVUnicodeGetPropertyOfCodeUnits stores per code unit.
enum QVUnicodePropertyKind : uint32_t {
    kQVUnicodePropertyKindBoolean = 0,    // uint8_t, 0 or 1
    kQVUnicodePropertyKindUInt8 = 1,      // uint8_t
    kQVUnicodePropertyKindUInt16 = 2,     // uint16_t
    kQVUnicodePropertyKindInt32 = 3,      // int32_t
    kQVUnicodePropertyKindFloat = 4,      // float
    kQVUnicodePropertyKindDouble = 5,     // double
    kQVUnicodePropertyKindCodepoint = 6,  // int32_t, -1 when none
    kQVUnicodePropertyKindText = 7,       // refused: see QVUnicodeGetPropertyOfCodeUnits
};

// Classes of QVUnicodeGetBreakRestriction.
enum : uint32_t {
    kQVUnicodeBreakRestrictionNone = 0,
    kQVUnicodeBreakRestrictionNoBreakBefore = 1,
    kQVUnicodeBreakRestrictionNoBreakAfter = 2,
    kQVUnicodeBreakRestrictionNoBreak = 3,
};

// Classes of QVUnicodeGetWordBreakClass.
enum : uint32_t {
    kQVUnicodeWordBreakOther = 0,
    kQVUnicodeWordBreakKatakana = 1,
    kQVUnicodeWordBreakALetter = 2,
    kQVUnicodeWordBreakMidLetter = 3,
    kQVUnicodeWordBreakMidNum = 4,
    kQVUnicodeWordBreakMidNumLet = 5,
    kQVUnicodeWordBreakNumeric = 6,
    kQVUnicodeWordBreakExtendNumLet = 7,
};

extern "C" {

// First step of foundation start-up: points ICU at its compiled-in data and initialises it.
[[nodiscard]] bool QVUnicodeInitialize(void);
void QVUnicodeFinalize(void);

// Character tests.
[[nodiscard]] bool QVUnicodeIsAlphabetic(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsLowercase(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsUppercase(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsTitlecase(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsWhitespace(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsPunctuation(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsDigit(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsHexDigit(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsAlphanumeric(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsBlank(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsControl(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsGraphic(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsPrintable(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsIdentifierStart(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsIdentifierPart(uint32_t codepoint);

// Property queries by property index; they never fail. An index outside the query's group gives
// false, -1 (integer and code-point queries), NaN or no text.
[[nodiscard]] bool QVUnicodeHasBinaryProperty(uint32_t codepoint, uint32_t index);
int32_t QVUnicodeGetIntegerProperty(uint32_t codepoint, uint32_t index);
// The numeric value for index 80; NaN for any other index and for a character without one.
double QVUnicodeGetNumericProperty(uint32_t codepoint, uint32_t index);
int32_t QVUnicodeGetCodepointProperty(uint32_t codepoint, uint32_t index);
// Indices 88, 90, 91, 93 and 94: a new NUL-terminated buffer owned by the caller, r_count
// excluding the NUL. False (outputs untouched) for every other index or when memory runs out.
[[nodiscard]] bool QVUnicodeGetStringProperty(uint32_t codepoint, uint32_t index, char16_t*& r_text,
                                              uint32_t& r_count);
// Stores the property of each code point at the position of each of its code units into
// r_values, an array of count elements of the kind's type. Fails at the first value that does
// not fit the kind (earlier elements may be written); the text kind is refused.
[[nodiscard]] bool QVUnicodeGetPropertyOfCodeUnits(const char16_t* units, uint32_t count,
                                                   uint32_t index, uint32_t kind, void* r_values);
// The long name of a value of an enumerated or binary property, owned by ICU; null when unknown.
const char* QVUnicodeGetPropertyValueName(uint32_t index, int32_t value);

// Normalisation: a new buffer of exactly the result's length (no terminator).
[[nodiscard]] bool QVUnicodeNormalizeNFC(const char16_t* units, uint32_t count, char16_t*& r_units,
                                         uint32_t& r_count);
[[nodiscard]] bool QVUnicodeNormalizeNFD(const char16_t* units, uint32_t count, char16_t*& r_units,
                                         uint32_t& r_count);
[[nodiscard]] bool QVUnicodeNormalizeNFKC(const char16_t* units, uint32_t count, char16_t*& r_units,
                                          uint32_t& r_count);
[[nodiscard]] bool QVUnicodeNormalizeNFKD(const char16_t* units, uint32_t count, char16_t*& r_units,
                                          uint32_t& r_count);
[[nodiscard]] bool QVUnicodeIsNormalizedNFC(const char16_t* units, uint32_t count);
[[nodiscard]] bool QVUnicodeIsNormalizedNFD(const char16_t* units, uint32_t count);
[[nodiscard]] bool QVUnicodeIsNormalizedNFKC(const char16_t* units, uint32_t count);
[[nodiscard]] bool QVUnicodeIsNormalizedNFKD(const char16_t* units, uint32_t count);

// Case mapping under a locale (null: root) and simple lowercase folding: a new buffer of
// r_count + 1 units whose last unit is 0.
[[nodiscard]] bool QVUnicodeLowercase(const char16_t* units, uint32_t count,
                                      QVUnicodeLocaleRef locale, char16_t*& r_units,
                                      uint32_t& r_count);
[[nodiscard]] bool QVUnicodeUppercase(const char16_t* units, uint32_t count,
                                      QVUnicodeLocaleRef locale, char16_t*& r_units,
                                      uint32_t& r_count);
[[nodiscard]] bool QVUnicodeTitlecase(const char16_t* units, uint32_t count,
                                      QVUnicodeLocaleRef locale, char16_t*& r_units,
                                      uint32_t& r_count);
[[nodiscard]] bool QVUnicodeFold(const char16_t* units, uint32_t count, char16_t*& r_units,
                                 uint32_t& r_count);

// Boundaries and layout tables.
[[nodiscard]] bool QVUnicodeIsGraphemeClusterBoundary(uint32_t left, uint32_t right);
[[nodiscard]] bool QVUnicodeIsCombiningMark(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeAllowsBreakAnywhere(uint32_t codepoint);
uint32_t QVUnicodeGetBreakRestriction(uint32_t codepoint);
uint32_t QVUnicodeGetWordBreakClass(uint32_t codepoint);
[[nodiscard]] bool QVUnicodeIsWordBreak(uint32_t before_left, uint32_t left, uint32_t right,
                                        uint32_t after_right);

// Whether a line may break between two code points: before a space (but not between two spaces,
// nor before U+00A0), and, next to a character above U+0E00 of a script written without spaces,
// wherever the break restrictions of the two allow. Nowhere else, so space-separated text breaks
// only before its spaces.
[[nodiscard]] bool QVTextCanBreakBetween(uint32_t before, uint32_t after);
// The same at a code-unit index of UTF-16 text (0 < index < count), a surrogate pair on either
// side taken as its code point; never inside a pair.
[[nodiscard]] bool QVTextCanBreakAt(const char16_t* units, uint32_t count, uint32_t index);

}  // extern "C"
