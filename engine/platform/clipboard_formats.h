// The transfer forms of clipboard data, the same on every system: the type strings of the
// content types, file lists as drop lists (a 20-byte header, then NUL-ended UTF-16 names and a
// final NUL), the HTML clipboard form ("Version:0.9" with the offsets of the document and the
// fragment), and bitmaps (BMP files, DIBs and the version-5 DIB of a decoded frame).
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The type string of a content type (a QVClipboardTypeId), or null when it has none.
const char* QVClipboardTypeString(uint32_t type);

// The paths go in as native paths, each ended by NUL, with one more NUL after the last.
[[nodiscard]] bool QVClipboardPackFileList(QVStringRef list, QVDataRef& r_data);
// The names of a drop list as engine paths, one a line. Outside data: a list is read only up
// to the end of its bytes, whatever its offset and terminators say.
[[nodiscard]] bool QVClipboardUnpackFileList(QVDataRef data, QVStringRef& r_list);

// The fragment wrapped in a document with the header that locates both.
[[nodiscard]] bool QVClipboardPackHTML(QVDataRef fragment, QVDataRef& r_data);
// The bytes from StartHTML to EndHTML; empty when either line is missing.
[[nodiscard]] bool QVClipboardUnpackHTML(QVDataRef data, QVDataRef& r_html);

// The bytes after the 14-byte file header; empty data for 14 bytes or fewer.
[[nodiscard]] bool QVClipboardPackBMP(QVDataRef file, QVDataRef& r_dib);
// The DIB behind a BMP file header; false for a DIB shorter than 40 bytes or than its own
// header.
[[nodiscard]] bool QVClipboardUnpackBMP(QVDataRef dib, QVDataRef& r_file);

// A version-5 DIB (124-byte header, 32 bits a pixel, rows bottom-up) of host-order 0xAARRGGBB
// pixels; false for an empty frame or one too large for 32-bit sizes.
[[nodiscard]] bool QVClipboardMakeDIBV5(uint32_t width, uint32_t height, uint32_t stride,
                                        const uint32_t* pixels, QVDataRef& r_dib);

}  // extern "C"
