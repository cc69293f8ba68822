// What the font list and the font lists ask of the system, one form per platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/font_list.h"
#include "foundation/value.h"

namespace qv_fonts {

// The native character set of a face (at most 31 units), the default set when there is none.
uint32_t FaceCharset(const std::u16string& face);
// The face of one of the system's fonts, read once and kept; empty when the system gives none.
std::u16string SystemFontFace(QVSystemFontKind kind);
// Makes the native font of a face (fewer than 32 units), size and style for the screen or the
// printer and fills in its handle and metrics; the font keeps no handle when the system makes
// none.
void CreateFont(const std::u16string& face, uint16_t size, uint16_t style, bool printer,
                QVPlatformFont& x_font);
void DestroyFont(QVPlatformFont& x_font);
// Whether native fonts are made at all: not without a user interface on Windows, not without
// the font libraries elsewhere (loaded by the first call there).
bool Available();
// The family names of the platform text in the order scripts see them.
void ArrangeFamilies(std::vector<std::u16string>& x_families);
// A font file for this process only, for the display that has no font files of its own; false
// where the system keeps none.
bool LoadFile(QVStringRef path);
bool UnloadFile(QVStringRef path);

}  // namespace qv_fonts
