// The font description the text layer hands to the graphics library, and the platform text
// that lays it out and measures it.
#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "graphics/geometry.h"

struct QVGContext;
typedef QVGContext* QVGContextRef;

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
// The bounds of a UTF-16 text relative to its baseline origin, trailing white space excluded:
// DirectWrite's layout box {left, -first baseline, width, height}, elsewhere the glyphs' ink;
// false on any failure.
[[nodiscard]] bool QVGMeasureTextBounds(const char16_t* text, uint32_t length, const QVGFont& font,
                                        QVGRectangle& r_bounds);
// Draws a UTF-16 text with its baseline through the point in the context's fill paint.
void QVGContextDrawPlatformText(QVGContextRef context, const char16_t* text, uint32_t length,
                                QVGPoint point, const QVGFont& font, bool right_to_left);
// The family names of the system's font collection, then those of the private one, in a new
// string list: as the collections hold them under DirectWrite (duplicates kept), the system's
// sorted by code units and each once elsewhere; false on any failure.
[[nodiscard]] bool QVGFontListFamilies(QVProperListRef& r_families);

// The font files loaded for this process only, which the private font collection is made from:
// a path added twice is kept once, removing one not added changes nothing; both true, and false
// when the collection could not be made again (the files stay as they were).
[[nodiscard]] bool QVGFontAddFontFile(QVStringRef path);
[[nodiscard]] bool QVGFontRemoveFontFile(QVStringRef path);
uint32_t QVGFontGetFontFileCount(void);
// The font files are forgotten (the font system stops).
void QVGFontForgetFontFiles(void);
// Makes the private collection from the paths (a list of strings); false keeps the old one.
[[nodiscard]] bool QVGFontRebuildCollection(QVProperListRef files);

}  // extern "C"
