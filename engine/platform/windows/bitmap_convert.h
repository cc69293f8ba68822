// GDI bitmaps for drawing surfaces, metafiles, arcs and pies, and images rendered by GDI or
// handed to it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/platform/geometry.h"
#include "graphics/image.h"

// 32-bit 0xAARRGGBB pixels, rows top-down, in a new[] block the holder owns.
struct QVWinImageBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint32_t* pixels = nullptr;
    bool has_transparency = false;
    bool has_alpha = false;
    ~QVWinImageBitmap() { delete[] pixels; }
};

typedef void (*QVGDIDrawingCallback)(HDC context, void* data);

// A top-down 32-bit section with alpha; none when it cannot be made.
HBITMAP QVBitmapCreateARGBSection(HDC context, uint32_t width, uint32_t height, void*& r_bits);
// A placeable or enhanced metafile into the rectangle; the mask context gets it in white.
void QVMetafilePlay(HDC context, HDC mask, const void* data, size_t size,
                    const QVRectangle& destination);
// Angles in degrees, counter-clockwise from three o'clock.
void QVDrawArcOrPie(HDC context, HDC mask, bool filled, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, int32_t start, int32_t end);
// The callback's drawing on black and on white, its alpha recovered from the difference.
QVWinImageBitmap* QVRenderGDIDrawingToBitmap(uint32_t width, uint32_t height,
                                             QVGDIDrawingCallback callback, void* data);
// The colour section and, for an image with transparency, a one-bit mask section (bit 1 where
// the image is transparent); false when a section cannot be made.
[[nodiscard]] bool QVBitmapToDIBSections(HDC context, const QVWinImageBitmap& image,
                                         HBITMAP& r_color, HBITMAP& r_mask);
// The same from a graphics image, whose transparency flags follow its pixels.
[[nodiscard]] bool QVImageToDIBSections(HDC context, QVGImageRef image, HBITMAP& r_color,
                                        HBITMAP& r_mask);
// The font's character height times the factor over 256.
int32_t QVFontHeightScaled(double factor, HFONT font);
// New zero-terminated strings the caller frees with delete[]; none for none or no memory.
wchar_t* QVUtf8ToWideString(const char* text);
char* QVUtf8ToAnsiString(const char* text);
