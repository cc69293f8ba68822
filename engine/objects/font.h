// The engine's shared font records: one per font name, style flags and size in use, counted by
// its holders (objects, runs, canvas font values), over a native font of the dispatcher's font
// list. Text is measured and drawn with them through the graphics library.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/geometry.h"
#include "graphics/library.h"

struct QVPlatformFont;

// The style flags of a record.
enum : uint32_t {
    kQVFontFlagBold = 0x01,
    kQVFontFlagItalic = 0x02,
    kQVFontFlagOblique = 0x04,
    kQVFontFlagExpanded = 0x08,
    kQVFontFlagCondensed = 0x10,
    // Laid out for a printer.
    kQVFontFlagPrinter = 0x20,
};

struct QVFont {
    uint32_t references;
    QVFont* next;  // the list of every record, newest first
    QVNameRef name;
    uint32_t style;  // flags, as asked for
    uint32_t size;   // points, as asked for
    // The width of every character of a monospaced font, else 0.
    int32_t fixed_advance;
    // The dispatcher's, not owned; none when no dispatcher serves fonts.
    QVPlatformFont* platform_font;
};

extern "C" {

// The record of the name (the same interned name), flags and size with one more reference, or
// a new one over its native font; false only when memory runs out.
[[nodiscard]] bool QVFontCreate(QVNameRef name, uint32_t flags, uint32_t size, QVFont*& r_font);
// A record over a native font: one already over it (whatever it was asked for) with one more
// reference, or a new one; false only when memory runs out.
[[nodiscard]] bool QVFontCreateWithPlatformFont(QVNameRef name, uint32_t flags, uint32_t size,
                                                QVPlatformFont* platform_font, QVFont*& r_font);
QVFont* QVFontRetain(QVFont* font);
// At zero the record leaves the list and is freed; nothing for none.
void QVFontRelease(QVFont* font);

QVNameRef QVFontGetName(const QVFont* font);
uint32_t QVFontGetStyle(const QVFont* font);
uint32_t QVFontGetSize(const QVFont* font);
QVPlatformFont* QVFontGetHandle(const QVFont* font);
bool QVFontIsPrinterFont(const QVFont* font);
// In pixels; 0 without a font or native font.
float QVFontGetAscent(const QVFont* font);
float QVFontGetDescent(const QVFont* font);
float QVFontGetLeading(const QVFont* font);

// The width of the whole text under the transform's linear part; 0 without a font.
float QVFontMeasureTextFloat(const QVFont* font, QVStringRef text,
                             const QVGAffineTransform& transform);
// The same rounded down.
uint32_t QVFontMeasureText(const QVFont* font, QVStringRef text,
                           const QVGAffineTransform& transform);
// The ink bounds of the whole text, relative to its baseline origin; empty without a font, a
// native font or text. Always true.
bool QVFontMeasureTextImageBounds(const QVFont* font, QVStringRef text,
                                  const QVGAffineTransform& transform, QVGRectangle& r_bounds);
// Draws the whole text with its baseline origin at (x, y) in the context's fill paint.
void QVFontDrawText(QVGContextRef context, float x, float y, QVStringRef text, const QVFont* font,
                    bool right_to_left, bool chunked);

// The text style word of flags (from plain), and the flags of a style word.
uint16_t QVFontFlagsToTextStyle(uint32_t flags);
uint32_t QVFontFlagsFromTextStyle(uint16_t style);
// Every record asks the dispatcher's font list again for its native font.
void QVFontRecreateAll(void);
// Every record lets go of its native font (the font list is going).
void QVFontForgetPlatformFonts(void);

}  // extern "C"
