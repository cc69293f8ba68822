// A font the engine draws text with, shared through the dispatcher's font list: a face name, a
// size and a legacy text-style word, for the screen or the printer.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

struct QVFont {
    QVNameRef name;
    uint16_t size;
    uint16_t style;
    bool printer;
};

extern "C" {

// In pixels; 0 without a font.
float QVFontGetAscent(const QVFont* font);
float QVFontGetDescent(const QVFont* font);
// The width of the whole text, rounded down; 0 without a font.
uint32_t QVFontMeasureText(const QVFont* font, QVStringRef text);

}  // extern "C"
