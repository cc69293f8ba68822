// The words of a text style: the 16-bit style word holds a weight (bits 0-3), a width (bits
// 4-7) and the slant, box, underline, strikeout and link bits. The fields and the font layer
// share these words with the object properties.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVExecContext;

enum : uint16_t {
    kQVTextStylePlain = 85,  // weight 5, width 5, no other bit
    kQVTextStyleItalic = 0x100,
    kQVTextStyleOblique = 0x200,
    kQVTextStyleBox = 0x400,
    kQVTextStyleThreeDBox = 0x800,
    kQVTextStyleUnderline = 0x1000,
    kQVTextStyleStrikeout = 0x2000,
    kQVTextStyleLink = 0x4000,
};

// Codes of the style words, as QVTextStyleParseWord gives them.
enum : uint32_t {
    kQVTextStyleWordNone = 0,
    kQVTextStyleWordBold = 1,
    kQVTextStyleWordCondensed = 2,
    kQVTextStyleWordExpanded = 3,
    kQVTextStyleWordItalic = 4,
    kQVTextStyleWordOblique = 5,
    kQVTextStyleWordBox = 6,
    kQVTextStyleWordThreeDBox = 7,
    kQVTextStyleWordUnderline = 8,
    kQVTextStyleWordStrikeout = 9,
    kQVTextStyleWordLink = 10,
};

// The properties whose stored values QVTextAttributeParse and QVTextAttributeFormat read.
enum : uint32_t {
    kQVTextAttributeAlign = 297,
    kQVTextAttributeStyle = 661,
};

extern "C" {

// The code of a style word, caselessly ("group" is "link"); any other word raises 346 with the
// word as hint and gives false.
[[nodiscard]] bool QVTextStyleParseWord(QVExecContext& context, QVStringRef word, uint32_t& r_code);
// The code of a style word without raising: kQVTextStyleWordNone for any other word.
uint32_t QVTextStyleCodeOfWord(QVStringRef word);
// Whether the style has what the code stands for: bold is exactly weight 7, condensed width 3,
// expanded width 7, the others their bit; an unknown code has nothing.
bool QVTextStyleHasCode(uint16_t style, uint32_t code);
// Sets or clears it: bold (else medium), condensed or expanded (else normal width), or the
// bit; an unknown code changes nothing.
void QVTextStyleSetCode(uint16_t& x_style, uint32_t code, bool on);

uint32_t QVTextStyleGetWeight(uint16_t style);
uint32_t QVTextStyleGetWidth(uint16_t style);
// The word of the style's weight or width; above 9 "undefined".
const char* QVTextStyleGetWeightName(uint16_t style);
const char* QVTextStyleGetWidthName(uint16_t style);
// False, with the style unchanged, unless the word is one of the ten of its table (caseless;
// "undefined" gives 0).
[[nodiscard]] bool QVTextStyleSetWeightByName(uint16_t& x_style, QVStringRef word);
[[nodiscard]] bool QVTextStyleSetWidthByName(uint16_t& x_style, QVStringRef word);
// "italic", else "oblique", else "".
const char* QVTextStyleGetSlantName(uint16_t style);
// "italic" or "oblique" adds its bit (the other is left as it is); any other word gives false.
[[nodiscard]] bool QVTextStyleSetSlantByName(uint16_t& x_style, QVStringRef word);

// The font flags of a style word: bold above weight 5, expanded from width 6, condensed below
// width 5 (width 0 too), and the slants. Finer weights and widths reach no font.
uint32_t QVFontFlagsFromTextStyle(uint16_t style);

// The stored value of a textStyle text: empty gives 0; otherwise the comma-separated words
// from plain. A word that is none (an empty item too) raises 346 with the whole text as hint
// and gives false. Any other property gives false.
[[nodiscard]] bool QVTextAttributeParse(QVExecContext& context, uint32_t property, QVStringRef text,
                                        uint16_t& r_value);
// The text of a stored value: textAlign's word of bits 9-10, or textStyle's list ("plain" for
// plain, else the weight, slant, box, threedbox, underline, strikeout, link and width words,
// the weight and width only where they are not 5). False when no string can be made or the
// property is neither.
[[nodiscard]] bool QVTextAttributeFormat(uint32_t property, uint32_t value, QVStringRef& r_text);

}  // extern "C"
