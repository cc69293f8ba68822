// The words of a text style: the 16-bit style word holds a weight (bits 0-3), a width (bits
// 4-7) and the slant, box, underline, strikeout and link bits. The fields and the font layer
// share these words with the object properties.
#pragma once

#include <cstdint>

#include "foundation/string.h"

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

extern "C" {

// The code of a style word, caselessly ("group" is "link"); 0 for any other word.
uint32_t QVTextStyleParseWord(QVStringRef word);
// Sets or clears what the code stands for: bold (else medium), condensed or expanded (else
// normal width), or one of the bits.
void QVTextStyleSetWord(uint16_t& x_style, uint32_t code, bool on);
bool QVTextStyleHasWord(uint16_t style, uint32_t code);

uint32_t QVTextStyleGetWeight(uint16_t style);
uint32_t QVTextStyleGetWidth(uint16_t style);
// False, with the style unchanged, unless the word is one of the ten of its table (caseless).
[[nodiscard]] bool QVTextStyleSetWeightWord(uint16_t& x_style, QVStringRef word);
[[nodiscard]] bool QVTextStyleSetWidthWord(uint16_t& x_style, QVStringRef word);
// The word of a weight or width; above 9 "undefined".
const char* QVTextStyleWeightWord(uint32_t weight);
const char* QVTextStyleWidthWord(uint32_t width);
// "italic", "oblique" or none.
const char* QVTextStyleSlantWord(uint16_t style);

}  // extern "C"
