// The faces of the system's fonts where the graphics library brings its own font system
// (fontconfig to match, FreeType to read and draw, HarfBuzz to shape): what the platform layer's
// font list makes its native fonts of. The three libraries are loaded on the first request.
#pragma once

#include <cstdint>
#include <string>

// The design metrics of a face, in font units.
struct QVGFaceDesign {
    int32_t units_per_em;
    // The OS/2 table's usWinAscent and usWinDescent, or the hhea ascender and descender (made
    // positive) without one.
    int32_t ascent;
    int32_t descent;
    int32_t line_gap;       // the hhea line gap
    int32_t average_width;  // the OS/2 xAvgCharWidth, 0 without one
};

// A face opened at a pixels-per-em size: the handle of a QVGFont.
struct QVGFace;

// Whether the font libraries are in the process, loading them on the first call; false (said
// once on the standard error) when they cannot be loaded, and text then measures 0.
[[nodiscard]] bool QVGFontLibrariesAvailable(void);
// Whether they were loaded, without loading them.
[[nodiscard]] bool QVGFontLibrariesAreLoaded(void);
// A test hook: while set, the libraries answer as if they could not be loaded, for the reason
// given; none puts them back.
void QVGFontLibrariesFailForTesting(const char* reason);

// The best match of a family (UTF-16), an OpenType weight (100 to 900, 0 for the default),
// italic and oblique, opened unscaled; false when nothing matches or the libraries are missing.
[[nodiscard]] bool QVGFaceCreate(const std::u16string& family, int32_t weight, bool italic,
                                 bool oblique, QVGFace*& r_face, QVGFaceDesign& r_design);
// The size the face is shaped and drawn at.
void QVGFaceSetPixelsPerEm(QVGFace* face, double pixels_per_em);
void QVGFaceDestroy(QVGFace* face);
// The first family name of the match, for the fonts that carry none of their own.
[[nodiscard]] bool QVGFaceMatchFamily(const std::u16string& family, std::u16string& r_match);
