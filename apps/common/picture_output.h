// Pictures the drawing programs write: a size from the command line and a context's pixels as
// a PNG file.
#pragma once

#include <cstdint>

#include "graphics/context.h"

// A width or height of 1 to 16384 written in decimal, nothing else.
bool ParsePictureSize(const char* text, uint32_t& r_size);
// The context's opaque pixels as PNG bytes in the file; false when it cannot be written.
bool WriteContextAsPng(QVGContextRef context, const char* path);
