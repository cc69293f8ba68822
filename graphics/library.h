// The graphics library's start and stop, and text measuring through its shared cache.
#pragma once

#include <cstdint>

#include "graphics/cache_table.h"
#include "graphics/font.h"
#include "graphics/geometry.h"

// Drawing contexts.
struct QVGContext;
typedef QVGContext* QVGContextRef;

extern "C" {

// Starts the font system and makes the text-measurement cache; the engine calls it once as it
// opens, before any context exists.
[[nodiscard]] bool QVGInitialize(void);
void QVGFinalize(void);

// Whether the raster back end is in the process. Where programs load it on the first drawing
// (every system but Windows) it is false until then; elsewhere it is always true.
[[nodiscard]] bool QVGRasterBackEndIsLoaded(void);

// The width of a UTF-16 text (length in bytes) in a font; the transform's linear part only
// tells cache entries apart. The context is not used.
float QVGMeasureText(QVGContextRef context, const char16_t* text, uint32_t length,
                     const QVGFont& font, QVGAffineTransform transform);

}  // extern "C"

// The measurement cache's slot count and limits.
constexpr uint32_t kQVGMeasureCacheSlots = 65535;
constexpr uint32_t kQVGMeasureCacheMaxEntries = 32767;
constexpr uint32_t kQVGMeasureCacheMaxBytes = 16776960;
// Texts of this many bytes or more are measured each time.
constexpr uint32_t kQVGMeasureCacheLongestText = 65536;

typedef float (*QVGMeasureTextFunction)(const char16_t* text, uint32_t length, const QVGFont& font);
// QVGMeasureText's work over a given cache and measurer.
float QVGMeasureTextThroughCache(QVGCacheTableRef cache, QVGMeasureTextFunction measure,
                                 const char16_t* text, uint32_t length, const QVGFont& font,
                                 QVGAffineTransform transform);
// The cache QVGInitialize made, or none.
QVGCacheTableRef QVGGetMeasureCache(void);
