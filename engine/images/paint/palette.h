// Colour reduction: the nearest palette entry by squared distance, mapping a bitmap onto a
// palette with or without error diffusion, the web palette, the optimal palette by median cut,
// palettes parsed from colour lines, and the indexed forms the encoders write.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "engine/images/palette_settings.h"
#include "foundation/string.h"

// A distinct colour and how many pixels have it; the first four bytes, read as one
// little-endian number, are the sort key blue, green, red.
struct QVImageColorEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t zero;
    uint32_t count;
};

struct QVImageCutColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

extern "C" {

// The shared table of squared channel differences, made once; false only when it cannot be
// allocated.
[[nodiscard]] bool QVImageEnsureDistanceTable();
// The entry nearest the pixel's channels (alpha ignored), the lowest index among equals; 0 for
// an empty palette. The distance table must exist.
uint32_t QVImageFindNearestColor(uint32_t pixel, const QVColor* palette, uint32_t count);
// A new indexed bitmap with a copy of the palette (up to 256 entries): every pixel the nearest
// entry, with serpentine Floyd-Steinberg error diffusion when dithering. With keep, a pixel
// whose alpha is 0 takes a transparent index, appended on first need; false when the palette is
// full then.
[[nodiscard]] bool QVImageBitmapQuantize(const QVImageBitmap* bitmap, const QVColor* palette,
                                         uint32_t count, bool dither, bool keep_transparency,
                                         QVImageIndexedBitmap*& r_indexed);
// 216 entries, white first and black last; a palette of none is allocated (QVMemoryAllocate).
[[nodiscard]] bool QVImageMakeWebPalette(uint32_t& r_count, QVColor*& x_palette);
// `count` colours best standing for the pixels whose alpha is not 0: the distinct colours
// sorted by blue, green, red and black after them when they are few enough, else the median
// cut's. A palette of none is allocated.
[[nodiscard]] bool QVImageBitmapMakeOptimalPalette(const QVImageBitmap* bitmap, uint32_t count,
                                                   QVColor*& x_palette);
// `colour_count` colours from more distinct entries (with counts), which are rearranged.
[[nodiscard]] bool QVImageMedianCut(QVImageColorEntry* entries, uint32_t entry_count,
                                    uint32_t colour_count, QVImageCutColor* r_colours);
// One colour a line (numbers, a palette index or a name); false on an empty text or the first
// line that is no colour. The colours are a QVMemoryAllocate block.
[[nodiscard]] bool QVImageParsePaletteColors(QVStringRef text, uint32_t& r_count,
                                             QVColor*& r_colours);
// The exact palette form when there is one, else the first 255 colours of the default palette
// through the quantiser, transparency kept.
[[nodiscard]] bool QVImageBitmapToIndexedForExport(const QVImageBitmap* bitmap, bool dither,
                                                   QVImageIndexedBitmap*& r_indexed);
// A palette from a script's settings (web, optimal of `count`, or the first `count` custom
// colours), each limited to the bits the count needs less a reserved transparent index, and a
// flattened copy of the bitmap mapped onto it; kind none fails.
[[nodiscard]] bool QVImageBitmapToIndexedWithSettings(const QVImageBitmap* bitmap, uint32_t kind,
                                                      const QVColor* custom, uint32_t count,
                                                      bool dither, bool keep_transparency,
                                                      QVImageIndexedBitmap*& r_indexed);

}  // extern "C"
