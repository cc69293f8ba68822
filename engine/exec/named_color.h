// The colour values of the colour properties: the channels with the text a colour name was given
// as, so scripts read back the name they set. An empty name (not none) stands for no colour.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "engine/script/property_value.h"
#include "foundation/value.h"

class QVExecContext;

struct QVNamedColor {
    QVStringRef name;
    QVColor color;
};

// The execution error of a text that is no colour.
constexpr uint32_t kQVExecErrorNotAColor = 415;

extern "C" {

// The custom type "Interface.NamedColor" of the colour rows.
extern const QVPropertyCustomDescriptor kQVNamedColorType;

// Empty text gives the empty colour; otherwise channels or a colour name (kept). False, with
// execution error 415, for a text that is no colour.
[[nodiscard]] bool QVNamedColorParse(QVExecContext& context, QVStringRef text,
                                     QVNamedColor& r_color);
// The name when there is one, else the 8-bit channels "r,g,b".
[[nodiscard]] bool QVNamedColorFormat(const QVNamedColor& color, QVStringRef& r_text);
void QVNamedColorFree(QVNamedColor& x_color);
void QVNamedColorClear(QVNamedColor& x_color);
[[nodiscard]] bool QVNamedColorIsEmpty(const QVNamedColor& color);
// Both named and the names equal in any case, or neither named and the channels equal.
[[nodiscard]] bool QVNamedColorEqual(const QVNamedColor& first, const QVNamedColor& second);
// The channels and the name, retained (none gives none).
void QVNamedColorSplit(const QVNamedColor& color, QVColor& r_color, QVStringRef& r_name);
void QVNamedColorMake(const QVColor& color, QVStringRef name, QVNamedColor& r_color);

}  // extern "C"
