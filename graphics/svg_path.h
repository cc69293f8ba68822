// SVG path data: the commands M, L, H, V, C, S, Q, T, A and Z (lower case relative) read into a
// graphics path.
#pragma once

#include <cstdint>

#include "graphics/path.h"

// Why path data did not read, and the position (from 1) of the character where it stopped.
struct QVGSvgPathError {
    const char* reason;
    uint32_t position;
};

extern "C" {

// The path the native text describes (up to its first NUL); an empty text gives an empty path.
// False with the reason "Path must begin with moveto command", "Path command character
// expected" or "Expected number value" for text that is no path data; false with no reason when
// the path could not be made or became invalid.
[[nodiscard]] bool QVGPathCreateWithSvgData(const char* text, uint32_t length, QVGPathRef& r_path,
                                            QVGSvgPathError& r_error);

}  // extern "C"
