// The numeric codes of the graphics library: raster formats, blend modes, fill rules, joins,
// caps, image filters and paint styles. Codes outside the listed ones fall back as noted.
#pragma once

#include <cstdint>

// Any code other than 0, 1 and 2 is an 8-bit alpha mask.
typedef int32_t QVGRasterFormat;
enum : QVGRasterFormat {
    kQVGRasterFormatOpaque = 0,  // 32-bit, alpha ignored
    kQVGRasterFormatPremultiplied = 1,
    kQVGRasterFormatUnpremultiplied = 2,
    kQVGRasterFormatAlphaMask = 3,
};

// Any code outside 0..27 composites as source over; 1 is 2 and 11 is 12.
typedef int32_t QVGBlendMode;
enum : QVGBlendMode {
    kQVGBlendModeClear = 0,
    kQVGBlendModeCopy = 1,
    kQVGBlendModeSourceOver = 2,
    kQVGBlendModeSourceIn = 3,
    kQVGBlendModeSourceOut = 4,
    kQVGBlendModeSourceAtop = 5,
    kQVGBlendModeDestinationOver = 6,
    kQVGBlendModeDestinationIn = 7,
    kQVGBlendModeDestinationOut = 8,
    kQVGBlendModeDestinationAtop = 9,
    kQVGBlendModeXor = 10,
    kQVGBlendModePlusDarker = 11,
    kQVGBlendModePlusLighter = 12,
    kQVGBlendModeMultiply = 13,
    kQVGBlendModeScreen = 14,
    kQVGBlendModeOverlay = 15,
    kQVGBlendModeDarken = 16,
    kQVGBlendModeLighten = 17,
    kQVGBlendModeColorDodge = 18,
    kQVGBlendModeColorBurn = 19,
    kQVGBlendModeSoftLight = 20,
    kQVGBlendModeHardLight = 21,
    kQVGBlendModeDifference = 22,
    kQVGBlendModeExclusion = 23,
    kQVGBlendModeHue = 24,
    kQVGBlendModeSaturation = 25,
    kQVGBlendModeColor = 26,
    kQVGBlendModeLuminosity = 27,
};

// Any non-zero code is even-odd.
typedef int32_t QVGFillRule;
enum : QVGFillRule { kQVGFillRuleNonZero = 0, kQVGFillRuleEvenOdd = 1 };

// Any code other than 0 and 1 is miter.
typedef int32_t QVGJoinStyle;
enum : QVGJoinStyle { kQVGJoinStyleBevel = 0, kQVGJoinStyleRound = 1, kQVGJoinStyleMiter = 2 };

// Any code other than 1 and 2 is butt.
typedef int32_t QVGCapStyle;
enum : QVGCapStyle { kQVGCapStyleButt = 0, kQVGCapStyleRound = 1, kQVGCapStyleSquare = 2 };

// Resampling quality of drawn images; any other code is none.
typedef int32_t QVGImageFilter;
enum : QVGImageFilter {
    kQVGImageFilterNone = 0,
    kQVGImageFilterLow = 1,
    kQVGImageFilterMedium = 2,
    kQVGImageFilterHigh = 3,
};

// Any code other than 1 is opaque (the paint unchanged).
typedef int32_t QVGPaintStyle;
enum : QVGPaintStyle { kQVGPaintStyleOpaque = 0, kQVGPaintStyleStippled = 1 };
