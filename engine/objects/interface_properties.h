// The interface rows of the global property table: the tool, the paint colours and shape
// settings, cursors, timing, windows and the screen, the look and feel, the backdrop, the
// application and status icons, beeps, pixel scaling and the colour dialog's custom colours.
// Their accessors need the object model and the display, so the rows live here and the object
// model installs them beside the engine's own rows.
#pragma once

#include <cstdint>

#include "engine/exec/named_color.h"
#include "engine/script/property_value.h"
#include "foundation/value.h"

class QVExecContext;

// Execution errors of the interface rows.
enum : uint32_t {
    kQVExecErrorDashes = 233,
    kQVExecErrorNoSuchCursor = 451,
    kQVExecErrorNoDefaultStack = 454,
    kQVExecErrorNoSuchMenubar = 455,
    kQVExecErrorTabStop = 453,
    kQVExecErrorNoPaintImage = 445,
    kQVExecErrorNoBrushPattern = 447,
    kQVExecErrorNoPenPattern = 459,
    kQVExecErrorProcessType = 699,
    kQVExecErrorPixelScale = 801,
    kQVExecErrorPixelScaleFixed = 803,
    kQVExecErrorPixelScalingFixed = 804,
};

// The backdrop: none, a colour, or the pattern of an image.
enum : uint32_t {
    kQVBackdropNone = 0,
    kQVBackdropColor = 1,
    kQVBackdropPattern = 2,
};

struct QVBackdrop {
    QVNamedColor color;
    uint32_t kind;
    uint32_t pattern_id;
};

// Pattern image ids: the built-in patterns 1 to 164 are images 137 to 300; 136 is none.
constexpr uint32_t kQVPatternIdNone = 136;
constexpr uint32_t kQVPatternIdLastBuiltIn = 300;

struct QVPattern;

extern "C" {

// The pattern the paint tools fill with ("brushpattern") or stroke with ("penpattern"), none
// while the colour is in effect; not retained.
QVPattern* QVInterfaceGetPaintPattern(bool pen);

// The paint tools back at their defaults: brush 8, spray 34 and eraser 2 (cursors made only
// from images that exist; none is an error here), the shape and grid settings, no patterns, a
// black pen and a white brush; the image being painted on is let go.
void QVInterfaceResetPaint(QVExecContext& context);

// The custom type "Interface.Backdrop".
extern const QVPropertyCustomDescriptor kQVBackdropType;

// Empty or "none" (any case) or 0 give none; 1 to 164 a built-in pattern, larger numbers the
// image of that id; any other text a colour (false with 415 when it is none).
[[nodiscard]] bool QVBackdropParse(QVExecContext& context, QVStringRef text,
                                   QVBackdrop& r_backdrop);
// "none", the colour's text, or the pattern's number (built-in patterns 1 to 164).
[[nodiscard]] bool QVBackdropFormat(const QVBackdrop& backdrop, QVStringRef& r_text);
void QVBackdropFree(QVBackdrop& x_backdrop);
// Same kind and, for colours, equal named colours, for patterns the same id.
bool QVBackdropEqual(const QVBackdrop& first, const QVBackdrop& second);

// Tab stops from the values (each at most 65535, else 453 and nothing stored): a value below
// the previous stop, or any value in relative mode, is added to it. The stops are a new array
// (QVMemoryAllocate) the caller frees.
[[nodiscard]] bool QVInterfaceParseTabStops(QVExecContext& context, bool relative,
                                            const uint32_t* values, uint32_t count,
                                            uint16_t*& r_stops, uint16_t& r_count);

// The pixel scale of every display (all) or of the first only, in a new array of doubles
// (QVMemoryAllocate) the caller frees; none without displays. False when memory runs out.
[[nodiscard]] bool QVDisplayListPixelScales(bool all, uint32_t& r_count, double*& r_scales);

// The backdrop, the icons and the status icon to their start (engine open), and what they hold
// let go (engine close).
void QVInterfaceInitialize(void);
void QVInterfaceFinalize(void);

// Installs the rows in the global property table.
void QVObjectsRegisterInterfaceProperties(void);

}  // extern "C"

// The name of the tool (0 "undefined" to 26 "text"); "undefined" past the table.
const char* QVToolGetName(uint32_t tool);
