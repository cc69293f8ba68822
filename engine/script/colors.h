// Colour texts: three numbers, one colour number, "#" hexadecimal or a colour name; the colour
// names, and the default 256-colour palette. No display is needed, so scripts convert colours
// without one.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "foundation/string.h"

extern "C" {

// The colour record is left as it was when the text is no colour.
[[nodiscard]] bool QVDisplayParseColor(QVStringRef text, QVColor& r_color);
// The same, keeping (retained) the text in r_name when it was a colour name; r_name is cleared
// first and may be none.
[[nodiscard]] bool QVDisplayParseColorAndName(QVStringRef text, QVColor& r_color,
                                              QVStringRef* r_name);
// "#" with 3, 6, 9 or 12 hexadecimal digits, or a name (caseless, white space ignored).
[[nodiscard]] bool QVDisplayLookupColorName(QVStringRef text, QVColor& r_color);
// Every colour name in table order, one a line.
[[nodiscard]] bool QVDisplayListColorNames(QVStringRef& r_list);
// Entry of the default palette; black above 255.
void QVDisplayGetPaletteColor(uint32_t index, QVColor& r_color);
// Entry of the palette that single colour numbers index (0 to 255).
QVColor QVDisplayGetColorNumberEntry(uint32_t index);

}  // extern "C"
