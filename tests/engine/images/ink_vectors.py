#!/usr/bin/python3
"""Writes tests/data/images/ink_pixels.txt: what each ink paints, by cairo.

For every ink whose blend code is one of the library's standard modes (0 to 27), a surface of
two pixels, both holding the same premultiplied destination, gets its left pixel filled with an
opaque colour under the cairo operator of that blend code; the right pixel, outside the shape,
must stay as it was, whatever the operator. Inks with the graphics library's legacy blend codes
(28 and up), which cairo has no operator for, get the pixel of their formula, computed here on
its own: outside the overlap of source and destination each keeps its colour, in it the ink's
target colour (from the straight colours) shows.

    ink_vectors.py  writes the file

Each line: ink, destination, source colour (0xRRGGBB), left and right results, in hex
0xAARRGGBB (premultiplied).
"""

import os
import struct

import cairo

# The blend code of each ink, 0 to 49; above 49 source over.
INK_BLEND = [
    0, 29, 30, 2, 32, 33, 10, 35, 36, 37, 38, 39, 40, 41, 42, 43, 2,
    2, 44, 45, 46, 47, 48, 49, 50, 51, 0, 52, 53, 2, 6, 3, 7, 4,
    8, 5, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 21, 20, 22, 23,
]

OPERATORS = [
    cairo.OPERATOR_CLEAR, cairo.OPERATOR_SOURCE, cairo.OPERATOR_OVER, cairo.OPERATOR_IN,
    cairo.OPERATOR_OUT, cairo.OPERATOR_ATOP, cairo.OPERATOR_DEST_OVER, cairo.OPERATOR_DEST_IN,
    cairo.OPERATOR_DEST_OUT, cairo.OPERATOR_DEST_ATOP, cairo.OPERATOR_XOR, cairo.OPERATOR_ADD,
    cairo.OPERATOR_ADD, cairo.OPERATOR_MULTIPLY, cairo.OPERATOR_SCREEN, cairo.OPERATOR_OVERLAY,
    cairo.OPERATOR_DARKEN, cairo.OPERATOR_LIGHTEN, cairo.OPERATOR_COLOR_DODGE,
    cairo.OPERATOR_COLOR_BURN, cairo.OPERATOR_SOFT_LIGHT, cairo.OPERATOR_HARD_LIGHT,
    cairo.OPERATOR_DIFFERENCE, cairo.OPERATOR_EXCLUSION, cairo.OPERATOR_HSL_HUE,
    cairo.OPERATOR_HSL_SATURATION, cairo.OPERATOR_HSL_COLOR, cairo.OPERATOR_HSL_LUMINOSITY,
]

# Premultiplied destinations and opaque sources.
DESTINATIONS = [0xC0603090, 0xFF204080, 0x00000000]
SOURCES = [0xFF8020, 0x10E0A0]


def paint(ink, destination, source):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 2, 1)
    data = surface.get_data()
    struct.pack_into("<II", data, 0, destination, destination)
    surface.mark_dirty()
    context = cairo.Context(surface)
    context.set_operator(OPERATORS[INK_BLEND[ink] if ink < 50 else 2])
    context.set_source_rgb(((source >> 16) & 255) / 255, ((source >> 8) & 255) / 255,
                           (source & 255) / 255)
    # Clipped to the shape: the engine's inks never reach outside what is drawn, where cairo's
    # unbounded operators would clear.
    context.rectangle(0, 0, 1, 1)
    context.clip()
    context.paint()
    surface.flush()
    return struct.unpack_from("<II", surface.get_data(), 0)


def div255(x):
    y = x + 128
    return (y + (y >> 8)) >> 8


def straight(word):
    alpha = word >> 24
    if alpha == 255:
        return word
    return sum(((((word >> shift) & 255) * 255 // alpha) & 255) << shift for shift in (0, 8, 16))


def per_channel(s, d, operation):
    return sum((operation((s >> shift) & 255, (d >> shift) & 255) & 255) << shift
               for shift in (0, 8, 16))


# The overlap's colour of each raster and arithmetic ink from straight colours s and d.
TARGETS = {
    0: lambda s, d: 0,
    1: lambda s, d: s & d,
    2: lambda s, d: s & ~d,
    3: lambda s, d: s,
    4: lambda s, d: ~s & d,
    5: lambda s, d: d,
    6: lambda s, d: s ^ d,
    7: lambda s, d: s | d,
    8: lambda s, d: ~(s | d),
    9: lambda s, d: ~(s ^ d),
    10: lambda s, d: ~d,
    11: lambda s, d: s | ~d,
    12: lambda s, d: ~s,
    13: lambda s, d: ~s | d,
    14: lambda s, d: ~(s & d),
    15: lambda s, d: 0xFFFFFF,
    18: lambda s, d: per_channel(s, d, lambda a, b: (a + b) >> 1),
    19: lambda s, d: per_channel(s, d, lambda a, b: min(255, a + b)),
    20: lambda s, d: per_channel(s, d, lambda a, b: a + b),
    21: lambda s, d: per_channel(s, d, lambda a, b: max(0, a - b)),
    22: lambda s, d: d if s == 0 else s,
    23: lambda s, d: per_channel(s, d, max),
    24: lambda s, d: per_channel(s, d, lambda a, b: a - b),
    25: lambda s, d: per_channel(s, d, min),
}


def legacy(code, source, destination):
    if code == 52:
        return source
    if code == 53:
        return destination
    ink = code - 28 if code <= 43 else code - 26
    sa, da = source >> 24, destination >> 24
    if sa == 0:
        return destination
    if da == 0:
        return source
    k = div255(sa * da)
    target = (TARGETS[ink](straight(source), straight(destination)) & 0xFFFFFF) | 0xFF000000
    out = 0
    for shift in (0, 8, 16, 24):
        s, d, t = (source >> shift) & 255, (destination >> shift) & 255, (target >> shift) & 255
        out |= min(255, div255(s * (255 - da) + d * (255 - sa)) + div255(t * k)) << shift
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "data", "images", "ink_pixels.txt")
    with open(path, "w") as out:
        for ink in list(range(50)) + [50, 255]:
            for destination in DESTINATIONS:
                for source in SOURCES:
                    if ink < 50 and INK_BLEND[ink] > 27:
                        left = legacy(INK_BLEND[ink], 0xFF000000 | source, destination)
                        right = destination
                    else:
                        left, right = paint(ink, destination, source)
                    out.write("%d %08X %06X %08X %08X\n" % (ink, destination, source, left, right))


if __name__ == "__main__":
    main()
