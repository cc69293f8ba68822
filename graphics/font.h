// The font description the text layer hands to the graphics library, and the platform text
// that lays it out and measures it.
#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "graphics/geometry.h"

struct QVGFont {
    void* handle;  // the platform font
    // The platform font's identity, never reused while the process runs (QVGFontMakeSerial):
    // a freed font's handle may come back for another font.
    uint64_t serial;
    uint16_t size;           // pixels
    uint16_t fixed_advance;  // the advance of a monospaced font, else 0
    float ascent;
    float descent;
    float leading;
    bool flag;
};

// A new font identity: 1, 2, 3, ...
uint64_t QVGFontMakeSerial(void);

extern "C" {

// The font system's start and stop.
void QVGPlatformTextInitialize(void);
void QVGPlatformTextFinalize(void);
// The width of a UTF-16 text (length in bytes) with trailing white space; 0 on any failure.
float QVGMeasureTextUncached(const char16_t* text, uint32_t length, const QVGFont& font);

// The font files loaded for this process only, which the font collection reads: a path added
// twice is kept once; removing one not added fails.
bool QVGFontAddFontFile(QVStringRef path);
bool QVGFontRemoveFontFile(QVStringRef path);
uint32_t QVGFontGetFontFileCount(void);

}  // extern "C"
