// The engine's shared font records: one per font name, style flags and size in use, counted by
// its holders (objects, runs, canvas font values), over a native font of the dispatcher's font
// list. Text is measured and drawn with them through the graphics library.
#pragma once

#include <cstdint>

#include "engine/objects/text_style.h"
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
// The native font inside the platform font; none without a font or native font.
void* QVFontGetNativeHandle(const QVFont* font);
bool QVFontIsPrinterFont(const QVFont* font);
// In pixels; 0 without a font or native font. The x-height is the platform font's fourth
// metric.
float QVFontGetAscent(const QVFont* font);
float QVFontGetDescent(const QVFont* font);
float QVFontGetLeading(const QVFont* font);
float QVFontGetXHeight(const QVFont* font);

// Text is measured and drawn in chunks, so that the graphics library's measurement cache sees
// short pieces that come back. The length of the chunk that begins the units (count > 0): its
// first character whole, then up to a space or, from 64 units on, up to the last cut point
// (before the last "/" of a path, else before the last character that is no combining mark);
// text without a cut point is one chunk.
uint32_t QVFontNextTextChunk(const char16_t* units, uint32_t count);
// The same from the end, for right-to-left text: the length of the chunk that ends the units.
uint32_t QVFontPreviousTextChunk(const char16_t* units, uint32_t count);

}  // extern "C"

// What QVFontForEachTextChunk hands every chunk to; false stops the walk.
class QVTextChunkVisitor {
public:
    virtual bool Visit(const char16_t* units, QVRange chunk) = 0;

protected:
    ~QVTextChunkVisitor() = default;
};

extern "C" {

// Every chunk of the range (clamped to the text), in order or, right to left, from the end
// towards the start; false when the visitor stopped the walk.
bool QVFontForEachTextChunk(QVStringRef text, QVRange range, bool right_to_left,
                            QVTextChunkVisitor& visitor);

// Measuring goes chunk by chunk under the transform's linear part; all give 0 (an empty
// rectangle) without a font, a native font or text.
float QVFontMeasureTextFloat(const QVFont* font, QVStringRef text,
                             const QVGAffineTransform& transform);
float QVFontMeasureTextRange(const QVFont* font, QVStringRef text, QVRange range,
                             const QVGAffineTransform& transform);
// The same rounded down.
uint32_t QVFontMeasureText(const QVFont* font, QVStringRef text,
                           const QVGAffineTransform& transform);
uint32_t QVFontMeasureTextSubstring(const QVFont* font, QVStringRef text, QVRange range,
                                    const QVGAffineTransform& transform);
// The ink bounds relative to the baseline origin: the chunks' ink rectangles, each moved right
// by the width of the chunks before it, joined. Always true.
bool QVFontMeasureTextBounds(const QVFont* font, QVStringRef text,
                             const QVGAffineTransform& transform, QVGRectangle& r_bounds);
bool QVFontMeasureTextRangeBounds(const QVFont* font, QVStringRef text, QVRange range,
                                  const QVGAffineTransform& transform, QVGRectangle& r_bounds);
// Draws the text with its baseline origin at (x, y) in the context's fill paint: chunked, each
// chunk where the one before it ended under the context's device transform (right to left
// from the range's end), else in one call.
void QVFontDrawText(QVGContextRef context, float x, float y, QVStringRef text, const QVFont* font,
                    bool right_to_left, bool chunked);
void QVFontDrawTextSubstring(QVGContextRef context, float x, float y, QVStringRef text,
                             QVRange range, const QVFont* font, bool right_to_left, bool chunked);

// The text style word of flags, from plain (QVFontFlagsFromTextStyle is the reverse).
uint16_t QVFontFlagsToTextStyle(uint32_t flags);
// Every record asks the dispatcher's font list again for its native font.
void QVFontRecreateAll(void);
// Every record lets go of its native font (the font list is going).
void QVFontForgetPlatformFonts(void);

}  // extern "C"
