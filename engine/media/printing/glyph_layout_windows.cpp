// The layout of the Windows build.
#ifdef _WIN32

#include "engine/media/printing/glyph_layout.h"

extern "C" {

void QVFontLinksLoad() {}

void QVFontLinksRelease() {}

// STAND-IN(loose-ends): the Windows layout goes through Uniscribe with the registry's font
// links; until it does, a text fails the card rather than printing without its glyphs.
bool QVTextLayoutGlyphRuns(const char16_t*, uint32_t length, const QVFont*, QVGlyphRunCallback,
                           void*) {
    return length == 0;
}

}  // extern "C"

#endif
