// Text laid out into positioned glyphs for the printer library: items by bidi level and script,
// fonts chosen from the requested one and its linked (fallback) fonts cluster by cluster,
// shaped at 256 units per em and reported run by run in visual order.
#pragma once

#include <cstdint>

#include "engine/media/printing/custom_printer_backend.h"

struct QVFont;

// One run of one font and one bidi level. Glyph x positions accumulate across the runs of a
// text; x and y are points from the text's origin.
struct QVGlyphRun {
    const char16_t* characters;  // the run's part of the text, in logical order
    const uint16_t* clusters;    // per character: the run's index of its cluster's first glyph
    uint32_t character_count;
    const QVCustomPrinterGlyph* glyphs;  // in visual order
    uint32_t glyph_count;
    // The platform font the glyphs come from, made at 256 units per em: an FT_Face on Linux,
    // an HFONT on Windows.
    void* font;
    // The run's font size in points.
    double size;
};

// False stops the layout.
typedef bool (*QVGlyphRunCallback)(void* user_data, const QVGlyphRun& run);

extern "C" {

// Reads the linked fonts; called at the start of every document to a printer library.
void QVFontLinksLoad();
// Frees the linked fonts and every cached font; called when the printing device ends.
void QVFontLinksRelease();
// Lays out the text in the font (its name, style and point size) and hands each run to the
// callback in visual order; false when the layout fails or the callback answers false. An
// empty text gives no runs and answers true.
[[nodiscard]] bool QVTextLayoutGlyphRuns(const char16_t* text, uint32_t length, const QVFont* font,
                                         QVGlyphRunCallback callback, void* user_data);

}  // extern "C"
