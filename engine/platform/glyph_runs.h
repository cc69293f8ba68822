// The system's own layout of a text into positioned glyph runs, for printing text as glyphs.
// Only the Windows build has one (Uniscribe, with the registry's font links); elsewhere the
// printing layer lays text out itself.
#pragma once

#include <cstdint>

// x and y are points from the text's origin.
struct QVPlatformGlyph {
    uint32_t index;
    double x, y;
};

// One run of one font and one bidi level, reported in visual order.
struct QVPlatformGlyphRun {
    const char16_t* characters;  // in logical order
    const uint16_t* clusters;    // per character: the run's index of its cluster's first glyph
    uint32_t character_count;
    const QVPlatformGlyph* glyphs;  // in visual order
    uint32_t glyph_count;
    // The native font the glyphs come from, made at 256 units per em; it lives until the
    // links are released.
    void* font;
};

class QVPlatformGlyphRunSink {
public:
    // False stops the layout.
    virtual bool TakeRun(const QVPlatformGlyphRun& run) = 0;

protected:
    ~QVPlatformGlyphRunSink() = default;
};

// The font a text is laid out in: the native font when there is one, else the face and style
// a native font is made from.
struct QVPlatformGlyphFont {
    void* handle;
    const char16_t* face;  // zero-terminated; none for the system's default
    bool bold;
    bool italic;
    double size;  // points
};

// Reads the system's font links again; a missing table means no links.
void QVPlatformGlyphLinksLoad();
// Frees the font links and every font made for layouts.
void QVPlatformGlyphLinksRelease();
// Hands each run of the text to the sink in visual order; false when the system's layout fails
// or the sink answers false. An empty text gives no runs.
[[nodiscard]] bool QVPlatformLayoutGlyphRuns(const char16_t* text, uint32_t length,
                                             const QVPlatformGlyphFont& font,
                                             QVPlatformGlyphRunSink& sink);
