// Conversions the Windows drawing calls need, kept apart so both builds test them: dash
// patterns started at a phase, the runs of an image's alpha, and the leading run of UTF-16 text
// an 8-bit writer can take.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/raster.h"

typedef bool (*QVAlphaRunCallback)(void* context, uint32_t x, uint32_t y, uint32_t width);

extern "C" {

// The pattern re-phased so that it starts at the phase: into r_lengths (room for count + 2),
// answering the new count. A pattern of nothing but zeros is copied unchanged, as the walk
// through it would not end.
uint32_t QVDashPatternApplyPhase(uint16_t phase, const uint8_t* lengths, uint32_t count,
                                 uint8_t* r_lengths);
// Each run of pixels whose alpha is not 0, row by row, until the callback answers false (the
// answer then).
[[nodiscard]] bool QVRasterForEachAlphaRun(const QVGRaster& raster, QVAlphaRunCallback callback,
                                           void* context);
// The leading run of characters that convert to native bytes, written to r_bytes (room for
// count bytes); when the first does not convert, the run of those that do not, nothing written.
// Answers the units consumed; r_produced the bytes written.
size_t QVTextTakeNativeRun(const char16_t* units, size_t count, char* r_bytes, size_t& r_produced);
// Bytes of the character set as UTF-16: set 0 converts nothing, set 1 is Latin-1 (room for two
// bytes a byte needed), any other goes through the system's conversion.
[[nodiscard]] bool QVTextToUnicode(uint8_t charset, const void* bytes, uint32_t count,
                                   void* r_output, uint32_t capacity, uint32_t& r_written);

}  // extern "C"
