// The system's fonts as the engine sees them: the family names, their sizes and styles, the
// character set of a family, and the native theme's fonts.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// Whether the system's fonts are there to list, measure and draw: not without a user interface
// on Windows, and not without the font libraries elsewhere.
[[nodiscard]] bool QVFontSystemIsAvailable(void);
// The family names sorted by exact comparison, one a line; empty without the system's fonts.
[[nodiscard]] bool QVFontListGetFontNames(QVStringRef& r_names);
// Every font is scalable: "0"; empty without the system's fonts.
[[nodiscard]] bool QVFontListGetFontSizes(QVStringRef& r_sizes);
// "plain", "bold", "italic" and "bold-italic", one a line; empty without the system's fonts.
[[nodiscard]] bool QVFontListGetFontStyles(QVStringRef& r_styles);
// The engine's character-set number of a face (0, the ANSI set, when the system keeps none).
uint8_t QVFontGetLanguage(QVStringRef face);
// The engine's name of a character-set code; empty for a code it does not know.
const char* QVFontCharsetName(uint32_t charset);

// The theme font of a control type, state and part: the face and size of the system's font
// for it when its metrics are known, else "Segoe UI" at 12 ("Tahoma" at 11 before system
// version 6.0). Nothing when the default is asked for (use_default).
[[nodiscard]] bool QVWindowsGetThemeFont(uint32_t control_type, uint32_t part, uint32_t state,
                                         uint32_t use_default, QVStringRef& r_name,
                                         uint16_t& r_size);
// The theme font's size in points; only a which of 2 is answered.
[[nodiscard]] bool QVWindowsGetThemeFontSize(uint32_t control_type, uint32_t state, int32_t part,
                                             uint32_t which, uint16_t& r_size);

}  // extern "C"
