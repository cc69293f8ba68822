// The system's fonts as the engine sees them: the family names, their sizes and styles, the
// character set of a family, and font files made available to the process.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The family names sorted, one a line; empty without a user interface.
bool QVFontListNames(QVStringRef& r_names);
// Every font is scalable: "0".
bool QVFontListSizes(QVStringRef& r_sizes);
// "plain", "bold", "italic" and "bold-italic", one a line.
bool QVFontListStyles(QVStringRef& r_styles);
// The engine's character-set code of the family (0, the ANSI set, when the system keeps none).
uint32_t QVFontGetLanguage(QVStringRef family);
// The engine's name of a character-set code; empty for a code it does not know.
const char* QVFontCharsetName(uint32_t charset);

// The theme font for a control type, part and state: the system's when it gives one, else
// "Segoe UI" at 12 (the neutral platform has no system metrics).
bool QVWindowsGetThemeFont(uint32_t control_type, uint32_t part, uint32_t state, uint32_t flags,
                           QVStringRef& r_name, uint16_t& r_size);

}  // extern "C"
